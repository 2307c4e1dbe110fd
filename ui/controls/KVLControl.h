#pragma once
// The base of every control bound to one of the 29 parameters: binds the
// control to its parameter and its own copy of the parameter's record, keeps
// what the editor pushes into it (host override, disabling, lock mark,
// dimming, language, theme, preferences), publishes its drawing state to its
// painter, tracks held keys, shows its tooltip, and offers what every kind
// builds on: pointer gestures (press, drag, modifier clicks, wheel, taps),
// the step grid, keyboard steps and typed values, and the value text.
//
// Message thread only. The painter runs on the render thread and sees only
// the data the control publishes (painterData, then publishPainterData) and
// the immutable record in kParamSpecs; it holds nothing of the control, so it
// may outlive it.

#include "framework/KVLAudioParameter.h"
#include "framework/KVLSignals.h"
#include "product/DVNChecked.h"
#include "product/KVLParamSpec.h"
#include "ui/controls/KVLControlPainter.h"
#include "ui/controls/KVLKeyHandler.h"
#include "ui/controls/KVLStepGrid.h"
#include "ui/controls/KVLTypedEntry.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLSkiaComponent.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace juce
{
class KVLControl : public KVLComponent, public KVLFocusRing, public KVLTooltipClient, public KVLKeyHandler
{
public:
    using Painter = KVLControlPainter;

    // Step modes of steps, drags, wheel and snapping (the same values as KVLStepMode).
    enum StepMode : int
    {
        Fine = 0,
        Standard = 1,
        Coarse = 2
    };

    // What the A/B signal asks of the editor.
    enum ABAction : int
    {
        ABToggle = 0,
        ABArrow = 1
    };

    // Gesture sources (those of KVLAudioParameter).
    enum GestureSourceKind : int
    {
        MouseGesture = KVLAudioParameter::Mouse,
        KeyboardGesture = KVLAudioParameter::Keyboard,
        ProgrammaticGesture = KVLAudioParameter::Programmatic
    };

    // Tap sources.
    enum TapSource : int
    {
        TapKey = 1,
        TapClick = 2
    };

    // Behaviour switches a kind passes to the constructor.
    struct EntryOptions
    {
        int entryMode = kEntryNone;      // KVLEntryMode
        bool wrapAround = false;         // stepping past one end goes to the other
        bool gestureOnMouseDown = true;  // a press opens a mouse gesture that the release closes
        bool invertWheel = false;        // the vertical wheel direction is reversed
        bool ignoreKeyRepeats = false;   // the key handler drops automatic repeats
        bool tappable = false;           // the value can be set by tapping an interval
        bool tapOnClick = false;         // a click is a tap; double-click does not reset
    };

    // The running tap sequence of a tappable control (seconds).
    struct TapState
    {
        double maxInterval = 0.0;
        bool hasLastTap = false;
        double smoothedInterval = 0.0;
        bool hasSmoothedInterval = false;
        double sequenceStart = 0.0;
        double lastTap = 0.0;
        int source = 0;
    };

    // One line of the value text to lay out.
    struct ValueTextRequest
    {
        int lineKind = 0;  // 0 value and unit, 1 value only (first of two lines), 2 unit only (second line)
        int isTyped = 0;   // 1: the line shows typed characters
        DVNChecked<String> text;  // the typed characters (typed lines)
        DVNChecked<float> value;  // the plain value (value lines)
    };

    // Throws std::out_of_range ("array::at") for an index above 28.
    KVLControl (KVLAudioParameter* parameter, unsigned int parameterIndex, EntryOptions options);
    ~KVLControl() override;

    // ---- Entry options of the kinds ---------------------------------------------------
    // Records of this product mark no momentary button and no pitch-marked frequency.
    static bool isMomentaryRecord (const KVLParamSpec&) noexcept { return false; }
    static bool hasPitchMarker (const KVLParamSpec&) noexcept { return false; }
    static bool isTappableRecord (const KVLParamSpec& s) noexcept { return s.tapConstant != 0.0f; }
    // Choice parameters (Master On/Off, Rate Mode, Note, Tempo Sync, Amount Multiplier, Analog
    // On/Off, Analog Mode, HQ Mode, Random Mode) are the records with choice labels.
    static bool isChoiceRecord (const KVLParamSpec& s) noexcept { return ! s.choiceLabels.empty(); }
    // The options of the blank control (the base used as a control of its own).
    static EntryOptions blankEntryOptions (const KVLParamSpec& s);

    // ---- Values -----------------------------------------------------------------------
    // Sets the parameter from a plain value (clamped and quantised on the Fine grid; a NaN
    // sets nothing and returns the current value), tells the host, and with markDirty asks
    // for a new value text. Returns the normalised value set. The caller brackets it with a
    // gesture where one is wanted.
    float setPlainValue (bool markDirty, float plain);
    // Host or any other source changed the parameter: shows the normalised value; true
    // when it changed.
    bool setDisplayValue (float normalised);
    // Sets the record's default (not the parameter's current default) inside a gesture of
    // the source, unless such a gesture is already open for this press.
    void resetToDefault (int gestureSource);

    // ---- State the editor pushes -----------------------------------------------------
    void setOverriddenByHost (bool overridden, bool force);
    void updateDisabledState();
    void setLockIndicator (bool locked);
    void setDimmed (bool dimmed);
    // language: KVLLanguage::Language; theme: 1 dark, anything else the default theme.
    virtual void setLanguage (int language, int theme, bool hoverMarkers);
    // The editor's timer, every tick: applies a change of the parameter's availability.
    void pollLinkEnabled();

    // ---- Per-frame tick -------------------------------------------------------------
    bool update (bool force) override;

    // ---- juce::Component --------------------------------------------------------------
    void mouseMove (const MouseEvent&) override;
    void mouseEnter (const MouseEvent&) override;
    void mouseExit (const MouseEvent&) override;
    void mouseDown (const MouseEvent&) override;
    void mouseDrag (const MouseEvent&) override {}
    void mouseUp (const MouseEvent&) override;
    void mouseWheelMove (const MouseEvent&, const MouseWheelDetails&) override;
    void setVisible (bool shouldBeVisible) override;
    bool hitTest (int x, int y) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    // Makes c, which has the keyboard focus, the component its window gives the focus back to
    // when the window regains it. A window the host embeds (suil's XEmbed sockets: jalv.gtk3,
    // Ardour's LV2 window) holds the X input focus only for a moment after each click, the
    // host's window taking it back, so JUCE's window loses and regains the focus around every
    // click and, regaining it, gives it back to the component that had it when it was lost:
    // the control clicked before, not the one clicked now. Called right after a click gave c
    // the focus, before the window's focus events of that click arrive.
    static void makeWindowRememberFocus (Component& c);
    // A click that should have given a component the focus did not get it: the window system
    // refused it because the X focus was elsewhere at that moment (a window manager focuses the
    // host's window on the same click, maybe after JUCE asked). start() asks again at 20, 60,
    // 150 and 400 ms unless another click has come since, and makes the window remember the
    // component. In the LV2 only (suil's sockets keep the X focus in the host's window); in
    // other formats the window holds the X focus itself, and a late request could move it into
    // a window the host is closing. The owner keeps it as long as the component.
    class ClickFocusRetry : private Timer
    {
    public:
        explicit ClickFocusRetry (Component& c) : target (c) {}
        ~ClickFocusRetry() override { stopTimer(); }
        void start();

    private:
        void timerCallback() override;
        Component& target;
        uint32_t click = 0;
        int step = 0;
    };
    // Counts the clicks into the editor (each press), so a retry knows when another came.
    static void noteClick() noexcept { ++clickSerial; }

    // ---- Key handling (KVLKeyHandler) -------------------------------------------------
    bool isKeyHandlerOf (Component* component) override;
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;

    // ---- Hooks of the kinds -------------------------------------------------------------
    virtual void updateMouseCursor() {}
    virtual void stepUp (const int& modifiers);
    virtual void stepDown (const int& modifiers);
    virtual bool isCompatibleStep (StepMode mode, float from, float to);
    // Builds the value text (kinds with text call buildValueText here).
    virtual void layoutValueText() {}
    // The shown value changed (after setDisplayValue stored it).
    virtual void parameterValueChanged() {}
    virtual void arrowKeyPressed (const KeyRecord& key);
    // Every change of the typed text.
    virtual void typedTextChanged (const String&) {}
    // Control coordinates; the value rectangle, right and bottom edges excluded.
    virtual bool isInValueArea (Point<float> p);
    // Moves a normalised value by a pixel delta through the value rectangle, snaps it to
    // the mode's grid, sets it on the parameter and returns it. No gesture of its own.
    virtual float dragDeltaToValue (StepMode mode, float normalised, Point<float> delta);

    // ---- Pointer gestures --------------------------------------------------------------
    // The common press handling; true when the press was consumed (no drag follows).
    bool handleMouseDown (const MouseEvent& e);
    // Option-click reset and Shift+Option negation (bipolar); true when one was done.
    bool handleModifierClick (int modifierFlags);
    // For every drag event of a kind; true means the kind skips the event (not pressed, an
    // Option-drag, no movement, the first event after a modifier change re-anchors).
    bool beginDragIfNeeded (int modifierFlags, bool movedSinceMouseDown, Point<float> anchor);
    // One tap at a time in milliseconds (the "t" key: wall clock; a click: the press time).
    void tap (int source, double timeMs);

    // ---- Keyboard and typed entry -------------------------------------------------------
    bool typeCharacter (const KeyRecord& key);
    bool deleteLastCharacter();
    void cancelTypedEntry();
    bool commitTypedEntry();
    const String& getTypedText() const noexcept { return typedText; }
    // Replaces the typed text; a different text reaches typedTextChanged.
    void setTypedText (const String& text);

    // ---- Step modes ---------------------------------------------------------------------
    // From modifier flags (mouse buttons ignored) and the granularity preference.
    StepMode stepModeFor (int modifierFlags) const;

    // ---- Value text -----------------------------------------------------------------------
    // Builds and publishes a new text for the painter; the bounds of the main line's runs.
    Rectangle<float> buildValueText();
    void layoutValueLine (KVLTextLine& line, ValueTextRequest request);

    // ---- Painter ----------------------------------------------------------------------------
    // The fields the control writes; publish them with publishPainterData.
    Painter::Data& painterData() noexcept { return painter->data.pending; }
    void publishPainterData() { painter->data.publish(); }
    // Installs a kind's painter in place of the current one (the pending data moves over,
    // the tap flash gets its 90 ms).
    void installPainter (std::shared_ptr<Painter> newPainter);
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }
    // A painter for this control's parameter: seven eased values, the table's record, the
    // shown value, then the kind's own arguments.
    template <typename P, typename... Args>
    std::shared_ptr<P> makePainter (Args&&... args)
    {
        return std::make_shared<P> (getScaffold().get(), size_t (Painter::kNumAnimations),
                                    &kParamSpecs.at (parameterIndex), shownValue.load(), std::forward<Args> (args)...);
    }

    static uint32_t valueColour (const KVLParamSpec& s, int theme, bool transparent)
    {
        return Painter::valueColour (s, theme, transparent);
    }

    KVLAudioParameter* getParameter() const noexcept { return parameter; }
    unsigned int getParameterIndex() const noexcept { return parameterIndex; }
    const KVLParamSpec& getSpec() const noexcept { return spec; }
    // The parameter's display name (the record's Latin-1 text).
    String getParameterName() const;
    const EntryOptions& getEntryOptions() const noexcept { return entryOptions; }
    const TapState* getTapState() const noexcept { return tapState.get(); }
    // The parameter is enabled and not disabled by a linked parameter.
    bool isParameterAvailable() const;

    // ---- Signals ----------------------------------------------------------------------------
    KVLSignals::Signal<void (bool)> menuOpenChanged;
    KVLSignals::Signal<void (KVLControl::ABAction)> abActionRequested;

    // ---- Members the editor writes on the message thread --------------------------------
    bool midiLearnActive = false;
    std::array<std::atomic<bool>, kNumParameters> disabledByParameter {};
    std::atomic<int> keyboardFocusMode { 0 };  // 0 single-click, 1 double-click key entry
    std::atomic<bool> wheelEnabled { false };
    std::atomic<bool> tooltipsEnabled { false };
    std::atomic<int> granularity { 0 };         // 1: the coarse granularity preference
    DVNChecked<double> hostTempo;               // BPM, while the host reports one
    std::map<int, std::atomic<bool>> enablingParents;

    // ---- State (readable by the kinds and tests) ---------------------------------------------
    std::shared_ptr<KVDrawingJSON> drawingDocument;
    bool isDragging = false;
    bool dragStarted = false;
    DVNChecked<Point<int>> dragStartPosition;
    DVNChecked<float> dragStartValue;
    DVNChecked<int> dragModifiers;
    Point<float> wheelAccumulator;
    int64_t lastFocusTime = 0;
    // The focus came with the press being handled (set in focusGained, taken in mouseDown).
    bool focusGainedByClick = false;
    ClickFocusRetry clickFocusRetry { *this };
    static inline uint32_t clickSerial = 0; // message thread
    int64_t lastWheelTime = 0;
    int64_t lastWheelStepTime = 0;
    int64_t mouseDownTime = 0;
    bool isSketchControl = false;
    bool isBipolar = false;
    bool isTempoSyncable = false;
    bool visibleRequested = false;
    std::atomic<bool> isDisabled { false };
    std::atomic<bool> overriddenByHost { false };
    std::atomic<bool> dirty { false };
    std::atomic<float> caretPhase { 0.0f };
    std::atomic<float> shownValue { 0.0f };
    std::atomic<bool> linkEnabled { false };
    std::atomic<bool> needsRepaint { false };
    bool typeSelectActive = false;
    std::chrono::steady_clock::time_point lastTypeSelectTime {};
    bool menuOpen = false;

protected:
    // Clocks, replaceable by tests: wall-clock milliseconds and the steady clock.
    virtual int64_t wallClockMillis() const { return KVLKeyHandler::nowMillis(); }
    virtual std::chrono::steady_clock::time_point steadyNow() const { return std::chrono::steady_clock::now(); }

    // Opens or closes a gesture of a source on the parameter.
    void beginGesture (int source);
    void endGesture (int source);
    // Hands keyboard focus back to the editor (or drops it).
    void handFocusBack();
    // Ends one keyboard gesture when the parameter has one open.
    void endOpenKeyboardGesture();
    // Sets a normalised value on the parameter and tells the host.
    void sendNormalised (float normalised);
    // The record's default plain value as normalised.
    float defaultNormalised() const;
    // Resets the running tap sequence.
    void resetTaps();
    void moveFocusToSibling (bool forward);
    // The point lies in one of the record's hit holes (edges included).
    bool isInHitHole (int x, int y) const;

    KVLAudioParameter* parameter;
    unsigned int parameterIndex;
    EntryOptions entryOptions;
    KVLParamSpec spec;
    std::shared_ptr<Painter> painter;
    std::unique_ptr<TapState> tapState;

private:
    String typedText;
    // The press opened a mouse gesture (closed by mouseUp).
    bool pressGestureOpen = false;
    // Keyboard gestures this control opened and has not closed.
    int ownKeyboardGestures = 0;
    // The pointer is over the control (for the tooltip).
    bool tooltipHovering = false;

    JUCE_DECLARE_NON_COPYABLE (KVLControl)
};

// The base used as a control without drawing of its own.
class KVLBlankControl : public KVLControl
{
public:
    KVLBlankControl (KVLAudioParameter* parameter, unsigned int parameterIndex);
};

// Snaps a normalised value of a parameter to the grid of a step mode (Coarse moves to the
// nearest coarse stop where the record has them). -0 becomes +0.
float snapNormalisedValue (int parameterIndex, int stepMode, float normalised);
} // namespace juce
