#pragma once
// KVLAudioProcessor: the plug-in's audio processor.
//
// Owns the 29 parameters (identifiers "0" to "28"), the plug-in state with the
// MIDI map, the lock-free queues between the threads, the load statistics
// and, once the host has prepared it, the DSP host DVNPublicDSP.
//
// Threads:
//   message thread (or the host's state thread): construction, state, MIDI map
//     updates, latency reports that come from an audio-thread swap;
//   preparing thread: prepareToPlay, reset (never while a block runs);
//   audio thread: processBlock / processBlockBypassed.
// The audio thread takes no lock and allocates nothing, also with MIDI: the
// block's pending changes live in fixed, preallocated storage; the audio
// thread's MIDI map is a fixed table; maps cross between the message and the
// audio thread through triple buffers, and the functions that announce them
// capture only the processor, so the queues store them inline. The message
// thread is woken through the async queue's semaphore, never a mutex.
//
// A host block longer than the prepared maximum is processed in pieces of at
// most the prepared size. Latency changes that an HQ swap makes on the audio
// thread or inside reset() are reported to the host from the message thread.
// reset() allocates, frees and locks nothing unless an HQ rebuild is in
// flight (it then waits for it).
//
// On a processor without SSE4.1 the vector library has no kernel: the
// processor is still created, builds no DSP host, passes audio through
// unprocessed and says why (getProcessingUnavailableReason).

#include "framework/DVNPublicDSP.h"
#include "framework/KVLAudioParameter.h"
#include "framework/KVLMidiMap.h"
#include "framework/KVLParameterManager.h"
#include "framework/KVLPluginState.h"
#include "framework/KVLPresetController.h"
#include "framework/KVLPublication.h"
#include "framework/KVLSignals.h"
#include "framework/LockFreeAsyncUpdateQueue.h"
#include "framework/KVLUndoManager.h"
#include "framework/LockFreeFunctionQueue.h"
#include "product/DVNChecked.h"
#include "product/DVNParamDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

class MeterMessaging;

namespace juce
{
class KVLAudioProcessorEditor;

class KVLAudioProcessor : public AudioProcessor, public KVLSignals::Trackable
{
public:
    enum BypassState : int
    {
        Bypassed = 0,
        Processing = 1
    };

    using MidiMessageType = KVLMidi::MidiMessageType;
    using MidiMap = KVLMidi::MidiMap;
    using MidiEvent = KVLMidi::MidiEvent;
    using AudioMidiMap = KVLMidi::AudioMidiMap;
    using KVLPluginState = juce::KVLPluginState;
    using LockFreeAsyncUpdateQueue = juce::LockFreeAsyncUpdateQueue;

    // Load statistics of one callback, shared with the editor's diagnostics.
    struct CPUUsage
    {
        std::atomic<bool> enabled { false }; // written by the editor, read by the measured callback
        std::atomic<float> load { -1.0f }; // -1 restarts the statistics
        bool measuring = false;
        std::chrono::steady_clock::time_point start {};
        int64_t count = 0;
        double mean = 0.0;
        double m2 = 0.0;

        // Adds one measurement (percent of real time) and publishes the mean.
        void addMeasurement (double x);
    };

    // What the editor's timer and render callback read.
    struct AudioParamsForUI
    {
        int dspBlockSize = 0;
        int hostBlockSize = 0;
        double dspSampleRate = 0.0;
        double hostSampleRate = 0.0;
        int inputChannels = 0;
        int outputChannels = 0;
        unsigned int latency = 0;
        int inputLayout = -1;
        int outputLayout = -1;
        std::weak_ptr<MeterMessaging> meters;
    };

    // The host's transport for the current block.
    struct HostData
    {
        bool isPlaying = false, hasIsPlaying = false;
        double bpm = 0.0;
        bool hasBpm = false;
        int frameRateCode = 0;
        bool hasFrameRateCode = false;
        double timeInSeconds = 0.0;
        bool hasTimeInSeconds = false;
        double ppqPosition = 0.0;
        bool hasPpqPosition = false;
    };

    KVLAudioProcessor();
    ~KVLAudioProcessor() override;

    // ---- Identity ----
    const String getName() const override;
    StringArray getAlternateDisplayNames() const override;
    // JUCE 7 has no virtual for it; kept as a plain member.
    String getPageFileName() const { return "DigiPageTable.xml"; }
    // The LV2 takes MIDI on an event input of its own, beside the control
    // port that takes time positions (cmake/patches/juce_lv2_midi_input.patch).
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Empty, except in the LV2 build: its manifest lists the program as a
    // preset, which hosts show by this name.
    const String getProgramName (int index) override;
    void changeProgramName (int, const String&) override {}
    CurveData getResponseCurve (CurveData::Type) const override { return {}; }
    // The editor lives in a layer above this one: the plug-in registers it
    // through these hooks (setEditorHooks) before it creates a processor.
    // Without registered hooks the processor has no editor.
    struct EditorHooks
    {
        // Builds the editor (message thread); may throw.
        AudioProcessorEditor* (*create) (KVLAudioProcessor&) = nullptr;
        // The functions the audio thread queues for an open editor run these.
        void (*hostTempo) (KVLAudioProcessorEditor*, double bpm) = nullptr;               // timer
        void (*renderTempo) (KVLAudioProcessorEditor*, double ppq, double bpm) = nullptr;  // render
        void (*playingChanged) (KVLAudioProcessorEditor*, bool playing) = nullptr;        // render
        void (*renderReset) (KVLAudioProcessorEditor*) = nullptr;                         // render
    };
    // Process-wide; the hooks must outlive every processor (a static table).
    static void setEditorHooks (const EditorHooks* hooks) noexcept;
    static const EditorHooks* getEditorHooks() noexcept;
    bool hasEditor() const override;
    // An editor whose construction throws is no editor: the exception stops
    // here (the format wrappers do not catch it) and the host shows its own
    // view instead.
    AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // ---- Preparing and processing ----
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void processBlockBypassed (AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlockInternal (AudioBuffer<float>& buffer, MidiBuffer& midi, BypassState state);

    // ---- State ----
    void getStateInformation (MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // ---- Layout codes ----
    static int layoutCodeForChannelSet (const AudioChannelSet& set);
    static AudioChannelSet channelSetForLayoutCode (int code);
    // The supported (input, output) pair with the most channels.
    static std::pair<int, int> defaultLayoutCodes();

    // Reports the DSP host's latency to the host (nothing without a DSP host).
    // Any thread but the audio thread; safe against a concurrent prepareToPlay.
    void updateLatency();
    // Publishes a fresh AudioParamsForUI to both publication buffers.
    void updateAudioParamsForUI();
    // Message thread: reports a latency change that a swap made on the audio
    // thread (the processor's timer calls it; tests may call it directly).
    void dispatchPendingLatencyReport();
    bool isLatencyReportPending() const noexcept { return latencyReportPending.load(); }

    // Message thread: runs now the preset reselection that a restore on
    // another thread has scheduled (it would otherwise come with the loop).
    void dispatchPendingPresetRestore() { callbackGuard->runPendingRestore(); }

    // Slot of the plug-in state's stateLoaded: hands the map to the audio thread.
    void midiMapUpdated();
    // Slot of the preset controller's defaultPresetChanged: every parameter's
    // default value becomes the default preset's value (unclamped), or the
    // record's default where the preset holds none. Values stay.
    void updateParameterDefaults();
    // Message thread: hands a map to the audio thread (a latest-value slot the
    // audio thread takes from at the start of each block; the latest handed
    // map wins, also when audioQueue is full). midiMapUpdated and the editor's
    // map actions.
    void handMidiMapToAudioThread (const MidiMap& map);

    // ---- Telling the host of changes ----
    // Message thread: the state the host saves was changed here, not by the
    // host: an edit in the editor, a MIDI-driven change, a preset, undo or
    // redo, A/B, a learned or cleared mapping, a lock. The host marks its
    // project modified (the VST3 wrapper calls setDirty, the LV2 wrapper
    // writes state:StateChanged on its output port at the next block), so it
    // keeps the change or asks before it quits. The undo history, the plug-in
    // state and A/B call it; changes that make no undo step call it
    // themselves. The host's own changes (automation, a restored state) are
    // not reported. Does nothing while a StateReportHold exists.
    void reportStateChangeToHost();
    // Changes made while one exists are the plug-in's own bookkeeping, not
    // the user's (an editor writes its defaults into the state as it opens).
    // Message thread.
    class StateReportHold
    {
    public:
        explicit StateReportHold (KVLAudioProcessor& p) : processor (p) { ++processor.stateReportHolds; }
        ~StateReportHold() { --processor.stateReportHolds; }
        StateReportHold (const StateReportHold&) = delete;
        StateReportHold& operator= (const StateReportHold&) = delete;

    private:
        KVLAudioProcessor& processor;
    };

    // ---- Members other parts use ----
    std::shared_ptr<DVNPublicDSP> dspHost;
    std::mutex processorMutex;
    KVLSignals::Signal<void()> midiMapChanged;
    LockFreeFunctionQueue<KVLAudioProcessorEditor> uiTimerQueue { true };
    LockFreeFunctionQueue<KVLAudioProcessorEditor> uiRenderQueue { true };
    // Drained on the audio thread: what a function captured is released by
    // the message thread's later push into its slot.
    LockFreeFunctionQueue<KVLAudioProcessor> audioQueue { false, KVLReleaseBy::Producer };
    LockFreeFunctionQueue<KVLAudioProcessor> audioQueue2 { false, KVLReleaseBy::Producer };
    KVLPublication<AudioParamsForUI> audioParamsForTimer;
    KVLPublication<AudioParamsForUI> audioParamsForRender;
    DVNAudioBuffer<float> inputStaging;
    DVNAudioBuffer<float> outputStaging;
    std::array<KVLAudioParameter*, kNumParameters> parameters {};
    std::array<KVLAudioParameterUI*, kNumParameters> parameterInterfaces {};
    KVLPluginState pluginState;
    // The undo history (gestures and preset changes), the manager that records
    // it and keeps the A/B snapshots, and the presets. Message thread.
    KVLUndoManager undoManager;
    KVLParameterManager parameterManager { *this, undoManager };
    std::shared_ptr<KVLPresetController> presetController;
    // The drawing document, kept for the processor's lifetime once its first
    // editor has read it (later editors reuse it). Message thread.
    struct DrawingKeeper
    {
        std::once_flag once;
        std::shared_ptr<void> document;
    } drawingKeeper;
    std::shared_ptr<CPUUsage> audioCpuUsage;
    std::shared_ptr<CPUUsage> renderCpuUsage;
    HostData hostData;
    std::array<DVNChecked<float>, kNumParameters> handedValues;
    std::array<DVNChecked<float>, kNumParameters> previousHandedValues;
    DVNChecked<BypassState> bypassState;
    LockFreeAsyncUpdateQueue asyncUpdateQueue;
    std::atomic<bool> midiLearnArmed { false };
    std::atomic<int32_t> midiLearnTarget { -1 };
    AudioMidiMap audioMidiMap;
    // The current block's MIDI-driven changes (audio thread).
    KVLMidi::PendingChanges pendingChanges;

    // The effect the next DSP host builds (empty: the product's effect).
    DVNPublicDSP::EffectFactory effectFactory;

    // Blocks processed (tests).
    uint64_t getProcessedBlockCount() const noexcept { return processedBlocks.load(); }

    // False when this processor cannot run the effect (no SSE4.1): the plug-in
    // then passes audio through unprocessed, and the reason says why (empty
    // while processing is available). For the editor's diagnostics.
    bool isProcessingAvailable() const noexcept { return ! processingUnavailable; }
    String getProcessingUnavailableReason() const;

private:
    // The message-thread callbacks that reach into this processor (the latency
    // report timer, the preset reselection after a restore) go through this
    // guard. Hosts may destroy the plug-in on a thread other than JUCE's
    // message thread (the LV2 wrapper runs that loop on a thread of its own),
    // so the destructor clears the owner under the guard's mutex: a callback
    // that is running finishes first, one that runs later does nothing. The
    // guard outlives the processor in the callbacks that hold it.
    struct MessageCallbackGuard
    {
        std::mutex mutex;
        KVLAudioProcessor* owner = nullptr;
        std::atomic<bool> restorePending { false };
        // Runs f(owner) on the calling thread while the owner is alive.
        template <typename F>
        void withOwner (F&& f)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (owner != nullptr)
                f (*owner);
        }
        void runPendingRestore()
        {
            withOwner ([this] (KVLAudioProcessor& p) {
                if (restorePending.exchange (false))
                    p.restorePresetState();
            });
        }
    };
    // After a restore: the recorded preset is selected again (without its
    // values) and the modified flag recomputed from the restored values, on
    // the message thread.
    void restorePresetState();

    struct LatencyTimer : public Timer
    {
        explicit LatencyTimer (std::shared_ptr<MessageCallbackGuard> g) : guard (std::move (g)) {}
        void timerCallback() override
        {
            guard->withOwner ([] (KVLAudioProcessor& p) { p.dispatchPendingLatencyReport(); });
        }
        std::shared_ptr<MessageCallbackGuard> guard;
    };

    static BusesProperties makeBuses();
    DVNAbstractDSP::HostConfig makeHostConfig (double sampleRate, int blockSize) const;
    // Whether makeHostConfig would give c, found without building one (a
    // prepare that keeps the DSP host allocates nothing).
    bool matchesHostConfig (const DVNAbstractDSP::HostConfig& c, double sampleRate, int blockSize) const;
    void applyLayoutRules (const DVNAbstractDSP::HostConfig& config);
    void handAllParametersForReset (DVNPublicDSP& host);
    void updateHostData (DVNPublicDSP& host);
    bool followReportedTransport (int numSamples, double sampleRate);
    void queueTempoForEditor (bool withPosition);
    void handOverSubBlock (DVNPublicDSP& host, int start, bool firstSubBlock, double sampleRate);
    void onHostLatencyChanged();
    void notifyHostOfMidiChanges();
    void postLearnStore();
    void queueLearnStore();
    // Functions run by the message thread / the audio thread.
    void storeLearnedMidiMap();
    void notifyHostOfPendingParameters();
    void takeHandedMidiMap();
    static int frameRateCodeFor (const AudioPlayHead::FrameRate& rate);

    std::atomic<bool> latencyReportPending { false };
    // reportStateChangeToHost: holds in force, and whether the processor is
    // going (the undo history says "nothing to undo" as it ends).
    int stateReportHolds = 0;
    bool stateReportsEnded = false;
    // Guards dspHost between prepareToPlay (which replaces it) and the message
    // thread's latency report; the audio thread never takes it (the host does
    // not prepare while a block runs). Held only to read or swap the pointer.
    mutable std::mutex dspHostMutex;
    // Set while reset() runs: a swap it completes reports its latency from
    // the message thread (hosts may reset on the audio thread).
    std::atomic<bool> inReset { false };
    // The vector library found no kernel for this processor.
    bool processingUnavailable = false;
    // The last transport an LV2 host reported, as reported, and the samples
    // processed while playing since then (audio thread only).
    struct ReportedTransport
    {
        HostData position;
        bool valid = false;
        int64 samplesSince = 0;
    } lastReportedTransport;
    // Maps in transit: learnt on the audio thread for the message thread, and
    // handed by the message thread to the audio thread. Each has one writer
    // thread and one reader thread.
    KVLPublication<AudioMidiMap> learnedMidiMap;
    KVLPublication<AudioMidiMap> handedMidiMap;
    // A learn-store / host-notify function is queued and has not started yet:
    // later blocks need not queue another (it reads the latest state).
    std::atomic<bool> learnStoreQueued { false };
    std::atomic<bool> hostNotifyQueued { false };
    // A post found the ring full; the next block tries again (audio thread).
    bool learnStoreRetry = false;
    bool hostNotifyRetry = false;
    std::atomic<bool> inAudioCallback { false };
    std::atomic<uint64_t> processedBlocks { 0 };
    std::shared_ptr<MessageCallbackGuard> callbackGuard;
    std::unique_ptr<LatencyTimer> latencyTimer;
};
} // namespace juce

using juce::KVLAudioProcessor;
