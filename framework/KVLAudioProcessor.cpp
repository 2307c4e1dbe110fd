#include "framework/KVLAudioProcessor.h"

#include "dsp/DVNFiniteInput.h"
#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "product/ProductTables.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace juce
{
// ---------------------------------------------------------------------------
// CPU statistics

void KVLAudioProcessor::CPUUsage::addMeasurement (double x)
{
    const int64_t k = count;
    count = k + 1;
    if (k == 0)
    {
        mean = x;
        m2 = 0.0;
        load.exchange (static_cast<float> (x));
        return;
    }
    const double d = x - mean;
    const double newMean = mean + d / static_cast<double> (k + 1);
    m2 = m2 + (x - newMean) * d;
    mean = newMean;
    load.exchange (static_cast<float> (newMean));
}

// ---------------------------------------------------------------------------
// Construction and identity

AudioProcessor::BusesProperties KVLAudioProcessor::makeBuses()
{
    const auto codes = defaultLayoutCodes();
    return BusesProperties()
        .withInput ("Input", channelSetForLayoutCode (codes.first), true)
        .withOutput ("Output", channelSetForLayoutCode (codes.second), true);
}

KVLAudioProcessor::KVLAudioProcessor() : AudioProcessor (makeBuses())
{
    presetController = std::make_shared<KVLPresetController> (*this);
    audioCpuUsage = std::make_shared<CPUUsage>();
    renderCpuUsage = std::make_shared<CPUUsage>();

    parameterManager.setPresetController (presetController);
    presetController->presetChangeBegin.connect (&parameterManager, &KVLParameterManager::beginPresetChange);
    presetController->presetChangeEnd.connect (&parameterManager, &KVLParameterManager::endPresetChange);
    presetController->presetRecorded.connect (&pluginState, &KVLPluginState::setLastPresetRecorded);
    presetController->defaultPresetChanged.connect (this, &KVLAudioProcessor::updateParameterDefaults);
    pluginState.stateLoaded.connect (this, &KVLAudioProcessor::midiMapUpdated);

    // Reads the preset files and selects the recorded (still none: the
    // default) preset without applying it.
    presetController->initialise();

    // Initial values: the default preset's, limited to the range, else the
    // record's default.
    const KVLPreset* defaultPreset = presetController->getDefaultPreset();
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const KVLParamSpec& record = kParamSpecs[i];
        float initial = record.defaultValue;
        if (defaultPreset != nullptr && defaultPreset->values[i].has_value())
            initial = jlimit (record.minValue, record.maxValue, paramValueFrom0to1Unclamped (i, *defaultPreset->values[i]));
        auto* parameter = new KVLAudioParameter (static_cast<int> (i), String::fromUTF8 (record.name),
                                                 record.versionHint, initial);
        parameters[i] = parameter;
        parameterInterfaces[i] = parameter;
        addParameter (parameter);
    }

    // Without a kernel (no SSE4.1) nothing of the vector library may run: the
    // plug-in stays usable and passes audio through.
    processingUnavailable = ! vDVN_simd;

    // What changes the state the host saves, once everything exists (the
    // selection above is the instance's starting point, not an edit).
    undoManager.undoStateChanged.connect (this, &KVLAudioProcessor::reportStateChangeToHost);
    parameterManager.snapshotRestored.connect (this, &KVLAudioProcessor::reportStateChangeToHost);
    pluginState.changed.connect (this, &KVLAudioProcessor::reportStateChangeToHost);

    callbackGuard = std::make_shared<MessageCallbackGuard>();
    callbackGuard->owner = this;
    if (MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        latencyTimer = std::make_unique<LatencyTimer> (callbackGuard);
        latencyTimer->startTimer (30);
    }
}

KVLAudioProcessor::~KVLAudioProcessor()
{
    stateReportsEnded = true;
    pluginState.stopAsyncNotifications();
    {
        // Waits for a message-thread callback that is running; later ones find
        // no owner.
        const std::lock_guard<std::mutex> lock (callbackGuard->mutex);
        callbackGuard->owner = nullptr;
    }
    if (latencyTimer != nullptr)
    {
        // A timer is stopped and destroyed on the message thread; a host may
        // destroy the plug-in on another.
        auto* messageManager = MessageManager::getInstanceWithoutCreating();
        if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        {
            std::shared_ptr<LatencyTimer> timer (std::move (latencyTimer));
            if (! MessageManager::callAsync ([timer]() mutable { timer.reset(); }))
                timer.reset();
        }
        latencyTimer.reset();
    }
    // The DSP host's signals call into this processor: end them before the
    // members they use go.
    if (dspHost)
        dspHost->waitForJobs();
}

const String KVLAudioProcessor::getName() const { return String (kProductName); }

String KVLAudioProcessor::getProcessingUnavailableReason() const
{
    if (! processingUnavailable)
        return {};
    return String (kProductName) + " needs a processor with SSE4.1; this one has none, so audio passes through unprocessed.";
}

StringArray KVLAudioProcessor::getAlternateDisplayNames() const
{
    StringArray names;
    for (const auto& name : kAlternateDisplayNames)
        names.add (String (name));
    return names;
}

// ---------------------------------------------------------------------------
// State

void KVLAudioProcessor::getStateInformation (MemoryBlock& destData)
{
    // A restore made on another thread finishes on the message thread (the MIDI map handed on,
    // the preset selected again). Read back on the message thread before that has run, the
    // state would lack it: finish it first, as the loop would a moment later.
    if (auto* messageManager = MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        pluginState.dispatchPendingStateLoaded();
        callbackGuard->runPendingRestore();
    }
    pluginState.getStateInformation (destData, getParameters());
}

void KVLAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! pluginState.setStateInformation (data, sizeInBytes, getParameters()))
        return;
    auto* messageManager = MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        callbackGuard->restorePending = false;
        restorePresetState();
    }
    else if (! callbackGuard->restorePending.exchange (true))
    {
        // One reselection serves any number of restores before it runs.
        if (! MessageManager::callAsync ([guard = callbackGuard] { guard->runPendingRestore(); }))
            callbackGuard->restorePending = false;
    }
}

void KVLAudioProcessor::restorePresetState()
{
    // The restored "LastPresetRecorded" is selected again as a reload does
    // (falling back to the default preset when it names none), and the
    // modified flag follows from the restored values.
    presetController->loadPresets();
    presetController->updateModifiedState();
}

void KVLAudioProcessor::updateParameterDefaults()
{
    const KVLPreset* preset = presetController->getDefaultPreset();
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        float value = kParamSpecs[i].defaultValue;
        if (preset != nullptr && preset->values[i].has_value())
            value = paramValueFrom0to1Unclamped (i, *preset->values[i]);
        parameters[i]->setDefaultPlainValue (value);
    }
}

void KVLAudioProcessor::midiMapUpdated()
{
    handMidiMapToAudioThread (pluginState.getMidiMap());
    midiMapChanged.emit();
}

void KVLAudioProcessor::handMidiMapToAudioThread (const MidiMap& map)
{
    // The map waits in the triple buffer, a latest-value slot: the audio
    // thread looks at it at the start of every block (and when prepared) and
    // copies a new one in: no allocation and no release of memory there. No
    // queued function carries it, so a full audioQueue cannot leave the audio
    // thread on an older map.
    handedMidiMap.publish (AudioMidiMap (map));
}

void KVLAudioProcessor::takeHandedMidiMap()
{
    AudioMidiMap map;
    if (handedMidiMap.take (map))
        audioMidiMap = map;
}

// ---------------------------------------------------------------------------
// Preparing and resetting

DVNAbstractDSP::HostConfig KVLAudioProcessor::makeHostConfig (double sampleRate, int blockSize) const
{
    DVNAbstractDSP::HostConfig c;
    c.blockSize = std::max (blockSize, 1);
    c.sampleRate = sampleRate;
    const auto* inBus = getBus (true, 0);
    const auto* outBus = getBus (false, 0);
    const AudioChannelSet inSet = inBus != nullptr ? inBus->getCurrentLayout() : AudioChannelSet::disabled();
    const AudioChannelSet outSet = outBus != nullptr ? outBus->getCurrentLayout() : AudioChannelSet::disabled();
    c.numInputChannels = inSet.size();
    c.numOutputChannels = outSet.size();
    c.inputLayout = layoutCodeForChannelSet (inSet);
    c.outputLayout = layoutCodeForChannelSet (outSet);
    // The input bus's channel types, in order.
    for (auto type : inSet.getChannelTypes())
        c.busChannelCounts.push_back (static_cast<int32_t> (type));
    const int wrapper = static_cast<int> (wrapperType);
    c.wrapperType = (wrapper >= 1 && wrapper <= 8) ? wrapper : 0;
    return c;
}

bool KVLAudioProcessor::matchesHostConfig (const DVNAbstractDSP::HostConfig& c, double sampleRate, int blockSize) const
{
    const auto* inBus = getBus (true, 0);
    const auto* outBus = getBus (false, 0);
    const AudioChannelSet noSet = AudioChannelSet::disabled();
    const AudioChannelSet& inSet = inBus != nullptr ? inBus->getCurrentLayout() : noSet;
    const AudioChannelSet& outSet = outBus != nullptr ? outBus->getCurrentLayout() : noSet;
    const int wrapper = static_cast<int> (wrapperType);
    if (c.blockSize != std::max (blockSize, 1) || c.sampleRate != sampleRate || c.numInputChannels != inSet.size()
        || c.numOutputChannels != outSet.size() || c.wrapperType != ((wrapper >= 1 && wrapper <= 8) ? wrapper : 0)
        || c.inputLayout != layoutCodeForChannelSet (inSet) || c.outputLayout != layoutCodeForChannelSet (outSet)
        || c.busChannelCounts.size() != static_cast<size_t> (inSet.size()))
        return false;
    for (int i = 0; i < inSet.size(); ++i)
        if (c.busChannelCounts[static_cast<size_t> (i)] != static_cast<int32_t> (inSet.getTypeOfChannel (i)))
            return false;
    return true;
}

void KVLAudioProcessor::handAllParametersForReset (DVNPublicDSP& host)
{
    std::array<float, kNumParameters> snapped {};
    for (unsigned i = 0; i < kNumParameters; ++i)
        snapped[i] = parameters[i]->getSnappedValue();
    const bool synced = snapped[5] == 1.0f;
    for (unsigned i = 1; i < kNumParameters; ++i)
    {
        if (i == 4 && synced)
            continue;
        host.setParameter (i, false, snapped[i]);
    }
}

void KVLAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (processingUnavailable)
    {
        // No DSP host: blocks pass through as the host gives them.
        setLatencySamples (0);
        audioQueue.drain (this);
        audioQueue2.drain (this);
        takeHandedMidiMap();
        return;
    }

    if (dspHost != nullptr && matchesHostConfig (dspHost->getConfig(), sampleRate, maximumExpectedSamplesPerBlock))
    {
        // Same configuration: keep the host. HQ Mode and the other values are
        // handed over here, off the audio thread, before the reset.
        handAllParametersForReset (*dspHost);
        dspHost->reset();
        dspHost->getActiveDSP()->setNonRealtime (isNonRealtime());
        dspHost->prefaultActive();
        return;
    }

    const auto config = makeHostConfig (sampleRate, maximumExpectedSamplesPerBlock);
    std::shared_ptr<DVNPublicDSP> host;
    std::shared_ptr<DVNPublicDSP> previous;
    {
        std::lock_guard<std::mutex> lock (processorMutex);
        const bool hq = parameters[20]->getValue() == 1.0f;
        host = std::make_shared<DVNPublicDSP> (config, hq, effectFactory);
        if (dspHost)
            dspHost->waitForJobs();
        std::lock_guard<std::mutex> pointerLock (dspHostMutex);
        previous = std::exchange (dspHost, host);
    }
    // The old host goes here, on the preparing thread (the message thread
    // holds it only under dspHostMutex), and its memory with it, before the
    // new host's delay memory is faulted in below.
    previous.reset();
    DVNPublicDSP::returnFreedMemory();

    host->getActiveDSP()->setTempoAndPosition (0.0, 120.0);
    updateAudioParamsForUI();
    host->activeDSPChanged.connect (this, &KVLAudioProcessor::updateAudioParamsForUI);
    setLatencySamples (static_cast<int> (host->reportedLatency()));
    host->latencyChanged.connect (this, &KVLAudioProcessor::onHostLatencyChanged);
    host->getActiveDSP()->setNonRealtime (isNonRealtime());

    inputStaging = DVNAudioBuffer<float> (static_cast<unsigned> (std::max (config.numInputChannels, 0)),
                                          static_cast<unsigned> (config.blockSize));
    outputStaging = DVNAudioBuffer<float> (static_cast<unsigned> (std::max (config.numOutputChannels, 0)),
                                           static_cast<unsigned> (config.blockSize));

    applyLayoutRules (config);

    // HQ Mode is handed over here, where preparing runs: the instance built
    // ahead is released now (on the host's job thread), so the first block
    // finds the host settled.
    // Not in the LV2: its wrapper prepares when the plug-in is instantiated,
    // before the host's first run hands over the parameter values (HQ Mode
    // restored from a session or set by the host), so HQ Mode read now is
    // only its default. There the instance built ahead waits, faulted in like
    // the active one, for the first block: HQ Mode on swaps it in at once, at
    // any rate, instead of building a doubled-rate instance from nothing while
    // the output stays faded out; HQ Mode off releases it on the job thread.
    const bool valuesArriveWithFirstBlock = wrapperType == wrapperType_LV2;
    if (! valuesArriveWithFirstBlock)
        host->setParameter (20, false, parameters[20]->getSnappedValue());
    // The instance that stays active gets its delay memory now, off the
    // audio thread, once the one it replaces has gone (the job thread
    // releases it), so both are never resident together (in the LV2 only
    // until its first block).
    host->waitForJobs();
    host->prefaultActive();
    if (valuesArriveWithFirstBlock)
        host->prefaultUpcoming();

    audioQueue.drain (this);
    audioQueue2.drain (this);
    takeHandedMidiMap();
}

void KVLAudioProcessor::applyLayoutRules (const DVNAbstractDSP::HostConfig& config)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        auto* p = parameters[i];
        const KVLParamSpec& paramRecord = kParamSpecs[i];
        const auto* entry = findHostOverride (paramRecord, config.inputLayout, config.outputLayout);
        if (entry == nullptr || (entry->mode != 0 && entry->mode != 2))
        {
            if (! p->enabled.load() || ! p->enabledByLink.load())
            {
                p->enabled.store (true);
                p->setValueNotifyingHost (p->getDefaultValue());
            }
            if (entry != nullptr)
                p->overriddenByHost.store (false);
        }
        else
        {
            const float plain = entry->value.get(); // throws "DVNChecked: value not valid"
            p->enabled.store (true);
            p->setValueNotifyingHost (paramValueTo0to1 (i, plain));
            p->enabled.store (false);
            p->overriddenByHost.store (entry->mode == 2);
        }

        std::vector<float> excluded;
        for (const auto& [value, pairs] : paramRecord.allowedChannelConfigs)
        {
            const bool listed = std::find (pairs.begin(), pairs.end(),
                                           KVLParamSpec::ChannelPair { config.numInputChannels,
                                                                       config.numOutputChannels })
                                != pairs.end();
            if (! listed)
                excluded.push_back (static_cast<float> (value));
        }
        p->setExcludedValues (excluded);
    }
}

void KVLAudioProcessor::reset()
{
    // Hosts may call this on the audio thread (JUCE's VST3 wrapper does from
    // setProcessing (false)): nothing here allocates, frees or locks. An HQ
    // change handed over now is built on the job thread (reset waits for it),
    // and the latency a swap brings is reported from the message thread.
    if (auto* host = dspHost.get())
    {
        struct ResetScope
        {
            std::atomic<bool>& flag;
            explicit ResetScope (std::atomic<bool>& f) : flag (f) { flag.store (true); }
            ~ResetScope() { flag.store (false); }
        } scope { inReset };
        host->handOverOnAudioThread();
        handAllParametersForReset (*host);
        host->reset();
    }
    // The open editor rebuilds its visuals (the push fails while none is attached).
    uiRenderQueue.push ([] (KVLAudioProcessorEditor* editor) {
        if (const auto* hooks = getEditorHooks(); hooks != nullptr && hooks->renderReset != nullptr)
            hooks->renderReset (editor);
    });
}

void KVLAudioProcessor::updateLatency()
{
    // Only the value is taken under the lock: reporting it may make the host
    // call back into the processor (even prepareToPlay).
    bool haveHost = false;
    unsigned int latency = 0;
    {
        std::lock_guard<std::mutex> lock (dspHostMutex);
        if (dspHost != nullptr)
        {
            haveHost = true;
            latency = dspHost->reportedLatency();
        }
    }
    if (haveHost)
        setLatencySamples (static_cast<int> (latency));
}

void KVLAudioProcessor::onHostLatencyChanged()
{
    if (inAudioCallback.load() || inReset.load())
        latencyReportPending.store (true); // reported from the message thread
    else
        updateLatency();
    updateAudioParamsForUI();
}

void KVLAudioProcessor::dispatchPendingLatencyReport()
{
    if (latencyReportPending.exchange (false))
        updateLatency();
}

void KVLAudioProcessor::updateAudioParamsForUI()
{
    AudioParamsForUI record;
    if (auto* host = dspHost.get())
    {
        const auto& c = host->getConfig();
        if (const auto& dsp = host->getActiveDSP())
        {
            record.dspBlockSize = static_cast<int> (dsp->getBlockSize());
            record.dspSampleRate = dsp->getSampleRate();
            record.meters = dsp->getMeterMessaging();
        }
        record.hostBlockSize = c.blockSize;
        record.hostSampleRate = c.sampleRate;
        record.inputChannels = c.numInputChannels;
        record.outputChannels = c.numOutputChannels;
        record.latency = host->reportedLatency();
        record.inputLayout = c.inputLayout;
        record.outputLayout = c.outputLayout;
    }
    // The slots that the publishes hand back may hold the last references to
    // an earlier instance's meters. After a swap on the audio thread they go
    // to the DSP host's clean-up (job thread) rather than being released here.
    AudioParamsForUI forTimer = record;
    AudioParamsForUI forRender = record;
    audioParamsForTimer.publishExchange (forTimer);
    audioParamsForRender.publishExchange (forRender);
    if (auto* host = dspHost.get())
    {
        host->releaseAfterSwap (std::move (forTimer.meters));
        host->releaseAfterSwap (std::move (forRender.meters));
    }
}

// ---------------------------------------------------------------------------
// Editor

namespace
{
std::atomic<const KVLAudioProcessor::EditorHooks*> editorHooks { nullptr };
}

void KVLAudioProcessor::setEditorHooks (const EditorHooks* hooks) noexcept { editorHooks.store (hooks); }

const KVLAudioProcessor::EditorHooks* KVLAudioProcessor::getEditorHooks() noexcept { return editorHooks.load(); }

bool KVLAudioProcessor::hasEditor() const
{
    const auto* hooks = getEditorHooks();
    return hooks != nullptr && hooks->create != nullptr;
}

AudioProcessorEditor* KVLAudioProcessor::createEditor()
{
    const auto* hooks = getEditorHooks();
    if (hooks == nullptr || hooks->create == nullptr)
        return nullptr;
    try
    {
        const StateReportHold hold (*this);
        return hooks->create (*this);
    }
    catch (...)
    {
        return nullptr;
    }
}

void KVLAudioProcessor::reportStateChangeToHost()
{
    if (stateReportHolds > 0 || stateReportsEnded)
        return;
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

// ---------------------------------------------------------------------------
// Block processing

void KVLAudioProcessor::processBlock (AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, Processing);
}

void KVLAudioProcessor::processBlockBypassed (AudioBuffer<float>& buffer, MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, Bypassed);
}

const String KVLAudioProcessor::getProgramName (int index)
{
    if (wrapperType == wrapperType_LV2 && index == 0)
        return getName();
    return {};
}

void KVLAudioProcessor::handOverSubBlock (DVNPublicDSP& host, int start, bool firstSubBlock, double sampleRate)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        auto* p = parameters[i];
        if (kParamSpecs[i].passesPreviousValue == 1)
            previousHandedValues[i] = p->exchangePreviousValue();
        handedValues[i] = p->getSnappedValue();
    }
    if (*bypassState == Bypassed)
    {
        handedValues[0] = 0.0f;
        previousHandedValues[0].reset();
    }

    const double offset = start > 0 ? static_cast<double> (start) / sampleRate : 0.0;
    DVNAbstractDSP& dsp = *host.getActiveDSP();
    if (hostData.hasTimeInSeconds)
        dsp.setTimeInSeconds (hostData.timeInSeconds + offset);
    if (hostData.hasPpqPosition && hostData.hasBpm)
    {
        dsp.setTempoAndPosition (hostData.ppqPosition + offset * (hostData.bpm / 60.0), hostData.bpm);
        if (*handedValues[5] == 1.0f)
        {
            handedValues[4] = static_cast<float> (hostData.bpm);
            previousHandedValues[4].reset();
        }
    }
    if (firstSubBlock && hostData.hasFrameRateCode)
        dsp.setFrameRate (hostData.frameRateCode);
    if (firstSubBlock && hostData.hasIsPlaying)
        host.setPlaying (hostData.isPlaying);

    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (previousHandedValues[i].isValid() && handedValues[i].isValid()
            && *previousHandedValues[i] != *handedValues[i])
            host.setParameter (i, false, *previousHandedValues[i]);
        if (handedValues[i].isValid())
            host.setParameter (i, false, *handedValues[i]);
        handedValues[i].reset();
        previousHandedValues[i].reset();
    }
}

void KVLAudioProcessor::processBlockInternal (AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState state)
{
    audioQueue.drain (this);
    audioQueue2.drain (this);
    takeHandedMidiMap();

    DVNPublicDSP* host = dspHost.get();
    if (host == nullptr)
        return;

    struct CallbackScope
    {
        std::atomic<bool>& flag;
        explicit CallbackScope (std::atomic<bool>& f) : flag (f) { flag.store (true); }
        ~CallbackScope() { flag.store (false); }
    } scope { inAudioCallback };

    const int n = buffer.getNumSamples();
    const int learnTarget = midiLearnTarget.load();
    const bool learnArmed = midiLearnArmed.load();

    // MIDI: changes by sample position, in preallocated storage.
    pendingChanges.clear();
    if (! midi.isEmpty())
    {
        KVLMidi::MidiEvent candidate;
        bool haveCandidate = false;
        for (const auto meta : midi)
        {
            const auto event = KVLMidi::parseMidiMessage (meta.data, meta.numBytes, meta.samplePosition, n);
            const bool taken = KVLMidi::applyMidiMessage (event, pendingChanges, audioMidiMap, parameters.data());
            if (! taken && learnArmed && learnTarget != -1)
            {
                candidate = event;
                haveCandidate = true;
            }
        }
        if (haveCandidate && KVLMidi::learn (candidate, learnTarget, audioMidiMap))
        {
            postLearnStore();
            KVLMidi::applyMidiMessage (candidate, pendingChanges, audioMidiMap, parameters.data());
        }
    }

    bypassState = state;
    updateHostData (*host);
    if (wrapperType == wrapperType_LV2)
    {
        // The carried tempo reaches the editor with every block, as other
        // formats' hosts report it (an editor opened later learns it too);
        // the position only when it moves or was reported anew.
        const bool newReport = followReportedTransport (n, host->getConfig().sampleRate);
        queueTempoForEditor (newReport || hostData.isPlaying);
    }
    else
    {
        queueTempoForEditor (true);
    }

    if (n > 0)
    {
        const double sampleRate = host->getConfig().sampleRate;
        const int maxBlock = std::max (host->getConfig().blockSize, 1);
        const int numInStaging = static_cast<int> (inputStaging.getNumChannels());
        const int numOutStaging = static_cast<int> (outputStaging.getNumChannels());
        const int bufferChannels = buffer.getNumChannels();
        const int inChannels = std::min (numInStaging, std::min (getMainBusNumInputChannels(), bufferChannels));
        const int outChannels = std::min (numOutStaging, std::min (getMainBusNumOutputChannels(), bufferChannels));

        auto& usage = *audioCpuUsage;
        if (usage.enabled)
        {
            if (usage.load.load() == -1.0f)
                usage.count = 0;
            usage.start = std::chrono::steady_clock::now();
            usage.measuring = true;
        }

        host->handOverOnAudioThread();
        const int numChanges = pendingChanges.size();
        int next = 0;
        bool first = true;
        int s = 0;
        while (s < n)
        {
            // Changes at this position, in order (positions lie in 0 .. n - 1).
            for (; next < numChanges && pendingChanges[next].samplePosition <= s; ++next)
            {
                const auto& change = pendingChanges[next].change;
                if (change.parameterIndex >= 0 && change.parameterIndex < static_cast<int> (kNumParameters))
                    parameters[static_cast<size_t> (change.parameterIndex)]->setValue (change.normalisedValue);
            }
            int e = std::min (n, s + maxBlock);
            if (next < numChanges)
                e = std::min (e, static_cast<int> (pendingChanges[next].samplePosition));
            const int length = e - s;

            handOverSubBlock (*host, s, first, sampleRate);
            first = false;

            for (int c = 0; c < numInStaging; ++c)
            {
                float* dst = inputStaging.getChannel (static_cast<unsigned> (c));
                if (c < inChannels)
                {
                    std::memcpy (dst, buffer.getReadPointer (c, s), sizeof (float) * static_cast<size_t> (length));
                    // Non-finite host samples enter as silence, before any state
                    // (converters, bypass delay, effect) can keep them.
                    DVNClearNonFinite (dst, static_cast<unsigned> (length));
                }
                else
                    std::memset (dst, 0, sizeof (float) * static_cast<size_t> (length));
            }
            host->process (inputStaging, outputStaging, static_cast<unsigned> (length), false);
            for (int c = 0; c < outChannels; ++c)
                std::memcpy (buffer.getWritePointer (c, s), outputStaging.getChannel (static_cast<unsigned> (c)),
                             sizeof (float) * static_cast<size_t> (length));
            s = e;
        }

        if (usage.measuring)
        {
            usage.measuring = false;
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - usage.start)
                    .count();
            usage.addMeasurement ((static_cast<double> (elapsed) * 1.0e-6 / n) * sampleRate * 0.1);
        }
    }

    // AAX hosts see the meters as parameters 29 and up; the product defines
    // none, so there is nothing to mirror.
    if (wrapperType == wrapperType_AAX)
    {
        for (int i = static_cast<int> (kNumParameters); i < getParameters().size(); ++i)
        {
            auto* meter = getParameters()[i];
            meter->setValue (parameters[0]->getValue() == 0.0f ? 0.0f : std::clamp (meter->getValue(), 0.0f, 1.0f));
            meter->sendValueChangedMessageToListeners (meter->getValue());
        }
    }

    bool anyChange = false;
    for (const auto& entry : pendingChanges)
    {
        const auto& change = entry.change;
        if (change.parameterIndex >= 0 && change.parameterIndex < static_cast<int> (kNumParameters))
        {
            parameters[static_cast<size_t> (change.parameterIndex)]->hostNotificationPending.store (true);
            anyChange = true;
        }
    }
    if (anyChange || hostNotifyRetry)
        notifyHostOfMidiChanges();
    if (learnStoreRetry)
        queueLearnStore();

    processedBlocks.fetch_add (1, std::memory_order_relaxed);
}

// The functions for the message thread capture only the processor, so the
// async queue stores them inline: posting allocates nothing. One queued
// function of each kind is enough, since it reads the latest state when it
// runs; its flag is cleared before it reads, so a later change either is seen
// by it or queues another.

// When the ring is full the function is not queued; a later block tries
// again, so the latest state still reaches the message thread.

void KVLAudioProcessor::postLearnStore()
{
    learnedMidiMap.publish (audioMidiMap);
    queueLearnStore();
}

void KVLAudioProcessor::queueLearnStore()
{
    learnStoreRetry = false;
    if (! learnStoreQueued.exchange (true))
    {
        if (! asyncUpdateQueue.post ([this] (LockFreeAsyncUpdateQueue*) { storeLearnedMidiMap(); }))
        {
            learnStoreQueued.store (false);
            learnStoreRetry = true;
        }
    }
}

void KVLAudioProcessor::storeLearnedMidiMap()
{
    learnStoreQueued.store (false);
    AudioMidiMap map;
    if (learnedMidiMap.take (map))
    {
        pluginState.setMidiMap (map.toMap());
        midiMapChanged.emit();
    }
}

void KVLAudioProcessor::notifyHostOfMidiChanges()
{
    hostNotifyRetry = false;
    if (! hostNotifyQueued.exchange (true))
    {
        if (! asyncUpdateQueue.post ([this] (LockFreeAsyncUpdateQueue*) { notifyHostOfPendingParameters(); }))
        {
            hostNotifyQueued.store (false);
            hostNotifyRetry = true;
        }
    }
}

void KVLAudioProcessor::notifyHostOfPendingParameters()
{
    hostNotifyQueued.store (false);
    bool any = false;
    for (auto* p : parameters)
    {
        if (p->hostNotificationPending.exchange (false))
        {
            p->beginGesture (KVLAudioParameter::Programmatic);
            p->endGesture (KVLAudioParameter::Programmatic);
            p->sendValueChangedMessageToListeners (p->getValue());
            any = true;
        }
    }
    // The values changed before the gestures opened, so they made no undo
    // step: the host hears of the change here.
    if (any)
        reportStateChangeToHost();
}
} // namespace juce
