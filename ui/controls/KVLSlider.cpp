/*
 * Places a parameter's value box along its track, draws it, and turns presses and drags into
 * values. layoutValueText works in an untilted layout space where the box's centre across the
 * track is 0; it keeps the result in valueBox and copies it to the painter's atomic. Painter,
 * focus ring and press test then send that box through the same boxTransform, so they agree on
 * where it stands. The mouse handlers share an anchor, a pointer position paired with a normalised
 * value: mouseDown sets it and mouseDrag measures from it.
 */
#include "ui/controls/KVLSlider.h"

#include "platform/skia/SkMaskFilter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace juce
{
namespace
{
constexpr float kTilt = -0.76794487f; // -44 degrees

SkMatrix toSkMatrix (const AffineTransform& t)
{
    return SkMatrix::MakeAll (t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0, 0, 1);
}

// Drops the mouse-button bits so that callers can test for one modifier by equality; Command with
// Shift then equals neither.
int keyboardModifiers (int flags)
{
    return flags & ModifierKeys::allKeyboardModifiers;
}
} // namespace

// ---------------------------------------------------------------------------
// Geometry

KVLSlider::Geometry KVLSlider::Geometry::fromRecord (const KVLParamSpec& spec, int mode, int boxWidth)
{
    Geometry g;
    g.index = spec.index;
    g.mode = mode;
    g.style = spec.controlStyle;
    g.horizontal = spec.horizontal;
    g.inverted = spec.reversed;
    g.cornerRadius = spec.cornerRadius;
    g.defaultBoxWidth = float (boxWidth > 0 ? boxWidth : spec.valueTextWidth);
    g.defaultBoxHeight = spec.controlStyle == 10 ? g.defaultBoxWidth : 20.0f;
    g.trackX = spec.valueArea.getX();
    g.trackY = spec.valueArea.getY();
    g.trackLengthX = spec.valueArea.getWidth();
    g.trackLengthY = spec.valueArea.getHeight();
    g.rangeEndOffset = mode == 1 || mode == 2 ? 11.0f : 0.0f;
    g.componentHeight = spec.bounds.getHeight();
    return g;
}

// Supplies what the layout leaves out: the tilt and the position across the track. A horizontal
// box is laid out with its centre at y 0 and a vertical one with its centre at x 0, so pointer
// positions can be compared with the box only after this step.
AffineTransform KVLSlider::Geometry::boxTransform (bool useOffset, const KVLRect4f& box) const
{
    const float centreX = box.x + box.width / 2.0f;
    if (mode == 0)
    {
        if (style == 11)
            return AffineTransform::translation (0.5f * defaultBoxWidth, 0.0f);
        // The pivot is the box's own centre, as the layout puts it at y 0, so the tag turns in
        // place before it is lowered to the middle of the track.
        if (horizontal)
            return AffineTransform::rotation (style == 10 ? -0.0f : kTilt, centreX, 0.0f)
                .translated (0.0f, trackY + 0.5f * trackLengthY);
        return AffineTransform::translation (trackX + 0.5f * trackLengthX, 0.0f);
    }
    if (mode == 1 || mode == 2)
    {
        // k is 1 with the box at the left end of the track, 0 in the middle and -1 at the right
        // end; a track of no width gives 0 instead of a division by zero. The box is pulled inward
        // by up to 16.5% of its width: 40 wide at the left end, it moves right by 6.6.
        const float k = useOffset && trackLengthX != 0.0f
                            ? (trackX + 0.5f * trackLengthX - centreX) / (0.5f * trackLengthX)
                            : 0.0f;
        const float tx = box.width * k * 0.5f * 0.33f;
        const float m = style == 10 ? 12.0f : 4.0f;
        // Mode 2 measures from the top edge, mode 1 from the bottom. A box 20 high in a style
        // other than 10 has its centre 5.5 + 5 + 5 = 15.5 from that edge.
        const float ty = mode == 2 ? 0.5f * rangeEndOffset + 5.0f + box.height / m
                                   : componentHeight - 0.5f * rangeEndOffset - 5.0f - box.height / m;
        return AffineTransform::translation (tx, ty);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Painter

KVLSlider::ControlPainter::ControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations,
                                           const KVLParamSpec* record, float initialValue, const Geometry& g)
    : Painter (scaffold, animations, record, initialValue), geometry (g)
{
}

void KVLSlider::ControlPainter::paintControl (SkCanvas* canvas, const Data& d)
{
    const KVLRect4f box = valueBox.load();
    const SkRect r = SkRect::MakeXYWH (box.x, box.y, box.width, box.height);
    const SkRRect rr = SkRRect::MakeRectXY (r, geometry.cornerRadius, geometry.cornerRadius);
    const uint32_t v = recordColour (*spec, d.theme);
    const int style = geometry.style;

    const int saved = canvas->save();
    canvas->concat (toSkMatrix (geometry.boxTransform (true, box)));

    // Shadow.
    {
        SkColor shadow = 0;
        float radius = 0.0f;
        if (style == 1)
            shadow = SkColorSetA (v, 0x1a);
        else if (style == 10)
        {
            shadow = SkColorSetARGB (d.theme == 1 ? 0xb2 : 0x47, 0, 0, 0);
            radius = 2.0f;
        }
        else if (style != 11)
        {
            shadow = SkColorSetARGB (0x26, 0, 0, 0);
            radius = 6.0f;
        }
        if (shadow != 0)
        {
            canvas->save();
            SkPaint p;
            p.setAntiAlias (true);
            p.setColor (shadow);
            if (radius > 0.0f)
                p.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (radius), true));
            canvas->drawRRect (rr, p);
            canvas->restore();
        }
    }

    // Box.
    if (style == 1)
    {
        // Removes what lies under the box, the shadow tint included. The fill below is about three
        // quarters opaque (0xbf of 0xff), so the tint would otherwise show through it.
        SkPaint clear;
        clear.setAntiAlias (true);
        clear.setBlendMode (SkBlendMode::kClear);
        canvas->drawRRect (rr, clear);
        SkPaint stroke;
        stroke.setAntiAlias (true);
        stroke.setStyle (SkPaint::kStroke_Style);
        stroke.setStrokeWidth (1.0f);
        stroke.setColor (SkColorSetA (v, 0xbf));
        canvas->drawRRect (rr, stroke);
        SkPaint fill;
        fill.setAntiAlias (true);
        // The scaffold may be gone when the painter outlives its control.
        const auto alive = owner.lock();
        const uint32_t boxFill = alive != nullptr ? alive->findColour (0x300000b) : 0xff2b2b2bu;
        fill.setColor (SkColorSetA (boxFill, 0xbf));
        canvas->drawRRect (rr, fill);
    }
    else if (style != 11)
    {
        SkPaint fill;
        fill.setAntiAlias (true);
        fill.setColor (v);
        canvas->drawRRect (rr, fill);
    }

    // Text.
    if (d.textData != nullptr)
    {
        const KVLTextLine& line = d.textData->main;
        if (style == 10)
        {
            // The text waits until the box has glided wide enough: with text 30 wide and the box
            // still at 18, the box is drawn alone.
            if (highlighted.load() && box.width >= line.width)
                line.draw (canvas, { r.fLeft, r.fTop }, { r.width(), r.height() }, 1.0f);
        }
        else if (style == 11)
        {
            // The text gets the width up to the track's right end, not the box width, and the line
            // stops 4 short of the text's width from that end. With t 100 and text 30 wide it runs
            // from 8.25 to 66 past the box's left.
            const float t = std::max (geometry.trackX + geometry.trackLengthX, 0.0f);
            line.draw (canvas, { r.fLeft, r.fTop }, { t, r.height() }, 1.0f);
            const float m = r.fTop + r.height() / 2.0f - 0.5f;
            SkPaint p;
            p.setAntiAlias (true);
            p.setStyle (SkPaint::kStroke_Style);
            p.setStrokeWidth (3.0f);
            p.setColor (valueColour (*spec, d.theme, false));
            canvas->drawLine (r.fLeft + 8.25f, m, r.fLeft + t - line.width - 4.0f, m, p);
        }
        else
        {
            canvas->save();
            if (line.width > r.width())
                canvas->clipRRect (rr, true); // centred: the overflow is shared by both sides
            line.draw (canvas, { r.fLeft, r.fTop }, { r.width(), r.height() }, 1.0f);
            canvas->restore();
        }
    }
    canvas->restoreToCount (saved);
}

// ---------------------------------------------------------------------------
// Slider

KVLControl::EntryOptions KVLSlider::entryOptionsFor (const KVLParamSpec& s)
{
    EntryOptions o;
    if (s.unitKind == kUnitHertz && hasPitchMarker (s))
        o.entryMode = kEntryNumberOrNote;
    else if (s.unitKind == kUnitNoteDivision)
        o.entryMode = kEntryRatio;
    else
        o.entryMode = kEntryNumber;
    o.wrapAround = false;
    o.gestureOnMouseDown = true;
    o.invertWheel = false;
    o.tappable = o.ignoreKeyRepeats = isTappableRecord (s);
    o.tapOnClick = o.tappable && s.controlKind != kControlSlider;
    return o;
}

// The options are worked out from the table because the spec member belongs to the base class,
// which does not exist until this call has constructed it.
KVLSlider::KVLSlider (KVLAudioParameter* p, unsigned int index, int mode, int boxWidth)
    : KVLControl (p, index, entryOptionsFor (kParamSpecs.at (index)))
{
    geometry = Geometry::fromRecord (spec, mode, boxWidth);
    valueBox = { 0.0f, 0.0f, geometry.defaultBoxWidth, geometry.defaultBoxHeight };

    // The style tests below come later and win: style 10 in a range ends with 2, not 2.5.
    if (mode == 1 || mode == 2)
        focusRingData->outset = 2.5f;
    if (geometry.style == 11)
        focusRingData->outset = 1.0f;
    else if (geometry.style == 10)
        focusRingData->outset = 2.0f;

    sliderPainter = makePainter<ControlPainter> (geometry);
    sliderPainter->valueBox.store (KVLRect4f {});
    installPainter (sliderPainter);
    sliderPainter->valueBox.store (valueBox);
    sliderPainter->owner = getScaffold();

    updateMouseCursor();
    setOverriddenByHost (false, true);
    parameterValueChanged();
    update (true);
}

KVLSlider::~KVLSlider() = default;

void KVLSlider::resized()
{
    // Where the box stands at the ends of its travel depends on the control's width (the
    // pull-in above). A value shown before the editor laid the control out (its ease may end
    // while the control is still unsized) would otherwise keep a box placed for no width,
    // outside the control and never drawn.
    placeAfterResize = true;
    update (true);
}

void KVLSlider::layoutValueText()
{
    // The exchange stands first so that the flag is cleared even while text is being typed, which
    // by itself forces a rebuild at each layout.
    const bool rebuilt = needsRepaint.exchange (false) || getTypedText().isNotEmpty();
    if (rebuilt)
    {
        textBounds = buildValueText();
        if (geometry.style == 10)
        {
            const float x = plainValueFromNormalised (int (parameterIndex), shownValue.load());
            const String tip = getParameterName() + ": " + KVLAudioParameter::valueAndUnitText (*parameter, KVLLanguage::English, x);
            if (tip != getStoredTooltipText())
                setTooltipText (tip);
        }
    }

    auto& e = painter->animations[Painter::kValueChange];
    // With none of these reasons the box keeps its place. The resize flag is tested last, so it is
    // consumed only when the first two are false: it outlives a glide and forces one more
    // placement after it.
    if (e.active.load() || (rebuilt && geometry.style == 10) || std::exchange (placeAfterResize, false))
    {
        float width = geometry.defaultBoxWidth, height = geometry.defaultBoxHeight;
        // Style 10 opens to hold its text. With corner radius 5 and text 30 wide by 12 high the
        // target is 7 + 30 = 37 wide and 19 high, as 12 + 6 is under the minimum.
        if (geometry.style == 10 && (hoverFlag || typedFlag))
        {
            height = std::max (textBounds.getHeight() + 6.0f, 19.0f);
            width = std::max (geometry.cornerRadius + 2.0f, 6.0f) + textBounds.getWidth();
        }
        const float v = shownValue.load();
        float centreX = 0.0f, centreY = 0.0f;
        if (geometry.horizontal)
        {
            const float along = geometry.inverted ? 1.0f - v : v;
            centreX = along * geometry.trackLengthX + geometry.trackX;
            if (geometry.style == 10)
            {
                const float w = std::min (geometry.trackX, float (getWidth()) - (geometry.trackX + geometry.trackLengthX));
                const float reach = focusRingData->outset + width / 2.0f;
                // The shift grows evenly towards both ends: with reach 20 and w 8 the centre moves
                // by +12 at value 0, +6 at 0.25, 0 at 0.5 and -12 at 1.
                if (w < reach)
                    centreX += (v - 0.5f) * -2.0f * (reach - w);
            }
            else if (geometry.mode == 0)
            {
                // A tilted tag reaches further sideways than half its width, and its focus ring
                // (outset around it, tilted with it) further still; at the ends of its travel
                // they would cross the card around its control (3 in from the control's edge,
                // with its line), so the tag is pulled inward there, as the upright style's is.
                const float w = std::min (geometry.trackX, float (getWidth()) - (geometry.trackX + geometry.trackLengthX));
                const float o = focusRingData->outset;
                // Half the width of the upright rectangle around the tilted one. For 40 by 20,
                // leaving the outset aside, that is 0.5 * (40 * 0.719 + 20 * 0.695), about 21.3,
                // before the line and the margin are added.
                const float reach = 0.5f * ((width + 2.0f * o) * std::abs (std::cos (kTilt)) + (height + 2.0f * o) * std::abs (std::sin (kTilt)))
                                    + 0.5f * focusRingData->strokeWidth + 4.0f;
                if (w < reach)
                    centreX += (v - 0.5f) * -2.0f * (reach - w);
            }
        }
        else
            centreY = (1.0f - v) * geometry.trackLengthY + geometry.trackY;

        e.setTime (isDragging ? 50.0f : 100.0f);
        const float c = e.coefficient.load();
        const bool gliding = e.active.load() && e.progress.load() < 1.0f;
        // c is the share of the distance that remains after this layout: with c 0.8, a value at 10
        // heading for 20 goes to 12. Outside a glide it lands on the target.
        const auto approach = [gliding, c] (float x, float target) { return gliding ? target + c * (x - target) : target; };

        KVLRect4f box = valueBox;
        // Centres are eased, not left edges, so a box that changes width in the same step grows
        // evenly to both sides.
        const float oldCentreX = box.x + box.width / 2.0f, oldCentreY = box.y + box.height / 2.0f;
        box.width = approach (box.width, width);
        box.height = approach (box.height, height);
        const float newCentreX = geometry.horizontal ? approach (oldCentreX, centreX) : centreX;
        const float newCentreY = geometry.horizontal ? centreY : approach (oldCentreY, centreY);
        box.x = newCentreX - box.width / 2.0f;
        box.y = newCentreY - box.height / 2.0f;
        valueBox = box;
        sliderPainter->valueBox.store (box);
        valueBoxMoved.emit();
    }

    auto& ring = *focusRingData;
    ring.transform = geometry.boxTransform (true, valueBox);
    if (geometry.style == 11)
        ring.kind = 3;
    ring.x = valueBox.x;
    ring.y = (ring.kind != 0 && ring.kind != 2) ? valueBox.y - 1.0f : valueBox.y;
    ring.width = valueBox.width;
    ring.height = valueBox.height;
    ring.cornerRadius = geometry.cornerRadius;
    const int theme = painterData().theme;
    uint32_t colour = Painter::recordColour (spec, theme);
    if (geometry.style == 11)
        colour = valueColour (spec, theme, false);
    ring.colour[0] = float ((colour >> 16) & 0xff) / 255.0f;
    ring.colour[1] = float ((colour >> 8) & 0xff) / 255.0f;
    ring.colour[2] = float (colour & 0xff) / 255.0f;
    ring.colour[3] = geometry.style == 11 ? float (colour >> 24) / 255.0f : 1.0f;
    ring.visible = true;
}

// Tests the box as it is drawn, tilt included, so the empty corners around a tilted tag do not
// count as a press on it.
bool KVLSlider::isInValueArea (Point<float> p)
{
    Path box;
    box.addRoundedRectangle (valueBox.x, valueBox.y, valueBox.width, valueBox.height, geometry.cornerRadius);
    box.applyTransform (geometry.boxTransform (true, valueBox));
    return box.contains (p, 1.0f);
}

bool KVLSlider::hitTest (int x, int y)
{
    if (geometry.mode == 0)
        return KVLControl::hitTest (x, y);
    if (isInHitHole (x, y))
        return false;
    bool allowsClicks = true, allowsClicksOnChildren = true;
    getInterceptsMouseClicks (allowsClicks, allowsClicksOnChildren);
    if (! allowsClicks)
        return Component::hitTest (x, y);
    const float fy = float (y);
    if (x < 0 || x >= getWidth())
        return false;
    if (geometry.mode == 1)
        return fy >= 0.0f && fy < geometry.trackY + geometry.trackLengthY / 2.0f - geometry.rangeEndOffset / 2.0f;
    // Subtracting getY turns the boundary from the parent's coordinates into this control's. With
    // the track's middle at 32 and the control at y 20, hits start at 5.5 + 32 - 20 = 17.5.
    return fy < float (getHeight())
           && fy >= geometry.rangeEndOffset / 2.0f + geometry.trackY + geometry.trackLengthY / 2.0f - float (getY());
}

float KVLSlider::boxCentreOnAxis() const
{
    return geometry.horizontal ? valueBox.x + valueBox.width / 2.0f : valueBox.y + valueBox.height / 2.0f;
}

Point<float> KVLSlider::valueBoxCentre() const
{
    const Point<float> centre (valueBox.x + valueBox.width / 2.0f, valueBox.y + valueBox.height / 2.0f);
    return centre.transformedBy (geometry.boxTransform (true, valueBox)) + getPosition().toFloat();
}

// Sets the pair that drags are measured from. The coordinate across the track is zeroed and the
// other loses its fraction: 57.8 anchors at 57.
void KVLSlider::anchorAt (Point<float> position, float normalised)
{
    dragStartPosition = geometry.horizontal ? Point<int> (int (position.x), 0) : Point<int> (0, int (position.y));
    dragStartValue = normalised;
}

// The flags alone do not resize the box; triggering the value animation gives layoutValueText a
// reason to place it at its wider size.
void KVLSlider::setHighlight()
{
    hoverFlag = true;
    sliderPainter->highlighted.store (true);
    painter->animations[Painter::kValueChange].trigger();
}

// Settles what a press means, first match first: handled by the base class, a modifier click, a
// grab of the box, a tick zone, and last a jump to the pointer. The last three leave an anchor for
// mouseDrag.
void KVLSlider::mouseDown (const MouseEvent& e)
{
    const float remembered = shownValue.load();
    if (handleMouseDown (e))
        return;
    dragStartValue = remembered;
    const int flags = e.mods.getRawFlags();
    if (handleModifierClick (flags))
        return;
    const int m = keyboardModifiers (flags);
    if (geometry.style == 10 && (m & (ModifierKeys::shiftModifier | ModifierKeys::commandModifier)) != 0)
        setHighlight();

    const Point<float> p = e.position;
    // A range end also takes a press that began on another component as a grab, so it anchors
    // without moving the value.
    if (isInValueArea (p) || ((geometry.mode == 1 || geometry.mode == 2) && e.originalComponent != this))
    {
        anchorAt (p, remembered);
        return;
    }
    if (m != ModifierKeys::commandModifier)
    {
        const float along = geometry.horizontal ? p.x : p.y;
        for (const auto& zone : spec.scaleTicks)
        {
            if (along > zone.start && along < zone.end)
            {
                const float n = setPlainValue (true, zone.value);
                anchorAt (p, n);
                return;
            }
        }
    }
    // The jump is worked out as a drag from the box's centre to the pointer: a centre at 80.6 is
    // cut to 80, so a press at 130 gives a delta of 50 from the remembered value. The new anchor
    // pairs the press with the value reached.
    const float centre = std::trunc (boxCentreOnAxis());
    const Point<float> anchor = geometry.horizontal ? Point<float> (centre, 0.0f) : Point<float> (0.0f, centre);
    const Point<float> delta = geometry.horizontal ? Point<float> (p.x - anchor.x, 0.0f) : Point<float> (0.0f, p.y - anchor.y);
    const float n = dragDeltaToValue (stepModeFor (m), remembered, delta);
    anchorAt (p, n);
}

void KVLSlider::mouseDrag (const MouseEvent& e)
{
    const int flags = e.mods.getRawFlags();
    // A modifier change re-anchors at the pointer with the shown value.
    if (beginDragIfNeeded (flags, e.mouseWasDraggedSinceMouseDown(), e.position))
        return;
    const int m = keyboardModifiers (flags);
    if (geometry.style == 10 && (m & (ModifierKeys::shiftModifier | ModifierKeys::commandModifier)) != 0)
        setHighlight();
    if (! dragStartPosition.isValid() || ! dragStartValue.isValid())
        anchorAt (e.mouseDownPosition, shownValue.load());

    const Point<int> anchor = *dragStartPosition;
    const float start = *dragStartValue;
    const StepMode mode = stepModeFor (m);

    if (m == ModifierKeys::commandModifier)
    {
        const float d = geometry.horizontal ? e.position.x - float (anchor.x) : float (anchor.y) - e.position.y;
        if (d == 0.0f)
            return;
        const int index = int (parameterIndex);
        const float v = plainValueFromNormalised (index, start);
        const DVNParamStep s = nextFineStep (index, d > 0.0f, v);
        const float stepSize = float (s.num) / float (s.den);
        const float length = geometry.horizontal ? geometry.trackLengthX : geometry.trackLengthY;
        // p is the length of one Fine step on the track. Each step costs twice that in pointer
        // travel, but at least 1: with p 3 a travel of 6 counts as one step, and rounding already
        // grants it at 3.
        const float p = std::abs (paramValueTo0to1 (unsigned (index), v + (d > 0.0f ? stepSize : -stepSize)) - start) * length;
        const float q = d / std::max (2.0f * p, 1.0f);
        const int n = int (q + (q < 0.0f ? -0.5f : 0.5f));
        if (n == 0)
            return; // small movements add up: the anchor stays
        const DVNParamStep ns = nextFineStep (index, n > 0, v);
        const float target = v + float (n) * float (ns.num) / float (ns.den);
        if (target != v)
        {
            // Position and value must move together: a new value with the old position would count
            // the same travel twice, and the reverse would lose it.
            const float set = setPlainValue (true, target);
            anchorAt (e.position, set);
        }
        return;
    }

    const Point<float> delta = geometry.horizontal ? Point<float> (e.position.x - float (anchor.x), 0.0f)
                                                   : Point<float> (0.0f, e.position.y - float (anchor.y));
    dragDeltaToValue (mode, start, delta);
}

void KVLSlider::mouseUp (const MouseEvent& e)
{
    // In focus mode 1 a box without keyboard focus loses its highlight on release, unless typed
    // text still needs it. A focused one keeps it until focusLost.
    if (geometry.style == 10 && keyboardFocusMode.load() == 1 && ! hasKeyboardFocus (false))
    {
        hoverFlag = false;
        sliderPainter->highlighted.store (typedFlag);
    }
    KVLControl::mouseUp (e);
}

void KVLSlider::focusLost (FocusChangeType cause)
{
    if (geometry.style == 10)
    {
        hoverFlag = false;
        sliderPainter->highlighted.store (typedFlag);
    }
    KVLControl::focusLost (cause);
}

void KVLSlider::arrowKeyPressed (const KeyRecord& key)
{
    if (geometry.style == 10 && hasKeyboardFocus (false))
        setHighlight();
    KVLControl::arrowKeyPressed (key);
}

void KVLSlider::typedTextChanged (const String& text)
{
    if (geometry.style != 10)
        return;
    // Typing and highlighting are separate reasons to show the text, so emptying the typed text
    // leaves it up while hoverFlag is set.
    typedFlag = text.isNotEmpty();
    sliderPainter->highlighted.store (typedFlag || hoverFlag);
}
} // namespace juce
