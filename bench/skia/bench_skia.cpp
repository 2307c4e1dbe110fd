// Drawing-layer benchmarks: a full editor-sized frame, glyph throughput, blur cost.
// Each is paired with a reference measured in the same run (the same scene without text or
// without blur, cairo filling the same pixels directly, a copy of the frame's bytes) so that
// results read as ratios.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/skia/SkInternal.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkParagraph.h"
#include "platform/skia/SkShader.h"
#include "platform/skia/SkSurface.h"
#include "platform/skia/SkTextBlob.h"
#include "support/SourceTree.h"

namespace {

constexpr int kW = 876, kH = 398;
constexpr float kScale = 2;

sk_sp<SkTypeface> textFont(float wght, float wdth) {
    static auto base = SkTypeface::MakeFromFile(lumeris::test::sourcePath("resources/fonts/.textv.1").c_str());
    if (!base) return nullptr;
    const SkFontArguments::VariationPosition::Coordinate c[] = {{SkSetFourByteTag('w', 'g', 'h', 't'), wght},
                                                                {SkSetFourByteTag('w', 'd', 't', 'h'), wdth}};
    SkFontArguments args;
    args.setVariationDesignPosition({c, 2});
    return base->makeClone(args);
}

SkFont uiFont(float size, float wght = 600, float wdth = 90) {
    static auto regular = textFont(600, 90);
    SkFont f(wght == 600 && wdth == 90 ? regular : textFont(wght, wdth), size);
    f.setSubpixel(true);
    f.setHinting(SkFontHinting::kNone);
    return f;
}

// Panels, knobs with gradient rings and value arcs, meters, a curve and about 40 labels.
void drawFrame(SkCanvas* c, bool withText) {
    static const SkFont label = uiFont(13), value = uiFont(17, 800, 60);
    c->save();
    c->scale(kScale, kScale);
    c->drawColor(0xFF1E1F22);
    SkPaint p;
    p.setAntiAlias(true);
    for (int i = 0; i < 4; ++i) {
        p.setColor(0xFF2A2C30);
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(8 + i * 216.0f, 8, 208, 320), 8, 8), p);
    }
    const SkColor ring[] = {0xFF7FD1FF, 0xFF3A6BFF, 0xFFB04CFF};
    for (int k = 0; k < 12; ++k) {
        float cx = 60 + (k % 6) * 140.0f, cy = 90 + (k / 6) * 130.0f;
        SkPoint pts[2] = {{cx - 30, cy - 30}, {cx + 30, cy + 30}};
        SkPaint g;
        g.setAntiAlias(true);
        g.setShader(SkGradientShader::MakeLinear(pts, ring, nullptr, 3, SkTileMode::kClamp));
        c->drawCircle(cx, cy, 30, g);
        p.setColor(0xFF15161A);
        c->drawCircle(cx, cy, 24, p);
        SkPaint arc;
        arc.setAntiAlias(true);
        arc.setStyle(SkPaint::kStroke_Style);
        arc.setStrokeWidth(3);
        arc.setStrokeCap(SkPaint::kRound_Cap);
        arc.setColor(0xFFFFFFFF);
        SkPath a;
        a.addArc(SkRect::MakeXYWH(cx - 27, cy - 27, 54, 54), 135, 30.0f + 20 * k);
        c->drawPath(a, arc);
        if (withText) {
            c->drawString("Amount", cx - 22, cy + 50, label, p);
            p.setColor(0xFFEDEDED);
            std::string v = std::to_string(k * 7 + 3) + ".5 %";
            c->drawString(v.c_str(), cx - 18, cy + 6, value, p);
        }
    }
    SkPath curve;
    curve.moveTo(20, 360);
    for (int x = 20; x <= 856; x += 8) curve.lineTo(float(x), 360 - 20 * std::sin(x * 0.03f));
    SkPaint stroke;
    stroke.setAntiAlias(true);
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(1.5f);
    stroke.setColor(0xFF5EE39B);
    c->drawPath(curve, stroke);
    for (int m = 0; m < 16; ++m) {
        p.setColor(m % 3 ? 0xFF39D353 : 0xFFFFC83D);
        c->drawRect(SkRect::MakeXYWH(20 + m * 52.0f, 382, 40 * (0.3f + 0.04f * m), 8), p);
    }
    if (withText)
        for (int t = 0; t < 16; ++t) c->drawString("Preset", 20 + t * 52.0f, 376, label, p);
    c->restore();
}

void BM_Frame(benchmark::State& state) {
    auto surface = SkSurface::MakeRasterN32Premul(int(kW * kScale), int(kH * kScale));
    const bool text = state.range(0) != 0;
    for (auto _ : state) {
        drawFrame(surface->getCanvas(), text);
        surface->getCanvas()->flush();
    }
    state.SetLabel(text ? "shapes and text" : "shapes only");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: cairo clearing the same surface size (the floor of any frame).
void BM_FrameClearCairo(benchmark::State& state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kW * kScale), int(kH * kScale));
    cairo_t* cr = cairo_create(s);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
        cairo_paint(cr);
        cairo_surface_flush(s);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(BM_FrameClearCairo)->Unit(benchmark::kMillisecond);

// Reference: copying the frame's bytes (memory bandwidth on this machine).
void BM_FrameCopy(benchmark::State& state) {
    const size_t bytes = size_t(kW * kScale) * size_t(kH * kScale) * 4;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

// Glyphs per second at a size; the second argument 0 fills every glyph as an outline, 1 draws
// through the glyph mask cache (warm after the first iteration, as in a repainted interface).
void BM_Glyphs(benchmark::State& state) {
    auto surface = SkSurface::MakeRasterN32Premul(800, 400);
    SkFont font = uiFont(float(state.range(0)));
    const std::string line = "Wow & Flutter 0.25 Hz depth 42 % rate 7.5 ips";
    auto blob = SkTextBlob::MakeFromString(line.c_str(), font);
    size_t glyphs = 0;
    for (const auto& r : blob->runs()) glyphs += r.glyphs.size();
    SkPaint p;
    p.setAntiAlias(true);
    const bool masks = state.range(1) != 0;
    skinternal::setGlyphMaskCacheEnabled(masks);
    int64_t drawn = 0;
    for (auto _ : state) {
        for (int row = 0; row < 10; ++row) surface->getCanvas()->drawTextBlob(blob, 4.3f, 30.0f + row * 35, p);
        surface->getCanvas()->flush();
        drawn += int64_t(glyphs) * 10;
    }
    skinternal::setGlyphMaskCacheEnabled(true);
    state.SetItemsProcessed(drawn);
    state.SetLabel(masks ? "mask cache" : "outlines");
}
BENCHMARK(BM_Glyphs)->Args({13, 0})->Args({13, 1})->Args({34, 0})->Args({34, 1});

// Shaping and laying out a short paragraph (what a label costs when its text changes).
void BM_ParagraphLayout(benchmark::State& state) {
    using namespace skia::textlayout;
    auto provider = sk_make_sp<TypefaceFontProvider>();
    provider->registerTypeface(textFont(600, 90), SkString("Text"));
    auto fonts = sk_make_sp<FontCollection>();
    fonts->setAssetFontManager(provider);
    fonts->setDefaultFontManager(SkFontMgr::RefDefault());
    TextStyle ts;
    ts.setFontFamilies({SkString("Text")});
    ts.setFontSize(14);
    ts.addFontFeature(SkString("tnum"), 1);
    for (auto _ : state) {
        auto b = ParagraphBuilder::make(ParagraphStyle(), fonts);
        b->pushStyle(ts);
        b->addText("Tape wow and flutter with random drift, 15 IPS, saturation 3.2 dB");
        auto p = b->Build();
        p->layout(180);
        benchmark::DoNotOptimize(p->getHeight());
    }
}
BENCHMARK(BM_ParagraphLayout);

// A blurred rounded rect at radius r (the shadow of a panel), against the same shape unblurred.
void BM_Blur(benchmark::State& state) {
    auto surface = SkSurface::MakeRasterN32Premul(int(kW * kScale), int(kH * kScale));
    const float radius = float(state.range(0));
    SkPaint p;
    p.setAntiAlias(true);
    p.setColor(0x80000000);
    if (radius > 0) p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(radius)));
    auto* c = surface->getCanvas();
    c->save();
    c->scale(kScale, kScale);
    for (auto _ : state) {
        c->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(40, 40, 200, 120), 10, 10), p);
        c->flush();
    }
    c->restore();
    state.SetLabel(radius > 0 ? "blurred" : "plain");
}
BENCHMARK(BM_Blur)->Arg(0)->Arg(6)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
