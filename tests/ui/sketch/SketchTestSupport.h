/*
 * Gives the sketch tests a layer whose calls they can observe, and ways to read back the pixels it
 * drew. A sketch advances the layer, runs its draw functions and hands it mouse events; the layer
 * records these in public fields, which a test reads or changes between frames. Pixels come back
 * as 0xAARRGGBB integers, from a raster surface or from a window read-back, so both compare with
 * the same constants.
 */
#pragma once
// Small layers and helpers for the sketch tests.

#include "ui/sketch/KVLSketchAbstract.h"

#include "GLHarness.h"

#include <gtest/gtest.h>

namespace sketchtest
{
// A layer that fills its draw layers with solid colours and counts the redraws of each.
class CountingLayer : public DVNSketch
{
public:
    CountingLayer (int id, int drawLayerCount = 1, bool throttled = false, SkColor colour = SK_ColorRED)
        : DVNSketch (id, throttled), fill (colour)
    {
        for (int i = 0; i < drawLayerCount; ++i)
        {
            counts.push_back (0);
            defineSkiaDrawLayer (unsigned (i), [this, i] (SkCanvas* c) {
                ++counts[size_t (i)];
                SkPaint p;
                p.setColor (fill);
                const float w = elementRecord.bounds.getWidth(), h = elementRecord.bounds.getHeight();
                // Strip i starts at i quarters of the height: with h = 200, draw layer 1 covers 50
                // to 100.
                c->drawRect (SkRect::MakeXYWH (0, float (i) * h / 4, w, h / 4), p);
            });
        }
    }
    void advanceFrame (float dt) override
    {
        ++frames;
        // Swaps the draw functions for a busy wait, so from then on counts and fill no longer
        // follow the redraws.
        if (busyMs > 0)
            for (auto& d : drawLayers)
                d.drawFunction = [ms = busyMs] (SkCanvas*) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (int (ms * 1000));
                    while (std::chrono::steady_clock::now() < until) {}
                };
        (void) dt;
    }
    bool handleMouseEvent (int type, const juce::MouseEvent& e, KVLSketchChanges& changes) override
    {
        events.push_back (type);
        lastPosition = e.position;
        // The reported change to parameter 6 is what makes the sketch open a gesture.
        if (type == 2 || type == 5)
            changes.push_back ({ 6u, 0.5f, 0u, false });
        return true;
    }
    SkColor fill;
    std::vector<int> counts;
    std::vector<int> events;
    juce::Point<float> lastPosition;
    int frames = 0;
    float busyMs = 0;
};

// A raster canvas of a layer's size for drawing without GL.
struct RasterTarget
{
    explicit RasterTarget (const DVNSketch& layer)
        : surface (SkSurface::MakeRasterN32Premul (int (layer.elementRecord.bounds.getWidth()), int (layer.elementRecord.bounds.getHeight())))
    {
    }
    SkCanvas* canvas() { return surface->getCanvas(); }
    uint32_t pixel (int x, int y)
    {
        uint32_t v = 0;
        // B, G, R, A bytes read as a little-endian integer give 0xAARRGGBB.
        surface->readPixels (SkImageInfo::Make (1, 1, kBGRA_8888_SkColorType, kPremul_SkAlphaType), &v, 4, x, y);
        return v;
    }
    sk_sp<SkSurface> surface;
};

// The window pixel (top-left origin) of a read-back, as 0xAARRGGBB.
inline uint32_t argbAt (const toolkittest::Pixels& p, int x, int y)
{
    const auto* px = p.at (x, y);
    return (uint32_t (px[3]) << 24) | (uint32_t (px[0]) << 16) | (uint32_t (px[1]) << 8) | uint32_t (px[2]);
}
} // namespace sketchtest
