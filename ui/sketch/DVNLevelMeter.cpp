/*
 * Turns audio blocks into a bar or arc whose length and colour follow the peak level.
 * receiveMeterData writes targetLevel, advanceFrame moves level and clipAmount accordingly and
 * derives displayValue, and drawMeter and currentColour read the results. A new block therefore
 * shows only after the next advanceFrame. isMoving compares target and shown state to tell whether
 * further frames would change the picture.
 */
#include "ui/sketch/DVNLevelMeter.h"

#include "product/DVNParamValues.h"
#include "ui/sketch/DVNSketchColour.h"

#include "platform/accelerate/Accelerate.h"
#include "platform/skia/SkPath.h"

#include <algorithm>
#include <cmath>

namespace
{
SkColor4f rgba (const KVLColourRGB& c, float a) { return { c.red, c.green, c.blue, a }; }

SkColor4f withLightness (const KVLColourRGB& c, float (*rule) (float))
{
    auto hsl = DVNSketchColour::toHSL (c.red, c.green, c.blue);
    hsl.l = rule (hsl.l);
    return DVNSketchColour::fromHSL (hsl);
}
} // namespace

DVNLevelMeter::DVNLevelMeter (int meterId, int preset) : DVNSketch (meterId, false)
{
    if (elementRecord.hasParameter)
    {
        const auto& p = kParamSpecs.at (size_t (elementRecord.parameter));
        rangeMin = p.minValue;
        rangeMax = p.maxValue;
    }
    clipIndicator = preset != kPresetRecord;
    targetLevel = level = rangeMin;

    const SkColor4f black { 0, 0, 0, 0.5f }, white { 1, 1, 1, 0.5f };
    switch (preset)
    {
        case kPresetMonochrome:
            lowColour = highColour = black;
            clipColour = { 1, 0, 0, 0.5f };
            darkLowColour = darkHighColour = white;
            darkClipColour = { 1, 0.5f, 0.5f, 0.6f };
            break;
        case kPresetParameter:
        {
            const auto& p = kParamSpecs.at (size_t (elementRecord.parameter));
            // The light theme halves the lightness and caps it at 0.3 (0.8 gives 0.3, 0.4 gives
            // 0.2); the dark theme raises it to at least 0.3.
            auto light = withLightness (p.lightThemeColour, [] (float l) { return std::min (0.3f, l * 0.5f); });
            auto dark = withLightness (p.darkThemeColour, [] (float l) { return std::max (0.3f, l); });
            light.fA = dark.fA = 0.5f;
            lowColour = highColour = light;
            clipColour = { 1, 0, 0, 0.5f };
            darkLowColour = darkHighColour = dark;
            darkClipColour = { 1, 0.5f, 0.5f, 0.6f };
            break;
        }
        case kPresetRecord:
            lowColour = { 0.411765f, 0.411765f, 0.411765f, 0.25f };
            highColour = clipColour = rgba (elementRecord.lightThemeColour, 0.5f);
            darkLowColour = { 1, 1, 1, 0.2f };
            darkHighColour = darkClipColour = rgba (elementRecord.darkThemeColour, 0.75f);
            break;
        default:
            break;
    }
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) { drawMeter (c); });
}

unsigned DVNLevelMeter::receiveMeterData (const MeterData& data)
{
    const auto& block = dynamic_cast<const SharedMeterTypes::DVNAudioBufferMeter<double>&> (data);
    // The smaller of the stated count and the buffer's length, so the peak search stays inside
    // each channel.
    const unsigned n = std::min (block.numSamples, block.buffer.getNumSamples());
    double peak = 0.0;
    for (unsigned ch = 0; ch < block.buffer.getNumChannels(); ++ch)
    {
        double channelPeak = 0.0;
        if (n > 0)
            vDSP_maxmgvD (block.buffer.getChannel (ch), 1, &channelPeak, n);
        peak = std::max (peak, channelPeak);
    }
    // A block with NaN samples (a host's or a plug-in's fault upstream) carries no level:
    // the target stays, so one bad block cannot freeze the meter on NaN for good.
    if (std::isnan (peak))
        return n;
    float value = float (peak);
    // The factor is 20 / ln 10, making this 20 * log10 (peak): 0.5 gives about -6.02. Silence or
    // an empty block gives minus infinity, which the clamp below turns into rangeMin.
    if (decibels)
        value = float (std::log (peak) * 8.685889638065037);
    targetLevel = std::min (std::max (value, rangeMin), rangeMax);
    return n;
}

void DVNLevelMeter::advanceFrame (float dt)
{
    if (ballistics)
    {
        const bool rising = direction == 0 ? targetLevel > level : targetLevel < level;
        const float timeConstant = rising ? attackMs : releaseMs;
        // dt is in seconds, the time constants in milliseconds. The exponential keeps the speed
        // independent of the frame rate: in a 10 ms frame a 10 ms attack covers about 63 % of the
        // gap, a 250 ms release about 4 %. With a reversed direction, a falling target counts as
        // the attack.
        level = targetLevel + (level - targetLevel) * std::exp (-1000.0f / timeConstant * dt);
        // Tests the target, not the smoothed level, so a short peak shows before the bar has
        // caught up. It lights with a time constant of 10 ms and fades with one of a second. The
        // target is clamped, so rangeMax must be at least 0 for it to light.
        if (clipIndicator)
            clipAmount = targetLevel >= 0.0f ? 1.0f + (clipAmount - 1.0f) * std::exp (-100.0f * dt)
                                             : clipAmount * std::exp (-dt);
    }
    else
        level = targetLevel;

    displayValue = displayFor (level);

    if (opacity != targetOpacity)
    {
        const float candidate = targetOpacity + (opacity - targetOpacity) * std::exp (-4.0f * dt);
        // Snapping within 0.01 ends the fade, and gives a fade to 0 the exact zero that hides the
        // layers below.
        opacity = std::fabs (candidate - targetOpacity) >= 0.01f ? candidate : targetOpacity;
        for (auto& d : drawLayers)
            d.hidden = opacity == 0.0f;
        dirty = true;
    }
    if (! drawLayers.empty())
        drawLayers[0].redrawState = std::max (drawLayers[0].redrawState, 1);
}

float DVNLevelMeter::displayFor (float l) const
{
    float v = l;
    if (valueTransform)
        v = valueTransform (l);
    else if (elementRecord.hasParameter && ! rawDisplay)
        v = paramValueTo0to1 (unsigned (elementRecord.parameter), l);
    if (clampDisplay)
        v = std::min (std::max (v, 0.0f), 1.0f);
    return v;
}

bool DVNLevelMeter::isMoving() const
{
    if (opacity != targetOpacity)
        return true;
    if (! ballistics)
        return false;
    // A ten-thousandth of the bar is a twentieth of a pixel on the tallest bar at 200 %; the
    // clip colour's last 1/1024 is below one step of an 8-bit channel.
    if (std::fabs (displayFor (targetLevel) - displayValue) > 1.0e-4f)
        return true;
    const float clipGoal = targetLevel >= 0.0f ? 1.0f : 0.0f;
    return clipIndicator && std::fabs (clipAmount - clipGoal) > 1.0f / 1024.0f;
}

void DVNLevelMeter::reset()
{
    // The constructor starts at rangeMin, so an owner that reverses direction afterwards needs
    // this call to start at rangeMax. displayValue follows at the next advanceFrame.
    targetLevel = level = direction != 0 ? rangeMax : rangeMin;
}

SkColor4f DVNLevelMeter::currentColour() const
{
    // The filled fraction: reversed, a displayValue of 0.25 gives 0.75, so the colour nears hi as
    // the bar grows in either direction.
    const float t = direction != 0 ? 1.0f - displayValue : displayValue;
    const auto& lo = dark ? darkLowColour : lowColour;
    const auto& hi = dark ? darkHighColour : highColour;
    const auto& clip = dark ? darkClipColour : clipColour;
    SkColor4f c = DVNSketchColour::interpolate (DVNSketchColour::interpolate (lo, hi, t), clip, clipAmount);
    c.fA *= opacity;
    return c;
}

void DVNLevelMeter::drawMeter (SkCanvas* canvas)
{
    if (! elementRecord.hasParameter)
        return;
    const auto& p = kParamSpecs.at (size_t (elementRecord.parameter));
    const auto& R = elementRecord.bounds;
    const auto& V = p.valueArea;
    SkPaint paint;
    paint.setAntiAlias (capMode == 1 || style == 2);
    paint.setColor4f (currentColour(), nullptr);

    const float t = direction != 0 ? 1.0f - displayValue : displayValue;
    const float x0 = p.bounds.getX() - R.getX() + insetX + V.getX();
    // b is the gap from the layer's bottom to the value area's bottom: a layer 100 high with an
    // area 60 high whose top is at 15 gives 25. R.getHeight() - b - V.getHeight() gets that top
    // back.
    const float b = R.getHeight() - V.getHeight() - (p.bounds.getY() - R.getY() - insetY + V.getY());
    const float rounded = capMode == 1 ? barWidth : 0.0f;
    const float full = (style == 0 ? V.getHeight() : style == 1 ? V.getWidth() : 270.0f) + rounded;
    const float len = t * full;
    const float c = capMode == 1 ? barWidth * 0.5f : 0.0f;

    if (style == 2)
    {
        if (len > 0.0f)
        {
            paint.setStyle (SkPaint::kStroke_Style);
            paint.setStrokeWidth (3.0f);
            // The inset of 2 leaves room for the stroke, which reaches 1.5 beyond the oval.
            const SkRect oval = SkRect::MakeXYWH (x0 + 2.0f, R.getHeight() - b - V.getHeight() + 2.0f,
                                                  V.getWidth() - 4.0f, V.getHeight() - 4.0f);
            // Skia counts angles clockwise from three o'clock: the arc starts at the lower left
            // and a sweep of 270 ends at the lower right. Reversed, it runs back from there.
            canvas->drawArc (oval, direction == 0 ? 135.0f : 45.0f, direction == 0 ? len : -len, false, paint);
        }
        return;
    }

    const bool vertical = style == 0;
    // Leaves room for the rounded caps. With an area of 100 and a barWidth of 8, full is 108: t =
    // 0.5 gives 54 - 4 = 50, t = 1 is cut from 104 to 100, and t = 0 gives -4, which draws
    // nothing.
    float n = std::min (len - c, vertical ? V.getHeight() : V.getWidth());
    bool reverse = direction != 0;
    // Reached with a negative t, which needs clampDisplay off; the bar keeps its absolute length
    // and is anchored at the opposite end.
    if (n < 0.0f && capMode != 1)
    {
        n = -n;
        reverse = ! reverse;
    }
    if (n <= 0.0f)
        return;
    // Style 11 sets the bar against the area's left or top edge.
    const bool centred = p.controlStyle != 11;
    SkRect bar;
    if (vertical)
    {
        const float left = x0 + (centred ? (V.getWidth() - barWidth) * 0.5f : 0.0f);
        const float top = reverse ? R.getHeight() - b - V.getHeight() : R.getHeight() - n - b;
        bar = SkRect::MakeXYWH (left, top, barWidth, n);
    }
    else
    {
        const float valueTop = R.getHeight() - b - V.getHeight();
        const float top = valueTop + (centred ? (V.getHeight() - barWidth) * 0.5f : 0.0f);
        bar = SkRect::MakeXYWH (reverse ? x0 + V.getWidth() - n : x0, top, n, barWidth);
    }
    canvas->drawRect (bar, paint);
    if (capMode == 1)
    {
        // Rounded ends: half-discs of the bar's width closing both ends.
        const float r = barWidth * 0.5f;
        if (vertical)
        {
            canvas->drawCircle (bar.centerX(), bar.top(), r, paint);
            canvas->drawCircle (bar.centerX(), bar.bottom(), r, paint);
        }
        else
        {
            canvas->drawCircle (bar.left(), bar.centerY(), r, paint);
            canvas->drawCircle (bar.right(), bar.centerY(), r, paint);
        }
    }
}
