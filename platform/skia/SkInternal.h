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
// Uploads a surface's pixels into an RGBA8 GL texture as they are in memory (B, G, R, A),
// flipping rows for a bottom-left origin. Creates the texture when *texture is 0.
// Needs the owning GL context current on the calling thread.
bool uploadToTexture(const uint8_t* pixels, int width, int height, size_t rowBytes, unsigned* texture,
                     bool bottomLeft, std::vector<uint8_t>& staging);
void deleteTexture(unsigned texture);
}  // namespace skinternal
