/*
 * Lays out the choices of a toggle and draws the selected state. KVLToggleChoiceLayout::make
 * derives the form and the control-relative rectangles once, and the control and the painter then
 * use them for hit tests and drawing. The control publishes the eased selectionRect, and
 * paintControl loads it once per frame and draws the switch or the labels with their frame from
 * that copy. Label pictures are cached and rebuilt when the text is marked dirty or when language,
 * theme or dimming differ from labelKey.
 */
#include "ui/controls/KVLTogglePainter.h"

#include "product/DVNParamValues.h"
#include "ui/controls/KVLIndexedControlPainter.h"

#include <algorithm>
#include <cmath>

namespace juce
{
KVLToggleChoiceLayout KVLToggleChoiceLayout::make (const KVLParamSpec& s, const std::vector<Rectangle<float>>& editorRects)
{
    KVLToggleChoiceLayout l;
    // Style is tested before kind, so a record of the grid kind with style 7 still becomes a
    // switch.
    if (s.controlStyle == 7)
        l.form = KVLToggleForm::switchKnob;
    else if (s.controlKind == kControlToggleGrid)
        l.form = KVLToggleForm::buttonGrid;
    else
        l.form = KVLToggleForm::labelledSelector;
    l.hasChoiceLabels = s.controlKind == kControlToggle && s.controlStyle != 7;
    l.hitRects.reserve (editorRects.size());
    // Subtracting the origin of the control's bounds turns editor coordinates into control
    // coordinates: a rectangle at x 110 in a control at x 100 ends up at x 10.
    for (const auto& r : editorRects)
        l.hitRects.push_back ({ r.getX() - s.bounds.getX(), r.getY() - s.bounds.getY(), r.getWidth(), r.getHeight() });
    return l;
}

int KVLToggleChoiceLayout::choiceAt (Point<float> p) const
{
    // Where rectangles overlap, the lowest index wins. Right and bottom edges are excluded, so
    // touching neighbours never both claim a point.
    for (size_t i = 0; i < hitRects.size(); ++i)
    {
        const auto& r = hitRects[i];
        if (r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom())
            return static_cast<int> (i);
    }
    return -1;
}

KVLRect4f KVLToggleChoiceLayout::selectionTarget (int choice) const
{
    if (choice < 0 || static_cast<size_t> (choice) >= hitRects.size())
        return {};
    const auto& r = hitRects[static_cast<size_t> (choice)];
    // The inset comes off both sides, so a width of 20 leaves 15.5; a rectangle narrower than 4.5
    // gives a width of 0 instead of a negative one.
    if (form == KVLToggleForm::switchKnob)
        return { r.getX() + 2.25f, r.getY() + 2.25f, std::max (0.0f, r.getWidth() - 4.5f), std::max (0.0f, r.getHeight() - 4.5f) };
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

// At least kNumAnimations animations are requested, whatever the caller passes, because the body
// indexes kValueChange. Labels are first built from a default Data; the first paint rebuilds them
// if its language, theme or dimming differ.
KVLTogglePainter::KVLTogglePainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* record, float initialValue,
                                    KVLToggleChoiceLayout choiceLayout)
    : KVLControlPainter (scaffold, std::max (animations, size_t (kNumAnimations)), record, initialValue), layout (std::move (choiceLayout))
{
    this->animations[kValueChange].setTime (75.0f);
    if (layout.hasChoiceLabels)
        rebuildChoiceLabels (Data {});
}

void KVLTogglePainter::rebuildChoiceLabels (const Data& d)
{
    // The key is stored before the early return below, so a record without label pictures is not
    // tried again on each frame.
    labelKey = { d.language, d.theme, d.dimmed };
    choiceDrawings.clear();
    auto first = buildChoiceLabelDrawing (spec->index, 0, d.language, d.theme);
    if (first.elements.empty())
        return;
    // The top byte of the value colour is its alpha, so 0x80 gives about 0.5. It is applied to the
    // whole picture.
    const float alpha = float (valueColour (*spec, d.theme, d.dimmed) >> 24) / 255.0f;
    for (int i = 0; float (i) < spec->numSteps; ++i)
    {
        auto picture = i == 0 ? std::move (first) : buildChoiceLabelDrawing (spec->index, i, d.language, d.theme);
        picture.groupAlpha = alpha;
        choiceDrawings.push_back (std::move (picture));
    }
}

// The off symbol is a ring centred in the first rectangle, the on symbol a bar 1 wide centred in
// the second. For a rectangle 20 by 20 at the origin, w0 is 11.5, which puts the ring's centre at
// 10 with a radius of 5.75. The knob takes its place and size from the eased selection and slides
// between the two.
void KVLTogglePainter::paintSwitch (SkCanvas* canvas, const Data& d, const KVLRect4f& sel, uint32_t accent)
{
    if (layout.hitRects.size() < 2)
        return;
    const auto& r0 = layout.hitRects[0]; // Off
    const auto& r1 = layout.hitRects[1]; // On
    const float w0 = std::max (r0.getWidth() - 8.5f, 0.0f), h0 = std::max (r0.getHeight() - 8.5f, 0.0f);
    const float w1 = std::max (r1.getWidth() - 8.5f, 0.0f), h1 = std::max (r1.getHeight() - 8.5f, 0.0f);
    const SkPoint ringCentre { r0.getX() + 4.25f + w0 / 2.0f, r0.getY() + 4.25f + h0 / 2.0f };
    const float ringRadius = w0 / 2.0f;
    const SkRect bar = SkRect::MakeXYWH (r1.getX() + 4.25f + (w1 - 1.0f) / 2.0f, r1.getY() + 4.5f, 1.0f, h1 - 0.5f);
    const SkPoint knob { sel.x + sel.width / 2.0f, sel.y + sel.height / 2.0f };
    const float knobRadius = sel.width / 2.0f;

    SkPaint fill;
    fill.setAntiAlias (true);
    SkPaint ring;
    ring.setAntiAlias (true);
    ring.setStyle (SkPaint::kStroke_Style);
    ring.setStrokeWidth (0.75f);

    // The colours follow the value while the knob's position follows the eased rectangle, so they
    // can change before the knob arrives.
    const bool on = paramValueFrom0to1 (static_cast<unsigned> (spec->index), d.value) == 1.0f;
    if (on)
    {
        fill.setColor (accent);
        canvas->drawCircle (knob, knobRadius, fill);
        ring.setColor (SkColorSetA (accent, channelByte (0.5f)));
        canvas->drawCircle (ringCentre, ringRadius, ring);
        fill.setColor (SkColorSetA (SK_ColorWHITE, 0xD9));
        canvas->drawRect (bar, fill);
    }
    else
    {
        const Colour a (accent);
        const Colour k = a.withSaturation (std::min (a.getSaturation() * 0.2f, 1.0f)).withBrightness (d.theme == 1 ? 0.25f : 0.8f);
        fill.setColor (k.getARGB());
        canvas->drawCircle (knob, knobRadius, fill);
        canvas->drawRect (bar, fill);
        // Clear mode cuts the ring out of the knob as transparent pixels, so this has to come
        // after the knob is drawn.
        ring.setBlendMode (SkBlendMode::kClear);
        ring.setColor (SK_ColorBLACK);
        canvas->drawCircle (ringCentre, ringRadius, ring);
    }
}

void KVLTogglePainter::paintControl (SkCanvas* canvas, const Data& d)
{
    const KVLRect4f sel = selectionRect.load();
    // The flag is taken and reset in one step outside the condition below, so it is consumed even
    // by forms that have no labels.
    const bool dirty = textDirty.exchange (false);
    if (layout.hasChoiceLabels
        && (dirty || labelKey.language != d.language || labelKey.theme != d.theme || labelKey.dimmed != d.dimmed))
        rebuildChoiceLabels (d);

    const uint32_t accent = recordColour (*spec, d.theme);
    if (layout.form == KVLToggleForm::switchKnob)
    {
        paintSwitch (canvas, d, sel, accent);
        return;
    }

    for (size_t i = 0; i < choiceDrawings.size() && i < layout.hitRects.size(); ++i)
    {
        const SkRect u = choiceLabelBounds (choiceDrawings[i]);
        const auto& r = layout.hitRects[i];
        // Rounding the rectangle to whole pixels first keeps labels from shifting with fractional
        // layouts: x 10.4 and width 40.6 become 10 and 41, and a label 21 wide starts at 20.
        const float rx = std::round (r.getX()), ry = std::round (r.getY());
        const float rw = std::round (r.getWidth()), rh = std::round (r.getHeight());
        const int saved = canvas->save();
        canvas->translate (rx + (rw - u.width()) / 2.0f, ry + (rh - u.height()) / 2.0f);
        choiceDrawings[i].draw (canvas);
        canvas->restoreToCount (saved);
    }

    SkRect frame = SkRect::MakeXYWH (sel.x, sel.y, sel.width, sel.height);
    // The stroke is 2 wide and centred on its path, so growing the frame by 1 puts the stroke just
    // outside the cell. On the labelled selector it straddles the edge instead.
    if (layout.form == KVLToggleForm::buttonGrid)
        frame = SkRect::MakeXYWH (sel.x - 1.0f, sel.y - 1.0f, std::max (0.0f, sel.width + 2.0f), std::max (0.0f, sel.height + 2.0f));
    SkPaint p;
    p.setAntiAlias (true);
    p.setStyle (SkPaint::kStroke_Style);
    p.setStrokeWidth (2.0f);
    p.setColor (SkColorSetA (accent, 0xBF));
    canvas->drawRRect (SkRRect::MakeRectXY (frame, spec->cornerRadius, spec->cornerRadius), p);
}
} // namespace juce
