#pragma once
// Image filters applied to a layer when it is restored: drop shadows and blurs.

#include "platform/skia/SkColor.h"
#include "platform/skia/SkRect.h"
#include "platform/skia/SkRefCnt.h"

class SkImageFilter : public SkRefCnt {
public:
    enum class Kind { kDropShadow, kDropShadowOnly, kBlur };
    Kind kind() const { return fKind; }
    SkScalar dx() const { return fDx; }
    SkScalar dy() const { return fDy; }
    SkScalar sigmaX() const { return fSigmaX; }
    SkScalar sigmaY() const { return fSigmaY; }
    SkColor4f color() const { return fColor; }
    const sk_sp<SkImageFilter>& input() const { return fInput; }

private:
    friend class SkImageFilters;
    SkImageFilter() = default;
    Kind fKind = Kind::kBlur;
    SkScalar fDx = 0, fDy = 0, fSigmaX = 0, fSigmaY = 0;
    SkColor4f fColor{};
    sk_sp<SkImageFilter> fInput;
};

struct SkImageFilterCropRect {
    SkImageFilterCropRect() = default;
    SkImageFilterCropRect(std::nullptr_t) {}
    SkImageFilterCropRect(const SkRect& r) : fCrop(r), fHas(true) {}
    SkRect fCrop{};
    bool fHas = false;
};

class SkImageFilters {
public:
    using CropRect = SkImageFilterCropRect;
    // The shadow (the input's alpha, blurred by the sigmas, offset, tinted) under the input.
    // Offsets and sigmas are in local coordinates and follow the layer's transform. Null for
    // negative or non-finite sigmas. An input filter is not supported (null input only).
    static sk_sp<SkImageFilter> DropShadow(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY,
                                           SkColor color, sk_sp<SkImageFilter> input,
                                           const CropRect& cropRect = {});
    static sk_sp<SkImageFilter> DropShadowOnly(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY,
                                               SkColor color, sk_sp<SkImageFilter> input,
                                               const CropRect& cropRect = {});
    static sk_sp<SkImageFilter> Blur(SkScalar sigmaX, SkScalar sigmaY, sk_sp<SkImageFilter> input,
                                     const CropRect& cropRect = {});
};
