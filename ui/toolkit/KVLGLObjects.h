#pragma once
// Small OpenGL objects of the render pass: textures, framebuffer render targets, the per-user
// render context with its target stack and GPU object list, the one-quad renderer, and a scope
// object that saves and restores GL bindings.
//
// Threads: everything here runs on the OpenGL render thread with the context current, except
// the release flag, which any thread may set; flagged objects are deleted by the render
// context at the end of a frame.

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KVLGPUReleasable
{
public:
    virtual ~KVLGPUReleasable() = default;
    // Deletes the GL object; safe to call twice.
    virtual void releaseGPUResources() = 0;

    void flagForRelease() noexcept { releaseFlag.store (true); }
    bool isFlaggedForRelease() const noexcept { return releaseFlag.load(); }

    std::atomic<bool> releaseFlag { false };
};

class KVLTexture : public KVLGPUReleasable
{
public:
    KVLTexture (int width, int height);
    ~KVLTexture() override = default;

    // pixels: width × height pixels of a raster surface (its B, G, R, A memory), top row first;
    // (x, y) becomes the texture's offset.
    void upload (const void* pixels, float x, float y);
    void releaseGPUResources() override;

    GLuint textureId = 0;
    float sourceOffset[2] { 0.0f, 0.0f };
    int32_t width = 0, height = 0;
    float displayWidth = 0.0f, displayHeight = 0.0f;
    float offset[2] { 0.0f, 0.0f };
    bool flipped = false;
    float alpha = 1.0f;
    // The texture's sampling filter as last set (the quad renderer samples a pixel-aligned
    // quad unfiltered, any other linearly).
    mutable GLint filter = juce::gl::GL_LINEAR;
};

class KVLRenderTarget : public KVLGPUReleasable
{
public:
    KVLRenderTarget() = default;
    KVLRenderTarget (GLuint framebuffer, float w, float h, bool owns)
        : framebufferId (framebuffer), ownsFramebuffer (owns), width (w), height (h) {}
    // A target that owns a new framebuffer object of the given size.
    static std::shared_ptr<KVLRenderTarget> makeOffscreen (float width, float height, float x, float y);
    // A target that only describes an existing framebuffer (0: the window).
    static KVLRenderTarget describing (GLuint framebuffer, float width, float height);

    void recreateTexture();
    void releaseGPUResources() override;
    void setOffset (float x, float y);

    GLuint framebufferId = 0;
    bool ownsFramebuffer = true;
    float offset[2] { 0.0f, 0.0f };
    float width = 0.0f, height = 0.0f;
    std::shared_ptr<KVLTexture> texture;
};

// Saves GL bindings and rebinds them when restored (on destruction when armed).
class KVLGLStateSaver
{
public:
    explicit KVLGLStateSaver (bool armedOnScope = true) : armed (armedOnScope) {}
    KVLGLStateSaver (std::initializer_list<GLenum> enums, bool armedOnScope = true);
    ~KVLGLStateSaver();
    KVLGLStateSaver (const KVLGLStateSaver&) = delete;
    KVLGLStateSaver& operator= (const KVLGLStateSaver&) = delete;

    void save (GLenum binding);
    void restore() const;
    void clear() { saved.clear(); }
    bool empty() const { return saved.empty(); }

    bool armed;
    std::map<GLenum, GLint> saved;
};

class Shader
{
public:
    Shader() = default;
    // The location of a uniform, asked of GL once and cached.
    GLint uniformLocation (const std::string& name);

    GLuint programId = 0;
    uint32_t uniformCursor = 0;
    // "Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha", in that order.
    std::array<GLint, 8> locations { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::unordered_map<std::string, GLint> cache;
    // Compiler and linker messages of the last build (empty when it succeeded).
    std::string infoLog;
};

class SingleQuadRender
{
public:
    SingleQuadRender();
    ~SingleQuadRender() = default;

    void drawTexture (const KVLTexture& texture);
    // The uniform values drawTexture would set for this texture (tests and tools).
    std::array<float, 4> locFor (const KVLTexture& texture) const;
    void deleteBuffers();

    GLuint vertexArrayId = 0, vertexBufferId = 0, indexBufferId = 0;
    int32_t viewportWidth = 0, viewportHeight = 0;
    std::shared_ptr<Shader> program;
    float targetOffset[2] { 0.0f, 0.0f };
};

class KVLRenderContext
{
public:
    KVLRenderContext();
    ~KVLRenderContext();

    void pushRenderTarget (KVLRenderTarget* target);
    void popRenderTarget();
    // GL context closing: every registered object is released, flagged or not.
    void releaseGPUResources();
    void registerGPUObject (std::shared_ptr<KVLGPUReleasable> object) { gpuObjects.push_back (std::move (object)); }
    void setScaleA (float s) noexcept { scaleA = s; }
    void setScaleB (float s) noexcept { scaleB = s; }
    size_t stackDepth() const noexcept { return targetStack.size(); }

    std::shared_ptr<SingleQuadRender> quadRenderer;
    std::deque<KVLRenderTarget*> targetStack;
    std::vector<std::shared_ptr<KVLGPUReleasable>> gpuObjects;
    KVLGLStateSaver outerBindings { false };
    float scaleA = 1.0f, scaleB = 1.0f;

private:
    void bindTarget (KVLRenderTarget& target);
};

struct KVLMultisampleGLFunctions
{
    using TexImage2DMultisample = void (*) (unsigned int, int, unsigned int, int, int, unsigned char);
    using BlitFramebuffer = void (*) (int, int, int, int, int, int, int, int, unsigned int, unsigned int);
    TexImage2DMultisample texImage2DMultisample = nullptr;
    BlitFramebuffer blitFramebuffer = nullptr;
};

void loadMultisampleGLFunctions (KVLMultisampleGLFunctions& table);
