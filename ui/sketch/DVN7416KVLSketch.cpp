/*
 * Assembles a sketch from three level meters, a sidebar with a left and a right curve, and a set
 * of modulation indicators, and feeds them from parameters and meter messages. Meter data arrives
 * through receivers registered with the hub in the constructor, while update works from the
 * smoothed and latest parameter arrays. Each curve adds a slow wave and a faster flutter wave,
 * scaled to sidebar pixels. The left channel has to be computed before the right, which may simply
 * copy it. The random mode selects which indicators are active, and that same list decides where
 * incoming random values go.
 */
#include "ui/sketch/DVN7416KVLSketch.h"

#include "product/DVNParamValues.h"
#include "vector/DVNDispatch.h"
#include "vector/DVNSIMD.h"

#include "platform/accelerate/Accelerate.h"

#include <cmath>

namespace
{
// Indices into the parameter arrays (smoothedPlain, latestPlain, latestChanged), so they have to
// follow the parameter order.
constexpr int kAmount = 6, kShape = 8, kStereoPhase = 16, kPhaseOffset = 17, kFlutterAmount = 18, kRandomMode = 21,
              kRandomAmount = 23;
// Must contain every id indicatorsForRandomMode can return: the indicators are looked up with at,
// which throws for a missing one.
constexpr int kIndicatorIds[] = { 0, 1, 2, 7, 8, 9 };
} // namespace

DVN7416KVLSketch::DVN7416KVLSketch (const Settings& s, const KVLSketchHostConfig& config, MeterMessaging* hub)
    : KVLSketchAbstract (s)
{
    inputMeter = std::make_shared<DVNLevelMeter> (kInputMeter, DVNLevelMeter::kPresetMonochrome);
    outputMeter = std::make_shared<DVNLevelMeter> (kOutputMeter, DVNLevelMeter::kPresetMonochrome);
    driveMeter = std::make_shared<DVNLevelMeter> (kDriveMeter, DVNLevelMeter::kPresetRecord);
    sidebar = std::make_shared<DVN7416SidebarSketch> (kSidebarMeter);
    for (int id : kIndicatorIds)
        indicators[id] = std::make_shared<DVNModIndicator> (id);

    // All curve buffers take the sidebar's point count, since update copies whole curves into the
    // sidebar with that length.
    pointCount = sidebar->pointCount;
    for (auto* a : { &phaseRamp, &flutterRamp, &scratchA, &scratchB, &leftCurve, &rightCurve })
        *a = DVNArray<float> (pointCount, true);

    addLayer (inputMeter);
    addLayer (outputMeter);
    addLayer (driveMeter);
    addLayer (sidebar);
    for (auto& [id, indicator] : indicators)
        addLayer (indicator);

    const auto colourMeter = [] (DVNLevelMeter& meter) {
        const auto& p = kParamSpecs.at (size_t (meter.elementRecord.parameter));
        const auto rgba = [] (const KVLColourRGB& c) { return SkColor4f { c.red, c.green, c.blue, 0.5f }; };
        // Low and high share one half-transparent colour, so the bar does not change hue below the
        // clip range; only the clip colour comes from the meter's own element.
        meter.lowColour = meter.highColour = rgba (p.lightThemeColour);
        meter.clipColour = rgba (meter.elementRecord.lightThemeColour);
        meter.darkLowColour = meter.darkHighColour = rgba (p.darkThemeColour);
        meter.darkClipColour = rgba (meter.elementRecord.darkThemeColour);
    };
    colourMeter (*inputMeter);
    colourMeter (*outputMeter);
    driveMeter->rangeMin = -60.0f;
    driveMeter->rangeMax = 0.0f;
    // Level and target both start at the bottom of the range, so the meter opens empty instead of
    // moving there from another value.
    driveMeter->targetLevel = driveMeter->level = -60.0f;
    driveMeter->valueTransform = [] (float level) { return driveLevelToPosition (level); };

    if (hub != nullptr)
    {
        MeterPayloadShape block;
        block.kind = MeterPayloadShape::audioBuffer;
        // Clamped before the conversion, because a negative count such as -1 would become a huge
        // unsigned number.
        block.numChannels = unsigned (std::max (0, config.outputChannels));
        block.numSamples = unsigned (std::max (0, config.dspBlockSize));
        // Each receiver holds a shared pointer to its meter, which stays alive as long as the hub
        // keeps the callback. The random value receiver below captures this instead, so it checks
        // a weak token that expires with the sketch.
        for (auto& meter : { inputMeter, outputMeter, driveMeter })
            hub->registerReceiver (unsigned (meter->id), [meter] (const MeterData& d) { meter->receiveMeterData (d); }, block);
        MeterPayloadShape point;
        point.kind = MeterPayloadShape::dataPoint;
        hub->registerReceiver (kSidebarMeter, [bar = sidebar] (const MeterData& d) { bar->receivePhase (d); }, point);
        MeterPayloadShape values;
        values.kind = MeterPayloadShape::dataArray;
        // No random mode drives more than two indicators, so two values are enough.
        values.capacity = 2;
        hub->registerReceiver (kRandomValuesMeter,
                               [this, alive = std::weak_ptr<int> (aliveToken)] (const MeterData& d) {
                                   if (! alive.expired())
                                       receiveRandomValues (d);
                               },
                               values);
    }
}

DVN7416KVLSketch::~DVN7416KVLSketch() = default;

// The order is meaningful: value i of a message goes to entry i. In mode 6 the first value belongs
// to indicator 1 and the second to indicator 0. An unlisted mode activates none.
std::vector<int> DVN7416KVLSketch::indicatorsForRandomMode (int mode)
{
    switch (mode)
    {
        case 1: return { 0 };
        case 2: return { 1 };
        case 3: return { 2 };
        case 4: return { 7 };
        case 5: return { 8 };
        case 6: return { 1, 0 };
        case 7: return { 9 };
        default: return {};
    }
}

void DVN7416KVLSketch::receiveRandomValues (const MeterData& data)
{
    // The reference cast throws std::bad_cast for another kind of payload. Surplus values are
    // ignored, and an indicator without a value keeps its last one.
    const auto& values = dynamic_cast<const SharedMeterTypes::DataArray<float>&> (data);
    for (size_t i = 0; i < activeIndicators.size() && i < values.numValues && i < values.values.size(); ++i)
        indicators.at (activeIndicators[i])->randomValue = values.values[i];
}

void DVN7416KVLSketch::update (float)
{
    // One changed parameter is enough, and the curves are computed at most once per update; the
    // copies below run either way.
    for (int i = 0; i < kSketchParameterCount; ++i)
        if (smoothedChanged[i])
        {
            computeCurves();
            break;
        }
    std::memcpy (sidebar->leftCurve.data(), leftCurve.data(), pointCount * sizeof (float));
    std::memcpy (sidebar->rightCurve.data(), rightCurve.data(), pointCount * sizeof (float));
    updateIndicators();
}

void DVN7416KVLSketch::computeCurves()
{
    computeChannel (0, leftCurve);
    computeChannel (1, rightCurve);
}

void DVN7416KVLSketch::computeChannel (int channel, DVNArray<float>& out)
{
    const unsigned n = pointCount;
    // Fewer than two points would divide by zero in the step size, so the buffer is left as it is.
    if (n < 2)
        return;
    const float amount = smoothedPlain[kAmount], flutter = smoothedPlain[kFlutterAmount];
    const float shape = smoothedPlain[kShape], stereo = smoothedPlain[kStereoPhase];
    const float offset = smoothedPlain[kPhaseOffset];
    // Depth grows with the square root: an amount of 25 gives 0.5, and 100 gives 1. With amount 25
    // and flutter 50, flutterDepth is 2 * 0.5 * 0.5 = 0.5.
    const float slowDepth = std::fabs (std::sqrt (amount * 0.01f));
    const float flutterDepth = 2.0f * slowDepth * flutter * 0.01f;

    // Degrees become cycles: 1.75 - offset / 360. The whole cycles added here and in start keep
    // the ramp positive for an offset and stereo phase of up to 360 each, which matters because
    // vDSP_vfrac keeps the sign. Offset 0 starts at 2.75, phase 0.75.
    float o = std::fma (offset, -0.0027777778f, 1.75f);
    if (channel == 1)
    {
        // A shift of nothing or a full turn gives the same wave, so the finished left curve is
        // reused.
        if (stereo == 0.0f || stereo == 360.0f)
        {
            std::memcpy (out.data(), leftCurve.data(), n * sizeof (float));
            return;
        }
        o = std::fma (stereo, -0.0027777778f, o);
    }
    const float start = o + 1.0f;
    // The slow ramp runs through one cycle across the curve and the fast one through 18. With 181
    // points the steps are 1/180 and 0.1.
    const float step = 1.0f / float (n - 1), fastStep = 18.0f / float (n - 1);
    vDSP_vramp (&start, &step, phaseRamp.data(), 1, n);
    vDSP_vfrac (phaseRamp.data(), 1, phaseRamp.data(), 1, n);
    vDSP_vramp (&start, &fastStep, flutterRamp.data(), 1, n);
    vDSP_vfrac (flutterRamp.data(), 1, flutterRamp.data(), 1, n);

    const int count = int (n);
    const float twoPi = 6.2831855f, rcScale = -0.5f, rcOffset = 0.5f, quarter = 0.25f;
    // Raised cosine of a ramp into dst: 0.5 - 0.5 cos (2 pi x).
    const auto raisedCosine = [&] (const float* ramp, float* dst) {
        vDVN_simd->vsMul (ramp, twoPi, dst, n);
        vvcosf (dst, dst, &count);
        vDSP_vsmsa (dst, 1, &rcScale, &rcOffset, dst, 1, n);
    };
    // Square of a ramp into dst: nearest integer of frac (x + 0.25).
    const auto square = [&] (const float* ramp, float* dst) {
        // High for phases between 0.25 and 0.75, where the raised cosine is above one half: 0.3
        // becomes 0.55 and rounds to 1, while 0.8 becomes 1.05, wraps to 0.05 and rounds to 0.
        vDVN_simd->vsAdd (ramp, quarter, dst, n);
        vDSP_vfrac (dst, 1, dst, 1, n);
        vvnintf (dst, dst, &count);
    };
    // wave = a (ramp) * (1 - k) + b (ramp) * k into dst.
    const float s = shape * 0.01f;
    const auto morph = [&] (const float* ramp, float* dst) {
        // Shape 0 is the triangle, 50 the raised cosine and 100 the square. Shape 25 mixes the
        // first two equally, 75 the last two. At 50 the second branch has k = 0, so the halves
        // meet without a jump.
        if (s < 0.5f)
        {
            const float k = 2.0f * s;
            vDVN_simd->vTriNorm (ramp, scratchA.data(), n);
            raisedCosine (ramp, scratchB.data());
            vDVN_simd->vsMul (scratchA.data(), 1.0f - k, scratchA.data(), n);
            vDVN_simd->vsMul (scratchB.data(), k, scratchB.data(), n);
        }
        else
        {
            const float k = 2.0f * s - 1.0f;
            raisedCosine (ramp, scratchA.data());
            square (ramp, scratchB.data());
            vDVN_simd->vsMul (scratchA.data(), 1.0f - k, scratchA.data(), n);
            vDVN_simd->vsMul (scratchB.data(), k, scratchB.data(), n);
        }
        vDVN_simd->vAdd (scratchA.data(), scratchB.data(), dst, n);
    };

    // Slow wave into out, fast wave into flutterRamp (the ramp is no longer needed after).
    morph (phaseRamp.data(), out.data());
    // The result overwrites phaseRamp, which the slow wave has just finished reading, so these two
    // calls cannot change places.
    morph (flutterRamp.data(), phaseRamp.data());
    // y = slowDepth (2 slow - 1) + flutterDepth (8/23 fast - 4/23)
    const float slowMul = 2.0f * slowDepth, slowAdd = -slowDepth;
    vDSP_vsmsa (out.data(), 1, &slowMul, &slowAdd, out.data(), 1, n);
    // Centres the fast wave on zero: 0 to 1 becomes plus or minus 4/23 of flutterDepth.
    const float fastMul = 0.3478261f * flutterDepth, fastAdd = -0.17391305f * flutterDepth;
    vDSP_vsmsa (phaseRamp.data(), 1, &fastMul, &fastAdd, phaseRamp.data(), 1, n);
    vDVN_simd->vAdd (out.data(), phaseRamp.data(), out.data(), n);
    // To pixels: -1.3 at the bottom edge, +1.3 at the top.
    const float H = sidebar->elementRecord.bounds.getHeight();
    // The factor is negative because y grows downwards. For a height of 260, y = 0 lands at 130,
    // 1.3 at 0 and -1.3 at 260.
    const float pixelMul = -H / 2.6f, pixelAdd = 1.3f * (-H / 2.6f) + H;
    vDSP_vsmsa (out.data(), 1, &pixelMul, &pixelAdd, out.data(), 1, n);
    // At multiples of 180 degrees the ends fall on a crossing of the centre line. They are set
    // there exactly, since a square would otherwise start at one of its extremes.
    const float pinned = std::fmod (channel == 0 ? offset : offset + stereo, 180.0f);
    if (pinned == 0.0f)
        out[0] = out[n - 1] = H * 0.5f;
}

void DVN7416KVLSketch::updateIndicators()
{
    const bool modeChanged = latestChanged[kRandomMode];
    if (modeChanged)
    {
        for (auto& [id, indicator] : indicators)
            if (indicator->active)
            {
                indicator->active = false;
                // A switched-off indicator needs one more redraw to disappear. The max leaves a
                // higher pending state untouched.
                if (! indicator->drawLayers.empty())
                    indicator->drawLayers[0].redrawState = std::max (indicator->drawLayers[0].redrawState, 1);
            }
        activeIndicators = indicatorsForRandomMode (int (latestPlain[kRandomMode]));
        for (int id : activeIndicators)
        {
            auto& indicator = indicators.at (id);
            if (! indicator->active)
            {
                indicator->active = true;
                if (! indicator->drawLayers.empty())
                    indicator->drawLayers[0].redrawState = std::max (indicator->drawLayers[0].redrawState, 1);
            }
        }
    }
    for (int id : activeIndicators)
    {
        auto& indicator = *indicators.at (id);
        // A random amount of 100 becomes 0.5.
        indicator.amount = smoothedPlain[kRandomAmount] / 200.0f;
        if (! indicator.elementRecord.hasLinkedParameter)
            throw std::runtime_error ("DVNChecked: value not valid");
        const int p = indicator.elementRecord.linkedParameter;
        indicator.baseValue = p >= 0 && p < kSketchParameterCount ? paramValueTo0to1 (unsigned (p), smoothedPlain[p]) : 0.0f;
        // Starts from the base value after a mode change, so no value from an earlier activation
        // shows until the hub delivers a new one.
        if (modeChanged)
            indicator.randomValue = indicator.baseValue;
    }
}
