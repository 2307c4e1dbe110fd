// Golden images of the control kinds: every kind but the slider (whose own test has its
// images) in both themes, with a locked, a disabled and a hovered control among them, a
// range control at Stereo Phase's place and a sketch control at Wet Delay's; and all 29 controls with the heads-up control at
// their rectangles from the parameter table, over our artwork, in both themes. Then where the
// controls' value tags and focus rings lie against the artwork's labels and cards.

#include "ControlSet.h"
#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "product/KVLLanguage.h"
#include "product/ProductTables.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLLayoutComponent.h"
#include "ui/toolkit/KVLRenderPass.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <map>

#include "support/SourceTree.h"

// The tests of this file apart from the other files of a batch.
namespace control_goldens_tests
{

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

// ---- Where the controls' live parts meet the artwork -----------------------------------------
// A value tag or a focus ring must not cover a label (of any language the editor offers) nor
// reach over the outline of the card its control sits in, at either end of the parameter's
// range: the tags travel to the ends of their tracks, and the rings follow them. The few
// controls outside the cards keep their rings inside the band they sit in; every ring stays
// inside its pane (and so the window).
namespace
{
// Our translation document (from the source tree, next to the goldens' folder).
KVDrawingJSON& withTranslations()
{
    static KVDrawingJSON doc (BinaryData::KVDrawing_json_gz, size_t (BinaryData::KVDrawing_json_gzSize),
                              lumeris::test::sourcePath ("resources/artwork/7416_i18n.gz"));
    return doc;
}

// The pane that shows a control: 1 for the advanced pane, 0 for the basic pane and the sidebar.
int paneOf (const KVLParamSpec& record) { return record.pane == 2 ? 1 : 0; }

// A coverage mask of the window (one pixel a unit).
struct Mask
{
    Mask() : surface (SkSurface::MakeRasterN32Premul (876, 398)) { surface->getCanvas()->clear (0); }
    SkCanvas* canvas() { return surface->getCanvas(); }
    // Pixels that both masks cover (more than a faint anti-aliased edge).
    int overlap (Mask& other)
    {
        surface->getCanvas()->flush();
        other.surface->getCanvas()->flush();
        SkPixmap a, b;
        surface->peekPixels (&a);
        other.surface->peekPixels (&b);
        int n = 0;
        for (int y = 0; y < 398; ++y)
            for (int x = 0; x < 876; ++x)
                n += (SkColorGetA (a.getColor (x, y)) > 96 && SkColorGetA (b.getColor (x, y)) > 96) ? 1 : 0;
        return n;
    }
    sk_sp<SkSurface> surface;
};

// Every label of a pane in every offered language, filled: the pane's group labels (among them
// the labels drawn beside their controls) and the labels the controls draw.
Mask& labelsOfPane (int pane)
{
    static std::map<int, Mask> masks;
    if (masks.count (pane) != 0)
        return masks[pane];
    Mask& mask = masks[pane];
    for (int language : kSupportedLanguages)
    {
        const auto doc = withTranslations().forLanguage (language);
        const char* code = KVLLanguage::languageCode (language);
        if (const auto* group = drawingLookup (*doc, { pane == 0 ? "clump-labels" : "clump-labels-adv", code }))
            readDrawingElements (*group, "default", {}).draw (mask.canvas());
        for (const auto& record : kParamSpecs)
            if (paneOf (record) == pane)
                if (const auto* own = drawingLookup (*doc, { "param-labels", std::to_string (record.index).c_str(), code }))
                {
                    mask.canvas()->save();
                    mask.canvas()->translate (record.bounds.getX(), record.bounds.getY());
                    readDrawingElements (*own, "default", {}).draw (mask.canvas());
                    mask.canvas()->restore();
                }
    }
    return mask;
}

// The bounds of the drawing elements of a pane's background whose tags `keep` accepts.
template <typename Keep>
std::vector<SkRect> backgroundElements (int pane, Keep keep)
{
    std::vector<SkRect> found;
    const auto doc = KVDrawingJSON::getShared()->current();
    if (const auto* bg = drawingLookup (*doc, { pane == 0 ? "bg" : "bg-adv" }); bg != nullptr && bg->is_array())
        for (const auto& e : *bg)
            if (keep (e.is_object() ? e.value ("tag", "") : std::string()))
                for (const auto& element : readDrawingElements (nlohmann::json::array ({ e }), "default", {}).elements)
                    found.push_back (element.path.getBounds());
    return found;
}

// The bounds of a pane's background element with this tag (empty when there is none).
SkRect backgroundElement (int pane, const std::string& tag)
{
    const auto found = backgroundElements (pane, [&] (const std::string& t) { return t == tag; });
    return found.empty() ? SkRect::MakeEmpty() : found.front();
}

// The inside of the card a control sits in (without the card's outline, 1 wide on its edge):
// of its pane's cards, the one its rectangle overlaps most; empty when it overlaps none.
SkRect cardOf (const KVLParamSpec& record)
{
    const SkRect control = SkRect::MakeXYWH (record.bounds.getX(), record.bounds.getY(), record.bounds.getWidth(), record.bounds.getHeight());
    const auto cards = backgroundElements (paneOf (record), [] (const std::string& tag)
                                           { return tag.size() >= 5 && tag.compare (tag.size() - 5, 5, " card") == 0; });
    SkRect best = SkRect::MakeEmpty();
    float bestArea = 0.0f;
    for (const SkRect& card : cards)
    {
        SkRect overlap = card;
        if (overlap.intersect (control) && overlap.width() * overlap.height() > bestArea)
        {
            bestArea = overlap.width() * overlap.height();
            best = card.makeInset (0.5f, 0.5f);
        }
    }
    return best;
}

// Where the ring's stroke along its path (in the window) reaches. A closed ring (kind 0, a
// rounded rectangle): its path's bounds grown by half the stroke. The open kinds' lines end
// square, so they reach no further along the line: each point of the path moved half the
// stroke to either side across it.
SkRect ringReach (const SkPath& path, const KVLFocusRing::Data& ring)
{
    const float half = ring.strokeWidth / 2;
    if (ring.kind == 0)
        return path.getBounds().makeOutset (half, half);
    SkRect reach = SkRect::MakeEmpty();
    bool first = true;
    SkPathMeasure measure (path, false);
    do
    {
        const float length = measure.getLength();
        const int steps = std::max (1, int (std::ceil (length * 4.0f)));
        for (int i = 0; i <= steps; ++i)
        {
            SkPoint p;
            SkVector t;
            if (! measure.getPosTan (length * float (i) / float (steps), &p, &t))
                continue;
            const SkVector n { -t.fY * half, t.fX * half };
            for (const SkPoint q : { p + n, p - n })
            {
                reach = first ? SkRect::MakeLTRB (q.fX, q.fY, q.fX, q.fY)
                              : SkRect::MakeLTRB (std::min (reach.fLeft, q.fX), std::min (reach.fTop, q.fY),
                                                  std::max (reach.fRight, q.fX), std::max (reach.fBottom, q.fY));
                first = false;
            }
        }
    } while (measure.nextContour());
    return reach;
}

// The controls that sit in no card by design, each in a band of its pane without cards: the
// ring must stay inside that band (and its pane, and off the labels) instead.
struct OutsideTheCards
{
    int index;
    const char* band; // the band's tag in the pane's background
    // How far the ring's stroke may reach above and below its band: over the rule on the band's
    // top edge, and past the window's bottom edge, which clips it. Never sideways, never into a card.
    float overhang;
};
constexpr OutsideTheCards kOutsideTheCards[] = {
    { 0, "sidebar", 0.0f }, // Master: the power button in the sidebar, under the reel
    { 10, "header", 0.0f }, // Analog On/Off: the tape switch fills the basic pane's header band
    // HQ Mode: in the advanced pane's strip under its cards. Its control fills the 22-high
    // strip at the window's bottom edge and its ring lies 2 outside the 18-high face, so the
    // ring's path runs along the strip's top rule and the window's bottom edge: the outer half
    // of its stroke (1 unit) lies over the gap above the rule (off the cards) and is clipped
    // at the bottom. The ring keeps its place, as the indexed control's margin rule gives it.
    { 20, "bottom strip", 1.0f },
    { 27, "bottom strip", 0.0f }, // Preprocess Input Gain: a trim box in that strip
    { 28, "bottom strip", 0.0f }, // Postprocess Output Gain: the other trim box there
};

// The window's bottom edge.
float windowBottom() { return backgroundElement (0, "window").fBottom; }

// An area with an overhang allowed past its bottom edge where that edge is the window's (the
// window clips what lies past it), and nowhere else.
SkRect withOverhangBelow (SkRect area, float overhang)
{
    if (area.fBottom >= windowBottom())
        area.fBottom += overhang;
    return area;
}

// The cards of a pane, outlines included.
std::vector<SkRect> cardsOf (int pane)
{
    return backgroundElements (pane, [] (const std::string& tag)
                               { return tag.size() >= 5 && tag.compare (tag.size() - 5, 5, " card") == 0; });
}

const OutsideTheCards* outsideTheCards (int index)
{
    for (const auto& e : kOutsideTheCards)
        if (e.index == index)
            return &e;
    return nullptr;
}

// Shows the parameters at one end of their ranges (normalised 0 or 1).
void showAtEnd (controlset::ControlSet& set, float end)
{
    for (auto& c : set.controls)
    {
        set.processor.parameter (int (c->getParameterIndex())).setValue (end);
        c->setDisplayValue (c->getParameter()->getValue());
    }
    set.settle();
}

SkMatrix matrixOf (const AffineTransform& t)
{
    return SkMatrix::MakeAll (t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12, 0, 0, 1);
}
} // namespace

TEST (ControlLayout, ValueTagsStayInTheirCardsAndOffTheLabels)
{
    controlset::ControlSet set;
    set.show (0);
    for (float end : { 0.0f, 1.0f })
    {
        showAtEnd (set, end);
        for (auto& c : set.controls)
        {
            auto* slider = dynamic_cast<KVLSlider*> (c.get());
            const auto& record = kParamSpecs.at (c->getParameterIndex());
            if (slider == nullptr)
                continue;
            SCOPED_TRACE (std::string (record.name) + (end == 0.0f ? " at its minimum" : " at its maximum"));
            // The gain form draws no box but its value text and a line, from 8 in from the
            // box's left edge to the end of its track, over the meter inside the card.
            auto b = slider->getValueBox();
            const bool gain = record.controlStyle == 11;
            if (gain)
            {
                b.x += 8.0f;
                b.width = std::max (0.0f, slider->getGeometry().trackX + slider->getGeometry().trackLengthX - 8.0f);
            }
            SkPath tag;
            tag.addRoundRect (SkRect::MakeXYWH (b.x, b.y, b.width, b.height), record.cornerRadius, record.cornerRadius);
            tag.transform (matrixOf (slider->getGeometry().boxTransform (true, b).translated (record.bounds.getX(), record.bounds.getY())));
            const SkRect reach = tag.getBounds();
            const SkRect card = cardOf (record);
            EXPECT_TRUE (gain || card.contains (reach)) << "the tag reaches " << reach.fLeft << ", " << reach.fTop << " to " << reach.fRight
                                                << ", " << reach.fBottom << ": over its card's outline";
            Mask drawn;
            SkPaint fill;
            fill.setAntiAlias (true);
            drawn.canvas()->drawPath (tag, fill);
            EXPECT_EQ (drawn.overlap (labelsOfPane (paneOf (record))), 0) << "the tag covers a label";
        }
    }
}

TEST (ControlLayout, FocusRingsStayInTheirCardsAndOffTheLabels)
{
    // Every control has its card, or is one of the few that sit in a band without cards.
    std::string withoutCard, staleException;
    for (const auto& record : kParamSpecs)
    {
        const bool carded = ! cardOf (record).isEmpty();
        if (! carded && outsideTheCards (record.index) == nullptr)
            withoutCard += std::string (withoutCard.empty() ? "" : ", ") + record.name;
        if (carded && outsideTheCards (record.index) != nullptr)
            staleException += std::string (staleException.empty() ? "" : ", ") + record.name;
    }
    EXPECT_EQ (withoutCard, "") << "controls that overlap no card";
    EXPECT_EQ (staleException, "") << "controls listed as outside the cards that sit in one";
    for (const auto& e : kOutsideTheCards)
    {
        const SkRect band = backgroundElement (paneOf (kParamSpecs.at (size_t (e.index))), e.band);
        EXPECT_FALSE (band.isEmpty()) << "no band \"" << e.band << "\"";
        EXPECT_TRUE (e.overhang == 0.0f || band.fBottom >= windowBottom())
            << "an overhang allowed in the band \"" << e.band << "\", which does not reach the window's bottom edge";
    }

    controlset::ControlSet set;
    set.show (0);
    for (float end : { 0.0f, 1.0f })
    {
        showAtEnd (set, end);
        for (auto& c : set.controls)
        {
            const auto& record = kParamSpecs.at (c->getParameterIndex());
            const auto& ring = *c->focusRingData;
            SCOPED_TRACE (std::string (record.name) + (end == 0.0f ? " at its minimum" : " at its maximum"));
            EXPECT_TRUE (ring.visible) << "the control shows no focus ring";
            if (! ring.visible)
                continue;
            // Drawn whole (the dashes march round the ring) at the overlay's place.
            SkPath path = focusRingPath (ring);
            path.transform (matrixOf (ring.transform.translated (record.bounds.getX(), record.bounds.getY())));
            const SkRect reach = ringReach (path, ring);
            const auto where = [&] (const SkRect& r)
            {
                return ::testing::Message() << "the ring reaches " << reach.fLeft << ", " << reach.fTop << " to " << reach.fRight << ", "
                                            << reach.fBottom << "; the " << (r == cardOf (record) ? "card" : "area") << " is " << r.fLeft
                                            << ", " << r.fTop << " to " << r.fRight << ", " << r.fBottom;
            };
            const auto* outside = outsideTheCards (record.index);
            const float overhang = outside != nullptr ? outside->overhang : 0.0f;
            // Inside its pane (the sidebar is the basic pane's).
            const SkRect pane = withOverhangBelow (
                backgroundElement (paneOf (record), paneOf (record) == 0 ? "window" : "advanced pane"), overhang);
            EXPECT_TRUE (pane.contains (reach)) << where (pane) << ": outside its pane";
            // Inside the card, outline and all (it is drawn in the window's units at every
            // scale), or inside its band for a control outside the cards. A gain's ring is two
            // lines over the whole meter, wider than its card.
            if (outside != nullptr)
            {
                const SkRect band = backgroundElement (paneOf (record), outside->band).makeOutset (0.0f, overhang);
                EXPECT_TRUE (band.contains (reach)) << where (band) << ": outside its " << outside->band;
                for (const SkRect& card : cardsOf (paneOf (record)))
                    EXPECT_FALSE (SkRect (card).intersect (reach)) << where (card) << ": over a card";
            }
            else if (record.controlStyle != 11)
            {
                const SkRect card = cardOf (record);
                EXPECT_TRUE (card.contains (reach)) << where (card) << ": over its card's outline";
            }
            Mask drawn;
            SkPaint stroke;
            stroke.setAntiAlias (true);
            stroke.setStyle (SkPaint::kStroke_Style);
            stroke.setStrokeWidth (ring.strokeWidth);
            drawn.canvas()->drawPath (path, stroke);
            EXPECT_EQ (drawn.overlap (labelsOfPane (paneOf (record))), 0) << "the focus ring runs through a label";
        }
    }
}

} // namespace control_goldens_tests
