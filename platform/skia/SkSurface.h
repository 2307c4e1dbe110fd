#pragma once
// Surfaces: raster pixels over caller memory or owned memory, optionally mirrored into a GL
// texture on flush.

#include <memory>

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkImageInfo.h"

class GrRecordingContext;
class GrDirectContext;
class GrBackendTexture;

enum GrSurfaceOrigin : int { kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin };
enum class GrMipmapped : bool { kNo = false, kYes = true };
namespace skgpu {
using Mipmapped = GrMipmapped;
using Budgeted = SkBudgeted;
}  // namespace skgpu

class SkSurfaceProps {
public:
    SkSurfaceProps() = default;
    SkSurfaceProps(uint32_t flags, int /*pixelGeometry*/) : fFlags(flags) {}
    uint32_t flags() const { return fFlags; }

private:
    uint32_t fFlags = 0;
};

// A view of pixel memory.
class SkPixmap {
public:
    SkPixmap() = default;
    SkPixmap(const SkImageInfo& info, const void* addr, size_t rowBytes) : fInfo(info), fAddr(addr), fRowBytes(rowBytes) {}
    const SkImageInfo& info() const { return fInfo; }
    const void* addr() const { return fAddr; }
    size_t rowBytes() const { return fRowBytes; }
    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    // Unpremultiplied ARGB of one pixel (0 outside).
    SkColor getColor(int x, int y) const;
    const uint32_t* addr32(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const char*>(fAddr) + size_t(y) * fRowBytes) + x;
    }

private:
    SkImageInfo fInfo;
    const void* fAddr = nullptr;
    size_t fRowBytes = 0;
};

class SkSurface : public SkRefCnt {
public:
    enum class BackendHandleAccess { kFlushRead, kFlushWrite, kDiscardWrite };

    // Wraps caller memory (kept alive by the caller). Null for an empty size, null pixels, row
    // bytes too small or not a multiple of 4, or a colour type other than RGBA/BGRA 8888.
    static sk_sp<SkSurface> MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             const SkSurfaceProps* props = nullptr);
    static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, size_t rowBytes = 0,
                                       const SkSurfaceProps* props = nullptr);
    static sk_sp<SkSurface> MakeRasterN32Premul(int width, int height, const SkSurfaceProps* props = nullptr) {
        return MakeRaster(SkImageInfo::MakeN32Premul(width, height), 0, props);
    }
    // A raster surface that uploads into a texture of its own on flush. Null without a context.
    static sk_sp<SkSurface> MakeRenderTarget(GrRecordingContext* context, SkBudgeted budgeted,
                                             const SkImageInfo& info, int sampleCount, GrSurfaceOrigin origin,
                                             const SkSurfaceProps* props, bool shouldCreateWithMips = false);
    static sk_sp<SkSurface> MakeRenderTarget(GrRecordingContext* context, SkBudgeted budgeted,
                                             const SkImageInfo& info, int sampleCount = 0,
                                             const SkSurfaceProps* props = nullptr) {
        return MakeRenderTarget(context, budgeted, info, sampleCount, kBottomLeft_GrSurfaceOrigin, props);
    }
    // A raster surface that uploads into the caller's RGBA8 texture on flush.
    static sk_sp<SkSurface> MakeFromBackendTexture(GrRecordingContext* context, const GrBackendTexture& tex,
                                                   GrSurfaceOrigin origin, int sampleCount, SkColorType colorType,
                                                   sk_sp<SkColorSpace> colorSpace, const SkSurfaceProps* props);

    ~SkSurface() override;

    int width() const { return fInfo.width(); }
    int height() const { return fInfo.height(); }
    SkISize dimensions() const { return fInfo.dimensions(); }
    const SkImageInfo& imageInfo() const { return fInfo; }
    SkCanvas* getCanvas() { return fCanvas.get(); }
    GrRecordingContext* recordingContext() const;
    bool peekPixels(SkPixmap* pixmap) const;
    // Copies pixels into dst, converting to dstInfo's colour type (RGBA or BGRA 8888, premultiplied).
    bool readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY);
    // Draws this surface's pixels into canvas with the top-left at (x, y).
    void draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint);
    void draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkPaint* paint = nullptr) {
        draw(canvas, x, y, SkSamplingOptions(), paint);
    }
    // Uploads into the texture when there is one and something was drawn since the last flush.
    void flush();
    void flushAndSubmit() { flush(); }
    GrBackendTexture getBackendTexture(BackendHandleAccess access);

    // Raster-engine handle (for the layer's own use).
    cairo_surface_t* cairoSurface() const { return fCairo; }
    void notifyContentWillChange() { fDirty = true; }

private:
    friend class SkCanvas;
    struct GpuLink;
    SkSurface(const SkImageInfo& info, cairo_surface_t* surface, void* ownedPixels);

    SkImageInfo fInfo;
    cairo_surface_t* fCairo;
    void* fOwnedPixels;
    std::unique_ptr<SkCanvas> fCanvas;
    std::unique_ptr<GpuLink> fGpu;
    bool fDirty = true;
};
