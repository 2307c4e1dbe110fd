/*
 * Draws a choice parameter's current value. Each frame turns the normalised value into a choice
 * number and, when that number changed or textDirty was set, rebuilds the cached picture. It then
 * draws the arrows, the box and last the picture or, without one, the choice's text. Pulse and
 * arrow highlights follow the animation state, with hoveredArrow naming the glyph to light up. The
 * box styles appear both in accentFillBehind and in paintControl; the two must agree, or the
 * label's ink no longer suits what lies behind it.
 */
#include "ui/controls/KVLIndexedControlPainter.h"

#include "product/DVNParamValues.h"
#include "ui/toolkit/KVLFonts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace juce
{
namespace
{
const char* languageCode (int language)
{
    static const char* const codes[] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return language >= 0 && language <= 12 ? codes[language] : "";
}

SkColor withAlphaF (uint32_t argb, float alpha)
{
    return SkColorSetA (argb, KVLControlPainter::channelByte (alpha));
}

// The outline of a symbol-font glyph at size 18, its bounds' centre at the origin.
SkPath arrowGlyphPath (SkUnichar glyph)
{
    SkFont font (getTypefaceForFontKind (3), 18.0f);
    SkPath path;
    if (! font.getPath (font.unicharToGlyph (glyph), &path))
        return {};
    // Centring on the origin lets paintControl scale the glyph about its middle and move it into
    // place with one matrix.
    const SkRect b = path.getBounds();
    path.offset (-b.centerX(), -b.centerY());
    return path;
}

// How much of the box behind the picture is filled with the accent for this choice (see the
// box styles in paintControl): 1 for a solid fill, 0 for an outline or no box.
float accentFillBehind (const KVLParamSpec& s, int choice)
{
    // For the halves kind with style 1, choice 0 gives 0 and choice 2 gives 1. Style 8 fills with
    // the accent for either, only darker when the choice isn't 0.
    const bool halves = s.controlKind == kControlIndexedHalves;
    const float e = choice != 0 ? 1.0f : 0.0f;
    switch (s.controlStyle)
    {
        case 1: case 4: return halves ? e : 0.0f;
        case 2: return halves ? e : 1.0f;
        case 3: return 1.0f;
        case 8: return halves ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

// Text on a solid accent fill reads light in every theme: dark ink (the light theme's) is
// swapped for the light card colour, keeping each element's alpha.
void lightenOnFill (KVLDrawingElementList& picture)
{
    // The top byte is zero so that OR-ing this in leaves the element's alpha as it was.
    constexpr uint32_t kLightInk = 0x00F7F4EEu;
    const auto dark = [] (uint32_t argb)
    {
        const float r = float ((argb >> 16) & 0xFF), g = float ((argb >> 8) & 0xFF), b = float (argb & 0xFF);
        // Weighted brightness from 0 to 1: 0x111111 gives 17 / 255, about 0.07, and counts as
        // dark.
        return (0.2126f * r + 0.7152f * g + 0.0722f * b) / 255.0f < 0.5f;
    };
    for (auto& e : picture.elements)
    {
        if ((e.fillColour >> 24) != 0 && dark (e.fillColour))
            e.fillColour = (e.fillColour & 0xFF000000u) | kLightInk;
        if (e.stroke.isValid() && dark (e.stroke.get().colour))
            e.stroke.get().colour = (e.stroke.get().colour & 0xFF000000u) | kLightInk;
    }
}

const SkPath& arrowPath (int arrow)
{
    // Built once on first use and shared, so a caller must copy the path before transforming it.
    static const SkPath left = arrowGlyphPath (0xE80C);
    static const SkPath right = arrowGlyphPath (0xE80D);
    return arrow == KVLIndexedControlPainter::kDecrementArrow ? left : right;
}
} // namespace

KVLDrawingElementList buildChoiceLabelDrawing (int parameterIndex, int choice, int language, int theme)
{
    auto shared = KVDrawingJSON::getShared();
    const auto document = language == 0 ? shared->current() : shared->forLanguage (language);
    if (document == nullptr)
        return {};
    const std::string p = std::to_string (parameterIndex), c = std::to_string (choice);
    const nlohmann::json* node = drawingLookup (*document, { "param-string-translations", p.c_str(), c.c_str() });
    if (node == nullptr)
        return {};
    const char* code = languageCode (language);
    auto it = node->find (code);
    if (it == node->end())
        it = node->find ("en");
    if (it == node->end())
        return {};
    return readDrawingElements (*it, themeNameFor (theme), {});
}

SkRect choiceLabelBounds (const KVLDrawingElementList& picture)
{
    SkRect u = SkRect::MakeEmpty();
    bool any = false;
    for (const auto& e : picture.elements)
    {
        // Boxes (0, 0, 10, 10) and (20, 5, 30, 15) join to (0, 0, 30, 15). A flat line without a
        // box of its own has no height and adds nothing.
        const SkRect r = (e.bounds.width() > 0.0f && e.bounds.height() > 0.0f) ? e.bounds : e.path.getBounds();
        if (r.isEmpty())
            continue;
        if (! any) u = r; else u.join (r);
        any = true;
    }
    return u;
}

// The animation count is raised to at least kNumAnimations so that the indices set below exist.
// record is read here and must not be null.
KVLIndexedControlPainter::KVLIndexedControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* record, float initialValue)
    : KVLControlPainter (scaffold, std::max (animations, size_t (kNumAnimations)), record, initialValue), valueArea (record->valueArea)
{
    this->animations[kValueChange].setTime (250.0f);
    this->animations[kStepPulse].setTime (125.0f);
    this->animations[kKindSpecific].setTime (250.0f);
}

SkRect KVLIndexedControlPainter::arrowRect (const KVLParamSpec& s, int arrow)
{
    // With a value area from x 100 to 160, the Alt kind puts its arrows inside, at 104 to 108 and
    // 152 to 156; otherwise they lie outside, at 90 to 94 and 166 to 170.
    const auto& v = s.valueArea;
    float left, right;
    if (s.controlKind == kControlIndexedArrowsAlt)
    {
        left = arrow == kDecrementArrow ? v.getX() + 4.0f : v.getRight() - 8.0f;
        right = left + 4.0f;
    }
    else
    {
        left = arrow == kDecrementArrow ? v.getX() - 10.0f : v.getRight() + 6.0f;
        right = left + 4.0f;
    }
    return SkRect::MakeLTRB (left, v.getY(), right, v.getBottom());
}

void KVLIndexedControlPainter::paintControl (SkCanvas* canvas, const Data& d)
{
    const KVLParamSpec& s = *spec;
    const int choice = static_cast<int> (paramValueFrom0to1 (static_cast<unsigned> (s.index), d.value));
    // Reading and clearing in one step leaves a flag set during this frame's build for the next
    // frame. The test below compares only the choice, so a new theme or language must set the flag
    // to refresh the picture.
    const bool dirty = textDirty.exchange (false);
    if (dirty || choice != labelChoice)
    {
        label = buildChoiceLabelDrawing (s.index, choice, d.language, d.theme);
        if (accentFillBehind (s, choice) >= 0.5f)
            lightenOnFill (label);
        labelChoice = choice;
    }
    const uint32_t accent = recordColour (s, d.theme);
    const int kind = s.controlKind;

    if (kind == kControlIndexedArrows || kind == kControlIndexedArrowsAlt)
    {
        const auto& hover = animations[kKindSpecific];
        const bool easing = hover.active.load() && hover.progress.load() < 1.0f;
        const float k = hover.coefficient.load();
        const int hovered = hoveredArrow.load();
        for (int arrow : { kDecrementArrow, kIncrementArrow })
        {
            const float target = hovered == arrow ? 1.0f : 0.0f;
            float& h = arrowHighlight[arrow];
            // k is the share of the gap that remains: from h 0 to target 1 with k 0.5, one frame
            // gives 0.5 and the next 0.75. h refers into arrowHighlight, so it carries over
            // between frames.
            h = easing ? target + k * (h - target) : target;

            const SkRect r = arrowRect (s, arrow);
            SkPath glyph = arrowPath (arrow);
            // At h 0.5 the glyph is drawn at 1.25 times its size with alpha 0.625.
            const float scale = 1.0f + 0.5f * h;
            glyph.transform (SkMatrix::ScaleTranslate (scale, scale, r.centerX(), r.centerY()), &glyph);
            SkPaint p;
            p.setAntiAlias (true);
            p.setColor (withAlphaF (accent, 0.25f + 0.75f * h));
            canvas->drawPath (glyph, p);
        }
    }

    // The step pulse: swells the box and the picture and returns within its time.
    const auto& pulse = animations[kStepPulse];
    const bool pulsing = pulse.active.load() && pulse.progress.load() < 1.0f;
    // Half a sine wave: 0 at the start, 1 at progress 0.5 and back to 0, so box and picture return
    // to their resting size without a jump.
    const float pulseAmount = pulsing ? std::sin (float (M_PI) * pulse.progress.load()) : 0.0f;
    const float e = choice != 0 ? 1.0f : 0.0f; // how much of the box is filled

    // Grows each side by up to 3 units: a 60 by 20 area peaks at 66 by 26.
    const float grow = 3.0f * pulseAmount;
    lastBox = SkRect::MakeXYWH (valueArea.getX() - grow, valueArea.getY() - grow,
                                std::max (0.0f, valueArea.getWidth() + 2.0f * grow),
                                std::max (0.0f, valueArea.getHeight() + 2.0f * grow));
    const SkRRect box = SkRRect::MakeRectXY (lastBox, s.cornerRadius, s.cornerRadius);
    const auto fill = [&] (float alpha)
    {
        SkPaint p;
        p.setAntiAlias (true);
        p.setColor (withAlphaF (accent, alpha));
        canvas->drawRRect (box, p);
    };
    const auto stroke = [&] (uint32_t colour)
    {
        SkPaint p;
        p.setAntiAlias (true);
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.0f);
        p.setColor (colour);
        canvas->drawRRect (box, p);
    };
    switch (s.controlStyle)
    {
        case 1:
            if (kind == kControlIndexedHalves)
            {
                fill (e);
                if (e == 0.0f)
                    stroke (SkColorSetA (accent, 0x26));
            }
            else
                stroke (SkColorSetA (accent, 0x80));
            break;
        case 2:
            if (kind == kControlIndexedHalves)
            {
                // e is 0 or 1, so choice 0 gets a half-transparent outline and another choice a
                // solid box, not both.
                stroke (withAlphaF (accent, (1.0f - e) * 0.5f));
                fill (e);
            }
            else
                fill (1.0f);
            break;
        case 3:
        {
            fill (1.0f);
            SkPaint p;
            p.setAntiAlias (true);
            p.setStyle (SkPaint::kStroke_Style);
            p.setStrokeWidth (1.0f);
            p.setColor (0x2B000000);
            p.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (0.5f), true));
            canvas->drawRRect (box, p);
            break;
        }
        case 4:
            if (kind == kControlIndexedHalves && e != 0.0f)
                fill (e);
            break;
        case 8:
            if (kind == kControlIndexedHalves)
            {
                uint32_t c = accent;
                if (e != 0.0f)
                {
                    const auto scaled = [] (uint32_t channel) { return uint32_t (float (channel) * 0.71428573f); };
                    // Each channel drops to about 71 percent, truncated: 255 becomes 182 and 100
                    // becomes 71. Alpha is forced to opaque here, while choice 0 keeps the
                    // accent's own.
                    c = 0xFF000000u | (scaled ((accent >> 16) & 0xFF) << 16) | (scaled ((accent >> 8) & 0xFF) << 8)
                        | scaled (accent & 0xFF);
                }
                SkPaint p;
                p.setAntiAlias (true);
                p.setColor (c);
                canvas->drawRRect (box, p);
            }
            break;
        default:
            break; // no box
    }

    const float bx = valueArea.getX(), by = valueArea.getY(), bw = valueArea.getWidth(), bh = valueArea.getHeight();
    if (label.elements.empty())
    {
        if (choice < 0 || static_cast<size_t> (choice) >= s.choiceLabels.size())
            return;
        // The theme counts because it selects the accent that colours the text.
        if (dirty || fallbackChoice != choice || fallbackTheme != d.theme)
        {
            fallbackText.reset (false);
            fallbackText.addText (s.choiceLabels[static_cast<size_t> (choice)], KVLTextStyle (0, accent, 1, 0xFF111111, 0, 14.0f));
            fallbackText.layout (bw);
            fallbackChoice = choice;
            fallbackTheme = d.theme;
        }
        fallbackText.paint (canvas, 1, 1, SkRect::MakeXYWH (bx, by, bw, bh));
        return;
    }

    const SkRect u = choiceLabelBounds (label);
    const float g = 1.0f + 0.15f * pulseAmount;
    const int saved = canvas->save();
    // Centres the picture and scales it by g about the middle of the value area. With bx 100, bw
    // 60 and a picture spanning 0 to 20, g 1 gives 120 to 140 and g 1.15 gives 118.5 to 141.5,
    // both centred on 130.
    canvas->concat (SkMatrix::ScaleTranslate (g, g, ((bw - u.width()) / 2.0f + bx) * g + (bw / 2.0f + bx) * (1.0f - g),
                                              ((bh - u.height()) / 2.0f + by) * g + (bh / 2.0f + by) * (1.0f - g)));
    // label is kept between frames, so its alpha is set anew each time, down to 0.75 at
    // disabledAmount 1.
    label.groupAlpha = 1.0f - 0.25f * d.disabledAmount;
    label.draw (canvas);
    canvas->restoreToCount (saved);
}
} // namespace juce
