// Reading the preset files: the user file before the factory file, the
// product's own entry, the one-time migration of the older entry, channel
// filtering, untrusted input, the default preset and the restored selection.

#include "PresetSignalLog.h"
#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

using juce::KVLPresetController;
using lumeris::test::PresetSignalLog;
using lumeris::test::TempHome;
using json = nlohmann::json;

namespace
{
using lumeris::test::F1;
using lumeris::test::F2;
using lumeris::test::F3;
using lumeris::test::F4;

// Flattens the list to its names in list order, so comparing the result with a literal vector
// checks order and duplicates as well as membership.
std::vector<std::string> names (const KVLPresetController& c)
{
    std::vector<std::string> n;
    for (const auto& p : c.getPresets())
        n.push_back (p.name.toStdString());
    return n;
}

// Text is pasted in without escaping, and extra goes straight after the uuid, so it must start
// with its own comma: presetJson ("M", "m", R"(, "channels": [[1, 1]])") gives {"name": "M",
// "uuid": "m", "channels": [[1, 1]]}.
std::string presetJson (const std::string& name, const std::string& uuid, const std::string& extra = "")
{
    return R"({"name": ")" + name + R"(", "uuid": ")" + uuid + "\"" + extra + "}";
}

// Takes sections as a finished JSON array. An empty favourite leaves the "favorite" member out
// altogether instead of writing an empty string, so such a file names no favourite at all.
std::string userFileWith (const std::string& sections, const std::string& favourite = "")
{
    return R"({"LM3X": {)" + (favourite.empty() ? std::string() : R"("favorite": ")" + favourite + "\", ")
           + R"("sections": )" + sections + "}}";
}

// GoogleTest builds a new fixture object for each test, so home exists before the test body runs
// and outlives the processors declared inside it.
struct PresetFiles : ::testing::Test
{
    TempHome home;
};
} // namespace

TEST_F (PresetFiles, UserPresetsComeFirstOtherProductsAreNotListedAndTheFavouriteIsSelected)
{
    home.copyFixtureToFactory ("factory_presets.json");
    // The files have to be in place before the processor is constructed: construction already
    // loads the presets, and this test never calls loadPresets() itself.
    home.writeUser (userFileWith (R"([{"section": "User", "presets": [)" + presetJson ("Mine", "u1") + "]}]"));
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;

    // "Mono Only" is meant for mono in and out: not listed for stereo.
    EXPECT_EQ (names (c), (std::vector<std::string> { "Mine", "Slow Wow", "Default Wobble", "Seasick" }));
    // Sections are ranges over the one flat preset list: User covers index 0, Gentle starts at 1
    // and holds 2, so its end is 1 + 2 = 3, one past its last preset, which is where the third
    // section starts.
    ASSERT_EQ (c.getSections().size(), 3u);
    const auto& s = c.getSections();
    EXPECT_EQ (s[0].name, "User");
    EXPECT_EQ (s[0].source, juce::User);
    EXPECT_EQ (s[1].name, "Gentle");
    EXPECT_EQ (s[1].first, 1);
    EXPECT_EQ (s[1].count, 2);
    EXPECT_EQ (s[1].end, 3);
    EXPECT_EQ (s[2].first, 3);
    // The link also runs the other way: a preset's section is an index into getSections(), so
    // "Seasick" at 3 points at the third record.
    EXPECT_EQ (c.getPresets()[3].section, 2);
    EXPECT_EQ (c.getPresets()[0].source, juce::User);
    EXPECT_EQ (c.getPresets()[1].source, juce::Factory);

    // Preset indices count across both files. The factory favourite is second in its own file, but
    // the one user preset ahead of it moves it from 1 to 2.
    EXPECT_EQ (c.getDefaultPresetIndex(), 2u);
    ASSERT_TRUE (c.getSelectedPreset().has_value());
    EXPECT_EQ (*c.getSelectedPreset(), 2u);
    // Loading opens the section that holds the selected preset (index 2 lies in Gentle's range 1
    // to 3) and leaves the user section closed.
    EXPECT_TRUE (s[1].open);
    EXPECT_FALSE (s[0].open);
    EXPECT_EQ (processor.pluginState.getAttribute ("LastPresetRecorded"), F2);
    EXPECT_FALSE (c.isModified());
}

TEST_F (PresetFiles, ChannelPairsFilterByTheMainBuses)
{
    // A channel pair is written as input count, then output count. "Both" therefore accepts stereo
    // to stereo and mono to stereo, but not mono to mono, which neither of its pairs names.
    home.copyFixtureToFactory ("factory_presets.json");
    home.writeUser (userFileWith (R"([{"section": "U", "presets": [)"
                                  + presetJson ("Both", "b", R"(, "channels": [[2, 2], [1, 2]])") + "]}]"));
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    EXPECT_EQ (names (c)[0], "Both");

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool both, monoOnly;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false, true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true, false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, false },
    };
    for (const auto& k : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (k.in);
        layout.outputBuses.add (k.out);
        // A refused layout would leave the old buses in place and the checks below would test the
        // wrong case, hence ASSERT and not EXPECT.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        // The channel filter is applied while loading, so the list is loaded again here to match
        // the layout just set.
        c.loadPresets();
        const auto n = names (c);
        // Counting, where a plain search would do for presence, also fails if repeated reloads
        // were to list a preset twice.
        EXPECT_EQ (std::count (n.begin(), n.end(), "Both"), k.both ? 1 : 0);
        EXPECT_EQ (std::count (n.begin(), n.end(), "Mono Only"), k.monoOnly ? 1 : 0);
    }
}

TEST_F (PresetFiles, SectionWhosePresetsAreAllLeftOutGetsNoRecord)
{
    // With the processor's starting stereo layout the [1, 1] preset is filtered out, which leaves
    // the section "Mono" with nothing to show.
    home.writeUser (userFileWith (R"([{"section": "Mono", "presets": [)"
                                  + presetJson ("M", "m", R"(, "channels": [[1, 1]])") + R"(]},
                                     {"section": "Next", "presets": [)" + presetJson ("N", "n") + "]}]"));
    KVLAudioProcessor processor;
    const auto& c = *processor.presetController;
    ASSERT_EQ (c.getSections().size(), 1u);
    EXPECT_EQ (c.getSections()[0].name, "Next");
    // Section indices are given to the sections that are kept, not by position in the file: "Next"
    // is second in the JSON but has index 0.
    EXPECT_EQ (c.getPresets()[0].section, 0);
}

TEST_F (PresetFiles, OlderEntryIsMigratedOnceInTheUserFileAndKeptOtherProducts)
{
    home.copyFixtureToUser ("user_legacy_7416.json");
    KVLAudioProcessor processor;
    EXPECT_EQ (names (*processor.presetController), (std::vector<std::string> { "Old Tape" }));

    const std::string text = home.userText();
    const json doc = json::parse (text);
    // Migration copies: the older "7416" entry stays in the file beside an equal "LM3X" entry.
    EXPECT_EQ (doc["LM3X"], doc["7416"]);
    EXPECT_EQ (doc["QX1A"], json::parse (R"({"keep": ["me", 1, {"b": true, "a": null}]})"));
    // Written form: 4-space indentation, sorted members, CR LF, no BOM.
    EXPECT_EQ (text.rfind ("{\r\n    \"7416\": {\r\n        \"sections\": [", 0), 0u) << text.substr (0, 80);
    // Sorting is by character code, in which digits come before capital letters, hence 7416, LM3X,
    // QX1A.
    EXPECT_LT (text.find ("\"7416\""), text.find ("\"LM3X\""));
    EXPECT_LT (text.find ("\"LM3X\""), text.find ("\"QX1A\""));
    // The first line feed must be the second half of the first CR LF. With "{\r\n" that is 2 == 1
    // + 1; a text without any line end fails too, because npos + 1 wraps round to 0.
    EXPECT_EQ (text.find ("\n", 0), text.find ("\r\n", 0) + 1);
    // Checks the rest of the text: counts line feeds with no carriage return before them. The i ==
    // 0 test comes first so that text[i - 1] is never read before the start.
    size_t bare = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++bare;
    EXPECT_EQ (bare, 0u);

    // A second load changes nothing and lists the presets once.
    processor.presetController->loadPresets();
    // Now that "LM3X" exists the older entry is neither copied again nor listed next to it: the
    // text stays equal byte for byte and there is one preset, not two.
    EXPECT_EQ (home.userText(), text);
    EXPECT_EQ (processor.presetController->getPresets().size(), 1u);
}

TEST_F (PresetFiles, OlderEntryInTheFactoryFileIsReadButTheFileIsNeverWritten)
{
    home.factoryFile().getParentDirectory().createDirectory();
    lumeris::test::fixture ("user_legacy_7416.json").copyFileTo (home.factoryFile());
    const auto before = home.factoryFile().loadFileAsString();
    KVLAudioProcessor processor;
    // The older entry is still used for the list. Neither the factory file nor a new user file
    // receives the migrated form, as the two checks below show.
    EXPECT_EQ (names (*processor.presetController), (std::vector<std::string> { "Old Tape" }));
    EXPECT_EQ (home.factoryFile().loadFileAsString(), before);
    EXPECT_FALSE (home.userFile().exists());
}

TEST_F (PresetFiles, MigrationThatCannotBeWrittenStillListsThePresets)
{
    home.copyFixtureToUser ("user_legacy_7416.json");
    ::chmod (home.userFile().getFullPathName().toRawUTF8(), 0444);
    // Mode 0444 takes away write permission, so the migrated entry cannot be saved. The list must
    // come from what was read, not from a successful write.
    const auto before = home.userText();
    KVLAudioProcessor processor;
    EXPECT_EQ (names (*processor.presetController), (std::vector<std::string> { "Old Tape" }));
    EXPECT_EQ (home.userText(), before);
}

TEST_F (PresetFiles, UntrustedMembersAreDroppedAndTheRestOfThePresetStays)
{
    home.copyFixtureToUser ("user_untrusted.json");
    KVLAudioProcessor processor;
    const auto& c = *processor.presetController;
    ASSERT_EQ (names (c), (std::vector<std::string> { "Mixed", "Bad Uuid", "After" }));

    const auto& mixed = c.getPresets()[0];
    EXPECT_EQ (mixed.note, "");
    EXPECT_EQ (mixed.uuid, "u-mixed");
    // values holds one optional per parameter index, on the normalised scale: 7.5 / 15 = 0.5. An
    // empty optional means the preset says nothing usable about that parameter.
    ASSERT_TRUE (mixed.values[3].has_value());
    EXPECT_FLOAT_EQ (*mixed.values[3], 0.5f); // Note 7.5 of 0..15
    ASSERT_TRUE (mixed.values[4].has_value());
    EXPECT_FLOAT_EQ (*mixed.values[4], 0.5f); // BPM 120
    // 150 on a scale of 0 to 100 becomes 1.5, so code that reads values from the list must not
    // assume they lie within 0..1.
    ASSERT_TRUE (mixed.values[6].has_value());
    EXPECT_FLOAT_EQ (*mixed.values[6], 1.5f); // Amount 150: not clamped in the list
    for (int dropped : { 2, 8, 9, 11 })
        EXPECT_FALSE (mixed.values[static_cast<size_t> (dropped)].has_value()) << dropped;
    // The total closes the gap left by the checks on single indices: 3, 4 and 6 are the three held
    // values, so no other parameter can have received one.
    int held = 0;
    for (const auto& v : mixed.values)
        held += v.has_value() ? 1 : 0;
    EXPECT_EQ (held, 3);

    EXPECT_EQ (c.getPresets()[1].uuid, ""); // a number is no uuid
    // An unusable uuid costs the preset its uuid alone; its name and its values are still read.
    EXPECT_TRUE (c.getPresets()[1].values[6].has_value());
    for (const auto& v : c.getPresets()[2].values)
        EXPECT_FALSE (v.has_value());
}

TEST_F (PresetFiles, BadChannelEntriesAreDroppedNotConverted)
{
    // Only [2, 2] of the fixture's pairs is a pair of small integers: with
    // mono in and out the preset is left out (a converted [true, 2] or [1.5, 2]
    // would have made it a (1, 2) preset).
    home.copyFixtureToUser ("user_untrusted.json");
    KVLAudioProcessor processor;
    // Mono in and stereo out is the pair (1, 2), the one that a converted entry would have
    // matched. In stereo the same fixture does list "Mixed", as the test above shows.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.presetController->loadPresets();
    EXPECT_EQ (names (*processor.presetController), (std::vector<std::string> { "Bad Uuid", "After" }));
}

TEST_F (PresetFiles, FaultMidSectionKeepsWhatWasReadWithItsSection)
{
    home.copyFixtureToFactory ("factory_presets.json");
    // The bare 7 is not an object, and reading of the user file ends there: "C" after it in the
    // same section and the whole section "Never" are lost, while "A" and "B" stay.
    home.writeUser (userFileWith (R"([{"section": "First", "presets": [)" + presetJson ("A", "a") + ", "
                                  + presetJson ("B", "b") + R"(, 7, {"name": "C"}]},
                                     {"section": "Never", "presets": [)" + presetJson ("D", "d") + "]}]"));
    KVLAudioProcessor processor;
    const auto& c = *processor.presetController;
    EXPECT_EQ (names (c), (std::vector<std::string> { "A", "B", "Slow Wow", "Default Wobble", "Seasick" }));
    // The interrupted section still gets its record, with a count of the 2 presets read, followed
    // by the two factory sections. Without that record the section index of "A" and "B" would
    // point at a factory section or past the end.
    ASSERT_EQ (c.getSections().size(), 3u);
    EXPECT_EQ (c.getSections()[0].name, "First");
    EXPECT_EQ (c.getSections()[0].count, 2);
    for (const auto& p : c.getPresets())
        EXPECT_LT (p.section, static_cast<int> (c.getSections().size()));
    // The factory file is read as usual.
    EXPECT_EQ (c.getDefaultPresetIndex(), 3u);
}

TEST_F (PresetFiles, UnreadableFilesContributeNothing)
{
    home.copyFixtureToFactory ("factory_presets.json");
    // The cases differ in kind: text that does not parse, members of the wrong type, valid JSON
    // that has no entry for this product, and a top level that is no object. "7417" is close to
    // the older key but must not be migrated.
    const std::string broken[] = { "{not json", R"({"LM3X": {"sections": "abc"}})", R"({"LM3X": {"favorite": 3}})",
                                   R"({"7417": {}})", "[]", "// comment\n{}" };
    for (const auto& text : broken)
    {
        home.writeUser (text);
        // A new processor for each text keeps one broken file from being judged by what an earlier
        // one left behind.
        KVLAudioProcessor processor;
        EXPECT_EQ (names (*processor.presetController),
                   (std::vector<std::string> { "Slow Wow", "Default Wobble", "Seasick" }))
            << text;
    }
}

TEST_F (PresetFiles, DefaultPresetChoice)
{
    home.copyFixtureToFactory ("factory_presets.json");
    struct Case
    {
        std::string userFavourite;
        juce::String expectedUuid;
    };
    const Case cases[] = {
        { "u1", "u1" },                  // a user favourite naming a user preset wins
        { F4.toStdString(), F2 },        // naming a factory preset: the factory favourite replaces it
        { "nowhere", F2 },               // naming nothing
        { "", F2 },
    };
    for (const auto& k : cases)
    {
        home.writeUser (userFileWith (R"([{"section": "U", "presets": [)" + presetJson ("Mine", "u1") + "]}]",
                                      k.userFavourite));
        KVLAudioProcessor processor;
        const auto& c = *processor.presetController;
        // Compared by uuid because the index depends on how many user presets are listed ahead of
        // the factory ones.
        EXPECT_EQ (c.getPresets()[c.getDefaultPresetIndex()].uuid, k.expectedUuid) << k.userFavourite;
    }

    // No favourite anywhere: the first factory preset.
    home.writeFactory (R"({"LM3X": {"favorite": "gone", "sections": [{"presets": [)" + presetJson ("X", "x") + ", "
                       + presetJson ("Y", "y") + "]}]}}");
    KVLAudioProcessor processor;
    EXPECT_EQ (processor.presetController->getDefaultPresetIndex(), 1u);
}

TEST_F (PresetFiles, LookupsNamesAndNotes)
{
    home.writeUser (userFileWith (R"([{"presets": [)" + presetJson ("", "e", R"(, "note": "n1")") + ", "
                                  + presetJson ("First", "dup", R"(, "note": "one")") + ", "
                                  + presetJson ("Second", "dup") + "]}]"));
    KVLAudioProcessor processor;
    const auto& c = *processor.presetController;
    EXPECT_EQ (c.getSections()[0].name, ""); // no "section" member
    // A preset with an empty name and a uuid that is not found both give "None", so the name
    // cannot tell a caller whether the preset exists.
    EXPECT_EQ (*c.getPresetName ("e"), "None");
    EXPECT_EQ (*c.getPresetName ("unknown"), "None");
    EXPECT_EQ (*c.getPresetNote ("e"), "n1");
    EXPECT_THROW (c.getPresetNote ("unknown").get(), std::runtime_error);
    // With a repeated uuid the first preset in list order wins, and the name lookup agrees with
    // the index lookup.
    EXPECT_EQ (*c.findPresetIndex ("dup"), 1u);
    EXPECT_EQ (*c.getPresetName ("dup"), "First");
    EXPECT_FALSE (c.findPresetIndex ("zz").has_value());
}

TEST_F (PresetFiles, OpenSectionsStayOpenAcrossReloads)
{
    home.copyFixtureToFactory ("factory_presets.json");
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    // The default preset selected at construction lies in section 0, so section 1 starts closed.
    EXPECT_FALSE (c.getSections()[1].open);
    c.selectPreset (2, false, false); // "Seasick", section "Wild"
    c.loadPresets();
    EXPECT_TRUE (c.getSections()[1].open);
    // Section 0 was opened by the first selection and stays open although the selection has moved
    // on: the reload keeps earlier open states as well as the current one.
    EXPECT_TRUE (c.getSections()[0].open);
}

TEST_F (PresetFiles, RecordedPresetThatIsGoneSelectsTheDefaultAndRecomputesModified)
{
    home.copyFixtureToFactory ("factory_presets.json");
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    c.selectPreset (0, true, true); // Slow Wow
    // The argument is normalised, so 0.9 sets Amount to 90. The modified flag is then brought up
    // to date by the explicit call below.
    processor.parameters[6]->setValueNotifyingHost (0.9f);
    c.updateModifiedState();
    EXPECT_TRUE (c.isModified());
    // Overwrites the recorded uuid behind the controller's back, so the next load looks for a
    // preset that is in neither file.
    processor.pluginState.setLastPresetRecorded ("deleted");
    PresetSignalLog log (c);
    c.loadPresets();
    // The default preset becomes the selection and is recorded, but its values are not applied:
    // Amount stays at 90, and the modified flag is worked out against the new selection.
    EXPECT_EQ (*c.getSelectedPreset(), 1u);
    EXPECT_EQ (processor.pluginState.getAttribute ("LastPresetRecorded"), F2);
    EXPECT_TRUE (c.isModified()); // Amount 90 is not the default preset's 40
    // "reloaded" has to be the last signal, so that a listener reacting to it finds the new
    // selection already in place.
    EXPECT_EQ (log.log.back(), "reloaded");
}

TEST_F (PresetFiles, NoPresetsAtAll)
{
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    // Attached after construction, so the log holds the signals of the explicit reload alone. The
    // exact comparison below shows that no name signal is sent when nothing can be selected.
    PresetSignalLog log (c);
    c.loadPresets();
    EXPECT_TRUE (c.getPresets().empty());
    EXPECT_EQ (c.getDefaultPresetIndex(), 0u);
    EXPECT_FALSE (c.getSelectedPreset().has_value());
    EXPECT_EQ (log.log, (std::vector<std::string> { "reloaded" }));
    EXPECT_EQ (processor.pluginState.getAttribute ("LastPresetRecorded"), "");
    // With nothing recorded the state attribute is empty, yet this getter answers with the
    // product's uuid; the two must not be treated as interchangeable.
    EXPECT_EQ (c.getLastPresetUuid(), juce::String (kProductUUID));
    EXPECT_EQ (c.getLastPresetName(), "");
    // Every parameter starts at its record default.
    EXPECT_FLOAT_EQ (processor.parameters[2]->getPlainValue(), 0.55f);
    EXPECT_FLOAT_EQ (processor.parameters[4]->getPlainValue(), 120.0f);
    EXPECT_FLOAT_EQ (processor.parameters[19]->getPlainValue(), -6.0f);
}

TEST_F (PresetFiles, TheBundleFolderIsFoundFromTheModulesOwnPath)
{
    // An empty File as the override makes bundleFolder() work out the location by itself.
    KVLPresetController::setBundleFolderOverride (juce::File());
    // This test executable is in no bundle: its own folder.
    EXPECT_EQ (KVLPresetController::bundleFolder(),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

// A selected preset without a uuid is recorded as nothing; a reload (another preset saved or
// edited, the browser showing) must not move the selection to the default preset while its
// values stay loaded. Its twin by name in another section must not take its place either.
TEST_F (PresetFiles, APresetWithoutAUuidStaysSelectedAcrossReloads)
{
    home.copyFixtureToFactory ("factory_presets.json");
    home.copyFixtureToUser ("user_without_uuids.json");
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    ASSERT_EQ (names (c), (std::vector<std::string> { "Hand Made", "Twin A", "Twin B", "Mine", "Hand Made", "Slow Wow",
                                                      "Default Wobble", "Seasick" }));
    struct Case
    {
        unsigned index;
        const char* section;
        bool changed; // the Amount changed after selecting
    };
    const Case cases[] = { { 0, "User", false }, { 4, "Live", false }, { 0, "User", true }, { 4, "Live", true } };
    // Numbers the new names "Mine 1", "Mine 2" and so on, so that every edit really changes the
    // preset and does not write the name it already has.
    int edits = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (std::string (k.section) + (k.changed ? " changed" : ""));
        c.selectPreset (k.index, true, true);
        if (k.changed)
        {
            processor.parameters[6]->setValueNotifyingHost (0.55f);
            c.updateModifiedState();
        }
        // Amount and modified flag are noted before the reloads; both must come through unchanged,
        // which shows that the reload keeps the selection without applying the preset again.
        const float applied = processor.parameters[6]->getPlainValue();
        const bool modified = c.isModified();
        EXPECT_EQ (modified, k.changed);
        EXPECT_EQ (processor.pluginState.getAttribute ("LastPresetRecorded"), "");

        // A reload by an edit of another preset, then one as the browser makes it.
        for (int reload = 0; reload < 2; ++reload)
        {
            PresetSignalLog log (c);
            if (reload == 0)
                c.editUserPreset ("u-mine", "Mine " + juce::String (++edits), "");
            else
                c.loadPresets();
            ASSERT_TRUE (c.getSelectedPreset().has_value());
            EXPECT_EQ (*c.getSelectedPreset(), k.index) << reload;
            // Both presets are called "Hand Made", so the name alone could not show a mix-up; the
            // section name tells index 0 from index 4.
            EXPECT_EQ (c.getSections()[static_cast<size_t> (c.getPresets()[k.index].section)].name, k.section);
            EXPECT_TRUE (log.contains ("name:Hand Made:1")) << reload;
            // The final index would not reveal a brief detour through the default preset, but the
            // log would.
            EXPECT_FALSE (log.contains ("name:Default Wobble:1")) << reload;
            EXPECT_EQ (c.isModified(), modified) << reload;
            EXPECT_FLOAT_EQ (processor.parameters[6]->getPlainValue(), applied) << "no values applied";
        }
    }

    // Gone from the file: the default preset, as for a recorded preset that is gone.
    c.selectPreset (4, true, true);
    // Starts from the file as it is now, including the renames made in the loop. Erasing section 1
    // removes "Live" and leaves the twin in "User", which must not be chosen in its place.
    json document = json::parse (home.userText());
    document["LM3X"]["sections"].erase (1);
    home.writeUser (document.dump());
    c.loadPresets();
    // Looked up by uuid because the removed preset shifts the factory presets down by one, from 6
    // to 5 for this one.
    EXPECT_EQ (*c.getSelectedPreset(), *c.findPresetIndex (F2));
    EXPECT_TRUE (c.isModified()); // the Live preset's Amount 88 is not the default preset's 40
}

// Reading never stops at a damaged user file (the factory presets are listed all the same),
// but what went wrong is kept for the preset browser to tell, until the file can be read.
TEST_F (PresetFiles, WhyTheUserFileCouldNotBeReadIsKeptUntilItCanBe)
{
    home.copyFixtureToFactory ("factory_presets.json");
    const std::string good = userFileWith (R"([{"section": "U", "presets": [)" + presetJson ("Kept", "k") + "]}]");
    struct Case
    {
        std::string text;
        bool unreadable;
        std::string problem; // how it starts; empty: none
        std::vector<std::string> userPresets;
    };
    // Column 3 in the first case: after the brace, "n" could still begin "null", and "o" is the
    // first character that cannot. The fifth case has both a problem and a user preset, since what
    // came before the fault is kept.
    const Case cases[] = {
        { "{not json", false, "it is not valid JSON (line 1, column 3)", {} },
        { "[]", false, "its contents are not laid out as expected (the file does not hold an object)", {} },
        { R"({"LM3X": []})", false, "its contents are not laid out as expected (the presets' entry is not", {} },
        { R"({"LM3X": {"favorite": 3}})", false, "its contents are not laid out as expected (type must be string", {} },
        { userFileWith (R"([{"section": "U", "presets": [)" + presetJson ("Kept", "k") + ", 7]}]"), false,
          "its contents are not laid out as expected (a preset is not an object)", { "Kept" } },
        { good, true, "Permission denied", {} },
        { good, false, "", { "Kept" } },
        { R"({"7417": {}})", false, "", {} }, // another product's presets only
        { "", false, "", {} },
    };
    // One processor serves all cases on purpose: each load has to replace the problem left by the
    // one before. The readable file right after the unreadable one has the same text and must
    // clear it.
    KVLAudioProcessor processor;
    auto& c = *processor.presetController;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.text + (k.unreadable ? " (unreadable)" : ""));
        home.writeUser (k.text);
        // Optional, so that the restriction exists just for the case that asks for it and can be
        // lifted with reset() before the file is read back.
        std::optional<lumeris::test::UnreadableFile> unreadable;
        if (k.unreadable)
        {
            unreadable.emplace (home.userFile());
            if (! unreadable->holds())
                continue; // this thread reads any file: nothing to show
        }
        c.loadPresets();
        // Compares as many characters as the expected start has. An empty expectation would match
        // any message, so the next check is needed to show that there is none.
        EXPECT_EQ (c.getUserFileProblem().substring (0, static_cast<int> (k.problem.size())), juce::String (k.problem));
        EXPECT_EQ (c.getUserFileProblem().isEmpty(), k.problem.empty()) << c.getUserFileProblem();
        std::vector<std::string> expected = k.userPresets;
        for (const char* factory : { "Slow Wow", "Default Wobble", "Seasick" })
            expected.push_back (factory);
        EXPECT_EQ (names (c), expected);
        unreadable.reset();
        EXPECT_EQ (juce::KVLPresetFile::readText (home.userFile()), k.text) << "the file is left as it is";
    }
    // Once readable, nothing is kept; a missing file is no problem either.
    home.writeUser (good);
    c.loadPresets();
    EXPECT_EQ (c.getUserFileProblem(), "");
    home.userFile().deleteFile();
    c.loadPresets();
    EXPECT_EQ (c.getUserFileProblem(), "");
}
