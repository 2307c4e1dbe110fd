// The product sketch's frame costs on the render thread (Mesa's llvmpipe under Xvfb): one
// animated frame as the editor runs it (the level meters, the sidebar and the active
// indicators redraw; the other layers reuse their textures), a frame with every layer redrawn,
// and each layer redrawn alone, at scale 1 and 2, timed up to glFinish. The counter
// "budget" is the time as a share of a 60 fps frame (16.7 ms).

#include "GLHarness.h"

#include "ui/sketch/DVN7416KVLSketch.h"

#include "product/DVNParamValues.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// The sketch with the advanced pane open, Random Mode on two indicators, moving meters.
struct SketchRig
{
    explicit SketchRig (float scale) : sketch ({ 876, 398, false }, KVLSketchHostConfig {}, nullptr)
    {
        sketch.setInterfaceScale (scale);
        sketch.advancedPaneOpen = true;
        for (int i = 0; i < kSketchParameterCount; ++i)
        {
            float plain = kParamSpecs[size_t (i)].defaultValue;
            if (i == 21)
                plain = 6.0f; // Amount + Speed
            if (i == 6)
                plain = 60.0f;
            if (i == 18)
                plain = 40.0f;
            const float n = paramValueTo0to1 (unsigned (i), plain);
            values[size_t (i)] = KVLSketchValuePair::pack (n, n);
        }
    }

    // One frame; returns the seconds from preparing to glFinish.
    double frame (bool first, const std::function<void()>& before = {})
    {
        double seconds = 0;
        harness->onRenderThread ([&] (KVLRenderContext&) {
            if (before)
                before();
            juce::gl::glFinish(); // the harness's own clear is not the sketch's cost
            const auto start = std::chrono::steady_clock::now();
            // Levels that keep the meters moving.
            level = level > -3.0f ? -30.0f : level + 1.0f;
            for (auto* m : { sketch.inputMeter.get(), sketch.outputMeter.get(), sketch.driveMeter.get() })
                m->targetLevel = std::max (m->rangeMin, std::min (m->rangeMax, level));
            sketch.sidebar->phase = phase = phase > 0.99f ? 0.0f : phase + 0.01f;
            sketch.updateParameters (false, values);
            sketch.prepareFrame (*juce::OpenGLContext::getCurrentContext(), first);
            sketch.compositeLayers (nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            sketch.parameterAnimation.advanceFrame();
            sketch.fullRedraw = false;
            juce::gl::glFinish();
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        });
        return seconds;
    }

    ~SketchRig()
    {
        harness->onRenderThread ([this] (KVLRenderContext&) { sketch.releaseGPUResources(); });
    }

    static toolkittest::GLHarness* harness;
    DVN7416KVLSketch sketch;
    KVLSketchParameterValues values;
    float level = -30.0f, phase = 0.0f;
};
toolkittest::GLHarness* SketchRig::harness = nullptr;

void report (benchmark::State& state, double totalSeconds)
{
    const double perFrame = totalSeconds / double (std::max<int64_t> (1, state.iterations()));
    state.counters["budget"] = perFrame / (1.0 / 60.0);
}

void withHarness (const std::function<void()>& run)
{
    // A window of the editor's size for the whole benchmark, closed before JUCE is.
    toolkittest::GLHarness window (876, 398);
    SketchRig::harness = &window;
    run();
    SketchRig::harness = nullptr;
}

void BM_SketchAnimatedFrame (benchmark::State& state)
{
    withHarness ([&] {
        SketchRig rig (float (state.range (0)));
        rig.frame (true);
        rig.frame (false);
        double total = 0;
        for (auto _ : state)
        {
            const double s = rig.frame (false);
            state.SetIterationTime (s);
            total += s;
        }
        report (state, total);
    });
}

void BM_SketchFullRedraw (benchmark::State& state)
{
    withHarness ([&] {
        SketchRig rig (float (state.range (0)));
        rig.frame (true);
        double total = 0;
        for (auto _ : state)
        {
            const double s = rig.frame (false, [&] {
                for (auto& layer : rig.sketch.layers)
                    layer->dirty = true;
            });
            state.SetIterationTime (s);
            total += s;
        }
        report (state, total);
    });
}

// The GL round trip every figure here includes: a composite with no layer in its range,
// then glFinish.
void BM_SketchEmptyComposite (benchmark::State& state)
{
    withHarness ([&] {
        SketchRig rig (float (state.range (0)));
        rig.frame (true);
        double total = 0;
        for (auto _ : state)
        {
            double seconds = 0;
            SketchRig::harness->onRenderThread ([&] (KVLRenderContext&) {
                juce::gl::glFinish();
                const auto start = std::chrono::steady_clock::now();
                rig.sketch.compositeLayers (nullptr, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
                juce::gl::glFinish();
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            });
            state.SetIterationTime (seconds);
            total += seconds;
        }
        report (state, total);
    });
}

// One layer (by its index in drawing order) redrawn while nothing else changes.
void BM_SketchLayerRedraw (benchmark::State& state)
{
    withHarness ([&] {
        SketchRig rig (float (state.range (0)));
        auto& sketch = rig.sketch;
        const auto target = sketch.layers[size_t (state.range (1))];
        state.SetLabel (target->elementRecord.name);
        rig.frame (true);
        double total = 0;
        for (auto _ : state)
        {
            double seconds = 0;
            SketchRig::harness->onRenderThread ([&] (KVLRenderContext&) {
                for (auto& layer : sketch.layers)
                    for (auto& d : layer->drawLayers)
                        d.redrawState = 0;
                sketch.prepareFrame (*juce::OpenGLContext::getCurrentContext(), false);
                for (auto& layer : sketch.layers)
                {
                    layer->dirty = false;
                    for (auto& d : layer->drawLayers)
                        d.redrawState = 0;
                }
                target->dirty = true;
                juce::gl::glFinish();
                // Only the one layer is drawn into its texture; the composite of the others is
                // part of every frame and measured above.
                const auto start = std::chrono::steady_clock::now();
                sketch.compositeLayers (nullptr, target->zOrder, target->zOrder);
                juce::gl::glFinish();
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            });
            state.SetIterationTime (seconds);
            total += seconds;
        }
        report (state, total);
    });
}
} // namespace

BENCHMARK (BM_SketchAnimatedFrame)->Arg (1)->Arg (2)->Iterations (30)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SketchFullRedraw)->Arg (1)->Arg (2)->Iterations (30)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SketchEmptyComposite)->Arg (1)->Arg (2)->Iterations (30)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SketchLayerRedraw)
    ->ArgsProduct ({ { 1, 2 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } })
    ->Iterations (30)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
