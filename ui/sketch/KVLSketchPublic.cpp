/*
 * Hosts one sketch inside the editor, taking settings, parameter values and input on the message
 * thread and drawing on the render thread. The setters store values and flags that
 * applyPendingSettings later takes, applying them to the sketch and its layers before it prepares
 * the frame that compositeFrame draws. Mouse, key and file input goes straight to the sketch under
 * the mutex, and processPendingInput plays the resulting parameter changes and gestures to the
 * audio parameters. After releaseGLResources with a hub present, the next deliverMeterData
 * rebuilds the sketch unless updateSketch has done so already.
 */
#include "ui/sketch/KVLSketchPublic.h"

#include "product/DVNParamValues.h"

#include <cmath>

namespace
{
// Stands for no configuration yet. The -1 layouts differ from the 1 in defaultConfig, so a first
// updateSketch with that configuration is not mistaken for a repeat, even if its hub is null.
KVLSketchHostConfig unsetConfig()
{
    KVLSketchHostConfig c;
    c.inputLayout = c.outputLayout = -1;
    return c;
}

// Step mode for a change reported with snapByModifiers (the three mouse-button bits ignored).
int stepModeFor (uint32_t flags, int granularity)
{
    // The comparisons below are exact: a left-button drag with shift counts as shift alone, while
    // command and shift together match neither case and take the default.
    const int keys = int (flags) & ~(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier
                                     | juce::ModifierKeys::middleButtonModifier);
    if (keys == juce::ModifierKeys::commandModifier)
        return kStepModeGrid;
    // Shift swaps the two step sizes: with granularity 1 a plain drag is coarse and shift makes it
    // normal, with any other granularity it is the other way round.
    if (keys == juce::ModifierKeys::shiftModifier)
        return granularity == 1 ? kStepModeNormal : kStepModeCoarse;
    return granularity == 1 ? kStepModeCoarse : kStepModeNormal;
}

// The parameter's value snapped to the grid of a step mode around it.
float snapNormalised (unsigned index, int stepMode, float normalised)
{
    // Rounding is done on the plain value, since the step is in plain units and is looked up for
    // that value. With a step of 0.5, a plain 3.3 gives round (6.6) * 0.5 = 3.5.
    const float plain = paramValueFrom0to1Unsnapped (index, normalised);
    const auto step = getParamStep (index, stepMode, plain);
    const double s = step.asDouble();
    float snapped = plain;
    // Guards the division: with a step of zero the value goes on unrounded, and snapParamValue has
    // the last word either way.
    if (s > 0.0)
        snapped = float (std::round (double (plain) / s) * s);
    return paramValueTo0to1 (index, snapParamValue (index, snapped));
}
} // namespace

KVLSketchPublic::KVLSketchPublic (juce::AudioProcessor& processor, bool gpu) : gpuAcceleration (gpu)
{
    focusRingData->dash = 4;
    focusRingData->gap = 3;
    focusRingData->strokeWidth = 2.0f;
    focusRingData->outset = 2.5f;
    // From here on the ring record belongs to the render thread (compositeFrame).
    publishFocusRing();
    hostConfig = unsetConfig();
    const auto& list = processor.getParameters();
    // The position in the processor's list becomes the parameter index used by the sketch and the
    // gestures, so the two orders must match. A shorter list ends the loop early, and an entry of
    // another type is stored as null.
    for (int i = 0; i < kSketchParameterCount && i < list.size(); ++i)
        audioParameters[size_t (i)] = dynamic_cast<juce::KVLAudioParameter*> (list[i]);
    // The baseline for setParameterValue's comparison: reporting 0 and 0 first counts as no
    // change.
    for (auto& v : parameterValues)
        v.store (KVLSketchValuePair::pack (0.0f, 0.0f));
    // These six are written straight into value, without handOver; initializeSketch applies them
    // all to each new sketch, changed or not.
    advancedPaneOpen.value = false;
    meteringEnabled.value = true;
    language.value = 12;
    theme.value = 0;
    keyboardFocusMode.value = 0;
    focusedParameter.value = -1;
    setWantsKeyboardFocus (true);
    // Clicks land on this component and not on its children.
    setInterceptsMouseClicks (true, false);
    setMouseClickGrabsKeyboardFocus (true);
    // Room for one change per parameter and, below, for a begin and an end each (2 * 29 = 58), so
    // ordinary input does not allocate while the mutex is held.
    pendingParameterChanges.reserve (29);
    pendingGestures.reserve (58);
}

// The hub lets go of its receivers while the sketch still exists; the mutex keeps input and frame
// work out until both are done.
KVLSketchPublic::~KVLSketchPublic()
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (meterHub != nullptr)
        meterHub->resetReceivers();
    sketch.reset();
}

KVLSketchHostConfig KVLSketchPublic::defaultConfig()
{
    KVLSketchHostConfig c;
    c.dspBlockSize = c.hostBlockSize = 256;
    c.dspSampleRate = c.hostSampleRate = 48000.0;
    c.inputChannels = c.outputChannels = 2;
    c.latency = 0;
    c.inputLayout = c.outputLayout = 1;
    return c;
}

// ---------------------------------------------------------------------------
// Message thread: settings

void KVLSketchPublic::setAdvancedPaneOpen (bool open)
{
    advancedPaneOpen.set (open);
    handOver();
}

void KVLSketchPublic::setLanguage (int l)
{
    language.set (l);
    handOver();
}

void KVLSketchPublic::setTheme (int t)
{
    theme.set (t);
    handOver();
}

void KVLSketchPublic::setMeteringEnabled (bool e)
{
    meteringEnabled.set (e);
    handOver();
}

void KVLSketchPublic::setKeyboardFocusMode (int m)
{
    keyboardFocusMode.set (m);
    handOver();
}

void KVLSketchPublic::setFocusedParameter (int p)
{
    focusedParameter.set (p);
    handOver();
}

void KVLSketchPublic::setParameterValue (int index, float current, float previous)
{
    if (index < 0 || index >= kSketchParameterCount)
        return;
    // Both halves travel in one atomic word, so the render thread cannot pair a new current with
    // an old previous.
    const uint64_t bits = KVLSketchValuePair::pack (current, previous);
    if (parameterValues[size_t (index)].exchange (bits) != bits)
    {
        // Raised after the value is stored. The render thread clears the flag before it reads the
        // values, so a write that lands in between is seen at once or flagged for the next frame,
        // not lost.
        parameterValuesChanged.store (true);
        handOver();
    }
}

void KVLSketchPublic::setLayerDisabledByParameter (unsigned layerId, unsigned parameterIndex, bool disabled)
{
    // The table maps a layer to its parameters and each parameter to its own flag, so several
    // parameters can disable one layer independently. A first report of false is still stored and
    // published, because no entry exists yet.
    auto& inner = layerDisabledByParameter[int (layerId)];
    auto it = inner.find (int (parameterIndex));
    if (it != inner.end() && it->second == disabled)
        return;
    inner[int (parameterIndex)] = disabled;
    // The whole table is copied and published, and the flag is raised only afterwards, so a render
    // thread that sees newTable finds this version or a later one.
    layerDisabledMover.pending = layerDisabledByParameter;
    layerDisabledMover.publish();
    newTable.store (true);
    handOver();
}

// ---------------------------------------------------------------------------
// Message thread: input

void KVLSketchPublic::updateMouseCursor (std::optional<juce::MouseCursor> cursor)
{
    if (cursor.has_value())
    {
        // The component's own cursor is saved only on the first override. Moving from one layer to
        // another must not save the first layer's cursor as the one to restore.
        if (! cursorOverridden)
        {
            savedCursor = getMouseCursor();
            cursorOverridden = true;
        }
        setMouseCursor (*cursor);
    }
    else if (cursorOverridden)
    {
        setMouseCursor (savedCursor);
        cursorOverridden = false;
    }
}

void KVLSketchPublic::processPendingInput (int source)
{
    // Three passes keep each change inside its gesture: begins first, then values, then ends. A
    // begin and its end may come from different events, as in a drag. The caller holds the mutex,
    // which guards both lists.
    for (const auto& g : pendingGestures)
        if (g.begin)
            audioParameters.at (g.parameter)->beginGesture (source);
    for (const auto& change : pendingParameterChanges)
    {
        // Changes that do not ask for modifier snapping use the grid step whatever keys are down.
        const int mode = change.snapByModifiers ? stepModeFor (change.modifierFlags, granularity) : kStepModeGrid;
        auto* parameter = audioParameters.at (change.parameter);
        const float value = snapNormalised (change.parameter, mode, change.normalisedValue);
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
    pendingParameterChanges.clear();
    for (const auto& g : pendingGestures)
        if (! g.begin)
            audioParameters.at (g.parameter)->endGesture (source);
    pendingGestures.clear();
}

bool KVLSketchPublic::forwardMouseEvent (int kind, const juce::MouseEvent& event)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr)
    {
        // With no sketch there is no layer cursor to keep, and returning false lets the caller
        // pass the event to the parent.
        updateMouseCursor (std::nullopt);
        return false;
    }
    const bool handled = sketch->routeMouseEvent (kind, event, pendingParameterChanges, pendingGestures);
    if (handled)
        handOver(); // a layer may show the pointer's effect
    std::optional<juce::MouseCursor> cursor;
    if (sketch->mouseLayerActive)
        cursor = sketch->layers[size_t (sketch->mouseLayer)]->getMouseCursor();
    updateMouseCursor (cursor);
    // Only a press made on this component itself moves the keyboard focus. The sketch has already
    // routed the press, so focusedLayer is read after any change that made.
    if (handled && kind == 2 && event.originalComponent == this)
    {
        // No layer wants keys: the editor takes the focus if it can, otherwise whichever component
        // holds it gives it up. If this component had it, focusLost may run inside this call and
        // lock the mutex again, which works because the mutex is recursive.
        if (sketch->focusedLayer.load() == -1)
        {
            auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
            if (editor != nullptr && editor->getWantsKeyboardFocus() && editor->isEnabled())
                editor->grabKeyboardFocus();
            else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
        }
        else if (! hasKeyboardFocus.load())
            grabKeyboardFocus();
    }
    // Always: a mouse-up that no layer handled still closes the gestures the sketch opened.
    processPendingInput (juce::KVLAudioParameter::GestureSource::Mouse);
    return handled;
}

bool KVLSketchPublic::isInterestedInFileDrag (const juce::StringArray& files)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    return sketch != nullptr && sketch->isInterestedInFileDrag (files);
}

void KVLSketchPublic::handleFilesDropped (const juce::StringArray& files, int x, int y)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr)
        return;
    sketch->filesDropped (files, x, y, pendingParameterChanges, pendingGestures);
    processPendingInput (juce::KVLAudioParameter::GestureSource::Programmatic);
}

// The kind codes are those given to forwardMouseEvent by the handlers below. The position is
// converted first, since the parent expects its own coordinates.
void KVLSketchPublic::passToParent (int kind, const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const auto pe = e.getEventRelativeTo (parent);
    switch (kind)
    {
        case 0: parent->mouseEnter (pe); break;
        case 1: parent->mouseExit (pe); break;
        case 2: parent->mouseDown (pe); break;
        case 3: parent->mouseUp (pe); break;
        case 4: parent->mouseMove (pe); break;
        case 5: parent->mouseDrag (pe); break;
        default: break;
    }
}

void KVLSketchPublic::mouseEnter (const juce::MouseEvent& e) { if (! forwardMouseEvent (0, e)) passToParent (0, e); }
void KVLSketchPublic::mouseExit (const juce::MouseEvent& e) { if (! forwardMouseEvent (1, e)) passToParent (1, e); }
void KVLSketchPublic::mouseDown (const juce::MouseEvent& e)
{
    // A context click opens the editor's menu wherever it lands, over the display's layers too
    // (the sidebar took it and no menu opened), as the controls pass theirs on.
    if (e.mods.isPopupMenu())
    {
        // Returning here means the press never reaches routeMouseEvent, so it opens no gesture and
        // moves no focus.
        passToParent (2, e);
        return;
    }
    if (! forwardMouseEvent (2, e))
        passToParent (2, e);
}
void KVLSketchPublic::mouseUp (const juce::MouseEvent& e) { if (! forwardMouseEvent (3, e)) passToParent (3, e); }
void KVLSketchPublic::mouseMove (const juce::MouseEvent& e) { if (! forwardMouseEvent (4, e)) passToParent (4, e); }
void KVLSketchPublic::mouseDrag (const juce::MouseEvent& e) { if (! forwardMouseEvent (5, e)) passToParent (5, e); }

bool KVLSketchPublic::keyPressed (const juce::KeyPress& key)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    const bool used = sketch != nullptr && sketch->keyPressed (key, this);
    if (used)
        handOver();
    return used;
}

bool KVLSketchPublic::keyStateChanged (bool isKeyDown)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr || isKeyDown)
        return false;
    // Key-ups: every held arrow key that is no longer down is released.
    bool used = false;
    // Gathered first, so that the walk over heldArrowKeys stays valid even if handleKeyUp removes
    // entries from it.
    std::vector<int> released;
    for (const auto& [code, parameters] : sketch->heldArrowKeys)
        if (! juce::KeyPress::isKeyCurrentlyDown (code))
            released.push_back (code);
    for (int code : released)
        used = sketch->handleKeyUp ({ code, 0, 0, this }) || used;
    if (used)
        handOver();
    return used;
}

void KVLSketchPublic::focusGained (FocusChangeType) { hasKeyboardFocus.store (true); }

void KVLSketchPublic::focusLost (FocusChangeType)
{
    hasKeyboardFocus.store (false); // the next frame hides the ring
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch != nullptr)
    {
        // Held keys are released while focusedLayer still names the layer; only then is it
        // cleared.
        sketch->releaseAllKeys();
        sketch->focusedLayer = -1;
    }
}

bool KVLSketchPublic::SketchControlKeyForwarder::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // No layer of this product holds parameter controls: the key is never consumed here.
    std::lock_guard<KVLPriorityInheritingMutex> hold (host.mutex);
    return false;
}

bool KVLSketchPublic::SketchControlKeyForwarder::keyStateChanged (bool, juce::Component*)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (host.mutex);
    return false;
}

// ---------------------------------------------------------------------------
// Render thread

void KVLSketchPublic::updateSketch (std::weak_ptr<MeterMessaging> weakHub, KVLSketchHostConfig config)
{
    auto hub = weakHub.lock();
    // A repeat with the same hub and configuration keeps the sketch. After a context loss both are
    // also the same, so the flag is what forces the rebuild.
    if (hub == meterHub && config == hostConfig && ! rebuildAfterContextLoss)
        return;
    rebuildAfterContextLoss = false;
    if (meterHub != nullptr)
        meterHub->resetReceivers();
    if (hub != nullptr)
        hub->resetReceivers();
    meterHub = hub;

    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (config.isValid())
    {
        if (sketch != nullptr)
            sketch->releaseGPUResources();
        sketch.reset(); // the old sketch goes before the new one registers
        sketch = std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { kWidth, kHeight, gpuAcceleration },
                                                     config, hub.get());
        // Opened only once the new sketch has been constructed with the hub.
        if (hub != nullptr)
            hub->open();
        renderTargetChanged = true;
        // Locks the mutex a second time on this thread, which relies on it being recursive.
        initializeSketch();
        hostConfig = config;
    }
    else if (sketch != nullptr)
    {
        sketch->releaseGPUResources();
        sketch.reset();
    }
}

// Like the other apply methods, this needs the mutex held and a sketch present; initializeSketch
// and applyPendingSettings see to both.
void KVLSketchPublic::applyAdvancedPane()
{
    sketch->advancedPaneOpen = advancedPaneOpen.value.load();
    sketch->advancedPaneChanged();
}

void KVLSketchPublic::applyFocusedParameter()
{
    const int p = focusedParameter.value.load();
    // Layers are told only of a real change. A new sketch starts at -1, so with no parameter
    // focused its layers get no call.
    if (sketch->focusedParameter != p)
    {
        sketch->focusedParameter = p;
        for (auto& layer : sketch->layers)
            layer->setFocusedParameter (p);
    }
}

void KVLSketchPublic::applyMetering()
{
    const bool on = meteringEnabled.value.load();
    // The sketch is reset only when metering is on, before its layers learn of it; switching off
    // skips the reset.
    if (on)
        sketch->reset();
    for (auto& layer : sketch->layers)
    {
        layer->metering = on;
        layer->meteringChanged();
        layer->dirty = true;
    }
}

void KVLSketchPublic::applyKeyboardFocusMode()
{
    const bool doubleClick = keyboardFocusMode.value.load() == 1;
    sketch->doubleClickKeyEntry = doubleClick;
    for (auto& layer : sketch->layers)
        layer->doubleClickKeyEntry = doubleClick;
}

void KVLSketchPublic::applyTheme()
{
    const bool dark = theme.value.load() == 1;
    for (auto& layer : sketch->layers)
    {
        // Sidebar layers stay light in either theme.
        layer->dark = ! layer->inSidebar && dark;
        layer->themeChanged();
        layer->dirty = true;
    }
    sketch->themeChanged();
}

void KVLSketchPublic::applyLanguage()
{
    for (auto& layer : sketch->layers)
    {
        layer->language = language.value.load();
        layer->dirty = true;
    }
}

void KVLSketchPublic::applyLayerTable()
{
    // A null record leaves the sketch's flags as they are.
    const auto read = layerDisabledMover.read();
    if (read.record != nullptr)
        sketch->setLayersDisabled (*read.record);
}

// Gives a new sketch every current setting, since its own fields start from defaults. The changed
// flags are left alone, so one still raised merely applies its setting again in
// applyPendingSettings.
void KVLSketchPublic::initializeSketch()
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr)
        return;
    sketch->controlLookup = [] (unsigned) -> KVLSketchArrowKeyTarget* { return nullptr; };
    applyAdvancedPane();
    applyFocusedParameter();
    applyMetering();
    applyKeyboardFocusMode();
    sketch->setTempoAndPosition (ppqPosition, tempo);
    applyTheme();
    applyLanguage();
    applyLayerTable();
}

void KVLSketchPublic::setTempoAndPosition (double ppq, double bpm)
{
    // While the transport stands still both numbers repeat and the sketch is not told again.
    // Otherwise they wait here until applyPendingSettings passes them on.
    if (ppq == ppqPosition && bpm == tempo)
        return;
    ppqPosition = ppq;
    tempo = bpm;
    tempoChanged = true;
}

void KVLSketchPublic::deliverMeterData()
{
    if (rebuildAfterContextLoss)
        updateSketch (hubBeforeContextLoss, configBeforeContextLoss);
    meterDataArrived = false;
    if (meterHub == nullptr)
        return;
    // Read before delivering: what arrives meanwhile counts for the next frame.
    const uint64_t published = meterHub->publications();
    // Tests for a difference, not an amount: with 7 counted before and 9 now, the frame is marked
    // once. If a tenth arrives during delivery, the next frame compares 10 with 9 and is marked
    // too.
    meterDataArrived = published != publicationsDelivered;
    publicationsDelivered = published;
    try
    {
        meterHub->deliverToReceivers();
    }
    catch (...)
    {
        // A receiver given a payload it does not expect: the frame goes on.
    }
}

void KVLSketchPublic::applyPendingSettings (juce::OpenGLContext& context)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr)
        return;
    // Each flag is cleared before its value is read, so a setting changed during the apply raises
    // the flag again and is picked up next frame.
    if (advancedPaneOpen.changed.exchange (false))
        applyAdvancedPane();
    if (language.changed.exchange (false))
        applyLanguage();
    if (theme.changed.exchange (false))
        applyTheme();
    if (focusedParameter.changed.exchange (false))
        applyFocusedParameter();
    if (meteringEnabled.changed.exchange (false))
        applyMetering();
    if (keyboardFocusMode.changed.exchange (false))
        applyKeyboardFocusMode();
    if (tempoChanged)
    {
        tempoChanged = false;
        sketch->setTempoAndPosition (ppqPosition, tempo);
    }
    if (newTable.exchange (false))
        applyLayerTable();
    // Parameter values come after all settings, and prepareFrame last, so the frame is prepared
    // from the state just applied. The flag is exchanged before updateParameters starts reading
    // the values.
    sketch->updateParameters (parameterValuesChanged.exchange (false), parameterValues);
    sketch->prepareFrame (context, renderTargetChanged);
    renderTargetChanged = false;
}

KVLSketchFocusRing KVLSketchPublic::focusedLayerRing()
{
    // Without a valid focused layer the result is a default ring.
    const int index = sketch->focusedLayer.load();
    if (index < 0 || index >= int (sketch->layers.size()))
        return {};
    auto& layer = *sketch->layers[size_t (index)];
    auto ring = layer.getFocusRing();
    // Moves the ring from the layer's coordinates to the sketch's; layers in pane 4 also follow
    // the sliding pane. A ring at x 10 in a layer at x 600 with an offset of -20 ends at 590.
    ring.x += layer.elementRecord.bounds.getX();
    ring.y += layer.elementRecord.bounds.getY();
    const float offset = sketch->advancedPaneOffset.load();
    if (layer.elementRecord.pane == 4 && offset != 0.0f)
        ring.x += offset;
    return ring;
}

void KVLSketchPublic::compositeFrame (juce::OpenGLContext&)
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch == nullptr)
        return;
    // Draws into the current framebuffer's viewport, with limits that take in every z-order.
    sketch->compositeLayers (nullptr, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The smoothing moves on only after the draw, so this frame shows the step it was prepared
    // with. A requested full redraw likewise counts as done only now.
    sketch->parameterAnimation.advanceFrame();
    sketch->fullRedraw = false;
    auto& d = *focusRingData;
    if (hasKeyboardFocus.load())
    {
        const auto ring = focusedLayerRing();
        d.x = ring.x;
        d.y = ring.y;
        d.width = ring.width;
        d.height = ring.height;
        d.cornerRadius = ring.cornerRadius;
        // The colour is packed as alpha, red, green, blue from the top byte down and is stored as
        // red, green, blue, alpha: 0xFF336699 becomes 0.2, 0.4, 0.6, 1.0.
        d.colour[0] = float ((ring.colour >> 16) & 0xFF) / 255.0f;
        d.colour[1] = float ((ring.colour >> 8) & 0xFF) / 255.0f;
        d.colour[2] = float (ring.colour & 0xFF) / 255.0f;
        d.colour[3] = float ((ring.colour >> 24) & 0xFF) / 255.0f;
        // y was set afresh above, so this one-unit lift does not add up from frame to frame.
        if (d.kind != 0 && d.kind != 2)
            d.y -= 1.0f;
        d.visible = true;
    }
    else
        d.visible = false;
    publishFocusRing();
}

bool KVLSketchPublic::isSettled()
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    // Each of these means the next frame may differ whatever the sketch says. meterDataArrived
    // comes from this frame's deliverMeterData, and renderTargetChanged stays set until
    // applyPendingSettings has prepared a frame. Without a sketch there is nothing left to move.
    if (meterDataArrived || renderTargetChanged || rebuildAfterContextLoss)
        return false;
    return sketch == nullptr || sketch->isSettled();
}

void KVLSketchPublic::releaseGLResources()
{
    std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
    if (sketch != nullptr)
        sketch->releaseGPUResources();
    // Only a sketch with a hub needs rebuilding, because its receivers are dropped here. Without a
    // hub the sketch is kept, and its next prepareFrame runs as a first frame.
    if (meterHub != nullptr)
    {
        meterHub->resetReceivers();
        // The receivers are gone: the next frame rebuilds for the same hub and configuration.
        hubBeforeContextLoss = meterHub;
        // hostConfig equals this copy at the rebuild, so updateSketch would return early without
        // the flag set next.
        configBeforeContextLoss = hostConfig;
        rebuildAfterContextLoss = true;
    }
    if (sketch != nullptr)
        sketch->renderScale = 0.0f;
    renderTargetChanged = true;
}
