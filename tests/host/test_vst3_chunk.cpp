// Damaged host data through the built VST3: the component's state chunk as a
// host hands it back (the plug-in's document followed by the VST3 wrapper's
// private data and its trailer: a zero word, the private data, its size and
// "JUCEPrivateData"), with bits flipped, cut short or with bytes inserted.
// The plug-in must survive every one, keep processing, and keep a state that
// reads back as itself.

#include "HostMatrixSupport.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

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

    // The hosted instance's state: JUCE's host document with the component's
    // chunk in base64.
    // The component's chunk once three reads 20 ms apart agree. The plug-in's own message
    // thread, which the host cannot wait on, may still be selecting the restored preset: this
    // polls for that to end, for at most about two seconds.
    juce::MemoryBlock settledComponentChunk()
    {
        auto chunk = componentChunk();
        int agreeing = 0;
        for (int tries = 0; agreeing < 2 && tries < 100; ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            auto again = componentChunk();
            agreeing = again == chunk ? agreeing + 1 : 0;
            chunk = std::move (again);
        }
        if (agreeing < 2)
            ADD_FAILURE() << "the component's chunk kept changing for two seconds";
        return chunk;
    }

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
            // message thread selects its preset again there, a moment later (it may add the
            // default preset's name), so the chunk is read once it has settled.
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
