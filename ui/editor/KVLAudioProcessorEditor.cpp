/*
 * Builds and runs the plug-in's editor window: parameter controls, toolbars, preset browser and
 * modal viewer sit in layers over a sketch host and are drawn by one OpenGL context. Everything is
 * laid out in fixed units, 546 or 876 wide by 398 high, and one transform on the root layer fits
 * that to the window. Parameter values come in through parameterChanged, which updates the
 * control, the sketch, visibility and disabling. Size requests go through setWindowScale, and a
 * size the host imposes comes back through followImposedSize. Toolbar and task button actions run
 * under a guard with a failure text prepared beforehand.
 */
#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLAudioProcessorEditorShared.h"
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
// A function-local static is built at the first call, so a factory can be installed before an
// editor exists, whatever the order in which other static objects are initialised. It starts
// empty, and buildControls then makes the built-in browser.
KVLAudioProcessorEditor::PresetUIFactory& KVLEditorShared::presetUIFactory()
{
    static KVLAudioProcessorEditor::PresetUIFactory factory;
    return factory;
}

using KVLEditorShared::presetUIFactory;
using KVLEditorShared::kBpm;
using KVLEditorShared::kTempoSync;

namespace
{
// The processor keeps no host language; hosts that tell one are not reached through JUCE 7.
const String kHostLanguageCode = "en";

// Picks the control class from the parameter's record. A null result is a normal answer for a kind
// without a control here, so callers must test it; an index beyond the table throws from at().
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

} // namespace

// One pair serves the whole process. It is handed out by reference, so a change made through it is
// seen by every later reader. Major and minor are separate atomics and are not updated as one
// unit.
std::pair<std::atomic<int>, std::atomic<int>>& KVLAudioProcessorEditor::requiredGLVersion()
{
    static std::pair<std::atomic<int>, std::atomic<int>> version { 3, 2 };
    return version;
}

void KVLAudioProcessorEditor::setPresetUIFactory (PresetUIFactory factory) { presetUIFactory() = std::move (factory); }

// The first tempo only seeds both values and sets no direction. After that the flags pile up,
// since nothing here clears them: 120, then 125, then 118 leaves previous at 125, current at 118,
// and both increased and decreased true. Taking the same tempo again changes nothing, so previous
// always differs from current once a real change has come in.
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
    // Called from the base class initialiser, so the document is in place before any editor member
    // is built. The once flag belongs to the processor, so reopening the editor does not fetch it
    // again; if fetching throws, the flag stays unset and the next editor retries.
    std::call_once (p.drawingKeeper.once, [&p] { p.drawingKeeper.document = KVDrawingJSON::getShared(); });
    return p;
}
} // namespace

// The body depends on its order: the controls are built first, then the pane is sized, then
// parameter values are pushed into controls that all exist, and only at the end are the OpenGL
// context and the timer started. Signals are connected around these steps so that each listener
// hears the initial state or is given it by hand.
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
          // This runs during member initialisation, which follows the declaration order in the
          // class. userPrefs must therefore be declared before gpuAcceleration, and
          // gpuAcceleration before sketchHost, which is built from it.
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
    // The layers themselves let the mouse through while their children still receive it. Without
    // this an empty part of an upper layer would swallow clicks meant for what lies beneath.
    for (auto* layer : { &advancedLayer, &rootLayer, &mainLayer, &masterLayer, &bannerLayer })
        layer->setInterceptsMouseClicks (false, true);
    rootLayer.getScaffold()->forceOffscreen = true;

    lookAndFeel->getLookAndFeel().setTheme (theme);
    lookAndFeel->getLookAndFeel().uiScalePercent.store (clampedWindowScalePercent (userPrefs.uiScale.get()));
    tooltipWindow->setOpaque (false);

    // Both registrations hold a raw pointer to this editor, so the destructor has to remove each
    // of them.
    Desktop::getInstance().addFocusChangeListener (this);
    Desktop::getInstance().addDarkModeSettingListener (this);

    modalViewer = std::make_unique<KVLModalViewer>();
    auto& dismiss = modalViewer->getDismissButton();
    dismiss.setTooltipText ("Dismiss");
    dismiss.setTooltipsEnabled (userPrefs.tooltips.get() != 0);

    processor.midiMapChanged.connect (this, &KVLAudioProcessorEditor::refreshMidiMapCopy);

    // Must come before the steps below: setAdvancedPaneOpen uses the task buttons without a null
    // check, the undo signal is connected to the main toolbar, and parameterChanged ignores
    // everything until the control list has its size.
    buildControls();
    pushSketchSettings();

    // The pane: the saved state decides, else the preference.
    const auto state = processor.pluginState.getSnapshot();
    // When AdvancedPaneOpen is saved it decides alone, so a saved 0 keeps the pane closed even if
    // the preference is to open it always. When it is missing, the other attribute and the
    // preference are or-ed: AdvancedPaneIsOpen at 0 with the preference at 1 still opens the pane.
    const bool open = state->element.hasAttribute ("AdvancedPaneOpen")
                          ? state->element.getBoolAttribute ("AdvancedPaneOpen")
                          : (state->element.getBoolAttribute ("AdvancedPaneIsOpen") || userPrefs.alwaysOpenAdvPane.get() == 1);
    // Forced, because the wanted state may equal the flag's starting value, and the early return
    // would then skip the first sizing of the window and the button's state.
    setAdvancedPaneOpen (open, true);

    processor.undoManager.undoStateChanged.connect (mainToolbar.get(), &KVLMainToolbar::setUndoRedoEnabled);
    // The connection only delivers later changes, so the present undo and redo availability is
    // sent once by hand.
    processor.undoManager.undoStateChanged.emit (processor.undoManager.canUndo(), processor.undoManager.canRedo());

    // Sends every parameter through the same path as a later change, so visibility, disabling and
    // the sketch start out right. One parameter can hide or disable the control of another, so all
    // controls must exist before the first pass.
    for (const auto& record : kParamSpecs)
    {
        const auto index = static_cast<unsigned> (record.index);
        const float v = processor.parameterInterfaces.at (index)->getUIValue();
        parameterChanged (index, v, v);
    }

    // Connected after the loop above, so nothing the heads-up control does while it is being
    // filled can come back as a parameter edit.
    hudControl->valueSelected.connect (this, &KVLAudioProcessorEditor::setParameterFromHud);
    const bool singleClick = userPrefs.doubleClickKeyEntry.get() == KVLUserPrefs::SingleClick;
    setWantsKeyboardFocus (singleClick);
    setMouseClickGrabsKeyboardFocus (singleClick);

    applyLockStates (readParameterLockStates());
    initMenus();
    refreshMidiMapCopy();

    // Seeds the tempo, so the next reading is compared with 120: a host at 120 adds no change,
    // while one at 121 sets increased.
    hostTempo.take (120.0);
    // The interface holds a value from 0 to 1, so it is converted to the plain value before the
    // comparison. Plain 1 means the tempo follows the host, and the tempo control is then shown as
    // overridden.
    const bool synced = paramValueFrom0to1 (kTempoSync, processor.parameterInterfaces[kTempoSync]->getUIValue()) == 1.0f;
    if (controls[kBpm] != nullptr)
        controls[kBpm]->setOverriddenByHost (synced, false);

    // JUCE needs the version, renderer and pixel format set before the context is attached.
    // Component painting is off because the renderer draws the whole interface itself, and
    // continuous repainting is off so that frames are drawn only on request.
    openGLContext.setOpenGLVersionRequired (OpenGLContext::openGL3_2);
    openGLContext.setRenderer (this);
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.setMultisamplingEnabled (true);
    // Eight bits for each colour channel and for alpha, a 16-bit depth buffer and no stencil. The
    // multisampling level below takes effect only because multisampling was enabled above.
    OpenGLPixelFormat format (8, 8, 16, 0);
    format.multisamplingLevel = 4;
    openGLContext.setPixelFormat (format);
    openGLContext.setContinuousRepainting (false);

    // Functions queued for an earlier editor are never run for this one.
    processor.uiTimerQueue.skipPending();
    processor.uiRenderQueue.skipPending();

    // From here on render callbacks can arrive on another thread, so everything they read has to
    // be set up above this line.
    openGLContext.attachTo (*this);
    // The first tick is run by hand so that the editor does not wait a whole period for its first
    // update.
    timerCallback();
    startTimer (kTimerPeriodMs);
}

// Stops whatever could call into the editor before taking the editor apart. The timer goes first,
// then the queues and desktop listeners; detaching the context ends rendering, and only then are
// the children removed. Removing a child does not delete it, as the members and shared pointers
// own them.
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

// Creates the controls and surrounding components, gives them their fixed places and connects
// their signals. Runs once, from the constructor. Coordinates are layout units before window
// scaling.
void KVLAudioProcessorEditor::buildControls()
{
    // The rectangles tile the layout: main 484 plus master 62 gives 546, the width with the
    // advanced pane closed, and 330 more gives 876. Downwards, 346 for the main pane, 30 for the
    // toolbar and 22 for the banner make 398.
    mainLayer.setBounds (0, 0, 484, 346);
    advancedLayer.setBounds (546, 0, 330, 398);
    masterLayer.setBounds (484, 0, 62, 398);
    bannerLayer.setBounds (0, 376, 484, 22);
    basicLayout->setBounds (0, 0, 876, 398);
    advancedLayout->setBounds (0, 0, 876, 398);

    // One control per parameter, placed in its pane's layer in control order.
    std::map<int, std::shared_ptr<KVLControl>> placement;
    // The list is indexed by parameter and always has a slot for each one. A slot stays null when
    // no control is made, which is why the loops over it test for null.
    controls.assign (kNumParameters, nullptr);
    for (unsigned u = 0; u < kNumParameters; ++u)
    {
        const auto& record = kParamSpecs.at (u);
        auto control = makeControl (*processor.parameters[u], u);
        if (control == nullptr)
            continue;
        // A blank control is kept in the list, so lookups by index find it, but it gets no bounds,
        // signals or layer and is never shown.
        const bool blank = record.controlKind == kControlBlank;
        if (! blank)
        {
            control->setBounds (static_cast<int> (record.bounds.getX()), static_cast<int> (record.bounds.getY()),
                                static_cast<int> (record.bounds.getWidth()), static_cast<int> (record.bounds.getHeight()));
            control->menuOpenChanged.connect (this, &KVLAudioProcessorEditor::setMenuShowing);
            control->abActionRequested.connect (this, &KVLAudioProcessorEditor::handleABAction);
            // The map sorts by focus order, and emplace keeps the first entry for a key. Two
            // visible controls with the same focus order would leave the second without a layer,
            // so the numbers must be unique in the table.
            placement.emplace (record.focusOrder, control);
        }
        controls[u] = control;
    }
    std::map<KVLMetaComponent*, std::vector<std::shared_ptr<KVLComponent>>> perLayer;
    for (auto& [position, control] : placement)
    {
        const int pane = control->getSpec().pane;
        // Panes 2 and 3 share the advanced layer. A control with a pane number not listed here
        // stays in the control list but is placed nowhere.
        KVLMetaComponent* layer = pane == 0 ? &mainLayer : pane == 1 ? &masterLayer : (pane == 2 || pane == 3) ? &advancedLayer
                                : pane == 5 ? &bannerLayer : nullptr;
        if (layer == nullptr)
            continue;
        // The table gives positions in the whole layout, while a child's position is relative to
        // its parent. A control at x 560 in the advanced layer, which starts at 546, ends up at
        // 14.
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
        // The wheel needs both a control kind that supports it and the scrolling preference; the
        // other kinds ignore the preference.
        control->wheelEnabled.store ((kind == 0 || kind == 6 || kind == 13) && userPrefs.scrolling.get() != 0);
        control->tooltipsEnabled.store (userPrefs.tooltips.get() != 0);
        control->granularity.store (userPrefs.granularity.get() == KVLUserPrefs::Coarse ? 1 : 0);
        control->setLanguage (language, theme, userPrefs.hoverMarkers.get() != 0);
    }

    sketchHost.setBounds (0, 0, 876, 398);
    rootLayer.addAndMakeVisible (sketchHost);
    // Added hidden, unlike its neighbours. setAdvancedPaneOpen shows it once the window has really
    // been given the wider size.
    rootLayer.addChildComponent (advancedLayer);
    rootLayer.addAndMakeVisible (mainLayer);
    rootLayer.addAndMakeVisible (masterLayer);

    const bool tooltips = userPrefs.tooltips.get() != 0;
    // Collects the shared pointers of the surrounding components in creation order, to be handed
    // to the root layer in one call further down.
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
        // The item's id is bound as the first argument and the state the signal delivers becomes
        // the second, so one handler can serve every button.
        item->clicked.connect (this, &KVLAudioProcessorEditor::handleToolbarItem, id, std::placeholders::_1);
        item->altClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarOptionClick, id);
        item->commandClicked.connect (this, &KVLAudioProcessorEditor::handleToolbarCommandClick, id);
    }
    owned.push_back (bannerToolbar);
    rootLayer.addAndMakeVisible (*bannerToolbar);
    rootLayer.addAndMakeVisible (bannerLayer);

    // The last preset's name (an unknown uuid reads "None"). The record cannot name a selected
    // preset without a uuid of its own: that one keeps its selection and shows its own name.
    const auto selectedIndex = presetController->getSelectedPreset();
    const bool selectedByPlace = selectedIndex && *selectedIndex < presetController->getPresets().size()
                                 && ! presetController->hasUuidOfItsOwn (*selectedIndex);
    const auto lastName = selectedByPlace ? presetController->getPresets()[*selectedIndex].name
                                          : presetController->getPresetName (presetController->getLastPresetUuid()).get();

    // An installed factory replaces the built-in browser completely. It may return null, so later
    // uses of presetView test for it, and tellUser can show messages only when the view really is
    // a KVLPresetView.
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
    // The modified mark and the name are set by hand because the signals connected below report
    // only later changes. The connections are made before the preset is selected again, so the
    // toolbar hears of that selection.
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
    // A preset selected by its place must not go through the name search, since an earlier preset
    // with the same name would win. The search stops at the first match, and if nothing matches
    // the selection is left as it is.
    if (selectedByPlace)
        presetController->updateModifiedState();
    else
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
    // The modal viewer belongs to its own unique pointer and is not put in the owned list, so the
    // removal and re-adding below leave it a child throughout.
    rootLayer.addChildComponent (*modalViewer);

    // The owned list the timer walks; setChildren would re-add them, so keep the order above.
    for (auto& c : owned)
        rootLayer.removeChildComponent (c.get());
    // The components were removed just above so that none is added twice. This puts them after the
    // layers that stayed, and the toFront calls then fix the order from bottom to top, the last
    // call ending topmost; their false argument keeps keyboard focus where it is.
    rootLayer.setChildren (owned);
    // Restore the drawing order: sketch, layers, heads-up, banner, preset view, toolbar, tasks,
    // ring, modal.
    hudControl->toFront (false);
    bannerToolbar->toFront (false);
    // This layer covers exactly the same area as the banner toolbar and lies above it. The
    // toolbar's buttons still get their clicks because the layer itself does not intercept the
    // mouse.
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

// Copies the preferences that concern the sketch into its host once, at construction; later
// changes arrive through the individual setters. The focused parameter -1 means none, as in
// globalFocusChanged.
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
    // Only the start of the code is compared, and case matters, so "pt-BR" gives Portuguese and
    // "zh-TW" gives simplified Chinese. Codes under two characters and unknown ones give English.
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

// Turns the stored preference into a language the product can show. No preference falls back to
// the host code, and a result outside the supported list becomes English, so callers should use
// this value and not the stored one.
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

// Returns 1 for dark and 0 for light. In automatic mode it uses the cached system flag, which is
// read at construction and again in darkModeSettingChanged.
int KVLAudioProcessorEditor::currentTheme() const
{
    const int mode = userPrefs.darkMode.get();
    return mode == KVLUserPrefs::DarkAuto ? (systemDarkMode ? 1 : 0) : (mode == KVLUserPrefs::DarkOn ? 1 : 0);
}

// Takes one parameter's value, from 0 to 1, to everything that depends on it: its control, the
// sketch, the heads-up control, the visibility and disabling of other controls, the sketch layers
// and the preset's modified mark. The second value goes to the sketch only. The table rules work
// on the plain value, so it is converted first.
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

    // The plain value, cut to a whole number, selects one hide list and one show list: plain 2
    // uses entry 2 of each. Hiding comes first, so a control in both lists ends up visible.
    // Negative values are kept out because converting one to size_t is undefined.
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
        // The plain value must equal a key exactly; with no such key nothing is disabled.
        // disabledParams names every control this parameter may affect, so the others are
        // released: if value 1 disables only 5 and the candidates are 5 and 6, then 1 disables 5
        // and frees 6, and 0 frees both.
        const auto found = record.disables.find (plain);
        for (int d : record.disabledParams)
        {
            const bool disabled = found != record.disables.end()
                                  && std::find (found->second.begin(), found->second.end(), d) != found->second.end();
            // Each control keeps a separate entry for each parameter that can disable it, so one
            // parameter letting go does not erase another's claim. The exchange tells whether the
            // entry changed, and only then is the combined state worked out again.
            if (auto* c = controlAt (d))
                if (c->disabledByParameter[index].exchange (disabled) != disabled)
                    c->updateDisabledState();
        }
    }
    // Has to follow the direct disabling above, because it reads whether the parent controls are
    // disabled.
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

// Gives null for a negative index, for one beyond the list and for a parameter without a control,
// so table entries can be looked up without checks beforehand.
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
        // Read when the parent's own turn comes, so it takes in what lower-numbered parents have
        // already changed during this pass.
        const bool parentDisabled = parent->isDisabled.load();
        for (int m : parent->getSpec().disabledParams)
        {
            auto* child = controlAt (m);
            if (child == nullptr || child->getSpec().explicitDisablers != 1)
                continue;
            const auto entry = child->enablingParents.find (static_cast<int> (i));
            if (entry == child->enablingParents.end())
                continue;
            // The entry stores enabled, the opposite of the parent's state. A child is updated
            // only when its entry flips, so calling this after every parameter change costs little
            // when nothing moved.
            if (entry->second.exchange (! parentDisabled) != ! parentDisabled)
                child->updateDisabledState();
        }
    }
}

KVLAudioProcessorEditor::ParameterLockStates KVLAudioProcessorEditor::readParameterLockStates() const
{
    return processor.pluginState.readParameterLockStates();
}

// Offers each control its lock state and then reads back what the control actually shows, since it
// may not take the state it was given. Parameters without a control keep the state passed in. The
// saved state is rewritten only when the two sets differ.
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

// Writes the value the heads-up control sent, already scaled from 0 to 1, and tells the
// parameter's listeners. An index beyond the table is ignored.
void KVLAudioProcessorEditor::setParameterFromHud (unsigned index, float normalised)
{
    if (index >= kNumParameters)
        return;
    auto* p = processor.parameters[index];
    p->setValue (normalised);
    p->sendValueChangedMessageToListeners (normalised);
    // No gesture, so no undo step: the host hears of it directly.
    processor.reportStateChangeToHost();
}

// Goes through the toolbar handler so that switching from a control's menu gets the same failure
// message and updates the toolbar's A/B display. The state argument 0 has no effect on these two
// actions.
void KVLAudioProcessorEditor::handleABAction (KVLControl::ABAction action)
{
    handleToolbarItem (static_cast<int> (action) == 0 ? KVTaskButtonId::toggleA : KVTaskButtonId::abArrow, 0);
}

// With mainPaneOnly set, controls of pane 0 are dimmed and all others are undimmed; without it
// every control is dimmed. There is no call to this that clears them all.
void KVLAudioProcessorEditor::setControlsDimmed (bool mainPaneOnly)
{
    for (auto& c : controls)
        if (c != nullptr)
            c->setDimmed (! mainPaneOnly || c->getSpec().pane == 0);
}

// Opens or closes the pane only if the window really gets the new width. The layer, sketch, saved
// attributes and flag change together after setWindowScale succeeds; when it is refused they keep
// their old values and the button is put back. force skips the check for an unchanged state.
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
                // The pane's controls were out of sight until now, so their animations are marked
                // instant and they are flagged for redrawing, rather than playing earlier changes
                // as the pane appears.
                for (auto& a : c->getPainter()->animations)
                    a.instant.store (true);
                c->dirty.store (true);
            }
        // On a click the button has already changed its own state. A forced call comes from code,
        // so the button is set here.
        if (force)
            paneButton.setState (1, false);
        // The new pane state is passed as an argument while advancedPaneOpen still holds the old
        // one. If the size is refused, followImposedSize therefore fits the content by the old
        // pane's width.
        if (setWindowScale (true, scale))
        {
            rootLayer.setBounds (0, 0, 876, 398);
            contentWidth.store (876);
            sketchHost.setAdvancedPaneOpen (true);
            advancedLayer.setVisible (true);
            // Both attributes are written so that they agree whichever one the constructor finds
            // when the state is loaded.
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
        contentWidth.store (546);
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
    // Keys must not keep going to a control in the pane being closed. Focus moves to the editor if
    // it accepts keys and is given up otherwise; focus anywhere else is left alone.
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
    // The lowest and highest window width allowed. They limit the requested sizes and the zoom
    // buttons, and the AAX wrapper gets a narrower range than the other formats.
    return processor.wrapperType == AudioProcessor::wrapperType_AAX ? std::pair<int, int> { 453, 1511 }
                                                                     : std::pair<int, int> { 100, 2000 };
}

// Stores the choice as given but applies the resolved language, so a language the product does not
// support is remembered while English is shown.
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

// Also called with the unchanged preference when the system switches, so it must work the theme
// out again even if the value is the same. Controls have no separate theme setter: theme, language
// and hover markers go to them in one call.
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
    // Focus is given away before the editor stops accepting it. With nothing focused both tests
    // are false, so the null pointer is never used.
    if (value == KVLUserPrefs::DoubleClick)
        if (auto* focused = Component::getCurrentlyFocusedComponent(); focused == this || isParentOf (focused))
            focused->giveAwayKeyboardFocus();
    setWantsKeyboardFocus (value != KVLUserPrefs::DoubleClick);
    for (auto& c : controls)
        if (c != nullptr)
        {
            c->keyboardFocusMode.store (value);
            // While MIDI learn is active on the control of parameter 20, a click must not take
            // keyboard focus, whatever the mode.
            c->setMouseClickGrabsKeyboardFocus (value != KVLUserPrefs::DoubleClick
                                                && ! (c->midiLearnActive && c->getParameterIndex() == 20));
        }
    sketchHost.setKeyboardFocusMode (value);
    sketchHost.setMouseClickGrabsKeyboardFocus (value != KVLUserPrefs::DoubleClick);
}

// The percentage is clamped before use, and the preference is stored only once the window has
// taken the size, so a refused size is not remembered.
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

// Asks for a scale with the given pane state and returns true only if the window ended up at
// exactly the size asked for. On refusal the content is fitted to the size the window has, and
// callers must leave their own state unchanged.
bool KVLAudioProcessorEditor::setWindowScale (bool advancedOpen, float scale)
{
    const int base = baseWidth (advancedOpen);
    const auto [low, high] = widthRange();
    // A size larger than the screen leaves part of the editor out of reach: the window gets the
    // largest size that fits (the preference keeps what was asked for).
    const float fit = largestScaleOnScreen (base);
    // A fit of 0 means no screen limit is known, and the requested scale is then used as it is.
    // The width limits apply in either case.
    const auto g = windowGeometryFor (fit > 0.0f && scale > fit ? fit : scale, base, low, high);
    windowScale.store (g.scale);
    // Recorded before setBounds, because that can call resized() at once, and resized() compares
    // the new size with this one to tell our own request from the host's.
    requestedSize = { g.width, g.height };
    setBounds (getX(), getY(), g.width, g.height);
    if (getWidth() == g.width && getHeight() == g.height)
    {
        keepWindowOnScreen();
        if (bannerToolbar != nullptr)
            bannerToolbar->updateZoomItems (static_cast<int> (std::round (g.scale * 100.0f)), low, high, base);
        return true;
    }
    // The host imposed another size: follow it (resized() has already followed it when the host
    // answered at once; a host that answers later is followed there too).
    followImposedSize();
    return false;
}

// Makes the window's present size the accepted one and scales the layout to fit inside it.
// Recording the size first means the next resized() call with the same size takes its ordinary
// path. An empty window is left alone, as no scale can be derived from it.
void KVLAudioProcessorEditor::followImposedSize()
{
    const int w = getWidth(), h = getHeight();
    requestedSize = { w, h };
    if (w <= 0 || h <= 0)
        return;
    const auto [low, high] = widthRange();
    const int currentBase = baseWidth (advancedPaneOpen);
    float scale = static_cast<float> (w) / static_cast<float> (currentBase);
    // Width decides unless the layout would then be too tall. With base 876 and layout height 398,
    // a 1095 by 450 window gives 1.25 and a height of 497, which is over 450, so the scale becomes
    // 450 / 398, about 1.13. The tooltip percentage then rounds up to 114 while the zoom display
    // shows 113; the small subtraction there keeps float noise from pushing a whole percentage up
    // by one.
    if (std::floor (kLayoutHeight * scale) > static_cast<float> (h))
        scale = static_cast<float> (h) / kLayoutHeight;
    windowScale.store (scale);
    rootLayer.setTransform (AffineTransform::scale (scale));
    // Tooltips are placed in the scale they are drawn at (rounded up: never past the screen).
    lookAndFeel->getLookAndFeel().uiScalePercent.store (static_cast<int> (std::ceil (scale * 100.0f - 0.001f)));
    if (bannerToolbar != nullptr)
        bannerToolbar->updateZoomItems (static_cast<int> (std::round (scale * 100.0f)), low, high, currentBase);
}

// Returns the largest scale at which the whole window, borders included, fits the usable screen
// area, or 0 when the editor is not on a desktop or has no display. With base 876 and a free area
// of 1920 by 1040, width allows about 2.19 and height about 2.61, so the result is 2.19.
float KVLAudioProcessorEditor::largestScaleOnScreen (int base) const
{
    const auto* top = getTopLevelComponent();
    if (top == nullptr || ! top->isOnDesktop() || base <= 0)
        return 0.0f;
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        return 0.0f;
    // The space the window needs beyond the editor itself, such as a surrounding container. The
    // native frame is added below when its size is known and counts as zero otherwise.
    int extraWidth = top->getWidth() - getWidth(), extraHeight = top->getHeight() - getHeight();
    if (const auto* peer = top->getPeer())
    {
        const auto known = peer->getFrameSizeIfPresent();
        const auto frame = known ? *known : BorderSize<int>();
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
    const auto known = top->getPeer() != nullptr ? top->getPeer()->getFrameSizeIfPresent() : ComponentPeer::OptionalBorderSize();
    const auto frame = known ? *known : BorderSize<int>();
    // Screen limits apply to the window with its frame, while setBounds takes it without, so the
    // frame is added and later taken off. A window at y 20 with a 30 pixel title bar has its outer
    // edge at -10; moved to 0, it gets y 30. Nothing is set when it already fits.
    const auto outer = frame.addedTo (top->getBounds());
    const auto kept = outer.constrainedWithin (display->userArea);
    if (kept != outer)
        top->setBounds (frame.subtractedFrom (kept));
}

// Steps from the stored preference and not from the scale on screen, which may have been reduced
// to fit the display. As in setWindowScalePercent, the new value is stored only if the window took
// it.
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
    // With a false answer JUCE does not look at the children either, so no control reacts to the
    // mouse while a menu is open.
    if (menuShowing)
        return false;
    return Component::hitTest (x, y);
}

// A context-menu click counts only without Shift, Alt or Command; with one of them it is handled
// like an ordinary click. The position is converted to the root layer's units, so at scale 2 a
// click at 200, 100 opens the menu at 100, 50.
void KVLAudioProcessorEditor::mouseDown (const MouseEvent& e)
{
    const auto m = e.mods;
    if (m.isPopupMenu() && ! m.isShiftDown() && ! m.isAltDown() && ! m.isCommandDown())
    {
        const auto p = e.getEventRelativeTo (&rootLayer).position;
        showContextMenu ({ static_cast<int> (p.x), static_cast<int> (p.y) }, &rootLayer);
        return;
    }
    KVLControl::noteClick();
    if (getWantsKeyboardFocus() && isEnabled())
    {
        // Taking focus can fail at first, and a retry is then started. The window is told to
        // remember the focus only when the editor has just gained it, not on every click.
        const bool hadFocus = hasKeyboardFocus (false);
        grabKeyboardFocus();
        if (! hasKeyboardFocus (false))
            clickFocusRetry.start();
        else if (! hadFocus)
            KVLControl::makeWindowRememberFocus (*this);
    }
    else if (auto* focused = Component::getCurrentlyFocusedComponent())
    {
        focused->giveAwayKeyboardFocus();
    }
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

// Children keep their layout positions at every size, and only the root layer's transform changes.
// requestedSize is 0 until the first request, so early calls do not count as imposed by the host.
void KVLAudioProcessorEditor::resized()
{
    // A size other than the one asked for comes from the host or the window manager, often
    // after the request returned (a window manager that keeps the window's size, a host that
    // resizes its window later): the content follows the size the window has.
    if (requestedSize.first > 0 && std::pair<int, int> { getWidth(), getHeight() } != requestedSize)
    {
        followImposedSize();
        return;
    }
    rootLayer.setTransform (AffineTransform::scale (windowScale.load()));
}

// Tells the host which parameter is under the mouse, with -1 for none. Alt held alone also gives
// -1; the comparison is exact, so Alt together with Shift still reports the parameter.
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

// Takes a position in the tab order, not a parameter index, and translates it. A control qualifies
// when its pane is open, it and its parents are enabled, and it is showing, accepts focus and is
// not dimmed.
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

// Focus starts on the editor itself, not on its first control. Null means the editor takes no
// keys.
Component* KVLAudioProcessorEditor::KVLKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    return editor.getWantsKeyboardFocus() && editor.isEnabled() ? &editor : nullptr;
}

// Finds the next control in tab order that can take focus, passing over those that do not qualify.
// It tries each position at most once and comes to the current one last, so a lone usable control
// gets itself back, and null means none qualifies.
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
    // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from turning
    // negative: with 29 parameters, Shift-Tab at position 0 gives 28, the last one. When the
    // current component is not in the order, Tab starts at the first position and Shift-Tab at the
    // last. The order table must therefore hold an entry for every parameter.
    int p = position < 0 ? (delta == 1 ? 0 : count - 1) : (position + delta) % count;
    for (int tried = 0; tried < count; ++tried, p = (p + delta) % count)
        if (qualifies (p))
            return editor.controls.at (static_cast<size_t> (kControlOrder.at (static_cast<size_t> (p)))).get();
    return nullptr;
}

// An unchanged factor is dropped so that repeated calls by the host cause no new layout. The value
// is stored before the base class is called, so a resize it sets off already sees the new factor.
void KVLAudioProcessorEditor::setScaleFactor (float newScale)
{
    if (newScale == hostScaleFactor.load())
        return;
    hostScaleFactor.store (newScale);
    AudioProcessorEditor::setScaleFactor (newScale);
}

// JUCE reports every focus change among its components, not only those inside this editor. A null
// or unrelated component gives -1, which clears both the sketch's focused parameter and the MIDI
// learn target.
void KVLAudioProcessorEditor::globalFocusChanged (Component* focused)
{
    int index = -1;
    if (auto* ring = dynamic_cast<KVLFocusRing*> (focused); ring != nullptr && ring->focusRingData != nullptr)
        index = ring->focusRingData->id;
    sketchHost.setFocusedParameter (index);
    setMidiLearnTarget (index);
    keepKeysInModal();
}

// Refreshes the cached system flag first, because setDarkMode derives the theme from it. With the
// preference fixed to light or dark, the theme stays the same.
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
// Actions

String selectedPresetName (const KVLPresetController& controller)
{
    // The index is checked against the list because it may no longer match it; the recorded name
    // of the last preset is used then.
    const auto selected = controller.getSelectedPreset();
    if (selected && *selected < controller.getPresets().size())
        return controller.getPresets()[*selected].name;
    return controller.getLastPresetName();
}

// Applies the last preset again together with its values. It returns false without touching
// anything when the recorded uuid is not in the list.
bool restoreLastPreset (KVLPresetController& controller)
{
    // The record cannot name a preset without a uuid of its own (selecting one records nothing,
    // or a uuid that finds the first preset having it): that one is applied by its place.
    const auto selected = controller.getSelectedPreset();
    if (selected && *selected < controller.getPresets().size() && ! controller.hasUuidOfItsOwn (*selected))
        return controller.selectPreset (*selected, true, true);
    const String uuid = controller.getLastPresetUuid();
    if (! controller.findPresetIndex (uuid))
        return false;
    return controller.selectPresetByUuid (uuid.toStdString());
}

// Tests the same conditions as restoreLastPreset without applying anything, so the two must be
// changed together.
bool hasPresetToRestore (const KVLPresetController& controller)
{
    const auto selected = controller.getSelectedPreset();
    if (selected && *selected < controller.getPresets().size() && ! controller.hasUuidOfItsOwn (*selected))
        return true;
    return controller.findPresetIndex (controller.getLastPresetUuid()).has_value();
}

void KVLAudioProcessorEditor::restoreSelectedPreset()
{
    // The modified flag may not have seen the latest changes yet (the timer updates it); an
    // unmodified selected preset would not be applied again.
    presetController->updateModifiedState();
    if (! hasPresetToRestore (*presetController))
    {
        tellUser ("The preset could not be applied: it is not in the preset list.");
        return;
    }
    restoreLastPreset (*presetController);
}

// Accepts a null editor, for a failure that is reported after the window has gone. With error text
// the message reads like "The preset could not be applied: details", and without it the failure
// ends in a full stop. It must not throw, so even building the text is guarded.
void KVLAudioProcessorEditor::reportFailure (KVLAudioProcessorEditor* editor, const char* failure,
                                             const char* errorText) noexcept
{
    if (editor == nullptr)
        return;
    try
    {
        String text (failure);
        if (errorText != nullptr && *errorText != 0)
            text << ": " << String::fromUTF8 (errorText);
        else
            text << ".";
        editor->tellUser (text);
    }
    catch (...)
    {
        // Nothing more can be said (memory ran out building the text).
    }
}

// Messages are shown in the preset browser, which is opened if it is not the current modal. The
// presets button is then set by hand, since no click opened the browser. Without a built-in
// browser the message is dropped.
void KVLAudioProcessorEditor::tellUser (const String& text) noexcept
{
    try
    {
        auto* browser = dynamic_cast<KVLPresetView*> (presetView.get());
        if (browser == nullptr)
            return;
        if (modalState.load() != ModalPresetBrowser)
        {
            setModalState (ModalPresetBrowser, true, ModalSettings {});
            mainToolbar->item (KVTaskButtonId::presets).setState (1, false);
        }
        // Shown last: showing the browser clears its message line.
        browser->showMessage (text);
    }
    catch (...)
    {
        // The browser itself failed: nowhere is left to say it.
    }
}

// The failure text is chosen before the action runs, so it is ready if the action throws. The
// lambda captures by reference and therefore has to run before this method returns.
void KVLAudioProcessorEditor::handleToolbarItem (KVTaskButtonId id, unsigned state)
{
    const char* failure = "The toolbar action could not be carried out";
    switch (id)
    {
        case KVTaskButtonId::undo: failure = "The change could not be undone"; break;
        case KVTaskButtonId::redo: failure = "The change could not be redone"; break;
        case KVTaskButtonId::previousPreset:
        case KVTaskButtonId::nextPreset: failure = "The preset could not be applied"; break;
        case KVTaskButtonId::presets:
            failure = state == 1 ? "The preset browser could not be opened" : "The preset browser could not be closed";
            break;
        case KVTaskButtonId::toggleA:
        case KVTaskButtonId::toggleB:
        case KVTaskButtonId::abArrow: failure = "The A/B comparison could not be switched"; break;
        case KVTaskButtonId::zoomIn:
        case KVTaskButtonId::zoomOut: failure = "The window size could not be changed"; break;
        case KVTaskButtonId::settingsURL:
        case KVTaskButtonId::getCurrentSettings: failure = "The preset link could not be opened"; break;
        default: break;
    }
    runGuarded (this, failure, [&] { runToolbarItem (id, state); });
}

// Carries out a toolbar action and may throw, so it is called through handleToolbarItem. Selection
// and preset count are read afresh at each click, and identifiers without a case go to the menu
// handler.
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
            // Steps wrap round: with 10 presets, previous from 0 goes to 9 and next from 9 goes to
            // 0. Without a selection or with an empty list neither does anything.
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
            // Both buttons toggle to the other slot, whichever of them was pressed. The toolbar
            // shows the slot the manager returns rather than assuming the result; the arrow
            // differs only in the flag it passes.
            mainToolbar->setABState (processor.parameterManager.toggleAB (controller.getLastPresetUuid(), false) != 0);
            break;
        case KVTaskButtonId::abArrow:
            mainToolbar->setABState (processor.parameterManager.toggleAB (controller.getLastPresetUuid(), true) != 0);
            break;
        case KVTaskButtonId::manual: openLink (URL (String (kManualURL)), "The manual could not be opened"); break;
        case KVTaskButtonId::zoomIn: zoom (true); break;
        case KVTaskButtonId::zoomOut: zoom (false); break;
        default: handleMenuItem (id); break; // menus and links
    }
}

// Every toolbar item is connected here, but only three respond: either zoom item returns to 100
// percent, and the presets item applies the selected preset again.
void KVLAudioProcessorEditor::handleToolbarOptionClick (KVTaskButtonId id)
{
    const bool zoomItem = id == KVTaskButtonId::zoomIn || id == KVTaskButtonId::zoomOut;
    runGuarded (this, zoomItem ? "The window size could not be changed" : "The preset could not be applied", [&] {
        if (id == KVTaskButtonId::zoomIn || id == KVTaskButtonId::zoomOut)
            setWindowScalePercent (100.0f);
        else if (id == KVTaskButtonId::presets)
            restoreSelectedPreset();
    });
}

// Zoom in jumps to 200 percent and zoom out to 80, both subject to the clamping in
// setWindowScalePercent. The link item copies instead of opening, and other items do nothing.
void KVLAudioProcessorEditor::handleToolbarCommandClick (KVTaskButtonId id)
{
    const bool zoomItem = id == KVTaskButtonId::zoomIn || id == KVTaskButtonId::zoomOut;
    runGuarded (this, zoomItem ? "The window size could not be changed" : "The preset link could not be copied", [&] {
        if (id == KVTaskButtonId::zoomIn)
            setWindowScalePercent (200.0f);
        else if (id == KVTaskButtonId::zoomOut)
            setWindowScalePercent (80.0f);
        else if (id == KVTaskButtonId::settingsURL)
            copyPresetLink();
    });
}

// The pane change is not forced because the clicked button already shows its new state. A size the
// host refuses is not a failure here: setAdvancedPaneOpen puts the button back itself.
void KVLAudioProcessorEditor::handleTaskButton (KVTaskButtonId id, unsigned state)
{
    const char* failure = id == KVTaskButtonId::advancedControls
                              ? (state != 0 ? "The advanced controls could not be shown"
                                            : "The advanced controls could not be hidden")
                              : "The menu could not be opened";
    runGuarded (this, failure, [&] {
        if (id == KVTaskButtonId::advancedControls)
            setAdvancedPaneOpen (state != 0, false);
        else
            handleMenuItem (id);
    });
}

// ---------------------------------------------------------------------------

namespace
{
AudioProcessorEditor* createEditor (KVLAudioProcessor& p) { return new KVLAudioProcessorEditor (p); }

// The processor reaches the editor only through these pointers, so its code needs no reference to
// the editor class. The entries are matched by position and must keep the order of the struct's
// members. The table has static storage, so its address stays valid after registration.
const KVLAudioProcessor::EditorHooks kHooks {
    &createEditor,
    &KVLAudioProcessorEditor::onHostTempo,
    &KVLAudioProcessorEditor::onRenderTempo,
    &KVLAudioProcessorEditor::onPlayingChanged,
    &KVLAudioProcessorEditor::onRenderReset,
};
} // namespace

// Has to be called before an editor is requested through the hooks. It passes the table's address,
// and calling it again sets the same pointer.
void registerLumerisEditor() { KVLAudioProcessor::setEditorHooks (&kHooks); }
} // namespace juce
