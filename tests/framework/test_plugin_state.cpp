/*
 * Checks that plugin state survives a trip through the processor's save and restore calls, and
 * that damaged or partial state is either refused or repaired. The tests get state in two ways: as
 * bytes from the processor's own save, or as an XML document that they edit and then pack for
 * setStateInformation. Results are read back as attributes, as plain parameter values and as a
 * second save whose bytes are compared with the first. A counter connected to stateLoaded shows
 * whether a restore was announced, how often and on which thread.
 */
#include "FrameworkTestProcessor.h"

#include "product/ProductIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{
using juce::KVLPluginState;
using lumeris::test::FrameworkTestProcessor;
using lumeris::test::ParameterEvents;

// The id stored is that of the latest emission, which lets the threading test check where the
// signal ran and not just that it did.
struct LoadCounter : KVLSignals::Trackable
{
    int loads = 0;
    std::thread::id thread;
    void loaded()
    {
        ++loads;
        thread = std::this_thread::get_id();
    }
};

class PluginState : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the processor and the counter both exist when
    // the signal is connected, and the first restore of a test is already counted.
    PluginState() { state().stateLoaded.connect (&counter, &LoadCounter::loaded); }

    KVLPluginState& state() { return processor.pluginState; }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
    // copyXmlToBinary puts JUCE's eight-byte header, a magic number and the text length, before
    // the text, so an edited document reaches the processor in the form in which a host would hand
    // it over.
    void restore (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    std::unique_ptr<juce::XmlElement> document() { return state().createStateDocument (processor.getParameters()); }

    // Declared first so that JUCE is up before the processor is constructed and shuts down after
    // the processor is destroyed.
    juce::ScopedJuceInitialiser_GUI juce; // this thread is the message thread
    FrameworkTestProcessor processor;
    LoadCounter counter;
};

TEST_F (PluginState, FreshStateAttributes)
{
    EXPECT_EQ (state().getAttribute ("LastPresetRecorded"), "");
    EXPECT_EQ (state().getAttribute ("InstantiationVersion"), juce::String (kProductVersion));
    const auto locks = state().getAttribute ("ParameterLockStates");
    // The keys are sorted as text, not as numbers: "10" comes straight after "1", and "9" closes
    // the list although the last parameter is 28.
    EXPECT_TRUE (locks.startsWith ("{\"0\":false,\"1\":false,\"10\":false")) << locks;
    EXPECT_TRUE (locks.endsWith ("\"9\":false}")) << locks;
    EXPECT_FALSE (state().hasAttribute ("MidiMap"));
    EXPECT_TRUE (state().getMidiMap().empty());
}

TEST_F (PluginState, DocumentForm)
{
    auto xml = document();
    EXPECT_TRUE (xml->hasTagName ("MYPLUGINSETTINGS"));
    EXPECT_EQ (xml->getNumAttributes(), 29);
    // The root's attributes run in numeric order, _0 to _28, unlike the lock states, which go by
    // name.
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (xml->getAttributeName (i), "_" + juce::String (i));
    ASSERT_NE (xml->getChildByName ("PluginState"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("_19"), 0.75);
}

TEST_F (PluginState, SaveAndRestoreGiveTheSameBytes)
{
    // Move every parameter, set named settings, save, scramble, restore.
    for (int i = 0; i < 29; ++i)
        processor.parameter (i).setValue (std::fmod (0.37f * static_cast<float> (i + 1), 1.0f));
    state().setLastPresetRecorded ("8f3525ab-a594-46bc-87be-f2a3bd7e17a9");
    std::array<bool, kNumParameters> locks {};
    locks[3] = true;
    state().setParameterLockStates (locks);
    // In the saved text a Controller is type 1 and a Note type 2, so this map has to come out as
    // [[[1,7],6],[[2,60],0]]: type and number first, then the parameter index.
    state().setMidiMap ({ { { juce::KVLMidi::Controller, 7 }, 6 }, { { juce::KVLMidi::Note, 60 }, 0 } });
    state().setAttribute ("AdvancedPaneOpen", 1);

    const auto saved = save();
    std::vector<float> values;
    for (int i = 0; i < 29; ++i)
        values.push_back (processor.parameter (i).getPlainValue());

    // Moves the state away from what was saved, so that a restore that did nothing would fail the
    // comparisons below.
    for (int i = 0; i < 29; ++i)
        processor.parameter (i).setValue (0.0f);
    state().setMidiMap ({});
    state().setLastPresetRecorded ("other");

    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (counter.loads, 1);
    // Exact equality and not a tolerance: the text must carry enough digits for a float to come
    // back unchanged, or repeated saving and loading would drift.
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (processor.parameter (i).getPlainValue(), values[static_cast<size_t> (i)]) << i;
    EXPECT_EQ (save(), saved);
    EXPECT_EQ (state().getAttribute ("MidiMap"), "[[[1,7],6],[[2,60],0]]");
    EXPECT_EQ (state().getMidiMap().size(), 2u);
    EXPECT_EQ (state().getIntAttribute ("AdvancedPaneOpen"), 1);
}

// State without a version is taken to come from 3.6.4, not from the running product, whose own
// version a fresh state carries.
TEST_F (PluginState, MissingVersionBecomesTheLegacyOne)
{
    auto xml = document();
    xml->getChildByName ("PluginState")->removeAttribute ("InstantiationVersion");
    restore (*xml);
    EXPECT_EQ (state().getAttribute ("InstantiationVersion"), "3.6.4");
}

// Parameter 7 stands at 0.5 when the document is made and at 0.25 when it is restored. With _7
// removed the 0.25 stays, which reads as 2.0 in plain units, yet the host still gets one value
// change. _6 at 0.5 shows that its neighbour is applied as usual: 50.0 plain.
TEST_F (PluginState, MissingParameterKeepsItsValueButNotifiesTheHost)
{
    processor.parameter (7).setValue (0.5f);
    auto xml = document();
    xml->removeAttribute ("_7");
    xml->setAttribute ("_6", 0.5);
    processor.parameter (7).setValue (0.25f);
    ParameterEvents events;
    processor.parameter (7).addListener (&events);
    restore (*xml);
    // The listener is a local of this test and the processor outlasts it, so it has to be removed
    // before the test returns.
    processor.parameter (7).removeListener (&events);
    EXPECT_FLOAT_EQ (processor.parameter (7).getPlainValue(), 2.0f);
    EXPECT_EQ (events.valueChanges, 1);
    EXPECT_FLOAT_EQ (processor.parameter (6).getPlainValue(), 50.0f);
}

TEST_F (PluginState, ForeignRootOrUnreadableBytesChangeNothing)
{
    state().setMidiMap ({ { { juce::KVLMidi::Controller, 1 }, 2 } });
    const auto before = save();

    auto xml = document();
    xml->setTagName ("OTHER");
    xml->setAttribute ("_6", 1.0);
    restore (*xml);

    // JUCE's magic number and a length, then a start tag that is not closed, so no element can be
    // read. sizeof also counts the literal's terminating null.
    const char garbage[] = "VC2!\x10\x00\x00\x00<MYPLUGINSETTINGS";
    processor.setStateInformation (garbage, sizeof (garbage));
    // Truncated: the size field promises more bytes than there are.
    processor.setStateInformation (before.getData(), static_cast<int> (before.getSize() / 2));
    // A null pointer with size 0 has to be turned away before the header is looked at.
    processor.setStateInformation (nullptr, 0);

    EXPECT_EQ (counter.loads, 0);
    EXPECT_EQ (save(), before);
}

// A state cut short inside the root's start tag, right after a complete
// attribute, reads as a whole element in JUCE's parser; it must still be
// refused rather than applied in part (the values before the cut taken, the
// rest left). Every cut of the document changes nothing.
TEST_F (PluginState, EveryTruncationOfTheDocumentChangesNothing)
{
    // The full state alternates 0.25 and 0.75, while the state to be protected is set to 0.5
    // throughout, so values that slipped in from a cut document show in the saved bytes.
    for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        processor.parameter (i).setValue (0.25f + 0.5f * static_cast<float> (i % 2));
    const auto full = save();
    for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        processor.parameter (i).setValue (0.5f);
    const auto before = save();

    const auto* bytes = static_cast<const char*> (full.getData());
    const std::string text (bytes + 8, full.getSize() - 8);
    // Finds the quote that closes _0, just before _1. A cut right after it is the kind that the
    // parser reads as a whole element.
    const auto attributeEnd = text.find ("\" _1=");
    ASSERT_NE (attributeEnd, std::string::npos);
    // Tries cuts from one byte up to two short of the full size. JUCE's binary form ends in a null
    // byte, so dropping just the last byte would leave the document's text whole.
    for (size_t length = 1; length < full.getSize() - 1; ++length)
    {
        SCOPED_TRACE (length);
        processor.setStateInformation (bytes, static_cast<int> (length));
        // ASSERT stops at the first bad cut, since a changed state would make the later
        // comparisons fail too. The test on length keeps length - 8 from wrapping round when the
        // cut falls inside the header.
        ASSERT_EQ (save(), before) << std::string (bytes + 8, length > 8 ? length - 8 : 0);
    }
    // Also with the header's length made to match the cut.
    std::string cut (bytes, 8 + attributeEnd + 1);
    // Counts the text through the closing quote, without the header: a quote at index 100 gives a
    // length of 101 and a cut of 109 bytes. The field at offset 4 then agrees with the data, so a
    // size check alone cannot refuse it.
    const auto length = static_cast<uint32_t> (attributeEnd + 1);
    std::memcpy (cut.data() + 4, &length, 4);
    processor.setStateInformation (cut.data(), static_cast<int> (cut.size()));
    EXPECT_EQ (save(), before);
    EXPECT_EQ (counter.loads, 0);

    // The whole state is accepted at the end, which shows that the cuts were refused for being cut
    // and not for their content.
    processor.setStateInformation (full.getData(), static_cast<int> (full.getSize()));
    EXPECT_EQ (save(), full);
}

TEST_F (PluginState, MalformedValuesLeaveAConsistentState)
{
    processor.parameter (6).setValue (0.3f);
    processor.parameter (8).setValue (0.3f);
    auto xml = document();
    xml->setAttribute ("_6", "nan");
    xml->setAttribute ("_8", "1e999");  // not finite: the current value stays
    xml->setAttribute ("_9", "12.5");   // beyond 1: the end of the range
    xml->setAttribute ("_10", "abc");   // not a number: reads as 0
    xml->setAttribute ("_99", 0.5);     // unknown: ignored
    // The outer array lacks its closing bracket, so the text is not JSON, and even the complete
    // first entry must be dropped.
    xml->getChildByName ("PluginState")->setAttribute ("MidiMap", "[[[1,7],6],[[9,1],3],[[1,8],40],[[1,9],2.5],[[1,10],1]");
    restore (*xml);
    EXPECT_FLOAT_EQ (processor.parameter (6).getPlainValue(), 30.0f);
    EXPECT_FLOAT_EQ (processor.parameter (8).getPlainValue(), 30.0f);
    EXPECT_FLOAT_EQ (processor.parameter (9).getPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ (processor.parameter (10).getPlainValue(), 0.0f);
    // Truncated JSON: no entries, and the saved text says so.
    EXPECT_TRUE (state().getMidiMap().empty());
    EXPECT_EQ (state().getAttribute ("MidiMap"), "[]");

    // This text is well formed, so its entries are judged one by one. Types 9 and -1 are refused,
    // and so are parameter 40, which is beyond 28, and 2.5, which is not whole. [[1,7],6] and
    // [[0,-1],28] remain.
    xml->getChildByName ("PluginState")->setAttribute ("MidiMap", "[[[1,7],6],[[9,1],3],[[1,8],40],[[1,9],2.5],[[-1,1],1],[[0,-1],28]]");
    restore (*xml);
    const auto map = state().getMidiMap();
    ASSERT_EQ (map.size(), 2u);
    EXPECT_EQ (map.at ({ juce::KVLMidi::Controller, 7 }), 6);
    EXPECT_EQ (map.at ({ juce::KVLMidi::PitchBend, -1 }), 28);
    // The attribute is written anew from the map and sorted by type, so pitch bend, type 0, moves
    // to the front although it came last in the input.
    EXPECT_EQ (state().getAttribute ("MidiMap"), "[[[0,-1],28],[[1,7],6]]");
}

// Values sit on the root and settings in the child, so a restore can apply the first without the
// second. No settings were loaded, hence no stateLoaded.
TEST_F (PluginState, MissingStateChildKeepsTheSettingsButAppliesValues)
{
    state().setLastPresetRecorded ("kept");
    auto xml = document();
    xml->deleteAllChildElements();
    xml->setAttribute ("_6", 1.0);
    restore (*xml);
    EXPECT_EQ (counter.loads, 0);
    EXPECT_EQ (state().getAttribute ("LastPresetRecorded"), "kept");
    EXPECT_FLOAT_EQ (processor.parameter (6).getPlainValue(), 100.0f);
}

// A size of 1 shows that the entry for controller 1 was dropped and not merged with the restored
// one.
TEST_F (PluginState, RestoredMapReplacesTheOldOne)
{
    state().setMidiMap ({ { { juce::KVLMidi::Controller, 1 }, 2 } });
    auto xml = document();
    xml->getChildByName ("PluginState")->setAttribute ("MidiMap", "[[[2,60],0]]");
    restore (*xml);
    const auto map = state().getMidiMap();
    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (map.begin()->first, (juce::KVLMidi::Key { juce::KVLMidi::Note, 60 }));
}

TEST_F (PluginState, RestoreOnAnotherThreadAnnouncesOnTheMessageThread)
{
    auto xml = document();
    xml->getChildByName ("PluginState")->setAttribute ("LastPresetRecorded", "from host thread");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    // The message thread keeps writing while the host restores.
    std::atomic<bool> done { false };
    // The lambda holds block and done by reference, so the join below has to come before they go
    // out of scope.
    std::thread host ([&]
                      {
                          processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                          done = true;
                      });
    int writes = 0;
    // Keeps writing and reading settings until the host thread is finished, so that both threads
    // can be inside the same state at once.
    while (! done)
    {
        state().setAttribute ("AdvancedPaneOpen", ++writes % 2);
        (void) state().getMidiMap();
    }
    host.join();

    EXPECT_EQ (state().getAttribute ("LastPresetRecorded"), "from host thread");
    EXPECT_EQ (counter.loads, 0); // not emitted on the host's thread
    // The test runs no message loop, so the pending announcement waits for this call, which emits
    // it on the calling thread.
    state().dispatchPendingStateLoaded();
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (counter.thread, std::this_thread::get_id());
}

TEST_F (PluginState, LockStatesTextHasEveryMemberInNameOrder)
{
    std::array<bool, kNumParameters> locks {};
    // 28 and 3 are neighbours in name order but far apart in number, so flags matched by position
    // instead of by name would be caught.
    locks[3] = true;
    locks[28] = true;
    state().setParameterLockStates (locks);
    juce::String expected = "{";
    const char* order[] = { "0", "1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "2", "20",
                            "21", "22", "23", "24", "25", "26", "27", "28", "3", "4", "5", "6", "7", "8", "9" };
    for (const char* name : order)
    {
        const int i = juce::String (name).getIntValue();
        // A length above 1 means that a member already follows the opening brace, so a comma is
        // due.
        expected << (expected.length() > 1 ? "," : "") << "\"" << name << "\":" << (locks[static_cast<size_t> (i)] ? "true" : "false");
    }
    expected << "}";
    EXPECT_EQ (state().getAttribute ("ParameterLockStates"), expected);
}

// An empty version counts as an absent one. 3.10.1 is kept as it is, although it sorts before
// 3.6.4 as text.
TEST_F (PluginState, EmptyVersionBecomesTheLegacyOneAndOthersStay)
{
    auto xml = document();
    xml->getChildByName ("PluginState")->setAttribute ("InstantiationVersion", "");
    restore (*xml);
    EXPECT_EQ (state().getAttribute ("InstantiationVersion"), "3.6.4");
    xml->getChildByName ("PluginState")->setAttribute ("InstantiationVersion", "3.10.1");
    restore (*xml);
    EXPECT_EQ (state().getAttribute ("InstantiationVersion"), "3.10.1");
}

// The named settings (and stateLoaded) come first, then the values; a value
// that a disabled parameter refuses is still announced to the host.
struct ValueAtLoad : KVLSignals::Trackable
{
    juce::KVLAudioParameter* parameter = nullptr;
    // Differs from both plain values in play, 20 and 80, so a handler that was not called fails
    // the check.
    float seen = -1.0f;
    void loaded() { seen = parameter->getPlainValue(); }
};

TEST_F (PluginState, SettingsBeforeValuesAndRefusedValuesStillAnnounced)
{
    processor.parameter (6).setValue (0.2f);
    auto xml = document();
    xml->setAttribute ("_6", 0.8);
    xml->setAttribute ("_16", 0.5);
    processor.parameter (16).enabled = false; // fixed by the host configuration

    ValueAtLoad probe;
    probe.parameter = &processor.parameter (6);
    state().stateLoaded.connect (&probe, &ValueAtLoad::loaded);
    ParameterEvents events;
    processor.parameter (16).addListener (&events);
    restore (*xml);
    processor.parameter (16).removeListener (&events);

    // The signal comes before the values are applied, so the handler still sees the 20 that 0.2
    // gives and not the 80 that _6 brings.
    EXPECT_FLOAT_EQ (probe.seen, 20.0f);
    EXPECT_FLOAT_EQ (processor.parameter (6).getPlainValue(), 80.0f);
    EXPECT_FLOAT_EQ (processor.parameter (16).getPlainValue(), 0.0f);
    EXPECT_EQ (events.valueChanges, 1);
    // The host is told the saved 0.5 that the parameter refused, while the parameter itself stays
    // at 0.
    EXPECT_FLOAT_EQ (events.lastValue, 0.5f);
    processor.parameter (16).enabled = true;
}
} // namespace
