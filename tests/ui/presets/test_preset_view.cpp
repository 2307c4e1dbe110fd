// The preset browser panel: layout, keyboard shortcuts and the form requests they make (always
// for the selected row's preset), the preset menu, "Make Default", rebuilds after reloads,
// scrolling the selection into view, failures shown as a message, and golden images of the
// panel with our factory presets and a few user presets in both themes.

#include "GoldenCompare.h"
#include "PresetBrowserRig.h"

#include "ui/presets/KVLPresetModalKinds.h"

#include <gtest/gtest.h>

#include <optional>

using namespace presettest;
using juce::KVLPresetElement;
using juce::KVLPresetView;

namespace
{
// Plain ints taken from the panel's own constants, so the case tables below can store them and
// expectRequest can compare them with a stored value cast to int.
constexpr int kTypeKey = juce::KVLPresetModalKey::Type, kUuidKey = juce::KVLPresetModalKey::Uuid;
constexpr int kSave = juce::KVLPresetModalType::Save, kUpdate = juce::KVLPresetModalType::Update;
constexpr int kEdit = juce::KVLPresetModalType::Edit, kDelete = juce::KVLPresetModalType::Delete;

// Records what the view emits, in order. The tests declare it as a local, so it is gone before the
// fixture destroys the view. It sees only what is emitted after it is constructed, which is why
// some tests create it late, to leave setup out of the counts.
struct ViewProbe : KVLSignals::Trackable
{
    explicit ViewProbe (KVLPresetView& view)
    {
        view.modalRequested.connect (this, &ViewProbe::onModal);
        view.closeRequested.connect (this, &ViewProbe::onClose);
        view.menuOpenChanged.connect (this, &ViewProbe::onMenu);
    }
    // The settings are taken and stored by value, so a test can check a request, or make a form
    // from it, after the signal has returned.
    void onModal (juce::KVLModalViewer::ModalSettings s) { requests.push_back (s); }
    void onClose() { ++closes; }
    void onMenu (bool open) { menus.push_back (open); }

    std::vector<juce::KVLModalViewer::ModalSettings> requests;
    int closes = 0;
    std::vector<bool> menus;
};

// Fixture with a controller over test files (the rig) and a panel on top of it. The view is not in
// a window: tests that need focus, a menu or a picture put it into one or into a holder, and take
// it out again before that local parent goes away.
struct ViewTest : ::testing::Test
{
    // A derived fixture passes another user document here; the rig must have it before the view is
    // built from the rig's controller. The height of 346 leaves 322 for the list below the 24 of
    // the title bar.
    explicit ViewTest (const json& user = defaultUserDocument()) : rig (user)
    {
        view = std::make_unique<KVLPresetView> (rig.controller);
        view->setBounds (0, 0, 484, 346);
    }
    // The view goes before the rig whose controller it uses. Keep this order if members are added
    // or moved.
    ~ViewTest() override { view.reset(); }

    void select (const char* uuid) { rig.controller->selectPreset (static_cast<unsigned> (rig.indexOf (uuid)), false, true); }
    // Section 2 is the first factory section with the default user document, whose own presets
    // fill sections 0 and 1. A section's first is used as a preset index.
    void selectFactory() { rig.controller->selectPreset (static_cast<unsigned> (rig.controller->getSections()[2].first), false, true); }
    // Calls the view's key handler directly, so neither a window nor focus is needed. The result
    // tells whether the view took the key; false leaves it to others.
    bool press (int code, juce::juce_wchar character = 0) { return view->keyPressed (juce::KeyPress (code, {}, character)); }
    bool type (char c) { return press (c, static_cast<juce::juce_wchar> (c)); }

    // Checks one request. A null uuid means the key must be absent altogether, as for saving a new
    // preset, and not merely empty. The function returns void because the ASSERT macros need that;
    // a failed ASSERT leaves this helper but not the calling test.
    static void expectRequest (const juce::KVLModalViewer::ModalSettings& s, int type, const char* uuid)
    {
        EXPECT_TRUE (s.showDismissButton);
        ASSERT_EQ (s.values.count (kTypeKey), 1u);
        EXPECT_EQ (static_cast<int> (s.values.at (kTypeKey)), type);
        if (uuid == nullptr)
            EXPECT_EQ (s.values.count (kUuidKey), 0u);
        else
            EXPECT_EQ (s.values.at (kUuidKey).toString(), juce::String (uuid));
    }

    // Declared before the view, so it is built first and destroyed last.
    BrowserRig rig;
    std::unique_ptr<KVLPresetView> view;
};

// Flattens a menu into id and text pairs that can be compared in one go. An item with a custom
// component has no text worth comparing, so it becomes { 0, "<header>" }.
std::vector<std::pair<int, juce::String>> menuItems (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> items;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const bool header = it.getItem().customComponent != nullptr;
        items.emplace_back (header ? 0 : it.getItem().itemID, header ? juce::String ("<header>") : it.getItem().text);
    }
    return items;
}
} // namespace

TEST_F (ViewTest, LayoutPlacesTheTitleBarButtonsAndTheList)
{
    // The icon buttons are, by index, 0 for a new preset, 1 for the preset menu and 2 for closing
    // the panel.
    EXPECT_EQ (view->getIconButton (0).getBounds(), juce::Rectangle<int> (2, 2, 20, 20));
    EXPECT_EQ (view->getIconButton (1).getBounds(), juce::Rectangle<int> (26, 2, 20, 20));
    EXPECT_EQ (view->getIconButton (2).getBounds(), juce::Rectangle<int> (462, 2, 20, 20));
    EXPECT_EQ (view->getViewport().getBounds(), juce::Rectangle<int> (0, 24, 484, 322));
    ASSERT_NE (view->getList(), nullptr);
    EXPECT_EQ (view->getList()->getWidth(), 484);
    // The close button is tied to the right edge: 484 - 2 - 20 = 462 becomes 600 - 2 - 20 = 578.
    // The list takes the new width in the same call, without the message loop.
    view->setSize (600, 346);
    EXPECT_EQ (view->getIconButton (2).getX(), 578);
    EXPECT_EQ (view->getList()->getWidth(), 600);
    // The panel leaves the focus to its list; keys the list does not take come up to the panel.
    EXPECT_FALSE (view->getWantsKeyboardFocus());
}

TEST_F (ViewTest, ShortcutsAskForFormsForTheSelectedUserPreset)
{
    ViewProbe probe (*view);
    select (kU2);
    struct Case { int code; juce::juce_wchar character; int type; };
    for (const Case c : { Case { 'e', 'e', kEdit }, Case { 'u', 'u', kUpdate },
                          Case { juce::KeyPress::deleteKey, 0, kDelete }, Case { juce::KeyPress::backspaceKey, 0, kDelete } })
    {
        // Emptied for each key, so a size of 1 proves that this key made exactly one request.
        probe.requests.clear();
        EXPECT_TRUE (press (c.code, c.character)) << c.code;
        ASSERT_EQ (probe.requests.size(), 1u) << c.code;
        expectRequest (probe.requests[0], c.type, kU2);
    }

    probe.requests.clear();
    // Saving makes a new preset, so the request carries no uuid although a preset is selected.
    EXPECT_TRUE (type ('n'));
    ASSERT_EQ (probe.requests.size(), 1u);
    expectRequest (probe.requests[0], kSave, nullptr);
    // The shortcuts are lower case letters. Refused keys return false and add nothing, so the
    // count stays at the one request made by 'n'.
    EXPECT_FALSE (type ('N'));
    EXPECT_FALSE (type ('E'));
    EXPECT_FALSE (type ('x'));
    EXPECT_EQ (probe.requests.size(), 1u);

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (probe.closes, 1);
}

// What the editor does with a request: the form for it, made by the forms' factory.
struct FormCloses : KVLSignals::Trackable
{
    // Each emission adds an entry, so comparing with { 1u } checks both that the form closed once
    // and the argument it passed.
    void onClose (unsigned levels) { closes.push_back (levels); }
    std::vector<unsigned> closes;
};

TEST_F (ViewTest, RequestsOpenTheFormsForTheSelectedRowsPreset)
{
    ViewProbe probe (*view);
    select (kU2);
    // Declared ahead of the forms, so it outlives them.
    const juce::KVLPresetController::Values values {};
    // Presses a key and makes the form from the request it caused. ASSERT cannot be used in a
    // lambda that returns a value, so at (0) stands in for it: with no request it throws instead
    // of reading past the end.
    const auto formFor = [&] (juce::juce_wchar key, int code) {
        probe.requests.clear();
        EXPECT_TRUE (press (code, key));
        EXPECT_EQ (probe.requests.size(), 1u);
        return juce::KVLPresetModal::create (rig.controller, "", probe.requests.at (0), values);
    };
    auto edit = formFor ('e', 'e');
    ASSERT_NE (dynamic_cast<juce::KVLPresetEditModal*> (edit.get()), nullptr);
    EXPECT_EQ (edit->presetNameFromSettings(), "Tape Echo Sketch");
    auto update = formFor ('u', 'u');
    ASSERT_NE (dynamic_cast<juce::KVLPresetUpdateModal*> (update.get()), nullptr);
    EXPECT_EQ (update->presetNameFromSettings(), "Tape Echo Sketch");
    auto save = formFor ('n', 'n');
    EXPECT_NE (dynamic_cast<juce::KVLPresetSaveModal*> (save.get()), nullptr);

    // Deleting through the form removes the selected row's preset and nothing else.
    auto remove = formFor (0, juce::KeyPress::deleteKey);
    ASSERT_NE (dynamic_cast<juce::KVLPresetDeleteModal*> (remove.get()), nullptr);
    FormCloses closes;
    // Connected before submit, which deletes the preset and emits closeModals before it returns;
    // the checks below need no message loop.
    remove->closeModals.connect (&closes, &FormCloses::onClose);
    remove->submit();
    EXPECT_EQ (closes.closes, std::vector<unsigned> { 1u });
    EXPECT_EQ (rig.userNames(), (std::vector<std::string> { "Night Drive", "Broadcast Safe" }));
    EXPECT_EQ (rig.userNames (1), std::vector<std::string> { "Stage Wobble" });
    // The reload brings a rebuilt list without the preset.
    pump();
    // Three presets less the deleted one. The list is fetched again because the rebuild replaced
    // it.
    EXPECT_EQ (view->getList()->getHeaders()[0]->getRows().size(), 2u);
}

TEST_F (ViewTest, FactoryPresetsOfferNoEditingKeys)
{
    ViewProbe probe (*view);
    selectFactory();
    // Letters carry their character along with the code; codes from 128 up are sent without one.
    for (const int code : { int ('e'), int ('u'), juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        EXPECT_FALSE (press (code, code < 128 ? static_cast<juce::juce_wchar> (code) : 0)) << code;
    EXPECT_TRUE (probe.requests.empty());
    // Saving stays available with a factory preset selected, since it does not touch that preset.
    EXPECT_TRUE (type ('n'));
    EXPECT_EQ (probe.requests.size(), 1u);
}

TEST_F (ViewTest, MakeDefaultMarksTheSelectedPresetInTheUserFile)
{
    select (kU3);
    EXPECT_TRUE (type ('f'));
    // The file and the controller's index are up to date as soon as the key returns. The list
    // follows from the message loop, hence the pump before its rows are looked at.
    EXPECT_EQ (rig.home.userDocument()["LM3X"]["favorite"], kU3);
    EXPECT_EQ (rig.controller->getDefaultPresetIndex(), static_cast<unsigned> (rig.indexOf (kU3)));
    pump();
    // The rebuilt list marks the new default preset.
    for (auto& header : view->getList()->getHeaders())
        for (auto& row : header->getRows())
            EXPECT_EQ (row->getPainter()->favoriteIndex.load(), rig.indexOf (kU3));
    EXPECT_TRUE (view->getMessage().isEmpty());

    // The free function the editor's menus use: by uuid, and nothing for an unknown or no uuid.
    juce::setDefaultPresetByUuid (*rig.controller, std::string (kU2));
    EXPECT_EQ (rig.controller->getDefaultPresetIndex(), static_cast<unsigned> (rig.indexOf (kU2)));
    // An unknown uuid must not clear the default or fall back to another preset: kU2 set above has
    // to survive this call and the next.
    juce::setDefaultPresetByUuid (*rig.controller, std::string ("a0000000-0000-4000-8000-0000000000ee"));
    juce::setDefaultPresetByUuid (*rig.controller, {});
    EXPECT_EQ (rig.controller->getDefaultPresetIndex(), static_cast<unsigned> (rig.indexOf (kU2)));
}

TEST_F (ViewTest, FailuresOfTheControllerAreShownAndChangeNothing)
{
    widgettest::ThemeScope scope (2);
    juce::Component holder;
    holder.setSize (view->getWidth(), view->getHeight());
    holder.addAndMakeVisible (*view); // showing the panel clears an old message
    // Select first, then take the text and the index, then lock the file: whatever the selection
    // itself changes is thus not counted as an effect of the failed command.
    select (kU1);
    const auto text = rig.home.userText();
    const auto before = rig.controller->getDefaultPresetIndex();
    rig.makeUserFileReadOnly();

    // The key counts as taken even though the command fails. The error ends up in the message and
    // must not leave keyPressed as an exception.
    EXPECT_NO_THROW (EXPECT_TRUE (type ('f')));
    EXPECT_TRUE (view->getMessage().startsWith ("The default preset could not be changed")) << view->getMessage();
    EXPECT_EQ (rig.home.userText(), text);
    EXPECT_EQ (rig.controller->getDefaultPresetIndex(), before);

    // The message sits under the title bar, the list below it, until it is clicked.
    juce::Component* line = nullptr;
    // The message line is found among the children by its type.
    for (auto* c : view->getChildren())
        if (dynamic_cast<KVLPresetView::MessageLine*> (c) != nullptr)
            line = c;
    ASSERT_NE (line, nullptr);
    EXPECT_TRUE (line->isVisible());
    EXPECT_EQ (line->getY(), 24);
    EXPECT_GT (line->getHeight(), 10);
    // The real message names the file of this test run, so its text is kept for a check and a
    // fixed one is shown for the picture.
    const auto shown = view->getMessage();
    view->showMessage ("The default preset could not be changed: Cannot write (read-only) ~/Music/Drovane/DvnUserPresets.json");
    view->update (true);
    auto surface = widgettest::renderRaster (holder, widgettest::themeBackground (2)); // the same text on every machine
    toolkittest::checkGoldenSurface (*surface, "preset_view_message_light", 3, 40);
    EXPECT_TRUE (shown.contains ("DvnUserPresets.json")) << shown;
    click (*line, { 10.0f, 5.0f });
    EXPECT_TRUE (view->getMessage().isEmpty());
    EXPECT_FALSE (line->isVisible());

    // A move by drag the file refuses reaches the same line.
    view->getList()->getHeaders()[0]->operationFailed.emit ("The preset could not be moved: locked");
    EXPECT_EQ (view->getMessage(), "The preset could not be moved: locked");
    // The holder is a local and goes before the view, so the view is taken out first.
    holder.removeChildComponent (view.get());
}

TEST_F (ViewTest, PresetMenuOffersEditingOnlyForUserPresets)
{
    using Items = std::vector<std::pair<int, juce::String>>;
    const unsigned user = static_cast<unsigned> (rig.indexOf (kU1));
    const unsigned factory = static_cast<unsigned> (rig.controller->getSections()[2].first);
    // These ids are what presetMenuResult receives below: 1 makes default, 2 edits, 3 updates, 4
    // deletes.
    EXPECT_EQ (menuItems (view->buildPresetMenu (user)),
               (Items { { 0, "<header>" }, { 1, "Make Default" }, { 2, "Edit" }, { 3, "Update" }, { 4, "Delete" } }));
    EXPECT_EQ (menuItems (view->buildPresetMenu (factory)), (Items { { 0, "<header>" }, { 1, "Make Default" } }));

    ViewProbe probe (*view);
    struct Case { int result; int type; };
    for (const Case c : { Case { 2, kEdit }, Case { 3, kUpdate }, Case { 4, kDelete } })
    {
        probe.requests.clear();
        // Called directly with the id, as if the item had been chosen, so no menu has to be open.
        view->presetMenuResult (c.result, user, kU1);
        ASSERT_EQ (probe.requests.size(), 1u);
        expectRequest (probe.requests[0], c.type, kU1);
    }
    probe.requests.clear();
    probe.menus.clear();
    // 0 is what JUCE reports for a menu dismissed without a choice. No form is asked for, but the
    // closing is still reported, so listeners do not keep thinking the menu is open.
    view->presetMenuResult (0, user, kU1);
    EXPECT_TRUE (probe.requests.empty());
    EXPECT_EQ (probe.menus, std::vector<bool> { false });

    view->presetMenuResult (1, user, kU1);
    EXPECT_EQ (rig.controller->getDefaultPresetIndex(), user);

    // The preset went away while the menu was open: told, nothing asked, nothing thrown.
    view->presetMenuResult (2, 0, "a0000000-0000-4000-8000-0000000000ee");
    EXPECT_TRUE (probe.requests.empty());
    EXPECT_FALSE (view->getMessage().isEmpty());
    EXPECT_FALSE (view->showPresetMenu (std::string ("no-such-uuid")));
}

TEST_F (ViewTest, TheGearButtonOpensAndReportsTheMenu)
{
    ViewProbe probe (*view);
    widgettest::FocusWindow window (484, 346);
    window.addAndMakeVisible (*view);
    click (view->getIconButton (1), { 10.0f, 10.0f });
    EXPECT_EQ (probe.menus, std::vector<bool> { true });
    pump (100);
    juce::PopupMenu::dismissAllActiveMenus();
    // The dismissal is reported later from the message loop, so the test waits for the second
    // entry instead of checking at once.
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return probe.menus.size() == 2; }, 20000));
    EXPECT_EQ (probe.menus, (std::vector<bool> { true, false }));
    EXPECT_TRUE (probe.requests.empty());

    click (view->getIconButton (0), { 10.0f, 10.0f });
    ASSERT_EQ (probe.requests.size(), 1u);
    expectRequest (probe.requests[0], kSave, nullptr);
    click (view->getIconButton (2), { 10.0f, 10.0f });
    EXPECT_EQ (probe.closes, 1);
    window.removeChildComponent (view.get());
}

TEST_F (ViewTest, ShowingThePanelReadsTheFilesAgainAndRebuildsTheListOnce)
{
    widgettest::FocusWindow window (484, 346);
    // Added hidden, so that setVisible below is the moment of showing which triggers the reading.
    window.addChildComponent (*view);
    const auto* first = view->getList().get();

    auto document = defaultUserDocument();
    document["LM3X"]["sections"][0]["presets"].push_back (userPreset ("Added Outside", "", "a0000000-0000-4000-8000-000000000005", 5.0));
    // Written straight to disk without telling the controller, as another program would do it.
    rig.home.writeUser (document.dump (4));
    view->setVisible (true);
    EXPECT_EQ (view->getList().get(), first) << "the rebuild waits for the message loop";
    rig.controller->loadPresets(); // a burst of reloads: one rebuild
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return view->getList().get() != first; }, 20000));
    const auto* rebuilt = view->getList().get();
    // A second rebuild still waiting in the message loop would run here and replace the list
    // again.
    pump();
    EXPECT_EQ (view->getList().get(), rebuilt);

    const auto& rows = view->getList()->getHeaders()[0]->getRows();
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[3]->getPreset().name, "Added Outside");
    // The shown list takes the keyboard focus, so arrow keys reach it.
    EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return view->getList()->hasKeyboardFocus (true); }, 20000));

    // Keys the list does not take reach the panel's shortcuts, from the list or a focused row.
    ViewProbe probe (*view);
    // Sent through the window's peer and not to the view, so the key takes the real way: the
    // focused component first, then its parents up to the panel.
    window.getPeer()->handleKeyPress (juce::KeyPress ('n', {}, 'n'));
    ASSERT_TRUE (window.focus (*view->getList()->getHeaders()[2]->getRows()[0])); // "Subtle" is open
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_EQ (probe.requests.size(), 1u);
    expectRequest (probe.requests[0], kSave, nullptr);
    EXPECT_EQ (probe.closes, 1);
    window.removeChildComponent (view.get());
}

TEST_F (ViewTest, TheSelectedRowIsScrolledIntoView)
{
    // With all sections open the list is taller than its viewport; otherwise nothing would scroll
    // and the checks below would mean little.
    for (size_t i = 0; i < rig.controller->getSections().size(); ++i)
        rig.controller->setSectionOpen (static_cast<unsigned> (i), true);
    // refresh rebuilds at once, without the message loop. The reference to the list is taken
    // afterwards because a rebuild replaces the list.
    view->refresh();
    auto& list = *view->getList();
    const int viewHeight = view->getViewport().getContentHolder().getHeight();
    ASSERT_GT (list.getHeight(), viewHeight);
    const auto rowOf = [&] (unsigned index) -> KVLPresetElement& {
        for (auto& h : list.getHeaders())
            for (auto& r : h->getRows())
                if (r->getPresetIndex() == static_cast<int> (index))
                    return *r;
        // There is no row to return a reference to, so a missing index ends the test with an
        // exception.
        throw std::runtime_error ("no row");
    };
    // A row's position is relative to its header, so the header's own position is added to get one
    // in the list.
    const auto topOf = [&] (unsigned index) { auto& r = rowOf (index); return r.getParentComponent()->getY() + r.getY(); };

    const unsigned last = static_cast<unsigned> (rig.controller->getPresets().size() - 1);
    rig.controller->selectPreset (last, false, true);
    // The list's y is the negated scroll offset. Scrolling down goes just far enough: with a view
    // 322 high and a row ending at 1000, the offset is 1000 - 322 = 678.
    EXPECT_EQ (-list.getY() + viewHeight, topOf (last) + rowOf (last).getHeight()) << "bottom edges meet";

    const unsigned second = 1;
    // This row lies above the visible part, so the list scrolls up until the row's top meets the
    // top of the view.
    rig.controller->selectPreset (second, false, true);
    EXPECT_EQ (-list.getY(), topOf (second)) << "top edges meet";

    const int position = -list.getY();
    rig.controller->selectPreset (2, false, true); // fully visible: no scrolling
    EXPECT_EQ (-list.getY(), position);
}

TEST_F (ViewTest, WithoutPresetsOnlyEscapeNewAndDefaultAreHandled)
{
    // With both files gone the reload leaves no presets and so no selection; getSelectedPreset is
    // empty and must not be dereferenced.
    rig.home.factoryFile().deleteFile();
    rig.home.userFile().deleteFile();
    rig.controller->loadPresets();
    view->refresh();
    ASSERT_FALSE (rig.controller->getSelectedPreset().has_value());
    ViewProbe probe (*view);
    // 'f' is taken although there is nothing to make the default, whereas 'e' and Delete are
    // refused.
    EXPECT_TRUE (type ('f'));
    EXPECT_FALSE (type ('e'));
    EXPECT_FALSE (press (juce::KeyPress::deleteKey));
    EXPECT_TRUE (type ('n'));
    EXPECT_FALSE (view->showPresetMenu ({}));
    EXPECT_TRUE (probe.menus.empty());
    EXPECT_EQ (probe.requests.size(), 1u);
    // The list object still exists without presets, with no height, so getList can be used as
    // before.
    EXPECT_EQ (view->getList()->getHeight(), 0);
}

namespace
{
// A user preset without a uuid, and two sharing one: the forms find presets by uuid, so the
// browser must not ask them to act on these.
json unnamedUserDocument()
{
    // The presets get the indices 0, 1 and 2 in this order, and different values of 1, 2 and 3, so
    // a test can tell from the value which of the twins was loaded. json::array is spelled out
    // because a bare brace list with a single element may be taken for that element itself.
    json user = { { "section", "User" },
                  { "presets", json::array ({ userPreset ("No Identity", "", nullptr, 1.0), userPreset ("Twin A", "", kU1, 2.0),
                                              userPreset ("Twin B", "", kU1, 3.0) }) } };
    return { { "LM3X", { { "sections", json::array ({ user }) } } } };
}

struct UnnamedViewTest : ViewTest
{
    UnnamedViewTest() : ViewTest (unnamedUserDocument()) {}
};
} // namespace

TEST_F (UnnamedViewTest, PresetsWithoutAUuidOfTheirOwnAreNeverHandedToTheFormsByUuid)
{
    ViewProbe probe (*view);
    for (const unsigned index : { 0u, 2u })
    {
        rig.controller->selectPreset (index, false, true);
        ASSERT_EQ (*rig.controller->getSelectedPreset(), index);
        for (const char key : { 'e', 'u' })
        {
            // The key is taken but answered with a message. For Twin B a form given kU1 would find
            // Twin A, the first with that uuid.
            EXPECT_NO_THROW (EXPECT_TRUE (type (key)));
            EXPECT_TRUE (probe.requests.empty()) << "no form for another preset's uuid or the fallback one";
            EXPECT_TRUE (view->getMessage().contains (key == 'e' ? "cannot be edited here" : "cannot be updated here"))
                << view->getMessage();
        }
        // Delete names the preset by its place.
        EXPECT_NO_THROW (view->presetMenuResult (4, index, rig.controller->getPresets()[index].uuid.toStdString()));
        ASSERT_EQ (probe.requests.size(), 1u);
        // Refers into the probe's vector, so it is valid until the clear at the end of the loop.
        const auto& request = probe.requests[0].values;
        EXPECT_EQ (static_cast<int> (request.at (kTypeKey)), kDelete);
        // Index and name go together: the index picks the preset, and the name lets the form
        // notice that another one has taken its place.
        EXPECT_EQ (static_cast<int> (request.at (juce::KVLPresetModalKey::Index)), static_cast<int> (index));
        EXPECT_EQ (request.at (juce::KVLPresetModalKey::Name).toString(), rig.controller->getPresets()[index].name);
        probe.requests.clear();
    }
    // The first of the twins has the uuid to itself as far as lookups go: still refused, since
    // a form would find it for either.
    rig.controller->selectPreset (1, false, true);
    EXPECT_TRUE (type ('e'));
    EXPECT_TRUE (probe.requests.empty());

    // Pressing and menu-clicking the rows acts on the row's own preset.
    view->refresh();
    // Taken after refresh, which replaces the list and its rows.
    auto& rows = view->getList()->getHeaders()[0]->getRows();
    click (*rows[2]);
    EXPECT_EQ (*rig.controller->getSelectedPreset(), 2u);
    // Twin B's value. Loading by the shared uuid could have given Twin A's 2.0.
    EXPECT_FLOAT_EQ (rig.probe(), 3.0f);
    click (*rows[0]);
    EXPECT_EQ (*rig.controller->getSelectedPreset(), 0u);
}

TEST_F (UnnamedViewTest, MakeDefaultRefusesPresetsWithoutAUuidOfTheirOwnAndSaysWhy)
{
    const auto text = rig.home.userText();
    const auto before = rig.controller->getDefaultPresetIndex();
    for (const unsigned index : { 0u, 1u, 2u })
    {
        rig.controller->selectPreset (index, false, true);
        // Clears the message of the previous round, which could otherwise satisfy the check.
        view->showMessage ({});
        EXPECT_NO_THROW (EXPECT_TRUE (type ('f')));
        const auto& name = rig.controller->getPresets()[index].name;
        EXPECT_TRUE (view->getMessage().startsWith ("The default preset could not be changed: " + juce::inCurlyQuotes (name)
                                                    + " has no identifier of its own"))
            << view->getMessage();
        EXPECT_EQ (rig.home.userText(), text) << "no \"favorite\": \"\" written";
        EXPECT_EQ (rig.controller->getDefaultPresetIndex(), before);
    }
}

// A user file the controller could not read is told of when the list is (re)built, with the
// file named; the message goes once the file reads again.
TEST_F (ViewTest, AUserFileThatCannotBeReadIsToldOfWhenTheListIsRebuilt)
{
    const auto path = rig.home.userFile().getFullPathName();
    const auto good = rig.home.userText();
    struct Case { std::string text; bool unreadable; juce::String why; };
    // Broken syntax, valid JSON of the wrong shape, and good contents that cannot be opened. In
    // the first, the text is 10 characters long and ends too early, so the error is at column 11.
    const Case cases[] = { { "{ \"LM3X\": ", false, "it is not valid JSON (line 1, column 11)" },
                           { "[1, 2]", false, "its contents are not laid out as expected (the file does not hold an object)" },
                           { good, true, "Permission denied" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        rig.home.writeUser (c.text);
        // Made only for the case that needs it, and released by reset below so that the file can
        // be read again for the comparison.
        std::optional<lumeris::test::UnreadableFile> unreadable;
        if (c.unreadable)
        {
            unreadable.emplace (rig.home.userFile());
            if (! unreadable->holds())
                continue; // this thread reads any file: nothing to show
        }
        view->showMessage ({});
        rig.controller->loadPresets();
        EXPECT_TRUE (view->getMessage().isEmpty()) << "the rebuild waits for the message loop";
        // Runs the waiting rebuild directly instead of pumping the message loop; the message is
        // set as part of it.
        view->handleAsyncUpdate();
        EXPECT_EQ (view->getMessage(),
                   "Your presets file could not be read (" + path + "): " + c.why + ". It is left as it is.");
        // The factory presets are listed all the same.
        EXPECT_FALSE (view->getList()->getHeaders().empty());
        unreadable.reset();
        // Loading must leave a file it cannot read exactly as it was, since it may still hold
        // presets the user can recover.
        EXPECT_EQ (rig.home.userText(), c.text);
    }
    rig.home.writeUser (good);
    rig.controller->loadPresets();
    view->handleAsyncUpdate();
    EXPECT_TRUE (view->getMessage().isEmpty()) << view->getMessage();

    // Another message is left alone by a rebuild that has nothing to tell.
    view->showMessage ("The preset could not be moved: locked");
    view->refresh();
    EXPECT_EQ (view->getMessage(), "The preset could not be moved: locked");
}

namespace
{
// Draws the view over the theme's background and compares it with the stored image. The theme
// argument picks just the background here, so the caller must already have a ThemeScope for the
// same theme in force.
void renderGolden (KVLPresetView& view, int theme, const std::string& name)
{
    juce::Component holder;
    holder.setSize (view.getWidth(), view.getHeight());
    holder.addAndMakeVisible (view);
    view.lookAndFeelChanged(); // the theme's colours for glyphs and text
    view.update (true);
    auto surface = widgettest::renderRaster (holder, widgettest::themeBackground (theme));
    toolkittest::checkGoldenSurface (*surface, name, 3, 40);
    holder.removeChildComponent (&view);
}
} // namespace

TEST_F (ViewTest, GoldenLightAndDark)
{
    rig.controller->setSectionOpen (0, true);
    rig.controller->setSectionOpen (1, true);
    select (kU3);
    // The default preset is a different one from the selected kU3, so the image shows both marks
    // on separate rows.
    rig.controller->setFavoritePreset (static_cast<unsigned> (rig.indexOf (kU1)));
    pump();
    for (const int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        renderGolden (*view, theme, theme == 1 ? "preset_view_dark" : "preset_view_light");
    }
}

TEST_F (ViewTest, GoldenDropLine)
{
    rig.controller->setSectionOpen (0, true);
    widgettest::ThemeScope scope (2);
    juce::Component holder;
    holder.setSize (view->getWidth(), view->getHeight());
    holder.addAndMakeVisible (*view);
    view->lookAndFeelChanged();
    auto& header = *view->getList()->getHeaders()[0];
    auto& first = *header.getRows()[0];
    auto& last = *header.getRows()[2];
    // The distance from the first row's top to the last row's middle. With three adjoining rows of
    // 24 it is 48 + 12 = 60, so a drag from y = 5 ends at 65, in the lower half of the last row.
    const float d = static_cast<float> (last.getY() + last.getHeight() / 2 - first.getY());
    // Qualified because the fixture's own press, which sends keys, hides the mouse helper of the
    // same name.
    presettest::press (first, { 60.0f, 5.0f });
    dragTo (first, { 60.0f, 5.0f }, { 60.0f, 5.0f + d });
    // The picture is taken between drag and release, since the line belongs to a drag in progress.
    ASSERT_TRUE (header.getDragOverlay().painter->showLine.load());
    view->update (true);
    auto surface = widgettest::renderRaster (holder, widgettest::themeBackground (2));
    toolkittest::checkGoldenSurface (*surface, "preset_view_drag_light", 3, 40);
    release (first, { 60.0f, 5.0f }, { 60.0f, 5.0f + d });
    holder.removeChildComponent (view.get());
}

// Deleting a preset without a uuid of its own, from the browser's Delete key to the Delete form:
// exactly that preset goes (its twin stays), and a form whose preset has moved since refuses.
TEST_F (UnnamedViewTest, DeleteRemovesExactlyThePresetChosenWhateverItsUuid)
{
    for (const char* name : { "No Identity", "Twin B", "Twin A" })
    {
        SCOPED_TRACE (name);
        // Each round deletes a preset, so the file is written afresh and loaded again before the
        // next.
        rig.home.writeUser (unnamedUserDocument().dump (4));
        rig.controller->loadPresets();
        unsigned index = 0;
        // The search has no end check: it relies on the name being in the document just written.
        while (rig.controller->getPresets()[index].name != juce::String (name))
            ++index;
        rig.controller->selectPreset (index, false, true);
        ViewProbe probe (*view);
        EXPECT_TRUE (press (juce::KeyPress::deleteKey));
        ASSERT_EQ (probe.requests.size(), 1u) << view->getMessage();
        const juce::KVLPresetController::Values values {};
        auto form = juce::KVLPresetModal::create (rig.controller, "url", probe.requests[0], values);
        ASSERT_NE (form, nullptr);
        EXPECT_TRUE (form->getErrorMessage().isEmpty()) << form->getErrorMessage();
        EXPECT_TRUE (form->getTitleText().contains (name)) << form->getTitleText();
        form->submit();
        EXPECT_TRUE (form->getErrorMessage().isEmpty()) << form->getErrorMessage();
        std::vector<std::string> expected;
        // Goes through the names in document order, not in the order of deletion, because
        // userNames is compared in order.
        for (const char* kept : { "No Identity", "Twin A", "Twin B" })
            if (std::string (kept) != name)
                expected.push_back (kept);
        EXPECT_EQ (rig.userNames(), expected);
    }

    // The request's preset is no longer at its place (another instance saved a preset in front):
    // refused, nothing deleted.
    rig.home.writeUser (unnamedUserDocument().dump (4));
    rig.controller->loadPresets();
    rig.controller->selectPreset (0, false, true);
    ViewProbe probe (*view);
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    ASSERT_EQ (probe.requests.size(), 1u);
    auto document = unnamedUserDocument();
    auto& presets = document["LM3X"]["sections"][0]["presets"];
    // Moves "No Identity" from index 0 to 1. The request still says index 0, where "Newer" now
    // stands, so following the index alone would delete the wrong preset.
    presets.insert (presets.begin(), userPreset ("Newer", "", kU2, 9.0));
    rig.home.writeUser (document.dump (4));
    rig.controller->loadPresets();
    const juce::KVLPresetController::Values values {};
    auto form = juce::KVLPresetModal::create (rig.controller, "url", probe.requests[0], values);
    form->submit();
    EXPECT_EQ (form->getErrorMessage(), "This preset no longer exists.");
    EXPECT_EQ (rig.userNames(), (std::vector<std::string> { "Newer", "No Identity", "Twin A", "Twin B" }));
}

// A message moves the list down below it, so no row is hidden under the line; dismissing it (a
// click on the line) gives the list its place back.
TEST_F (ViewTest, TheMessageLineCoversNoRowOfTheList)
{
    const auto listArea = view->getViewport().getBounds();
    view->showMessage ("The preset could not be moved: the preset file is read-only, and this message runs over "
                       "more than one line of the panel to show that every line of it is kept clear of the rows.");
    const juce::Component* line = nullptr;
    for (auto* child : view->getChildren())
        if (dynamic_cast<KVLPresetView::MessageLine*> (child) != nullptr)
            line = child;
    ASSERT_NE (line, nullptr);
    ASSERT_TRUE (line->isVisible());
    EXPECT_GT (line->getHeight(), 30) << "two lines at least";
    EXPECT_EQ (view->getViewport().getY(), line->getBottom());
    // The list gives up height at the top and keeps its bottom edge, so its last rows can still be
    // reached by scrolling.
    EXPECT_EQ (view->getViewport().getBottom(), listArea.getBottom());
    // Laid out again (a resize) it stays clear.
    view->setSize (600, 346);
    EXPECT_EQ (view->getViewport().getY(), line->getBottom());

    const_cast<juce::Component*> (line)->mouseDown (
        widgettest::mouseAt (*const_cast<juce::Component*> (line), { 10.0f, 5.0f }));
    EXPECT_TRUE (view->getMessage().isEmpty());
    EXPECT_FALSE (line->isVisible());
    // Back to y = 24 and a height of 346 - 24 = 322, at the width set by the resize.
    EXPECT_EQ (view->getViewport().getBounds(), juce::Rectangle<int> (0, 24, 600, 322));
}
