// The MIDI Learn menu and the clearing of mappings, with a real processor: learning a
// controller through the audio thread, the menu listing it, removing one and all mappings,
// also while the message-to-audio queue is full, and HQ Mode refused as a learn target.

#include "EditorLogicSupport.h"

#include "ui/editor/KVLMidiLearnMenu.h"

#include <gtest/gtest.h>

using namespace juce;
using Keys = KVLMidiMapEditor::Keys;

namespace
{
struct MenuItemInfo
{
    String text;
    int id = 0;
    bool ticked = false, enabled = false, separator = false;
    const PopupMenu* subMenu = nullptr;
    std::function<void()> action;
};

std::vector<MenuItemInfo> itemsOf (const PopupMenu& menu)
{
    std::vector<MenuItemInfo> items;
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.isSeparator,
                           item.subMenu.get(), item.action });
    }
    return items;
}

struct MidiLearn : ::testing::Test, editortest::ProcessorRig
{
    MidiLearn()
    {
        processor->prepareToPlay (48000.0, 256);
        buffer.clear();
    }

    // One block with the given controller messages, on this thread as the audio thread.
    void block (std::initializer_list<std::pair<int, int>> controllers = {})
    {
        MidiBuffer midi;
        int position = 10;
        for (const auto& [cc, value] : controllers)
            midi.addEvent (MidiMessage::controllerEvent (1, cc, value), position++);
        processor->processBlock (buffer, midi);
    }

    AudioBuffer<float> buffer { 2, 256 };
};
} // namespace

TEST (MidiLearnMenuModel, EntriesInKeyOrderWithTheirTexts)
{
    const struct { KVLMidi::Key key; int index; const char* text; } rows[] = {
        { { KVLMidi::Note, 60 }, 8, "Note C4: Shape" },
        { { KVLMidi::Note, 61 }, 8, "Note Db4: Shape" },
        { { KVLMidi::Controller, 7 }, 6, "CC #7: Amount" },
        { { KVLMidi::PitchBend, -1 }, 2, "Pitch Bend: Speed" },
        { { KVLMidi::Note, 200 }, 2, "Note : Speed" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KVLMidiLearnMenu::entryText (row.key, row.index), String (row.text));
    EXPECT_THROW (KVLMidiLearnMenu::entryText ({ KVLMidi::Controller, 1 }, 29), std::out_of_range);
}

TEST (MidiLearnMenuModel, EmptyMapHasNoClearAll)
{
    const auto menu = KVLMidiLearnMenu::build ({}, false, nullptr);
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Mapped (0) ");
    ASSERT_NE (items[0].subMenu, nullptr);
    EXPECT_EQ (items[0].subMenu->getNumItems(), 0);
    EXPECT_TRUE (items[1].separator);
    EXPECT_EQ (items[2].text, String::fromUTF8 ("MIDI Learn\xe2\x80\xa6"));
    EXPECT_EQ (items[2].id, 435);
    EXPECT_FALSE (items[2].ticked);
    EXPECT_TRUE (itemsOf (KVLMidiLearnMenu::build ({}, true, nullptr))[2].ticked);
}

TEST (MidiLearnMenuModel, ControllersBeforeNotesAndEachItemRemovesItsOwnKeys)
{
    KVLMidi::MidiMap map;
    map[{ KVLMidi::Note, 60 }] = 8;
    map[{ KVLMidi::Controller, 7 }] = 6;
    std::vector<Keys> cleared;
    const auto menu = KVLMidiLearnMenu::build (map, false, [&] (const Keys& k) { cleared.push_back (k); });
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Clear All");
    EXPECT_FALSE (items[0].ticked);
    EXPECT_EQ (items[1].text, "Mapped (2) ");
    const auto mapped = itemsOf (*items[1].subMenu);
    ASSERT_EQ (mapped.size(), 2u);
    EXPECT_EQ (mapped[0].text, "CC #7: Amount");
    EXPECT_EQ (mapped[1].text, "Note C4: Shape");
    for (const auto& m : mapped)
    {
        EXPECT_TRUE (m.ticked && m.enabled);
        EXPECT_LT (m.id, 0); // carries its own action: not decoded by the result handler
    }

    mapped[1].action();
    items[0].action();
    ASSERT_EQ (cleared.size(), 2u);
    EXPECT_EQ (cleared[0], (Keys { { KVLMidi::Note, 60 } }));
    EXPECT_EQ (cleared[1], (Keys { { KVLMidi::Controller, 7 }, { KVLMidi::Note, 60 } }));
}

TEST (MidiLearnTarget, HQModeAndNonParametersAreNoTarget)
{
    const struct { int focused, target; } rows[] = { { 6, 6 }, { 0, 0 }, { 28, 28 }, { 20, -1 }, { -1, -1 }, { 29, -1 } };
    for (const auto& row : rows)
        EXPECT_EQ (KVLMidiLearnMenu::learnTargetFor (row.focused), row.target) << row.focused;

    const struct { int mode; bool learn; int index; bool takes; } clicks[] = {
        { 0, false, 20, true }, { 0, true, 20, false }, { 0, true, 6, true }, { 1, false, 6, false }, { 1, true, 20, false } };
    for (const auto& c : clicks)
        EXPECT_EQ (KVLMidiLearnMenu::clickTakesFocus (c.mode, c.learn, c.index), c.takes) << c.mode << c.learn << c.index;
}

// From learn mode through a learned controller moving the parameter, the menu, and
// removing the mapping again.
TEST_F (MidiLearn, LearnedControllerDrivesItsParameterUntilCleared)
{
    KVLMidiMapEditor editor (*processor);
    EXPECT_TRUE (editor.getMap().empty());

    processor->midiLearnArmed = true;
    KVLMidiLearnMenu::setLearnTarget (*processor, 6);
    block ({ { 7, 127 } });
    processor->asyncUpdateQueue.handleAsyncUpdate(); // the learn store, on the message thread
    editor.reload();
    processor->midiLearnArmed = false;
    ASSERT_EQ (editor.getMap().size(), 1u);
    EXPECT_EQ (KVLMidiLearnMenu::buildModel (editor.getMap(), false).mapped[0].text, "CC #7: Amount");

    block ({ { 7, 0 } });
    EXPECT_EQ (plain (6), 0.0f);
    block ({ { 7, 127 } });
    EXPECT_EQ (plain (6), 100.0f);

    editor.clear ({ { KVLMidi::Controller, 7 } });
    EXPECT_TRUE (editor.getMap().empty());
    EXPECT_EQ (processor->pluginState.getAttribute ("MidiMap"), "[]");
    block ({ { 7, 0 } });
    EXPECT_EQ (plain (6), 100.0f);
    EXPECT_TRUE (processor->audioMidiMap.empty());
}

// HQ Mode focused while learning: nothing is learnt even though a control has the focus.
TEST_F (MidiLearn, HQModeFocusedLearnsNothing)
{
    processor->midiLearnArmed = true;
    KVLMidiLearnMenu::setLearnTarget (*processor, 20);
    EXPECT_EQ (processor->midiLearnTarget.load(), -1);
    block ({ { 9, 127 } });
    processor->asyncUpdateQueue.handleAsyncUpdate();
    EXPECT_TRUE (processor->audioMidiMap.empty());
    EXPECT_TRUE (processor->pluginState.getMidiMap().empty());
}

// Clearing while the message-to-audio queue is full: the audio thread still leaves the old map
// with its next block.
TEST_F (MidiLearn, ClearingLandsWhileTheAudioQueueIsFull)
{
    KVLMidi::MidiMap map;
    map[{ KVLMidi::Controller, 7 }] = 6;
    map[{ KVLMidi::Controller, 8 }] = 9;
    processor->pluginState.setMidiMap (map);
    processor->midiMapUpdated();
    block();
    ASSERT_EQ (processor->audioMidiMap.size(), 2);

    while (processor->audioQueue.push ([] (KVLAudioProcessor*) {}))
    {
    }
    KVLMidiMapEditor editor (*processor);
    const auto all = KVLMidiLearnMenu::buildModel (editor.getMap(), false).allKeys;
    editor.clear (all);
    EXPECT_EQ (processor->pluginState.getAttribute ("MidiMap"), "[]");
    block ({ { 7, 0 }, { 8, 0 } });
    EXPECT_TRUE (processor->audioMidiMap.empty());
    EXPECT_NE (plain (6), 0.0f);
}

// A mapping learnt while the menu was open survives choosing another entry's removal; keys
// that are no longer mapped are skipped.
TEST_F (MidiLearn, MappingLearntWhileTheMenuWasOpenSurvives)
{
    KVLMidi::MidiMap map;
    map[{ KVLMidi::Controller, 7 }] = 6;
    processor->pluginState.setMidiMap (map);
    KVLMidiMapEditor editor (*processor);
    std::vector<Keys> chosen;
    const auto menu = KVLMidiLearnMenu::build (editor.getMap(), false, [&] (const Keys& k) { editor.clear (k); });

    processor->midiLearnArmed = true;
    KVLMidiLearnMenu::setLearnTarget (*processor, 16);
    block ({ { 30, 64 } });
    processor->asyncUpdateQueue.handleAsyncUpdate();
    processor->midiLearnArmed = false;

    const auto items = itemsOf (*itemsOf (menu)[1].subMenu);
    ASSERT_EQ (items.size(), 1u);
    items[0].action();
    items[0].action(); // again: nothing left to remove
    KVLMidi::MidiMap expected;
    expected[{ KVLMidi::Controller, 30 }] = 16;
    EXPECT_EQ (editor.getMap(), expected);
    EXPECT_EQ (processor->pluginState.getMidiMap(), expected);
    block();
    EXPECT_EQ (processor->audioMidiMap, KVLAudioProcessor::AudioMidiMap (expected));
}
