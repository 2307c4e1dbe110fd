/*
 * Strokes two curves over one shared set of x positions and lays a shrinking, fading trail of dots
 * on each. The constructor fixes the point count from the layer's width, builds the x ramp and
 * derives three shades of the record's colour. receivePhase only stores a phase; the next
 * drawCurves hands it to the phasor, which turns it into a fractional point index and steps
 * backwards from there dot by dot.
 */
#include "ui/sketch/DVN7416SidebarSketch.h"

#include "ui/sketch/DVNSketchColour.h"

#include "platform/accelerate/Accelerate.h"
#include "platform/skia/SkPath.h"

#include <cmath>

DVNCurvePhasor::DVNCurvePhasor (uint32_t points, float width, float height)
    : pointCount (points), size { width, height }, lastIndex (int32_t (points))
{
    float alpha = 1.0f;
    for (int k = 0; k < kDots; ++k)
    {
        dotAlpha[size_t (k)] = alpha; // 0.005^(k/60)
        alpha *= 0.9154813f;
        // From 4 at the head (k = 0) down to 2 at the last dot (k = 59).
        dotRadius[size_t (k)] = 4.0f - 2.0f * float (k) / 59.0f;
    }
}

int DVNCurvePhasor::segmentOf (float d) const
{
    const int j = int (std::floor (d));
    // The upper limit is lastIndex - 2 because callers read point j + 1: of 200 points, the last
    // segment joins 198 and 199. Needs at least two points; draw returns before its dots
    // otherwise.
    return std::min (std::max (j, firstIndex), lastIndex - 2);
}

float DVNCurvePhasor::segmentLength (const float* xs, const float* ys, int j) const
{
    return std::hypot (xs[j + 1] - xs[j], ys[j + 1] - ys[j]);
}

float DVNCurvePhasor::headPosition (float phase) const
{
    return phase * float (lastIndex - firstIndex - 1) + float (firstIndex);
}

SkPoint DVNCurvePhasor::pointAt (const float* xs, const float* ys, float d) const
{
    const int j = segmentOf (d);
    const float t = d - std::trunc (d);
    return { xs[j] + (xs[j + 1] - xs[j]) * t, ys[j] + (ys[j + 1] - ys[j]) * t };
}

// Steps by distance rather than by index, so the dots stay evenly spaced where the curve is steep.
// With segments of length 1 and a spacing of 0.5, d = 3.2 has only 0.2 behind it in its segment,
// takes the other 0.3 from segment 2 and returns 2.7.
float DVNCurvePhasor::stepBack (const float* xs, const float* ys, float d) const
{
    int j = segmentOf (d);
    const float t = d - std::trunc (d);
    const float L = segmentLength (xs, ys, j);
    float u = t * L;
    if (dotSpacing <= u)
        return (u - dotSpacing) / L + float (j);
    // Walk back over the previous segments, wrapping from the first to the last one.
    const int segments = lastIndex - 1 - firstIndex;
    // Visits each segment at most once, so a curve of almost no length still ends the loop.
    for (int step = 0; step < segments; ++step)
    {
        j = j - 1 < firstIndex ? lastIndex - 2 : j - 1;
        const float w = segmentLength (xs, ys, j);
        if (u + w >= dotSpacing)
            return w > 0.0f ? (w - (dotSpacing - u)) / w + float (j) : float (j);
        u += w;
    }
    return float (j); // a curve shorter than one spacing
}

void DVNCurvePhasor::draw (SkCanvas* canvas, const float* xs, const float* ys, float phase)
{
    if (pointCount == 0)
        return;
    SkPath path;
    path.moveTo (xs[0], ys[0]);
    for (uint32_t i = 1; i < pointCount; ++i)
        path.lineTo (xs[i], ys[i]);
    SkPaint line;
    line.setAntiAlias (true);
    line.setStyle (SkPaint::kStroke_Style);
    line.setColor4f (lineColour, nullptr);
    line.setStrokeWidth (strokeWidth);
    line.setStrokeJoin (SkPaint::kRound_Join);
    canvas->drawPath (path, line);

    if (lastIndex - firstIndex < 2)
        return;
    SkPaint dot;
    dot.setAntiAlias (true);
    dot.setStyle (SkPaint::kFill_Style);
    dot.setColor4f (dotColour, nullptr);
    float d = headPosition (phase);
    for (int k = 0; k < kDots; ++k)
    {
        // Replaces the alpha that came with dotColour.
        dot.setAlphaf (dotAlpha[size_t (k)]);
        const SkPoint at = pointAt (xs, ys, d);
        canvas->drawCircle (at.fX, at.fY, dotRadius[size_t (k)], dot);
        d = stepBack (xs, ys, d);
    }
}

// ---------------------------------------------------------------------------

DVN7416SidebarSketch::DVN7416SidebarSketch (int meterId) : DVNSketch (meterId, false)
{
    pointCount = uint32_t (elementRecord.bounds.getWidth());
    xs = DVNArray<float> (pointCount, true);
    leftCurve = DVNArray<float> (pointCount, true);
    rightCurve = DVNArray<float> (pointCount, true);
    phasor = std::make_shared<DVNCurvePhasor> (pointCount, elementRecord.bounds.getWidth(), elementRecord.bounds.getHeight());
    if (pointCount > 1)
    {
        // The step is a little over 1 so that the last point lands on the full width: with 200
        // points it is 200/199, which puts point 199 at x = 200. A single point would divide by
        // zero.
        const float start = 0.0f, step = float (pointCount) / float (pointCount - 1);
        vDSP_vramp (&start, &step, xs.data(), 1, pointCount);
    }
    const auto& c = elementRecord.lightThemeColour;
    auto hsl = DVNSketchColour::toHSL (c.red, c.green, c.blue);
    hsl.l = 0.4f;
    deepColour = DVNSketchColour::fromHSL (hsl);
    hsl.l = 0.7f;
    midColour = DVNSketchColour::fromHSL (hsl);
    hsl.l = 0.9f;
    paleColour = DVNSketchColour::fromHSL (hsl);
    defineSkiaDrawLayer (0, [this] (SkCanvas* canvas) { drawCurves (canvas); });
    defineSkiaDrawLayerAnimatesContinuously (0);
}

DVN7416SidebarSketch::~DVN7416SidebarSketch() = default;

void DVN7416SidebarSketch::receivePhase (const MeterData& data)
{
    phase = dynamic_cast<const SharedMeterTypes::DataPoint<float>&> (data).value;
}

void DVN7416SidebarSketch::drawCurves (SkCanvas* canvas)
{
    phasor->strokeWidth = 3.0f;
    phasor->lineColour = deepColour;
    phasor->dotColour = midColour;
    // Both curves share one phasor, so its colours are set again before each draw; the left curve
    // comes second and lies on top.
    phasor->draw (canvas, xs.data(), rightCurve.data(), phase);
    phasor->lineColour = midColour;
    phasor->dotColour = paleColour;
    phasor->draw (canvas, xs.data(), leftCurve.data(), phase);
}
