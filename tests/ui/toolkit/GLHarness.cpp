/*
 * Runs drawing work from tests in a real OpenGL context attached to a small window, and can return
 * the frame as pixels. The calling thread puts one job into a slot guarded by jobLock, asks for a
 * repaint and pumps messages until framesDone moves on. The render thread takes the job in
 * renderOpenGL, runs it on the window's framebuffer, reads the pixels back if asked, and then
 * counts the frame. There is a single slot, so jobs run one at a time. Tests can share one
 * harness, built at its first use.
 */
#include "GLHarness.h"

#include <cairo.h>

namespace juce
{
// A JUCE internal that its public headers don't declare; name and parameter must match the
// library's or the link fails.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace juce::gl;

namespace toolkittest
{
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        // The queue is emptied before the condition is checked, as the condition may depend on
        // those messages. The check comes before the deadline, so it runs at least once even with
        // a timeout of 0.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (done())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        juce::Thread::sleep (1);
    }
}

bool Pixels::writePNG (const std::string& path) const
{
    cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
    auto* data = cairo_image_surface_get_data (s);
    // Cairo may pad its rows, so offsets use its stride rather than width * 4.
    const int stride = cairo_image_surface_get_stride (s);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = at (x, y);
            uint8_t* d = data + y * stride + x * 4; // premultiplied B, G, R, A
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
            d[3] = p[3];
        }
    // Cairo has to be told about pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty (s);
    const bool ok = cairo_surface_write_to_png (s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy (s);
    return ok;
}

GLHarness::GLHarness (int width, int height)
{
    window.setOpaque (true);
    window.setBounds (0, 0, width, height);
    window.addToDesktop (0);
    window.setVisible (true);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.setRenderer (this);
    // With component painting and continuous repainting off, frames come on request rather than in
    // a constant stream.
    context.setComponentPaintingEnabled (false);
    context.setContinuousRepainting (false);
    context.attachTo (window);
    pumpMessagesUntil ([this] { return contextReady.load(); }, 10000);
}

GLHarness::~GLHarness()
{
    // Detaching ends rendering and calls openGLContextClosing, so it comes while the window still
    // exists.
    context.detach();
    window.removeFromDesktop();
}

std::string GLHarness::glVersion() const { return version; }

void GLHarness::newOpenGLContextCreated()
{
    renderContext = std::make_unique<KVLRenderContext>();
    if (const auto* v = reinterpret_cast<const char*> (glGetString (GL_VERSION)))
        version = v;
    // Set last: a thread that sees contextReady also sees the finished render context and version.
    contextReady.store (true);
}

void GLHarness::openGLContextClosing()
{
    // GPU objects can be freed only while their context is current, as it still is in this
    // callback.
    if (renderContext != nullptr)
        renderContext->releaseGPUResources();
    renderContext.reset();
}

void GLHarness::renderOpenGL()
{
    std::function<void (KVLRenderContext&)> work;
    bool read = false;
    Pixels* out = nullptr;
    {
        std::lock_guard<std::mutex> hold (jobLock);
        // Taking the job out of the slot keeps a second repaint from running it again, and the
        // work itself runs without the lock.
        work = std::move (job);
        job = nullptr;
        read = readBack;
        out = output;
    }
    // A repaint without a job isn't counted, so runJob can't mistake it for its own frame.
    if (! work || renderContext == nullptr)
        return;
    const auto scale = static_cast<float> (context.getRenderingScale());
    const int w = juce::roundToInt (scale * window.getWidth()), h = juce::roundToInt (scale * window.getHeight());
    GLint framebuffer = 0;
    // JUCE may render into a framebuffer of its own, so the bound one is queried instead of
    // assuming 0.
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &framebuffer);
    auto windowTarget = KVLRenderTarget::describing (static_cast<GLuint> (framebuffer), float (w), float (h));
    renderContext->setScaleA (scale);
    renderContext->setScaleB (1.0f);
    renderContext->pushRenderTarget (&windowTarget);
    glDisable (GL_DEPTH_TEST);
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    work (*renderContext);
    if (read && out != nullptr)
    {
        out->width = w;
        out->height = h;
        std::vector<uint8_t> bottomUp (size_t (w) * size_t (h) * 4);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        out->rgba.resize (bottomUp.size());
        // OpenGL returns the bottom row first; with h = 200, output row 0 comes from row 199.
        for (int y = 0; y < h; ++y)
            std::memcpy (out->rgba.data() + size_t (y) * size_t (w) * 4,
                         bottomUp.data() + size_t (h - 1 - y) * size_t (w) * 4, size_t (w) * 4);
    }
    renderContext->popRenderTarget();
    // Counted after the read-back, so the waiting thread finds complete pixels.
    ++framesDone;
}

bool GLHarness::onRenderThread (const std::function<void (KVLRenderContext&)>& work, int timeoutMs)
{
    Pixels ignored;
    return runJob (work, false, ignored, timeoutMs);
}

bool GLHarness::renderFrame (const std::function<void (KVLRenderContext&)>& work, Pixels& out, int timeoutMs)
{
    return runJob (work, true, out, timeoutMs);
}

bool GLHarness::runJob (const std::function<void (KVLRenderContext&)>& work, bool read, Pixels& out, int timeoutMs)
{
    // Read before the job is posted, or a quick frame could already be in the count and the wait
    // would miss it.
    const int before = framesDone.load();
    {
        std::lock_guard<std::mutex> hold (jobLock);
        job = work;
        readBack = read;
        output = &out;
    }
    // Repaint requests can be coalesced; ask again until the frame is done.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (framesDone.load() <= before)
    {
        context.triggerRepaint();
        if (pumpMessagesUntil ([&] { return framesDone.load() > before; }, 200))
            break;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
    }
    return true;
}

namespace
{
std::unique_ptr<GLHarness>& harnessSlot()
{
    static std::unique_ptr<GLHarness> slot;
    return slot;
}
} // namespace

GLHarness& sharedHarness()
{
    if (harnessSlot() == nullptr)
        harnessSlot() = std::make_unique<GLHarness> (320, 200);
    return *harnessSlot();
}

void destroySharedHarness() { harnessSlot().reset(); }

bool GLHarness::renderTree (Pixels& out)
{
    // The nodes are collected on the calling thread and copied into the job, so the render thread
    // doesn't walk the component tree.
    std::vector<juce::KVLRenderNode> snapshot;
    juce::collectRenderNodes (snapshot, window);
    return renderFrame ([snapshot] (KVLRenderContext& rc) { juce::runTexturePass (snapshot, rc); }, out);
}
} // namespace toolkittest
