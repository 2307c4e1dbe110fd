// Drawing into OpenGL textures through a real GL context (run under Xvfb with Mesa).

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/skia/GrDirectContext.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

namespace {

// An off-screen GLX context made current for the duration of a test.
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        fDisplay = XOpenDisplay(nullptr);
        if (!fDisplay) GTEST_SKIP() << "no X display (run under xvfb-run)";
        const int attrs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                             GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(fDisplay, DefaultScreen(fDisplay), attrs, &n);
        ASSERT_TRUE(configs && n > 0);
        const int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        fPbuffer = glXCreatePbuffer(fDisplay, configs[0], pb);
        fContext = glXCreateNewContext(fDisplay, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        ASSERT_TRUE(fContext);
        // Without a current context there is no GPU context to make.
        EXPECT_FALSE(GrDirectContext::MakeGL());
        ASSERT_TRUE(glXMakeContextCurrent(fDisplay, fPbuffer, fPbuffer, fContext));
    }
    void TearDown() override {
        if (!fDisplay) return;
        glXMakeContextCurrent(fDisplay, None, None, nullptr);
        if (fContext) glXDestroyContext(fDisplay, fContext);
        if (fPbuffer) glXDestroyPbuffer(fDisplay, fPbuffer);
        XCloseDisplay(fDisplay);
    }

    // Reads a texture back as the bytes it holds (R, G, B, A channels of the texture).
    static std::vector<uint8_t> readTexture(GLuint tex, int w, int h) {
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
    // The quad shader samples .bgra: texture channel 2 is red, 1 green, 0 blue, 3 alpha.
    static SkColor swizzled(const std::vector<uint8_t>& px, int w, int x, int y) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return SkColorSetARGB(p[3], p[2], p[1], p[0]);
    }

    static void drawScene(SkCanvas* c, int w, int h) {
        c->clear(SK_ColorTRANSPARENT);
        SkPaint red;
        red.setColor(SK_ColorRED);
        c->drawRect(SkRect::MakeWH(w / 2.0f, h / 2.0f), red);  // top-left quarter
        SkPaint blue;
        blue.setColor(0x800000FF);  // half-transparent: premultiplied in the texture
        c->drawRect(SkRect::MakeLTRB(w / 2.0f, h / 2.0f, float(w), float(h)), blue);
    }

    Display* fDisplay = nullptr;
    GLXPbuffer fPbuffer = 0;
    GLXContext fContext = nullptr;
};

TEST_F(GLContextTest, BackendTextureReceivesPixelsOnFlush) {
    auto context = GrDirectContext::MakeGL();
    ASSERT_TRUE(context);
    context->setResourceCacheLimit(64 << 20);
    EXPECT_EQ(context->getResourceCacheLimit(), size_t(64) << 20);
    const int w = 64, h = 32;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GrGLTextureInfo info{GL_TEXTURE_2D, tex, GL_RGBA8};
    GrBackendTexture backend(w, h, GrMipmapped::kNo, info);
    auto surface = SkSurface::MakeFromBackendTexture(context.get(), backend, kTopLeft_GrSurfaceOrigin, 0,
                                                     kRGBA_8888_SkColorType, nullptr, nullptr);
    ASSERT_TRUE(surface);
    SkCanvas* canvas = surface->getCanvas();
    EXPECT_EQ(canvas->recordingContext(), context.get());
    drawScene(canvas, w, h);
    canvas->flush();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto px = readTexture(tex, w, h);
    EXPECT_EQ(swizzled(px, w, 3, 3), SK_ColorRED);
    EXPECT_EQ(swizzled(px, w, w - 3, h - 3), 0x80000080u);  // premultiplied: blue 0x80 at alpha 0x80
    EXPECT_EQ(swizzled(px, w, w - 3, 3), 0u);
    // Drawing again and flushing through the context updates the texture.
    canvas->clear(SK_ColorGREEN);
    context->flushAndSubmit();
    px = readTexture(tex, w, h);
    EXPECT_EQ(swizzled(px, w, 3, 3), SK_ColorGREEN);
    surface.reset();
    glDeleteTextures(1, &tex);
}

TEST_F(GLContextTest, RenderTargetWithBottomLeftOriginFlipsRows) {
    auto context = GrDirectContext::MakeGL();
    ASSERT_TRUE(context);
    const int w = 32, h = 16;
    auto surface = SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo,
                                               SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               4, kBottomLeft_GrSurfaceOrigin, nullptr);
    ASSERT_TRUE(surface);
    drawScene(surface->getCanvas(), w, h);
    GrBackendTexture backend = surface->getBackendTexture(SkSurface::BackendHandleAccess::kFlushRead);
    GrGLTextureInfo info;
    ASSERT_TRUE(backend.getGLTextureInfo(&info));
    ASSERT_NE(info.fID, 0u);
    auto px = readTexture(info.fID, w, h);
    // Texture row 0 is the image's bottom row.
    EXPECT_EQ(swizzled(px, w, 2, h - 3), SK_ColorRED);
    EXPECT_EQ(swizzled(px, w, w - 3, 2), 0x80000080u);
    EXPECT_EQ(swizzled(px, w, 2, 2), 0u);
}

}  // namespace
