// Drawing into OpenGL textures through a real GL context (run under Xvfb with Mesa), and the
// colour order on the way to the screen: every texture the editor composites, whether uploaded
// from raster pixels or rendered by GL into a framebuffer, goes through one quad shader that
// samples it with a plain texture() and no swizzle.

#include <gtest/gtest.h>

// Paints known colours through the drawing layer into GL textures and reads the pixels back, to
// pin down channel order, premultiplied alpha and row order. The fixture makes a context current
// before each test body, and every GL object has to be created and released while it is. The first
// two tests read textures directly; the last sends each row of kColourCases through QuadCompositor
// into a FramebufferTarget and reads that framebuffer. A row returns its texture as a Composited
// and stores in keep whatever must live until the draw is done. The macro has to precede the GL
// headers, because it makes glext.h declare the functions called here.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skia/GrDirectContext.h"
#include "support/GLDriverPin.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkSurface.h"

namespace {

// An off-screen GLX core-profile context (3.3, like the editor's) made current for a test.
class GLContextTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT leaves this method at once and the test body does not run, but
    // TearDown still does. That is why each handle stays null until it has been created.
    void SetUp() override {
        fDisplay = XOpenDisplay(nullptr);
        if (!fDisplay) GTEST_SKIP() << "no X display (run under xvfb-run)";
        // GLX attribute lists are name and value pairs ended by None.
        const int attrs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                             GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(fDisplay, DefaultScreen(fDisplay), attrs, &n);
        ASSERT_TRUE(configs && n > 0);
        const int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
        // This small pbuffer exists only so that the context has a drawable to be current on; the
        // tests draw into their own textures and framebuffers.
        fPbuffer = glXCreatePbuffer(fDisplay, configs[0], pb);
        using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        // Creating a context of a chosen version is a GLX extension, so its function is looked up
        // by name at run time and checked before it is called.
        auto createContext = reinterpret_cast<CreateContextAttribs>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        ASSERT_TRUE(createContext);
        const int contextAttrs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                    GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        fContext = createContext(fDisplay, configs[0], nullptr, True, contextAttrs);
        // Xlib allocated the array, so XFree releases it, and only after configs[0] has served
        // both the pbuffer and the context.
        XFree(configs);
        ASSERT_TRUE(fContext);
        // Without a current context there is no GPU context to make.
        EXPECT_FALSE(GrDirectContext::MakeGL());
        ASSERT_TRUE(glXMakeContextCurrent(fDisplay, fPbuffer, fPbuffer, fContext));
    }
    void TearDown() override {
        // No display means that SetUp skipped the test, so there is nothing to release.
        if (!fDisplay) return;
        // The context is released first, because GLX puts off destroying one that is still
        // current. The display goes last, since the calls before it need the connection.
        glXMakeContextCurrent(fDisplay, None, None, nullptr);
        if (fContext) glXDestroyContext(fDisplay, fContext);
        if (fPbuffer) glXDestroyPbuffer(fDisplay, fPbuffer);
        XCloseDisplay(fDisplay);
    }

    // Reads a texture back channel by channel and returns pixel (x, y) of texture row y as ARGB.
    static SkColor texel(GLuint tex, int w, int h, int x, int y) {
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        glBindTexture(GL_TEXTURE_2D, tex);
        // Rows of four-byte pixels are always a multiple of 4 long, so no padding is added and the
        // plain y * w + x index below holds.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
        // The bytes arrive as R, G, B, A while the colour takes alpha first. Nothing is divided by
        // alpha, so the result is still premultiplied.
        return SkColorSetARGB(p[3], p[0], p[1], p[2]);
    }

    // Only two opposite quarters are painted. The other two stay transparent, so flipped rows put
    // an empty quarter where red is expected.
    static void drawScene(SkCanvas* c, int w, int h) {
        c->clear(SK_ColorTRANSPARENT);
        SkPaint red;
        red.setColor(SK_ColorRED);
        c->drawRect(SkRect::MakeWH(w / 2.0f, h / 2.0f), red);  // top-left quarter
        SkPaint blue;
        blue.setColor(0x800000FF);  // half-transparent: premultiplied in the texture
        c->drawRect(SkRect::MakeLTRB(w / 2.0f, h / 2.0f, float(w), float(h)), blue);
    }

    // Null or zero means not created yet; TearDown relies on this to release only what exists.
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
    // Allocates storage without data, so the contents are undefined until the scene's clear
    // reaches the texture.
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
    // The texture is read only after this flush, which is what pushes the recorded drawing into
    // it.
    canvas->flush();
    // GL keeps an error until it is read, so one check here covers all the calls before it.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The texture's channels are R, G, B, A.
    EXPECT_EQ(texel(tex, w, h, 3, 3), SK_ColorRED);
    EXPECT_EQ(texel(tex, w, h, w - 3, h - 3), 0x80000080u);  // premultiplied: blue 0x80 at alpha 0x80
    // The unpainted top-right quarter must read zero, which shows that the clear replaced the
    // undefined storage.
    EXPECT_EQ(texel(tex, w, h, w - 3, 3), 0u);
    // Drawing again and flushing through the context updates the texture.
    canvas->clear(SK_ColorGREEN);
    // Takes the other route to the texture: submitting through the context instead of the canvas.
    context->flushAndSubmit();
    EXPECT_EQ(texel(tex, w, h, 3, 3), SK_ColorGREEN);
    // The surface draws into this texture, so it is dropped before the texture is deleted.
    surface.reset();
    glDeleteTextures(1, &tex);
}

TEST_F(GLContextTest, RenderTargetWithBottomLeftOriginFlipsRows) {
    auto context = GrDirectContext::MakeGL();
    ASSERT_TRUE(context);
    const int w = 32, h = 16;
    // The surface is asked for in BGRA, yet its texture, read back as RGBA, must still show red as
    // red. Here the layer makes the texture itself, so the test does not delete it.
    auto surface = SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo,
                                               SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               4, kBottomLeft_GrSurfaceOrigin, nullptr);
    ASSERT_TRUE(surface);
    drawScene(surface->getCanvas(), w, h);
    // Asking for flush-and-read access submits the pending drawing, so no separate flush is
    // needed.
    GrBackendTexture backend = surface->getBackendTexture(SkSurface::BackendHandleAccess::kFlushRead);
    GrGLTextureInfo info;
    ASSERT_TRUE(backend.getGLTextureInfo(&info));
    ASSERT_NE(info.fID, 0u);
    // Texture row 0 is the image's bottom row.
    EXPECT_EQ(texel(info.fID, w, h, 2, h - 3), SK_ColorRED);
    // Image row y sits in texture row h - 1 - y, so texture row 2 is image row 13, inside the blue
    // quarter.
    EXPECT_EQ(texel(info.fID, w, h, w - 3, 2), 0x80000080u);
    // This is the image's empty bottom-left. Without the flip it would read red.
    EXPECT_EQ(texel(info.fID, w, h, 2, 2), 0u);
}

// The editor's compositor: a textured quad drawn with premultiplied blending into the render
// target on top (a framebuffer object here), sampled with texture() and nothing else.
class QuadCompositor {
public:
    // Needs a current GL context. Shader failures are reported with EXPECT because ASSERT returns
    // from the function, which a constructor does not allow.
    QuadCompositor() {
        // TextureScale.z selects the vertical flip: y + z - 2yz is y for z = 0 and 1 - y for z =
        // 1. The position is worked out in pixels, divided by the viewport size and stretched from
        // 0..1 to the -1..1 of clip space.
        const char* vs =
            "#version 330 core\n"
            "in vec3 position;\n"
            "in vec2 texcoord_in;\n"
            "out vec2 texcoord_from_vshader;\n"
            "uniform vec4 Loc;\n"
            "uniform vec2 ViewportSize;\n"
            "uniform vec2 TextureOffset;\n"
            "uniform vec3 TextureScale;\n"
            "void main() {\n"
            "    vec2 tc = vec2(texcoord_in.x,  texcoord_in.y + TextureScale.z - 2.0 * texcoord_in.y * TextureScale.z);\n"
            "    texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;\n"
            "    vec2 scaledPos = ((Loc.xy + (Loc.zw * position.xy)) / ViewportSize) * 2.0 - 1.0;\n"
            "    gl_Position =  vec4(scaledPos.x, scaledPos.y, position.z, 1.0);\n"
            "}\n";
        // ExtraAlpha scales all four channels, which is the right way to fade a premultiplied
        // colour.
        const char* fs =
            "#version 330 core\n"
            "in vec2 texcoord_from_vshader;\n"
            "out vec4 outColor;\n"
            "uniform sampler2D texSampler;\n"
            "uniform float ExtraAlpha;\n"
            "void main() {\n"
            "    outColor = texture(texSampler, texcoord_from_vshader);\n"
            "    outColor *= ExtraAlpha;\n"
            "}\n";
        fProgram = glCreateProgram();
        for (auto [type, src] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint sh = glCreateShader(type);
            glShaderSource(sh, 1, &src, nullptr);
            glCompileShader(sh);
            GLint ok = 0;
            glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
            char log[512] = {};
            if (!ok) glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            EXPECT_TRUE(ok) << log;
            glAttachShader(fProgram, sh);
            // An attached shader is only marked here; GL frees it when the program goes.
            glDeleteShader(sh);
        }
        glLinkProgram(fProgram);
        GLint linked = 0;
        glGetProgramiv(fProgram, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        // Positions run from y = 0 down to -1, and corner (0, 0) carries texture coordinate (0,
        // 0), so an unflipped texture has its row 0 at the top of the quad.
        const float vertices[] = {0, 0, 0, 1, -1, 0, 0, -1, 0, 1, 0, 0,  // positions
                                  0, 0, 1, 1, 0, 1, 1, 0};             // texture coordinates
        // Two triangles that share the diagonal between vertices 0 and 1.
        const GLuint indices[] = {0, 1, 2, 0, 3, 1};
        glGenVertexArrays(1, &fVao);
        glBindVertexArray(fVao);
        glGenBuffers(1, &fVbo);
        glBindBuffer(GL_ARRAY_BUFFER, fVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        glGenBuffers(1, &fIbo);
        // The vertex array records the index buffer binding, so this has to happen while fVao is
        // bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        // Attribute locations are known only once the program is linked.
        const GLint pos = glGetAttribLocation(fProgram, "position");
        const GLint tc = glGetAttribLocation(fProgram, "texcoord_in");
        glVertexAttribPointer(GLuint(pos), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(GLuint(pos));
        // Texture coordinates start after four positions of three floats: 4 * 3 * 4 = 48 bytes.
        glVertexAttribPointer(GLuint(tc), 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(48));
        glEnableVertexAttribArray(GLuint(tc));
        glBindVertexArray(0);
    }
    ~QuadCompositor() {
        glDeleteBuffers(1, &fVbo);
        glDeleteBuffers(1, &fIbo);
        glDeleteVertexArrays(1, &fVao);
        glDeleteProgram(fProgram);
    }

    // Draws texture (w × h) over the whole w × h viewport of the bound framebuffer, upright;
    // flipped says that the texture's row 0 is the image's bottom row.
    void drawTexture(GLuint texture, int w, int h, bool flipped) {
        glViewport(0, 0, w, h);
        glEnable(GL_BLEND);
        // The source factor is ONE because the colour already contains its alpha. Multiplying
        // again would turn half-transparent red from 128 into 64.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(fProgram);
        // The quad starts at pixel y = h and grows downwards: vertex y = 0 gives h, the top edge,
        // and y = -1 gives h - h = 0, the bottom edge.
        glUniform4f(glGetUniformLocation(fProgram, "Loc"), 0, float(h), float(w), float(h));
        glUniform2f(glGetUniformLocation(fProgram, "ViewportSize"), float(w), float(h));
        glUniform2f(glGetUniformLocation(fProgram, "TextureOffset"), 0, 0);
        glUniform3f(glGetUniformLocation(fProgram, "TextureScale"), 1, 1, flipped ? 1.0f : 0.0f);
        glUniform1f(glGetUniformLocation(fProgram, "ExtraAlpha"), 1.0f);
        // The sampler uniform is never set and so keeps its default of 0, which is this texture
        // unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(fVao);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
    }

private:
    GLuint fProgram = 0, fVao = 0, fVbo = 0, fIbo = 0;
};

// A framebuffer object with an RGBA8 texture that GL renders into (the editor's offscreen
// render target); its texture's row 0 is the bottom row.
struct FramebufferTarget {
    FramebufferTarget(int w, int h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The texture has a single level and GL's default minifying filter expects mipmaps, so
        // without this line it would be incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Recorded for the caller to check, since a constructor cannot use ASSERT.
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Compositing blends over what is already there, so the target must start transparent or
        // leftover contents would show through the half-transparent quarter. The framebuffer stays
        // bound afterwards.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~FramebufferTarget() {
        // Unbinds whichever framebuffer is current, not only this one, so nothing should be drawn
        // after a target is destroyed without binding again.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
    void bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo); }
    GLuint texture = 0, fbo = 0;
    bool complete = false;
};

// Four quarters of distinct colours: a red/blue swap or a vertical flip shows in the result.
constexpr int kW = 40, kH = 24;
// Testing the centre keeps the sample well away from the borders, where filtering could mix two
// colours.
struct Quarter {
    int x, y;       // centre of the quarter, image coordinates (y down)
    SkColor paint;  // colour drawn
    uint8_t r, g, b, a;  // premultiplied channels expected on screen
};
// A red/blue swap combined with a vertical flip would cancel out in the left column, red above
// blue. The right column, green above half-transparent red, still gives it away.
const Quarter kQuarters[] = {
    {kW / 4, kH / 4, SK_ColorRED, 255, 0, 0, 255},
    {3 * kW / 4, kH / 4, SK_ColorGREEN, 0, 255, 0, 255},
    {kW / 4, 3 * kH / 4, SK_ColorBLUE, 0, 0, 255, 255},
    {3 * kW / 4, 3 * kH / 4, 0x80FF0000, 128, 0, 0, 128},
};

void paintQuarters(SkCanvas* c) {
    // The kSrc mode overwrites the pixels. Blending a transparent colour over them would change
    // nothing and leave undefined texture contents in place.
    c->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    for (const Quarter& q : kQuarters) {
        SkPaint p;
        p.setColor(q.paint);
        // The rectangle is rebuilt from the centre: (10, 6) gives x from 0 to 20 and y from 0 to
        // 12.
        c->drawRect(SkRect::MakeXYWH(float(q.x - kW / 4), float(q.y - kH / 4), kW / 2.0f, kH / 2.0f), p);
    }
}

// What one path through the layer hands to the compositor: a texture and whether it is flipped.
struct Composited {
    // Zero is no GL texture; a path that could not make its surface returns it, and the test stops
    // on it.
    GLuint texture = 0;
    bool flipped = false;
};

// The name is printed with each failure, so a broken path can be told from the others.
struct ColourCase {
    const char* name;
    // Paints the quarters through the layer and returns the texture to composite; keep holds
    // whatever must outlive the compositing.
    std::function<Composited(GrDirectContext*, std::vector<std::shared_ptr<void>>& keep)> make;
};

// A texture as the toolkit makes one for a component: GL_RGBA8 storage, no data yet.
GLuint makeComponentTexture(std::vector<std::shared_ptr<void>>& keep) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A shared_ptr runs its custom deleter even for a null pointer, so this entry serves as a
    // guard that deletes the texture when keep is destroyed. The context must still be current
    // then.
    keep.push_back(std::shared_ptr<void>(nullptr, [tex](void*) { glDeleteTextures(1, &tex); }));
    return tex;
}

// A raster surface over caller memory, painted and uploaded the way the component pass does it.
Composited rasterUpload(SkColorType ct, std::vector<std::shared_ptr<void>>& keep) {
    // The surface paints straight into this buffer, so the buffer has to outlive the surface.
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
    keep.push_back(pixels);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(kW, kH, ct, kPremul_SkAlphaType),
                                               pixels->data(), size_t(kW) * 4);
    if (!surface) return {};
    paintQuarters(surface->getCanvas());
    const GLuint tex = makeComponentTexture(keep);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Both colour types are uploaded with the same format constant. The raster bytes must
    // therefore have one order whatever type was asked for, or one of the two raster cases would
    // show red and blue swapped.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, kSkRasterPixels_GrGLFormat, GL_UNSIGNED_BYTE, pixels->data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Raster rows run from the top down, so row 0 is the top of the image and no flip is needed.
    return {tex, false};
}

Composited renderTarget(GrDirectContext* ctx, SkColorType ct, GrSurfaceOrigin origin,
                        std::vector<std::shared_ptr<void>>& keep) {
    auto surface = SkSurface::MakeRenderTarget(ctx, SkBudgeted::kNo, SkImageInfo::Make(kW, kH, ct, kPremul_SkAlphaType),
                                               4, origin, nullptr);
    if (!surface) return {};
    // The copy captured by the deleter is what holds the surface. The deleter body is empty
    // because the stored raw pointer is not owned, and the surface is released together with the
    // deleter.
    keep.push_back(std::shared_ptr<void>(surface.get(), [s = surface](void*) {}));
    paintQuarters(surface->getCanvas());
    GrGLTextureInfo info;
    // Access with kFlushRead submits the quarters before the texture id is handed out.
    if (!surface->getBackendTexture(SkSurface::BackendHandleAccess::kFlushRead).getGLTextureInfo(&info)) return {};
    // Only a bottom-left origin stores the image's bottom row first, so the flip follows from the
    // origin.
    return {info.fID, origin == kBottomLeft_GrSurfaceOrigin};
}

// Each row reaches a texture by a different route, and all are judged by the same quarters. A new
// route needs only a row that returns its texture and flip and keeps their owner alive.
const ColourCase kColourCases[] = {
    {"raster RGBA surface uploaded by the component pass",
     [](GrDirectContext*, auto& keep) { return rasterUpload(kRGBA_8888_SkColorType, keep); }},
    {"raster BGRA surface uploaded by the component pass",
     [](GrDirectContext*, auto& keep) { return rasterUpload(kBGRA_8888_SkColorType, keep); }},
    {"render target, BGRA, bottom-left origin",
     [](GrDirectContext* ctx, auto& keep) {
         return renderTarget(ctx, kBGRA_8888_SkColorType, kBottomLeft_GrSurfaceOrigin, keep);
     }},
    {"render target, RGBA, top-left origin",
     [](GrDirectContext* ctx, auto& keep) {
         return renderTarget(ctx, kRGBA_8888_SkColorType, kTopLeft_GrSurfaceOrigin, keep);
     }},
    {"surface over the caller's texture, flushed",
     [](GrDirectContext* ctx, auto& keep) -> Composited {
         const GLuint tex = makeComponentTexture(keep);
         GrBackendTexture backend(kW, kH, GrMipmapped::kNo, GrGLTextureInfo{GL_TEXTURE_2D, tex, GL_RGBA8});
         auto surface = SkSurface::MakeFromBackendTexture(ctx, backend, kTopLeft_GrSurfaceOrigin, 1,
                                                          kRGBA_8888_SkColorType, nullptr, nullptr);
         if (!surface) return {};
         keep.push_back(std::shared_ptr<void>(surface.get(), [s = surface](void*) {}));
         paintQuarters(surface->getCanvas());
         // This route uses the caller's own texture id and never asks the surface for access, so
         // it has to flush by itself before the texture is sampled.
         surface->getCanvas()->flush();
         return {tex, false};
     }},
    {"component texture composited into a GL render target first",
     [](GrDirectContext*, auto& keep) -> Composited {
         const Composited component = rasterUpload(kRGBA_8888_SkColorType, keep);
         auto target = std::make_shared<FramebufferTarget>(kW, kH);
         // The returned texture belongs to the target, so the target must last until the outer
         // compositing is done.
         keep.push_back(target);
         if (!component.texture || !target->complete) return {};
         target->bind();
         // The temporary compositor is gone after this statement, which is fine because the draw
         // call has already been issued.
         QuadCompositor().drawTexture(component.texture, kW, kH, component.flipped);
         // The first pass turned the image upright for GL, whose row 0 is the bottom, so the
         // second pass must flip it.
         return {target->texture, true};
     }},
};

TEST_F(GLContextTest, EveryTexturePathCompositesInTrueColoursThroughThePlainShader) {
    auto context = GrDirectContext::MakeGL();
    ASSERT_TRUE(context);
    for (const ColourCase& c : kColourCases) {
        SCOPED_TRACE(c.name);
        // Declared first in the loop body and so destroyed last, after the screen target and the
        // compositor that use its texture. All of it goes before the context declared above.
        std::vector<std::shared_ptr<void>> keep;
        const Composited src = c.make(context.get(), keep);
        // A failure here ends the whole test, so the rows after it are not tried.
        ASSERT_NE(src.texture, 0u);
        FramebufferTarget screen(kW, kH);
        ASSERT_TRUE(screen.complete);
        // Binds explicitly instead of relying on the framebuffer that the constructor left bound.
        screen.bind();
        QuadCompositor compositor;
        // Texture and screen have the same size, so each pixel samples the centre of one texel and
        // linear filtering changes nothing. That allows the exact comparison below.
        compositor.drawTexture(src.texture, kW, kH, src.flipped);
        std::vector<uint8_t> shot(size_t(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (const Quarter& q : kQuarters) {
            // Framebuffer row 0 is the bottom of the picture.
            const uint8_t* p = &shot[(size_t(kH - 1 - q.y) * kW + size_t(q.x)) * 4];
            // For the upper quarters y = 6 is read from row 24 - 1 - 6 = 17. The bytes are widened
            // to int so that a failure prints numbers instead of characters.
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{q.r, q.g, q.b, q.a}))
                << "at (" << q.x << ", " << q.y << ") painted " << std::hex << q.paint;
        }
    }
}

}  // namespace
