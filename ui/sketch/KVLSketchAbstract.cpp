/*
 * Runs a stack of layers as one OpenGL view: it smooths parameter values, renders changed layers
 * into their textures, blends those on screen and routes mouse and key input. A frame goes through
 * prepareFrame(), which fills visibleLayers and readies their canvases, and then
 * compositeLayers(), which works from that list. GL objects are made only when prepareFrame() is
 * called with firstFrame set, so that has to happen first and again after releaseGPUResources().
 * Mouse events go to the topmost layer hit, and the layer focused by them receives the keys.
 * mouseLayer and focusedLayer are indices into the sorted layers.
 */
#include "ui/sketch/KVLSketchAbstract.h"

#include "product/DVNParamValues.h"
#include "vector/DVNDispatch.h"
#include "vector/DVNSIMD.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace juce::gl;

// Both floats share one 64-bit word, current in the low half and previous in the high half, so an
// atomic load or exchange never sees one without the other. memcpy keeps the bit patterns exact.
uint64_t KVLSketchValuePair::pack (float current, float previous)
{
    uint32_t c = 0, p = 0;
    std::memcpy (&c, &current, 4);
    std::memcpy (&p, &previous, 4);
    return uint64_t (c) | (uint64_t (p) << 32);
}

KVLSketchValuePair KVLSketchValuePair::unpack (uint64_t bits)
{
    KVLSketchValuePair pair;
    const uint32_t c = uint32_t (bits), p = uint32_t (bits >> 32);
    std::memcpy (&pair.current, &c, 4);
    std::memcpy (&pair.previous, &p, 4);
    return pair;
}

// ---------------------------------------------------------------------------

KVLPriorityInheritingMutex::KVLPriorityInheritingMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    // Recursive, so the thread that holds the mutex may lock it again; each lock needs its own
    // unlock.
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    // A holder inherits the priority of the most urgent thread waiting for it, so threads of
    // middling priority cannot keep it from running and releasing the mutex.
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    // Reads back what the attributes really carry, which may differ from the request if the call
    // above failed.
    pthread_mutexattr_getprotocol (&attributes, &createdProtocol);
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

KVLPriorityInheritingMutex::~KVLPriorityInheritingMutex() { pthread_mutex_destroy (&mutex); }

// ---------------------------------------------------------------------------

KVLSketchAbstract::KVLSketchAbstract (const Settings& s) : settings (s), gpu (s.gpu)
{
    parameters.resize (kSketchParameterCount);
    smoothedParameters.resize (kSketchParameterCount);
    for (int i = 0; i < kSketchParameterCount; ++i)
    {
        // The entries point into this object's own arrays, so they hold only while the object
        // stays at its address.
        parameters[size_t (i)] = { &latestPlain[i], &latestChanged[i], &latestIncreased[i], &latestDecreased[i] };
        smoothedParameters[size_t (i)] = { &smoothedPlain[i], &smoothedChanged[i], &smoothedIncreased[i], &smoothedDecreased[i] };
    }
    mouseScratch.reserve (29);
    openGestures.reserve (58);
    parameterAnimation.setTime (100.0f);
}

KVLSketchAbstract::~KVLSketchAbstract() = default;

void KVLSketchAbstract::addLayer (std::shared_ptr<DVNSketch> layer)
{
    layers.push_back (std::move (layer));
    // Ascending zOrder is the drawing order, and hit testing walks it backwards. Layers of equal
    // zOrder keep the order they were added in. An insertion can shift the positions that
    // focusedLayer and mouseLayer refer to, so layers belong here before input arrives.
    std::stable_sort (layers.begin(), layers.end(),
                      [] (const auto& a, const auto& b) { return a->zOrder < b->zOrder; });
    visibleLayers.reserve (layers.size());
}

// The changed, increased and decreased flags describe this call alone. The latest values jump to
// the new state, while the smoothed ones follow over several calls as long as parameterAnimation
// is active.
void KVLSketchAbstract::updateParameters (bool changed, KVLSketchParameterValues& values)
{
    for (int i = 0; i < kSketchParameterCount; ++i)
        latestChanged[i] = smoothedChanged[i] = latestIncreased[i] = smoothedIncreased[i] = latestDecreased[i] =
            smoothedDecreased[i] = false;

    if (firstParameterUpdate)
    {
        // The first values are taken over without smoothing, and everything counts as changed but
        // neither increased nor decreased.
        for (int i = 0; i < kSketchParameterCount; ++i)
        {
            const auto pair = KVLSketchValuePair::unpack (values[size_t (i)].load());
            latestNormalised[i] = smoothedNormalised[i] = pair.current;
            latestPlain[i] = smoothedPlain[i] = paramValueFrom0to1 (unsigned (i), pair.current);
            latestChanged[i] = smoothedChanged[i] = true;
        }
        firstParameterUpdate = false;
    }
    else if (changed)
    {
        const auto apply = [this] (int i, float v) {
            // The flags add up when one parameter is applied twice. From 0.2, with previous 0.5
            // and current 0.3, the value rises and then falls: increased and decreased are both
            // true and the latest value ends at 0.3.
            latestIncreased[i] = latestIncreased[i] || v > latestNormalised[i];
            latestDecreased[i] = latestDecreased[i] || v < latestNormalised[i];
            smoothedIncreased[i] = latestIncreased[i];
            smoothedDecreased[i] = latestDecreased[i];
            latestNormalised[i] = v;
            latestPlain[i] = paramValueFrom0to1 (unsigned (i), v);
            latestChanged[i] = true;
        };
        for (int i = 0; i < kSketchParameterCount; ++i)
        {
            uint64_t bits = values[size_t (i)].load();
            const auto pair = KVLSketchValuePair::unpack (bits);
            if (pair.previous != pair.current)
            {
                if (pair.previous != latestNormalised[i])
                    apply (i, pair.previous);
                // Making both halves equal marks the pair as consumed. If a writer has stored a
                // newer pair in the meantime the exchange fails, and that pair stays for a later
                // update.
                values[size_t (i)].compare_exchange_strong (bits, KVLSketchValuePair::pack (pair.current, pair.current));
            }
            if (pair.current != latestNormalised[i])
                apply (i, pair.current);
        }
        parameterAnimation.trigger();
    }

    parameterAnimation.dispatchFinished();
    parameterAnimation.repeats = 0;
    if (! parameterAnimation.active.load())
        return;

    // Compared before the step below, so the step that finally reaches the target is still
    // reported as a change.
    for (int i = 0; i < kSketchParameterCount; ++i)
        if (latestNormalised[i] != smoothedNormalised[i])
            smoothedChanged[i] = true;
    if (parameterAnimation.progress.load() != 1.0f)
    {
        const float c = parameterAnimation.coefficient.load();
        // c is the share of the old value that stays: with c 0.9, smoothed 0 and latest 1, the
        // next two values are 0.1 and 0.19. The mix alone would only approach the target, so at
        // progress 1 it is copied.
        for (int i = 0; i < kSketchParameterCount; ++i)
            smoothedNormalised[i] = latestNormalised[i] * (1.0f - c) + smoothedNormalised[i] * c;
    }
    else
        std::memcpy (smoothedNormalised, latestNormalised, sizeof (smoothedNormalised));

    // A value still on its way goes through the unsnapped conversion; one that has arrived uses
    // the same conversion as latestPlain, so the two end up equal.
    for (int i = 0; i < kSketchParameterCount; ++i)
        if (smoothedChanged[i])
            smoothedPlain[i] = latestNormalised[i] != smoothedNormalised[i]
                                   ? paramValueFrom0to1Unsnapped (unsigned (i), smoothedNormalised[i])
                                   : paramValueFrom0to1 (unsigned (i), smoothedNormalised[i]);
}

bool KVLSketchAbstract::isLayerShown (const DVNSketch& layer) const
{
    const auto& elementRecord = layer.elementRecord;
    if (hiddenLayerIds.count (layer.id) != 0)
        return false;
    if (! elementRecord.advanced)
        return true;
    if (! advancedPaneOpen.load())
        return false;
    if (elementRecord.pane == 4)
    {
        // Pane 4 moves sideways by advancedPaneOffset, and layers wholly outside the 330 wide
        // strip starting at 546 are left out. At x 600 and offset 0, rx is 54 and the layer shows;
        // at offset 300, rx is 354 and it does not.
        const float rx = elementRecord.bounds.getX() + advancedPaneOffset.load() - 546.0f;
        if (rx + elementRecord.bounds.getWidth() <= 0.0f || rx >= 330.0f)
            return false;
    }
    return true;
}

float KVLSketchAbstract::paneOffsetFor (const DVNSketch& layer) const
{
    const float o = advancedPaneOffset.load();
    return layer.elementRecord.pane == 4 && o != 0.0f ? o : 0.0f;
}

// Rebuilds surface and texture for the current scale. Without a render context a new canvas stays
// unusable, and prepareFrame() calls this again on the next frame.
void KVLSketchAbstract::prepareCanvas (DVNSketch& layer)
{
    if (layer.canvas == nullptr)
    {
        layer.canvas = std::make_shared<SkiaCanvasWithBackingTexture>();
        layer.canvas->gpu = gpu;
    }
    auto& canvas = *layer.canvas;
    if (renderContext != nullptr)
    {
        canvas.release();
        if (gpu)
            canvas.context = grContext;
        const float s = renderContext->scaleA * renderContext->scaleB;
        const auto& b = layer.elementRecord.bounds;
        // The texture starts on a whole pixel and the fraction moves into the drawing. For x 10.5,
        // width 20 and s 1.5 the left edge is 15.75: origin 15, fx 0.75, and a texture of ceil (30
        // + 0.75) = 31 pixels, so the shifted right edge still fits.
        canvas.origin[0] = std::floor (b.getX() * s);
        canvas.origin[1] = std::floor (b.getY() * s);
        const float fx = b.getX() * s - canvas.origin[0], fy = b.getY() * s - canvas.origin[1];
        const int tw = int (std::ceil (b.getWidth() * s + fx)), th = int (std::ceil (b.getHeight() * s + fy));
        if (tw > 0 && th > 0)
        {
            canvas.texture = std::make_shared<KVLTexture> (tw, th);
            canvas.texture->offset[0] = canvas.origin[0];
            canvas.texture->offset[1] = canvas.origin[1];
            if (gpu)
            {
                if (grContext != nullptr)
                {
                    // Skia draws straight into the GL texture, so renderLayer() uploads nothing in
                    // this mode. The surface only borrows the texture; canvas.texture has to keep
                    // it alive.
                    GrGLTextureInfo info { GL_TEXTURE_2D, canvas.texture->textureId, GL_RGBA8 };
                    GrBackendTexture backend (tw, th, GrMipmapped::kNo, info);
                    canvas.surface = SkSurface::MakeFromBackendTexture (grContext.get(), backend, kTopLeft_GrSurfaceOrigin,
                                                                        1, kRGBA_8888_SkColorType, nullptr, nullptr);
                }
            }
            else
            {
                canvas.pixels = DVNArray<char> (unsigned (tw * th * 4), true);
                const auto info = SkImageInfo::Make (tw, th, kRGBA_8888_SkColorType, kPremul_SkAlphaType);
                canvas.surface = SkSurface::MakeRasterDirect (info, canvas.pixels.data(), size_t (tw) * 4);
            }
            if (canvas.isUsable())
            {
                // Translating before scaling keeps fx and fy in pixels, and layers then draw in
                // layout units from their own corner. renderLayer() saves and restores around
                // draw() so that this matrix survives.
                canvas.surface->getCanvas()->translate (fx, fy);
                canvas.surface->getCanvas()->scale (s, s);
            }
        }
    }
    layer.dirty = true;
}

void KVLSketchAbstract::prepareFrame (juce::OpenGLContext& context, bool firstFrame)
{
    if (! context.isActive())
        return;
    if (firstFrame)
    {
        const float scale = float (context.getRenderingScale() * double (interfaceScale));
        if (scale != renderScale)
        {
            // Canvases and caches are sized for the old scale, so they all go; the loop over
            // visibleLayers rebuilds the canvases that are needed.
            for (auto& layer : layers)
                layer->releaseSurfaces();
            renderScale = scale;
        }
        if (renderContext == nullptr)
            renderContext = std::make_unique<KVLRenderContext>();
        renderContext->setScaleA (scale);
        if (gpu && grContext == nullptr)
        {
            grContext = GrDirectContext::MakeGL();
            // Caps Skia's resource cache at 67108864 bytes (64 MiB) but leaves a smaller limit as
            // it is.
            if (grContext != nullptr)
                grContext->setResourceCacheLimit (std::min<size_t> (grContext->getResourceCacheLimit(), 67108864));
        }
    }

    vDVN_dazftzSentry denormals;
    const auto now = std::chrono::steady_clock::now();
    // Once a second has passed since the last full redraw, the plain requests of throttled layers
    // are let through.
    if (now - lastFullRedraw >= std::chrono::seconds (1))
    {
        fullRedraw = true;
        lastFullRedraw = now;
    }
    // Runs ahead of the visibility pass, so layers an override shows or hides here already count
    // in this frame.
    update (kFrameDt);

    visibleLayers.clear();
    for (auto& layer : layers)
    {
        if (! isLayerShown (*layer))
        {
            // Outside a first frame, layers out of view keep their surfaces and need no rebuilding
            // when they return.
            if (firstFrame)
                layer->releaseSurfaces();
            if (layer->visible)
            {
                layer->visible = false;
                layer->visibilityChanged();
            }
            continue;
        }
        visibleLayers.push_back (layer);
        if (! layer->visible)
        {
            layer->visible = true;
            layer->visibilityChanged();
            // A layer out of view is not rendered, so its canvas may be out of date when it comes
            // back.
            layer->dirty = true;
        }
    }
    for (auto& layer : visibleLayers)
    {
        if (layer->canvas == nullptr || ! layer->canvas->isUsable())
            prepareCanvas (*layer);
        layer->advanceFrame (kFrameDt);
    }
    lateUpdate (kFrameDt);
}

void KVLSketchAbstract::renderLayer (DVNSketch& layer)
{
    // A layer that has been too slow skips this frame and keeps its old texture. Its flags stay
    // set, so it is tried again, and each skip shrinks the average by the coefficient of about
    // 0.736: 20 ms becomes 14.7, then 10.8, until it falls below kSlowLayerMs.
    if (layer.averageRenderMs >= kSlowLayerMs)
    {
        layer.averageRenderMs *= layer.renderTimeCoefficient;
        return;
    }
    auto& canvas = *layer.canvas;
    SkCanvas* c = canvas.surface->getCanvas();
    // draw() blends the caches onto the canvas, so the previous image has to be cleared first.
    c->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    const auto start = std::chrono::steady_clock::now();
    // Skia remembers GL state to save calls. Other GL code has run since its last drawing, so it
    // has to forget what it assumed.
    if (canvas.gpu && grContext != nullptr)
        grContext->resetContext();
    const int count = c->save();
    layer.draw (c, fullRedraw);
    c->flush();
    if (! canvas.gpu)
        canvas.texture->upload (canvas.pixels.data(), canvas.origin[0], canvas.origin[1]);
    const float t = std::chrono::duration<float, std::milli> (std::chrono::steady_clock::now() - start).count();
    // Running average in which the new time counts for about 26 percent: from 0, one 10 ms frame
    // gives 2.6 ms. The raster upload is part of the measured time.
    layer.averageRenderMs = (layer.averageRenderMs - t) * layer.renderTimeCoefficient + t;
    layer.dirty = false;
    layer.needsComposite = false;
    c->restoreToCount (count);
}

// Draws the pane 4 layers when given a target, and the other layers into the currently bound
// framebuffer when target is null. minZ and maxZ are both inclusive.
void KVLSketchAbstract::compositeLayers (KVLRenderTarget* target, int minZ, int maxZ)
{
    if (renderContext == nullptr)
        return;
    KVLGLStateSaver framebuffer { GL_FRAMEBUFFER_BINDING };
    GLint viewport[4] { 0, 0, 0, 0 };
    glGetIntegerv (GL_VIEWPORT, viewport);
    GLint currentFramebuffer = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &currentFramebuffer);
    KVLRenderTarget window = KVLRenderTarget::describing (GLuint (currentFramebuffer), float (viewport[2]), float (viewport[3]));
    KVLRenderTarget* destination = target != nullptr ? target : &window;
    renderContext->pushRenderTarget (destination);
    glEnable (GL_BLEND);
    glBlendEquation (GL_FUNC_ADD);

    for (auto& layer : visibleLayers)
    {
        if (hiddenLayerIds.count (layer->id) != 0 || layer->zOrder < minZ || layer->zOrder > maxZ)
            continue;
        if ((layer->elementRecord.pane == 4) != (target != nullptr) || layer->canvas == nullptr)
            continue;
        // State 2 passes the throttle, so a continuously animating draw layer asks for a redraw in
        // each composite.
        for (auto& d : layer->drawLayers)
            if (d.animatesContinuously && d.animatesContinuously())
                d.redrawState = 2;
        bool needs = layer->dirty || layer->needsComposite;
        // This test has to agree with the one in DVNSketch::draw(), or requests would be left
        // waiting or layers rendered for nothing.
        for (auto& d : layer->drawLayers)
            if (fullRedraw ? d.redrawState != 0 : (layer->throttled ? d.redrawState == 2 : d.redrawState != 0))
                needs = true;
        if (needs && layer->canvas->isUsable())
        {
            if (! layer->canvas->gpu)
                renderLayer (*layer);
            else
            {
                KVLGLStateSaver saved { GL_FRAMEBUFFER_BINDING, GL_TEXTURE_BINDING_2D, GL_VERTEX_ARRAY_BINDING };
                try
                {
                    renderLayer (*layer);
                }
                catch (...)
                {
                    // A layer that throws is hidden rather than failing anew each frame:
                    // isLayerShown() refuses its id from then on.
                    hiddenLayerIds.insert (layer->id);
                }
                // The saver covers only the bindings listed above. Skia may also have changed
                // viewport and blending, which the quads depend on.
                glViewport (0, 0, GLsizei (destination->width), GLsizei (destination->height));
                glEnable (GL_BLEND);
                glBlendEquation (GL_FUNC_ADD);
                glBlendColor (0, 0, 0, 0);
            }
        }
        if (hiddenLayerIds.count (layer->id) != 0)
            continue;
        // The textures hold premultiplied colour, hence the source factor of one: white at alpha
        // 0.5 is stored as 0.5, and over a 0.2 background gives 0.5 + 0.2 * 0.5 = 0.6.
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (layer->canvas->isUsable() && layer->canvas->texture != nullptr)
            renderContext->quadRenderer->drawTexture (*layer->canvas->texture);
    }
    renderContext->popRenderTarget();
}

bool KVLSketchAbstract::isSettled() const
{
    if (parameterAnimation.active.load())
        return false;
    for (const auto& layer : visibleLayers)
    {
        // Layers that cannot draw (no usable canvas, hidden after a failure) or that only a
        // composite into a target draws do not hold the window's frames.
        if (hiddenLayerIds.count (layer->id) != 0 || layer->elementRecord.pane == 4 || layer->canvas == nullptr
            || ! layer->canvas->isUsable())
            continue;
        if (layer->dirty || layer->needsComposite || layer->isMoving())
            return false;
    }
    return true;
}

void KVLSketchAbstract::setLayersDisabled (const std::map<int, std::map<int, bool>>& flags)
{
    for (const auto& [layerId, byParameter] : flags)
    {
        bool any = false;
        // One true flag is enough to disable the layer, and an empty inner map lifts the
        // disabling. Layers without an entry in flags keep their state.
        for (const auto& entry : byParameter)
            any = any || entry.second;
        for (auto& layer : layers)
            if (layer->id == layerId)
                layer->setDisabledByParameters (any);
    }
}

void KVLSketchAbstract::releaseGPUResources()
{
    // The GL context has to be current. Surfaces made on grContext go first and the context last,
    // so nothing outlives what it was made from.
    for (auto& layer : layers)
        layer->releaseSurfaces();
    if (renderContext != nullptr)
    {
        renderContext->releaseGPUResources();
        renderContext.reset();
    }
    grContext.reset();
}

void KVLSketchAbstract::update (float) {}
void KVLSketchAbstract::lateUpdate (float) {}
void KVLSketchAbstract::setTempoAndPosition (double ppq, double bpm) { tempoAndPositionChanged (ppq, bpm); }
void KVLSketchAbstract::tempoAndPositionChanged (double, double) {}
bool KVLSketchAbstract::hasKeyboardFocus() { return focusedLayer.load() != -1; }
void KVLSketchAbstract::themeChanged() {}
void KVLSketchAbstract::advancedPaneChanged() {}

bool KVLSketchAbstract::isInterestedInFileDrag (const juce::StringArray&) { return false; }

void KVLSketchAbstract::filesDropped (const juce::StringArray&, int, int, KVLSketchChanges&, KVLSketchGestures&) {}

void KVLSketchAbstract::reset()
{
    for (auto& layer : layers)
        layer->reset();
    // Redraws everything now and starts the one-second interval afresh.
    fullRedraw = true;
    lastFullRedraw = std::chrono::steady_clock::now();
}

// ---------------------------------------------------------------------------
// Input (message thread, under the host's mutex)

void KVLSketchAbstract::sendMouseEvent (int type, int index, const juce::MouseEvent& event, KVLSketchChanges& changes)
{
    auto& layer = *layers[size_t (index)];
    const float o = paneOffsetFor (layer);
    const juce::Point<float> shift (-(layer.elementRecord.bounds.getX() + o), -layer.elementRecord.bounds.getY());
    const auto local = event.withNewPosition (event.position + shift);
    // Held arrow keys end before the layer sees the event and before focus can move.
    if (type == 2)
        releaseAllKeys();
    const bool handled = layer.handleMouseEvent (type, local, changes);
    if (handled && type == 2)
    {
        // With doubleClickKeyEntry set, a double click takes the focus. A single click keeps it if
        // this layer already has it and clears it if another one does.
        if (! doubleClickKeyEntry.load())
            focusedLayer = index;
        else if (event.getNumberOfClicks() >= 2)
            focusedLayer = index;
        else if (focusedLayer.load() != index)
            focusedLayer = -1;
    }
    lastMouseEventType = type;
}

bool KVLSketchAbstract::routeMouseEvent (int type, const juce::MouseEvent& event, KVLSketchChanges& changes,
                                         KVLSketchGestures& gestures)
{
    int hit = -1;
    // Walks from the highest zOrder down, so the topmost layer wins. Layers with hasParameter set
    // are passed over, as are those whose draw layers are all hidden; a layer without draw layers
    // can still be hit.
    for (int i = int (layers.size()) - 1; i >= 0 && hit < 0; --i)
    {
        auto& layer = *layers[size_t (i)];
        if (layer.elementRecord.hasParameter)
            continue;
        if (! layer.drawLayers.empty()
            && std::all_of (layer.drawLayers.begin(), layer.drawLayers.end(), [] (const auto& d) { return d.hidden; }))
            continue;
        if (layer.elementRecord.advanced && ! isLayerShown (layer))
            continue;
        const float o = paneOffsetFor (layer);
        if (layer.contains (event.position.x - (layer.elementRecord.bounds.getX() + o), event.position.y - layer.elementRecord.bounds.getY()))
            hit = i;
    }

    bool result = false;
    if (hit >= 0)
    {
        int last = type;
        if (mouseLayerActive && hit == mouseLayer)
            sendMouseEvent (type, hit, event, changes);
        else if (mouseLayerActive)
        {
            // The mouse went straight from one layer to another. For type 2 the old layer gets 1,
            // then the new one gets 0 and 2, so each layer sees its enter before anything else and
            // its leave last.
            sendMouseEvent (1, mouseLayer, event, changes);
            if (type == 0)
                sendMouseEvent (0, hit, event, changes);
            else if (type == 1)
                last = 1;
            else
            {
                sendMouseEvent (0, hit, event, changes);
                sendMouseEvent (type, hit, event, changes);
            }
        }
        else
        {
            sendMouseEvent (0, hit, event, changes);
            if (type != 0)
                sendMouseEvent (type, hit, event, changes);
        }
        // After a leave no layer holds the mouse, so the next event that hits one starts with an
        // enter again.
        if (last == 1)
            mouseLayerActive = false;
        else
        {
            mouseLayer = hit;
            lastMouseEventType = last;
            mouseLayerActive = true;
        }
        result = true;
    }
    else if (mouseLayerActive)
    {
        sendMouseEvent (1, mouseLayer, event, changes);
        mouseLayerActive = false;
    }

    // A parameter opens one gesture however often it changes. openGestures carries over between
    // calls until type 3 closes them all, even when that event hits no layer.
    for (const auto& change : changes)
        if (std::find (openGestures.begin(), openGestures.end(), int (change.parameter)) == openGestures.end())
        {
            gestures.push_back ({ change.parameter, true });
            openGestures.push_back (int (change.parameter));
        }
    mouseScratch.clear();
    if (type == 3)
    {
        for (int p : openGestures)
            gestures.push_back ({ uint32_t (p), false });
        openGestures.clear();
    }
    return result;
}

bool KVLSketchAbstract::moveFocusFromLayer (int index, bool forwards)
{
    if (index < 0 || index >= int (layers.size()))
        return false;
    const auto linked = layers[size_t (index)]->getLinkedParameter();
    if (! linked.second || linked.first < 0 || ! controlLookup)
        return false;
    auto* control = controlLookup (unsigned (linked.first));
    if (control == nullptr || control->asComponent() == nullptr)
        return false;
    auto* component = control->asComponent();
    auto traverser = component->createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return false;
    juce::Component* targetComponent = nullptr;
    // With A, B, C in focus order and B linked, forwards gives C. Backwards gives the component
    // before C, which is B itself, so the layer behaves as if it stood between B and C. When
    // nothing follows B, neither direction moves the focus.
    if (forwards)
        targetComponent = traverser->getNextComponent (component);
    else if (auto* n = traverser->getNextComponent (component))
        targetComponent = traverser->getPreviousComponent (n);
    if (targetComponent == nullptr)
        return false;
    targetComponent->grabKeyboardFocus();
    return true;
}

bool KVLSketchAbstract::forwardArrowKey (const KVLSketchKeyRecord& key)
{
    if (! isSketchArrowKey (key.keyCode))
        return false;
    // The index is used unchecked below; handleKeyDown() has already ruled out -1 and positions
    // past the end.
    const int index = focusedLayer.load();
    std::vector<int> names;
    layers[size_t (index)]->getArrowKeyParameters (juce::KeyPress (key.keyCode), names);
    // Remembers which controls got the key down, so handleKeyUp() reaches just those even after
    // the focus has moved. Key repeats are passed on but add no duplicates.
    auto& entry = heldArrowKeys[key.keyCode];
    bool used = false;
    if (! names.empty() && controlLookup)
        for (int p : names)
            if (auto* control = controlLookup (unsigned (p)))
            {
                control->arrowKeyDown (key);
                used = true;
                if (std::find (entry.begin(), entry.end(), p) == entry.end())
                    entry.push_back (p);
            }
    // The lookup above creates an entry even if no control took the key; left in place, it would
    // make handleKeyUp() claim the release.
    if (entry.empty())
        heldArrowKeys.erase (key.keyCode);
    return used;
}

bool KVLSketchAbstract::handleKeyDown (const KVLSketchKeyRecord& key)
{
    const int index = focusedLayer.load();
    if (index < 0 || index >= int (layers.size()))
        return false;
    if (key.keyCode == juce::KeyPress::tabKey)
        return moveFocusFromLayer (index, ! juce::ModifierKeys (key.modifierFlags).isShiftDown());
    if (key.keyCode == juce::KeyPress::escapeKey)
    {
        juce::AudioProcessorEditor* editor = nullptr;
        if (key.originatingComponent != nullptr)
            editor = key.originatingComponent->findParentComponentOfClass<juce::AudioProcessorEditor>();
        // Escape hands the focus to the editor if it wants it and otherwise clears it altogether.
        if (editor != nullptr && editor->getWantsKeyboardFocus())
            editor->grabKeyboardFocus();
        else
            juce::Component::unfocusAllComponents();
        return true;
    }
    if (key.textCharacter == 96)
    {
        // Unlike tab, this key counts as handled even if the focus could not move. The fallback is
        // the sibling before the component the key came from.
        if (! moveFocusFromLayer (index, false) && key.originatingComponent != nullptr)
            key.originatingComponent->moveKeyboardFocusToSibling (false);
        return true;
    }
    return forwardArrowKey (key);
}

bool KVLSketchAbstract::handleKeyUp (const KVLSketchKeyRecord& key)
{
    auto it = heldArrowKeys.find (key.keyCode);
    if (it == heldArrowKeys.end())
        return false;
    // Copied and erased before the controls are called, so a nested call for the same key finds
    // nothing and sends no second release.
    const auto names = it->second;
    heldArrowKeys.erase (it);
    if (controlLookup)
        for (int p : names)
            if (auto* control = controlLookup (unsigned (p)))
                control->arrowKeyUp (key);
    return true;
}

void KVLSketchAbstract::releaseAllKeys()
{
    // The loop ends because handleKeyUp() erases the key it is given, even when controlLookup is
    // empty.
    while (! heldArrowKeys.empty())
        handleKeyUp ({ heldArrowKeys.begin()->first, 0, 0, nullptr });
}
