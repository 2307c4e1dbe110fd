/*
 * Edits a range with two sliders stacked over one track and draws the bar that joins their value
 * boxes. A moved value box raises needsUpdate; the next update ticks both sliders, recomputes the
 * bar and focus ring from their positions and publishes the result, which paint then copies and
 * draws. Mouse events on this component reach the sliders as mouse listeners, while handleKeyDown
 * passes arrow keys to both of them.
 */
#include "ui/controls/KVLRangeControl.h"

#include <cmath>

namespace juce
{
KVLRangeControl::Painter::Painter (Scaffold* scaffold, std::shared_ptr<KVLControlPainter> lowSliderPainter)
    : PainterBase (0, scaffold), lowPainter (std::move (lowSliderPainter))
{
    // Publishing a zeroed record gives a paint that comes before the first update something
    // defined to draw.
    data.pending = Data {};
    data.publish();
}

void KVLRangeControl::Painter::paint (SkCanvas* canvas)
{
    const auto r = data.read();
    // When read delivers no record, the copy kept in taken is drawn again.
    if (r.record != nullptr)
        taken = *r.record;
    const Data d = taken;

    if (lowPainter != nullptr)
    {
        lowPainter->refreshDrawings ({}); // the low painter's own newest language and theme
        lowPainter->getBackgroundDrawing().draw (canvas);
        lowPainter->getLabelDrawing().draw (canvas);
    }

    const Colour colour (d.colour);
    const SkRect bar = SkRect::MakeLTRB (d.bar[0], d.bar[1], d.bar[2], d.bar[3]);
    SkPaint fill;
    fill.setAntiAlias (true);
    // The colour is mixed half with white, then made about a quarter opaque (0x40 of 255). The
    // uint8 cast selects the byte overload of withAlpha; the float overload expects 0 to 1.
    fill.setColor (colour.overlaidWith (Colours::white.withAlpha (0.5f)).withAlpha (uint8 (0x40)).getARGB());
    canvas->drawRect (bar, fill);

    // Two open two-point polygons each: the bar's edges, then the connectors.
    const auto segment = [] (SkPath& path, SkPoint a, SkPoint b)
    {
        path.moveTo (a);
        path.lineTo (b);
    };
    SkPath edges;
    segment (edges, { bar.fLeft, bar.fTop }, { bar.fRight, bar.fTop });
    segment (edges, { bar.fLeft, bar.fBottom }, { bar.fRight, bar.fBottom });
    SkPaint hairline;
    hairline.setAntiAlias (true);
    hairline.setStyle (SkPaint::kStroke_Style);
    // Width 0 is Skia's hairline, one device pixel wide at any scale.
    hairline.setStrokeWidth (0.0f);
    hairline.setColor (colour.overlaidWith (Colours::white.withAlpha (0.25f)).withAlpha (uint8 (0x59)).getARGB());
    canvas->drawPath (edges, hairline);

    constexpr float nudge = 1.0f / 32768.0f;
    SkPath connectors;
    // The bar's left edge is the low handle's own x, so without the nudge this connector would be
    // exactly vertical. The same holds for the high handle at the right edge.
    segment (connectors, { bar.fLeft + nudge, bar.fBottom }, { d.lowHandle.x, d.lowHandle.y });
    segment (connectors, { bar.fRight - nudge, bar.fTop }, { d.highHandle.x, d.highHandle.y });
    SkPaint line;
    line.setAntiAlias (true);
    line.setStyle (SkPaint::kStroke_Style);
    line.setStrokeWidth (2.0f);
    line.setColor (colour.overlaidWith (Colour (0xFF808080).withAlpha (uint8 (0x59))).getARGB());
    canvas->drawPath (connectors, line);
}

KVLRangeControl::KVLRangeControl (KVLAudioParameter* lowParameter, unsigned lowIndex, KVLAudioParameter* highParameter,
                                  unsigned highIndex)
    : low (std::make_shared<KVLSlider> (lowParameter, lowIndex, 1, kParamSpecs.at (lowIndex).valueTextWidth)),
      high (std::make_shared<KVLSlider> (highParameter, highIndex, 2, kParamSpecs.at (highIndex).valueTextWidth))
{
    focusRingData->id = int32_t (lowIndex);
    addKeyListener (this);
    ignoreRepeats = low->getEntryOptions().ignoreKeyRepeats;
    focusRingData->outset = 2.5f;

    addAndMakeVisible (*low);
    addAndMakeVisible (*high);
    for (auto* slider : { low.get(), high.get() })
    {
        slider->valueBoxMoved.connect (this, &KVLRangeControl::markNeedsUpdate);
        slider->enablementChangedSignal.connect (this, &KVLRangeControl::updateMouseInterception);
    }
    updateMouseInterception();
    // False limits the listeners to events on this component itself. With true, a press on a
    // slider would reach that slider a second time through here.
    addMouseListener (low.get(), false);
    addMouseListener (high.get(), false);
    setWantsKeyboardFocus (true);

    // The painter shares the low slider's painter, so the sliders must exist by now.
    painter = std::make_shared<Painter> (getScaffold().get(), low->getPainter());
    setPainter (painter);
    update (true);
}

KVLRangeControl::~KVLRangeControl()
{
    // The registrations hold raw pointers, so they are removed while the sliders, which are
    // members, are still alive.
    removeKeyListener (this);
    removeMouseListener (low.get());
    removeMouseListener (high.get());
}

void KVLRangeControl::updateMouseInterception()
{
    // One disabled slider blocks clicks for the pair, children included, so the other slider
    // cannot be dragged alone.
    const bool both = low->isEnabled() && high->isEnabled();
    setInterceptsMouseClicks (both, both);
}

void KVLRangeControl::resized()
{
    const auto& g = low->getGeometry();
    // The sliders meet at the middle of the track: trackY 10 and length 40 give a split at 30. The
    // max calls below keep heights from going negative in a very short component.
    const float split = g.trackY + 0.5f * g.trackLengthY;
    const int w = getWidth(), h = getHeight();
    low->setBounds (0, 0, w, std::max (0, int (split)));
    high->setBounds (0, int (split), w, std::max (0, int (float (h) - split)));
}

void KVLRangeControl::applyFade()
{
    const float d = low->getPainter()->data.pending.disabledAmount;
    // JUCE keeps a component's alpha in 8 bits, so the target is rounded to 255ths to make the
    // comparison below able to match. A disabledAmount of 1 gives 102 / 255 = 0.4.
    const float alpha = float (std::lround ((1.0f - 0.6f * d) * 255.0f)) / 255.0f;
    if (getAlpha() != alpha)
        setAlpha (alpha);
}

bool KVLRangeControl::update (bool force)
{
    // Cleared before the sliders tick, so a signal they raise during the tick stays set for the
    // next update.
    const bool wasNeeded = needsUpdate.exchange (false);
    force = force || hasKeyboardFocus (false);
    // Each result gets its own variable because a single || expression would skip the high
    // slider's tick whenever the low one returned true.
    const bool a = low->update (force);
    const bool b = high->update (force);
    if (! (force || a || b || wasNeeded))
    {
        applyFade();
        return false;
    }

    const auto lowHandle = low->valueBoxCentre();
    const auto highHandle = high->valueBoxCentre();
    const auto& g = low->getGeometry();
    const float t = g.rangeEndOffset;
    // Centres a bar of height t on the track: trackY 10, length 40 and t 6 give 27 to 33.
    const float top = g.trackY + 0.5f * g.trackLengthY - 0.5f * t;

    auto& d = painter->data.pending;
    d.lowHandle = { lowHandle.x, lowHandle.y };
    d.highHandle = { highHandle.x, highHandle.y };
    d.bar[0] = lowHandle.x;
    d.bar[1] = top;
    d.bar[2] = highHandle.x;
    d.bar[3] = top + t;
    d.colour = KVLControlPainter::recordColour (low->getSpec(), low->getPainter()->data.pending.theme);

    auto& ring = *focusRingData;
    // When the handles meet or cross, the bar has no positive width and the ring is hidden.
    if (highHandle.x - lowHandle.x > 0.0f)
    {
        ring.x = lowHandle.x;
        ring.y = (ring.kind != 0 && ring.kind != 2) ? top - 1.0f : top;
        ring.width = highHandle.x - lowHandle.x;
        ring.height = t;
        ring.cornerRadius = 0.0f;
        ring.colour[0] = float ((d.colour >> 16) & 0xff) / 255.0f;
        ring.colour[1] = float ((d.colour >> 8) & 0xff) / 255.0f;
        ring.colour[2] = float (d.colour & 0xff) / 255.0f;
        ring.colour[3] = 1.0f;
        ring.visible = true;
    }
    else
        ring.visible = false;
    publishFocusRing();

    // Published only after all fields are written, so paint gets handles, bar and colour from the
    // same tick.
    painter->data.publish();
    applyFade();
    markDirty();
    return true;
}

void KVLRangeControl::mouseDown (const MouseEvent& e)
{
    // A popup click goes to the parent in the parent's coordinates and never sets mousePressed, so
    // its release raises no update here.
    if (e.mods.isPopupMenu())
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
        return;
    }
    if (! mousePressed.exchange (true))
        needsUpdate.store (true);
}

void KVLRangeControl::mouseUp (const MouseEvent&)
{
    if (mousePressed.exchange (false))
        needsUpdate.store (true);
}

// If the editor cannot take the focus, whichever component holds it gives it up instead.
void KVLRangeControl::handFocusToEditor()
{
    auto* editor = findParentComponentOfClass<AudioProcessorEditor>();
    if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
        editor->grabKeyboardFocus();
    else if (auto* focused = Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

bool KVLRangeControl::handleKeyDown (const KeyRecord& key)
{
    const int code = key.key.getKeyCode();
    if (code == KeyPress::escapeKey)
    {
        handFocusToEditor();
        return true;
    }
    if (code == KeyPress::upKey || code == KeyPress::downKey || code == KeyPress::leftKey || code == KeyPress::rightKey)
    {
        low->arrowKeyPressed (key);
        high->arrowKeyPressed (key);
        return true;
    }
    if (code == KeyPress::tabKey)
    {
        // The mask drops mouse button flags. Shift alone moves backwards; other combinations, such
        // as Ctrl with Shift, move forwards.
        const int m = key.key.getModifiers().getRawFlags() & ModifierKeys::allKeyboardModifiers;
        moveKeyboardFocusToSibling (m != ModifierKeys::shiftModifier);
        return true;
    }
    if (key.key.getTextCharacter() == '`')
    {
        moveKeyboardFocusToSibling (false);
        return true;
    }
    return false;
}

bool KVLRangeControl::handleKeyUp (const KeyRecord& key)
{
    // Both sliders must hear the release, since both received the press; joining the calls with ||
    // could leave the high one holding the key.
    const bool a = low->handleKeyUp (key);
    const bool b = high->handleKeyUp (key);
    return a || b;
}

bool KVLRangeControl::isKeyHandlerOf (Component* component)
{
    // The cast is needed because the Component and KVLKeyHandler parts of one object lie at
    // different addresses.
    return component != nullptr && dynamic_cast<KVLKeyHandler*> (component) == static_cast<KVLKeyHandler*> (this);
}

std::unique_ptr<ComponentTraverser> KVLRangeControl::createKeyboardFocusTraverser()
{
    // The special order applies only while the range control itself has focus. From a slider
    // inside it, Tab follows the parent's order.
    if (hasKeyboardFocus (false))
        return std::make_unique<KVLKeyboardFocusTraverser> (low.get(), high.get());
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();
    return Component::createKeyboardFocusTraverser();
}

void KVLRangeControl::focusGained (FocusChangeType cause)
{
    // Focus that arrives by Tab or by a click stays here; focus given directly is handed on to the
    // editor.
    if (cause == focusChangedDirectly)
        handFocusToEditor();
}

void KVLRangeControl::focusLost (FocusChangeType)
{
    // Key releases go elsewhere once focus is lost, so keys still held are ended here.
    releaseAllKeys();
    needsUpdate.store (true);
}
} // namespace juce
