/*
 * Drives a minimal concrete node through the block cycle and checks the state it reports. Setters
 * raise edge flags at once, beginBlock acts on them (resets, meter listening) and endBlock clears
 * them. Tests that look for a new edge therefore first run endBlock to drop the flags a fresh node
 * starts with. Other cases cover the rates derived from the oversampling factor, latency summed
 * over children and copying state between nodes.
 */
#include "dsp/DVNAbstractDSP.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{
// The audio callback is empty because these tests look only at state; the counter shows how often
// the base class decided to call onReset.
class TestNode : public DVNAbstractDSP
{
public:
    // With the default empty snap function, any setParameter call that asks for snapping throws
    // std::bad_function_call.
    TestNode(const HostConfig& config, unsigned int factor, ParamFunction snap = {})
        : DVNAbstractDSP(config, factor, kDSPParamDescriptors, kNumParameters, 0, 10, std::move(snap), {})
    {
    }
    void process32(DVNAudioBuffer<float>&, DVNAudioBuffer<float>&, DVNAudioBuffer<float>*, unsigned int, bool) override {}
    void onReset() override { ++resets; }
    using DVNAbstractDSP::clearBlockFlags;
    int resets = 0;
};

// One input and two outputs by default, so a test can tell whether a config took its channel count
// from the input or the output side.
DVNAbstractDSP::HostConfig hostConfig(int32_t block = 512, double rate = 48000.0, int32_t in = 1, int32_t out = 2)
{
    DVNAbstractDSP::HostConfig c;
    c.blockSize = block;
    c.sampleRate = rate;
    c.numInputChannels = in;
    c.numOutputChannels = out;
    return c;
}
} // namespace

TEST(DVNAbstractDSP, ProcessingConfigurationFromFactor)
{
    TestNode hq(hostConfig(), 2);
    // Factor 2 scales both values: 512 * 2 = 1024 samples and 48000 * 2 = 96000 Hz, while the host
    // getters keep the original numbers.
    EXPECT_EQ(hq.getBlockSize(), 1024u);
    EXPECT_EQ(hq.getSampleRate(), 96000.0);
    EXPECT_EQ(hq.getHostBlockSize(), 512u);
    EXPECT_EQ(hq.getHostSampleRate(), 48000.0);
    EXPECT_TRUE(hq.isOversampled());
    EXPECT_EQ(hq.getMainConfig().numChannels, 2u);
    EXPECT_EQ(hq.getInputConfig().numChannels, 1u);
    EXPECT_EQ(hq.getStereoConfig().blockSize, 1024u);
    EXPECT_EQ(hq.getHostRateConfig().blockSize, 512u);
    EXPECT_EQ(hq.getHostRateConfig().sampleRate, 48000.0);
    EXPECT_EQ(hq.getMainConfig().registry, hq.getResetter());

    // Factor 0 means running at the host rate; it is not used as a multiplier, which would give a
    // block size of 0.
    TestNode normal(hostConfig(), 0);
    EXPECT_EQ(normal.getBlockSize(), 512u);
    EXPECT_EQ(normal.getSampleRate(), 48000.0);
    EXPECT_EQ(normal.getHostBlockSize(), 512u);
    EXPECT_FALSE(normal.isOversampled());

    // Factor 1 still counts as oversampled although the rate stays 48000, so isOversampled cannot
    // be replaced by comparing the two rates.
    TestNode one(hostConfig(), 1);
    EXPECT_TRUE(one.isOversampled());
    EXPECT_EQ(one.getSampleRate(), 48000.0);
}

TEST(DVNAbstractDSP, BaseProcess64Throws)
{
    TestNode node(hostConfig(), 0);
    DVNAudioBuffer<double> a(1, 4), b(1, 4);
    try
    {
        node.process64(a, b, nullptr, 4, false);
        // Reached only if nothing was thrown. FAIL returns from the test rather than throwing, so
        // the catch below does not swallow it.
        FAIL() << "expected a runtime error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Unimplemented 64-bit process function!");
    }
}

TEST(DVNAbstractDSP, ParameterStateAndChangeFlags)
{
    TestNode node(hostConfig(), 0);
    // A new node reports each parameter as changed even though value and previous both equal the
    // default, so code that reacts to the flag also runs for the first block.
    for (unsigned int i = 0; i < kNumParameters; ++i)
    {
        const auto& p = node.getParamState(i);
        EXPECT_TRUE(p.changed);
        EXPECT_EQ(p.value, kDSPParamDescriptors[i].defaultValue);
        EXPECT_EQ(p.previous, kDSPParamDescriptors[i].defaultValue);
    }
    // Clears the initial flags; without it the equal-value check below would still see changed as
    // true.
    node.endBlock();
    const float def = kDSPParamDescriptors[4].defaultValue;
    node.setParameter(4, false, def); // equal value: no trace
    EXPECT_FALSE(node.getParamState(4).changed);

    // Two writes within one block, up by 10 and then down by 5. The direction flags accumulate, so
    // both end up set, while previous holds the value before the last write (def + 10), not the
    // one at the start of the block.
    node.setParameter(4, false, def + 10.0f);
    node.setParameter(4, false, def + 5.0f);
    const auto& p = node.getParamState(4);
    EXPECT_TRUE(p.changed);
    EXPECT_TRUE(p.increased);
    EXPECT_TRUE(p.decreased);
    EXPECT_EQ(p.previous, def + 10.0f);
    EXPECT_EQ(p.value, def + 5.0f);

    // The reference p still points at the live state, so the checks below see what endBlock did:
    // flags dropped and previous brought up to value.
    node.endBlock();
    EXPECT_FALSE(p.changed);
    EXPECT_FALSE(p.increased);
    EXPECT_FALSE(p.decreased);
    EXPECT_EQ(p.previous, p.value);

    node.setParameter(1000, false, 1.0f); // ignored, no out-of-bounds write
    // The second argument requests snapping, and this node was built without a snap function.
    EXPECT_THROW(node.setParameter(4, true, 1.0f), std::bad_function_call);
}

TEST(DVNAbstractDSP, SnapFunctionIsAppliedBeforeTheComparison)
{
    // The cast truncates, so 120.4 becomes 120 and equals the stored default. Comparing before
    // snapping would have flagged a change here.
    TestNode node(hostConfig(), 0, [](unsigned int, float v) { return static_cast<float>(static_cast<int>(v)); });
    node.endBlock();
    node.setParameter(4, true, 120.4f); // snaps to the default 120
    EXPECT_FALSE(node.getParamState(4).changed);
    node.setParameter(4, true, 130.7f);
    EXPECT_EQ(node.getParamState(4).value, 130.0f);
}

TEST(DVNAbstractDSP, TransportEdgesAndOnResetAtStart)
{
    TestNode node(hostConfig(), 0);
    EXPECT_TRUE(node.getTransport().tempoChanged);
    node.beginBlock();
    EXPECT_TRUE(node.getTransport().metersListeningChanged); // starts true although inactive
    EXPECT_EQ(node.resets, 0);
    node.endBlock();

    // The first endBlock cleared the initial tempo flag, so the flag seen next comes from this
    // call. The later call moves only the position, from 4 to 5, and leaves the flag down.
    node.setTempoAndPosition(4.0, 120.0);
    EXPECT_TRUE(node.getTransport().tempoChanged);
    node.endBlock();
    node.setTempoAndPosition(5.0, 120.0);
    EXPECT_FALSE(node.getTransport().tempoChanged);

    // Starting is an edge: the next beginBlock calls onReset once, and endBlock clears the edge so
    // that the block after it does not reset again.
    node.setPlaying(true);
    EXPECT_TRUE(node.getTransport().started);
    node.beginBlock();
    EXPECT_EQ(node.resets, 1);
    node.endBlock();
    node.beginBlock();
    EXPECT_EQ(node.resets, 1);
    node.endBlock();

    // Stopping raises its own edge but does not call onReset, so the count stays at 1.
    node.setPlaying(false);
    EXPECT_TRUE(node.getTransport().stopped);
    node.beginBlock();
    EXPECT_EQ(node.resets, 1);
    node.endBlock();

    node.setNonRealtime(true);
    node.setPlaying(true);
    node.beginBlock();
    EXPECT_EQ(node.resets, 1); // no reset while rendering offline
}

TEST(DVNAbstractDSP, MetersListeningFollowsTheHub)
{
    TestNode node(hostConfig(), 0);
    // Uses up the change flag that a new node starts with, so the edges below come from the
    // receiver alone.
    node.beginBlock();
    node.endBlock();
    node.getMeterMessaging()->registerReceiver(4, [](const MeterData&) {}, MeterPayloadShape{});
    // Both edges are read after a beginBlock, which is where the node picks up whether the hub has
    // receivers.
    node.beginBlock();
    EXPECT_TRUE(node.getTransport().metersListening);
    EXPECT_TRUE(node.getTransport().metersListeningStarted);
    node.endBlock();
    node.getMeterMessaging()->resetReceivers();
    node.beginBlock();
    EXPECT_TRUE(node.getTransport().metersListeningStopped);
}

TEST(DVNAbstractDSP, LatencyIsSetOnceAndSummedOverChildren)
{
    TestNode node(hostConfig(), 0);
    // The first value wins and the later 10 is ignored. With the child's own 5 the total becomes
    // 64 + 5 = 69.
    node.setLatencySamples(64);
    node.setLatencySamples(10);
    EXPECT_EQ(node.getLatencySamples(), 64);
    auto child = std::make_shared<TestNode>(hostConfig(), 0);
    child->setLatencySamples(5);
    node.addChild(child);
    EXPECT_EQ(node.getLatencySamples(), 69);
    EXPECT_EQ(node.getReportedLatencySamples(), 69);

    node.setPlaying(true);
    node.beginBlock(); // recurses into the child
    EXPECT_EQ(child->resets, 1);
    // An explicit reset also reaches the child and runs onReset on both, giving 2 each: one from
    // the start of playback and one from here.
    node.reset();
    EXPECT_EQ(node.resets, 2);
    EXPECT_EQ(child->resets, 2);
}

TEST(DVNAbstractDSP, CopyStateFlagsEverything)
{
    // The nodes use different factors, so the copy has to work between a host-rate node and an
    // oversampled one.
    TestNode a(hostConfig(), 0), b(hostConfig(), 2);
    a.setParameter(6, false, 42.0f);
    // Both nodes drop their flags first, so the flags checked afterwards can only come from the
    // copy. Parameter 0 was never written, yet it is flagged too.
    a.endBlock();
    b.endBlock();
    b.copyStateFrom(a);
    EXPECT_EQ(b.getParamState(6).value, 42.0f);
    EXPECT_TRUE(b.getParamState(6).changed);
    EXPECT_TRUE(b.getParamState(0).changed);
}
