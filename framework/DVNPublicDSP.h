#pragma once
// DVNPublicDSP: the DSP host between the plug-in processor and the effect.
//
// It owns the effect instance in use and runs it either at the host rate or,
// in HQ mode, at twice the host rate between an up-converter and a
// down-converter. Around the effect it applies the Preprocess Input Gain and
// Postprocess Output Gain, the Master On/Off switch (a 50 ms crossfade against
// the dry input delayed by the active latency) and the output fade of an
// instance swap.
//
// HQ Mode (parameter 20) cannot change an instance's rate in place: a change
// builds a second instance for the new rate on the host's job thread, fades
// the output to silence over 50 ms, swaps the new instance in at a block
// boundary (carrying the parameter and transport state over), publishes the
// new latency and fades back in; the old instance is released on the job
// thread. While a swap is pending further HQ Mode changes are ignored; every
// block hands HQ Mode over again, so the latest value starts its own rebuild
// once the pending one has finished.
//
// Threads:
//   process / setParameter / setPlaying: the host's audio thread (or the
//     thread that prepares or resets, never at the same time as process).
//   reset: the preparing/resetting thread (possibly the audio thread); it
//     blocks only while a job is in flight, and allocates nothing.
//   The job thread builds and releases instances. The audio thread hands it
//   work through atomics and a semaphore: no lock, no allocation.
// Once audio has run since the last reset, the audio thread never builds an
// effect instance. While handOverOnAudioThread() has been called since the
// last reset, it does not build one either: it posts the build and fades.

#include "dsp/DVNAbstractDSP.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNCrossfaded.h"
#include "dsp/DVNDelay.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNSRC.h"
#include "framework/KVLSignals.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <semaphore.h>

class DVNPublicDSP
{
public:
    using HostConfig = DVNAbstractDSP::HostConfig;
    // Builds an effect instance for a configuration and an oversampling factor
    // (0: host rate, 2: twice the host rate). Not called on the audio thread
    // once audio has run.
    using EffectFactory = std::function<std::shared_ptr<DVNAbstractDSP> (const HostConfig&, unsigned int)>;

    // The product's effect (DVN7416DSP).
    static EffectFactory defaultEffectFactory();

    // Builds both instances, the converters, buffers, fades and gains.
    // Throws std::runtime_error from the converters ("DVNSRC: source Sr is out
    // of bounds" below 8000 Hz), std::invalid_argument from the effect, and
    // std::bad_alloc; nothing of a partly built host remains.
    DVNPublicDSP (const HostConfig& config, bool hqMode, EffectFactory factory = {});
    ~DVNPublicDSP();

    DVNPublicDSP (const DVNPublicDSP&) = delete;
    DVNPublicDSP& operator= (const DVNPublicDSP&) = delete;

    // Emitted after a swap, on the thread that swapped (the audio thread or the
    // resetting one): first latencyChanged, then activeDSPChanged.
    KVLSignals::Signal<void()> latencyChanged;
    KVLSignals::Signal<void()> activeDSPChanged;

    // For the slots of latencyChanged and activeDSPChanged: a reference that
    // the slot would otherwise drop (for instance one to the swapped-out
    // instance's meters, whose last release frees memory) is kept here and
    // released by the clean-up that follows the swap, on the job thread.
    // Returns false, leaving the reference with the caller, outside those
    // slots or when the room (kReleaseRoom) is taken.
    bool releaseAfterSwap (std::weak_ptr<void>&& reference) noexcept;
    static constexpr unsigned int kReleaseRoom = 8;

    // ---- Block processing (audio thread) ----
    // numSamples is limited to the configured block size (larger requests are
    // cut); output holds at least the configured output channel count.
    void process (const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output, unsigned int numSamples,
                  bool flag);
    // Hands a plain value to the active instance; Stereo Phase (16) becomes 0
    // with one input and one output channel; HQ Mode (20) is then evaluated.
    void setParameter (unsigned int index, bool snap, float value);
    void setPlaying (bool isPlaying);
    // The processor calls this before it hands values over inside a block:
    // from then until the next reset, an HQ change never builds on this thread.
    void handOverOnAudioThread() noexcept { audioHandOver.store (true); }

    // Waits for the job thread, completes a pending swap, clears converter
    // histories and the dry delay, makes gain and switch targets jump, and
    // resets the active instance. Everything is cleared in place: with no
    // job in flight it allocates, frees and locks nothing (hosts may reset
    // on the audio thread). A swap it completes emits its signals here.
    void reset();

    // Faults in the active instance's delay memory (instances are built with
    // it untouched) and the host's own; contents are kept. Off the audio
    // thread, before audio runs: the processor calls it when preparing, the
    // job thread does the same for every instance it builds.
    void prefaultActive();
    // The same for the instance built ahead while it waits to be swapped in
    // (nothing when none waits); same threads and conditions.
    void prefaultUpcoming();

    // Hands the free memory the allocator keeps back to the system (after
    // instances were released). Not for the audio thread; the clean-up job
    // calls it after every release.
    static void returnFreedMemory() noexcept;

    // ---- Read access ----
    const HostConfig& getConfig() const noexcept { return config; }
    bool isPlaying() const noexcept { return playing; }
    const std::shared_ptr<DVNAbstractDSP>& getActiveDSP() const noexcept { return activeDSP; }
    // The upcoming instance's latency while it is ready to be swapped in,
    // else the active one's; in host-rate samples.
    unsigned int reportedLatency() const noexcept;
    unsigned int getActiveLatency() const noexcept { return activeLatency.load(); }
    double getConverterLatency() const noexcept { return converterLatency; }
    unsigned int getMaxLatency() const noexcept { return maxLatency; }
    bool isHQ() const noexcept { return currentHQ.load(); }
    bool isRequestedHQ() const noexcept { return requestedHQ.load(); }
    bool isSwapPending() const noexcept { return swapPending.load(); }
    bool isUpcomingReady() const noexcept { return upcomingReady.load(); }
    // A build on the job thread failed (out of memory, say); the request was given up.
    bool hasBuildFailed() const noexcept { return buildFailed.load(); }
    bool hasProcessedSinceReset() const noexcept { return processedSinceReset.load(); }
    bool hasUpcomingDSP() const noexcept { return upcomingDSP != nullptr; }
    bool hasInactiveDSP() const noexcept { return inactiveDSP != nullptr; }
    float getOutputFadeValue() const noexcept { return outputFade.mCurrent; }
    bool isMasterOn() const noexcept { return masterSwitch.getState(); }
    bool isMasterSwitching() const noexcept { return masterSwitch.isFading(); }
    float getPreGainDb() const noexcept { return preGain.mCurrent; }
    float getPostGainDb() const noexcept { return postGain.mCurrent; }
    // Waits until the job thread has nothing left to do (tests, reset).
    void waitForJobs();
    // Host latency of an instance: its own latency, halved plus the converter
    // latency when it runs oversampled; in host-rate samples.
    unsigned int hostLatencyOf (const DVNAbstractDSP& dsp) const noexcept;

private:
    // Internal steps of the rebuild (audio thread or the resetting thread).
    void initUpcomingDSP();
    void swapInUpcomingDSP (bool waitForSilence, bool cleanupOnWorker);
    void cleanupInactiveDSP (bool onWorker);
    void buildJob();
    void cleanupJob();
    void handOverHQ();
    void makeConverters();
    void processInternal (DVNAudioBuffer<float>& output, unsigned int n, bool flag);
    void takeDry (unsigned int n);
    void bypassCrossfade (DVNAudioBuffer<float>& output, unsigned int n);
    void applyEasing (DVNEasingFloat<float>& value, bool fadeStyle, DVNAudioBuffer<float>& buffer,
                      unsigned int channels, unsigned int n);

    // Job thread: woken through a semaphore, so that posting needs no lock.
    class JobThread
    {
    public:
        enum Job : unsigned int
        {
            Build = 1,
            Cleanup = 2
        };
        explicit JobThread (DVNPublicDSP& owner);
        ~JobThread();
        // Lock-free, allocation-free: any thread.
        void post (Job job) noexcept;
        // Blocks until every posted job has run (not for the audio thread).
        void waitUntilIdle();

    private:
        void run();
        DVNPublicDSP& owner;
        sem_t wake;
        std::atomic<unsigned int> requests { 0 };
        std::atomic<int> outstanding { 0 };
        std::atomic<bool> stop { false };
        std::mutex idleMutex;
        std::condition_variable idleCondition;
        std::thread thread;
    };

    HostConfig config;
    EffectFactory factory;
    const unsigned int oversamplingFactor = 2;
    bool playing = false;
    std::atomic<bool> processedSinceReset { false };
    std::atomic<bool> audioHandOver { false };
    std::atomic<unsigned int> upcomingLatency { 0 };
    std::atomic<unsigned int> activeLatency { 0 };
    double converterLatency = 0.0;
    unsigned int maxLatency = 0;
    unsigned int numIn = 0;
    unsigned int numOut = 0;
    unsigned int blockSize = 0;

    std::shared_ptr<DVNAbstractDSP> upcomingDSP;
    std::shared_ptr<DVNAbstractDSP> activeDSP;
    std::shared_ptr<DVNAbstractDSP> inactiveDSP;

    DVNEasingFloat<float> outputFade;
    std::unique_ptr<DVNSRC<float>> upConverter;
    std::unique_ptr<DVNSRC<float>> downConverter;

    DVNAudioBuffer<float> doubledInput;
    DVNAudioBuffer<float> doubledOutput;
    DVNAudioBuffer<float> hostInput;

    // Bypass stage.
    DVNAudioBuffer<float> dryBuffer;
    DVNCrossfaded<float, bool> masterSwitch;
    std::unique_ptr<DVNDelay<float>> dryDelay;

    DVNEasingFloat<float> preGain;
    DVNEasingFloat<float> postGain;

    std::atomic<bool> swapPending { false };
    std::atomic<bool> upcomingReady { false };
    std::atomic<bool> currentHQ { false };
    std::atomic<bool> requestedHQ { false };
    std::atomic<bool> buildFailed { false };
    std::atomic<bool> outputFadeBackPending { false };

    // References handed over by the swap's slots, released by the clean-up.
    // Written only by the swapping thread while its signals run (before the
    // clean-up is posted), read by the clean-up.
    std::array<std::weak_ptr<void>, kReleaseRoom> releasedAfterSwap;
    unsigned int releasedAfterSwapCount = 0;
    bool inSwapSignals = false;

    // Last member: destroyed first, so a running job finishes before the
    // rest goes.
    std::unique_ptr<JobThread> jobs;
};
