#pragma once
// The diagnostics popup: a popup menu with one custom item showing the brief report in text
// drawn by the drawing layer, repainted once a second so the DSP and GPU loads follow the
// running system. A click copies the full report (the onClick the editor gives) and, when the
// copy succeeded, shows "Diagnostics copied to clipboard" and closes every menu 850 ms later;
// when it failed the report stays and the menu stays open.
//
// Building switches both load statistics on (published load -1: no value yet); the editor's
// menu result handler switches them off when a menu closes. Message thread; the loads are
// single atomic floats the audio and render threads write.

#include "ui/editor/KVLDiagnostic.h"
#include "ui/toolkit/KVLText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SkCanvas;

namespace juce
{
class KVLClipboard;

namespace KVLDiagnostic
{
// The report's pieces as paragraphs: a new paragraph where the alignment changes; the last
// piece before such a change (and the very last piece) loses its text from its first line
// break on.
std::vector<std::shared_ptr<KVLParagraph>> appendTextLines (const std::vector<TextItem>& items, uint32_t colour);

class PopupContent : public Component
{
public:
    using Usage = std::shared_ptr<KVLAudioProcessor::CPUUsage>;

    // onClick copies the full report and says whether the clipboard took it.
    PopupContent (Table table, const Usage& audio, const Usage& render, std::function<bool()> onClick);

    void mouseDown (const MouseEvent& event) override;
    void paint (Graphics& g) override;
    void paintSkia (SkCanvas* canvas);

    // The build named in the report (this build's unless set).
    void setBuildIdentifier (const String& b)
    {
        build = b;
        reformat();
    }

    bool isCopied() const noexcept { return copied; }
    float getContentWidth() const noexcept { return width; }
    float getContentHeight() const noexcept { return height; }
    const std::vector<TextItem>& getItems() const noexcept { return items; }

private:
    void reformat();

    Table table;
    bool copied = false;
    float width = 0.0f, height = 0.0f;
    std::vector<TextItem> items;
    std::weak_ptr<KVLAudioProcessor::CPUUsage> audio, render;
    std::function<bool()> onClick;
    String build = buildIdentifier();
};

// Item result id of the popup's one item.
constexpr int kPopupItemId = 351;

// The menu. Switches both statistics on.
PopupMenu getPopupMenu (Table table, PopupContent::Usage audio, PopupContent::Usage render, std::function<bool()> onClick);

// The full report as plain text on the clipboard (read back: true when it holds it).
bool copyReport (const Inputs& inputs, const PopupContent::Usage& audio, const PopupContent::Usage& render,
                 KVLClipboard& clipboard);
} // namespace KVLDiagnostic
} // namespace juce
