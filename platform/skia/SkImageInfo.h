/*
 * Describes a block of pixels by its size, colour type and alpha type, without holding the pixels
 * or their actual row stride. The factories and the make functions all go through one private
 * constructor and return new values. Byte sizes are derived from the colour type and the width,
 * and a caller's stride is checked against the result. Sampling options are a separate value that
 * picks the filter and mipmap modes.
 */
#pragma once
// Pixel formats and image descriptions.

#include "platform/skia/SkRect.h"
#include "platform/skia/SkRefCnt.h"

// Both 8888 colour types are stored in the raster engine's native order, which is
// premultiplied B, G, R, A in memory on little-endian machines. GPU uploads send the
// bytes as they are and swizzle in the shader.
enum SkColorType {
    kUnknown_SkColorType,
    kAlpha_8_SkColorType,
    kRGBA_8888_SkColorType,
    kBGRA_8888_SkColorType,
    kN32_SkColorType = kBGRA_8888_SkColorType,
};
enum SkAlphaType { kUnknown_SkAlphaType, kOpaque_SkAlphaType, kPremul_SkAlphaType, kUnpremul_SkAlphaType };

class SkColorSpace : public SkRefCnt {
public:
    static sk_sp<SkColorSpace> MakeSRGB();
};

class SkImageInfo {
public:
    SkImageInfo() = default;
    static SkImageInfo Make(int width, int height, SkColorType ct, SkAlphaType at,
                            sk_sp<SkColorSpace> cs = nullptr) {
        return SkImageInfo(width, height, ct, at);
    }
    static SkImageInfo Make(SkISize size, SkColorType ct, SkAlphaType at, sk_sp<SkColorSpace> cs = nullptr) {
        return SkImageInfo(size.fWidth, size.fHeight, ct, at);
    }
    static SkImageInfo MakeN32Premul(int width, int height) {
        return SkImageInfo(width, height, kN32_SkColorType, kPremul_SkAlphaType);
    }
    static SkImageInfo MakeN32Premul(SkISize size) { return MakeN32Premul(size.fWidth, size.fHeight); }
    static SkImageInfo MakeA8(int width, int height) {
        return SkImageInfo(width, height, kAlpha_8_SkColorType, kPremul_SkAlphaType);
    }

    int width() const { return fWidth; }
    int height() const { return fHeight; }
    SkISize dimensions() const { return {fWidth, fHeight}; }
    SkIRect bounds() const { return SkIRect::MakeWH(fWidth, fHeight); }
    SkColorType colorType() const { return fColorType; }
    SkAlphaType alphaType() const { return fAlphaType; }
    // Looks only at the size: a negative side counts as empty, but an unknown colour type does
    // not.
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
    int bytesPerPixel() const { return fColorType == kAlpha_8_SkColorType ? 1 : fColorType == kUnknown_SkColorType ? 0 : 4; }
    // Both factors are widened before multiplying, so a width of 600,000,000 at 4 bytes does not
    // overflow int. A negative width gives 0; a width of 100 gives 400 for the 8888 types and 100
    // for alpha only.
    size_t minRowBytes() const { return size_t(fWidth < 0 ? 0 : fWidth) * size_t(bytesPerPixel()); }
    SkImageInfo makeWH(int w, int h) const { return SkImageInfo(w, h, fColorType, fAlphaType); }
    SkImageInfo makeColorType(SkColorType ct) const { return SkImageInfo(fWidth, fHeight, ct, fAlphaType); }
    SkImageInfo makeAlphaType(SkAlphaType at) const { return SkImageInfo(fWidth, fHeight, fColorType, at); }
    // Padding at the end of a row is allowed. For an unknown colour type the minimum is 0, so any
    // stride passes.
    bool validRowBytes(size_t rowBytes) const { return rowBytes >= minRowBytes(); }
    // RGBA and BGRA infos compare as different, although both types are stored in the same byte
    // order.
    friend bool operator==(const SkImageInfo& a, const SkImageInfo& b) {
        return a.fWidth == b.fWidth && a.fHeight == b.fHeight && a.fColorType == b.fColorType &&
               a.fAlphaType == b.fAlphaType;
    }

private:
    // Keeps the values as given, negative sizes included, which is why isEmpty and minRowBytes
    // handle those themselves.
    SkImageInfo(int w, int h, SkColorType ct, SkAlphaType at) : fWidth(w), fHeight(h), fColorType(ct), fAlphaType(at) {}
    int fWidth = 0, fHeight = 0;
    SkColorType fColorType = kUnknown_SkColorType;
    SkAlphaType fAlphaType = kUnknown_SkAlphaType;
};

enum class SkFilterMode { kNearest, kLinear };
enum class SkMipmapMode { kNone, kNearest, kLinear };
struct SkSamplingOptions {
    SkFilterMode filter = SkFilterMode::kNearest;
    SkMipmapMode mipmap = SkMipmapMode::kNone;
    SkSamplingOptions() = default;
    // explicit, so a bare filter mode does not silently convert to sampling options.
    explicit SkSamplingOptions(SkFilterMode f, SkMipmapMode m = SkMipmapMode::kNone) : filter(f), mipmap(m) {}
};
