// Damaged host data through the built VST3: the component's state chunk as a
// host hands it back (the plug-in's document followed by the VST3 wrapper's
// private data and its trailer: a zero word, the private data, its size and
// "JUCEPrivateData"), with bits flipped, cut short or with bytes inserted.
// The plug-in must survive every one, keep processing, and keep a state that
// reads back as itself.

#include "HostMatrixSupport.h"

#include "framework/KVLPresetController.h"

#include <cstring>
#include <iostream>

using namespace lumeris::test;

namespace
{
constexpr const char* kTrailerMagic = "JUCEPrivateData";
constexpr size_t kMagicSize = 15;

class VST3Chunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        plugin = makePlugin (Target::vst3, nullptr, 48000.0, 256, 2, 2, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->get().prepareToPlay (48000.0, 256);
    }

    // The component's chunk once the plug-in has finished the last restore. The host restores
    // from its own thread, not the plug-in's message thread (which the host cannot run), so the
    // plug-in leaves the rest of the restore to that thread: it selects the recorded preset
    // again, or its default preset when the record names none it lists, and records the
    // selection in its state. This waits for that: until the state names a preset the plug-in
    // lists. (A state that already names one is what the reselection leaves it: it selects that
    // preset again and records the same name.) The MIDI map's hand-over, the other part of that
    // step, changes nothing in the chunk.
    juce::MemoryBlock settledComponentChunk()
    {
        juce::MemoryBlock chunk;
        if (listedPresets().isEmpty())
        {
            ADD_FAILURE() << "no presets found for the bundle " << LUMERIS_VST3_BUNDLE;
            return componentChunk();
        }
        const bool settled = lumeris_host::pumpMessagesUntil ([&]
                                                              {
                                                                  chunk = componentChunk();
                                                                  return listedPresets().contains (recordedPreset (chunk));
                                                              },
                                                              30000);
        if (! settled)
            ADD_FAILURE() << "the restored state's preset was not selected again within 30 s: it names \"" << recordedPreset (chunk)
                          << "\", which the plug-in does not list";
        return chunk;
    }

    // The uuids of the presets the plug-in lists: its factory file inside the bundle and the
    // user file, as a processor of our own pointed at the bundle reads them with the same buses.
    static const juce::StringArray& listedPresets()
    {
        static const juce::StringArray uuids = []
        {
            juce::KVLPresetController::setBundleFolderOverride (juce::File (LUMERIS_VST3_BUNDLE));
            juce::StringArray result;
            std::string error;
            if (auto reference = makePlugin (Target::processor, nullptr, 48000.0, 256, 2, 2, error))
            {
                auto& controller = *dynamic_cast<juce::KVLAudioProcessor&> (reference->get()).presetController;
                controller.loadPresets();
                for (const auto& preset : controller.getPresets())
                    result.add (preset.uuid);
            }
            juce::KVLPresetController::setBundleFolderOverride (juce::File());
            return result;
        }();
        return uuids;
    }

    // The preset a chunk's plug-in document records (empty when it records none).
    static juce::String recordedPreset (const juce::MemoryBlock& chunk)
    {
        const auto document = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
        if (document != nullptr)
            if (const auto* state = document->getChildByName (juce::KVLPluginState::kStateTag))
                return state->getStringAttribute ("LastPresetRecorded");
        return {};
    }

    // The chunk with its plug-in document recording another preset; the wrapper's private data
    // and trailer after the document stay as they were.
    static juce::MemoryBlock withRecordedPreset (const juce::MemoryBlock& chunk, const juce::String& uuid)
    {
        auto document = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
        if (document == nullptr || document->getChildByName (juce::KVLPluginState::kStateTag) == nullptr || chunk.getSize() < 8)
            return {};
        document->getChildByName (juce::KVLPluginState::kStateTag)->setAttribute ("LastPresetRecorded", uuid);
        // JUCE's binary form: a magic word, the text's length, the text.
        const size_t documentEnd = 8 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 4));
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*document, result);
        result.append (static_cast<const char*> (chunk.getData()) + documentEnd, chunk.getSize() - documentEnd);
        return result;
    }

    // The hosted instance's state: JUCE's host document with the component's
    // chunk in base64.
    juce::MemoryBlock componentChunk()
    {
        juce::MemoryBlock hostState;
        plugin->get().getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        juce::MemoryBlock chunk;
        if (xml != nullptr)
            if (auto* component = xml->getChildByName ("IComponent"))
                chunk.fromBase64Encoding (component->getAllSubText());
        return chunk;
    }

    // Hands the chunk to the component as a host restoring a session would.
    void setComponentChunk (const void* data, size_t size)
    {
        juce::XmlElement xml ("VST3PluginState");
        juce::MemoryBlock chunk (data, size);
        xml.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        plugin->get().setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    }

    void setComponentChunk (const juce::MemoryBlock& chunk) { setComponentChunk (chunk.getData(), chunk.getSize()); }

    bool processesFinite()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.05f * static_cast<float> (i + c)));
        plugin->get().processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    void changeSomeParameters()
    {
        plugin->param (2).setValue (0.7f); // Speed
        plugin->param (6).setValue (0.42f); // Amount
        plugin->param (13).setValue (1.0f); // Analog Mode
        lumeris_host::pumpMessagesUntil ([] { return false; }, 30);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<PluginUnderTest> plugin;
};

TEST_F (VST3Chunk, HasTheWrappersTrailer)
{
    const auto chunk = componentChunk();
    ASSERT_GT (chunk.getSize(), kMagicSize + 16);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (std::memcmp (bytes + chunk.getSize() - kMagicSize, kTrailerMagic, kMagicSize), 0);
}

// The trailer's size field pointing outside the chunk (too large by one, by a
// little, hugely, or with its top bit set) used to make the wrapper read far
// outside the host's buffer. Now the damaged trailer is ignored and the
// plug-in's document, which carries its own length, is still restored.
TEST_F (VST3Chunk, SizeFieldOutsideTheChunkStillRestoresThePluginsDocument)
{
    changeSomeParameters();
    const auto saved = componentChunk();
    ASSERT_GT (saved.getSize(), kMagicSize + 16);
    const size_t sizeField = saved.getSize() - kMagicSize - 8;

    const uint64_t damagedSizes[] = {
        sizeField - 8 + 1,     // one more than fits before the zero word
        sizeField,             // the whole document's room
        saved.getSize() * 3,   //
        0x7fffffffffffffffull, //
        0xffffffffffffffffull, //
        0x8000000000000010ull,
    };
    for (auto damaged : damagedSizes)
    {
        SCOPED_TRACE (damaged);
        // A fresh default state first, so the restore has something to change.
        std::string error;
        auto fresh = makePlugin (Target::vst3, nullptr, 48000.0, 256, 2, 2, error);
        ASSERT_NE (fresh, nullptr) << error;
        std::swap (plugin, fresh);
        plugin->get().prepareToPlay (48000.0, 256);

        auto chunk = saved;
        std::memcpy (static_cast<char*> (chunk.getData()) + sizeField, &damaged, 8);
        setComponentChunk (chunk);
        EXPECT_TRUE (processesFinite());
        EXPECT_EQ (componentChunk(), saved);
        EXPECT_NEAR (plugin->param (6).getValue(), 0.42f, 1.0e-6f);
    }
}

// Chunks too short to hold a trailer, and a bare trailer.
TEST_F (VST3Chunk, ShortChunksChangeNothing)
{
    changeSomeParameters();
    const auto saved = componentChunk();
    const auto* bytes = static_cast<const char*> (saved.getData());
    const std::vector<std::string> chunks = {
        std::string (kTrailerMagic),
        std::string (8, '\xff') + kTrailerMagic,
        std::string (8, '\0') + kTrailerMagic,
        std::string (bytes + saved.getSize() - kMagicSize - 9, kMagicSize + 9),
        std::string (bytes + saved.getSize() - kMagicSize - 16, kMagicSize + 16),
    };
    for (const auto& chunk : chunks)
    {
        setComponentChunk (chunk.data(), chunk.size());
        EXPECT_TRUE (processesFinite());
        EXPECT_EQ (componentChunk(), saved);
    }
}

// A restored state recording a preset the plug-in does not list: the plug-in selects its
// default preset again, on its own message thread a moment later, and records it. A host reading
// back gets the state with the default preset once that has run.
TEST_F (VST3Chunk, RestoredStateRecordingAnUnlistedPresetRecordsTheDefaultOnceSettled)
{
    const auto fresh = componentChunk();
    const auto defaultPreset = recordedPreset (fresh);
    ASSERT_TRUE (listedPresets().contains (defaultPreset)) << "a new instance records \"" << defaultPreset << "\"";
    changeSomeParameters();
    const auto saved = componentChunk();
    const auto unlisted = withRecordedPreset (saved, "00000000-0000-4000-8000-000000000000");
    ASSERT_FALSE (unlisted.isEmpty());
    setComponentChunk (unlisted);
    const auto settled = settledComponentChunk();
    EXPECT_EQ (recordedPreset (settled), defaultPreset);
    // Everything else is the restored state: the chunk is the one saved, which recorded the
    // default preset.
    EXPECT_NEAR (plugin->param (6).getValue(), 0.42f, 1.0e-6f);
    EXPECT_EQ (settled, saved);
}

// Random damage, biased towards the trailer; the seed is printed (set
// LUMERIS_FUZZ_SEED to replay, LUMERIS_CHUNK_MUTATIONS for longer runs).
TEST_F (VST3Chunk, MutatedChunksNeverCrashAndLeaveAConsistentState)
{
    changeSomeParameters();
    const auto saved = componentChunk();
    const uint32_t seed = fuzzSeed (20240611u);
    int mutations = 1500;
    if (const char* text = std::getenv ("LUMERIS_CHUNK_MUTATIONS"))
        mutations = std::atoi (text);
    std::cout << "VST3 chunk mutations: seed " << seed << ", " << mutations << " mutations" << std::endl;
    RecordProperty ("seed", static_cast<int> (seed));
    std::mt19937 random (seed);

    const auto* original = static_cast<const uint8_t*> (saved.getData());
    const size_t n = saved.getSize();
    for (int m = 0; m < mutations; ++m)
    {
        std::vector<uint8_t> chunk (original, original + n);
        // Where the damage goes: anywhere, or within the last 40 bytes.
        auto position = [&] (size_t size) -> size_t
        {
            if (size == 0)
                return 0;
            if (random() % 2 == 0)
                return random() % size;
            const size_t tail = std::min<size_t> (size, 40);
            return size - 1 - random() % tail;
        };
        const int kind = static_cast<int> (random() % 4);
        if (kind == 0) // flip bits
        {
            const int flips = 1 + static_cast<int> (random() % 8);
            for (int f = 0; f < flips; ++f)
                chunk[position (chunk.size())] ^= static_cast<uint8_t> (1u << (random() % 8));
        }
        else if (kind == 1) // cut short
        {
            chunk.resize (position (chunk.size()));
        }
        else if (kind == 2) // bytes inserted
        {
            const size_t count = 1 + random() % 16;
            std::vector<uint8_t> inserted (count);
            for (auto& b : inserted)
                b = static_cast<uint8_t> (random());
            const size_t at = position (chunk.size() + 1);
            chunk.insert (chunk.begin() + static_cast<std::ptrdiff_t> (std::min (at, chunk.size())), inserted.begin(), inserted.end());
        }
        else // a random size field in an intact trailer
        {
            uint64_t value = (static_cast<uint64_t> (random()) << 32) | random();
            if (random() % 2 == 0)
                value %= 2 * n;
            std::memcpy (chunk.data() + n - kMagicSize - 8, &value, 8);
        }

        SCOPED_TRACE (::testing::Message() << "seed " << seed << ", mutation " << m << ", kind " << kind);
        setComponentChunk (chunk.data(), chunk.size());
        ASSERT_TRUE (processesFinite());
        if (m % 10 == 0)
        {
            // Whatever was taken reads back as itself. A restore made off the plug-in's
            // message thread selects its preset again there, a moment later (it may record the
            // default preset), so the chunk is read once that has run.
            const auto now = settledComponentChunk();
            ASSERT_GT (now.getSize(), kMagicSize + 16);
            setComponentChunk (now);
            ASSERT_EQ (componentChunk(), now);
        }
    }
    // The intact chunk still restores.
    setComponentChunk (saved);
    EXPECT_EQ (componentChunk(), saved);
}
} // namespace
