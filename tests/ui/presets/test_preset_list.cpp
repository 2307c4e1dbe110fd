// The preset list, its section headers and rows: layout, selecting with the mouse and the
// arrow keys, folding, reordering by drag within the user file, popup-menu clicks, rows of a
// list that is older than the controller's presets, and a move the user file refuses.

#include "PresetBrowserRig.h"

#include "ui/presets/KVLPresetComponent.h"

#include <gtest/gtest.h>

using namespace presettest;
using juce::KVLHeaderElement;
using juce::KVLPresetComponent;
using juce::KVLPresetElement;

namespace
{
// Section order: the user file's ("User": 3 presets, "Live": 1), then the factory file's four.
constexpr int kUserSection = 0, kLiveSection = 1, kSubtleSection = 2, kWornSection = 3;

// GoogleTest builds a new fixture object for each test, so the rig, its controller and the
// selection start afresh every time. Inside a test they persist, which is why loops that reorder
// presets write the user file again at the start of each pass.
struct ListTest : ::testing::Test
{
    // The height is passed as 0 because relayout works out the height from the headers. The list
    // shares the rig's controller, so two lists made in one test see the same sections, selection
    // and fold state.
    std::shared_ptr<KVLPresetComponent> makeList (int width = 420)
    {
        auto list = std::make_shared<KVLPresetComponent> (rig.controller);
        list->setSize (width, 0);
        list->relayout();
        return list;
    }
    // The index counts sections in the controller's order and is not range-checked. The returned
    // reference points into the list, so the list has to outlive it.
    static KVLHeaderElement& header (KVLPresetComponent& list, int section) { return *list.getHeaders()[static_cast<size_t> (section)]; }
    static KVLPresetElement& row (KVLPresetComponent& list, int section, int r)
    {
        return *header (list, section).getRows()[static_cast<size_t> (r)];
    }
    // Checks the state before toggling, because toggleOpen alone would fold a section that is
    // already open, such as the one holding the selected preset. Calling this twice is therefore
    // harmless.
    void open (KVLPresetComponent& list, int section)
    {
        if (! header (list, section).isSectionOpen())
            header (list, section).toggleOpen();
    }
    // Presses row `dragged` and drags its top edge just past the middle of row `towards`.
    struct Drag
    {
        // A reference into the header's rows, valid while the list that owns them lives. The two
        // points are kept so that the caller can end the drag with the same coordinates it was
        // started with.
        KVLPresetElement& row;
        juce::Point<float> from, to;
    };
    // Leaves the mouse button down so that a test can look at the overlay in mid-drag. The caller
    // has to call release with the returned row and points to drop the preset.
    static Drag startDrag (KVLHeaderElement& h, int dragged, int towards)
    {
        auto& r = *h.getRows()[static_cast<size_t> (dragged)];
        auto& target = *h.getRows()[static_cast<size_t> (towards)];
        // The distance the dragged row's top edge travels. With three rows 20 px high at y 21, 41
        // and 61, dragging row 0 towards row 1 gives 41 + 10 - 21 = 30, which puts the edge on row
        // 1's middle at 51. Dragging row 2 towards row 0 gives 21 + 10 - 61 - 1 = -31, which puts
        // it at 30, one pixel above row 0's middle.
        const int d = towards > dragged ? target.getY() + target.getHeight() / 2 - r.getY()
                                        : target.getY() + target.getHeight() / 2 - r.getY() - 1;
        // Both points share the same x, and the second differs from the first by exactly d, so
        // where in the row the press happens does not change how far the row is dragged.
        const juce::Point<float> from { 60.0f, 5.0f }, to { 60.0f, 5.0f + static_cast<float> (d) };
        press (r, from);
        dragTo (r, from, to);
        return { r, from, to };
    }

    BrowserRig rig;
};

// Collects what a header asks of the browser.
struct HeaderProbe : KVLSignals::Trackable
{
    // The tests declare the probe after the list, so it is destroyed first, while the header it is
    // connected to still exists. Keep that order when adding a test.
    explicit HeaderProbe (KVLHeaderElement& h)
    {
        h.presetMenuRequested.connect (this, &HeaderProbe::onMenu);
        h.operationFailed.connect (this, &HeaderProbe::onFailure);
    }
    // Requests are appended rather than overwritten, so a test can check how many arrived and in
    // which order, not just the latest one.
    void onMenu (std::string uuid, unsigned index) { menus.emplace_back (uuid, index); }
    void onFailure (juce::String text) { failures.push_back (text); }
    std::vector<std::pair<std::string, unsigned>> menus;
    std::vector<juce::String> failures;
};
} // namespace

TEST_F (ListTest, HeadersFollowTheSectionsAndStackWithoutGaps)
{
    auto list = makeList();
    const auto& sections = rig.controller->getSections();
    ASSERT_EQ (list->getHeaders().size(), sections.size());
    // Two sections from the user file and four from the factory file. The section constants are
    // plain indices into this order, so a change to either test document has to be matched there.
    ASSERT_EQ (sections.size(), 6u);
    EXPECT_EQ (sections[kUserSection].name, "User");
    EXPECT_EQ (sections[kSubtleSection].name, "Subtle");
    EXPECT_FALSE (header (*list, kUserSection).isReorderLocked());
    EXPECT_TRUE (header (*list, kSubtleSection).isReorderLocked());

    // Only the selected preset's section (the default, "Gentle Wow") is open after loading.
    int y = 0;
    // y adds up the heights seen so far, so a gap or an overlap shows at the first header that is
    // out of place. With the first two sections folded, the headers start at 0, 21 and 42. After
    // the loop y is the sum of all the heights, which the list's own height has to equal.
    for (size_t i = 0; i < sections.size(); ++i)
    {
        auto& h = header (*list, static_cast<int> (i));
        EXPECT_EQ (h.getY(), y) << i;
        EXPECT_EQ (h.getWidth(), 420);
        if (sections[i].open)
        {
            int rows = 0;
            for (auto& r : h.getRows())
            {
                EXPECT_TRUE (r->isVisible());
                // Rows start at 21 and the open header is 22 + rows tall, which leaves one pixel
                // under the last row. A folded header is 21 tall, so unfolding a section pushes
                // the ones below down by rows + 1.
                EXPECT_EQ (r->getY(), 21 + rows) << "rows start under the title bar's line";
                rows += r->getHeight();
            }
            EXPECT_EQ (h.getHeight(), 22 + rows);
        }
        else
        {
            EXPECT_EQ (h.getHeight(), 21) << i;
            // Folding hides the rows but keeps them in the header, so a row can be looked up by
            // index in a folded section too.
            for (auto& r : h.getRows())
                EXPECT_FALSE (r->isVisible());
        }
        y += h.getHeight();
    }
    EXPECT_TRUE (sections[kSubtleSection].open);
    EXPECT_EQ (list->getHeight(), y);
}

TEST_F (ListTest, RowsWrapTheirTextAndGrowWhenNarrow)
{
    auto list = makeList();
    open (*list, kUserSection);
    auto& nameOnly = row (*list, kUserSection, 1); // "Tape Echo Sketch", no note
    auto& withNote = row (*list, kUserSection, 0);
    // The height at 420 px is the yardstick for the narrow layout further down. The two limits
    // accept 15 to 25 px, enough to recognise a single line without tying the test to one exact
    // text height.
    const int oneLine = nameOnly.getHeight();
    EXPECT_GT (oneLine, 14);
    EXPECT_LT (oneLine, 26);
    EXPECT_EQ (withNote.getHeight(), oneLine) << "name and note fit one line at 420 px";

    // At 160 px the name and note need several lines; the headers below move down.
    const int below = header (*list, kLiveSection).getY();
    // Changes the width alone. The height passed in is the old one and is out of date until
    // relayout has wrapped the rows again.
    list->setSize (160, list->getHeight());
    list->relayout();
    // A second line of text need not add a whole row height, so 6 px are allowed for: if one line
    // makes a row of 20, the wrapped row has to reach at least 34.
    EXPECT_GE (withNote.getHeight(), 2 * oneLine - 6);
    EXPECT_EQ (nameOnly.getHeight(), oneLine);
    EXPECT_GT (header (*list, kLiveSection).getY(), below);
    EXPECT_EQ (withNote.getWidth(), 160);

    // A relayout that resized the row lays its text out once more; after that an unchanged
    // width and size keep the laid-out text.
    list->relayout();
    // Compares the paragraph's address, not its content: the same pointer after the relayout means
    // no new text was laid out. Holding the old pointer here also keeps that paragraph alive, so a
    // new one could not turn up at the same address.
    const auto before = std::atomic_load (&withNote.getPainter()->paragraph);
    list->relayout();
    EXPECT_EQ (std::atomic_load (&withNote.getPainter()->paragraph), before);
}

TEST_F (ListTest, PressingARowSelectsAndAppliesItsPreset)
{
    auto list = makeList();
    open (*list, kUserSection);
    struct Case { int section, row; const char* name; float probe; };
    // Each case picks a preset other than the one selected before it, so a click that did nothing
    // would leave the wrong name and the wrong probe value behind.
    for (const Case c : { Case { kUserSection, 2, "Broadcast Safe", 33.0f }, Case { kUserSection, 0, "Night Drive", 11.0f },
                          Case { kLiveSection, 0, "Stage Wobble", 44.0f } })
    {
        open (*list, c.section);
        auto& r = row (*list, c.section, c.row);
        click (r);
        const auto selected = rig.controller->getSelectedPreset();
        ASSERT_TRUE (selected.has_value());
        EXPECT_EQ (rig.controller->getPresets()[*selected].name, c.name);
        // A row's preset index counts through all sections, not within its own. "Stage Wobble" is
        // row 0 of "Live" but preset 3, because the three presets of "User" come before it.
        EXPECT_EQ (static_cast<int> (*selected), r.getPresetIndex());
        EXPECT_FLOAT_EQ (rig.probe(), c.probe) << c.name;
        // Every row of the list now knows the new selection.
        for (auto& h : list->getHeaders())
            for (auto& other : h->getRows())
                EXPECT_EQ (other->getPainter()->selectedIndex.load(), static_cast<int> (*selected));
    }
    // Pressing the selected, unmodified preset again records no undo step.
    const auto steps = rig.processor->undoManager.getNumSteps();
    // The last case of the loop left this very preset selected and unmodified, so the step count
    // taken just before must not change.
    click (row (*list, kLiveSection, 0));
    EXPECT_EQ (rig.processor->undoManager.getNumSteps(), steps);
}

TEST_F (ListTest, TheHighlightFollowsTheSelectionAtTheNextPaint)
{
    auto list = makeList();
    juce::Component holder;
    holder.setSize (420, 600);
    holder.addAndMakeVisible (*list);
    open (*list, kUserSection);
    auto& first = row (*list, kUserSection, 0);
    auto& third = row (*list, kUserSection, 2);
    // The middle of a row in the holder's coordinates. The list sits at the holder's origin, so
    // the header's and the row's offsets are all that has to be added.
    const auto yOf = [&] (KVLPresetElement& r) { return header (*list, kUserSection).getY() + r.getY() + r.getHeight() / 2; };
    const uint32_t highlight = first.getScaffold()->findColour (juce::KVLLookAndFeel::raisedPanelColourId);

    rig.controller->selectPreset (static_cast<unsigned> (first.getPresetIndex()), true, true);
    // Painted over opaque black, so a row without a highlight leaves the sampled pixel exactly
    // black. This relies on no text being drawn at x 200 on these rows.
    auto before = widgettest::renderRaster (holder, 0xFF000000u);
    EXPECT_NE (widgettest::pixel (*before, 200, yOf (first)), SK_ColorBLACK);
    EXPECT_EQ (widgettest::pixel (*before, 200, yOf (third)), SK_ColorBLACK);

    // A selection made elsewhere (the editor's next-preset action): the row marks itself for
    // repaint only after it stored the new index.
    first.getScaffold()->dirty.store (false);
    // Both flags are cleared after the first rendering, so finding them set again below is due to
    // the new selection. Both rows matter: one has to lose its highlight and the other has to gain
    // it.
    third.getScaffold()->dirty.store (false);
    rig.controller->selectPreset (static_cast<unsigned> (third.getPresetIndex()), true, true);
    EXPECT_TRUE (first.getScaffold()->dirty.load());
    EXPECT_TRUE (third.getScaffold()->dirty.load());
    auto after = widgettest::renderRaster (holder, 0xFF000000u);
    EXPECT_EQ (widgettest::pixel (*after, 200, yOf (first)), SK_ColorBLACK);
    EXPECT_NE (widgettest::pixel (*after, 200, yOf (third)), SK_ColorBLACK);
    EXPECT_NE (highlight, 0u);
}

TEST_F (ListTest, ArrowKeysMoveTheSelectionThroughAllSectionsWithoutWrapping)
{
    auto list = makeList();
    // The keys are sent through the window's peer, which hands them to the component with the
    // keyboard focus. That takes a window on the desktop and a row that really has the focus.
    widgettest::FocusWindow window (420, 700);
    window.addAndMakeVisible (*list);
    open (*list, kUserSection);
    auto& focusRow = row (*list, kUserSection, 0);
    ASSERT_TRUE (window.focus (focusRow));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto selected = [&] { return static_cast<int> (rig.controller->getSelectedPreset().value()); };

    // Keys reach the list from a focused row; modifiers are not looked at.
    rig.controller->selectPreset (0, false, true);
    struct Step { int key; int mods; int expected; };
    // The selection runs 0, 1, 2, 3, 2, 1. The third step crosses from the last preset of "User"
    // to the first of "Live", and the fourth crosses back, so section borders do not stop the
    // keys.
    for (const Step s : { Step { juce::KeyPress::downKey, 0, 1 }, Step { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 2 },
                          Step { juce::KeyPress::downKey, juce::ModifierKeys::commandModifier, 3 },
                          Step { juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 2 }, Step { juce::KeyPress::leftKey, 0, 1 } })
    {
        // JUCE offers the key to the focused row first and then to its parents in turn until one
        // of them consumes it. That is how the list gets to see it.
        peer->handleKeyPress (juce::KeyPress (s.key, juce::ModifierKeys (s.mods), 0));
        EXPECT_EQ (selected(), s.expected) << s.key;
    }
    EXPECT_FLOAT_EQ (rig.probe(), 22.0f) << "the preset was applied";

    // The ends: not consumed, nothing changes.
    rig.controller->selectPreset (0, false, true);
    // The list is called directly here, so the result is its own answer and not that of some other
    // component the peer would have tried as well.
    EXPECT_FALSE (list->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (list->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (selected(), 0);
    const unsigned last = static_cast<unsigned> (rig.controller->getPresets().size() - 1);
    rig.controller->selectPreset (last, false, true);
    EXPECT_FALSE (list->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (selected(), static_cast<int> (last));
    EXPECT_FALSE (list->keyPressed (juce::KeyPress ('x', {}, 'x')));

    // Down from the last preset of "Subtle" into the folded "Worn Tape": it unfolds and the
    // headers below move down.
    list->relayout();
    // Selecting the very last preset above may have changed which sections are open, so the
    // section is folded explicitly to get a known starting height for the comparison below.
    auto& worn = header (*list, kWornSection);
    if (worn.isSectionOpen())
        worn.toggleOpen();
    const int nextHeaderY = header (*list, kWornSection + 1).getY();
    ASSERT_EQ (worn.getHeight(), 21);
    // first and count describe the section's run in the flat preset list: first + count - 1 is its
    // last preset, and first + count is the first one of the next section. The reference stays
    // usable because the presets are not loaded again in this test.
    const auto& subtle = rig.controller->getSections()[kSubtleSection];
    rig.controller->selectPreset (static_cast<unsigned> (subtle.first + subtle.count - 1), false, true);
    EXPECT_TRUE (list->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (selected(), subtle.first + subtle.count);
    EXPECT_TRUE (worn.isSectionOpen());
    int rows = 0;
    for (auto& r : worn.getRows())
        rows += r->getHeight();
    EXPECT_EQ (worn.getHeight(), 22 + rows);
    // The header grew from 21 to 22 + rows, so the next one has to move by rows + 1. No relayout
    // is called by the test, so the key press itself has to bring the layout up to date.
    EXPECT_EQ (header (*list, kWornSection + 1).getY(), nextHeaderY + rows + 1);
    // The window does not own the list, which belongs to the shared pointer, so the list is taken
    // out before the two are destroyed.
    window.removeChildComponent (list.get());
}

TEST_F (ListTest, TheTitleBarAndTheFoldButtonFoldTheSection)
{
    auto list = makeList();
    auto& h = header (*list, kUserSection);
    ASSERT_FALSE (h.isSectionOpen());
    EXPECT_EQ (h.getFoldButton().getState(), 0u);

    // No release follows, so the section has to unfold at the press itself.
    press (h, { 120.0f, 10.0f }); // the title bar, left button
    EXPECT_TRUE (rig.controller->getSections()[kUserSection].open);
    EXPECT_EQ (h.getFoldButton().getState(), 1u);
    EXPECT_TRUE (h.getRows()[0]->isVisible());
    EXPECT_GT (h.getHeight(), 21);
    // Adds up the header heights in a lambda that is called on the spot. The fold has to update
    // the list's own height as well, without a relayout from the test.
    EXPECT_EQ (list->getHeight(), [&] { int s = 0; for (auto& x : list->getHeaders()) s += x->getHeight(); return s; }());

    press (h, { 120.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)); // any button
    EXPECT_FALSE (h.isSectionOpen());
    EXPECT_EQ (h.getHeight(), 21);

    // One click has to toggle exactly once. If the button and the title bar behind it both acted
    // on it, the section would end up folded again.
    click (h.getFoldButton(), { 10.0f, 10.0f });
    EXPECT_TRUE (h.isSectionOpen());
    // A popup-menu click on the fold button reaches the header: it folds as well.
    press (h.getFoldButton(), { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (h.isSectionOpen());

    // The fold state lives in the controller: a new list shows it as it was.
    h.toggleOpen();
    auto rebuilt = makeList();
    EXPECT_TRUE (header (*rebuilt, kUserSection).isSectionOpen());
    EXPECT_GT (header (*rebuilt, kUserSection).getHeight(), 21);
}

TEST_F (ListTest, DraggingAUserPresetMovesItWithinItsSection)
{
    struct Case { int dragged; int towards; const char* what; std::vector<std::string> order; };
    const std::vector<Case> cases {
        { 0, 1, "first row below the second", { "Tape Echo Sketch", "Night Drive", "Broadcast Safe" } },
        { 0, 2, "first row below the last", { "Tape Echo Sketch", "Broadcast Safe", "Night Drive" } },
        { 2, 0, "last row above the first", { "Broadcast Safe", "Night Drive", "Tape Echo Sketch" } },
    };
    for (const auto& c : cases)
    {
        // The file is written and loaded before the list is made, because the previous case left
        // its own order in the file and the list takes its rows from the loaded presets.
        rig.home.writeUser (defaultUserDocument().dump (4));
        rig.controller->loadPresets();
        auto list = makeList();
        open (*list, kUserSection);
        auto& h = header (*list, kUserSection);
        const auto drag = startDrag (h, c.dragged, c.towards);
        auto& dragged = drag.row;
        const auto from = drag.from, to = drag.to;
        auto& overlay = h.getDragOverlay();
        EXPECT_TRUE (overlay.dragging) << c.what;
        EXPECT_TRUE (overlay.isVisible());
        ASSERT_TRUE (overlay.painter->showLine.load()) << c.what;
        // The gap the preset would drop into, counted with the dragged row still in its place.
        // Dragging 0 towards 1 gives gap 2, dragging 0 towards 2 gives gap 3, behind the last row,
        // and dragging 2 towards 0 gives gap 0.
        const int slot = c.towards > c.dragged ? c.towards + 1 : c.towards;
        // Rows are placed in the header's coordinates and the line in the overlay's, hence the
        // subtraction. Gap 3 has no row below it, so there the line sits at the overlay's bottom
        // edge.
        const int expectedLine = slot < 3 ? h.getRows()[static_cast<size_t> (slot)]->getY() - overlay.getY() : overlay.getHeight();
        EXPECT_EQ (overlay.painter->lineY.load(), expectedLine) << c.what;
        EXPECT_EQ (rig.controller->getPresets()[*rig.controller->getSelectedPreset()].uuid, dragged.getPreset().uuid)
            << "the dragged preset is selected";
        release (dragged, from, to);
        EXPECT_FALSE (overlay.dragging);
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (rig.userNames(), c.order) << c.what;
        EXPECT_EQ (rig.userNames (1), std::vector<std::string> { "Stage Wobble" });
    }
}

TEST_F (ListTest, DragsCountOnlyTheListedPresetsAndKeepHiddenEntriesInPlace)
{
    // The User section in the file: three listed presets with two entries the list leaves out
    // between them (no name; another channel layout).
    auto fileWithHiddenEntries = [] {
        json doc = defaultUserDocument();
        auto& list = doc["LM3X"]["sections"][0]["presets"];
        // Goes between the first two listed presets and makes the array one longer. That is why
        // the next insertion, between the second and the third, uses offset 3 and not 2.
        list.insert (list.begin() + 1, json { { "uuid", "no-name" }, { "values", json::object() } });
        auto surround = userPreset ("Surround Only", "", "surround-only", 5.0);
        surround["channels"] = json::array ({ json::array ({ 6, 6 }) });
        list.insert (list.begin() + 3, surround);
        return doc;
    }();
    // Reads the file itself, since the rows do not show the hidden entries. An entry without a
    // name appears as its uuid in brackets, so its position can still be checked.
    const auto entries = [this] {
        std::vector<std::string> names;
        // Kept in a local so that the array the loop walks over outlives the range expression.
        const json document = rig.home.userDocument();
        for (const auto& p : document["LM3X"]["sections"][0]["presets"])
            names.push_back (p.contains ("name") ? p["name"].get<std::string>() : "(" + p["uuid"].get<std::string>() + ")");
        return names;
    };
    struct Case { int dragged, towards; const char* what; std::vector<std::string> order; };
    // The moved preset lands directly in front of the listed preset that follows the gap, or at
    // the end if there is none. In the first case that is "Broadcast Safe", so "Night Drive" goes
    // behind "Surround Only" as well. In the last case it is "Tape Echo Sketch", so "(no-name)"
    // stays ahead of the moved preset.
    const std::vector<Case> cases {
        { 0, 1, "first below the second",
          { "(no-name)", "Tape Echo Sketch", "Surround Only", "Night Drive", "Broadcast Safe" } },
        { 0, 2, "first below the last",
          { "(no-name)", "Tape Echo Sketch", "Surround Only", "Broadcast Safe", "Night Drive" } },
        { 2, 0, "last above the first",
          { "Broadcast Safe", "Night Drive", "(no-name)", "Tape Echo Sketch", "Surround Only" } },
        { 2, 1, "last above the second",
          { "Night Drive", "(no-name)", "Broadcast Safe", "Tape Echo Sketch", "Surround Only" } },
    };
    for (const auto& c : cases)
    {
        rig.home.writeUser (fileWithHiddenEntries.dump (4));
        rig.controller->loadPresets();
        auto list = makeList();
        open (*list, kUserSection);
        auto& h = header (*list, kUserSection);
        // Three rows stand for five entries in the file, so a row number is not a position in the
        // file: row 1 is entry 2 and row 2 is entry 4.
        ASSERT_EQ (h.getRows().size(), 3u);
        const auto drag = startDrag (h, c.dragged, c.towards);
        release (drag.row, drag.from, drag.to);
        EXPECT_EQ (entries(), c.order) << c.what;
        // The hidden entries are written back whole.
        const auto file = rig.home.userDocument()["LM3X"]["sections"][0]["presets"];
        for (const auto& hidden : { fileWithHiddenEntries["LM3X"]["sections"][0]["presets"][1],
                                    fileWithHiddenEntries["LM3X"]["sections"][0]["presets"][3] })
            EXPECT_NE (std::find (file.begin(), file.end(), hidden), file.end()) << c.what;
        EXPECT_EQ (rig.userNames (1), std::vector<std::string> { "Stage Wobble" });
    }
}

TEST_F (ListTest, DragsThatLeaveThePresetInPlaceMoveNothing)
{
    auto list = makeList();
    open (*list, kUserSection);
    open (*list, kLiveSection);
    // The whole text is compared, not just the order of names, so even writing the same presets
    // back in another format would count as a change.
    const auto text = rig.home.userText();
    const auto factoryText = rig.home.factoryFile().loadFileAsString();
    struct Case { int section, row; float dy; const char* what; };
    for (const Case c : { Case { kUserSection, 0, 4.0f, "a few pixels" }, Case { kUserSection, 1, 400.0f, "below the last row's middle" },
                          Case { kLiveSection, 0, 30.0f, "the only row of its section" },
                          Case { kSubtleSection, 0, 45.0f, "a factory section" } })
    {
        auto& h = header (*list, c.section);
        auto& r = row (*list, c.section, c.row);
        const juce::Point<float> from { 60.0f, 5.0f }, to { 60.0f, 5.0f + c.dy };
        press (r, from);
        dragTo (r, from, to);
        EXPECT_FALSE (h.getDragOverlay().painter->showLine.load()) << c.what;
        if (h.isReorderLocked())
        {
            EXPECT_FALSE (h.getDragOverlay().dragging);
            EXPECT_EQ (h.getDragOverlay().getParentComponent(), nullptr) << "no overlay in a factory section";
        }
        // Checked before the release: the press selects the row's preset even when the drag that
        // follows has nowhere to drop it, and in a factory section too.
        EXPECT_EQ (static_cast<int> (*rig.controller->getSelectedPreset()), r.getPresetIndex()) << c.what;
        release (r, from, to);
        EXPECT_EQ (rig.home.userText(), text) << c.what;
    }
    EXPECT_EQ (rig.home.factoryFile().loadFileAsString(), factoryText);
}

TEST_F (ListTest, AMoveTheUserFileRefusesIsReportedAndChangesNothing)
{
    auto list = makeList();
    open (*list, kUserSection);
    auto& h = header (*list, kUserSection);
    HeaderProbe probe (h);
    const auto text = rig.home.userText();
    const auto presets = rig.controller->getPresets().size();
    // Done after the presets are loaded and the list is built, so the write attempted by the move
    // is what gets refused.
    rig.makeUserFileReadOnly();

    auto& first = row (*list, kUserSection, 0);
    auto& second = row (*list, kUserSection, 1);
    // The same downward distance that startDrag uses, so this is a drop that would otherwise move
    // the preset. A shorter drag would write nothing and the refusal would not be reached.
    const float d = static_cast<float> (second.getY() + second.getHeight() / 2 - first.getY());
    press (first, { 60.0f, 5.0f });
    dragTo (first, { 60.0f, 5.0f }, { 60.0f, 5.0f + d });
    // The file is written when the button is released. The error has to arrive through
    // operationFailed and must not leave the mouse handler as an exception.
    EXPECT_NO_THROW (release (first, { 60.0f, 5.0f }, { 60.0f, 5.0f + d }));
    ASSERT_EQ (probe.failures.size(), 1u);
    EXPECT_TRUE (probe.failures[0].startsWith ("The preset could not be moved")) << probe.failures[0];
    EXPECT_TRUE (probe.failures[0].contains ("DvnUserPresets.json")) << probe.failures[0];
    EXPECT_EQ (rig.home.userText(), text);
    EXPECT_EQ (rig.controller->getPresets().size(), presets);
    // The overlay has to be put away after a refused move too, or the header would still count as
    // being dragged.
    EXPECT_FALSE (h.getDragOverlay().dragging);
}

TEST_F (ListTest, PopupMenuClicksAskForTheRowMenuWithoutSelecting)
{
    auto list = makeList();
    open (*list, kUserSection);
    auto& h = header (*list, kUserSection);
    HeaderProbe probe (h);
    const auto before = rig.controller->getSelectedPreset();
    auto& r = row (*list, kUserSection, 1);
    press (r, { 50.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // A drag that still holds the popup-menu button asks again.
    r.mouseDrag (widgettest::mouseAt (r, { 50.0f, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1, true, { 50.0f, 5.0f }));
    // One request from the press and one from the drag. Both pass through the header, which is
    // where the probe listens.
    ASSERT_EQ (probe.menus.size(), 2u);
    EXPECT_EQ (probe.menus[0].first, kU2);
    EXPECT_EQ (static_cast<int> (probe.menus[0].second), r.getPresetIndex());
    EXPECT_EQ (rig.controller->getSelectedPreset(), before);
}

TEST_F (ListTest, RowsOfAnOlderListActOnTheirOwnPresetOrNothing)
{
    auto list = makeList();
    open (*list, kUserSection);
    auto& h = header (*list, kUserSection);
    HeaderProbe probe (h);

    // The file changes under the list: "Tape Echo Sketch" is gone, a new preset comes first.
    auto document = defaultUserDocument();
    auto& presets = document["LM3X"]["sections"][0]["presets"];
    // Erased before the insertion, while index 1 is still "Tape Echo Sketch". Afterwards the
    // section holds "Fresh", "Night Drive" and "Broadcast Safe".
    presets.erase (1);
    presets.insert (presets.begin(), userPreset ("Fresh", "", "a0000000-0000-4000-8000-0000000000ff", 55.0));
    rig.home.writeUser (document.dump (4));
    rig.controller->loadPresets();
    // A starting selection that belongs to neither of the rows clicked below, so a change can be
    // told from no change.
    rig.controller->selectPreset (static_cast<unsigned> (rig.indexOf (kU4)), false, true);

    // The vanished preset's row: nothing happens and nothing is thrown.
    EXPECT_NO_THROW (click (*h.getRows()[1]));
    // Index 1 now holds "Night Drive". A row that went by its old index would have selected that
    // preset.
    EXPECT_EQ (rig.controller->getSelectedPreset(), std::optional<unsigned> (static_cast<unsigned> (rig.indexOf (kU4))));
    // A row whose preset moved: its own preset, found by its uuid.
    click (*h.getRows()[2]);
    EXPECT_EQ (rig.controller->getSelectedPreset(), std::optional<unsigned> (static_cast<unsigned> (rig.indexOf (kU3))));
    EXPECT_FLOAT_EQ (rig.probe(), 33.0f);
    // A drag of a vanished row moves nothing.
    const auto text = rig.home.userText();
    press (*h.getRows()[1], { 60.0f, 5.0f });
    dragTo (*h.getRows()[1], { 60.0f, 5.0f }, { 60.0f, 200.0f });
    release (*h.getRows()[1], { 60.0f, 5.0f }, { 60.0f, 200.0f });
    EXPECT_EQ (rig.home.userText(), text);
}

TEST (PresetListWithoutPresets, IsEmptyAndZeroTall)
{
    BrowserRig rig (nullptr);
    rig.home.factoryFile().deleteFile();
    rig.controller->loadPresets();
    ASSERT_TRUE (rig.controller->getPresets().empty());
    KVLPresetComponent list (rig.controller);
    // Starts 50 px tall, so a height of 0 afterwards has to come from relayout.
    list.setSize (300, 50);
    list.relayout();
    EXPECT_TRUE (list.getHeaders().empty());
    EXPECT_EQ (list.getHeight(), 0);
    // There is no preset to move to, so the key is passed on instead of being consumed.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
}

namespace
{
// A hand-edited user file: P, a preset without a uuid, and two that share one.
json handEditedUserDocument()
{
    // In nlohmann::json a braced list made up of pairs that begin with a string becomes an object.
    // The lists of presets and sections therefore have to be spelled out with json::array.
    json user = { { "section", "User" },
                  { "presets",
                    json::array ({ userPreset ("P", "", kU1, 1.0), userPreset ("NoId", "", nullptr, 2.0),
                                   userPreset ("TwinA", "", kU2, 3.0), userPreset ("TwinB", "", kU2, 4.0) }) } };
    return { { "LM3X", { { "sections", json::array ({ user }) } } } };
}
} // namespace

// A drag moves the dragged row's preset, whatever its uuid; a row whose place now holds another
// preset without a uuid moves nothing and says why.
TEST_F (ListTest, DragsMoveTheDraggedRowsPresetWhateverItsUuid)
{
    struct Case
    {
        int dragged, towards;
        std::vector<std::string> order;
    };
    // A lookup by uuid could not tell these presets apart: "NoId" has none, and searching for the
    // uuid of "TwinB" would meet "TwinA" first. The last case swaps the two twins, where mixing
    // them up would leave the order as it was.
    const Case cases[] = {
        { 1, 0, { "NoId", "P", "TwinA", "TwinB" } },
        { 3, 0, { "TwinB", "P", "NoId", "TwinA" } },
        { 2, 3, { "P", "NoId", "TwinB", "TwinA" } },
    };
    for (const auto& c : cases)
    {
        rig.home.writeUser (handEditedUserDocument().dump (4));
        rig.controller->loadPresets();
        auto list = makeList();
        open (*list, kUserSection);
        auto& h = header (*list, kUserSection);
        HeaderProbe probe (h);
        const auto drag = startDrag (h, c.dragged, c.towards);
        release (drag.row, drag.from, drag.to);
        EXPECT_EQ (rig.userNames(), c.order) << "row " << c.dragged;
        // The message is evaluated only if the expectation fails, that is when there is at least
        // one failure, so reading element 0 is in range.
        EXPECT_TRUE (probe.failures.empty()) << probe.failures[0];
    }

    // Another preset without a uuid now stands where the list found "NoId".
    rig.home.writeUser (handEditedUserDocument().dump (4));
    rig.controller->loadPresets();
    auto list = makeList();
    open (*list, kUserSection);
    auto& h = header (*list, kUserSection);
    HeaderProbe probe (h);
    auto document = handEditedUserDocument();
    auto& presets = document["LM3X"]["sections"][0]["presets"];
    // The file now reads P, Other, NoId, TwinA, TwinB, while row 1 of the existing list still
    // stands for "NoId". Going by place alone would move "Other" in front of P.
    presets.insert (presets.begin() + 1, userPreset ("Other", "", nullptr, 9.0));
    rig.home.writeUser (document.dump (4));
    rig.controller->loadPresets();
    // Read after the second write, so the comparison below shows whether the drag itself touched
    // the file.
    const auto text = rig.home.userText();
    const auto drag = startDrag (h, 1, 0);
    release (drag.row, drag.from, drag.to);
    EXPECT_EQ (rig.home.userText(), text);
    ASSERT_EQ (probe.failures.size(), 1u);
    EXPECT_TRUE (probe.failures[0].contains ("nothing was moved")) << probe.failures[0];
}
