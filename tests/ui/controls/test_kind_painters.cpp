// The kinds' painters on their own, fed published data as their controls will feed it:
// the indexed control's arrows, pulse, boxes and pictures; the toggle's layout, switch knob,
// labels and frame; the number box's fill, marker and clear margin around the text.

#include "ui/controls/KVLIndexedControlPainter.h"
#include "ui/controls/KVLNumberControlPainter.h"
#include "ui/controls/KVLTogglePainter.h"

#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The tests of this file apart from the other files of a batch.
namespace kind_painters_tests
{

using namespace juce;

namespace
{
enum : int
{
    kMasterOnOff = 0, kRateMode = 1, kNote = 3, kBPM = 4, kTempoSync = 5, kAnalogOnOff = 10,
    kAnalogMode = 13, kHQMode = 20, kRandomMode = 21, kRandomAmount = 23, kPreprocessGain = 27
};

float normalised (int index, float plain) { return paramValueTo0to1 (unsigned (index), plain); }

// A painter of type P on a record; frames paint only the kind's drawing (the shared
// artwork and fades of the base painter are tested with it) into a raster surface of the
// control's size, then advance the eased values as the base painter does.
template <typename P>
struct Rig
{
    template <typename... Extra>
    explicit Rig (int index, float plain, Extra&&... extra) : spec (kParamSpecs.at (size_t (index)))
    {
        painter = std::make_shared<P> (component.getScaffold().get(), size_t (KVLControlPainter::kNumAnimations), &spec, normalised (index, plain), std::forward<Extra> (extra)...);
        surface = SkSurface::MakeRasterN32Premul (int (spec.bounds.getWidth()), int (spec.bounds.getHeight()));
        for (auto& a : painter->animations) // the owner has shown a frame: restarts animate
            a.dispatchFinished();
        publish ([] (KVLControlPainter::Data& d) { d.theme = 0; d.language = 0; });
    }

    void publish (const std::function<void (KVLControlPainter::Data&)>& change)
    {
        change (painter->data.pending);
        painter->data.publish();
        current = painter->data.pending;
    }
    void setPlain (float plain)
    {
        publish ([&] (auto& d) { d.value = normalised (spec.index, plain); });
        painter->textDirty = true;
    }
    void frame()
    {
        surface->getCanvas()->clear (SK_ColorTRANSPARENT);
        painter->paintControl (surface->getCanvas(), current);
        painter->advanceAnimations();
        surface->getCanvas()->flush();
    }
    SkColor at (float x, float y)
    {
        SkPixmap pm;
        surface->peekPixels (&pm);
        return pm.getColor (int (x), int (y));
    }
    uint32_t accent (int theme = 0) const { return KVLControlPainter::recordColour (spec, theme); }

    const KVLParamSpec& spec;
    KVLComponent component;
    std::shared_ptr<P> painter;
    sk_sp<SkSurface> surface;
    KVLControlPainter::Data current;
};

bool sameRGB (SkColor a, uint32_t b, int tolerance = 2)
{
    return std::abs (int (SkColorGetR (a)) - int ((b >> 16) & 0xFF)) <= tolerance
           && std::abs (int (SkColorGetG (a)) - int ((b >> 8) & 0xFF)) <= tolerance
           && std::abs (int (SkColorGetB (a)) - int (b & 0xFF)) <= tolerance;
}
} // namespace

// ---------------------------------------------------------------------------
// Indexed control

TEST (IndexedPainter, ChoicePicturesFallBackOnEnglishAndAreEmptyWithoutAnEntry)
{
    for (int index : { kMasterOnOff, kTempoSync, kAnalogMode, kHQMode, kRandomMode })
        for (int choice = 0; float (choice) < kParamSpecs.at (size_t (index)).numSteps; ++choice)
            EXPECT_FALSE (buildChoiceLabelDrawing (index, choice, 0, 0).elements.empty()) << index << "/" << choice;
    // Korean has no entry of its own: the English picture, in the dark theme's colours.
    const auto english = buildChoiceLabelDrawing (kAnalogMode, 1, 0, 1);
    const auto korean = buildChoiceLabelDrawing (kAnalogMode, 1, 1, 1);
    ASSERT_EQ (korean.elements.size(), english.elements.size());
    EXPECT_EQ (korean.elements[0].fillColour, english.elements[0].fillColour);
    EXPECT_NE (buildChoiceLabelDrawing (kAnalogMode, 1, 0, 0).elements[0].fillColour, english.elements[0].fillColour);
    // No entry for the parameter, a choice beyond the list, a language beyond the table.
    EXPECT_TRUE (buildChoiceLabelDrawing (kNote, 0, 0, 0).elements.empty());
    EXPECT_TRUE (buildChoiceLabelDrawing (kAnalogMode, 7, 0, 0).elements.empty());
    EXPECT_FALSE (buildChoiceLabelDrawing (kAnalogMode, 0, 40, 0).elements.empty());
}

TEST (IndexedPainter, ArrowAreasOfTheArrowKinds)
{
    const auto& analog = kParamSpecs.at (kAnalogMode); // value x 17..103
    EXPECT_EQ (KVLIndexedControlPainter::arrowRect (analog, 1), SkRect::MakeLTRB (7, 14, 11, 40));
    EXPECT_EQ (KVLIndexedControlPainter::arrowRect (analog, 2), SkRect::MakeLTRB (109, 14, 113, 40));
    KVLParamSpec alt = analog;
    alt.controlKind = kControlIndexedArrowsAlt;
    EXPECT_EQ (KVLIndexedControlPainter::arrowRect (alt, 1), SkRect::MakeLTRB (21, 14, 25, 40));
    EXPECT_EQ (KVLIndexedControlPainter::arrowRect (alt, 2), SkRect::MakeLTRB (95, 14, 99, 40));
}

TEST (IndexedPainter, HoveredArrowEasesToFullStrengthAndBack)
{
    Rig<KVLIndexedControlPainter> rig (kAnalogMode, 0.0f);
    auto& hover = rig.painter->animations[KVLControlPainter::kKindSpecific];
    rig.frame();
    const SkColor dim = rig.at (9, 27);
    EXPECT_FLOAT_EQ (rig.painter->getArrowHighlight (2), 0.0f);

    rig.painter->hoveredArrow = KVLIndexedControlPainter::kIncrementArrow;
    hover.trigger();
    rig.frame();
    const float k = hover.coefficient.load();
    EXPECT_NEAR (rig.painter->getArrowHighlight (2), 1.0f - k, 1e-5);
    EXPECT_FLOAT_EQ (rig.painter->getArrowHighlight (1), 0.0f);
    for (int i = 0; i < 16; ++i) // 250 ms are 15 frames
        rig.frame();
    EXPECT_FLOAT_EQ (rig.painter->getArrowHighlight (2), 1.0f);
    // The lit arrow is drawn stronger than the unlit one.
    EXPECT_GT (SkColorGetA (rig.at (111, 27)), SkColorGetA (dim));

    rig.painter->hoveredArrow = KVLIndexedControlPainter::kNoArrow;
    hover.trigger();
    rig.frame();
    EXPECT_NEAR (rig.painter->getArrowHighlight (2), k, 1e-5);
}

TEST (IndexedPainter, StepPulseSwellsTheBoxByUpToThreePixels)
{
    Rig<KVLIndexedControlPainter> rig (kRandomMode, 1.0f);
    const auto& v = rig.spec.valueArea;
    rig.frame();
    EXPECT_EQ (rig.painter->getLastBox(), SkRect::MakeXYWH (v.getX(), v.getY(), v.getWidth(), v.getHeight()));
    auto& pulse = rig.painter->animations[KVLControlPainter::kStepPulse];
    pulse.trigger();
    float widest = 0.0f;
    for (int i = 0; i < 10; ++i) // 125 ms are 7.5 frames
    {
        rig.frame();
        widest = std::max (widest, rig.painter->getLastBox().width());
    }
    EXPECT_GT (widest, v.getWidth() + 5.0f);
    EXPECT_LE (widest, v.getWidth() + 6.0f);
    EXPECT_EQ (rig.painter->getLastBox().width(), v.getWidth());
}

TEST (IndexedPainter, BoxStylesFollowTheChoice)
{
    // Tempo Sync (kind 1, style 2): a faint outline when Manual, filled when Synced.
    Rig<KVLIndexedControlPainter> tempo (kTempoSync, 0.0f);
    tempo.frame();
    const auto& v = tempo.spec.valueArea;
    const SkColor edgeOff = tempo.at (v.getX() + 13, v.getY());   // on the top edge
    const SkColor insideOff = tempo.at (v.getX() + 3, v.getCentreY()); // inside, left of the picture
    EXPECT_GT (SkColorGetA (edgeOff), 0u);
    EXPECT_LT (SkColorGetA (edgeOff), 140u);
    EXPECT_EQ (SkColorGetA (insideOff), 0u);
    tempo.setPlain (1.0f);
    tempo.frame();
    EXPECT_TRUE (sameRGB (tempo.at (v.getX() + 3, v.getCentreY()), tempo.accent()));
    EXPECT_EQ (SkColorGetA (tempo.at (v.getX() + 3, v.getCentreY())), 255u);

    // Analog Mode (kind 3, style 2): always an opaque box; Random Mode (style 1): an outline.
    Rig<KVLIndexedControlPainter> analog (kAnalogMode, 0.0f);
    analog.frame();
    EXPECT_EQ (SkColorGetA (analog.at (analog.spec.valueArea.getX() + 3, analog.spec.valueArea.getCentreY())), 255u);
    Rig<KVLIndexedControlPainter> random (kRandomMode, 0.0f);
    random.frame();
    EXPECT_EQ (SkColorGetA (random.at (random.spec.valueArea.getX() + 3, random.spec.valueArea.getCentreY())), 0u);
    // HQ Mode (style 0): no box at all, only the picture.
    Rig<KVLIndexedControlPainter> hq (kHQMode, 0.0f);
    hq.frame();
    EXPECT_EQ (SkColorGetA (hq.at (1, 10)), 0u);
}

TEST (IndexedPainter, PictureFollowsTheValueLanguageAndTheme)
{
    Rig<KVLIndexedControlPainter> rig (kRandomMode, 0.0f);
    rig.frame();
    const auto first = rig.painter->getLabel();
    ASSERT_FALSE (first.elements.empty());
    rig.setPlain (6.0f); // "Amount + Speed": a wider text
    rig.frame();
    ASSERT_FALSE (rig.painter->getLabel().elements.empty());
    EXPECT_GT (rig.painter->getLabel().elements[0].path.getBounds().width(), first.elements[0].path.getBounds().width());
    rig.publish ([] (auto& d) { d.theme = 1; });
    rig.painter->textDirty = true;
    rig.frame();
    EXPECT_EQ (rig.painter->getLabel().elements[0].fillColour, buildChoiceLabelDrawing (kRandomMode, 6, 0, 1).elements[0].fillColour);
}

// ---------------------------------------------------------------------------
// Toggle

TEST (TogglePainter, LayoutsOfTheThreeForms)
{
    const auto layoutOf = [] (int index)
    {
        const auto& s = kParamSpecs.at (size_t (index));
        return KVLToggleChoiceLayout::make (s, s.choiceHitAreas);
    };
    const auto analog = layoutOf (kAnalogOnOff);
    EXPECT_EQ (analog.form, KVLToggleForm::switchKnob);
    EXPECT_FALSE (analog.hasChoiceLabels);
    ASSERT_EQ (analog.hitRects.size(), 2u);
    EXPECT_EQ (analog.hitRects[0], Rectangle<float> (101, 16.5f, 17, 17)); // Off
    EXPECT_EQ (analog.hitRects[1], Rectangle<float> (101, 3.5f, 17, 17));  // On, above
    const auto knob = analog.selectionTarget (1);
    EXPECT_EQ (knob, (KVLRect4f { 103.25f, 5.75f, 12.5f, 12.5f }));

    const auto rate = layoutOf (kRateMode);
    EXPECT_EQ (rate.form, KVLToggleForm::labelledSelector);
    EXPECT_TRUE (rate.hasChoiceLabels);
    EXPECT_EQ (rate.hitRects[0], Rectangle<float> (18, 14, 64, 22));
    EXPECT_EQ (rate.hitRects[1], Rectangle<float> (88, 14, 64, 22));

    const auto note = layoutOf (kNote);
    EXPECT_EQ (note.form, KVLToggleForm::buttonGrid);
    ASSERT_EQ (note.hitRects.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        const int k = i / 3, r = i % 3;
        const float x = (r == 0 ? 14.0f : r == 1 ? 21.0f : 31.0f) + float (k) * 70.0f / 3.0f;
        const float y = r == 0 ? 73.0f : r == 1 ? 43.0f : 13.0f;
        EXPECT_NEAR (note.hitRects[size_t (i)].getX(), x, 1e-4) << i;
        EXPECT_NEAR (note.hitRects[size_t (i)].getY(), y, 1e-4) << i;
    }
    // Neighbouring cells of a row overlap by 2 px: the lower index takes the overlap.
    EXPECT_EQ (note.choiceAt ({ 38.0f, 80.0f }), 0);
    EXPECT_EQ (note.choiceAt ({ 39.5f, 80.0f }), 3);
    EXPECT_EQ (note.choiceAt ({ 0.0f, 0.0f }), -1);
    EXPECT_EQ (note.selectionTarget (16), KVLRect4f {});
}

TEST (TogglePainter, SwitchKnobOnAndOff)
{
    const auto& s = kParamSpecs.at (kAnalogOnOff);
    auto layout = KVLToggleChoiceLayout::make (s, s.choiceHitAreas);
    for (int theme : { 0, 1 })
    {
        Rig<KVLTogglePainter> rig (kAnalogOnOff, 1.0f, layout);
        rig.publish ([theme] (auto& d) { d.theme = theme; });
        rig.painter->selectionRect = layout.selectionTarget (1);
        rig.frame();
        // On: an opaque knob of radius 6.25 at (109.5, 12) in the accent, the white bar
        // from (109, 8) to (110, 16) over it.
        EXPECT_TRUE (sameRGB (rig.at (106, 12), rig.accent (theme)));
        EXPECT_EQ (SkColorGetA (rig.at (106, 12)), 255u);
        EXPECT_EQ (SkColorGetA (rig.at (104, 12)), 255u);
        EXPECT_EQ (SkColorGetA (rig.at (101.5f, 12)), 0u);
        const SkColor bar = rig.at (109, 12);
        EXPECT_GT (SkColorGetR (bar), 200u);
        EXPECT_GT (SkColorGetB (bar), 200u);

        rig.setPlain (0.0f);
        rig.painter->selectionRect = layout.selectionTarget (0);
        rig.frame();
        // Off: a pale knob at (109.5, 25) with a transparent ring of radius 4.25 cut into it.
        const SkColor knob = rig.at (109.5f, 25);
        EXPECT_EQ (SkColorGetA (knob), 255u);
        EXPECT_FALSE (sameRGB (knob, rig.accent (theme), 20));
        const Colour k (knob);
        EXPECT_NEAR (k.getBrightness(), theme == 1 ? 0.25f : 0.8f, 0.02f);
        EXPECT_LT (SkColorGetA (rig.at (109.5f + 4.25f, 25)), 160u);
        EXPECT_EQ (SkColorGetA (rig.at (105, 12)), 0u);
    }
}

TEST (TogglePainter, SelectorLabelsAndFrameAndNoLabelsWhenDimmed)
{
    const auto& s = kParamSpecs.at (kRateMode);
    auto layout = KVLToggleChoiceLayout::make (s, s.choiceHitAreas);
    Rig<KVLTogglePainter> rig (kRateMode, 1.0f, layout);
    rig.painter->selectionRect = layout.selectionTarget (1);
    rig.frame();
    ASSERT_EQ (rig.painter->getChoiceDrawings().size(), 2u);
    EXPECT_FLOAT_EQ (rig.painter->getChoiceDrawings()[0].groupAlpha, 1.0f);
    // The frame around BPM (88, 14, 64, 22) in the accent; none around Hz.
    EXPECT_TRUE (sameRGB (rig.at (88, 25), rig.accent(), 3));
    EXPECT_GT (SkColorGetA (rig.at (88, 25)), 150u);
    EXPECT_EQ (SkColorGetA (rig.at (18, 25)), 0u);

    rig.publish ([] (auto& d) { d.dimmed = true; });
    rig.frame();
    ASSERT_EQ (rig.painter->getChoiceDrawings().size(), 2u);
    EXPECT_FLOAT_EQ (rig.painter->getChoiceDrawings()[0].groupAlpha, 0.0f);
}

TEST (TogglePainter, GridFrameIsGrownByOnePixel)
{
    const auto& s = kParamSpecs.at (kNote);
    auto layout = KVLToggleChoiceLayout::make (s, s.choiceHitAreas);
    Rig<KVLTogglePainter> rig (kNote, 4.0f, layout);
    rig.painter->selectionRect = layout.selectionTarget (4); // 1/4 D at (44.33, 43)
    rig.frame();
    EXPECT_TRUE (rig.painter->getChoiceDrawings().empty());
    EXPECT_GT (SkColorGetA (rig.at (43.5f, 58)), 100u); // the frame's left edge at x − 1
    EXPECT_EQ (SkColorGetA (rig.at (56, 58)), 0u);      // inside the cell
}

// ---------------------------------------------------------------------------
// Number box

namespace
{
std::shared_ptr<KVLControlPainter::TextData> textOf (const std::string& text)
{
    auto t = std::make_shared<KVLControlPainter::TextData>();
    t->main.appendRun (text, KVLTextStyle (4, 0xFFFFFFFF, 1, 0xFF111111, 0, 17.0f));
    t->main.visible = true;
    return t;
}
} // namespace

TEST (NumberPainter, MarkerDotIsLargestAtTheEnds)
{
    EXPECT_FLOAT_EQ (KVLNumberControlPainter::markerRadius (0.0f), 4.0f);
    EXPECT_FLOAT_EQ (KVLNumberControlPainter::markerRadius (1.0f), 4.0f);
    EXPECT_FLOAT_EQ (KVLNumberControlPainter::markerRadius (0.5f), 2.0f);
}

TEST (NumberPainter, FillEasesToTheNewValueAndTheMarkerKeepsClearOfTheText)
{
    Rig<KVLNumberControlPainter> rig (kRandomAmount, 50.0f); // box (12, 15, 96, 26); 0..200
    rig.frame();
    EXPECT_FLOAT_EQ (rig.painter->getFillAmount(), 0.25f);
    // Filled left of the edge at x = 12 + 24 = 36, empty right of it.
    EXPECT_GT (SkColorGetA (rig.at (20, 18)), 0u);
    EXPECT_EQ (SkColorGetA (rig.at (60, 18)), 0u);
    EXPECT_GT (std::max (SkColorGetA (rig.at (35, 18)), SkColorGetA (rig.at (36, 18))), 80u); // the marker line

    rig.publish ([] (auto& d) { d.value = 0.75f; });
    rig.painter->animations[KVLControlPainter::kValueChange].trigger();
    rig.frame();
    const float k = rig.painter->animations[KVLControlPainter::kValueChange].coefficient.load();
    EXPECT_NEAR (rig.painter->getFillAmount(), 0.75f + k * (0.25f - 0.75f), 1e-5);
    for (int i = 0; i < 12; ++i) // 150 ms are 9 frames
        rig.frame();
    EXPECT_FLOAT_EQ (rig.painter->getFillAmount(), 0.75f);

    // The value at the text's middle: the marker stays 4 px left and right, 2 px above and
    // below the text's bounds.
    const auto text = textOf ("50");
    rig.publish ([&] (auto& d) { d.value = 0.5f; d.textData = text; });
    rig.frame();
    const SkRect box = SkRect::MakeXYWH (12, 15, 96, 26);
    const SkRect placed = placedTextBounds (text->main, box);
    EXPECT_NEAR (placed.centerX(), box.centerX(), 0.5f);
    const SkRect clear = placed.makeOutset (4.0f, 2.0f);
    const uint32_t accent = rig.accent();
    int markerPixelsInClear = 0;
    for (int y = int (clear.fTop) + 1; y < int (clear.fBottom); ++y)
        for (int x = int (clear.fLeft) + 1; x < int (clear.fRight); ++x)
            markerPixelsInClear += (sameRGB (rig.at (float (x), float (y)), accent, 8) && SkColorGetA (rig.at (float (x), float (y))) > 150) ? 1 : 0;
    EXPECT_EQ (markerPixelsInClear, 0);
    // Above the text, the marker line shows.
    EXPECT_GT (std::max (SkColorGetA (rig.at (59, 16)), SkColorGetA (rig.at (60, 16))), 80u);
}

TEST (NumberPainter, GainBoxesShowOnlyTheirText)
{
    Rig<KVLNumberControlPainter> rig (kPreprocessGain, 30.0f);
    rig.frame();
    for (int y = 3; y < 18; ++y)
        for (int x = 3; x < 39; ++x)
            ASSERT_EQ (SkColorGetA (rig.at (float (x), float (y))), 0u) << x << ", " << y;
    rig.publish ([] (auto& d) { d.textData = textOf ("30.0"); });
    rig.frame();
    int drawn = 0;
    for (int y = 3; y < 18; ++y)
        for (int x = 3; x < 39; ++x)
            drawn += SkColorGetA (rig.at (float (x), float (y))) > 0 ? 1 : 0;
    EXPECT_GT (drawn, 20);
}

TEST (NumberPainter, VerticalBoxFillsFromTheBottom)
{
    KVLParamSpec tall = kParamSpecs.at (kRandomAmount);
    tall.horizontal = false;
    tall.valueArea = { 10, 10, 30, 60 };
    KVLComponent component;
    auto painter = std::make_shared<KVLNumberControlPainter> (component.getScaffold().get(), size_t (KVLControlPainter::kNumAnimations), &tall, 0.5f);
    KVLControlPainter::Data d;
    d.theme = 0;
    d.value = 0.5f;
    auto surface = SkSurface::MakeRasterN32Premul (int (tall.bounds.getWidth()), int (tall.bounds.getHeight()));
    painter->paintControl (surface->getCanvas(), d);
    SkPixmap pm;
    surface->peekPixels (&pm);
    EXPECT_GT (SkColorGetA (pm.getColor (15, 60)), 0u); // lower half filled
    EXPECT_EQ (SkColorGetA (pm.getColor (15, 20)), 0u); // upper half empty
    EXPECT_GT (std::max (SkColorGetA (pm.getColor (15, 39)), SkColorGetA (pm.getColor (15, 40))), 80u); // the marker line at y = 40
}

} // namespace kind_painters_tests
