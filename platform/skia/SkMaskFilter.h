#pragma once
// Mask filters: Gaussian blur of the drawn shape's coverage.

#include "platform/skia/SkRefCnt.h"
#include "platform/skia/SkTypes.h"

enum SkBlurStyle { kNormal_SkBlurStyle, kSolid_SkBlurStyle, kOuter_SkBlurStyle, kInner_SkBlurStyle };

class SkMaskFilter : public SkRefCnt {
public:
    // Null for a sigma that is not positive and finite.
    static sk_sp<SkMaskFilter> MakeBlur(SkBlurStyle style, SkScalar sigma, bool respectCTM = true);

    SkBlurStyle style() const { return fStyle; }
    SkScalar sigma() const { return fSigma; }
    bool respectCTM() const { return fRespectCTM; }

private:
    SkMaskFilter(SkBlurStyle s, SkScalar sigma, bool respect) : fStyle(s), fSigma(sigma), fRespectCTM(respect) {}
    SkBlurStyle fStyle;
    SkScalar fSigma;
    bool fRespectCTM;
};

class SkBlurMask {
public:
    // 0.57735·radius + 0.5 for a positive radius, 0 (no blur) otherwise.
    static SkScalar ConvertRadiusToSigma(SkScalar radius);
    static SkScalar ConvertSigmaToRadius(SkScalar sigma);
};
