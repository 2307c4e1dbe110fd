/*
 * Holds the drawing state that goes with one draw: a float colour, stroke geometry, a blend mode
 * and four optional effects. Some setters filter what they store, so a negative stroke width or
 * miter leaves the old value in place and setAlphaf() clamps to 0..1, while the getters read the
 * fields back. The 8-bit colour and alpha calls convert to and from the single stored SkColor4f,
 * so both forms stay in step. Effects sit in sk_sp fields and are handed out either as a borrowed
 * raw pointer or as a new shared reference.
 */
#pragma once
// Paint: colour, style, stroke, blend mode and the effects attached to a draw.

#include "platform/skia/SkColor.h"
#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkRefCnt.h"
#include "platform/skia/SkShader.h"

enum class SkBlendMode {
    kClear, kSrc, kDst, kSrcOver, kDstOver, kSrcIn, kDstIn, kSrcOut, kDstOut, kSrcATop, kDstATop,
    kXor, kPlus, kModulate, kScreen, kOverlay, kDarken, kLighten, kColorDodge, kColorBurn,
    kHardLight, kSoftLight, kDifference, kExclusion, kMultiply, kHue, kSaturation, kColor, kLuminosity,
};

class SkPaint {
public:
    enum Style : uint8_t { kFill_Style, kStroke_Style, kStrokeAndFill_Style };
    enum Cap { kButt_Cap, kRound_Cap, kSquare_Cap, kDefault_Cap = kButt_Cap };
    enum Join : uint8_t { kMiter_Join, kRound_Join, kBevel_Join, kDefault_Join = kMiter_Join };
    static constexpr SkScalar kDefaultMiterLimit = 4;

    SkPaint();
    explicit SkPaint(const SkColor4f& color);
    SkPaint(const SkPaint&);
    SkPaint(SkPaint&&) noexcept;
    SkPaint& operator=(const SkPaint&);
    SkPaint& operator=(SkPaint&&) noexcept;
    ~SkPaint();

    void reset() { *this = SkPaint(); }

    bool isAntiAlias() const { return fAntiAlias; }
    void setAntiAlias(bool aa) { fAntiAlias = aa; }
    bool isDither() const { return false; }
    void setDither(bool) {}

    Style getStyle() const { return fStyle; }
    void setStyle(Style s) { fStyle = s; }
    // Overwrites the style either way, so a paint set to kStrokeAndFill_Style loses its fill on
    // true and its stroke on false.
    void setStroke(bool stroke) { fStyle = stroke ? kStroke_Style : kFill_Style; }

    SkColor getColor() const { return fColor.toSkColor(); }
    SkColor4f getColor4f() const { return fColor; }
    void setColor(SkColor c) { fColor = SkColor4f::FromColor(c); }
    void setColor(const SkColor4f& c, class SkColorSpace* = nullptr) { fColor = c.pinAlpha(); }
    void setColor4f(const SkColor4f& c, class SkColorSpace* cs = nullptr) { setColor(c, cs); }
    // Rounds to the nearest step instead of truncating: an alpha of 0.5 gives 127.5 and so 128.
    uint8_t getAlpha() const { return uint8_t(std::lround(fColor.fA * 255)); }
    float getAlphaf() const { return fColor.fA; }
    // Just the low eight bits count: 255 gives 1.0, while 256 gives 0.
    void setAlpha(unsigned a) { setAlphaf(float(a & 0xFF) / 255.0f); }
    void setAlphaf(float a) { fColor.fA = a < 0 ? 0 : a > 1 ? 1 : a; }
    void setARGB(unsigned a, unsigned r, unsigned g, unsigned b) { setColor(SkColorSetARGB(a, r, g, b)); }

    // Width 0 draws a one-device-pixel hairline.
    SkScalar getStrokeWidth() const { return fWidth; }
    // A negative or NaN width fails the comparison, and the previous width stays.
    void setStrokeWidth(SkScalar w) { if (w >= 0) fWidth = w; }
    SkScalar getStrokeMiter() const { return fMiter; }
    void setStrokeMiter(SkScalar m) { if (m >= 0) fMiter = m; }
    Cap getStrokeCap() const { return fCap; }
    void setStrokeCap(Cap c) { fCap = c; }
    Join getStrokeJoin() const { return fJoin; }
    void setStrokeJoin(Join j) { fJoin = j; }

    SkBlendMode getBlendMode_or(SkBlendMode) const { return fBlend; }
    SkBlendMode getBlendMode() const { return fBlend; }
    void setBlendMode(SkBlendMode m) { fBlend = m; }
    bool isSrcOver() const { return fBlend == SkBlendMode::kSrcOver; }

    // The raw pointer is borrowed and is valid while some sk_sp holds the shader. Callers that may
    // outlast this paint or its next setShader() take refShader() instead.
    SkShader* getShader() const { return fShader.get(); }
    sk_sp<SkShader> refShader() const { return fShader; }
    void setShader(sk_sp<SkShader> s);
    SkPathEffect* getPathEffect() const { return fPathEffect.get(); }
    sk_sp<SkPathEffect> refPathEffect() const { return fPathEffect; }
    void setPathEffect(sk_sp<SkPathEffect> e);
    SkMaskFilter* getMaskFilter() const { return fMaskFilter.get(); }
    sk_sp<SkMaskFilter> refMaskFilter() const { return fMaskFilter; }
    void setMaskFilter(sk_sp<SkMaskFilter> m);
    SkImageFilter* getImageFilter() const { return fImageFilter.get(); }
    sk_sp<SkImageFilter> refImageFilter() const { return fImageFilter; }
    void setImageFilter(sk_sp<SkImageFilter> f);

private:
    sk_sp<SkShader> fShader;
    sk_sp<SkPathEffect> fPathEffect;
    sk_sp<SkMaskFilter> fMaskFilter;
    sk_sp<SkImageFilter> fImageFilter;
    // Starts as opaque black. Components run from 0 to 1, not 0 to 255.
    SkColor4f fColor{0, 0, 0, 1};
    SkScalar fWidth = 0;
    SkScalar fMiter = kDefaultMiterLimit;
    SkBlendMode fBlend = SkBlendMode::kSrcOver;
    Style fStyle = kFill_Style;
    Cap fCap = kButt_Cap;
    Join fJoin = kMiter_Join;
    bool fAntiAlias = false;
};
