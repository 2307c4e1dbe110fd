#pragma once
// Shared helpers of the drawing layer's implementation (not part of its interface).

#include <cstdint>
#include <vector>

#include "platform/skia/SkPath.h"

namespace skinternal {

struct FlatContour {
    std::vector<SkPoint> pts;
    bool closed = false;
};

// Flattens every contour into a polyline whose chords stay within tol of the curves.
// Closed contours end with their first point repeated.
std::vector<FlatContour> flattenPath(const SkPath& path, float tol, bool forceClosed);

// Gaussian blur of an 8-bit coverage buffer in place (sigma in pixels, 0 skips an axis).
void blurAlpha8(uint8_t* data, int width, int height, int stride, float sigmaX, float sigmaY);

}  // namespace skinternal

typedef struct _cairo_surface cairo_surface_t;
class SkSurface;

namespace skinternal {
// Uploads a surface's pixels (B, G, R, A in memory) into an RGBA8 GL texture with the GL_BGRA
// transfer format, so the texture's channels are true R, G, B, A; flips rows for a bottom-left origin. Creates the texture when *texture is 0.
// Needs the owning GL context current on the calling thread.
bool uploadToTexture(const uint8_t* pixels, int width, int height, size_t rowBytes, unsigned* texture,
                     bool bottomLeft, std::vector<uint8_t>& staging);
void deleteTexture(unsigned texture);
}  // namespace skinternal

#include <memory>

namespace skinternal {

// A glyph's anti-aliased coverage at one size and subpixel phase, in device pixels.
// (left, top) is the mask's top-left relative to the glyph origin's whole-pixel position.
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0, stride = 0;
    std::vector<uint8_t> pixels;
};

// What a cached mask depends on: the typeface instance (a variation clone has its own id),
// the device text size, the font's x scale and skew, the glyph, the quarter-pixel phase of
// its origin in x and y, and whether edges are anti-aliased.
struct GlyphMaskKey {
    uint32_t typefaceID = 0;
    float deviceSize = 0, scaleX = 1, skewX = 0;
    uint16_t glyph = 0;
    uint8_t phaseX = 0, phaseY = 0;
    bool antiAlias = true;
    bool operator==(const GlyphMaskKey& o) const {
        return typefaceID == o.typefaceID && deviceSize == o.deviceSize && scaleX == o.scaleX && skewX == o.skewX &&
               glyph == o.glyph && phaseX == o.phaseX && phaseY == o.phaseY && antiAlias == o.antiAlias;
    }
};

// Process-wide cache of glyph masks, least recently used first out when over its byte limit.
// Safe to use from any thread; a mask handed out stays valid while its holder keeps it.
std::shared_ptr<const GlyphMask> findGlyphMask(const GlyphMaskKey& key);
// Stores a mask (or returns the one another thread stored first under the same key).
std::shared_ptr<const GlyphMask> addGlyphMask(const GlyphMaskKey& key, std::shared_ptr<const GlyphMask> mask);
size_t glyphMaskCacheUsed();
size_t glyphMaskCacheCount();
size_t glyphMaskCacheLimit();
size_t setGlyphMaskCacheLimit(size_t bytes);  // returns the previous limit
void purgeGlyphMaskCache();
// Text is drawn through the mask cache when enabled (the default); off, every glyph is
// filled as a path (for comparisons and benchmarks).
void setGlyphMaskCacheEnabled(bool enabled);
bool glyphMaskCacheEnabled();

}  // namespace skinternal
