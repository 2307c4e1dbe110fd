// The audio callback allocates nothing, releases nothing and takes no lock: many blocks of the
// product's effect with every parameter automated and HQ Mode toggled, and
// with dense MIDI on mapped parameters, MIDI learn, transport changes and a
// message thread that takes the audio thread's results at the same time.
//
// Locks are counted by wrapping pthread_mutex_lock (and trylock) in this
// executable (LockCounter.h); allocations and releases by the test support
// library. All count only the calling thread.

#include "LockCounter.h"
#include "support/AllocationCounter.h"
#include "support/Waiting.h"

#include "FrameworkTestProcessor.h"
#include "PresetTestSupport.h"
#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

using lumeris::test::AllocationCounter;
using lumeris::test::locks::LockCounter;

namespace
{
struct Counts
{
    std::size_t allocations = 0, frees = 0, locks = 0;
};

// Runs f on this thread with both counters on and adds what they saw.
template <typename F>
void counted (Counts& counts, F&& f)
{
    LockCounter lockCounter;
    AllocationCounter allocationCounter;
    f();
    counts.allocations += allocationCounter.stop();
    counts.frees += allocationCounter.freeCount();
    counts.locks += lockCounter.stop();
}

void fillSine (juce::AudioBuffer<float>& buffer, double& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float x = static_cast<float> (0.5 * std::sin (phase));
        phase += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, x);
    }
}

struct FixedPlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};
} // namespace

TEST (ProcessorRealtime, LockCounterSeesAMutex)
{
    std::mutex m;
    LockCounter counter;
    m.lock();
    m.unlock();
    EXPECT_EQ (counter.stop(), 1u);
}

TEST (ProcessorRealtime, NoAllocationNoLockWithAutomationAndHQToggles)
{
    KVLAudioProcessor processor;
    constexpr int kBlock = 512;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    double phase = 0.0;

    KVLAudioProcessor::AudioParamsForUI timerParams, renderParams;
    Counts counts;
    int swaps = 0;
    bool wasHQ = processor.dspHost->isHQ();
    for (int block = 0; block < 600; ++block)
    {
        fillSine (buffer, phase);
        counted (counts, [&] {
            // Host automation on the audio thread: every parameter but HQ Mode
            // moves every block; HQ Mode flips every 60 blocks.
            for (int p = 0; p < 29; ++p)
                if (p != 20)
                    processor.parameters[static_cast<size_t> (p)]->setValue (unit (random));
            if (block % 60 == 30)
                processor.parameters[20]->setValue (processor.parameters[20]->getValue() < 0.5f ? 1.0f : 0.0f);
            processor.processBlock (buffer, midi);
        });

        // The loop runs faster than real time: let the job thread catch up
        // (outside the counted region), as it would while real audio plays.
        if (block % 60 == 32)
            processor.dspHost->waitForJobs();
        // The editor's timer and render callback take the snapshots now and
        // then, so the audio thread's publishes find the slots they handed
        // back, holding references to earlier instances' meters.
        if (block % 20 == 5)
        {
            processor.audioParamsForTimer.take (timerParams);
            processor.audioParamsForRender.take (renderParams);
        }
        if (processor.dspHost->isHQ() != wasHQ)
        {
            ++swaps;
            wasHQ = processor.dspHost->isHQ();
        }
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_GE (swaps, 2);
}

// Hosts may reset on the audio thread (JUCE's VST3 wrapper does from
// setProcessing (false)), and prepare again with an unchanged configuration
// on any thread: neither allocates, frees nor locks, with HQ off and on, and
// also when the reset completes an HQ swap that was waiting for silence.
TEST (ProcessorRealtime, ResetAndUnchangedPrepareNeitherAllocateFreeNorLock)
{
    KVLAudioProcessor processor;
    constexpr int kBlock = 512;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    double phase = 0.0;
    auto play = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            fillSine (buffer, phase);
            processor.processBlock (buffer, midi);
            processor.dspHost->waitForJobs();
        }
    };

    struct Case
    {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        { "reset", [&] { processor.reset(); } },
        { "prepare, same configuration", [&] { processor.prepareToPlay (48000.0, kBlock); } },
    };
    for (const bool hq : { false, true })
    {
        processor.parameters[20]->setValue (hq ? 1.0f : 0.0f);
        play (40);
        ASSERT_EQ (processor.dspHost->isHQ(), hq);
        for (const auto& c : cases)
        {
            play (20);
            Counts counts;
            counted (counts, c.run);
            EXPECT_EQ (counts.allocations, 0u) << c.what << (hq ? ", HQ on" : ", HQ off");
            EXPECT_EQ (counts.frees, 0u) << c.what << (hq ? ", HQ on" : ", HQ off");
            EXPECT_EQ (counts.locks, 0u) << c.what << (hq ? ", HQ on" : ", HQ off");
        }
    }

    // HQ off while audio runs: the fade starts, the job thread builds, and the
    // host resets before the swap: the reset swaps.
    play (10);
    processor.parameters[20]->setValue (0.0f);
    fillSine (buffer, phase);
    processor.processBlock (buffer, midi);
    processor.dspHost->waitForJobs();
    ASSERT_TRUE (processor.dspHost->isUpcomingReady());
    Counts counts;
    counted (counts, [&] { processor.reset(); });
    EXPECT_FALSE (processor.dspHost->isHQ());
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_TRUE (processor.isLatencyReportPending());
}

// Dense MIDI (controllers on several parameters, pitch bend, notes on Master
// and HQ Mode), MIDI learn armed and completing, the host's transport moving
// and stopping, and every parameter automated, while a message thread runs
// the learn stores, host notifications and latency reports concurrently.
TEST (ProcessorRealtime, DenseMidiLearnTransportAndAutomation)
{
    using juce::KVLMidi;
    KVLAudioProcessor processor;
    FixedPlayHead playHead;
    processor.setPlayHead (&playHead);
    constexpr int kBlock = 512;
    constexpr int kBlocks = 360;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();

    KVLAudioProcessor::MidiMap map;
    map[{ KVLMidi::Controller, 1 }] = 6;   // Amount
    map[{ KVLMidi::Controller, 7 }] = 2;   // Speed
    map[{ KVLMidi::Controller, 11 }] = 18; // a continuous parameter
    map[{ KVLMidi::Controller, 74 }] = 28; // Postprocess Output Gain
    map[{ KVLMidi::PitchBend, -1 }] = 16;  // Stereo Phase
    map[{ KVLMidi::Note, 60 }] = 20;       // HQ Mode
    map[{ KVLMidi::Note, 62 }] = 0;        // Master On/Off
    map[{ KVLMidi::Note, 64 }] = 6;        // Amount, by velocity
    processor.pluginState.setMidiMap (map);
    processor.midiMapUpdated(); // reaches the audio thread in the first (counted) block

    lumeris::test::ParameterEvents speedEvents;
    processor.parameters[2]->addListener (&speedEvents);

    // The message thread: everything the audio thread hands it.
    std::atomic<bool> done { false };
    std::thread messageThread ([&] {
        while (! done.load())
        {
            processor.asyncUpdateQueue.handleAsyncUpdate();
            processor.dispatchPendingLatencyReport();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        processor.asyncUpdateQueue.handleAsyncUpdate();
        processor.dispatchPendingLatencyReport();
    });

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> position (0, kBlock - 1), byte (0, 127), bend (0, 0x3fff);
    double phase = 0.0, ppq = 0.0, seconds = 0.0;
    const int controllers[] = { 1, 7, 11, 74 };

    Counts counts;
    int swaps = 0;
    bool wasHQ = processor.dspHost->isHQ();
    for (int block = 0; block < kBlocks; ++block)
    {
        fillSine (buffer, phase);

        // Transport: playing with tempo changes, stopped now and then.
        const bool playing = (block / 40) % 3 != 2;
        const double bpm = 90.0 + 10.0 * ((block / 25) % 5);
        playHead.info = {};
        playHead.info.setIsPlaying (playing);
        playHead.info.setBpm (bpm);
        playHead.info.setPpqPosition (ppq);
        playHead.info.setTimeInSeconds (seconds);
        playHead.info.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (30).withDrop().withPullDown());
        if (playing)
        {
            seconds += kBlock / 48000.0;
            ppq += kBlock / 48000.0 * bpm / 60.0;
        }

        // Learning: CC 20 for parameter 8, then CC 21 with HQ Mode focused
        // (never learnt), then CC 22 for parameter 9.
        int learnController = -1;
        if (block >= 100 && block < 110)
            learnController = 20, processor.midiLearnTarget = 8;
        else if (block >= 150 && block < 160)
            learnController = 21, processor.midiLearnTarget = 20;
        else if (block >= 200 && block < 210)
            learnController = 22, processor.midiLearnTarget = 9;
        processor.midiLearnArmed = learnController >= 0;

        midi.clear();
        for (int e = 0; e < 40; ++e)
        {
            const int pos = position (random);
            switch (e % 5)
            {
                case 0:
                case 1:
                case 2:
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, controllers[(e + block) % 4],
                                                                       static_cast<uint8_t> (byte (random))),
                                   pos);
                    break;
                case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, bend (random)), pos); break;
                default:
                    midi.addEvent (e % 2 == 0 ? juce::MidiMessage::noteOn (1, 64, static_cast<uint8_t> (1 + byte (random) % 127))
                                              : juce::MidiMessage::noteOff (1, 62),
                                   pos);
                    break;
            }
        }
        if (block % 7 == 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, static_cast<uint8_t> (100)), position (random));
        if (block % 60 == 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<uint8_t> (100)), position (random));
        if (block % 60 == 40)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), position (random));
        if (learnController >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, learnController, static_cast<uint8_t> (byte (random))),
                           kBlock - 1);
        // The last block ends on known values.
        if (block == kBlocks - 1)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), kBlock - 1);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), kBlock - 1);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 127), kBlock - 1);
        }

        counted (counts, [&] {
            for (int p = 0; p < 29; ++p)
                if (p != 20)
                    processor.parameters[static_cast<size_t> (p)]->setValue (unit (random));
            if (block % 60 == 30)
                processor.parameters[20]->setValue (processor.parameters[20]->getValue() < 0.5f ? 1.0f : 0.0f);
            if (block % 2 == 0)
                processor.processBlock (buffer, midi);
            else
                processor.processBlockBypassed (buffer, midi);
        });

        if (block % 60 == 12 || block % 60 == 32 || block % 60 == 42)
            processor.dspHost->waitForJobs();
        if (processor.dspHost->isHQ() != wasHQ)
        {
            ++swaps;
            wasHQ = processor.dspHost->isHQ();
        }
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
    done = true;
    messageThread.join();
    processor.parameters[2]->removeListener (&speedEvents);

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_GE (swaps, 2);

    // The learnt controllers, and only they, were added, on both threads.
    KVLAudioProcessor::MidiMap expected = map;
    expected[{ KVLMidi::Controller, 20 }] = 8;
    expected[{ KVLMidi::Controller, 22 }] = 9;
    EXPECT_EQ (processor.audioMidiMap.toMap(), expected);
    EXPECT_EQ (processor.pluginState.getMidiMap(), expected);

    // The last block's MIDI decided the values, over the host's automation.
    EXPECT_EQ (processor.parameters[6]->getPlainValue(), 100.0f);
    EXPECT_EQ (processor.parameters[2]->getPlainValue(), 0.1f);
    EXPECT_EQ (processor.parameters[9]->getPlainValue(), 100.0f);
    EXPECT_EQ (processor.dspHost->getActiveDSP()->getParamState (6).value, 100.0f);
    // The host heard of MIDI's changes, on the message thread.
    EXPECT_GT (speedEvents.valueChanges, 0);
    EXPECT_FALSE (processor.parameters[2]->hostNotificationPending.load());
}

// More MIDI in one block than the pending changes hold: still nothing
// allocated, and every parameter ends at its last value.
TEST (ProcessorRealtime, MidiFloodKeepsTheLatestValuePerParameter)
{
    using juce::KVLMidi;
    KVLAudioProcessor processor;
    constexpr int kBlock = 4096;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();
    KVLAudioProcessor::MidiMap map;
    map[{ KVLMidi::Controller, 1 }] = 6;
    map[{ KVLMidi::Controller, 11 }] = 18;
    map[{ KVLMidi::PitchBend, -1 }] = 16;
    processor.handMidiMapToAudioThread (map);

    juce::AudioBuffer<float> buffer (2, kBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    const int events = KVLMidi::PendingChanges::kCapacity + 1000;
    for (int e = 0; e < events; ++e)
    {
        const int pos = e * kBlock / events;
        if (e % 3 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, static_cast<uint8_t> (e % 128)), pos);
        else if (e % 3 == 1)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, static_cast<uint8_t> (e % 128)), pos);
        else
            midi.addEvent (juce::MidiMessage::pitchWheel (1, e % 0x4000), pos);
    }
    // The last events set known values.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), kBlock - 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), kBlock - 1);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0x3fff), kBlock - 1);

    Counts counts;
    counted (counts, [&] { processor.processBlock (buffer, midi); });
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_EQ (processor.pendingChanges.size(), KVLMidi::PendingChanges::kCapacity);
    EXPECT_GT (processor.pendingChanges.mergedCount(), 0);
    EXPECT_EQ (processor.parameters[6]->getPlainValue(), 100.0f);
    EXPECT_EQ (processor.parameters[18]->getPlainValue(), 0.0f);
    EXPECT_EQ (processor.parameters[16]->getPlainValue(), 360.0f);
}

// Posting to the async queue, also while its trigger thread is busy and while
// updates are pending, neither locks nor allocates.
TEST (ProcessorRealtime, AsyncQueuePostNeitherLocksNorAllocates)
{
    juce::LockFreeAsyncUpdateQueue queue;
    int ran = 0;
    Counts counts;
    for (int round = 0; round < 50; ++round)
    {
        counted (counts, [&] {
            for (int i = 0; i < 20; ++i)
                queue.post ([&ran] (juce::LockFreeAsyncUpdateQueue*) { ++ran; });
        });
        queue.handleAsyncUpdate();
    }
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_EQ (ran, 50 * 20);
}

// A function the message thread queues for the audio thread may carry heap
// storage (a large capture): running it on the audio thread releases nothing;
// its storage goes when the message thread reuses the slot.
TEST (ProcessorRealtime, QueuedFunctionsAreReleasedOnTheMessageThread)
{
    KVLAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.dspHost->waitForJobs();
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;

    auto payload = std::make_shared<std::array<double, 4>>();
    std::weak_ptr<std::array<double, 4>> watch = payload;
    std::array<double, 4> big { 1.0, 2.0, 3.0, 4.0 }; // too large for the function's own storage
    int ran = 0;
    ASSERT_TRUE (processor.audioQueue.push ([payload, big, &ran] (KVLAudioProcessor*) { ran += static_cast<int> (big[3]); }));
    payload.reset();

    Counts counts;
    counted (counts, [&] { processor.processBlock (buffer, midi); });
    EXPECT_EQ (ran, 4);
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);

    // The message thread's next pushes reuse the slot and release the capture.
    for (int i = 0; i < juce::KVLFunctionRing<int>::capacity; ++i)
    {
        processor.audioQueue.push ([] (KVLAudioProcessor*) {});
        processor.audioQueue.drain (&processor);
    }
    EXPECT_TRUE (watch.expired());
}

// Preset application, undo/redo and A/B switching on the message thread while
// the audio thread processes: they reach the audio thread only as parameter
// values, so its blocks still allocate, free and lock nothing.
TEST (ProcessorRealtime, PresetsUndoAndABDuringProcessingStayOffTheAudioThread)
{
    lumeris::test::TempHome home;
    home.copyFixtureToFactory ("factory_presets.json");
    KVLAudioProcessor processor;
    constexpr int kBlock = 256;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();
    auto& presets = *processor.presetController;
    ASSERT_GE (presets.getPresets().size(), 3u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    Counts counts;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        double phase = 0.0;
        // Warm up outside the counted region (first-block work of the host).
        for (int i = 0; i < 4; ++i)
        {
            fillSine (buffer, phase);
            processor.processBlock (buffer, midi);
        }
        while (! stop.load())
        {
            fillSine (buffer, phase);
            counted (counts, [&] { processor.processBlock (buffer, midi); });
            blocks.fetch_add (1);
        }
    });

    int64_t clock = 0;
    processor.undoManager.setClock ([&clock] { return clock; });
    const auto count = static_cast<unsigned> (presets.getPresets().size());
    for (int round = 0; round < 150; ++round)
    {
        clock += 700;
        presets.selectPreset (static_cast<unsigned> (round) % count, true, true);
        auto& speed = *processor.parameters[2];
        speed.beginGesture (juce::KVLAudioParameter::Mouse);
        speed.setValueNotifyingHost (static_cast<float> (round % 10) / 10.0f);
        speed.endGesture (juce::KVLAudioParameter::Mouse);
        processor.parameterManager.toggleAB (presets.getLastPresetUuid(), round % 7 == 0);
        if (round % 3 == 0)
            processor.undoManager.undo();
        if (round % 5 == 0)
            processor.undoManager.redo();
        presets.updateModifiedState();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    const bool enoughBlocks = lumeris::test::waitUntil ([&] { return blocks.load() >= 100; }, std::chrono::seconds (60));
    stop = true;
    audio.join();

    EXPECT_TRUE (enoughBlocks) << "the audio thread processed only " << blocks.load() << " blocks in a minute";
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_EQ (counts.locks, 0u);
}
