#pragma once
// An audio thread for editor tests and benchmarks: feeds a processor blocks of a 1 kHz sine (a
// sample of each block reaches the amplitude) at the pace of real time, from a thread of its
// own, until it goes.

#include "framework/KVLAudioProcessor.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace editortest
{
class ToneFeeder
{
public:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

    ToneFeeder (juce::KVLAudioProcessor& p, int channels) : processor (p), thread ([this, channels] { run (channels); }) {}
    ~ToneFeeder()
    {
        stop.store (true);
        thread.join();
    }
    void setAmplitude (float a) { amplitude.store (a); }
    int blocks() const { return processed.load(); }
    // The feeding thread's id (0 until it runs).
    long threadId() const { return tid.load(); }

private:
    void run (int channels)
    {
        tid.store (static_cast<long> (::syscall (SYS_gettid)));
        juce::AudioBuffer<float> buffer (channels, kBlock);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        int64_t n = 0;
        while (! stop.load())
        {
            const float a = amplitude.load();
            for (int i = 0; i < kBlock; ++i, ++n)
            {
                const float s = a * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (n % 48) / kRate));
                for (int c = 0; c < channels; ++c)
                    buffer.setSample (c, i, s);
            }
            processor.processBlock (buffer, midi);
            processed.fetch_add (1);
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::milliseconds (100))
                next = now; // fell far behind (a loaded machine): keep the pace from here
            std::this_thread::sleep_until (next);
        }
    }

    juce::KVLAudioProcessor& processor;
    std::atomic<float> amplitude { 0.0f };
    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };
    std::atomic<long> tid { 0 };
    std::thread thread;
};
} // namespace editortest
