// The built VST3 and LV2 loaded through JUCE's plug-in hosting: parameters,
// processing at several rates and block sizes, latency and the saved state.

#include "plugin/host/HostSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

using namespace juce;

namespace
{
const char* const kParameterNames[] = {
    "Master On/Off", "Rate Mode", "Speed", "Note", "BPM", "Tempo Sync", "Amount", "Amount Multiplier",
    "Shape", "Wet/Dry", "Analog On/Off", "Analog Color", "Analog Saturation", "Analog Mode",
    "Input Gain", "Output Gain", "Stereo Phase", "Phase Offset", "Flutter Amount", "Analog Noise Gain",
    "HQ Mode", "Random Mode", "Random Speed", "Random Amount", "Random Smoothing", "Wet Delay",
    "Random Seed", "Preprocess Input Gain", "Postprocess Output Gain",
};
constexpr int kNumParameters = 29;
static_assert (sizeof (kParameterNames) / sizeof (kParameterNames[0]) == kNumParameters);

enum class Format
{
    vst3,
    lv2
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<AudioPluginInstance> load (double rate, int block)
    {
        String error;
        std::unique_ptr<AudioPluginInstance> plugin;
        if (GetParam() == Format::vst3)
        {
            plugin = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), rate, block, error);
        }
        else
        {
            if (lv2Format == nullptr)
            {
                lv2Format = std::make_unique<LV2PluginFormat>();
                lumeris_host::addLV2Folder (*lv2Format, File (LUMERIS_LV2_BUNDLE).getParentDirectory());
            }
            plugin = lumeris_host::loadLV2 (*lv2Format, LUMERIS_LV2_URI, rate, block, error);
        }
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
        {
            EXPECT_TRUE (lumeris_host::setChannels (*plugin, 2, 2));
        }
        return plugin;
    }

    // Prepares and returns the latency the host sees once the plug-in's
    // report has arrived (a VST3 reports it through the host's run loop, an
    // LV2 through its latency port after a block).
    int prepareAndGetLatency (AudioPluginInstance& plugin, double rate, int block)
    {
        plugin.prepareToPlay (rate, block);
        if (GetParam() == Format::lv2)
        {
            AudioBuffer<float> silence (2, block);
            silence.clear();
            MidiBuffer midi;
            plugin.processBlock (silence, midi);
        }
        lumeris_host::pumpMessagesUntil ([&] { return plugin.getLatencySamples() > 0; }, 2000);
        return plugin.getLatencySamples();
    }

    // The plug-in's own parameters: the first 29 (the VST3 wrapper appends
    // Bypass and MIDI CC parameters; the LV2 host puts the "enabled" port first).
    std::vector<AudioProcessorParameter*> ownParameters (AudioPluginInstance& plugin)
    {
        std::vector<AudioProcessorParameter*> result;
        for (auto* p : plugin.getParameters())
        {
            auto* hosted = dynamic_cast<HostedAudioProcessorParameter*> (p);
            if (hosted != nullptr && GetParam() == Format::lv2 && hosted->getParameterID().startsWith ("sym:"))
                continue;
            result.push_back (p);
        }
        if (result.size() > kNumParameters)
            result.resize (kNumParameters);
        return result;
    }

    ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<LV2PluginFormat> lv2Format;
};

String expectedParameterId (Format format, int index)
{
    if (format == Format::vst3) // the VST3 wrapper's parameter ID: the ID's hash, top bit clear
        return String (static_cast<uint32> (String (index).hashCode()) & 0x7fffffffu);
    // The LV2 build's identifiers are "p00"…"p28" (a Turtle name may not start with a digit).
    return String ("des:") + LUMERIS_LV2_URI + ":" + String::formatted ("p%02d", index);
}

TEST_P (HostedPlugin, ExposesTheParametersByIdAndName)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Lumeris");

    const auto params = ownParameters (*plugin);
    ASSERT_EQ (params.size(), static_cast<size_t> (kNumParameters));
    std::set<String> ids;
    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (i);
        auto* hosted = dynamic_cast<HostedAudioProcessorParameter*> (params[static_cast<size_t> (i)]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), expectedParameterId (GetParam(), i));
        EXPECT_EQ (hosted->getName (1024), kParameterNames[i]);
        ids.insert (hosted->getParameterID());
    }
    EXPECT_EQ (ids.size(), static_cast<size_t> (kNumParameters));
    if (GetParam() == Format::vst3)
    {
        // Text round trips through the format: value for text, then text.
        auto* speed = params[2];
        EXPECT_EQ (lumeris_host::setParameterText (*speed, "2.00 Hz"), "2.00 Hz");
        auto* amount = params[6];
        EXPECT_EQ (lumeris_host::setParameterText (*amount, "42"), "42 %");
    }
    else
    {
        // LV2 has no value texts; a choice lists the plug-in's texts as its
        // scale points, and the range is the normalised one.
        auto* hq = params[20];
        EXPECT_TRUE (hq->isDiscrete());
        EXPECT_EQ (hq->getNumSteps(), 2);
        EXPECT_EQ (hq->getText (0.0f, 64), "Off");
        EXPECT_EQ (hq->getText (1.0f, 64), "On");
        EXPECT_FLOAT_EQ (params[6]->getValueForText ("0.25"), 0.25f);
    }
}

TEST_P (HostedPlugin, ReportsFourSamplesOfLatencyAtEachRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto plugin = load (rate, 512);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (prepareAndGetLatency (*plugin, rate, 512), 4);
    }
}

TEST_P (HostedPlugin, ProcessesAtSeveralRatesAndBlockSizes)
{
    constexpr int prepared = 256;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plugin = load (rate, prepared);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, prepared);
        // 1, odd sizes, the prepared size, and (LV2) blocks larger than
        // prepared. A VST3 host may not pass more than the maximum it gave in
        // setupProcessing: JUCE's VST3 wrapper copies the block into scratch
        // channels of that size, so a longer one overruns them before the
        // plug-in sees it (the processor's own splitting is tested in-process).
        std::vector<int> blocks { 1, 17, 255, prepared };
        if (GetParam() == Format::lv2)
            blocks.push_back (1001);
        for (int block : blocks)
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << ", block " << block);
            const int length = static_cast<int> (0.1 * rate);
            AudioBuffer<float> buffer (2, length);
            for (int i = 0; i < length; ++i)
            {
                const float v = 0.25f * static_cast<float> (std::sin (2.0 * MathConstants<double>::pi * 330.0 * i / rate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, -v);
            }
            const auto in = lumeris_host::measureLevels (buffer, 0, length);
            lumeris_host::processInBlocks (*plugin, buffer, block);

            bool finite = true;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            EXPECT_TRUE (finite);
            // The default setting keeps the level within a few dB; silence or
            // a blow-up means the block was lost or mangled.
            const auto out = lumeris_host::measureLevels (buffer, length / 2, length / 2);
            EXPECT_GT (out.rmsDb, in.rmsDb - 6.0);
            EXPECT_LT (out.peakDb, in.peakDb + 6.0);
        }
        plugin->releaseResources();
    }
}

TEST_P (HostedPlugin, StateReadBackGivesTheSameBytes)
{
    auto first = load (48000.0, 512);
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (48000.0, 512);
    // A few changes from the default (by name: only what the format shows).
    const std::pair<const char*, const char*> changes[] = {
        { "Amount", "42" }, { "Speed", "2.00 Hz" }, { "Analog Mode", "1" }, { "Wet/Dry", "75" }, { "Input Gain", "-3.5 dB" },
    };
    for (const auto& [name, text] : changes)
        if (auto* p = lumeris_host::findParameter (*first, name))
            lumeris_host::setParameterText (*p, text);
    lumeris_host::pumpMessagesUntil ([] { return false; }, 50);

    MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // Read back by a fresh instance, and by the same one.
    auto second = load (48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 512);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    lumeris_host::pumpMessagesUntil ([] { return false; }, 50);
    MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);

    first->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    MemoryBlock same;
    first->getStateInformation (same);
    EXPECT_EQ (same, saved);

    if (auto* amount = lumeris_host::findParameter (*second, "Amount"); amount != nullptr && GetParam() == Format::vst3)
    {
        EXPECT_EQ (amount->getCurrentValueAsText(), "42 %");
    }
}

// The factory presets ship inside the bundle: a new instance starts at the
// default preset's values ("Gentle Wow": Amount 12 %, Flutter Amount 30 %;
// the records say 15 % and 50 %), which only a found factory file can give.
TEST_P (HostedPlugin, StartsAtTheFactoryDefaultPresetFoundInsideTheBundle)
{
    ASSERT_TRUE (File (GetParam() == Format::vst3 ? LUMERIS_VST3_BUNDLE : LUMERIS_LV2_BUNDLE)
                     .getChildFile ("Contents/Resources/KVPresets.json")
                     .existsAsFile());
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto params = ownParameters (*plugin);
    ASSERT_EQ (params.size(), static_cast<size_t> (kNumParameters));
    EXPECT_NEAR (params[6]->getValue(), 0.12f, 1e-6f);
    EXPECT_NEAR (params[18]->getValue(), 0.30f, 1e-6f);
    EXPECT_NEAR (params[6]->getDefaultValue(), 0.12f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

// The LV2 through its host's parameter messages, observed in the plug-in's own
// state document. The LV2 host saves the plug-in's state as Turtle, in which
// the wrapper's "StateString" property holds the document's bytes (JUCE's
// base64 form).
class LV2Parameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lumeris_host::addLV2Folder (format, File (LUMERIS_LV2_BUNDLE).getParentDirectory());
        String error;
        plugin = lumeris_host::loadLV2 (format, LUMERIS_LV2_URI, 48000.0, kBlock, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (lumeris_host::setChannels (*plugin, 2, 2));
        plugin->prepareToPlay (48000.0, kBlock);
        for (int i = 0; i < kNumParameters; ++i)
        {
            for (auto* p : plugin->getParameters())
                if (dynamic_cast<HostedAudioProcessorParameter&> (*p).getParameterID() == expectedParameterId (Format::lv2, i))
                    params[static_cast<size_t> (i)] = p;
            ASSERT_NE (params[static_cast<size_t> (i)], nullptr) << i;
        }
    }

    void processABlock()
    {
        AudioBuffer<float> silence (2, kBlock);
        silence.clear();
        MidiBuffer midi;
        plugin->processBlock (silence, midi);
    }

    // The saved Turtle text and the place of the document's base64 text in it.
    struct Saved
    {
        std::string text;
        size_t begin = 0, end = 0;
    };

    Saved save()
    {
        MemoryBlock block;
        plugin->getStateInformation (block);
        Saved saved { std::string (static_cast<const char*> (block.getData()), block.getSize()) };
        const auto key = saved.text.find ("StateString>");
        const auto open = key == std::string::npos ? key : saved.text.find ('"', key);
        if (open != std::string::npos)
        {
            const std::string quote = saved.text.compare (open, 3, "\"\"\"") == 0 ? "\"\"\"" : "\"";
            saved.begin = open + quote.size();
            saved.end = saved.text.find (quote, saved.begin);
        }
        return saved;
    }

    static std::unique_ptr<XmlElement> documentIn (const Saved& saved)
    {
        if (saved.begin == 0 || saved.end == std::string::npos)
            return nullptr;
        MemoryBlock bytes;
        if (! bytes.fromBase64Encoding (saved.text.substr (saved.begin, saved.end - saved.begin)))
            return nullptr;
        return AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
    }

    static std::string withDocument (Saved saved, const XmlElement& document)
    {
        MemoryBlock bytes;
        AudioProcessor::copyXmlToBinary (document, bytes);
        saved.text.replace (saved.begin, saved.end - saved.begin, bytes.toBase64Encoding().toStdString());
        return saved.text;
    }

    static double valueIn (const XmlElement& document, int index)
    {
        return document.getDoubleAttribute ("_" + String (index), -1.0);
    }

    static constexpr int kBlock = 256;
    ScopedJuceInitialiser_GUI juceInitialiser;
    LV2PluginFormat format;
    std::unique_ptr<AudioPluginInstance> plugin;
    std::array<AudioProcessorParameter*, kNumParameters> params {};
};

// Each parameter in turn is moved to the end of its range away from its
// default through the host; the plug-in's document shows that parameter
// moved, and every other one where it was.
TEST_F (LV2Parameters, SettingAParameterMovesThatParameterOnly)
{
    const auto initial = documentIn (save());
    ASSERT_NE (initial, nullptr) << save().text;
    std::vector<double> expected;
    for (int i = 0; i < kNumParameters; ++i)
        expected.push_back (valueIn (*initial, i));

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (kParameterNames[i]);
        auto* p = params[static_cast<size_t> (i)];
        // The host's default and range come from the plug-in's description.
        EXPECT_NEAR (p->getDefaultValue(), expected[static_cast<size_t> (i)], 1.0e-5);
        const float target = p->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        p->setValue (target);
        processABlock();
        const auto document = documentIn (save());
        ASSERT_NE (document, nullptr);
        EXPECT_NEAR (valueIn (*document, i), target, 1.0e-6);
        expected[static_cast<size_t> (i)] = valueIn (*document, i);
        for (int j = 0; j < kNumParameters; ++j)
        {
            if (j != i)
            {
                EXPECT_EQ (valueIn (*document, j), expected[static_cast<size_t> (j)]) << kParameterNames[j];
            }
        }
    }
}

// A restored state reaches the host parameter by parameter: each host
// parameter reports the plug-in's value of the same parameter.
TEST_F (LV2Parameters, RestoredValuesReachTheMatchingHostParameters)
{
    const auto saved = save();
    auto document = documentIn (saved);
    ASSERT_NE (document, nullptr) << saved.text;
    for (int i = 0; i < kNumParameters; ++i)
        document->setAttribute ("_" + String (i), std::fmod (0.37 * (i + 1), 1.0));
    const auto text = withDocument (saved, *document);
    plugin->setStateInformation (text.data(), static_cast<int> (text.size()));
    processABlock();

    const auto restored = documentIn (save());
    ASSERT_NE (restored, nullptr);
    const auto hostAgrees = [&]
    {
        for (int i = 0; i < kNumParameters; ++i)
            if (std::abs (params[static_cast<size_t> (i)]->getValue() - valueIn (*restored, i)) > 1.0e-5)
                return false;
        return true;
    };
    lumeris_host::pumpMessagesUntil ([&] { processABlock(); return hostAgrees(); }, 2000);
    int moved = 0;
    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (kParameterNames[i]);
        EXPECT_NEAR (params[static_cast<size_t> (i)]->getValue(), valueIn (*restored, i), 1.0e-5);
        moved += valueIn (*restored, i) != valueIn (*documentIn (saved), i) ? 1 : 0;
    }
    EXPECT_GT (moved, kNumParameters / 2); // the restore took effect
}
} // namespace

// ---------------------------------------------------------------------------
// LV2 only: what the generated Turtle files say, and the song position.

namespace
{
class HostedLV2 : public ::testing::Test
{
protected:
    HostedLV2()
    {
        lumeris_host::addLV2Folder (lv2Format, File (LUMERIS_LV2_BUNDLE).getParentDirectory());
    }

    std::unique_ptr<AudioPluginInstance> loadLV2 (double rate, int block)
    {
        String error;
        auto plugin = lumeris_host::loadLV2 (lv2Format, LUMERIS_LV2_URI, rate, block, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    ScopedJuceInitialiser_GUI juceInitialiser;
    LV2PluginFormat lv2Format;
};

// A host's play head that reports a position for chosen blocks only, the way
// an LV2 host sends one only when the transport changes (JUCE's LV2 host
// sends one for every block that its play head reports).
struct SongPlayHead : AudioPlayHead
{
    Optional<PositionInfo> current;
    Optional<PositionInfo> getPosition() const override { return current; }
};

// Playing at a constant tempo, `ppq` quarter notes into the song at the start
// of the block; with or without the running beat (Ardour leaves it out).
AudioPlayHead::PositionInfo songPosition (double ppq, double bpm, double rate, bool withBeat)
{
    AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    const double seconds = ppq * 60.0 / bpm;
    info.setTimeInSamples (static_cast<int64> (std::llround (seconds * rate)));
    info.setTimeInSeconds (seconds);
    if (withBeat)
        info.setPpqPosition (ppq);
    info.setTimeSignature (AudioPlayHead::TimeSignature { 4, 4 });
    return info;
}

enum class Reports
{
    everyBlock,
    firstBlockOnly,
};

// Renders a tone through a tempo-synced wow (1/4 note at 120 BPM, Amount 100 %,
// Wet/Dry 100 %, analog stage off), starting `startPpq` into the song.
AudioBuffer<float> renderSynced (AudioPluginInstance& plugin, double rate, int block, double startPpq,
                                 Reports reports, bool withBeat)
{
    // The plug-in's own parameters by name (the LV2 host adds its "enabled" port).
    const std::pair<const char*, float> settings[] = {
        { "Rate Mode", 1.0f },    { "Tempo Sync", 1.0f }, { "Note", 6.0f / 15.0f }, // "1/4"
        { "Amount", 1.0f },       { "Wet/Dry", 1.0f },    { "Analog On/Off", 0.0f },
        { "Flutter Amount", 0.0f }, { "Random Mode", 0.0f },
    };
    for (const auto& [name, value] : settings)
    {
        auto* p = lumeris_host::findParameter (plugin, name);
        EXPECT_NE (p, nullptr) << name;
        if (p != nullptr)
            p->setValue (value);
    }
    EXPECT_TRUE (lumeris_host::setChannels (plugin, 2, 2));
    plugin.prepareToPlay (rate, block);

    SongPlayHead playHead;
    plugin.setPlayHead (&playHead);
    const int numBlocks = static_cast<int> (2.0 * rate) / block; // 4 beats
    AudioBuffer<float> out (2, numBlocks * block);
    MidiBuffer midi;
    const double beatsPerSample = 120.0 / 60.0 / rate;
    for (int b = 0; b < numBlocks; ++b)
    {
        const int start = b * block;
        AudioBuffer<float> audio (2, block);
        for (int i = 0; i < block; ++i)
        {
            const float v = 0.5f * static_cast<float> (std::sin (2.0 * MathConstants<double>::pi * 440.0 * (start + i) / rate));
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }
        if (reports == Reports::everyBlock || b == 0)
            playHead.current = songPosition (startPpq + start * beatsPerSample, 120.0, rate, withBeat);
        else
            playHead.current = nullopt;
        plugin.processBlock (audio, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, audio, ch, 0, block);
    }
    plugin.setPlayHead (nullptr);
    return out;
}

float maxDifference (const AudioBuffer<float>& a, const AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}
} // namespace

// The VST3 (its host reports the position with every block) is the
// reference. The LV2 that gets one position when playback starts, with the
// running beat or, as from Ardour, with time and tempo only, must render the
// same; a start half a beat later must not (the wow follows the song).
TEST_F (HostedLV2, TempoSyncedWowFollowsTheSongPositionBetweenReports)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    String error;
    auto vst3 = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), rate, block, error);
    ASSERT_NE (vst3, nullptr) << error;
    const auto reference = renderSynced (*vst3, rate, block, 2.5, Reports::everyBlock, true);
    auto vst3Later = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), rate, block, error);
    ASSERT_NE (vst3Later, nullptr) << error;
    const auto halfBeatLater = renderSynced (*vst3Later, rate, block, 3.0, Reports::everyBlock, true);
    EXPECT_GT (maxDifference (reference, halfBeatLater), 0.1f);

    struct Case
    {
        const char* name;
        Reports reports;
        bool withBeat;
    };
    const Case cases[] = {
        { "every block", Reports::everyBlock, true },
        { "first block only", Reports::firstBlockOnly, true },
        { "first block only, time and tempo without beat", Reports::firstBlockOnly, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto lv2 = loadLV2 (rate, block);
        ASSERT_NE (lv2, nullptr);
        const auto rendered = renderSynced (*lv2, rate, block, 2.5, c.reports, c.withBeat);
        EXPECT_LT (maxDifference (reference, rendered), 1e-4f);
    }
}

// The generated description: the plug-in's class (hosts file it under
// modulators, as the VST3's "Fx|Modulation") and its one preset, named.
// Two event inputs: the control port takes time positions and parameter
// messages but not MIDI (a host that finds MIDI there treats it as a MIDI
// port, and Ardour then sends no time position to the plug-in on an audio
// track), and "midi_in", after every other port, takes MIDI only.
TEST_F (HostedLV2, DescriptionNamesItsClassAndPreset)
{
    {
        const auto ttl = File (LUMERIS_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
        StringArray inputs;
        for (auto start = ttl.indexOf ("a lv2:InputPort , atom:AtomPort"); start >= 0;
             start = ttl.indexOf (start + 1, "a lv2:InputPort , atom:AtomPort"))
            inputs.add (ttl.substring (start, ttl.indexOf (start, "lv2:name")));
        ASSERT_EQ (inputs.size(), 2) << ttl;
        const auto& control = inputs[0];
        EXPECT_TRUE (control.contains ("lv2:designation lv2:control")) << control;
        EXPECT_TRUE (control.contains ("time:Position")) << control;
        EXPECT_TRUE (control.contains ("patch:Message")) << control;
        EXPECT_FALSE (control.contains ("midi:MidiEvent")) << control;
        const auto& midi = inputs[1];
        EXPECT_TRUE (midi.contains ("atom:supports\n\t\t\tmidi:MidiEvent ;")) << midi;
        EXPECT_FALSE (midi.contains ("lv2:designation")) << midi;
        EXPECT_TRUE (midi.contains ("lv2:index 9 ;")) << midi;
        EXPECT_TRUE (midi.contains ("lv2:symbol \"midi_in\"")) << midi;
    }

    OwnedArray<PluginDescription> types;
    lv2Format.findAllTypesForFile (types, LUMERIS_LV2_URI);
    ASSERT_EQ (types.size(), 1);
    EXPECT_TRUE (types[0]->category.startsWith ("Modulator")) << types[0]->category; // "Modulator Plugin"

    auto plugin = loadLV2 (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getProgramName (0), "Lumeris");
}
