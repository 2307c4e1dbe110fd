// The processor's threads at once, for ThreadSanitizer (CI runs this
// executable in the TSan build as well): the message thread notifying the host
// of every parameter while the audio thread processes small blocks; a state
// restored from a background thread while processing; HQ Mode toggled at
// block rate with prepare and reset in between; two instances saving their
// states at once.

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
void fill (juce::AudioBuffer<float>& buffer, double& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float x = static_cast<float> (0.4 * std::sin (phase));
        phase += 0.031;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, x);
    }
}

bool finite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// The audio thread: small blocks until told to stop, then a few more.
struct AudioThread
{
    KVLAudioProcessor& processor;
    int blockSize;
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;

    AudioThread (KVLAudioProcessor& p, int block) : processor (p), blockSize (block)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop.load() || blocks.load() < 200)
            {
                fill (buffer, phase);
                processor.processBlock (buffer, midi);
                if (! finite (buffer))
                    allFinite = false;
                ++blocks;
            }
        });
    }

    void finish()
    {
        stop = true;
        thread.join();
    }
};

// The message thread's share of the processor's work.
void serviceMessageQueues (KVLAudioProcessor& processor)
{
    processor.asyncUpdateQueue.handleAsyncUpdate();
    processor.dispatchPendingLatencyReport();
    processor.pluginState.dispatchPendingStateLoaded();
}

// The test's own thread is the message thread.
struct ProcessorThreads : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};
} // namespace

TEST_F (ProcessorThreads, HostNotificationsOnEveryParameterWhileProcessing)
{
    KVLAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    AudioThread audio (processor, 32);
    std::mt19937 random (5);
    for (int round = 0; round < 60; ++round)
    {
        for (auto* p : processor.getParameters())
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (static_cast<float> (random() % 1001) / 1000.0f);
            p->endChangeGesture();
        }
        serviceMessageQueues (processor);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    audio.finish();
    serviceMessageQueues (processor);
    EXPECT_TRUE (audio.allFinite.load());
}

TEST_F (ProcessorThreads, StateRestoredFromABackgroundThreadWhileProcessing)
{
    KVLAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MemoryBlock defaults, changed;
    processor.getStateInformation (defaults);
    for (auto* p : processor.getParameters())
        p->setValue (0.3f);
    processor.pluginState.setMidiMap ({ { { juce::KVLMidi::Controller, 7 }, 6 } });
    processor.getStateInformation (changed);

    AudioThread audio (processor, 64);
    std::thread background ([&] {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = i % 2 == 0 ? changed : defaults;
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        serviceMessageQueues (processor);
        juce::MemoryBlock now;
        processor.getStateInformation (now);
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    background.join();
    audio.finish();
    serviceMessageQueues (processor);
    EXPECT_TRUE (audio.allFinite.load());
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    EXPECT_EQ (last, defaults);
}

// Prepare and reset run on the thread that processes (never during a block),
// while the DSP host's job thread builds and releases instances for the HQ
// changes.
TEST_F (ProcessorThreads, HQToggledEveryBlockWithPrepareAndResetInBetween)
{
    KVLAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    double phase = 0.0;
    bool allFinite = true;
    for (int block = 0; block < 1500; ++block)
    {
        processor.getParameters()[20]->setValue (block % 2 == 0 ? 1.0f : 0.0f);
        if (block % 250 == 125)
            processor.prepareToPlay (block % 500 == 125 ? 96000.0 : 48000.0, 64);
        if (block % 100 == 50)
            processor.reset();
        fill (buffer, phase);
        processor.processBlock (buffer, midi);
        allFinite = allFinite && finite (buffer);
        if (block % 10 == 0)
            serviceMessageQueues (processor);
    }
    EXPECT_TRUE (allFinite);
}

// Two instances save (and restore) their states at the same time, each from
// its own thread, while both process. The preset controller's saving joins
// this test once it exists.
TEST_F (ProcessorThreads, TwoInstancesSavingAtOnce)
{
    KVLAudioProcessor first, second;
    first.prepareToPlay (48000.0, 64);
    second.prepareToPlay (44100.0, 64);
    AudioThread audioFirst (first, 64), audioSecond (second, 64);
    std::atomic<int> running { 2 };
    const auto saver = [&running] (KVLAudioProcessor& processor, uint32_t seed) {
        std::mt19937 random (seed);
        for (int i = 0; i < 150; ++i)
        {
            processor.getParameters()[static_cast<int> (random() % 29)]->setValueNotifyingHost (
                static_cast<float> (random() % 101) / 100.0f);
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        }
        --running;
    };
    std::thread a (saver, std::ref (first), 1u), b (saver, std::ref (second), 2u);
    while (running.load() > 0)
    {
        serviceMessageQueues (first);
        serviceMessageQueues (second);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    a.join();
    b.join();
    audioFirst.finish();
    audioSecond.finish();
    EXPECT_TRUE (audioFirst.allFinite.load());
    EXPECT_TRUE (audioSecond.allFinite.load());
}
