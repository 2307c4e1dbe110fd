/*
 * Steps a parameter through its discrete choices by mouse and keyboard, or offers them in a popup
 * menu. Clicks and keys end in stepUp or stepDown, where the base class changes the value and this
 * class adds a pulse; parameterValueChanged then updates the tooltip and any open menu. Mouse
 * steps share one gesture, opened by the first step and closed on release or destruction. Menus
 * finish asynchronously, so each carries a serial number that tells a user's dismissal from a
 * replacement, and a count of open menus decides when the control reports itself closed.
 */
#include "ui/controls/KVLIndexedControl.h"
#include "ui/controls/KVLInputFlags.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include <cmath>

namespace juce
{
namespace
{
constexpr int kPaletteTextColourId = 0x3000005;

// Every menu of every indexed control gets the next number. Menus numbered below
// `dismissedBelow` were dismissed by a control showing a menu of its own (message thread).
int menuSerials = 0;
int dismissedBelow = 0;

KVLControl::EntryOptions indexedEntryOptions (const KVLParamSpec& s)
{
    KVLControl::EntryOptions o;
    // Momentary records take no typed entry; the others accept the number of a choice.
    o.entryMode = KVLControl::isMomentaryRecord (s) ? kEntryNone : kEntryChoiceNumber;
    o.wrapAround = true;
    o.gestureOnMouseDown = false;
    o.invertWheel = true;
    o.ignoreKeyRepeats = true;
    o.tappable = KVLControl::isTappableRecord (s);
    // Sliders can be tappable too, but do not tap on a click.
    o.tapOnClick = o.tappable && s.controlKind != kControlSlider;
    return o;
}

bool isArrowKind (int kind) { return kind == kControlIndexedArrows || kind == kControlIndexedArrowsAlt; }
} // namespace

KVLDrawingElementList KVLIndexedControl::recolouredPicture (KVLDrawingElementList picture, uint32_t colour)
{
    for (auto& e : picture.elements)
    {
        // Fully transparent fills are skipped, as the new colour would make them visible. Dropping
        // the shader leaves the flat colour as the fill.
        if ((e.fillColour >> 24) != 0)
        {
            e.fillColour = colour;
            e.fillShader = nullptr;
        }
        if (e.stroke.isValid())
        {
            // The optional is read into a copy, changed and stored back, which keeps the other
            // stroke settings; the shadow is treated the same way.
            auto s = e.stroke.get();
            s.colour = colour;
            e.stroke = s;
        }
        if (e.shadow.isValid())
        {
            auto s = e.shadow.get();
            s.colour = colour;
            e.shadow = s;
        }
    }
    return picture;
}

KVLIndexedControl::KVLIndexedControl (KVLAudioParameter* p, unsigned int index)
    : KVLControl (p, index, indexedEntryOptions (kParamSpecs.at (index))), valueArea (spec.valueArea)
{
    const auto& v = spec.valueArea;
    menuAnchor.setInterceptsMouseClicks (false, false);
    addChildComponent (menuAnchor);
    // An unseen child that marks where the menu opens: the value area extended by 6 above and 6
    // below. The lower limit of 0 keeps a negative size out of the bounds.
    menuAnchor.setBounds (int (v.getX()), int (v.getY() - 6.0f), int (std::max (v.getWidth(), 0.0f)),
                          int (std::max (v.getHeight() + 12.0f, 0.0f)));

    const float inset = spec.controlKind == kControlIndexedArrowsAlt ? 22.0f : 12.0f;
    const float h = spec.bounds.getHeight();
    // Both arrow areas are as wide as the left margin plus the inset, so they reach into the value
    // area. With the value area from 30 to 90 and an inset of 12, decrement covers 0 to 42 and
    // increment 78 to 120.
    decrementArea = { 0.0f, 0.0f, v.getX() + inset, h };
    incrementArea = { v.getRight() - inset, 0.0f, v.getX() + inset, h };

    auto& ring = *focusRingData;
    // The first match wins: style 5 puts the ring directly on the value area, even on a control
    // that also has little room above and below.
    if (spec.controlStyle == 5)
        ring.outset = 0.0f;
    else if (spec.controlStyle == 0 && spec.unitKind == kUnitMasterSwitch)
        ring.outset = 1.0f;
    else if (spec.bounds.getHeight() - v.getHeight() < 10.0f)
        ring.outset = 2.0f;
    ring.x = v.getX();
    ring.y = v.getY() - ((ring.kind == 1 || ring.kind == 3) ? 1.0f : 0.0f);
    ring.width = v.getWidth();
    ring.height = v.getHeight();
    ring.cornerRadius = spec.cornerRadius;
    ring.visible = true;

    // The painter has to be installed before the calls below, which lead to code that uses it.
    indexedPainter = makePainter<ControlPainter>();
    installPainter (indexedPainter);

    updateMouseCursor();
    setOverriddenByHost (false, true);
    parameterValueChanged();
    update (true);
}

KVLIndexedControl::~KVLIndexedControl()
{
    // A control destroyed between press and release still closes its gesture, so that begin and
    // end stay paired.
    if (stepGestureOpen)
        endGesture (MouseGesture);
}

void KVLIndexedControl::setHoveredArrow (int arrow)
{
    // The exchange returns the previous arrow, so moving about within one arrow does not restart
    // its animation.
    if (indexedPainter->hoveredArrow.exchange (arrow) != arrow)
    {
        indexedPainter->animations[Painter::kKindSpecific].trigger();
        dirty.store (true);
    }
}

void KVLIndexedControl::updateTooltipText (float x)
{
    String text = getStoredTooltipText();
    // Over the value area the tooltip is the current choice's text, with the plain value as index:
    // 2 picks the third text. Elsewhere, or outside the list, it is the parameter's name.
    if (x >= 0.0f && pointerInValueArea && x < float (spec.choiceDisplayTexts.size()))
        text = spec.choiceDisplayTexts[size_t (x)];
    else
        text = spec.name;
    if (text != getStoredTooltipText())
        setTooltipText (text);
}

void KVLIndexedControl::mouseMove (const MouseEvent& e)
{
    // Increment is tested first and so wins where the two areas overlap.
    if (isArrowKind (spec.controlKind))
        setHoveredArrow (incrementArea.contains (e.position) ? ControlPainter::kIncrementArrow
                         : decrementArea.contains (e.position) ? ControlPainter::kDecrementArrow
                                                               : ControlPainter::kNoArrow);
    const bool inside = valueArea.contains (e.position);
    // The tooltip changes only when the pointer crosses the border of the value area, not on each
    // move.
    if (inside != pointerInValueArea)
    {
        pointerInValueArea = inside;
        updateTooltipText (plainValueFromNormalised (int (parameterIndex), shownValue.load()));
    }
    KVLControl::mouseMove (e);
}

void KVLIndexedControl::mouseExit (const MouseEvent& e)
{
    if (pointerInValueArea)
    {
        pointerInValueArea = false;
        updateTooltipText (plainValueFromNormalised (int (parameterIndex), shownValue.load()));
    }
    setHoveredArrow (ControlPainter::kNoArrow);
    KVLControl::mouseExit (e);
}

void KVLIndexedControl::stepWithMouse (bool up, int modifiers)
{
    // Further steps before the release join the gesture that is already open.
    if (! stepGestureOpen)
    {
        beginGesture (MouseGesture);
        stepGestureOpen = true;
    }
    if (up)
        stepUp (modifiers);
    else
        stepDown (modifiers);
}

void KVLIndexedControl::mouseDown (const MouseEvent& e)
{
    if (handleMouseDown (e) || handleModifierClick (e.mods.getRawFlags()))
        return;

    // Removes the mouse button bits, so the step mode depends on the other modifiers.
    const int modifiers = e.mods.getRawFlags() & ~kMouseButtonModifierFlags;
    const auto& v = spec.valueArea;
    const auto halves = [&]
    {
        // Right of the value area's middle steps up, the rest down: with x = 20 and width 60 the
        // middle is 50, so a press at 51 goes up and one at 50 goes down.
        stepWithMouse (int (v.getX() + v.getWidth() / 2.0f) < e.x, modifiers);
    };
    switch (spec.controlKind)
    {
        case kControlIndexedCycle:
            // Style 0 steps up wherever it is pressed. Other styles do so inside the rounded value
            // box, and around it the side of the middle decides.
            if (spec.controlStyle == 0)
                stepWithMouse (true, modifiers);
            else
            {
                Path box;
                box.addRoundedRectangle (valueArea, spec.cornerRadius);
                if (box.contains (float (e.x), float (e.y), 1.0f))
                    stepWithMouse (true, modifiers);
                else
                    halves();
            }
            break;
        case kControlIndexedArrows:
        case kControlIndexedArrowsAlt:
            if (incrementArea.contains (e.position))
                stepWithMouse (true, modifiers);
            else if (decrementArea.contains (e.position))
                stepWithMouse (false, modifiers);
            else
            {
                setHoveredArrow (ControlPainter::kNoArrow);
                // A press between the arrows opens the menu. The press time goes along so that a
                // quick second click can be recognised when the menu closes.
                showChoiceMenu (DVNChecked<int64_t> (mouseDownTime));
            }
            break;
        default:
            halves();
            break;
    }

    const bool passes = spec.pressNotifyA != 0 || spec.pressNotifyB != 0 || spec.pressNotifyC != 0;
    // Runs after the control has acted itself: a Shift or Command press is also handed to the
    // parent, in the parent's coordinates.
    if (passes && ! isMomentaryRecord (spec) && (e.mods.isShiftDown() || e.mods.isCommandDown()))
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
}

void KVLIndexedControl::mouseUp (const MouseEvent& e)
{
    // A release without an active drag is ignored.
    if (! isDragging)
        return;
    if (stepGestureOpen)
    {
        stepGestureOpen = false;
        endGesture (MouseGesture);
    }
    KVLControl::mouseUp (e);
}

void KVLIndexedControl::stepUp (const int& modifiers)
{
    KVLControl::stepUp (modifiers);
    // The pulse runs even when the base class found no other value to go to.
    indexedPainter->animations[Painter::kStepPulse].trigger();
    dirty.store (true);
}

void KVLIndexedControl::stepDown (const int& modifiers)
{
    KVLControl::stepDown (modifiers);
    indexedPainter->animations[Painter::kStepPulse].trigger();
    dirty.store (true);
}

void KVLIndexedControl::parameterValueChanged()
{
    updateTooltipText (plainValueFromNormalised (int (parameterIndex), shownValue.load()));
    // Shows the menu again so that its tick follows the new value, and keeps the original press
    // time for the double-click test.
    if (openMenuCount > 0)
        showChoiceMenu (newestMenuPress);
}

bool KVLIndexedControl::handleKeyDown (const KeyRecord& key)
{
    const int mode = getEntryOptions().entryMode;
    // This class handles Return itself while nothing is typed; other keys, and Return during
    // typing, go to the base class.
    if (key.key.getKeyCode() != KeyPress::returnKey || getTypedText().isNotEmpty()
        || ! (mode == kEntryNone || mode == kEntryChoiceNumber))
        return KVLControl::handleKeyDown (key);
    // With two choices Return switches directly, inside a gesture that handleKeyUp ends. Otherwise
    // it opens the menu, unless one is open already.
    if (! isArrowKind (spec.controlKind) && int (spec.numSteps) == 2)
    {
        beginGesture (KeyboardGesture);
        stepUp (0);
    }
    else if (openMenuCount < 1)
        showChoiceMenu();
    return true;
}

bool KVLIndexedControl::handleKeyUp (const KeyRecord& key)
{
    if (parameter->getGestureCount (KeyboardGesture) > 0)
    {
        endOpenKeyboardGesture();
        // A key held for more than 250 pulses once more on release; a shorter press has just the
        // pulse of its step.
        if (key.eventTime - key.pressTime > 250)
            indexedPainter->animations[Painter::kStepPulse].trigger();
        return true;
    }
    // Without an open gesture, arrow keys are still reported as handled.
    return isArrowKeyCode (key.key.getKeyCode());
}

void KVLIndexedControl::arrowKeyPressed (const KeyRecord& key)
{
    // Repeats of a held key belong to the gesture of the first press.
    if (! key.isRepeat)
        beginGesture (KeyboardGesture);
    const int code = key.key.getKeyCode();
    const int modifiers = key.key.getModifiers().getRawFlags();
    // The choices read downwards: Up and Left go to the previous one.
    if (code == KeyPress::upKey || code == KeyPress::leftKey)
        stepDown (modifiers);
    else
        stepUp (modifiers);
}

void KVLIndexedControl::showChoiceMenu (DVNChecked<int64_t> pressTime)
{
    const int current = int (paramValueFrom0to1 (parameterIndex, shownValue.load()));
    const int language = painterData().language, theme = painterData().theme;
    const uint32_t textColour = getScaffold()->findColour (kPaletteTextColourId);

    PopupMenu menu;
    for (int i = 0; float (i) <= spec.maxValue; ++i)
    {
        // Excluded choices are left out of the menu, while choices that are merely not allowed at
        // present stay listed but disabled.
        if (size_t (i) < spec.excludedIntegers.size() && spec.excludedIntegers[size_t (i)])
            continue;
        const bool enabled = parameter->isValueAllowed (float (i));
        auto picture = buildChoiceLabelDrawing (int (parameterIndex), i, language, theme);
        PopupMenu::Item item;
        // Shifted by one because the menu reports 0 when nothing was chosen: choice 3 has ID 4,
        // and choiceMenuFinished subtracts the one again.
        item.itemID = i + 1;
        item.isEnabled = enabled;
        item.isTicked = i == current;
        // Draws the choice's picture in the menu's text colour where the record asks for it, and
        // otherwise falls back to the value's text.
        if (! picture.elements.empty() && spec.menuUsesThemeText)
        {
            auto coloured = recolouredPicture (std::move (picture), textColour);
            item.customComponent = new KVLDrawableCustomComponent (item, coloured, coloured);
        }
        else
            item.text = KVLAudioParameter::valueToText (parameterIndex, false, static_cast<KVLLanguage::Language> (language),
                                                        false, float (i))
                            .first;
        menu.addItem (std::move (item));
    }
    lastMenu = menu;

    // The anchor's bounds on the screen, through every parent and its transform.
    const auto area = menuAnchor.localAreaToGlobal (menuAnchor.getLocalBounds());

    // Every menu shown so far is dismissed by this call: their result 0 is no choice of the user.
    const int serial = ++menuSerials;
    // Set before the dismissal so that the old menus' callbacks find it: with menu 4 open and 5
    // about to show, 4 is below 5 and its result 0 resets nothing.
    dismissedBelow = serial;
    PopupMenu::dismissAllActiveMenus();

    menuOpen = true;
    menuOpenChanged.emit (true);

    const auto options = PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (area)
                             .withItemThatMustBeVisible (0)
                             .withMinimumWidth (int (spec.valueArea.getWidth()))
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (22)
                             .withInitiallySelectedItem (current + 1);
    newestMenu = serial;
    newestMenuPress = pressTime;
    // The menu can outlive the control; the pointer then becomes null and the result is dropped.
    Component::SafePointer<KVLIndexedControl> self (this);
    menu.showMenuAsync (options, [self, serial, pressTime] (int result)
    {
        if (auto* control = self.getComponent())
            control->choiceMenuFinished (result, serial, pressTime);
    });
    // Counts the callbacks still due. When a replaced menu reports back, the count falls from 2 to
    // 1 and the control stays marked as open.
    ++openMenuCount;
    dirty.store (true);
}

void KVLIndexedControl::choiceMenuFinished (int result, int serial, DVNChecked<int64_t> pressTime)
{
    // A choice is set within a complete gesture of its own. Result 0 resets the parameter if this
    // menu was not replaced and at most 499 ms passed since the press: pressed at 1000 and closed
    // at 1400 resets, closed at 1600 does not.
    if (result > 0)
    {
        beginGesture (MouseGesture);
        setPlainValue (false, float (result - 1));
        endGesture (MouseGesture);
    }
    else if (result == 0 && serial >= dismissedBelow && pressTime.isValid()
             && wallClockMillis() - pressTime.get() <= 499 && keyboardFocusMode.load() == 0)
    {
        // Closed at once by a second click: reset, as a double-click does elsewhere.
        resetToDefault (MouseGesture);
    }

    const int before = openMenuCount;
    if (openMenuCount > 0)
        --openMenuCount;
    // Only the last outstanding callback announces the closing; the test above keeps the count
    // from going below zero.
    if (before <= 1)
    {
        menuOpen = false;
        menuOpenChanged.emit (false);
    }
    dirty.store (true);
}
} // namespace juce
