#pragma once
// Attaches a JUCE OpenGL context (3.2 core) to a top-level component, renders frames on its
// render thread with a toolkit render context and reads the window back with glReadPixels.

#include "ui/toolkit/KVLGLObjects.h"
#include "ui/toolkit/KVLRenderPass.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace toolkittest
{
// Pumps the message queue until done() or the timeout; true when done() became true.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);

struct Pixels
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first
    const uint8_t* at (int x, int y) const { return rgba.data() + (size_t (y) * size_t (width) + size_t (x)) * 4; }
    bool writePNG (const std::string& path) const;
};

class GLHarness : private juce::OpenGLRenderer
{
public:
    GLHarness (int width, int height);
    ~GLHarness() override;

    juce::Component& root() { return window; }
    bool isReady() const { return contextReady.load(); }
    std::string glVersion() const;

    // Runs job on the render thread with the context current and the window target pushed,
    // then reads the window back. False on a timeout.
    bool renderFrame (const std::function<void (KVLRenderContext&)>& job, Pixels& out, int timeoutMs = 10000);
    // Snapshot of root() on this (message) thread, then one texture pass of it.
    bool renderTree (Pixels& out);
    // Runs job on the render thread (no read-back).
    bool onRenderThread (const std::function<void (KVLRenderContext&)>& job, int timeoutMs = 10000);

private:
    bool runJob (const std::function<void (KVLRenderContext&)>& work, bool read, Pixels& out, int timeoutMs);
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    juce::Component window;
    juce::OpenGLContext context;
    std::unique_ptr<KVLRenderContext> renderContext;
    std::atomic<bool> contextReady { false };
    std::mutex jobLock;
    std::function<void (KVLRenderContext&)> job;
    bool readBack = false;
    Pixels* output = nullptr;
    std::atomic<int> framesDone { 0 };
    std::string version;
};
// One harness per test process (a window and a GL context are slow to make); destroyed by
// the test main before JUCE shuts down.
GLHarness& sharedHarness();
void destroySharedHarness();
} // namespace toolkittest
