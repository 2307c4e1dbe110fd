/*
 * Declares a 2D drawing interface that sits on a cairo context. Transform state lives in a stack
 * of State entries, and the matrix getters read the entry on top, so what a caller gets back
 * depends on the saves and restores made before. Many inline overloads only convert their
 * arguments and forward to one general method, so a change in behaviour belongs in that method.
 * Instances come from SkSurface, a friend that can reach the private constructor.
 */
#pragma once
// The canvas: a save/restore stack of transforms, clips and layers over a raster surface.

#include <memory>
#include <vector>

#include "platform/skia/SkImageInfo.h"
#include "platform/skia/SkMatrix.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkPath.h"

// These repeat cairo's own typedefs, so users of this header need not include cairo.h. The struct
// tags must match cairo's for the two declarations to name one type.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class SkFont;
class SkRRect;
class SkSurface;
class SkTextBlob;
class GrRecordingContext;

enum class SkTextEncoding { kUTF8, kUTF16, kUTF32, kGlyphID };

class SkCanvas {
public:
    struct SaveLayerRec {
        SaveLayerRec() = default;
        // Stores the addresses only, so the rectangle and paint must stay alive until the record
        // has been passed to saveLayer.
        SaveLayerRec(const SkRect* bounds, const SkPaint* paint) : fBounds(bounds), fPaint(paint) {}
        const SkRect* fBounds = nullptr;
        const SkPaint* fPaint = nullptr;
    };
    // Unlike SkTextEncoding this enum is unscoped, so its values are written
    // SkCanvas::kLines_PointMode, and the suffix keeps them from clashing with other names in the
    // class.
    enum PointMode { kPoints_PointMode, kLines_PointMode, kPolygon_PointMode };

    ~SkCanvas();
    // A copy would share fCr and fTarget with the original, and State holds a unique_ptr, which
    // cannot be copied.
    SkCanvas(const SkCanvas&) = delete;
    SkCanvas& operator=(const SkCanvas&) = delete;

    SkISize getBaseLayerSize() const;
    SkImageInfo imageInfo() const;
    SkSurface* getSurface() const { return fSurface; }
    // The GPU context of a surface made for one; null for plain raster surfaces.
    GrRecordingContext* recordingContext() const;
    // Completes drawing; a surface backed by a texture uploads its pixels into the texture.
    void flush();

    int save();
    int saveLayer(const SkRect* bounds, const SkPaint* paint);
    int saveLayer(const SkRect& bounds, const SkPaint* paint) { return saveLayer(&bounds, paint); }
    int saveLayer(const SaveLayerRec& rec) { return saveLayer(rec.fBounds, rec.fPaint); }
    int saveLayerAlpha(const SkRect* bounds, unsigned alpha);
    int saveLayerAlphaf(const SkRect* bounds, float alpha);
    void restore();
    // Counts every entry, including the bottom one, so a stack with a single State reports 1 and
    // not 0.
    int getSaveCount() const { return int(fStack.size()); }
    void restoreToCount(int saveCount);

    void translate(SkScalar dx, SkScalar dy);
    void scale(SkScalar sx, SkScalar sy);
    void rotate(SkScalar degrees);
    void rotate(SkScalar degrees, SkScalar px, SkScalar py);
    void skew(SkScalar sx, SkScalar sy);
    void concat(const SkMatrix& matrix);
    // The stack stores 3x3 matrices, so a 4x4 one is narrowed before use. Whatever asM33 leaves
    // out does not come back through getLocalToDevice, which widens the stored 3x3 again.
    void concat(const SkM44& m) { concat(m.asM33()); }
    void setMatrix(const SkMatrix& matrix);
    void setMatrix(const SkM44& m) { setMatrix(m.asM33()); }
    void resetMatrix() { setMatrix(SkMatrix()); }
    // back() is undefined on an empty vector, so at least one State must remain whenever a matrix
    // getter runs.
    SkM44 getLocalToDevice() const { return SkM44(fStack.back().matrix); }
    SkMatrix getLocalToDeviceAs3x3() const { return fStack.back().matrix; }
    SkMatrix getTotalMatrix() const { return fStack.back().matrix; }

    void clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias);
    void clipRect(const SkRect& rect, SkClipOp op) { clipRect(rect, op, false); }
    // A bool as second argument means anti-aliasing with an intersecting clip. An SkClipOp in the
    // same place selects the overload above, which leaves anti-aliasing off.
    void clipRect(const SkRect& rect, bool doAntiAlias = false) { clipRect(rect, SkClipOp::kIntersect, doAntiAlias); }
    // Integer edges are converted to floats and take the clipRect route, so the rectangle is in
    // the same coordinate space as there.
    void clipIRect(const SkIRect& irect, SkClipOp op = SkClipOp::kIntersect) { clipRect(SkRect::Make(irect), op, false); }
    void clipRRect(const SkRRect& rrect, SkClipOp op, bool doAntiAlias);
    void clipRRect(const SkRRect& rrect, SkClipOp op) { clipRRect(rrect, op, false); }
    void clipRRect(const SkRRect& rrect, bool doAntiAlias = false) { clipRRect(rrect, SkClipOp::kIntersect, doAntiAlias); }
    void clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias);
    void clipPath(const SkPath& path, SkClipOp op) { clipPath(path, op, false); }
    void clipPath(const SkPath& path, bool doAntiAlias = false) { clipPath(path, SkClipOp::kIntersect, doAntiAlias); }
    SkIRect getDeviceClipBounds() const;
    SkRect getLocalClipBounds() const;
    bool isClipEmpty() const { return getDeviceClipBounds().isEmpty(); }
    bool quickReject(const SkRect& rect) const;

    void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawColor(const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
    // kSrc replaces the destination, alpha included, where the default kSrcOver blends. Clearing
    // with 0x00000000 therefore erases, while drawColor with that colour and the default mode
    // leaves pixels as they were.
    void clear(SkColor color) { drawColor(color, SkBlendMode::kSrc); }
    void clear(const SkColor4f& color) { drawColor(color, SkBlendMode::kSrc); }
    void drawPaint(const SkPaint& paint);
    void drawPoints(PointMode mode, size_t count, const SkPoint pts[], const SkPaint& paint);
    void drawPoint(SkScalar x, SkScalar y, const SkPaint& paint);
    void drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint);
    void drawLine(SkPoint p0, SkPoint p1, const SkPaint& paint) { drawLine(p0.fX, p0.fY, p1.fX, p1.fY, paint); }
    void drawRect(const SkRect& rect, const SkPaint& paint);
    void drawIRect(const SkIRect& rect, const SkPaint& paint) { drawRect(SkRect::Make(rect), paint); }
    void drawOval(const SkRect& oval, const SkPaint& paint);
    void drawRRect(const SkRRect& rrect, const SkPaint& paint);
    void drawDRRect(const SkRRect& outer, const SkRRect& inner, const SkPaint& paint);
    void drawRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, const SkPaint& paint);
    void drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint);
    void drawCircle(SkPoint center, SkScalar radius, const SkPaint& paint) {
        drawCircle(center.fX, center.fY, radius, paint);
    }
    void drawArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool useCenter, const SkPaint& paint);
    void drawPath(const SkPath& path, const SkPaint& paint);

    void drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
    // Lends the raw pointer for the call without passing on a reference; an empty sk_sp arrives as
    // a null blob.
    void drawTextBlob(const sk_sp<SkTextBlob>& blob, SkScalar x, SkScalar y, const SkPaint& paint) {
        drawTextBlob(blob.get(), x, y, paint);
    }
    // The length is in bytes, not characters: five UTF-16 units need a byteLength of 10.
    void drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                        const SkFont& font, const SkPaint& paint);
    void drawString(const char str[], SkScalar x, SkScalar y, const SkFont& font, const SkPaint& paint);

    // Draws another raster surface's pixels with its top-left at (x, y).
    void drawSurfacePixels(cairo_surface_t* source, SkScalar x, SkScalar y, const SkSamplingOptions& sampling,
                           const SkPaint* paint);

    // Raster-engine handle (for the layer's own use).
    cairo_t* cairoContext() const { return fCr; }

private:
    friend class SkSurface;
    SkCanvas(SkSurface* surface, cairo_surface_t* target);

    // The entry owns its layerPaint, so it does not depend on the lifetime of the pointer given to
    // saveLayer. That unique_ptr also makes State movable but not copyable, so a new entry has to
    // be built field by field rather than duplicated from the top.
    struct State {
        SkMatrix matrix;
        bool isLayer = false;
        std::unique_ptr<SkPaint> layerPaint;
    };
    // Can be const because constness covers the fCr pointer and not the cairo context behind it;
    // the same holds for setSource and setBlend.
    void applyMatrix() const;
    void drawPathImpl(const SkPath& path, const SkPaint& paint, bool pathIsDevice);
    // Draws a blob through the glyph mask cache; false when the transform or paint needs outlines.
    bool drawGlyphMasks(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
    // Being static, it sees neither fStack nor fCr, so the caller must pass the matrix to use.
    static void appendPath(cairo_t* cr, const SkPath& path, const SkMatrix& m);
    bool setSource(const SkPaint& paint) const;
    void setBlend(SkBlendMode mode) const;
    void markDirty();
    void popLayer(State& st);

    SkSurface* fSurface;
    cairo_t* fCr;
    cairo_surface_t* fTarget;
    // The last element is the current state.
    std::vector<State> fStack;
};
