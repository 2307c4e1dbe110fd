// Slider: value box geometry per style (travel along the track, tilt, gain form, focus ring),
// its glide, presses on and beside the box, click zones, Command-drags through the Fine grid
// (small movements add up), the gesture count of each press, a text wider than its box, and
// golden images of the twelve sliders at their rectangles in both themes (with a locked, a
// faded and a hovered one).

#include "ControlTestSupport.h"
#include "GoldenCompare.h"

#include "ui/controls/KVLSlider.h"

#include <cmath>

// The tests of this file apart from the other files of a batch.
namespace slider_tests
{

using namespace juce;
using namespace controltest;

namespace
{
constexpr int kShift = ModifierKeys::shiftModifier;
constexpr int kCtrl = ModifierKeys::ctrlModifier; // the command modifier on Linux
constexpr int kLeft = ModifierKeys::leftButtonModifier;

const unsigned kSliders[] = { 2, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 25 };

struct SliderRig : Rig<KVLSlider>
{
    explicit SliderRig (unsigned index) : Rig (index) {}

    KVLSlider& s() { return *control; }
    // The host changed the value: the slider shows it at once (no glide).
    void show (float plain)
    {
        setPlain (plain);
        settle();
    }
    void settle()
    {
        control->getPainter()->animations[KVLControl::Painter::kValueChange].progress = 1.0f;
        control->update (true);
    }
    Point<float> boxCentre()
    {
        const auto& b = control->getValueBox();
        return { b.x + b.width / 2.0f, b.y + b.height / 2.0f };
    }
    void press (Point<float> p, int mods = 0, int64_t t = 1000)
    {
        down = p;
        control->mouseDown (eventAt (*control, p, mods | kLeft, t, 1, p));
        sync();
    }
    void drag (Point<float> p, int mods = 0, int64_t t = 1100)
    {
        control->mouseDrag (eventAt (*control, p, mods | kLeft, t, 1, down, true));
        sync();
    }
    void release (Point<float> p, int64_t t = 1200)
    {
        control->mouseUp (eventAt (*control, p, 0, t, 1, down, p != down));
        sync();
        settle();
    }
    Point<float> down;
};
} // namespace

TEST (Slider, EntryOptionsOfTheSliders)
{
    for (unsigned i : kSliders)
    {
        const auto o = KVLSlider::entryOptionsFor (kParamSpecs.at (i));
        EXPECT_EQ (o.entryMode, kEntryNumber) << i;
        EXPECT_TRUE (o.gestureOnMouseDown);
        EXPECT_FALSE (o.tapOnClick) << i;
        EXPECT_EQ (o.tappable, i == kSpeed || i == kWetDelay) << i;
    }
}

TEST (Slider, BoxTravelsAlongTheTrack)
{
    {
        SliderRig rig (kSpeed); // horizontal: track x 25, length 120; box 53 × 20
        // Tilted, the box's focus ring (3 out, 2 wide) reaches 0.5 × (59 cos 44° + 26 sin 44°)
        // + 1 = 31.25 sideways from its centre; the ends of travel are pulled in to keep it 4
        // from the control's edges (inside the card around it): 35.25 to 134.75, not 25 to 145.
        const float pull = 0.5f * (59.0f * std::cos (0.76794487f) + 26.0f * std::sin (0.76794487f)) + 1.0f + 4.0f - 25.0f;
        for (float plain : { 0.1f, 0.55f, 20.0f })
        {
            rig.show (plain);
            const float v = rig.parameter().getValue();
            EXPECT_NEAR (rig.boxCentre().x, 25.0f + pull + (120.0f - 2.0f * pull) * v, 1e-3) << plain;
            EXPECT_NEAR (rig.boxCentre().y, 0.0f, 1e-4);
            EXPECT_FLOAT_EQ (rig.s().getValueBox().width, 53.0f);
            EXPECT_FLOAT_EQ (rig.s().getValueBox().height, 20.0f);
        }
        // Tilted by -44 degrees about the box centre, then moved to the track's middle (y 33).
        const auto t = rig.s().getGeometry().boxTransform (true, rig.s().getValueBox());
        EXPECT_NEAR (std::atan2 (t.mat10, t.mat00), -0.76794487, 1e-6);
        const auto c = rig.boxCentre().transformedBy (t);
        EXPECT_NEAR (c.x, rig.boxCentre().x, 1e-3);
        EXPECT_NEAR (c.y, 33.0f, 1e-3);
    }
    {
        SliderRig rig (kAmount); // vertical: track y 18, length 193; upright
        rig.show (100.0f);
        EXPECT_NEAR (rig.boxCentre().y, 18.0f, 1e-3);
        rig.show (0.0f);
        EXPECT_NEAR (rig.boxCentre().y, 211.0f, 1e-3);
        const auto t = rig.s().getGeometry().boxTransform (true, rig.s().getValueBox());
        EXPECT_TRUE (t.isOnlyTranslation());
        EXPECT_FLOAT_EQ (t.getTranslationX(), 32.0f);
        EXPECT_FLOAT_EQ (rig.s().getValueBox().width, 40.0f);
        EXPECT_FLOAT_EQ (rig.s().focusRingData->outset, 3.0f);
        EXPECT_EQ (rig.s().focusRingData->kind, 0);
        EXPECT_TRUE (rig.s().focusRingData->visible);
    }
    {
        SliderRig rig (kInputGain); // gain form: no box, ring lines above and below
        const auto t = rig.s().getGeometry().boxTransform (true, rig.s().getValueBox());
        EXPECT_FLOAT_EQ (t.getTranslationX(), 35.0f);
        EXPECT_EQ (rig.s().focusRingData->kind, 3);
        EXPECT_FLOAT_EQ (rig.s().focusRingData->outset, 1.0f);
        EXPECT_FLOAT_EQ (rig.s().focusRingData->y, rig.s().getValueBox().y - 1.0f);
    }
}

TEST (Slider, BoxIsPlacedAgainWhenTheControlGetsItsSize)
{
    // The editor can show a value, its ease ending, before it lays the control out. Placed for
    // no width, a tilted box at the end of its travel was pulled out of the control and stayed
    // there, never drawn, until the value changed again.
    SliderRig rig (kSpeed);
    const auto bounds = rig.s().getBounds();
    rig.s().setSize (0, 0);
    rig.show (20.0f);
    rig.s().setBounds (bounds);
    const float pull = 0.5f * (59.0f * std::cos (0.76794487f) + 26.0f * std::sin (0.76794487f)) + 1.0f + 4.0f - 25.0f;
    EXPECT_NEAR (rig.boxCentre().x, 145.0f - pull, 1e-3);
}

TEST (Slider, BoxGlidesToANewValue)
{
    SliderRig rig (kAmount);
    rig.show (0.0f);
    auto& ease = rig.s().getPainter()->animations[KVLControl::Painter::kValueChange];
    rig.setPlain (100.0f); // triggers the value ease: the owner has shown frames, so it animates
    ASSERT_LT (ease.progress.load(), 1.0f);
    rig.s().update (true);
    EXPECT_FLOAT_EQ (ease.timeMs.load(), 100.0f);
    const float c = ease.coefficient.load();
    EXPECT_NEAR (rig.boxCentre().y, 18.0f + c * (211.0f - 18.0f), 1e-3);
    EXPECT_NEAR (c, std::pow (std::exp (-5.0f), 1.0f / 6.0f), 1e-3); // 100 ms at 60 frames a second
    rig.settle();
    EXPECT_NEAR (rig.boxCentre().y, 18.0f, 1e-3);
}

TEST (Slider, PressOnTheBoxDragsRelativeToIt)
{
    SliderRig rig (kSpeed);
    rig.show (1.0f);
    const float start = rig.parameter().getValue();
    const Point<float> c (std::round (rig.boxCentre().x) + 5.0f, 33.0f); // on the tilted box, right of centre
    ASSERT_TRUE (rig.s().isInValueArea (c));
    rig.press (c);
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), start); // no jump
    rig.drag (c + Point<float> (1.0f, 0.0f));
    rig.drag (c + Point<float> (12.0f, 0.0f));
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snapNormalisedValue (kSpeed, KVLControl::Standard, start + 12.0f / 120.0f));
    rig.release (c + Point<float> (12.0f, 0.0f));
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());
}

TEST (Slider, PressBesideTheBoxJumpsUnderThePointer)
{
    SliderRig rig (kAmount);
    rig.show (15.0f);
    const float v15 = rig.parameter().getValue();
    rig.press ({ 32.0f, 114.5f }); // the middle of the track
    // The box centre comes under the pointer: the anchor is the centre, truncated.
    const float anchor = std::trunc (211.0f - 193.0f * v15);
    EXPECT_FLOAT_EQ (rig.parameter().getValue(),
                     snapNormalisedValue (kAmount, KVLControl::Standard, v15 - (114.5f - anchor) / 193.0f));
    // Then relative to the press.
    const float afterPress = rig.parameter().getValue();
    rig.drag ({ 32.0f, 114.5f - 19.3f });
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snapNormalisedValue (kAmount, KVLControl::Standard, afterPress + 0.1f));
    rig.release ({ 32.0f, 95.2f });
    EXPECT_TRUE (rig.balanced());
    EXPECT_EQ (rig.events.gestureBegins, 1);
}

TEST (Slider, ClickZonesSetTheirValueUnlessCommandIsHeld)
{
    SliderRig rig (kSpeed); // zones: 0.1 Hz from x 17 to 33, 10 Hz from 76.7 to 92.7
    rig.show (20.0f);       // the box is at the far end (x 140, pulled in)
    rig.press ({ 25.0f, 60.0f });
    EXPECT_FLOAT_EQ (rig.plain(), 0.1f);
    rig.release ({ 25.0f, 60.0f });
    rig.show (20.0f);
    rig.press ({ 85.0f, 60.0f });
    EXPECT_FLOAT_EQ (rig.plain(), 10.0f);
    rig.release ({ 85.0f, 60.0f });

    rig.show (20.0f);
    const float boxAt = std::trunc (rig.boxCentre().x); // the far end, pulled in to keep the tilted box in its card
    rig.press ({ 85.0f, 60.0f }, kCtrl); // Command: the zone is passed over, the value jumps (Fine)
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snapNormalisedValue (kSpeed, KVLControl::Fine, 1.0f - (boxAt - 85.0f) / 120.0f));
    EXPECT_NE (rig.plain(), 10.0f);
    rig.release ({ 85.0f, 60.0f });
    EXPECT_EQ (rig.events.gestureBegins, 3);
    EXPECT_TRUE (rig.balanced());
}

TEST (Slider, CommandDragStepsThroughTheFineGrid)
{
    {
        SliderRig rig (kSpeed); // 0.01 Hz steps are shorter than half a pixel: one step per pixel
        rig.show (1.0f);
        const Point<float> c (std::round (rig.boxCentre().x), 33.0f);
        rig.press (c, kCtrl);
        rig.drag (c + Point<float> (1.0f, 0.0f), kCtrl);
        EXPECT_NEAR (rig.plain(), 1.01f, 1e-4);
        rig.drag (c + Point<float> (4.0f, 0.0f), kCtrl);
        EXPECT_NEAR (rig.plain(), 1.04f, 1e-4);
        rig.drag (c + Point<float> (2.0f, 0.0f), kCtrl);
        EXPECT_NEAR (rig.plain(), 1.02f, 1e-4);
        rig.release (c);
    }
    {
        SliderRig rig (kAmount); // 1-unit steps of 1.93 px: one step per 3.86 px
        rig.show (50.0f);
        const Point<float> c (32.0f, std::round (rig.boxCentre().y));
        rig.press (c, kCtrl);
        rig.drag (c + Point<float> (0.0f, -1.0f), kCtrl);
        rig.drag (c + Point<float> (0.0f, -1.5f), kCtrl);
        EXPECT_FLOAT_EQ (rig.plain(), 50.0f); // 1.5 px: not yet
        rig.drag (c + Point<float> (0.0f, -2.0f), kCtrl);
        EXPECT_FLOAT_EQ (rig.plain(), 51.0f); // 2 px round to one step of 3.86
        rig.drag (c + Point<float> (0.0f, -2.5f), kCtrl);
        rig.drag (c + Point<float> (0.0f, -3.0f), kCtrl);
        EXPECT_FLOAT_EQ (rig.plain(), 51.0f); // re-anchored at -2: 1 px more is not a step
        rig.drag (c + Point<float> (0.0f, -2.0f - 7.72f), kCtrl);
        EXPECT_FLOAT_EQ (rig.plain(), 53.0f);
        rig.release (c);
        EXPECT_TRUE (rig.balanced());
        EXPECT_EQ (rig.events.gestureBegins, 1);
    }
}

TEST (Slider, ShiftDuringADragContinuesFromWhereItIs)
{
    SliderRig rig (kAmount);
    rig.show (50.0f);
    const auto c = rig.boxCentre() + Point<float> (32.0f, 0.0f);
    rig.press (c);
    rig.drag (c + Point<float> (0.0f, -1.0f));
    rig.drag (c + Point<float> (0.0f, -19.3f));
    const float before = rig.parameter().getValue();
    rig.drag (c + Point<float> (0.0f, -20.0f), kShift); // skipped, re-anchored here
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), before);
    rig.drag (c + Point<float> (0.0f, -20.0f - 19.3f), kShift);
    EXPECT_FLOAT_EQ (rig.parameter().getValue(), snapNormalisedValue (kAmount, KVLControl::Coarse, before + 0.1f));
    rig.release (c);
    EXPECT_TRUE (rig.balanced());
}

TEST (Slider, OptionClickResetsInThePressGesture)
{
    SliderRig rig (kWetDry);
    rig.show (20.0f);
    rig.press ({ 100.0f, 30.0f }, ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (rig.plain(), kParamSpecs.at (kWetDry).defaultValue);
    rig.release ({ 100.0f, 30.0f });
    EXPECT_EQ (rig.events.gestureBegins, 1);
    EXPECT_TRUE (rig.balanced());
}

TEST (Slider, ValueTextWiderThanItsBoxStaysCentredAndClipped)
{
    SliderRig rig (kSpeed);
    rig.s().setLanguage (0, 2, false);
    rig.show (1.0f);
    rig.s().setTypedText ("888888888");
    rig.s().update (true);
    const auto text = rig.s().painterData().textData;
    ASSERT_NE (text, nullptr);
    ASSERT_GT (text->main.width, 53.0f);

    // The slider's own drawing alone (no artwork): nothing white beyond the tilted box.
    auto painter = rig.s().getSliderPainter();
    auto surface = SkSurface::MakeRasterN32Premul (170, 76);
    surface->getCanvas()->clear (SK_ColorTRANSPARENT);
    painter->paintControl (surface->getCanvas(), rig.s().painterData());
    const auto t = rig.s().getGeometry().boxTransform (true, rig.s().getValueBox());
    const auto& b = rig.s().getValueBox();
    int outside = 0, inside = 0;
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 170; ++x)
        {
            const auto q = Point<float> (float (x) + 0.5f, float (y) + 0.5f).transformedBy (t.inverted());
            const bool near = q.x > b.x - 1.5f && q.x < b.x + b.width + 1.5f && q.y > b.y - 1.5f && q.y < b.y + b.height + 1.5f;
            const SkColor c = widgettest::pixel (*surface, x, y);
            const bool white = SkColorGetA (c) > 0x80 && SkColorGetR (c) > 200 && SkColorGetG (c) > 200 && SkColorGetB (c) > 200;
            (near ? inside : outside) += white ? 1 : 0;
        }
    EXPECT_GT (inside, 20); // the text is drawn
    EXPECT_EQ (outside, 0); // and clipped to the box
}

TEST (Slider, GoldenImagesInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        FrameworkTestProcessor processor;
        const float values[] = { 2.5f, 62.0f, 3.0f, 30.0f, 75.0f, 40.0f, 120.0f, -6.5f, 3.0f, 90.0f, 270.0f, 180.0f };
        std::vector<std::unique_ptr<KVLSlider>> sliders;
        auto surface = SkSurface::MakeRasterN32Premul (876, 398);
        surface->getCanvas()->clear (widgettest::themeBackground (theme));
        for (size_t i = 0; i < std::size (kSliders); ++i)
        {
            const unsigned index = kSliders[i];
            auto& p = processor.parameter (int (index));
            auto slider = std::make_unique<KVLSlider> (&p, index);
            slider->setLanguage (0, theme, true);
            p.setValue (paramValueTo0to1 (index, values[i]));
            slider->setDisplayValue (p.getValue());
            slider->getPainter()->animations[KVLControl::Painter::kValueChange].progress = 1.0f;
            slider->update (true);
            // States: Wet/Dry locked, Shape disabled by another parameter (faded), Analog
            // Saturation hovered (corner marks at full strength).
            if (index == kWetDry)
                slider->setLockIndicator (true);
            if (index == 8)
            {
                slider->disabledByParameter[21] = true;
                slider->updateDisabledState();
                slider->update (true);
            }
            if (index == 12)
            {
                slider->mouseEnter (eventAt (*slider, { 10, 10 }, 0, 1000));
                slider->getPainter()->animations[KVLControl::Painter::kHover].progress = 1.0f;
            }
            const auto& b = kParamSpecs.at (index).bounds;
            auto* canvas = surface->getCanvas();
            canvas->save();
            canvas->translate (b.getX(), b.getY());
            canvas->clipRect (SkRect::MakeWH (b.getWidth(), b.getHeight()));
            slider->getPainter()->paint (canvas);
            canvas->restore();
            sliders.push_back (std::move (slider));
        }
        toolkittest::checkGoldenSurface (*surface, theme == 1 ? "sliders_dark" : "sliders_light", 3, 40);
    }
}

TEST (Slider, PainterOutlivesTheSliderAndItsScaffold)
{
    FrameworkTestProcessor processor;
    std::shared_ptr<KVLControl::Painter> painter;
    {
        KVLSlider slider (&processor.parameter (kWetDelay), kWetDelay); // style 1 reads a palette colour
        slider.setLanguage (0, 1, true);
        slider.update (true);
        painter = slider.getPainter();
    }
    auto surface = SkSurface::MakeRasterN32Premul (140, 68);
    for (int i = 0; i < 3; ++i)
        painter->paint (surface->getCanvas()); // its own geometry copy, value box and data only
    EXPECT_EQ (painter.use_count(), 1);
}

} // namespace slider_tests
