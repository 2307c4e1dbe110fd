// Raster surfaces over cairo image surfaces, optionally mirrored into GL textures.

#include "platform/skia/SkSurface.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "platform/skia/GrDirectContext.h"
#include "platform/skia/SkInternal.h"

// Present only on surfaces made with a GPU context. Drawing happens in the cairo pixels and
// flush() copies them to the texture. A texture of 0 means none has been created yet, and
// ownsTexture tells the destructor whether to delete it.
struct SkSurface::GpuLink {
    sk_sp<GrDirectContext> context;
    unsigned texture = 0;
    bool ownsTexture = false;
    bool bottomLeft = false;
    std::vector<uint8_t> staging;
};

namespace {
// Cairo's image surfaces allow at most 32767 pixels a side, and its ARGB32 format holds
// premultiplied or opaque colour, so other sizes and alpha types are refused before any
// allocation.
bool supported(const SkImageInfo& info) {
    return info.width() > 0 && info.height() > 0 &&
           (info.colorType() == kRGBA_8888_SkColorType || info.colorType() == kBGRA_8888_SkColorType) &&
           (info.alphaType() == kPremul_SkAlphaType || info.alphaType() == kOpaque_SkAlphaType) &&
           info.width() <= 32767 && info.height() <= 32767;
}
}  // namespace

// Returns the colour with alpha divided out, or 0 outside the pixmap. Adding a / 2 rounds to
// nearest: red 64 at alpha 128 gives (16320 + 64) / 128 = 128.
SkColor SkPixmap::getColor(int x, int y) const {
    if (!fAddr || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    uint32_t v = *addr32(x, y);  // premultiplied ARGB in a native word
    unsigned a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    // Also keeps the division below from dividing by zero.
    if (a == 0) return 0;
    if (a < 255) {
        r = (r * 255 + a / 2) / a; g = (g * 255 + a / 2) / a; b = (b * 255 + a / 2) / a;
    }
    return SkColorSetARGB(a, r, g, b);
}

SkSurface::SkSurface(const SkImageInfo& info, cairo_surface_t* surface, void* ownedPixels)
    : fInfo(info), fCairo(surface), fOwnedPixels(ownedPixels) {
    fCanvas.reset(new SkCanvas(this, surface));
}

SkSurface::~SkSurface() {
    // The order matters. The canvas goes first because it draws on the cairo surface, the context
    // must forget this raw pointer before the object is gone, and the pixels are freed last
    // because the cairo surface points into them.
    fCanvas.reset();
    if (fGpu) {
        if (fGpu->context) fGpu->context->unregisterSurface(this);
        if (fGpu->ownsTexture && fGpu->texture) skinternal::deleteTexture(fGpu->texture);
    }
    cairo_surface_destroy(fCairo);
    std::free(fOwnedPixels);
}

// Wraps the caller's memory without taking it over, so the pixels must outlive the surface. The
// row length must hold whole four-byte pixels and fit the int that cairo takes.
sk_sp<SkSurface> SkSurface::MakeRasterDirect(const SkImageInfo& info, void* pixels, size_t rowBytes,
                                             const SkSurfaceProps*) {
    if (!supported(info) || !pixels || rowBytes < info.minRowBytes() || rowBytes % 4 != 0 || rowBytes > 0x7fffffff)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                             info.width(), info.height(), int(rowBytes));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, and it may be destroyed like
        // any other.
        cairo_surface_destroy(s);
        return nullptr;
    }
    return sk_sp<SkSurface>(new SkSurface(info, s, nullptr));
}

sk_sp<SkSurface> SkSurface::MakeRaster(const SkImageInfo& info, size_t rowBytes, const SkSurfaceProps* props) {
    if (!supported(info)) return nullptr;
    if (rowBytes == 0) rowBytes = info.minRowBytes();
    if (rowBytes < info.minRowBytes() || rowBytes % 4 != 0) return nullptr;
    // Zeroed memory makes a new surface start out fully transparent.
    void* pixels = std::calloc(rowBytes, size_t(info.height()));
    if (!pixels) return nullptr;
    auto s = MakeRasterDirect(info, pixels, rowBytes, props);
    if (!s) { std::free(pixels); return nullptr; }
    // Ownership passes to the surface only once it exists. Until then the pointer belongs to this
    // function, which is why the failure path above frees it.
    s->fOwnedPixels = pixels;
    return s;
}

// Makes a raster surface tied to a context, with no texture at first; the upload in flush()
// supplies the name. Fails without a live direct context.
sk_sp<SkSurface> SkSurface::MakeRenderTarget(GrRecordingContext* context, SkBudgeted, const SkImageInfo& info,
                                             int, GrSurfaceOrigin origin, const SkSurfaceProps* props, bool) {
    GrDirectContext* direct = context ? context->asDirectContext() : nullptr;
    if (!direct || direct->abandoned()) return nullptr;
    auto s = MakeRaster(info, 0, props);
    if (!s) return nullptr;
    s->fGpu.reset(new GpuLink);
    s->fGpu->context = sk_ref_sp(direct);
    s->fGpu->ownsTexture = true;
    s->fGpu->bottomLeft = origin == kBottomLeft_GrSurfaceOrigin;
    // The context is given a raw pointer, while the surface holds a counted reference to the
    // context, so the context is still there when the destructor unregisters.
    direct->registerSurface(s.get());
    return s;
}

sk_sp<SkSurface> SkSurface::MakeFromBackendTexture(GrRecordingContext* context, const GrBackendTexture& tex,
                                                   GrSurfaceOrigin origin, int, SkColorType colorType,
                                                   sk_sp<SkColorSpace>, const SkSurfaceProps* props) {
    GrDirectContext* direct = context ? context->asDirectContext() : nullptr;
    GrGLTextureInfo gl;
    if (!direct || direct->abandoned() || !tex.getGLTextureInfo(&gl) || gl.fID == 0) return nullptr;
    auto s = MakeRaster(SkImageInfo::Make(tex.width(), tex.height(), colorType, kPremul_SkAlphaType), 0, props);
    if (!s) return nullptr;
    s->fGpu.reset(new GpuLink);
    s->fGpu->context = sk_ref_sp(direct);
    // ownsTexture stays false here, so the texture remains the caller's to delete.
    s->fGpu->texture = gl.fID;
    s->fGpu->bottomLeft = origin == kBottomLeft_GrSurfaceOrigin;
    direct->registerSurface(s.get());
    return s;
}

GrRecordingContext* SkSurface::recordingContext() const { return fGpu ? fGpu->context.get() : nullptr; }

bool SkSurface::peekPixels(SkPixmap* pixmap) const {
    if (!pixmap) return false;
    // Cairo may hold back drawing, so it has to be flushed before the memory is read directly. The
    // pixmap points at the live pixels and is valid only while the surface exists.
    cairo_surface_flush(fCairo);
    *pixmap = SkPixmap(fInfo.makeColorType(kBGRA_8888_SkColorType), cairo_image_surface_get_data(fCairo),
                       size_t(cairo_image_surface_get_stride(fCairo)));
    return true;
}

bool SkSurface::readPixels(const SkImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX, int srcY) {
    if (!dstPixels || dstInfo.isEmpty() || dstRowBytes < dstInfo.minRowBytes()) return false;
    if (dstInfo.colorType() != kRGBA_8888_SkColorType && dstInfo.colorType() != kBGRA_8888_SkColorType) return false;
    SkIRect src = SkIRect::MakeXYWH(srcX, srcY, dstInfo.width(), dstInfo.height());
    // A partial overlap succeeds and leaves the destination pixels outside the surface untouched.
    // With srcX at -2, the copy starts at surface column 0 and writes from byte 8 of the row.
    if (!src.intersect(fInfo.bounds())) return false;
    cairo_surface_flush(fCairo);
    const uint8_t* data = cairo_image_surface_get_data(fCairo);
    const size_t stride = size_t(cairo_image_surface_get_stride(fCairo));
    // Surface words hold ARGB, so the requested colour type just decides whether red or blue is
    // written first. Alpha stays premultiplied.
    const bool swap = dstInfo.colorType() == kRGBA_8888_SkColorType;
    for (int y = src.fTop; y < src.fBottom; ++y) {
        const uint8_t* s = data + size_t(y) * stride + size_t(src.fLeft) * 4;
        uint8_t* d = static_cast<uint8_t*>(dstPixels) + size_t(y - srcY) * dstRowBytes + size_t(src.fLeft - srcX) * 4;
        for (int x = 0; x < src.width(); ++x, s += 4, d += 4) {
            // Memory order of the native word is B, G, R, A on little-endian machines.
            uint32_t v;
            std::memcpy(&v, s, 4);
            uint8_t a = uint8_t(v >> 24), r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
            if (swap) { d[0] = r; d[1] = g; d[2] = b; d[3] = a; }
            else { d[0] = b; d[1] = g; d[2] = r; d[3] = a; }
        }
    }
    return true;
}

void SkSurface::draw(SkCanvas* canvas, SkScalar x, SkScalar y, const SkSamplingOptions& sampling, const SkPaint* paint) {
    if (canvas) canvas->drawSurfacePixels(fCairo, x, y, sampling, paint);
}

void SkSurface::flush() {
    cairo_surface_flush(fCairo);
    // Cairo is flushed in any case; the upload is skipped for plain raster surfaces, unchanged
    // pixels and abandoned contexts.
    if (!fGpu || !fDirty || !fGpu->context || fGpu->context->abandoned()) return;
    // The upload works on a copy of the name, so a failure leaves the link unchanged and the
    // surface dirty, and the next flush() tries again.
    unsigned tex = fGpu->texture;
    if (skinternal::uploadToTexture(cairo_image_surface_get_data(fCairo), width(), height(),
                                    size_t(cairo_image_surface_get_stride(fCairo)), &tex, fGpu->bottomLeft,
                                    fGpu->staging)) {
        fGpu->texture = tex;
        fDirty = false;
    }
}

GrBackendTexture SkSurface::getBackendTexture(BackendHandleAccess) {
    if (!fGpu) return GrBackendTexture();
    // Flushing first brings the texture up to date and lets a render target get its name before
    // fID is read below.
    flush();
    GrGLTextureInfo info;
    info.fTarget = 0x0DE1;  // GL_TEXTURE_2D
    info.fID = fGpu->texture;
    info.fFormat = 0x8058;  // GL_RGBA8
    return GrBackendTexture(width(), height(), GrMipmapped::kNo, info);
}
