// The canvas on the cairo raster engine: state stack, layers, clips and draw calls.

#include "platform/skia/SkCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/skia/SkImageFilter.h"
#include "platform/skia/SkInternal.h"
#include "platform/skia/SkMaskFilter.h"
#include "platform/skia/SkPathEffect.h"
#include "platform/skia/SkShader.h"
#include "platform/skia/SkSurface.h"

namespace {

// cairo takes the matrix column by column, so skewY comes before skewX. The perspective terms have
// no place in it and are dropped.
cairo_matrix_t toCairo(const SkMatrix& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(),
                      m.getTranslateY());
    return c;
}

// kModulate and kMultiply share one cairo operator, and a value outside the list falls back to
// source-over.
cairo_operator_t toCairo(SkBlendMode mode) {
    switch (mode) {
        case SkBlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
        case SkBlendMode::kSrc: return CAIRO_OPERATOR_SOURCE;
        case SkBlendMode::kDst: return CAIRO_OPERATOR_DEST;
        case SkBlendMode::kSrcOver: return CAIRO_OPERATOR_OVER;
        case SkBlendMode::kDstOver: return CAIRO_OPERATOR_DEST_OVER;
        case SkBlendMode::kSrcIn: return CAIRO_OPERATOR_IN;
        case SkBlendMode::kDstIn: return CAIRO_OPERATOR_DEST_IN;
        case SkBlendMode::kSrcOut: return CAIRO_OPERATOR_OUT;
        case SkBlendMode::kDstOut: return CAIRO_OPERATOR_DEST_OUT;
        case SkBlendMode::kSrcATop: return CAIRO_OPERATOR_ATOP;
        case SkBlendMode::kDstATop: return CAIRO_OPERATOR_DEST_ATOP;
        case SkBlendMode::kXor: return CAIRO_OPERATOR_XOR;
        case SkBlendMode::kPlus: return CAIRO_OPERATOR_ADD;
        case SkBlendMode::kModulate: return CAIRO_OPERATOR_MULTIPLY;
        case SkBlendMode::kScreen: return CAIRO_OPERATOR_SCREEN;
        case SkBlendMode::kOverlay: return CAIRO_OPERATOR_OVERLAY;
        case SkBlendMode::kDarken: return CAIRO_OPERATOR_DARKEN;
        case SkBlendMode::kLighten: return CAIRO_OPERATOR_LIGHTEN;
        case SkBlendMode::kColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
        case SkBlendMode::kColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
        case SkBlendMode::kHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
        case SkBlendMode::kSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
        case SkBlendMode::kDifference: return CAIRO_OPERATOR_DIFFERENCE;
        case SkBlendMode::kExclusion: return CAIRO_OPERATOR_EXCLUSION;
        case SkBlendMode::kMultiply: return CAIRO_OPERATOR_MULTIPLY;
        case SkBlendMode::kHue: return CAIRO_OPERATOR_HSL_HUE;
        case SkBlendMode::kSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
        case SkBlendMode::kColor: return CAIRO_OPERATOR_HSL_COLOR;
        case SkBlendMode::kLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    return CAIRO_OPERATOR_OVER;
}

// Scale that a transform applies to lengths (the geometric mean of its axes).
float radiusScale(const SkMatrix& m) {
    // A scale of 2 by 8 has determinant 16 and gives 4. A singular or non-finite matrix gives 1,
    // so that sigmas remain usable.
    float det = m.getScaleX() * m.getScaleY() - m.getSkewX() * m.getSkewY();
    float s = std::sqrt(std::fabs(det));
    return s > 0 && std::isfinite(s) ? s : 1.0f;
}

// Device rectangle of the current clip.
SkIRect clipDeviceBounds(cairo_t* cr) {
    // cairo reports clip extents in user space, so the matrix is set to identity for the query and
    // put back afterwards. Rounding goes outwards to keep partly covered pixels.
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &saved);
    return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
}

// Frees the surface on every way out of the drawing functions, early returns included.
struct ImageBuffer {
    cairo_surface_t* surface = nullptr;
    ~ImageBuffer() { if (surface) cairo_surface_destroy(surface); }
};

}  // namespace

// The first state is the base and restore() never pops it, so fStack.back() is valid for the
// canvas's whole life.
SkCanvas::SkCanvas(SkSurface* surface, cairo_surface_t* target) : fSurface(surface), fTarget(target) {
    fCr = cairo_create(target);
    fStack.emplace_back();
}

// Unwinds open saves first, so layers that are still open are composited onto the target before
// the context goes.
SkCanvas::~SkCanvas() {
    restoreToCount(1);
    cairo_destroy(fCr);
}

SkISize SkCanvas::getBaseLayerSize() const {
    return {cairo_image_surface_get_width(fTarget), cairo_image_surface_get_height(fTarget)};
}

SkImageInfo SkCanvas::imageInfo() const { return fSurface ? fSurface->imageInfo() : SkImageInfo(); }

GrRecordingContext* SkCanvas::recordingContext() const { return fSurface ? fSurface->recordingContext() : nullptr; }

void SkCanvas::flush() {
    // cairo may hold back drawing; it has to reach the pixel memory before the surface uploads it.
    cairo_surface_flush(fTarget);
    if (fSurface) fSurface->flush();
}

void SkCanvas::markDirty() {
    if (fSurface) fSurface->fDirty = true;
}

// Transforms live in fStack and reach cairo only here, so drawing and clipping code must call this
// before it relies on cairo's matrix.
void SkCanvas::applyMatrix() const {
    cairo_matrix_t m = toCairo(fStack.back().matrix);
    // The inversion serves as a test: cairo_set_matrix with a singular matrix would put the
    // context into an error state that never clears. It overwrites m, which is why m is built
    // again below.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
        // A singular transform draws nothing; keep cairo in a valid state.
        cairo_identity_matrix(fCr);
        return;
    }
    m = toCairo(fStack.back().matrix);
    cairo_set_matrix(fCr, &m);
}

// ---- state ----

int SkCanvas::save() {
    int count = getSaveCount();
    cairo_save(fCr);
    State st;
    st.matrix = fStack.back().matrix;
    fStack.push_back(std::move(st));
    return count;
}

// Redirects drawing into an offscreen group until the matching restore, when popLayer composites
// it with the paint. The group starts with a copy of the current matrix.
int SkCanvas::saveLayer(const SkRect* bounds, const SkPaint* paint) {
    int count = getSaveCount();
    cairo_save(fCr);
    // The clip is set after cairo_save, so it ends with the layer, and before the group is pushed,
    // so cairo can size the group to it.
    if (bounds) {
        applyMatrix();
        cairo_new_path(fCr);
        SkPath p = SkPath::Rect(*bounds);
        appendPath(fCr, p, fStack.back().matrix);
        cairo_clip(fCr);
    }
    cairo_push_group_with_content(fCr, CAIRO_CONTENT_COLOR_ALPHA);
    State st;
    st.matrix = fStack.back().matrix;
    st.isLayer = true;
    // The paint is copied because the caller's may be gone by the time of restore. A null paint is
    // replaced by a default one, so popLayer can always read it.
    st.layerPaint = std::make_unique<SkPaint>(paint ? *paint : SkPaint());
    fStack.push_back(std::move(st));
    return count;
}

int SkCanvas::saveLayerAlpha(const SkRect* bounds, unsigned alpha) {
    SkPaint p;
    p.setAlpha(alpha);
    return saveLayer(bounds, &p);
}

int SkCanvas::saveLayerAlphaf(const SkRect* bounds, float alpha) {
    SkPaint p;
    p.setAlphaf(alpha);
    return saveLayer(bounds, &p);
}

// The order matters. The state is popped first, so that popLayer finds the matrix in force at
// saveLayer on top of the stack. The group is composited before cairo_restore, while the bounds
// clip still holds.
void SkCanvas::restore() {
    if (fStack.size() <= 1) return;  // unbalanced restores are ignored
    State st = std::move(fStack.back());
    fStack.pop_back();
    if (st.isLayer) popLayer(st);
    cairo_restore(fCr);
}

void SkCanvas::restoreToCount(int saveCount) {
    // Count 1 is the base state; a smaller request would keep the loop running, since restore()
    // does not go below it.
    if (saveCount < 1) saveCount = 1;
    while (getSaveCount() > saveCount) restore();
}

// Ends the group and draws it on what lies beneath. Without a filter it is painted directly; with
// one, a new image is built in device pixels and painted instead.
void SkCanvas::popLayer(State& st) {
    // The pattern belongs to this function, and each way out has to destroy it.
    cairo_pattern_t* group = cairo_pop_group(fCr);
    const SkPaint& lp = *st.layerPaint;
    const SkImageFilter* filter = lp.getImageFilter();
    markDirty();
    if (!filter) {
        cairo_set_source(fCr, group);
        cairo_set_operator(fCr, toCairo(lp.getBlendMode()));
        cairo_paint_with_alpha(fCr, lp.getAlphaf());
        cairo_pattern_destroy(group);
        // Every draw leaves the operator at OVER, so one draw's blend mode does not leak into the
        // next.
        cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
        return;
    }
    // gs is borrowed from the group, so the group must live until the last use of gs further down.
    cairo_surface_t* gs = nullptr;
    if (cairo_pattern_get_surface(group, &gs) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(gs) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_pattern_destroy(group);
        return;
    }
    cairo_surface_flush(gs);
    double ox = 0, oy = 0;
    // The group's offset is minus its origin on the device: an offset of -40 means that its first
    // column lies at x = 40.
    cairo_surface_get_device_offset(gs, &ox, &oy);
    const int gw = cairo_image_surface_get_width(gs), gh = cairo_image_surface_get_height(gs);
    const int gstride = cairo_image_surface_get_stride(gs);
    const uint8_t* gdata = cairo_image_surface_get_data(gs);
    const int gx = int(std::lround(-ox)), gy = int(std::lround(-oy));  // device position of the group

    // Offsets and sigmas follow the transform of the layer.
    const SkMatrix& m = fStack.back().matrix;
    // Only the linear part applies, so translation does not move the shadow: under a scale of 2,
    // dx = 3 becomes 6 pixels.
    SkVector d = m.mapVector(filter->dx(), filter->dy());
    float scale = radiusScale(m);
    float sx = filter->sigmaX() * scale, sy = filter->sigmaY() * scale;
    // Three sigmas hold nearly all of a Gaussian, and one pixel covers rounding: sigma 2 gives 6 +
    // 1 = 7.
    int pad = int(std::ceil(3 * std::max(sx, sy))) + 1;
    int ddx = int(std::lround(d.fX)), ddy = int(std::lround(d.fY));
    // Output covers the group and its offset, blurred shadow.
    int x0 = std::min(gx, gx + ddx - pad), y0 = std::min(gy, gy + ddy - pad);
    // With gx = 10, gw = 100, an offset of 5 and pad 7, x runs from min(10, 8) = 8 to max(110,
    // 122) = 122, so both the group and its shadow fit.
    int x1 = std::max(gx + gw, gx + gw + ddx + pad), y1 = std::max(gy + gh, gy + gh + ddy + pad);
    // A plain blur is not offset, so its output is just the group grown by pad on all sides.
    if (filter->kind() == SkImageFilter::Kind::kBlur) { x0 = gx - pad; y0 = gy - pad; x1 = gx + gw + pad; y1 = gy + gh + pad; }
    int ow = x1 - x0, oh = y1 - y0;
    ImageBuffer out;
    out.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ow, oh);
    if (cairo_surface_status(out.surface) != CAIRO_STATUS_SUCCESS) { cairo_pattern_destroy(group); return; }
    uint8_t* odata = cairo_image_surface_get_data(out.surface);
    const int ostride = cairo_image_surface_get_stride(out.surface);

    if (filter->kind() == SkImageFilter::Kind::kBlur) {
        // Blur every premultiplied channel.
        std::vector<uint8_t> ch(size_t(ow) * size_t(oh));
        for (int c = 0; c < 4; ++c) {
            // The buffer is reused for each channel and holds the previous channel's blurred
            // result, so the margin has to be cleared again.
            std::fill(ch.begin(), ch.end(), 0);
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) ch[size_t(y + gy - y0) * ow + size_t(x + gx - x0)] = gdata[size_t(y) * gstride + size_t(x) * 4 + c];
            skinternal::blurAlpha8(ch.data(), ow, oh, ow, sx, sy);
            for (int y = 0; y < oh; ++y)
                for (int x = 0; x < ow; ++x) odata[size_t(y) * ostride + size_t(x) * 4 + c] = ch[size_t(y) * ow + x];
        }
        // Keep colour channels within alpha after independent rounding.
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                // Premultiplied colour may not exceed alpha. If rounding gives blue 101 under
                // alpha 100, blue becomes 100.
                uint8_t* p = odata + size_t(y) * ostride + size_t(x) * 4;
                for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
            }
        // cairo must be told of pixels written behind its back, or it may go on using older
        // content.
        cairo_surface_mark_dirty(out.surface);
    } else {
        // Shadow: the group's alpha, offset and blurred, tinted with the shadow colour.
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ow, oh);
        uint8_t* mdata = cairo_image_surface_get_data(mask);
        const int mstride = cairo_image_surface_get_stride(mask);
        cairo_surface_flush(mask);
        // Clears by stride rather than by width, because cairo pads the rows of an A8 surface.
        std::memset(mdata, 0, size_t(mstride) * size_t(oh));
        // Byte 3 of a pixel is its alpha. The indices stay inside the mask because the output
        // rectangle was made to contain the shifted group and its padding.
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x)
                mdata[size_t(y + gy + ddy - y0) * mstride + size_t(x + gx + ddx - x0)] =
                    gdata[size_t(y) * gstride + size_t(x) * 4 + 3];
        skinternal::blurAlpha8(mdata, ow, oh, mstride, sx, sy);
        cairo_surface_mark_dirty(mask);
        cairo_t* oc = cairo_create(out.surface);
        SkColor4f c = filter->color();
        // Painting one colour through the blurred alpha gives the tint; the colour's own alpha
        // scales the shadow's strength.
        cairo_set_source_rgba(oc, c.fR, c.fG, c.fB, c.fA);
        cairo_mask_surface(oc, mask, 0, 0);
        // Only this kind draws the original over the shadow; the remaining kind leaves the shadow
        // by itself.
        if (filter->kind() == SkImageFilter::Kind::kDropShadow) {
            // cairo applies the group's own device offset to a source surface, so ox and oy are
            // added to cancel it. With gx = 40, ox = -40 and x0 = 33 the argument is -33, and the
            // first column lands at 7, which is gx - x0.
            cairo_set_source_surface(oc, gs, gx - x0 + ox, gy - y0 + oy);
            cairo_paint(oc);
        }
        cairo_destroy(oc);
        cairo_surface_destroy(mask);
    }
    cairo_pattern_destroy(group);
    // The result is already in device pixels, so it is placed untransformed. The cairo_restore in
    // restore() brings the former matrix back.
    cairo_identity_matrix(fCr);
    cairo_set_source_surface(fCr, out.surface, x0, y0);
    cairo_set_operator(fCr, toCairo(lp.getBlendMode()));
    cairo_paint_with_alpha(fCr, lp.getAlphaf());
    cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
}

// ---- transforms ----

void SkCanvas::translate(SkScalar dx, SkScalar dy) { fStack.back().matrix.preTranslate(dx, dy); }
// Like the other transforms, this changes only the matrix on the stack. The new scale acts on
// points before the existing matrix does, so later shapes are scaled about the current origin.
void SkCanvas::scale(SkScalar sx, SkScalar sy) { fStack.back().matrix.preScale(sx, sy); }
void SkCanvas::rotate(SkScalar degrees) { fStack.back().matrix.preRotate(degrees); }
void SkCanvas::rotate(SkScalar degrees, SkScalar px, SkScalar py) {
    SkMatrix m;
    m.setRotate(degrees, px, py);
    concat(m);
}
void SkCanvas::skew(SkScalar sx, SkScalar sy) {
    // The values go in row by row, so x becomes x + sx * y and y becomes sy * x + y.
    concat(SkMatrix::MakeAll(1, sx, 0, sy, 1, 0, 0, 0, 1));
}
void SkCanvas::concat(const SkMatrix& matrix) { fStack.back().matrix.preConcat(matrix); }
// Replaces the whole matrix, including what was inherited from earlier saves; the matching restore
// brings the former one back.
void SkCanvas::setMatrix(const SkMatrix& matrix) { fStack.back().matrix = matrix; }

// ---- clips ----

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias) {
    clipPath(SkPath::Rect(rect.makeSorted()), op, doAntiAlias);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool doAntiAlias) {
    clipPath(SkPath::RRect(rrect), op, doAntiAlias);
}

// All clip calls end here. cairo can only intersect clips, so cutting a shape out is done by
// intersecting with everything around it.
void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias) {
    cairo_set_antialias(fCr, doAntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(fCr);
    bool inverse = path.isInverseFillType();
    // An inverse path combined with a difference cancels out: removing the outside of a shape is
    // the same as keeping its inside.
    bool difference = (op == SkClipOp::kDifference) != inverse;
    if (difference) {
        // Even-odd over the current clip's bounds and the shape leaves everything but the shape.
        SkIRect b = clipDeviceBounds(fCr);
        cairo_identity_matrix(fCr);
        // The rectangle is one pixel larger than the clip on each side, so its own edges do not
        // show. cairo transforms points as they are added, so applyMatrix afterwards leaves the
        // rectangle where it is.
        cairo_rectangle(fCr, b.fLeft - 1, b.fTop - 1, b.width() + 2, b.height() + 2);
        cairo_set_fill_rule(fCr, CAIRO_FILL_RULE_EVEN_ODD);
    } else {
        bool evenOdd = path.getFillType() == SkPathFillType::kEvenOdd ||
                       path.getFillType() == SkPathFillType::kInverseEvenOdd;
        cairo_set_fill_rule(fCr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    }
    applyMatrix();
    appendPath(fCr, path, fStack.back().matrix);
    cairo_clip(fCr);
    // Fill rule and antialiasing go back to the defaults, since cairo would otherwise keep them
    // for later calls.
    cairo_set_fill_rule(fCr, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(fCr, CAIRO_ANTIALIAS_DEFAULT);
}

SkIRect SkCanvas::getDeviceClipBounds() const {
    SkIRect r = clipDeviceBounds(fCr);
    if (r.isEmpty()) return SkIRect::MakeEmpty();
    return r;
}

SkRect SkCanvas::getLocalClipBounds() const {
    SkMatrix inv;
    // A singular matrix has no inverse, so there is no local area to report.
    if (!fStack.back().matrix.invert(&inv)) return SkRect::MakeEmpty();
    SkIRect d = getDeviceClipBounds();
    if (d.isEmpty()) return SkRect::MakeEmpty();
    // The extra device pixel on each side leaves room for antialiased edges. Under rotation the
    // result is the bounding box, which can be larger than the true clip.
    return inv.mapRect(SkRect::Make(d).makeOutset(1, 1));
}

// Compares bounding boxes, so true means surely outside, while false does not promise that
// anything is visible.
bool SkCanvas::quickReject(const SkRect& rect) const {
    SkRect dev = fStack.back().matrix.mapRect(rect);
    return !dev.intersects(SkRect::Make(getDeviceClipBounds()));
}

// ---- drawing ----

void SkCanvas::appendPath(cairo_t* cr, const SkPath& path, const SkMatrix& m) {
    // Conics become quads within a quarter of a device pixel, quads become cubics.
    float tol = 0.25f / std::max(1e-6f, m.getMaxScale());
    SkPath::RawIter it(path);
    SkPoint p[4];
    SkAutoConicToQuads conv;
    // Raises a quadratic to the same curve as a cubic: each control point lies two thirds of the
    // way from an end point to b. With a = 0, b = 3, c = 0 both become 2.
    auto quad = [cr](SkPoint a, SkPoint b, SkPoint c) {
        cairo_curve_to(cr, a.fX + 2.0 / 3 * (b.fX - a.fX), a.fY + 2.0 / 3 * (b.fY - a.fY),
                       c.fX + 2.0 / 3 * (b.fX - c.fX), c.fY + 2.0 / 3 * (b.fY - c.fY), c.fX, c.fY);
    };
    for (SkPath::Verb v; (v = it.next(p)) != SkPath::kDone_Verb;) {
        switch (v) {
            // For the verbs below, p[0] repeats the current point, which cairo already knows, so
            // lines and cubics pass on only the later points.
            case SkPath::kMove_Verb: cairo_move_to(cr, p[0].fX, p[0].fY); break;
            case SkPath::kLine_Verb: cairo_line_to(cr, p[1].fX, p[1].fY); break;
            case SkPath::kQuad_Verb: quad(p[0], p[1], p[2]); break;
            case SkPath::kConic_Verb: {
                // tol is in path units: at a scale of 2 it is 0.125, which is a quarter of a pixel
                // on the device. Without a result, a straight line to the end point keeps the
                // contour connected.
                const SkPoint* q = conv.computeQuads(p, it.conicWeight(), tol);
                if (!q) { cairo_line_to(cr, p[2].fX, p[2].fY); break; }
                // Neighbouring quads share an end point, so n of them use 2n + 1 points.
                for (int i = 0; i < conv.countQuads(); ++i) quad(q[2 * i], q[2 * i + 1], q[2 * i + 2]);
                break;
            }
            case SkPath::kCubic_Verb:
                cairo_curve_to(cr, p[1].fX, p[1].fY, p[2].fX, p[2].fY, p[3].fX, p[3].fY);
                break;
            case SkPath::kClose_Verb: cairo_close_path(cr); break;
            default: break;
        }
    }
}

// Call applyMatrix first. cairo ties a pattern to the matrix in force when the source is set, so
// later matrix changes do not move a gradient.
bool SkCanvas::setSource(const SkPaint& paint) const {
    const SkShader* sh = paint.getShader();
    const float alpha = paint.getAlphaf();
    if (!sh) {
        SkColor4f c = paint.getColor4f();
        cairo_set_source_rgba(fCr, c.fR, c.fG, c.fB, c.fA);
        return true;
    }
    const auto& stops = sh->stops();
    const SkPoint* pts = sh->points();
    if (pts[0] == pts[1]) {
        // Degenerate gradient: clamping shows the last colour.
        SkColor4f c = stops.back().color;
        cairo_set_source_rgba(fCr, c.fR, c.fG, c.fB, c.fA * alpha);
        return true;
    }
    cairo_pattern_t* pat = cairo_pattern_create_linear(pts[0].fX, pts[0].fY, pts[1].fX, pts[1].fY);
    // cairo has no separate alpha for a fill, so the paint's alpha goes into every stop: 0.5 on a
    // stop and 0.5 on the paint give 0.25.
    for (const auto& s : stops)
        cairo_pattern_add_color_stop_rgba(pat, s.pos, s.color.fR, s.color.fG, s.color.fB, s.color.fA * alpha);
    switch (sh->tileMode()) {
        case SkTileMode::kClamp: cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD); break;
        case SkTileMode::kRepeat: cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT); break;
        case SkTileMode::kMirror: cairo_pattern_set_extend(pat, CAIRO_EXTEND_REFLECT); break;
        case SkTileMode::kDecal: cairo_pattern_set_extend(pat, CAIRO_EXTEND_NONE); break;
    }
    // cairo's pattern matrix leads from user space to the pattern, the opposite direction to the
    // local matrix, hence the inverse. A local matrix that cannot be inverted is ignored.
    SkMatrix inv;
    if (!sh->localMatrix().isIdentity() && sh->localMatrix().invert(&inv)) {
        cairo_matrix_t cm = toCairo(inv);
        cairo_pattern_set_matrix(pat, &cm);
    }
    cairo_set_source(fCr, pat);
    // cairo_set_source took its own reference, so this drops only ours.
    cairo_pattern_destroy(pat);
    return true;
}

void SkCanvas::setBlend(SkBlendMode mode) const { cairo_set_operator(fCr, toCairo(mode)); }

void SkCanvas::drawColor(SkColor color, SkBlendMode mode) { drawColor(SkColor4f::FromColor(color), mode); }

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode) {
    SkPaint p(color);
    p.setBlendMode(mode);
    drawPaint(p);
}

// Has no shape of its own; it covers everything inside the current clip.
void SkCanvas::drawPaint(const SkPaint& paint) {
    applyMatrix();
    setSource(paint);
    setBlend(paint.getBlendMode());
    cairo_paint(fCr);
    cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
    markDirty();
}

void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint) { drawPathImpl(path, paint, false); }

// All shape calls arrive here. Without a mask filter the path is drawn straight to the canvas;
// with one, its coverage is drawn into a mask, blurred and used to paint the source.
void SkCanvas::drawPathImpl(const SkPath& srcPath, const SkPaint& paint, bool) {
    const SkMatrix& m = fStack.back().matrix;
    if (!m.isFinite()) return;
    const SkPath* path = &srcPath;
    SkPath effected;
    SkPaint::Style style = paint.getStyle();
    const SkPathEffect* pe = paint.getPathEffect();
    // A path effect changes strokes, and fills only if it says so. If the effect fails, the
    // original path is drawn.
    if (pe && (style == SkPaint::kStroke_Style || pe->appliesToFills())) {
        if (pe->filterPath(&effected, srcPath, std::max(1.0f, m.getMaxScale()))) path = &effected;
    }
    if (path->isEmpty()) return;
    const bool aa = paint.isAntiAlias();
    // A stroke width of 0 means a line one device pixel wide at any scale, not an invisible one.
    const bool hairline = style != SkPaint::kFill_Style && paint.getStrokeWidth() == 0;
    auto setStroke = [&](cairo_t* cr) {
        cairo_set_line_width(cr, hairline ? 1.0 : paint.getStrokeWidth());
        cairo_set_line_cap(cr, paint.getStrokeCap() == SkPaint::kRound_Cap    ? CAIRO_LINE_CAP_ROUND
                                : paint.getStrokeCap() == SkPaint::kSquare_Cap ? CAIRO_LINE_CAP_SQUARE
                                                                               : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, paint.getStrokeJoin() == SkPaint::kRound_Join   ? CAIRO_LINE_JOIN_ROUND
                                 : paint.getStrokeJoin() == SkPaint::kBevel_Join ? CAIRO_LINE_JOIN_BEVEL
                                                                                 : CAIRO_LINE_JOIN_MITER);
        // cairo's limit is kept at 1 or more, since a miter is never shorter than the line is
        // wide.
        cairo_set_miter_limit(cr, std::max(1.0f, paint.getStrokeMiter()));
    };
    auto fillRule = [&](cairo_t* cr) {
        bool evenOdd = path->getFillType() == SkPathFillType::kEvenOdd ||
                       path->getFillType() == SkPathFillType::kInverseEvenOdd;
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    };
    // Renders the geometry with the current source on cr (fill then stroke as the style asks).
    auto render = [&](cairo_t* cr, const cairo_matrix_t& dev) {
        cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        if (style != SkPaint::kStroke_Style) {
            cairo_set_matrix(cr, &dev);
            cairo_new_path(cr);
            appendPath(cr, *path, m);
            fillRule(cr);
            cairo_fill(cr);
        }
        if (style != SkPaint::kFill_Style) {
            // The fill consumed the path and the matrix may differ, so both are set up again for
            // the stroke.
            cairo_set_matrix(cr, &dev);
            cairo_new_path(cr);
            appendPath(cr, *path, m);
            setStroke(cr);
            // cairo measures line width with the matrix in force at cairo_stroke, while the points
            // are already transformed. Switching to identity here makes the width 1 mean one
            // device pixel without moving the path.
            if (hairline) cairo_identity_matrix(cr);
            cairo_stroke(cr);
        }
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    };

    markDirty();
    const SkMaskFilter* mf = paint.getMaskFilter();
    if (!mf) {
        applyMatrix();
        setSource(paint);
        setBlend(paint.getBlendMode());
        cairo_matrix_t dev = toCairo(m);
        render(fCr, dev);
        cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
        return;
    }

    // Blurred draw: render coverage into an 8-bit mask covering the shape plus 3σ, blur it,
    // then paint the source through it.
    float sigma = mf->sigma() * (mf->respectCTM() ? radiusScale(m) : 1.0f);
    float grow = 0;
    // A stroke reaches half its width beyond the path, and a miter corner up to the miter limit
    // times that. Width 4 and limit 4 at scale 1 give 2 * 4 + 1 = 9.
    if (style != SkPaint::kFill_Style) {
        float w = hairline ? 1.0f : paint.getStrokeWidth() * m.getMaxScale();
        grow = w * 0.5f * (paint.getStrokeJoin() == SkPaint::kMiter_Join ? std::max(1.0f, paint.getStrokeMiter()) : 1.0f) + 1;
    }
    int pad = int(std::ceil(3 * sigma)) + 1;
    SkRect devBounds = m.mapRect(path->getBounds()).makeOutset(grow + pad, grow + pad);
    SkIRect clip = getDeviceClipBounds();
    SkIRect area = devBounds.roundOut();
    // A shape just outside the clip can still blur into it, so the clip is grown by pad. Cutting
    // area to this keeps the mask small for a huge path.
    SkIRect clipGrown{clip.fLeft - pad, clip.fTop - pad, clip.fRight + pad, clip.fBottom + pad};
    // intersect also shrinks area to the common part, which sets the size and position of the
    // mask.
    if (clip.isEmpty() || !area.intersect(clipGrown)) return;
    ImageBuffer mask;
    mask.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width(), area.height());
    if (cairo_surface_status(mask.surface) != CAIRO_STATUS_SUCCESS) return;
    {
        cairo_t* mc = cairo_create(mask.surface);
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        // The path's matrix acts first and the shift second, so the corner of area becomes the
        // mask's origin: with area.fLeft = 100, device x 120 falls on mask column 20.
        SkMatrix shifted = SkMatrix::Concat(SkMatrix::Translate(-float(area.fLeft), -float(area.fTop)), m);
        cairo_matrix_t dev = toCairo(shifted);
        // Again a test that overwrites its argument. With a singular matrix the mask stays blank
        // and the draw leaves no mark for source-over.
        if (cairo_matrix_invert(&dev) == CAIRO_STATUS_SUCCESS) {
            dev = toCairo(shifted);
            render(mc, dev);
        }
        cairo_destroy(mc);
    }
    cairo_surface_flush(mask.surface);
    skinternal::blurAlpha8(cairo_image_surface_get_data(mask.surface), area.width(), area.height(),
                           cairo_image_surface_get_stride(mask.surface), sigma, sigma);
    cairo_surface_mark_dirty(mask.surface);
    applyMatrix();
    setSource(paint);
    setBlend(paint.getBlendMode());
    // Only after setSource: a gradient keeps the canvas transform, while the mask is placed in
    // device pixels.
    cairo_identity_matrix(fCr);
    cairo_mask_surface(fCr, mask.surface, area.fLeft, area.fTop);
    cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
}

void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint) { drawPath(SkPath::Rect(rect.makeSorted()), paint); }
void SkCanvas::drawOval(const SkRect& oval, const SkPaint& paint) { drawPath(SkPath::Oval(oval), paint); }
void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint) { drawPath(SkPath::RRect(rrect), paint); }
void SkCanvas::drawRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, const SkPaint& paint) {
    drawRRect(SkRRect::MakeRectXY(rect, rx, ry), paint);
}

// With the even-odd rule the area inside both outlines counts as outside, which leaves the hole.
void SkCanvas::drawDRRect(const SkRRect& outer, const SkRRect& inner, const SkPaint& paint) {
    SkPath p = SkPath::RRect(outer);
    p.addRRect(inner, SkPathDirection::kCCW);
    p.setFillType(SkPathFillType::kEvenOdd);
    drawPath(p, paint);
}

void SkCanvas::drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint) {
    if (radius < 0) radius = 0;
    // There is nothing to fill at radius 0, but a stroked circle of that radius still goes on to
    // drawPath.
    if (radius == 0 && paint.getStyle() == SkPaint::kFill_Style) return;
    drawPath(SkPath::Circle(cx, cy, radius), paint);
}

void SkCanvas::drawArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool useCenter,
                       const SkPaint& paint) {
    if (oval.isEmpty() || sweepAngle == 0) return;
    SkPath p;
    if (useCenter) {
        p.moveTo(oval.center());
        // The false argument lets arcTo join the centre to the start of the arc with a line;
        // close() then draws the other side of the wedge.
        p.arcTo(oval, startAngle, sweepAngle, false);
        p.close();
    } else {
        p.addArc(oval, startAngle, sweepAngle);
    }
    drawPath(p, paint);
}

void SkCanvas::drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint) {
    // The style is changed on a copy, so the caller's paint is left alone.
    SkPaint p(paint);
    p.setStyle(SkPaint::kStroke_Style);  // a line has no inside
    drawPath(SkPath::Line({x0, y0}, {x1, y1}), p);
}

void SkCanvas::drawPoint(SkScalar x, SkScalar y, const SkPaint& paint) {
    const SkPoint pt{x, y};
    drawPoints(kPoints_PointMode, 1, &pt, paint);
}

void SkCanvas::drawPoints(PointMode mode, size_t count, const SkPoint pts[], const SkPaint& paint) {
    if (!pts || count == 0) return;
    SkPaint p(paint);
    p.setStyle(SkPaint::kStroke_Style);
    SkPath path;
    if (mode == kPolygon_PointMode) {
        path.addPoly(pts, int(count), false);
    } else if (mode == kLines_PointMode) {
        // Points are taken in pairs and a last odd one is ignored: 5 points give 2 lines.
        for (size_t i = 0; i + 1 < count; i += 2) { path.moveTo(pts[i]); path.lineTo(pts[i + 1]); }
    } else {
        // Points are squares (or circles with round caps) of the stroke width.
        float r = std::max(paint.getStrokeWidth(), 1.0f) / 2;
        // The shapes already have the stroke's size, so they are filled; stroking them would widen
        // them again. A width below 1 counts as 1, giving r = 0.5 in local units.
        p.setStyle(SkPaint::kFill_Style);
        for (size_t i = 0; i < count; ++i) {
            if (paint.getStrokeCap() == SkPaint::kRound_Cap) path.addCircle(pts[i].fX, pts[i].fY, r);
            else path.addRect(SkRect::MakeLTRB(pts[i].fX - r, pts[i].fY - r, pts[i].fX + r, pts[i].fY + r));
        }
    }
    drawPath(path, p);
}

void SkCanvas::drawSurfacePixels(cairo_surface_t* source, SkScalar x, SkScalar y, const SkSamplingOptions& sampling,
                                 const SkPaint* paint) {
    // A canvas cannot use its own target as the source of a draw, so that case is skipped.
    if (!source || source == fTarget) return;
    cairo_surface_flush(source);
    applyMatrix();
    cairo_set_source_surface(fCr, source, x, y);
    // The filter belongs to the pattern that cairo_set_source_surface has just made, so it must be
    // set after that call and for each draw.
    cairo_pattern_set_filter(cairo_get_source(fCr),
                             sampling.filter == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    setBlend(paint ? paint->getBlendMode() : SkBlendMode::kSrcOver);
    cairo_paint_with_alpha(fCr, paint ? paint->getAlphaf() : 1.0);
    cairo_set_operator(fCr, CAIRO_OPERATOR_OVER);
    markDirty();
}
