#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLPresetLink.h"

#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"
#include "product/KVLParamSpec.h"
#include "product/ProductTables.h"
#include "ui/controls/KVLIndexedControl.h"
#include "ui/controls/KVLNumberControl.h"
#include "ui/controls/KVLRangeControl.h"
#include "ui/controls/KVLSlider.h"
#include "ui/controls/KVLToggle.h"
#include "ui/editor/KVLSystemAppearance.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetView.h"
#include "ui/editor/KVLWindowSize.h"
#include "ui/toolkit/KVDrawingJSON.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace juce::gl;

namespace juce
{
namespace
{
using Clock = std::chrono::steady_clock;

KVLAudioProcessorEditor::PresetUIFactory& presetUIFactory()
{
    static KVLAudioProcessorEditor::PresetUIFactory factory;
    return factory;
}

// The processor keeps no host language; hosts that tell one are not reached through JUCE 7.
const String kHostLanguageCode = "en";

constexpr unsigned kTempoSync = 5, kBpm = 4;

bool configurationDiffers (const KVLAudioProcessor::AudioParamsForUI& a, const KVLAudioProcessor::AudioParamsForUI& b)
{
    return a.dspBlockSize != b.dspBlockSize || a.hostBlockSize != b.hostBlockSize || a.dspSampleRate != b.dspSampleRate
           || a.hostSampleRate != b.hostSampleRate || a.inputChannels != b.inputChannels
           || a.outputChannels != b.outputChannels || a.latency != b.latency || a.inputLayout != b.inputLayout
           || a.outputLayout != b.outputLayout;
}

bool sameNodeData (const KVLRenderNode::Data& a, const KVLRenderNode::Data& b)
{
    return a.alpha == b.alpha && a.visible == b.visible && a.focusState == b.focusState && a.bounds == b.bounds
           && a.origin == b.origin && a.clip == b.clip;
}

// Two snapshots that would put the same textures at the same places.
bool sameNodes (const std::vector<KVLRenderNode>& a, const std::vector<KVLRenderNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].scaffold != b[i].scaffold || ! sameNodeData (a[i].data, b[i].data) || ! sameNodes (a[i].children, b[i].children))
            return false;
    return true;
}

// Whether a component of the snapshot waits for its painter (a change, an animation step,
// the focus ring's march, a caret's blink).
bool anyNodeDirty (const std::vector<KVLRenderNode>& nodes)
{
    for (const auto& n : nodes)
        if ((n.scaffold != nullptr && n.scaffold->dirty.load()) || anyNodeDirty (n.children))
            return true;
    return false;
}

// Render thread: a texture moved to a fractional place is painted again once it has stayed
// there a few frames (the texture pass counts them).
bool anyNodeSettling (const std::vector<KVLRenderNode>& nodes)
{
    for (const auto& n : nodes)
        if ((n.scaffold != nullptr && n.scaffold->settleFrames > 0) || anyNodeSettling (n.children))
            return true;
    return false;
}

KVLSketchHostConfig sketchConfigFor (const KVLAudioProcessor::AudioParamsForUI& p)
{
    KVLSketchHostConfig c;
    c.dspBlockSize = p.dspBlockSize;
    c.hostBlockSize = p.hostBlockSize;
    c.dspSampleRate = p.dspSampleRate;
    c.hostSampleRate = p.hostSampleRate;
    c.inputChannels = p.inputChannels;
    c.outputChannels = p.outputChannels;
    c.latency = p.latency;
    c.inputLayout = p.inputLayout;
    c.outputLayout = p.outputLayout;
    return c;
}

std::shared_ptr<KVLControl> makeControl (KVLAudioParameter& parameter, unsigned index)
{
    const auto& record = kParamSpecs.at (index);
    switch (record.controlKind)
    {
        case kControlSlider: return std::make_shared<KVLSlider> (&parameter, index);
        case kControlIndexedHalves:
        case kControlIndexedCycle:
        case kControlIndexedArrows:
        case kControlIndexedArrowsAlt: return std::make_shared<KVLIndexedControl> (&parameter, index);
        case kControlNumberBox: return std::make_shared<KVLNumberControl> (&parameter, index);
        case kControlToggle:
        case kControlToggleGrid: return std::make_shared<KVLToggle> (&parameter, index, record.choiceHitAreas);
        case kControlBlank: return std::make_shared<KVLBlankControl> (&parameter, index);
        default: return nullptr; // the sketch control's kind: none in this product's table
    }
}

bool settingsEqual (const KVLModalViewer::ModalSettings& a, const KVLModalViewer::ModalSettings& b)
{
    return a.showDismissButton == b.showDismissButton && a.values == b.values;
}
} // namespace

std::pair<std::atomic<int>, std::atomic<int>>& KVLAudioProcessorEditor::requiredGLVersion()
{
    static std::pair<std::atomic<int>, std::atomic<int>> version { 3, 2 };
    return version;
}

void KVLAudioProcessorEditor::setPresetUIFactory (PresetUIFactory factory) { presetUIFactory() = std::move (factory); }

void KVLAudioProcessorEditor::HostTempo::take (double t)
{
    if (first)
    {
        current = previous = t;
        changed = true;
        first = false;
        return;
    }
    if (t != current)
    {
        const double old = current;
        previous = old;
        current = t;
        increased = increased || t > old;
        decreased = decreased || t < old;
        changed = true;
    }
}

// ---------------------------------------------------------------------------
// Construction and teardown

namespace
{
// The drawing document lives with the processor from its first editor on.
KVLAudioProcessor& keepDrawingDocument (KVLAudioProcessor& p)
{
    std::call_once (p.drawingKeeper.once, [&p] { p.drawingKeeper.document = KVDrawingJSON::getShared(); });
    return p;
}
} // namespace

KVLAudioProcessorEditor::KVLAudioProcessorEditor (KVLAudioProcessor& p)
    : AudioProcessorEditor (keepDrawingDocument (p)),
      systemDarkMode (KVLSystemAppearance::current().isDarkModeActive()),
      processor (p),
      userPrefs(),
      gpuAcceleration ([this] {
          // A product whose default is reduced would store reduced over a stored enabled; ours
          // defaults to enabled, so the stored value serves as it is.
          if (KVLUserPrefs::gpuAccelerationDefault() == KVLUserPrefs::Reduced && userPrefs.gpuAcceleration.get() == KVLUserPrefs::Enabled)
              userPrefs.gpuAcceleration.setValue (KVLUserPrefs::Reduced);
          return static_cast<int> (userPrefs.gpuAcceleration.get());
      }()),
      lookAndFeel (KVLLookAndFeelWrapper::getShared()),
      audioCpuUsage (p.audioCpuUsage),
      renderCpuUsage (p.renderCpuUsage),
      sketchHost (p, gpuAcceleration == KVLUserPrefs::Enabled),
      presetController (p.presetController)
{
    const auto language = resolveLanguage();
    const int theme = currentTheme();
    basicLayout = std::make_unique<KVLLayoutComponent> (language, theme, 0);
    advancedLayout = std::make_unique<KVLLayoutComponent> (language, theme, 1);
    tooltipWindow = std::make_unique<KVLTooltipWindow> (700);
    focusRingParent = std::make_shared<KVLFocusRingParent>();
    for (auto* layer : { &advancedLayer, &rootLayer, &mainLayer, &masterLayer, &bannerLayer })
        layer->setInterceptsMouseClicks (false, true);
    rootLayer.getScaffold()->forceOffscreen = true;

    lookAndFeel->getLookAndFeel().setTheme (theme);
    lookAndFeel->getLookAndFeel().uiScalePercent.store (clampedWindowScalePercent (userPrefs.uiScale.get()));
    tooltipWindow->setOpaque (false);

    Desktop::getInstance().addFocusChangeListener (this);
    Desktop::getInstance().addDarkModeSettingListener (this);

    modalViewer = std::make_unique<KVLModalViewer>();
    auto& dismiss = modalViewer->getDismissButton();
    dismiss.setTooltipText ("Dismiss");
    dismiss.setTooltipsEnabled (userPrefs.tooltips.get() != 0);

    processor.midiMapChanged.connect (this, &KVLAudioProcessorEditor::refreshMidiMapCopy);

    buildControls();
    pushSketchSettings();

    // The pane: the saved state decides, else the preference.
    const auto state = processor.pluginState.getSnapshot();
    const bool open = state->element.hasAttribute ("AdvancedPaneOpen")
                          ? state->element.getBoolAttribute ("AdvancedPaneOpen")
                          : (state->element.getBoolAttribute ("AdvancedPaneIsOpen") || userPrefs.alwaysOpenAdvPane.get() == 1);
    setAdvancedPaneOpen (open, true);

    processor.undoManager.undoStateChanged.connect (mainToolbar.get(), &KVLMainToolbar::setUndoRedoEnabled);
    processor.undoManager.undoStateChanged.emit (processor.undoManager.canUndo(), processor.undoManager.canRedo());

    for (const auto& record : kParamSpecs)
    {
        const auto index = static_cast<unsigned> (record.index);
        const float v = processor.parameterInterfaces.at (index)->getUIValue();
        parameterChanged (index, v, v);
    }

    hudControl->valueSelected.connect (this, &KVLAudioProcessorEditor::setParameterFromHud);
    const bool singleClick = userPrefs.doubleClickKeyEntry.get() == KVLUserPrefs::SingleClick;
    setWantsKeyboardFocus (singleClick);
    setMouseClickGrabsKeyboardFocus (singleClick);

    applyLockStates (readParameterLockStates());
    initMenus();
    refreshMidiMapCopy();

    hostTempo.take (120.0);
    const bool synced = paramValueFrom0to1 (kTempoSync, processor.parameterInterfaces[kTempoSync]->getUIValue()) == 1.0f;
    if (controls[kBpm] != nullptr)
        controls[kBpm]->setOverriddenByHost (synced, false);

    openGLContext.setOpenGLVersionRequired (OpenGLContext::openGL3_2);
    openGLContext.setRenderer (this);
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.setMultisamplingEnabled (true);
    OpenGLPixelFormat format (8, 8, 16, 0);
    format.multisamplingLevel = 4;
    openGLContext.setPixelFormat (format);
    openGLContext.setContinuousRepainting (false);

    // Functions queued for an earlier editor are never run for this one.
    processor.uiTimerQueue.skipPending();
    processor.uiRenderQueue.skipPending();

    openGLContext.attachTo (*this);
    timerCallback();
    startTimer (kTimerPeriodMs);
}

KVLAudioProcessorEditor::~KVLAudioProcessorEditor()
{
    stopTimer();
    processor.uiTimerQueue.detach();
    processor.uiRenderQueue.detach();
    Desktop::getInstance().removeFocusChangeListener (this);
    Desktop::getInstance().removeDarkModeSettingListener (this);
    openGLContext.detach();
    PopupMenu::dismissAllActiveMenus();
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    rootLayer.removeAllChildren();
}

void KVLAudioProcessorEditor::buildControls()
{
    mainLayer.setBounds (0, 0, 484, 346);
    advancedLayer.setBounds (546, 0, 330, 398);
    masterLayer.setBounds (484, 0, 62, 398);
    bannerLayer.setBounds (0, 376, 484, 22);
    basicLayout->setBounds (0, 0, 876, 398);
    advancedLayout->setBounds (0, 0, 876, 398);

    // One control per parameter, placed in its pane's layer in control order.
    std::map<int, std::shared_ptr<KVLControl>> placement;
    controls.assign (kNumParameters, nullptr);
    for (unsigned u = 0; u < kNumParameters; ++u)
    {
        const auto& record = kParamSpecs.at (u);
        auto control = makeControl (*processor.parameters[u], u);
        if (control == nullptr)
            continue;
        const bool blank = record.controlKind == kControlBlank;
        if (! blank)
        {
            control->setBounds (static_cast<int> (record.bounds.getX()), static_cast<int> (record.bounds.getY()),
                                static_cast<int> (record.bounds.getWidth()), static_cast<int> (record.bounds.getHeight()));
            control->menuOpenChanged.connect (this, &KVLAudioProcessorEditor::setMenuShowing);
            control->abActionRequested.connect (this, &KVLAudioProcessorEditor::handleABAction);
            placement.emplace (record.focusOrder, control);
        }
        controls[u] = control;
    }
    std::map<KVLMetaComponent*, std::vector<std::shared_ptr<KVLComponent>>> perLayer;
    for (auto& [position, control] : placement)
    {
        const int pane = control->getSpec().pane;
        KVLMetaComponent* layer = pane == 0 ? &mainLayer : pane == 1 ? &masterLayer : (pane == 2 || pane == 3) ? &advancedLayer
                                : pane == 5 ? &bannerLayer : nullptr;
        if (layer == nullptr)
            continue;
        control->setTopLeftPosition (control->getPosition() - layer->getPosition());
        control->setVisible (true);
        perLayer[layer].push_back (control);
    }
    for (auto& [layer, children] : perLayer)
        layer->setChildren (children);

    const auto language = resolveLanguage();
    const int theme = currentTheme();
    const int keyMode = userPrefs.doubleClickKeyEntry.get();
    for (auto& control : controls)
    {
        if (control == nullptr)
            continue;
        const int kind = control->getSpec().controlKind;
        control->keyboardFocusMode.store (keyMode);
        control->setMouseClickGrabsKeyboardFocus (keyMode != KVLUserPrefs::DoubleClick);
        control->wheelEnabled.store ((kind == 0 || kind == 6 || kind == 13) && userPrefs.scrolling.get() != 0);
        control->tooltipsEnabled.store (userPrefs.tooltips.get() != 0);
        control->granularity.store (userPrefs.granularity.get() == KVLUserPrefs::Coarse ? 1 : 0);
        control->setLanguage (language, theme, userPrefs.hoverMarkers.get() != 0);
    }

    sketchHost.setBounds (0, 0, 876, 398);
    rootLayer.addAndMakeVisible (sketchHost);
    rootLayer.addChildComponent (advancedLayer);
    rootLayer.addAndMakeVisible (mainLayer);
    rootLayer.addAndMakeVisible (masterLayer);

    const bool tooltips = userPrefs.tooltips.get() != 0;
    std::vector<std::shared_ptr<KVLComponent>> owned;

    hudControl = std::make_shared<KVLHUDControl> (kHUDControlConfig);
    hudControl->setBounds (492, 130, 46, 26);
    hudControl->setLanguage (language);
    for (auto& button : hudControl->getButtons())
        button->setTooltipsEnabled (tooltips);
    owned.push_back (hudControl);
    rootLayer.addAndMakeVisible (*hudControl);

    bannerToolbar = std::make_shared<KVLBannerToolbar>();
    bannerToolbar->setBounds (0, 376, 484, 22);
    for (auto& [id, item] : bannerToolbar->getItems())
    {
        item->setTooltipsEnabled (tooltips);
        item->clicked.connect (this, &KVLAudioProcessorEditor::handleToolbarItem, id, std::placeholders::_1);
        item->altClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarOptionClick, id);
        item->commandClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarCommandClick, id);
    }
    owned.push_back (bannerToolbar);
    rootLayer.addAndMakeVisible (*bannerToolbar);
    rootLayer.addAndMakeVisible (bannerLayer);

    // The last preset's name (an unknown uuid reads "None").
    const auto lastName = presetController->getPresetName (presetController->getLastPresetUuid()).get();

    if (presetUIFactory().makePresetView)
        presetView = presetUIFactory().makePresetView (*this);
    else
    {
        auto browser = std::make_shared<KVLPresetView> (presetController);
        browser->modalRequested.connect (this, &KVLAudioProcessorEditor::setModalState, int (ModalPresetForm), true,
                                         std::placeholders::_1);
        browser->closeRequested.connect (this, &KVLAudioProcessorEditor::popModalState);
        browser->menuOpenChanged.connect (this, &KVLAudioProcessorEditor::setMenuShowing);
        presetView = browser;
    }
    if (presetView != nullptr)
    {
        presetView->setBounds (0, 0, 484, 346);
        presetView->setWantsKeyboardFocus (false);
        owned.push_back (presetView);
        rootLayer.addChildComponent (*presetView);
    }

    mainToolbar = std::make_shared<KVLMainToolbar> (processor.parameterManager.getABSlot());
    mainToolbar->setBounds (0, 346, 484, 30);
    mainToolbar->modifiedChanged (presetController->isModified());
    mainToolbar->presetNameChanged (lastName, false);
    for (auto& [id, item] : mainToolbar->getItems())
    {
        item->setTooltipsEnabled (tooltips);
        item->clicked.connect (this, &KVLAudioProcessorEditor::handleToolbarItem, id, std::placeholders::_1);
        item->altClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarOptionClick, id);
        item->commandClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarCommandClick, id);
    }
    presetController->presetNameChanged.connect (mainToolbar.get(), &KVLMainToolbar::presetNameChanged);
    presetController->modifiedChanged.connect (mainToolbar.get(), &KVLMainToolbar::modifiedChanged);
    owned.push_back (mainToolbar);
    rootLayer.addAndMakeVisible (*mainToolbar);

    // Select the last preset again (without its values) and recompute the modified flag.
    const auto& presets = presetController->getPresets();
    for (unsigned i = 0; i < presets.size(); ++i)
        if (presets[i].name == lastName)
        {
            presetController->selectPreset (i, false, false);
            presetController->updateModifiedState();
            break;
        }

    taskButtons = std::make_shared<KVLTaskButtons>();
    taskButtons->setBounds (484, 0, 62, 398);
    for (auto& [id, item] : taskButtons->getItems())
    {
        item->setTooltipsEnabled (tooltips);
        item->clicked.connect (this, &KVLAudioProcessorEditor::handleTaskButton, id, std::placeholders::_1);
    }
    owned.push_back (taskButtons);
    rootLayer.addAndMakeVisible (*taskButtons);

    owned.push_back (focusRingParent);
    rootLayer.addAndMakeVisible (*focusRingParent);
    rootLayer.addChildComponent (*modalViewer);

    // The owned list the timer walks; setChildren would re-add them, so keep the order above.
    for (auto& c : owned)
        rootLayer.removeChildComponent (c.get());
    rootLayer.setChildren (owned);
    // Restore the drawing order: sketch, layers, heads-up, banner, preset view, toolbar, tasks,
    // ring, modal.
    hudControl->toFront (false);
    bannerToolbar->toFront (false);
    bannerLayer.toFront (false);
    if (presetView != nullptr)
    {
        presetView->toFront (false);
        presetView->setVisible (false);
    }
    mainToolbar->toFront (false);
    taskButtons->toFront (false);
    focusRingParent->toFront (false);
    modalViewer->toFront (false);

    rootLayer.setVisible (true);
    addAndMakeVisible (rootLayer);
    modalViewer->dismissRequested.connect (this, &KVLAudioProcessorEditor::popModalState);
}

void KVLAudioProcessorEditor::pushSketchSettings()
{
    sketchHost.setLanguage (resolveLanguage());
    sketchHost.setTheme (currentTheme());
    sketchHost.setMeteringEnabled (userPrefs.metering.get() != 0);
    sketchHost.setKeyboardFocusMode (userPrefs.doubleClickKeyEntry.get());
    sketchHost.setGranularity (userPrefs.granularity.get());
    sketchHost.setFocusedParameter (-1);
    sketchHost.setMouseClickGrabsKeyboardFocus (userPrefs.doubleClickKeyEntry.get() == KVLUserPrefs::SingleClick);
}

// ---------------------------------------------------------------------------
// Language, theme, parameters

KVLLanguage::Language KVLAudioProcessorEditor::languageForHostCode (const String& code)
{
    static const std::pair<const char*, KVLLanguage::Language> table[] = {
        { "en", KVLLanguage::English }, { "ko", KVLLanguage::Korean }, { "ja", KVLLanguage::Japanese },
        { "pt", KVLLanguage::Portuguese }, { "fr", KVLLanguage::French }, { "it", KVLLanguage::Italian },
        { "es", KVLLanguage::Spanish }, { "ar", KVLLanguage::Arabic }, { "he", KVLLanguage::Hebrew },
        { "zh", KVLLanguage::ChineseSimplified },
    };
    if (code.length() >= 2)
        for (const auto& [prefix, language] : table)
            if (code.startsWith (prefix))
                return language;
    return KVLLanguage::English;
}

KVLLanguage::Language KVLAudioProcessorEditor::resolveLanguage() const
{
    auto language = userPrefs.language.get();
    if (language == KVLLanguage::NoLanguage)
        language = languageForHostCode (kHostLanguageCode);
    const auto& supported = kSupportedLanguages;
    return std::find (supported.begin(), supported.end(), static_cast<int> (language)) != supported.end()
               ? language
               : KVLLanguage::English;
}

int KVLAudioProcessorEditor::currentTheme() const
{
    const int mode = userPrefs.darkMode.get();
    return mode == KVLUserPrefs::DarkAuto ? (systemDarkMode ? 1 : 0) : (mode == KVLUserPrefs::DarkOn ? 1 : 0);
}

void KVLAudioProcessorEditor::parameterChanged (unsigned index, float value, float second)
{
    // The timer and the constructor call this with indices below 29 only; anything else is
    // ignored here rather than thrown out of a timer callback.
    if (index >= kNumParameters || index >= controls.size())
        return;
    const auto& record = kParamSpecs[index];
    auto& control = controls[index];
    const bool shownChanged = control != nullptr && control->setDisplayValue (value);
    sketchHost.setParameterValue (static_cast<int> (index), value, second);
    const float plain = paramValueFrom0to1 (index, value);
    if (hudControl != nullptr)
        hudControl->parameterChanged (static_cast<int> (index), plain);

    if (! record.showLists.empty() && ! record.hideLists.empty() && plain >= 0.0f)
    {
        const auto v = static_cast<size_t> (plain);
        if (v < record.showLists.size() && v < record.hideLists.size())
        {
            for (auto i : record.hideLists[v])
                if (auto* c = controlAt (i))
                    c->setVisible (false);
            for (auto i : record.showLists[v])
                if (auto* c = controlAt (i))
                    c->setVisible (true);
        }
    }
    if (! record.disables.empty())
    {
        const auto found = record.disables.find (plain);
        for (int d : record.disabledParams)
        {
            const bool disabled = found != record.disables.end()
                                  && std::find (found->second.begin(), found->second.end(), d) != found->second.end();
            if (auto* c = controlAt (d))
                if (c->disabledByParameter[index].exchange (disabled) != disabled)
                    c->updateDisabledState();
        }
    }
    updateChainedDisabling();
    if (! record.disablesLayers.empty())
    {
        const auto found = record.disablesLayers.find (plain);
        for (int layer : record.disabledLayers)
        {
            const bool disabled = found != record.disablesLayers.end()
                                  && std::find (found->second.begin(), found->second.end(), layer) != found->second.end();
            sketchHost.setLayerDisabledByParameter (static_cast<unsigned> (layer), index, disabled);
        }
    }
    presetController->updateModifiedState (index, value);

    // A parameter of the closed advanced pane changed: the pane's button shows it.
    if (! advancedPaneOpen && shownChanged && (record.pane == 2 || record.pane == 3) && taskButtons != nullptr)
        taskButtons->item (KVTaskButtonId::advancedControls).blink();
}

KVLControl* KVLAudioProcessorEditor::controlAt (int64_t index) const
{
    return index >= 0 && static_cast<uint64_t> (index) < controls.size() ? controls[static_cast<size_t> (index)].get()
                                                                          : nullptr;
}

void KVLAudioProcessorEditor::updateChainedDisabling()
{
    // A control in chain mode follows the availability of each parameter that lists it as a
    // dependent and enables it: its enabled-by entry for that parameter is the opposite of the
    // parameter's control being disabled. The records are the controls' own copies, the same
    // ones their updateDisabledState reads. A dependent beyond the table is passed over.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& parent = controls[i];
        if (parent == nullptr)
            continue;
        const bool parentDisabled = parent->isDisabled.load();
        for (int m : parent->getSpec().disabledParams)
        {
            auto* child = controlAt (m);
            if (child == nullptr || child->getSpec().explicitDisablers != 1)
                continue;
            const auto entry = child->enablingParents.find (static_cast<int> (i));
            if (entry == child->enablingParents.end())
                continue;
            if (entry->second.exchange (! parentDisabled) != ! parentDisabled)
                child->updateDisabledState();
        }
    }
}

KVLAudioProcessorEditor::ParameterLockStates KVLAudioProcessorEditor::readParameterLockStates() const
{
    return processor.pluginState.readParameterLockStates();
}

void KVLAudioProcessorEditor::applyLockStates (ParameterLockStates states)
{
    auto shown = states;
    for (unsigned i = 0; i < kNumParameters; ++i)
        if (auto& c = controls[i])
        {
            c->setLockIndicator (states[i]);
            shown[i] = c->painterData().locked;
        }
    if (shown != states)
        processor.pluginState.setParameterLockStates (shown);
}

void KVLAudioProcessorEditor::setParameterFromHud (unsigned index, float normalised)
{
    if (index >= kNumParameters)
        return;
    auto* p = processor.parameters[index];
    p->setValue (normalised);
    p->sendValueChangedMessageToListeners (normalised);
}

void KVLAudioProcessorEditor::handleABAction (KVLControl::ABAction action)
{
    handleToolbarItem (static_cast<int> (action) == 0 ? KVTaskButtonId::toggleA : KVTaskButtonId::abArrow, 0);
}

void KVLAudioProcessorEditor::setControlsDimmed (bool mainPaneOnly)
{
    for (auto& c : controls)
        if (c != nullptr)
            c->setDimmed (! mainPaneOnly || c->getSpec().pane == 0);
}

void KVLAudioProcessorEditor::setAdvancedPaneOpen (bool open, bool force)
{
    if (! force && open == advancedPaneOpen)
        return;
    auto& paneButton = taskButtons->item (KVTaskButtonId::advancedControls);
    const float scale = static_cast<float> (clampedWindowScalePercent (userPrefs.uiScale.get())) / 100.0f;
    if (open)
    {
        for (auto& c : controls)
            if (c != nullptr && (c->getSpec().pane == 2 || c->getSpec().pane == 3))
            {
                for (auto& a : c->getPainter()->animations)
                    a.instant.store (true);
                c->dirty.store (true);
            }
        if (force)
            paneButton.setState (1, false);
        if (setWindowScale (true, scale))
        {
            rootLayer.setBounds (0, 0, 876, 398);
            sketchHost.setAdvancedPaneOpen (true);
            advancedLayer.setVisible (true);
            processor.pluginState.setAttribute ("AdvancedPaneOpen", 1);
            processor.pluginState.setAttribute ("AdvancedPaneIsOpen", 1);
            advancedPaneOpen = true;
        }
        else
        {
            paneButton.setState (0, false);
        }
        return;
    }
    if (force)
        paneButton.setState (0, false);
    if (setWindowScale (false, scale))
    {
        rootLayer.setBounds (0, 0, 546, 398);
        sketchHost.setAdvancedPaneOpen (false);
        advancedLayer.setVisible (false);
        processor.pluginState.setAttribute ("AdvancedPaneOpen", 0);
        processor.pluginState.setAttribute ("AdvancedPaneIsOpen", 0);
        advancedPaneOpen = false;
    }
    else
    {
        paneButton.setState (1, false);
    }
    if (auto* focused = Component::getCurrentlyFocusedComponent();
        focused != nullptr && isParentOf (focused) && advancedLayer.isParentOf (focused))
    {
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else
            focused->giveAwayKeyboardFocus();
    }
}

void KVLAudioProcessorEditor::refreshMidiMapCopy()
{
    midiMapCopy = processor.pluginState.getMidiMap();
    if (midiMapEditor != nullptr)
        midiMapEditor->reload();
}

// ---------------------------------------------------------------------------
// Preference setters and window scale

std::pair<int, int> KVLAudioProcessorEditor::widthRange() const noexcept
{
    return processor.wrapperType == AudioProcessor::wrapperType_AAX ? std::pair<int, int> { 453, 1511 }
                                                                     : std::pair<int, int> { 100, 2000 };
}

void KVLAudioProcessorEditor::setLanguage (KVLLanguage::Language language)
{
    userPrefs.language.setValue (language);
    const auto effective = resolveLanguage();
    sketchHost.setLanguage (effective);
    basicLayout->setLanguage (effective);
    advancedLayout->setLanguage (effective);
    if (hudControl != nullptr)
        hudControl->setLanguage (effective);
    for (auto& c : controls)
        if (c != nullptr)
            c->setLanguage (effective, currentTheme(), userPrefs.hoverMarkers.get() != 0);
    backgroundDirty.store (true);
}

void KVLAudioProcessorEditor::setDarkMode (int value)
{
    userPrefs.darkMode.setValue (static_cast<KVLUserPrefs::DarkMode> (value));
    const int theme = currentTheme();
    sketchHost.setTheme (theme);
    basicLayout->setTheme (theme);
    advancedLayout->setTheme (theme);
    lookAndFeel->getLookAndFeel().setTheme (theme);
    sendLookAndFeelChange();
    for (auto& c : controls)
        if (c != nullptr)
            c->setLanguage (resolveLanguage(), theme, userPrefs.hoverMarkers.get() != 0);
    backgroundDirty.store (true);
}

void KVLAudioProcessorEditor::setGranularity (int value)
{
    userPrefs.granularity.setValue (static_cast<KVLUserPrefs::Granularity> (value));
    for (auto& c : controls)
        if (c != nullptr)
            c->granularity.store (value == KVLUserPrefs::Coarse ? 1 : 0);
    sketchHost.setGranularity (value);
}

void KVLAudioProcessorEditor::setKeyboardFocusMode (int value)
{
    userPrefs.doubleClickKeyEntry.setValue (static_cast<KVLUserPrefs::DoubleClickKeyEntry> (value));
    if (value == KVLUserPrefs::DoubleClick)
        if (auto* focused = Component::getCurrentlyFocusedComponent(); focused == this || isParentOf (focused))
            focused->giveAwayKeyboardFocus();
    setWantsKeyboardFocus (value != KVLUserPrefs::DoubleClick);
    for (auto& c : controls)
        if (c != nullptr)
        {
            c->keyboardFocusMode.store (value);
            c->setMouseClickGrabsKeyboardFocus (value != KVLUserPrefs::DoubleClick
                                                && ! (c->midiLearnActive && c->getParameterIndex() == 20));
        }
    sketchHost.setKeyboardFocusMode (value);
    sketchHost.setMouseClickGrabsKeyboardFocus (value != KVLUserPrefs::DoubleClick);
}

void KVLAudioProcessorEditor::setWindowScalePercent (float percent)
{
    const int p = clampedWindowScalePercent (percent);
    if (setWindowScale (advancedPaneOpen, static_cast<float> (p) * 0.01f))
    {
        userPrefs.uiScale.setValue (p);
        lookAndFeel->getLookAndFeel().uiScalePercent.store (p);
    }
}

void KVLAudioProcessorEditor::applyWindowScaleToRenderContext()
{
    // The render context belongs to the render thread; its scales are refreshed there at every
    // frame from windowScale (the frame reads the atomic), so nothing is written here.
}

bool KVLAudioProcessorEditor::setWindowScale (bool advancedOpen, float scale)
{
    const int base = baseWidth (advancedOpen);
    const auto [low, high] = widthRange();
    // A size larger than the screen leaves part of the editor out of reach: the window gets the
    // largest size that fits (the preference keeps what was asked for).
    const float fit = largestScaleOnScreen (base);
    const auto g = windowGeometryFor (fit > 0.0f && scale > fit ? fit : scale, base, low, high);
    windowScale.store (g.scale);
    requestedSize = { g.width, g.height };
    setBounds (getX(), getY(), g.width, g.height);
    if (getWidth() == g.width && getHeight() == g.height)
    {
        keepWindowOnScreen();
        if (bannerToolbar != nullptr)
            bannerToolbar->updateZoomItems (static_cast<int> (std::round (g.scale * 100.0f)), low, high, base);
        return true;
    }
    // The host imposed another size: follow it.
    const int currentBase = baseWidth (advancedPaneOpen);
    windowScale.store (static_cast<float> (getWidth()) / static_cast<float> (currentBase));
    requestedSize = { getWidth(), getHeight() };
    rootLayer.setTransform (AffineTransform::scale (windowScale.load()));
    if (bannerToolbar != nullptr)
        bannerToolbar->updateZoomItems (static_cast<int> (std::round (windowScale.load() * 100.0f)), low, high, currentBase);
    return false;
}

float KVLAudioProcessorEditor::largestScaleOnScreen (int base) const
{
    const auto* top = getTopLevelComponent();
    if (top == nullptr || ! top->isOnDesktop() || base <= 0)
        return 0.0f;
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        return 0.0f;
    int extraWidth = top->getWidth() - getWidth(), extraHeight = top->getHeight() - getHeight();
    if (const auto* peer = top->getPeer())
    {
        const auto frame = peer->getFrameSize();
        extraWidth += frame.getLeftAndRight();
        extraHeight += frame.getTopAndBottom();
    }
    const auto area = display->userArea;
    const float byWidth = static_cast<float> (area.getWidth() - extraWidth) / static_cast<float> (base);
    const float byHeight = static_cast<float> (area.getHeight() - extraHeight) / kLayoutHeight;
    return std::max (0.0f, std::min (byWidth, byHeight));
}

void KVLAudioProcessorEditor::keepWindowOnScreen()
{
    auto* top = getTopLevelComponent();
    // Only an application's own window (the Standalone's, on the taskbar) is moved: an editor
    // that is its own top level, or the wrapper window a host embeds (the LV2 UI's), is placed
    // by the host.
    if (top == nullptr || top == this || top->getPeer() == nullptr
        || (top->getPeer()->getStyleFlags() & ComponentPeer::windowAppearsOnTaskbar) == 0)
        return;
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        return;
    const auto frame = top->getPeer() != nullptr ? top->getPeer()->getFrameSize() : BorderSize<int>();
    const auto outer = frame.addedTo (top->getBounds());
    const auto kept = outer.constrainedWithin (display->userArea);
    if (kept != outer)
        top->setBounds (frame.subtractedFrom (kept));
}

void KVLAudioProcessorEditor::zoom (bool larger)
{
    const auto [low, high] = widthRange();
    const int base = baseWidth (advancedPaneOpen);
    const int current = clampedWindowScalePercent (userPrefs.uiScale.get());
    const auto steps = windowSizeSteps (current, static_cast<unsigned> (low), static_cast<unsigned> (high),
                                        static_cast<unsigned> (base));
    const int p = static_cast<int> (std::round (larger ? steps.larger : steps.smaller));
    if (setWindowScale (advancedPaneOpen, static_cast<float> (p) * 0.01f))
    {
        userPrefs.uiScale.setValue (p);
        lookAndFeel->getLookAndFeel().uiScalePercent.store (p);
    }
}

// ---------------------------------------------------------------------------
// Input

bool KVLAudioProcessorEditor::hitTest (int x, int y)
{
    if (menuShowing)
        return false;
    return Component::hitTest (x, y);
}

void KVLAudioProcessorEditor::mouseDown (const MouseEvent& e)
{
    const auto m = e.mods;
    if (m.isPopupMenu() && ! m.isShiftDown() && ! m.isAltDown() && ! m.isCommandDown())
    {
        const auto p = e.getEventRelativeTo (&rootLayer).position;
        showContextMenu ({ static_cast<int> (p.x), static_cast<int> (p.y) }, &rootLayer);
        return;
    }
    if (getWantsKeyboardFocus() && isEnabled())
        grabKeyboardFocus();
    else if (auto* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

void KVLAudioProcessorEditor::paint (Graphics&)
{
    // Everything is drawn by the render callback.
}

void KVLAudioProcessorEditor::paintOverChildren (Graphics& g)
{
    // Without a usable OpenGL context the window says why it stays empty (over the children:
    // the opaque sketch host would keep the editor's own paint from showing).
    if (! openGLUnavailable)
        return;
    g.fillAll (Colour (0xFF333333));
    g.setColour (Colours::white);
    g.setFont (15.0f);
    g.drawFittedText ("This editor needs OpenGL 3.2.", getLocalBounds().reduced (12), Justification::centred, 3);
}

void KVLAudioProcessorEditor::resized()
{
    rootLayer.setTransform (AffineTransform::scale (windowScale.load()));
}

int KVLAudioProcessorEditor::getControlParameterIndex (Component& component)
{
    const auto mods = ModifierKeys::currentModifiers.withoutMouseButtons();
    if (mods.getRawFlags() == ModifierKeys::altModifier)
        return -1;
    if (auto* control = dynamic_cast<KVLControl*> (&component))
        return static_cast<int> (control->getParameterIndex());
    return -1;
}

std::unique_ptr<ComponentTraverser> KVLAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<KVLKeyboardFocusTraverser> (*this, advancedPaneOpen);
}

bool KVLAudioProcessorEditor::KVLKeyboardFocusTraverser::qualifies (int position) const
{
    const auto index = static_cast<unsigned> (kControlOrder.at (static_cast<size_t> (position)));
    const auto& c = editor.controls.at (index);
    if (c == nullptr)
        return false;
    const int pane = c->getSpec().pane;
    if (! advancedPaneOpen && (pane == 2 || pane == 3))
        return false;
    for (Component* p = c.get(); p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return c->isShowing() && c->getWantsKeyboardFocus() && ! c->painterData().dimmed;
}

Component* KVLAudioProcessorEditor::KVLKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    return editor.getWantsKeyboardFocus() && editor.isEnabled() ? &editor : nullptr;
}

Component* KVLAudioProcessorEditor::KVLKeyboardFocusTraverser::step (Component* current, int delta)
{
    int position = -1;
    if (auto* control = dynamic_cast<KVLControl*> (current))
    {
        const auto& order = kControlOrder;
        const auto it = std::find (order.begin(), order.end(), static_cast<int> (control->getParameterIndex()));
        if (it != order.end())
            position = static_cast<int> (it - order.begin());
    }
    // delta is 1 (Tab) or count - 1 (Shift-Tab): both walk the order round.
    constexpr int count = static_cast<int> (kNumParameters);
    int p = position < 0 ? (delta == 1 ? 0 : count - 1) : (position + delta) % count;
    for (int tried = 0; tried < count; ++tried, p = (p + delta) % count)
        if (qualifies (p))
            return editor.controls.at (static_cast<size_t> (kControlOrder.at (static_cast<size_t> (p)))).get();
    return nullptr;
}

void KVLAudioProcessorEditor::setScaleFactor (float newScale)
{
    if (newScale == hostScaleFactor.load())
        return;
    hostScaleFactor.store (newScale);
    AudioProcessorEditor::setScaleFactor (newScale);
}

void KVLAudioProcessorEditor::globalFocusChanged (Component* focused)
{
    int index = -1;
    if (auto* ring = dynamic_cast<KVLFocusRing*> (focused); ring != nullptr && ring->focusRingData != nullptr)
        index = ring->focusRingData->id;
    sketchHost.setFocusedParameter (index);
    setMidiLearnTarget (index);
}

void KVLAudioProcessorEditor::darkModeSettingChanged()
{
    systemDarkMode = KVLSystemAppearance::current().isDarkModeActive();
    setDarkMode (userPrefs.darkMode.get());
}

bool KVLAudioProcessorEditor::isInterestedInFileDrag (const StringArray& files)
{
    // One file at a time, and only when the product sketch takes it (this product's takes none).
    if (files.size() != 1)
        return false;
    return sketchHost.isInterestedInFileDrag (files);
}

void KVLAudioProcessorEditor::filesDropped (const StringArray& files, int x, int y)
{
    if (! files.isEmpty())
        sketchHost.handleFilesDropped (files, x, y);
}

// ---------------------------------------------------------------------------
// Modal state machine

void KVLAudioProcessorEditor::setModalState (int state, bool push, const ModalSettings& settings)
{
    if (state == modalState.load() && settingsEqual (settings, modalSettings))
        return;
    switch (state)
    {
        case ModalNone:
            if (presetView != nullptr)
                presetView->setVisible (false);
            modalViewer->setVisible (false);
            modalViewer->showing.store (false);
            modalViewer->close();
            for (auto& c : controls)
                if (c != nullptr)
                    c->setDimmed (false);
            mainToolbar->item (KVTaskButtonId::presets).setState (0, false);
            break;
        case ModalPresetBrowser:
            modalViewer->setVisible (false);
            modalViewer->showing.store (false);
            modalViewer->close();
            for (auto& c : controls)
                if (c != nullptr)
                    c->setDimmed (false);
            if (presetView != nullptr)
                presetView->setVisible (true);
            setControlsDimmed (true);
            break;
        case ModalPresetForm:
        {
            // The browser's requests and the forms' own reach here from their input handlers: a
            // form that cannot be made leaves the state as it was.
            std::shared_ptr<Component> form;
            bool made = false;
            runGuarded ("Preset form", [&] {
                if (presetUIFactory().makePresetForm)
                    form = presetUIFactory().makePresetForm (*this, settings);
                else
                {
                    // The forms store what they are given and the preset file holds plain values
                    // in the parameters' own units, snapped to their steps (as the link shows them).
                    const auto values = KVLPresetLink::collectPresetValues (processor);
                    auto modal = KVLPresetModal::create (presetController, KVLPresetLink::formatPresetURL (values),
                                                         settings, values);
                    if (modal != nullptr)
                    {
                        modal->closeModals.connect (this, &KVLAudioProcessorEditor::popModalStates);
                        modal->requestModal.connect (this, &KVLAudioProcessorEditor::setModalState, int (ModalPresetForm),
                                                     true, std::placeholders::_1);
                    }
                    form = modal;
                }
                made = true;
            });
            if (! made)
                return;
            if (presetView != nullptr)
                presetView->setVisible (false);
            showModal (form, settings);
            break;
        }
        default:
            return;
    }
    if (push)
        modalStack.push_back ({ modalState.load(), modalSettings });
    modalState.store (state);
    modalSettings = settings;
}

void KVLAudioProcessorEditor::popModalState()
{
    if (modalStack.empty())
    {
        setModalState (ModalNone, false, ModalSettings {});
        return;
    }
    const auto entry = modalStack.back();
    modalStack.pop_back();
    setModalState (entry.state, false, entry.settings);
}

void KVLAudioProcessorEditor::popModalStates (unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        popModalState();
}

String KVLAudioProcessorEditor::currentPresetURL() const { return KVLPresetLink::makePresetURL (processor); }

void KVLAudioProcessorEditor::showModal (std::shared_ptr<Component> content, const ModalSettings& settings)
{
    const int width = baseWidth (advancedPaneOpen);
    modalViewer->showModal (content, settings);
    modalViewer->setBounds (0, 0, width, kLayoutHeight);
    modalViewer->getDismissButton().setBounds (width - 32, 4, 28, 28);
    modalViewer->setVisible (true);
    modalViewer->showing.store (true);
    if (modalViewer->isShowing())
    {
        if (content != nullptr)
            content->grabKeyboardFocus();
        else
            modalViewer->grabKeyboardFocus();
    }
    setControlsDimmed (false);
}

// ---------------------------------------------------------------------------
// Actions

bool restoreLastPreset (KVLPresetController& controller)
{
    const String uuid = controller.getLastPresetUuid();
    if (! controller.findPresetIndex (uuid))
        return false;
    return controller.selectPresetByUuid (uuid.toStdString());
}

void KVLAudioProcessorEditor::handleToolbarItem (KVTaskButtonId id, unsigned state)
{
    runGuarded ("Toolbar item", [&] { runToolbarItem (id, state); });
}

void KVLAudioProcessorEditor::runToolbarItem (KVTaskButtonId id, unsigned state)
{
    auto& controller = *presetController;
    const auto selected = controller.getSelectedPreset();
    const auto count = static_cast<unsigned> (controller.getPresets().size());
    switch (id)
    {
        case KVTaskButtonId::undo: processor.undoManager.undo(); break;
        case KVTaskButtonId::redo: processor.undoManager.redo(); break;
        case KVTaskButtonId::previousPreset:
            if (selected.has_value() && count > 0)
                controller.selectPreset (*selected == 0 ? count - 1 : *selected - 1, true, true);
            break;
        case KVTaskButtonId::nextPreset:
            if (selected.has_value() && count > 0)
                controller.selectPreset (*selected + 1 >= count ? 0 : *selected + 1, true, true);
            break;
        case KVTaskButtonId::presets:
            if (state == 1)
                setModalState (ModalPresetBrowser, true, ModalSettings {});
            else
                popModalState();
            break;
        case KVTaskButtonId::toggleA:
        case KVTaskButtonId::toggleB:
            mainToolbar->setABState (processor.parameterManager.toggleAB (controller.getLastPresetUuid(), false) != 0);
            break;
        case KVTaskButtonId::abArrow:
            mainToolbar->setABState (processor.parameterManager.toggleAB (controller.getLastPresetUuid(), true) != 0);
            break;
        case KVTaskButtonId::manual: URL (String (kManualURL)).launchInDefaultBrowser(); break;
        case KVTaskButtonId::zoomIn: zoom (true); break;
        case KVTaskButtonId::zoomOut: zoom (false); break;
        default: handleMenuItem (id); break; // menus and links
    }
}

void KVLAudioProcessorEditor::handleToolbarOptionClick (KVTaskButtonId id)
{
    runGuarded ("Toolbar Option-click", [&] {
        if (id == KVTaskButtonId::zoomIn || id == KVTaskButtonId::zoomOut)
            setWindowScalePercent (100.0f);
        else if (id == KVTaskButtonId::presets)
            restoreLastPreset (*presetController);
    });
}

void KVLAudioProcessorEditor::handleToolbarCommandClick (KVTaskButtonId id)
{
    runGuarded ("Toolbar Command-click", [&] {
        if (id == KVTaskButtonId::zoomIn)
            setWindowScalePercent (200.0f);
        else if (id == KVTaskButtonId::zoomOut)
            setWindowScalePercent (80.0f);
        else if (id == KVTaskButtonId::settingsURL)
            copyPresetLink();
    });
}

void KVLAudioProcessorEditor::handleTaskButton (KVTaskButtonId id, unsigned state)
{
    runGuarded ("Task button", [&] {
        if (id == KVTaskButtonId::advancedControls)
            setAdvancedPaneOpen (state != 0, false);
        else
            handleMenuItem (id);
    });
}

// ---------------------------------------------------------------------------
// Timer

bool KVLAudioProcessorEditor::takeFrameCapture (FrameCapture& out)
{
    if (! captureReady.load())
        return false;
    out = std::move (capture);
    captureReady.store (false);
    return true;
}

void KVLAudioProcessorEditor::onHostTempo (KVLAudioProcessorEditor* e, double bpm) { e->hostTempo.take (bpm); }

void KVLAudioProcessorEditor::onRenderTempo (KVLAudioProcessorEditor* e, double ppq, double bpm)
{
    e->sketchHost.setTempoAndPosition (ppq, bpm);
}

void KVLAudioProcessorEditor::onPlayingChanged (KVLAudioProcessorEditor* e, bool playing)
{
    if (! playing)
        return;
    e->sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->fullRedraw = true;
        return 0;
    });
}

void KVLAudioProcessorEditor::onRenderReset (KVLAudioProcessorEditor* e)
{
    ++e->renderResets;
    const bool exists = e->sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s == nullptr)
            return false;
        s->reset();
        s->fullRedraw = true;
        s->lastFullRedraw = std::chrono::steady_clock::now();
        return true;
    });
    if (exists)
        e->sketchHost.initializeSketch();
}

void KVLAudioProcessorEditor::applyAudioParams (const KVLAudioProcessor::AudioParamsForUI& params)
{
    if (audioParamsCache.valid && ! configurationDiffers (audioParamsCache.params, params))
        return;
    audioParamsCache.valid = true;
    audioParamsCache.params = params;
    audioParamsCache.params.meters.reset();
    refreshAvailability();
    // The framework marks no parameter hidden for a channel configuration; the set stays
    // empty and the layouts draw every element.
    std::set<unsigned> hidden;
    if (hidden != hiddenParameters)
    {
        hiddenParameters = hidden;
        const std::set<int> asInts (hidden.begin(), hidden.end());
        basicLayout->setHiddenParameters (asInts);
        advancedLayout->setHiddenParameters (asInts);
        backgroundDirty.store (true);
    }
}

void KVLAudioProcessorEditor::refreshAvailability()
{
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const auto index = c->getParameterIndex();
        auto* parameter = processor.parameters[index];
        const bool enabled = parameter->enabled.load();
        const bool linkEnabled = parameter->enabledByLink.load();
        bool changed = false;
        if (! enabled)
        {
            if (c->isEnabled())
            {
                c->setEnabled (false);
                changed = c->disabledByParameter[index].exchange (true) != true;
            }
        }
        else if (linkEnabled != c->linkEnabled.load() || ! c->isEnabled() || c->disabledByParameter[index].load())
        {
            c->linkEnabled.store (linkEnabled);
            if (linkEnabled)
            {
                if (! c->overriddenByHost.load())
                    c->setEnabled (true);
                changed = c->disabledByParameter[index].exchange (false) != false;
            }
            else
            {
                c->setEnabled (false);
                changed = c->disabledByParameter[index].exchange (true) != true;
            }
        }
        if (changed)
            c->updateDisabledState();
        c->setVisible (c->visibleRequested);
    }
}

void KVLAudioProcessorEditor::pollParameters()
{
    bool tempoSyncChanged = false;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (i == kBpm)
            continue;
        float value = 0.0f, second = 0.0f;
        if (processor.parameterInterfaces[i]->pollChange (value, second))
        {
            parameterChanged (i, value, second);
            tempoSyncChanged = tempoSyncChanged || i == kTempoSync;
        }
    }
    const bool synced = paramValueFrom0to1 (kTempoSync, processor.parameterInterfaces[kTempoSync]->getUIValue()) == 1.0f;
    float value = 0.0f, second = 0.0f;
    const bool bpmChanged = processor.parameterInterfaces[kBpm]->pollChange (value, second);
    auto* bpmControl = controls[kBpm].get();
    if (synced)
    {
        if (tempoSyncChanged || hostTempo.changed)
        {
            const float t = static_cast<float> (hostTempo.current);
            const float v = (60.0f - 2.0f * t) / (-240.0f - t);
            parameterChanged (kBpm, v, 0.0f);
            for (auto& c : controls)
                if (c != nullptr && c->isTempoSyncable)
                    c->hostTempo = static_cast<double> (paramValueFrom0to1 (kBpm, v));
            if (tempoSyncChanged && bpmControl != nullptr)
                bpmControl->setOverriddenByHost (true, false);
        }
        else if (bpmChanged)
        {
            presetController->updateModifiedState();
        }
    }
    else
    {
        if (bpmChanged)
            parameterChanged (kBpm, value, 1.0f);
        else if (tempoSyncChanged)
            parameterChanged (kBpm, processor.parameterInterfaces[kBpm]->getUIValue(), 1.0f);
        if (tempoSyncChanged && bpmControl != nullptr)
            bpmControl->setOverriddenByHost (false, false);
    }
}

void KVLAudioProcessorEditor::updateFocusRing (std::shared_ptr<const KVLFocusRing::Data>& focusData)
{
    auto* focused = Component::getCurrentlyFocusedComponent();
    std::shared_ptr<const KVLFocusRing::Data> data;
    Rectangle<int> bounds;
    if (focused != nullptr && isParentOf (focused))
        if (auto* ring = dynamic_cast<KVLFocusRing*> (focused))
        {
            data = ring->getPublishedFocusRing(); // never the record its widget rewrites
            if (auto* overlayParent = focusRingParent->getParentComponent())
                bounds = overlayParent->getLocalArea (focused, focused->getLocalBounds());
        }
    focusRingParent->setTarget (data, bounds);
    focusData = focusRingParent->getTarget();
}

// Whether the next frame would differ from the last one drawn. Each reason is looked at on
// every tick (no short cut), so that what the tick remembers stays current.
bool KVLAudioProcessorEditor::frameChangedSinceLastTick (const RenderFrame& frame, bool newConfiguration)
{
    auto& last = published;
    bool changed = newConfiguration;

    // The component tree: other textures, other places, or a painter with work.
    if (! sameNodes (frame.nodes, last.nodes))
    {
        last.nodes = frame.nodes;
        changed = true;
    }
    changed = anyNodeDirty (frame.nodes) || changed;
    if (frame.focus != last.focus)
    {
        last.focus = frame.focus;
        changed = true;
    }
    const float scale = windowScale.load();
    if (getWidth() != last.width || getHeight() != last.height || scale != last.scale)
    {
        last.width = getWidth();
        last.height = getHeight();
        last.scale = scale;
        changed = true;
    }

    // The sketch: settings or values handed over, meter data from the audio thread (not while
    // a modal covers the sketch: the next frame after it closes delivers the newest), and what
    // the audio thread queued for the render thread (a reset, the transport, a new
    // configuration to build the sketch for).
    const uint32_t sketchChanges = sketchHost.changesHandedOver();
    if (sketchChanges != last.sketchChanges)
    {
        last.sketchChanges = sketchChanges;
        changed = true;
    }
    const auto hub = timerAudioParams.meters.lock();
    const uint64_t meterPublications = hub != nullptr ? hub->publications() : 0;
    if (meterPublications != last.meterPublications)
    {
        last.meterPublications = meterPublications;
        changed = changed || ! modalViewer->showing.load();
    }
    changed = processor.uiRenderQueue.size() > 0 || processor.audioParamsForRender.hasNew() || changed;

    // The render side: the last frame left something moving or did not finish; the window
    // has not drawn yet; the background is to be painted again; a frame is asked for.
    changed = renderWantsFrame.load() || glState.load() != 2 || backgroundDirty.load() || changed;
    changed = (captureRequested.load() && ! captureReady.load()) || changed;
    changed = frameRequested.exchange (false) || changed;
    return changed;
}

void KVLAudioProcessorEditor::publishRenderFrame (std::shared_ptr<const KVLFocusRing::Data> focusData, bool newConfiguration)
{
    auto& frame = renderFrames.pending;
    frame.nodes.clear();
    collectRenderNodes (frame.nodes, *this);
    frame.focus = std::move (focusData);
    // An idle window draws nothing: on a software renderer each frame costs the whole window's
    // fill and copy to the screen, redrawing what does not move.
    if (frameChangedSinceLastTick (frame, newConfiguration))
        published.repaintOwed = true;
    renderFrames.publish();
    const auto lastFrame = Clock::time_point (Clock::duration (lastRenderTime.load()));
    if (published.repaintOwed && Clock::now() - lastFrame >= std::chrono::milliseconds (4))
    {
        published.repaintOwed = false;
        ++repaintsTriggered;
        openGLContext.triggerRepaint();
    }
}

void KVLAudioProcessorEditor::timerCallback()
{
    // Visibility from the component tree and the cached window state: no window-system query
    // per component (nor, mostly, per tick).
    const KVLShowingScope showing (*this, windowShowing.aboveRootShowing());
    processor.uiTimerQueue.drain (this);

    // The size was chosen at construction, before the window was on a display: fit it to the
    // display once it is on one.
    if (! fittedToScreen && getTopLevelComponent()->isOnDesktop())
    {
        fittedToScreen = true;
        const float fit = largestScaleOnScreen (baseWidth (advancedPaneOpen));
        if (fit > 0.0f && windowScale.load() > fit)
            setWindowScale (advancedPaneOpen, windowScale.load());
        else
            keepWindowOnScreen();
    }

    // A new snapshot, or, for an editor opened on a running instance (the processor publishes
    // only when it is prepared or swaps its DSP), the one an earlier editor already took.
    const bool timerParams = audioParamsCache.valid ? processor.audioParamsForTimer.take (timerAudioParams)
                                                    : processor.audioParamsForTimer.takeLatest (timerAudioParams);
    if (timerParams)
        applyAudioParams (timerAudioParams);

    pollParameters();

    for (auto* layer : { &mainLayer, &masterLayer, &advancedLayer, &bannerLayer })
        if (KVLShowingScope::isShowing (*layer))
            for (auto& child : layer->getOwnedChildren())
                child->update (false);

    std::shared_ptr<const KVLFocusRing::Data> focusData;
    updateFocusRing (focusData);

    if (KVLShowingScope::isShowing (rootLayer))
        for (auto& child : rootLayer.getOwnedChildren())
            child->update (false);
    modalViewer->update (false);

    if (glState.load() == 1)
    {
        if (! openGLUnavailable)
        {
            openGLContext.detach();
            openGLUnavailable = true;
            repaint();
        }
    }
    else
    {
        publishRenderFrame (std::move (focusData), timerParams);
    }

    hostTempo.changed = false;
    hostTempo.increased = hostTempo.decreased = false;
    hostTempo.previous = hostTempo.current;
    ++timerTicks;
}

// ---------------------------------------------------------------------------
// OpenGL callbacks (render thread)

void KVLAudioProcessorEditor::releaseGLState()
{
    // The textures belong to the context that is current here (a closing one releases them; a
    // new one finds none left).
    for (auto& pt : paneTextures)
    {
        if (pt.texture != nullptr)
            pt.texture->releaseGPUResources();
        pt = {};
    }
    for (auto* target : { &backgroundImage, &frameTarget })
    {
        if (*target != nullptr)
            (*target)->releaseGPUResources();
        target->reset();
    }
    sketchHost.releaseGLResources();
    if (renderContext != nullptr)
        renderContext->releaseGPUResources();
}

void KVLAudioProcessorEditor::newOpenGLContextCreated()
{
    releaseGLState();
    sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->renderScale = 0.0f;
        return 0;
    });
    static KVLMultisampleGLFunctions multisample;
    loadMultisampleGLFunctions (multisample);
    renderContext = std::make_unique<KVLRenderContext>();
    renderContext->setScaleB (windowScale.load());
    backgroundDirty.store (true);
    // JUCE leaves a new context current on the render thread until its first frame is drawn.
    // A window closed before that frame (a host closing the editor right after opening it) is
    // detached on the message thread, which cannot make a context current that another thread
    // holds: our GL objects would not be released, and the driver keeps a context that is
    // current somewhere alive. Every frame makes the context current again before drawing.
    OpenGLContext::deactivateCurrentContext();
}

void KVLAudioProcessorEditor::openGLContextClosing() { releaseGLState(); }

bool KVLAudioProcessorEditor::glVersionIsUsable() const
{
    if (! openGLContext.isActive() || ! openGLContext.areShadersAvailable())
        return false;
    // The version numbers themselves: parsing GL_VERSION as a number would follow the locale.
    // A context below 3.0 does not know the queries and leaves the zeros.
    GLint major = 0, minor = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major);
    glGetIntegerv (GL_MINOR_VERSION, &minor);
    const int needMajor = requiredGLVersion().first.load(), needMinor = requiredGLVersion().second.load();
    return major > needMajor || (major == needMajor && minor >= needMinor);
}

bool KVLAudioProcessorEditor::paintBackground (int width, int height, float renderingScale)
{
    const bool dirty = backgroundDirty.exchange (false);
    const bool kept = backgroundImage != nullptr && backgroundImage->texture != nullptr;
    if (! dirty && kept && backgroundSize == std::pair<int, int> { width, height } && renderingScale == backgroundRenderScale)
        return true;
    backgroundSize = { width, height };
    backgroundRenderScale = renderingScale;
    const float scale = windowScale.load() * renderingScale;
    KVLLayoutComponent* const panes[2] { advancedLayout.get(), basicLayout.get() };
    for (size_t i = 0; i < paneTextures.size(); ++i)
    {
        auto& pane = *panes[i];
        auto& pt = paneTextures[i];
        // The pane rasterises its artwork again only when it changed; its image is one
        // pixel per texel at this scale, so the texture draws it unfiltered.
        if (! pane.refreshImage (scale))
        {
            if (pt.texture != nullptr)
                pt.texture->releaseGPUResources();
            pt = {};
            continue;
        }
        const Image& image = pane.getCachedImage();
        if (pt.texture == nullptr || pt.texture->width != image.getWidth() || pt.texture->height != image.getHeight())
        {
            if (pt.texture != nullptr)
                pt.texture->releaseGPUResources();
            pt.texture = std::make_shared<KVLTexture> (image.getWidth(), image.getHeight());
            pt.uploadedDraws = -1;
        }
        if (pt.uploadedDraws != pane.getImageDraws())
        {
            const Image::BitmapData bits (image, Image::BitmapData::readOnly);
            glPixelStorei (GL_UNPACK_ROW_LENGTH, bits.lineStride / 4);
            pt.texture->upload (bits.data, 0.0f, 0.0f);
            glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
            pt.uploadedDraws = pane.getImageDraws();
        }
    }
    composeBackground (width, height);
    sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->fullRedraw = true;
        return 0;
    });
    if (renderContext->quadRenderer != nullptr)
    {
        renderContext->quadRenderer->viewportWidth = width;
        renderContext->quadRenderer->viewportHeight = height;
    }
    ++backgroundPaints;
    return true;
}

// The panes' artwork over the window's clear colour, into the background target: two
// textured quads, premultiplied colour, blended as they would be over the window.
void KVLAudioProcessorEditor::composeBackground (int width, int height)
{
    auto& quads = renderContext->quadRenderer;
    if (quads == nullptr || width <= 0 || height <= 0)
        return;
    if (backgroundImage == nullptr || backgroundImage->texture == nullptr
        || backgroundImage->texture->width != width || backgroundImage->texture->height != height)
    {
        if (backgroundImage != nullptr)
            backgroundImage->releaseGPUResources();
        backgroundImage = KVLRenderTarget::makeOffscreen (static_cast<float> (width), static_cast<float> (height), 0.0f, 0.0f);
        backgroundImage->recreateTexture();
    }
    renderContext->pushRenderTarget (backgroundImage.get());
    glDisable (GL_MULTISAMPLE);
    glClearColor (kClearGrey, kClearGrey, kClearGrey, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_BLEND);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const auto& pt : paneTextures)
        if (pt.texture != nullptr && pt.texture->textureId != 0)
            quads->drawTexture (*pt.texture);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
    glEnable (GL_MULTISAMPLE);
    renderContext->popRenderTarget();
}

// The single-sampled target a frame is composed in, sized to the window; none when the driver
// cannot make one (the frame is then drawn straight into the window).
KVLRenderTarget* KVLAudioProcessorEditor::prepareFrameTarget (int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (frameTarget != nullptr && frameTarget->texture != nullptr && frameTarget->texture->width == width
        && frameTarget->texture->height == height)
        return frameTarget.get();
    if (frameTarget != nullptr)
        frameTarget->releaseGPUResources();
    frameTarget = KVLRenderTarget::makeOffscreen (static_cast<float> (width), static_cast<float> (height), 0.0f, 0.0f);
    frameTarget->recreateTexture();
    KVLGLStateSaver saver { GL_FRAMEBUFFER_BINDING };
    glBindFramebuffer (GL_FRAMEBUFFER, frameTarget->framebufferId);
    const bool complete = frameTarget->texture != nullptr && glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (! complete)
    {
        frameTarget->releaseGPUResources();
        frameTarget.reset();
    }
    return frameTarget.get();
}

// The background fills the window: one opaque quad, no blending.
bool KVLAudioProcessorEditor::drawBackground()
{
    if (renderContext->quadRenderer == nullptr || backgroundImage == nullptr || backgroundImage->texture == nullptr)
        return false;
    drawOpaqueQuad (*backgroundImage->texture);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

// A texture that covers what is under it: drawn without blending, blending on again after.
void KVLAudioProcessorEditor::drawOpaqueQuad (const KVLTexture& texture)
{
    glDisable (GL_BLEND);
    renderContext->quadRenderer->drawTexture (texture);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
    glEnable (GL_BLEND);
}

void KVLAudioProcessorEditor::renderOpenGL()
{
    const auto start = Clock::now();
    lastRenderTime.store (start.time_since_epoch().count());
    auto& cpu = *renderCpuUsage;
    if (cpu.enabled)
    {
        if (cpu.load.load() == -1.0f)
            cpu.count = 0;
        cpu.start = start;
        cpu.measuring = true;
    }

    processor.uiRenderQueue.drain (this);

    // As on the timer side: the first frame of an editor opened on a running instance builds
    // the sketch for the snapshot an earlier editor took (its meter hub, its configuration).
    const bool renderParams = audioParamsTaken ? processor.audioParamsForRender.take (renderAudioParams)
                                               : processor.audioParamsForRender.takeLatest (renderAudioParams);
    if (renderParams)
    {
        audioParamsTaken = true;
        sketchHost.updateSketch (renderAudioParams.meters, sketchConfigFor (renderAudioParams));
    }

    const bool hasSketch = sketchHost.withSketch ([] (DVN7416KVLSketch* s) { return s != nullptr; });
    if (hasSketch)
        framesWithoutSketch = 0;
    else if (framesWithoutSketch++ >= 6)
        sketchHost.updateSketch ({}, KVLSketchPublic::defaultConfig());

    if (sketchHost.getMeterHub() != nullptr)
    {
        try
        {
            sketchHost.deliverMeterData();
        }
        catch (...)
        {
            // Meters are display only: a failure loses this tick's values, and the timer (on
            // the message thread, where an escaping exception ends the host) runs on.
        }
    }

    if (glState.load() != 2 && ! glVersionIsUsable())
    {
        glState.store (1);
        return;
    }
    // A frame that cannot finish asks the timer for the next one.
    if (renderContext == nullptr)
    {
        renderWantsFrame.store (true);
        return;
    }

    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    const float renderingScale = static_cast<float> (openGLContext.getRenderingScale());
    renderContext->setScaleA (renderingScale);
    renderContext->setScaleB (windowScale.load());

    GLint framebuffer = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &framebuffer);
    auto base = KVLRenderTarget::describing (static_cast<GLuint> (framebuffer), static_cast<float> (width), static_cast<float> (height));
    renderContext->pushRenderTarget (&base);
    glEnable (GL_MULTISAMPLE);
    if (! paintBackground (width, height, renderingScale))
    {
        glState.store (1);
        renderContext->popRenderTarget();
        return;
    }
    // The background covers the whole window opaque, so a frame can be composed single-sampled
    // and reach the window as one opaque quad: the window then needs no clearing at all (no
    // colour under the quad, no depth or stencil test reads it). Without the composed frame
    // the layers draw straight into the window, over a cleared one.
    const bool backgroundCovers = backgroundImage != nullptr && backgroundImage->texture != nullptr;
    glBindFramebuffer (GL_FRAMEBUFFER, static_cast<GLuint> (framebuffer));
    KVLRenderTarget* const composed = backgroundCovers ? prepareFrameTarget (width, height) : nullptr;
    if (composed == nullptr)
    {
        glClearColor (kClearGrey, kClearGrey, kClearGrey, 1.0f);
        const GLbitfield colour = backgroundCovers ? 0u : static_cast<GLbitfield> (GL_COLOR_BUFFER_BIT);
        glClear (colour | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    const bool drawSketch = ! modalViewer->showing.load() && glState.load() == 2;
    const auto read = renderFrames.read();
    if (read.record == nullptr)
    {
        // No controls published yet: the window shows the background alone.
        drawBackground();
        renderContext->popRenderTarget();
        renderWantsFrame.store (true);
        return;
    }
    const RenderFrame& frame = *read.record;

    if (drawSketch)
    {
        // The sketch draws in base units; the window scale enlarges it like everything else.
        const float scale = windowScale.load();
        const bool rescaled = sketchHost.withSketch ([scale] (DVN7416KVLSketch* s) {
            if (s == nullptr || s->interfaceScale == scale)
                return false;
            s->setInterfaceScale (scale);
            return true;
        });
        if (rescaled)
            sketchHost.setRenderTargetChanged(); // the sketch rebuilds its canvases at the new scale
        sketchHost.applyPendingSettings (openGLContext);
    }

    if (composed != nullptr)
        renderContext->pushRenderTarget (composed);
    drawBackground();
    if (drawSketch)
        sketchHost.compositeFrame (openGLContext);

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    focusRingParent->syncForFrame (frame.focus);
    runTexturePass (frame.nodes, *renderContext);
    if (composed != nullptr)
    {
        renderContext->popRenderTarget(); // back to the window
        glDisable (GL_DEPTH_TEST);
        glDisable (GL_STENCIL_TEST);
        drawOpaqueQuad (*composed->texture);
    }
    if (captureRequested.load() && ! captureReady.load() && glState.load() == 2)
    {
        capture.width = width;
        capture.height = height;
        std::vector<uint8_t> bottomUp (static_cast<size_t> (width) * static_cast<size_t> (height) * 4);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        capture.rgba.resize (bottomUp.size());
        const size_t row = static_cast<size_t> (width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy (capture.rgba.data() + static_cast<size_t> (y) * row,
                         bottomUp.data() + static_cast<size_t> (height - 1 - y) * row, row);
        captureRequested.store (false);
        captureReady.store (true);
    }
    renderContext->popRenderTarget();
    glState.store (2);
    ++renderedFrames;

    // Another frame is needed without a new cause only while something drawn here still
    // moves: the sketch (meter data came, values glide, a meter falls, a layer waits for a
    // retry; or it was held back this frame for the first check), a texture settling on its
    // place, or a sketch still to be built.
    const bool modalCovers = modalViewer->showing.load();
    bool moving = ! sketchHost.withSketch ([] (DVN7416KVLSketch* s) { return s != nullptr; });
    moving = moving || (drawSketch ? ! sketchHost.isSettled() : ! modalCovers);
    moving = moving || anyNodeSettling (frame.nodes);
    renderWantsFrame.store (moving);

    if (cpu.enabled && cpu.measuring)
    {
        cpu.measuring = false;
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - cpu.start).count();
        cpu.addMeasurement (ms * 60.0 * 0.1);
    }
}

// ---------------------------------------------------------------------------

namespace
{
AudioProcessorEditor* createEditor (KVLAudioProcessor& p) { return new KVLAudioProcessorEditor (p); }

const KVLAudioProcessor::EditorHooks kHooks {
    &createEditor,
    &KVLAudioProcessorEditor::onHostTempo,
    &KVLAudioProcessorEditor::onRenderTempo,
    &KVLAudioProcessorEditor::onPlayingChanged,
    &KVLAudioProcessorEditor::onRenderReset,
};
} // namespace

void registerLumerisEditor() { KVLAudioProcessor::setEditorHooks (&kHooks); }
} // namespace juce
