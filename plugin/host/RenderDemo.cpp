// lumeris_render: renders the demo signal through the built VST3 in a headless
// JUCE host and writes a WAV, printing the latency, the levels and the pitch
// waver measured on the demo's steady tone.
//
//   lumeris_render --plugin <Lumeris.vst3> --out <file.wav>
//                  [--input-out <dry.wav>] [--rate 48000] [--block 512]

#include "plugin/host/HostSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace juce;

namespace
{
// The demo setting: our own, not a factory preset. A slow, deep wow that is
// plainly audible on the sustained tone and the chord.
struct Setting
{
    const char* name;
    const char* text;
};
constexpr Setting kDemoSetting[] = {
    { "Rate Mode", "Hz" },
    { "Speed", "0.80 Hz" },
    { "Amount", "60" },
    { "Flutter Amount", "30" },
    { "Wet/Dry", "100" },
};

bool writeWav (const File& file, const AudioBuffer<float>& buffer, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    WavAudioFormat wav;
    std::unique_ptr<AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                    static_cast<unsigned> (buffer.getNumChannels()),
                                                                    24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

void printLevels (const char* what, const lumeris_host::Levels& l)
{
    std::printf ("  %-7s peak %7.2f dBFS, RMS %7.2f dBFS\n", what, l.peakDb, l.rmsDb);
}

// Pitch deviation of the tone, in cents around its mean: (min, max).
std::pair<double, double> centsRange (const AudioBuffer<float>& buffer, int start, int length, double rate)
{
    const auto freqs = lumeris_host::trackFrequency (buffer.getReadPointer (0, start), length, rate, 8);
    if (freqs.empty())
        return { 0.0, 0.0 };
    double mean = 0.0;
    for (double f : freqs)
        mean += f;
    mean /= static_cast<double> (freqs.size());
    double lo = 0.0, hi = 0.0;
    for (double f : freqs)
    {
        const double c = 1200.0 * std::log2 (f / mean);
        lo = std::min (lo, c);
        hi = std::max (hi, c);
    }
    return { lo, hi };
}
} // namespace

int main (int argc, char** argv)
{
    String pluginPath, outPath, dryPath;
    double rate = 48000.0;
    int block = 512;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const String key (argv[i]), value (argv[i + 1]);
        if (key == "--plugin") pluginPath = value;
        else if (key == "--out") outPath = value;
        else if (key == "--input-out") dryPath = value;
        else if (key == "--rate") rate = value.getDoubleValue();
        else if (key == "--block") block = value.getIntValue();
        else
        {
            std::fprintf (stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (pluginPath.isEmpty() || outPath.isEmpty() || rate <= 0.0 || block <= 0)
    {
        std::fprintf (stderr, "usage: lumeris_render --plugin <Lumeris.vst3> --out <file.wav> "
                              "[--input-out <dry.wav>] [--rate 48000] [--block 512]\n");
        return 2;
    }

    ScopedJuceInitialiser_GUI juce;
    String error;
    auto plugin = lumeris_host::loadVST3 (File (pluginPath), rate, block, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "lumeris_render: cannot load %s: %s\n", pluginPath.toRawUTF8(), error.toRawUTF8());
        return 1;
    }
    if (! lumeris_host::setChannels (*plugin, 2, 2))
    {
        std::fprintf (stderr, "lumeris_render: the plug-in refuses stereo in and out\n");
        return 1;
    }

    std::printf ("Plug-in: %s (%s)\n", plugin->getName().toRawUTF8(), pluginPath.toRawUTF8());
    std::printf ("Setting:\n");
    for (const auto& s : kDemoSetting)
    {
        auto* p = lumeris_host::findParameter (*plugin, s.name);
        if (p == nullptr)
        {
            std::fprintf (stderr, "lumeris_render: no parameter \"%s\"\n", s.name);
            return 1;
        }
        std::printf ("  %-15s %s\n", s.name, lumeris_host::setParameterText (*p, s.text).toRawUTF8());
    }

    plugin->prepareToPlay (rate, block);
    // The plug-in reports the latency it sets while preparing through the
    // host's run loop: let that arrive.
    lumeris_host::pumpMessagesUntil ([&] { return plugin->getLatencySamples() > 0; }, 2000);
    const int latency = plugin->getLatencySamples();

    const double toneSeconds = 4.0, chordSeconds = 4.0;
    const AudioBuffer<float> input = lumeris_host::makeDemoSignal (rate, toneSeconds, chordSeconds);
    const int length = input.getNumSamples();

    // Render the signal and `latency` samples more, then drop the first
    // `latency` samples so the WAV lines up with the input.
    AudioBuffer<float> work (2, length + latency);
    work.clear();
    for (int ch = 0; ch < 2; ++ch)
        work.copyFrom (ch, 0, input, ch, 0, length);
    lumeris_host::processInBlocks (*plugin, work, block);
    plugin->releaseResources();
    AudioBuffer<float> output (2, length);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, work, ch, latency, length);

    if (! writeWav (File (outPath), output, rate))
    {
        std::fprintf (stderr, "lumeris_render: cannot write %s\n", outPath.toRawUTF8());
        return 1;
    }
    if (dryPath.isNotEmpty() && ! writeWav (File (dryPath), input, rate))
    {
        std::fprintf (stderr, "lumeris_render: cannot write %s\n", dryPath.toRawUTF8());
        return 1;
    }

    std::printf ("Rendered %.1f s at %.0f Hz in blocks of %d (stereo in, stereo out)\n",
                 length / rate, rate, block);
    std::printf ("Latency: %d samples (%.3f ms), compensated in the WAV\n", latency, 1000.0 * latency / rate);
    std::printf ("Levels:\n");
    printLevels ("input", lumeris_host::measureLevels (input, 0, length));
    printLevels ("output", lumeris_host::measureLevels (output, 0, length));

    // The waver, measured on the steady 440 Hz tone (skipping the start).
    const int from = static_cast<int> (0.5 * rate), span = static_cast<int> ((toneSeconds - 1.0) * rate);
    const auto dry = centsRange (input, from, span, rate);
    const auto wet = centsRange (output, from, span, rate);
    std::printf ("Pitch of the 440 Hz tone around its mean: input %+.1f..%+.1f cents, output %+.1f..%+.1f cents\n",
                 dry.first, dry.second, wet.first, wet.second);
    std::printf ("Wrote %s\n", File (outPath).getFullPathName().toRawUTF8());
    if (dryPath.isNotEmpty())
        std::printf ("Wrote %s (the dry input)\n", File (dryPath).getFullPathName().toRawUTF8());
    return 0;
}
