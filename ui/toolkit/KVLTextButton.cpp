/*
 * Draws and runs a clickable button whose states can each hold their own label. Setters, input
 * handlers and update write data.pending and publish it; the painter copies the published record
 * when a paint starts and loads the label from an atomically swapped pointer. A click runs
 * setState first, which starts the pop and swaps the label, and tells listeners afterwards. update
 * has to be called repeatedly, since it turns the dirty flag and running animations into repaints
 * and computes the blink's opacity.
 */
#include "ui/toolkit/KVLTextButton.h"

#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkMaskFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

SkPaint fillPaint (uint32_t colour)
{
    SkPaint p;
    p.setAntiAlias (true);
    p.setColor (colour);
    return p;
}

SkPaint strokePaint (uint32_t colour, float width)
{
    SkPaint p = fillPaint (colour);
    p.setStyle (SkPaint::kStroke_Style);
    p.setStrokeWidth (width);
    return p;
}

// The tick, in its own units; its bounding box is stretched onto the target rectangle.
SkPath tickPath (const SkRect& target)
{
    static const SkPoint points[] = { { 6.33815f, 4.64740f }, { 7.74855f, 3.94220f }, { 9.71965f, 7.88439f },
                                      { 8.30925f, 7.88439f }, { 12.25145f, 0.0f },    { 13.66185f, 0.70520f },
                                      { 9.01445f, 10.0f } };
    SkPath unit = SkPath::Polygon (points, 7, true);
    const SkRect b = unit.getBounds();
    // Separate x and y scales let the tick change its proportions. Subtracting the scaled fLeft
    // and fTop then puts the outline's corner, which is not at x = 0, on the target's corner.
    const float sx = target.width() / b.width(), sy = target.height() / b.height();
    SkPath out;
    unit.transform (SkMatrix::ScaleTranslate (sx, sy, target.fLeft - b.fLeft * sx, target.fTop - b.fTop * sy), &out);
    return out;
}
} // namespace

KVLTextButton::Painter::Painter (Scaffold* s) : PainterBase (2, s)
{
    pop().setTime (125.0f);
    blinkSlot().setTime (500.0f);
    blinkSlot().instant.store (false);
}

void KVLTextButton::Painter::paint (SkCanvas* canvas)
{
    // d is a copy, so the settings hold for the whole frame whatever is published meanwhile.
    // Before the first publication the defaults of Data are drawn.
    const auto read = data.read();
    const Data d = read.record != nullptr ? *read.record : Data();
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    const bool focused = scaffold->node.focusState == 1;

    auto& popSlot = pop();
    const bool popping = popSlot.active.load();
    const float progress = popSlot.progress.load();
    // A single swell: 0 at progress 0, 1 at progress 1/3 (the inner sine is 0.5 there) and 0 again
    // at progress 1, so the label starts and ends at its normal size.
    const float p = popping ? std::sin (std::sin (progress * kPi / 2.0f) * kPi) : 0.0f;

    // While a pop runs, the background closes in on its target frame by frame: a coefficient of
    // 0.8 takes 0 to 1 + 0.8 * (0 - 1) = 0.2. Without a pop it jumps there at once.
    const float target = d.selected ? 1.0f : 0.0f;
    if (popping && progress != 1.0f)
        selectedness = target + popSlot.coefficient.load() * (selectedness - target);
    else
        selectedness = target;
    const float s = std::clamp (selectedness, 0.0f, 1.0f);

    Colour fill = Colour (scaffold->findColour (fillOffColourId)).interpolatedWith (Colour (scaffold->findColour (fillOnColourId)), s);
    Colour border = Colour (scaffold->findColour (borderOffColourId)).interpolatedWith (Colour (scaffold->findColour (borderOnColourId)), s);
    if (d.hovered || focused)
    {
        fill = fill.overlaidWith (Colour (scaffold->findColour (hoverFillColourId)));
        border = border.overlaidWith (Colour (scaffold->findColour (hoverBorderColourId)));
    }

    switch (d.shape)
    {
        case rectangle:
            canvas->drawRect (SkRect::MakeWH (w, h), fillPaint (fill.getARGB()));
            break;
        case roundedRectangle:
        {
            const auto rr = SkRRect::MakeRectXY (SkRect::MakeWH (w, h), 2.0f, 2.0f);
            canvas->drawRRect (rr, fillPaint (fill.getARGB()));
            if (d.border)
                canvas->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (w, h).makeInset (0.5f, 0.5f), 2.0f, 2.0f),
                                   strokePaint (border.getARGB(), 1.0f));
            break;
        }
        case circle:
        {
            canvas->drawCircle (w / 2.0f, h / 2.0f, w / 2.0f, fillPaint (fill.getARGB()));
            if (d.border)
            {
                // The width alone sets the diameter. A width of 20 gives bw = 19.5, so the ring's
                // centre stays at 10 and its radius is 9.75.
                const float bw = std::max (w - 0.5f, 0.0f), bh = std::max (h - 0.5f, 0.0f);
                canvas->drawCircle (bw / 2.0f + 0.25f, bh / 2.0f + 0.25f, bw / 2.0f, strokePaint (border.getARGB(), 1.0f));
            }
            break;
        }
        default:
        {
            const float box = std::min (15.0f, 0.75f * h) * 1.1f;
            const float top = (h - box) / 2.0f;
            if (d.border)
            {
                const auto rr = SkRRect::MakeRectXY (SkRect::MakeLTRB (0.5f, top, 0.5f + box, top + box), 2.0f, 2.0f);
                canvas->drawRRect (rr, focused ? strokePaint (scaffold->findColour (TextEditor::focusedOutlineColourId), 2.0f)
                                               : strokePaint (scaffold->findColour (TextEditor::outlineColourId), 1.0f));
            }
            // Leaves 4 free at each side and 5 above and below. At h = 24 the box is 16.5 and the
            // tick 8.5 by 6.5; at h = 12 the box is 9.9, th is clamped to 0 and no tick is drawn.
            const float tw = std::max (box - 8.0f, 0.0f), th = std::max (box - 10.0f, 0.0f);
            if (d.selected && tw > 0.0f && th > 0.0f)
            {
                // The tick takes the button's own tick colour when its owner set one, else the
                // look and feel's (the own id is in no scheme, which would leave it invisible).
                uint32_t tick = 0;
                auto own = std::atomic_load (&scaffold->palette);
                if (own == nullptr || ! own->find (tickColourId, tick))
                    tick = scaffold->findColour (lookAndFeelTickColourId);
                canvas->drawPath (tickPath (SkRect::MakeXYWH (4.5f, top + 5.0f, tw, th)), fillPaint (tick));
            }
            break;
        }
    }

    // The local pointer keeps this label alive until the paint ends, even if another is swapped
    // in. A state that was given no label is null here and shows only its background.
    if (auto content = std::atomic_load (&current))
    {
        const int saved = canvas->save();
        // Shadow and fading apply to the finished label as one layer, so overlapping parts do not
        // fade separately. A plain label at full opacity skips the layer.
        if (d.blinkFactor != 1.0f || d.dropShadow)
        {
            SkPaint layer;
            if (d.dropShadow)
            {
                const float sigma = SkBlurMask::ConvertRadiusToSigma (1.0f);
                layer.setImageFilter (SkImageFilters::DropShadow (0.0f, 0.0f, sigma, sigma, 0x2B000000, nullptr));
            }
            if (d.blinkFactor != 1.0f)
                layer.setAlphaf (d.blinkFactor);
            canvas->saveLayer (nullptr, &layer);
        }
        const float g = p * d.popScale + 1.0f;
        if (content->line != nullptr)
            content->line->draw (canvas, { 0.0f, 0.0f }, { w, h }, g);
        if (content->drawing != nullptr)
        {
            const SkRect b = content->drawing->bounds();
            canvas->save();
            // The translation takes back half the scaled size, so the drawing grows about the
            // button's centre. It uses only the width and height, which assumes bounds that start
            // at 0, 0.
            canvas->concat (SkMatrix::ScaleTranslate (g, g, w / 2.0f - b.width() * g / 2.0f, h / 2.0f - b.height() * g / 2.0f));
            content->drawing->draw (canvas);
            canvas->restore();
        }
        if (content->paragraph != nullptr && content->paragraph->hasValidLayout())
        {
            canvas->save();
            if (g != 1.0f)
            {
                canvas->translate (w / 2.0f, h / 2.0f);
                canvas->scale (g, g);
                canvas->translate (-w / 2.0f, -h / 2.0f);
            }
            content->paragraph->paint (canvas, 1, 1, SkRect::MakeWH (w, h));
            canvas->restore();
        }
        canvas->restoreToCount (saved); // the label's layer too, when there is one
    }
    advanceAnimations();
}

// ---------------------------------------------------------------------------

KVLTextButton::KVLTextButton (int32_t id, unsigned states)
    : identifier (id), numStates (std::max (states, 1u)), painter (std::make_shared<Painter> (getScaffold().get())),
      stateData (numStates)
{
    // The state count is at least 1 because click takes a remainder by it. stateData is sized from
    // numStates, so numStates must stay declared before it.
    auto& s = *getScaffold();
    const bool oneState = numStates == 1;
    s.setColour (fillOffColourId, 0);
    s.setColour (borderOffColourId, 0);
    // setState accepts only index 0 on a one-state button, so it is never selected and its on
    // colours are left transparent.
    s.setColour (fillOnColourId, oneState ? 0u : 0x66000000u);
    s.setColour (borderOnColourId, oneState ? 0u : 0x40000000u);
    s.setColour (hoverFillColourId, 0x1A000000u);
    s.setColour (hoverBorderColourId, 0);
    std::atomic_store (&painter->current, stateData[0]);
    painter->data.publish();
    painter->blinkSlot().finished.connect (this, &KVLTextButton::onBlinkFinished);
    setPainter (painter);
}

KVLTextButton::~KVLTextButton() = default;

void KVLTextButton::setState (unsigned index, bool pop)
{
    if (index >= numStates)
        return;
    // Comes before the same-state test, so a click still pops a button that has one state or does
    // not cycle.
    if (pop)
        painter->pop().trigger();
    if (index == currentState)
        return;
    currentState = index;
    std::atomic_store (&painter->current, stateData[index]);
    painter->data.pending.selected = index != 0;
    painter->data.publish();
    applyClickInterception();
    dirty = true;
}

// In a passive state mouse clicks pass through to what lies behind, so the mouse cannot leave that
// state. setState can, and it calls this again for the new one.
void KVLTextButton::applyClickInterception()
{
    const bool passive = std::find (passiveStates.begin(), passiveStates.end(), currentState) != passiveStates.end();
    setInterceptsMouseClicks (! passive, ! passive);
}

std::unique_ptr<KVLTextLine> KVLTextButton::makeLabelLine (const std::string& text, const KVLTextStyle& style)
{
    auto line = std::make_unique<KVLTextLine>();
    line->alpha = 1.0f;
    line->alignment = 0;
    line->appendRun (text, style);
    line->visible = true;
    return line;
}

// All states share one const label. The slots are filled directly; setStateData then runs for the
// current state because it also hands the label to the painter, starts the pop and sets dirty.
void KVLTextButton::setText (const std::string& text, const KVLTextStyle& style, bool pop)
{
    auto data = std::make_shared<ButtonData>();
    data->line = makeLabelLine (text, style);
    std::shared_ptr<const ButtonData> shared = std::move (data);
    for (auto& s : stateData)
        s = shared;
    setStateData (currentState, shared, pop);
}

void KVLTextButton::setStateText (unsigned index, const std::string& text, const KVLTextStyle& style, bool pop)
{
    if (index >= numStates)
        return;
    auto data = std::make_shared<ButtonData>();
    data->line = makeLabelLine (text, style);
    setStateData (index, std::move (data), pop);
}

// A label for a state that is not showing is only stored, and setState hands it to the painter
// later. The pop plays in either case.
void KVLTextButton::setStateData (unsigned index, std::shared_ptr<const ButtonData> data, bool pop)
{
    if (index >= numStates)
        return;
    stateData[index] = std::move (data);
    if (index == currentState)
        std::atomic_store (&painter->current, stateData[index]);
    if (pop)
        painter->pop().trigger();
    dirty = true;
}

void KVLTextButton::setFirstStatePassive()
{
    if (std::find (passiveStates.begin(), passiveStates.end(), 0u) == passiveStates.end())
        passiveStates.push_back (0);
    applyClickInterception();
}

// Like setBorder and setDropShadow, publishes without setting dirty, so update does not repaint on
// its account. republish does both.
void KVLTextButton::setShape (int32_t shape)
{
    painter->data.pending.shape = shape;
    painter->data.publish();
}

void KVLTextButton::setBorder (bool border)
{
    painter->data.pending.border = border;
    painter->data.publish();
}

void KVLTextButton::setDropShadow (bool shadow)
{
    painter->data.pending.dropShadow = shadow;
    painter->data.publish();
}

void KVLTextButton::republish()
{
    painter->data.publish();
    dirty = true;
}

void KVLTextButton::blink() { painter->blinkSlot().trigger(); }
void KVLTextButton::stopBlink() { painter->blinkSlot().skipToEnd.store (true); }

void KVLTextButton::mouseEnter (const MouseEvent&)
{
    painter->data.pending.hovered = true;
    painter->data.publish();
    setHovering (true);
    if (tooltipsEnabled && ! isTooltipShowing())
        showTooltip();
    dirty = true;
}

void KVLTextButton::mouseExit (const MouseEvent&) { resetInteraction(); }

void KVLTextButton::resetInteraction()
{
    hideTooltip();
    setHovering (false);
    painter->data.pending.hovered = false;
    painter->data.publish();
    setMouseCursor (MouseCursor::NormalCursor);
    dirty = true;
}

void KVLTextButton::mouseDown (const MouseEvent& e)
{
    // A button that cannot take keyboard focus passes it to the plugin editor or, failing that,
    // takes it from its holder, so a text field being edited loses it.
    if (! (getWantsKeyboardFocus() && isEnabled()))
    {
        auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
        if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
            editor->grabKeyboardFocus();
        else if (auto* focused = Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    }
    setHovering (false);
    hideTooltip();

    if (e.mods.isPopupMenu())
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e);
        return;
    }
    // The pressed mouse button is a flag in mods too and has to go before the comparison. The
    // match is exact: Command with Shift counts as an ordinary click.
    const auto keys = e.mods.withoutMouseButtons();
    if (keys == ModifierKeys (ModifierKeys::commandModifier))
        commandClicked.emit (static_cast<unsigned> (identifier));
    else if (keys == ModifierKeys (ModifierKeys::altModifier))
        altClicked.emit (static_cast<unsigned> (identifier));
    else
        click();
}

// With two states, state 1 leads to (1 + 1) % 2 = 0. setState runs before the signal, so listeners
// get the state just reached. Without cycling the state stays, but the pop and the signal still
// happen.
void KVLTextButton::click()
{
    const unsigned next = cycling ? (currentState + 1) % numStates : currentState;
    setState (next, true);
    clicked.emit (currentState, static_cast<unsigned> (identifier));
}

bool KVLTextButton::keyPressed (const KeyPress& key)
{
    if (key.getKeyCode() == KeyPress::returnKey && isEnabled())
    {
        click();
        return true;
    }
    if (key.getKeyCode() == KeyPress::tabKey)
    {
        moveKeyboardFocusToSibling (key.getModifiers() != ModifierKeys (ModifierKeys::shiftModifier));
        return true;
    }
    if (key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling (false);
        return true;
    }
    return false;
}

void KVLTextButton::resized()
{
    // Dividing by the root of the area gives small and large buttons a similar growth in pixels:
    // 100 by 25 has root 50, so the label grows by 5 / 50 = 0.1 at the peak.
    const float area = static_cast<float> (getWidth()) * static_cast<float> (getHeight());
    // An empty button never pops (the scale would be infinite).
    painter->data.pending.popScale = area > 0.0f ? 5.0f / std::sqrt (area) : 0.0f;
    painter->data.publish();
}

bool KVLTextButton::update (bool force)
{
    bool result = false;
    auto& pop = painter->pop();
    auto& blinkValue = painter->blinkSlot();
    if (dirty || force || pop.active.load() || blinkValue.active.load())
    {
        result = true;
        dirty = false;
    }
    if (blinkValue.active.load())
    {
        const float v = blinkValue.progress.load();
        // The squared cosine dips once per blink: the factor is 1 at v = 0, 0.35 at v = 0.5 and 1
        // again at v = 1.
        const float angle = v == 1.0f ? kPi : v * kPi;
        const float c = std::cos (angle);
        painter->data.pending.blinkFactor = 0.35f + 0.65f * c * c;
        painter->data.publish();
        result = true;
    }
    // Runs after dirty was cleared, so a listener that changes the button from here sets it again
    // and gets its repaint from the next call.
    for (auto& a : painter->animations)
        a.dispatchFinished();
    if (result)
        markDirty();
    return result;
}

// ---------------------------------------------------------------------------

void KVLTextButtonRow::build (const std::vector<std::string>& labels, const KVLTextStyle& style)
{
    buttons.clear();
    std::vector<std::shared_ptr<KVLComponent>> drawn;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto b = std::make_shared<KVLTextButton> (static_cast<int32_t> (i), 2);
        b->setText (labels[i], style, false);
        // With the default sizes button 2 sits at x = 2 * (80 + 6) = 172. Setting the bounds also
        // runs resized, which works out popScale.
        b->setBounds (static_cast<int> (i) * (buttonWidth + gap), top, buttonWidth, buttonHeight);
        buttons.push_back (b);
        drawn.push_back (b);
    }
    setChildren (std::move (drawn));
}
} // namespace juce
