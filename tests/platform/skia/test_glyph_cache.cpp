// The glyph mask cache: masks drawn against outlines, the cases that must keep outlines,
// the memory bound and use from several threads.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/skia/SkGraphics.h"
#include "platform/skia/SkInternal.h"
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTextBlob.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kInter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

struct Diff {
    int worst = 0;
    int over = 0;  // pixels differing by more than the threshold asked for
};

Diff compare(SkSurface* a, SkSurface* b, int threshold) {
    cairo_surface_t* sa = a->cairoSurface();
    cairo_surface_t* sb = b->cairoSurface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
    const int stride = cairo_image_surface_get_stride(sa);
    const uint8_t* pa = cairo_image_surface_get_data(sa);
    const uint8_t* pb = cairo_image_surface_get_data(sb);
    Diff d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            int v = std::abs(int(pa[y * stride + x]) - int(pb[y * stride + x]));
            d.worst = std::max(d.worst, v);
            if (v > threshold && x % 4 == 3) ++d.over;
        }
    return d;
}

long inkSum(SkSurface* s) {
    cairo_surface_t* cs = s->cairoSurface();
    cairo_surface_flush(cs);
    const int w = cairo_image_surface_get_width(cs), h = cairo_image_surface_get_height(cs);
    const int stride = cairo_image_surface_get_stride(cs);
    const uint8_t* p = cairo_image_surface_get_data(cs);
    long sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sum += p[y * stride + x * 4 + 3];
    return sum;
}

int inkPixels(SkSurface* s) {
    cairo_surface_t* cs = s->cairoSurface();
    cairo_surface_flush(cs);
    const int w = cairo_image_surface_get_width(cs), h = cairo_image_surface_get_height(cs);
    const int stride = cairo_image_surface_get_stride(cs);
    const uint8_t* p = cairo_image_surface_get_data(cs);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += p[y * stride + x * 4 + 3] != 0;
    return n;
}

class GlyphCache : public ::testing::Test {
protected:
    void SetUp() override {
        tf = SkTypeface::MakeFromFile(kDejaVu);
        ASSERT_TRUE(tf);
        skinternal::purgeGlyphMaskCache();
    }
    void TearDown() override {
        skinternal::setGlyphMaskCacheEnabled(true);
        skinternal::setGlyphMaskCacheLimit(oldLimit);
    }
    // Renders draw() once through the cache and once with outlines.
    void renderBoth(int w, int h, const std::function<void(SkCanvas*)>& draw) {
        masks = SkSurface::MakeRasterN32Premul(w, h);
        paths = SkSurface::MakeRasterN32Premul(w, h);
        skinternal::setGlyphMaskCacheEnabled(true);
        draw(masks->getCanvas());
        skinternal::setGlyphMaskCacheEnabled(false);
        draw(paths->getCanvas());
        skinternal::setGlyphMaskCacheEnabled(true);
    }
    sk_sp<SkTextBlob> blob(const char* text, float size) {
        SkFont f(tf, size);
        f.setSubpixel(true);
        f.setHinting(SkFontHinting::kNone);
        return SkTextBlob::MakeFromString(text, f);
    }
    // The text with every glyph origin moved to the nearest quarter pixel, glyphs spread apart
    // by gap pixels.
    sk_sp<SkTextBlob> quarterBlob(const char* text, float size, float gap = 0) {
        SkFont f(tf, size);
        f.setSubpixel(true);
        f.setHinting(SkFontHinting::kNone);
        const int n = f.countText(text, std::strlen(text), SkTextEncoding::kUTF8);
        std::vector<SkGlyphID> glyphs(static_cast<size_t>(n));
        f.textToGlyphs(text, std::strlen(text), SkTextEncoding::kUTF8, glyphs.data(), n);
        std::vector<SkScalar> xs(static_cast<size_t>(n));
        f.getXPos(glyphs.data(), n, xs.data());
        SkTextBlobBuilder builder;
        const auto& run = builder.allocRunPos(f, n);
        for (int i = 0; i < n; ++i) {
            run.glyphs[i] = glyphs[size_t(i)];
            run.points()[i] = {std::round(xs[size_t(i)] * 4) / 4 + float(i) * gap, 0};
        }
        return builder.make();
    }

    sk_sp<SkTypeface> tf;
    sk_sp<SkSurface> masks, paths;
    size_t oldLimit = skinternal::glyphMaskCacheLimit();
};

// Origins on quarter pixels: the masks are the outlines' own coverage, so the images agree
// (glyphs kept apart: where two glyphs share a pixel their coverages combine as for two draws).
// cairo samples 15 rows per pixel, and where it can it takes exact areas instead; which it does
// in a row depends on the other edges there, so one glyph filled alone and the same glyph in a
// line of text may differ by up to one sample row, 255 / 15 = 17 levels.
constexpr int kRowSample = 17;

TEST_F(GlyphCache, MatchesOutlinesOnQuarterPixels) {
    auto b = quarterBlob("Wow 0.25 Hz flutter", 13, 3);
    auto b34 = quarterBlob("Hamburgefonstiv", 34, 4);
    renderBoth(480, 120, [&](SkCanvas* c) {
        SkPaint p;
        p.setAntiAlias(true);
        c->drawTextBlob(b, 4.25f, 20, p);
        c->drawTextBlob(b, 4.75f, 40.5f, p);
        c->drawTextBlob(b34, 2.0f, 90.25f, p);
        p.setColor(0xFF2050C0);
        c->save();
        c->scale(2, 2);  // device size 26, origin 3.25 px → 6.5 px
        c->drawTextBlob(b, 3.25f, 52, p);
        c->restore();
    });
    Diff d = compare(masks.get(), paths.get(), 3);
    EXPECT_LE(d.worst, kRowSample);
    EXPECT_LT(d.over, inkPixels(paths.get()) / 20);  // the rest agree within 3
    EXPECT_GT(inkSum(paths.get()), 0);
}

// Anywhere else the origin moves by at most 1/8 pixel: edge pixels change by about that much
// coverage, nothing more, and the total ink stays the same.
TEST_F(GlyphCache, SubpixelOriginsWithinAnEighthOfAPixel) {
    auto b = blob("Wow & Flutter 0.25 Hz", 13);
    renderBoth(200, 260, [&](SkCanvas* c) {
        SkPaint p;
        p.setAntiAlias(true);
        for (int i = 0; i < 10; ++i) c->drawTextBlob(b, 3 + i * 0.1037f, 16 + i * 24.13f, p);
    });
    Diff d = compare(masks.get(), paths.get(), 3);
    EXPECT_LE(d.worst, 64 + kRowSample);  // 1/8 px across an edge is 32 levels, in both x and y 64
    EXPECT_GT(d.over, 0);    // the positions really differ from quarter pixels
    const double inkMasks = double(inkSum(masks.get())), inkPaths = double(inkSum(paths.get()));
    EXPECT_NEAR(inkMasks / inkPaths, 1.0, 0.01);
}

// Transforms and paints a mask cannot stand for are drawn from outlines, exactly as before.
TEST_F(GlyphCache, OutlinesForRotationSkewStrokesEffectsAndHugeSizes) {
    auto b = blob("Ag 42", 20);
    auto huge = blob("g", 300);
    struct Case {
        const char* name;
        std::function<void(SkCanvas*, SkPaint&)> setup;
        sk_sp<SkTextBlob> text;
    };
    const std::vector<Case> cases = {
        {"rotation", [](SkCanvas* c, SkPaint&) { c->rotate(17, 60, 40); }, b},
        {"skew", [](SkCanvas* c, SkPaint&) { c->skew(0.3f, 0); }, b},
        {"non-uniform scale", [](SkCanvas* c, SkPaint&) { c->scale(1.5f, 1); }, b},
        {"mirror", [](SkCanvas* c, SkPaint&) { c->translate(120, 0); c->scale(-1, -1); c->translate(0, -60); }, b},
        {"stroke", [](SkCanvas*, SkPaint& p) { p.setStyle(SkPaint::kStroke_Style); p.setStrokeWidth(1.3f); }, b},
        {"dash", [](SkCanvas*, SkPaint& p) { const float iv[] = {2, 1}; p.setPathEffect(SkDashPathEffect::Make(iv, 2, 0)); }, b},
        {"blur", [](SkCanvas*, SkPaint& p) { p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 1.5f)); }, b},
        {"huge", [](SkCanvas* c, SkPaint&) { c->translate(-40, 160); }, huge},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        skinternal::purgeGlyphMaskCache();
        renderBoth(160, 120, [&](SkCanvas* c) {
            SkPaint p;
            p.setAntiAlias(true);
            c->save();
            k.setup(c, p);
            c->drawTextBlob(k.text, 10.3f, 40.6f, p);
            c->restore();
        });
        EXPECT_EQ(compare(masks.get(), paths.get(), 0).worst, 0);
        EXPECT_EQ(skinternal::glyphMaskCacheCount(), 0u);
        EXPECT_GT(inkSum(paths.get()), 0);
    }
}

// Shaders, blend modes and clips apply to the text as a whole, as with outlines.
TEST_F(GlyphCache, ShadersBlendModesAndClips) {
    auto b = quarterBlob("Flutter 0.25", 18, 3);
    renderBoth(200, 60, [&](SkCanvas* c) {
        c->drawColor(0xFF204060);
        SkPaint p;
        p.setAntiAlias(true);
        const SkPoint pts[] = {{0, 0}, {150, 0}};
        const SkColor colors[] = {0xFFFF0000, 0x800000FF};
        p.setShader(SkGradientShader::MakeLinear(pts, colors, nullptr, 2, SkTileMode::kClamp));
        c->drawTextBlob(b, 4, 22, p);
        SkPaint src;
        src.setAntiAlias(true);
        src.setColor(0x80FFFFFF);
        src.setBlendMode(SkBlendMode::kSrc);
        c->save();
        c->clipRect(SkRect::MakeLTRB(20, 30, 100, 60), true);
        c->drawTextBlob(b, 4, 50, src);
        c->restore();
    });
    EXPECT_LE(compare(masks.get(), paths.get(), 3).worst, kRowSample);
}

// Variation instances are separate typefaces: a bold clone is not drawn with the regular masks.
TEST_F(GlyphCache, VariationInstancesAreKeptApart) {
    auto inter = SkTypeface::MakeFromFile(kInter);
    ASSERT_TRUE(inter);
    const SkFontArguments::VariationPosition::Coordinate bold[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), 800}};
    SkFontArguments args;
    args.setVariationDesignPosition({bold, 1});
    auto boldTf = inter->makeClone(args);
    ASSERT_TRUE(boldTf);
    auto draw = [](const sk_sp<SkTypeface>& t) {
        auto s = SkSurface::MakeRasterN32Premul(120, 40);
        SkPaint p;
        p.setAntiAlias(true);
        s->getCanvas()->drawTextBlob(SkTextBlob::MakeFromString("Wow", SkFont(t, 20)), 4, 28, p);
        return inkSum(s.get());
    };
    const long regular = draw(inter);
    const long heavy = draw(boldTf);
    EXPECT_GT(heavy, regular * 1.2);
    skinternal::purgeGlyphMaskCache();
    EXPECT_EQ(draw(boldTf), heavy);
}

// The cache stays within its byte limit (a lowered limit evicts at once), and evicted masks are
// made again the same.
TEST_F(GlyphCache, StaysWithinItsLimit) {
    auto b = blob("The quick brown fox jumps over the lazy dog 0123456789", 15);
    auto drawRows = [&](SkCanvas* c) {
        SkPaint p;
        p.setAntiAlias(true);
        for (int i = 0; i < 16; ++i) c->drawTextBlob(b, 2 + i * 0.25f, 14 + i * 18.25f, p);
    };
    auto reference = SkSurface::MakeRasterN32Premul(440, 300);
    drawRows(reference->getCanvas());
    const size_t full = SkGraphics::GetFontCacheUsed();
    EXPECT_GT(full, 0u);
    EXPECT_GT(SkGraphics::GetFontCacheCountUsed(), 16);

    SkGraphics::SetFontCacheLimit(full / 4);
    EXPECT_LE(SkGraphics::GetFontCacheUsed(), full / 4);
    auto small = SkSurface::MakeRasterN32Premul(440, 300);
    drawRows(small->getCanvas());
    EXPECT_LE(SkGraphics::GetFontCacheUsed(), full / 4);
    EXPECT_EQ(compare(small.get(), reference.get(), 0).worst, 0);

    SkGraphics::SetFontCacheLimit(0);  // nothing kept, text still drawn
    EXPECT_EQ(SkGraphics::GetFontCacheUsed(), 0u);
    auto none = SkSurface::MakeRasterN32Premul(440, 300);
    drawRows(none->getCanvas());
    EXPECT_EQ(SkGraphics::GetFontCacheCountUsed(), 0);
    EXPECT_EQ(compare(none.get(), reference.get(), 0).worst, 0);
}

// Painters on one thread and another canvas on a second thread share the cache while it
// evicts; every image comes out as drawn alone.
TEST_F(GlyphCache, SharedBetweenThreads) {
    auto b = blob("Wow & Flutter 0.25 Hz depth 42 %", 14);
    auto drawAll = [&](SkCanvas* c, int variant) {
        SkPaint p;
        p.setAntiAlias(true);
        for (int i = 0; i < 12; ++i) c->drawTextBlob(b, 2 + (i + variant) * 0.25f, 14 + i * 17.5f, p);
    };
    sk_sp<SkSurface> ref[2];
    for (int v = 0; v < 2; ++v) {
        ref[v] = SkSurface::MakeRasterN32Premul(300, 220);
        drawAll(ref[v]->getCanvas(), v);
    }
    SkGraphics::SetFontCacheLimit(SkGraphics::GetFontCacheUsed() / 3);
    skinternal::purgeGlyphMaskCache();
    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    for (int v = 0; v < 2; ++v)
        threads.emplace_back([&, v] {
            for (int round = 0; round < 20; ++round) {
                auto s = SkSurface::MakeRasterN32Premul(300, 220);
                drawAll(s->getCanvas(), v);
                if (compare(s.get(), ref[v].get(), 0).worst != 0) same[v] = false;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

}  // namespace
