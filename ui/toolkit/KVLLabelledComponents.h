#pragma once
// Small drawn widgets of the forms: a labelled row (a label, an optional "Optional" hint and a
// text editor or button), a block of wrapped static text, and a clickable link that opens in
// the default browser.

#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLText.h"
#include "ui/toolkit/KVLTextButton.h"
#include "ui/toolkit/KVLTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace juce
{
// Draws a labelled row's label box: the label left-aligned and, for an optional field, the
// hint "Optional" right-aligned, both vertically centred.
void paintRowLabel (SkCanvas* canvas, const std::string& label, bool optional, const SkRect& box);

template <typename T>
class KVLComponentWithLabel : public KVLComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        Painter (Scaffold* s, std::string labelText, bool isOptional)
            : PainterBase (0, s), label (std::move (labelText)), optional (isOptional)
        {
        }
        void paint (SkCanvas* canvas) override
        {
            paintRowLabel (canvas, label, optional,
                           SkRect::MakeXYWH (static_cast<float> (x), static_cast<float> (y), static_cast<float> (width),
                                             static_cast<float> (height)));
        }

        const std::string label;
        const bool optional;
        const int x = 0, y = 4, width = 96, height = 26;
    };

    KVLComponentWithLabel (const std::string& label, std::shared_ptr<T> controlIn, bool optional)
        : control (std::move (controlIn))
    {
        const int controlX = std::is_base_of_v<KVLTextEditor, T> ? 104 : 108;
        if (control != nullptr)
        {
            addAndMakeVisible (control.get());
            control->setBounds (controlX, 4, 192, 26);
        }
        setSize (controlX + 192, 34);
        painter = std::make_shared<Painter> (getScaffold().get(), label, optional);
        setPainter (painter);
    }

    ~KVLComponentWithLabel() override
    {
        if (control != nullptr)
            removeChildComponent (control.get());
    }

    bool update (bool force) override { return control != nullptr ? control->update (force) : false; }

    const std::shared_ptr<T>& getControl() const noexcept { return control; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

protected:
    std::shared_ptr<T> control;
    std::shared_ptr<Painter> painter;
};

class KVLTextEditorWithLabel : public KVLComponentWithLabel<KVLTextEditor>
{
public:
    KVLTextEditorWithLabel (const std::string& label, bool optional)
        : KVLComponentWithLabel<KVLTextEditor> (label, std::make_shared<KVLTextEditor>(), optional), editor (control)
    {
    }

    // What the forms give their fields: the regular text font, the form's background colour,
    // and Escape and Return passed on to the form and the modal viewer.
    void prepareForForm (uint32_t backgroundColour)
    {
        editor->setStyle (KVLTextStyle (0, 0xFFFFFFFF, 0, 0xFF111111, 0, 18.0f));
        editor->getScaffold()->setColour (TextEditor::backgroundColourId, backgroundColour);
        editor->setConsumeKeys (false);
        editor->setText (editor->getText());
    }

    std::shared_ptr<KVLTextEditor> editor;
};

class KVLTextBlock : public KVLComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
        std::shared_ptr<KVLParagraph> paragraph; // std::atomic_load / std::atomic_store only
    };

    KVLTextBlock();

    // Appends the text as one run in the block's style.
    void addText (const std::string& text);
    // The owner's layout: wraps the text at width, takes the text's height and hands the
    // painter a paragraph of its own (never changed afterwards).
    void layOut (int width);

    void setStyle (const KVLTextStyle& s) { style = s; }
    const KVLTextStyle& getStyle() const noexcept { return style; }
    const std::shared_ptr<KVLParagraph>& getParagraph() const noexcept { return paragraph; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

private:
    std::shared_ptr<Painter> painter;
    std::shared_ptr<KVLParagraph> paragraph;
    KVLTextStyle style;
    std::vector<std::pair<std::string, KVLTextStyle>> runs;
};

// Opens links; tests replace it with a recorder.
class KVLLinkOpener
{
public:
    virtual ~KVLLinkOpener() = default;
    // True when the link was handed to the system.
    virtual bool open (const URL& url) = 0;

    // Opens web and mail links in the default browser: on Linux xdg-open gets the link as its
    // one argument, without a shell.
    static std::shared_ptr<KVLLinkOpener> system();
    // The command the system opener runs for a link; empty when the link is refused (not an
    // http, https or mailto link, or holding control characters).
    static std::vector<std::string> commandFor (const URL& url);
};

class KVLClickableLink : public KVLComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;

        std::atomic<bool> textChanged { false };
        std::shared_ptr<const std::string> text; // std::atomic_load / std::atomic_store only
        KVLTextRun run;                          // render thread
        int shapes = 0;                          // render thread: how often the text was shaped
    };

    KVLClickableLink();

    void setLink (const std::string& text, const std::string& url);
    const URL& getURL() const noexcept { return url; }
    void setOpener (std::shared_ptr<KVLLinkOpener> o) { opener = std::move (o); }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    void mouseMove (const MouseEvent&) override;
    void mouseDown (const MouseEvent&) override;

private:
    std::shared_ptr<Painter> painter;
    URL url;
    std::shared_ptr<KVLLinkOpener> opener;
};
} // namespace juce
