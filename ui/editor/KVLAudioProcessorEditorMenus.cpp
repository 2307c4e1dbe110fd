// The editor's menus and what they do: the context menu (its target found from the click),
// the banner's Preferences, Language, Diagnostics and MIDI Learn menus, the one result handler
// for all of them, the preset-link items, MIDI learn mode with its overlay and the clearing of
// MIDI mappings, the parameter lock toggle and the reset of everything. The menus themselves
// are built by KVLContextMenu, KVLSettingsMenus, KVLMidiLearnMenu and KVLDiagnosticPopup; this
// file gathers what they show from the editor and carries out what was chosen.
//
// Message thread only.

#include "ui/editor/KVLAudioProcessorEditor.h"

#include "framework/KVLPresetController.h"
#include "framework/KVLUnitText.h"
#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"
#include "product/ProductLayout.h"
#include "product/ProductTables.h"
#include "ui/editor/KVLContextMenu.h"
#include "ui/editor/KVLDiagnosticPopup.h"
#include "ui/editor/KVLPresetLink.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/presets/KVLPresetShared.h"
#include "ui/toolkit/KVLLabelledComponents.h"
#include "ui/toolkit/KVLTextEditor.h"

#include <cmath>

namespace juce
{
namespace
{
namespace menus = KVLSettingsMenus;

// The preferences' own titles and value labels.
struct PreferenceTexts final : menus::PreferenceTexts
{
    // Borrows the preferences, so this object must not outlive them. An id is the numeric value of
    // a Prefs entry and must be a key of prefMap, since at() throws for one that is missing.
    explicit PreferenceTexts (const KVLUserPrefs& p) : prefs (p) {}
    String getTitle (int id) const override
    {
        return String::fromUTF8 (prefs.prefMap.at (static_cast<KVLUserPrefs::Prefs> (id))->getTitle().c_str());
    }
    String getValueLabel (int id, int value) const override
    {
        return String::fromUTF8 (prefs.prefMap.at (static_cast<KVLUserPrefs::Prefs> (id))->getValueLabel (value).c_str());
    }
    const KVLUserPrefs& prefs;
};

// Keeps the learn overlay on the content's bounds whatever changes them (a window resize, the
// advanced pane opening).
struct ContentFollower final : ComponentListener
{
    explicit ContentFollower (KVLAudioProcessorEditor& e) : editor (e) {}
    // Moves and resizes are treated alike. Outside learn mode the call does nothing, because there
    // is no overlay to lay out.
    void componentMovedOrResized (Component&, bool, bool) override { editor.layoutMidiLearnOverlay(); }
    KVLAudioProcessorEditor& editor;
};

// Window scales in percent, indexed by menu action minus 18: action 18 gives 80, action 20 gives
// 120 and action 22 gives 200. Adding or reordering a size means changing the case labels in
// runMenuResult and the menu's ids with it.
constexpr int kWindowSizes[] = { 80, 100, 120, 140, 200 };
} // namespace

// Has to run before any menu is built or any link is opened or copied: those methods use
// clipboard, linkOpener and midiMapEditor without checking them for null.
void KVLAudioProcessorEditor::initMenus()
{
    clipboard = KVLClipboard::system();
    linkOpener = KVLLinkOpener::system();
    midiMapEditor = std::make_unique<KVLMidiMapEditor> (processor);
    // A new editor starts outside learn mode; the processor must not go on learning unseen.
    processor.midiLearnArmed.store (false);
    // JUCE keeps only a raw pointer to a listener, so the follower must be taken off rootLayer
    // before contentFollower is destroyed or replaced.
    contentFollower = std::make_unique<ContentFollower> (*this);
    rootLayer.addComponentListener (contentFollower.get());
}

// ---------------------------------------------------------------------------
// Showing menus

std::pair<PopupMenu, KVLAudioProcessorEditor::PopupInfo> KVLAudioProcessorEditor::buildContextMenu (Point<int> position,
                                                                                                 Component* clicked)
{
    // Collects what the menu needs to know in three parts: the state of the main items, the
    // submenus, and the PopupInfo that tells the result handler later what was clicked. Nothing is
    // shown here.
    KVLContextMenu::State state;
    state.clipboardText = clipboard->getText();

    // The target: the topmost showing control under the point (the control order walked
    // backwards), else a parameter's extra hit area.
    int target = -1;
    // With no clicked component there is no coordinate space to convert from, so the walk is
    // skipped and only the HUD rows below can supply a target.
    if (clicked != nullptr)
        for (auto it = kControlOrder.rbegin(); it != kControlOrder.rend(); ++it)
        {
            const auto& control = controls.at (static_cast<size_t> (*it));
            if (control == nullptr || ! control->isShowing())
                continue;
            // The position is relative to the clicked component, which may be a different one from
            // the control tested. The bounds are half open: a control 40 wide accepts x from 0 to
            // 39, so neighbours that touch never both match.
            const auto p = control->getLocalPoint (clicked, position);
            if (p.x >= 0 && p.y >= 0 && p.x < control->getWidth() && p.y < control->getHeight())
            {
                target = *it;
                break;
            }
        }
    if (target < 0)
        for (const auto& row : kHUDDescription.rows)
        {
            // Rows are tested only when no control matched, and the position is compared with
            // their bounds as it stands, without conversion. The right and bottom edges are
            // excluded: a row at x 10 with width 50 takes 10 up to, but not including, 60.
            const auto x = static_cast<float> (position.x), y = static_cast<float> (position.y);
            const auto& r = row.bounds;
            if (x >= r.getX() && y >= r.getY() && x < r.getX() + r.getWidth() && y < r.getY() + r.getHeight())
            {
                target = row.parameter;
                break;
            }
        }

    // Parameter 0 is a valid target, so the test is against zero inclusive and -1 stands for no
    // target.
    if (target >= 0)
    {
        KVLContextMenu::Target t;
        t.header = String::fromUTF8 (kParamSpecs.at (static_cast<size_t> (target)).name);
        const auto& control = controls.at (static_cast<size_t> (target));
        // A parameter without a control counts as enabled, but the next line offers it no lock.
        t.controlEnabled = control == nullptr || control->isEnabled();
        // These conditions go with the refusals in toggleParameterLock: parameter 0 and a control
        // overridden by the host cannot be locked. Keep the two in step, or the menu offers an
        // item that does nothing.
        t.offersLock = target != 0 && control != nullptr && ! control->overriddenByHost.load();
        t.locked = readParameterLockStates().at (static_cast<size_t> (target));
        state.target = t;
    }

    // The preset the main toolbar names (a preset without a uuid records none).
    state.presetName = selectedPresetName (*presetController);
    state.presetModified = presetController->isModified();
    const auto selected = presetController->getSelectedPreset();
    const auto& presets = presetController->getPresets();
    // The selection is optional and may lie past the end of the list, so both are checked before
    // indexing. Without a usable selection the preset counts as not a factory one.
    state.factoryPresetSelected = selected.has_value() && *selected < presets.size()
                                  && presets[*selected].source != User;
    state.offerLanguages = kSupportedLanguages.size() > 1;

    KVLContextMenu::Submenus submenus;
    // Only a click away from any parameter gets the general submenus. For a parameter they stay
    // empty, which also saves collecting the diagnostics and the MIDI map.
    if (target < 0)
    {
        submenus.language = buildLanguageMenu();
        submenus.settings = buildSettingsMenu();
        submenus.diagnostics = getDiagnosticsMenu();
        submenus.midiLearn = buildMidiLearnMenu();
    }
    PopupInfo info;
    // A null click, or a component of another class, gives null here, and the result handler then
    // has no interaction to reset.
    info.component = dynamic_cast<KVLComponent*> (clicked);
    // Left unset when nothing was hit, so that the handler's linkedParameters returns an empty
    // list instead of acting on parameter 0.
    if (target >= 0)
        info.parameter = target;
    return { KVLContextMenu::build (state, std::move (submenus)), info };
}

void KVLAudioProcessorEditor::showContextMenu (Point<int> position, Component* clicked)
{
    // The target and every state shown are fixed at this moment; changes made while the menu is
    // open do not reach it.
    auto [menu, info] = buildContextMenu (position, clicked);

    PopupMenu::dismissAllActiveMenus();
    menuShowing = true;
    // The position is taken as relative to rootLayer. The target area built from it has no size,
    // so the menu is placed at the point itself and not beside a component.
    const auto screen = rootLayer.localPointToGlobal (position);
    const auto options = PopupMenu::Options()
                             .withTargetComponent (&rootLayer)
                             .withTargetScreenArea ({ screen.x, screen.y, 0, 0 })
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (22)
                             .withMinimumWidth (30);
    // forComponent watches the editor and passes null if it has been deleted by the time the menu
    // closes, which is why the handler is static and tests its editor argument. The info is copied
    // into the callback.
    menu.showMenuAsync (options, ModalCallbackFunction::forComponent (handleMenuResult, this, info));
}

void KVLAudioProcessorEditor::showMenuAsync (Point<int> position, const PopupMenu& shown)
{
    PopupMenu::dismissAllActiveMenus();
    menuShowing = true;
    const auto screen = rootLayer.localPointToGlobal (position);
    const auto options = PopupMenu::Options()
                             .withTargetComponent (&rootLayer)
                             .withTargetScreenArea ({ screen.x, screen.y, 0, 0 })
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (22);
    // PopupMenu's showMenuAsync is not const, so the menu passed in is copied first.
    PopupMenu menu (shown);
    // The empty PopupInfo means that no component is reset and that items acting on a parameter
    // find none.
    menu.showMenuAsync (options, ModalCallbackFunction::forComponent (handleMenuResult, this, PopupInfo {}));
}

// ---------------------------------------------------------------------------
// The result handler

namespace
{
// What the user is told could not be done when a menu item fails.
const char* menuItemFailure (int result) noexcept
{
    // Only the action part of the id matters here; the value is dropped. Settings, window sizes
    // and unknown ids share the default text.
    switch (menus::decodeItemId (result).first)
    {
        case KVLContextMenu::kCopyLink: return "The preset link could not be copied";
        case KVLContextMenu::kPasteLink: return "The preset link could not be pasted";
        case KVLContextMenu::kResetAll: return "The defaults could not be applied";
        case KVLContextMenu::kResetToPreset: return "The preset could not be applied";
        case KVLContextMenu::kCreatePreset:
        case KVLContextMenu::kUpdatePreset: return "The preset form could not be opened";
        case KVLContextMenu::kFactoryReset: return "The factory default could not be applied";
        case KVLContextMenu::kLockToggle: return "The parameter lock could not be changed";
        case KVLContextMenu::kShowInManual:
        case KVLContextMenu::kReadManual: return "The manual could not be opened";
        case KVLContextMenu::kMidiLearnToggle: return "MIDI learn could not be switched";
        default: return "The setting could not be changed";
    }
}
} // namespace

void KVLAudioProcessorEditor::handleMenuResult (int result, KVLAudioProcessorEditor* editor, PopupInfo info)
{
    // The failure text depends on the result alone, so it can be chosen even when the editor is
    // gone. The lambda refers to this call's arguments and must therefore run before the call
    // returns.
    runGuarded (editor, menuItemFailure (result), [&] { runMenuResult (result, editor, info); });
}

void KVLAudioProcessorEditor::runMenuResult (int result, KVLAudioProcessorEditor* editor, const PopupInfo& info)
{
    if (editor == nullptr)
        return;
    // The clean-up from here to the result test runs for each closed menu, whether or not an item
    // was chosen. Moving the test above it would leave menuShowing set after a menu was dismissed.
    auto& e = *editor;
    // The diagnostics popup switched the load statistics on; they run only while it shows.
    for (auto& usage : { e.processor.audioCpuUsage, e.processor.renderCpuUsage })
        if (usage != nullptr)
        {
            // Switching off comes before the load is overwritten with -1, so the last reading does
            // not stay behind as if it were current.
            usage->enabled.store (false);
            usage->load.store (-1.0f);
        }
    e.menuShowing = false;
    if (e.bannerToolbar != nullptr)
        e.bannerToolbar->clearActiveItems();
    if (info.component != nullptr)
        info.component->resetInteraction();
    // JUCE reports 0 when a menu closes without a choice.
    if (result <= 0)
        return;

    // One item id carries both an action and a value, such as the language or the granularity
    // picked. Toggles ignore the value and work from the stored preference.
    const auto [action, value] = menus::decodeItemId (result);
    if (action < 1 || action > 29)
        return;

    // Takes the default from the parameter's spec and converts it to the 0 to 1 range that JUCE
    // parameters use. setValue alone tells no listener, so the message is sent separately.
    const auto factoryReset = [&e] (int index)
    {
        auto* parameter = e.processor.parameters.at (static_cast<size_t> (index));
        const float normalised = paramValueTo0to1 (static_cast<unsigned> (index),
                                                   kParamSpecs.at (static_cast<size_t> (index)).defaultValue);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    };
    // A meter element takes precedence over a parameter. If the element has no parameter the list
    // is empty; it does not fall back to info.parameter. The list holds one index at most.
    const auto linkedParameters = [&info]
    {
        std::vector<int> list;
        if (info.element.isValid())
        {
            const auto& spec = kMeterSpecs.at (info.element.get());
            if (spec.hasParameter)
                list.push_back (spec.parameter);
        }
        else if (info.parameter.isValid())
            list.push_back (info.parameter.get());
        return list;
    };

    switch (action)
    {
        case KVLContextMenu::kCopyLink: e.copyPresetLink(); break;
        case KVLContextMenu::kPasteLink: e.pastePresetLink(); break;
        case KVLContextMenu::kResetAll: e.resetAllToDefaults(); break;
        case KVLContextMenu::kResetToPreset: e.restoreSelectedPreset(); break;
        case KVLContextMenu::kCreatePreset:
            // The form is opened with settings 0 to create a preset and with settings 1, plus a
            // uuid, to update one.
            e.setModalState (ModalPresetForm, true, KVLModalViewer::makeModalSettings (0));
            break;
        case KVLContextMenu::kUpdatePreset:
        {
            // The form finds its preset by uuid: a selected preset without one of its own cannot
            // be named to it (the browser refuses it the same way).
            const auto& controller = *e.presetController;
            const auto selected = controller.getSelectedPreset();
            // The last preset's uuid is the fallback for when nothing valid is selected; a valid
            // selection replaces it further down.
            String uuid = controller.getLastPresetUuid();
            if (selected && *selected < controller.getPresets().size())
            {
                if (! controller.hasUuidOfItsOwn (*selected))
                {
                    e.tellUser (withoutIdentityText (controller.getPresets()[*selected].name, "changed",
                                                     " Save it as a new preset instead."));
                    break;
                }
                uuid = controller.getPresets()[*selected].uuid;
            }
            auto settings = KVLModalViewer::makeModalSettings (1);
            // Slot 3 of the settings carries the uuid to the form, so it has to be filled before
            // the modal state is set.
            settings.values[3] = var (uuid);
            e.setModalState (ModalPresetForm, true, settings);
            break;
        }
        case KVLContextMenu::kFactoryReset:
            for (const int index : linkedParameters())
                factoryReset (index);
            // No undo step: the host hears of it directly.
            e.processor.reportStateChangeToHost();
            break;
        case KVLContextMenu::kShowInManual:
        {
            // The key becomes the fragment of the manual's address, again with the meter element
            // ahead of the parameter. If neither is set, the key stays empty and nothing is
            // opened.
            String key;
            if (info.element.isValid())
                key = String::fromUTF8 (kMeterSpecs.at (info.element.get()).key);
            else if (info.parameter.isValid())
                key = String::fromUTF8 (kParamSpecs.at (static_cast<size_t> (info.parameter.get())).key);
            if (key.isNotEmpty())
                e.openLink (URL (String (kManualURL) + "#" + key), "The manual could not be opened");
            break;
        }
        case menus::kAdvancedPane:
            e.userPrefs.alwaysOpenAdvPane.setValue (value != 0 ? KVLUserPrefs::OpenInNewInstances
                                                               : KVLUserPrefs::ClosedInNewInstances);
            break;
        case menus::kKeyboardFocus: e.setKeyboardFocusMode (value); break;
        case menus::kMetering:
        {
            // The new state is the opposite of the stored one and has to be worked out before
            // setValue: a stored 0 gives true and so MeteringEnabled, any other value gives
            // MeteringDisabled. The scrolling, tooltip and hover marker items work the same way.
            const bool on = e.userPrefs.metering.get() == 0;
            e.userPrefs.metering.setValue (on ? KVLUserPrefs::MeteringEnabled : KVLUserPrefs::MeteringDisabled);
            e.sketchHost.setMeteringEnabled (on);
            break;
        }
        case menus::kScrollInput:
        {
            const bool on = e.userPrefs.scrolling.get() == 0;
            e.userPrefs.scrolling.setValue (on ? KVLUserPrefs::ScrollingEnabled : KVLUserPrefs::ScrollingDisabled);
            for (auto& c : e.controls)
                if (c != nullptr)
                {
                    const int kind = c->getSpec().controlKind;
                    // Only control kinds 0, 6 and 13 take the wheel. The others are set to false
                    // even when scrolling is switched on.
                    c->wheelEnabled.store (on && (kind == 0 || kind == 6 || kind == 13));
                }
            break;
        }
        case menus::kTooltips:
        {
            // Each component keeps its own tooltip flag, so the new state is handed to all the
            // holders below. A new kind of component with tooltips has to be added here too, or it
            // keeps its old setting until something else updates it.
            const bool on = e.userPrefs.tooltips.get() == 0;
            e.userPrefs.tooltips.setValue (on ? KVLUserPrefs::TooltipsEnabled : KVLUserPrefs::TooltipsDisabled);
            for (auto& c : e.controls)
                if (c != nullptr)
                    c->tooltipsEnabled.store (on);
            if (e.hudControl != nullptr)
                for (auto& button : e.hudControl->getButtons())
                    button->setTooltipsEnabled (on);
            // The casts bring two different toolbar types to their common base, so that one loop
            // can serve both.
            for (KVLToolbar* toolbar : { static_cast<KVLToolbar*> (e.mainToolbar.get()),
                                         static_cast<KVLToolbar*> (e.bannerToolbar.get()) })
                if (toolbar != nullptr)
                    for (auto& [id, item] : toolbar->getItems())
                        item->setTooltipsEnabled (on);
            if (e.taskButtons != nullptr)
                for (auto& [id, item] : e.taskButtons->getItems())
                    item->setTooltipsEnabled (on);
            e.modalViewer->getDismissButton().setTooltipsEnabled (on);
            break;
        }
        case menus::kGranularity: e.setGranularity (value); break;
        case menus::kHoverMarkers:
        {
            const bool on = e.userPrefs.hoverMarkers.get() == 0;
            e.userPrefs.hoverMarkers.setValue (on ? KVLUserPrefs::HoverMarkersEnabled : KVLUserPrefs::HoverMarkersDisabled);
            // setLanguage takes the language, the theme and the marker flag together, so the
            // current language and theme are looked up again just to pass the new flag along.
            const auto language = e.resolveLanguage();
            const int theme = e.currentTheme();
            for (auto& c : e.controls)
                if (c != nullptr)
                    c->setLanguage (language, theme, on);
            break;
        }
        case 18: case 19: case 20: case 21: case 22:
            e.setWindowScalePercent (static_cast<float> (kWindowSizes[action - 18]));
            break;
        case menus::kLanguage:
            // The value is checked against the supported list before it is cast to the enum; one
            // that is not listed changes nothing.
            if (std::find (kSupportedLanguages.begin(), kSupportedLanguages.end(), value) != kSupportedLanguages.end())
                e.setLanguage (static_cast<KVLLanguage::Language> (value));
            break;
        case KVLContextMenu::kLockToggle:
            for (const int index : linkedParameters())
                e.toggleParameterLock (static_cast<unsigned> (index));
            break;
        case menus::kDarkMode: e.setDarkMode (value); break;
        case KVLContextMenu::kReadManual:
            e.openLink (URL (String (kManualURL)), "The manual could not be opened");
            break;
        case menus::kGPUAcceleration:
            // Only the preference is stored. The gpuAcceleration value of this open editor is left
            // as it is, and buildSettingsMenu hands both to the menu.
            e.userPrefs.gpuAcceleration.setValue (value != 0 ? KVLUserPrefs::Enabled : KVLUserPrefs::Reduced);
            break;
        case KVLContextMenu::kMidiLearnToggle: e.toggleMidiLearn(); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Submenus

PopupMenu KVLAudioProcessorEditor::buildLanguageMenu()
{
    // Uses the resolved language and not a stored preference, so the menu is given the language
    // the editor works out for itself.
    return menus::toPopupMenu (menus::languageMenu (static_cast<int> (resolveLanguage())));
}

PopupMenu KVLAudioProcessorEditor::buildSettingsMenu()
{
    // A snapshot of the preferences as plain integers, so the menu code needs no access to the
    // preference objects. It is taken anew for each menu, which keeps the ticks current.
    menus::SettingsState s;
    s.alwaysOpenAdvPane = static_cast<int> (userPrefs.alwaysOpenAdvPane.get());
    s.granularity = static_cast<int> (userPrefs.granularity.get());
    s.doubleClickKeyEntry = static_cast<int> (userPrefs.doubleClickKeyEntry.get());
    s.darkMode = static_cast<int> (userPrefs.darkMode.get());
    s.metering = static_cast<int> (userPrefs.metering.get());
    s.scrolling = static_cast<int> (userPrefs.scrolling.get());
    s.tooltips = static_cast<int> (userPrefs.tooltips.get());
    s.hoverMarkers = static_cast<int> (userPrefs.hoverMarkers.get());
    s.gpuAcceleration = static_cast<int> (userPrefs.gpuAcceleration.get());
    s.uiScale = userPrefs.uiScale.get();
    s.editorGpuAcceleration = gpuAcceleration;
    s.gpuEnabledAvailable = KVLUserPrefs::gpuAccelerationDefault() != 0;
    s.systemDarkMode = menus::systemHasDarkMode (SystemStats::getOperatingSystemType());
    // The temporary PreferenceTexts lives until the end of this statement, which covers both
    // calls.
    return menus::toPopupMenu (menus::settingsMenu (s, PreferenceTexts (userPrefs)));
}

PopupMenu KVLAudioProcessorEditor::buildMidiLearnMenu()
{
    // The items hold a pointer to this editor; the editor dismisses every menu before it goes.
    return KVLMidiLearnMenu::build (midiMapEditor->getMap(), midiLearnActive,
                                    [this] (const KVLMidiMapEditor::Keys& keys) { midiClearMap (keys); });
}

void KVLAudioProcessorEditor::midiClearMap (const KVLMidiMapEditor::Keys& keys)
{
    midiMapEditor->clear (keys);
    // The editor's copy of the map is refreshed straight after the change, so that it does not go
    // on listing the mappings just cleared.
    midiMapCopy = midiMapEditor->getMap();
}

// ---------------------------------------------------------------------------
// Diagnostics

KVLDiagnostic::Table KVLAudioProcessorEditor::collectDiagnostics (bool brief)
{
    KVLDiagnostic::Inputs in;
    in.processor = &processor;
    // Without a valid cache the audio inputs keep their defaults, so old parameters are not passed
    // on as current ones.
    if (audioParamsCache.valid)
        in.audio = audioParamsCache.params;
    in.scaleFactor = hostScaleFactor.load();
    for (const auto& [id, pref] : userPrefs.prefMap)
        in.preferences.emplace_back (String::fromUTF8 (pref->getTitle().c_str()),
                                     String::fromUTF8 (pref->getValueLabel().c_str()));
    if (! brief)
    {
        // The system information is fetched on the first full report and kept for later ones. A
        // brief report, as used for the menu, never asks for it.
        if (systemInfo == nullptr)
            systemInfo = KVLSystemInfo::system();
        in.system = systemInfo;
    }
    in.prefsScope = diagnosticsPrefsScope;
    return KVLDiagnostic::collect (in, brief);
}

bool KVLAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    // Collects afresh and in full, so the copied text can hold more than the brief table in the
    // menu, and its values are those at the time of copying.
    const auto table = collectDiagnostics (false);
    const auto items = KVLDiagnostic::format (table, processor.audioCpuUsage, processor.renderCpuUsage, false);
    return KVLPresetLink::copyAndConfirm (*clipboard, KVLDiagnostic::plainText (items));
}

PopupMenu KVLAudioProcessorEditor::getDiagnosticsMenu()
{
    // The copy action may be called after the editor has gone, so it holds a safe pointer and then
    // returns false instead of touching the editor.
    return KVLDiagnostic::getPopupMenu (collectDiagnostics (true), processor.audioCpuUsage, processor.renderCpuUsage,
                                        [safe = Component::SafePointer<KVLAudioProcessorEditor> (this)]
                                        { return safe != nullptr && safe->copyDiagnosticsToClipboard(); });
}

// ---------------------------------------------------------------------------
// Links, locks, reset

bool KVLAudioProcessorEditor::openLink (const URL& url, const char* failure)
{
    // The failure text is the first half of the message: "The manual could not be opened" is
    // followed by a colon and the reason. Callers pass it without a closing full stop.
    if (linkOpener->open (url))
        return true;
    tellUser (String (failure) + ": no web browser could be started (the system's link opener, xdg-open, is missing or "
                                 "failed).");
    return false;
}

bool KVLAudioProcessorEditor::openPresetLink()
{
    return openLink (URL (KVLPresetLink::makePresetURL (processor)), "The preset link could not be opened");
}

bool KVLAudioProcessorEditor::copyPresetLink()
{
    // The return value lets callers learn of the outcome, but the user has already been told of a
    // failure, so they need not report it again.
    if (KVLPresetLink::copyPresetURL (processor, *clipboard))
        return true;
    tellUser ("The preset link could not be copied: the clipboard did not take it.");
    return false;
}

bool KVLAudioProcessorEditor::pastePresetLink()
{
    if (KVLPresetLink::pastePresetURL (processor, *clipboard))
        return true;
    tellUser (KVLPresetLink::kRefusedLinkMessage);
    return false;
}

void KVLAudioProcessorEditor::toggleParameterLock (unsigned index)
{
    const auto& control = controls.at (index);
    // Checked again here although the menu hides the item, because the host may have taken over
    // the control while the menu was open. A parameter without a control is not refused.
    if (index == 0 || (control != nullptr && control->overriddenByHost.load()))
        return;
    auto states = readParameterLockStates();
    states.at (index) = ! states.at (index);
    processor.pluginState.setParameterLockStates (states);
    // The states are read back from the plugin state instead of reusing the local array, so the
    // controls show what was actually stored.
    applyLockStates (readParameterLockStates());
}

void KVLAudioProcessorEditor::resetAllToDefaults()
{
    // Runs while the old preset is still selected; the next line moves the selection to the
    // default preset.
    presetController->updateModifiedState();
    presetController->selectPreset (presetController->getDefaultPresetIndex(), true, true);
    // The empty braces set every entry to false, so storing this array releases all the locks at
    // once.
    ParameterLockStates none {};
    processor.pluginState.setParameterLockStates (none);
    applyLockStates (readParameterLockStates());
}

void KVLAudioProcessorEditor::handleMenuItem (KVTaskButtonId id)
{
    // Gives the top left corner of the button from the layout table, with fractions cut off: 12.7
    // becomes 12. The menus therefore open over the button, not below it.
    const auto at = [] (KVTaskButtonId item)
    {
        const auto& r = kToolbarItems.at (item).bounds;
        return Point<int> (static_cast<int> (r.getX()), static_cast<int> (r.getY()));
    };
    switch (id)
    {
        case KVTaskButtonId::preferences: showMenuAsync (at (id), buildSettingsMenu()); break;
        case KVTaskButtonId::diagnostics: showMenuAsync (at (id), getDiagnosticsMenu()); break;
        case KVTaskButtonId::language: showMenuAsync (at (id), buildLanguageMenu()); break;
        case KVTaskButtonId::midiLearn: showMenuAsync (at (id), buildMidiLearnMenu()); break;
        case KVTaskButtonId::settingsURL:
        case KVTaskButtonId::getCurrentSettings: openPresetLink(); break;
        case KVTaskButtonId::showPluginOptions:
        {
            const auto& r = kToolbarItems.at (id).bounds;
            // Opens at the button's lower left corner: a button at y 10 with height 30 gives y 40.
            // Null is passed because no control was clicked, which skips the search through the
            // controls.
            showContextMenu ({ static_cast<int> (r.getX()), static_cast<int> (r.getY() + r.getHeight()) }, nullptr);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------
// MIDI learn

void KVLAudioProcessorEditor::setMidiLearnTarget (int focusedParameter)
{
    KVLMidiLearnMenu::setLearnTarget (processor, focusedParameter);
}

void KVLAudioProcessorEditor::toggleMidiLearn()
{
    midiLearnActive = ! midiLearnActive;
    // The processor has its own flag, which must change together with the editor's; initMenus
    // clears it for a new editor.
    processor.midiLearnArmed.store (midiLearnActive);

    auto& item = bannerToolbar->item (KVTaskButtonId::midiLearn);
    if (midiLearnActive)
        item.blink();
    else
        item.stopBlink();

    const int keyMode = static_cast<int> (userPrefs.doubleClickKeyEntry.get());
    for (auto& c : controls)
        if (c != nullptr)
        {
            c->midiLearnActive = midiLearnActive;
            // Whether a click takes the keyboard focus depends on the key entry preference, learn
            // mode and the parameter, so it is worked out again on leaving learn mode as well as
            // on entering it.
            c->setMouseClickGrabsKeyboardFocus (
                KVLMidiLearnMenu::clickTakesFocus (keyMode, midiLearnActive, static_cast<int> (c->getParameterIndex())));
            c->updateMouseCursor();
        }

    // HQ Mode cannot be learned: when it holds the focus the target stays empty.
    int focused = -1;
    // The cast gives null both when nothing has the focus and when something other than a focus
    // ring has it; the target is then -1. This runs in both directions of the toggle, after the
    // processor's flag has changed.
    if (auto* ring = dynamic_cast<KVLFocusRing*> (Component::getCurrentlyFocusedComponent());
        ring != nullptr && ring->focusRingData != nullptr)
        focused = ring->focusRingData->id;
    setMidiLearnTarget (focused);

    if (midiLearnActive && midiLearnOverlay == nullptr)
    {
        midiLearnOverlay = std::make_shared<KVLMidiLearnOverlay>();
        midiLearnOverlay->setBounds (0, 0, rootLayer.getWidth(), rootLayer.getHeight());
        midiLearnOverlay->setVisible (true);
        // The layer does not own the overlay; midiLearnOverlay does. Its bounds are set before it
        // is added, so it covers the content from the first paint.
        rootLayer.addAndMakeVisible (*midiLearnOverlay);
        midiLearnOverlay->markDirty();
    }
    else if (! midiLearnActive && midiLearnOverlay != nullptr)
    {
        // Taken out of the layer explicitly, since the overlay is shared and dropping this
        // reference alone would leave it on screen if another one were still held.
        rootLayer.removeChildComponent (midiLearnOverlay.get());
        midiLearnOverlay.reset();
    }
}

void KVLAudioProcessorEditor::layoutMidiLearnOverlay()
{
    if (midiLearnOverlay != nullptr)
    {
        // Fills the layer from its own origin, so only the layer's size matters and not its
        // position. The overlay is then marked dirty so that it is drawn again for the new size.
        midiLearnOverlay->setBounds (0, 0, rootLayer.getWidth(), rootLayer.getHeight());
        midiLearnOverlay->markDirty();
    }
}
} // namespace juce
