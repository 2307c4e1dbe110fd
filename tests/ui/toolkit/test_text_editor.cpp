// The text editor: its key table, selection, clipboard (through a fake), input limits,
// mouse hit-testing in left-to-right and right-to-left text, scrolling, focus, the context
// menu, painting and goldens.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLTextEditor.h"

#include <gtest/gtest.h>

using namespace juce;
using widgettest::key;
using widgettest::leftButton;
using widgettest::mouseAt;

namespace
{
// Except on macOS, JUCE gives commandModifier the same bit as ctrlModifier, so tests using cmd
// follow the platform's own shortcut key. The Insert key case names ctrlModifier itself.
constexpr int cmd = ModifierKeys::commandModifier;
constexpr int shift = ModifierKeys::shiftModifier;
constexpr int alt = ModifierKeys::altModifier;

// Stands in for the system clipboard, so the tests neither read nor overwrite what the user has
// copied. The copies count tells a write of the same text from no write at all, which content
// alone can't show.
struct FakeClipboard : KVLClipboard
{
    String content;
    int copies = 0;
    void copyText (const String& t) override { content = t; ++copies; }
    String getText() override { return content; }
};

// Counts the editor's signals. The fixture declares it last, so it is destroyed before the editor
// whose signals it is connected to.
struct Counter : KVLSignals::Trackable
{
    int changed = 0, escapes = 0, returns = 0;
    void onChanged() { ++changed; }
    void onEscape() { ++escapes; }
    void onReturn() { ++returns; }
};

struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        clip = std::make_shared<FakeClipboard>();
        // The test and the editor share the one object: a test sets clip->content before a paste
        // and reads it after a copy.
        editor.setClipboard (clip);
        editor.setSize (300, 30);
        editor.textChanged.connect (&counter, &Counter::onChanged);
        editor.escapePressed.connect (&counter, &Counter::onEscape);
        editor.returnPressed.connect (&counter, &Counter::onReturn);
    }
    // Leaves the anchor at start and the caret at end, as a Shift-extended selection would. With
    // start equal to end this is a plain caret, which the movement table uses for its unselected
    // cases.
    void select (int start, int end)
    {
        editor.setCaretPosition (start);
        editor.moveCaretTo (end, true);
    }
    KVLTextEditor editor;
    std::shared_ptr<FakeClipboard> clip;
    Counter counter;
};

// Centre of the text box of code point i, in the editor's coordinates as a mouse sees them.
Point<float> charCentre (const KVLTextEditor& e, int i)
{
    // Text bounds are measured from inside the inset, mouse positions from the editor's corner, so
    // the inset is added on both axes.
    const auto b = e.getTextBounds ({ i, i + 1 }).getBounds().toFloat();
    return { b.getCentreX() + float (e.getInset()), b.getCentreY() + float (e.getInset()) };
}
} // namespace

// Each case sets the text and selection afresh, so no case depends on where the one before left
// the caret.
TEST_F (EditorFixture, MovementKeys)
{
    struct Case
    {
        const char* name;
        int selStart, selEnd; // selection before (caret at selEnd)
        KeyPress k;
        // The range is expected in ascending order whichever way it was made, so the caret is
        // checked separately to show which end moves. Shift-left from 4 gives caret 3 and range
        // [3, 4); Shift-right gives caret 5 and range [4, 5).
        int caret, start, end;
    };
    // "hello world": words [0,5) [6,11).
    const Case cases[] = {
        { "left at 0 stays", 0, 0, key (KeyPress::leftKey), 0, 0, 0 },
        { "right at end stays", 11, 11, key (KeyPress::rightKey), 11, 11, 11 },
        { "left", 4, 4, key (KeyPress::leftKey), 3, 3, 3 },
        { "right", 4, 4, key (KeyPress::rightKey), 5, 5, 5 },
        { "left collapses to start", 2, 7, key (KeyPress::leftKey), 2, 2, 2 },
        { "right collapses to end", 2, 7, key (KeyPress::rightKey), 7, 7, 7 },
        { "shift left extends", 4, 4, key (KeyPress::leftKey, shift), 3, 3, 4 },
        { "shift right extends", 4, 4, key (KeyPress::rightKey, shift), 5, 4, 5 },
        { "home", 4, 4, key (KeyPress::homeKey), 0, 0, 0 },
        { "end", 4, 4, key (KeyPress::endKey), 11, 11, 11 },
        { "shift home", 4, 4, key (KeyPress::homeKey, shift), 0, 0, 4 },
        { "shift end", 4, 4, key (KeyPress::endKey, shift), 11, 4, 11 },
        { "up", 4, 4, key (KeyPress::upKey), 0, 0, 0 },
        { "page up", 4, 4, key (KeyPress::pageUpKey), 0, 0, 0 },
        { "down", 4, 4, key (KeyPress::downKey), 11, 11, 11 },
        { "page down", 4, 4, key (KeyPress::pageDownKey), 11, 11, 11 },
        { "word left from end", 11, 11, key (KeyPress::leftKey, cmd), 6, 6, 6 },
        { "word left inside word", 8, 8, key (KeyPress::leftKey, cmd), 6, 6, 6 },
        { "word left after a space takes the space", 6, 6, key (KeyPress::leftKey, alt), 5, 5, 5 },
        { "word left inside first word", 3, 3, key (KeyPress::leftKey, alt), 0, 0, 0 },
        { "word right from start", 0, 0, key (KeyPress::rightKey, cmd), 5, 5, 5 },
        { "word right inside word", 7, 7, key (KeyPress::rightKey, alt), 11, 11, 11 },
        { "shift word left extends", 11, 11, key (KeyPress::leftKey, cmd | shift), 6, 6, 11 },
    };
    for (const auto& c : cases)
    {
        editor.setText ("hello world");
        select (c.selStart, c.selEnd);
        EXPECT_TRUE (editor.keyPressed (c.k)) << c.name;
        EXPECT_EQ (editor.getCaretPosition(), c.caret) << c.name;
        EXPECT_EQ (editor.getSelection(), Range<int> (c.start, c.end)) << c.name;
    }
    // By now setText has run once for each case and the caret has moved many times. Neither may
    // fire textChanged, which the tests below rely on when they count signals.
    EXPECT_EQ (counter.changed, 0);
}

TEST_F (EditorFixture, TypingReplacesTheSelectionAndCommandPrintablesAreText)
{
    editor.setText ("abcdef");
    select (1, 4);
    EXPECT_TRUE (editor.keyPressed (KeyPress ('X', ModifierKeys (shift), 'X')));
    EXPECT_EQ (editor.getText(), "aXef");
    // "X" replaces "bcd" at index 1, so the caret ends just after it, at 1 + 1 = 2.
    EXPECT_EQ (editor.getCaretPosition(), 2);
    // Control held, a printable character no rule takes: inserted.
    EXPECT_TRUE (editor.keyPressed (KeyPress ('q', ModifierKeys (cmd), 'q')));
    EXPECT_EQ (editor.getText(), "aXqef");
    // Characters below 32 (Tab, Return with a modifier) are not used.
    EXPECT_FALSE (editor.keyPressed (KeyPress (KeyPress::tabKey, {}, '\t')));
    EXPECT_FALSE (editor.keyPressed (KeyPress (KeyPress::returnKey, ModifierKeys (shift), 0)));
    // Non-Latin text is stored as code points.
    EXPECT_TRUE (editor.keyPressed (KeyPress (0, {}, 0x05D0)));
    // The caret stood at 3, after the "q", so the letter lands before "ef". The literal is split
    // because a hex escape takes every hex digit that follows: "\x90ef" would be read as one
    // escape.
    EXPECT_EQ (editor.getText(), String::fromUTF8 ("aXq\xD7\x90" "ef"));
    // Code points are counted, not bytes: the Hebrew letter is two bytes in UTF-8 but one
    // character here.
    EXPECT_EQ (editor.getTotalNumChars(), 6);
    // One signal each for "X", "q" and the Hebrew letter; the two refused keys add none.
    EXPECT_EQ (counter.changed, 3);
}

TEST_F (EditorFixture, DeletionKeysAndTextChanged)
{
    editor.setText ("abc");
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::backspaceKey)));
    EXPECT_EQ (editor.getText(), "abc"); // caret at 0: nothing deleted, still signalled
    EXPECT_EQ (counter.changed, 1);
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::deleteKey)));
    EXPECT_EQ (editor.getText(), "bc");
    editor.setCaretPosition (2);
    // Delete at the end of the text behaves like Backspace at 0: the key is used and signalled
    // although the text stays the same.
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::deleteKey)));
    EXPECT_EQ (editor.getText(), "bc");
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::backspaceKey)));
    EXPECT_EQ (editor.getText(), "b");
    editor.setText ("hello");
    select (1, 4);
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::backspaceKey)));
    EXPECT_EQ (editor.getText(), "ho");
    EXPECT_EQ (editor.getCaretPosition(), 1);
    // Five deletion keys, five signals: Backspace at 0, Delete of "a", Delete at the end,
    // Backspace of "c", and the selection "ell" removed as one change. The setText call between
    // them adds nothing.
    EXPECT_EQ (counter.changed, 5);

    // Selections made leftwards (caret at their start) are deleted whole too.
    editor.setText ("hello");
    EXPECT_TRUE (editor.keyPressed (key ('a', cmd)));
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::backspaceKey)));
    EXPECT_EQ (editor.getText(), "");
    editor.setText ("hello");
    editor.setCaretPosition (4);
    // From 4 the caret steps to 3 and then 2 while the anchor stays at 4, so "ll" is selected with
    // the caret on its left. Deletion has to use the ordered range, not count back from the caret.
    editor.keyPressed (key (KeyPress::leftKey, shift));
    editor.keyPressed (key (KeyPress::leftKey, shift));
    EXPECT_EQ (editor.getSelection(), Range<int> (2, 4));
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::deleteKey)));
    EXPECT_EQ (editor.getText(), "heo");
    EXPECT_EQ (editor.getCaretPosition(), 2);
}

TEST_F (EditorFixture, ClipboardKeys)
{
    editor.setText ("one two");
    select (4, 7);
    EXPECT_TRUE (editor.keyPressed (key ('c', cmd)));
    EXPECT_EQ (clip->content, "two");
    // The copy left the selection in place, so the cut still has "two" to remove. The caret is
    // then at 4, after "one ".
    EXPECT_TRUE (editor.keyPressed (key ('x', cmd)));
    EXPECT_EQ (editor.getText(), "one ");
    EXPECT_EQ (clip->content, "two");

    // White space is trimmed from both ends of pasted text, so just "word" goes in at 4 and the
    // caret ends at 4 + 4 = 8.
    clip->content = "  \n word\t\r\n";
    EXPECT_TRUE (editor.keyPressed (key ('v', cmd)));
    EXPECT_EQ (editor.getText(), "one word");
    EXPECT_EQ (editor.getCaretPosition(), 8);

    const int before = counter.changed;
    // Trimming leaves nothing to insert. The key still counts as used, but unlike a Backspace that
    // deletes nothing, this paste sends no textChanged.
    clip->content = " \n\t ";
    EXPECT_TRUE (editor.keyPressed (key ('v', cmd)));
    EXPECT_EQ (editor.getText(), "one word");
    EXPECT_EQ (counter.changed, before); // nothing inserted

    // The Insert and Delete key alternatives.
    select (0, 3);
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::insertKey, ModifierKeys::ctrlModifier)));
    EXPECT_EQ (clip->content, "one");
    // Shift+Delete cuts "one" and leaves the caret at 0, so the Shift+Insert that follows puts the
    // word back where it was.
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::deleteKey, shift)));
    EXPECT_EQ (editor.getText(), " word");
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::insertKey, shift)));
    EXPECT_EQ (editor.getText(), "one word");

    // Copying an empty selection leaves the clipboard alone.
    const int copies = clip->copies;
    editor.setCaretPosition (2);
    EXPECT_TRUE (editor.keyPressed (key ('c', cmd)));
    EXPECT_EQ (clip->copies, copies);

    EXPECT_TRUE (editor.keyPressed (key ('a', cmd)));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 8));
    // Select All anchors at the end and leaves the caret at the start, so the selection counts as
    // one made leftwards.
    EXPECT_EQ (editor.getCaretPosition(), 0);
}

TEST_F (EditorFixture, ReadOnlyTakesOnlyCopyAndSelectAll)
{
    editor.setText ("fixed");
    editor.setReadOnly (true);
    EXPECT_TRUE (editor.keyPressed (key ('a', cmd)));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 5));
    EXPECT_TRUE (editor.keyPressed (key ('c', cmd)));
    EXPECT_EQ (clip->content, "fixed");
    clip->content = "other";
    // Returning false lets JUCE offer the key to the parent component, so a read-only editor
    // doesn't swallow Escape or the arrows.
    for (const auto& k : { key ('v', cmd), key ('x', cmd), key (KeyPress::backspaceKey), key (KeyPress::leftKey),
                           KeyPress ('z', {}, 'z'), key (KeyPress::escapeKey) })
        EXPECT_FALSE (editor.keyPressed (k)) << k.getTextDescription();
    EXPECT_EQ (editor.getText(), "fixed");
    EXPECT_FALSE (editor.isTextInputActive());

    const auto menu = editor.createContextMenu();
    // Separators are left out because they carry no command ID. The next test shows which ID
    // belongs to which item.
    std::map<int, bool> enabled;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            enabled[it.getItem().itemID] = it.getItem().isEnabled;
    EXPECT_EQ (enabled, (std::map<int, bool> { { 4098, false }, { 4099, false }, { 4100, true }, { 4101, false }, { 4102, true } }));
}

TEST_F (EditorFixture, ContextMenuItemsAndResults)
{
    editor.setText ("abc def");
    // A vector rather than a map, because the order of the items and the place of the separator
    // are part of what is checked.
    std::vector<std::pair<String, int>> items;
    const auto menu = editor.createContextMenu();
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().isSeparator ? String ("-") : it.getItem().text, it.getItem().itemID);
    EXPECT_EQ (items, (std::vector<std::pair<String, int>> { { "Cut", 4099 }, { "Copy", 4100 }, { "Paste", 4101 },
                                                             { "Delete", 4098 }, { "-", 0 }, { "Select All", 4102 } }));
    // Results go straight to the handler, so no popup has to open. Select All, Cut and Paste run
    // in turn, each working on the state the last one left.
    editor.handleMenuResult (4102);
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 7));
    editor.handleMenuResult (4099);
    EXPECT_EQ (clip->content, "abc def");
    EXPECT_EQ (editor.getText(), "");
    editor.handleMenuResult (4101);
    EXPECT_EQ (editor.getText(), "abc def");
    // JUCE reports 0 when a menu is dismissed without a choice. That, like an ID the menu doesn't
    // have, must leave the text alone.
    editor.handleMenuResult (0);
    editor.handleMenuResult (-1);
    EXPECT_EQ (editor.getText(), "abc def");
}

TEST_F (EditorFixture, EscapeAndReturnSignalAndReturnConsumeKeys)
{
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::escapeKey)));
    EXPECT_TRUE (editor.keyPressed (key (KeyPress::returnKey)));
    EXPECT_EQ (counter.escapes, 1);
    EXPECT_EQ (counter.returns, 1);
    // This changes the return value alone: both signals still fire, as the counts of 2 show, but
    // the keys are then passed on.
    editor.setConsumeKeys (false);
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::escapeKey)));
    EXPECT_FALSE (editor.keyPressed (key (KeyPress::returnKey)));
    EXPECT_EQ (counter.escapes, 2);
    EXPECT_EQ (counter.returns, 2);
}

TEST_F (EditorFixture, StoredTextIsBoundedAndFreeOfControlCharacters)
{
    editor.setMaxLength (10);
    editor.setText ("0123456789abcdef");
    EXPECT_EQ (editor.getText(), "0123456789");

    editor.setText ("abc");
    editor.setCaretPosition (3);
    // Three characters are stored and the limit is 10, so 7 of the 100000 go in and the rest are
    // dropped. The caret follows what was stored, not what was offered.
    clip->content = String::repeatedString ("x", 100000);
    editor.paste();
    EXPECT_EQ (editor.getText(), "abcxxxxxxx");
    EXPECT_EQ (editor.getCaretPosition(), 10);
    EXPECT_TRUE (editor.keyPressed (KeyPress ('y', {}, 'y'))); // full: used, nothing stored
    EXPECT_EQ (editor.getText(), "abcxxxxxxx");

    // A selection makes room for as much as it held.
    select (0, 3);
    // The three selected characters are removed before the room is worked out: 10 - 7 = 3, so
    // "ABC" fits and "DE" is dropped.
    clip->content = "ABCDE";
    editor.paste();
    EXPECT_EQ (editor.getText(), "ABCxxxxxxx");

    // The limit is raised first so that it can't be what shortens the results below.
    editor.setMaxLength (100);
    editor.setText ({});
    // Unwanted characters are dropped, not replaced by spaces: tab, newline, DEL, a C1 control and
    // the surrogate all vanish, leaving "abcd".
    String dirty = "a\tb\nc";
    dirty += juce_wchar (0x7F);
    dirty += juce_wchar (0x85);
    dirty += juce_wchar (0xD800); // a lone surrogate
    dirty += "d";
    editor.insertTextAtCaret (dirty);
    EXPECT_EQ (editor.getText(), "abcd");
    // 0xC3 opens a two-byte UTF-8 sequence but 0x28 can't continue it. The test doesn't fix what
    // becomes of the broken part, just that no control character or surrogate is stored and that
    // the "e" and the emoji after it survive.
    editor.insertTextAtCaret (String::fromUTF8 ("\xC3\x28" "e\xF0\x9F\x98\x80"));
    for (auto p = editor.getText().getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        EXPECT_GE (uint32_t (c), 0x20u);
        EXPECT_FALSE (c >= 0xD800 && c <= 0xDFFF);
    }
    EXPECT_TRUE (editor.getText().endsWith (String::fromUTF8 ("e\xF0\x9F\x98\x80")));
}

TEST_F (EditorFixture, HitTestingLeftToRight)
{
    editor.setText ("abcdefgh");
    // An index names a gap between characters. One pixel inside a character's left edge must give
    // the gap before it, i, and one pixel inside its right edge the gap after it, i + 1.
    for (int i = 0; i < 8; ++i)
    {
        const auto b = editor.getTextBounds ({ i, i + 1 }).getBounds().toFloat();
        const float y = b.getCentreY() + 2.0f;
        EXPECT_EQ (editor.getCharIndexForPoint (Point<float> (b.getX() + 2.0f + 1.0f, y).roundToInt()), i) << i;
        EXPECT_EQ (editor.getCharIndexForPoint (Point<float> (b.getRight() + 2.0f - 1.0f, y).roundToInt()), i + 1) << i;
    }
    // A click puts the caret there, a shift-click extends, a drag selects.
    editor.mouseDown (mouseAt (editor, charCentre (editor, 2) - Point<float> (2.0f, 0.0f), leftButton()));
    EXPECT_EQ (editor.getCaretPosition(), 2);
    // Two pixels left of the centre lies in the character's left half, so the click means gap 5,
    // not 6. Shift keeps the anchor at 2 from the click before.
    editor.mouseDown (mouseAt (editor, charCentre (editor, 5) - Point<float> (2.0f, 0.0f), leftButton (shift)));
    EXPECT_EQ (editor.getSelection(), Range<int> (2, 5));
    editor.mouseDown (mouseAt (editor, charCentre (editor, 1) - Point<float> (2.0f, 0.0f), leftButton()));
    editor.mouseDrag (mouseAt (editor, charCentre (editor, 6) - Point<float> (2.0f, 0.0f), leftButton(), 1, true));
    EXPECT_EQ (editor.getSelection(), Range<int> (1, 6));
    // A point left of the editor counts as index 0. The anchor stays at 1, so the selection flips
    // from [1, 6) to [0, 1).
    editor.mouseDrag (mouseAt (editor, { -50.0f, 10.0f }, leftButton(), 1, true));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 1));
    editor.mouseUp (mouseAt (editor, { -50.0f, 10.0f }, leftButton(), 1, true));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 1)); // a drag's release changes nothing
}

TEST_F (EditorFixture, HitTestingAndCaretRightToLeft)
{
    // Hebrew "shalom": the first code point is drawn rightmost.
    editor.setText (String::fromUTF8 ("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
    // The loop below indexes by code point, so it would make no sense if the 8 bytes weren't
    // stored as 4 characters.
    ASSERT_EQ (editor.getTotalNumChars(), 4);
    std::vector<float> lefts;
    for (int i = 0; i < 4; ++i)
    {
        const auto b = editor.getTextBounds ({ i, i + 1 }).getBounds().toFloat();
        lefts.push_back (b.getX());
        const float y = b.getCentreY() + 2.0f;
        // The right part of a right-to-left character is before it, the left part after it.
        EXPECT_EQ (editor.getCharIndexForPoint (Point<float> (b.getRight() + 2.0f - 1.0f, y).roundToInt()), i) << i;
        EXPECT_EQ (editor.getCharIndexForPoint (Point<float> (b.getX() + 2.0f + 1.0f, y).roundToInt()), i + 1) << i;
    }
    EXPECT_GT (lefts[0], lefts[1]);
    EXPECT_GT (lefts[2], lefts[3]);

    // The caret after the first character sits on that character's left edge.
    editor.setCaretPosition (1);
    // The rectangle follows the caret, not the index passed in: the same argument 0 gives the
    // character's left edge with the caret at 1, and its right edge below with the caret at 0.
    const auto caret = editor.getCaretRectangleForCharIndex (0);
    const auto first = editor.getTextBounds ({ 0, 1 }).getBounds();
    EXPECT_NEAR (caret.getX(), first.getX(), 1);
    editor.setCaretPosition (0);
    EXPECT_NEAR (editor.getCaretRectangleForCharIndex (0).getX(), first.getRight(), 1);

    // Dragging from the right end leftwards selects from the start.
    editor.mouseDown (mouseAt (editor, { float (first.getRight()) + 1.0f, 12.0f }, leftButton()));
    EXPECT_EQ (editor.getCaretPosition(), 0);
    const auto third = editor.getTextBounds ({ 2, 3 }).getBounds();
    // With the inset of 2 taken off, this is one pixel inside the third character's left edge.
    // Right to left, that is the gap after it, 3.
    editor.mouseDrag (mouseAt (editor, { float (third.getX()) + 3.0f, 12.0f }, leftButton(), 1, true));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 3));
}

TEST_F (EditorFixture, DoubleClickSelectsAWordTripleClickEverything)
{
    editor.setText ("alpha beta gamma");
    // Index 7 is the "e" of "beta", which spans [6, 10). The caret goes to the start of the word,
    // as it does after Select All.
    editor.mouseDoubleClick (mouseAt (editor, charCentre (editor, 7), leftButton(), 2));
    EXPECT_EQ (editor.getSelection(), Range<int> (6, 10));
    EXPECT_EQ (editor.getCaretPosition(), 6);
    // The same handler serves a triple click; the click count of 3 is what makes it take all 16
    // characters.
    editor.mouseDoubleClick (mouseAt (editor, charCentre (editor, 7), leftButton(), 3));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 16));
}

TEST_F (EditorFixture, LongTextScrollsToKeepTheCaretInside)
{
    editor.setSize (120, 30);
    // The rightmost place for the caret: 120 less the inset of 2 on both sides and a margin of 7
    // gives 109. The leftmost is the same margin, 7.
    const float right = float (120 - 2 * 2 - 7);
    editor.setText (String::repeatedString ("W", 40));
    // Reads the data waiting for the painter, so scrolling can be checked without painting
    // anything.
    auto caretX = [this] { return editor.getPainter()->data.pending.caretRect.fLeft; };
    EXPECT_FLOAT_EQ (editor.getTextOffset().fX, 7.0f);
    editor.moveCaretTo (40, false);
    EXPECT_NEAR (caretX(), right, 0.01f);
    EXPECT_LT (editor.getTextOffset().fX, 0.0f);
    editor.moveCaretTo (0, false);
    EXPECT_NEAR (caretX(), 7.0f, 0.01f);
    // Where the caret lands between the ends depends on how far the text was already scrolled, so
    // these positions are checked against the limits and not an exact x.
    for (int i : { 13, 27, 39 })
    {
        editor.moveCaretTo (i, false);
        EXPECT_GE (caretX(), 7.0f - 0.01f) << i;
        EXPECT_LE (caretX(), right + 0.01f) << i;
    }
    // Deleting from the end scrolls back: the text's end meets the right limit.
    editor.moveCaretTo (40, false);
    for (int i = 0; i < 5; ++i)
        editor.keyPressed (key (KeyPress::backspaceKey));
    // 35 characters are left, still wider than the box. The text must slide right to fill the
    // space the deletions freed, or a gap would open at its end.
    const float textWidth = editor.getParagraph()->getLongestLine();
    EXPECT_NEAR (editor.getTextOffset().fX + textWidth, right, 0.01f);
    // Short text goes back to the left margin.
    editor.setText ("ab");
    EXPECT_FLOAT_EQ (editor.getTextOffset().fX, 7.0f);
}

TEST (TextEditor, PlaceholderShowsOnlyUnfocusedAndEmpty)
{
    widgettest::FocusWindow window;
    KVLTextEditor editor;
    editor.setBounds (10, 10, 200, 30);
    window.addAndMakeVisible (editor);
    editor.setPlaceholder ("Name", 0x80FFFFFF);
    EXPECT_EQ (editor.getShownText(), "Name");
    // The checks after this depend on the focus really being held, so the test stops here if the
    // window can't give it.
    ASSERT_TRUE (window.focus (editor));
    EXPECT_EQ (editor.getShownText(), "");
    EXPECT_TRUE (editor.update (false)); // a focused editor repaints every frame
    editor.giveAwayKeyboardFocus();
    EXPECT_EQ (editor.getShownText(), "Name");
    editor.setText ("x");
    EXPECT_EQ (editor.getShownText(), "x");
    // Order matters: the first call uses up the update requested by the focus change, so the
    // second has nothing to do. Passing true then asks for one regardless.
    EXPECT_TRUE (editor.update (false)); // focus changes asked for one more update
    EXPECT_FALSE (editor.update (false));
    EXPECT_TRUE (editor.update (true));
    // The editor lives on the stack and the window doesn't own it, so it is detached here and not
    // deleted.
    window.removeAllChildren();
}

TEST (TextEditor, SelectAllOnFocusIgnoresTheMouse)
{
    widgettest::FocusWindow window;
    KVLTextEditor editor;
    editor.setBounds (10, 10, 200, 30);
    editor.setSelectAllOnFocus (true);
    window.addAndMakeVisible (editor);
    editor.setText ("select me");
    ASSERT_TRUE (window.focus (editor));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 9));
    // In HitTestingLeftToRight the same click and drag would move the caret and replace the
    // selection. Here the selection made on gaining the focus has to survive them.
    editor.mouseDown (mouseAt (editor, { 30, 15 }, leftButton()));
    editor.mouseDrag (mouseAt (editor, { 60, 15 }, leftButton(), 1, true));
    editor.mouseUp (mouseAt (editor, { 60, 15 }, leftButton(), 1, true));
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 9));
    // Losing the focus collapses the selection at 0.
    editor.giveAwayKeyboardFocus();
    EXPECT_EQ (editor.getSelection(), Range<int> (0, 0));
    window.removeAllChildren();
}

TEST (TextEditor, InputMethodRegionsAndUnderlines)
{
    KVLTextEditor editor;
    editor.setSize (200, 30);
    editor.setText ("compose");
    editor.setHighlightedRegion ({ 2, 5 });
    EXPECT_EQ (editor.getHighlightedRegion(), Range<int> (2, 5));
    EXPECT_EQ (editor.getTextInRange ({ 2, 5 }), "mpo");
    editor.setTemporaryUnderlining ({ Range<int> (0, 3) });
    // Held by reference, so the checks below see the underline and the selection together, as the
    // painter would.
    const auto& d = editor.getPainter()->data.pending;
    EXPECT_FALSE (d.underlinePath.isEmpty());
    EXPECT_NEAR (d.underlinePath.getBounds().height(), 2.0f, 0.01f);
    EXPECT_FALSE (d.caretVisible); // a selection hides the caret
    EXPECT_GT (d.selectionRect.width(), 0.0f);
    // An empty range has no box, so callers can't count on getting at least one rectangle.
    EXPECT_EQ (editor.getTextBounds ({ 0, 0 }).getNumRectangles(), 0);
    // With no text there is just one gap, so a point well to the right still gives 0.
    KVLTextEditor empty;
    EXPECT_EQ (empty.getCharIndexForPoint ({ 50, 10 }), 0);
}

TEST (TextEditor, PaintsFrameTextSelectionAndCaret)
{
    widgettest::FocusWindow window (240, 40);
    KVLTextEditor editor;
    editor.getScaffold()->setColour (TextEditor::backgroundColourId, 0xFF202020);
    // The editor fills the window from (0, 0), so its own coordinates can be used directly to pick
    // pixels from the window's image.
    editor.setBounds (0, 0, 240, 40);
    window.addAndMakeVisible (editor);
    editor.setText ("Caret");
    ASSERT_TRUE (window.focus (editor));
    editor.setCaretPosition (5);
    auto s = widgettest::renderRaster (window, 0xFF000000);
    const auto caret = editor.getCaretRectangleForCharIndex (5);
    // The caret: text colour (white); the focused outline: white, 2 wide; inside: background.
    const SkColor c = widgettest::pixel (*s, caret.getX() + 1, caret.getCentreY());
    // The caret and the outline are checked against thresholds, but the background at (200, 20),
    // well clear of the short text, has to match exactly.
    EXPECT_GT (SkColorGetR (c), 200u);
    EXPECT_EQ (widgettest::pixel (*s, 200, 20), 0xFF202020u);
    EXPECT_GT (SkColorGetG (widgettest::pixel (*s, 3, 20)), 150u);
    window.removeAllChildren();
}

TEST (TextEditor, GoldenInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        widgettest::FocusWindow window (260, 150);
        auto& lf = scope.wrapper->getLookAndFeel();
        // Each editor has its own allocation, so the references returned by add stay valid when
        // the vector grows.
        std::vector<std::unique_ptr<KVLTextEditor>> editors;
        auto add = [&] (const String& text, int y) -> KVLTextEditor& {
            auto e = std::make_unique<KVLTextEditor>();
            e->getScaffold()->setColour (TextEditor::backgroundColourId, lf.paletteColour (0x3000002));
            e->setStyle (KVLTextStyle (0, 0xFFFFFFFF, 0, 0xFF111111, 0, 18.0f));
            e->setBounds (10, y, 240, 30);
            window.addAndMakeVisible (e.get());
            e->setText (text);
            editors.push_back (std::move (e));
            return *editors.back();
        };
        add ({}, 5).setPlaceholder ("Preset name", 0x88FFFFFF);
        auto& selected = add ("Warm tape echo", 40);
        selected.setCaretPosition (5);
        // Selects [5, 9), the word "tape", so the golden shows selected text between unselected
        // text on both sides.
        selected.moveCaretTo (9, true);
        add (String::fromUTF8 ("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"), 75); // right to left
        auto& focused = add ("Focused", 110);
        // One component holds the focus at a time, so this editor alone shows the caret and the
        // focused outline, and the empty one above keeps its placeholder.
        ASSERT_TRUE (window.focus (focused));
        focused.setCaretPosition (3);
        auto surface = widgettest::renderRaster (window, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, std::string ("text_editor_") + (theme == 1 ? "dark" : "light"), 3, 8);
        window.removeAllChildren();
    }
}
