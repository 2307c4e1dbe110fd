// Level meter ballistics and colours, the modulation indicator's band, the sidebar's dot
// trail and the product sketch's layers, curves and indicators, checked against the
// formulas they implement.

#include "SketchTestSupport.h"

#include "ui/sketch/DVN7416KVLSketch.h"
#include "ui/sketch/DVNSketchColour.h"

#include "product/DVNParamValues.h"

#include <cmath>

using namespace sketchtest;
using Block = SharedMeterTypes::DVNAudioBufferMeter<double>;

namespace
{
// A silent block but for one negative sample at index 3 of the last channel. A meter that reads
// just the first channel, or forgets to take the magnitude, would miss the peak. With no channels,
// or with three samples or fewer, the block stays silent.
Block blockWithPeak (double peak, unsigned channels = 2, unsigned samples = 64)
{
    Block b;
    b.buffer = DVNAudioBuffer<double> (channels, samples);
    b.numSamples = samples;
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < samples; ++i)
            b.buffer[c][i] = 0.0;
    if (channels > 0 && samples > 3)
        b.buffer[channels - 1][3] = -peak; // the largest magnitude, on the last channel
    return b;
}
// One frame at 60 Hz. The decay factors expected below are exp(-rate * kDt): exp(-10/6) is a rate
// of 100 per second, exp(-1/15) a rate of 4.
constexpr float kDt = 1.0f / 60.0f;
} // namespace

TEST (LevelMeter, ReceivesThePeakInDecibelsClampedToTheRange)
{
    DVNLevelMeter meter (5, DVNLevelMeter::kPresetMonochrome); // Input Gain: -24 ... 12
    EXPECT_EQ (meter.rangeMin, -24.0f);
    EXPECT_EQ (meter.rangeMax, 12.0f);
    // The return value is the block's sample count, not a level.
    EXPECT_EQ (meter.receiveMeterData (blockWithPeak (0.5)), 64u);
    EXPECT_NEAR (meter.targetLevel, 20.0 * std::log10 (0.5), 1e-4);
    meter.receiveMeterData (blockWithPeak (0.0)); // silence: -inf clamps to the bottom
    EXPECT_EQ (meter.targetLevel, -24.0f);
    // A peak of 100 is +40 dB, well past the top of the range, so the target stops at 12.
    meter.receiveMeterData (blockWithPeak (100.0));
    EXPECT_EQ (meter.targetLevel, 12.0f);
    // A payload of another type is refused with an exception instead of being read as an audio
    // block.
    SharedMeterTypes::DataPoint<float> wrong;
    EXPECT_THROW (meter.receiveMeterData (wrong), std::bad_cast);
}

// The smoothing carries a share of the old level into the next one, so a single NaN that reached
// level would stay there for good. The test therefore checks the target, the smoothed level, and
// that a later normal block still brings the meter to 0 dB.
TEST (LevelMeter, ABlockWithNaNLeavesTheMeterWorking)
{
    DVNLevelMeter meter (5, DVNLevelMeter::kPresetMonochrome);
    meter.receiveMeterData (blockWithPeak (0.5));
    auto bad = blockWithPeak (0.0);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 64; ++i)
            bad.buffer[c][i] = std::nan ("");
    meter.receiveMeterData (bad);
    EXPECT_TRUE (std::isfinite (meter.targetLevel));
    meter.advanceFrame (kDt);
    EXPECT_TRUE (std::isfinite (meter.level));
    meter.receiveMeterData (blockWithPeak (1.0));
    for (int i = 0; i < 20; ++i)
        meter.advanceFrame (kDt);
    EXPECT_NEAR (meter.level, 0.0f, 1e-3);
}

// Traces the ballistics frame by frame. The attack factor is about 0.189, so the first frame goes
// from -24 to about -4.53 dB, which displays as (-4.53 + 24) / 36 = 0.54. A 0 dB peak also starts
// the clip amount, which rises at the same rate to about 0.81.
TEST (LevelMeter, AttackReleaseAndClipFollowTheirTimeConstants)
{
    DVNLevelMeter meter (5, DVNLevelMeter::kPresetMonochrome);
    meter.receiveMeterData (blockWithPeak (1.0)); // 0 dB
    meter.advanceFrame (kDt);
    const float attack = std::exp (-10.0f / 6.0f);
    EXPECT_NEAR (meter.level, 0.0f + (-24.0f - 0.0f) * attack, 1e-4);
    EXPECT_NEAR (meter.clipAmount, 1.0f - attack, 1e-5);
    EXPECT_NEAR (meter.displayValue, (meter.level + 24.0f) / 36.0f, 1e-6);
    // A level that moved must ask for a redraw of its layer.
    EXPECT_GE (meter.drawLayers[0].redrawState, 1);
    // Ten more frames shrink the remaining distance by exp(-100/6), so the level is at 0 dB within
    // the tolerance.
    for (int i = 0; i < 10; ++i)
        meter.advanceFrame (kDt);
    EXPECT_NEAR (meter.level, 0.0f, 1e-3);
    EXPECT_GT (meter.clipAmount, 0.99f);

    // Falling: release and a clip fade of about a second.
    meter.receiveMeterData (blockWithPeak (0.0));
    // Both values are taken before the frame, since each expectation is one decay step from them:
    // the level falls from about 0 to -1.55 dB, while the clip amount keeps about 98 percent.
    const float before = meter.level, clipBefore = meter.clipAmount;
    meter.advanceFrame (kDt);
    EXPECT_NEAR (meter.level, -24.0f + (before + 24.0f) * std::exp (-1.0f / 15.0f), 1e-4);
    EXPECT_NEAR (meter.clipAmount, clipBefore * std::exp (-kDt), 1e-6);
}

TEST (LevelMeter, ColourMovesToTheClipColourAndDarkThemeUsesItsOwn)
{
    DVNLevelMeter meter (5, DVNLevelMeter::kPresetMonochrome);
    meter.advanceFrame (kDt);
    auto c = meter.currentColour();
    EXPECT_NEAR (c.fR, 0.0f, 1e-5);
    EXPECT_NEAR (c.fA, 0.5f, 1e-5);
    meter.dark = true;
    c = meter.currentColour();
    EXPECT_NEAR (c.fR, 1.0f, 1e-5);
    meter.dark = false;
    meter.receiveMeterData (blockWithPeak (2.0));
    for (int i = 0; i < 30; ++i)
        meter.advanceFrame (kDt);
    c = meter.currentColour();
    EXPECT_GT (c.fR, 0.95f);
    EXPECT_LT (c.fG, 0.05f);
}

// A reset moves the level to the end its bar grows from: the bottom of the range for the default
// direction, the top for direction 1. The target has to move too, or the next frame would start
// sliding back to the old one.
TEST (LevelMeter, ResetRestsAtTheStartOfItsDirection)
{
    DVNLevelMeter meter (6, DVNLevelMeter::kPresetMonochrome);
    meter.targetLevel = meter.level = 3.0f;
    meter.reset();
    EXPECT_EQ (meter.level, -24.0f);
    meter.direction = 1;
    meter.reset();
    EXPECT_EQ (meter.level, 12.0f);
    EXPECT_EQ (meter.targetLevel, 12.0f);
}

TEST (LevelMeter, FadingOutHidesTheDrawLayerOnceTransparent)
{
    DVNLevelMeter meter (3, DVNLevelMeter::kPresetRecord);
    EXPECT_FALSE (meter.clipIndicator);
    meter.targetOpacity = 0.0f;
    int frames = 0;
    while (meter.opacity != 0.0f && frames < 200)
    {
        meter.advanceFrame (kDt);
        ++frames;
        // The layer has to hide in the very frame that makes it transparent, neither earlier nor
        // later.
        EXPECT_EQ (meter.drawLayers[0].hidden, meter.opacity == 0.0f);
    }
    EXPECT_EQ (meter.opacity, 0.0f);
    EXPECT_TRUE (meter.drawLayers[0].hidden);
    EXPECT_NEAR (frames, int (std::ceil (std::log (0.01) / (-4.0 / 60.0))), 2);
}

// With ballistics off, one frame takes the level straight to its target. -6 dB in a range of -24
// to 12 gives (-6 + 24) / 36 = 0.5, so the top of the bar lies in the middle of the value area.
TEST (LevelMeter, BarHeightFollowsTheDisplayValue)
{
    DVNLevelMeter meter (6, DVNLevelMeter::kPresetMonochrome);
    meter.ballistics = false;
    meter.receiveMeterData (blockWithPeak (std::pow (10.0, -6.0 / 20.0))); // -6 dB: half way up
    meter.advanceFrame (kDt);
    EXPECT_NEAR (meter.displayValue, 0.5f, 1e-4);
    RasterTarget target (meter);
    meter.draw (target.canvas(), false);
    const auto& p = kParamSpecs[15];
    // The raster target covers just the meter's own element, so positions in the parameter table
    // are made relative to the element's bounds.
    const auto& R = meter.elementRecord.bounds;
    // Style 11 controls have the bar at the value area's left edge, others centre it.
    const float x0 = p.bounds.getX() - R.getX() + p.valueArea.getX();
    const float x = p.controlStyle == 11 ? x0 + meter.barWidth * 0.5f : x0 + p.valueArea.getWidth() * 0.5f;
    const float valueTop = p.bounds.getY() - R.getY() + p.valueArea.getY();
    const float valueBottom = valueTop + p.valueArea.getHeight();
    // Rows count downwards, so the filled half has the larger y. The samples lie three pixels to
    // either side of the edge, clear of its antialiasing.
    const float mid = (valueTop + valueBottom) * 0.5f;
    EXPECT_NE (target.pixel (int (x), int (mid + 3)), 0u);   // inside the bar
    EXPECT_EQ (target.pixel (int (x), int (mid - 3)), 0u);   // above it
    EXPECT_NE (target.pixel (int (x), int (valueBottom - 2)), 0u);
}

// The band reaches from baseValue - amount to baseValue + amount, here 0.25 to 0.75, and the line
// marks randomValue at 0.6. The probes at 0.8 and 0.2 fall outside the band, 0.4 falls inside it
// but away from the line, and 0.6 falls on the line.
TEST (ModIndicator, BandAndLineSitWhereTheValuesSay)
{
    DVNModIndicator indicator (1); // Random Amount over Amount (vertical)
    const auto& p = kParamSpecs[6];
    ASSERT_FALSE (p.horizontal);
    indicator.active = true;
    indicator.baseValue = 0.5f;
    indicator.amount = 0.25f;
    indicator.randomValue = 0.6f;
    RasterTarget target (indicator);
    indicator.draw (target.canvas(), false);
    const auto& V = p.valueArea;
    // Larger values lie higher up while y grows downwards, hence 1 - v.
    const auto y = [&V] (float v) { return V.getY() + V.getHeight() * (1.0f - v); };
    const int cx = int (V.getCentreX());
    EXPECT_EQ (target.pixel (cx, int (y (0.8f))) >> 24, 0u);        // above the span
    EXPECT_EQ (target.pixel (cx, int (y (0.2f)) + 1) >> 24, 0u);    // below it
    // Shifting a pixel right by 24 leaves its alpha, which tells the faint band from the strong
    // line whatever their colours.
    const uint32_t inBand = target.pixel (cx, int (y (0.4f)));
    EXPECT_GT (inBand >> 24, 0u);
    const uint32_t onLine = target.pixel (cx, int (y (0.6f)));
    EXPECT_GT (onLine >> 24, inBand >> 24); // the line is much stronger than the band
    EXPECT_GT (onLine >> 24, 120u);
}

// The span 0.9 +/- 0.5 would run from 0.4 to 1.4 and has to stop at 1, the right edge of the value
// area.
TEST (ModIndicator, SpanIsClippedAndInactiveOrTransparentIndicatorsDrawNothing)
{
    DVNModIndicator indicator (0); // Random Speed over Speed (horizontal)
    const auto& p = kParamSpecs[2];
    ASSERT_TRUE (p.horizontal);
    RasterTarget target (indicator);
    indicator.baseValue = 0.9f;
    indicator.amount = 0.5f;
    indicator.randomValue = 0.9f;
    indicator.draw (target.canvas(), false); // inactive
    // 0.9 is where the line would be, the strongest pixel an active indicator draws, so an empty
    // pixel here means that nothing was drawn.
    EXPECT_EQ (target.pixel (int (p.valueArea.getX() + p.valueArea.getWidth() * 0.9f), 30), 0u);

    indicator.active = true;
    // The fields are written directly, so the test marks the indicator dirty itself.
    indicator.dirty = true;
    target.canvas()->clear (SK_ColorTRANSPARENT);
    indicator.draw (target.canvas(), false);
    const auto& V = p.valueArea;
    EXPECT_GT (target.pixel (int (V.getX() + V.getWidth() * 0.5f), 30) >> 24, 0u);
    EXPECT_EQ (target.pixel (int (V.getX() + V.getWidth() * 0.35f), 30) >> 24, 0u); // lo = 0.4
    const int pastEnd = int (V.getRight()) + 2;
    // The element may end before the probe; the check is made only where the column exists.
    if (pastEnd < int (indicator.elementRecord.bounds.getWidth()))
    {
        EXPECT_EQ (target.pixel (pastEnd, 30) >> 24, 0u); // hi clipped to 1
    }

    indicator.drawLayers[0].redrawState = 0;
    // Opacity and its target are both 0, so there is no fade left to run and a frame must not ask
    // for a redraw.
    indicator.targetOpacity = indicator.opacity = 0.0f;
    indicator.advanceFrame (kDt);
    EXPECT_EQ (indicator.drawLayers[0].redrawState, 0);
    indicator.baseValue = indicator.randomValue = 0.3f;
    indicator.amount = 0.0f; // no span: nothing fails
    indicator.dirty = true;
    indicator.draw (target.canvas(), false);
}

// The 54 curve points are spread over a width of 54, so neighbours are 54/53 = 1.019 apart. The
// trail's alpha falls as 0.005 to the power i/60, from 1 at the head to about 0.0055 at dot 59.
TEST (Sidebar, ColoursAndTheDotTrail)
{
    DVN7416SidebarSketch bar (4);
    EXPECT_EQ (bar.pointCount, 54u);
    EXPECT_NEAR (bar.deepColour.fR * 255.0f, 177.5f, 0.6f);
    EXPECT_NEAR (bar.midColour.fG * 255.0f, 121.8f, 0.6f);
    EXPECT_NEAR (bar.paleColour.fB * 255.0f, 212.5f, 0.6f);
    EXPECT_EQ (bar.xs[0], 0.0f);
    EXPECT_NEAR (bar.xs[53], 54.0f, 1e-4);
    auto& ph = *bar.phasor;
    EXPECT_EQ (ph.dotAlpha[0], 1.0f);
    EXPECT_NEAR (ph.dotAlpha[59], std::pow (0.005, 59.0 / 60.0), 1e-4);
    EXPECT_EQ (ph.dotRadius[59], 2.0f);

    // On a flat curve the distance along the curve equals the distance in x, so the step back can
    // be checked on x alone.
    for (unsigned i = 0; i < 54; ++i)
        bar.leftCurve[i] = 27.0f;
    const float* xs = bar.xs.data();
    const float* ys = bar.leftCurve.data();
    // Phase 0 to 1 maps onto 53 segments: 0.9999 lies at about 52.995, inside the last segment,
    // whereas exactly 1 is held to the start of that segment.
    EXPECT_EQ (ph.pointAt (xs, ys, ph.headPosition (0.0f)).fX, xs[0]);
    EXPECT_EQ (ph.pointAt (xs, ys, ph.headPosition (1.0f)).fX, xs[52]); // clamped to the last segment
    EXPECT_LT (ph.pointAt (xs, ys, ph.headPosition (0.9999f)).fX, xs[53]);
    EXPECT_GT (ph.pointAt (xs, ys, ph.headPosition (0.9999f)).fX, xs[52]);
    // Half a pixel back from the head at the start wraps to the end of the curve.
    const float back = ph.stepBack (xs, ys, 0.0f);
    // Half a pixel is about 0.49 of a segment, so stepping back from 0 lands near position 52.51,
    // at x = 53.5.
    EXPECT_GT (back, 52.0f);
    EXPECT_NEAR (ph.pointAt (xs, ys, back).fX, xs[53] - 0.5f, 1e-3);

    SharedMeterTypes::DataPoint<float> point;
    point.value = 0.25f;
    bar.receivePhase (point);
    EXPECT_EQ (bar.phase, 0.25f);
    SharedMeterTypes::DataArray<float> wrong;
    EXPECT_THROW (bar.receivePhase (wrong), std::bad_cast);
}

// ---------------------------------------------------------------------------

namespace
{
// Runs the whole sketch without a GL context or a hub. A test sets parameters in plain units,
// calls settle and then reads the curves, layers and indicators; with no hub to deliver anything,
// it passes meter payloads in by hand.
struct ProductSketch : ::testing::Test
{
    ProductSketch()
    {
        // Parameters a test leaves alone rest at normalised 0, the bottom of their range, which
        // need not be plain 0.
        for (int i = 0; i < kSketchParameterCount; ++i)
            values[size_t (i)] = KVLSketchValuePair::pack (0.0f, 0.0f);
    }
    void set (int index, float plain)
    {
        const float n = paramValueTo0to1 (unsigned (index), plain);
        // Replaces the first half of the packed pair and keeps the current half. The load and the
        // store are separate steps, which works because one thread does all the writing.
        values[size_t (index)] = KVLSketchValuePair::pack (n, KVLSketchValuePair::unpack (values[size_t (index)].load()).current);
        // Without this flag the next settle would tell the sketch that nothing changed.
        changed = true;
    }
    // One frame's parameter work without GL: values, smoothing to the end, update.
    void settle()
    {
        // The new values go in once with the changed flag. Each later round advances the smoothing
        // by a frame and passes false, so that only the animated values move on. The exact
        // comparisons in the tests need these rounds to bring the smoothing to rest.
        sketch.updateParameters (changed, values);
        changed = false;
        sketch.update (kDt);
        for (int i = 0; i < 8; ++i)
        {
            sketch.parameterAnimation.advanceFrame();
            sketch.updateParameters (false, values);
            sketch.update (kDt);
        }
    }
    KVLSketchParameterValues values;
    bool changed = false;
    DVN7416KVLSketch sketch { { 876, 398, false }, KVLSketchHostConfig {}, nullptr };
};
} // namespace

// The order of the layers vector is the drawing order, so a later layer covers an earlier one.
// Closing the advanced pane drops 5, 6, 7, 8 and 9 and leaves the others in their order.
TEST_F (ProductSketch, TenLayersInDrawingOrder)
{
    std::vector<int> ids;
    for (auto& l : sketch.layers)
        ids.push_back (l->id);
    EXPECT_EQ (ids, (std::vector<int> { 5, 6, 3, 4, 0, 1, 2, 7, 8, 9 }));
    for (auto& l : sketch.layers)
        EXPECT_FALSE (l->throttled);
    EXPECT_EQ (sketch.driveMeter->rangeMin, -60.0f);
    EXPECT_EQ (sketch.driveMeter->rangeMax, 0.0f);
    // The drive range of -60 to 0 dB maps linearly: (-30 + 60) / 60 = 0.5.
    EXPECT_EQ (DVN7416KVLSketch::driveLevelToPosition (-30.0f), 0.5f);
    EXPECT_NEAR (sketch.inputMeter->lowColour.fR, 186.0f / 255.0f, 1e-6);
    EXPECT_NEAR (sketch.inputMeter->darkClipColour.fG, 61.0f / 255.0f, 1e-6);

    sketch.advancedPaneOpen = false;
    std::vector<int> shown;
    for (auto& l : sketch.layers)
        if (sketch.isLayerShown (*l))
            shown.push_back (l->id);
    EXPECT_EQ (shown, (std::vector<int> { 3, 4, 0, 1, 2 }));
}

// With an amount of 0 the curve must be flat at 27, half of the height of 54, whatever the shape.
// The right curve is read from the sidebar, so handing the curve over is covered as well.
TEST_F (ProductSketch, NoAmountGivesFlatCurvesAtMidHeight)
{
    for (float shape : { 0.0f, 50.0f, 100.0f })
    {
        set (8, shape);
        set (6, 0.0f);
        set (18, 0.0f);
        set (17, 90.0f);
        settle();
        for (unsigned i = 0; i < 54; ++i)
        {
            ASSERT_NEAR (sketch.leftCurve[i], 27.0f, 1e-4) << shape << " " << i;
            ASSERT_NEAR (sketch.sidebar->rightCurve[i], 27.0f, 1e-4);
        }
    }
}

// The height of 54 stands for 2.6 units: a wave 2 units high with a margin of 0.3 above and below.
// The curve therefore runs from about 6.2 to 47.8, and the tolerance allows for 54 points that may
// miss the exact extremes.
TEST_F (ProductSketch, FullAmountAtHalfShapeSpansTheExpectedHeight)
{
    set (6, 100.0f);
    set (18, 0.0f);
    set (8, 50.0f);
    set (17, 90.0f);
    set (16, 90.0f);
    settle();
    float lo = 1e9f, hi = -1e9f;
    for (unsigned i = 0; i < 54; ++i)
    {
        lo = std::min (lo, sketch.leftCurve[i]);
        hi = std::max (hi, sketch.leftCurve[i]);
    }
    EXPECT_NEAR (lo, 0.3f * 54.0f / 2.6f, 0.3f);
    EXPECT_NEAR (hi, 2.3f * 54.0f / 2.6f, 0.3f);
    // Stereo Phase 90: the right curve is the left one a quarter cycle later.
    bool differs = false;
    for (unsigned i = 0; i < 54; ++i)
        differs = differs || std::fabs (sketch.rightCurve[i] - sketch.leftCurve[i]) > 0.5f;
    EXPECT_TRUE (differs);
    // The curve the sidebar got is the one computed.
    EXPECT_EQ (std::memcmp (sketch.sidebar->leftCurve.data(), sketch.leftCurve.data(), 54 * sizeof (float)), 0);
}

TEST_F (ProductSketch, StereoPhaseZeroCopiesTheLeftCurveAndPinsTheEnds)
{
    set (6, 100.0f);
    set (18, 50.0f);
    set (8, 100.0f); // squares would otherwise not start at mid-height
    set (16, 0.0f);
    set (17, 0.0f);
    settle();
    // Compared byte by byte, because the right curve has to be a copy and not merely close to the
    // left one.
    EXPECT_EQ (std::memcmp (sketch.rightCurve.data(), sketch.leftCurve.data(), 54 * sizeof (float)), 0);
    // Both ends sit at exactly mid-height, even with a shape and phase that would start the wave
    // elsewhere.
    EXPECT_EQ (sketch.leftCurve[0], 27.0f);
    EXPECT_EQ (sketch.leftCurve[53], 27.0f);
}

// Random values arrive without ids: the first belongs to the first entry of activeIndicators, the
// second to the next. The same payload therefore reaches different indicators as the mode changes
// the list.
TEST_F (ProductSketch, RandomModeDrivesTheIndicatorsInDeliveryOrder)
{
    set (21, 1.0f); // Speed
    set (23, 100.0f);
    set (2, 10.0f);
    settle();
    EXPECT_EQ (sketch.activeIndicators, (std::vector<int> { 0 }));
    EXPECT_TRUE (sketch.indicators.at (0)->active);
    EXPECT_NEAR (sketch.indicators.at (0)->amount, 0.5f, 1e-6);
    EXPECT_NEAR (sketch.indicators.at (0)->baseValue, (10.0f - 0.1f) / 19.9f, 1e-5);
    // Until a random value is delivered, the line rests on the base value.
    EXPECT_NEAR (sketch.indicators.at (0)->randomValue, sketch.indicators.at (0)->baseValue, 1e-5);

    SharedMeterTypes::DataArray<float> values;
    // Two values for one active indicator: the first is used and the second has no taker.
    values.values = { 0.7f, 0.2f };
    values.numValues = 2;
    sketch.receiveRandomValues (values);
    EXPECT_EQ (sketch.indicators.at (0)->randomValue, 0.7f);

    set (21, 6.0f); // Amount + Speed
    settle();
    // In this mode indicator 1 comes first, so it takes 0.7 and indicator 0 takes 0.2.
    EXPECT_EQ (sketch.activeIndicators, (std::vector<int> { 1, 0 }));
    sketch.receiveRandomValues (values);
    EXPECT_EQ (sketch.indicators.at (1)->randomValue, 0.7f);
    EXPECT_EQ (sketch.indicators.at (0)->randomValue, 0.2f);

    set (21, 0.0f); // Off
    settle();
    EXPECT_TRUE (sketch.activeIndicators.empty());
    for (auto& [id, indicator] : sketch.indicators)
        EXPECT_FALSE (indicator->active) << id;
    sketch.receiveRandomValues (values); // changes nothing
    // The payload's type is checked even while no indicator is active.
    SharedMeterTypes::DataPoint<float> wrong;
    EXPECT_THROW (sketch.receiveRandomValues (wrong), std::bad_cast);
}

TEST_F (ProductSketch, MasterOffDimsTheSidebar)
{
    // The outer key is the layer id, here the sidebar's 4, and the inner key is the parameter that
    // switches the layer off.
    sketch.setLayersDisabled ({ { 4, { { 0, true } } } });
    EXPECT_TRUE (sketch.sidebar->dimmed);
    sketch.setLayersDisabled ({ { 4, { { 0, false } } } });
    EXPECT_FALSE (sketch.sidebar->dimmed);
    // The product table has to agree with this: parameter 0 at exactly 0 names layer 4 as the one
    // it disables.
    const auto& master = kParamSpecs[0];
    ASSERT_EQ (master.disablesLayers.count (0.0f), 1u);
    EXPECT_EQ (master.disablesLayers.at (0.0f), (std::vector<int32_t> { 4 }));
}
