/*
 * Edits one line of text, counted in code points, and draws it with its caret, selection and
 * underlines. Keys, mouse and menu work mainly through moveCaretTo, setCaretPosition and
 * insertTextAtCaret, which change the shared text, caret and selection and call updateLayout. That
 * shapes the shown text into a new paragraph, scrolls textOffset to keep the caret in view and
 * publishes the geometry. It publishes the selection as it stands, so these methods set the caret
 * before it and publish again once the selection is set. On Linux and BSD the clipboard adapter
 * first asks the X server whether CLIPBOARD has an owner.
 */
#include "ui/toolkit/KVLTextEditor.h"

#include "platform/skia/SkMaskFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
using skia::textlayout::RectHeightStyle;
using skia::textlayout::RectWidthStyle;
using skia::textlayout::TextDirection;

// The paragraph counts UTF-16 code units; the editor counts code points.
int utf16IndexOf (const String& s, int codePoints)
{
    // Characters above 0xFFFF take two units: for a letter followed by an emoji, 2 code points
    // give 1 + 2 = 3 units. An index past the end stops at the text's length.
    int units = 0;
    auto p = s.getCharPointer();
    for (int i = 0; i < codePoints && ! p.isEmpty(); ++i)
        units += (p.getAndAdvance() > 0xFFFF) ? 2 : 1;
    return units;
}

// An offset inside a surrogate pair is rounded up past the character: with a letter and an emoji,
// 2 units give code point index 2, never half a character.
int codePointIndexOf (const String& s, int units)
{
    int u = 0, i = 0;
    auto p = s.getCharPointer();
    while (u < units && ! p.isEmpty())
    {
        u += (p.getAndAdvance() > 0xFFFF) ? 2 : 1;
        ++i;
    }
    return i;
}

#if JUCE_LINUX || JUCE_BSD
// CLIPBOARD's owner, asked of the X server on a connection of our own (a server request that
// the owner never has to answer, so it cannot wait on our own message thread). libX11 is
// loaded as the GUI library loads it, at run time.
class ClipboardOwnerQuery
{
public:
    // A failure at any step leaves display null, and clipboardMayHoldText then answers true, so
    // the clipboard is read as if this check did not exist.
    ClipboardOwnerQuery()
    {
        if (! x11.open ("libX11.so.6"))
            return;
        openDisplay = reinterpret_cast<void* (*) (const char*)> (x11.getFunction ("XOpenDisplay"));
        internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (x11.getFunction ("XInternAtom"));
        getOwner = reinterpret_cast<unsigned long (*) (void*, unsigned long)> (x11.getFunction ("XGetSelectionOwner"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (x11.getFunction ("XCloseDisplay"));
        if (openDisplay != nullptr && internAtom != nullptr && getOwner != nullptr && closeDisplay != nullptr)
            display = openDisplay (nullptr);
        if (display != nullptr)
            clipboardAtom = internAtom (display, "CLIPBOARD", 0);
    }
    // The display is closed in the destructor's body because closeDisplay points into the library,
    // which the x11 member holds until the body has finished.
    ~ClipboardOwnerQuery()
    {
        if (display != nullptr)
            closeDisplay (display);
    }
    // False only when the server says CLIPBOARD has no owner (nothing was copied).
    bool clipboardMayHoldText() const { return display == nullptr || getOwner (display, clipboardAtom) != 0; }

private:
    DynamicLibrary x11;
    void* (*openDisplay) (const char*) = nullptr;
    unsigned long (*internAtom) (void*, const char*, int) = nullptr;
    unsigned long (*getOwner) (void*, unsigned long) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    void* display = nullptr;
    unsigned long clipboardAtom = 0;
};
#endif

class SystemClipboardAdapter : public KVLClipboard
{
public:
    void copyText (const String& t) override
    {
        SystemClipboard::copyTextToClipboard (t);
        lastCopied = t;
        ownCopyUnseen = true;
    }
    String getText() override
    {
#if JUCE_LINUX || JUCE_BSD
        // The GUI library falls back on the primary selection when CLIPBOARD is empty.
        static ClipboardOwnerQuery query;
        // The query is a static local, so the connection is opened on the first read and kept.
        // With no owner and no copy of our own pending, the result is empty instead of the primary
        // selection.
        if (! query.clipboardMayHoldText())
        {
            // Our own claim may still wait in the GUI library's X connection; until the server
            // has seen it, our copy is the clipboard.
            return ownCopyUnseen ? lastCopied : String();
        }
        // The server now reports an owner, which may be another program, so lastCopied must no
        // longer stand in for the clipboard.
        ownCopyUnseen = false;
#endif
        return SystemClipboard::getTextFromClipboard();
    }

private:
    String lastCopied;
    bool ownCopyUnseen = false;
};

SkPaint paintOf (uint32_t colour)
{
    SkPaint p;
    p.setAntiAlias (true);
    p.setColor (colour);
    return p;
}

// Tabs and line breaks lie below 0x20 and are refused too, so pasted lines are joined without a
// break. The unsigned cast turns a negative value into a huge one, which the last test rejects.
bool isStorable (juce_wchar c) noexcept
{
    const auto u = static_cast<uint32_t> (c);
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
        return false; // control characters
    if (u >= 0xD800 && u <= 0xDFFF)
        return false; // surrogates: what broken UTF-8 decodes into
    return u <= 0x10FFFF && u != 0xFFFE && u != 0xFFFF;
}
} // namespace

// One adapter is shared, so a copy made in one editor is known to the others that use it while the
// X server has yet to see it.
std::shared_ptr<KVLClipboard> KVLClipboard::system()
{
    static auto shared = std::make_shared<SystemClipboardAdapter>();
    return shared;
}

// ---------------------------------------------------------------------------

void KVLTextEditor::Painter::paint (SkCanvas* canvas)
{
    const auto read = data.read();
    if (read.record == nullptr)
        return;
    const Data& d = *read.record;
    const bool focused = scaffold->node.focusState == 1;

    const SkRect frameRect = d.bounds.makeInset (1.0f, 1.0f);
    const SkRRect frame = SkRRect::MakeRectXY (frameRect, 2.0f, 2.0f);
    canvas->drawRRect (frame, paintOf (scaffold->findColour (TextEditor::backgroundColourId)));

    SkPaint shadow = paintOf (0xBF000000);
    shadow.setStyle (SkPaint::kStroke_Style);
    shadow.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (2.0f)));
    canvas->drawRRect (frame, shadow);

    SkPaint outline = paintOf (scaffold->findColour (focused ? TextEditor::focusedOutlineColourId : TextEditor::outlineColourId));
    outline.setStyle (SkPaint::kStroke_Style);
    outline.setStrokeWidth (focused ? 2.0f : 1.0f);
    canvas->drawRRect (frame, outline);

    canvas->save();
    canvas->clipRRect (frame, SkClipOp::kIntersect, true);
    if (auto p = std::atomic_load (&paragraph); p != nullptr && p->hasValidLayout())
        p->paint (canvas, 0, 0, SkRect::MakeXYWH (d.textOffset.fX, d.textOffset.fY, 0.0f, 0.0f));
    // Drawn over the text, so the highlight colour has to be translucent for the selected
    // characters to stay readable.
    if (d.selectionRect.width() > 0.0f && d.selectionRect.height() > 0.0f)
        canvas->drawRect (d.selectionRect, paintOf (scaffold->findColour (TextEditor::highlightColourId)));
    const uint32_t textColour = scaffold->findColour (TextEditor::textColourId);
    if (! d.underlinePath.isEmpty())
        canvas->drawPath (d.underlinePath, paintOf (textColour));
    if (focused && d.caretVisible)
    {
        uint32_t caretColour = textColour;
        // The blink counts paints, not time: the step is 1/66, so the caret shows for about 33
        // paints and is transparent for the next 33. A restart request is consumed once and begins
        // with the visible half, so the caret shows right after a move.
        if (blinkRestart.exchange (false))
            blinkPhase = 0.0f;
        else
        {
            blinkPhase = std::fmod (blinkPhase + 0.015151517f, 1.0f);
            if (blinkPhase > 0.5f)
                caretColour &= 0x00FFFFFFu;
        }
        canvas->drawRect (d.caretRect, paintOf (caretColour));
    }
    canvas->restore();
}

// ---------------------------------------------------------------------------

KVLTextEditor::KVLTextEditor()
    : painter (std::make_shared<Painter> (getScaffold().get())),
      style (1, 0xFFFFFFFF, 0, 0xFF111111, 0, 11.0f), clipboard (KVLClipboard::system())
{
    setMouseCursor (MouseCursor::IBeamCursor);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    painter->data.publish();
    setPainter (painter);
    needsUpdate.store (true);
}

KVLTextEditor::~KVLTextEditor() = default;

// Only characters that are kept use up room: a letter, a tab and a letter with room for 2 give
// both letters. Zero room gives an empty string.
String KVLTextEditor::sanitise (const String& s, int room)
{
    String out;
    int kept = 0;
    for (auto p = s.getCharPointer(); ! p.isEmpty() && kept < room;)
    {
        const juce_wchar c = p.getAndAdvance();
        if (! isStorable (c))
            continue;
        out += c;
        ++kept;
    }
    return out;
}

// Does not emit textChanged; that is left to insertTextAtCaret. The old caret may lie past the new
// text during the first layout, and setCaretPosition then brings caret and selection to 0 and lays
// out again.
void KVLTextEditor::setText (const String& newText)
{
    text = sanitise (newText, maxLength);
    updateLayout();
    markDirty();
    setCaretPosition (0);
}

void KVLTextEditor::setPlaceholder (const String& p, uint32_t colour)
{
    placeholder = p;
    placeholderColour = colour;
    updateLayout();
    markDirty();
}

// Also ends any extension in progress by clearing dragMode. The layout scrolls by the new caret
// but publishes the old selection, hence the second publication after the selection is collapsed.
void KVLTextEditor::setCaretPosition (int index)
{
    dragMode = 0;
    caret = jlimit (0, text.length(), index);
    restartBlink();
    updateLayout();
    selection = { caret, caret };
    updatePainterData();
}

void KVLTextEditor::moveCaretTo (int index, bool extend)
{
    if (! extend)
    {
        dragMode = 0;
        caret = jlimit (0, text.length(), index);
        restartBlink();
        updateLayout();
        markDirty();
        selection = { caret, caret };
    }
    else
    {
        caret = jlimit (0, text.length(), index);
        restartBlink();
        updateLayout();
        markDirty();
        // dragMode remembers which end of the selection follows the caret: 1 the start, 2 the end.
        // The first extension picks the nearer end: for 2 to 5, a caret at 6 is 4 and 1 away, so
        // the end moves and the selection becomes 2 to 6.
        if (dragMode == 0)
            dragMode = std::abs (caret - selection.getStart()) < std::abs (caret - selection.getEnd()) ? 1 : 2;
        if (dragMode == 1)
        {
            // The caret has crossed the fixed end, so the roles swap: extending 2 to 5 from its
            // start to 7 gives 5 to 7, and from then on the end moves.
            if (caret >= selection.getEnd())
                dragMode = 2;
            selection = Range<int>::between (caret, selection.getEnd());
        }
        else
        {
            if (caret < selection.getStart())
                dragMode = 1;
            selection = Range<int>::between (selection.getStart(), caret);
        }
    }
    updatePainterData();
    markDirty();
}

// Extending back from the end leaves the caret at 0, so a long text shows its beginning while all
// of it is selected.
void KVLTextEditor::selectAll()
{
    setCaretPosition (text.length());
    moveCaretTo (0, true);
}

void KVLTextEditor::copy()
{
    const auto s = getTextInRange (selection);
    if (s.isNotEmpty() && clipboard != nullptr)
        clipboard->copyText (s);
}

void KVLTextEditor::paste()
{
    if (readOnly || clipboard == nullptr)
        return;
    const auto s = clipboard->getText().trim();
    if (s.isNotEmpty())
        insertTextAtCaret (s);
}

// In a read-only editor this only copies, because deleteSelection returns early.
void KVLTextEditor::cut()
{
    copy();
    deleteSelection();
}

void KVLTextEditor::deleteSelection()
{
    if (readOnly)
        return;
    // The caret goes to the selection's end without moving the selection: extending to the
    // end would collapse a selection made leftwards (caret at its start, as after Select All).
    caret = jlimit (0, text.length(), selection.getEnd());
    // Replaces the selection with nothing. textChanged is emitted even when the selection was
    // empty and no character went.
    insertTextAtCaret ({});
}

void KVLTextEditor::deleteBackwards()
{
    if (selection.isEmpty() && selection.getStart() > 0)
        selection = { selection.getStart() - 1, selection.getEnd() };
    deleteSelection();
}

void KVLTextEditor::deleteForwards()
{
    if (selection.isEmpty() && selection.getEnd() < text.length())
        selection = { selection.getStart(), selection.getEnd() + 1 };
    deleteSelection();
}

// Replaces the selection, if there is one, and puts the caret after the new text: XY over 1 to 3
// of hello gives hXYlo with the caret at 3. It does not test readOnly, so its callers have to.
void KVLTextEditor::insertTextAtCaret (const String& s)
{
    const int length = text.length();
    const auto sel = Range<int> (jlimit (0, length, selection.getStart()), jlimit (0, length, selection.getEnd()));
    // The selected characters make room for new ones: with maxLength 10, 9 characters and 2 of
    // them selected, 10 - (9 - 2) = 3 may go in. Anything beyond is cut off.
    const auto inserted = sanitise (s, std::max (0, maxLength - (length - sel.getLength())));
    text = text.substring (0, sel.getStart()) + inserted + text.substring (sel.getEnd());
    dragMode = 0;
    caret = jlimit (0, text.length(), sel.getStart() + inserted.length());
    restartBlink();
    updateLayout();
    selection = { caret, caret };
    updatePainterData();
    // Emitted once text, caret and selection agree, so a listener may read or change them. The
    // layout after it picks up such a change.
    textChanged.emit();
    updateLayout();
    markDirty();
}

String KVLTextEditor::getTextInRange (const Range<int>& range) const
{
    return text.substring (range.getStart(), range.getEnd());
}

bool KVLTextEditor::isTextInputActive() const { return ! readOnly && isEnabled(); }

void KVLTextEditor::setHighlightedRegion (const Range<int>& range)
{
    setCaretPosition (range.getStart());
    moveCaretTo (range.getEnd(), true);
}

// The ranges count code points of text and are not shifted when the text changes, so the caller
// has to send new ones. Losing focus clears them.
void KVLTextEditor::setTemporaryUnderlining (const Array<Range<int>>& list)
{
    underlines = list;
    updatePainterData();
    markDirty();
}

// Ignores the index and gives the rectangle last worked out by updatePainterData, which is that of
// the actual caret.
Rectangle<int> KVLTextEditor::getCaretRectangleForCharIndex (int) const
{
    const auto r = painter->data.pending.caretRect;
    return Rectangle<float>::leftTopRightBottom (r.fLeft, r.fTop, r.fRight, r.fBottom).toNearestInt();
}

// The paragraph answers in UTF-16 units, which are turned back into code points. Empty text gives
// 0, so a click on the placeholder cannot produce an index into it.
int KVLTextEditor::indexAt (Point<float> p) const
{
    if (paragraph == nullptr || paragraph->getParagraph() == nullptr || text.isEmpty())
        return 0;
    const auto pos = paragraph->getParagraph()->getGlyphPositionAtCoordinate (
        p.x - textOffset.fX - static_cast<float> (inset), p.y - textOffset.fY - static_cast<float> (inset));
    return jlimit (0, text.length(), codePointIndexOf (text, pos.position));
}

int KVLTextEditor::getCharIndexForPoint (Point<int> point) const { return indexAt (point.toFloat()); }

// Takes only the first box, so a range that mixes writing directions is covered by its first
// piece. The indices refer to shownText, and an empty or reversed range gives an empty rectangle.
SkRect KVLTextEditor::firstBox (int start, int end) const
{
    if (paragraph == nullptr || paragraph->getParagraph() == nullptr || start >= end)
        return SkRect::MakeEmpty();
    const auto boxes = paragraph->getParagraph()->getRectsForRange (
        static_cast<unsigned> (utf16IndexOf (shownText, start)), static_cast<unsigned> (utf16IndexOf (shownText, end)),
        RectHeightStyle::kTight, RectWidthStyle::kTight);
    return boxes.empty() ? SkRect::MakeEmpty() : boxes.front().rect;
}

RectangleList<int> KVLTextEditor::getTextBounds (Range<int> range) const
{
    RectangleList<int> out;
    const SkRect b = firstBox (range.getStart(), range.getEnd());
    if (! b.isEmpty())
        out.add (Rectangle<float>::leftTopRightBottom (b.fLeft + textOffset.fX, b.fTop + textOffset.fY,
                                                        b.fRight + textOffset.fX, b.fBottom + textOffset.fY)
                     .toNearestInt());
    return out;
}

Range<int> KVLTextEditor::wordAt (int index) const
{
    if (paragraph == nullptr || paragraph->getParagraph() == nullptr || text.isEmpty())
        return { 0, text.length() };
    const auto w = paragraph->getParagraph()->getWordBoundary (static_cast<unsigned> (utf16IndexOf (text, index)));
    return { codePointIndexOf (text, static_cast<int> (w.start)), codePointIndexOf (text, static_cast<int> (w.end)) };
}

float KVLTextEditor::caretX() const
{
    if (paragraph == nullptr || paragraph->getParagraph() == nullptr || shownText != text || text.isEmpty())
        return 0.0f;
    // The caret sits on the trailing edge of the character before it: its right edge in
    // left-to-right text, its left edge in right-to-left text. At 0 it sits on the leading
    // edge of the first character.
    const auto boxes = paragraph->getParagraph()->getRectsForRange (
        static_cast<unsigned> (utf16IndexOf (text, std::max (caret - 1, 0))),
        static_cast<unsigned> (utf16IndexOf (text, std::max (caret, 1))), RectHeightStyle::kTight, RectWidthStyle::kTight);
    if (boxes.empty())
        return 0.0f;
    const auto& box = boxes.front();
    const bool rtl = box.direction == TextDirection::kRtl;
    if (caret == 0)
        return rtl ? box.rect.fRight : 0.0f;
    return rtl ? box.rect.fLeft : box.rect.fRight;
}

void KVLTextEditor::updateLayout()
{
    shownText = text;
    uint32_t colour = getScaffold()->findColour (TextEditor::textColourId);
    // The placeholder depends on focus as well as on the text, which is why gaining and losing
    // focus both run the layout again.
    if (! hasKeyboardFocus (false) && placeholder.isNotEmpty() && text.isEmpty())
    {
        shownText = placeholder;
        colour = placeholderColour;
    }
    KVLTextStyle s = style;
    s.size = 14.5f;
    s.colour = colour;
    s.alignment = 0;
    s.font.setSize (14.5f);
    // A new paragraph is built each time instead of changing the old one, because the painter may
    // still be drawing that and keeps it alive through its own pointer.
    auto p = std::make_shared<KVLParagraph>();
    p->reset (false);
    p->addText (shownText.toStdString(), s);
    // The width is far beyond the box so that the text does not wrap at its edge; textOffset
    // scrolls it instead.
    p->layout (10000.0f);
    paragraph = p;
    std::atomic_store (&painter->paragraph, p);

    if (! p->hasValidLayout())
        textOffset = { 7.0f, 3.0f };
    else
    {
        const float c = caretX();
        const float t = p->getLongestLine();
        float o = textOffset.fX;
        const float r = static_cast<float> (getWidth() - 2 * inset - 7);
        // Keeps the caret between 7 and r and moves the text no more than needed. With r = 180, a
        // caret at 200 and offset 7 give offset -20; moving the caret to 10 then gives -3. The
        // last case closes a gap after deletions: a text 175 wide at offset -10 ends at 165, so it
        // is moved to 5, while one 100 wide goes back to 7.
        if (c + o > r)
            o = r - c;
        else if (c + o < 7.0f)
            o = 7.0f - c;
        else if (o + t < r)
            o = t > r - 7.0f ? r - t : 7.0f;
        textOffset = { o, 3.0f };
    }
    updatePainterData();
}

void KVLTextEditor::updatePainterData()
{
    auto& d = painter->data.pending;
    d.caretVisible = ! readOnly && selection.isEmpty();
    d.textOffset = textOffset;
    const float in = static_cast<float> (inset);
    d.bounds = SkRect::MakeLTRB (in, in, static_cast<float> (getWidth()) - in, static_cast<float> (getHeight()) - in);
    const float x = caretX() + textOffset.fX;
    d.caretRect = SkRect::MakeLTRB (x, in + textOffset.fY, x + 2.0f, static_cast<float> (getHeight()) - in - 6.0f + textOffset.fY);
    // Selection and underline ranges index text, so they are measured only while that is what is
    // shown. With the placeholder showing they would pick boxes from the wrong string.
    const SkRect sel = shownText == text ? firstBox (selection.getStart(), selection.getEnd()) : SkRect::MakeEmpty();
    d.selectionRect = sel.isEmpty() ? SkRect::MakeEmpty() : sel.makeOffset (textOffset.fX, textOffset.fY);
    d.underlinePath = SkPath();
    for (const auto& u : underlines)
    {
        const SkRect b = shownText == text ? firstBox (u.getStart(), u.getEnd()) : SkRect::MakeEmpty();
        if (! b.isEmpty())
            d.underlinePath.addRect (SkRect::MakeLTRB (b.fLeft, b.fBottom - 2.0f, b.fRight, b.fBottom)
                                         .makeOffset (textOffset.fX, textOffset.fY));
    }
    painter->data.publish();
}

// ---------------------------------------------------------------------------

bool KVLTextEditor::keyPressed (const KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();
    // On Linux and Windows Command is Control; it is then counted once.
    constexpr bool commandIsControl = ModifierKeys::commandModifier == ModifierKeys::ctrlModifier;
    const bool command = mods.isCommandDown();
    // Counts the held modifiers apart from Shift. The keys below accept at most one, so a
    // combination such as Control with Alt does not move the caret or delete.
    const int n = (ctrl ? 1 : 0) + (alt ? 1 : 0) + ((command && ! commandIsControl) ? 1 : 0);
    const int cmd = ModifierKeys::commandModifier;

    // In this host a paste is left unhandled when the text already ends with the clipboard's text,
    // so the same text is not added twice.
    if (PluginHostType().isProTools() && key == KeyPress ('v', cmd, 0) && clipboard != nullptr)
    {
        const auto clip = clipboard->getText();
        if (clip.isNotEmpty() && text.endsWith (clip))
            return false;
    }
    // A read-only editor takes only copy and select all; other keys, arrows included, stay
    // unhandled for the parent.
    if (readOnly && ! (key == KeyPress ('c', cmd, 0) || key == KeyPress ('a', cmd, 0)))
        return false;

    // Command alone (Shift allowed): to either end. Where Command is Control, Control+arrows
    // jump words below instead.
    if (! commandIsControl && command && ! ctrl && ! alt)
    {
        if (code == KeyPress::upKey || code == KeyPress::leftKey) { moveCaretTo (0, shift); return true; }
        if (code == KeyPress::downKey || code == KeyPress::rightKey) { moveCaretTo (text.length(), shift); return true; }
    }
    if (n < 2)
    {
        const bool plain = ! ctrl && ! alt && ! command;
        int target = -1;
        if (code == KeyPress::homeKey)
            target = 0;
        else if (code == KeyPress::endKey)
            target = text.length();
        else if (plain && (code == KeyPress::upKey || code == KeyPress::pageUpKey))
            target = 0;
        else if (plain && (code == KeyPress::downKey || code == KeyPress::pageDownKey))
            target = text.length();
        else if (code == KeyPress::leftKey)
        {
            if (! ctrl && ! alt)
                target = (shift || selection.isEmpty()) ? caret - 1 : selection.getStart();
            else
                target = caret > 0 ? wordAt (caret - 1).getStart() : 0;
        }
        else if (code == KeyPress::rightKey)
        {
            if (! ctrl && ! alt)
                target = (shift || selection.isEmpty()) ? caret + 1 : selection.getEnd();
            else
                target = (paragraph == nullptr || text.isEmpty()) ? text.length() : wordAt (caret).getEnd();
        }
        // Left at position 0 gives -1, the same as no match, so the key code is tested too.
        // moveCaretTo clamps the target to 0 and the key counts as handled.
        if (target >= 0 || code == KeyPress::leftKey)
        {
            moveCaretTo (target, shift);
            return true;
        }
    }
    if (key == KeyPress ('c', cmd, 0) || key == KeyPress (KeyPress::insertKey, ModifierKeys::ctrlModifier, 0))
    {
        copy();
        return true;
    }
    // Has to come before the plain Delete test: n leaves Shift out, so Shift+Delete would
    // otherwise remove the text without copying it.
    if (key == KeyPress ('x', cmd, 0) || key == KeyPress (KeyPress::deleteKey, ModifierKeys::shiftModifier, 0))
    {
        cut();
        return true;
    }
    if (key == KeyPress ('v', cmd, 0) || key == KeyPress (KeyPress::insertKey, ModifierKeys::shiftModifier, 0))
    {
        paste();
        return true;
    }
    if (n < 2 && code == KeyPress::deleteKey)
    {
        deleteForwards();
        return true;
    }
    if (n < 2 && code == KeyPress::backspaceKey)
    {
        deleteBackwards();
        return true;
    }
    if (key == KeyPress ('a', cmd, 0))
    {
        selectAll();
        return true;
    }
    // Return counts only without modifiers, Escape with any. consumeKeys decides whether the
    // parent gets to see the key after the signal.
    if (code == KeyPress::escapeKey || key == KeyPress (KeyPress::returnKey))
    {
        if (code == KeyPress::escapeKey)
            escapePressed.emit();
        else
            returnPressed.emit();
        updatePainterData();
        markDirty();
        return consumeKeys;
    }
    const juce_wchar c = key.getTextCharacter();
    // Keys without a character give 0, and Tab gives 9, so they stay unhandled and Tab can still
    // move the focus.
    if (c < 32)
        return false;
    insertTextAtCaret (String::charToString (c));
    return true;
}

// ---------------------------------------------------------------------------

PopupMenu KVLTextEditor::createContextMenu() const
{
    PopupMenu m;
    m.addItem (cutItem, "Cut", ! readOnly);
    m.addItem (copyItem, "Copy", ! selection.isEmpty());
    m.addItem (pasteItem, "Paste", ! readOnly);
    m.addItem (deleteItem, "Delete", ! readOnly);
    m.addSeparator();
    m.addItem (selectAllItem, "Select All", true);
    return m;
}

void KVLTextEditor::handleMenuResult (int result)
{
    switch (result)
    {
        case deleteItem: deleteSelection(); break;
        case cutItem: cut(); break;
        case copyItem: copy(); break;
        case pasteItem: paste(); break;
        case selectAllItem: selectAll(); break;
        default: break;
    }
}

void KVLTextEditor::mouseDown (const MouseEvent& e)
{
    if (selectAllOnFocus)
        return;
    if (e.mods.isPopupMenu())
    {
        // The callback is tied to the component and gets null if the editor was deleted while the
        // menu was open. A result of 0 means the menu was dismissed, so the item ids have to be
        // above 0.
        createContextMenu().showMenuAsync (PopupMenu::Options().withMousePosition().withStandardItemHeight (22),
                                           ModalCallbackFunction::forComponent (
                                               +[] (int result, KVLTextEditor* editor) {
                                                   if (result > 0 && editor != nullptr)
                                                       editor->handleMenuResult (result);
                                               },
                                               this));
        return;
    }
    moveCaretTo (indexAt (e.position), e.mods.isShiftDown());
}

void KVLTextEditor::mouseDrag (const MouseEvent& e)
{
    if (selectAllOnFocus || e.mods.isPopupMenu())
        return;
    moveCaretTo (indexAt (e.position), true);
}

void KVLTextEditor::mouseUp (const MouseEvent& e)
{
    if (selectAllOnFocus || e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;
    // Moves the caret and scrolls to it but leaves the selection alone, so a selection extended
    // with a Shift click survives the release.
    caret = indexAt (e.position);
    updateLayout();
}

void KVLTextEditor::mouseDoubleClick (const MouseEvent& e)
{
    if (e.getNumberOfClicks() >= 3)
    {
        selectAll();
        return;
    }
    // Goes to the word's end and extends back to its start: for a word from 4 to 7 the selection
    // is 4 to 7 with the caret at 4.
    const auto word = wordAt (indexAt (e.position));
    moveCaretTo (word.getEnd(), false);
    moveCaretTo (word.getStart(), true);
}

void KVLTextEditor::focusGained (FocusChangeType)
{
    if (selectAllOnFocus)
    {
        setCaretPosition (0);
        moveCaretTo (text.length(), true);
    }
    restartBlink();
    updateLayout();
    needsUpdate.store (true);
}

void KVLTextEditor::focusLost (FocusChangeType)
{
    // Cleared first so that the publication in setCaretPosition no longer contains them. The caret
    // returns to 0, which drops the selection and scrolls back to the start of the text.
    underlines.clear();
    setCaretPosition (0);
    updateLayout();
    needsUpdate.store (true);
}

bool KVLTextEditor::update (bool force)
{
    // The flag is taken before the test, so a forced call clears it as well. While focused this
    // repaints on each call, which the caret needs because its blink advances only when it is
    // painted.
    const bool taken = needsUpdate.exchange (false);
    if (force || taken || hasKeyboardFocus (false))
    {
        updatePainterData();
        markDirty();
        return true;
    }
    return false;
}
} // namespace juce
