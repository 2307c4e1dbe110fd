// The diagnostics table and report: brief and full collection with a fake computer and on
// this machine, the channel layout names (also those JUCE 7.0.5 cannot describe), the load
// and latency texts, and both report variants.

#include "EditorLogicSupport.h"

#include "framework/KVLPrefsEntry.h"
#include "product/ProductIdentity.h"
#include "ui/editor/KVLDiagnostic.h"
#include "ui/editor/KVLPresetLink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace juce;
namespace diag = juce::KVLDiagnostic;

namespace
{
// Fixed answers in place of the real computer. The processor, host and path texts are fields, so a
// test can change them between two collections.
struct FakeSystem : KVLSystemInfo
{
    String getDeviceManufacturer() override { return "Example Maker"; }
    String getDeviceDescription() override { return "Model 7"; }
    String getOperatingSystemName() override { return "Linux Example OS 1"; }
    String getCpuModel() override { return cpu; }
    int getNumPhysicalCores() override { return 6; }
    String getHostDescription() override { return host; }
    String getHostApplicationPath() override { return hostPath; }
    String cpu = "Example CPU @ 3.00GHz";
    String host = "Bitwig Studio";
    String hostPath = "/opt/bitwig/bitwig-studio";
};

// Each test gets a fresh fixture, and with it a new temporary home and processor, so changed
// preferences and parameters do not carry over to the next test.
struct Diagnostics : ::testing::Test, editortest::ProcessorRig
{
    // The audio snapshot is left unset, which is the state before any audio has run; tests that
    // need one fill in.audio themselves. The preferences are deliberately not in alphabetical
    // order, so the sorting in the report is tested.
    diag::Inputs inputs()
    {
        diag::Inputs in;
        in.processor = processor.get();
        in.system = system;
        in.preferences = { { "Window Size", "Standard (1.0x)" }, { "Enable Tooltips", "On" }, { "Advanced Pane", "Closed in New Instances" } };
        return in;
    }
    // The in and out arguments are layout codes, not channel counts: 0 is mono and 1 is stereo.
    static KVLAudioProcessor::AudioParamsForUI audio (double rate, int block, unsigned latency, int in, int out)
    {
        KVLAudioProcessor::AudioParamsForUI a;
        a.hostSampleRate = rate;
        a.hostBlockSize = block;
        a.latency = latency;
        a.inputLayout = in;
        a.outputLayout = out;
        return a;
    }
    // A negative value stands for a load that has not been measured yet.
    static std::shared_ptr<KVLAudioProcessor::CPUUsage> load (float value)
    {
        auto usage = std::make_shared<KVLAudioProcessor::CPUUsage>();
        usage->load = value;
        return usage;
    }

    // Shared with the inputs, while the fixture keeps the concrete type, so a change made here
    // shows in the next collection.
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
};

// Keys in the order in which the table yields them, which the brief test expects to be
// alphabetical.
std::vector<std::string> keysOf (const diag::Table& t)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : t)
        keys.push_back (k);
    return keys;
}
} // namespace

TEST (DiagnosticsChannels, EveryLayoutCodeHasItsName)
{
    const char* names[] = { "Mono", "Stereo", "LCR", "LCRS", "Quad", "5.0", "5.1", "5.1.2", "5.1.4",
                            "6.0", "6.1", "7.0", "7.0 SDDS", "7.0.2", "7.0.4", "7.0.6", "7.1", "7.1 SDDS",
                            "7.1.2", "7.1.4", "7.1.6", "9.0.4", "9.0.6", "9.1.4", "9.1.6" };
    // The position in the list is the layout code, so inserting a name would shift the codes after
    // it. Codes outside 0 to 24 are all named "Disabled".
    for (int code = 0; code < 25; ++code)
        EXPECT_EQ (diag::channelLayoutName (code), String (names[code])) << code;
    for (const int code : { -1, 25, 99, -7 })
        EXPECT_EQ (diag::channelLayoutName (code), "Disabled") << code;

    // The sets JUCE cannot describe are the framework's own, with their channels.
    const struct { int code, channels; } sets[] = { { 15, 13 }, { 21, 13 }, { 22, 15 }, { 23, 14 } };
    // The channel count is the sum of the numbers in the name: code 15 is 7.0.6 with 7 + 0 + 6 =
    // 13 channels, and code 23 is 9.1.4 with 14.
    for (const auto& s : sets)
        EXPECT_EQ (KVLAudioProcessor::channelSetForLayoutCode (s.code).size(), s.channels) << s.code;
}

TEST_F (Diagnostics, BriefTableBeforeTheFirstAudioSnapshot)
{
    const auto t = diag::collect (inputs(), true);
    // The complete key list, so an added entry must be added here as well. Without a snapshot
    // there are no keys for sample rate, channels, buffer size or latency.
    EXPECT_EQ (keysOf (t), (std::vector<std::string> { "architecture", "format", "numFactoryPresets", "numUserPresets",
                                                       "prefsTest", "scale", "version" }));
    EXPECT_EQ (t.at ("architecture"), "x86_64");
    EXPECT_EQ (t.at ("version"), "3.15.0");
    EXPECT_EQ (t.at ("scale"), "1.00");
    EXPECT_EQ (t.at ("numUserPresets"), "0");
    // Compared with the processor's own list and not with a fixed number, so the preset fixture
    // can grow without a change here.
    EXPECT_EQ (t.at ("numFactoryPresets"), String (static_cast<int> (processor->presetController->getPresets().size())));
    EXPECT_EQ (t.at ("prefsTest"), "Passed");
    // The store test leaves its value in the maker-wide scope.
    KVLPrefsEntry entry (KVLPrefsEntry::applicationId (""), "Diagnostic");
    EXPECT_FALSE (entry.getString().empty());
}

// A store that cannot write its file (its folder is a file here) fails the test, although
// the value reads back from memory.
TEST_F (Diagnostics, PreferenceStoreThatCannotWriteFails)
{
    const File config = home.root.getChildFile ("config");
    // The folder has to go first, because a file cannot be written where a folder of the same name
    // exists.
    config.deleteRecursively();
    ASSERT_TRUE (config.replaceWithText ("not a folder"));
    EXPECT_EQ (diag::collect (inputs(), true).at ("prefsTest"), "Failed");
    // With the blocking file gone the same test passes again, so a failure is not remembered and
    // the store can create its missing folder.
    ASSERT_TRUE (config.deleteFile());
    EXPECT_EQ (diag::collect (inputs(), true).at ("prefsTest"), "Passed");
}

TEST_F (Diagnostics, AudioSnapshotAndScaleTexts)
{
    // Rates are given in kHz with a decimal only where needed: 96000 becomes "96" and 44100
    // becomes "44.1". The last row uses codes outside the layout list on both sides.
    const struct { double rate; const char* khz; int in, out; const char* channels; unsigned latency; } rows[] = {
        { 96000.0, "96", 1, 1, "Stereo -> Stereo", 0 },
        { 44100.0, "44.1", 0, 1, "Mono -> Stereo", 1024 },
        { 176400.0, "176.4", 0, 0, "Mono -> Mono", 7 },
        { 88200.0, "88.2", -1, 99, "Disabled -> Disabled", 3 },
    };
    for (const auto& row : rows)
    {
        auto in = inputs();
        in.audio = audio (row.rate, 512, row.latency, row.in, row.out);
        in.scaleFactor = 1.5f;
        const auto t = diag::collect (in, true);
        EXPECT_EQ (t.at ("sampleRate"), String (row.khz));
        EXPECT_EQ (t.at ("channels"), String (row.channels));
        EXPECT_EQ (t.at ("bufferSize"), "512");
        EXPECT_EQ (t.at ("latency"), String (row.latency));
        EXPECT_EQ (t.at ("scale"), "1.50");
        // The host name belongs to the full table, so a snapshot alone does not bring it into the
        // brief one.
        EXPECT_EQ (t.count ("daw"), 0u);
    }
}

TEST_F (Diagnostics, FullTableWithAFakeComputer)
{
    // Moves one parameter to a known value, so the link in the table has something to show. The
    // parameter takes values from 0 to 1, hence the conversion from the plain 1.2.
    p (2).setValue (paramValueTo0to1 (2, 1.2f));
    auto t = diag::collect (inputs(), false);
    EXPECT_EQ (t.at ("daw"), "Bitwig Studio");
    EXPECT_EQ (t.at ("setting"), KVLPresetLink::makePresetURL (*processor));
    EXPECT_TRUE (t.at ("setting").contains ("wfs=1.2")) << t.at ("setting");
    EXPECT_EQ (t.at ("model"), "Example Maker Model 7");
    EXPECT_EQ (t.at ("os"), "Linux Example OS 1");
    EXPECT_EQ (t.at ("processor"), "Example CPU @ 3.00GHz");
    EXPECT_EQ (t.at ("cores"), "6");
    // One line for each preference, sorted by name whatever the order of the input, and each ends
    // with a line break, the last one too.
    EXPECT_EQ (t.at ("preferences"),
               "Advanced Pane: Closed in New Instances\nEnable Tooltips: On\nWindow Size: Standard (1.0x)\n");

    // Host detection that knows no host names the executable instead; an empty processor
    // text stays empty.
    system->host = "Unknown";
    system->cpu = "";
    t = diag::collect (inputs(), false);
    // The name in parentheses is the last part of the executable's path. When the path is empty as
    // well, the parentheses are left out.
    EXPECT_EQ (t.at ("daw"), "Unknown (bitwig-studio)");
    EXPECT_EQ (t.at ("processor"), "");
    system->hostPath = "";
    EXPECT_EQ (diag::collect (inputs(), false).at ("daw"), "Unknown");

    auto none = inputs();
    none.preferences.clear();
    // The key stays in the table with an empty text; at() would throw if it were missing.
    EXPECT_EQ (diag::collect (none, false).at ("preferences"), "");
}

// This machine, through the Linux implementation.
TEST_F (Diagnostics, FullTableOnThisMachine)
{
    auto in = inputs();
    in.system = KVLSystemInfo::system();
    const auto t = diag::collect (in, false);

    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::stringstream text;
    text << cpuinfo.rdbuf();
    const String procCpuInfo (text.str());
    // The expected text comes from the same parser, so this checks that the real file is read. The
    // parsing itself is tested with fixed texts below.
    EXPECT_EQ (t.at ("processor"), KVLSystemInfo::cpuModelFrom (procCpuInfo));
    EXPECT_TRUE (t.at ("processor").isNotEmpty());
    const int cores = t.at ("cores").getIntValue();
    EXPECT_GE (cores, 1);
    // Physical cores cannot outnumber hardware threads, since several threads may share one core.
    EXPECT_LE (cores, static_cast<int> (std::thread::hardware_concurrency()));
    EXPECT_TRUE (t.at ("os").startsWith ("Linux ")) << t.at ("os");
    EXPECT_TRUE (t.at ("os").contains ("kernel ")) << t.at ("os");
    EXPECT_TRUE (t.at ("daw").isNotEmpty());
    // Prints the report of the real machine into the test log to be read there; nothing is checked
    // on this line.
    std::cout << diag::plainText (diag::format (t, processor->audioCpuUsage, processor->renderCpuUsage, false));
}

TEST (DiagnosticsSystemInfo, CoresAndNamesFromSystemFiles)
{
    // Cores are counted as distinct pairs of physical id and core id. The five processors give 0/0
    // twice, then 0/1, 1/0 and 1/1, so four cores, although the "cpu cores" field says 2.
    const String twoSocketsHyperThreaded = "processor\t: 0\nmodel name\t: Example X\nphysical id\t: 0\ncore id\t: 0\ncpu cores\t: 2\n\n"
                                           "processor\t: 1\nphysical id\t: 0\ncore id\t: 0\n\n"
                                           "processor\t: 2\nphysical id\t: 0\ncore id\t: 1\n\n"
                                           "processor\t: 3\nphysical id\t: 1\ncore id\t: 0\n\n"
                                           "processor\t: 4\nphysical id\t: 1\ncore id\t: 1\n";
    EXPECT_EQ (KVLSystemInfo::countPhysicalCores (twoSocketsHyperThreaded), 4);
    // Without the id fields the "cpu cores" value is used, and an empty text gives 0.
    EXPECT_EQ (KVLSystemInfo::countPhysicalCores ("processor : 0\ncpu cores : 8\n"), 8);
    EXPECT_EQ (KVLSystemInfo::countPhysicalCores (""), 0);
    EXPECT_EQ (KVLSystemInfo::cpuModelFrom (twoSocketsHyperThreaded), "Example X");
    // The "Hardware" line stands in when there is no model name.
    EXPECT_EQ (KVLSystemInfo::cpuModelFrom ("Hardware\t: Board 9\n"), "Board 9");
    EXPECT_EQ (KVLSystemInfo::cpuModelFrom ("nothing here"), "");
    // The key must match as a whole: the NAME line before it is not taken, and the quotation marks
    // are removed. A text with only NAME gives an empty result.
    EXPECT_EQ (KVLSystemInfo::prettyNameFrom ("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
               "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ (KVLSystemInfo::prettyNameFrom ("NAME=x\n"), "");
}

TEST (DiagnosticsReport, LoadAndLatencyTexts)
{
    // The two texts treat fractions differently. The GPU load is cut to whole percent, so 37.9
    // shows 37%, and anything from 0 up to 1 shows "< 1%". The DSP load is rounded to one decimal,
    // so 3.26 shows 3.3%.
    const struct { float load; const char* gpu; const char* dsp; } loads[] = {
        { 0.7f, "< 1%", "0.7%" }, { 1.0f, "1%", "1.0%" }, { 37.9f, "37%", "37.9%" }, { 0.0f, "< 1%", "0.0%" },
        { 3.26f, "3%", "3.3%" }, { -1.0f, "Loading...", "Loading..." },
    };
    for (const auto& row : loads)
    {
        auto usage = std::make_shared<KVLAudioProcessor::CPUUsage>();
        usage->load = row.load;
        EXPECT_EQ (diag::gpuUsageText (usage), String (row.gpu)) << row.load;
        EXPECT_EQ (diag::dspUsageText (usage), String (row.dsp)) << row.load;
    }
    // A missing measurement reads the same as a negative one.
    EXPECT_EQ (diag::gpuUsageText (nullptr), "Loading...");
    EXPECT_EQ (diag::dspUsageText (nullptr), "Loading...");

    // Samples divided by kHz give milliseconds, with more digits for smaller results: 1024 / 44.1
    // = 23.2 shows 23, 9 / 44.1 = 0.204 shows 0.2, and 2 / 44.1 = 0.045 shows 0.05. The steps go
    // by the unrounded value, so 0.998 shows "1.0" but 1.02 shows "1". A rate of 0 gives "?" and
    // no division.
    const struct { const char* latency; const char* khz; const char* note; } notes[] = {
        { "1024", "44.1", "23" }, { "0", "44.1", "0" }, { "22", "44.1", "0.5" }, { "2", "44.1", "0.05" },
        { "9", "44.1", "0.2" }, { "44", "44.1", "1.0" }, { "45", "44.1", "1" }, { "3", "0", "?" },
    };
    for (const auto& row : notes)
        EXPECT_EQ (diag::latencyNote (row.latency, row.khz), String (row.note)) << row.latency;
}

// Entries missing from the table show as "?". Both loads are null, yet only the DSP row says that
// no audio is running, because the GPU load does not depend on audio.
TEST (DiagnosticsReport, PopupVariantOfAnEmptyTable)
{
    const auto items = diag::format ({}, nullptr, nullptr, true);
    const String expected = "Lumeris Info\n"
                            "Architecture: ?\n"
                            "Build: " + diag::buildIdentifier() + "\n"
                            "Channels: ?\n"
                            "DSP Usage: No audio running\n"
                            "GPU Usage: Loading...\n"
                            "Format: ?\n"
                            "HiDPI: ?x\n"
                            "Max Buffer Size: ?\n"
                            "Version: ?\n"
                            "Click to Copy to Clipboard";
    EXPECT_EQ (diag::plainText (items), expected);
    EXPECT_EQ (items.back().style.alignment, 1);
    EXPECT_EQ (items.front().style.kind, 1);
    EXPECT_TRUE (diag::buildIdentifier().containsOnly ("0123456789abcdef"));
    EXPECT_EQ (diag::buildIdentifier().length(), 7);
}

TEST_F (Diagnostics, ClipboardVariantHasEverySectionAndTheLatencyRow)
{
    auto in = inputs();
    in.audio = audio (44100.0, 512, 1024, 1, 1);
    const auto table = diag::collect (in, false);
    const auto items = diag::format (table, load (3.26f), load (37.9f), false);
    const String text = diag::plainText (items);
    EXPECT_TRUE (text.startsWith ("# Lumeris Info\nArchitecture: x86_64\n")) << text;
    // The line breaks are part of each expected text, so a row must start and end exactly there,
    // and the blank lines between the sections are checked with it.
    for (const char* line : { "\nChannels: Stereo -> Stereo\n", "\nDSP Usage: 3.3%\n", "\nGPU Usage: 37%\n",
                              "\nDAW: Bitwig Studio\n", "\nLatency: 1024 (23 ms)\n", "\nMax Buffer Size: 512\n",
                              "\nSample Rate: 44.1 kHz\n", "\n\n### System Info\nModel: Example Maker Model 7\n",
                              "\nProcessor Cores: 6\n\n### Preferences\nAdvanced Pane: Closed in New Instances\n",
                              "Window Size: Standard (1.0x)\n\n### Tests\n" })
        EXPECT_TRUE (text.contains (line)) << line << "\n---\n" << text;
    EXPECT_TRUE (text.endsWith ("\nPrefs Test: Passed\n")) << text;

    // The latency note in its own style, the value bold.
    const auto latency = std::find_if (items.begin(), items.end(), [] (const auto& i) { return i.text == "Latency: "; });
    // A fatal check, because the lines below read the two items after the label: first the value,
    // then the note in milliseconds.
    ASSERT_NE (latency, items.end());
    EXPECT_EQ ((latency + 1)->style.kind, 2);
    EXPECT_EQ ((latency + 2)->text, " (23 ms)");
    EXPECT_EQ ((latency + 2)->style.kind, 1);

    // The popup variant never starts with "# " and has no latency row without a sample rate.
    EXPECT_FALSE (diag::plainText (diag::format (table, nullptr, nullptr, true)).startsWith ("# "));
    // A copy without the rate; its latency of 1024 samples is still in the table.
    auto noRate = table;
    noRate.erase ("sampleRate");
    EXPECT_FALSE (diag::plainText (diag::format (noRate, nullptr, nullptr, true)).contains ("Latency"));
}

// A Standalone without an audio device never prepares the processor: no snapshot comes, and no
// load is ever measured. The report says so rather than "Loading..." for ever and "? kHz".
TEST_F (Diagnostics, WithoutAudioTheReportSaysNoAudioIsRunning)
{
    auto in = inputs();
    for (const bool popup : { true, false })
    {
        // Both loads are unmeasured and the table has no snapshot. It is the missing snapshot that
        // turns the DSP text from "Loading..." into "No audio running".
        const String text =
            diag::plainText (diag::format (diag::collect (in, popup), load (-1.0f), load (-1.0f), popup));
        EXPECT_TRUE (text.contains ("\nDSP Usage: No audio running\n")) << text;
        // The GPU row follows the DSP row directly, so this pattern catches "Loading..." in the
        // DSP row only; the GPU row may still say it.
        EXPECT_FALSE (text.contains ("Loading...\nGPU")) << text;
        EXPECT_FALSE (text.contains ("kHz")) << text;
        // The sample rate row is looked for in the clipboard variant only, as the popup text
        // expected above has no such row.
        if (! popup)
        {
            EXPECT_TRUE (text.contains ("\nSample Rate: No audio running\n")) << text;
        }
    }
    // Once audio runs, a load not measured yet is still loading.
    in.audio = audio (48000.0, 256, 0, 1, 1);
    // The loads are still unmeasured; the snapshot is the only difference from the loop above, and
    // it changes both the DSP and the sample rate row.
    const String running =
        diag::plainText (diag::format (diag::collect (in, false), load (-1.0f), load (-1.0f), false));
    EXPECT_TRUE (running.contains ("\nDSP Usage: Loading...\n")) << running;
    EXPECT_TRUE (running.contains ("\nSample Rate: 48 kHz\n")) << running;
}
