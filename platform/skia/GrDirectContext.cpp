// The GPU context stand-in: uploads raster surfaces into OpenGL textures.

#include "platform/skia/GrDirectContext.h"

// Must come before gl.h, which declares the functions of later GL versions only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstring>

#include "platform/skia/SkInternal.h"

// The header spells the constant as a number so that it needs no GL header; this ties the two
// together.
static_assert(kSkRasterPixels_GrGLFormat == GL_BGRA, "raster memory is uploaded as B, G, R, A");

sk_sp<const GrGLInterface> GrGLMakeNativeInterface() {
    if (!glGetString(GL_VERSION)) return nullptr;
    return sk_sp<const GrGLInterface>(new GrGLInterface);
}

sk_sp<GrDirectContext> GrDirectContext::MakeGL(sk_sp<const GrGLInterface> iface) {
    // Without a current GL context glGetString returns null.
    if (!glGetString(GL_VERSION)) return nullptr;
    return sk_sp<GrDirectContext>(new GrDirectContext);
}

sk_sp<GrDirectContext> GrDirectContext::MakeGL() { return MakeGL(GrGLMakeNativeInterface()); }

GrDirectContext::~GrDirectContext() = default;

// The set holds plain pointers and owns nothing, so a surface must be unregistered before it is
// destroyed. Registering it twice has no further effect.
void GrDirectContext::registerSurface(SkSurface* s) {
    std::lock_guard<std::mutex> lock(fMutex);
    fSurfaces.insert(s);
}

void GrDirectContext::unregisterSurface(SkSurface* s) {
    std::lock_guard<std::mutex> lock(fMutex);
    fSurfaces.erase(s);
}

// Works on a copy so that the lock is not held during the uploads; a surface that registers or
// unregisters meanwhile would otherwise block on fMutex.
void GrDirectContext::flush() {
    std::set<SkSurface*> surfaces;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        surfaces = fSurfaces;
    }
    for (SkSurface* s : surfaces) s->flush();
}

// Counts 4 bytes per pixel of each registered surface, so 800 x 600 adds 1920000. Either output
// may be null.
void GrDirectContext::getResourceCacheUsage(int* resourceCount, size_t* resourceBytes) const {
    std::lock_guard<std::mutex> lock(fMutex);
    size_t bytes = 0;
    for (SkSurface* s : fSurfaces) bytes += size_t(s->width()) * size_t(s->height()) * 4;
    if (resourceCount) *resourceCount = int(fSurfaces.size());
    if (resourceBytes) *resourceBytes = bytes;
}

namespace skinternal {

// Copies raster pixels into a texture and puts back the GL state it changed. If *texture is 0 a
// texture is created and its name handed to the caller; otherwise it must already have at least
// this width and height, as the update does not resize it.
bool uploadToTexture(const uint8_t* pixels, int width, int height, size_t rowBytes, unsigned* texture, bool bottomLeft,
                     std::vector<uint8_t>& staging) {
    if (!glGetString(GL_VERSION)) return false;  // no current context on this thread
    GLint prevTex = 0, prevAlign = 4, prevRowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &prevAlign);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &prevRowLength);
    bool created = false;
    if (*texture == 0) {
        GLuint t = 0;
        glGenTextures(1, &t);
        if (t == 0) return false;
        *texture = t;
        created = true;
    }
    glBindTexture(GL_TEXTURE_2D, *texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const uint8_t* src = pixels;
    if (bottomLeft) {
        // Texture row 0 is the bottom of the image.
        const size_t tight = size_t(width) * 4;
        // Rows are copied in reverse order without padding: with height 3, source row 0 goes to
        // row 2. The caller's buffer can be used again by the next upload.
        staging.resize(tight * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&staging[size_t(height - 1 - y) * tight], pixels + size_t(y) * rowBytes, tight);
        src = staging.data();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        // GL counts row length in pixels, so 1024 bytes become 256; rowBytes has to be a multiple
        // of 4.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowBytes / 4));
    }
    // Memory holds B, G, R, A; the GL_BGRA transfer format puts them into the texture's R, G, B, A
    // channels, so the texture samples as true RGBA (like one GL renders into) with no swizzle.
    if (created) {
        // Only level 0 is filled. GL's default minifying filter expects mipmaps, and without this
        // the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, kSkRasterPixels_GrGLFormat, GL_UNSIGNED_BYTE, src);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, kSkRasterPixels_GrGLFormat, GL_UNSIGNED_BYTE, src);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, prevAlign);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, prevRowLength);
    glBindTexture(GL_TEXTURE_2D, GLuint(prevTex));
    return glGetError() == GL_NO_ERROR;
}

// Without a current context nothing is deleted, and name 0 is ignored.
void deleteTexture(unsigned texture) {
    if (texture && glGetString(GL_VERSION)) {
        GLuint t = texture;
        glDeleteTextures(1, &t);
    }
}

}  // namespace skinternal
