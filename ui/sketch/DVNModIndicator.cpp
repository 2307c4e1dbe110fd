/*
 * Fades and draws one parameter's modulation span from values written into it from outside.
 * advanceFrame settles opacity from the fade and asks for a redraw; drawIndicator then combines
 * that opacity with baseValue, amount and randomValue. Drawing needs active to be set, while an
 * inactive indicator still advances until its fade ends.
 */
#include "ui/sketch/DVNModIndicator.h"

#include "platform/skia/SkShader.h"

#include <algorithm>

DVNModIndicator::DVNModIndicator (int meterId) : DVNSketch (meterId, false)
{
    fade.setTime (1000.0f);
    defineSkiaDrawLayer (0, [this] (SkCanvas* c) { drawIndicator (c); });
}

DVNModIndicator::~DVNModIndicator() = default; // the fade signal ends its connections

void DVNModIndicator::advanceFrame (float)
{
    if (! active && ! fade.active.load())
        return;
    fade.dispatchFinished();
    fade.repeats = 0;
    // The coefficient is the share of the gap that remains after this frame: at 0.9, an opacity
    // going from 0 to 1 becomes 0.1, then 0.19. Once the fade is over, opacity takes the exact
    // target.
    if (fade.active.load() && fade.progress.load() != 1.0f)
        opacity = targetOpacity + fade.coefficient.load() * (opacity - targetOpacity);
    else
        opacity = targetOpacity;
    fade.advanceFrame();
    if (opacity > 0.0f && ! drawLayers.empty())
        drawLayers[0].redrawState = std::max (drawLayers[0].redrawState, 1);
}

bool DVNModIndicator::isMoving() const { return fade.active.load(); }

void DVNModIndicator::drawIndicator (SkCanvas* canvas)
{
    if (! active)
        return;
    const auto& p = kParamSpecs.at (size_t (elementRecord.parameter));
    const auto& V = p.valueArea;
    const auto& R = elementRecord.bounds;
    // A baseValue of 0.9 with an amount of 0.3 gives a span from 0.6 to 1; a randomValue of 0.7
    // then puts the bright stop at 0.25.
    const float lo = std::clamp (baseValue - amount, 0.0f, 1.0f);
    const float hi = std::clamp (baseValue + amount, 0.0f, 1.0f);
    const auto& rgb = dark ? elementRecord.darkThemeColour : elementRecord.lightThemeColour;
    const SkColor4f stops[3] = { { rgb.red, rgb.green, rgb.blue, opacity * 0.04f },
                                 { rgb.red, rgb.green, rgb.blue, opacity * 0.25f },
                                 { rgb.red, rgb.green, rgb.blue, opacity * 0.04f } };
    // A span of no width has no inner position: keep the brightest stop in the middle.
    const float middle = hi > lo ? std::clamp ((randomValue - lo) / (hi - lo), 0.0f, 1.0f) : 0.5f;
    const SkScalar positions[3] = { 0.0f, middle, 1.0f };

    SkRect band;
    SkPoint points[2];
    SkPoint lineFrom, lineTo;
    if (! p.horizontal)
    {
        // Canvas y grows downwards, so value 1 maps to the area's top. points[0] must stay at lo,
        // because the middle stop is measured from there.
        const auto y = [&V] (float v) { return V.getY() + V.getHeight() * (1.0f - v); };
        band = SkRect::MakeLTRB (V.getX(), y (hi), V.getRight(), y (lo));
        const float cx = V.getX() + V.getWidth() * 0.5f;
        points[0] = { cx, y (lo) };
        points[1] = { cx, y (hi) };
        lineFrom = { 0.0f, y (randomValue) };
        lineTo = { R.getWidth(), y (randomValue) };
    }
    else
    {
        const auto x = [&V] (float v) { return V.getX() + V.getWidth() * v; };
        band = SkRect::MakeLTRB (x (lo), 0.0f, x (hi), R.getHeight());
        points[0] = { x (lo), R.getHeight() * 0.5f };
        points[1] = { x (hi), R.getHeight() * 0.5f };
        lineFrom = { x (randomValue), 0.0f };
        lineTo = { x (randomValue), R.getHeight() };
    }

    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setShader (SkGradientShader::MakeLinear (points, stops, nullptr, positions, 3, SkTileMode::kClamp));
    canvas->drawRect (band, paint);
    // While a shader is set it supplies the colour, so it has to go before the line can use
    // setColor4f.
    paint.setShader (nullptr);
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (4.0f);
    paint.setColor4f ({ rgb.red, rgb.green, rgb.blue, opacity * 0.6f }, nullptr);
    canvas->drawLine (lineFrom, lineTo, paint);
}
