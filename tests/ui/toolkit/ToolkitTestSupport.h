#pragma once
// Small painters and a raster reference renderer for the toolkit's tests.

#include "ui/toolkit/KVLRenderPass.h"

#include <atomic>

namespace toolkittest
{
// Fills the component with a colour and draws a few shapes over it; counts its paints.
class ShapesPainter : public juce::KVLSkiaComponent::PainterBase
{
public:
    ShapesPainter (juce::KVLSkiaComponent::Scaffold* s, SkColor fill, SkColor accent) : PainterBase (0, s), fill (fill), accent (accent) {}
    void paint (SkCanvas* canvas) override
    {
        ++paints;
        const float w = float (scaffold->node.bounds[2]), h = float (scaffold->node.bounds[3]);
        SkPaint p;
        p.setAntiAlias (true);
        p.setColor (fill);
        canvas->drawRoundRect (SkRect::MakeWH (w, h), 6, 6, p);
        p.setColor (accent);
        canvas->drawCircle (w * 0.5f, h * 0.5f, std::min (w, h) * 0.3f, p);
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (2);
        canvas->drawLine (4, h - 4, w - 4, 4, p);
    }
    SkColor fill, accent;
    std::atomic<int> paints { 0 };
};

class ShapesComponent : public juce::KVLComponent
{
public:
    ShapesComponent (SkColor fill, SkColor accent) : painter (std::make_shared<ShapesPainter> (getScaffold().get(), fill, accent))
    {
        setPainter (painter);
    }
    std::shared_ptr<ShapesPainter> painter;
};

// Draws a snapshot straight into a raster canvas: each node at its origin, clipped to its
// visible part, translucent nodes (with their children) through a layer.
inline void drawNodesRaster (SkCanvas* canvas, const std::vector<juce::KVLRenderNode>& nodes, float scale)
{
    for (const auto& node : nodes)
    {
        const int count = canvas->save();
        if (node.data.alpha < 1.0f)
            canvas->saveLayerAlphaf (nullptr, node.data.alpha);
        canvas->save();
        canvas->translate (node.data.origin.x * scale, node.data.origin.y * scale);
        canvas->scale (scale, scale);
        const auto& c = node.data.clip;
        canvas->clipRect (SkRect::MakeXYWH (c.x, c.y, c.width, c.height), SkClipOp::kIntersect, true);
        if (auto painter = std::atomic_load (&node.scaffold->painter))
            painter->paint (canvas);
        canvas->restore();
        drawNodesRaster (canvas, node.children, scale);
        canvas->restoreToCount (count);
    }
}
} // namespace toolkittest
