/*
 * Turns clicks, drags and keys on a set of hit rectangles into values of one parameter, where the
 * index of a rectangle is also the plain value it selects. A press off the selected choice acts at
 * once in mouseDown, while a press on the selected choice waits for mouseUp, which compares
 * dragStartValue with shownValue to tell the two cases apart. Key presses open a keyboard gesture
 * that the release of the key closes. layoutValueText then eases selectionRect towards the
 * rectangle of the current choice and hands it to the painter and the focus ring.
 */
#include "ui/controls/KVLToggle.h"
#include "ui/controls/KVLInputFlags.h"

#include <cmath>

namespace juce
{
namespace
{
KVLControl::EntryOptions toggleEntryOptions (const KVLParamSpec& s)
{
    KVLControl::EntryOptions o;
    o.entryMode = kEntryChoiceNumber;
    o.wrapAround = false;
    o.gestureOnMouseDown = true;
    o.invertWheel = false;
    o.ignoreKeyRepeats = true;
    o.tappable = KVLControl::isTappableRecord (s);
    o.tapOnClick = o.tappable && s.controlKind != kControlSlider;
    return o;
}

// Left and top edges count as inside, right and bottom edges do not, so a point on the border of
// two touching rectangles belongs to one of them. This is the same test as
// KVLToggleChoiceLayout::choiceAt and has to stay in step with it.
bool holds (const Rectangle<float>& r, Point<float> p)
{
    return r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom();
}
} // namespace

KVLToggle::KVLToggle (KVLAudioParameter* p, unsigned int index, const std::vector<Rectangle<float>>& choiceHitRects)
    : KVLControl (p, index, toggleEntryOptions (kParamSpecs.at (index))),
      choiceLayout (KVLToggleChoiceLayout::make (kParamSpecs.at (index), choiceHitRects))
{
    if (choiceLayout.form != KVLToggleForm::labelledSelector)
    {
        focusRingData->dash = 3.0f;
        focusRingData->gap = 2.0f;
        focusRingData->outset = 2.0f;
    }
    // The painter takes its own copy of choiceLayout. layoutValueText dereferences togglePainter,
    // so the painter must exist before the first layout runs.
    togglePainter = makePainter<ControlPainter> (choiceLayout);
    installPainter (togglePainter);

    updateMouseCursor();
    setOverriddenByHost (false, true);
    parameterValueChanged();
    update (true);
}

int KVLToggle::currentChoice() const
{
    return int (paramValueFrom0to1 (parameterIndex, shownValue.load()));
}

// The rectangle index is sent as the plain value. A point outside the rectangles sends nothing, so
// a drag that leaves them keeps the last choice.
void KVLToggle::selectChoiceAt (Point<float> p)
{
    const int i = choiceLayout.choiceAt (p);
    if (i >= 0)
        sendNormalised (paramValueTo0to1 (parameterIndex, float (i)));
}

// Adds one Standard step to the shown value and wraps by hand. With a range of 0 to 1 and a step
// of 1, 0 becomes 1, and 1 gives 2, which is past the maximum and so becomes 0.
void KVLToggle::cycleValue()
{
    const float x = plainValueFromNormalised (int (parameterIndex), shownValue.load());
    const auto step = stepFraction (int (parameterIndex), kStepStandard, x);
    float v = x + float (step.num) / float (step.den);
    if (v > spec.maxValue)
        v = spec.minValue;
    setPlainValue (false, v);
}

void KVLToggle::mouseMove (const MouseEvent& e)
{
    const int i = choiceLayout.choiceAt (e.position);
    if (i >= 0 && size_t (i) < spec.choiceDisplayTexts.size())
    {
        const String text (spec.choiceDisplayTexts[size_t (i)]);
        if (text != getStoredTooltipText())
            setTooltipText (text);
    }
    KVLControl::mouseMove (e);
}

void KVLToggle::mouseDown (const MouseEvent& e)
{
    // Read before any handling of the press, so that mouseUp can tell whether this click has
    // already changed the value.
    const float remembered = shownValue.load();
    if (handleMouseDown (e))
        return;
    dragStartValue = remembered;
    if (handleModifierClick (e.mods.getRawFlags()))
        return;
    const int selected = currentChoice();
    if (selected >= 0 && size_t (selected) < choiceLayout.hitRects.size()
        && holds (choiceLayout.hitRects[size_t (selected)], e.position))
        return; // the selected choice: a two-choice toggle flips on release
    // The switch flips on a press anywhere off its selected half, even between the rectangles; the
    // other forms need a press inside one.
    if (choiceLayout.form == KVLToggleForm::switchKnob)
        cycleValue();
    else
        selectChoiceAt (e.position);
}

void KVLToggle::mouseDrag (const MouseEvent& e)
{
    if (beginDragIfNeeded (e.mods.getRawFlags(), e.mouseWasDraggedSinceMouseDown(), e.position))
        return;
    selectChoiceAt (e.position);
}

void KVLToggle::mouseUp (const MouseEvent& e)
{
    if (! isDragging)
        return;
    const Point<float> press = e.mouseDownPosition;
    bool inChoice = false;
    for (const auto& r : choiceLayout.hitRects)
        inChoice = inChoice || holds (r, press);
    // Flips a two-choice toggle when the selected choice was clicked. If mouseDown has already
    // moved the value, shownValue differs from dragStartValue and a second flip, which would undo
    // the first, is avoided. A press no more than 50 after lastFocusTime does not flip either, nor
    // does a drag.
    if (int (spec.numSteps) == 2 && ! e.mouseWasDraggedSinceMouseDown() && dragStartValue.isValid()
        && dragStartValue.get() == shownValue.load() && mouseDownTime - lastFocusTime > 50 && inChoice)
        cycleValue();
    KVLControl::mouseUp (e);
}

void KVLToggle::resized()
{
    update (true);
}

// Return opens a gesture around the flip; handleKeyUp closes it when the key is released.
bool KVLToggle::handleKeyDown (const KeyRecord& key)
{
    if (key.key.getKeyCode() == KeyPress::returnKey)
    {
        beginGesture (KeyboardGesture);
        cycleValue();
        return true;
    }
    return KVLControl::handleKeyDown (key);
}

bool KVLToggle::handleKeyUp (const KeyRecord& key)
{
    const int code = key.key.getKeyCode();
    if (code == KeyPress::returnKey)
    {
        endOpenKeyboardGesture();
        return true;
    }
    if (isArrowKeyCode (code))
    {
        // The gesture is ended only when one is open, yet the release of an arrow key counts as
        // handled either way.
        if (parameter->getGestureCount (KeyboardGesture) >= 1)
            endOpenKeyboardGesture();
        return true;
    }
    return false;
}

void KVLToggle::arrowKeyPressed (const KeyRecord& key)
{
    // Repeats of a held key stay in the gesture of the first press, which matches the single
    // release that ends it.
    if (! key.isRepeat)
        beginGesture (KeyboardGesture);
    const int code = key.key.getKeyCode();
    const int modifiers = key.key.getModifiers().getRawFlags();
    const bool forwards = code == KeyPress::upKey || code == KeyPress::rightKey;
    if (spec.controlKind == kControlToggleGrid)
    {
        if (forwards)
            stepUp (modifiers);
        else
            stepDown (modifiers);
        return;
    }
    // With two choices there is just one other place to go, so each arrow flips, whatever its
    // direction.
    if (int (spec.numSteps) == 2)
    {
        cycleValue();
        return;
    }

    // More choices on the panel: follow the arrow to the neighbour that lies that way.
    const int c = currentChoice();
    // At an end of the range the missing neighbour is replaced by the current choice, whose
    // distance is 0 and which therefore never counts as lying the arrow's way.
    const int p = float (c) <= spec.minValue ? c : c - 1;
    const int n = float (c) >= spec.maxValue ? c : c + 1;
    const auto& rects = choiceLayout.hitRects;
    const auto has = [&rects] (int i) { return i >= 0 && size_t (i) < rects.size(); };
    if (! has (c) || ! has (p) || ! has (n))
        return;
    const bool horizontal = code == KeyPress::leftKey || code == KeyPress::rightKey;
    const auto centre = [&] (int i)
    { return horizontal ? rects[size_t (i)].getCentreX() : rects[size_t (i)].getCentreY(); };
    // +1: the neighbour lies more than 1 px the arrow's way (Right +x, Left −x, Down +y, Up −y).
    const auto direction = [&] (int i)
    {
        const float d = (centre (i) - centre (c)) * (code == KeyPress::upKey || code == KeyPress::leftKey ? -1.0f : 1.0f);
        return d > 1.0f ? 1 : d < -1.0f ? -1 : 0;
    };
    const int dp = direction (p), dn = direction (n);
    // Neither neighbour is favoured by the layout, as with Left or Right on a vertical stack, so
    // Up and Right step up and the others step down. Otherwise the neighbour on the arrow's side
    // wins: with centres at y 10, 30 and 50 and the middle one selected, Down gives dp -1 and dn 1
    // and steps up. From the top choice, Up gives 0 and -1, and nothing happens.
    if (dp == dn)
    {
        if (forwards)
            stepUp (modifiers);
        else
            stepDown (modifiers);
    }
    else if (dp == 1)
        stepDown (modifiers);
    else if (dn == 1)
        stepUp (modifiers);
}

void KVLToggle::layoutValueText()
{
    if (choiceLayout.hitRects.empty())
        return;
    const KVLRect4f target = choiceLayout.selectionTarget (currentChoice());
    const auto& ease = togglePainter->animations[Painter::kValueChange];
    // While the animation runs, the coefficient is the share of the remaining distance that is
    // kept: from x 0 to a target of 40, 0.5 gives 20. The start is the last published rectangle,
    // so a new choice made in mid-glide carries on from where the frame is.
    if (ease.active.load() && ease.progress.load() < 1.0f)
    {
        const float k = ease.coefficient.load();
        selectionRect.x = target.x + k * (selectionRect.x - target.x);
        selectionRect.y = target.y + k * (selectionRect.y - target.y);
        selectionRect.width = target.width + k * (selectionRect.width - target.width);
        selectionRect.height = target.height + k * (selectionRect.height - target.height);
    }
    else
        selectionRect = target;
    togglePainter->selectionRect.store (selectionRect);

    auto& ring = *focusRingData;
    // The ring follows the eased rectangle, not the target, so it glides along with the selection.
    // On a button grid it grows by 1 on each side, as the painter's frame does; ring kinds 1 and 3
    // also move up by 1 without becoming taller.
    const float grow = spec.controlKind == kControlToggleGrid ? 1.0f : 0.0f;
    ring.x = selectionRect.x - grow;
    ring.y = selectionRect.y - grow - ((ring.kind == 1 || ring.kind == 3) ? 1.0f : 0.0f);
    ring.width = selectionRect.width + 2.0f * grow;
    ring.height = selectionRect.height + 2.0f * grow;
    ring.cornerRadius = spec.cornerRadius;
    ring.visible = true;
}
} // namespace juce
