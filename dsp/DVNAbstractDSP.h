#pragma once
// DVNAbstractDSP: the abstract base of every DSP processor.
//
// A node fixes its processing configuration from the host configuration and
// an oversampling factor, keeps one ParamState per automatable parameter with
// change and direction flags, keeps the transport state with edge flags, owns
// the reset registry (DVNResetter) and the meter hub (MeterMessaging), and
// defines the per-block protocol the DSP host follows:
//
//   setTempoAndPosition / setPlaying / ... ; setParameter(i, false, v) for all i
//   beginBlock(); process32(...); endBlock();
//
// Change flags set by the setters stay valid until endBlock. Every protocol
// operation recurses into the child nodes after handling the node itself.
// The setters, beginBlock and endBlock allocate nothing. All operations run on
// one thread at a time; the only value read from another thread is the hub's
// active flag (once per beginBlock).

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/MeterMessaging.h"
#include "product/DVNParamDescriptor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVNAbstractDSP
{
public:
    // What the plug-in processor hands over. The node interprets only the block
    // size, the sample rate and the main bus channel counts; the rest is kept.
    struct HostConfig
    {
        int32_t blockSize = 0;          // the host's maximum block
        double sampleRate = 0.0;
        int32_t numInputChannels = 0;   // main input bus
        int32_t numOutputChannels = 0;  // main output bus
        int32_t inputLayout = 0;        // layout codes as the processor maps them
        int32_t outputLayout = 0;
        std::vector<int32_t> busChannelCounts;
        int32_t wrapperType = 0;

        bool operator==(const HostConfig& o) const
        {
            return blockSize == o.blockSize && sampleRate == o.sampleRate && numInputChannels == o.numInputChannels &&
                   numOutputChannels == o.numOutputChannels && inputLayout == o.inputLayout &&
                   outputLayout == o.outputLayout && busChannelCounts == o.busChannelCounts &&
                   wrapperType == o.wrapperType;
        }
        bool operator!=(const HostConfig& o) const { return !(*this == o); }
    };

    struct ParamState
    {
        float value = 0.0f;     // the current plain value
        float previous = 0.0f;  // before the last change in this block; = value after endBlock
        bool changed = false;   // changed since the last endBlock
        bool increased = false; // some change since the last endBlock went up
        bool decreased = false; // ... went down
    };

    struct TransportState
    {
        double position = 0.0;       // quarter notes at the block start
        double tempo = 0.0;          // beats per minute
        bool tempoChanged = true;
        bool playing = false;
        bool previousPlaying = false;
        bool playingChanged = true;
        bool started = false;
        bool stopped = false;
        double timeInSeconds = 0.0;
        int32_t frameRate = 0;
        bool metersListening = false;
        bool previousMetersListening = false;
        bool metersListeningChanged = true;
        bool metersListeningStarted = false;
        bool metersListeningStopped = false;
        bool nonRealtime = false;
    };

    // (parameter index, plain value) -> value
    using ParamFunction = std::function<float(unsigned int, float)>;

    DVNAbstractDSP(const HostConfig& hostConfig, unsigned int oversamplingFactor, const DVNParamDescriptor* descriptors,
                   unsigned int numParameters, unsigned int numAux, unsigned int numMeters, ParamFunction snap,
                   ParamFunction toNormalised);
    virtual ~DVNAbstractDSP();
    DVNAbstractDSP(const DVNAbstractDSP&) = delete;
    DVNAbstractDSP& operator=(const DVNAbstractDSP&) = delete;

    // ---- Processing protocol ----
    // Throws std::runtime_error "Unimplemented 64-bit process function!" unless overridden.
    virtual void process64(DVNAudioBuffer<double>& in, DVNAudioBuffer<double>& out, DVNAudioBuffer<double>* aux,
                           unsigned int numSamples, bool flag);
    virtual void process32(DVNAudioBuffer<float>& in, DVNAudioBuffer<float>& out, DVNAudioBuffer<float>* aux,
                           unsigned int numSamples, bool flag) = 0;
    virtual void prepare() {}
    virtual void release() {}
    // Resets every registered block in registration order, then onReset, then the children.
    virtual void reset();
    virtual void onParametersApplied() {}
    virtual void onTransportApplied() {}
    // Own latency plus the children's (nothing in the system calls it).
    virtual int32_t getReportedLatencySamples() const;
    // Own latency plus every child's.
    virtual int32_t getLatencySamples() const;
    virtual void onIdle() {}
    virtual bool isSilent() const { return false; }
    virtual void beginBlock();
    virtual void endBlock();
    virtual void onReset() {}
    // Faults in the node's large sample storage (kept untouched since it was
    // built), then the children's, keeping every value: run off the audio
    // thread on the instance about to process, so that its first pass
    // through its delay memory takes no page faults. Does nothing in the base.
    virtual void prefault();

    // ---- Setters (once per block, before beginBlock) ----
    // Records a new plain value (snapped first when snap is true; needs the snap
    // function, else std::bad_function_call). Indices past the parameter count
    // are ignored. Not passed to children.
    void setParameter(unsigned int index, bool snap, float value);
    void setTempoAndPosition(double position, double tempo);
    void setPlaying(bool playing);
    void setTimeInSeconds(double seconds);
    void setNonRealtime(bool nonRealtime);
    void setFrameRate(int32_t frameRate);
    // The first call stores the own latency; later calls are ignored.
    void setLatencySamples(int32_t samples);

    // Takes over another node's parameter and transport state (for a node that
    // replaces a running one) and flags everything as changed.
    void copyStateFrom(const DVNAbstractDSP& other);

    // Children are processed after the node itself by every protocol operation.
    void addChild(std::shared_ptr<DVNAbstractDSP> child);

    // ---- Read access ----
    const HostConfig& getHostConfig() const { return mHostConfig; }
    unsigned int getBlockSize() const { return mBlockSize; }
    double getSampleRate() const { return mSampleRate; }
    unsigned int getNumInputChannels() const { return mNumInputChannels; }
    unsigned int getNumOutputChannels() const { return mNumOutputChannels; }
    unsigned int getOversamplingFactor() const { return mOversamplingFactor; }
    unsigned int getHostBlockSize() const { return mHostBlockSize; }
    double getHostSampleRate() const { return mHostSampleRate; }
    unsigned int getNumParameters() const { return mNumParameters; }
    bool isOversampled() const { return mOversampled; }
    const ParamState& getParamState(unsigned int index) const { return mParams[index]; }
    const std::vector<ParamState>& getParamStates() const { return mParams; }
    const TransportState& getTransport() const { return mTransport; }
    const DVNAudioConfig& getMainConfig() const { return mMainConfig; }
    const DVNAudioConfig& getInputConfig() const { return mInputConfig; }
    const DVNAudioConfig& getMonoConfig() const { return mMonoConfig; }
    const DVNAudioConfig& getStereoConfig() const { return mStereoConfig; }
    const DVNAudioConfig& getHostRateConfig() const { return mHostRateConfig; }
    const std::shared_ptr<MeterMessaging>& getMeterMessaging() const { return mMeters; }
    const std::shared_ptr<DVNResetter>& getResetter() const { return mResetter; }
    bool isLatencyLocked() const { return mLatencyLocked; }
    // The latency-alignment block that the DSP host runs on the output after
    // process32 (empty unless a subclass installs one).
    DVNAudioBaseM* getLatencySanitizer() const { return mLatencySanitizer.get(); }

protected:
    // Clears the per-block flags (endBlock without the children); a subclass
    // that splits a block calls it after each sub-block.
    void clearBlockFlags();

    HostConfig mHostConfig;
    unsigned int mBlockSize = 0;
    double mSampleRate = 0.0;
    unsigned int mNumInputChannels = 0;
    unsigned int mNumOutputChannels = 0;
    unsigned int mOversamplingFactor = 0;
    unsigned int mHostBlockSize = 0;
    double mHostSampleRate = 0.0;
    unsigned int mNumParameters = 0;
    bool mOversampled = false;

    ParamFunction mSnapFunction;
    ParamFunction mToNormalisedFunction;
    std::vector<ParamState> mParams;
    std::shared_ptr<DVNResetter> mResetter;
    DVNAudioConfig mMainConfig;
    DVNAudioConfig mInputConfig;
    DVNAudioConfig mMonoConfig;
    DVNAudioConfig mStereoConfig;
    DVNAudioConfig mHostRateConfig;
    std::vector<int32_t> mAuxSlots;
    std::shared_ptr<MeterMessaging> mMeters;
    int32_t mLatencySamples = 0;
    bool mLatencyLocked = false;
    TransportState mTransport;
    std::vector<std::shared_ptr<DVNAbstractDSP>> mChildren;
    std::unique_ptr<DVNAudioBaseM> mLatencySanitizer;
};
