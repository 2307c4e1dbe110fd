// The processor's saved state under damage: random bytes, empty and truncated
// states and documents of other plug-ins and formats change nothing and leave
// the plug-in processing; random MIDI map texts inside an otherwise good state
// keep only valid entries; and restoring a saved state gives back the same
// bytes whatever was changed in between. Seeds are printed (LUMERIS_FUZZ_SEED
// replays one).

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

namespace
{
uint32_t seedFor (uint32_t fallback, const char* what)
{
    uint32_t seed = fallback;
    if (const char* text = std::getenv ("LUMERIS_FUZZ_SEED"))
        seed = static_cast<uint32_t> (std::strtoul (text, nullptr, 10));
    std::cout << what << ": seed " << seed << std::endl;
    return seed;
}

struct StateFuzz : ::testing::Test
{
    KVLAudioProcessor processor;

    StateFuzz() { processor.prepareToPlay (48000.0, 64); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void set (const void* data, size_t size) { processor.setStateInformation (data, static_cast<int> (size)); }
    void set (const juce::MemoryBlock& block) { set (block.getData(), block.getSize()); }
    void set (const std::string& bytes) { set (bytes.data(), bytes.size()); }

    bool processesFinite()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int i = 0; i < 64; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.3f * std::sin (0.1f * static_cast<float> (i)));
        for (int cc = 0; cc < 128; cc += 9)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, cc), cc % 64);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    // A setting away from the defaults, with a MIDI map.
    void randomSetting (std::mt19937& random)
    {
        for (auto* p : processor.getParameters())
            p->setValue (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
        KVLAudioProcessor::MidiMap map;
        for (int i = 0; i < 5; ++i)
            map[{ juce::KVLMidi::Controller, static_cast<int32_t> (random() % 128) }] = static_cast<int32_t> (random() % 29);
        map[{ juce::KVLMidi::Note, static_cast<int32_t> (random() % 128) }] = 0;
        processor.pluginState.setMidiMap (map);
        processor.midiMapUpdated();
        processor.pluginState.setLastPresetRecorded ("8a3f0c52-0d1e-4b7a-9d43-5c8b1f0e2a61");
    }

    static std::string binaryXml (const juce::String& text)
    {
        // JUCE's binary form: magic, length, UTF-8 text and a terminating zero.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.getNumBytesAsUTF8() + 1));
        out << text;
        out.writeByte (0);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
};
} // namespace

TEST_F (StateFuzz, RestoringASavedStateGivesTheSameBytesAfterAnyChanges)
{
    std::mt19937 random (seedFor (4242u, "state round trip"));
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        randomSetting (random);
        const auto saved = state();
        // Any sequence of changes: parameters, map, named settings.
        const int changes = 1 + static_cast<int> (random() % 6);
        for (int c = 0; c < changes; ++c)
        {
            switch (random() % 4)
            {
                case 0: processor.getParameters()[static_cast<int> (random() % 29)]->setValue (static_cast<float> (random() % 1001) / 1000.0f); break;
                case 1: processor.pluginState.setMidiMap ({ { { juce::KVLMidi::PitchBend, -1 }, static_cast<int32_t> (random() % 29) } }); break;
                case 2: processor.pluginState.setLastPresetRecorded (juce::String (static_cast<int> (random()))); break;
                default: processor.reset(); break;
            }
        }
        ASSERT_TRUE (processesFinite());
        set (saved);
        EXPECT_EQ (state(), saved);
        EXPECT_EQ (processor.pluginState.getMidiMap(), juce::KVLMidi::fromJson (
                                                           processor.pluginState.getAttribute ("MidiMap").toStdString()));
        ASSERT_TRUE (processesFinite());
    }
}

TEST_F (StateFuzz, DamagedAndForeignStatesChangeNothing)
{
    std::mt19937 random (seedFor (777u, "damaged states"));
    randomSetting (random);
    const auto before = state();
    const std::string good (static_cast<const char*> (before.getData()), before.getSize());

    std::vector<std::string> cases;
    cases.emplace_back(); // empty
    for (size_t length = 1; length < good.size(); length += 1 + length / 64)
        cases.push_back (good.substr (0, length)); // truncated
    for (int i = 0; i < 300; ++i) // random bytes, with and without the binary header
    {
        std::string bytes (random() % 2000, '\0');
        for (auto& b : bytes)
            b = static_cast<char> (random());
        if (i % 2 == 0 && bytes.size() > 8)
            bytes.replace (0, 4, good.substr (0, 4));
        cases.push_back (bytes);
    }
    // Documents of other plug-ins and formats.
    cases.push_back (binaryXml ("<VST3PluginState><IComponent>AAAA</IComponent></VST3PluginState>"));
    cases.push_back (binaryXml ("<OTHERPLUGINSETTINGS _0=\"0.5\" _6=\"1\"><PluginState MidiMap=\"[]\"/></OTHERPLUGINSETTINGS>"));
    cases.push_back (binaryXml ("<MYPLUGINSETTINGS2 _0=\"0.5\"/>"));
    cases.push_back (binaryXml ("not xml at all"));
    cases.push_back (binaryXml (""));
    cases.push_back ("<MYPLUGINSETTINGS _6=\"0.1\"/>"); // text without the binary header
    cases.push_back ("{\"MidiMap\": [[[1, 7], 6]]}");
    {
        juce::ValueTree tree ("MYPLUGINSETTINGS");
        tree.setProperty ("_6", 0.1, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        cases.emplace_back (static_cast<const char*> (out.getData()), out.getDataSize());
    }
    // Invalid UTF-8 in the text (a lead byte without its continuation), which
    // JUCE's string would read past.
    cases.push_back (binaryXml ("<MYPLUGINSETTINGS _6=\"0.1\"/>").substr (0, 10) + "\xcc" + "\xb7>\0");
    // The header's length pointing past the end, and a zero length.
    {
        std::string longer = good;
        longer[4] = '\xff', longer[5] = '\xff', longer[6] = '\xff', longer[7] = '\x7f';
        cases.push_back (longer.substr (0, longer.size() / 2));
        std::string zero = good;
        zero[4] = zero[5] = zero[6] = zero[7] = '\0';
        cases.push_back (zero);
    }

    int index = 0;
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (::testing::Message() << "case " << index++ << ", " << bytes.size() << " bytes");
        set (bytes);
        ASSERT_TRUE (processesFinite());
        ASSERT_EQ (state(), before);
    }
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (good.data(), -5);
    EXPECT_EQ (state(), before);
}

// Text before a child element inside the settings (a damaged or foreign
// state; ours holds none): JUCE's single-line writer crashed saving it. The
// text beside elements goes; elements, their attributes and text-only
// elements stay, and what is saved reads back as itself.
TEST_F (StateFuzz, TextAmongElementsOfTheSettingsIsDroppedAndTheStateSaves)
{
    const juce::String longAttributes = "a=\"" + juce::String::repeatedString ("x", 80) + "\" b=\"2\"";
    const juce::StringArray cases { "text<Extra " + longAttributes + "/>",
                                    "text<Extra><Inner/></Extra>tail",
                                    "<First/>text<Extra " + longAttributes + "><Inner/></Extra>" };
    for (const auto& inner : cases)
    {
        SCOPED_TRACE (inner);
        set (binaryXml ("<MYPLUGINSETTINGS _6=\"0.1\"><PluginState MidiMap=\"[]\"><Note>kept</Note>" + inner
                        + "</PluginState></MYPLUGINSETTINGS>"));
        const auto saved = state();
        const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (document, nullptr);
        const auto* settings = document->getChildByName ("PluginState");
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getAllSubText(), "kept");
        const auto* extra = settings->getChildByName ("Extra");
        ASSERT_NE (extra, nullptr);
        EXPECT_TRUE (extra->hasAttribute ("a") || extra->getChildByName ("Inner") != nullptr);
        EXPECT_NEAR (document->getDoubleAttribute ("_6"), 0.1, 1e-6);
        set (saved);
        EXPECT_EQ (state(), saved);
        ASSERT_TRUE (processesFinite());
    }
}

// Random MIDI map texts in an otherwise good state: the state is taken, the
// map keeps only valid entries, and what is saved reads back as itself.
TEST_F (StateFuzz, RandomMidiMapTextsKeepOnlyValidEntries)
{
    std::mt19937 random (seedFor (9001u, "MIDI map texts"));
    const std::string alphabet = "[]{},:-0123456789.e+\" truefalsnul\\u";
    std::vector<std::string> texts = {
        "", "[]", "{}", "null", "[[[1,7],6]", "[[[1,7],6]]]", "[[[1,7],6],[[2,60]]]", "[[[0,-1],2],[[0,5],3]]",
        "[[[1,128],6]]", "[[[1,7],29]]", "[[[1,7],-1]]", "[[[1,7.5],6]]", "[[[1,7],6.0]]", "[[[3,7],6]]",
        "[[[1,1e400],6]]", "[[[1,-0],0]]", "[[[\"1\",7],6]]", "{\"a\":[[1,7],6]}", std::string (5000, '['),
        "[" + std::string (3000, '[') + std::string (3000, ']') + "]", "[[[1,7],6]," + std::string (100, ' ') + "\x01]",
        "[[[1,9223372036854775807],6]]", "[[[1,7],18446744073709551615]]",
    };
    for (int i = 0; i < 300; ++i)
    {
        std::string text (random() % 80, ' ');
        for (auto& ch : text)
            ch = alphabet[random() % alphabet.size()];
        texts.push_back (text);
    }

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substr (0, 80));
        auto document = processor.pluginState.createStateDocument (processor.getParameters());
        document->getChildByName ("PluginState")->setAttribute ("MidiMap", juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*document, bytes);
        set (bytes);

        const auto map = processor.pluginState.getMidiMap();
        for (const auto& [key, index] : map)
            ASSERT_TRUE (juce::KVLMidi::isValidEntry (key.first, key.second, index));
        ASSERT_TRUE (processesFinite());
        const auto saved = state();
        set (saved);
        ASSERT_EQ (state(), saved);
        ASSERT_EQ (processor.pluginState.getMidiMap(), map);
    }
}
