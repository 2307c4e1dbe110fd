// The editor's OpenGL callbacks on the render thread: the pane artwork, the
// sketch's layers and the drawn components composed into one frame.
#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLAudioProcessorEditorShared.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace juce::gl;

namespace juce
{
using KVLEditorShared::Clock;

namespace
{
// Render thread: a texture moved to a fractional place is painted again once it has stayed
// there a few frames (the texture pass counts them).
bool anyNodeSettling (const std::vector<KVLRenderNode>& nodes)
{
    for (const auto& n : nodes)
        if ((n.scaffold != nullptr && n.scaffold->settleFrames > 0) || anyNodeSettling (n.children))
            return true;
    return false;
}

KVLSketchHostConfig sketchConfigFor (const KVLAudioProcessor::AudioParamsForUI& p)
{
    KVLSketchHostConfig c;
    c.dspBlockSize = p.dspBlockSize;
    c.hostBlockSize = p.hostBlockSize;
    c.dspSampleRate = p.dspSampleRate;
    c.hostSampleRate = p.hostSampleRate;
    c.inputChannels = p.inputChannels;
    c.outputChannels = p.outputChannels;
    c.latency = p.latency;
    c.inputLayout = p.inputLayout;
    c.outputLayout = p.outputLayout;
    return c;
}
} // namespace

void KVLAudioProcessorEditor::releaseGLState()
{
    // The textures belong to the context that is current here (a closing one releases them; a
    // new one finds none left).
    for (auto& pt : paneTextures)
    {
        if (pt.texture != nullptr)
            pt.texture->releaseGPUResources();
        pt = {};
    }
    for (auto* target : { &backgroundImage, &frameTarget })
    {
        if (*target != nullptr)
            (*target)->releaseGPUResources();
        target->reset();
    }
    sketchHost.releaseGLResources();
    if (renderContext != nullptr)
        renderContext->releaseGPUResources();
}

void KVLAudioProcessorEditor::newOpenGLContextCreated()
{
    releaseGLState();
    sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->renderScale = 0.0f;
        return 0;
    });
    static KVLMultisampleGLFunctions multisample;
    loadMultisampleGLFunctions (multisample);
    renderContext = std::make_unique<KVLRenderContext>();
    renderContext->setScaleB (windowScale.load());
    backgroundDirty.store (true);
    // JUCE leaves a new context current on the render thread until its first frame is drawn.
    // A window closed before that frame (a host closing the editor right after opening it) is
    // detached on the message thread, which cannot make a context current that another thread
    // holds: our GL objects would not be released, and the driver keeps a context that is
    // current somewhere alive. Every frame makes the context current again before drawing.
    OpenGLContext::deactivateCurrentContext();
}

void KVLAudioProcessorEditor::openGLContextClosing() { releaseGLState(); }

bool KVLAudioProcessorEditor::glVersionIsUsable() const
{
    if (! openGLContext.isActive() || ! openGLContext.areShadersAvailable())
        return false;
    // The version numbers themselves: parsing GL_VERSION as a number would follow the locale.
    // A context below 3.0 does not know the queries and leaves the zeros.
    GLint major = 0, minor = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major);
    glGetIntegerv (GL_MINOR_VERSION, &minor);
    const int needMajor = requiredGLVersion().first.load(), needMinor = requiredGLVersion().second.load();
    return major > needMajor || (major == needMajor && minor >= needMinor);
}

bool KVLAudioProcessorEditor::paintBackground (int width, int height, float renderingScale)
{
    const bool dirty = backgroundDirty.exchange (false);
    const bool kept = backgroundImage != nullptr && backgroundImage->texture != nullptr;
    // The artwork's scale, not only the window's size: a host that keeps the window's size
    // while the editor's scale changes (a window manager refusing the new size) still gets the
    // panes at the scale the controls are drawn at.
    const float scale = windowScale.load() * renderingScale;
    const int content = contentWidth.load();
    if (! dirty && kept && backgroundSize == std::pair<int, int> { width, height } && scale == backgroundRenderScale
        && content == backgroundContentWidth)
        return true;
    backgroundSize = { width, height };
    backgroundRenderScale = scale;
    backgroundContentWidth = content;
    KVLLayoutComponent* const panes[2] { advancedLayout.get(), basicLayout.get() };
    for (size_t i = 0; i < paneTextures.size(); ++i)
    {
        auto& pane = *panes[i];
        auto& pt = paneTextures[i];
        // The pane rasterises its artwork again only when it changed; its image is one
        // pixel per texel at this scale, so the texture draws it unfiltered.
        if (! pane.refreshImage (scale))
        {
            if (pt.texture != nullptr)
                pt.texture->releaseGPUResources();
            pt = {};
            continue;
        }
        const Image& image = pane.getCachedImage();
        if (pt.texture == nullptr || pt.texture->width != image.getWidth() || pt.texture->height != image.getHeight())
        {
            if (pt.texture != nullptr)
                pt.texture->releaseGPUResources();
            pt.texture = std::make_shared<KVLTexture> (image.getWidth(), image.getHeight());
            pt.uploadedDraws = -1;
        }
        if (pt.uploadedDraws != pane.getImageDraws())
        {
            const Image::BitmapData bits (image, Image::BitmapData::readOnly);
            glPixelStorei (GL_UNPACK_ROW_LENGTH, bits.lineStride / 4);
            pt.texture->upload (bits.data, 0.0f, 0.0f);
            glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
            pt.uploadedDraws = pane.getImageDraws();
        }
    }
    composeBackground (width, height, std::min (width, static_cast<int> (std::ceil (static_cast<float> (content) * scale))));
    sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->fullRedraw = true;
        return 0;
    });
    if (renderContext->quadRenderer != nullptr)
    {
        renderContext->quadRenderer->viewportWidth = width;
        renderContext->quadRenderer->viewportHeight = height;
    }
    ++backgroundPaints;
    return true;
}

// The panes' artwork over the window's clear colour, into the background target: two
// textured quads, premultiplied colour, blended as they would be over the window.
void KVLAudioProcessorEditor::composeBackground (int width, int height, int drawnWidth)
{
    auto& quads = renderContext->quadRenderer;
    if (quads == nullptr || width <= 0 || height <= 0)
        return;
    if (backgroundImage == nullptr || backgroundImage->texture == nullptr
        || backgroundImage->texture->width != width || backgroundImage->texture->height != height)
    {
        if (backgroundImage != nullptr)
            backgroundImage->releaseGPUResources();
        backgroundImage = KVLRenderTarget::makeOffscreen (static_cast<float> (width), static_cast<float> (height), 0.0f, 0.0f);
        backgroundImage->recreateTexture();
    }
    renderContext->pushRenderTarget (backgroundImage.get());
    glDisable (GL_MULTISAMPLE);
    glClearColor (kClearGrey, kClearGrey, kClearGrey, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_BLEND);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Only the editor's own width: the advanced pane's artwork lies to the right of the basic
    // pane, and a window wider than the editor would show it closed.
    const bool clipped = drawnWidth < width;
    if (clipped)
    {
        glEnable (GL_SCISSOR_TEST);
        glScissor (0, 0, std::max (drawnWidth, 0), height);
    }
    for (const auto& pt : paneTextures)
        if (pt.texture != nullptr && pt.texture->textureId != 0)
            quads->drawTexture (*pt.texture);
    if (clipped)
        glDisable (GL_SCISSOR_TEST);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
    glEnable (GL_MULTISAMPLE);
    renderContext->popRenderTarget();
}

// The single-sampled target a frame is composed in, sized to the window; none when the driver
// cannot make one (the frame is then drawn straight into the window).
KVLRenderTarget* KVLAudioProcessorEditor::prepareFrameTarget (int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (frameTarget != nullptr && frameTarget->texture != nullptr && frameTarget->texture->width == width
        && frameTarget->texture->height == height)
        return frameTarget.get();
    if (frameTarget != nullptr)
        frameTarget->releaseGPUResources();
    frameTarget = KVLRenderTarget::makeOffscreen (static_cast<float> (width), static_cast<float> (height), 0.0f, 0.0f);
    frameTarget->recreateTexture();
    KVLGLStateSaver saver { GL_FRAMEBUFFER_BINDING };
    glBindFramebuffer (GL_FRAMEBUFFER, frameTarget->framebufferId);
    const bool complete = frameTarget->texture != nullptr && glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (! complete)
    {
        frameTarget->releaseGPUResources();
        frameTarget.reset();
    }
    return frameTarget.get();
}

// The background fills the window: one opaque quad, no blending.
bool KVLAudioProcessorEditor::drawBackground()
{
    if (renderContext->quadRenderer == nullptr || backgroundImage == nullptr || backgroundImage->texture == nullptr)
        return false;
    drawOpaqueQuad (*backgroundImage->texture);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

// A texture that covers what is under it: drawn without blending, blending on again after.
void KVLAudioProcessorEditor::drawOpaqueQuad (const KVLTexture& texture)
{
    glDisable (GL_BLEND);
    renderContext->quadRenderer->drawTexture (texture);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
    glEnable (GL_BLEND);
}

void KVLAudioProcessorEditor::renderOpenGL()
{
    const auto start = Clock::now();
    lastRenderTime.store (start.time_since_epoch().count());
    auto& cpu = *renderCpuUsage;
    if (cpu.enabled)
    {
        if (cpu.load.load() == -1.0f)
            cpu.count = 0;
        cpu.start = start;
        cpu.measuring = true;
    }

    processor.uiRenderQueue.drain (this);

    // As on the timer side: the first frame of an editor opened on a running instance builds
    // the sketch for the snapshot an earlier editor took (its meter hub, its configuration).
    const bool renderParams = audioParamsTaken ? processor.audioParamsForRender.take (renderAudioParams)
                                               : processor.audioParamsForRender.takeLatest (renderAudioParams);
    if (renderParams)
    {
        audioParamsTaken = true;
        sketchHost.updateSketch (renderAudioParams.meters, sketchConfigFor (renderAudioParams));
    }

    const bool hasSketch = sketchHost.withSketch ([] (DVN7416KVLSketch* s) { return s != nullptr; });
    if (hasSketch)
        framesWithoutSketch = 0;
    else if (framesWithoutSketch++ >= 6)
        sketchHost.updateSketch ({}, KVLSketchPublic::defaultConfig());

    if (sketchHost.getMeterHub() != nullptr)
    {
        try
        {
            sketchHost.deliverMeterData();
        }
        catch (...)
        {
            // Meters are display only: a failure loses this tick's values, and the timer (on
            // the message thread, where an escaping exception ends the host) runs on.
        }
    }

    if (glState.load() != 2 && ! glVersionIsUsable())
    {
        glState.store (1);
        return;
    }
    // A frame that cannot finish asks the timer for the next one.
    if (renderContext == nullptr)
    {
        renderWantsFrame.store (true);
        return;
    }

    GLint viewport[4] {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    const float renderingScale = static_cast<float> (openGLContext.getRenderingScale());
    renderContext->setScaleA (renderingScale);
    renderContext->setScaleB (windowScale.load());

    GLint framebuffer = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &framebuffer);
    auto base = KVLRenderTarget::describing (static_cast<GLuint> (framebuffer), static_cast<float> (width), static_cast<float> (height));
    renderContext->pushRenderTarget (&base);
    glEnable (GL_MULTISAMPLE);
    if (! paintBackground (width, height, renderingScale))
    {
        glState.store (1);
        renderContext->popRenderTarget();
        return;
    }
    // The background covers the whole window opaque, so a frame can be composed single-sampled
    // and reach the window as one opaque quad: the window then needs no clearing at all (no
    // colour under the quad, no depth or stencil test reads it). Without the composed frame
    // the layers draw straight into the window, over a cleared one.
    const bool backgroundCovers = backgroundImage != nullptr && backgroundImage->texture != nullptr;
    glBindFramebuffer (GL_FRAMEBUFFER, static_cast<GLuint> (framebuffer));
    KVLRenderTarget* const composed = backgroundCovers ? prepareFrameTarget (width, height) : nullptr;
    if (composed == nullptr)
    {
        glClearColor (kClearGrey, kClearGrey, kClearGrey, 1.0f);
        const GLbitfield colour = backgroundCovers ? 0u : static_cast<GLbitfield> (GL_COLOR_BUFFER_BIT);
        glClear (colour | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    const bool drawSketch = ! modalViewer->showing.load() && glState.load() == 2;
    const auto read = renderFrames.read();
    if (read.record == nullptr)
    {
        // No controls published yet: the window shows the background alone.
        drawBackground();
        renderContext->popRenderTarget();
        renderWantsFrame.store (true);
        return;
    }
    const RenderFrame& frame = *read.record;

    if (drawSketch)
    {
        // The sketch draws in base units; the window scale enlarges it like everything else.
        const float scale = windowScale.load();
        const bool rescaled = sketchHost.withSketch ([scale] (DVN7416KVLSketch* s) {
            if (s == nullptr || s->interfaceScale == scale)
                return false;
            s->setInterfaceScale (scale);
            return true;
        });
        if (rescaled)
            sketchHost.setRenderTargetChanged(); // the sketch rebuilds its canvases at the new scale
        sketchHost.applyPendingSettings (openGLContext);
    }

    if (composed != nullptr)
        renderContext->pushRenderTarget (composed);
    drawBackground();
    if (drawSketch)
        sketchHost.compositeFrame (openGLContext);

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    focusRingParent->syncForFrame (frame.focus);
    runTexturePass (frame.nodes, *renderContext);
    if (composed != nullptr)
    {
        renderContext->popRenderTarget(); // back to the window
        glDisable (GL_DEPTH_TEST);
        glDisable (GL_STENCIL_TEST);
        drawOpaqueQuad (*composed->texture);
    }
    if (captureRequested.load() && ! captureReady.load() && glState.load() == 2)
    {
        capture.width = width;
        capture.height = height;
        std::vector<uint8_t> bottomUp (static_cast<size_t> (width) * static_cast<size_t> (height) * 4);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        capture.rgba.resize (bottomUp.size());
        const size_t row = static_cast<size_t> (width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy (capture.rgba.data() + static_cast<size_t> (y) * row,
                         bottomUp.data() + static_cast<size_t> (height - 1 - y) * row, row);
        captureRequested.store (false);
        captureReady.store (true);
    }
    renderContext->popRenderTarget();
    glState.store (2);
    ++renderedFrames;

    // Another frame is needed without a new cause only while something drawn here still
    // moves: the sketch (meter data came, values glide, a meter falls, a layer waits for a
    // retry; or it was held back this frame for the first check), a texture settling on its
    // place, or a sketch still to be built.
    const bool modalCovers = modalViewer->showing.load();
    bool moving = ! sketchHost.withSketch ([] (DVN7416KVLSketch* s) { return s != nullptr; });
    moving = moving || (drawSketch ? ! sketchHost.isSettled() : ! modalCovers);
    moving = moving || anyNodeSettling (frame.nodes);
    renderWantsFrame.store (moving);

    if (cpu.enabled && cpu.measuring)
    {
        cpu.measuring = false;
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - cpu.start).count();
        cpu.addMeasurement (ms * 60.0 * 0.1);
    }
}

} // namespace juce
