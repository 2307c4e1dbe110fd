// Preset links: writing, reading (both pair forms, every short identifier), applying as one
// undo step, and the texts a clipboard may hold that must do nothing or be tamed: values that
// are not finite numbers, values beyond the range, text that merely mentions the address.

#include "EditorLogicSupport.h"

#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "ui/editor/KVLPresetLink.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce;
using editortest::HostRecorder;
using editortest::OpenRecorder;
using editortest::RecordingClipboard;

namespace
{
const String kBase = String (kProductPageURL) + "/" + String (kProductVersion);

struct PresetLink : ::testing::Test, editortest::ProcessorRig
{
    PresetLink()
    {
        // The instance starts at the default preset's values; these tests start at the table's.
        for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
            setPlain (i, kParamSpecs[static_cast<size_t> (i)].defaultValue);
        processor->addListener (&host);
    }
    ~PresetLink() override { processor->removeListener (&host); }

    // Every parameter's snapped value.
    KVLPresetLink::Values values() { return KVLPresetLink::collectPresetValues (*processor); }
    void expectAllDefaults()
    {
        for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
            EXPECT_EQ (plain (i), kParamSpecs[static_cast<size_t> (i)].defaultValue) << "parameter " << i;
    }
    void expectHostToldOnlyValuesWithin01()
    {
        for (const auto& [index, value] : host.changes)
        {
            EXPECT_TRUE (std::isfinite (value)) << "parameter " << index;
            EXPECT_GE (value, 0.0f) << "parameter " << index;
            EXPECT_LE (value, 1.0f) << "parameter " << index;
        }
    }

    HostRecorder host;
};
} // namespace

TEST (PresetLinkFormat, ValuesInGeneralNotationWithSixDigits)
{
    const struct { double value; const char* text; } rows[] = {
        { 1.2f, "1.2" }, { 40.0, "40" }, { -3.5, "-3.5" }, { 0.55f, "0.55" }, { 1e-05, "1e-05" },
        { 0.0001, "0.0001" }, { 123456.0, "123456" }, { 1234567.0, "1.23457e+06" }, { -96.0, "-96" },
        { 0.0, "0" }, { std::nan (""), "nan" }, { -std::nan (""), "nan" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KVLPresetLink::formatValue (row.value), String (row.text)) << row.text;
}

TEST (PresetLinkFormat, WritesOnlyParametersAwayFromTheirDefaultsAndNeverMasterOnOff)
{
    KVLPresetLink::Values v {};
    for (size_t i = 0; i < kNumParameters; ++i)
        v[i] = kParamSpecs[i].defaultValue;
    EXPECT_EQ (KVLPresetLink::formatPresetURL (v), kBase);

    v[0] = 0.0f; // Master On/Off off: never written
    EXPECT_EQ (KVLPresetLink::formatPresetURL (v), kBase);

    v[2] = 1.2f;
    EXPECT_EQ (KVLPresetLink::formatPresetURL (v), kBase + "?wfs=1.2");
    v[6] = 40.0f;
    v[14] = -3.5f;
    v[19] = -12.0f;
    EXPECT_EQ (KVLPresetLink::formatPresetURL (v), kBase + "?wfs=1.2&a=40&ig=-3.5&ang=-12");
}

TEST_F (PresetLink, AllParametersRoundTripThroughTheClipboard)
{
    // A value away from the default for every parameter but Master On/Off (left at its
    // default, since links never carry it).
    for (int i = 1; i < static_cast<int> (kNumParameters); ++i)
    {
        const auto& r = kParamSpecs[static_cast<size_t> (i)];
        for (const float fraction : { 0.37f, 0.81f, 0.0f, 1.0f })
        {
            setPlain (i, r.minValue + fraction * (r.maxValue - r.minValue));
            if (plain (i) != r.defaultValue)
                break;
        }
        ASSERT_NE (plain (i), r.defaultValue) << "parameter " << i;
    }
    const auto before = values();

    RecordingClipboard clipboard;
    ASSERT_TRUE (KVLPresetLink::copyPresetURL (*processor, clipboard));
    const String link = clipboard.content;
    EXPECT_TRUE (link.startsWith (kBase + "?"));
    EXPECT_EQ (StringArray::fromTokens (link.fromFirstOccurrenceOf ("?", false, false), "&", "").size(), 28);

    for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        setPlain (i, kParamSpecs[static_cast<size_t> (i)].defaultValue);
    ASSERT_TRUE (KVLPresetLink::pastePresetURL (*processor, clipboard));

    const auto after = values();
    for (size_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ (after[i], before[i]) << "parameter " << i;
    EXPECT_EQ (KVLPresetLink::makePresetURL (*processor), link);
    expectHostToldOnlyValuesWithin01();
}

TEST_F (PresetLink, ReadsBothPairFormsEveryIdentifierAndTheLastRepeat)
{
    const struct { const char* query; int index; float expected; int index2; float expected2; } rows[] = {
        { "?wfs=2&wfs=3", 2, 3.0f, -1, 0.0f },
        { "?wfs:2/a:50", 2, 2.0f, 6, 50.0f },   // the older form
        { "?wfs=2/a:50", 2, 2.0f, 6, 50.0f },   // the first pass reads 2, the second a:50
        { "?ng=-12", 19, -12.0f, -1, 0.0f },    // a second identifier of Analog Noise Gain
        { "?ang=-12&xyz=4", 19, -12.0f, -1, 0.0f },
        { "?a=+25", 6, 25.0f, -1, 0.0f },
    };
    for (const auto& row : rows)
    {
        setPlain (9, 10.0f); // not named: back to its default
        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, kBase + row.query)) << row.query;
        EXPECT_EQ (plain (row.index), row.expected) << row.query;
        if (row.index2 >= 0)
        {
            EXPECT_EQ (plain (row.index2), row.expected2) << row.query;
        }
        EXPECT_EQ (plain (9), kParamSpecs[9].defaultValue) << row.query;
    }
}

TEST_F (PresetLink, MasterOffIsNotWrittenSoPastingTurnsItBackOn)
{
    setPlain (0, 0.0f);
    setPlain (2, 1.2f);
    const String link = KVLPresetLink::makePresetURL (*processor);
    EXPECT_EQ (link, kBase + "?wfs=1.2");
    ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, link));
    EXPECT_EQ (plain (0), kParamSpecs[0].defaultValue);
    EXPECT_EQ (plain (2), 1.2f);
}

TEST_F (PresetLink, APasteIsOneUndoStep)
{
    setPlain (2, 5.0f);
    setPlain (6, 80.0f);
    const auto before = values();
    ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, kBase + "?a=20&sp=90"));
    EXPECT_EQ (plain (6), 20.0f);
    EXPECT_EQ (plain (2), kParamSpecs[2].defaultValue);
    ASSERT_TRUE (processor->undoManager.canUndo());
    ASSERT_TRUE (processor->undoManager.undo());
    const auto undone = values();
    for (size_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ (undone[i], before[i]) << "parameter " << i;
    EXPECT_FALSE (processor->undoManager.canUndo());
}

// Values a link may carry that are no finite number: the pair is ignored (the parameter goes
// to its default like any parameter the link does not name), and a link naming nothing else
// is no link at all.
TEST_F (PresetLink, RefusesValuesThatAreNoFiniteNumber)
{
    for (const char* bad : { "nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e40", "abc", "", "1abc", "0x10",
                             " ", "--1", "1..2", "\"5\"" })
    {
        setPlain (2, 5.0f);
        setPlain (6, 80.0f);
        host.changes.clear();
        const String alone = kBase + "?wfs=" + bad;
        EXPECT_FALSE (KVLPresetLink::applyPresetURL (*processor, alone)) << bad;
        EXPECT_EQ (plain (2), 5.0f) << bad;
        EXPECT_EQ (plain (6), 80.0f) << bad;
        EXPECT_TRUE (host.changes.empty()) << bad;

        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, kBase + "?a=30&wfs=" + bad)) << bad;
        EXPECT_EQ (plain (2), kParamSpecs[2].defaultValue) << bad;
        EXPECT_EQ (plain (6), 30.0f) << bad;
        EXPECT_TRUE (std::isfinite (processor->parameters[2]->getValue())) << bad;
        expectHostToldOnlyValuesWithin01();
    }
}

TEST_F (PresetLink, LimitsValuesToTheParametersRange)
{
    const struct { const char* pair; int index; bool toMax; } rows[] = {
        { "a=1000", 6, true }, { "a=-5", 6, false }, { "ig=-1e30", 14, false }, { "og=99", 15, true },
        { "wfs=1e20", 2, true }, { "wfs=-3", 2, false }, { "tmp=100000", 4, true }, { "tmp=0", 4, false },
        { "rsp=1e-30", 22, false }, { "wdly=9999", 25, true }, { "n=-1", 3, false }, { "hq=7", 20, true },
        { "rsd=1e9", 26, true },
    };
    for (const auto& row : rows)
    {
        host.changes.clear();
        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, kBase + "?" + row.pair)) << row.pair;
        const auto& r = kParamSpecs[static_cast<size_t> (row.index)];
        EXPECT_EQ (plain (row.index), row.toMax ? r.maxValue : r.minValue) << row.pair;
        EXPECT_EQ (host.changes.size(), kNumParameters) << row.pair;
        expectHostToldOnlyValuesWithin01();
    }
}

// Only a link of this product acts: text that starts with the page address and "/", then a
// version, and is the base alone or names a known parameter.
TEST_F (PresetLink, TextThatIsNoLinkChangesNothing)
{
    const String page = String (kProductPageURL);
    const String rejected[] = {
        "",
        "hello",
        "see " + kBase + "?wfs=2 for my setting",
        "I use " + page + " daily",
        page,
        page + "/",
        page + "?wfs=2",
        page + "x/3.15.0?wfs=2",
        page + "/manual/3.15",
        String (kManualURL) + "?wfs=2",
        page + "/3.15.0?xyz=1",
        page + "/3.15.0?",
        page + "/3.15.0/extra",
        page + "/3.15.0 trailing words",
        "http://elsewhere.example.org/?" + kBase + "?wfs=2",
        kBase.toUpperCase() + "?wfs=2",
    };
    setPlain (2, 5.0f);
    setPlain (0, 0.0f);
    for (const auto& text : rejected)
    {
        host.changes.clear();
        EXPECT_FALSE (KVLPresetLink::isPresetURL (text)) << text;
        EXPECT_FALSE (KVLPresetLink::applyPresetURL (*processor, text)) << text;
        EXPECT_EQ (plain (2), 5.0f) << text;
        EXPECT_EQ (plain (0), 0.0f) << text;
        EXPECT_TRUE (host.changes.empty()) << text;
    }
    EXPECT_FALSE (processor->undoManager.canUndo());

    // The base alone (also with white space around it, as clipboards add) is the link of a
    // plug-in at its defaults; a link of another version is read too.
    for (const String& text : { kBase, "  " + kBase + "\n", page + "/3.14.2?wfs=2" })
    {
        setPlain (6, 80.0f);
        EXPECT_TRUE (KVLPresetLink::applyPresetURL (*processor, text)) << text;
        EXPECT_EQ (plain (6), kParamSpecs[6].defaultValue) << text;
    }
    EXPECT_EQ (plain (2), 2.0f);
}

TEST_F (PresetLink, CopyReportsWhetherTheClipboardTookTheLinkAndOpenGoesThroughTheOpener)
{
    setPlain (2, 1.2f);
    RecordingClipboard clipboard;
    clipboard.failing = true;
    EXPECT_FALSE (KVLPresetLink::copyPresetURL (*processor, clipboard));
    EXPECT_EQ (clipboard.copies, 1);
    clipboard.failing = false;
    EXPECT_TRUE (KVLPresetLink::copyPresetURL (*processor, clipboard));
    EXPECT_EQ (clipboard.content, kBase + "?wfs=1.2");

    clipboard.content = "not a link";
    EXPECT_FALSE (KVLPresetLink::pastePresetURL (*processor, clipboard));
    EXPECT_EQ (plain (2), 1.2f);

    OpenRecorder opener;
    EXPECT_TRUE (KVLPresetLink::openPresetURL (*processor, opener));
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0], kBase + "?wfs=1.2");
    opener.accept = false;
    EXPECT_FALSE (KVLPresetLink::openPresetURL (*processor, opener));
}
