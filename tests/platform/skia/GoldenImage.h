#pragma once
// Golden-image comparison for drawing tests: a scene is rendered into a raster surface and
// compared with a committed PNG within a small per-channel tolerance.
//
// Regenerate the references with: SKIA_UPDATE_GOLDENS=1 <test executable>
// (then look at every changed PNG before committing it).

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/skia/SkSurface.h"
#include "support/SourceTree.h"

namespace skiatest {

inline std::string goldenDir() { return lumeris::test::sourcePath("tests/platform/skia/golden"); }

inline bool updating() {
    const char* v = std::getenv("SKIA_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

// Renders draw() into a width × height surface cleared to transparent, then checks the pixels
// against golden/<name>.png. Channels may differ by at most `tolerance`; at most
// `maxBadPixels` pixels may exceed it.
inline void checkGolden(const std::string& name, int width, int height, const std::function<void(SkCanvas*)>& draw,
                        int tolerance = 3, int maxBadPixels = 0) {
    auto surface = SkSurface::MakeRasterN32Premul(width, height);
    ASSERT_TRUE(surface);
    draw(surface->getCanvas());
    surface->getCanvas()->flush();
    cairo_surface_t* actual = surface->cairoSurface();
    const std::string path = goldenDir() + "/" + name + ".png";
    if (updating()) {
        ASSERT_EQ(cairo_surface_write_to_png(actual, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(expected);
        FAIL() << "missing reference " << path << " (run with SKIA_UPDATE_GOLDENS=1)";
    }
    ASSERT_EQ(cairo_image_surface_get_width(expected), width);
    ASSERT_EQ(cairo_image_surface_get_height(expected), height);
    cairo_surface_flush(expected);
    const unsigned char* a = cairo_image_surface_get_data(actual);
    const unsigned char* e = cairo_image_surface_get_data(expected);
    const int sa = cairo_image_surface_get_stride(actual), se = cairo_image_surface_get_stride(expected);
    int bad = 0, worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a[y * sa + x * 4 + c]) - int(e[y * se + x * 4 + c])));
            worst = std::max(worst, d);
            if (d > tolerance) ++bad;
        }
    cairo_surface_destroy(expected);
    if (bad > maxBadPixels) {
        const std::string out = std::string(::testing::TempDir()) + name + ".actual.png";
        cairo_surface_write_to_png(actual, out.c_str());
        ADD_FAILURE() << name << ": " << bad << " pixels differ (worst " << worst << "); actual written to " << out;
    }
}

}  // namespace skiatest
