// The host's transport as the processor hands it to the effect: time and
// musical position advanced to every sub-block's start, the tempo and
// position only as a pair, Tempo Sync's BPM taken from the host, the
// frame-rate code and the playing flag.

#include "DSPHostTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records the transport and the BPM parameter it sees in every call.
class TransportEffect : public DVNAbstractDSP
{
public:
    TransportEffect (const HostConfig& config, unsigned int factor)
        : DVNAbstractDSP (config, factor, kDSPParamDescriptors, kNumParameters, 0, 0,
                          [] (unsigned int i, float v) { return snapParamValue (i, v); },
                          [] (unsigned int i, float v) { return paramValueTo0to1 (i, v); })
    {
        calls.reserve (256);
    }

    void process32 (DVNAudioBuffer<float>&, DVNAudioBuffer<float>&, DVNAudioBuffer<float>*, unsigned int n,
                    bool) override
    {
        const auto& t = getTransport();
        calls.push_back ({ n, t.timeInSeconds, t.position, t.tempo, t.playing, t.frameRate,
                           getParamState (4).value });
    }

    struct Call
    {
        unsigned int n;
        double seconds, ppq, tempo;
        bool playing;
        int frameRate;
        float bpmParameter;
    };
    std::vector<Call> calls;
};

struct TestPlayHead : juce::AudioPlayHead
{
    PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

struct TransportFixture : ::testing::Test
{
    static constexpr double kRate = 48000.0;
    KVLAudioProcessor processor;
    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;

    TransportFixture()
    {
        processor.effectFactory = [] (const DVNAbstractDSP::HostConfig& c, unsigned int f) {
            return std::make_shared<TransportEffect> (c, f);
        };
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (kRate, 512);
        processor.dspHost->waitForJobs();
        // CC 7 moves Amount: events split the block at their positions.
        KVLAudioProcessor::MidiMap map;
        map[{ juce::KVLMidi::Controller, 7 }] = 6;
        processor.pluginState.setMidiMap (map);
        processor.midiMapUpdated();
        buffer.clear();
        processor.processBlock (buffer, midi); // the map reaches the audio thread
    }

    TransportEffect& effect() { return *static_cast<TransportEffect*> (processor.dspHost->getActiveDSP().get()); }

    void setPlain (int index, float plain)
    {
        processor.parameters[static_cast<size_t> (index)]->setValue (paramValueTo0to1 (static_cast<unsigned> (index), plain));
    }

    // One block split at samples 100 and 300.
    const std::vector<TransportEffect::Call>& splitBlock()
    {
        effect().calls.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 20), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 300);
        processor.processBlock (buffer, midi);
        midi.clear();
        return effect().calls;
    }
};
} // namespace

TEST_F (TransportFixture, TimeAndPositionAdvanceToEverySubBlockStart)
{
    playHead.info.setIsPlaying (true);
    playHead.info.setTimeInSeconds (12.5);
    playHead.info.setBpm (150.0);
    playHead.info.setPpqPosition (31.25);
    const auto& calls = splitBlock();
    ASSERT_EQ (calls.size(), 3u);
    const int starts[3] = { 0, 100, 300 };
    for (int k = 0; k < 3; ++k)
    {
        const double offset = starts[k] / kRate;
        EXPECT_DOUBLE_EQ (calls[static_cast<size_t> (k)].seconds, 12.5 + offset) << k;
        EXPECT_DOUBLE_EQ (calls[static_cast<size_t> (k)].ppq, 31.25 + offset * 150.0 / 60.0) << k;
        EXPECT_EQ (calls[static_cast<size_t> (k)].tempo, 150.0);
        EXPECT_TRUE (calls[static_cast<size_t> (k)].playing);
    }
    EXPECT_EQ (calls[0].n, 100u);
    EXPECT_EQ (calls[1].n, 200u);
    EXPECT_EQ (calls[2].n, 212u);

    // Stopped: the flag reaches the effect; the position still moves on.
    playHead.info.setIsPlaying (false);
    const auto& stopped = splitBlock();
    ASSERT_EQ (stopped.size(), 3u);
    EXPECT_FALSE (stopped[0].playing);
    EXPECT_FALSE (stopped[2].playing);
    EXPECT_DOUBLE_EQ (stopped[2].ppq, 31.25 + 300.0 / kRate * 2.5);
}

TEST_F (TransportFixture, TempoAndPositionOnlyAsAPair)
{
    playHead.info.setBpm (100.0);
    playHead.info.setPpqPosition (8.0);
    splitBlock();
    ASSERT_EQ (effect().calls.back().tempo, 100.0);

    // Tempo without position: neither reaches the effect, which keeps the last pair.
    playHead.info.setBpm (140.0);
    playHead.info.setPpqPosition (juce::nullopt);
    playHead.info.setTimeInSeconds (3.0);
    const auto& tempoOnly = splitBlock();
    ASSERT_EQ (tempoOnly.size(), 3u);
    for (const auto& c : tempoOnly)
    {
        EXPECT_EQ (c.tempo, 100.0);
        EXPECT_DOUBLE_EQ (c.ppq, 8.0 + 300.0 / kRate * 100.0 / 60.0); // the last block's last sub-block
    }
    EXPECT_DOUBLE_EQ (tempoOnly[1].seconds, 3.0 + 100.0 / kRate); // time is handed on its own

    // Position without tempo: the same.
    playHead.info.setBpm (juce::nullopt);
    playHead.info.setPpqPosition (50.0);
    const auto& positionOnly = splitBlock();
    EXPECT_EQ (positionOnly.back().tempo, 100.0);
    EXPECT_NE (positionOnly.back().ppq, 50.0);
}

TEST_F (TransportFixture, TempoSyncTakesTheHostTempoAsBPM)
{
    setPlain (4, 95.0f); // BPM
    playHead.info.setBpm (133.5);
    playHead.info.setPpqPosition (0.0);

    setPlain (5, 0.0f); // Tempo Sync off: the parameter's own value
    for (const auto& c : splitBlock())
        EXPECT_EQ (c.bpmParameter, 95.0f);

    setPlain (5, 1.0f); // Synced: the host's tempo in every sub-block
    for (const auto& c : splitBlock())
        EXPECT_EQ (c.bpmParameter, 133.5f);

    // Synced without a host tempo: the parameter's own value again.
    playHead.info.setBpm (juce::nullopt);
    for (const auto& c : splitBlock())
        EXPECT_EQ (c.bpmParameter, 95.0f);
}

TEST_F (TransportFixture, FrameRateCodes)
{
    using FR = juce::AudioPlayHead::FrameRate;
    struct Case
    {
        FR rate;
        int code;
    } cases[] = {
        { FR().withBaseRate (24).withPullDown(), 1 },     { FR().withBaseRate (24), 2 },
        { FR().withBaseRate (24).withDrop(), 2 },         { FR().withBaseRate (25).withPullDown(), 3 },
        { FR().withBaseRate (30).withPullDown(), 4 },     { FR().withBaseRate (30).withDrop().withPullDown(), 5 },
        { FR().withBaseRate (30), 6 },                    { FR().withBaseRate (30).withDrop(), 7 },
        { FR().withBaseRate (48).withPullDown(), 8 },     { FR().withBaseRate (48), 9 },
        { FR().withBaseRate (50), 10 },                   { FR().withBaseRate (60).withPullDown(), 11 },
        { FR().withBaseRate (60).withDrop().withPullDown(), 12 }, { FR().withBaseRate (60), 13 },
        { FR().withBaseRate (60).withDrop(), 14 },        { FR().withBaseRate (100).withDrop(), 15 },
        { FR().withBaseRate (120).withPullDown(), 16 },   { FR().withBaseRate (120).withDrop().withPullDown(), 17 },
        { FR().withBaseRate (120), 18 },                  { FR().withBaseRate (120).withDrop(), 19 },
        { FR().withBaseRate (29), 0 },                    { FR().withBaseRate (72), 0 },
    };
    for (const auto& c : cases)
    {
        playHead.info.setFrameRate (c.rate);
        const auto& calls = splitBlock();
        ASSERT_EQ (calls.size(), 3u);
        EXPECT_EQ (calls[0].frameRate, c.code) << c.rate.getBaseRate() << c.rate.isDrop() << c.rate.isPullDown();
        EXPECT_EQ (calls[2].frameRate, c.code);
    }
}
