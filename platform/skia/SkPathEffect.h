#pragma once
// Path effects: dashes and a seeded roughening of the outline.

#include <vector>

#include "platform/skia/SkPath.h"

class SkPathEffect : public SkRefCnt {
public:
    // Writes the effect's result into dst; false when the effect does not apply (dst untouched).
    // resScale is the device scale, used to pick the flattening precision.
    virtual bool filterPath(SkPath* dst, const SkPath& src, SkScalar resScale = 1) const = 0;
    // Whether drawing applies the effect to a paint that fills (fill or stroke-and-fill style).
    // A dash only cuts strokes: a filled shape with a dash effect is drawn whole.
    virtual bool appliesToFills() const { return true; }
};

class SkDashPathEffect {
public:
    // intervals: on/off lengths, an even count of at least two, none negative, sum positive;
    // otherwise null. phase: offset into the intervals (wraps, negative phases too).
    static sk_sp<SkPathEffect> Make(const SkScalar intervals[], int count, SkScalar phase);
};

class SkDiscretePathEffect {
public:
    // Breaks the path into pieces of about segLength and moves every joint by a pseudo-random
    // amount up to deviation across the path. The sequence is seeded by seedAssist, so the same
    // path and seed always give the same result. Null for a non-positive or non-finite length.
    static sk_sp<SkPathEffect> Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist = 0);
};
