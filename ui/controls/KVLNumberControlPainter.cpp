/*
 * Paints the number box in one of three ways, chosen by controlStyle: a bar below the text for
 * style 11, text alone for style 9, and otherwise a tinted fill with a marker and text. Each frame
 * first works out the eased fill fraction and stores it in fillAmount, where the next frame picks
 * it up. The marker is cut away around the place the text will take, and the text is drawn last.
 */
#include "ui/controls/KVLNumberControlPainter.h"

#include <algorithm>
#include <cmath>

namespace juce
{
// Joins the bounds of the runs that are not empty and shifts the result into the box. If no run
// has any extent, the result is an empty rectangle at the aligned position.
SkRect placedTextBounds (const KVLTextLine& line, const SkRect& box)
{
    SkRect u = SkRect::MakeEmpty();
    bool any = false;
    for (const auto& run : line.runs)
    {
        if (run.bounds.isEmpty())
            continue;
        if (! any) u = run.bounds; else u.join (run.bounds);
        any = true;
    }
    if (! any)
        u = SkRect::MakeLTRB (0, 0, 0, 0);
    float tx;
    if (line.alignment == 2)
        tx = box.fRight - u.fRight;
    else if (line.alignment == 1)
        tx = box.fLeft - u.fLeft;
    else
        tx = box.fLeft + box.width() / 2.0f - (u.fLeft + u.width() / 2.0f);
    const float ty = box.fTop + box.height() / 2.0f - (u.fTop + u.height() / 2.0f);
    return u.makeOffset (tx, ty);
}

float KVLNumberControlPainter::markerRadius (float a)
{
    // The square root makes the dot grow quickly on leaving the middle: at 0.375 the radius is
    // already 3. The absolute value keeps the root real above one half.
    return 2.0f * std::sqrt (std::abs (1.0f - 2.0f * a)) + 2.0f;
}

KVLNumberControlPainter::KVLNumberControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* record, float initialValue)
    : KVLControlPainter (scaffold, std::max (animations, size_t (kNumAnimations)), record, initialValue),
      valueBox (record->valueArea),
      vertical (! record->horizontal),
      fillAmount (initialValue)
{
}

void KVLNumberControlPainter::paintControl (SkCanvas* canvas, const Data& d)
{
    const float bx = valueBox.getX(), by = valueBox.getY(), bw = valueBox.getWidth(), bh = valueBox.getHeight();
    const auto& ease = animations[kValueChange];
    float e = d.value;
    // Easing starts from the last painted fill, so a target that changes midway causes no jump.
    // With target 0.8, fill 0.4 and coefficient 0.5, this frame shows 0.6.
    if (ease.active.load() && ease.progress.load() < 1.0f)
        e = d.value + ease.coefficient.load() * (fillAmount - d.value);
    // Only the clamped number is stored, so a NaN value paints as empty and cannot linger in
    // fillAmount.
    const float a = std::isnan (e) ? 0.0f : std::clamp (e, 0.0f, 1.0f);
    fillAmount = a;

    const uint32_t accent = recordColour (*spec, d.theme);
    const KVLTextLine* text = d.textData != nullptr ? &d.textData->main : nullptr;
    const auto drawText = [&] (const SkRect& r)
    {
        if (text != nullptr)
            text->draw (canvas, { r.fLeft, r.fTop }, { r.width(), r.height() }, 1.0f);
    };
    SkPaint paint;
    paint.setAntiAlias (true);

    if (spec->controlStyle == 11)
    {
        paint.setColor (SkColorSetA (accent, 0xD9));
        canvas->drawRect (SkRect::MakeLTRB (bx, by + bh / 2.0f + 4.0f, bx + a * bw, by + bh / 2.0f + 10.0f), paint);
        drawText (SkRect::MakeXYWH (bx, by + bh / 2.0f - 16.0f, bw, 12.0f));
        return;
    }

    const SkRect box = SkRect::MakeXYWH (bx, by, bw, bh);
    const int saved = canvas->save();
    canvas->clipRRect (SkRRect::MakeRectXY (box, spec->cornerRadius, spec->cornerRadius), SkClipOp::kIntersect, true);
    if (spec->controlStyle == 9)
    {
        drawText (SkRect::MakeXYWH (bx + 2.0f, by, bw - 4.0f, bh));
        canvas->restoreToCount (saved);
        return;
    }

    const float q = markerRadius (a);
    const SkRect placed = text != nullptr ? placedTextBounds (*text, box) : SkRect::MakeEmpty();
    SkPath marker;
    float clearY; // clear margin above and below the text
    paint.setColor (SkColorSetA (accent, 0x26));
    if (vertical)
    {
        // A fraction of 0.25 in a box 100 high puts the fill's edge 75 below the top.
        const float top = by + bh * (1.0f - a);
        canvas->drawRect (SkRect::MakeLTRB (bx, top, bx + bw, by + bh), paint);
        // Line and dot share one path so that the translucent colour covers their overlap once;
        // separate draws would darken it.
        marker.addRect (SkRect::MakeLTRB (bx, top - 0.5f, bx + bw, top + 0.5f));
        marker.addCircle (bx + bw / 2.0f, top, q);
        clearY = 3.0f;
    }
    else
    {
        const float x = bx + a * bw;
        canvas->drawRect (SkRect::MakeLTRB (bx, by, x, by + bh), paint);
        marker.addRect (SkRect::MakeLTRB (x - 0.5f, by, x + 0.5f, by + bh));
        marker.addCircle (x, by + bh / 2.0f, q);
        clearY = 2.0f;
    }
    // This inner save confines the cut-out to the marker. Without the matching restore the text
    // would be clipped away as well.
    canvas->save();
    if (text != nullptr && text->visible)
        canvas->clipRRect (SkRRect::MakeRectXY (SkRect::MakeLTRB (placed.fLeft - 4.0f, placed.fTop - clearY, placed.fRight + 4.0f,
                                                                  placed.fBottom + clearY),
                                                2.0f, 2.0f),
                           SkClipOp::kDifference, true);
    paint.setColor (SkColorSetA (accent, vertical ? 0xB2 : 0xCC));
    canvas->drawPath (marker, paint);
    canvas->restore();
    drawText (box);
    canvas->restoreToCount (saved);
}
} // namespace juce
