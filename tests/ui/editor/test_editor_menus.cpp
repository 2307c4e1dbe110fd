// The editor's menus end to end against a real processor and a real editor on the virtual
// display: right clicks open the context menu for the control (or hit area) under the mouse,
// every item does what it says, preset links copy and paste the whole state and bad ones do
// nothing, the banner's menus and links, MIDI learn from entering the mode to a learned
// controller moving its parameter on the audio thread, clearing mappings, the language and
// settings menus, and the diagnostics popup. Menus are shown by JUCE asynchronously; tests
// choose items through the menu windows' accessibility actions (what a screen reader does)
// or hand an item id to the result handler.
// EDITOR_UPDATE_GOLDENS=1 rewrites the references; look at every changed image.

#include "EditorLogicSupport.h"
#include "EditorTestSupport.h"

#include "framework/KVLPresetController.h"
#include "framework/KVLUnitText.h"
#include "product/ProductIdentity.h"
#include "tests/ui/presets/PresetModalTestSupport.h"
#include "ui/editor/KVLContextMenu.h"
#include "ui/editor/KVLDiagnosticPopup.h"
#include "ui/editor/KVLPresetLink.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/presets/KVLPresetView.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include <cairo.h>

#include <random>
#include <stdexcept>
#include <thread>

#include "support/SourceTree.h"

using namespace editortest;
using nlohmann::json;
using juce::KVLSettingsMenus::itemId;
namespace Ctx = juce::KVLContextMenu;
namespace Set = juce::KVLSettingsMenus;

namespace
{
constexpr unsigned kSpeed = 2, kBpm = 4, kTempoSync = 5, kAmount = 6, kNoiseGain = 19, kHQMode = 20;

struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool enabled = false, ticked = false, separator = false, header = false;
    const juce::PopupMenu* subMenu = nullptr;
};

std::vector<MenuEntry> menuEntriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        entries.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                             dynamic_cast<juce::KVLPopupMenu::Header*> (i.customComponent.get()) != nullptr,
                             i.subMenu.get() });
    }
    return entries;
}

const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return &e;
    return nullptr;
}

// The open menu windows, first opened first.
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> out;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            if (auto* h = c->getAccessibilityHandler(); h != nullptr && h->getRole() == juce::AccessibilityRole::popupMenu)
                out.push_back (c);
    return out;
}

std::vector<juce::String> shownItemTexts()
{
    std::vector<juce::String> texts;
    for (auto* w : menuWindows())
        for (auto* child : w->getChildren())
            if (auto* h = child->getAccessibilityHandler())
                texts.push_back (h->getTitle());
    return texts;
}

// Presses an item of an open menu window as a screen reader would.
bool pressShownItem (const juce::String& text)
{
    for (auto* w : menuWindows())
        for (auto* child : w->getChildren())
            if (auto* h = child->getAccessibilityHandler(); h != nullptr && h->getTitle() == text)
                return h->getActions().invoke (juce::AccessibilityActionType::press);
    return false;
}

juce::MouseEvent rightClick (juce::Component& on, juce::Point<float> local)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local,
                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, now, local, now, 1, false);
}

void checkGolden (const toolkittest::Pixels& pixels, const std::string& name)
{
    const std::string path = lumeris::test::sourcePath (TOOLKIT_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv ("EDITOR_UPDATE_GOLDENS");
    if (update != nullptr && std::string (update) == "1")
    {
        ASSERT_TRUE (pixels.writePNG (path));
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png (path.c_str());
    ASSERT_EQ (cairo_surface_status (expected), CAIRO_STATUS_SUCCESS) << "missing " << path;
    ASSERT_EQ (cairo_image_surface_get_width (expected), pixels.width);
    ASSERT_EQ (cairo_image_surface_get_height (expected), pixels.height);
    const unsigned char* e = cairo_image_surface_get_data (expected);
    const int stride = cairo_image_surface_get_stride (expected);
    int bad = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const uint8_t* a = pixels.at (x, y);
            const unsigned char* b = e + y * stride + x * 4; // B, G, R, A
            const int d = std::max ({ std::abs (a[0] - b[2]), std::abs (a[1] - b[1]), std::abs (a[2] - b[0]) });
            bad += d > 12 ? 1 : 0;
        }
    cairo_surface_destroy (expected);
    if (bad > pixels.width * pixels.height / 100) // the sketch's own motion
    {
        const std::string out = ::testing::TempDir() + name + ".actual.png";
        pixels.writePNG (out);
        ADD_FAILURE() << name << ": " << bad << " pixels differ; actual written to " << out;
    }
}

struct EditorMenus : ::testing::Test
{
    AppearanceScope appearance;
    EditorRig rig;
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<OpenRecorder> opener = std::make_shared<OpenRecorder>();

    void SetUp() override { storePreferences (json::object(), json::object()); }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        rig.pump (50);
    }

    KVLAudioProcessorEditor& open()
    {
        auto* e = rig.open();
        EXPECT_NE (e, nullptr);
        e->clipboard = clipboard;
        e->linkOpener = opener;
        return *e;
    }
    juce::KVLAudioParameter& param (unsigned i) { return *rig.processor->parameters[i]; }
    float plain (unsigned i) { return param (i).getSnappedValue(); }
    void setPlain (unsigned i, float v) { param (i).setValueNotifyingHost (paramValueTo0to1 (i, v)); }

    // The centre of a parameter's control in the root layer.
    juce::Point<int> centreOf (unsigned index)
    {
        auto& c = *rig.editor->controls.at (index);
        return rig.editor->rootLayer.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }
    // Right-clicks the control and waits for the menu.
    bool rightClickControl (unsigned index)
    {
        auto& c = *rig.editor->controls.at (index);
        c.mouseDown (rightClick (c, c.getLocalBounds().getCentre().toFloat()));
        return toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000);
    }
    bool waitForMenusClosed()
    {
        return toolkittest::pumpMessagesUntil ([this] { return menuWindows().empty() && ! rig.editor->menuShowing; }, 20000);
    }
    // Chooses an item through the result handler, as the menu does once closed.
    void choose (int id, KVLAudioProcessorEditor::PopupInfo info = {})
    {
        KVLAudioProcessorEditor::handleMenuResult (id, rig.editor, info);
    }
    void processBlock (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        // The audio thread is another thread.
        std::thread audio ([&] { rig.processor->processBlock (buffer, midi); });
        audio.join();
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Context menu

TEST_F (EditorMenus, RightClickOnAControlShowsItsSectionAndItsItemsAct)
{
    auto& e = open();
    setPlain (kSpeed, 3.0f);

    ASSERT_TRUE (rightClickControl (kSpeed));
    EXPECT_TRUE (e.menuShowing);
    EXPECT_FALSE (e.hitTest (10, 10)); // the window takes no clicks under an open menu
    const auto texts = shownItemTexts();
    for (const char* expected : { "Speed", "Show in Plugin Manual", "Reset to Factory Default Value",
                                  "Lock When Switching Presets", "Plugin Settings", "Copy as URL to Clipboard" })
        EXPECT_NE (std::find (texts.begin(), texts.end(), juce::String (expected)), texts.end()) << expected;
    EXPECT_EQ (std::find (texts.begin(), texts.end(), juce::String ("General")), texts.end());

    // The manual at the parameter's anchor.
    ASSERT_TRUE (pressShownItem ("Show in Plugin Manual"));
    ASSERT_TRUE (waitForMenusClosed());
    ASSERT_EQ (opener->opened.size(), 1u);
    EXPECT_EQ (opener->opened[0], juce::String (kManualURL) + "#Speed");

    // Factory default, and the host is told.
    HostRecorder host;
    rig.processor->addListener (&host);
    ASSERT_TRUE (rightClickControl (kSpeed));
    ASSERT_TRUE (pressShownItem ("Reset to Factory Default Value"));
    ASSERT_TRUE (waitForMenusClosed());
    rig.processor->removeListener (&host);
    EXPECT_FLOAT_EQ (plain (kSpeed), kParamSpecs.at (kSpeed).defaultValue);
    ASSERT_FALSE (host.changes.empty());
    EXPECT_EQ (host.changes.back().first, static_cast<int> (kSpeed));

    // The lock toggles, and the menu shows it ticked.
    for (const bool locked : { true, false })
    {
        ASSERT_TRUE (rightClickControl (kSpeed));
        ASSERT_TRUE (pressShownItem ("Lock When Switching Presets"));
        ASSERT_TRUE (waitForMenusClosed());
        EXPECT_EQ (e.readParameterLockStates()[kSpeed], locked);
        const auto [menu, info] = e.buildContextMenu (centreOf (kSpeed), &e.rootLayer);
        const auto entries = menuEntriesOf (menu);
        const auto* lock = findEntry (entries, "Lock When Switching Presets");
        ASSERT_NE (lock, nullptr);
        EXPECT_EQ (lock->ticked, locked);
    }

    // Dismissed: the handler still runs (load statistics off, window takes clicks again).
    ASSERT_TRUE (rightClickControl (kSpeed));
    e.processor.audioCpuUsage->enabled.store (true);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (waitForMenusClosed());
    EXPECT_FALSE (e.processor.audioCpuUsage->enabled.load());
    EXPECT_EQ (e.processor.audioCpuUsage->load.load(), -1.0f);
    EXPECT_TRUE (e.hitTest (10, 10));
}

TEST_F (EditorMenus, TargetsFromControlsHitAreasAndNone)
{
    auto& e = open();
    // The menu stays alive with its entries (they point into its submenus).
    juce::PopupMenu kept;
    const auto sectionOf = [&] (juce::Point<int> at, juce::Component* clicked)
    {
        auto [menu, info] = e.buildContextMenu (at, clicked);
        kept = menu;
        return std::pair { menuEntriesOf (kept), info };
    };

    // Master On/Off: never locked.
    {
        const auto [entries, info] = sectionOf (centreOf (0), &e.rootLayer);
        ASSERT_TRUE (entries.at (0).header);
        EXPECT_EQ (entries.at (0).text, "Master On/Off");
        EXPECT_EQ (findEntry (entries, "Lock When Switching Presets"), nullptr);
        ASSERT_TRUE (info.parameter.isValid());
        EXPECT_EQ (info.parameter.get(), 0);
        EXPECT_FALSE (info.element.isValid());
    }
    // BPM: the lock item only while Tempo Sync does not follow the host.
    for (const float sync : { 0.0f, 1.0f })
    {
        setPlain (kTempoSync, sync);
        ASSERT_TRUE (toolkittest::pumpMessagesUntil (
            [&] { return e.controls[kBpm]->overriddenByHost.load() == (sync == 1.0f); }, 20000));
        const auto [entries, info] = sectionOf (centreOf (kBpm), &e.rootLayer);
        EXPECT_EQ (entries.at (0).text, "BPM");
        EXPECT_EQ (findEntry (entries, "Lock When Switching Presets") != nullptr, sync == 0.0f)
            << sync;
    }
    // The noise gain's hit area, also from the task column (no clicked component).
    for (auto* clicked : { static_cast<juce::Component*> (&e.rootLayer), static_cast<juce::Component*> (nullptr) })
    {
        const auto [entries, info] = sectionOf ({ 500, 140 }, clicked);
        EXPECT_EQ (entries.at (0).text, "Analog Noise Gain");
        EXPECT_EQ (info.parameter.get(), static_cast<int> (kNoiseGain));
    }
    // Nothing under the point: the general section, the manual last.
    {
        const auto [entries, info] = sectionOf ({ 2, 2 }, nullptr);
        EXPECT_FALSE (info.parameter.isValid());
        EXPECT_EQ (entries.at (0).text, "Plugin Settings");
        for (const char* sub : { "Language", "Preferences", "Diagnostics", "MIDI Learn" })
        {
            const auto* s = findEntry (entries, sub);
            ASSERT_NE (s, nullptr) << sub;
            EXPECT_NE (s->subMenu, nullptr) << sub;
        }
        EXPECT_EQ (entries.back().text, "Read Lumeris Manual");
        // The diagnostics popup: one item, and the load statistics run while it is open.
        const auto diagnostics = menuEntriesOf (*findEntry (entries, "Diagnostics")->subMenu);
        ASSERT_EQ (diagnostics.size(), 1u);
        EXPECT_EQ (diagnostics[0].id, juce::KVLDiagnostic::kPopupItemId);
        EXPECT_TRUE (e.processor.audioCpuUsage->enabled.load());
        choose (0);
        EXPECT_FALSE (e.processor.audioCpuUsage->enabled.load());
    }
    // The task column's "Show Plugin Options" opens it at the item's bottom-left corner.
    e.handleTaskButton (KVTaskButtonId::showPluginOptions, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    const auto texts = shownItemTexts();
    EXPECT_NE (std::find (texts.begin(), texts.end(), juce::String ("General")), texts.end());
    ASSERT_TRUE (pressShownItem ("Read Lumeris Manual"));
    ASSERT_TRUE (waitForMenusClosed());
    ASSERT_EQ (opener->opened.size(), 1u);
    EXPECT_EQ (opener->opened[0], juce::String (kManualURL));
}

// A right click anywhere in the editor opens the context menu, the sidebar's animated display
// (a layer of the sketch, which takes the clicks it is under) included.
TEST_F (EditorMenus, RightClickOnTheSidebarDisplayOpensTheMenu)
{
    auto& e = open();
    ASSERT_TRUE (rig.waitForFrames (6)); // the sketch and its layers exist from the first frame
    const juce::Point<float> display { 515.0f, 90.0f };
    e.sketchHost.mouseDown (rightClick (e.sketchHost, display));
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000))
        << "no menu opened over the sidebar display";
    const auto texts = shownItemTexts();
    EXPECT_NE (std::find (texts.begin(), texts.end(), juce::String ("Read Lumeris Manual")), texts.end());
}

TEST_F (EditorMenus, PresetLinksRoundTripTheWholeStateAndNonFiniteOnesDoNothing)
{
    auto& e = open();
    // Every parameter away from its default, within its range.
    std::mt19937 random (23);
    for (unsigned i = 0; i < kNumParameters; ++i)
        param (i).setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
    juce::KVLPresetLink::Values before;
    for (unsigned i = 0; i < kNumParameters; ++i)
        before[i] = plain (i);

    choose (itemId (Ctx::kCopyLink, 0)); // Copy as URL to Clipboard
    ASSERT_TRUE (clipboard->content.startsWith (juce::String (kProductPageURL) + "/"));
    const auto link = clipboard->content;
    // The preset forms store the same link.
    EXPECT_EQ (e.currentPresetURL(), link);

    choose (itemId (Ctx::kResetAll, 0)); // Reset All to Defaults
    int changed = 0;
    for (unsigned i = 1; i < kNumParameters; ++i)
        changed += plain (i) != before[i] ? 1 : 0;
    EXPECT_GT (changed, 20);

    // Paste is offered for a link of this product only.
    const auto pasteEnabled = [&]
    {
        const auto [menu, info] = e.buildContextMenu ({ 2, 2 }, nullptr);
        choose (0);
        return findEntry (menuEntriesOf (menu), "Paste From Clipboard")->enabled;
    };
    clipboard->content = "nothing of ours";
    EXPECT_FALSE (pasteEnabled());
    clipboard->content = link;
    EXPECT_TRUE (pasteEnabled());

    choose (itemId (Ctx::kPasteLink, 0)); // Paste From Clipboard
    for (unsigned i = 1; i < kNumParameters; ++i)
        EXPECT_FLOAT_EQ (plain (i), before[i]) << kParamSpecs.at (i).name;

    // Links carrying a value that is no finite number change nothing at all.
    const juce::String base = juce::String (kProductPageURL) + "/" + kProductVersion;
    for (const juce::String& bad : { base + "?wfs=nan", base + "?wfs=inf", base + "?a=20&wfs=1e999" })
    {
        clipboard->content = bad;
        choose (itemId (Ctx::kPasteLink, 0));
        for (unsigned i = 1; i < kNumParameters; ++i)
            ASSERT_FLOAT_EQ (plain (i), before[i]) << bad << ": " << kParamSpecs.at (i).name;
    }

    // The banner's settings link: a click opens the current link, a command-click copies it.
    clipboard->content.clear();
    e.handleToolbarItem (KVTaskButtonId::settingsURL, 1);
    ASSERT_EQ (opener->opened.size(), 1u);
    EXPECT_EQ (opener->opened[0], link);
    e.handleToolbarCommandClick (KVTaskButtonId::settingsURL);
    EXPECT_EQ (clipboard->content, link);
    e.handleTaskButton (KVTaskButtonId::getCurrentSettings, 1);
    ASSERT_EQ (opener->opened.size(), 2u);
    EXPECT_EQ (opener->opened[1], link);
    // A clipboard that takes nothing: the copy reports it.
    clipboard->failing = true;
    clipboard->content.clear();
    EXPECT_FALSE (e.copyPresetLink());
}

// The toolbar's Manual button opens the manual through the editor's link opener, as the menus'
// manual items do (nothing starts a browser behind the opener's back).
TEST_F (EditorMenus, TheToolbarsManualButtonGoesThroughTheLinkOpener)
{
    auto& e = open();
    e.handleToolbarItem (KVTaskButtonId::manual, 1);
    ASSERT_EQ (opener->opened.size(), 1u);
    EXPECT_EQ (opener->opened[0], juce::String (kManualURL));
}

TEST_F (EditorMenus, PresetItemsAndResetAll)
{
    auto& e = open();
    auto& controller = *e.presetController;
    const auto& presets = controller.getPresets();
    ASSERT_GE (presets.size(), 2u);
    ASSERT_TRUE (controller.selectPreset (1, true, true));
    const auto presetSpeed = plain (kSpeed);
    setPlain (kSpeed, presetSpeed == 1.0f ? 2.0f : 1.0f);
    setPlain (kAmount, 40.0f);
    controller.updateModifiedState();
    ASSERT_TRUE (controller.isModified());

    const auto [menu, info] = e.buildContextMenu ({ 2, 2 }, nullptr);
    choose (0);
    const auto entries = menuEntriesOf (menu);
    const auto name = controller.getLastPresetName();
    const auto* reset = findEntry (entries, "Reset to " + juce::inCurlyQuotes (name) + " Preset");
    const auto* update = findEntry (entries, "Update " + juce::inCurlyQuotes (name) + " Preset");
    ASSERT_NE (reset, nullptr);
    ASSERT_NE (update, nullptr);
    EXPECT_TRUE (reset->enabled);
    EXPECT_EQ (update->enabled, presets[1].source == juce::User);

    choose (itemId (Ctx::kResetToPreset, 0)); // Reset to the preset
    EXPECT_FLOAT_EQ (plain (kSpeed), presetSpeed);

    choose (itemId (Ctx::kCreatePreset, 0)); // Create New Preset
    EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetForm);
    EXPECT_EQ (static_cast<int> (e.modalSettings.values.at (0)), 0);
    e.popModalState();
    choose (itemId (Ctx::kUpdatePreset, 0)); // Update the preset
    EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetForm);
    EXPECT_EQ (static_cast<int> (e.modalSettings.values.at (0)), 1);
    EXPECT_EQ (e.modalSettings.values.at (3).toString(), controller.getLastPresetUuid());
    e.popModalState();

    // Reset all: the default preset applied, locked parameters keep their value, then nothing
    // is locked.
    setPlain (kAmount, 40.0f);
    choose (itemId (Ctx::kLockToggle, 0), [&] { KVLAudioProcessorEditor::PopupInfo i; i.parameter = static_cast<int> (kAmount); return i; }());
    ASSERT_TRUE (e.readParameterLockStates()[kAmount]);
    choose (itemId (Ctx::kResetAll, 0));
    EXPECT_FLOAT_EQ (plain (kAmount), 40.0f);
    for (const bool locked : e.readParameterLockStates())
        EXPECT_FALSE (locked);
    // Master On/Off is never locked.
    choose (itemId (Ctx::kLockToggle, 0), [] { KVLAudioProcessorEditor::PopupInfo i; i.parameter = 0; return i; }());
    EXPECT_FALSE (e.readParameterLockStates()[0]);

    // Ids that are no action do nothing; a handler without its editor does nothing.
    choose (-1);
    choose (itemId (26, 0)); // 26 names no action
    KVLAudioProcessorEditor::handleMenuResult (itemId (Ctx::kResetAll, 0), nullptr, {});
}

// ---------------------------------------------------------------------------
// Presets the record cannot name, and failures the user is told about

namespace
{
// A hand-written user file: a preset without "uuid", two that share one, one with its own.
constexpr const char* kUserFileWithoutUuids = R"({"LM3X": {"sections": [{"section": "User", "presets": [
    {"name": "No Identity", "note": "", "values": {"2": 3.5, "6": 44.0, "9": 70.0}},
    {"name": "Twin A", "note": "", "uuid": "d0000000-0000-4000-8000-000000000001", "values": {"2": 1.5, "6": 10.0}},
    {"name": "Twin B", "note": "", "uuid": "d0000000-0000-4000-8000-000000000001", "values": {"2": 8.0, "6": 90.0}},
    {"name": "Has One", "note": "", "uuid": "c0000000-0000-4000-8000-000000000001", "values": {"2": 2.5}}]}]}})";

const juce::String kCannotBeChanged = " has no identifier of its own in the preset file, so it cannot be changed here. "
                                      "Save it as a new preset instead.";
} // namespace

struct EditorMenusWithoutUuids : EditorMenus
{
    void SetUp() override
    {
        EditorMenus::SetUp();
        rig.home.writeUser (kUserFileWithoutUuids);
        // The processor reads the files when it is made.
        rig.close();
        rig.processor = std::make_unique<KVLAudioProcessor>();
        rig.processor->prepareToPlay (48000.0, 512);
    }
    juce::KVLPresetController& controller() { return *rig.processor->presetController; }
    unsigned indexOf (const juce::String& name)
    {
        const auto& presets = controller().getPresets();
        for (unsigned i = 0; i < presets.size(); ++i)
            if (presets[i].name == name)
                return i;
        ADD_FAILURE() << "no preset " << name;
        return 0;
    }
    // The preset selected as the browser does, then Speed and Amount moved away from it.
    void selectAndModify (const juce::String& name)
    {
        ASSERT_TRUE (controller().selectPreset (indexOf (name), true, true) || controller().getSelectedPreset() == indexOf (name));
        setPlain (kSpeed, 6.0f);
        setPlain (kAmount, 55.0f);
        controller().updateModifiedState();
        ASSERT_TRUE (controller().isModified());
    }
    juce::KVLPresetView& browser() { return dynamic_cast<juce::KVLPresetView&> (*rig.editor->presetView); }
};

// The preset items name the preset the toolbar names and act on it; Reset (from the menu and
// from the Option-click on Presets) applies its values again as one undo step, Update refuses
// it in the browser and leaves the file as it was.
TEST_F (EditorMenusWithoutUuids, PresetItemsNameAndActOnTheSelectedPreset)
{
    auto& e = open();
    const struct
    {
        const char* preset;
        float speed, amount;
        bool updatable;
    } rows[] = { { "No Identity", 3.5f, 44.0f, false }, { "Twin B", 8.0f, 90.0f, false }, { "Has One", 2.5f, 55.0f, true } };
    const struct
    {
        const char* how;
        std::function<void()> reset;
    } resets[] = { { "menu", [&] { choose (itemId (Ctx::kResetToPreset, 0)); } },
                   { "Option-click", [&] { e.handleToolbarOptionClick (KVTaskButtonId::presets); } } };
    for (const auto& row : rows)
        for (const auto& reset : resets)
        {
            SCOPED_TRACE (juce::String (row.preset) + ", Reset by " + reset.how);
            while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
                e.popModalState();
            selectAndModify (row.preset);
            ASSERT_EQ (e.mainToolbar->getShownName(), row.preset);

            const auto entries = menuEntriesOf (e.buildContextMenu ({ 2, 2 }, nullptr).first);
            choose (0);
            const auto quoted = juce::inCurlyQuotes (row.preset);
            const auto* resetItem = findEntry (entries, "Reset to " + quoted + " Preset");
            const auto* updateItem = findEntry (entries, "Update " + quoted + " Preset");
            ASSERT_NE (resetItem, nullptr);
            ASSERT_NE (updateItem, nullptr);
            EXPECT_TRUE (resetItem->enabled);
            EXPECT_TRUE (updateItem->enabled);

            // Reset: the preset's values, one undo step that brings the changes back.
            const auto steps = rig.processor->undoManager.getNumSteps();
            reset.reset();
            EXPECT_FLOAT_EQ (plain (kSpeed), row.speed);
            EXPECT_FLOAT_EQ (plain (kAmount), row.amount);
            EXPECT_FALSE (controller().isModified());
            EXPECT_EQ (controller().getSelectedPreset(), indexOf (row.preset));
            EXPECT_EQ (rig.processor->undoManager.getNumSteps(), steps + 1);
            rig.processor->undoManager.undo();
            EXPECT_FLOAT_EQ (plain (kSpeed), 6.0f);
            EXPECT_FLOAT_EQ (plain (kAmount), 55.0f);
            rig.processor->undoManager.redo();
            EXPECT_FLOAT_EQ (plain (kSpeed), row.speed);

            // Update: a preset the form could not find is refused where the user sees it.
            selectAndModify (row.preset);
            const auto fileBefore = rig.home.userText();
            choose (itemId (Ctx::kUpdatePreset, 0));
            if (row.updatable)
            {
                EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetForm);
                EXPECT_EQ (e.modalSettings.values.at (3).toString(), controller().getPresets()[indexOf (row.preset)].uuid);
            }
            else
            {
                EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
                EXPECT_TRUE (browser().isVisible());
                EXPECT_EQ (browser().getMessage(), quoted + kCannotBeChanged);
                EXPECT_EQ (e.mainToolbar->item (KVTaskButtonId::presets).getState(), 1u) << "one click must close it";
                EXPECT_EQ (e.modalViewer->getCurrentModal(), nullptr);
            }
            EXPECT_EQ (rig.home.userText(), fileBefore);
            EXPECT_FLOAT_EQ (plain (kSpeed), 6.0f) << "Update changed the parameters";
        }

    // The editor opened again over such a selection (opening reads the files again): the menu
    // names what the toolbar names, the selected preset.
    for (const char* name : { "No Identity", "Twin B" })
    {
        SCOPED_TRACE (juce::String ("reopened over ") + name);
        rig.close();
        selectAndModify (name);
        auto& reopened = open();
        const auto selected = controller().getSelectedPreset();
        ASSERT_TRUE (selected.has_value());
        const auto shown = reopened.mainToolbar->getShownName();
        EXPECT_EQ (shown, controller().getPresets()[*selected].name);
        const auto entries = menuEntriesOf (reopened.buildContextMenu ({ 2, 2 }, nullptr).first);
        choose (0);
        EXPECT_NE (findEntry (entries, "Reset to " + juce::inCurlyQuotes (shown) + " Preset"), nullptr);
    }
}

// Reset with nothing to reset to changes nothing and says so by false; a preset without a uuid
// of its own is applied again by its place in the list.
TEST_F (EditorMenusWithoutUuids, RestoreLastPresetActsOnTheSelectedPresetOrNothing)
{
    // The processor is made anew below: ask the rig for its undo history each time.
    const auto undoSteps = [this] { return rig.processor->undoManager.getNumSteps(); };
    const auto expectNothingChanges = [&] (const char* when) {
        SCOPED_TRACE (when);
        setPlain (kSpeed, 6.0f);
        controller().updateModifiedState();
        const auto steps = undoSteps();
        const auto selected = controller().getSelectedPreset();
        bool restored = true;
        EXPECT_NO_THROW (restored = juce::restoreLastPreset (controller()));
        EXPECT_FALSE (restored);
        EXPECT_FLOAT_EQ (plain (kSpeed), 6.0f);
        EXPECT_EQ (undoSteps(), steps);
        EXPECT_EQ (controller().getSelectedPreset(), selected);
    };

    // Nothing recorded that a listed preset has, and the selected preset has a uuid of its own.
    selectAndModify ("Has One");
    rig.processor->pluginState.setLastPresetRecorded ("e0000000-0000-4000-8000-00000000dead");
    expectNothingChanges ("recorded uuid names no preset");
    rig.processor->pluginState.setLastPresetRecorded ({});
    expectNothingChanges ("nothing recorded");

    // Selected, not modified: nothing to do.
    ASSERT_TRUE (controller().selectPreset (indexOf ("No Identity"), true, true));
    EXPECT_FALSE (juce::restoreLastPreset (controller()));

    // A preset without a uuid, and the second of two sharing one (the record would find the first).
    for (const auto& [name, speed] : { std::pair<const char*, float> { "No Identity", 3.5f }, { "Twin B", 8.0f } })
    {
        SCOPED_TRACE (name);
        selectAndModify (name);
        const auto steps = undoSteps();
        EXPECT_TRUE (juce::restoreLastPreset (controller()));
        EXPECT_FLOAT_EQ (plain (kSpeed), speed);
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (controller().getSelectedPreset(), indexOf (name));
    }

    // No preset at all (the factory file missing, no user file).
    rig.home.userFile().deleteFile();
    rig.home.factoryFile().deleteFile();
    rig.processor = std::make_unique<KVLAudioProcessor>();
    ASSERT_TRUE (controller().getPresets().empty());
    expectNothingChanges ("no preset at all");
}

// A failure under a menu, toolbar or task-column action escapes nothing and is told in the
// browser's message line, the browser opened for it when it was not showing.
TEST_F (EditorMenusWithoutUuids, AFailingActionIsToldInTheBrowser)
{
    auto& e = open();
    // The controller failing while it selects (as it does when its files fail under it).
    struct Failing : KVLSignals::Trackable
    {
        bool armed = false;
        void fail (unsigned)
        {
            if (armed)
                throw juce::KVLPresetFileError ("the user preset file is locked by another program");
        }
    } failing;
    controller().presetSelected.connect (&failing, &Failing::fail);
    // The clipboard failing too (a system clipboard out of memory for the text): the actions
    // that reach no preset fail through it.
    struct FailingClipboard : RecordingClipboard
    {
        explicit FailingClipboard (const bool& a) : armed (a) {}
        void copyText (const juce::String& text) override
        {
            if (armed)
                throw std::runtime_error ("the clipboard could not be claimed");
            RecordingClipboard::copyText (text);
        }
        juce::String getText() override
        {
            if (armed)
                throw std::runtime_error ("the clipboard could not be claimed");
            return RecordingClipboard::getText();
        }
        const bool& armed;
    };
    e.clipboard = std::make_shared<FailingClipboard> (failing.armed);

    const juce::String error = "the user preset file is locked by another program";
    const juce::String clipboardError = "the clipboard could not be claimed";
    const struct
    {
        const char* action;
        std::function<void()> run;
        juce::String told;
    } rows[] = {
        { "menu: Reset to Preset", [&] { choose (itemId (Ctx::kResetToPreset, 0)); }, "The preset could not be applied: " + error },
        { "menu: Reset All", [&] { choose (itemId (Ctx::kResetAll, 0)); }, "The defaults could not be applied: " + error },
        { "toolbar: next preset", [&] { e.handleToolbarItem (KVTaskButtonId::nextPreset, 1); },
          "The preset could not be applied: " + error },
        { "toolbar: Option-click on Presets", [&] { e.handleToolbarOptionClick (KVTaskButtonId::presets); },
          "The preset could not be applied: " + error },
        { "toolbar: Command-click on the link", [&] { e.handleToolbarCommandClick (KVTaskButtonId::settingsURL); },
          "The preset link could not be copied: " + clipboardError },
        { "task column: Show Plugin Options", [&] { e.handleTaskButton (KVTaskButtonId::showPluginOptions, 1); },
          "The menu could not be opened: " + clipboardError },
    };
    for (const bool browserShowing : { false, true })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.action) + (browserShowing ? ", browser showing" : ", browser closed"));
            failing.armed = false;
            while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
                e.popModalState();
            // (Showing the browser reads the files again: the preset is selected after that.)
            if (browserShowing)
                e.handleToolbarItem (KVTaskButtonId::presets, 1);
            selectAndModify ("Has One");
            const auto stack = e.getModalStackSize();
            failing.armed = true;
            EXPECT_NO_THROW (row.run());
            failing.armed = false;
            EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
            EXPECT_TRUE (browser().isVisible());
            EXPECT_EQ (browser().getMessage(), row.told);
            EXPECT_EQ (e.getModalStackSize(), browserShowing ? stack : stack + 1);
            if (! browserShowing)
            {
                EXPECT_EQ (e.mainToolbar->item (KVTaskButtonId::presets).getState(), 1u) << "one click must close it";
            }
        }
    // The browser's close button (the toolbar's Presets) closes what telling opened.
    while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
        e.popModalState();
    EXPECT_EQ (e.mainToolbar->item (KVTaskButtonId::presets).getState(), 0u);
}

// A modal state owns the keys, however it was opened: the browser that tells of a refused
// Update, the form a menu item opens and the browser from the toolbar take the focus from the
// control the user had clicked (its ring must not show over them, the arrows must not move it),
// also when the window's focus leaves for the menu and comes back later (JUCE then gives it
// back to the component that last had it).
TEST_F (EditorMenusWithoutUuids, AModalStateTakesTheKeysFromTheClickedControl)
{
    namespace input = presetmodaltest;
    auto& e = open();
    ASSERT_TRUE (rig.waitForFrames (1));
    auto& amount = *e.controls.at (kAmount);
    const struct
    {
        const char* how;
        std::function<void()> run;
        KVLAudioProcessorEditor::KVLModalState state;
    } openings[] = {
        { "Update refused", [&] { choose (itemId (Ctx::kUpdatePreset, 0)); },
          KVLAudioProcessorEditor::ModalPresetBrowser },
        { "Create New Preset", [&] { choose (itemId (Ctx::kCreatePreset, 0)); },
          KVLAudioProcessorEditor::ModalPresetForm },
        { "toolbar", [&] { input::click (e, e.mainToolbar->item (KVTaskButtonId::presets)); },
          KVLAudioProcessorEditor::ModalPresetBrowser },
    };
    const auto inModal = [&] (juce::Component* c) {
        return c != nullptr && (e.presetView->isParentOf (c) || e.modalViewer->isParentOf (c));
    };
    const auto check = [&] (const auto& opening, bool focusLeft) {
        while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
            e.popModalState();
        selectAndModify ("No Identity");
        const auto selected = controller().getSelectedPreset();
        ASSERT_TRUE (selected.has_value() && *selected + 1 < controller().getPresets().size());
        input::click (e, amount);
        ASSERT_TRUE (amount.hasKeyboardFocus (false));
        auto* peer = e.getPeer();
        if (focusLeft)
            peer->handleFocusLoss(); // the menu's window takes the focus
        opening.run();
        ASSERT_EQ (e.getModalState(), opening.state);
        if (! focusLeft)
        {
            // At once: no key may reach Amount before the message loop runs.
            EXPECT_TRUE (inModal (input::focused()))
                << "focus on " << (input::focused() != nullptr ? typeid (*input::focused()).name() : "nothing");
        }
        // Showing the browser reads the files again and rebuilds its list on the message loop.
        ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return ! browser().isUpdatePending(); }, 5000));
        if (focusLeft)
            peer->handleFocusGain(); // the host gives the window the focus again
        // The focus moves on the message loop (JUCE tells of a focus change asynchronously).
        toolkittest::pumpMessagesUntil ([&] { return inModal (input::focused()); }, 3000);
        auto* focused = input::focused();
        EXPECT_TRUE (inModal (focused)) << "focus on " << (focused != nullptr ? typeid (*focused).name() : "nothing");
        EXPECT_FALSE (amount.hasKeyboardFocus (false));
        e.timerCallback();
        const auto ring = e.focusRingParent->getTarget();
        EXPECT_FALSE (ring != nullptr && ring->visible && ring->id == static_cast<int> (kAmount))
            << "Amount's ring shows";

        const float before = plain (kAmount);
        input::press (e, juce::KeyPress (juce::KeyPress::downKey));
        if (opening.state == KVLAudioProcessorEditor::ModalPresetBrowser)
            EXPECT_EQ (controller().getSelectedPreset(), *selected + 1) << "the list did not take the arrow";
        else
            EXPECT_EQ (plain (kAmount), before) << "the arrow moved Amount behind the form";
    };
    for (const auto& opening : openings)
        for (const bool focusLeft : { false, true })
        {
            SCOPED_TRACE (juce::String (opening.how) + (focusLeft ? ", the window's focus left and came back" : ""));
            check (opening, focusLeft);
        }
}

TEST_F (EditorMenus, SettingsItemsChangeThePreferencesAndTheWindow)
{
    auto& e = open();
    const auto settings = menuEntriesOf (e.buildSettingsMenu());
    std::vector<juce::String> titles;
    for (const auto& s : settings)
        titles.push_back (s.text);
    EXPECT_EQ (titles, (std::vector<juce::String> { "Advanced Pane", "Control Granularity", "Enable Dark Mode",
                                                     "Enable Hover Markers", "Enable Metering", "Enable Scroll Input",
                                                     "Enable Tooltips", "GPU Acceleration", "Keyboard Focus",
                                                     "Window Size" }));

    choose (itemId (Set::kAdvancedPane, 1));
    EXPECT_EQ (e.userPrefs.alwaysOpenAdvPane.get(), juce::KVLUserPrefs::OpenInNewInstances);
    choose (itemId (Set::kGranularity, 1));
    EXPECT_EQ (e.userPrefs.granularity.get(), juce::KVLUserPrefs::Coarse);
    EXPECT_EQ (e.controls[kSpeed]->granularity.load(), 1);
    choose (itemId (Set::kKeyboardFocus, 1));
    EXPECT_EQ (e.userPrefs.doubleClickKeyEntry.get(), juce::KVLUserPrefs::DoubleClick);
    EXPECT_FALSE (e.controls[kSpeed]->getMouseClickGrabsKeyboardFocus());
    choose (itemId (Set::kKeyboardFocus, 0));

    const int metering = e.userPrefs.metering.get();
    choose (itemId (Set::kMetering, 0));
    EXPECT_NE (static_cast<int> (e.userPrefs.metering.get()), metering);
    choose (itemId (Set::kScrollInput, 0));
    EXPECT_EQ (e.userPrefs.scrolling.get(), juce::KVLUserPrefs::ScrollingDisabled);
    EXPECT_FALSE (e.controls[kSpeed]->wheelEnabled.load());
    choose (itemId (Set::kScrollInput, 0));
    EXPECT_TRUE (e.controls[kSpeed]->wheelEnabled.load());
    choose (itemId (Set::kTooltips, 0));
    EXPECT_EQ (e.userPrefs.tooltips.get(), juce::KVLUserPrefs::TooltipsDisabled);
    EXPECT_FALSE (e.controls[kSpeed]->tooltipsEnabled.load());
    choose (itemId (Set::kHoverMarkers, 0));
    EXPECT_EQ (e.userPrefs.hoverMarkers.get(), juce::KVLUserPrefs::HoverMarkersDisabled);

    // Window sizes: 120 %, then 80 %.
    choose (itemId (Set::kWindowSize80 + 2, 0));
    EXPECT_EQ (e.getWidth(), juce::roundToInt (546 * 1.2));
    EXPECT_EQ (e.userPrefs.uiScale.get(), 120);
    choose (itemId (Set::kWindowSize80, 0));
    EXPECT_EQ (e.getWidth(), static_cast<int> (546 * 0.8f));
    EXPECT_EQ (e.userPrefs.uiScale.get(), 80);

    // Dark mode on Linux: the single item sets 1, then 0.
    const auto darkId = [&]
    {
        const auto s = menuEntriesOf (e.buildSettingsMenu());
        return findEntry (s, "Enable Dark Mode")->id;
    };
    choose (darkId());
    EXPECT_EQ (e.userPrefs.darkMode.get(), juce::KVLUserPrefs::DarkOn);
    EXPECT_EQ (e.currentTheme(), 1);
    choose (darkId());
    EXPECT_EQ (e.userPrefs.darkMode.get(), juce::KVLUserPrefs::DarkOff);

    // GPU acceleration: stored only, the open editor keeps its mode.
    choose (itemId (Set::kGPUAcceleration, 0));
    EXPECT_EQ (e.userPrefs.gpuAcceleration.get(), juce::KVLUserPrefs::Reduced);
    EXPECT_EQ (e.gpuAcceleration, 1);
    const auto settingsMenu = e.buildSettingsMenu();
    const auto settingsAfter = menuEntriesOf (settingsMenu);
    const auto gpu = menuEntriesOf (*findEntry (settingsAfter, "GPU Acceleration")->subMenu);
    EXPECT_NE (findEntry (gpu, "Reduced (Reopen to Update)"), nullptr);

    // The banner's Preferences item shows the same menu; choosing closes it and clears the item.
    e.handleToolbarItem (KVTaskButtonId::preferences, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    EXPECT_TRUE (e.menuShowing);
    ASSERT_TRUE (pressShownItem ("Enable Tooltips"));
    ASSERT_TRUE (waitForMenusClosed());
    EXPECT_EQ (e.userPrefs.tooltips.get(), juce::KVLUserPrefs::TooltipsEnabled);
    EXPECT_EQ (e.bannerToolbar->item (KVTaskButtonId::preferences).getState(), 0u);
}

TEST_F (EditorMenus, LanguageMenuSwitchesTheArtworkAndTexts)
{
    auto& e = open();
    const auto shoot = [&]
    {
        EXPECT_TRUE (rig.waitForFrames (12));
        e.requestFrameCapture();
        KVLAudioProcessorEditor::FrameCapture frame;
        EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e.takeFrameCapture (frame); }, 10000));
        return frame;
    };
    const auto differing = [] (const auto& a, const auto& b)
    {
        int n = 0;
        for (size_t i = 0; i + 3 < std::min (a.rgba.size(), b.rgba.size()); i += 4)
            n += std::abs (a.rgba[i] - b.rgba[i]) + std::abs (a.rgba[i + 1] - b.rgba[i + 1]) > 60 ? 1 : 0;
        return n;
    };
    const auto english = shoot();

    // Through the banner's Language item and the shown menu: Arabic (right to left).
    ASSERT_TRUE (rig.takeFocus());
    e.handleToolbarItem (KVTaskButtonId::language, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    const auto shown = shownItemTexts();
    EXPECT_EQ (shown.front(), "English");
    ASSERT_TRUE (pressShownItem (juce::KVLSettingsMenus::languageName (7)));
    ASSERT_TRUE (waitForMenusClosed());
    EXPECT_EQ (e.userPrefs.language.get(), juce::KVLLanguage::Arabic);
    EXPECT_EQ (e.resolveLanguage(), juce::KVLLanguage::Arabic);
    const auto ticked = menuEntriesOf (e.buildLanguageMenu());
    EXPECT_TRUE (findEntry (ticked, juce::KVLSettingsMenus::languageName (7))->ticked);
    EXPECT_FALSE (findEntry (ticked, "English")->ticked);
    const auto arabic = shoot();
    // The artwork's texts change (the translations come from the installed translation file;
    // without it the English labels still go).
    EXPECT_GT (differing (english, arabic), 200);

    // Japanese through the context menu's Language submenu id; a code not offered does nothing.
    choose (itemId (Set::kLanguage, 2));
    EXPECT_EQ (e.resolveLanguage(), juce::KVLLanguage::Japanese);
    EXPECT_GT (differing (english, shoot()), 200);
    choose (itemId (Set::kLanguage, 11)); // Hebrew is not offered
    EXPECT_EQ (e.userPrefs.language.get(), juce::KVLLanguage::Japanese);
    choose (itemId (Set::kLanguage, 0));
    EXPECT_LT (differing (english, shoot()), english.width * english.height / 100);
}

// ---------------------------------------------------------------------------
// MIDI learn

TEST_F (EditorMenus, MidiLearnFromTheMenuToALearnedControllerMovingItsParameter)
{
    auto& e = open();
    // The MIDI Learn menu from the banner: nothing mapped yet.
    e.handleToolbarItem (KVTaskButtonId::midiLearn, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    auto texts = shownItemTexts();
    EXPECT_NE (std::find (texts.begin(), texts.end(), juce::String ("Mapped (0) ")), texts.end());
    ASSERT_TRUE (pressShownItem (juce::String::fromUTF8 ("MIDI Learn\xe2\x80\xa6")));
    ASSERT_TRUE (waitForMenusClosed());

    EXPECT_TRUE (e.midiLearnActive);
    EXPECT_TRUE (rig.processor->midiLearnArmed.load());
    ASSERT_NE (e.midiLearnOverlay, nullptr);
    EXPECT_EQ (e.midiLearnOverlay->getParentComponent(), &e.rootLayer);
    EXPECT_EQ (e.rootLayer.getChildComponent (e.rootLayer.getNumChildComponents() - 1), e.midiLearnOverlay.get());
    EXPECT_EQ (e.midiLearnOverlay->getBounds(), e.rootLayer.getLocalBounds());
    EXPECT_FALSE (e.controls[kHQMode]->getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (e.controls[kAmount]->getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (e.controls[kAmount]->midiLearnActive);
    // Clicks fall through the overlay to the control beneath.
    EXPECT_EQ (e.getComponentAt (e.getLocalPoint (&e.rootLayer, centreOf (kAmount))), e.controls[kAmount].get());

    // Keyboard focus picks the target; HQ Mode never becomes one.
    e.controls[kHQMode]->grabKeyboardFocus();
    rig.pump (100);
    EXPECT_EQ (rig.processor->midiLearnTarget.load(), -1);
    e.controls[kAmount]->grabKeyboardFocus();
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.processor->midiLearnTarget.load() == int (kAmount); }, 20000));

    // Controller 7 on the audio thread is learned for Amount and moves it.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 10);
    processBlock (midi);
    EXPECT_FLOAT_EQ (param (kAmount).getValue(), 0.0f);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e.midiMapEditor->getMap().size() == 1; }, 20000));
    EXPECT_EQ (e.midiMapEditor->getMap().at ({ juce::KVLMidi::Controller, 7 }), static_cast<int> (kAmount));

    // Learn mode off: the overlay goes, the controller keeps driving Amount.
    choose (itemId (Ctx::kMidiLearnToggle, 0));
    EXPECT_FALSE (e.midiLearnActive);
    EXPECT_FALSE (rig.processor->midiLearnArmed.load());
    EXPECT_EQ (e.midiLearnOverlay, nullptr);
    EXPECT_TRUE (e.controls[kHQMode]->getMouseClickGrabsKeyboardFocus());
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 10);
    processBlock (midi);
    EXPECT_FLOAT_EQ (param (kAmount).getValue(), 1.0f);

    // The menu lists it.
    const auto learnMenu = e.buildMidiLearnMenu();
    const auto entries = menuEntriesOf (learnMenu);
    const auto* mapped = findEntry (entries, "Mapped (1) ");
    ASSERT_NE (mapped, nullptr);
    EXPECT_NE (findEntry (menuEntriesOf (*mapped->subMenu), "CC #7: Amount"), nullptr);
    EXPECT_NE (findEntry (entries, "Clear All"), nullptr);
}

TEST_F (EditorMenus, ClearingOneAndAllMappingsReachesStateAndAudioThread)
{
    auto& e = open();
    juce::KVLAudioProcessor::MidiMap map;
    map[{ juce::KVLMidi::Controller, 7 }] = static_cast<int> (kAmount);
    map[{ juce::KVLMidi::Note, 60 }] = 8;
    rig.processor->pluginState.setMidiMap (map);
    rig.processor->handMidiMapToAudioThread (map);
    rig.processor->midiMapChanged.emit();
    juce::MidiBuffer none;
    processBlock (none);
    ASSERT_EQ (rig.processor->audioMidiMap.size(), 2);
    ASSERT_EQ (e.midiMapEditor->getMap().size(), 2u);

    // One mapping, through the shown menu (Mapped submenu, then its entry).
    e.handleToolbarItem (KVTaskButtonId::midiLearn, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    ASSERT_TRUE (pressShownItem ("Mapped (2) "));
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return menuWindows().size() == 2; }, 20000));
    ASSERT_TRUE (pressShownItem ("CC #7: Amount"));
    ASSERT_TRUE (waitForMenusClosed());
    EXPECT_EQ (e.midiMapEditor->getMap().size(), 1u);
    EXPECT_EQ (rig.processor->pluginState.getMidiMap().size(), 1u);
    processBlock (none);
    EXPECT_EQ (rig.processor->audioMidiMap.size(), 1);
    EXPECT_EQ (rig.processor->audioMidiMap.find (juce::KVLMidi::Controller, 7), -1);
    EXPECT_EQ (rig.processor->audioMidiMap.find (juce::KVLMidi::Note, 60), 8);

    // All of them.
    e.handleToolbarItem (KVTaskButtonId::midiLearn, 1);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([] { return ! menuWindows().empty(); }, 20000));
    ASSERT_TRUE (pressShownItem ("Clear All"));
    ASSERT_TRUE (waitForMenusClosed());
    EXPECT_TRUE (e.midiMapEditor->getMap().empty());
    EXPECT_TRUE (rig.processor->pluginState.getMidiMap().empty());
    processBlock (none);
    EXPECT_EQ (rig.processor->audioMidiMap.size(), 0);
}

TEST_F (EditorMenus, EditorDeletedWithAMenuOpen)
{
    open();
    ASSERT_TRUE (rightClickControl (kSpeed));
    rig.close(); // the handler runs with no editor
    EXPECT_TRUE (menuWindows().empty());
    rig.pump (100);
}

// ---------------------------------------------------------------------------
// Goldens

TEST_F (EditorMenus, GoldenContextMenuOpenAndLearnOverlay)
{
    auto& e = open();
    const auto shoot = [&]
    {
        EXPECT_TRUE (rig.waitForFrames (12));
        e.requestFrameCapture();
        KVLAudioProcessorEditor::FrameCapture frame;
        EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e.takeFrameCapture (frame); }, 10000));
        toolkittest::Pixels pixels;
        pixels.width = frame.width;
        pixels.height = frame.height;
        pixels.rgba = frame.rgba;
        return pixels;
    };

    // The editor with the context menu of the Speed control over it: the window's frame with
    // the menu window's own drawing at its place.
    // The menu window is snapshot as soon as it shows (a busy machine may see it closed by
    // the time the editor's frame is read back).
    ASSERT_TRUE (rightClickControl (kSpeed));
    const auto windows = menuWindows();
    ASSERT_EQ (windows.size(), 1u);
    auto* w = windows[0];
    const auto image = w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
    const auto origin = w->getScreenPosition() - e.getScreenPosition();
    auto pixels = shoot();
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int px = origin.x + x, py = origin.y + y;
            if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height)
                continue;
            const auto c = bits.getPixelColour (x, y);
            auto* out = pixels.rgba.data() + (size_t (py) * size_t (pixels.width) + size_t (px)) * 4;
            const float a = c.getFloatAlpha();
            out[0] = static_cast<uint8_t> (c.getRed() * a + out[0] * (1.0f - a));
            out[1] = static_cast<uint8_t> (c.getGreen() * a + out[1] * (1.0f - a));
            out[2] = static_cast<uint8_t> (c.getBlue() * a + out[2] * (1.0f - a));
        }
    checkGolden (pixels, "context_menu_open");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitForMenusClosed());

    // MIDI learn mode: the pink frame along the window's edges.
    e.toggleMidiLearn();
    const auto overlay = shoot();
    const uint8_t* edge = overlay.at (1, overlay.height / 2);
    EXPECT_GT (edge[0], edge[1] + 40) << "no pink at the left edge";
    checkGolden (overlay, "editor_midi_learn_overlay");
    // The frame follows the window when the advanced pane opens.
    e.setAdvancedPaneOpen (true, false);
    EXPECT_EQ (e.midiLearnOverlay->getBounds(), e.rootLayer.getLocalBounds());
    EXPECT_EQ (e.midiLearnOverlay->getWidth(), 876);
}

// Actions that could not be done say so in the browser's message line: a refused paste (a value
// that is no finite number, a text far too long for a link), a copy the clipboard did not take,
// a link or the manual no browser took, a reset to a preset that is no longer listed.
TEST_F (EditorMenus, FailuresThatWereSwallowedAreTold)
{
    auto& e = open();
    auto& view = dynamic_cast<juce::KVLPresetView&> (*e.presetView);
    const juce::String base = juce::String (kProductPageURL) + "/" + kProductVersion;
    const juce::String refused = juce::KVLPresetLink::kRefusedLinkMessage;
    const juce::String copyFailed = "The preset link could not be copied: the clipboard did not take it.";
    const juce::String noBrowser =
        ": no web browser could be started (the system's link opener, xdg-open, is missing or failed).";
    const juce::String gone = "The preset could not be applied: it is not in the preset list.";
    KVLAudioProcessorEditor::PopupInfo onSpeed;
    onSpeed.parameter = static_cast<int> (kSpeed);
    const struct
    {
        const char* action;
        std::function<void()> arrange, run;
        juce::String told;
    } rows[] = {
        { "paste nan", [&] { clipboard->content = base + "?wfs=nan"; }, [&] { choose (itemId (Ctx::kPasteLink, 0)); },
          refused },
        { "paste 1e40", [&] { clipboard->content = base + "?a=20&wfs=1e40"; },
          [&] { choose (itemId (Ctx::kPasteLink, 0)); }, refused },
        { "paste 10 MB", [&] { clipboard->content = base + "?wfs=2" + juce::String::repeatedString ("&", 10 << 20); },
          [&] { choose (itemId (Ctx::kPasteLink, 0)); }, refused },
        { "menu copy", [&] { clipboard->failing = true; }, [&] { choose (itemId (Ctx::kCopyLink, 0)); }, copyFailed },
        { "command-click copy", [&] { clipboard->failing = true; },
          [&] { e.handleToolbarCommandClick (KVTaskButtonId::settingsURL); }, copyFailed },
        { "open link", [&] { opener->accept = false; }, [&] { e.handleToolbarItem (KVTaskButtonId::settingsURL, 1); },
          "The preset link could not be opened" + noBrowser },
        { "Read Manual", [&] { opener->accept = false; }, [&] { choose (itemId (Ctx::kReadManual, 0)); },
          "The manual could not be opened" + noBrowser },
        { "Show in Plugin Manual", [&] { opener->accept = false; },
          [&] { choose (itemId (Ctx::kShowInManual, 0), onSpeed); }, "The manual could not be opened" + noBrowser },
        { "toolbar Manual", [&] { opener->accept = false; }, [&] { e.handleToolbarItem (KVTaskButtonId::manual, 1); },
          "The manual could not be opened" + noBrowser },
        { "menu reset to a preset gone",
          [&] { rig.processor->pluginState.setLastPresetRecorded ("e0000000-0000-4000-8000-00000000dead"); },
          [&] { choose (itemId (Ctx::kResetToPreset, 0)); }, gone },
        { "Option-click reset to a preset gone",
          [&] { rig.processor->pluginState.setLastPresetRecorded ("e0000000-0000-4000-8000-00000000dead"); },
          [&] { e.handleToolbarOptionClick (KVTaskButtonId::presets); }, gone },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
            e.popModalState();
        setPlain (kSpeed, 6.0f);
        clipboard->failing = false;
        opener->accept = true;
        row.arrange();
        EXPECT_NO_THROW (row.run());
        EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
        EXPECT_TRUE (view.isVisible());
        EXPECT_EQ (view.getMessage(), row.told);
        EXPECT_FLOAT_EQ (plain (kSpeed), 6.0f) << "something was changed";
    }
    // Done, they say nothing.
    while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
        e.popModalState();
    clipboard->failing = false;
    opener->accept = true;
    clipboard->content = base + "?wfs=2";
    choose (itemId (Ctx::kPasteLink, 0));
    choose (itemId (Ctx::kCopyLink, 0));
    choose (itemId (Ctx::kReadManual, 0));
    EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalNone);
    EXPECT_FLOAT_EQ (plain (kSpeed), 2.0f);
}

// Reset All selects the default preset as one undo step: undoing it names the preset that was
// selected before in the toolbar again (and redoing, the default preset).
TEST_F (EditorMenus, UndoingResetAllNamesThePresetSelectedBefore)
{
    auto& e = open();
    auto& controller = *e.presetController;
    const auto& presets = controller.getPresets();
    const unsigned other = controller.getDefaultPresetIndex() == 1 ? 2u : 1u;
    const auto otherName = presets[other].name;
    const auto defaultName = presets[controller.getDefaultPresetIndex()].name;
    for (const bool modify : { false, true })
    {
        SCOPED_TRACE (modify ? "modified" : "as saved");
        ASSERT_TRUE (controller.selectPreset (other, true, true));
        if (modify)
        {
            setPlain (kAmount, 41.0f);
            controller.updateModifiedState();
        }
        rig.pump (50);
        ASSERT_EQ (e.mainToolbar->getShownName(), otherName);
        choose (itemId (Ctx::kResetAll, 0));
        rig.pump (50);
        EXPECT_EQ (e.mainToolbar->getShownName(), defaultName);
        e.handleToolbarItem (KVTaskButtonId::undo, 1);
        rig.pump (50);
        EXPECT_EQ (controller.getSelectedPreset(), std::optional<unsigned> (other));
        EXPECT_EQ (e.mainToolbar->getShownName(), otherName);
        e.handleToolbarItem (KVTaskButtonId::redo, 1);
        rig.pump (50);
        EXPECT_EQ (e.mainToolbar->getShownName(), defaultName);
    }
}

// The same for presets the record cannot name: without a uuid, and the second of two sharing one.
TEST_F (EditorMenusWithoutUuids, UndoingResetAllNamesThePresetSelectedBefore)
{
    auto& e = open();
    const auto defaultName = controller().getPresets()[controller().getDefaultPresetIndex()].name;
    for (const char* name : { "No Identity", "Twin B" })
    {
        SCOPED_TRACE (name);
        selectAndModify (name);
        rig.pump (50);
        choose (itemId (Ctx::kResetAll, 0));
        rig.pump (50);
        EXPECT_EQ (e.mainToolbar->getShownName(), defaultName);
        e.handleToolbarItem (KVTaskButtonId::undo, 1);
        rig.pump (50);
        EXPECT_EQ (controller().getSelectedPreset(), std::optional<unsigned> (indexOf (name)));
        EXPECT_EQ (e.mainToolbar->getShownName(), juce::String (name));
        EXPECT_FLOAT_EQ (plain (kSpeed), 6.0f);
        EXPECT_TRUE (controller().isModified());
        e.handleToolbarItem (KVTaskButtonId::redo, 1);
        rig.pump (50);
        EXPECT_EQ (e.mainToolbar->getShownName(), defaultName);
    }
}
