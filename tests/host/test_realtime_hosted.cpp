// The built VST3 and LV2 as a host's audio thread drives them, through JUCE's plug-in hosting:
// a few thousand blocks of noise at 48 kHz / 512 with every parameter automated in turn, HQ
// Mode switched every 500 blocks (each switch given the time to rebuild and swap in), the
// transport stopping, starting, jumping and changing tempo, and MIDI in every block
// (controllers at the block's first and last frame, notes, and now and then a 9 KB SysEx),
// which the hosts write into every input that takes events (both of the LV2's). No
// processBlock makes a heap call with the plug-in's code on the stack.
//
// The counters replace malloc, calloc, realloc, free and the operator new/delete family, and
// wrap pthread_mutex_lock, in this executable, so they see the plug-in library's calls and
// JUCE's hosting alike; they count on the audio thread only, and there only inside
// processBlock: what the host does around it (setting parameter values, the play head, the
// noise, the MIDI) and what the plug-in does on other threads (the HQ rebuild on its job
// thread, the latency report on the message thread) is not counted. Inside processBlock a
// heap call is the plug-in's when the plug-in's code is on the stack (a walk of the stack,
// from inside the allocator); the rest are the host's. JUCE's LV2 hosting makes none, so an
// LV2 block must make no heap call at all; JUCE's VST3 hosting copies each SysEx into a
// MidiMessage of its own (and grows its event list the first time it gets one), so a VST3
// block with a SysEx must make none of the plug-in's, one without none at all.
//
// Locks are counted too, and printed, not checked: those the plug-in takes are JUCE's, the
// wrapper's callback lock around the processor's processBlock and the parameter-listener locks
// of a value the host changed (held only while the listeners are told; uncontended while the
// host processes); the rest are the test host's own (JUCE's VST3 hosting: its callback lock and
// event lists; its LV2 hosting: its parameters' listeners and latency reports).
// In the sanitizer builds the allocation counter counts through the sanitizer's allocator
// hooks (see tests/support/AllocationCounter.h).

#include "framework/LockCounter.h"
#include "plugin/host/HostSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <link.h>
#include <unwind.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace juce;
using lumeris::test::AllocationCounter;
using lumeris::test::locks::LockCounter;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kNumParameters = 29;
constexpr int kHQIndex = 20;
// HQ Mode flips at the start of every phase but the first; a phase lasts at least this many
// blocks and ends only once the host has seen the new latency (the rebuilt instance swapped in).
constexpr int kBlocksPerPhase = 500;
constexpr int kPhases = 8;

enum class Format
{
    vst3,
    lv2
};

// The loaded plug-in binary's code (its executable segments), found once it is loaded and
// read by the allocator's classifier on the audio thread.
struct CodeRanges
{
    std::array<std::pair<uintptr_t, uintptr_t>, 8> ranges {};
    int count = 0;

    bool contains (uintptr_t address) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (address >= ranges[static_cast<size_t> (i)].first && address < ranges[static_cast<size_t> (i)].second)
                return true;
        return false;
    }
};
CodeRanges gPluginCode;

// Finds the code of the loaded binary inside the given bundle folder.
bool findPluginCode (const File& bundle)
{
    struct Search
    {
        String bundle;
        CodeRanges found;
    } search { bundle.getLinkedTarget().getFullPathName() + "/", {} };
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*> (data);
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == 0
            || ! File (info->dlpi_name).getLinkedTarget().getFullPathName().startsWith (s.bundle))
            return 0;
        for (int i = 0; i < info->dlpi_phnum && s.found.count < static_cast<int> (s.found.ranges.size()); ++i)
        {
            const auto& header = info->dlpi_phdr[i];
            if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0)
                s.found.ranges[static_cast<size_t> (s.found.count++)] = { info->dlpi_addr + header.p_vaddr,
                                                                          info->dlpi_addr + header.p_vaddr + header.p_memsz };
        }
        return 1;
    }, &search);
    gPluginCode = search.found;
    return gPluginCode.count > 0;
}

// The allocator's classifier: whether the plug-in's code is on the calling thread's stack.
bool pluginOnStack() noexcept
{
    struct Walk
    {
        int frames = 0;
        bool found = false;
    } walk;
    _Unwind_Backtrace ([] (_Unwind_Context* context, void* data) {
        auto& w = *static_cast<Walk*> (data);
        if (gPluginCode.contains (static_cast<uintptr_t> (_Unwind_GetIP (context))))
        {
            w.found = true;
            return _URC_END_OF_STACK;
        }
        return ++w.frames < 512 ? _URC_NO_REASON : _URC_END_OF_STACK;
    }, &walk);
    return walk.found;
}

// The MIDI a host sends in one block: controllers at the first and the last frame of every
// block, a note on or off in most, and every kSysExEvery blocks a SysEx of kSysExBytes.
constexpr int kSysExEvery = 100;
constexpr int kSysExBytes = 9000;
bool hasSysEx (int block) { return block % kSysExEvery == kSysExEvery / 2; }

void fillMidi (MidiBuffer& midi, int block, const std::vector<uint8>& sysEx)
{
    midi.clear();
    midi.addEvent (MidiMessage::controllerEvent (1, 1, block % 128), 0);
    midi.addEvent (MidiMessage::controllerEvent (2, 74, (block * 7) % 128), kBlock - 1);
    if (block % 3 == 0)
        midi.addEvent (MidiMessage::noteOn (1, 48 + block % 24, static_cast<uint8> (1 + block % 127)), (block * 37) % kBlock);
    else if (block % 3 == 1)
        midi.addEvent (MidiMessage::noteOff (1, 48 + (block - 1) % 24), kBlock - 1);
    if (hasSysEx (block))
        midi.addEvent (sysEx.data(), static_cast<int> (sysEx.size()), kBlock / 2);
}

// The host's transport, set by the audio thread before each block: playing and stopped in
// turns, jumping now and then, its tempo changing.
struct Transport : AudioPlayHead
{
    PositionInfo info;
    int64_t samples = 0;
    double ppq = 0.0;

    Optional<PositionInfo> getPosition() const override { return info; }

    void beforeBlock (int block)
    {
        const int segment = block / 120;
        const bool playing = segment % 3 != 2;
        const double bpm = 80.0 + (segment % 5) * 25.0;
        if (block % 120 == 0 && segment % 4 == 1)
        {
            samples = (segment * 7919 % 50) * static_cast<int64_t> (kRate); // a jump, back or ahead
            ppq = static_cast<double> (samples) / kRate * bpm / 60.0;
        }
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (static_cast<double> (samples) / kRate);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount (static_cast<int64_t> (ppq / 4.0));
        info.setFrameRate (FrameRate().withBaseRate (segment % 2 == 0 ? 25 : 30));
        if (playing)
        {
            samples += kBlock;
            ppq += kBlock / kRate * bpm / 60.0;
        }
    }
};

// The latency the host knows: the VST3 reports it through the host's run loop (the message
// thread), the LV2 through its latency port inside processBlock.
struct LatencyWatch : AudioProcessorListener
{
    std::atomic<int> latency { -1 };
    void audioProcessorParameterChanged (AudioProcessor*, int, float) override {}
    void audioProcessorChanged (AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            latency.store (p->getLatencySamples());
    }
};

struct BlockCounts
{
    std::size_t allocations = 0, frees = 0, locks = 0;
    std::size_t pluginAllocations = 0, pluginFrees = 0;
    bool sysEx = false;
};

class RealtimeHosted : public ::testing::TestWithParam<Format>
{
protected:
    RealtimeHosted() : home (File::createTempFile ("lumeris-realtime-hosted"))
    {
        // The plug-in reads its preferences and presets under HOME: a throw-away one.
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }
    ~RealtimeHosted() override { home.deleteRecursively(); }

    std::unique_ptr<AudioPluginInstance> load (String& error)
    {
        if (GetParam() == Format::vst3)
            return lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), kRate, kBlock, error);
        lumeris_host::addLV2Folder (lv2Format, File (LUMERIS_LV2_BUNDLE).getParentDirectory());
        return lumeris_host::loadLV2 (lv2Format, LUMERIS_LV2_URI, kRate, kBlock, error);
    }

    // The plug-in's own 29 parameters in index order (the VST3 wrapper appends Bypass and MIDI
    // controller parameters, the LV2 host lists its "enabled" port).
    static std::vector<AudioProcessorParameter*> pluginParameters (AudioPluginInstance& instance)
    {
        std::vector<AudioProcessorParameter*> params;
        for (auto* p : instance.getParameters())
        {
            if (auto* hosted = dynamic_cast<HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID().startsWith ("sym:"))
                    continue;
            if (p != instance.getBypassParameter() && params.size() < kNumParameters)
                params.push_back (p);
        }
        return params;
    }

    ScopedJuceInitialiser_GUI juceInitialiser;
    LV2PluginFormat lv2Format;
    File home;
};

TEST_P (RealtimeHosted, ProcessBlockMakesNoHeapCallsUnderAutomationHQSwitchesAndTransportChanges)
{
    String error;
    auto instance = load (error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (lumeris_host::setChannels (*instance, 2, 2));
    const auto params = pluginParameters (*instance);
    ASSERT_EQ (params.size(), static_cast<size_t> (kNumParameters));
    ASSERT_EQ (params[kHQIndex]->getName (64), "HQ Mode");
    ASSERT_EQ (params[kHQIndex]->getValue(), 0.0f);

    // The classifier sees the plug-in's code on the stack: reading the state allocates in the
    // plug-in (and in the host).
    const File bundle (GetParam() == Format::vst3 ? LUMERIS_VST3_BUNDLE : LUMERIS_LV2_BUNDLE);
    ASSERT_TRUE (findPluginCode (bundle)) << "the plug-in's binary is not loaded from " << bundle.getFullPathName();
    {
        MemoryBlock state;
        lumeris::test::setHeapCallClassifier (pluginOnStack);
        AllocationCounter allocationCounter;
        instance->getStateInformation (state);
        allocationCounter.stop();
        lumeris::test::setHeapCallClassifier (nullptr);
        EXPECT_GT (allocationCounter.claimedCount(), 0u) << "no heap call of the plug-in's was seen as one";
    }

    // A SysEx of 9 KB: F0, the bytes 0 ... 127 over and over, F7.
    std::vector<uint8> sysEx (kSysExBytes);
    for (size_t i = 0; i < sysEx.size(); ++i)
        sysEx[i] = static_cast<uint8> (i % 128);
    sysEx.front() = 0xf0;
    sysEx.back() = 0xf7;

    LatencyWatch latencyWatch;
    instance->addListener (&latencyWatch);
    Transport transport;
    instance->prepareToPlay (kRate, kBlock);

    // The audio thread: a host's, processing blocks back to back (faster than real time), with
    // the host's work between the blocks (automation, transport, input) left out of the count.
    std::atomic<bool> done { false };
    bool countersWork = false;
    std::vector<BlockCounts> counts;
    std::vector<int> phaseLatency (kPhases, -1);
    int blocksProcessed = 0;
    std::size_t firstBlockPluginCalls = 0;
    std::thread audio ([&] {
        countersWork = lumeris::test::locks::countersSeeThisThread();
        counts.reserve (kPhases * kBlocksPerPhase * 2);
        AudioBuffer<float> buffer (2, kBlock);
        MidiBuffer midi;
        midi.ensureSize (4 * kSysExBytes);
        lumeris::test::setHeapCallClassifier (pluginOnStack);
        // JUCE's VST3 hosting (this test's host, not the plug-in) grows its lists of channel
        // pointers and of events in its first processBlock: one block before counting all heap
        // calls, with MIDI but no SysEx, no parameter change and no play head yet, in which
        // only the plug-in's are counted.
        if (GetParam() == Format::vst3)
        {
            buffer.clear();
            fillMidi (midi, 0, sysEx);
            AllocationCounter allocationCounter;
            instance->processBlock (buffer, midi);
            allocationCounter.stop();
            firstBlockPluginCalls = allocationCounter.claimedCount() + allocationCounter.claimedFreeCount();
        }
        instance->setPlayHead (&transport);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        // Every parameter but HQ Mode in turn, a few blocks each, along a triangle wave that
        // reaches both ends of each range.
        std::vector<int> automated;
        for (int i = 0; i < kNumParameters; ++i)
            if (i != kHQIndex)
                automated.push_back (i);

        int block = 0;
        for (int phase = 0; phase < kPhases; ++phase)
        {
            const bool hq = phase % 2 == 1;
            if (phase > 0)
                params[kHQIndex]->setValue (hq ? 1.0f : 0.0f);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            for (int inPhase = 0;; ++inPhase, ++block)
            {
                const int latency = latencyWatch.latency.load();
                const bool swappedIn = latency > 0 && (phase == 0 || (latency > phaseLatency[0]) == hq);
                if (inPhase >= kBlocksPerPhase && (swappedIn || std::chrono::steady_clock::now() > deadline))
                {
                    phaseLatency[static_cast<size_t> (phase)] = swappedIn ? latency : -1;
                    break;
                }
                // Past the phase's blocks the job thread or the message thread is still busy:
                // the host keeps processing, at a pace nearer to real time.
                if (inPhase >= kBlocksPerPhase)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                const size_t which = static_cast<size_t> (block / 4) % automated.size();
                const float t = std::fmod (static_cast<float> (block) * 0.071f, 2.0f);
                params[static_cast<size_t> (automated[which])]->setValue (t < 1.0f ? t : 2.0f - t);
                transport.beforeBlock (block);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        buffer.setSample (ch, i, noise (random));
                fillMidi (midi, block, sysEx);

                BlockCounts c;
                c.sysEx = hasSysEx (block);
                {
                    LockCounter lockCounter;
                    AllocationCounter allocationCounter;
                    instance->processBlock (buffer, midi);
                    c.allocations = allocationCounter.stop();
                    c.frees = allocationCounter.freeCount();
                    c.pluginAllocations = allocationCounter.claimedCount();
                    c.pluginFrees = allocationCounter.claimedFreeCount();
                    c.locks = lockCounter.stop();
                }
                counts.push_back (c);
            }
        }
        lumeris::test::setHeapCallClassifier (nullptr);
        blocksProcessed = block;
        done.store (true);
    });
    // This thread is the message thread: the VST3's latency reports reach the host here.
    const bool finished = lumeris_host::pumpMessagesUntil ([&] { return done.load(); }, 20 * 60 * 1000);
    audio.join();
    instance->setPlayHead (nullptr);
    instance->removeListener (&latencyWatch);
    instance->releaseResources();
    ASSERT_TRUE (finished);

    EXPECT_TRUE (countersWork);
    EXPECT_GE (blocksProcessed, kPhases * kBlocksPerPhase);
    // Each switch was carried out while blocks were counted: the host saw HQ's latency come and go.
    for (int phase = 1; phase < kPhases; ++phase)
        EXPECT_GT (phaseLatency[static_cast<size_t> (phase)], 0)
            << "phase " << phase << ": the HQ " << (phase % 2 == 1 ? "on" : "off") << " instance never reported its latency";

    // The plug-in's heap calls in every block, and all heap calls where the host's must be
    // none too: in every LV2 block, and in every block without a SysEx.
    struct Tally
    {
        std::size_t allocations = 0, frees = 0, blocks = 0;
        int firstBlock = -1;
        void add (std::size_t a, std::size_t f, size_t block)
        {
            allocations += a;
            frees += f;
            if (a + f > 0 && blocks++ == 0)
                firstBlock = static_cast<int> (block);
        }
    } plugin, all, withoutSysEx, host;
    std::size_t maxLocks = 0, sysExBlocks = 0;
    for (size_t b = 0; b < counts.size(); ++b)
    {
        const auto& c = counts[b];
        maxLocks = std::max (maxLocks, c.locks);
        sysExBlocks += c.sysEx ? 1 : 0;
        plugin.add (c.pluginAllocations, c.pluginFrees, b);
        all.add (c.allocations, c.frees, b);
        if (! c.sysEx)
            withoutSysEx.add (c.allocations, c.frees, b);
        host.add (c.allocations - c.pluginAllocations, c.frees - c.pluginFrees, b);
    }
    EXPECT_GE (sysExBlocks, static_cast<size_t> (kPhases * kBlocksPerPhase / kSysExEvery));
    EXPECT_EQ (plugin.allocations, 0u) << plugin.blocks << " of " << counts.size()
                                       << " blocks made heap calls inside the plug-in, the first block " << plugin.firstBlock;
    EXPECT_EQ (plugin.frees, 0u);
    EXPECT_EQ (firstBlockPluginCalls, 0u) << "the VST3's first block";
    EXPECT_EQ (withoutSysEx.allocations, 0u) << withoutSysEx.blocks << " blocks without a SysEx made heap calls, the first block "
                                             << withoutSysEx.firstBlock;
    EXPECT_EQ (withoutSysEx.frees, 0u);
    if (GetParam() == Format::lv2)
    {
        EXPECT_EQ (all.allocations, 0u) << all.blocks << " of " << counts.size() << " blocks made heap calls, the first block "
                                        << all.firstBlock;
        EXPECT_EQ (all.frees, 0u);
    }
    std::printf ("%zu blocks (%zu with a SysEx); latencies HQ off %d, on %d; at most %zu locks in a block (JUCE's: the "
                 "plug-in's and the host's); the host's heap calls: %zu allocations and %zu releases in %zu blocks\n",
                 counts.size(), sysExBlocks, phaseLatency[0], phaseLatency[1], maxLocks, host.allocations, host.frees,
                 host.blocks);
}

INSTANTIATE_TEST_SUITE_P (Formats, RealtimeHosted, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& info)
                          { return info.param == Format::vst3 ? std::string ("VST3") : std::string ("LV2"); });
} // namespace
