// Editing the user preset file: save, replace, update, edit, delete, move,
// favourite; the written form; failures that must lose nothing; and two
// processes saving at the same moment.

#include "PresetSignalLog.h"
#include "PresetTestSupport.h"
#include "support/Waiting.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// spawnChild copies these variables for the child, except for those that it sets itself.
extern char** environ;

using juce::KVLPresetController;
using juce::KVLPresetFileError;
using lumeris::test::PresetSignalLog;
using lumeris::test::TempHome;
using json = nlohmann::json;
using Log = std::vector<std::string>;

namespace
{
using lumeris::test::F2;

// Takes the default for each parameter but index 2, so that a test can follow a single number into
// the file, under "values" and "2", and back into the processor.
KVLPresetController::Values valuesWith (float speed)
{
    KVLPresetController::Values v {};
    for (unsigned i = 0; i < kNumParameters; ++i)
        v[i] = kParamSpecs[i].defaultValue;
    v[2] = speed;
    return v;
}

// Collects names in file order from one section of the LM3X entry. The presets are read as const
// json, where operator[] needs the key to exist, so use it just for sections in which every preset
// has a name.
std::vector<std::string> userNames (const json& doc, size_t section = 0)
{
    std::vector<std::string> n;
    for (const auto& p : doc["LM3X"]["sections"][section]["presets"])
        n.push_back (p["name"]);
    return n;
}

struct PresetEditing : ::testing::Test
{
    // The factory file has to be in place before the processor is made, because several tests use
    // the preset list without calling reload() first.
    PresetEditing()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        processor = std::make_unique<KVLAudioProcessor>();
    }
    KVLPresetController& controller() { return *processor->presetController; }
    // Tests that write the user file themselves call this, so that the list and its indexes match
    // the file before an operation is tried.
    void reload() { controller().loadPresets(); }

    // Declared before the processor and so destroyed after it: the processor does not outlive the
    // home that its files are in.
    TempHome home;
    std::unique_ptr<KVLAudioProcessor> processor;
};
} // namespace

TEST_F (PresetEditing, FirstSaveCreatesTheUserFileInItsWrittenForm)
{
    EXPECT_FALSE (home.userFile().exists());
    const juce::String uuid = controller().saveNewUserPreset ("Mine", "my note", "link", valuesWith (2.5f));
    ASSERT_EQ (uuid.length(), 36);
    EXPECT_EQ (uuid, uuid.toLowerCase());

    const std::string text = home.userText();
    const json doc = json::parse (text);
    // JSON keys are text and nlohmann::json sorts them, which is why "10" follows "1" in the
    // written form checked below. The floats are widened to double, the type in which parsed
    // numbers with a fraction are held.
    json expectedValues = json::object();
    for (unsigned i = 0; i < kNumParameters; ++i)
        expectedValues[std::to_string (i)] = static_cast<double> (valuesWith (2.5f)[i]);
    const json expected = { { "LM3X",
                              { { "sections", json::array ({ { { "about", "User presets. Hooray!\n" },
                                                              { "presets", json::array ({ { { "name", "Mine" },
                                                                                            { "note", "my note" },
                                                                                            { "url", "link" },
                                                                                            { "uuid", uuid.toStdString() },
                                                                                            { "values", expectedValues } } }) },
                                                              { "section", "User" } } }) } } } };
    // Comparing parsed documents says nothing about spacing, so the raw text is checked as well:
    // CRLF line ends, four spaces for each level, and a whole number written as 1.0.
    EXPECT_EQ (doc, expected);
    // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
    // test.
    EXPECT_EQ (text.rfind ("{\r\n    \"LM3X\": {\r\n        \"sections\": [\r\n            {\r\n                \"about\"", 0), 0u);
    EXPECT_NE (text.find ("\"values\": {\r\n                            \"0\": 1.0,\r\n                            \"1\": 0.0,\r\n                            \"10\""),
               std::string::npos);

    // Listed first, selected, applied (one undo step) and not modified.
    EXPECT_EQ (controller().getPresets()[0].name, "Mine");
    EXPECT_EQ (*controller().getSelectedPreset(), 0u);
    EXPECT_FLOAT_EQ (processor->parameters[2]->getPlainValue(), 2.5f);
    EXPECT_FALSE (controller().isModified());
    EXPECT_EQ (processor->undoManager.getNumSteps(), 1u);
    EXPECT_EQ (processor->pluginState.getAttribute ("LastPresetRecorded"), uuid);
}

// Saving under a taken name replaces the entry where it stands and gives it the new uuid: Twin
// stays in place 0 and t1 is gone. Far is taken just in section Two, which does not count, so the
// save adds a second Far at the end of section One and leaves the old one alone.
TEST_F (PresetEditing, SavingUnderATakenNameReplacesOnlyInTheFirstSection)
{
    home.writeUser (R"({"LM3X": {"sections": [
        {"section": "One", "presets": [{"name": "Twin", "uuid": "t1"}, {"name": "Other", "uuid": "o1"}]},
        {"section": "Two", "presets": [{"name": "Far", "uuid": "far"}]}]}})");
    reload();
    const juce::String uuid = controller().saveNewUserPreset ("Twin", "", "", valuesWith (1.0f));
    controller().saveNewUserPreset ("Far", "", "", valuesWith (1.0f));
    const json doc = home.userDocument();
    EXPECT_EQ (userNames (doc, 0), (std::vector<std::string> { "Twin", "Other", "Far" }));
    EXPECT_EQ (doc["LM3X"]["sections"][0]["presets"][0]["uuid"], uuid.toStdString());
    EXPECT_EQ (userNames (doc, 1), (std::vector<std::string> { "Far" }));
    EXPECT_EQ (doc["LM3X"]["sections"][1]["presets"][0]["uuid"], "far");
}

// Replacing by uuid keeps the uuid even when the name changes, in contrast to saving under a taken
// name, which hands out a new one.
TEST_F (PresetEditing, ReplaceKeepsTheIdentityAndRefusesFactoryUuids)
{
    const juce::String uuid = controller().saveNewUserPreset ("Keep", "", "", valuesWith (1.0f));
    controller().replaceUserPreset (uuid, "Kept", "new note", "u", valuesWith (3.0f));
    json doc = home.userDocument();
    EXPECT_EQ (userNames (doc), (std::vector<std::string> { "Kept" }));
    EXPECT_EQ (doc["LM3X"]["sections"][0]["presets"][0]["uuid"], uuid.toStdString());
    EXPECT_EQ (doc["LM3X"]["sections"][0]["presets"][0]["values"]["2"], 3.0);

    const auto before = home.userText();
    // F2 belongs to a factory preset. Written into the user file it would be listed twice, hence
    // the throw before the file is touched and the count of one below.
    EXPECT_THROW (controller().replaceUserPreset (F2, "Default Wobble", "", "", valuesWith (1.0f)), std::invalid_argument);
    EXPECT_EQ (home.userText(), before);
    int withF2 = 0;
    for (const auto& p : controller().getPresets())
        withF2 += p.uuid == F2 ? 1 : 0;
    EXPECT_EQ (withF2, 1);
}

TEST_F (PresetEditing, UpdateWritesOnlyUserPresets)
{
    PresetSignalLog log (controller());
    // Update passes over a factory uuid and an unknown one in silence, where replaceUserPreset
    // throws for the first and editUserPreset for the second. Callers get no sign that nothing was
    // saved.
    controller().updateUserPreset (F2, "", valuesWith (9.0f));
    controller().updateUserPreset ("nobody", "", valuesWith (9.0f));
    EXPECT_FALSE (home.userFile().exists());
    EXPECT_TRUE (log.log.empty());

    const juce::String uuid = controller().saveNewUserPreset ("Mine", "keep me", "", valuesWith (1.0f));
    // There is no argument for the note, so the stored one has to come through unchanged while the
    // link and the values are replaced.
    controller().updateUserPreset (uuid, "new link", valuesWith (4.0f));
    const json p = home.userDocument()["LM3X"]["sections"][0]["presets"][0];
    EXPECT_EQ (p["note"], "keep me");
    EXPECT_EQ (p["url"], "new link");
    EXPECT_EQ (p["values"]["2"], 4.0);
}

// A user file can hold more than one section: a preset keeps its place and
// its uuid stays unique whichever section holds it.
TEST_F (PresetEditing, UpdateReplaceAndEditActWhereThePresetIs)
{
    home.writeUser (R"({"LM3X": {"sections": [
        {"section": "One", "presets": [{"name": "Near", "uuid": "near"}]},
        {"section": "Two", "presets": [{"name": "Far", "uuid": "far"}, {"name": "Last", "uuid": "last"}]}]}})");
    reload();
    // All three calls aim at presets in section Two. An operation that fell back on the first
    // section would make section One grow and leave the old entry behind, with the same uuid
    // listed twice.
    controller().updateUserPreset ("far", "link", valuesWith (4.0f));
    controller().replaceUserPreset ("last", "Last Again", "n", "", valuesWith (5.0f));
    controller().editUserPreset ("far", "Farther", "moved nowhere");

    const json doc = home.userDocument();
    EXPECT_EQ (userNames (doc, 0), (std::vector<std::string> { "Near" }));
    EXPECT_EQ (userNames (doc, 1), (std::vector<std::string> { "Farther", "Last Again" }));
    EXPECT_EQ (doc["LM3X"]["sections"][1]["presets"][0]["values"]["2"], 4.0);
    EXPECT_EQ (doc["LM3X"]["sections"][1]["presets"][0]["note"], "moved nowhere");
    EXPECT_EQ (doc["LM3X"]["sections"][1]["presets"][1]["values"]["2"], 5.0);
    // Counts over the whole list, factory presets included, so a uuid shared between the two
    // sources would show as well.
    std::map<juce::String, int> uses;
    for (const auto& p : controller().getPresets())
        ++uses[p.uuid];
    for (const auto& [uuid, count] : uses)
        EXPECT_EQ (count, 1) << uuid;
}

TEST_F (PresetEditing, EditRenamesAndAnnouncesTheRecordedPreset)
{
    const juce::String uuid = controller().saveNewUserPreset ("Mine", "note", "", valuesWith (1.0f));
    const auto written = home.userText();
    PresetSignalLog log (controller());
    // The name and the note are the same as before, so this edit neither rewrites the file nor
    // reads the list again.
    controller().editUserPreset (uuid, "Mine", "note");
    EXPECT_TRUE (log.log.empty());
    EXPECT_EQ (home.userText(), written);

    controller().editUserPreset (uuid, "Yours", "other");
    ASSERT_FALSE (log.log.empty());
    // The new name is announced before the list is read again, and "reloaded" comes last. Saving
    // had made this preset the recorded one, which is why its name is announced.
    EXPECT_EQ (log.log.front(), "name:Yours:0");
    EXPECT_EQ (log.log.back(), "reloaded");
    EXPECT_EQ (*controller().getPresetName (uuid), "Yours");
    EXPECT_EQ (*controller().getPresetNote (uuid), "other");
    EXPECT_THROW (controller().editUserPreset ("nobody", "x", "y"), std::runtime_error);
}

// A deletion removes the chosen entry only: another entry that carries the same uuid (a
// hand-copied one) is another preset and stays.
TEST_F (PresetEditing, DeleteRemovesTheChosenEntryOnlyAndKeepsEntriesWithoutOne)
{
    home.writeUser (R"({"LM3X": {"sections": [
        {"section": "One", "presets": [{"name": "Gone", "uuid": "g"}, {"name": "NoId"}, {"name": "Stay", "uuid": "s"}]},
        {"section": "Two", "presets": [{"name": "Copy", "uuid": "g"}]}]},
        "ZZ1Z": {"x": 1}})");
    reload();
    // User presets are listed ahead of the factory ones, so index 0 is Gone. A deletion that went
    // by uuid alone would take Copy out of section Two as well, since both carry "g".
    controller().deleteUserPreset (0);
    const json doc = home.userDocument();
    EXPECT_EQ (userNames (doc, 0), (std::vector<std::string> { "NoId", "Stay" }));
    EXPECT_EQ (userNames (doc, 1), (std::vector<std::string> { "Copy" }));
    EXPECT_EQ (doc["ZZ1Z"], json::parse (R"({"x": 1})"));
    // With Gone deleted, the uuid "g" leads to Copy, its one remaining holder.
    const auto copy = controller().findPresetIndex ("g");
    ASSERT_TRUE (copy.has_value());
    EXPECT_EQ (controller().getPresets()[*copy].name, "Copy");
}

TEST_F (PresetEditing, DeleteAndMoveWithoutAUserFileDoNothing)
{
    PresetSignalLog log (controller());
    // There is no user file, so index 0 is a factory preset. Both calls return without creating a
    // file and without a signal.
    controller().deleteUserPreset (0);
    controller().moveUserPreset (0, 1);
    EXPECT_FALSE (home.userFile().exists());
    EXPECT_TRUE (log.log.empty());

    // An empty file is treated differently from an absent one: it is read as a null document and
    // written back, which leaves the text null.
    home.writeUser ("");
    controller().deleteUserPreset (0);
    EXPECT_EQ (home.userText(), "null");
}

TEST_F (PresetEditing, MoveToTheFrontAndToTheEnd)
{
    home.writeUser (R"({"LM3X": {"sections": [{"presets": [{"name": "A", "uuid": "a"}, {"name": "B", "uuid": "b"}, {"name": "C", "uuid": "c"}]}]}})");
    reload();
    controller().moveUserPreset (2, 0);
    EXPECT_EQ (userNames (home.userDocument()), (std::vector<std::string> { "C", "A", "B" }));
    // The position is the index that the preset has afterwards: with C, A, B in the file, moving 0
    // to 2 puts C last and not in front of B.
    controller().moveUserPreset (0, 2);
    EXPECT_EQ (userNames (home.userDocument()), (std::vector<std::string> { "A", "B", "C" }));
}

TEST_F (PresetEditing, MovesAmongTheListedPresetsKeepHiddenEntriesInPlace)
{
    // Listed: A, B, C. Left out of the list: an entry without a name and one for 6 channels.
    const json section = json::parse (R"([{"name": "A", "uuid": "a"}, {"uuid": "x", "note": "no name"},
        {"name": "B", "uuid": "b"}, {"name": "Y", "uuid": "y", "channels": [[6, 6]]}, {"name": "C", "uuid": "c"}])");
    // Goes by uuid because one of the entries has no name, so userNames cannot be used on this
    // section.
    const auto order = [] (const json& doc) {
        std::vector<std::string> ids;
        for (const auto& p : doc["LM3X"]["sections"][0]["presets"])
            ids.push_back (p["uuid"]);
        return ids;
    };
    struct Case { const char* moved; int position; std::vector<std::string> expected; };
    // The moved entry is taken out and put directly before the listed preset that is then at the
    // position, or last if there is none. Moving a to 1 leaves x, b, y, c; the listed ones are b
    // and c, position 1 is c, and the result is x, b, y, a, c. Moving b to 1, where it already is,
    // still takes it past y. Positions -4 and 99 act as first and last.
    const Case cases[] = {
        { "a", 1, { "x", "b", "y", "a", "c" } },
        { "a", 2, { "x", "b", "y", "c", "a" } },
        { "a", 99, { "x", "b", "y", "c", "a" } },
        { "c", 0, { "c", "a", "x", "b", "y" } },
        { "c", -4, { "c", "a", "x", "b", "y" } },
        { "c", 1, { "a", "x", "c", "b", "y" } },
        { "b", 1, { "a", "x", "y", "b", "c" } },
    };
    for (const auto& c : cases)
    {
        json doc = { { "LM3X", { { "sections", json::array ({ { { "section", "User" }, { "presets", section } } }) } } },
                     { "ZZ1Z", { { "x", 1 } } } };
        // The file is written anew for each case, so the order left by one move does not carry
        // over into the next.
        home.writeUser (doc.dump (4));
        reload();
        controller().moveUserPresetToListedPosition (*controller().findPresetIndex (c.moved), c.position);
        const json written = home.userDocument();
        EXPECT_EQ (order (written), c.expected) << c.moved << " to " << c.position;
        // Every entry is written back whole, and so are other products' entries.
        for (const auto& entry : section)
        {
            const auto& list = written["LM3X"]["sections"][0]["presets"];
            EXPECT_NE (std::find (list.begin(), list.end(), entry), list.end()) << entry.dump();
        }
        EXPECT_EQ (written["ZZ1Z"], doc["ZZ1Z"]);
        // The list reads the file as before: the listed presets in their new order.
        std::vector<std::string> listed;
        for (const auto& p : controller().getPresets())
            if (p.source == juce::User)
                listed.push_back (p.uuid.toStdString());
        // Takes x and y out of the expected file order, since the list leaves those two entries
        // out.
        std::vector<std::string> expectedListed;
        for (const auto& id : c.expected)
            if (id != "x" && id != "y")
                expectedListed.push_back (id);
        EXPECT_EQ (listed, expectedListed) << c.moved << " to " << c.position;
    }
}

TEST_F (PresetEditing, FavouriteCreatesTheFileAndAnnouncesTheNewDefault)
{
    PresetSignalLog log (controller());
    // Choosing the preset that is already the default changes nothing, so no file appears and
    // nothing is announced.
    controller().setFavoritePreset (controller().getDefaultPresetIndex());
    EXPECT_FALSE (home.userFile().exists());
    EXPECT_TRUE (log.log.empty());

    controller().setFavoritePreset (2); // Seasick
    // The new file holds the favourite and nothing else. The sections arrive with the first save,
    // which has to leave the favourite in place, as the two contains checks below confirm.
    EXPECT_EQ (home.userDocument(), json::parse (R"({"LM3X": {"favorite": "f0000000-0000-4000-8000-000000000004"}})"));
    EXPECT_EQ (log.log.back(), "default");
    // A user favourite naming a factory preset gives way to the factory favourite.
    EXPECT_EQ (controller().getPresets()[controller().getDefaultPresetIndex()].uuid, F2);

    const juce::String uuid = controller().saveNewUserPreset ("Mine", "", "", valuesWith (1.5f));
    json doc = home.userDocument();
    EXPECT_TRUE (doc["LM3X"].contains ("favorite"));
    EXPECT_TRUE (doc["LM3X"].contains ("sections"));
    // A user preset named as favourite does become the default, whereas the factory uuid stored
    // above did not.
    controller().setFavoritePreset (*controller().findPresetIndex (uuid));
    EXPECT_EQ (controller().getDefaultPresetIndex(), *controller().findPresetIndex (uuid));
    // The processor's defaults follow the new default preset.
    EXPECT_FLOAT_EQ (processor->parameters[2]->getDefaultPlainValue(), 1.5f);
}

TEST_F (PresetEditing, ReadOnlyUserFileFailsClearlyAndLosesNothing)
{
    const juce::String uuid = controller().saveNewUserPreset ("Mine", "n", "", valuesWith (1.0f));
    // Moves the selection off the preset just saved. A failed save that selected something on its
    // way would then show at the end, where the selection must still be 1.
    controller().selectPreset (1, true, true);
    const auto text = home.userText();
    const auto presetsBefore = controller().getPresets().size();
    const auto defaultBefore = controller().getDefaultPresetIndex();
    ::chmod (home.userFile().getFullPathName().toRawUTF8(), 0444);

    PresetSignalLog log (controller());
    try
    {
        // Caught by hand and not with EXPECT_THROW, because the message is examined too: it has to
        // name the file that could not be written.
        controller().saveNewUserPreset ("Second", "", "", valuesWith (2.0f));
        FAIL() << "no error";
    }
    catch (const KVLPresetFileError& e)
    {
        EXPECT_NE (std::string (e.what()).find ("DvnUserPresets.json"), std::string::npos) << e.what();
    }
    EXPECT_THROW (controller().editUserPreset (uuid, "Renamed", "n"), KVLPresetFileError);
    EXPECT_THROW (controller().setFavoritePreset (0), KVLPresetFileError);
    EXPECT_THROW (controller().deleteUserPreset (0), KVLPresetFileError);

    // Both the file and the controller's memory must be as they were. An operation that changed
    // its list first and then failed to write would pass the first check and fail the ones after
    // it.
    EXPECT_EQ (home.userText(), text);
    EXPECT_EQ (controller().getPresets().size(), presetsBefore);
    EXPECT_EQ (*controller().getPresetName (uuid), "Mine");
    EXPECT_EQ (controller().getDefaultPresetIndex(), defaultBefore);
    EXPECT_EQ (*controller().getSelectedPreset(), 1u);
    EXPECT_TRUE (log.log.empty()); // no rename, no modified mark, no selection
}

// A user file that is there but cannot be read must never be taken for an empty one: a new
// document written over it would lose every preset in it and every other product's entry.
TEST_F (PresetEditing, UnreadableUserFileIsRefusedByEveryOperationAndLosesNothing)
{
    home.writeUser (R"({"AB1C": {"favorite": "t"}, "LM3X": {"sections": [{"section": "User", "presets": [
        {"name": "Kept", "note": "", "uuid": "kept", "values": {"2": 1.5}},
        {"name": "Also", "note": "", "uuid": "also", "values": {"2": 2.5}}]}]}})");
    reload();
    const auto text = home.userText();
    // Looked up while the file can still be read. The index stays right for all the cases because
    // a refused operation must not change the list.
    const auto kept = *controller().findPresetIndex ("kept");
    const auto presetsBefore = controller().getPresets().size();

    // Putting the eight operations in one table gives them the same checks: the error type, its
    // message, the file's text and the size of the list.
    struct Case { const char* name; std::function<void()> run; };
    const std::vector<Case> cases {
        { "save", [&] { controller().saveNewUserPreset ("New", "", "", valuesWith (1.0f)); } },
        { "replace", [&] { controller().replaceUserPreset ("kept", "Kept", "", "", valuesWith (1.0f)); } },
        { "update", [&] { controller().updateUserPreset ("kept", "", valuesWith (1.0f)); } },
        { "edit", [&] { controller().editUserPreset ("kept", "Renamed", ""); } },
        { "delete", [&] { controller().deleteUserPreset (kept); } },
        { "move", [&] { controller().moveUserPreset (kept, 1); } },
        { "move among the listed", [&] { controller().moveUserPresetToListedPosition (kept, 1); } },
        { "favourite", [&] { controller().setFavoritePreset (kept); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            // The inner braces end this object's life before the text is compared below, because
            // by then the file has to be readable again.
            lumeris::test::UnreadableFile unreadable (home.userFile());
            // If the file could still be read, the operations would go through and the controller
            // would be blamed for it, so the test stops here with its own message.
            ASSERT_TRUE (unreadable.holds()) << "the test cannot make the file unreadable here";
            try
            {
                c.run();
                ADD_FAILURE() << "no error";
            }
            catch (const KVLPresetFileError& e)
            {
                const std::string what = e.what();
                // The start of the message tells a refused read from a failed write. An operation
                // that skipped the read and went on to write would not produce it.
                EXPECT_EQ (what.rfind ("Cannot read ", 0), 0u) << what;
                EXPECT_NE (what.find ("DvnUserPresets.json"), std::string::npos) << what;
            }
        }
        EXPECT_EQ (home.userText(), text);
        EXPECT_EQ (controller().getPresets().size(), presetsBefore);
    }
    // Readable again, everything is there.
    reload();
    EXPECT_TRUE (controller().findPresetIndex ("also").has_value());
    EXPECT_EQ (home.userDocument()["AB1C"], json::parse (R"({"favorite": "t"})"));
}

// A user who keeps the preset file elsewhere (a synced folder) and links to it keeps the link:
// writes go to the link's target, through a chain of links and relative ones too.
TEST_F (PresetEditing, SymlinkedUserFileStaysALinkAndItsTargetIsWritten)
{
    const juce::File synced = home.root.getChildFile ("Synced/presets.json");
    home.write (synced, R"({"AB1C": {"favorite": "t"}, "LM3X": {"sections": [{"section": "User", "presets": [
        {"name": "Kept", "note": "", "uuid": "kept", "values": {"2": 1.5}}]}]}})");
    const juce::File hop = home.root.getChildFile ("Music/hop.json");
    // symlink makes no directories, so the parents of both links have to exist first.
    hop.getParentDirectory().createDirectory();
    home.userFile().getParentDirectory().createDirectory();
    // A relative target is resolved from the directory of the link that holds it: from Music,
    // "../Synced/presets.json" is Synced/presets.json under the test's root.
    ASSERT_EQ (::symlink ("../Synced/presets.json", hop.getFullPathName().toRawUTF8()), 0); // relative
    // This link is absolute and completes a chain of two: user file, hop, target. A writer that
    // followed just one step would put a plain file in the place of hop.
    ASSERT_EQ (::symlink (hop.getFullPathName().toRawUTF8(), home.userFile().getFullPathName().toRawUTF8()), 0);
    ::chmod (synced.getFullPathName().toRawUTF8(), 0640);
    reload();
    ASSERT_TRUE (controller().findPresetIndex ("kept").has_value());

    // Three different operations write through the links, since one that replaced the file in its
    // own way could break a link that the others keep. The index for the favourite is looked up by
    // uuid right before use.
    const juce::String uuid = controller().saveNewUserPreset ("New", "", "", valuesWith (2.0f));
    controller().editUserPreset (uuid, "Newer", "n");
    controller().setFavoritePreset (*controller().findPresetIndex (uuid));

    const auto isLink = [] (const juce::File& f) {
        // lstat looks at the link itself, where stat would follow it and report the target as a
        // regular file.
        struct stat st {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISLNK (st.st_mode);
    };
    EXPECT_TRUE (isLink (home.userFile()));
    EXPECT_TRUE (isLink (hop));
    const json doc = json::parse (juce::KVLPresetFile::readText (synced));
    EXPECT_EQ (userNames (doc), (std::vector<std::string> { "Kept", "Newer" }));
    EXPECT_EQ (doc["LM3X"]["favorite"], uuid.toStdString());
    EXPECT_EQ (doc["AB1C"], json::parse (R"({"favorite": "t"})"));
    struct stat st {};
    ASSERT_EQ (::stat (synced.getFullPathName().toRawUTF8(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds. A new
    // file moved into the target's place would have its own permissions unless they were carried
    // over.
    EXPECT_EQ (st.st_mode & 07777, 0640u) << "the target keeps its permissions";
    // No temporary file is left beside the link or the target.
    EXPECT_EQ (home.userFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.tmp-*"), 0);
    EXPECT_EQ (synced.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.tmp-*"), 0);
}

TEST_F (PresetEditing, UnparseableUserFileFailsBeforeAnythingIsWritten)
{
    home.writeUser ("{broken");
    // The two texts fail at different stages. "{broken" is not JSON, so parsing throws. The second
    // one parses, but its sections are an object where an array is needed, so using them throws a
    // type_error.
    EXPECT_THROW (controller().saveNewUserPreset ("X", "", "", valuesWith (1.0f)), nlohmann::json::parse_error);
    EXPECT_EQ (home.userText(), "{broken");
    home.writeUser (R"({"LM3X": {"sections": {"a": 1}}})");
    EXPECT_THROW (controller().saveNewUserPreset ("X", "", "", valuesWith (1.0f)), nlohmann::json::type_error);
}

TEST_F (PresetEditing, OtherProductsSurviveEveryOperation)
{
    home.writeUser (R"({"AB1C": {"sections": [{"presets": [{"name": "Theirs", "uuid": "t"}]}], "favorite": "t"}})");
    reload();
    // Runs save, edit, move, favourite and delete in turn on a file that at first holds just
    // another product's entry. Indexes are looked up by uuid for each call, because a save or a
    // move shifts them.
    const juce::String a = controller().saveNewUserPreset ("A", "", "", valuesWith (1.0f));
    const juce::String b = controller().saveNewUserPreset ("B", "", "", valuesWith (1.0f));
    controller().editUserPreset (a, "A2", "");
    controller().moveUserPreset (*controller().findPresetIndex (b), 0);
    controller().setFavoritePreset (*controller().findPresetIndex (b));
    controller().deleteUserPreset (*controller().findPresetIndex (a));
    const json doc = home.userDocument();
    EXPECT_EQ (doc["AB1C"], json::parse (R"({"sections": [{"presets": [{"name": "Theirs", "uuid": "t"}]}], "favorite": "t"})"));
    EXPECT_EQ (userNames (doc), (std::vector<std::string> { "B" }));
    // The preset under AB1C is kept in the file but must not turn up in this product's list.
    EXPECT_FALSE (controller().findPresetIndex ("t").has_value());
}

// ---------------------------------------------------------------------------
// Two processes saving at the same moment.

namespace
{
// Repeated saves give the two processes many chances to overlap while reading and writing the
// file. A save lost to the other process leaves fewer than 2 x 15 = 30 presets.
constexpr int kSavesPerProcess = 15;

// Runs this executable's child test in a new process.
pid_t spawnChild (const std::string& name, const std::string& home, const std::string& startFile)
{
    const std::string self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    std::vector<std::string> args { self, "--gtest_filter=PresetEditingChild.SavesWhenStarted" };
    // These take the place of inherited variables with the same names, which the loop below leaves
    // out, so that the child finds one value for each.
    std::vector<std::string> env { "HOME=" + home, "LUMERIS_PRESET_CHILD=" + name, "LUMERIS_PRESET_START=" + startFile };
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("LUMERIS_PRESET_", 0) != 0)
            env.push_back (entry);
    }
    // posix_spawn takes arrays of pointers that end in a null. They point into args and env, which
    // must stay unchanged until the call returns.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    pid_t pid = -1;
    if (posix_spawn (&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}
} // namespace

TEST (PresetEditingChild, SavesWhenStarted)
{
    const char* name = std::getenv ("LUMERIS_PRESET_CHILD");
    const char* start = std::getenv ("LUMERIS_PRESET_START");
    if (name == nullptr || start == nullptr)
        GTEST_SKIP() << "runs as the child of the two-process test";
    // Built before the ready file is created, so that the time it takes to start falls outside the
    // period in which the two processes compete.
    KVLAudioProcessor processor;
    const juce::File startFile (start);
    // Up and ready: the parent starts both children's saves together once each has said so.
    ASSERT_TRUE (startFile.getSiblingFile (juce::String ("ready-") + name).create());
    // The wait has a limit, so a child whose parent has gone ends with a failure instead of
    // staying behind.
    ASSERT_TRUE (lumeris::test::waitUntil ([&] { return startFile.exists(); }, std::chrono::seconds (60)))
        << "the parent never gave the start";
    // The names differ by process and by number, as in "left 0" and "right 0". A repeated name
    // would replace the earlier preset and spoil the parent's count.
    for (int i = 0; i < kSavesPerProcess; ++i)
        processor.presetController->saveNewUserPreset (juce::String (name) + " " + juce::String (i), "", "",
                                                       valuesWith (1.0f));
}

TEST (PresetEditingTwoProcesses, BothKeepEveryPresetTheySaved)
{
    TempHome home;
    const std::string startFile = home.root.getChildFile ("start").getFullPathName().toStdString();
    const std::string homePath = home.root.getFullPathName().toStdString();
    const pid_t a = spawnChild ("left", homePath, startFile);
    const pid_t b = spawnChild ("right", homePath, startFile);
    ASSERT_GT (a, 0);
    ASSERT_GT (b, 0);
    const juce::File start (startFile);
    // The children answer with files beside the start file, named after the value each was given.
    // Waiting for both keeps one from finishing its saves before the other is up.
    const bool bothReady = lumeris::test::waitUntil ([&] { return start.getSiblingFile ("ready-left").exists() && start.getSiblingFile ("ready-right").exists(); },
                                                     std::chrono::seconds (60));
    start.create(); // also when one never came up, so that the other ends
    EXPECT_TRUE (bothReady) << "a child process did not come up";
    int statusA = 0, statusB = 0;
    // Both children are waited for before either result is checked, so a failure of the first does
    // not leave the second one running.
    waitpid (a, &statusA, 0);
    waitpid (b, &statusB, 0);
    ASSERT_TRUE (WIFEXITED (statusA) && WEXITSTATUS (statusA) == 0);
    ASSERT_TRUE (WIFEXITED (statusB) && WEXITSTATUS (statusB) == 0);

    const auto names = userNames (home.userDocument());
    // The total and the count of one for each name work together: the first shows a lost save, the
    // second shows one that was written twice while another went missing.
    EXPECT_EQ (names.size(), static_cast<size_t> (2 * kSavesPerProcess));
    for (const char* side : { "left", "right" })
        for (int i = 0; i < kSavesPerProcess; ++i)
            EXPECT_EQ (std::count (names.begin(), names.end(), std::string (side) + " " + std::to_string (i)), 1)
                << side << " " << i;
}

// The favourite names its preset by uuid: a preset without one of its own (none, or one another
// preset has too) would make "favorite": "" or name its twin. Refused before anything changes.
TEST_F (PresetEditing, FavouriteRefusesAPresetWithoutAUuidOfItsOwn)
{
    home.copyFixtureToUser ("user_without_uuids.json");
    reload();
    const std::string before = home.userText();
    const unsigned defaultBefore = controller().getDefaultPresetIndex();
    // Index 3 is left out because that preset has a uuid of its own; it serves as the
    // counterexample after the loop.
    for (const unsigned index : { 0u, 1u, 2u, 4u }) // Hand Made, Twin A, Twin B, Hand Made (Live)
    {
        // A new log for each index keeps the signals of one attempt from being counted against the
        // next.
        PresetSignalLog log (controller());
        try
        {
            controller().setFavoritePreset (index);
            ADD_FAILURE() << index << " was made the default";
        }
        catch (const std::invalid_argument& refusal)
        {
            const juce::String why (refusal.what());
            // The refusal has to name the preset and give the reason, since the presets involved
            // cannot be told apart by uuid.
            EXPECT_TRUE (why.contains (controller().getPresets()[index].name)) << why;
            EXPECT_TRUE (why.contains ("no identifier of its own")) << why;
        }
        EXPECT_EQ (home.userText(), before);
        EXPECT_EQ (controller().getDefaultPresetIndex(), defaultBefore);
        EXPECT_TRUE (log.log.empty());
    }
    // A preset with a uuid of its own still can be.
    controller().setFavoritePreset (3);
    // What is stored is the preset's uuid, not its index, which would point elsewhere after a
    // move.
    EXPECT_EQ (home.userDocument()["LM3X"]["favorite"], "u-mine");
    EXPECT_EQ (controller().getDefaultPresetIndex(), 3u);
}

// A user file as hand-editing leaves it: a preset without a uuid and two that share one (the second
// a hand-made copy of the first). Every operation on one of them acts on exactly that entry, or
// refuses before anything changes.
namespace
{
// Parameter 6 has a different value in each entry, 10, 20, 30 and 40, so a mix-up between the
// twins shows in their contents and not just in their names.
const char* const kHandEditedUserFile = R"({"LM3X": {"sections": [{"section": "User", "presets": [
    {"name": "P", "uuid": "u-p", "values": {"6": 10}},
    {"name": "NoId", "values": {"6": 20}},
    {"name": "TwinA", "uuid": "u-twin", "values": {"6": 30}},
    {"name": "TwinB", "uuid": "u-twin", "values": {"6": 40}}]}]}})";

// Searches by name because a uuid cannot single out one of the twins, and among user presets alone
// because a factory preset may have the same name. Gives the first match, or nothing. Tests that
// dereference the result directly rely on the name being listed.
std::optional<unsigned> listedIndex (const KVLPresetController& c, const std::string& name)
{
    const auto& presets = c.getPresets();
    for (unsigned i = 0; i < presets.size(); ++i)
        if (presets[i].source == juce::User && presets[i].name == juce::String (name))
            return i;
    return {};
}
} // namespace

TEST_F (PresetEditing, MovesAndDeletesActOnTheChosenEntryWhateverItsUuid)
{
    using Names = std::vector<std::string>;
    // "drag" selects moveUserPresetToListedPosition and "move" selects moveUserPreset. The rest
    // are deletions, for which the position has no meaning.
    struct Case
    {
        const char* operation;
        const char* preset;
        int position;
        Names expected;
    };
    // Dragging TwinB to 0 takes it from place 3, leaves P, NoId, TwinA, and puts it before P. A
    // search for "u-twin" would meet TwinA first and move the wrong entry, which is why both twins
    // are moved and deleted here.
    const Case cases[] = {
        { "drag", "NoId", 0, { "NoId", "P", "TwinA", "TwinB" } },
        { "drag", "TwinB", 0, { "TwinB", "P", "NoId", "TwinA" } },
        { "drag", "TwinA", 3, { "P", "NoId", "TwinB", "TwinA" } },
        { "move", "TwinB", 1, { "P", "TwinB", "NoId", "TwinA" } },
        { "move", "NoId", 3, { "P", "TwinA", "TwinB", "NoId" } },
        { "delete", "NoId", 0, { "P", "TwinA", "TwinB" } },
        { "delete", "TwinB", 0, { "P", "NoId", "TwinA" } },
        { "delete", "TwinA", 0, { "P", "NoId", "TwinB" } },
    };
    for (const auto& c : cases)
    {
        home.writeUser (kHandEditedUserFile);
        reload();
        const json before = home.userDocument();
        const auto index = listedIndex (controller(), c.preset);
        ASSERT_TRUE (index.has_value()) << c.preset;
        const std::string what = std::string (c.operation) + " " + c.preset + " to " + std::to_string (c.position);
        if (std::string (c.operation) == "drag")
            controller().moveUserPresetToListedPosition (*index, c.position);
        else if (std::string (c.operation) == "move")
            controller().moveUserPreset (*index, c.position);
        else
            controller().deleteUserPreset (*index);
        const json after = home.userDocument();
        EXPECT_EQ (userNames (after), c.expected) << what;
        // The entries are written back whole: each one's values are its own.
        for (const auto& entry : after["LM3X"]["sections"][0]["presets"])
        {
            // Whole entries are compared with those from before. NoId would fail here if it had
            // been given a uuid on the way, and so would a twin that had picked up the other's
            // values.
            const auto& list = before["LM3X"]["sections"][0]["presets"];
            EXPECT_NE (std::find (list.begin(), list.end(), entry), list.end()) << what << ": " << entry.dump();
        }
        // The list is collected as well, since the file and what the controller shows have to
        // agree after the operation.
        Names listed;
        for (const auto& p : controller().getPresets())
            if (p.source == juce::User)
                listed.push_back (p.name.toStdString());
        EXPECT_EQ (listed, c.expected) << what;
    }
}

TEST_F (PresetEditing, OperationsByUuidRefuseAUuidTwoPresetsShare)
{
    home.writeUser (kHandEditedUserFile);
    reload();
    const std::string before = home.userText();
    const auto values = valuesWith (1.5f);
    // The first three calls pass the shared uuid. The favourites pass an index, but what gets
    // stored is a uuid, so they meet the same limit, and NoId has none to store.
    const std::function<void()> operations[] = {
        [&] { controller().updateUserPreset ("u-twin", "url", values); },
        [&] { controller().editUserPreset ("u-twin", "Renamed", "note"); },
        [&] { controller().replaceUserPreset ("u-twin", "TwinB", "note", "url", values); },
        [&] { controller().setFavoritePreset (*listedIndex (controller(), "TwinB")); },
        [&] { controller().setFavoritePreset (*listedIndex (controller(), "NoId")); },
    };
    for (size_t i = 0; i < std::size (operations); ++i)
    {
        PresetSignalLog log (controller());
        try
        {
            operations[i]();
            ADD_FAILURE() << "operation " << i << " was carried out";
        }
        catch (const std::invalid_argument& refusal)
        {
            EXPECT_TRUE (juce::String (refusal.what()).contains ("identifier")) << refusal.what();
        }
        EXPECT_EQ (home.userText(), before) << "operation " << i;
        EXPECT_TRUE (log.log.empty()) << "operation " << i;
    }
    // The preset with a uuid of its own is still updated.
    controller().updateUserPreset ("u-p", "url", values);
    // The twins are still in the same file, so a refusal depends on the uuid asked for and not on
    // the state of the file as a whole.
    EXPECT_EQ (home.userDocument()["LM3X"]["sections"][0]["presets"][0]["url"], "url");
}

// The list was read, then another instance changed the file: an operation on a preset the file no
// longer holds where the list found it writes nothing, says so, and reads the list again.
TEST_F (PresetEditing, AnEntryNoLongerWhereTheListReadItIsRefused)
{
    home.writeUser (kHandEditedUserFile);
    reload();
    // Both indexes come from the original file and stay usable in the loop, because each round
    // reads that same file into the list again.
    const auto noId = *listedIndex (controller(), "NoId");
    const auto twinB = *listedIndex (controller(), "TwinB");
    json changed = json::parse (kHandEditedUserFile);
    auto& list = changed["LM3X"]["sections"][0]["presets"];
    // NoId goes from place 1 to 0 and TwinB from 3 to 2. Place 1 now holds TwinA, so an operation
    // that relied on the old place would delete or move the wrong preset.
    list.erase (list.begin()); // P gone: every other entry moved up one place
    home.writeUser (changed.dump (4));
    const std::string before = home.userText();
    const std::function<void()> operations[] = {
        [&] { controller().deleteUserPreset (noId); },
        [&] { controller().moveUserPreset (twinB, 0); },
        [&] { controller().moveUserPresetToListedPosition (noId, 2); },
    };
    for (size_t i = 0; i < std::size (operations); ++i)
    {
        reload();
        home.writeUser (kHandEditedUserFile);
        reload();
        // Swaps the file after the list was read, and does not reload, so the list is out of date
        // when the operation runs. The round has to set this up again because a refused operation
        // leaves the list freshly read.
        home.writeUser (changed.dump (4));
        PresetSignalLog log (controller());
        EXPECT_THROW (operations[i](), juce::KVLPresetGoneError) << "operation " << i;
        EXPECT_EQ (home.userText(), before) << "operation " << i;
        // The refused call reads the list again by itself before the error gets out, so P is gone
        // from it and the next call starts from the true places.
        EXPECT_TRUE (log.contains ("reloaded")) << "operation " << i;
        EXPECT_FALSE (listedIndex (controller(), "P").has_value()) << "operation " << i;
    }
}
