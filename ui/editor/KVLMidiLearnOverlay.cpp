/*
 * Draws a blurred outline around the component's edges while mouse clicks pass through it; the
 * painter gets the scaffold at construction and takes the size from it at each paint.
 */
#include "ui/editor/KVLMidiLearnOverlay.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPaint.h"

namespace juce
{
KVLMidiLearnOverlay::KVLMidiLearnOverlay()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPainter (std::make_shared<Painter> (getScaffold().get()));
}

void KVLMidiLearnOverlay::Painter::paint (SkCanvas* canvas)
{
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (4.0f);
    paint.setColor (kFrameColour);
    paint.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma (10.0f), true));
    const auto w = static_cast<float> (scaffold->node.bounds[2]);
    const auto h = static_cast<float> (scaffold->node.bounds[3]);
    // The stroke is centred on the edge, so 2 of its 4 units lie inside before blurring.
    canvas->drawRect (SkRect::MakeXYWH (0.0f, 0.0f, w, h), paint);
}
} // namespace juce
