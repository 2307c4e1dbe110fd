#pragma once
// The plug-in's editor window. It hosts the product sketch, the toolbars, the task column and
// the modal viewer over the two painted layout components, drives them from a 16 ms timer on
// the message thread and draws the whole window in the OpenGL render callback.
//
// Threads: construction, the timer, input, setters and modal changes on the message thread;
// newOpenGLContextCreated / renderOpenGL / openGLContextClosing on the GL render thread. They
// meet through atomics, the sketch host's pending settings and the render-frame triple buffer.
// The audio thread reaches the editor only through the processor's uiTimerQueue (drained by
// the timer) and uiRenderQueue (drained by the render callback), which the editor attaches on
// its first tick / frame and detaches first thing in its destructor.
//
// Parameter controls, the heads-up control and the preset browser plug in through the
// factory below: without them the window has the sketch, toolbars, task column and modal
// viewer, and the steps that would drive controls do nothing.

#include "framework/KVLAudioProcessor.h"
#include "ui/controls/KVLControl.h"
#include "ui/controls/KVLHUDControl.h"
#include "ui/editor/KVLFreedMemory.h"
#include "ui/editor/KVLDiagnostic.h"
#include "ui/editor/KVLEmbeddedWindowHints.h"
#include "ui/editor/KVLMidiLearnMenu.h"
#include "ui/editor/KVLMidiLearnOverlay.h"
#include "ui/editor/KVLToolbar.h"
#include "ui/editor/KVLUserPrefs.h"
#include "ui/sketch/KVLSketchPublic.h"
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLGLObjects.h"
#include "ui/toolkit/KVLGenericForm.h"
#include "ui/toolkit/KVLLayoutComponent.h"
#include "ui/toolkit/KVLLookAndFeel.h"
#include "ui/toolkit/KVLRenderPass.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace juce
{
class KVLClipboard;
class KVLLinkOpener;

// True while one of the editor's popup menus is open: the window then takes no clicks.
class KVLPopupMenuHandler
{
public:
    bool menuShowing = false;
};

class KVLAudioProcessorEditor : private KVLReturnsFreedMemoryWhenGone,
                                public AudioProcessorEditor,
                                public KVLPopupMenuHandler,
                                public KVLSignals::Trackable,
                                public FileDragAndDropTarget,
                                public Timer,
                                public OpenGLRenderer,
                                public FocusChangeListener,
                                public DarkModeSettingListener
{
public:
    enum KVLModalState : int { ModalNone = 0, ModalPresetBrowser = 1, ModalPresetForm = 2 };
    using ModalSettings = KVLModalViewer::ModalSettings;

    struct RenderFrame
    {
        std::vector<KVLRenderNode> nodes;
        std::shared_ptr<const KVLFocusRing::Data> focus;
    };

    struct HostTempo
    {
        double current = 0.0, previous = 0.0;
        bool changed = false, first = true, increased = false, decreased = false;
        // The processor's tempo function: the rule of the host-tempo tracker.
        void take (double t);
    };

    // The preset browser and the preset forms come from the preset layer; until it is
    // registered the browser state shows nothing over the main pane and a form request shows
    // an empty viewer.
    struct PresetUIFactory
    {
        std::function<std::shared_ptr<KVLComponent> (KVLAudioProcessorEditor&)> makePresetView;
        std::function<std::shared_ptr<Component> (KVLAudioProcessorEditor&, const ModalSettings&)> makePresetForm;
    };
    // Tests replace the browser and the forms; without a replacement the editor makes the
    // preset layer's own (KVLPresetView, KVLPresetModal::create).
    static void setPresetUIFactory (PresetUIFactory factory);
    // The OpenGL version the render callback checks for (3.2; tests ask for more to see the
    // unusable-context path).
    static std::pair<std::atomic<int>, std::atomic<int>>& requiredGLVersion();

    explicit KVLAudioProcessorEditor (KVLAudioProcessor& processor);
    ~KVLAudioProcessorEditor() override;

    // ---- Component / editor overrides ----
    void mouseDown (const MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (Graphics& g) override;
    void paintOverChildren (Graphics& g) override;
    void resized() override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    int getControlParameterIndex (Component& component) override;
    void setScaleFactor (float newScale) override;

    // ---- Timer and GL callbacks ----
    void timerCallback() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // ---- Listeners ----
    bool isInterestedInFileDrag (const StringArray& files) override;
    void filesDropped (const StringArray& files, int x, int y) override;
    void globalFocusChanged (Component* focused) override;
    void darkModeSettingChanged() override;

    // ---- Parameter display, pane, language ----
    KVLLanguage::Language resolveLanguage() const;
    static KVLLanguage::Language languageForHostCode (const String& code);
    void parameterChanged (unsigned index, float value, float second);
    // Chain-mode controls follow whether the parameters they depend on are disabled.
    void updateChainedDisabling();
    // The control of a parameter index taken from a record's lists; null beyond the list.
    KVLControl* controlAt (int64_t index) const;
    void setAdvancedPaneOpen (bool open, bool force);
    void refreshMidiMapCopy();
    int currentTheme() const;
    using ParameterLockStates = std::array<bool, kNumParameters>;
    ParameterLockStates readParameterLockStates() const;
    void applyLockStates (ParameterLockStates states);
    void setParameterFromHud (unsigned index, float normalised);
    void handleABAction (KVLControl::ABAction action);
    void setControlsDimmed (bool mainPaneOnly);
    void setMenuShowing (bool showing) { menuShowing = showing; }

    // ---- Preference setters and window scale ----
    void setLanguage (KVLLanguage::Language language);
    void setDarkMode (int value);
    void setGranularity (int value);
    void setKeyboardFocusMode (int value);
    void setWindowScalePercent (float percent);
    bool setWindowScale (bool advancedOpen, float scale);
    int baseWidth (bool advancedOpen) const noexcept { return advancedOpen ? 876 : 546; }
    std::pair<int, int> widthRange() const noexcept;
    // The largest scale at which the window, with what its application's window adds around
    // the editor, fits the work area of the display it is on; 0 while it is on none.
    float largestScaleOnScreen (int base) const;
    // Moves the application's window that holds the editor back onto its display (never a
    // host's window the editor is embedded in).
    void keepWindowOnScreen();
    // The scale for a size the host imposed in place of the one the editor asked for: the
    // content follows the window's width, or its height when that is too low for the width,
    // so the whole editor shows; the zoom items follow. The preference is not written.
    void followImposedSize();

    // ---- Modal state machine ----
    void setModalState (int state, bool push, const ModalSettings& settings);
    void popModalState();
    void popModalStates (unsigned count);
    // The link the preset forms store with a preset: the preset link of the current values.
    String currentPresetURL() const;
    void showModal (std::shared_ptr<Component> content, const ModalSettings& settings);
    // A modal state owns the keys: a focus behind it moves to the browser's list or the form.
    void keepKeysInModal();
    int getModalState() const noexcept { return modalState.load(); }
    size_t getModalStackSize() const noexcept { return modalStack.size(); }

    // ---- Actions ----
    // The toolbar, task-column and menu handlers are message-thread entries (JUCE catches
    // nothing there, the host would die): each runs its action through runGuarded, which ends
    // any failure of the controller or its files there. The action is dropped and nothing
    // changes (the controller changes nothing before it throws), and the user is told:
    // `failure` says what could not be done ("The preset could not be applied"), the error's
    // text follows, in the preset browser's message line (tellUser). editor may be null (a
    // menu answered after the editor went): the failure is then only dropped. Never throws.
    template <typename Action>
    static void runGuarded (KVLAudioProcessorEditor* editor, const char* failure, Action&& action) noexcept
    {
        try
        {
            action();
        }
        catch (const std::exception& error)
        {
            reportFailure (editor, failure, error.what());
        }
        catch (...)
        {
            reportFailure (editor, failure, nullptr);
        }
    }
    // "<failure>: <errorText>" (or "<failure>." without a text) through tellUser; nothing when
    // editor is null. Never throws.
    static void reportFailure (KVLAudioProcessorEditor* editor, const char* failure, const char* errorText) noexcept;
    // Shows text in the preset browser's message line, opening the browser first when it is not
    // showing (a form showing goes onto the modal stack under it). Nothing when the browser is
    // not the preset layer's own (a test's replacement). Never throws.
    void tellUser (const String& text) noexcept;
    void handleToolbarItem (KVTaskButtonId id, unsigned state);
    void handleToolbarOptionClick (KVTaskButtonId id);
    void handleToolbarCommandClick (KVTaskButtonId id);
    void handleTaskButton (KVTaskButtonId id, unsigned state);
    void runToolbarItem (KVTaskButtonId id, unsigned state);
    void zoom (bool larger);

    // ---- Menus, preset links, MIDI learn, diagnostics (KVLAudioProcessorEditorMenus.cpp) ----
    // What travels with a shown menu to its result handler: the component clicked, and the
    // parameter (and sketch element) the context menu was opened for.
    struct PopupInfo
    {
        KVLComponent* component = nullptr;
        DVNChecked<int> parameter;
        DVNChecked<int> element;
    };
    // position: root-layer coordinates; clicked: what took the click (null from the task column).
    void showContextMenu (Point<int> position, Component* clicked);
    // The menu showContextMenu shows and the info its result handler gets.
    std::pair<PopupMenu, PopupInfo> buildContextMenu (Point<int> position, Component* clicked);
    void showMenuAsync (Point<int> position, const PopupMenu& menu);
    // The one result handler of every menu; editor is null when the editor went while it was open.
    static void handleMenuResult (int result, KVLAudioProcessorEditor* editor, PopupInfo info);
    static void runMenuResult (int result, KVLAudioProcessorEditor* editor, const PopupInfo& info);
    PopupMenu buildLanguageMenu();
    PopupMenu buildSettingsMenu();
    PopupMenu buildMidiLearnMenu();
    PopupMenu getDiagnosticsMenu();
    KVLDiagnostic::Table collectDiagnostics (bool brief);
    bool copyDiagnosticsToClipboard();
    void toggleMidiLearn();
    void midiClearMap (const KVLMidiMapEditor::Keys& keys);
    void toggleParameterLock (unsigned index);
    void resetAllToDefaults();
    // Link items of the banner and the task column: open the current preset link, or copy it;
    // the menus' paste. Each tells the user when it could not be done (false).
    bool openPresetLink();
    bool copyPresetLink();
    bool pastePresetLink();
    // Opens a link through the link opener; tells "<failure>: …" when no browser took it.
    bool openLink (const URL& url, const char* failure);
    // Applies the selected preset again (restoreLastPreset); tells when there is none to apply.
    void restoreSelectedPreset();
    // Banner and task-column items that open menus or links.
    void handleMenuItem (KVTaskButtonId id);
    void setMidiLearnTarget (int focusedParameter);
    void layoutMidiLearnOverlay();

    bool midiLearnActive = false;
    std::shared_ptr<KVLMidiLearnOverlay> midiLearnOverlay;
    std::unique_ptr<KVLMidiMapEditor> midiMapEditor;
    // The system's clipboard, browser and computer; tests put recorders and fakes here.
    std::shared_ptr<KVLClipboard> clipboard;
    std::shared_ptr<KVLLinkOpener> linkOpener;
    std::shared_ptr<KVLSystemInfo> systemInfo;
    std::string diagnosticsPrefsScope;
    std::unique_ptr<ComponentListener> contentFollower;
    // The size a host embedding the window reads off it (see KVLEmbeddedWindowHints.h).
    KVLEmbeddedWindowHints embeddedWindowHints { *this };

    // The audio thread's functions run these (through the processor's editor hooks).
    static void onHostTempo (KVLAudioProcessorEditor* editor, double bpm);
    static void onRenderTempo (KVLAudioProcessorEditor* editor, double ppq, double bpm);
    static void onPlayingChanged (KVLAudioProcessorEditor* editor, bool playing);
    static void onRenderReset (KVLAudioProcessorEditor* editor);

    // The next drawn frame is copied back (render thread); takeFrameCapture gives it once it is
    // there: RGBA rows, top row first. For screenshots and tests.
    struct FrameCapture
    {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    void requestFrameCapture() noexcept { captureRequested.store (true); }
    bool takeFrameCapture (FrameCapture& out);
    // The window is drawn only when something in it changed or moves; this asks for one frame
    // more at the next tick all the same (tests and benchmarks that wait for frames). Any thread.
    void requestFrame() noexcept { frameRequested.store (true); }

    static constexpr int kTimerPeriodMs = 16;
    static constexpr int kLayoutHeight = 398;

    // ---- State other parts (and tests) read ----
    KVLAudioProcessor::MidiMap midiMapCopy;
    bool systemDarkMode = false;
    KVLAudioProcessor& processor;
    KVLUserPrefs userPrefs;
    int gpuAcceleration = 1;
    std::shared_ptr<KVLLookAndFeelWrapper> lookAndFeel;
    HostTempo hostTempo;
    std::shared_ptr<KVLAudioProcessor::CPUUsage> audioCpuUsage, renderCpuUsage;
    OpenGLContext openGLContext;
    KVLSketchPublic sketchHost;
    KVLMetaComponent advancedLayer, rootLayer, mainLayer, masterLayer, bannerLayer;
    std::unique_ptr<KVLLayoutComponent> basicLayout, advancedLayout;
    std::shared_ptr<KVLHUDControl> hudControl;
    std::shared_ptr<KVLComponent> presetView;
    std::shared_ptr<KVLTaskButtons> taskButtons;
    std::shared_ptr<KVLMainToolbar> mainToolbar;
    std::shared_ptr<KVLBannerToolbar> bannerToolbar;
    std::unique_ptr<KVLModalViewer> modalViewer;
    std::unique_ptr<KVLTooltipWindow> tooltipWindow;
    std::vector<std::shared_ptr<KVLControl>> controls; // element i: the control of parameter i
    std::set<unsigned> hiddenParameters;
    std::shared_ptr<KVLPresetController> presetController;
    bool advancedPaneOpen = false;
    std::atomic<int> modalState { ModalNone };
    ModalSettings modalSettings;
    struct ModalEntry
    {
        int state;
        ModalSettings settings;
    };
    std::deque<ModalEntry> modalStack;
    std::atomic<float> hostScaleFactor { 1.0f };
    std::atomic<int> glState { 0 }; // 0 unchecked, 1 unusable, 2 frames drawn
    std::atomic<float> windowScale { 1.0f };
    std::atomic<bool> backgroundDirty { false };
    std::pair<int, int> requestedSize { 0, 0 };
    bool fittedToScreen = false; // the scale was checked against the display once it had one
    std::shared_ptr<KVLFocusRingParent> focusRingParent;
    DVNDataMover<RenderFrame> renderFrames;
    std::atomic<std::chrono::steady_clock::rep> lastRenderTime { 0 };

    // Render-thread state.
    // The two panes' artwork as textures, advanced pane first (the basic pane draws over it),
    // uploaded again only when the pane drew its kept image anew.
    struct PaneTexture
    {
        std::shared_ptr<KVLTexture> texture;
        int uploadedDraws = -1;
    };
    std::array<PaneTexture, 2> paneTextures;
    // The window's background composed from the panes over the clear colour once per change,
    // drawn each frame as one opaque quad.
    std::shared_ptr<KVLRenderTarget> backgroundImage;
    // The frame composed single-sampled (every layer is a pixel-aligned quad, so the window's
    // multisampling adds nothing but fill), then drawn into the window as one opaque quad.
    std::shared_ptr<KVLRenderTarget> frameTarget;
    std::pair<int, int> backgroundSize { 0, 0 };
    float backgroundRenderScale = 0.0f;
    // The root layer's width in layout units (876 with the advanced pane open, else 546), for the
    // render thread: a window wider than the editor shows no pane artwork beside it.
    std::atomic<int> contentWidth { 546 };
    int backgroundContentWidth = 0;
    int framesWithoutSketch = 0;
    bool audioParamsTaken = false;
    std::unique_ptr<KVLRenderContext> renderContext;
    std::atomic<int> renderedFrames { 0 };     // frames that reached the end (tests, benchmarks)
    std::atomic<int> backgroundPaints { 0 };   // background repaints (tests)
    std::atomic<int> renderResets { 0 };       // render reset jobs run (tests)
    std::atomic<bool> captureRequested { false }, captureReady { false };
    FrameCapture capture;
    // Set at the end of every frame: something the frame drew is still moving (a meter
    // falling, values gliding, a layer to retry), or the frame could not finish. The timer
    // then asks for the next one.
    std::atomic<bool> renderWantsFrame { true };
    std::atomic<bool> frameRequested { false };

    // Timer-side state.
    struct AudioParamsCache
    {
        bool valid = false;
        KVLAudioProcessor::AudioParamsForUI params;
    } audioParamsCache;
    KVLAudioProcessor::AudioParamsForUI timerAudioParams, renderAudioParams;
    std::atomic<int> timerTicks { 0 };
    std::atomic<int> repaintsTriggered { 0 }; // ticks that asked the context for a frame (tests)
    // What the ticks compare to tell whether anything changed since the last one: the nodes
    // and focus ring last published, the window's size and scale, the meter hub's and the
    // sketch host's counters. A change not yet drawn (a frame started under 4 ms before) is owed.
    struct PublishedState
    {
        std::vector<KVLRenderNode> nodes;
        std::shared_ptr<const KVLFocusRing::Data> focus;
        int width = -1, height = -1;
        float scale = 0.0f;
        uint64_t meterPublications = 0;
        uint32_t sketchChanges = 0;
        bool repaintOwed = true;
    } published;
    // Whether the window shows, for the tick's visibility scope (no window-system query per tick).
    KVLWindowShowing windowShowing { *this };
    // The timer took the window off OpenGL (message thread): paint says why.
    bool openGLUnavailable = false;

    // Tab order over the controls (the product's control order), skipping what cannot take the
    // focus (the closed advanced pane, disabled, hidden, dimmed controls).
    class KVLKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        KVLKeyboardFocusTraverser (KVLAudioProcessorEditor& e, bool advancedOpen) : editor (e), advancedPaneOpen (advancedOpen) {}
        Component* getDefaultComponent (Component*) override;
        Component* getNextComponent (Component* current) override { return step (current, 1); }
        Component* getPreviousComponent (Component* current) override { return step (current, kNumParameters - 1); }

    private:
        Component* step (Component* current, int delta);
        bool qualifies (int position) const;
        KVLAudioProcessorEditor& editor;
        const bool advancedPaneOpen;
    };

private:
    // Asks again for a focus a click on the editor did not get (windows a host embeds).
    KVLControl::ClickFocusRetry clickFocusRetry { *this };

    void initMenus();
    void buildControls();
    void refreshAvailability();
    void applyAudioParams (const KVLAudioProcessor::AudioParamsForUI& params);
    void pollParameters();
    void updateFocusRing (std::shared_ptr<const KVLFocusRing::Data>& focusData);
    void publishRenderFrame (std::shared_ptr<const KVLFocusRing::Data> focusData, bool newConfiguration);
    bool frameChangedSinceLastTick (const RenderFrame& frame, bool newConfiguration);
    void releaseGLState();
    bool paintBackground (int width, int height, float renderingScale);
    void composeBackground (int width, int height, int drawnWidth);
    bool drawBackground();
    void drawOpaqueQuad (const KVLTexture& texture);
    KVLRenderTarget* prepareFrameTarget (int width, int height);
    static constexpr float kClearGrey = 0.2f;
    bool glVersionIsUsable() const;
    void pushSketchSettings();
    void applyWindowScaleToRenderContext();
    float pendingRenderingScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVLAudioProcessorEditor)
};

// Applies the selected preset again, as one undo step (the context menu's "Reset to …
// Preset", the Option-click on the Presets item): a selected preset without a uuid of its own
// (none in the file, or one another listed preset has too) by its place in the list, any other
// through the recorded uuid. False, and nothing changes, when no listed preset carries the
// recorded uuid and no such preset is selected (no preset is listed at all, and the product
// identifier stands for the record), or when the preset is selected and not modified.
bool restoreLastPreset (KVLPresetController& controller);
// Whether restoreLastPreset has a preset to apply (it may still find nothing to change).
bool hasPresetToRestore (const KVLPresetController& controller);
// The name of the preset the main toolbar names: the selected preset's, else the recorded one's
// ("" when neither is listed).
String selectedPresetName (const KVLPresetController& controller);

// Registers the editor with the processor (KVLAudioProcessor::setEditorHooks). The plug-in
// calls it before it creates a processor; idempotent.
void registerLumerisEditor();
} // namespace juce
