#pragma once
// One preset's row in the preset list: the name, then the note when there is one, wrapped to
// the row's width; a highlight when it is the selected preset and a star when it is the
// default preset. The row reports its presses, drags and releases through presetMouseEvent;
// its section header decides what they do. The row changes nothing in the controller.

#include "framework/KVLPresetController.h"
#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLText.h"

#include <atomic>
#include <memory>
#include <string>

namespace juce
{
class KVLPresetElement : public KVLComponent, public KVLSignals::Trackable
{
public:
    // Render thread: the highlight, the default mark and the laid-out text.
    class Painter : public PainterBase
    {
    public:
        Painter (Scaffold* s, int index) : PainterBase (0, s), presetIndex (index) {}
        void paint (SkCanvas* canvas) override;

        std::shared_ptr<KVLParagraph> paragraph; // std::atomic_load / std::atomic_store only
        const int presetIndex;
        std::atomic<int> selectedIndex { -1 };
        std::atomic<int> favoriteIndex { -1 };
    };

    // The row of preset number index of the controller (preset is a copy of its record).
    KVLPresetElement (std::shared_ptr<KVLPresetController> controller, const KVLPreset& preset, int index);
    ~KVLPresetElement() override;

    // Lays the text out for width (again only when the width changed or the row was resized),
    // sizes the row and returns its new height.
    int layoutForWidth (int width);

    // Stores the selected index for the painter, then marks the row for repaint.
    void setSelectedIndex (unsigned index);
    void refreshFavorite();

    const KVLPreset& getPreset() const noexcept { return preset; }
    int getPresetIndex() const noexcept { return presetIndex; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    void mouseDown (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    bool keyPressed (const KeyPress&) override { return false; }
    void resized() override;

    // The preset's uuid (UTF-8), the event, true only for the release.
    KVLSignals::Signal<void (std::string, const MouseEvent&, bool)> presetMouseEvent;

private:
    std::shared_ptr<KVLPresetController> controller;
    KVLPreset preset;
    std::string uuid;
    int cachedWidth = 0;
    int cachedHeight = 0;
    int presetIndex;
    std::shared_ptr<Painter> painter;
};
} // namespace juce
