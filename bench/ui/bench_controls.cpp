// The parameter controls' painting: all 29 controls and the heads-up control (as the
// editor's factory will build them, at their rectangles) painted by their painters into
// raster textures of their own size at scale 1 and 2, as the texture pass does for dirty
// components (upload and composite not included: bench_ui's texture-pass figure has them).
// Variant 0 repaints what is shown; variant 1 first changes every parameter and runs the
// controls' ticks on this thread (value texts laid out and published), as a frame in which
// the host moves every parameter. The counter "budget" is the time as a share of a 60 fps
// frame (16.7 ms) on one core.

#include "ControlSet.h"

#include "ui/toolkit/KVLRenderPass.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
struct Texture
{
    std::shared_ptr<juce::KVLSkiaComponent::Scaffold> scaffold;
    sk_sp<SkSurface> surface;
};

void gather (std::vector<Texture>& out, const std::vector<juce::KVLRenderNode>& nodes, float scale)
{
    for (const auto& n : nodes)
    {
        juce::KVLRenderNode::updateFrom (*n.scaffold, n);
        const int w = std::max (1, int (std::ceil (float (n.data.bounds[2]) * scale)));
        const int h = std::max (1, int (std::ceil (float (n.data.bounds[3]) * scale)));
        out.push_back ({ n.scaffold, SkSurface::MakeRasterN32Premul (w, h) });
        gather (out, n.children, scale);
    }
}

void BM_PaintAllControls (benchmark::State& state)
{
    const float scale = float (state.range (0));
    const bool changeValues = state.range (1) != 0;
    controlset::ControlSet set;
    set.show (2);
    std::vector<juce::KVLRenderNode> nodes;
    juce::collectRenderNodes (nodes, set.root);
    std::vector<Texture> textures;
    gather (textures, nodes, scale);

    double seconds = 0;
    int frame = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (changeValues)
        {
            ++frame;
            for (auto& c : set.controls)
            {
                auto* p = c->getParameter();
                p->setValue (float ((frame * 7 + int (c->getParameterIndex()) * 13) % 100) / 100.0f);
                c->setDisplayValue (p->getValue());
                c->update (false);
            }
        }
        for (auto& t : textures)
        {
            auto* canvas = t.surface->getCanvas();
            canvas->clear (SK_ColorTRANSPARENT);
            canvas->save();
            canvas->scale (scale, scale);
            if (auto painter = std::atomic_load (&t.scaffold->painter))
                painter->paint (canvas);
            canvas->restore();
            canvas->flush();
        }
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = seconds / double (std::max<int64_t> (1, state.iterations()));
    state.counters["budget"] = perFrame / (1.0 / 60.0);
    state.counters["textures"] = double (textures.size());
}
} // namespace

// Arguments: scale; 1 to change every parameter before each frame.
BENCHMARK (BM_PaintAllControls)->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 1, 1 })->Args ({ 2, 1 })
    ->Unit (benchmark::kMillisecond);
