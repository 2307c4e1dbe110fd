/*
 * Wraps the OpenGL objects used to draw textures as quads into framebuffers. Pixels reach a
 * KVLTexture either by upload or by rendering into a KVLRenderTarget that has it attached.
 * KVLRenderContext keeps a stack of targets; binding one passes its size and offset to
 * SingleQuadRender, which drawTexture needs to place a quad. The outer vertex array and texture
 * bindings are saved at the first push and put back at the last pop, when objects flagged for
 * release are freed as well. The GL work needs a current context, and GPU objects are given back
 * through explicit release calls.
 */
#include "ui/toolkit/KVLGLObjects.h"

#include "platform/skia/GrDirectContext.h"

#include <dlfcn.h>

#include <cmath>
#include <mutex>

using namespace juce::gl;

// ---------------------------------------------------------------------------
// State saver

KVLGLStateSaver::KVLGLStateSaver (std::initializer_list<GLenum> enums, bool armedOnScope) : armed (armedOnScope)
{
    for (auto e : enums)
        save (e);
}

KVLGLStateSaver::~KVLGLStateSaver()
{
    // An unarmed saver leaves the bindings alone until restore is called by hand.
    if (armed)
        restore();
}

// Saving the same binding twice keeps only the later value.
void KVLGLStateSaver::save (GLenum binding)
{
    GLint value = 0;
    glGetIntegerv (binding, &value);
    saved[binding] = value;
}

void KVLGLStateSaver::restore() const
{
    // Ascending enum order (the map's order).
    for (const auto& [binding, value] : saved)
    {
        const auto v = static_cast<GLuint> (value);
        switch (binding)
        {
            case GL_TEXTURE_BINDING_2D: glBindTexture (GL_TEXTURE_2D, v); break;
            // The vertex array has to come back before the element buffer, because the element
            // buffer binding belongs to the bound vertex array. In the other order the restore
            // would change the index buffer of whichever array was still bound.
            case GL_VERTEX_ARRAY_BINDING: glBindVertexArray (v); break;
            case GL_ARRAY_BUFFER_BINDING: glBindBuffer (GL_ARRAY_BUFFER, v); break;
            case GL_ELEMENT_ARRAY_BUFFER_BINDING: glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, v); break;
            case GL_FRAMEBUFFER_BINDING: glBindFramebuffer (GL_FRAMEBUFFER, v); break;
            default: break; // saved, not restored
        }
    }
}

// ---------------------------------------------------------------------------
// Texture

KVLTexture::KVLTexture (int w, int h)
    : width (w), height (h), displayWidth (static_cast<float> (w)), displayHeight (static_cast<float> (h))
{
    KVLGLStateSaver saver { GL_TEXTURE_BINDING_2D };
    glGenTextures (1, &textureId);
    glBindTexture (GL_TEXTURE_2D, textureId);
    // Clamping keeps linear filtering at an edge from blending in texels of the opposite edge.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is ever allocated. GL's default minifying filter expects mipmaps and would
    // leave the texture incomplete, so a filter without them is set here.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Raster surfaces hold B, G, R, A bytes: every upload passes the drawing layer's transfer
    // format, so the texture's channels are true R, G, B, A like those GL renders itself.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, kSkRasterPixels_GrGLFormat, GL_UNSIGNED_BYTE, nullptr);
}

void KVLTexture::upload (const void* pixels, float x, float y)
{
    {
        KVLGLStateSaver saver { GL_TEXTURE_BINDING_2D };
        glBindTexture (GL_TEXTURE_2D, textureId);
        // Replaces the whole image, so pixels must hold width times height texels. With 4 bytes
        // per texel and alignment 4 the rows need no padding: a width of 100 means rows of 400
        // bytes.
        glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, width, height, kSkRasterPixels_GrGLFormat, GL_UNSIGNED_BYTE, pixels);
    }
    offset[0] = x;
    offset[1] = y;
}

void KVLTexture::releaseGPUResources()
{
    if (textureId != 0)
    {
        glDeleteTextures (1, &textureId);
        // Zeroing the id makes a second release do nothing.
        textureId = 0;
    }
}

// ---------------------------------------------------------------------------
// Render target

std::shared_ptr<KVLRenderTarget> KVLRenderTarget::makeOffscreen (float w, float h, float x, float y)
{
    // Creates the framebuffer without any attachment; recreateTexture has to run before it can be
    // rendered into. Marking it as owned lets releaseGPUResources delete it later.
    auto target = std::make_shared<KVLRenderTarget>();
    glGenFramebuffers (1, &target->framebufferId);
    target->ownsFramebuffer = true;
    target->width = w;
    target->height = h;
    target->offset[0] = x;
    target->offset[1] = y;
    return target;
}

KVLRenderTarget KVLRenderTarget::describing (GLuint framebuffer, float w, float h)
{
    return KVLRenderTarget (framebuffer, w, h, false);
}

// The target's offset decides where content lands while rendering, the texture's where the result
// is drawn afterwards. Both must move together, or the picture would shift.
void KVLRenderTarget::setOffset (float x, float y)
{
    offset[0] = x;
    offset[1] = y;
    if (texture != nullptr)
    {
        texture->offset[0] = x;
        texture->offset[1] = y;
    }
}

void KVLRenderTarget::recreateTexture()
{
    // Id 0 is the context's default framebuffer, which accepts no texture attachment.
    if (framebufferId == 0)
        return;
    KVLGLStateSaver saver { GL_FRAMEBUFFER_BINDING };
    if (texture != nullptr)
    {
        // The old image is lost here, and another holder of the old texture is left with id 0.
        texture->releaseGPUResources();
        texture.reset();
    }
    // Fractions are cut off: a width of 100.7 gives 100 texels.
    texture = std::make_shared<KVLTexture> (static_cast<int> (width), static_cast<int> (height));
    texture->offset[0] = offset[0];
    texture->offset[1] = offset[1];
    glBindFramebuffer (GL_FRAMEBUFFER, framebufferId);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->textureId, 0);
    // GL stores its bottom row first, uploaded images their top row first. The flag makes
    // drawTexture turn the image the right way up.
    texture->flipped = true;
}

void KVLRenderTarget::releaseGPUResources()
{
    // A framebuffer that is not owned is left alone, whereas the texture is released in either
    // case.
    if (ownsFramebuffer && framebufferId != 0)
    {
        glDeleteFramebuffers (1, &framebufferId);
        framebufferId = 0;
    }
    if (texture != nullptr)
    {
        texture->releaseGPUResources();
        texture.reset();
    }
}

// ---------------------------------------------------------------------------
// Shader and quad renderer

GLint Shader::uniformLocation (const std::string& name)
{
    // A name the program does not use is cached too, as -1, and GL ignores values set at that
    // location.
    if (auto it = cache.find (name); it != cache.end())
        return it->second;
    const GLint location = glGetUniformLocation (programId, name.c_str());
    cache.emplace (name, location);
    return location;
}

namespace
{
// Loc.xy is the quad's top left corner in pixels from the bottom left of the viewport, Loc.zw its
// size. Dividing by the viewport maps pixels to clip space: x = 50 in a width of 200 becomes 50 /
// 200 * 2 - 1 = -0.5. TextureScale.z of 1 turns the texture's y into 1 - y, and 0 keeps it.
const char* const kVertexSource =
    "#version 330 core\n"
    "in vec3 position;\n"
    "in vec2 texcoord_in;\n"
    "out vec2 texcoord_from_vshader;\n"
    "uniform vec4 Loc;\n"
    "uniform vec2 ViewportSize;\n"
    "uniform vec2 TextureOffset;\n"
    "uniform vec3 TextureScale;\n"
    "void main()\n"
    "{\n"
    "    vec2 tc = vec2(texcoord_in.x,  texcoord_in.y + TextureScale.z - 2.0 * texcoord_in.y * TextureScale.z);\n"
    "    texcoord_from_vshader = (tc + TextureOffset) * TextureScale.xy;\n"
    "    vec2 scaledPos = ((Loc.xy + (Loc.zw * position.xy)) / ViewportSize) * 2.0 - 1.0;\n"
    "    gl_Position =  vec4(scaledPos.x, scaledPos.y, position.z, 1.0);\n"
    "}\n";

// The textures hold premultiplied RGBA as uploaded; colour and alpha are both scaled.
const char* const kFragmentSource =
    "#version 330 core\n"
    "in vec2 texcoord_from_vshader;\n"
    "out vec4 outColor;\n"
    "uniform sampler2D texSampler;\n"
    "uniform float ExtraAlpha;\n"
    "void main()\n"
    "{\n"
    "    outColor = texture(texSampler, texcoord_from_vshader);\n"
    "    outColor *= ExtraAlpha;\n"
    "}\n";

// Returns the shader even if compiling failed. The error text is appended to the log, at most 511
// characters of it, and the caller carries on.
GLuint compileShader (GLenum kind, const char* source, std::string& log)
{
    const GLuint shader = glCreateShader (kind);
    glShaderSource (shader, 1, &source, nullptr);
    glCompileShader (shader);
    GLint ok = 0;
    glGetShaderiv (shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0)
    {
        char buffer[512] = {};
        glGetShaderInfoLog (shader, sizeof (buffer), nullptr, buffer);
        log += buffer;
    }
    return shader;
}

// The order is a contract with drawTexture, which sets its uniforms by position in this list.
const char* const kUniformNames[] = { "Loc", "ViewportSize", "TextureOffset", "TextureScale", "ExtraAlpha" };
} // namespace

SingleQuadRender::SingleQuadRender() : program (std::make_shared<Shader>())
{
    KVLGLStateSaver saver { GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING };

    auto& p = *program;
    const GLuint vs = compileShader (GL_VERTEX_SHADER, kVertexSource, p.infoLog);
    const GLuint fs = compileShader (GL_FRAGMENT_SHADER, kFragmentSource, p.infoLog);
    p.programId = glCreateProgram();
    glAttachShader (p.programId, vs);
    glAttachShader (p.programId, fs);
    glLinkProgram (p.programId);
    GLint linked = 0;
    glGetProgramiv (p.programId, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        char buffer[512] = {};
        glGetProgramInfoLog (p.programId, sizeof (buffer), nullptr, buffer);
        p.infoLog += buffer;
    }
    // GL only marks attached shaders for deletion; they go away together with the program.
    glDeleteShader (vs);
    glDeleteShader (fs);

    for (size_t i = 0; i < std::size (kUniformNames); ++i)
        p.locations[i] = p.uniformLocation (kUniformNames[i]);

    glGenBuffers (1, &indexBufferId);
    glGenBuffers (1, &vertexBufferId);
    glGenVertexArrays (1, &vertexArrayId);
    // Bound before the buffers and attributes are set up, so that the vertex array records the
    // index buffer and both attribute layouts. Drawing then has to bind nothing but this array.
    glBindVertexArray (vertexArrayId);

    // The positions run from y = 0 down to -1, so the quad hangs below its Loc point, and texture
    // y = 0 lies on its top edge.
    const float vertices[20] = { 0, 0, 0, 1, -1, 0, 0, -1, 0, 1, 0, 0, // positions
                                 0, 0, 1, 1, 0, 1, 1, 0 };             // texture coordinates
    glBindBuffer (GL_ARRAY_BUFFER, vertexBufferId);
    glBufferData (GL_ARRAY_BUFFER, sizeof (vertices), vertices, GL_STATIC_DRAW);
    // Two triangles that share the diagonal from vertex 0 to vertex 1.
    const uint32_t indices[6] = { 0, 1, 2, 0, 3, 1 };
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBufferId);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, sizeof (indices), indices, GL_STATIC_DRAW);

    const GLint position = glGetAttribLocation (p.programId, "position");
    if (position >= 0)
    {
        glVertexAttribPointer (static_cast<GLuint> (position), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray (static_cast<GLuint> (position));
        const GLint texcoord = glGetAttribLocation (p.programId, "texcoord_in");
        if (texcoord >= 0)
        {
            // The texture coordinates start after 4 positions of 3 floats each: 4 * 3 * 4 = 48
            // bytes.
            glVertexAttribPointer (static_cast<GLuint> (texcoord), 2, GL_FLOAT, GL_FALSE, 0,
                                   reinterpret_cast<const void*> (static_cast<uintptr_t> (48)));
            glEnableVertexAttribArray (static_cast<GLuint> (texcoord));
        }
    }
}

// Converts from offsets whose y grows downwards to GL's upward y. With target offset (10, 20),
// viewport height 100 and texture offset (30, 50), the result is x = 20 and y = 20 - 50 + 100 =
// 70, which is 30 pixels below the top.
std::array<float, 4> SingleQuadRender::locFor (const KVLTexture& t) const
{
    return { t.offset[0] - targetOffset[0], targetOffset[1] - t.offset[1] + static_cast<float> (viewportHeight),
             t.displayWidth, t.displayHeight };
}

// Relies on bindTarget having set the viewport size and target offset. The program and the texture
// stay bound afterwards, and blending is left as the caller set it.
void SingleQuadRender::drawTexture (const KVLTexture& t)
{
    auto& p = *program;
    glUseProgram (p.programId);
    p.uniformCursor = 0;
    auto next = [&p] { return p.locations[p.uniformCursor++]; };

    const auto loc = locFor (t);
    glUniform4f (next(), loc[0], loc[1], loc[2], loc[3]);
    glUniform2f (next(), static_cast<float> (viewportWidth), static_cast<float> (viewportHeight));
    // Texels become fractions of the texture: an offset of 10 in a width of 200 gives 0.05.
    glUniform2f (next(), t.sourceOffset[0] / static_cast<float> (t.width), t.sourceOffset[1] / static_cast<float> (t.height));
    glUniform3f (next(), 1.0f, 1.0f, t.flipped ? 1.0f : 0.0f);
    glUniform1f (next(), t.alpha);

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, t.textureId);
    // A quad on whole pixels, one texel per pixel, samples every texel at its centre: nearest
    // sampling gives the same colours as linear at a fraction of a software rasteriser's cost.
    // Quads between pixels (a control settling after a move) keep the linear filter.
    const auto whole = [] (float v) { return v == std::floor (v); };
    const bool aligned = whole (loc[0]) && whole (loc[1]) && loc[2] == static_cast<float> (t.width)
                         && loc[3] == static_cast<float> (t.height) && whole (t.sourceOffset[0]) && whole (t.sourceOffset[1]);
    const GLint filter = aligned ? GL_NEAREST : GL_LINEAR;
    // The filter is stored in the GL texture object, so remembering the last one set avoids
    // repeating the calls. The texture must already be bound at this point.
    if (t.filter != filter)
    {
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t.filter = filter;
    }
    GLint previousArray = 0;
    glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &previousArray);
    glBindVertexArray (vertexArrayId);
    // The null pointer is a byte offset of 0 into the index buffer recorded by the vertex array.
    glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray (static_cast<GLuint> (previousArray));
}

// Only the constructor creates these buffers, so the renderer cannot draw again after this.
void SingleQuadRender::deleteBuffers()
{
    if (vertexArrayId != 0) { glDeleteVertexArrays (1, &vertexArrayId); vertexArrayId = 0; }
    if (vertexBufferId != 0) { glDeleteBuffers (1, &vertexBufferId); vertexBufferId = 0; }
    if (indexBufferId != 0) { glDeleteBuffers (1, &indexBufferId); indexBufferId = 0; }
}

// ---------------------------------------------------------------------------
// Render context

KVLRenderContext::KVLRenderContext() : quadRenderer (std::make_shared<SingleQuadRender>()) {}

KVLRenderContext::~KVLRenderContext() = default; // drops references without GL calls

void KVLRenderContext::bindTarget (KVLRenderTarget& target)
{
    glBindFramebuffer (GL_FRAMEBUFFER, target.framebufferId);
    glViewport (0, 0, static_cast<GLsizei> (target.width), static_cast<GLsizei> (target.height));
    quadRenderer->targetOffset[0] = target.offset[0];
    quadRenderer->targetOffset[1] = target.offset[1];
    quadRenderer->viewportWidth = static_cast<int32_t> (target.width);
    quadRenderer->viewportHeight = static_cast<int32_t> (target.height);
}

// The stack keeps plain pointers, so a target must stay alive until it is popped. A null target
// leaves the current binding as it is but still takes a level, and needs its own pop.
void KVLRenderContext::pushRenderTarget (KVLRenderTarget* target)
{
    if (targetStack.empty())
    {
        // Only the outermost push saves, so nested passes cannot overwrite the caller's bindings
        // with their own.
        outerBindings.save (GL_VERTEX_ARRAY_BINDING);
        outerBindings.save (GL_TEXTURE_BINDING_2D);
    }
    if (target != nullptr)
        bindTarget (*target);
    targetStack.push_back (target);
}

void KVLRenderContext::popRenderTarget()
{
    if (targetStack.empty())
        return;
    targetStack.pop_back();
    if (! targetStack.empty())
    {
        // Going back to an outer pass binds its framebuffer, viewport and offset again; a null
        // entry leaves those of the popped target in place.
        if (auto* top = targetStack.back())
            bindTarget (*top);
        return;
    }
    outerBindings.restore();
    outerBindings.clear();
    // Flagged objects wait until no pass is open, since an outer pass might still draw with them.
    for (auto it = gpuObjects.begin(); it != gpuObjects.end();)
    {
        if ((*it)->isFlaggedForRelease())
        {
            (*it)->releaseGPUResources();
            // erase already returns the next element, so the iterator advances only in the other
            // branch.
            it = gpuObjects.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

// Releases the registered objects whether flagged or not, then the quad's buffers. The destructor
// makes no GL calls, so this has to run earlier, while the context is current.
void KVLRenderContext::releaseGPUResources()
{
    for (auto& object : gpuObjects)
        object->releaseGPUResources();
    gpuObjects.clear();
    if (quadRenderer != nullptr)
        quadRenderer->deleteBuffers();
}

// Looks the functions up by name in the running process. Entries already filled are kept, and a
// symbol that is not found stays null, so callers must test an entry before using it.
void loadMultisampleGLFunctions (KVLMultisampleGLFunctions& table)
{
    static void* self = [] { return dlopen (nullptr, RTLD_LAZY); }();
    if (self == nullptr)
        return;
    if (table.texImage2DMultisample == nullptr)
        table.texImage2DMultisample =
            reinterpret_cast<KVLMultisampleGLFunctions::TexImage2DMultisample> (dlsym (self, "glTexImage2DMultisample"));
    if (table.blitFramebuffer == nullptr)
        table.blitFramebuffer = reinterpret_cast<KVLMultisampleGLFunctions::BlitFramebuffer> (dlsym (self, "glBlitFramebuffer"));
}
