// The sketch host: rebuilds for hub and configuration changes, settings crossing to the
// render thread, input routing with gestures, GL context loss with meters moving afterwards,
// and the product display driven by the effect on a test signal, compared with goldens in
// both themes.

#include "ProductDisplayRig.h"

#include <cairo.h>

#include "support/SourceTree.h"

using namespace sketchtest;
using toolkittest::Pixels;

namespace
{
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment (new DisplayEnvironment);

struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ index, starting }); }
    std::vector<std::pair<int, bool>> events;
};

juce::MouseEvent pointerAt (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time(), { x, y }, juce::Time(), 1, false);
}

struct SketchHost : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (display().isReady()); }
    void TearDown() override
    {
        display().onRenderThread ([this] (KVLRenderContext&) {
            host.releaseGLResources();
            background.release();
        });
    }

    // The editor's frame: rebuild check, meter delivery, settings and frame preparation,
    // the editor's own image (the artwork), the sketch.
    Pixels frame (const juce::Image* art = nullptr)
    {
        Pixels out;
        EXPECT_TRUE (display().renderFrame (
            [&] (KVLRenderContext& rc) {
                auto& gl = *juce::OpenGLContext::getCurrentContext();
                if (pendingUpdate)
                {
                    host.updateSketch (effect.dsp->getMeterMessaging(), effect.sketchConfig());
                    pendingUpdate = false;
                }
                host.deliverMeterData();
                host.applyPendingSettings (gl);
                if (art != nullptr)
                    background.draw (rc, *art);
                host.compositeFrame (gl);
            },
            out));
        return out;
    }

    void applySettings (const std::vector<Setting>& settings)
    {
        for (int i = 0; i < kSketchParameterCount; ++i)
        {
            float plain = kParamSpecs[size_t (i)].defaultValue;
            for (const auto& s : settings)
                if (s.index == i)
                    plain = s.plain;
            effect.dsp->setParameter (unsigned (i), false, plain);
            const float n = paramValueTo0to1 (unsigned (i), plain);
            host.setParameterValue (i, n, n);
        }
    }

    lumeris::test::FrameworkTestProcessor processor;
    KVLSketchPublic host { processor, false };
    EffectSource effect;
    bool pendingUpdate = true;
    BackdropTexture background;
};
} // namespace

TEST_F (SketchHost, SameHubAndConfigurationKeepTheSketchAnotherHubRebuildsIt)
{
    frame();
    auto* first = host.withSketch ([] (DVN7416KVLSketch* s) { return s; });
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (host.getMeterHub()->isListening (5));
    display().onRenderThread ([&] (KVLRenderContext&) {
        host.updateSketch (effect.dsp->getMeterMessaging(), effect.sketchConfig());
    });
    EXPECT_EQ (host.withSketch ([] (DVN7416KVLSketch* s) { return s; }), first);

    auto otherHub = std::make_shared<MeterMessaging> (10);
    display().onRenderThread ([&] (KVLRenderContext&) { host.updateSketch (otherHub, effect.sketchConfig()); });
    EXPECT_TRUE (otherHub->isListening (5));
    EXPECT_FALSE (effect.dsp->getMeterMessaging()->isListening (5)); // the old hub's receivers were reset
    EXPECT_FALSE (otherHub->isClosed());

    // An invalid configuration destroys the sketch; events then go to the parent.
    auto invalid = effect.sketchConfig();
    invalid.inputChannels = 0;
    display().onRenderThread ([&] (KVLRenderContext&) { host.updateSketch (otherHub, invalid); });
    EXPECT_EQ (host.withSketch ([] (DVN7416KVLSketch* s) { return s; }), nullptr);
    EXPECT_FALSE (host.forwardMouseEvent (4, pointerAt (host, 500, 70)));
}

TEST_F (SketchHost, SettingsReachTheSketchOnTheNextFrame)
{
    frame();
    host.setAdvancedPaneOpen (true);
    host.setTheme (1);
    host.setMeteringEnabled (false);
    frame();
    host.withSketch ([] (DVN7416KVLSketch* s) {
        EXPECT_TRUE (s->advancedPaneOpen.load());
        EXPECT_TRUE (s->inputMeter->dark);
        EXPECT_FALSE (s->sidebar->dark); // the sidebar strip keeps its colours
        EXPECT_FALSE (s->driveMeter->metering);
        EXPECT_EQ (s->visibleLayers.size(), 10u);
        return 0;
    });
}

TEST_F (SketchHost, LayerDisableTablePublishesOnlyChanges)
{
    host.setLayerDisabledByParameter (4, 0, false); // a new entry publishes, also when false
    EXPECT_TRUE (host.newTable.exchange (false));
    host.setLayerDisabledByParameter (4, 0, false);
    EXPECT_FALSE (host.newTable.load());
    host.setLayerDisabledByParameter (4, 0, true);
    EXPECT_TRUE (host.newTable.load());
    frame();
    EXPECT_TRUE (host.withSketch ([] (DVN7416KVLSketch* s) { return s->sidebar->dimmed; }));
}

TEST_F (SketchHost, TempoReachesTheSketchOnlyWhenItChanges)
{
    EXPECT_TRUE (host.tempoChanged);
    frame();
    EXPECT_FALSE (host.tempoChanged);
    host.setTempoAndPosition (0.0, 120.0);
    EXPECT_FALSE (host.tempoChanged);
    host.setTempoAndPosition (4.0, 120.0);
    EXPECT_TRUE (host.tempoChanged);
}

TEST_F (SketchHost, MouseUpOutsideEveryLayerStillClosesTheGesture)
{
    frame();
    GestureLog log;
    processor.parameter (6).addListener (&log);
    // A layer that edits Amount on a press, over the sidebar.
    host.withSketch ([] (DVN7416KVLSketch* s) {
        s->addLayer (std::make_shared<CountingLayer> (4));
        return 0;
    });
    EXPECT_TRUE (host.forwardMouseEvent (2, pointerAt (host, 500, 70)));
    ASSERT_EQ (log.events.size(), 1u);
    EXPECT_TRUE (log.events[0].second);
    EXPECT_NEAR (processor.parameter (6).getValue(), 0.5f, 0.01f);
    EXPECT_FALSE (host.forwardMouseEvent (3, pointerAt (host, 10, 10))); // released far away
    ASSERT_EQ (log.events.size(), 2u);
    EXPECT_FALSE (log.events[1].second);
    EXPECT_TRUE (host.pendingGestures.empty());
    EXPECT_TRUE (host.pendingParameterChanges.empty());
    processor.parameter (6).removeListener (&log);
}

TEST_F (SketchHost, OnlyTheSidebarTakesMouseEvents)
{
    frame();
    EXPECT_TRUE (host.forwardMouseEvent (4, pointerAt (host, 500, 70)));
    EXPECT_FALSE (host.forwardMouseEvent (4, pointerAt (host, 430, 100))); // over the drive meter
}

TEST_F (SketchHost, MetersKeepMovingAfterTheGLContextIsRecreated)
{
    host.setAdvancedPaneOpen (true);
    applySettings (productSettings());
    frame();
    effect.process (8, 0.05);
    frame();
    const float quiet = host.withSketch ([] (DVN7416KVLSketch* s) { return s->inputMeter->targetLevel; });
    EXPECT_NEAR (quiet, 20.0f * std::log10 (0.05f) + 3.0f, 1.0f); // the input meter shows the gained input

    display().onRenderThread ([&] (KVLRenderContext&) { host.releaseGLResources(); });
    EXPECT_FALSE (effect.dsp->getMeterMessaging()->isListening (5));
    frame(); // the rebuild after the loss registers again
    effect.process (8, 0.5);
    auto after = frame();
    const float loud = host.withSketch ([] (DVN7416KVLSketch* s) { return s->inputMeter->targetLevel; });
    EXPECT_NEAR (loud, 20.0f * std::log10 (0.5f) + 3.0f, 1.0f);
    // The input meter's bar comes on screen (bottom of its value area, 546 + 8 .. 546 + 16) within
    // a few frames: the bar rises frame by frame and its layer redraws at its own pace (once
    // seen still black in an instrumented run on a loaded machine).
    for (int i = 0; i < 60 && argbAt (after, 558, 36 + 18 + 120) == 0xFF000000u; ++i)
    {
        effect.process (1, 0.5);
        after = frame();
    }
    EXPECT_NE (argbAt (after, 558, 36 + 18 + 120), 0xFF000000u);
}

// ---------------------------------------------------------------------------
// The product display

namespace
{
void compareWithGolden (const Pixels& actual, const std::string& name)
{
    const std::string path = lumeris::test::sourcePath ("tests/ui/sketch/golden") + "/" + name + ".png";
    const char* update = std::getenv ("SKETCH_UPDATE_GOLDENS");
    if (update != nullptr && *update != 0 && std::string (update) != "0")
    {
        ASSERT_TRUE (actual.writePNG (path));
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png (path.c_str());
    ASSERT_EQ (cairo_surface_status (expected), CAIRO_STATUS_SUCCESS) << "missing " << path;
    ASSERT_EQ (cairo_image_surface_get_width (expected), actual.width);
    ASSERT_EQ (cairo_image_surface_get_height (expected), actual.height);
    const unsigned char* e = cairo_image_surface_get_data (expected);
    const int stride = cairo_image_surface_get_stride (expected);
    int bad = 0, worst = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
        {
            const uint8_t* a = actual.at (x, y);
            const unsigned char* g = e + y * stride + x * 4; // B, G, R, A
            const int d = std::max ({ std::abs (int (a[0]) - g[2]), std::abs (int (a[1]) - g[1]), std::abs (int (a[2]) - g[0]) });
            worst = std::max (worst, d);
            bad += d > 12 ? 1 : 0;
        }
    cairo_surface_destroy (expected);
    // A few pixels of antialiased edges may differ between drivers.
    if (bad > actual.width * actual.height / 500)
    {
        const std::string out = std::string (::testing::TempDir()) + name + ".actual.png";
        actual.writePNG (out);
        ADD_FAILURE() << name << ": " << bad << " pixels differ (worst " << worst << "); actual in " << out;
    }
}
} // namespace

class ProductDisplay : public SketchHost, public ::testing::WithParamInterface<int>
{
};

TEST_P (ProductDisplay, EffectOnATestSignalLooksRight)
{
    const int theme = GetParam();
    const auto art = backdrop (theme);
    host.setAdvancedPaneOpen (true);
    host.setTheme (theme);
    applySettings (productSettings());
    Pixels shot;
    // Half a second of audio over 30 frames: meters settle, random values and phase arrive.
    for (int f = 0; f < 30; ++f)
    {
        effect.process (3);
        // On a loaded machine a layer could be throttled as slow and show an older frame.
        host.withSketch ([] (DVN7416KVLSketch* s) {
            if (s != nullptr)
                for (auto& layer : s->layers)
                    layer->averageRenderMs = 0.0f;
            return 0;
        });
        shot = frame (&art);
    }
    ASSERT_NE (host.withSketch ([] (DVN7416KVLSketch* s) { return s; }), nullptr);
    host.withSketch ([] (DVN7416KVLSketch* s) {
        EXPECT_GT (s->inputMeter->displayValue, 0.3f);
        EXPECT_GT (s->driveMeter->displayValue, 0.0f);
        EXPECT_TRUE (s->indicators.at (0)->active);
        EXPECT_TRUE (s->indicators.at (1)->active);
        EXPECT_GT (s->sidebar->phase, 0.0f);
        return 0;
    });
    compareWithGolden (shot, theme == 1 ? "product_display_dark" : "product_display_light");
}

INSTANTIATE_TEST_SUITE_P (Themes, ProductDisplay, ::testing::Values (0, 1));
