/*
 * Binds one on-screen control to one parameter and keeps its drawing state current. The
 * constructor derives the control's traits from its record, and state changes then arrive through
 * the setters or the availability poll. These write the painter's pending data and publish it,
 * raise the dirty flags, or trigger an animation; the per-frame update picks those up, eases the
 * disabled look, lays out the text and asks for a redraw. Value changes go through one path to the
 * parameter and its listeners, bracketed by gestures that are counted so the destructor can close
 * what is still open.
 */
#include "ui/controls/KVLControl.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
// Latin-1 bytes as text.
String latin1 (const char* text)
{
    String s;
    if (text == nullptr)
        return s;
    // Plain char may be signed, so the bytes are read as unsigned: 0xE9 must arrive as 233 (é),
    // not as a negative code.
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
        s += juce_wchar (*p);
    return s;
}

// The table's record; an index above 28 is refused as the table's own checked access does.
const KVLParamSpec& recordFor (unsigned int index)
{
    // The index is unsigned, so a negative number converted to it becomes huge and is refused here
    // too. The constructor calls this from its initialiser list, so a bad index throws before the
    // body registers any listener.
    if (index >= kNumParameters)
        throw std::out_of_range ("array::at");
    return kParamSpecs[index];
}

const char* languageCodeFor (int language)
{
    static const char* const codes[] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return language >= 0 && language <= 12 ? codes[language] : "";
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and state

KVLControl::EntryOptions KVLControl::blankEntryOptions (const KVLParamSpec& s)
{
    EntryOptions o;
    o.entryMode = kEntryNone;
    o.wrapAround = false;
    o.gestureOnMouseDown = true;
    o.invertWheel = false;
    o.ignoreKeyRepeats = isTappableRecord (s);
    o.tappable = isTappableRecord (s);
    o.tapOnClick = isTappableRecord (s);
    return o;
}

KVLControl::KVLControl (KVLAudioParameter* p, unsigned int index, EntryOptions options)
    : drawingDocument (KVDrawingJSON::getShared()), parameter (p), parameterIndex (index), entryOptions (options),
      spec (recordFor (index))
{
    jassert (parameter != nullptr);
    focusRingData->id = static_cast<int32_t> (index);

    isSketchControl = spec.controlKind == kControlSketchDriven;
    isBipolar = spec.valueKind == 0 && spec.choiceLabels.empty() && spec.minValue < 0.0f;
    isTempoSyncable = spec.unitKind == kUnitTempoSyncable || spec.unitKind == kUnitMilliseconds
                      || (spec.unitKind == kUnitHertz && ! hasPitchMarker (spec));
    shownValue.store (parameter != nullptr ? parameter->getValue() : 0.0f);

    // Collects the parameters that can keep this one enabled: those whose linkedParams name this
    // index, minus the ones in disablerExclusions. updateDisabledState later needs at least one of
    // them to be enabled.
    if (spec.explicitDisablers == 1)
    {
        for (int i = 0; i < int (kNumParameters); ++i)
        {
            if (std::find (spec.disablerExclusions.begin(), spec.disablerExclusions.end(), i) != spec.disablerExclusions.end())
                continue;
            const auto& links = kParamSpecs.at (size_t (i)).linkedParams;
            if (std::find (links.begin(), links.end(), int (index)) != links.end())
                enablingParents[i].store (true);
        }
    }

    if (entryOptions.tappable)
    {
        // The longest expected tap interval in seconds, 5 unless the record gives a better one.
        // For a rate it is the interval of the lowest value: a tapConstant of 60 and a minimum of
        // 40 give 1.5 s. For milliseconds, a maximum of 2000 over a tapConstant of 1000 gives 2 s.
        double b = 5.0;
        if ((spec.unitKind == kUnitHertz || spec.unitKind == kUnitBPM) && spec.minValue != 0.0f)
            b = double (spec.tapConstant) / double (spec.minValue);
        else if (spec.unitKind == kUnitMilliseconds && spec.tapConstant != 0.0f)
            b = double (spec.maxValue) / double (spec.tapConstant);
        tapState = std::make_unique<TapState>();
        // A 20 percent margin lets a slightly late tap still count, so 1.5 s becomes 1.8 s. The
        // cap holds the default case at 5 s instead of 6 s.
        tapState->maxInterval = std::min (1.2 * b, 5.0);
    }

    addKeyListener (this);
    ignoreRepeats = entryOptions.ignoreKeyRepeats;
    setTooltipText (latin1 (spec.name));

    painter = std::make_shared<Painter> (getScaffold().get(), size_t (Painter::kNumAnimations), &kParamSpecs.at (index),
                                         shownValue.load());
    setPainter (painter);
    painter->animations[Painter::kTapFlash].setTime (90.0f);

    setWantsKeyboardFocus (true);
    // Both flags start raised so that the first layout builds the value text.
    painter->textDirty.store (true);
    needsRepaint.store (true);
}

KVLControl::~KVLControl()
{
    removeKeyListener (this);
    // Every gesture this control opened is closed: the host never sees a begin without an end.
    if (pressGestureOpen)
        endGesture (MouseGesture);
    // endGesture lowers the counter, which ends the loop. With a null parameter it returns before
    // doing so, hence the null test in the condition.
    while (parameter != nullptr && ownKeyboardGestures > 0)
        endGesture (KeyboardGesture);
}

String KVLControl::getParameterName() const
{
    return latin1 (spec.name);
}

bool KVLControl::isParameterAvailable() const
{
    return parameter != nullptr && parameter->enabled.load() && parameter->enabledByLink.load();
}

void KVLControl::installPainter (std::shared_ptr<Painter> newPainter)
{
    if (newPainter == nullptr)
        return;
    // The state is copied and published before the swap, so the new painter never shows default
    // data. Animations are not carried over; only the tap flash is set up again.
    newPainter->data.pending = painter->data.pending;
    newPainter->data.publish();
    newPainter->animations[Painter::kTapFlash].setTime (90.0f);
    newPainter->textDirty.store (true);
    painter = std::move (newPainter);
    setPainter (painter);
}

void KVLControl::beginGesture (int source)
{
    if (parameter == nullptr)
        return;
    parameter->beginGesture (source);
    if (source == KeyboardGesture)
        ++ownKeyboardGestures;
}

void KVLControl::endGesture (int source)
{
    if (parameter == nullptr)
        return;
    if (source == KeyboardGesture)
    {
        // A keyboard end without a matching begin from this control is dropped, so the count never
        // goes negative and no surplus end reaches the parameter. Mouse and programmatic ends pass
        // through uncounted.
        if (ownKeyboardGestures <= 0)
            return;
        --ownKeyboardGestures;
    }
    parameter->endGesture (source);
}

void KVLControl::endOpenKeyboardGesture()
{
    if (ownKeyboardGestures > 0)
        endGesture (KeyboardGesture);
}

void KVLControl::sendNormalised (float n)
{
    parameter->setValue (n);
    parameter->sendValueChangedMessageToListeners (n);
}

float KVLControl::defaultNormalised() const
{
    return paramValueTo0to1 (parameterIndex, spec.defaultValue);
}

float KVLControl::setPlainValue (bool markDirty, float plain)
{
    if (std::isnan (plain))
        return parameter->getValue(); // nothing to set: the grid has no place for NaN
    // Snapping happens in plain units, before normalising, because the grid is defined on plain
    // values. The normalised result is what the parameter receives and the caller gets back.
    const float q = quantiseToGrid (int (parameterIndex), kStepFine, plain);
    const float n = paramValueTo0to1 (parameterIndex, q);
    sendNormalised (n);
    if (markDirty)
    {
        painter->textDirty.store (true);
        needsRepaint.store (true);
        dirty.store (true);
    }
    return n;
}

void KVLControl::resetToDefault (int source)
{
    // A press that has already opened a mouse gesture covers the reset as well; opening a second
    // one would nest begin and end pairs for the same source.
    const bool own = ! (source == MouseGesture && pressGestureOpen);
    if (own)
        beginGesture (source);
    sendNormalised (defaultNormalised());
    if (own)
        endGesture (source);
}

void KVLControl::setOverriddenByHost (bool overridden, bool force)
{
    const bool was = overriddenByHost.exchange (overridden);
    // Force is needed for the first call: the flag starts false, so passing false would otherwise
    // return here and leave the enabled state and the interactive mark unset.
    if (was == overridden && ! force)
        return;
    const bool available = isParameterAvailable();
    linkEnabled.store (available);
    setEnabled (available && ! overridden);
    // The control's own slot in the table records its unavailability. The combined state is
    // recomputed only when that slot really flips.
    const bool wasDisabled = disabledByParameter[parameterIndex].exchange (! available);
    if (wasDisabled != ! available)
        updateDisabledState();
    const bool interactive = spec.index != 0 && ! isMomentaryRecord (spec) && ! overridden;
    if (painterData().interactive != interactive)
    {
        painterData().interactive = interactive;
        publishPainterData();
        dirty.store (true);
    }
}

void KVLControl::pollLinkEnabled()
{
    const bool available = isParameterAvailable();
    if (available != linkEnabled.load())
    {
        linkEnabled.store (available);
        setEnabled (available && ! overriddenByHost.load());
        const bool wasDisabled = disabledByParameter[parameterIndex].exchange (! available);
        if (wasDisabled != ! available)
            updateDisabledState();
    }
    // Reapplies the last requested visibility on every poll. The request starts false, so a
    // control stays hidden until setVisible (true) has been called.
    setVisible (visibleRequested);
}

// Combines the per-parameter flags into one disabled state. With explicitDisablers set, the
// control is disabled by its own flag, by the flag of any index in disablerExclusions, or when no
// enabling parent is left enabled. With parents 4 and 7, flagging 4 alone keeps it enabled, while
// flagging both disables it; an empty parent list also disables it. Without explicitDisablers, a
// single raised flag is enough.
void KVLControl::updateDisabledState()
{
    bool disabled = false;
    if (spec.explicitDisablers != 0)
    {
        disabled = disabledByParameter[parameterIndex].load();
        for (int i : spec.disablerExclusions)
            if (i >= 0 && i < int (kNumParameters) && disabledByParameter[size_t (i)].load())
                disabled = true;
        bool parentEnabled = false;
        for (auto& [i, enabledFlag] : enablingParents)
            if (enabledFlag.load() && i >= 0 && i < int (kNumParameters) && ! disabledByParameter[size_t (i)].load())
                parentEnabled = true;
        disabled = disabled || ! parentEnabled;
    }
    else
    {
        for (auto& flag : disabledByParameter)
            disabled = disabled || flag.load();
    }
    // The fade starts only on a real change, so repeated calls with the same result do not restart
    // it.
    if (isDisabled.exchange (disabled) != disabled)
        painter->animations[Painter::kDisabled].trigger();
}

void KVLControl::setLockIndicator (bool locked)
{
    if (spec.index == 0 || isMomentaryRecord (spec))
        return;
    if (painterData().locked != locked)
    {
        painterData().locked = locked;
        publishPainterData();
        dirty.store (true);
    }
}

void KVLControl::setDimmed (bool dimmed)
{
    if (painterData().dimmed != dimmed)
    {
        painterData().dimmed = dimmed;
        publishPainterData();
        // No dirty flag is needed: while this animation is active, update marks the text for
        // rebuilding and keeps redrawing.
        painter->animations[Painter::kDim].trigger();
    }
}

void KVLControl::setLanguage (int language, int theme, bool hoverMarkers)
{
    const auto offset = spec.languageOffsets.find (languageCodeFor (language));
    if (offset != spec.languageOffsets.end())
        setTransform (AffineTransform::translation (offset->second.first, offset->second.second));
    auto& d = painterData();
    d.language = language;
    d.theme = theme;
    d.hoverMarkers = hoverMarkers;
    // Without markers a hover left over from before must not stay drawn.
    if (! hoverMarkers)
        d.hovered = false;
    publishPainterData();
    painter->textDirty.store (true);
    needsRepaint.store (true);
    dirty.store (true);
}

// ---------------------------------------------------------------------------
// Per-frame tick

bool KVLControl::update (bool force)
{
    // Returns before the dirty flag is taken, so a change made while hidden is still pending when
    // the control shows again.
    if (! KVLShowingScope::isShowing (*this) && ! force)
        return false;
    // The exchange stands first so that the flag is cleared on forced ticks too. A change arriving
    // after it raises the flag again for the next tick.
    const bool changed = dirty.exchange (false) || force;
    auto& disabledEase = painter->animations[Painter::kDisabled];
    if (changed || disabledEase.active.load())
    {
        auto& d = painterData();
        const float target = isDisabled.load() ? 1.0f : 0.0f;
        // Moves the previous amount towards the target, keeping the coefficient's share of the
        // distance. From 0 towards 1 with a coefficient of 0.75 the result is 1 + 0.75 * (0 - 1) =
        // 0.25. Once the progress reaches 1 the amount lands exactly on the target.
        if (disabledEase.active.load() && disabledEase.progress.load() < 1.0f)
            d.disabledAmount = target + disabledEase.coefficient.load() * (d.disabledAmount - target);
        else
            d.disabledAmount = target;
        const uint32_t c = Painter::recordColour (spec, d.theme);
        // Unpacks red, green and blue from the low 24 bits into 0 to 1: 0xff8000 gives 1, about
        // 0.502 and 0. The top byte is ignored and the ring is opaque.
        focusRingData->colour[0] = float ((c >> 16) & 0xff) / 255.0f;
        focusRingData->colour[1] = float ((c >> 8) & 0xff) / 255.0f;
        focusRingData->colour[2] = float (c & 0xff) / 255.0f;
        focusRingData->colour[3] = 1.0f;
        publishPainterData();
    }
    if (painter->animations[Painter::kDim].active.load())
    {
        painter->textDirty.store (true);
        needsRepaint.store (true);
    }

    bool typing = false;
    if (entryOptions.entryMode == kEntryChoiceNumber)
    {
        // Typed choice numbers are committed after a pause of more than 250 ms, which leaves time
        // for a second digit.
        if (typeSelectActive && steadyNow() - lastTypeSelectTime > std::chrono::milliseconds (250))
        {
            commitTypedEntry();
            // Pending typed text counts as activity, so the control is laid out and redrawn on
            // each tick until the text is gone.
            typeSelectActive = false;
        }
    }
    else if (entryOptions.entryMode != kEntryNone)
        typing = typedText.isNotEmpty();

    bool animating = false;
    for (const auto& a : painter->animations)
        animating = animating || a.active.load();
    if (! (changed || animating || typing))
    {
        // The ring is published even on an idle tick, although nothing is laid out or redrawn.
        publishFocusRing();
        return false;
    }

    layoutValueText();
    // The ring's colour (above) and the kinds' ring geometry (layoutValueText) go to the
    // render thread as one record.
    publishFocusRing();
    markDirty();
    for (auto& a : painter->animations)
        a.dispatchFinished();
    return true;
}

// ---------------------------------------------------------------------------
// Component overrides

void KVLControl::setVisible (bool shouldBeVisible)
{
    visibleRequested = shouldBeVisible;
    // The parameters of this product have no hidden flag.
    Component::setVisible (shouldBeVisible);
}

bool KVLControl::isInHitHole (int x, int y) const
{
    // Holes without area are skipped. Because the edges are inclusive, an empty rectangle at the
    // origin would otherwise swallow the point (0, 0).
    for (const auto& hole : spec.hitExclusions)
        if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f && float (x) >= hole.getX() && float (x) <= hole.getRight()
            && float (y) >= hole.getY() && float (y) <= hole.getBottom())
            return true;
    return false;
}

bool KVLControl::hitTest (int x, int y)
{
    return ! isInHitHole (x, y) && Component::hitTest (x, y);
}

void KVLControl::focusGained (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
    {
        lastFocusTime = wallClockMillis();
        focusGainedByClick = true;
    }
    // Key state from before the focus came is dropped, since the matching releases may have gone
    // to another component.
    forgetHeldKeys();
    dirty.store (true);
}

void KVLControl::focusLost (FocusChangeType)
{
    focusGainedByClick = false;
    resetTaps();
    // Losing the focus discards unfinished typing instead of committing it. Held keys are released
    // next, and then one keyboard gesture still open is closed.
    cancelTypedEntry();
    releaseAllKeys();
    endOpenKeyboardGesture();
    dirty.store (true);
}

bool KVLControl::isKeyHandlerOf (Component* component)
{
    if (menuOpen || component == nullptr)
        return false;
    // Both sides are compared as KVLKeyHandler pointers, because the Component part of the same
    // object can lie at a different address. An open menu makes the control decline its keys.
    return dynamic_cast<KVLKeyHandler*> (component) == static_cast<KVLKeyHandler*> (this);
}

bool KVLControl::isInValueArea (Point<float> p)
{
    // Left and top edges are inside, right and bottom outside: an area at x = 10 with width 20
    // takes 10 but not 30.
    const auto& r = spec.valueArea;
    return r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom();
}

// Uses the base with options taken from the record, then forces the override state and one update,
// so the control has complete published data before it is ever shown.
KVLBlankControl::KVLBlankControl (KVLAudioParameter* p, unsigned int index)
    : KVLControl (p, index, blankEntryOptions (recordFor (index)))
{
    setOverriddenByHost (false, true);
    update (true);
}
} // namespace juce
