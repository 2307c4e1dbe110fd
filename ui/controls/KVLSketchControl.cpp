/*
 * Shows a parameter's value text inside a shape supplied from outside and passes pointer events on
 * to a target component. The painter's atomics carry that shape: paintControl reads them to place,
 * turn and clip the text, and hitTest reads them to decide which points belong to the control.
 * Forwarded arrow keys take a separate path, where they are converted to the control base's key
 * records and tracked until released.
 */
#include "ui/controls/KVLSketchControl.h"

#include <cmath>

namespace juce
{
namespace
{
KVLControl::EntryOptions sketchEntryOptions (const KVLParamSpec& s)
{
    KVLControl::EntryOptions o;
    // A parameter without a unit is entered as a choice number and wraps around at its ends. A
    // Hertz parameter accepts notes here whether or not it has a pitch marker.
    o.entryMode = s.unitKind == kUnitNone ? kEntryChoiceNumber : s.unitKind == kUnitHertz ? kEntryNumberOrNote : kEntryNumber;
    o.wrapAround = s.unitKind == kUnitNone;
    o.gestureOnMouseDown = true;
    o.invertWheel = false;
    o.tappable = KVLControl::isTappableRecord (s);
    o.ignoreKeyRepeats = o.tappable;
    o.tapOnClick = o.tappable && s.controlKind != kControlSlider;
    return o;
}
} // namespace

// ---------------------------------------------------------------------------
// Arrow keys forwarded by the sketch

KVLKeyHandler::KeyRecord KVLControlArrowKeyTarget::recordOf (const KVLSketchKeyRecord& key) const
{
    KVLKeyHandler::KeyRecord r;
    r.key = KeyPress (key.keyCode, ModifierKeys (key.modifierFlags), key.textCharacter);
    // Both times come from one clock reading, taken when the key is converted.
    r.eventTime = r.pressTime = KVLKeyHandler::nowMillis();
    r.originatingComponent = key.originatingComponent;
    return r;
}

bool KVLControlArrowKeyTarget::arrowKeyDown (const KVLSketchKeyRecord& key)
{
    auto record = recordOf (key);
    // The insert fails if the key is already held, so a second press without a release in between
    // is marked as a repeat.
    record.isRepeat = ! held.insert (key.keyCode).second;
    control.arrowKeyPressed (record);
    return true;
}

bool KVLControlArrowKeyTarget::arrowKeyUp (const KVLSketchKeyRecord& key)
{
    // A release whose press did not come through here is declined and does not reach the control.
    if (held.erase (key.keyCode) == 0)
        return false;
    return control.handleKeyUp (recordOf (key));
}

// ---------------------------------------------------------------------------
// Painter

KVLSketchControl::ControlPainter::ControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations,
                                                  const KVLParamSpec* record, float initialValue)
    : KVLControl::Painter (scaffold, animations, record, initialValue)
{
}

void KVLSketchControl::ControlPainter::paintControl (SkCanvas* canvas, const Data& d)
{
    const KVLRect4f r = drawRect.load();
    // Written as negated comparisons so that a NaN size is skipped too. The rectangle is loaded
    // once, which keeps all the geometry below consistent.
    if (hidden.load() || ! (r.width > 0.0f) || ! (r.height > 0.0f))
        return;
    const int saved = canvas->save();
    const float angle = rotation.load();
    if (angle != 0.0f)
    {
        const float cx = r.x + r.width / 2.0f, cy = r.y + r.height / 2.0f;
        const float c = std::cos (angle), s = std::sin (angle);
        SkMatrix m;
        // Rotates about the rectangle's centre, which stays in place. For a quarter turn about
        // (10, 20) the offsets are 30 and 10, and the point (10, 20) maps to (-20 + 30, 10 + 10),
        // itself again.
        m.setAll (c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy, 0.0f, 0.0f, 1.0f);
        canvas->concat (m);
    }
    const float radius = cornerRadius.load();
    // Clipping after the rotation makes the rounded shape turn with the text.
    canvas->clipRRect (SkRRect::MakeRectXY (SkRect::MakeXYWH (r.x, r.y, r.width, r.height), radius, radius),
                       SkClipOp::kIntersect, true);
    if (d.textData != nullptr)
    {
        // The margins could exceed a tiny rectangle, so the size stops at zero.
        const SkSize size { std::max (r.width - 8.0f, 0.0f), std::max (r.height - 2.0f, 0.0f) };
        auto& text = *d.textData; // the lines are the render thread's to draw (and fade)
        text.main.alpha = text.second.alpha = 1.0f;
        text.main.draw (canvas, { r.x + 4.0f, r.y - 3.0f }, size, 1.0f);
        text.second.draw (canvas, { r.x + 4.0f, r.y + 8.5f }, size, 1.0f);
    }
    canvas->restoreToCount (saved);
}

// ---------------------------------------------------------------------------
// Control

KVLSketchControl::KVLSketchControl (KVLAudioParameter* p, unsigned int index, Component* targetComponent)
    : KVLControl (p, index, sketchEntryOptions (kParamSpecs.at (index))), target (targetComponent)
{
    setInterceptsMouseClicks (false, false);
    setMouseClickGrabsKeyboardFocus (true);
    focusRingData->outset = 2.0f;
    // The painter has to exist before the first pointer event, because hitTest dereferences it
    // without a check.
    sketchPainter = makePainter<ControlPainter>();
    installPainter (sketchPainter);
    setOverriddenByHost (false, true);
    update (true);
}

template <typename Handler>
void KVLSketchControl::forward (const MouseEvent& e, Handler handler)
{
    // The event is translated to the target's coordinates. Calling through the member pointer is
    // still virtual, so the target's own override runs; with no target the event is dropped.
    if (target != nullptr)
        (target->*handler) (e.getEventRelativeTo (target));
}

void KVLSketchControl::mouseDown (const MouseEvent& e)
{
    hideTooltip();
    setHovering (false);
    // In focus mode 0 any press takes the keyboard focus; in the other modes only a double-click
    // does. The press is forwarded last, once the focus question is settled.
    if (getWantsKeyboardFocus() && isEnabled() && (keyboardFocusMode.load() == 0 || e.getNumberOfClicks() == 2))
        grabKeyboardFocus();
    if (! hasKeyboardFocus (false))
        handFocusBack();
    forward (e, &Component::mouseDown);
}

void KVLSketchControl::mouseEnter (const MouseEvent& e)
{
    setHovering (true);
    // The check for a visible tooltip prevents a second one when the pointer enters again.
    if (tooltipsEnabled.load() && ! isTooltipShowing())
        showTooltip();
    forward (e, &Component::mouseEnter);
}

void KVLSketchControl::mouseExit (const MouseEvent& e)
{
    hideTooltip();
    setHovering (false);
    forward (e, &Component::mouseExit);
}

void KVLSketchControl::mouseMove (const MouseEvent& e) { forward (e, &Component::mouseMove); }
void KVLSketchControl::mouseDrag (const MouseEvent& e) { forward (e, &Component::mouseDrag); }
void KVLSketchControl::mouseUp (const MouseEvent& e) { forward (e, &Component::mouseUp); }

bool KVLSketchControl::hitTest (int x, int y)
{
    // A hidden control reports no hit, so the pointer goes to whatever lies beneath it.
    if (sketchPainter->hidden.load())
        return false;
    const KVLRect4f r = sketchPainter->hitRect.load();
    const float c = sketchPainter->cornerRadius.load();
    Path shape;
    shape.addRoundedRectangle (r.x, r.y, r.width, r.height, c, c, true, true, true, true);
    return shape.contains (float (x), float (y), 1.0f);
}

void KVLSketchControl::focusGained (FocusChangeType cause)
{
    // False raises the control without asking for focus, which it already has at this point.
    toFront (false);
    KVLControl::focusGained (cause);
}

void KVLSketchControl::layoutValueText()
{
    if (needsRepaint.exchange (false) || getTypedText().isNotEmpty())
        buildValueText();
    // The parameter's name is compared at each layout, so a rename reaches the component without a
    // separate notification.
    const String name = getParameterName();
    if (getName() != name)
        setName (name);
}
} // namespace juce
