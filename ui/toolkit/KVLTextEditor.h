#pragma once
// The single-line text field: a drawn component whose text is laid out as a paragraph and
// painted on the render thread, with its own caret, selection, keys, mouse selection,
// clipboard, context menu and the platform's text input (input methods).

#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLText.h"

#include "platform/skia/SkPath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
// The clipboard the editor copies to and pastes from. The system one reads only the
// clipboard selection (CLIPBOARD on X11), never the primary selection, so a paste never
// mistakes merely selected text for copied text. Tests install a fake.
class KVLClipboard
{
public:
    virtual ~KVLClipboard() = default;
    virtual void copyText (const String& text) = 0;
    virtual String getText() = 0;

    static std::shared_ptr<KVLClipboard> system();
};

class KVLTextEditor : public KVLComponent, public TextInputTarget, public KVLSignals::Trackable
{
public:
    // Context menu item ids.
    enum MenuItem { deleteItem = 4098, cutItem = 4099, copyItem = 4100, pasteItem = 4101, selectAllItem = 4102 };
    // The longest text stored, in code points, unless the owner sets another limit.
    static constexpr int defaultMaxLength = 1024;

    class Painter : public PainterBase
    {
    public:
        struct Data
        {
            bool caretVisible = true;
            SkPoint textOffset { 0, 0 };
            SkRect bounds {};
            SkRect caretRect {};
            SkRect selectionRect {};
            SkPath underlinePath;
        };

        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;

        float blinkPhase = 0.0f;
        std::atomic<bool> blinkRestart { false };
        DVNDataMover<Data> data;
        std::shared_ptr<KVLParagraph> paragraph; // std::atomic_load / std::atomic_store only
    };

    KVLTextEditor();
    ~KVLTextEditor() override;

    // Replaces the text (cut to the limit, control characters and invalid code points dropped),
    // lays out and puts the caret at 0. Does not fire textChanged.
    void setText (const String& newText);
    const String& getText() const noexcept { return text; }
    void setPlaceholder (const String& placeholderText, uint32_t colour);
    void setCaretPosition (int index);
    void moveCaretTo (int index, bool extend);
    void selectAll();
    void copy();
    void paste();
    void cut();
    void deleteSelection();
    void deleteBackwards();
    void deleteForwards();

    void setReadOnly (bool b) { readOnly = b; updatePainterData(); }
    bool isReadOnly() const noexcept { return readOnly; }
    void setConsumeKeys (bool b) noexcept { consumeKeys = b; }
    void setSelectAllOnFocus (bool b) noexcept { selectAllOnFocus = b; }
    void setStyle (const KVLTextStyle& s) { style = s; }
    const KVLTextStyle& getStyle() const noexcept { return style; }
    void setMaxLength (int codePoints) noexcept { maxLength = std::max (0, codePoints); }
    int getMaxLength() const noexcept { return maxLength; }
    void setClipboard (std::shared_ptr<KVLClipboard> c) { clipboard = std::move (c); }

    Range<int> getSelection() const noexcept { return selection; }
    SkPoint getTextOffset() const noexcept { return textOffset; }
    int getInset() const noexcept { return inset; }
    const std::shared_ptr<KVLParagraph>& getParagraph() const noexcept { return paragraph; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }
    // What the painter draws now (the placeholder when it shows).
    const String& getShownText() const noexcept { return shownText; }

    PopupMenu createContextMenu() const;
    void handleMenuResult (int result);

    // Component
    void mouseDown (const MouseEvent&) override;
    void mouseDrag (const MouseEvent&) override;
    void mouseUp (const MouseEvent&) override;
    void mouseDoubleClick (const MouseEvent&) override;
    bool keyPressed (const KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override { updateLayout(); }
    bool update (bool force) override;

    // TextInputTarget
    bool isTextInputActive() const override;
    Range<int> getHighlightedRegion() const override { return selection; }
    void setHighlightedRegion (const Range<int>& range) override;
    void setTemporaryUnderlining (const Array<Range<int>>& list) override;
    String getTextInRange (const Range<int>& range) const override;
    void insertTextAtCaret (const String& s) override;
    int getCaretPosition() const override { return caret; }
    Rectangle<int> getCaretRectangleForCharIndex (int index) const override;
    int getTotalNumChars() const override { return text.length(); }
    int getCharIndexForPoint (Point<int> point) const override;
    RectangleList<int> getTextBounds (Range<int> range) const override;

    KVLSignals::Signal<void()> textChanged;
    KVLSignals::Signal<void()> escapePressed;
    KVLSignals::Signal<void()> returnPressed;

private:
    void updateLayout();
    void updatePainterData();
    void restartBlink() { painter->blinkRestart.store (true); }
    float caretX() const;
    int indexAt (Point<float> p) const;
    Range<int> wordAt (int index) const;
    SkRect firstBox (int start, int end) const;
    // Code points of s that may be stored: no control characters, no surrogates or values
    // beyond Unicode, at most room code points.
    static String sanitise (const String& s, int room);

    std::shared_ptr<Painter> painter;
    std::shared_ptr<KVLParagraph> paragraph;
    bool readOnly = false;
    bool consumeKeys = true;
    bool selectAllOnFocus = false;
    int inset = 2;
    SkPoint textOffset { 7.0f, 3.0f };
    int caret = 0;
    Range<int> selection;
    Array<Range<int>> underlines;
    std::atomic<bool> needsUpdate { false };
    int dragMode = 0;
    String text;
    String placeholder;
    uint32_t placeholderColour = 0;
    KVLTextStyle style;
    String shownText;
    int maxLength = defaultMaxLength;
    std::shared_ptr<KVLClipboard> clipboard;
};
} // namespace juce
