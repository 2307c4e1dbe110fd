/*
 * Implements the node state and block protocol shared by DSP processors. Construction derives the
 * processing and host rate configurations and marks every parameter as changed. Setters then
 * record values and edge flags, beginBlock adds the meter edges and reacts to a transport start,
 * and endBlock clears the flags for the next block. Transport setters and block calls recurse into
 * the children, while parameters stay with the node they were set on.
 */
#include "dsp/DVNAbstractDSP.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// Negative host counts become 0 instead of wrapping to huge unsigned values.
unsigned int nonNegative(int32_t v)
{
    return v > 0 ? static_cast<unsigned int>(v) : 0u;
}
} // namespace

DVNAbstractDSP::DVNAbstractDSP(const HostConfig& hostConfig, unsigned int factor, const DVNParamDescriptor* descriptors,
                               unsigned int numParameters, unsigned int numAux, unsigned int numMeters,
                               ParamFunction snap, ParamFunction toNormalised)
    : mHostConfig(hostConfig)
{
    // Factor 0 means no oversampling and multiplies by 1. With factor 4, a host block of 512 at
    // 48000 Hz becomes 2048 samples at 192000 Hz, and the host values come back as 512 and 48000.
    const unsigned int m = factor != 0 ? factor : 1u;
    const unsigned int hostBlock = nonNegative(hostConfig.blockSize);
    mBlockSize = m * hostBlock;
    mSampleRate = static_cast<double>(m) * hostConfig.sampleRate;
    mNumInputChannels = nonNegative(hostConfig.numInputChannels);
    mNumOutputChannels = nonNegative(hostConfig.numOutputChannels);
    mOversamplingFactor = factor;
    mHostBlockSize = factor != 0 ? mBlockSize / factor : mBlockSize;
    mHostSampleRate = factor != 0 ? (static_cast<double>(factor) * hostConfig.sampleRate) / static_cast<double>(factor)
                                  : hostConfig.sampleRate;
    mNumParameters = numParameters;
    mOversampled = factor != 0;

    mSnapFunction = std::move(snap);
    mToNormalisedFunction = std::move(toNormalised);

    ParamState initial;
    // Starting out changed makes the first block see every parameter as new, even one whose value
    // equals its default.
    initial.changed = true;
    mParams.assign(numParameters, initial);

    mResetter = std::make_shared<DVNResetter>();
    // The main configuration covers the wider side: 1 input and 2 outputs give 2 channels.
    const unsigned int mainChannels = std::max(mNumInputChannels, mNumOutputChannels);
    mMainConfig = DVNAudioConfig{mBlockSize, mSampleRate, mResetter, mainChannels};
    mInputConfig = DVNAudioConfig{mBlockSize, mSampleRate, mResetter, mNumInputChannels};
    mMonoConfig = DVNAudioConfig{mBlockSize, mSampleRate, mResetter, 1};
    mStereoConfig = DVNAudioConfig{mBlockSize, mSampleRate, mResetter, 2};
    mHostRateConfig = DVNAudioConfig{mHostBlockSize, mHostSampleRate, mResetter, mainChannels};

    mAuxSlots.assign(numAux, 0);
    mMeters = std::make_shared<MeterMessaging>(numMeters);

    // Without descriptors the values stay at 0 but keep their changed flag.
    if (descriptors != nullptr)
        for (unsigned int i = 0; i < numParameters; ++i)
        {
            mParams[i].value = descriptors[i].defaultValue;
            mParams[i].previous = descriptors[i].defaultValue;
            mParams[i].changed = true;
        }
}

// Releases the children last to first, an order that the vector's own destructor does not
// guarantee.
DVNAbstractDSP::~DVNAbstractDSP()
{
    mLatencySanitizer.reset();
    while (!mChildren.empty())
        mChildren.pop_back();
}

void DVNAbstractDSP::process64(DVNAudioBuffer<double>&, DVNAudioBuffer<double>&, DVNAudioBuffer<double>*, unsigned int,
                               bool)
{
    throw std::runtime_error("Unimplemented 64-bit process function!");
}

void DVNAbstractDSP::reset()
{
    // Registered blocks are reset before onReset, so an override works on blocks that are already
    // cleared.
    mResetter->resetAll();
    onReset();
    for (auto& child : mChildren)
        child->reset();
}

void DVNAbstractDSP::prefault()
{
    for (auto& child : mChildren)
        child->prefault();
}

int32_t DVNAbstractDSP::getReportedLatencySamples() const
{
    int32_t sum = mLatencySamples;
    for (const auto& child : mChildren)
        sum += child->getReportedLatencySamples();
    return sum;
}

int32_t DVNAbstractDSP::getLatencySamples() const
{
    int32_t sum = mLatencySamples;
    for (const auto& child : mChildren)
        sum += child->getLatencySamples();
    return sum;
}

void DVNAbstractDSP::beginBlock()
{
    const bool listening = mMeters && mMeters->isActive();
    TransportState& t = mTransport;
    // The hub's flag is read once into a local, so the edge flags agree with each other for the
    // whole block even if another thread switches it meanwhile.
    if (listening != t.metersListening)
    {
        t.previousMetersListening = t.metersListening;
        t.metersListening = listening;
        t.metersListeningStarted |= !t.previousMetersListening && listening;
        t.metersListeningStopped |= t.previousMetersListening && !listening;
        t.metersListeningChanged = true;
    }
    // A transport start resets the random and modulation state, except offline.
    if (t.playingChanged && t.playing && !t.nonRealtime)
        onReset();
    for (auto& child : mChildren)
        child->beginBlock();
}

void DVNAbstractDSP::clearBlockFlags()
{
    for (auto& p : mParams)
    {
        p.changed = false;
        p.increased = false;
        p.decreased = false;
        // Brings previous level with value, so a parameter left alone in the next block shows no
        // step between the two.
        p.previous = p.value;
    }
    TransportState& t = mTransport;
    t.playingChanged = false;
    t.started = false;
    t.stopped = false;
    t.previousPlaying = t.playing;
    t.metersListeningChanged = false;
    t.metersListeningStarted = false;
    t.metersListeningStopped = false;
    t.previousMetersListening = t.metersListening;
    t.tempoChanged = false;
}

void DVNAbstractDSP::endBlock()
{
    clearBlockFlags();
    for (auto& child : mChildren)
        child->endBlock();
}

// Flags accumulate over a block while previous follows only the last change. Going 0, 5, 3 within
// one block leaves previous at 5 with both increased and decreased set.
void DVNAbstractDSP::setParameter(unsigned int index, bool snap, float value)
{
    if (index >= mParams.size())
        return;
    ParamState& p = mParams[index];
    if (value == p.value)
        return;
    if (snap)
    {
        value = mSnapFunction(index, value); // throws std::bad_function_call when empty
        // Snapping can land on the current value, which counts as no change and leaves the flags
        // alone.
        if (value == p.value)
            return;
    }
    const float old = p.value;
    p.previous = old;
    p.value = value;
    p.increased |= value > old;
    p.decreased |= old > value;
    p.changed = true;
}

void DVNAbstractDSP::setTempoAndPosition(double position, double tempo)
{
    // Assigned, not accumulated: the flag reflects the latest call only. The negated equality also
    // reports a NaN tempo as changed.
    mTransport.tempoChanged = !(tempo == mTransport.tempo);
    mTransport.position = position;
    mTransport.tempo = tempo;
    for (auto& child : mChildren)
        child->setTempoAndPosition(position, tempo);
}

void DVNAbstractDSP::setPlaying(bool playing)
{
    TransportState& t = mTransport;
    if (playing != t.playing)
    {
        const bool old = t.playing;
        t.previousPlaying = old;
        t.playing = playing;
        // Both edges are kept until the block ends, so a stop followed by a start in the same
        // block sets stopped and started together.
        t.started |= !old && playing;
        t.stopped |= old && !playing;
        t.playingChanged = true;
    }
    for (auto& child : mChildren)
        child->setPlaying(playing);
}

void DVNAbstractDSP::setTimeInSeconds(double seconds)
{
    mTransport.timeInSeconds = seconds;
    for (auto& child : mChildren)
        child->setTimeInSeconds(seconds);
}

void DVNAbstractDSP::setNonRealtime(bool nonRealtime)
{
    mTransport.nonRealtime = nonRealtime;
    for (auto& child : mChildren)
        child->setNonRealtime(nonRealtime);
}

void DVNAbstractDSP::setFrameRate(int32_t frameRate)
{
    mTransport.frameRate = frameRate;
    for (auto& child : mChildren)
        child->setFrameRate(frameRate);
}

void DVNAbstractDSP::setLatencySamples(int32_t samples)
{
    if (mLatencyLocked)
        return;
    mLatencySamples = samples;
    mLatencyLocked = true;
}

// Copies only as many parameters as both nodes have; extra ones here keep their values but are
// flagged too. Since playingChanged is forced on, copying from a node that is playing in real time
// makes the next beginBlock call onReset. Children and latency are not copied.
void DVNAbstractDSP::copyStateFrom(const DVNAbstractDSP& other)
{
    const std::size_t count = std::min(mParams.size(), other.mParams.size());
    std::copy(other.mParams.begin(), other.mParams.begin() + static_cast<std::ptrdiff_t>(count), mParams.begin());
    mTransport = other.mTransport;
    for (auto& p : mParams)
        p.changed = true;
    mTransport.tempoChanged = true;
    mTransport.playingChanged = true;
    mTransport.metersListeningChanged = true;
}

void DVNAbstractDSP::addChild(std::shared_ptr<DVNAbstractDSP> child)
{
    if (child)
        mChildren.push_back(std::move(child));
}
