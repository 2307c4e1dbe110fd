/*
 * Turns one drawn surface into a test verdict: its pixels either overwrite the stored PNG or are
 * compared with it channel by channel, and a mismatch leaves the drawn image in the temp directory
 * for inspection.
 */
#pragma once
// Golden-image comparison for the toolkit's tests (PNG references next to the tests).
// Regenerate with TOOLKIT_UPDATE_GOLDENS=1 and look at every changed image before committing.

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "support/SourceTree.h"

namespace toolkittest
{
// Fatal checks return only from this function, so the calling test carries on with its next image.
inline void checkGoldenSurface (SkSurface& surface, const std::string& name, int tolerance = 3, int maxBadPixels = 0)
{
    surface.getCanvas()->flush();
    cairo_surface_t* actual = surface.cairoSurface();
    const std::string path = lumeris::test::sourcePath (TOOLKIT_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv ("TOOLKIT_UPDATE_GOLDENS");
    // An unset, empty or "0" variable means compare; any other value rewrites the reference and
    // skips the comparison.
    if (update != nullptr && *update != 0 && std::string (update) != "0")
    {
        ASSERT_EQ (cairo_surface_write_to_png (actual, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png (path.c_str());
    // cairo reports a missing or unreadable file through the surface's status, not a null pointer.
    if (cairo_surface_status (expected) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy (expected);
        FAIL() << "missing reference " << path << " (run with TOOLKIT_UPDATE_GOLDENS=1)";
    }
    const int w = cairo_image_surface_get_width (actual), h = cairo_image_surface_get_height (actual);
    ASSERT_EQ (cairo_image_surface_get_width (expected), w);
    ASSERT_EQ (cairo_image_surface_get_height (expected), h);
    cairo_surface_flush (expected);
    const unsigned char* a = cairo_image_surface_get_data (actual);
    const unsigned char* e = cairo_image_surface_get_data (expected);
    // Rows may be padded and the two surfaces may differ in stride, so each is indexed with its
    // own.
    const int sa = cairo_image_surface_get_stride (actual), se = cairo_image_surface_get_stride (expected);
    int bad = 0, worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int d = 0;
            // A pixel's difference is its largest channel difference: 1, 4, 0, 2 gives 4, which
            // counts as bad at tolerance 3, while 3 would pass.
            for (int c = 0; c < 4; ++c)
                d = std::max (d, std::abs (int (a[y * sa + x * 4 + c]) - int (e[y * se + x * 4 + c])));
            worst = std::max (worst, d);
            bad += d > tolerance ? 1 : 0;
        }
    cairo_surface_destroy (expected);
    if (bad > maxBadPixels)
    {
        const std::string out = std::string (::testing::TempDir()) + name + ".actual.png";
        cairo_surface_write_to_png (actual, out.c_str());
        ADD_FAILURE() << name << ": " << bad << " pixels differ (worst " << worst << "); actual written to " << out;
    }
}
} // namespace toolkittest
