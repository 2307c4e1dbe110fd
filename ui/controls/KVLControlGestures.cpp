// Pointer gestures shared by every control: hover and tooltip, the press (double-click reset
// or keyboard focus, the focus policy, the change gesture), the start and re-anchoring of a
// drag, modifier clicks, the release, the wheel, taps, and snapping to a step grid.

#include "ui/controls/KVLControl.h"
#include "ui/controls/KVLInputFlags.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace juce
{
namespace
{
// Turns pointer events into parameter changes and into hover, tooltip and focus state. A press is
// either finished on the spot or arms a drag, and the release does its work only for an armed one:
// it may count a tap, then clears the drag state and closes the gesture the press opened. The
// wheel reuses the conversion from pixel distance to value, which snaps and sends the result, and
// falls back to single steps when snapping swallows the movement. Wheel movement and tap timing
// are remembered between events and start afresh after a long pause.
constexpr int kShift = ModifierKeys::shiftModifier;
constexpr int kOption = ModifierKeys::altModifier;

// Mouse-button bits are removed so that exact comparisons such as m == kOption also hold while a
// button is down.
int keyboardModifiers (int flags) { return flags & ~kMouseButtonModifierFlags; }
} // namespace

// Grid and stops are in plain units, so the value is converted there and back. In coarse mode a
// parameter with stops lands on the nearest one; upper_bound needs them in ascending order. With
// stops 10 and 20, a q of 14 gives 10, 16 gives 20, and the tie at 15 goes to 10.
float snapNormalisedValue (int index, int stepMode, float x)
{
    const auto mode = static_cast<KVLStepMode> (stepMode);
    const float p = paramValueFrom0to1Unsnapped (unsigned (index), x);
    float q = quantiseToGrid (index, mode, p);
    const auto& stops = kParamSpecs.at (size_t (index)).coarseSnapPoints;
    if (mode == kStepCoarse && ! stops.empty())
    {
        const auto above = std::upper_bound (stops.begin(), stops.end(), q);
        if (above == stops.end())
            q = stops.back();
        else if (above == stops.begin())
            q = *above;
        else
        {
            const float high = *above, low = *(above - 1);
            q = (high - q) < (q - low) ? high : low;
        }
    }
    if (q == 0.0f)
        q = 0.0f; // -0 becomes +0
    return paramValueTo0to1 (unsigned (index), q);
}

KVLControl::StepMode KVLControl::stepModeFor (int flags) const
{
    return static_cast<StepMode> (stepModeForModifiers (ModifierKeys (flags), granularity.load() == 1));
}

// ---------------------------------------------------------------------------
// Hover and tooltip

void KVLControl::mouseEnter (const MouseEvent&)
{
    if (painterData().hoverMarkers)
    {
        painterData().hovered = true;
        publishPainterData();
        painter->animations[Painter::kHover].trigger();
        dirty.store (true);
    }
    tooltipHovering = true;
    setHovering (true);
}

void KVLControl::mouseExit (const MouseEvent&)
{
    if (painterData().hoverMarkers)
    {
        painterData().hovered = false;
        publishPainterData();
        painter->animations[Painter::kHover].trigger();
        dirty.store (true);
    }
    hideTooltip();
    tooltipHovering = false;
    setHovering (false);
}

void KVLControl::mouseMove (const MouseEvent& e)
{
    if (isInValueArea (e.position) && tooltipsEnabled.load())
    {
        // A press clears tooltipHovering, so after a click the tooltip stays away until the
        // pointer enters again.
        if (tooltipHovering && ! isTooltipShowing())
            showTooltip();
    }
    else
        hideTooltip();
}

// ---------------------------------------------------------------------------
// Press, drag and release

void KVLControl::mouseDown (const MouseEvent& e)
{
    handleMouseDown (e);
}

void KVLControl::makeWindowRememberFocus (Component& c)
{
    auto* peer = c.getPeer();
    if (peer == nullptr || ! c.hasKeyboardFocus (false))
        return;
    // The window's memory is set by a focus loss: lose and regain at once (c sees both).
    peer->handleFocusLoss();
    peer->handleFocusGain();
}

namespace
{
constexpr int kClickFocusRetryMs[] = { 20, 40, 90, 250 }; // at 20, 60, 150 and 400 ms
}

// Acts only under the LV2 wrapper. The saved clickSerial lets a pending retry notice that it
// belongs to an earlier click.
void KVLControl::ClickFocusRetry::start()
{
    if (PluginHostType::getPluginLoadedAs() != AudioProcessor::wrapperType_LV2)
        return;
    click = clickSerial;
    step = 0;
    startTimer (kClickFocusRetryMs[0]);
}

// Gives up if the click is out of date, focus has already arrived or the target can no longer take
// it. Otherwise it grabs and then checks, since a grab can fail; after the fourth attempt step
// equals the table size and the timer stops.
void KVLControl::ClickFocusRetry::timerCallback()
{
    if (click != clickSerial || target.hasKeyboardFocus (false) || ! target.isShowing() || ! target.getWantsKeyboardFocus()
        || ! target.isEnabled())
    {
        stopTimer();
        return;
    }
    target.grabKeyboardFocus();
    if (target.hasKeyboardFocus (false))
    {
        makeWindowRememberFocus (target);
        stopTimer();
        return;
    }
    if (++step >= static_cast<int> (std::size (kClickFocusRetryMs)))
        stopTimer();
    else
        startTimer (kClickFocusRetryMs[step]);
}

// Returns true when the press is finished here and false when it has armed a drag. The early
// returns all come before isDragging is set, so they leave no drag for mouseUp to end.
bool KVLControl::handleMouseDown (const MouseEvent& e)
{
    noteClick();
    // JUCE gives a control the focus a click asks for before calling mouseDown.
    if (std::exchange (focusGainedByClick, false) && hasKeyboardFocus (false))
        makeWindowRememberFocus (*this);
    else if (getMouseClickGrabsKeyboardFocus() && getWantsKeyboardFocus() && isEnabled() && ! hasKeyboardFocus (false))
        clickFocusRetry.start();

    // mouseUp hands this press time to tap, so how long the button is held does not alter the
    // measured interval.
    mouseDownTime = e.eventTime.toMilliseconds();
    tooltipHovering = false;
    setHovering (false);
    hideTooltip();

    // Context clicks belong to the editor (JUCE's pop-up menu modifier: the right button,
    // and on macOS also Ctrl).
    if (e.mods.isPopupMenu())
    {
        if (e.originalComponent == this)
            if (auto* parent = getParentComponent())
                parent->mouseDown (e.getEventRelativeTo (parent));
        return true;
    }

    // Exactly two clicks are required, so a third quick click is an ordinary press. Choices,
    // tap-on-click controls and MIDI learn have no double-click reset and fall through to the code
    // below.
    if (e.getNumberOfClicks() == 2)
    {
        if (keyboardFocusMode.load() == 1)
        {
            if (! (midiLearnActive && parameterIndex == 20))
                grabKeyboardFocus();
            return true;
        }
        if (! isChoiceRecord (spec) && ! entryOptions.tapOnClick && ! midiLearnActive)
        {
            resetToDefault (MouseGesture);
            return true;
        }
    }

    if (midiLearnActive)
        return true;

    if (keyboardFocusMode.load() == 1 && ! hasKeyboardFocus (true))
    {
        auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
        if (editor != nullptr && editor->getWantsKeyboardFocus())
            editor->grabKeyboardFocus();
        else if (auto* focused = Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    }

    // This gesture spans the whole press and is closed in mouseUp. The flag keeps begin and end
    // paired and tells handleModifierClick not to open its own.
    if (entryOptions.gestureOnMouseDown && ! pressGestureOpen)
    {
        beginGesture (MouseGesture);
        pressGestureOpen = true;
    }

    isDragging = true;
    dragStarted = false;
    dragModifiers = keyboardModifiers (e.mods.getRawFlags());
    wheelAccumulator = {};
    return false;
}

// Returns true if the click was used. A bipolar control wants exact combinations: Option alone
// resets, and Shift+Option flips the sign, so a plain 3 becomes -3. Other controls reset on any
// combination that includes Option.
bool KVLControl::handleModifierClick (int flags)
{
    const int m = keyboardModifiers (flags);
    if (isBipolar)
    {
        if (m == (kShift | kOption))
        {
            const float v = paramValueFrom0to1Unsnapped (parameterIndex, shownValue.load());
            const bool own = ! pressGestureOpen;
            if (own)
                beginGesture (MouseGesture);
            setPlainValue (false, -v);
            if (own)
                endGesture (MouseGesture);
            return true;
        }
        if (m != kOption)
            return false;
    }
    else if ((m & kOption) == 0)
        return false;
    resetToDefault (MouseGesture);
    return true;
}

// Returns false when the drag may move the value, and true when this event should not: no drag is
// armed, the pointer has not moved, Option alone is held, or the modifiers have just changed.
bool KVLControl::beginDragIfNeeded (int flags, bool moved, Point<float> anchor)
{
    const int m = keyboardModifiers (flags);
    if (! isDragging || m == kOption || ! moved)
        return true;
    const int pressModifiers = dragModifiers.get(); // absent only outside a press
    if (m == pressModifiers)
    {
        dragStarted = true;
        return false;
    }
    dragStarted = true;
    // Changed modifiers re-anchor the drag at the present position and value, so distance covered
    // in the old step mode is not applied again in the new one. Only the coordinate along the
    // control's axis matters.
    dragModifiers = m;
    dragStartPosition = spec.horizontal ? Point<int> (int (anchor.x), 0) : Point<int> (0, int (anchor.y));
    dragStartValue = shownValue.load();
    return true;
}

void KVLControl::mouseUp (const MouseEvent& e)
{
    if (! isDragging)
        return;
    if (entryOptions.tapOnClick && entryOptions.tappable && ! e.mouseWasDraggedSinceMouseDown()
        && (e.mods.getRawFlags() & kOption) == 0)
        tap (TapClick, double (mouseDownTime));
    isDragging = false;
    dragStarted = false;
    wheelAccumulator = {};
    dragStartPosition.reset();
    dragStartValue.reset();
    dragModifiers.reset();
    if (pressGestureOpen)
    {
        pressGestureOpen = false;
        endGesture (MouseGesture);
    }
}

// The length of the value area stands for the whole range. On a vertical control 200 high, moving
// up by 20 (delta.y = -20) takes 0.5 to 0.6 before snapping. A reversed control is flipped before
// and after, so the same move gives 0.4. The return value is the snapped one, which lets the wheel
// code see whether anything changed.
float KVLControl::dragDeltaToValue (StepMode mode, float x, Point<float> delta)
{
    if (spec.reversed)
        x = 1.0f - x;
    if (spec.horizontal)
        x += delta.x / spec.valueArea.getWidth();
    else
        x -= delta.y / spec.valueArea.getHeight();
    // Clamping alone would let NaN through, because comparisons with it are false.
    x = std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    if (spec.reversed)
        x = 1.0f - x;
    const float s = snapNormalisedValue (int (parameterIndex), mode, x);
    sendNormalised (s);
    return s;
}

// ---------------------------------------------------------------------------
// Wheel

void KVLControl::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    if (! wheelEnabled.load() || midiLearnActive)
        return;
    if (! hasKeyboardFocus (false) && keyboardFocusMode.load() == 0 && getMouseClickGrabsKeyboardFocus())
        grabKeyboardFocus();

    const int64_t time = e.eventTime.toMilliseconds();
    const int64_t dt = time - lastWheelTime;
    // An event with the same timestamp as the last accepted one is dropped, and a drag in progress
    // takes precedence over the wheel.
    if (dt == 0 || isDragging)
        return;
    if (dt > 150)
        wheelAccumulator = {};
    lastWheelTime = time;

    float dx = wheel.deltaX, dy = wheel.deltaY;
    if (wheel.isReversed)
        dy = -dy;
    if (entryOptions.invertWheel)
        dy = -dy;
    const int modifiers = keyboardModifiers (e.mods.getRawFlags());
    const StepMode mode = stepModeFor (modifiers);
    if (wheel.isInertial)
    {
        dx *= 0.5f;
        dy *= 0.5f;
    }
    const float scale = mode == Fine ? 0.25f : 1.0f;
    dx *= scale;
    dy *= scale;

    const bool arrows = spec.controlKind == kControlIndexedArrowsAlt;
    const float threshold = arrows ? 3.0f : 0.5f;
    const auto step = [&] (float v)
    {
        if (v > 0.0f)
            stepUp (modifiers);
        else if (v < 0.0f)
            stepDown (modifiers);
        lastWheelStepTime = time;
    };

    if (wheel.isSmooth)
    {
        // Smooth events add up until they reach the threshold. A deltaY of 0.01 gives 1.28, enough
        // at once for a control without arrows; in fine mode it gives 0.32, so a second one within
        // 150 ms is needed to pass 0.5.
        wheelAccumulator += Point<float> (128.0f * dx, 128.0f * dy);
        const float v = std::abs (wheelAccumulator.x) > std::abs (wheelAccumulator.y) ? wheelAccumulator.x
                                                                                      : wheelAccumulator.y;
        if (std::abs (v) < threshold)
            return;
        KVLAudioParameter::ScopedGesture gesture (*parameter, MouseGesture);
        const float c = parameter->getValue();
        if (! arrows)
        {
            // Passing v and -v gives the same movement on either axis, since dragDeltaToValue adds
            // x but subtracts y.
            const float n = dragDeltaToValue (mode, c, { v, -v });
            if (n != c)
            {
                wheelAccumulator = {};
                return;
            }
            // The snapped value did not change, so the movement was too small for the grid and a
            // single step is requested instead.
            if (v >= threshold || v <= -threshold)
                step (v);
            wheelAccumulator = {};
        }
        else
        {
            if (std::isnan (c))
            {
                wheelAccumulator = {};
                return;
            }
            // Arrow controls step only when more than 150 ms have passed since the last wheel
            // step; until then the movement stays accumulated.
            if (time - lastWheelStepTime > 150)
            {
                step (v);
                wheelAccumulator = {};
            }
        }
        // Movement past the end of the range is discarded, so turning back does not first have to
        // undo it.
        if ((v > 0.0f && c >= 1.0f) || (v < 0.0f && c <= 0.0f))
            wheelAccumulator = {};
        return;
    }

    const Point<float> r (25.6f * dx, 25.6f * dy);
    const float v = std::abs (r.x) > std::abs (r.y) ? -r.x : r.y;
    if (v == 0.0f)
    {
        wheelAccumulator = {};
        return;
    }
    KVLAudioParameter::ScopedGesture gesture (*parameter, MouseGesture);
    const float c = parameter->getValue();
    if (! arrows)
    {
        const float n = dragDeltaToValue (mode, c, { v, -v });
        if (n == c)
            step (v);
    }
    else if (! std::isnan (c) && time - lastWheelStepTime > 150)
        step (v);
    wheelAccumulator = {};
}

// ---------------------------------------------------------------------------
// Taps

void KVLControl::resetTaps()
{
    if (tapState == nullptr)
        return;
    tapState->hasLastTap = false;
    tapState->hasSmoothedInterval = false;
    tapState->sequenceStart = 0.0;
    tapState->lastTap = 0.0;
    tapState->source = 0;
}

// The first tap only marks the start; later ones produce a value. A change of source starts a new
// sequence because clicks carry the mouse event's time and keys that of wallClockMillis. A gap
// that is not positive or exceeds maxInterval does the same.
void KVLControl::tap (int source, double timeMs)
{
    if (tapState == nullptr)
        return;
    TapState& s = *tapState;
    const double t = timeMs / 1000.0;
    const auto restart = [&s, t]
    {
        s.hasLastTap = true;
        s.lastTap = s.sequenceStart = t;
        s.hasSmoothedInterval = false;
    };
    if (source != s.source)
    {
        s.source = source;
        restart();
        return;
    }
    if (! s.hasLastTap)
    {
        restart();
        return;
    }
    const double i = t - s.lastTap;
    s.lastTap = t;
    if (i <= 0.0 || i > s.maxInterval)
    {
        restart();
        return;
    }
    double interval = i;
    if (s.hasSmoothedInterval)
    {
        // k is the weight of the old average. For a given interval it grows with the age of the
        // sequence, up to 4 seconds, so one uneven tap counts less later on. Taps at 0, 0.5 and
        // 1.1 s give i = 0.6 and k of about 0.58, hence an interval of about 0.54. Because i is
        // positive here, e cannot be zero.
        const double e = std::min (t - s.sequenceStart, 4.0);
        const double k = std::exp (-1.2039728043259357 * s.smoothedInterval / e);
        interval = i + (s.smoothedInterval - i) * k;
    }
    s.smoothedInterval = interval;
    s.hasSmoothedInterval = true;

    double v = 0.0;
    // Rates divide by the interval in seconds and times multiply by it: 0.5 s gives 120 with a
    // tapConstant of 60, or 500 with one of 1000. Other units keep the timing but write nothing.
    if (spec.unitKind == kUnitHertz || spec.unitKind == kUnitBPM)
        v = double (spec.tapConstant) / interval;
    else if (spec.unitKind == kUnitMilliseconds)
        v = interval * double (spec.tapConstant);
    else
        return;

    painter->animations[Painter::kTapFlash].trigger();
    beginGesture (KeyboardGesture);
    setPlainValue (false, float (v));
    endGesture (KeyboardGesture);
}
} // namespace juce
