// The toolkit's frame costs: one full frame of the texture pass for an 876 x 398 window of
// drawn components (every component repainted: raster drawing, upload, composite) at scale 1
// and 2, timed on the render thread up to glFinish; and the layout component's redraw of a
// pane's artwork into its cached image.

#include "GLHarness.h"

#include "product/KVLParamSpec.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLayoutComponent.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>

using namespace juce;

namespace
{
// A drawn component that paints one parameter's background and label from the document.
class ArtworkPainter : public KVLSkiaComponent::PainterBase
{
public:
    ArtworkPainter (KVLSkiaComponent::Scaffold* s, KVLDrawingElementList list, bool opaque)
        : PainterBase (0, s), elements (std::move (list)), fill (opaque)
    {
    }
    void paint (SkCanvas* canvas) override
    {
        if (fill)
            canvas->drawColor (0xFFE4DDD0);
        elements.draw (canvas);
    }
    KVLDrawingElementList elements;
    bool fill;
};

class ArtworkComponent : public KVLComponent
{
public:
    ArtworkComponent (KVLDrawingElementList list, bool opaque)
    {
        setPainter (std::make_shared<ArtworkPainter> (getScaffold().get(), std::move (list), opaque));
    }
};

struct Window
{
    std::vector<std::unique_ptr<ArtworkComponent>> components;

    Window (Component& root, bool withBackground)
    {
        const auto doc = KVDrawingJSON::getShared()->current();
        if (withBackground)
        {
            auto background = readDrawingElements ((*doc)["bg"], "default", {});
            for (auto& e : readDrawingElements ((*doc)["bg-adv"], "default", {}).elements)
                background.elements.push_back (e);
            components.push_back (std::make_unique<ArtworkComponent> (background, true));
            components.back()->setBounds (0, 0, 876, 398);
            root.addAndMakeVisible (*components.back());
        }
        for (const auto& spec : kParamSpecs)
        {
            const auto index = std::to_string (spec.index);
            auto list = readDrawingElements ((*doc)["param-bgs"][index], "default", {});
            for (auto& e : readDrawingElements ((*doc)["param-labels"][index]["en"], "default", {}).elements)
                list.elements.push_back (e);
            // Element paths are relative to their boxes; the component sits at the control rectangle.
            KVLDrawingElementList local;
            for (auto e : list.elements)
            {
                SkPath moved;
                e.path.offset (e.bounds.fLeft - spec.bounds.getX(), e.bounds.fTop - spec.bounds.getY(), &moved);
                e.path = moved;
                local.elements.push_back (e);
            }
            components.push_back (std::make_unique<ArtworkComponent> (local, false));
            components.back()->setBounds (spec.bounds.toNearestInt());
            root.addAndMakeVisible (*components.back());
        }
    }
};

toolkittest::GLHarness* harness = nullptr;

void BM_TexturePassFullFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    auto& root = harness->root();
    Window window (root, state.range (1) != 0);
    std::vector<KVLRenderNode> snapshot;
    collectRenderNodes (snapshot, root);
    for (auto _ : state)
    {
        for (auto& c : window.components)
            c->markDirty();
        double seconds = 0;
        harness->onRenderThread ([&] (KVLRenderContext& rc) {
            rc.setScaleA (scale);
            const auto start = std::chrono::steady_clock::now();
            runTexturePass (snapshot, rc);
            juce::gl::glFinish();
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime (seconds);
    }
    root.removeAllChildren();
}

void BM_LayoutComponentRedraw (benchmark::State& state)
{
    const int pane = int (state.range (0));
    KVLLayoutComponent layout (KVLLanguage::English, 0, pane);
    layout.setBounds (0, 0, 876, 398);
    layout.renderToImage (1.0f); // lists built once; a redraw then draws them
    for (auto _ : state)
        benchmark::DoNotOptimize (layout.renderToImage (1.0f).getWidth());
}
} // namespace

// Arguments: scale; 1 with the window's background artwork (blurred card shadows included) as
// one more drawn component, 0 with the parameters' own components only.
BENCHMARK (BM_TexturePassFullFrame)->Args ({ 1, 1 })->Args ({ 2, 1 })->Args ({ 1, 0 })->Args ({ 2, 0 })
    ->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayoutComponentRedraw)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    {
        toolkittest::GLHarness h (876, 398);
        harness = &h;
        benchmark::RunSpecifiedBenchmarks();
        harness = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
