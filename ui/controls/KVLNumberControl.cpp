/*
 * Turns presses and drags on a number box into normalised parameter values. A press stores an
 * anchor, made of a pixel position and a value, and later drag events are measured against it:
 * continuously over dragLength pixels, or in whole Fine steps while Command is held. The
 * continuous path leaves the anchor where the press put it, whereas the stepping path moves it
 * after a change it makes.
 */
#include "ui/controls/KVLNumberControl.h"
#include "ui/controls/KVLInputFlags.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
KVLControl::EntryOptions numberEntryOptions (const KVLParamSpec& s)
{
    KVLControl::EntryOptions o;
    // A Hertz record without a pitch marker accepts plain numbers only, not note names.
    o.entryMode = (s.unitKind == kUnitHertz && KVLControl::hasPitchMarker (s)) ? kEntryNumberOrNote : kEntryNumber;
    o.wrapAround = false;
    o.gestureOnMouseDown = true;
    o.invertWheel = false;
    o.tappable = KVLControl::isTappableRecord (s);
    o.ignoreKeyRepeats = o.tappable;
    o.tapOnClick = o.tappable && s.controlKind != kControlSlider;
    return o;
}

// Rounds -2.5 to -3 and 2.5 to 3, so equal drags in opposite directions give equal step counts;
// floor (v + 0.5) alone would turn -2.5 into -2.
float roundHalfAwayFromZero (float v) { return v < 0.0f ? -std::floor (-v + 0.5f) : std::floor (v + 0.5f); }
} // namespace

KVLNumberControl::KVLNumberControl (KVLAudioParameter* p, unsigned int index)
    : KVLControl (p, index, numberEntryOptions (kParamSpecs.at (index))),
      valueBox (spec.valueArea),
      dragLength (std::max ({ spec.valueArea.getWidth(), spec.valueArea.getHeight(), 124.0f }))
{
    numberPainter = makePainter<ControlPainter>();
    installPainter (numberPainter);

    auto& ring = *focusRingData;
    if (spec.controlStyle == 9)
        ring.outset = 2.0f;
    // In style 11 the ring is 2 px wider on each side but 2 px shorter at top and bottom: a box
    // from y 10 to 30 gets a ring from 12 to 28.
    const auto r = spec.controlStyle == 11 ? Rectangle<float> (valueBox.getX() - 2.0f, valueBox.getY() + 2.0f,
                                                               valueBox.getWidth() + 4.0f, valueBox.getHeight() - 4.0f)
                                           : valueBox;
    ring.x = r.getX();
    ring.y = r.getY() - ((ring.kind == 1 || ring.kind == 3) ? 1.0f : 0.0f);
    ring.width = r.getWidth();
    ring.height = r.getHeight();
    ring.cornerRadius = spec.cornerRadius;
    ring.visible = true;

    updateMouseCursor();
    setOverriddenByHost (false, true);
    parameterValueChanged();
    update (true);
}

void KVLNumberControl::updateMouseCursor()
{
    if (midiLearnActive)
        setMouseCursor (MouseCursor::ParentCursor);
    else
        setMouseCursor (spec.horizontal ? MouseCursor::LeftRightResizeCursor : MouseCursor::UpDownResizeCursor);
}

void KVLNumberControl::mouseDown (const MouseEvent& e)
{
    // Read before the handlers run, so the anchor holds the value shown at the moment of the
    // press, whatever they do to it.
    const float remembered = shownValue.load();
    if (handleMouseDown (e))
        return;
    dragStartValue = remembered;
    if (handleModifierClick (e.mods.getRawFlags()))
        return;
    dragStartPosition = Point<int> (e.x, e.y);
}

void KVLNumberControl::mouseDrag (const MouseEvent& e)
{
    if (beginDragIfNeeded (e.mods.getRawFlags(), e.mouseWasDraggedSinceMouseDown(), valueBox.getCentre()))
        return;
    if (! dragStartPosition.isValid() || ! dragStartValue.isValid())
        return; // the press was taken by a modifier click
    // Button flags are masked out because a drag always carries one. Command together with another
    // modifier fails this test and takes the continuous path.
    const int modifiers = e.mods.getRawFlags() & ~kMouseButtonModifierFlags;
    if (modifiers == ModifierKeys::commandModifier)
    {
        steppingDrag ({ e.x, e.y });
        return;
    }
    const auto start = dragStartPosition.get();
    // Both start values date from the press, so rounding and snapping do not pile up from one drag
    // event to the next.
    dragDeltaToValue (stepModeFor (modifiers), dragStartValue.get(), { float (e.x - start.x), float (e.y - start.y) });
}

void KVLNumberControl::steppingDrag (Point<int> position)
{
    const auto start = dragStartPosition.get();
    // Screen y grows downwards, hence the minus: dragging up raises the value.
    const int d = spec.horizontal ? position.x - start.x : -(position.y - start.y);
    if (std::abs (d) <= 1)
        return;
    const float s = dragStartValue.get();
    const int index = int (parameterIndex);
    const float x0 = paramValueFrom0to1 (parameterIndex, s);

    // Pixels per Fine step at the start value; one step per three of them (at least 3 px).
    const auto scaleStep = nextFineStep (index, d > 0, x0);
    const float stepSize = float (scaleStep.num) / float (scaleStep.den);
    const float pixels = std::abs (dragLength * (paramValueTo0to1 (parameterIndex, d > 0 ? x0 + stepSize : x0 - stepSize) - s));
    // With a dragLength of 124 and a step worth 0.01 of the range, pixels is 1.24 and a step needs
    // 3.72 px, so a 10 px drag gives 2.69, rounded to 3 steps.
    const float t = roundHalfAwayFromZero (float (d) / (pixels > 1.0f ? 3.0f * pixels : 3.0f));
    if (t == 0.0f)
        return; // the anchor stays: small movements add up

    const auto step = nextFineStep (index, t > 0.0f, x0);
    const float v = x0 + t * float (step.num) / float (step.den);
    if (v == x0)
        return;
    // The next drag event counts from the value just set and from this position, which keeps steps
    // already made from being applied twice.
    dragStartValue = setPlainValue (false, v);
    dragStartPosition = position;
}

float KVLNumberControl::dragDeltaToValue (StepMode mode, float s, Point<float> delta)
{
    // A horizontal drag of 31 px from 0.5 with a dragLength of 124 gives 0.75.
    float v = spec.horizontal ? s + delta.x / dragLength : s - delta.y / dragLength;
    // NaN is caught first because std::clamp would let it through.
    v = std::isnan (v) ? 0.0f : std::clamp (v, 0.0f, 1.0f);
    v = snapNormalisedValue (int (parameterIndex), mode, v);
    sendNormalised (v);
    return v;
}

void KVLNumberControl::layoutValueText()
{
    auto& ease = numberPainter->animations[Painter::kValueChange];
    if (ease.timeMs.load() != 150.0f)
        ease.setTime (150.0f);
    // While a typed entry is pending the text is rebuilt every tick, so that its caret blinks.
    if (needsRepaint.exchange (false) || getTypedText().isNotEmpty())
        textBounds = buildValueText();
}
} // namespace juce
