#pragma once
// The GPU context: our stand-in keeps raster surfaces and uploads them into OpenGL textures.
// Every call that touches OpenGL must come from the thread whose GL context is current.

#include <cstddef>
#include <mutex>
#include <set>

#include "platform/skia/SkRefCnt.h"
#include "platform/skia/SkSurface.h"

using GrGLenum = unsigned int;
using GrGLuint = unsigned int;

// Colour order on the GPU side. Raster surface memory holds premultiplied B, G, R, A bytes for
// both 8888 colour types (cairo's and juce::Image's layout). Every upload of such memory into a
// GL texture passes this transfer format (GL_BGRA) with the internal format GL_RGBA8, so the
// texture's channels are true R, G, B, A, the same as a texture that GL itself renders into:
// one shader samples both with a plain texture() and no swizzle. This layer's own uploads
// (render targets and backend-texture surfaces on flush) do so; code that uploads surface pixels
// itself (glTexImage2D / glTexSubImage2D) must do the same.
constexpr GrGLenum kSkRasterPixels_GrGLFormat = 0x80E1;  // GL_BGRA

struct GrGLTextureInfo {
    GrGLenum fTarget = 0;  // GL_TEXTURE_2D
    GrGLuint fID = 0;
    GrGLenum fFormat = 0;  // GL_RGBA8
    bool operator==(const GrGLTextureInfo& o) const {
        return fTarget == o.fTarget && fID == o.fID && fFormat == o.fFormat;
    }
};

enum class GrBackendApi : unsigned { kOpenGL, kMock };

class GrBackendTexture {
public:
    GrBackendTexture() = default;
    GrBackendTexture(int width, int height, GrMipmapped mipmapped, const GrGLTextureInfo& glInfo)
        : fWidth(width), fHeight(height), fMipmapped(mipmapped), fInfo(glInfo), fValid(true) {}
    bool isValid() const { return fValid; }
    int width() const { return fWidth; }
    int height() const { return fHeight; }
    GrBackendApi backend() const { return GrBackendApi::kOpenGL; }
    bool getGLTextureInfo(GrGLTextureInfo* info) const {
        if (!fValid) return false;
        *info = fInfo;
        return true;
    }

private:
    int fWidth = 0, fHeight = 0;
    GrMipmapped fMipmapped = GrMipmapped::kNo;
    GrGLTextureInfo fInfo;
    bool fValid = false;
};

// Opaque GL function table; our context calls the GL library directly.
class GrGLInterface : public SkRefCnt {};
sk_sp<const GrGLInterface> GrGLMakeNativeInterface();

constexpr uint32_t kAll_GrBackendState = 0xffffffff;

class GrRecordingContext : public SkRefCnt {
public:
    ~GrRecordingContext() override = default;
    virtual GrDirectContext* asDirectContext() { return nullptr; }
    bool abandoned() const { return fAbandoned; }

protected:
    bool fAbandoned = false;
};

class GrDirectContext final : public GrRecordingContext {
public:
    // Needs a current OpenGL context on the calling thread; null otherwise.
    static sk_sp<GrDirectContext> MakeGL(sk_sp<const GrGLInterface> iface);
    static sk_sp<GrDirectContext> MakeGL();
    ~GrDirectContext() override;

    GrDirectContext* asDirectContext() override { return this; }
    // Our uploads save and restore the GL state they touch, so there is nothing to reset.
    void resetContext(uint32_t state = kAll_GrBackendState) {}
    size_t getResourceCacheLimit() const { return fCacheLimit; }
    void setResourceCacheLimit(size_t bytes) { fCacheLimit = bytes; }
    void getResourceCacheUsage(int* resourceCount, size_t* resourceBytes) const;
    void freeGpuResources() {}
    void purgeUnlockedResources(bool) {}
    // Uploads every surface of this context that changed since its last flush.
    void flush();
    void flushAndSubmit(bool syncCpu = false) { flush(); }
    bool submit(bool syncCpu = false) { return true; }
    void abandonContext() { fAbandoned = true; }
    void releaseResourcesAndAbandonContext() { fAbandoned = true; }

    // Bookkeeping of the surfaces that upload through this context.
    void registerSurface(SkSurface* s);
    void unregisterSurface(SkSurface* s);

private:
    GrDirectContext() = default;
    size_t fCacheLimit = 256 * 1024 * 1024;
    mutable std::mutex fMutex;
    std::set<SkSurface*> fSurfaces;
};
