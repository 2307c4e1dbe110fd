#pragma once
// Shaders: linear gradients.

#include <vector>

#include "platform/skia/SkColor.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkRefCnt.h"

class SkShader : public SkRefCnt {
public:
    struct Stop {
        SkColor4f color;
        float pos;
    };
    enum class Kind { kLinearGradient };

    Kind kind() const { return Kind::kLinearGradient; }
    // Gradient geometry: start and end points in local coordinates, sorted stops in [0, 1].
    const SkPoint* points() const { return fPts; }
    const std::vector<Stop>& stops() const { return fStops; }
    SkTileMode tileMode() const { return fTile; }
    const SkMatrix& localMatrix() const { return fLocalMatrix; }
    sk_sp<SkShader> makeWithLocalMatrix(const SkMatrix& m) const;

private:
    friend class SkGradientShader;
    SkPoint fPts[2];
    std::vector<Stop> fStops;
    SkTileMode fTile = SkTileMode::kClamp;
    SkMatrix fLocalMatrix;
};

class SkGradientShader {
public:
    // Linear gradient from pts[0] to pts[1]. Without positions the colours are spaced evenly.
    // Positions are clamped to [0, 1] and made non-decreasing (a NaN position takes the one
    // before it). One colour gives a solid shader; no colours or points that are not finite
    // give null.
    static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor colors[], const SkScalar pos[],
                                      int count, SkTileMode mode, uint32_t flags = 0,
                                      const SkMatrix* localMatrix = nullptr);
    static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor4f colors[], class SkColorSpace* cs,
                                      const SkScalar pos[], int count, SkTileMode mode, uint32_t flags = 0,
                                      const SkMatrix* localMatrix = nullptr);
    static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor4f colors[], sk_sp<class SkColorSpace> cs,
                                      const SkScalar pos[], int count, SkTileMode mode, uint32_t flags = 0,
                                      const SkMatrix* localMatrix = nullptr) {
        return MakeLinear(pts, colors, cs.get(), pos, count, mode, flags, localMatrix);
    }
};

namespace SkShaders {
sk_sp<SkShader> Color(SkColor c);
}
