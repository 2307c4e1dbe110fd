// The built LV2 run directly through its descriptor, as a host that writes different MIDI into
// its two event inputs: the control port ("in", where hosts such as JUCE's write MIDI too) and
// "midi_in". JUCE's LV2 hosting cannot do that (it writes the same events into every input).

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/Waiting.h"

namespace lv2_event_inputs
{
using namespace juce;

constexpr int kBlock = 512;

// The URIs the host and the plug-in share as numbers (the plug-in maps on its own threads too).
struct UridMap
{
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, &UridMap::map };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const std::lock_guard<std::mutex> guard (self.lock);
        return self.ids.emplace (uri, static_cast<LV2_URID> (self.ids.size() + 1)).first->second;
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

// A port's description in the bundle's dsp.ttl, found by its symbol: its index and its
// requested buffer size (rsz:minimumSize; 0 when it names none).
struct PortDescription
{
    int index = -1;
    int minimumSize = 0;
};

PortDescription describePort (const std::string& ttl, const std::string& symbol)
{
    const auto at = ttl.find ("lv2:symbol \"" + symbol + "\"");
    if (at == std::string::npos)
        return {};
    const auto begin = ttl.rfind ('[', at);
    const auto end = ttl.find (']', at);
    const auto text = ttl.substr (begin, end - begin);
    PortDescription description;
    std::smatch match;
    if (std::regex_search (text, match, std::regex ("lv2:index ([0-9]+)")))
        description.index = std::stoi (match[1]);
    if (std::regex_search (text, match, std::regex ("rsz:minimumSize ([0-9]+)")))
        description.minimumSize = std::stoi (match[1]);
    return description;
}

// An event input's buffer: a sequence of MIDI events written with the LV2 forge.
struct EventBuffer
{
    std::vector<uint64_t> storage; // 64-bit aligned, as atoms must be
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame frame;
    bool overflowed = false;

    EventBuffer (int bytes, UridMap& map) : storage ((static_cast<size_t> (bytes) + 7) / 8)
    {
        lv2_atom_forge_init (&forge, &map.feature);
    }
    void* data() { return storage.data(); }
    size_t size() const { return storage.size() * 8; }

    void begin()
    {
        overflowed = false;
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (storage.data()), size());
        overflowed |= lv2_atom_forge_sequence_head (&forge, &frame, 0) == 0;
    }
    void add (int64_t frameTime, const std::vector<uint8_t>& message)
    {
        overflowed |= lv2_atom_forge_frame_time (&forge, frameTime) == 0;
        overflowed |= lv2_atom_forge_atom (&forge, static_cast<uint32_t> (message.size()), midiEvent) == 0;
        overflowed |= lv2_atom_forge_write (&forge, message.data(), static_cast<uint32_t> (message.size())) == 0;
    }
    void end() { lv2_atom_forge_pop (&forge, &frame); }
    // The bytes the sequence takes, its header included.
    size_t used() const { return sizeof (LV2_Atom) + reinterpret_cast<const LV2_Atom*> (storage.data())->size; }

    LV2_URID midiEvent = 0;
};

std::vector<uint8_t> controller (int number, int value)
{
    return { 0xb0, static_cast<uint8_t> (number), static_cast<uint8_t> (value) };
}

std::vector<uint8_t> sysEx (size_t bytes)
{
    std::vector<uint8_t> message (bytes);
    for (size_t i = 0; i < bytes; ++i)
        message[i] = static_cast<uint8_t> (i % 128);
    message.front() = 0xf0;
    message.back() = 0xf7;
    return message;
}

// The plug-in's saved state through the LV2 state interface: one string property.
struct StateStore
{
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::string value;

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t)
    {
        auto& self = *static_cast<StateStore*> (handle);
        self.key = key;
        self.type = type;
        self.value.assign (static_cast<const char*> (value), size);
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<StateStore*> (handle);
        if (key != self.key || self.key == 0)
            return nullptr;
        *size = self.value.size();
        *type = self.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self.value.data();
    }
};

// The processor's state document in the stored string (JUCE's base64 of its binary XML).
std::unique_ptr<XmlElement> documentOf (const std::string& stored)
{
    MemoryBlock block;
    if (! block.fromBase64Encoding (String::fromUTF8 (stored.c_str())))
        return nullptr;
    return AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

std::string storedStringOf (const XmlElement& document)
{
    MemoryBlock block;
    AudioProcessor::copyXmlToBinary (document, block);
    const auto text = block.toBase64Encoding();
    return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
}

class DirectLV2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const File bundle (LUMERIS_LV2_BUNDLE);
        const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString();
        control = describePort (ttl, "in");
        midiIn = describePort (ttl, "midi_in");
        const PortDescription out = describePort (ttl, "out");
        ASSERT_GE (control.index, 0);
        ASSERT_GE (midiIn.index, 0);
        ASSERT_GT (control.minimumSize, 0);
        ASSERT_GT (midiIn.minimumSize, 0);
        for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" })
        {
            audioPorts.push_back (describePort (ttl, symbol).index);
            ASSERT_GE (audioPorts.back(), 0) << symbol;
        }

        library = dlopen (bundle.getChildFile ("libLumeris.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);

        // The options a host such as JUCE's gives: the block length, and a sequence size
        // smaller than the buffers the ports ask for (and get).
        const LV2_URID atomInt = map (LV2_ATOM__Int);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockLength },
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &bounded, &optionsFeature, nullptr };
        handle = descriptor->instantiate (descriptor, 48000.0, bundle.getFullPathName().toRawUTF8(), features);
        ASSERT_NE (handle, nullptr);
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        ASSERT_NE (state, nullptr);

        controlBuffer.emplace (control.minimumSize, map);
        midiBuffer.emplace (midiIn.minimumSize, map);
        outputBuffer.emplace (out.minimumSize > 0 ? out.minimumSize : 16384, map);
        controlBuffer->midiEvent = midiBuffer->midiEvent = map (LV2_MIDI__MidiEvent);
        audio.assign (4, std::vector<float> (kBlock, 0.0f));
        descriptor->connect_port (handle, static_cast<uint32_t> (control.index), controlBuffer->data());
        descriptor->connect_port (handle, static_cast<uint32_t> (midiIn.index), midiBuffer->data());
        descriptor->connect_port (handle, static_cast<uint32_t> (out.index), outputBuffer->data());
        for (size_t i = 0; i < audioPorts.size(); ++i)
            descriptor->connect_port (handle, static_cast<uint32_t> (audioPorts[i]), audio[i].data());
        for (const auto& [symbol, value] : { std::pair { "latency", &latency }, { "freeWheeling", &freeWheeling }, { "enabled", &enabled } })
            descriptor->connect_port (handle, static_cast<uint32_t> (describePort (ttl, symbol).index), value);
        descriptor->activate (handle);
    }

    void TearDown() override
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        // The library stays loaded: the plug-in's message thread may still be winding down.
    }

    // One block: each input's events (frame, message) written into its sequence, then run.
    using Events = std::vector<std::pair<int64_t, std::vector<uint8_t>>>;
    ::testing::AssertionResult run (const Events& onControl, const Events& onMidiIn)
    {
        for (auto [buffer, events] : { std::pair { &*controlBuffer, &onControl }, { &*midiBuffer, &onMidiIn } })
        {
            buffer->begin();
            for (const auto& [frame, message] : *events)
                buffer->add (frame, message);
            buffer->end();
            if (buffer->overflowed)
                return ::testing::AssertionFailure() << "the events do not fit in the port's buffer";
        }
        auto* output = static_cast<LV2_Atom*> (outputBuffer->data());
        output->size = static_cast<uint32_t> (outputBuffer->size() - sizeof (LV2_Atom));
        output->type = map (LV2_ATOM__Chunk);
        descriptor->run (handle, kBlock);
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<XmlElement> savedDocument()
    {
        store.value.clear();
        if (state->save (handle, &StateStore::store, &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr) != LV2_STATE_SUCCESS)
            return nullptr;
        return documentOf (store.value);
    }

    // Parameter `index`'s normalised value in the saved state (-1 when absent).
    float savedValue (int index)
    {
        const auto document = savedDocument();
        return document != nullptr ? static_cast<float> (document->getDoubleAttribute ("_" + String (index), -1.0)) : -1.0f;
    }

    UridMap map;
    PortDescription control, midiIn;
    std::vector<int> audioPorts;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    int32_t maxBlockLength = kBlock, sequenceSize = 8192;
    std::vector<LV2_Options_Option> options;
    std::optional<EventBuffer> controlBuffer, midiBuffer, outputBuffer;
    std::vector<std::vector<float>> audio;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    StateStore store;
};

// Controllers 20, 21 and 22 are mapped to Amount, Wet/Dry and Flutter Amount. In one block,
// each input holds a SysEx that fills most of its buffer and controllers at the first and the
// last frame: controller 20 from the control port at frame 0 and from midi_in at the last
// frame, controller 21 the other way round, controller 22 only on midi_in. Every parameter
// ends at the value of its last controller by frame, whichever input brought it (events merged
// by input rather than by frame would end one of the first two at its earlier value), and the
// SysEx of one input pushes no controller of the other out.
TEST_F (DirectLV2, EventsFromBothInputsReachTheProcessorInFrameOrder)
{
    constexpr int amount = 6, wetDry = 9, flutterAmount = 18;
    auto document = savedDocument();
    ASSERT_NE (document, nullptr) << "the plug-in saved no state";
    auto* settings = document->getChildByName ("PluginState");
    ASSERT_NE (settings, nullptr) << document->toString();
    settings->setAttribute ("MidiMap", "[[[1,20],6],[[1,21],9],[[1,22],18]]");
    for (const int index : { amount, wetDry, flutterAmount })
        document->setAttribute ("_" + String (index), 0.5);
    store.value = storedStringOf (*document);
    ASSERT_EQ (state->restore (handle, &StateStore::retrieve, &store, 0, nullptr), LV2_STATE_SUCCESS);

    // The map reaches the audio thread by way of the plug-in's message thread: a controller on
    // midi_in moves Flutter Amount once it has.
    const bool mapped = lumeris::test::waitUntil ([&] {
        return run ({}, { { 0, controller (22, 127) } }) && std::abs (savedValue (flutterAmount) - 1.0f) < 0.01f;
    }, std::chrono::seconds (20));
    ASSERT_TRUE (mapped) << "controller 22 on midi_in never moved Flutter Amount";

    // Each input as full as its buffer allows with the controllers beside the SysEx.
    const auto sysExBytes = static_cast<size_t> (std::min (control.minimumSize, midiIn.minimumSize) - 200);
    const Events onControl { { 0, controller (20, 10) }, { 1, sysEx (sysExBytes) }, { kBlock - 1, controller (21, 100) } };
    const Events onMidiIn { { 0, controller (21, 40) },
                            { 2, sysEx (sysExBytes) },
                            { kBlock / 2, controller (22, 64) },
                            { kBlock - 1, controller (20, 90) } };
    ASSERT_TRUE (run (onControl, onMidiIn));
    EXPECT_GT (controlBuffer->used(), static_cast<size_t> (control.minimumSize) * 9 / 10);
    EXPECT_GT (midiBuffer->used(), static_cast<size_t> (midiIn.minimumSize) * 9 / 10);

    struct Expected
    {
        const char* what;
        int parameter;
        int controllerValue;
    };
    for (const auto& e : { Expected { "controller 20, last on midi_in", amount, 90 },
                           Expected { "controller 21, last on the control port", wetDry, 100 },
                           Expected { "controller 22, only on midi_in", flutterAmount, 64 } })
        EXPECT_NEAR (savedValue (e.parameter), e.controllerValue / 127.0f, 0.01f) << e.what;
}
} // namespace lv2_event_inputs
