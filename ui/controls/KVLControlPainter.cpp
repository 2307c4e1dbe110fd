/*
 * Paints a control frame by frame from a private copy of the newest published record. A frame
 * draws the hover corners first, then opens a canvas save and, when faded, a translucent layer;
 * inside go the lock pattern, the cached artwork and the kind's own paintControl, and the
 * animations advance last. The artwork is rebuilt when language, theme or hover-marker flag
 * changes, while the lock pattern is built once, on the first locked frame that is also
 * interactive. The static helpers turn the parameter record's floating-point colours and geometry
 * into Skia values.
 */
#include "ui/controls/KVLControlPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace juce
{
namespace
{
const char* languageCode (int language)
{
    // The position in the table is the language number, so the order must stay; a number outside
    // 0..12 gives an empty string.
    static const char* const codes[] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                         "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return language >= 0 && language <= 12 ? codes[language] : "";
}

// Rounds half toward zero: add 0.49999997 with the value's sign, then truncate.
int roundHalfTowardZero (float v)
{
    return static_cast<int> (v + (v < 0.0f ? -0.49999997f : 0.49999997f));
}

SkColor withAlpha (uint32_t argb, float alpha)
{
    return SkColorSetA (argb, KVLControlPainter::channelByte (alpha));
}
} // namespace

KVLControlPainter::KVLControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* record, float initialValue)
    : PainterBase (animations, scaffold), spec (record), drawingDocument (KVDrawingJSON::getShared())
{
    data.pending = Data {};
    data.publish();
    data.publish();
    data.publish(); // every buffer holds the initial record
    // The starting value goes out as one more publication, after the buffers were filled with the
    // default record.
    data.pending.value = initialValue;
    data.publish();

    // The entries are addressed by position up to index 6, so a painter created with fewer than
    // seven animations skips this set-up.
    if (this->animations.size() >= kNumAnimations)
    {
        this->animations[kHover].setTime (500.0f);
        this->animations[kDisabled].animated.store (false);
        this->animations[kDim].animated.store (false);
    }
    for (auto& a : this->animations)
        a.trigger();
}

uint8_t KVLControlPainter::channelByte (float c)
{
    // Written as a negated comparison so that NaN also ends here as 0; converting NaN to an
    // integer below would be undefined.
    if (! (c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    // For example 0.5 becomes 127.5 and so 128, and 0.25 becomes 63.75 and so 64.
    return static_cast<uint8_t> (std::nearbyint (c * 255.0f)); // ties to even in the default mode
}

uint32_t KVLControlPainter::recordColour (const KVLParamSpec& s, int theme)
{
    const KVLColourRGB& c = theme == 1 ? s.darkThemeColour : s.lightThemeColour;
    // Packs the bytes as ARGB: red 1, green 0.5 and blue 0 give 0xffff8000.
    return 0xff000000u | (uint32_t (channelByte (c.red)) << 16) | (uint32_t (channelByte (c.green)) << 8)
           | uint32_t (channelByte (c.blue));
}

uint32_t KVLControlPainter::valueColour (const KVLParamSpec& s, int theme, bool transparent)
{
    // Number boxes of styles 1, 9 and 11 and sliders of styles 1 and 11 use the parameter's own
    // colour; the other combinations use white.
    const bool coloured = (s.controlKind == kControlNumberBox && (s.controlStyle == 1 || s.controlStyle == 9 || s.controlStyle == 11))
                          || (s.controlKind == kControlSlider && (s.controlStyle == 1 || s.controlStyle == 11));
    uint32_t c = coloured ? recordColour (s, theme) : 0xffffffffu;
    // Clears the alpha byte alone, so white becomes 0x00ffffff and keeps its red, green and blue.
    if (transparent)
        c &= 0x00ffffffu;
    return c;
}

float KVLControlPainter::flashFactor (float p)
{
    // The square root moves the dip forward: p = 0.25 gives sin(pi/2) = 1 and a factor of 0.5,
    // while p = 0.5 is already back at about 0.6. Both ends give 1, so the flash starts and stops
    // without a jump.
    return 1.0f - 0.5f * std::sin (float (M_PI) * std::sqrt (std::max (0.0f, p)));
}

SkPath KVLControlPainter::buildLockPattern (float cw, float ch, const Rectangle<float>& v)
{
    SkPath path;
    const float x = v.getX(), y = v.getY(), w = v.getWidth(), h = v.getHeight();
    // Takes the narrower margin on each axis and keeps the larger of the two. A 60 by 40 control
    // with a 40 by 32 value rectangle at (10, 4) has margins 10 and 4, so m is 10 and the tick
    // length d is clamped to 6.
    const float m = std::max (std::min (x, cw - (x + w)), std::min (y, ch - (y + h)));
    const float d = std::min (std::max (m, 3.0f), 6.0f);
    const auto tick = [&path] (float x0, float y0, float x1, float y1)
    {
        path.moveTo (x0, y0);
        path.lineTo (x1, y1);
    };

    // Splits the side between the corners into whole intervals close to 2.5 units. With ch = 40
    // and d = 6, 28 / 2.5 = 11.2 gives 11 intervals of about 2.55 and so ten ticks per side. Below
    // two intervals there is no inner tick, and the test also keeps zero out of the division.
    int n = roundHalfTowardZero ((ch - 2.0f * d) / 2.5f);
    if (n >= 2)
    {
        const float s = (ch - 2.0f * d) / float (n);
        for (int i = 1; i < n; ++i)
        {
            const float yi = d + float (i) * s;
            tick (0.0f, yi, d, yi);
            tick (cw - d, yi, cw, yi);
        }
    }
    n = roundHalfTowardZero ((cw - 2.0f * d) / 2.5f);
    if (n >= 2)
    {
        const float s = (cw - 2.0f * d) / float (n);
        for (int i = 1; i < n; ++i)
        {
            const float xi = d + float (i) * s;
            tick (xi, 0.0f, xi, d);
            tick (xi, ch - d, xi, ch);
        }
    }
    // Nests the angles inwards from the tick length: d = 6 gives angles at 5.5 and 3, d = 3 gives
    // one at 2.5.
    for (float e = d - 0.5f; e >= 2.0f; e -= 2.5f)
    {
        const auto angle = [&path] (float x0, float y0, float x1, float y1, float x2, float y2)
        {
            path.moveTo (x0, y0);
            path.lineTo (x1, y1);
            path.lineTo (x2, y2);
        };
        angle (e, 0.0f, e, e, 0.0f, e);
        angle (cw - e, 0.0f, cw - e, e, cw, e);
        angle (e, ch, e, ch - e, 0.0f, ch - e);
        angle (cw - e, ch, cw - e, ch - e, cw, ch - e);
    }
    return path;
}

const KVLControlPainter::Data& KVLControlPainter::takeData (bool& fresh)
{
    const auto r = data.read();
    fresh = r.freshness == DVNDataMover<Data>::Freshness::fresh;
    // Copies the record when it is new or nothing was taken yet; otherwise the earlier copy
    // stands. The fresh flag lets paint do its work on the text once per publication.
    if (r.record != nullptr && (fresh || ! hasTaken))
    {
        taken = *r.record;
        hasTaken = true;
    }
    return taken;
}

void KVLControlPainter::refreshDrawings (const DrawingsView& view)
{
    DrawingsView key = view;
    // A caller without a view of its own gets one made from the newest record; paint passes a
    // filled view and so does not read the mover a second time in a frame.
    if (! view.filled)
    {
        bool fresh = false;
        const Data& d = takeData (fresh);
        key = { true, d.language, d.theme, d.hoverMarkers };
    }
    if (drawingsValid && key.language == drawingsKey.language && key.theme == drawingsKey.theme
        && key.hoverMarkers == drawingsKey.hoverMarkers)
        return;
    drawingsKey = key;
    drawingsValid = true;

    const std::string theme = themeNameFor (key.theme);
    const std::string index = std::to_string (spec->index);
    const auto document = key.language == 0 ? drawingDocument->current() : drawingDocument->forLanguage (key.language);
    const nlohmann::json empty;
    // Looks up one level and answers null for a missing name or a value that is not an object, so
    // the chained lookups below can stop at any depth.
    const auto child = [] (const nlohmann::json& j, const std::string& name) -> const nlohmann::json*
    {
        if (! j.is_object())
            return nullptr;
        const auto it = j.find (name);
        return it != j.end() ? &*it : nullptr;
    };

    const nlohmann::json* backgrounds = document != nullptr ? child (*document, "param-bgs") : nullptr;
    const nlohmann::json* background = backgrounds != nullptr ? child (*backgrounds, index) : nullptr;
    // Backgrounds are keyed by parameter index alone, labels by index and then language code. When
    // a level is missing the drawing is still replaced, from a null JSON value, so the previous
    // one is not kept.
    backgroundDrawing = readDrawingElements (background != nullptr ? *background : empty, theme, {});

    const nlohmann::json* labels = document != nullptr ? child (*document, "param-labels") : nullptr;
    const nlohmann::json* perLanguage = labels != nullptr ? child (*labels, index) : nullptr;
    const nlohmann::json* label = perLanguage != nullptr ? child (*perLanguage, languageCode (key.language)) : nullptr;
    labelDrawing = readDrawingElements (label != nullptr ? *label : empty, theme, {});
}

void KVLControlPainter::paint (SkCanvas* canvas)
{
    bool fresh = false;
    // Held by value because a later takeData call may overwrite the member behind the reference.
    const Data d = takeData (fresh);
    // Fades the text to three quarters at full disablement. Both lines belong to the shared text
    // object, not to this copy.
    if (fresh && d.textData != nullptr)
        d.textData->main.alpha = d.textData->second.alpha = 1.0f - 0.25f * d.disabledAmount;

    const uint32_t base = recordColour (*spec, d.theme);
    const bool hasAnimations = animations.size() >= kNumAnimations;

    if (d.hoverMarkers)
    {
        // Each frame keeps the share given by the coefficient of the distance to the target: with
        // 0.8, an alpha of 0 heading for 1 becomes 0.2 and then 0.36. Without a running animation
        // it jumps to the target.
        const float target = d.hovered ? 1.0f : 0.0f;
        const KVLAnimatedValue* hover = hasAnimations ? &animations[kHover] : nullptr;
        if (hover != nullptr && hover->active.load() && hover->progress.load() < 1.0f)
            hoverAlpha = target + hover->coefficient.load() * (hoverAlpha - target);
        else
            hoverAlpha = target;

        SkPaint p;
        p.setAntiAlias (true);
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.0f);
        p.setColor (withAlpha (base, 0.65f * hoverAlpha));
        const auto& m = spec->backgroundArea;
        const float x = m.getX(), y = m.getY(), r = m.getRight(), b = m.getBottom();
        // Each row holds the three points of one open corner, with legs 5 long horizontally and 6
        // vertically.
        const float corners[4][6] = { { x + 5, y, x, y, x, y + 6 },
                                      { x, b - 6, x, b, x + 5, b },
                                      { r, b - 6, r, b, r - 5, b },
                                      { r - 5, y, r, y, r, y + 6 } };
        for (const auto& c : corners)
        {
            SkPath corner;
            corner.moveTo (c[0], c[1]);
            corner.lineTo (c[2], c[3]);
            corner.lineTo (c[4], c[5]);
            canvas->drawPath (corner, p);
        }
    }

    float f = 1.0f;
    if (hasAnimations && animations[kTapFlash].active.load() && animations[kTapFlash].progress.load() < 1.0f)
        f = flashFactor (animations[kTapFlash].progress.load());
    bool layer = false;
    const bool rangePair = spec->pairedParam >= 0;
    // A control with a paired parameter gets neither the fade layer nor the shared artwork. For
    // the others the factors multiply: the flash at 0.5 and full disablement at 0.4 give 0.2, a
    // layer alpha of 51. Style 3 is drawn without a layer.
    if (! rangePair)
    {
        f *= 1.0f - 0.6f * d.disabledAmount;
        layer = f != 1.0f && spec->controlStyle != 3;
    }

    // Remembers the depth before the optional layer, so the single restore at the end closes the
    // save and, if opened, the layer too.
    const int saved = canvas->save();
    if (layer)
        canvas->saveLayerAlpha (nullptr, channelByte (f));

    if (d.interactive && d.locked)
    {
        if (! lockPatternValid)
        {
            lockPattern = buildLockPattern (spec->bounds.getWidth(), spec->bounds.getHeight(), spec->valueArea);
            lockPatternValid = true;
        }
        const uint8_t r8 = uint8_t (base >> 16), g8 = uint8_t (base >> 8), b8 = uint8_t (base);
        // The mean of the largest and smallest channel: (240, 230, 220) gives 230 / 255, about
        // 0.9, and so white lines; darker colours get grey ones.
        const float lightness = float (std::max ({ r8, g8, b8 }) + std::min ({ r8, g8, b8 })) / 2.0f / 255.0f;
        SkPaint p;
        p.setAntiAlias (true);
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.0f);
        p.setColor (lightness >= 0.8f ? 0x73FFFFFF : 0x73808080);
        canvas->drawPath (lockPattern, p);
    }

    if (! rangePair)
    {
        refreshDrawings ({ true, d.language, d.theme, d.hoverMarkers });
        backgroundDrawing.draw (canvas);
        labelDrawing.draw (canvas);
    }

    paintControl (canvas, d);
    advanceAnimations();
    canvas->restoreToCount (saved);
}
} // namespace juce
