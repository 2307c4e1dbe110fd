/*
 * Renders one rectangle of the interface from cached draw layers and supplies the default
 * behaviour that derived layers override. draw() first refreshes the caches whose redrawState or
 * the dirty flag asks for it, then composites them in index order onto the target canvas. A cache
 * takes its size and matrix from that canvas, so releaseSurfaces() drops both together when the
 * scale changes. draw() leaves dirty and needsComposite standing; its caller clears them.
 */
#include "ui/sketch/DVNSketch.h"

#include "vector/DVNDispatch.h"

using namespace juce::gl;

#include <new>

namespace
{
// The whole box has to fit, edges included: at x 500 a width of 46 ends at 546 and passes, a width
// of 47 fails.
bool liesInSidebar (const juce::Rectangle<float>& b)
{
    return b.getX() >= 484.0f && b.getX() + b.getWidth() <= 546.0f && b.getY() >= 0.0f
           && b.getY() + b.getHeight() <= 398.0f;
}
} // namespace

// ---------------------------------------------------------------------------

bool SkiaCanvasWithBackingTexture::isUsable() const
{
    if (gpu)
        return context != nullptr && texture != nullptr && surface != nullptr && surface->getCanvas() != nullptr;
    // The raster surface only points into pixels, so without that array there is nothing to draw
    // into.
    return texture != nullptr && surface != nullptr && surface->getCanvas() != nullptr && pixels.size() != 0;
}

void SkiaCanvasWithBackingTexture::release()
{
    // The surface goes first because it draws into the texture or the pixel array without owning
    // either.
    surface.reset();
    if (texture != nullptr)
    {
        texture->releaseGPUResources();
        texture.reset();
    }
    if (gpu)
        context.reset();
    else
        pixels.freeArray();
}

// ---------------------------------------------------------------------------

DVNSketch::SkiaDrawLayer::SkiaDrawLayer()
{
    // The defaults capture this draw layer; the deque never moves its elements.
    composite = [this] (SkCanvas* canvas, CanvasDrawFunction& drawWith) {
        drawWith (canvas, usePaint ? &paint : nullptr, sampling);
    };
    drawCached = [this] (SkCanvas* canvas, SkPaint* withPaint, SkSamplingOptions withSampling) {
        if (cachedSurface == nullptr)
            return;
        const int count = canvas->save();
        // The cache was drawn with the target's matrix already applied, so it is copied pixel for
        // pixel. Keeping the matrix here would scale and shift the content twice.
        canvas->resetMatrix();
        cachedSurface->draw (canvas, 0.0f, 0.0f, withSampling, withPaint);
        canvas->restoreToCount (count);
    };
}

// inSidebar is computed from elementRecord, so elementRecord has to stay declared before it in the
// class.
DVNSketch::DVNSketch (int layerId, bool isThrottled)
    : id (layerId), throttled (isThrottled), elementRecord (kMeterSpecs.at (layerId)), inSidebar (liesInSidebar (elementRecord.bounds))
{
}

DVNSketch::~DVNSketch() = default;

void DVNSketch::defineSkiaDrawLayer (unsigned index, std::function<void (SkCanvas*)> function)
{
    // Defining index 2 on an empty deque also creates 0 and 1, which stay without a draw function
    // until they are defined.
    while (drawLayers.size() <= index)
        drawLayers.emplace_back();
    auto& layer = drawLayers[index];
    // State 2 gets the first drawing past the throttle.
    layer.redrawState = 2;
    layer.hiddenWithoutMetering = elementRecord.meteringLayer;
    layer.drawFunction = std::move (function);
}

void DVNSketch::defineSkiaDrawLayerAnimatesContinuously (unsigned index)
{
    if (index < drawLayers.size())
        drawLayers[index].animatesContinuously = [] { return true; };
}

void DVNSketch::advanceFrame (float) {}
bool DVNSketch::isMoving() const { return false; }

void DVNSketch::releaseSurfaces()
{
    if (canvas != nullptr)
        canvas->release();
    for (auto& layer : drawLayers)
    {
        layer.cachedSurface.reset();
        layer.pixels.freeArray();
    }
}

KVLSketchFocusRing DVNSketch::getFocusRing() { return {}; }

bool DVNSketch::handleMouseEvent (int, const juce::MouseEvent&, KVLSketchChanges&) { return false; }

void DVNSketch::getArrowKeyParameters (const juce::KeyPress&, std::vector<int>&) {}

std::pair<int, bool> DVNSketch::getLinkedParameter()
{
    return { elementRecord.linkedParameter, elementRecord.hasLinkedParameter };
}

std::optional<juce::MouseCursor> DVNSketch::getMouseCursor() { return std::nullopt; }

void DVNSketch::makeCache (SkiaDrawLayer& layer, SkCanvas* target)
{
    const SkISize size = target->getBaseLayerSize();
    GrRecordingContext* recording = target->recordingContext();
    if (layer.surfaceKind == 2 || recording == nullptr)
    {
        if (size.width() <= 0 || size.height() <= 0)
            return;
        const auto info = SkImageInfo::Make (size.width(), size.height(), kRGBA_8888_SkColorType, kPremul_SkAlphaType);
        // The surface writes straight into layer.pixels, so the array has to live as long as
        // cachedSurface does.
        layer.pixels = DVNArray<char> (static_cast<unsigned> (size.width() * size.height() * 4), true);
        layer.cachedSurface = SkSurface::MakeRasterDirect (info, layer.pixels.data(), size_t (size.width()) * 4);
    }
    else
    {
        const auto info = SkImageInfo::Make (size.width(), size.height(), kBGRA_8888_SkColorType, kPremul_SkAlphaType);
        layer.cachedSurface = SkSurface::MakeRenderTarget (recording, SkBudgeted::kNo, info, 4,
                                                           kBottomLeft_GrSurfaceOrigin, nullptr, false);
        // Falls back to a target without multisampling when one with four samples cannot be made.
        if (layer.cachedSurface == nullptr)
            layer.cachedSurface = SkSurface::MakeRenderTarget (recording, SkBudgeted::kNo, info, 0,
                                                               kBottomLeft_GrSurfaceOrigin, nullptr, false);
    }
    if (layer.cachedSurface != nullptr && layer.cachedSurface->getCanvas() != nullptr)
    {
        auto* c = layer.cachedSurface->getCanvas();
        c->setMatrix (target->getLocalToDeviceAs3x3());
        c->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    }
}

void DVNSketch::draw (SkCanvas* target, bool force)
{
    for (auto& layer : drawLayers)
    {
        // In a throttled layer a plain request (1) waits for a forced frame, while 2 passes at
        // once.
        const bool wanted = (throttled && ! force) ? layer.redrawState == 2 : layer.redrawState != 0;
        // dirty redraws every draw layer, even one without a request or hidden for lack of
        // metering.
        const bool redraw = dirty
                            || (wanted && layer.drawFunction && (metering || ! layer.hiddenWithoutMetering));
        if (! redraw)
            continue;
        if (layer.cachedSurface == nullptr)
            makeCache (layer, target);
        if (layer.cachedSurface == nullptr || layer.cachedSurface->getCanvas() == nullptr)
            continue; // nothing to draw into (an empty canvas): try again when asked next
        auto* c = layer.cachedSurface->getCanvas();
        c->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        if (layer.drawFunction)
            layer.drawFunction (c);
        layer.redrawState = 0;
    }

    int saved = -1;
    if (dimmed)
    {
        saved = target->save();
        // The caches are gathered in a temporary layer and blended once at 102 / 255 = 0.4
        // opacity, so overlapping caches do not show through each other. The stored count lets one
        // restore undo both this layer and the save.
        target->saveLayerAlpha (nullptr, 102);
    }
    for (auto& layer : drawLayers)
    {
        if (layer.cachedSurface == nullptr || layer.cachedSurface->getCanvas() == nullptr || layer.hidden)
            continue;
        if (! metering && layer.hiddenWithoutMetering)
            continue;
        layer.composite (target, layer.drawCached);
    }
    if (saved >= 0)
        target->restoreToCount (saved);
}

void DVNSketch::reset() {}
void DVNSketch::visibilityChanged() {}
void DVNSketch::themeChanged() {}
void DVNSketch::setFocusedParameter (int parameter) { focusedParameter = parameter; }
void DVNSketch::meteringChanged() {}

void DVNSketch::setDisabled (bool d)
{
    if (d == disabled)
        return;
    disabled = d;
    // Either flag dims the layer. With both set, clearing one leaves dimmed true and asks for
    // nothing. A real change needs only a new composite, since the caches hold undimmed content.
    const bool newDimmed = d || disabledByParameters;
    if (newDimmed != dimmed)
    {
        dimmed = newDimmed;
        needsComposite = true;
    }
}

void DVNSketch::setDisabledByParameters (bool d)
{
    if (d == disabledByParameters)
        return;
    disabledByParameters = d;
    const bool newDimmed = disabled || d;
    if (newDimmed != dimmed)
    {
        dimmed = newDimmed;
        needsComposite = true;
    }
}

bool DVNSketch::contains (float x, float y)
{
    const float w = elementRecord.bounds.getWidth(), h = elementRecord.bounds.getHeight();
    // The negated tests reject NaN sizes along with zero and negative ones.
    if (! (w > 0.0f) || ! (h > 0.0f))
        return false;
    return x >= 0.0f && x <= w && y >= 0.0f && y <= h;
}

void DVNSketch::setDrawLayersHidden (bool h)
{
    for (auto& layer : drawLayers)
        layer.hidden = h;
    // hidden takes effect while compositing, so the backing canvas has to be rebuilt for it to
    // show.
    dirty = true;
}
