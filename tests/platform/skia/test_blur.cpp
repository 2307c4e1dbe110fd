// The mask blur against a true Gaussian: direct convolution below sigma 3, three box passes
// from there on. The box passes must stay within a few levels of the Gaussian everywhere.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/skia/SkInternal.h"

namespace {

// Reference: the 8-bit image convolved (zero outside) with the sampled, normalised Gaussian
// out to 5 sigma, separably, in double precision.
std::vector<double> gaussianReference(const std::vector<uint8_t>& src, int w, int h, double sigma) {
    const int r = int(std::ceil(5 * sigma));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-double(i) * i / (2 * sigma * sigma));
    for (auto& v : k) v /= sum;
    std::vector<double> rows(size_t(w) * size_t(h)), out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i)
                if (x + i >= 0 && x + i < w) s += k[size_t(i + r)] * src[size_t(y) * size_t(w) + size_t(x + i)];
            rows[size_t(y) * size_t(w) + size_t(x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i)
                if (y + i >= 0 && y + i < h) s += k[size_t(i + r)] * rows[size_t(y + i) * size_t(w) + size_t(x)];
            out[size_t(y) * size_t(w) + size_t(x)] = s;
        }
    return out;
}

struct Shape {
    const char* name;
    int w, h;
    std::function<uint8_t(int x, int y)> pixel;
};

TEST(SkiaBlur, WithinLevelsOfTrueGaussian) {
    // Shapes with room for 5 sigma of the largest blur on every side.
    const std::vector<Shape> shapes = {
        {"square", 150, 150, [](int x, int y) { return uint8_t(x >= 50 && x < 100 && y >= 50 && y < 100 ? 255 : 0); }},
        {"thin line", 150, 40, [](int x, int y) { return uint8_t(x >= 40 && x < 110 && y == 20 ? 255 : 0); }},
        {"dot", 121, 121, [](int x, int y) { return uint8_t(x == 60 && y == 60 ? 255 : 0); }},
        {"half-covered edge", 150, 150,
         [](int x, int y) { return uint8_t(x >= 50 && x < 100 && y >= 50 && y < 100 ? (x == 50 ? 128 : 255) : 0); }},
    };
    // Largest difference in levels allowed at each sigma: exact below 3 (rounding only), then
    // the three-box approximation (within 7 of 255). 3.96 and 6.35 are the sigmas of blur
    // radii 6 and 10.
    const struct { float sigma; int maxError; } sigmas[] = {{1.0f, 1}, {2.0f, 1}, {2.9f, 1}, {3.0f, 7},
                                                            {3.96f, 7}, {6.35f, 7}, {9.0f, 7}, {14.0f, 7}};
    for (const auto& s : shapes) {
        for (const auto& sg : sigmas) {
            SCOPED_TRACE(std::string(s.name) + " sigma " + std::to_string(sg.sigma));
            const int stride = s.w + 3;  // rows padded like cairo's A8 surfaces
            std::vector<uint8_t> src(size_t(s.w) * size_t(s.h)), img(size_t(stride) * size_t(s.h), 77);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    img[size_t(y) * size_t(stride) + size_t(x)] = src[size_t(y) * size_t(s.w) + size_t(x)] = s.pixel(x, y);
            skinternal::blurAlpha8(img.data(), s.w, s.h, stride, sg.sigma, sg.sigma);
            const auto ref = gaussianReference(src, s.w, s.h, sg.sigma);
            double worst = 0, inkRef = 0, ink = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const double a = img[size_t(y) * size_t(stride) + size_t(x)], e = ref[size_t(y) * size_t(s.w) + size_t(x)];
                    worst = std::max(worst, std::fabs(a - e));
                    ink += a;
                    inkRef += e;
                }
            EXPECT_LE(worst, sg.maxError);
            // The blur neither gains nor loses coverage (beyond rounding).
            EXPECT_NEAR(ink / inkRef, 1.0, s.w * s.h * 0.5 / inkRef + 0.002);
            for (int y = 0; y < s.h; ++y)  // the row padding is left alone
                for (int x = s.w; x < stride; ++x) ASSERT_EQ(img[size_t(y) * size_t(stride) + size_t(x)], 77);
        }
    }
}

}  // namespace
