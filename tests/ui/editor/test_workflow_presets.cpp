// Preset workflows as a musician goes through them, on the assembled editor in a window of the
// virtual display while an audio thread plays a tone through the processor: parameters set,
// then a preset saved, updated, replaced and loaded again through the Presets button, the
// preset browser and its forms by synthetic mouse clicks and keys, with the user file and the
// parameters checked to agree at every step; and every context-menu item and browser action on
// a preset set that has a preset without a uuid, or no preset at all (the factory file
// missing), where nothing may throw out of the editor and nothing may be lost on disk.

#include "EditorLogicSupport.h"
#include "EditorTestSupport.h"
#include "tests/ui/presets/PresetModalTestSupport.h"

#include "framework/KVLPresetController.h"
#include "product/DVNParamValues.h"
#include "ui/editor/KVLContextMenu.h"
#include "ui/editor/KVLPresetLink.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/presets/KVLPresetView.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include <atomic>
#include <functional>
#include <optional>
#include <cmath>
#include <thread>

using namespace editortest;
using nlohmann::json;
namespace input = presetmodaltest;

namespace
{
constexpr unsigned kSpeed = 2, kNote = 3, kAmount = 6, kWetDry = 9, kColor = 11, kFlutter = 18, kNoiseGain = 19;

using Plain = std::array<float, kNumParameters>;

// A tone through the processor on a thread of its own, block after block, as a host plays.
class ToneThread
{
public:
    explicit ToneThread (juce::KVLAudioProcessor& p) : processor (p)
    {
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop.load())
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float s = 0.5f * static_cast<float> (std::sin (phase));
                    phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                processor.processBlock (buffer, midi);
                blocks.fetch_add (1);
                // About real time: the pace of a host, not a synchronisation.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }
    ~ToneThread()
    {
        stop.store (true);
        audio.join();
    }
    std::atomic<int> blocks { 0 };

private:
    juce::KVLAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread audio;
};

struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool enabled = false, inSubmenu = false;
};

// Every item of a menu with an id, submenus included.
void collectEntries (const juce::PopupMenu& menu, bool inSubmenu, std::vector<MenuEntry>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collectEntries (*item.subMenu, true, out);
        else if (item.itemID != 0 && ! item.isSeparator
                 && dynamic_cast<juce::KVLPopupMenu::Header*> (item.customComponent.get()) == nullptr)
            out.push_back ({ item.text, item.itemID, item.isEnabled, inSubmenu });
    }
}

// The open menu windows.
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

// Presses an item of an open menu window as a screen reader would.
bool pressShownItem (const juce::String& text)
{
    for (auto* w : menuWindows())
        for (auto* child : w->getChildren())
            if (auto* h = child->getAccessibilityHandler(); h != nullptr && h->getTitle() == text)
                return h->getActions().invoke (juce::AccessibilityActionType::press);
    return false;
}

struct PresetWorkflow : ::testing::Test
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

    // A processor made anew, as a host loads the plug-in with the preset files as they are now.
    void restartProcessor()
    {
        rig.close();
        rig.processor = std::make_unique<KVLAudioProcessor>();
        rig.processor->prepareToPlay (48000.0, 512);
    }
    KVLAudioProcessorEditor& open()
    {
        auto* e = rig.open();
        EXPECT_NE (e, nullptr);
        e->clipboard = clipboard;
        e->linkOpener = opener;
        EXPECT_TRUE (rig.waitForFrames (1));
        return *e;
    }
    KVLAudioProcessorEditor& editor() { return *rig.editor; }
    juce::KVLPresetController& controller() { return *rig.processor->presetController; }
    juce::KVLPresetView& browser() { return dynamic_cast<juce::KVLPresetView&> (*editor().presetView); }
    juce::KVLPresetModal* form() { return dynamic_cast<juce::KVLPresetModal*> (editor().modalViewer->getCurrentModal()); }

    Plain plains() { return juce::KVLPresetLink::collectPresetValues (*rig.processor); }
    void setPlain (unsigned i, float v)
    {
        rig.processor->parameters[i]->setValueNotifyingHost (paramValueTo0to1 (i, v));
    }

    // ---- Synthetic input through the window's peer ----
    void click (juce::Component& c) { input::click (editor(), c); }
    // A click with Alt held (the Option key): the GUI library takes the keys held from the
    // modifier state the window system last reported, the buttons from the event.
    void altClick (juce::Component& c)
    {
        struct HeldAlt
        {
            juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
            HeldAlt() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier); }
            ~HeldAlt() { juce::ModifierKeys::currentModifiers = before; }
        } held;
        auto& peer = *editor().getPeer();
        const auto p = editor().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto now = juce::Time::currentTimeMillis();
        peer.handleMouseEvent (mouse, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier),
                               0.0f, 0.0f, now);
        peer.handleMouseEvent (mouse, p, juce::ModifierKeys (juce::ModifierKeys::altModifier), 0.0f, 0.0f, now + 50);
    }
    void press (const juce::KeyPress& key) { input::press (editor(), key); }
    void type (const juce::String& text) { input::typeText (editor(), text); }

    bool waitFor (std::function<bool()> condition, int ms = 5000)
    {
        return toolkittest::pumpMessagesUntil (std::move (condition), ms);
    }

    // The Presets button shows the browser; its list takes the keys.
    void openBrowser()
    {
        ASSERT_EQ (editor().getModalState(), KVLAudioProcessorEditor::ModalNone);
        click (editor().mainToolbar->item (KVTaskButtonId::presets));
        ASSERT_TRUE (waitFor ([&] { return editor().getModalState() == KVLAudioProcessorEditor::ModalPresetBrowser; }))
            << "the Presets button did not show the browser";
        focusList();
    }
    void focusList()
    {
        ASSERT_TRUE (waitFor ([&] {
            auto list = browser().getList();
            if (list != nullptr && list->isShowing() && ! list->hasKeyboardFocus (true))
                list->grabKeyboardFocus();
            return list != nullptr && list->hasKeyboardFocus (true);
        })) << "the preset list never took the keyboard focus";
    }
    // The form of that kind once it is shown with the keyboard focus; null after a timeout.
    template <typename Form>
    Form* waitForForm()
    {
        Form* shown = nullptr;
        if (! waitFor ([&] { return (shown = dynamic_cast<Form*> (form())) != nullptr && shown->hasKeyboardFocus (true); }))
            return nullptr;
        return shown;
    }
    bool waitForBrowserAgain()
    {
        return waitFor ([&] { return editor().getModalState() == KVLAudioProcessorEditor::ModalPresetBrowser; });
    }
    // The browser row of the preset with that uuid (after the list was rebuilt).
    juce::KVLPresetElement* rowOf (const juce::String& uuid)
    {
        // A reload rebuilds the list on the message loop: take that rebuild first.
        browser().handleUpdateNowIfNeeded();
        const auto index = controller().findPresetIndex (uuid);
        auto list = browser().getList();
        if (! index || list == nullptr)
            return nullptr;
        for (auto& header : list->getHeaders())
            for (auto& row : header->getRows())
                if (row->getPresetIndex() == static_cast<int> (*index))
                    return row.get();
        return nullptr;
    }
    // Clicks the preset's row, opening its section first by a click on the section's title.
    void clickRow (const juce::String& uuid)
    {
        auto* row = rowOf (uuid);
        ASSERT_NE (row, nullptr) << "no row for " << uuid;
        if (! row->isVisible())
        {
            auto* header = row->getParentComponent();
            browser().getViewport().setViewPosition (0, header->getY());
            input::click (editor(), *header, { 60, 6 });
            ASSERT_TRUE (row->isVisible()) << "the section of " << uuid << " did not open";
        }
        browser().scrollToPreset (static_cast<unsigned> (row->getPresetIndex()));
        click (*row);
    }

    // The user file's entries named so.
    std::vector<json> userEntries (const std::string& name)
    {
        std::vector<json> found;
        const json doc = rig.home.userDocument();
        for (const auto& section : doc["LM3X"]["sections"])
            for (const auto& p : section["presets"])
                if (p.value ("name", "") == name)
                    found.push_back (p);
        return found;
    }
    // The entry holds every parameter's plain value as the parameters have it.
    void expectEntryHolds (const json& entry, const Plain& expected)
    {
        for (unsigned i = 0; i < kNumParameters; ++i)
            EXPECT_EQ (entry["values"][std::to_string (i)].get<double>(), static_cast<double> (expected[i]))
                << kParamSpecs[i].name << " in the file";
    }
    void expectParameters (const Plain& expected, const char* when)
    {
        const auto now = plains();
        for (unsigned i = 0; i < kNumParameters; ++i)
            EXPECT_EQ (now[i], expected[i]) << kParamSpecs[i].name << " moved " << when;
    }
};

// Everything the user file held before is still there, unchanged, and so is every other
// product's entry.
void expectNothingLost (const json& before, const json& after)
{
    ASSERT_TRUE (after.is_object());
    for (const auto& [member, value] : before.items())
    {
        if (member != "LM3X")
        {
            EXPECT_EQ (after[member], value) << member;
        }
    }
    std::vector<json> kept;
    for (const auto& section : after["LM3X"]["sections"])
        for (const auto& p : section["presets"])
            kept.push_back (p);
    for (const auto& section : before["LM3X"]["sections"])
        for (const auto& p : section["presets"])
            EXPECT_NE (std::find (kept.begin(), kept.end(), p), kept.end()) << "lost: " << p.dump();
}
} // namespace

// ---------------------------------------------------------------------------
// Edit, save, update, replace, load again

TEST_F (PresetWorkflow, SaveUpdateReplaceAndReloadKeepTheFileAndTheParametersInAgreement)
{
    open();
    std::optional<ToneThread> tone;
    tone.emplace (*rig.processor);

    // Values whose plain and normalised forms differ.
    for (const auto& [index, value] : std::vector<std::pair<unsigned, float>> {
             { kSpeed, 5.0f }, { kNote, 4.0f }, { kAmount, 30.0f }, { kWetDry, 100.0f }, { kColor, 60.0f },
             { kFlutter, 40.0f }, { kNoiseGain, -12.0f } })
        setPlain (index, value);
    rig.pump (50);
    const Plain edited = plains();
    ASSERT_EQ (edited[kSpeed], 5.0f);
    ASSERT_EQ (edited[kWetDry], 100.0f);

    // Save: the browser's "new preset" button, a name typed, Return.
    openBrowser();
    click (browser().getIconButton (0));
    {
        auto* save = waitForForm<juce::KVLPresetSaveModal>();
        ASSERT_NE (save, nullptr) << "no Save form";
        type ("Workflow");
        press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (waitForBrowserAgain()) << save->getErrorMessage();
    }
    auto entries = userEntries ("Workflow");
    ASSERT_EQ (entries.size(), 1u);
    expectEntryHolds (entries[0], edited);
    expectParameters (edited, "by saving");
    const juce::String uuid = entries[0]["uuid"].get<std::string>();
    EXPECT_FALSE (controller().isModified());

    // Update: other values, then "u" on the selected preset in the browser and the form's button.
    setPlain (kSpeed, 2.5f);
    setPlain (kWetDry, 40.0f);
    setPlain (kNoiseGain, -24.0f);
    rig.pump (50);
    const Plain updated = plains();
    focusList();
    press (juce::KeyPress ('u', {}, 'u'));
    {
        auto* update = waitForForm<juce::KVLPresetUpdateModal>();
        ASSERT_NE (update, nullptr) << "no Update form";
        click (*update->getSubmitButton());
        ASSERT_TRUE (waitForBrowserAgain()) << update->getErrorMessage();
    }
    entries = userEntries ("Workflow");
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0]["uuid"], uuid.toStdString());
    expectEntryHolds (entries[0], updated);
    expectParameters (updated, "by updating");

    // Replace: more values, "n" for a new preset under the same name, and the Replace form
    // that the taken name brings up.
    setPlain (kSpeed, 7.0f);
    setPlain (kColor, 25.0f);
    setPlain (kAmount, 80.0f);
    rig.pump (50);
    const Plain replaced = plains();
    focusList();
    press (juce::KeyPress ('n', {}, 'n'));
    {
        ASSERT_NE (waitForForm<juce::KVLPresetSaveModal>(), nullptr) << "no Save form";
        type ("Workflow");
        press (juce::KeyPress (juce::KeyPress::returnKey));
        auto* replace = waitForForm<juce::KVLPresetReplaceModal>();
        ASSERT_NE (replace, nullptr) << "no Replace form";
        click (*replace->getSubmitButton());
        ASSERT_TRUE (waitForBrowserAgain()) << replace->getErrorMessage();
    }
    entries = userEntries ("Workflow");
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0]["uuid"], uuid.toStdString());
    expectEntryHolds (entries[0], replaced);
    expectParameters (replaced, "by replacing");

    // Load again: a factory preset's row, then the saved preset's row, in the browser.
    const juce::String factory = [&] {
        for (const auto& p : controller().getPresets())
            if (p.source == juce::Factory)
                return p.uuid;
        return juce::String();
    }();
    clickRow (factory);
    ASSERT_TRUE (waitFor ([&] { return plains()[kSpeed] != replaced[kSpeed]; })) << "the factory preset was not applied";
    clickRow (uuid);
    ASSERT_TRUE (waitFor ([&] { return plains()[kSpeed] == replaced[kSpeed]; })) << "the saved preset was not applied";
    expectParameters (replaced, "by loading the saved preset");
    EXPECT_FALSE (controller().isModified());

    EXPECT_GT (tone->blocks.load(), 0);

    // And in a processor loaded anew, with the editor open again.
    tone.reset();
    restartProcessor();
    open();
    tone.emplace (*rig.processor);
    ASSERT_TRUE (controller().findPresetIndex (uuid).has_value());
    openBrowser();
    clickRow (uuid);
    ASSERT_TRUE (waitFor ([&] { return plains()[kSpeed] == replaced[kSpeed]; })) << "the saved preset was not applied";
    expectParameters (replaced, "in a new processor");
}

// ---------------------------------------------------------------------------
// Every action on presets the actions cannot name

namespace
{
// Drives every context-menu item and every browser action of the open editor, each one from
// the scenario (the selection and a modified parameter) set up anew: menu items such as "Reset
// All" select another preset. After each one nothing may have thrown. restored: the values the
// Option-click on Presets leaves, from the values before it.
void exerciseEveryAction (PresetWorkflow& t, const std::function<void()>& scenario,
                          const std::function<Plain (Plain)>& restored)
{
    auto& e = t.editor();
    const auto backToControls = [&] {
        juce::PopupMenu::dismissAllActiveMenus();
        t.waitFor ([&] { return menuWindows().empty(); });
        while (e.getModalState() != KVLAudioProcessorEditor::ModalNone)
            e.popModalState();
        if (e.midiLearnActive)
            e.toggleMidiLearn();
        t.rig.pump (20);
    };

    // Option-click on the Presets button: applies the selected preset again, when there is one.
    {
        SCOPED_TRACE ("Option-click on Presets");
        scenario();
        const Plain before = t.plains();
        const bool somethingToApply = juce::hasPresetToRestore (t.controller());
        EXPECT_NO_THROW (t.altClick (e.mainToolbar->item (KVTaskButtonId::presets)));
        t.rig.pump (20);
        if (somethingToApply)
        {
            EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalNone) << "taken for a plain click";
        }
        else
        {
            // Nothing to apply is said in the browser, which that opens.
            EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
            EXPECT_EQ (t.browser().getMessage(), "The preset could not be applied: it is not in the preset list.");
        }
        t.expectParameters (restored (before), "by an Option-click");
        backToControls();
    }

    // The context menu without a target, and on a control: the enabled items pressed in the
    // shown menu, the others (disabled ones, submenus) handed to the result handler.
    for (const bool onControl : { false, true })
    {
        const auto where = onControl ? e.rootLayer.getLocalPoint (e.controls.at (kSpeed).get(),
                                                                  e.controls.at (kSpeed)->getLocalBounds().getCentre())
                                     : juce::Point<int> (2, 2);
        std::vector<MenuEntry> entries;
        const auto built = e.buildContextMenu (where, onControl ? e.controls.at (kSpeed).get() : nullptr);
        collectEntries (built.first, false, entries);
        KVLAudioProcessorEditor::handleMenuResult (0, &e, built.second);
        ASSERT_FALSE (entries.empty());
        for (const auto& entry : entries)
        {
            SCOPED_TRACE ((onControl ? "Speed's menu: " : "menu: ") + entry.text);
            scenario();
            if (entry.enabled && ! entry.inSubmenu)
            {
                e.showContextMenu (where, onControl ? e.controls.at (kSpeed).get() : nullptr);
                ASSERT_TRUE (t.waitFor ([] { return ! menuWindows().empty(); }, 20000)) << "no menu";
                bool pressed = false;
                EXPECT_NO_THROW (pressed = pressShownItem (entry.text));
                EXPECT_TRUE (pressed) << "not shown";
                EXPECT_NO_THROW (t.waitFor ([&] { return menuWindows().empty() && ! e.menuShowing; }, 20000));
            }
            else
            {
                EXPECT_NO_THROW (KVLAudioProcessorEditor::handleMenuResult (entry.id, &e, built.second));
            }
            EXPECT_NO_THROW (t.rig.pump (20));
            backToControls();
        }
    }

    // The browser: every row, the arrow keys, every shortcut, the preset menu's items, the
    // icon buttons. Forms that open are left again.
    t.openBrowser();
    const auto atBrowser = [&] {
        juce::PopupMenu::dismissAllActiveMenus();
        t.waitFor ([&] { return menuWindows().empty(); });
        while (e.getModalState() == KVLAudioProcessorEditor::ModalPresetForm)
            e.popModalState();
        ASSERT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
        t.rig.pump (20);
        t.focusList();
    };
    std::vector<juce::String> uuids;
    for (const auto& p : t.controller().getPresets())
        uuids.push_back (p.uuid);
    for (const auto& uuid : uuids)
    {
        SCOPED_TRACE ("row " + uuid);
        scenario();
        EXPECT_NO_THROW (t.clickRow (uuid));
        atBrowser();
    }
    for (const auto& key : { juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress (juce::KeyPress::downKey),
                             juce::KeyPress ('e', {}, 'e'), juce::KeyPress ('u', {}, 'u'),
                             juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress ('f', {}, 'f'),
                             juce::KeyPress ('n', {}, 'n') })
    {
        SCOPED_TRACE ("key " + key.getTextDescription());
        scenario();
        t.focusList();
        EXPECT_NO_THROW (t.press (key));
        EXPECT_NO_THROW (t.rig.pump (20));
        atBrowser();
    }
    for (const auto* text : { "Make Default", "Edit", "Update", "Delete" })
    {
        SCOPED_TRACE (juce::String ("preset menu: ") + text);
        scenario();
        EXPECT_NO_THROW (t.click (t.browser().getIconButton (1)));
        if (t.waitFor ([] { return ! menuWindows().empty(); }, 1000))
        {
            EXPECT_NO_THROW (pressShownItem (text));
        }
        EXPECT_NO_THROW (t.rig.pump (20));
        atBrowser();
    }
    {
        SCOPED_TRACE ("new preset button");
        scenario();
        EXPECT_NO_THROW (t.click (t.browser().getIconButton (0)));
        EXPECT_NO_THROW (t.rig.pump (20));
        atBrowser();
    }
    {
        SCOPED_TRACE ("close button");
        EXPECT_NO_THROW (t.click (t.browser().getIconButton (2)));
        EXPECT_TRUE (t.waitFor ([&] { return e.getModalState() == KVLAudioProcessorEditor::ModalNone; }));
    }
    // And the Option-click once more, now that every action has run.
    scenario();
    EXPECT_NO_THROW (t.altClick (e.mainToolbar->item (KVTaskButtonId::presets)));
    t.rig.pump (20);
}
} // namespace

TEST_F (PresetWorkflow, EveryActionWithAPresetWithoutUuidSelectedThrowsNothingAndLosesNothing)
{
    // A user file an older version or a hand wrote: a preset without "uuid", another with one,
    // and another product's entry.
    rig.home.writeUser (R"({"AB1C": {"favorite": "theirs", "sections": [{"presets": [{"name": "Theirs", "uuid": "theirs"}]}]},
        "LM3X": {"sections": [{"section": "User", "presets": [
            {"name": "No Identity", "note": "hand-written", "values": {"2": 3.5, "6": 44.0, "9": 70.0}},
            {"name": "Has One", "note": "", "uuid": "c0000000-0000-4000-8000-000000000001", "values": {"2": 1.5}}]}]}})");
    restartProcessor();
    auto& e = open();
    ToneThread tone (*rig.processor);
    const json before = rig.home.userDocument();

    // The user selects it in the browser, then changes a parameter.
    openBrowser();
    const auto noIdentity = [&] {
        for (unsigned i = 0; i < controller().getPresets().size(); ++i)
            if (controller().getPresets()[i].name == "No Identity")
                return std::optional<unsigned> (i);
        return std::optional<unsigned>();
    };
    ASSERT_TRUE (noIdentity().has_value());
    ASSERT_TRUE (controller().getPresets()[*noIdentity()].uuid.isEmpty());
    clickRow ({});
    ASSERT_TRUE (waitFor ([&] { return controller().getSelectedPreset() == noIdentity(); }));
    EXPECT_EQ (plains()[kSpeed], 3.5f);
    click (browser().getIconButton (2));
    ASSERT_TRUE (waitFor ([&] { return e.getModalState() == KVLAudioProcessorEditor::ModalNone; }));

    const auto scenario = [&] {
        if (const auto index = noIdentity())
            controller().selectPreset (*index, false, true);
        setPlain (kSpeed, plains()[kSpeed] == 6.0f ? 6.5f : 6.0f);
        controller().updateModifiedState();
        EXPECT_TRUE (controller().isModified());
        EXPECT_EQ (controller().getLastPresetName(), "");
    };
    // The Option-click applies the selected preset's values again (it has only a few).
    exerciseEveryAction (*this, scenario, [] (Plain p) {
        p[kSpeed] = 3.5f;
        return p;
    });
    expectNothingLost (before, rig.home.userDocument());
}

TEST_F (PresetWorkflow, EveryActionWithNoPresetsAtAllThrowsNothingAndLosesNothing)
{
    // The factory file is missing (a damaged installation) and the user has saved nothing.
    rig.home.factoryFile().deleteFile();
    restartProcessor();
    ASSERT_TRUE (controller().getPresets().empty());
    open();
    ToneThread tone (*rig.processor);

    exerciseEveryAction (*this, [&] { setPlain (kSpeed, plains()[kSpeed] == 6.0f ? 6.5f : 6.0f); },
                         [] (Plain p) { return p; });
    // Nothing was there to lose; the only file written is a preset the user saved on purpose
    // (none here: every form was left unsubmitted) or a default preset mark.
    if (rig.home.userFile().existsAsFile())
    {
        EXPECT_NO_THROW (rig.home.userDocument());
    }
}

// The browser asks for its forms from its key and mouse handlers: a form that cannot be made
// (the controller or its files failing) leaves the browser showing, and nothing escapes.
TEST_F (PresetWorkflow, AFormThatCannotBeMadeLeavesTheBrowserShowing)
{
    KVLAudioProcessorEditor::PresetUIFactory factory;
    int asked = 0;
    factory.makePresetForm = [&asked] (KVLAudioProcessorEditor&, const KVLAudioProcessorEditor::ModalSettings&)
        -> std::shared_ptr<juce::Component> {
        ++asked;
        throw juce::KVLPresetFileError ("Cannot read the preset file");
    };
    KVLAudioProcessorEditor::setPresetUIFactory (factory);
    struct Reset
    {
        ~Reset() { KVLAudioProcessorEditor::setPresetUIFactory ({}); }
    } reset;

    auto& e = open();
    const juce::String told = "The preset form could not be opened: Cannot read the preset file";
    openBrowser();
    EXPECT_NO_THROW (press (juce::KeyPress ('n', {}, 'n')));
    EXPECT_EQ (browser().getMessage(), told);
    EXPECT_NO_THROW (click (browser().getIconButton (0)));
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (e.getModalStackSize(), 1u);
    EXPECT_EQ (browser().getMessage(), told);

    // Asked for from the context menu, with the browser closed: the browser opens to say it.
    click (browser().getIconButton (2));
    ASSERT_TRUE (waitFor ([&] { return e.getModalState() == KVLAudioProcessorEditor::ModalNone; }));
    EXPECT_NO_THROW (KVLAudioProcessorEditor::handleMenuResult (
        juce::KVLSettingsMenus::itemId (juce::KVLContextMenu::kCreatePreset, 0), &e, {}));
    EXPECT_EQ (asked, 3);
    EXPECT_EQ (e.getModalState(), KVLAudioProcessorEditor::ModalPresetBrowser);
    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (browser().getMessage(), told);
    click (e.mainToolbar->item (KVTaskButtonId::presets));
    EXPECT_TRUE (waitFor ([&] { return e.getModalState() == KVLAudioProcessorEditor::ModalNone; }))
        << "one click on Presets closes the browser telling opened";
}
