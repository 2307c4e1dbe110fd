// Heads-up control: the product's noise button (its place, shape and faces per language),
// clicks emitting the normalised values with the last "on" level restored, the editor's
// mirror of parameter changes, tooltips, and the panel's rim inside its rounded clip.

#include "KindTestSupport.h"

#include "ui/controls/KVLHUDControl.h"
#include "ui/toolkit/KVLRenderPass.h"

#include <cmath>

// The tests of this file apart from the other files of a batch.
namespace hud_control_tests
{

using namespace juce;
using namespace kindtest;

namespace
{
struct Emitted : KVLSignals::Trackable
{
    explicit Emitted (KVLHUDControl& c) { c.valueSelected.connect (this, &Emitted::selected); }
    void selected (unsigned index, float normalised) { values.push_back ({ index, normalised }); }
    std::vector<std::pair<unsigned, float>> values;
};

struct HUDRig
{
    HUDRig() : window (200, 100), hud (kHUDControlConfig), emitted (hud)
    {
        const auto& b = kHUDControlConfig.bounds;
        hud.setBounds (int (b.getX()) - 480, int (b.getY()) - 120, int (b.getWidth()), int (b.getHeight()));
        window.addAndMakeVisible (hud);
        hud.setLanguage (0);
        hud.parameterChanged (19, -6.0f); // the editor's first push: the default
    }
    KVLTextButton& button() { return *hud.getButtons().at (0); }
    void click()
    {
        button().mouseDown (eventAt (button(), { 20, 10 }, kLeft, Time::currentTimeMillis()));
        button().mouseUp (eventAt (button(), { 20, 10 }, 0, Time::currentTimeMillis()));
    }
    std::pair<unsigned, float> last() const { return emitted.values.back(); }

    widgettest::FocusWindow window;
    KVLHUDControl hud;
    Emitted emitted;
};
} // namespace

TEST (HUDControl, TheProductsNoiseButton)
{
    const auto& config = kHUDControlConfig;
    EXPECT_EQ (config.bounds, Rectangle<float> (492, 130, 46, 26));
    ASSERT_EQ (config.rows.size(), 1u);
    EXPECT_TRUE (config.rows[0].restoresLastValue);
    EXPECT_EQ (config.rows[0].parameterIndex, 19);
    ASSERT_EQ (config.rows[0].columns.size(), 2u);
    EXPECT_EQ (config.rows[0].columns[1].value, -96.0f);

    HUDRig rig;
    EXPECT_EQ (rig.button().getBounds(), Rectangle<int> (0, 0, 46, 26));
    EXPECT_EQ (rig.button().getNumStates(), 2u);
    EXPECT_EQ (rig.button().getState(), 0u);
    EXPECT_EQ (rig.hud.getLastOnValues().at (0), -6.0f);
    EXPECT_EQ (rig.button().getStoredTooltipText(), String (CharPointer_UTF8 ("Analog Noise Gain \xe2\x80\x94 Noise On")));
    EXPECT_EQ (rig.button().getScaffold()->findColour (KVLTextButton::fillOnColourId), 0u);
    EXPECT_EQ (rig.button().getScaffold()->findColour (KVLTextButton::borderOnColourId), 0u);
    EXPECT_FALSE (rig.hud.update (true));
}

TEST (HUDControl, ClicksSwitchOffAndBackToTheLastLevel)
{
    HUDRig rig;
    rig.click();
    EXPECT_EQ (rig.button().getState(), 1u);
    EXPECT_EQ (rig.last(), (std::pair<unsigned, float> { 19, 0.0f })); // -96 dB
    EXPECT_EQ (rig.button().getStoredTooltipText(), String (CharPointer_UTF8 ("Analog Noise Gain \xe2\x80\x94 Noise Off")));
    rig.hud.parameterChanged (19, -96.0f);
    EXPECT_EQ (rig.hud.getLastOnValues().at (0), -6.0f); // "off" leaves the level as it was
    rig.click();
    EXPECT_EQ (rig.button().getState(), 0u);
    EXPECT_FLOAT_EQ (rig.last().second, 0.75f); // (-6 + 96) / 120

    // Set to -24 dB elsewhere, then off and on again: -24 comes back.
    rig.hud.parameterChanged (19, -24.0f);
    EXPECT_EQ (rig.button().getState(), 0u);
    rig.click();
    rig.hud.parameterChanged (19, -96.0f);
    rig.click();
    EXPECT_FLOAT_EQ (rig.last().second, 0.6f);

    // A remembered 0 dB (column 0's own value) switches on at 0 dB.
    rig.hud.parameterChanged (19, 0.0f);
    rig.click();
    rig.click();
    EXPECT_FLOAT_EQ (rig.last().second, 0.8f);
    EXPECT_EQ (rig.emitted.values.size(), 6u);
}

TEST (HUDControl, UnknownButtonsAndOtherParametersAreIgnored)
{
    HUDRig rig;
    rig.hud.buttonClicked (1, 7);
    EXPECT_TRUE (rig.emitted.values.empty());
    rig.hud.parameterChanged (18, -96.0f);
    EXPECT_EQ (rig.button().getState(), 0u);
}

TEST (HUDControl, FacesPerLanguage)
{
    HUDRig rig;
    auto face = [&rig]
    {
        auto data = std::atomic_load (&rig.button().getPainter()->current);
        return data != nullptr && data->drawing != nullptr ? data->drawing->elements.size() : size_t (0);
    };
    EXPECT_GT (face(), 0u);
    rig.hud.setLanguage (1); // no Korean faces in our document
    EXPECT_EQ (face(), 0u);
    EXPECT_EQ (rig.button().getStoredTooltipText(), String (CharPointer_UTF8 ("Analog Noise Gain \xe2\x80\x94 Noise On")));
    rig.hud.setLanguage (40);
    EXPECT_EQ (face(), 0u);
}

TEST (HUDControl, RimAndFillStayInsideTheRoundedClip)
{
    HUDRig rig;
    auto& scaffold = *rig.hud.getScaffold();
    scaffold.node.bounds = { 0, 0, 46, 26 };
    // Four times the size, so that a pixel lies wholly outside the 2 px corner.
    auto surface = SkSurface::MakeRasterN32Premul (46 * 4, 26 * 4);
    surface->getCanvas()->clear (SK_ColorTRANSPARENT);
    surface->getCanvas()->scale (4.0f, 4.0f);
    rig.hud.getPainter()->paint (surface->getCanvas());
    const auto alpha = [&] (float x, float y) { return SkColorGetA (widgettest::pixel (*surface, int (x * 4), int (y * 4))); };
    EXPECT_EQ (alpha (0, 0), 0u); // outside the corners
    EXPECT_EQ (alpha (45.8f, 25.8f), 0u);
    EXPECT_GT (alpha (23, 0), 0u); // the rim along the edges
    EXPECT_GT (alpha (0, 13), 0u);
    EXPECT_GT (alpha (0, 13), alpha (23, 13)); // the rim is darker than the fill
    EXPECT_GT (alpha (23, 13), 0u);
}

TEST (HUDControl, ButtonFacesWithTheirShadowLeaveTheCanvasAsTheyFoundIt)
{
    // The faces are drawn through a drop-shadow layer; a layer left open would nest one more
    // each frame on a texture that is painted again (each frame then costs about four times
    // the one before at scale 2).
    HUDRig rig;
    std::vector<KVLRenderNode> nodes;
    collectRenderNodes (nodes, rig.hud);
    ASSERT_FALSE (nodes.empty());
    for (auto& n : nodes)
        KVLRenderNode::updateFrom (*n.scaffold, n);
    auto surface = SkSurface::MakeRasterN32Premul (92, 52);
    auto* canvas = surface->getCanvas();
    canvas->scale (2.0f, 2.0f);
    const int before = canvas->getSaveCount();
    for (int frame = 0; frame < 3; ++frame)
        std::atomic_load (&nodes.front().scaffold->painter)->paint (canvas);
    EXPECT_EQ (canvas->getSaveCount(), before);
}

// The button reads in both themes: its lettering stands out from what lies under it (the
// accent face when the noise is on, the sidebar's panel when it is off) as clearly as the
// other buttons' texts, on the light and on the dark panel.
TEST (HUDControl, FacesReadOnTheLightAndTheDarkPanel)
{
    const auto luminance = [] (SkColor c)
    {
        const auto channel = [] (unsigned v)
        {
            const double s = double (v) / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (SkColorGetR (c)) + 0.7152 * channel (SkColorGetG (c)) + 0.0722 * channel (SkColorGetB (c));
    };
    const auto contrast = [&] (SkColor a, SkColor b)
    {
        const double la = luminance (a), lb = luminance (b);
        return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
    };
    struct Case
    {
        const char* theme;
        SkColor panel;
        unsigned state;
        double minimum;
    };
    // The sidebar's panel colours of our artwork; "on" is the state shown at the defaults.
    const Case cases[] = { { "light", 0xFFF2EEE6, 0, 4.5 }, { "dark", 0xFF1E1F21, 0, 4.5 },
                           { "light", 0xFFF2EEE6, 1, 3.0 }, { "dark", 0xFF1E1F21, 1, 3.0 } };
    for (const auto& c : cases)
    {
        HUDRig rig;
        rig.button().setState (c.state, false);
        rig.hud.update (true);
        std::vector<KVLRenderNode> nodes;
        collectRenderNodes (nodes, rig.hud);
        auto surface = SkSurface::MakeRasterN32Premul (46 * 2, 26 * 2);
        auto* canvas = surface->getCanvas();
        canvas->clear (c.panel);
        canvas->scale (2.0f, 2.0f);
        for (auto& n : nodes)
        {
            KVLRenderNode::updateFrom (*n.scaffold, n);
            std::atomic_load (&n.scaffold->painter)->paint (canvas);
        }
        const SkColor face = widgettest::pixel (*surface, 6, 26); // left of the lettering
        double best = 1.0;
        for (int y = 8; y < 44; ++y) // the lettering's area: clear of the rim and the corners
            for (int x = 6; x < 86; ++x)
                best = std::max (best, contrast (face, widgettest::pixel (*surface, x, y)));
        EXPECT_GE (best, c.minimum) << c.theme << " panel, state " << c.state;
    }
}

} // namespace hud_control_tests
