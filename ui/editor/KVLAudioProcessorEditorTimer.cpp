// The editor's timer on the message thread: the audio thread's queued jobs,
// the parameters polled, the drawn components updated, and a frame asked for
// only when the next one would differ.
#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLAudioProcessorEditorShared.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetView.h"

#include <algorithm>
#include <cmath>

namespace juce
{
using KVLEditorShared::Clock;
using KVLEditorShared::kBpm;
using KVLEditorShared::kTempoSync;

namespace
{
bool configurationDiffers (const KVLAudioProcessor::AudioParamsForUI& a, const KVLAudioProcessor::AudioParamsForUI& b)
{
    return a.dspBlockSize != b.dspBlockSize || a.hostBlockSize != b.hostBlockSize || a.dspSampleRate != b.dspSampleRate
           || a.hostSampleRate != b.hostSampleRate || a.inputChannels != b.inputChannels
           || a.outputChannels != b.outputChannels || a.latency != b.latency || a.inputLayout != b.inputLayout
           || a.outputLayout != b.outputLayout;
}

bool sameNodeData (const KVLRenderNode::Data& a, const KVLRenderNode::Data& b)
{
    return a.alpha == b.alpha && a.visible == b.visible && a.focusState == b.focusState && a.bounds == b.bounds
           && a.origin == b.origin && a.clip == b.clip;
}

// Two snapshots that would put the same textures at the same places.
bool sameNodes (const std::vector<KVLRenderNode>& a, const std::vector<KVLRenderNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].scaffold != b[i].scaffold || ! sameNodeData (a[i].data, b[i].data) || ! sameNodes (a[i].children, b[i].children))
            return false;
    return true;
}

// Whether a component of the snapshot waits for its painter (a change, an animation step,
// the focus ring's march, a caret's blink).
bool anyNodeDirty (const std::vector<KVLRenderNode>& nodes)
{
    for (const auto& n : nodes)
        if ((n.scaffold != nullptr && n.scaffold->dirty.load()) || anyNodeDirty (n.children))
            return true;
    return false;
}
} // namespace

bool KVLAudioProcessorEditor::takeFrameCapture (FrameCapture& out)
{
    if (! captureReady.load())
        return false;
    out = std::move (capture);
    captureReady.store (false);
    return true;
}

void KVLAudioProcessorEditor::onHostTempo (KVLAudioProcessorEditor* e, double bpm) { e->hostTempo.take (bpm); }

void KVLAudioProcessorEditor::onRenderTempo (KVLAudioProcessorEditor* e, double ppq, double bpm)
{
    e->sketchHost.setTempoAndPosition (ppq, bpm);
}

void KVLAudioProcessorEditor::onPlayingChanged (KVLAudioProcessorEditor* e, bool playing)
{
    if (! playing)
        return;
    e->sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s != nullptr)
            s->fullRedraw = true;
        return 0;
    });
}

void KVLAudioProcessorEditor::onRenderReset (KVLAudioProcessorEditor* e)
{
    ++e->renderResets;
    const bool exists = e->sketchHost.withSketch ([] (DVN7416KVLSketch* s) {
        if (s == nullptr)
            return false;
        s->reset();
        s->fullRedraw = true;
        s->lastFullRedraw = std::chrono::steady_clock::now();
        return true;
    });
    if (exists)
        e->sketchHost.initializeSketch();
}

void KVLAudioProcessorEditor::applyAudioParams (const KVLAudioProcessor::AudioParamsForUI& params)
{
    if (audioParamsCache.valid && ! configurationDiffers (audioParamsCache.params, params))
        return;
    audioParamsCache.valid = true;
    audioParamsCache.params = params;
    audioParamsCache.params.meters.reset();
    refreshAvailability();
    // The framework marks no parameter hidden for a channel configuration; the set stays
    // empty and the layouts draw every element.
    std::set<unsigned> hidden;
    if (hidden != hiddenParameters)
    {
        hiddenParameters = hidden;
        const std::set<int> asInts (hidden.begin(), hidden.end());
        basicLayout->setHiddenParameters (asInts);
        advancedLayout->setHiddenParameters (asInts);
        backgroundDirty.store (true);
    }
}

void KVLAudioProcessorEditor::refreshAvailability()
{
    for (auto& c : controls)
    {
        if (c == nullptr)
            continue;
        const auto index = c->getParameterIndex();
        auto* parameter = processor.parameters[index];
        const bool enabled = parameter->enabled.load();
        const bool linkEnabled = parameter->enabledByLink.load();
        bool changed = false;
        if (! enabled)
        {
            if (c->isEnabled())
            {
                c->setEnabled (false);
                changed = c->disabledByParameter[index].exchange (true) != true;
            }
        }
        else if (linkEnabled != c->linkEnabled.load() || ! c->isEnabled() || c->disabledByParameter[index].load())
        {
            c->linkEnabled.store (linkEnabled);
            if (linkEnabled)
            {
                if (! c->overriddenByHost.load())
                    c->setEnabled (true);
                changed = c->disabledByParameter[index].exchange (false) != false;
            }
            else
            {
                c->setEnabled (false);
                changed = c->disabledByParameter[index].exchange (true) != true;
            }
        }
        if (changed)
            c->updateDisabledState();
        c->setVisible (c->visibleRequested);
    }
}

void KVLAudioProcessorEditor::pollParameters()
{
    bool tempoSyncChanged = false;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (i == kBpm)
            continue;
        float value = 0.0f, second = 0.0f;
        if (processor.parameterInterfaces[i]->pollChange (value, second))
        {
            parameterChanged (i, value, second);
            tempoSyncChanged = tempoSyncChanged || i == kTempoSync;
        }
    }
    const bool synced = paramValueFrom0to1 (kTempoSync, processor.parameterInterfaces[kTempoSync]->getUIValue()) == 1.0f;
    float value = 0.0f, second = 0.0f;
    const bool bpmChanged = processor.parameterInterfaces[kBpm]->pollChange (value, second);
    auto* bpmControl = controls[kBpm].get();
    if (synced)
    {
        if (tempoSyncChanged || hostTempo.changed)
        {
            const float t = static_cast<float> (hostTempo.current);
            const float v = (60.0f - 2.0f * t) / (-240.0f - t);
            parameterChanged (kBpm, v, 0.0f);
            for (auto& c : controls)
                if (c != nullptr && c->isTempoSyncable)
                    c->hostTempo = static_cast<double> (paramValueFrom0to1 (kBpm, v));
            if (tempoSyncChanged && bpmControl != nullptr)
                bpmControl->setOverriddenByHost (true, false);
        }
        else if (bpmChanged)
        {
            presetController->updateModifiedState();
        }
    }
    else
    {
        if (bpmChanged)
            parameterChanged (kBpm, value, 1.0f);
        else if (tempoSyncChanged)
            parameterChanged (kBpm, processor.parameterInterfaces[kBpm]->getUIValue(), 1.0f);
        if (tempoSyncChanged && bpmControl != nullptr)
            bpmControl->setOverriddenByHost (false, false);
    }
}

void KVLAudioProcessorEditor::updateFocusRing (std::shared_ptr<const KVLFocusRing::Data>& focusData)
{
    auto* focused = Component::getCurrentlyFocusedComponent();
    std::shared_ptr<const KVLFocusRing::Data> data;
    Rectangle<int> bounds;
    if (focused != nullptr && isParentOf (focused))
        if (auto* ring = dynamic_cast<KVLFocusRing*> (focused))
        {
            data = ring->getPublishedFocusRing(); // never the record its widget rewrites
            if (auto* overlayParent = focusRingParent->getParentComponent())
                bounds = overlayParent->getLocalArea (focused, focused->getLocalBounds());
        }
    focusRingParent->setTarget (data, bounds);
    focusData = focusRingParent->getTarget();
}

// Whether the next frame would differ from the last one drawn. Each reason is looked at on
// every tick (no short cut), so that what the tick remembers stays current.
bool KVLAudioProcessorEditor::frameChangedSinceLastTick (const RenderFrame& frame, bool newConfiguration)
{
    auto& last = published;
    bool changed = newConfiguration;

    // The component tree: other textures, other places, or a painter with work.
    if (! sameNodes (frame.nodes, last.nodes))
    {
        last.nodes = frame.nodes;
        changed = true;
    }
    changed = anyNodeDirty (frame.nodes) || changed;
    if (frame.focus != last.focus)
    {
        last.focus = frame.focus;
        changed = true;
    }
    const float scale = windowScale.load();
    if (getWidth() != last.width || getHeight() != last.height || scale != last.scale)
    {
        last.width = getWidth();
        last.height = getHeight();
        last.scale = scale;
        changed = true;
    }

    // The sketch: settings or values handed over, meter data from the audio thread (not while
    // a modal covers the sketch: the next frame after it closes delivers the newest), and what
    // the audio thread queued for the render thread (a reset, the transport, a new
    // configuration to build the sketch for).
    const uint32_t sketchChanges = sketchHost.changesHandedOver();
    if (sketchChanges != last.sketchChanges)
    {
        last.sketchChanges = sketchChanges;
        changed = true;
    }
    const auto hub = timerAudioParams.meters.lock();
    const uint64_t meterPublications = hub != nullptr ? hub->publications() : 0;
    if (meterPublications != last.meterPublications)
    {
        last.meterPublications = meterPublications;
        changed = changed || ! modalViewer->showing.load();
    }
    changed = processor.uiRenderQueue.size() > 0 || processor.audioParamsForRender.hasNew() || changed;

    // The render side: the last frame left something moving or did not finish; the window
    // has not drawn yet; the background is to be painted again; a frame is asked for.
    changed = renderWantsFrame.load() || glState.load() != 2 || backgroundDirty.load() || changed;
    changed = (captureRequested.load() && ! captureReady.load()) || changed;
    changed = frameRequested.exchange (false) || changed;
    return changed;
}

void KVLAudioProcessorEditor::publishRenderFrame (std::shared_ptr<const KVLFocusRing::Data> focusData, bool newConfiguration)
{
    auto& frame = renderFrames.pending;
    frame.nodes.clear();
    collectRenderNodes (frame.nodes, *this);
    frame.focus = std::move (focusData);
    // An idle window draws nothing: on a software renderer each frame costs the whole window's
    // fill and copy to the screen, redrawing what does not move.
    if (frameChangedSinceLastTick (frame, newConfiguration))
        published.repaintOwed = true;
    renderFrames.publish();
    const auto lastFrame = Clock::time_point (Clock::duration (lastRenderTime.load()));
    if (published.repaintOwed && Clock::now() - lastFrame >= std::chrono::milliseconds (4))
    {
        published.repaintOwed = false;
        ++repaintsTriggered;
        openGLContext.triggerRepaint();
    }
}

void KVLAudioProcessorEditor::timerCallback()
{
    // Visibility from the component tree and the cached window state: no window-system query
    // per component (nor, mostly, per tick).
    const KVLShowingScope showing (*this, windowShowing.aboveRootShowing());
    processor.uiTimerQueue.drain (this);

    // The size was chosen at construction, before the window was on a display: fit it to the
    // display once it is on one.
    if (! fittedToScreen && getTopLevelComponent()->isOnDesktop())
    {
        fittedToScreen = true;
        const float fit = largestScaleOnScreen (baseWidth (advancedPaneOpen));
        if (fit > 0.0f && windowScale.load() > fit)
            setWindowScale (advancedPaneOpen, windowScale.load());
        else
            keepWindowOnScreen();
    }

    // A new snapshot, or, for an editor opened on a running instance (the processor publishes
    // only when it is prepared or swaps its DSP), the one an earlier editor already took.
    const bool timerParams = audioParamsCache.valid ? processor.audioParamsForTimer.take (timerAudioParams)
                                                    : processor.audioParamsForTimer.takeLatest (timerAudioParams);
    if (timerParams)
        applyAudioParams (timerAudioParams);

    pollParameters();

    for (auto* layer : { &mainLayer, &masterLayer, &advancedLayer, &bannerLayer })
        if (KVLShowingScope::isShowing (*layer))
            for (auto& child : layer->getOwnedChildren())
                child->update (false);

    std::shared_ptr<const KVLFocusRing::Data> focusData;
    updateFocusRing (focusData);

    if (KVLShowingScope::isShowing (rootLayer))
        for (auto& child : rootLayer.getOwnedChildren())
            child->update (false);
    modalViewer->update (false);

    if (glState.load() == 1)
    {
        if (! openGLUnavailable)
        {
            openGLContext.detach();
            openGLUnavailable = true;
            repaint();
        }
    }
    else
    {
        publishRenderFrame (std::move (focusData), timerParams);
    }

    hostTempo.changed = false;
    hostTempo.increased = hostTempo.decreased = false;
    hostTempo.previous = hostTempo.current;
    ++timerTicks;
}

} // namespace juce
