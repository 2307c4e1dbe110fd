// Path measure, dash and discrete path effects, gradients, blur filters.

#include <algorithm>
#include <cstring>

#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkInternal.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"

namespace skinternal {

namespace {
// A curvature that is zero, negative or NaN gives one straight piece, and even an infinite one
// stops at 4096.
int segmentsFor(float curvature, float tol) {
    // Uniform steps: the chord error of n steps is about curvature / (8 n²).
    if (!(curvature > 0)) return 1;
    // Solves the error formula for n and rounds up: curvature 1 with tol 0.0005 gives sqrt(250) =
    // 15.8, so 16 steps.
    double n = std::ceil(std::sqrt(curvature / (8.0 * tol)));
    return int(std::max(1.0, std::min(n, 4096.0)));
}
}  // namespace

// Turns each contour into a polyline whose distance from the curve is governed by tol. Verbs add
// points to cur, and a move, a close or the end of the path hands it to finish. A closed contour
// ends with a copy of its first point, so users can walk the closing edge like any other.
std::vector<FlatContour> flattenPath(const SkPath& path, float tol, bool forceClosed) {
    std::vector<FlatContour> out;
    SkPath::RawIter it(path);
    SkPoint p[4];
    FlatContour cur;
    bool open = false;
    // Ends the current contour and resets the state for the next. Contours with a single point are
    // dropped, and points gathered while open is false are discarded, so a contour has to begin
    // with a move.
    auto finish = [&](bool closed) {
        if (open && cur.pts.size() > 1) {
            cur.closed = closed || forceClosed;
            // The first point is repeated only if the path has not already returned to it, which
            // avoids a zero-length closing edge.
            if (cur.closed && cur.pts.back() != cur.pts.front()) cur.pts.push_back(cur.pts.front());
            out.push_back(std::move(cur));
        }
        cur = FlatContour();
        open = false;
    };
    for (SkPath::Verb v; (v = it.next(p)) != SkPath::kDone_Verb;) {
        switch (v) {
            case SkPath::kMove_Verb:
                finish(false);
                cur.pts.push_back(p[0]);
                open = true;
                break;
            case SkPath::kLine_Verb:
                cur.pts.push_back(p[1]);
                break;
            case SkPath::kQuad_Verb:
            case SkPath::kConic_Verb: {
                float w = v == SkPath::kConic_Verb ? it.conicWeight() : 1.0f;
                SkConic c(p[0], p[1], p[2], w);
                // The second difference of the control points measures the bend; it is zero for
                // evenly spaced points on a line, which gives one piece. Weights above 1 raise the
                // step count, but weights below 1 do not lower it.
                float dd = (p[0] - p[1] * 2 + p[2]).length() * std::max(1.0f, w);
                int n = segmentsFor(dd, tol);
                // The last point is copied rather than evaluated, so rounding cannot open a gap to
                // the next verb or defeat the equality test in finish.
                for (int i = 1; i <= n; ++i) cur.pts.push_back(i == n ? p[2] : c.evalAt(float(i) / n));
                break;
            }
            case SkPath::kCubic_Verb: {
                // A cubic's second derivative is 6 times a blend of these two second differences,
                // so the larger one bounds it along the whole curve.
                float dd = std::max((p[0] - p[1] * 2 + p[2]).length(), (p[1] - p[2] * 2 + p[3]).length()) * 6.0f;
                int n = segmentsFor(dd, tol);
                for (int i = 1; i <= n; ++i) {
                    if (i == n) { cur.pts.push_back(p[3]); break; }
                    double t = double(i) / n, u = 1 - t;
                    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    cur.pts.push_back({float(a * p[0].fX + b * p[1].fX + c * p[2].fX + d * p[3].fX),
                                       float(a * p[0].fY + b * p[1].fY + c * p[2].fY + d * p[3].fY)});
                }
                break;
            }
            case SkPath::kClose_Verb:
                finish(true);
                break;
            default: break;
        }
    }
    finish(false);
    return out;
}

namespace {

// One box pass over n values (zero outside): out[x] = mean of in[x - lo .. x + hi].
void boxPass(const float* in, float* out, int n, int lo, int hi) {
    // The divisor is the full box width even where the window hangs over an end, so values fade
    // towards the borders.
    const float inv = 1.0f / float(lo + hi + 1);
    double sum = 0;
    // Loads the window for x = 0. After that each step adds one value and removes one, so the cost
    // does not depend on the box width. With lo = hi = 1, the input 3, 0, 0 gives 1, 1, 0.
    for (int i = 0; i <= std::min(hi, n - 1); ++i) sum += in[i];
    for (int x = 0; x < n; ++x) {
        out[x] = float(sum) * inv;
        if (x + hi + 1 < n) sum += in[x + hi + 1];
        // Reads an input value after out[x] has been written, so in and out must be different
        // buffers.
        if (x - lo >= 0) sum -= in[x - lo];
    }
}

// Blurs one line in place with the Gaussian of sigma: exactly (direct convolution) for small
// sigmas, else as three box passes; the cost no longer grows with sigma. The three box widths
// are chosen so that their variances, (w² − 1) / 12 each, add up as closely as possible to
// sigma²; an even box is off centre by half a pixel, so even widths come in pairs shifted
// opposite ways.
class LineBlur {
public:
    explicit LineBlur(float sigma) : fSigma(sigma) {
        if (sigma < kBoxFrom) {
            // Three sigmas to each side: sigma 2 gives a radius of 6 and 13 weights.
            int r = int(std::ceil(3.0f * sigma));
            fKernel.assign(size_t(2 * r + 1), 0.0f);
            double sum = 0;
            for (int i = -r; i <= r; ++i) {
                double v = std::exp(-(double(i) * i) / (2.0 * double(sigma) * sigma));
                fKernel[size_t(i + r)] = float(v);
                sum += v;
            }
            // Cutting off the tails makes the sum differ from the ideal; dividing by the actual
            // sum keeps flat areas at their level.
            for (auto& v : fKernel) v = float(v / sum);
            fRadius = r;
        } else {
            const double target = double(sigma) * sigma;
            // This common width is the starting point, and the loops try all ordered triples
            // within 2 of it. For sigma 5 the target is 25 and base is 10; the best triple is 8,
            // 9, 12 with variance (64 + 81 + 144 - 3) / 12 = 23.8.
            const int base = int(std::floor(std::sqrt(4.0 * target + 1.0)));  // equal widths: 3 (w² − 1) / 12 = σ²
            double best = -1;
            for (int a = std::max(1, base - 2); a <= base + 2; ++a)
                for (int b = a; b <= base + 2; ++b)
                    for (int c = b; c <= base + 2; ++c) {
                        // Skips triples with one or three even widths, because an unpaired even
                        // box would leave the whole line shifted by half a pixel.
                        if (((a % 2 == 0) + (b % 2 == 0) + (c % 2 == 0)) % 2 != 0) continue;
                        const double var = (double(a) * a + double(b) * b + double(c) * c - 3.0) / 12.0;
                        const double err = std::fabs(var - target);
                        if (best < 0 || err < best) {
                            best = err;
                            fWidths[0] = a;
                            fWidths[1] = b;
                            fWidths[2] = c;
                        }
                    }
            fBox = 1;
        }
    }
    // tmp is scratch space owned by the caller, so that one allocation serves many lines; its old
    // contents do not matter.
    void operator()(float* line, int n, std::vector<float>& tmp) const {
        tmp.resize(size_t(n));
        if (fBox == 0) {
            const int r = fRadius;
            for (int x = 0; x < n; ++x) {
                int lo = std::max(0, x - r), hi = std::min(n - 1, x + r);
                float s = 0;
                for (int i = lo; i <= hi; ++i) s += line[i] * fKernel[size_t(i - x + r)];
                // Results go to tmp because line[x] is still an input for the following r
                // positions. Values beyond the ends count as zero.
                tmp[size_t(x)] = s;
            }
            std::copy(tmp.begin(), tmp.end(), line);
            return;
        }
        float* bufs[2] = {line, tmp.data()};
        bool evenLeft = true;
        for (int i = 0; i < 3; ++i) {
            const int w = fWidths[i];
            // An odd width is centred: 9 gives 4 on each side. For the widths 8 and 12, the 8
            // covers x - 4 .. x + 3 and the 12 covers x - 5 .. x + 6, so their half-pixel shifts
            // cancel.
            int lo = w / 2, hi = w / 2;
            if (w % 2 == 0) {
                // Even boxes alternate half a pixel to the left and to the right.
                if (evenLeft) hi -= 1; else lo -= 1;
                evenLeft = !evenLeft;
            }
            // The buffers swap roles on each pass: line to tmp, tmp to line, line to tmp.
            boxPass(bufs[i % 2], bufs[(i + 1) % 2], n, lo, hi);
        }
        std::copy(tmp.begin(), tmp.end(), line);  // three passes end in tmp
    }
    // Sigmas below this use the kernel, whose cost grows with its radius; from here on the boxes
    // take over.
    static constexpr float kBoxFrom = 3.0f;

private:
    float fSigma;
    // fBox selects the method: 0 reads fRadius and fKernel, and 1 reads fWidths.
    int fRadius = 0, fBox = 0;
    int fWidths[3] = {1, 1, 1};
    std::vector<float> fKernel;
};

}  // namespace

// Blurs rows, then columns, which equals a two-dimensional Gaussian because that function is
// separable. The work is done in floats and rounded once at the end, so the two passes do not add
// up 8-bit rounding errors. Pixels outside count as zero, so a caller that wants the full soft
// edge needs a margin around the shape. Bytes between width and stride are not touched.
void blurAlpha8(uint8_t* data, int width, int height, int stride, float sigmaX, float sigmaY) {
    if (width <= 0 || height <= 0) return;
    std::vector<float> buf(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) buf[size_t(y) * width + x] = data[size_t(y) * stride + x];
    std::vector<float> tmp, line;
    // A sigma of zero or less skips this axis, so the blur can run in one direction only.
    if (sigmaX > 0) {
        LineBlur blur(sigmaX);
        for (int y = 0; y < height; ++y) blur(&buf[size_t(y) * width], width, tmp);
    }
    if (sigmaY > 0) {
        LineBlur blur(sigmaY);
        line.resize(size_t(height));
        for (int x = 0; x < width; ++x) {
            // LineBlur needs adjacent values, so each column is copied to a line and back.
            for (int y = 0; y < height; ++y) line[size_t(y)] = buf[size_t(y) * width + x];
            blur(line.data(), height, tmp);
            for (int y = 0; y < height; ++y) buf[size_t(y) * width + x] = line[size_t(y)];
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Adding 0.5 makes the truncating cast round to nearest; the clamp below keeps the
            // value within a byte.
            float v = buf[size_t(y) * width + x] + 0.5f;
            data[size_t(y) * stride + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
}

}  // namespace skinternal

// ---- path measure ----

SkPathMeasure::SkPathMeasure(const SkPath& path, bool forceClosed, SkScalar resScale) : fResScale(resScale) {
    build(path, forceClosed);
}

// Reuses the object with the resolution scale given at construction. A null path leaves no
// contours, so getLength returns 0.
void SkPathMeasure::setPath(const SkPath* path, bool forceClosed) {
    fContours.clear();
    fIndex = 0;
    if (path) build(*path, forceClosed);
}

void SkPathMeasure::build(const SkPath& path, bool forceClosed) {
    // A larger scale asks for finer flattening: scale 2 halves the tolerance to 0.00025. Zero,
    // negative and non-finite scales count as 1.
    float tol = 0.0005f / (fResScale > 0 && std::isfinite(fResScale) ? fResScale : 1.0f);
    // Each stored contour pairs pts[i] with dist[i], the length along the contour up to that
    // point. Both vectors have the same size, start at distance 0 and hold at least two entries,
    // which getPosTan and getSegment rely on.
    for (auto& fc : skinternal::flattenPath(path, tol, forceClosed)) {
        Contour c;
        c.closed = fc.closed;
        double d = 0;
        c.pts.push_back(fc.pts[0]);
        c.dist.push_back(0);
        for (size_t i = 1; i < fc.pts.size(); ++i) {
            // Lengths are summed in double and narrowed only when stored, which limits drift over
            // thousands of tiny pieces.
            double seg = SkPoint::Distance(fc.pts[i], fc.pts[i - 1]);
            if (!(seg > 0)) continue;  // zero-length pieces carry no direction
            d += seg;
            c.pts.push_back(fc.pts[i]);
            c.dist.push_back(float(d));
        }
        if (d > 0 && std::isfinite(d)) fContours.push_back(std::move(c));  // zero-length contours are skipped
    }
    fIndex = 0;
}

SkScalar SkPathMeasure::getLength() {
    // Zero means that no contour is left, since build keeps only those with a positive length.
    return fIndex < fContours.size() ? fContours[fIndex].dist.back() : 0.0f;
}

bool SkPathMeasure::isClosed() { return fIndex < fContours.size() && fContours[fIndex].closed; }

bool SkPathMeasure::nextContour() {
    // The index stops one past the last contour, so further calls keep returning false. The first
    // contour is current right after build, which is why users loop with do ... while.
    if (fIndex < fContours.size()) ++fIndex;
    return fIndex < fContours.size();
}

bool SkPathMeasure::getPosTan(SkScalar distance, SkPoint* position, SkVector* tangent) {
    if (fIndex >= fContours.size() || std::isnan(distance)) return false;
    const Contour& c = fContours[fIndex];
    float len = c.dist.back();
    // Distances outside the contour are pinned to its ends instead of failing.
    distance = std::max(0.0f, std::min(distance, len));
    // Finds the first point at or beyond the distance; the piece that ends there holds the answer.
    // With dist 0, 10, 30 and distance 15, i is 2 and t is 5 / 20 = 0.25. Distance 0 finds index
    // 0, which has no piece before it, so the first piece is used.
    size_t i = size_t(std::lower_bound(c.dist.begin(), c.dist.end(), distance) - c.dist.begin());
    if (i == 0) i = 1;
    float d0 = c.dist[i - 1], d1 = c.dist[i];
    // Very short pieces can have equal ends once stored as floats, and the test avoids dividing by
    // zero.
    float t = d1 > d0 ? (distance - d0) / (d1 - d0) : 0;
    SkPoint a = c.pts[i - 1], b = c.pts[i];
    if (position) *position = {a.fX + (b.fX - a.fX) * t, a.fY + (b.fY - a.fY) * t};
    if (tangent) { *tangent = b - a; tangent->normalize(); }
    return true;
}

// Appends to dst without clearing it, so repeated calls collect many pieces in one path; without
// the moveTo the piece is joined to what is already there. Equal start and stop distances are
// allowed and give a zero-length line, which the dash code uses for dots.
bool SkPathMeasure::getSegment(SkScalar startD, SkScalar stopD, SkPath* dst, bool startWithMoveTo) {
    if (fIndex >= fContours.size() || !dst) return false;
    const Contour& c = fContours[fIndex];
    float len = c.dist.back();
    if (startD < 0) startD = 0;
    if (stopD > len) stopD = len;
    // Written as a negation so that NaN fails as well; a start beyond the end of the contour also
    // stops here, because stopD has been pinned to the length.
    if (!(startD <= stopD)) return false;
    SkPoint p;
    getPosTan(startD, &p, nullptr);
    if (startWithMoveTo) dst->moveTo(p);
    else dst->lineTo(p);
    // Adds only the points strictly between the two distances, as both ends are interpolated
    // separately. With dist 0, 10, 30, the range 5 to 20 yields its start, the point at 10 and its
    // end.
    size_t i = size_t(std::upper_bound(c.dist.begin(), c.dist.end(), startD) - c.dist.begin());
    for (; i < c.dist.size() && c.dist[i] < stopD; ++i) dst->lineTo(c.pts[i]);
    getPosTan(stopD, &p, nullptr);
    dst->lineTo(p);
    return true;
}

// ---- dash ----

namespace {
class DashEffect final : public SkPathEffect {
public:
    DashEffect(std::vector<float> intervals, float phase) : fIntervals(std::move(intervals)) {
        double total = 0;
        for (float v : fIntervals) total += v;
        fTotal = float(total);
        // fmod keeps the sign of the phase, so a negative one is moved up by a period. Intervals
        // 10, 5 with phase -3 give 12: that passes the first interval and leaves offset 2 in the
        // second, so a contour starts with the remaining 3 of a gap.
        double ph = std::fmod(double(phase), total);
        if (ph < 0) ph += total;
        // Index and offset into the intervals where every contour starts.
        size_t i = 0;
        for (; i < fIntervals.size(); ++i) {
            // A phase exactly at the end of an interval moves on to the next, but a zero-length
            // interval is not skipped, so its dot is still drawn.
            if (ph > fIntervals[i] || (ph == fIntervals[i] && fIntervals[i] != 0)) ph -= fIntervals[i];
            else break;
        }
        if (i == fIntervals.size()) { i = 0; ph = 0; }  // rounding at the very end of the period
        fStartIndex = i;
        fStartOffset = float(ph);
    }

    bool appliesToFills() const override { return false; }

    // Walks the intervals along each contour and copies the even-numbered ones, the dashes, to
    // out. The pattern restarts at the stored phase on every contour. dst is assigned only on
    // success, so a false return leaves it unchanged.
    bool filterPath(SkPath* dst, const SkPath& src, SkScalar resScale) const override {
        SkPathMeasure meas(src, false, resScale);
        SkPath out;
        out.setFillType(src.getFillType());
        // Refuse absurd dash counts rather than spending unbounded time and memory.
        constexpr double kMaxDashCount = 1000000;
        do {
            float len = meas.getLength();
            // In a do ... while loop, continue jumps to the condition, so this still advances to
            // the next contour.
            if (len <= 0) continue;
            // Estimates how many intervals the loop would step through: length 1000 with intervals
            // 10, 5 gives 1000 / 15 × 2, about 133.
            if (double(len) / fTotal * double(fIntervals.size()) > kMaxDashCount) return false;
            size_t index = fStartIndex;
            float d = 0, remaining = fIntervals[index] - fStartOffset;
            while (d < len) {
                float end = std::min(len, d + remaining);
                // A normal dash needs a positive length, which drops empty pieces at the contour's
                // end. A dash interval of exactly zero still emits a move and a line to the same
                // point, so dotted patterns survive.
                if ((index & 1) == 0 && end > d) meas.getSegment(d, end, &out, true);
                else if ((index & 1) == 0 && fIntervals[index] == 0) meas.getSegment(d, d, &out, true);
                d = end;
                // The interval count is even, so wrapping to 0 keeps dashes on even indexes and
                // gaps on odd ones.
                index = (index + 1) % fIntervals.size();
                remaining = fIntervals[index];
            }
        } while (meas.nextContour());
        *dst = std::move(out);
        return true;
    }

private:
    std::vector<float> fIntervals;
    float fTotal = 0;
    size_t fStartIndex = 0;
    float fStartOffset = 0;
};

class DiscreteEffect final : public SkPathEffect {
public:
    DiscreteEffect(float segLength, float deviation, uint32_t seed)
        : fSegLength(segLength), fDeviation(deviation), fSeed(seed) {}

    // Cuts each contour into n equal steps, moves each sample sideways by a random share of
    // fDeviation and joins the samples with straight lines. As with dashes, dst is written only on
    // success.
    bool filterPath(SkPath* dst, const SkPath& src, SkScalar resScale) const override {
        SkPathMeasure meas(src, false, resScale);
        SkPath out;
        out.setFillType(src.getFillType());
        do {
            float len = meas.getLength();
            if (len <= 0) continue;
            // A small linear congruential generator, seeded by the caller's seed and the length,
            // gives the same roughening for the same path every time.
            uint32_t bits;
            // Copies the float's bit pattern; reading it through a cast pointer would break the
            // aliasing rules.
            std::memcpy(&bits, &len, sizeof bits);
            uint32_t state = fSeed ^ bits ^ 0x9E3779B9u;
            auto next = [&state]() {
                // Unsigned overflow wraps by definition, so the sequence is the same on every
                // platform. The shift below drops the low 8 bits, which repeat soonest in a
                // generator of this kind.
                state = state * 1664525u + 1013904223u;
                return float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);  // [-1, 1)
            };
            bool closed = meas.isClosed();
            // The step is adjusted to fit a whole number of times: length 100 with segments of 8
            // gives 12.5, rounded to 13 steps of about 7.69.
            long n = std::lround(double(len) / fSegLength);
            if (n > 100000) return false;  // refuse absurd subdivisions
            // Contours too short for two steps are copied without roughening.
            if (n < 2) {
                meas.getSegment(0, len, &out, true);
                if (closed) out.close();
                continue;
            }
            float step = len / float(n);
            // On a closed contour sample n would fall on sample 0 again, so close() joins the ends
            // instead; an open one needs the extra sample for its end point.
            long count = closed ? n : n + 1;
            for (long i = 0; i < count; ++i) {
                SkPoint p; SkVector t;
                meas.getPosTan(step * float(i), &p, &t);
                float off = next() * fDeviation;
                // (-t.fY, t.fX) is the tangent turned by a quarter, so the point moves across the
                // path and not along it.
                p.fX += -t.fY * off;
                p.fY += t.fX * off;
                if (i == 0) out.moveTo(p);
                else out.lineTo(p);
            }
            if (closed) out.close();
        } while (meas.nextContour());
        *dst = std::move(out);
        return true;
    }

private:
    float fSegLength, fDeviation;
    uint32_t fSeed;
};
}  // namespace

sk_sp<SkPathEffect> SkDashPathEffect::Make(const SkScalar intervals[], int count, SkScalar phase) {
    // Intervals come in pairs of dash and gap, hence an even count of at least two. DashEffect
    // depends on these checks.
    if (!intervals || count < 2 || (count & 1) || !std::isfinite(phase)) return nullptr;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        if (!(intervals[i] >= 0) || !std::isfinite(intervals[i])) return nullptr;
        sum += intervals[i];
    }
    // A zero sum would make the period zero, and DashEffect both divides by it and takes a
    // remainder with it.
    if (!(sum > 0) || !std::isfinite(sum)) return nullptr;
    return sk_sp<SkPathEffect>(new DashEffect(std::vector<float>(intervals, intervals + count), phase));
}

sk_sp<SkPathEffect> SkDiscretePathEffect::Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist) {
    // The segment length is a divisor in filterPath, so it must be positive; NaN fails the negated
    // comparison.
    if (!(segLength > 0) || !std::isfinite(segLength) || !std::isfinite(deviation)) return nullptr;
    return sk_sp<SkPathEffect>(new DiscreteEffect(segLength, deviation, seedAssist));
}

// ---- gradients ----

sk_sp<SkShader> SkShader::makeWithLocalMatrix(const SkMatrix& m) const {
    // Builds a new shader because the present one may be shared. A field added to SkShader has to
    // be copied here too.
    auto s = sk_sp<SkShader>(new SkShader);
    s->fPts[0] = fPts[0]; s->fPts[1] = fPts[1];
    s->fStops = fStops; s->fTile = fTile;
    // The existing local matrix acts on points first, and m acts on the result.
    s->fLocalMatrix = SkMatrix::Concat(m, fLocalMatrix);
    return s;
}

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor colors[], const SkScalar pos[],
                                             int count, SkTileMode mode, uint32_t flags, const SkMatrix* lm) {
    // Colours are checked here as well as in the overload below, because the conversion reads them
    // first.
    if (!colors || count < 1) return nullptr;
    std::vector<SkColor4f> c4(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) c4[size_t(i)] = SkColor4f::FromColor(colors[i]);
    // The typed null selects the SkColor4f overload.
    return MakeLinear(pts, c4.data(), static_cast<SkColorSpace*>(nullptr), pos, count, mode, flags, lm);
}

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor4f colors[], SkColorSpace*,
                                             const SkScalar pos[], int count, SkTileMode mode, uint32_t,
                                             const SkMatrix* lm) {
    if (!pts || !colors || count < 1 || !pts[0].isFinite() || !pts[1].isFinite()) return nullptr;
    auto s = sk_sp<SkShader>(new SkShader);
    s->fPts[0] = pts[0];
    s->fPts[1] = pts[1];
    s->fTile = mode;
    if (lm) s->fLocalMatrix = *lm;
    // A single colour becomes two equal stops at 0 and 1, so a gradient has at least two stops.
    // Returning here also keeps count - 1 below from being zero.
    if (count == 1) {
        s->fStops = {{colors[0].pinAlpha(), 0.0f}, {colors[0].pinAlpha(), 1.0f}};
        return s;
    }
    float prev = 0;
    for (int i = 0; i < count; ++i) {
        // Without positions the stops are spread evenly: three colours land at 0, 0.5 and 1.
        float p = pos ? pos[i] : float(i) / float(count - 1);
        // Clamp into [prev, 1]; NaN compares false and takes prev.
        p = std::max(prev, std::min(p, 1.0f));
        if (std::isnan(p)) p = prev;
        s->fStops.push_back({colors[i].pinAlpha(), p});
        // Raising the lower limit each time keeps positions in non-decreasing order: 0.6, 0.3, 1.4
        // are stored as 0.6, 0.6, 1.
        prev = p;
    }
    return s;
}

sk_sp<SkShader> SkShaders::Color(SkColor c) {
    // Any two finite points would do, since both stops carry the same colour.
    SkPoint pts[2] = {{0, 0}, {1, 0}};
    return SkGradientShader::MakeLinear(pts, &c, nullptr, 1, SkTileMode::kClamp);
}

// ---- blur ----

sk_sp<SkMaskFilter> SkMaskFilter::MakeBlur(SkBlurStyle style, SkScalar sigma, bool respectCTM) {
    // A sigma of zero means no blur, and it is answered with null just like a negative or
    // non-finite one.
    if (!(sigma > 0) || !std::isfinite(sigma)) return nullptr;
    return sk_sp<SkMaskFilter>(new SkMaskFilter(style, sigma, respectCTM));
}

// Radius 10 gives a sigma of about 6.27, and ConvertSigmaToRadius turns that back into 10. Sigmas
// up to 0.5 convert to radius 0, as no positive radius leads to them.
SkScalar SkBlurMask::ConvertRadiusToSigma(SkScalar radius) { return radius > 0 ? 0.57735f * radius + 0.5f : 0.0f; }
SkScalar SkBlurMask::ConvertSigmaToRadius(SkScalar sigma) { return sigma > 0.5f ? (sigma - 0.5f) / 0.57735f : 0.0f; }

// Zero sigmas are accepted and mean a shadow without blur. A non-null input filter is refused with
// null, so these filters cannot be chained, and the crop argument is ignored.
sk_sp<SkImageFilter> SkImageFilters::DropShadow(SkScalar dx, SkScalar dy, SkScalar sx, SkScalar sy, SkColor color,
                                                sk_sp<SkImageFilter> input, const CropRect&) {
    if (!(sx >= 0) || !(sy >= 0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx) ||
        !std::isfinite(dy) || input)
        return nullptr;
    auto f = sk_sp<SkImageFilter>(new SkImageFilter);
    f->fKind = SkImageFilter::Kind::kDropShadow;
    f->fDx = dx; f->fDy = dy; f->fSigmaX = sx; f->fSigmaY = sy;
    f->fColor = SkColor4f::FromColor(color);
    return f;
}

sk_sp<SkImageFilter> SkImageFilters::DropShadowOnly(SkScalar dx, SkScalar dy, SkScalar sx, SkScalar sy, SkColor color,
                                                    sk_sp<SkImageFilter> input, const CropRect& crop) {
    // Shares the checks and setup of DropShadow, then changes the kind while this function holds
    // the only reference. A null result is passed on.
    auto f = DropShadow(dx, dy, sx, sy, color, std::move(input), crop);
    if (f) f->fKind = SkImageFilter::Kind::kDropShadowOnly;
    return f;
}

sk_sp<SkImageFilter> SkImageFilters::Blur(SkScalar sx, SkScalar sy, sk_sp<SkImageFilter> input, const CropRect&) {
    // Follows the DropShadow rules: zero sigmas pass, unlike in MakeBlur, while negative or
    // non-finite values and any input filter give null.
    if (!(sx >= 0) || !(sy >= 0) || !std::isfinite(sx) || !std::isfinite(sy) || input) return nullptr;
    auto f = sk_sp<SkImageFilter>(new SkImageFilter);
    f->fKind = SkImageFilter::Kind::kBlur;
    f->fSigmaX = sx; f->fSigmaY = sy;
    return f;
}
