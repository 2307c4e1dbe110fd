// Golden images of the control kinds: every kind but the slider (whose own test has its
// images) in both themes, with a locked, a disabled and a hovered control among them, a
// range control at Stereo Phase's place and a sketch control at Wet Delay's; and all 29 controls with the heads-up control at
// their rectangles from the parameter table, over our artwork, in both themes.

#include "ControlSet.h"
#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLLayoutComponent.h"
#include "ui/toolkit/KVLRenderPass.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Paints root's drawn descendants (render-thread order) into a surface over its pixels.
void renderInto (SkSurface& surface, Component& root)
{
    std::vector<KVLRenderNode> nodes;
    collectRenderNodes (nodes, root);
    for (auto& n : nodes)
        KVLRenderNode::updateFrom (*n.scaffold, n);
    toolkittest::drawNodesRaster (surface.getCanvas(), nodes, 1.0f);
    surface.getCanvas()->flush();
}

// The editor's static artwork of both panes (what the controls sit on).
Image artwork (int theme)
{
    Image image (Image::ARGB, 876, 398, true);
    Graphics g (image);
    g.fillAll (Colour (widgettest::themeBackground (theme)));
    for (int pane : { 0, 1 })
    {
        KVLLayoutComponent layout (KVLLanguage::English, theme == 1 ? 1 : 0, pane);
        layout.setBounds (0, 0, 876, 398);
        g.drawImageAt (layout.renderToImage (1.0f), 0, 0);
    }
    return image;
}

const char* themeName (int theme) { return theme == 1 ? "dark" : "light"; }
} // namespace

TEST (ControlGoldens, EveryKindInBothThemes)
{
    std::vector<unsigned> kinds;
    for (unsigned i = 0; i < kNumParameters; ++i)
        if (kParamSpecs.at (i).controlKind != kControlSlider)
            kinds.push_back (i);
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        controlset::ControlSet set (kinds, true);
        KVLRangeControl range (&set.processor.parameter (16), 16, &set.processor.parameter (17), 17);
        const auto& b = kParamSpecs.at (16).bounds;
        range.setBounds (int (b.getX()), int (b.getY()), int (b.getWidth()), int (b.getHeight()));
        set.root.addAndMakeVisible (range);
        for (auto* slider : { range.low.get(), range.high.get() })
            slider->setLanguage (0, theme, true);

        // A sketch control as a layer would place it: a rounded, slightly turned box.
        KVLSketchControl sketch (&set.processor.parameter (25), 25, nullptr);
        const auto& sb = kParamSpecs.at (25).bounds;
        sketch.setBounds (int (sb.getX()), int (sb.getY()), int (sb.getWidth()), int (sb.getHeight()));
        set.root.addAndMakeVisible (sketch);
        sketch.getSketchPainter().drawRect = KVLRect4f { 30, 12, 80, 40 };
        sketch.getSketchPainter().cornerRadius = 6.0f;
        sketch.getSketchPainter().rotation = -0.2f;
        sketch.setLanguage (0, theme, true);
        set.processor.parameter (25).setValue (paramValueTo0to1 (25, 120.0f));
        sketch.setDisplayValue (set.processor.parameter (25).getValue());
        sketch.update (true);

        set.show (theme);
        set.control (4)->setLockIndicator (true); // BPM: the lock pattern
        set.control (23)->disabledByParameter[21] = true; // Random Amount: faded
        set.control (23)->updateDisabledState();
        const auto indexed = std::dynamic_pointer_cast<KVLIndexedControlPainter> (set.control (13)->getPainter());
        ASSERT_NE (indexed, nullptr);
        indexed->hoveredArrow = 2;
        set.settle();
        set.processor.parameter (16).setValue (paramValueTo0to1 (16, 60.0f));
        set.processor.parameter (17).setValue (paramValueTo0to1 (17, 300.0f));
        for (auto* slider : { range.low.get(), range.high.get() })
        {
            slider->setDisplayValue (slider->getParameter()->getValue());
            slider->getPainter()->animations[KVLControl::Painter::kValueChange].progress = 1.0f;
        }
        range.update (true);

        auto surface = SkSurface::MakeRasterN32Premul (876, 398);
        surface->getCanvas()->clear (widgettest::themeBackground (theme));
        renderInto (*surface, set.root);
        toolkittest::checkGoldenSurface (*surface, std::string ("control_kinds_") + themeName (theme), 3, 40);
    }
}

TEST (ControlGoldens, AllControlsAtTheirRectanglesOverTheArtwork)
{
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        controlset::ControlSet set;
        ASSERT_EQ (set.controls.size(), size_t (kNumParameters));
        set.show (theme);

        Image image = artwork (theme);
        Image::BitmapData pixels (image, Image::BitmapData::readWrite);
        auto surface = SkSurface::MakeRasterDirect (SkImageInfo::MakeN32Premul (876, 398), pixels.data, size_t (pixels.lineStride));
        ASSERT_NE (surface, nullptr);
        renderInto (*surface, set.root);
        toolkittest::checkGoldenSurface (*surface, std::string ("all_controls_") + themeName (theme), 3, 60);
    }
}
