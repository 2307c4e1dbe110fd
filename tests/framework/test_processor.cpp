// The plug-in processor: identity, buses and layout codes, preparing, bypass,
// sub-blocks at MIDI positions, blocks longer than prepared, latency reports.

#include "DSPHostTestSupport.h"
#include "FrameworkTestProcessor.h"

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using juce::AudioChannelSet;
using lumeris::test::CountingFactory;
using lumeris::test::DelayEffect;

namespace
{
// Drives the plug-in processor as a host would and looks at what reaches the effect, the
// parameters and the reported latency. The fixture installs a test effect factory before anything
// is prepared; prepare() then builds the DSP host, and effect() gives the recorded calls of the
// active instance. Changes made on the audio side, such as a swap or a mapped MIDI event, leave a
// pending mark, and tests play the message thread by dispatching it themselves. A layout set with
// setLayout() shows in the parameters after the next prepare(). The last test uses real threads
// instead.
struct ProcessorFixture : ::testing::Test
{
    CountingFactory factory;
    KVLAudioProcessor processor;

    ProcessorFixture() { processor.effectFactory = factory.make(); }

    void prepare (int block = 512, double rate = 48000.0) { processor.prepareToPlay (rate, block); }

    // The cast is unchecked and relies on the fixture's factory. The reference belongs to the
    // instance active now, so call this again after a swap or a new prepare instead of keeping the
    // result.
    DelayEffect& effect() { return *static_cast<DelayEffect*> (processor.dspHost->getActiveDSP().get()); }

    // Goes through setValue, as a host's own change does, so listeners are not told. Tests that
    // count listener events depend on this.
    void setPlain (int index, float plain)
    {
        processor.parameters[static_cast<size_t> (index)]->setValue (paramValueTo0to1 (static_cast<unsigned> (index), plain));
    }

    // Builds exactly one input and one output bus and returns whether the processor took the
    // layout.
    bool setLayout (const AudioChannelSet& in, const AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return processor.setBusesLayout (layout);
    }
};
} // namespace

TEST_F (ProcessorFixture, IdentityTowardsTheHost)
{
    EXPECT_EQ (processor.getName(), "Lumeris");
    const auto names = processor.getAlternateDisplayNames();
    ASSERT_EQ (names.size(), 9);
    EXPECT_EQ (names[0], "Dvn Lumeris 3");
    EXPECT_EQ (names[8], "L");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // There is a single program, so choosing number 3 has no effect and the current one stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (5).isEmpty());
    EXPECT_EQ (processor.getPageFileName(), "DigiPageTable.xml");

    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 29);
    for (int i = 0; i < params.size(); ++i)
    {
        // The base parameter type has no ID, hence the cast. The IDs are the indices as text, "0"
        // to "28", so moving a parameter in the list would change its ID.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (i));
    }
}

TEST_F (ProcessorFixture, NewInstanceOffersStereoInAndOut)
{
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    // Code 1 stands for stereo, as the layout code test below confirms, so the pair means stereo
    // in and stereo out.
    EXPECT_EQ (KVLAudioProcessor::defaultLayoutCodes(), std::make_pair (1, 1));
}

TEST_F (ProcessorFixture, BusLayoutsAcceptedAndRefused)
{
    struct Case
    {
        AudioChannelSet in, out;
        bool supported;
    };
    const Case cases[] = {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::disabled(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    // No input bus at all is a different case from the disabled input bus in the table, and it is
    // refused as well.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorLayoutCodes, RoundTripAndUnknownSets)
{
    // Channel count expected for each code, with the code as index. Counts repeat, for example 4
    // for codes 3 and 4, so the way back from set to code has to look at the speakers and not only
    // at the number of channels.
    const int counts[] = { 1, 2, 3, 4, 4, 5, 6, 8, 10, 6, 7, 7, 7, 9, 11, 13, 8, 8, 10, 12, 14, 13, 15, 14, 16 };
    for (int code = 0; code <= 24; ++code)
    {
        const auto set = KVLAudioProcessor::channelSetForLayoutCode (code);
        EXPECT_EQ (set.size(), counts[code]) << code;
        EXPECT_EQ (KVLAudioProcessor::layoutCodeForChannelSet (set), code);
    }
    EXPECT_EQ (KVLAudioProcessor::layoutCodeForChannelSet (AudioChannelSet::stereo()), 1);
    EXPECT_EQ (KVLAudioProcessor::layoutCodeForChannelSet (AudioChannelSet::mono()), 0);
    EXPECT_EQ (KVLAudioProcessor::layoutCodeForChannelSet (AudioChannelSet::disabled()), -1);
    // Three discrete channels are as many as code 2 has, yet they have no code, because the
    // channel types differ.
    EXPECT_EQ (KVLAudioProcessor::layoutCodeForChannelSet (AudioChannelSet::discreteChannels (3)), -1);
    EXPECT_TRUE (KVLAudioProcessor::channelSetForLayoutCode (25).isDisabled());
    EXPECT_TRUE (KVLAudioProcessor::channelSetForLayoutCode (-1).isDisabled());
}

TEST_F (ProcessorFixture, BlockBeforePrepareLeavesAudioAndRunsQueuedFunctions)
{
    bool ran = false;
    // The queue is emptied by processBlock even with no DSP host prepared, so functions queued
    // early are not held back until the first prepare.
    processor.audioQueue.push ([&ran] (KVLAudioProcessor*) { ran = true; });
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (ran);
    EXPECT_EQ (buffer.getSample (0, 10), 0.5f);
}

TEST_F (ProcessorFixture, PreparingTwiceWithTheSameConfigurationKeepsTheHost)
{
    prepare();
    auto first = processor.dspHost;
    prepare();
    EXPECT_EQ (processor.dspHost, first);
    // Only the block size differs from the call before, and that is enough to replace the host.
    prepare (256);
    EXPECT_NE (processor.dspHost, first);
}

TEST_F (ProcessorFixture, PreparingAgainWithTheSameConfigurationReportsNoLatency)
{
    prepare();
    const auto host = processor.dspHost;
    processor.setLatencySamples (999); // a report that preparing again must not overwrite
    prepare();
    EXPECT_EQ (processor.dspHost, host);
    EXPECT_EQ (processor.getLatencySamples(), 999);
    prepare (512, 44100.0); // another rate: a new host, reported again
    EXPECT_NE (processor.dspHost, host);
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (processor.dspHost->reportedLatency()));
}

TEST_F (ProcessorFixture, PreparedWithHQReportsTheHQLatency)
{
    // Set before preparing, so the host is built in HQ from the start and no swap is involved.
    setPlain (20, 1.0f);
    prepare();
    ASSERT_TRUE (processor.dspHost->isHQ());
    // The test effect delays by 4 samples. In HQ it runs at twice the host rate, so that is 2 host
    // samples, and the converters' own latency is added before the sum is cut to a whole number.
    EXPECT_EQ (processor.getLatencySamples(),
               static_cast<int> (2.0 + processor.dspHost->getConverterLatency()));
    KVLAudioProcessor::AudioParamsForUI record;
    ASSERT_TRUE (processor.audioParamsForTimer.take (record));
    // HQ doubles both figures: 48000 becomes 96000 and a host block of 512 becomes 1024 on the DSP
    // side.
    EXPECT_EQ (record.dspSampleRate, 96000.0);
    EXPECT_EQ (record.hostBlockSize, 512);
    EXPECT_EQ (record.dspBlockSize, 1024);
    EXPECT_FALSE (processor.audioParamsForTimer.take (record)); // taken once
}

// An editor opened after an earlier one took the snapshot (the processor publishes only when
// prepared or after a swap) reads the current snapshot all the same; news stay news.
TEST_F (ProcessorFixture, AReaderStartingLateGetsTheCurrentSnapshot)
{
    KVLAudioProcessor::AudioParamsForUI record;
    EXPECT_FALSE (processor.audioParamsForRender.takeLatest (record)); // nothing published yet
    prepare (256);
    ASSERT_TRUE (processor.audioParamsForRender.take (record)); // the first editor
    KVLAudioProcessor::AudioParamsForUI late;
    // take hands out a snapshot once, so a second reader finds nothing new, while takeLatest goes
    // on returning the current one.
    EXPECT_FALSE (processor.audioParamsForRender.take (late));
    ASSERT_TRUE (processor.audioParamsForRender.takeLatest (late)); // the next editor
    EXPECT_EQ (late.hostBlockSize, 256);
    EXPECT_EQ (late.hostSampleRate, 48000.0);
    EXPECT_EQ (late.meters.lock(), record.meters.lock());
    // Needed beside the comparison above, because two expired pointers would also be equal.
    EXPECT_NE (late.meters.lock(), nullptr);
    ASSERT_TRUE (processor.audioParamsForRender.takeLatest (late)); // and again, unchanged
    EXPECT_EQ (late.hostBlockSize, 256);

    prepare (128);
    // Reading with takeLatest earlier does not use up later news: the snapshot published by this
    // prepare is still new to take.
    EXPECT_TRUE (processor.audioParamsForRender.take (late));
    EXPECT_EQ (late.hostBlockSize, 128);
    ASSERT_TRUE (processor.audioParamsForRender.takeLatest (late));
    EXPECT_EQ (late.hostBlockSize, 128);
}

TEST_F (ProcessorFixture, PreparingSettlesTheInstanceBuiltAhead)
{
    prepare();
    // Without the wait the checks would race with the job thread. Once its work is done, neither a
    // pending swap nor a spare instance may be left over.
    processor.dspHost->waitForJobs();
    EXPECT_FALSE (processor.dspHost->isSwapPending());
    EXPECT_FALSE (processor.dspHost->hasUpcomingDSP());
}

TEST_F (ProcessorFixture, AudioThreadSwapIsReportedFromTheMessageThread)
{
    prepare (480);
    EXPECT_EQ (processor.getLatencySamples(), 4);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    setPlain (20, 1.0f);
    // The swap takes several blocks, since the output fades and the new instance is built on the
    // job thread. Waiting for the jobs after each block makes the outcome independent of machine
    // speed, and the limit of 20 blocks (200 ms of audio at 480 samples each) ends the loop if no
    // swap comes.
    for (int b = 0; b < 20 && ! processor.dspHost->isHQ(); ++b)
    {
        processor.processBlock (buffer, midi);
        processor.dspHost->waitForJobs();
    }
    ASSERT_TRUE (processor.dspHost->isHQ());
    EXPECT_TRUE (processor.isLatencyReportPending());
    // The new instance is already active, but the host still sees the old 4 samples until the
    // report is dispatched.
    EXPECT_EQ (processor.getLatencySamples(), 4);
    processor.dispatchPendingLatencyReport();
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (processor.dspHost->reportedLatency()));
    EXPECT_GT (processor.getLatencySamples(), 4);
}

// A swap waiting for silence when the host resets is completed inside reset,
// which hosts may call on the audio thread: its latency is reported later,
// from the message thread, never from the resetting thread.
TEST_F (ProcessorFixture, SwapCompletedByResetIsReportedFromTheMessageThread)
{
    prepare (480);
    // Finishes the work started by prepare, so that the later wait concerns the HQ build alone.
    processor.dspHost->waitForJobs();
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    setPlain (20, 1.0f);
    processor.processBlock (buffer, midi); // starts the fade and the build
    processor.dspHost->waitForJobs();
    ASSERT_TRUE (processor.dspHost->isUpcomingReady());
    // The new instance is ready but not yet in use. Without this state reset would have no waiting
    // swap to complete, and the checks after it would prove nothing.
    ASSERT_FALSE (processor.dspHost->isHQ());

    processor.reset();
    ASSERT_TRUE (processor.dspHost->isHQ());
    EXPECT_TRUE (processor.isLatencyReportPending());
    EXPECT_EQ (processor.getLatencySamples(), 4);
    processor.dispatchPendingLatencyReport();
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (processor.dspHost->reportedLatency()));
    EXPECT_GT (processor.getLatencySamples(), 4);
}

// An HQ change handed over by reset (nothing processed since the last reset)
// is built on the job thread, not on the resetting thread; reset returns with
// the new instance active.
TEST_F (ProcessorFixture, ResetBuildsAnHQChangeOnTheJobThread)
{
    prepare (480);
    // This first reset, with no block after it, creates the state in which the second one hands
    // the HQ change over directly instead of fading.
    processor.reset();
    // Baseline taken after prepare, so builds made on this thread before now do not count against
    // reset.
    const int callerBuilds = factory.buildsOnCaller->load();
    setPlain (20, 1.0f);
    processor.reset();
    EXPECT_TRUE (processor.dspHost->isHQ());
    EXPECT_EQ (factory.buildsOnCaller->load(), callerBuilds);
    EXPECT_TRUE (processor.isLatencyReportPending());
    processor.dispatchPendingLatencyReport();
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (processor.dspHost->reportedLatency()));
}

TEST_F (ProcessorFixture, BypassHandsMasterZeroAndNormalBlocksItsOwnValue)
{
    prepare (256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Bypassing still runs the effect, but with master at 0. The parameter itself is not changed,
    // which is why the normal block below gets 1 again without anything being set back.
    processor.processBlockBypassed (buffer, midi);
    ASSERT_FALSE (effect().calls.empty());
    EXPECT_EQ (effect().calls.back().master, 0.0f);
    EXPECT_EQ (processor.dspHost->getActiveDSP()->getParamState (0).value, 0.0f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (effect().calls.back().master, 1.0f);
}

TEST_F (ProcessorFixture, MappedMidiSplitsTheBlockAtItsPositions)
{
    prepare (512);
    KVLAudioProcessor::MidiMap map;
    map[{ juce::KVLMidi::Controller, 7 }] = 6; // CC 7 -> Amount
    processor.pluginState.setMidiMap (map);
    // Hands the map from the plug-in state over to the audio thread, which takes it up in its next
    // block. That is why an empty block runs before the events are sent.
    processor.midiMapUpdated();

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi); // the map reaches the audio thread
    // Drops the call recorded for the warm-up block, so the indices below count from the block
    // under test.
    effect().calls.clear();

    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 100);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 300);
    processor.processBlock (buffer, midi);
    const auto& calls = effect().calls;
    ASSERT_EQ (calls.size(), 3u);
    // Events at 100 and 300 cut 512 samples into 0 to 100, 100 to 300 and 300 to 512. Each value
    // applies from its own position on: 127 gives the full 100 for the second piece, 0 gives 0 for
    // the third.
    EXPECT_EQ (calls[0].n, 100u);
    EXPECT_EQ (calls[1].n, 200u);
    EXPECT_EQ (calls[2].n, 212u);
    EXPECT_EQ (calls[1].amount, 100.0f);
    EXPECT_EQ (calls[2].amount, 0.0f);
    // The audio thread only marks the parameter. The host is told later, when the message thread
    // handles the queue.
    EXPECT_TRUE (processor.parameters[6]->hostNotificationPending.load());
}

TEST_F (ProcessorFixture, UnmappedMidiLeavesTheBlockWhole)
{
    prepare (512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 9, 64), 200);
    processor.processBlock (buffer, midi);
    ASSERT_EQ (effect().calls.size(), 1u);
    EXPECT_EQ (effect().calls[0].n, 512u);
}

TEST_F (ProcessorFixture, BlocksLongerThanPreparedAreProcessedInPieces)
{
    prepare (256);
    juce::AudioBuffer<float> buffer (2, 1000);
    // A rising ramp gives every sample its own value, so a sample lost, repeated or swapped where
    // two pieces meet would show.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (c, i, static_cast<float> (i + 1));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    std::vector<unsigned> sizes;
    for (const auto& call : effect().calls)
        sizes.push_back (call.n);
    // 1000 samples in pieces of at most 256: three full ones make 768, and 232 remain.
    EXPECT_EQ (sizes, (std::vector<unsigned> { 256, 256, 256, 232 }));
    // The pieces join seamlessly: the input delayed by the latency.
    for (int c = 0; c < 2; ++c)
        for (int i = 4; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (c, i), static_cast<float> (i - 3)) << c << " " << i;
}

TEST_F (ProcessorFixture, MonoToMonoFixesStereoPhaseAndExcludesItsRandomMode)
{
    ASSERT_TRUE (setLayout (AudioChannelSet::mono(), AudioChannelSet::mono()));
    prepare();
    auto* phase = processor.parameters[16];
    EXPECT_FALSE (phase->enabled.load());
    EXPECT_EQ (phase->getPlainValue(), 0.0f);
    // Value 4 of parameter 21 is the random mode that needs the stereo phase, so it is allowed
    // only while parameter 16 is enabled.
    EXPECT_FALSE (processor.parameters[21]->isValueAllowed (4.0f));

    ASSERT_TRUE (setLayout (AudioChannelSet::mono(), AudioChannelSet::stereo()));
    prepare();
    EXPECT_TRUE (phase->enabled.load());
    EXPECT_TRUE (processor.parameters[21]->isValueAllowed (4.0f));
}

TEST_F (ProcessorFixture, FixedStereoPhaseIgnoresChangesAndReturnsAtItsDefault)
{
    // A value other than the default, so the test can tell fixing at 0 from leaving the value
    // alone, and a return to the default from a return to 90.
    setPlain (16, 90.0f);
    ASSERT_TRUE (setLayout (AudioChannelSet::mono(), AudioChannelSet::mono()));
    lumeris::test::ParameterEvents events;
    processor.parameters[16]->addListener (&events);
    prepare();
    auto* phase = processor.parameters[16];
    EXPECT_EQ (phase->getPlainValue(), 0.0f);
    EXPECT_EQ (events.valueChanges, 1); // the host learns the fixed value
    // The fixed value is set by the processor and must not pass for a change made by the host.
    EXPECT_FALSE (phase->overriddenByHost.load());
    setPlain (16, 180.0f);
    EXPECT_EQ (phase->getPlainValue(), 0.0f);

    // Stereo again: enabled at its default value, the host told again.
    ASSERT_TRUE (setLayout (AudioChannelSet::stereo(), AudioChannelSet::stereo()));
    prepare();
    EXPECT_TRUE (phase->enabled.load());
    // Neither the 90 from before nor the 180 refused while fixed comes back.
    EXPECT_EQ (phase->getPlainValue(), 0.0f);
    // The host is told a second time although the value stays 0, because the parameter has become
    // usable again.
    EXPECT_EQ (events.valueChanges, 2);
    setPlain (16, 180.0f);
    EXPECT_EQ (phase->getPlainValue(), 180.0f);
    EXPECT_TRUE (processor.parameters[21]->isValueAllowed (4.0f));
    // The listener is a local and goes before the fixture's processor does, so it has to be
    // removed here.
    processor.parameters[16]->removeListener (&events);
}

TEST_F (ProcessorFixture, ResetHandsValuesExceptMasterAndSyncedBpm)
{
    prepare (256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Stays valid across the reset below, since HQ Mode is not touched and the same instance
    // remains active.
    auto& dsp = *processor.dspHost->getActiveDSP();
    setPlain (5, 1.0f);   // Tempo Sync: Synced
    setPlain (4, 150.0f); // BPM
    setPlain (0, 0.0f);   // Master Off
    setPlain (6, 42.0f);  // Amount
    processor.reset();
    EXPECT_EQ (dsp.getParamState (6).value, 42.0f);
    EXPECT_EQ (dsp.getParamState (5).value, 1.0f);
    // With Tempo Sync on, the BPM parameter does not decide the tempo, so its 150 must not reach
    // the DSP.
    EXPECT_NE (dsp.getParamState (4).value, 150.0f);
    // Master keeps the 1 from the last block although the parameter is now 0. Reset leaves this
    // one for the next block to hand over.
    EXPECT_EQ (dsp.getParamState (0).value, 1.0f);
}

TEST_F (ProcessorFixture, LoadStatisticsRestartOnMinusOne)
{
    KVLAudioProcessor::CPUUsage usage;
    usage.addMeasurement (10.0);
    usage.addMeasurement (20.0);
    // The load is the mean of the measurements so far: (10 + 20) / 2 = 15.
    EXPECT_FLOAT_EQ (usage.load.load(), 15.0f);
    prepare (256);
    processor.audioCpuUsage->enabled = true;
    // A load of -1 asks for a fresh start. The count of 7 is there to show it: carrying on would
    // make it 8, while a restart leaves 1 after the next block.
    processor.audioCpuUsage->load = -1.0f;
    processor.audioCpuUsage->count = 7;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.audioCpuUsage->count, 1);
    EXPECT_GE (processor.audioCpuUsage->load.load(), 0.0f);
}

// Dense MIDI on several parameters: the block splits at every mapped position,
// changes at one position apply in arrival order (the later one wins), and
// unmapped events split nothing.
TEST_F (ProcessorFixture, DenseMidiSplitsAtMappedPositionsInArrivalOrder)
{
    prepare (512);
    KVLAudioProcessor::MidiMap map;
    map[{ juce::KVLMidi::Controller, 1 }] = 6; // Amount 0..100
    // Pitch bend has no controller number, so its key uses -1.
    map[{ juce::KVLMidi::PitchBend, -1 }] = 16; // Stereo Phase 0..360
    map[{ juce::KVLMidi::Note, 60 }] = 0;       // Master On/Off
    processor.pluginState.setMidiMap (map);
    processor.midiMapUpdated();

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    effect().calls.clear();

    // An event at position 0 sets its value before the first piece and must not produce an empty
    // piece in front of it.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0x3fff), 64);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 64);
    // Two values for one parameter at one position: 0 is applied first and 127 after it, so the
    // piece starting at 128 runs with 100.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 128);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 128);
    // Note off turns Master to 0 and the note on at 400 turns it back to 1.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 9, 64), 300); // unmapped
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 400);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 400);
    processor.processBlock (buffer, midi);

    struct Expected
    {
        unsigned n;
        float amount, phase, master;
    };
    // Mapped events sit at 0, 64, 128, 200 and 400, which gives lengths 64, 64, 72, 200 and 112,
    // together 512. The event at 300 adds no cut, so the fourth piece runs on from 200 to 400.
    const Expected expected[] = {
        { 64, 0.0f, 0.0f, 1.0f },    { 64, 100.0f, 360.0f, 1.0f }, { 72, 100.0f, 360.0f, 1.0f },
        { 200, 100.0f, 360.0f, 0.0f }, { 112, 100.0f, 0.0f, 1.0f },
    };
    const auto& calls = effect().calls;
    ASSERT_EQ (calls.size(), std::size (expected));
    for (size_t k = 0; k < calls.size(); ++k)
    {
        EXPECT_EQ (calls[k].n, expected[k].n) << k;
        EXPECT_EQ (calls[k].amount, expected[k].amount) << k;
        EXPECT_EQ (calls[k].stereoPhase, expected[k].phase) << k;
        EXPECT_EQ (calls[k].master, expected[k].master) << k;
    }

    // The host hears of each changed parameter once, from the message thread.
    lumeris::test::ParameterEvents amountEvents, masterEvents, speedEvents;
    processor.parameters[6]->addListener (&amountEvents);
    processor.parameters[0]->addListener (&masterEvents);
    processor.parameters[2]->addListener (&speedEvents);
    // Called directly in place of a running message loop. Amount was changed four times in the
    // block and is still reported once, as one gesture. Speed was never touched and reports
    // nothing.
    processor.asyncUpdateQueue.handleAsyncUpdate();
    EXPECT_EQ (amountEvents.valueChanges, 1);
    EXPECT_EQ (amountEvents.gestureBegins, 1);
    EXPECT_EQ (masterEvents.valueChanges, 1);
    EXPECT_EQ (speedEvents.valueChanges, 0);
    EXPECT_FALSE (processor.parameters[6]->hostNotificationPending.load());
    processor.parameters[6]->removeListener (&amountEvents);
    processor.parameters[0]->removeListener (&masterEvents);
    processor.parameters[2]->removeListener (&speedEvents);
}

// MIDI learn: the block's last unmapped event is learnt for the focused
// parameter and takes effect at its position in the same block; the learnt map
// reaches the plug-in state on the message thread; HQ Mode is never learnt.
TEST_F (ProcessorFixture, MidiLearnMapsTheLastUnmappedEventAndStoresIt)
{
    prepare (512);
    int mapChanges = 0;
    struct Counter : KVLSignals::Trackable
    {
        int* count;
        void changed() { ++*count; }
    } counter;
    counter.count = &mapChanges;
    processor.midiMapChanged.connect (&counter, &Counter::changed);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // The target names the parameter to be learnt for, and nothing is learnt unless learning is
    // armed as well.
    processor.midiLearnTarget = 6;
    processor.midiLearnArmed = true;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 100);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 256); // the last one counts
    processor.processBlock (buffer, midi);
    ASSERT_EQ (effect().calls.size(), 2u);
    // Only controller 20 is learnt, so the block is cut at 256 alone. Controller 21 at 100 stays
    // unmapped and cuts nothing.
    EXPECT_EQ (effect().calls[0].n, 256u);
    EXPECT_EQ (effect().calls[1].amount, 100.0f);
    EXPECT_EQ (processor.audioMidiMap.find (juce::KVLMidi::Controller, 20), 6);
    EXPECT_EQ (processor.audioMidiMap.size(), 1);

    // A second learn before the message thread ran: one store, the latest map.
    processor.midiLearnTarget = 16;
    midi.clear();
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0x3fff), 10);
    processor.processBlock (buffer, midi);
    processor.asyncUpdateQueue.handleAsyncUpdate();
    // Each entry is a pair of event type and number, then the parameter index. Pitch bend (type 0)
    // comes before controller 20 (type 1), although it was learnt second.
    EXPECT_EQ (processor.pluginState.getAttribute ("MidiMap"), "[[[0,-1],16],[[1,20],6]]");
    // Both learns were waiting when the queue was handled, so they end in one store and one
    // signal.
    EXPECT_EQ (mapChanges, 1);

    // HQ Mode focused: nothing is learnt, nothing stored.
    processor.midiLearnTarget = 20;
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 10);
    effect().calls.clear();
    processor.processBlock (buffer, midi);
    processor.asyncUpdateQueue.handleAsyncUpdate();
    // The two earlier mappings remain and controller 30 adds none. As it is unmapped, it leaves
    // the block in one piece too.
    EXPECT_EQ (processor.audioMidiMap.size(), 2);
    EXPECT_EQ (mapChanges, 1);
    EXPECT_EQ (effect().calls.size(), 1u);

    // Learnt controllers keep driving their parameters once learning is off.
    processor.midiLearnArmed = false;
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 300);
    effect().calls.clear();
    processor.processBlock (buffer, midi);
    ASSERT_EQ (effect().calls.size(), 2u);
    EXPECT_EQ (effect().calls[1].amount, 0.0f);
}

// Maps handed to the audio thread while no block runs: the latest one is the
// one the audio thread uses.
TEST_F (ProcessorFixture, LatestHandedMapWins)
{
    prepare (256);
    KVLAudioProcessor::MidiMap first, second;
    first[{ juce::KVLMidi::Controller, 1 }] = 6;
    second[{ juce::KVLMidi::Controller, 2 }] = 8;
    processor.handMidiMapToAudioThread (first);
    processor.handMidiMapToAudioThread (second);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The whole map is replaced and not merged: the first map's controller 1 is gone.
    EXPECT_EQ (processor.audioMidiMap, KVLAudioProcessor::AudioMidiMap (second));
}

// A map handed while audioQueue is full (a host that has stopped calling
// blocks while the message thread queued functions) still reaches the audio
// thread with its next block: clearing a mapping must not leave it mapped.
TEST_F (ProcessorFixture, MapHandedWhileTheAudioQueueIsFullArrives)
{
    prepare (256);
    KVLAudioProcessor::MidiMap mapped;
    mapped[{ juce::KVLMidi::Controller, 7 }] = 6;
    processor.handMidiMapToAudioThread (mapped);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    ASSERT_EQ (processor.audioMidiMap.find (juce::KVLMidi::Controller, 7), 6);

    int queued = 0;
    // Fills the queue until push refuses. The functions do nothing, as only the room they take
    // matters, and the exact count of 99 holds only if nothing else was waiting.
    while (processor.audioQueue.push ([] (KVLAudioProcessor*) {}))
        ++queued;
    ASSERT_EQ (queued, 99);
    // The empty map stands for a cleared mapping. The full queue must neither drop it nor delay it
    // beyond the next block.
    processor.handMidiMapToAudioThread ({});
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.audioMidiMap.empty());

    // A later block with nothing new keeps it.
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.audioMidiMap.empty());
}

// The message thread reports the latency (its timer) while the host prepares
// again and again on another thread, each time replacing the DSP host: the
// pointer is never read while it is replaced, and no DSP host (nor its effect
// instances) is ever destroyed on the message thread.
TEST (ProcessorThreads, LatencyReportsRacePreparesSafely)
{
    struct Destructions
    {
        std::atomic<std::thread::id> messageThread {};
        std::atomic<int> total { 0 };
        std::atomic<int> onMessageThread { 0 };
    };
    // Shared with every effect, because the last ones are destroyed together with the processor
    // and still write to the counters then.
    auto destructions = std::make_shared<Destructions>();

    struct TrackedEffect : DelayEffect
    {
        TrackedEffect (const DVNAbstractDSP::HostConfig& c, unsigned int factor, std::shared_ptr<Destructions> d)
            : DelayEffect (c, factor), destructions (std::move (d))
        {
        }
        // Runs on whichever thread lets go of the effect last, so comparing thread ids here
        // reveals a message thread that ended up as the final owner.
        ~TrackedEffect() override
        {
            ++destructions->total;
            if (std::this_thread::get_id() == destructions->messageThread.load())
                ++destructions->onMessageThread;
        }
        std::shared_ptr<Destructions> destructions;
    };

    KVLAudioProcessor processor;
    processor.effectFactory = [destructions] (const DVNAbstractDSP::HostConfig& c, unsigned int factor) {
        return std::make_shared<TrackedEffect> (c, factor, destructions);
    };
    // Gives the reporting thread a DSP host to read from its very first call.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> done { false };
    std::atomic<int> reports { 0 };
    std::thread messageThread ([&] {
        // Stored before the first report is counted. The main thread waits for that report, so the
        // id is known before any host is replaced in the loop.
        destructions->messageThread = std::this_thread::get_id();
        while (! done.load())
        {
            processor.updateLatency();
            ++reports;
        }
    });
    // Holds the prepares back until the other thread is really running, otherwise they might all
    // finish before it starts and nothing would overlap.
    while (reports.load() == 0)
        std::this_thread::yield();

    constexpr int kPrepares = 150;
    for (int i = 0; i < kPrepares; ++i)
    {
        // Alternate the block size, and HQ Mode now and then: a new host every time.
        processor.parameters[20]->setValue (i % 3 == 0 ? 1.0f : 0.0f);
        // The size starts at 128 after the initial 256 and alternates from there, so each call
        // differs from the one before whatever HQ Mode is.
        processor.prepareToPlay (48000.0, i % 2 == 0 ? 128 : 256);
    }
    done = true;
    messageThread.join();

    EXPECT_GT (reports.load(), kPrepares);
    // Every prepare in the loop retires the host before it, so 150 of them end at least 150
    // effects. The newest host is still in use.
    EXPECT_GE (destructions->total.load(), kPrepares);
    EXPECT_EQ (destructions->onMessageThread.load(), 0);
    // With the other thread joined, one more report brings the host's figure in line with the last
    // prepare.
    processor.updateLatency();
    EXPECT_EQ (processor.getLatencySamples(), static_cast<int> (processor.dspHost->reportedLatency()));
}
