// Preset links: writing, reading (both pair forms, every short identifier, any text around or
// instead of a link), applying as one undo step, and what is tamed: values that are not finite
// numbers refuse the whole text, values beyond the range are limited, disabled parameters keep
// their values.

#include "EditorLogicSupport.h"

#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "ui/editor/KVLPresetLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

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

    // Every parameter away from its default (Master On/Off off), within its range.
    void moveAllAwayFromDefaults()
    {
        setPlain (0, 0.0f);
        for (int i = 1; i < static_cast<int> (kNumParameters); ++i)
        {
            const auto& r = kParamSpecs[static_cast<size_t> (i)];
            for (const float fraction : { 0.37f, 0.81f, 0.0f, 1.0f })
            {
                setPlain (i, r.minValue + fraction * (r.maxValue - r.minValue));
                if (plain (i) != r.defaultValue)
                    break;
            }
        }
    }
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
    moveAllAwayFromDefaults();
    setPlain (0, kParamSpecs[0].defaultValue);
    for (int i = 1; i < static_cast<int> (kNumParameters); ++i)
        ASSERT_NE (plain (i), kParamSpecs[static_cast<size_t> (i)].defaultValue) << "parameter " << i;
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

// Any text is read: the query is what lies between the first "?" and a second one, read once
// as "&"/"=" pairs and once as "/"/":" pairs; unknown keys are ignored, a repeated key takes
// the later value, a value is read up to the first character that cannot continue a number
// (none reads as 0), and every parameter the text does not name goes to its default.
TEST_F (PresetLink, ReadsAnyTextAndSetsWhatItDoesNotNameToTheDefault)
{
    const String page = String (kProductPageURL);
    const struct
    {
        String text;
        std::vector<std::pair<int, float>> named; // plain values before the range limit
    } rows[] = {
        { kBase, {} }, // the link of a plug-in at its defaults
        { kBase + "?wfs=1.2", { { 2, 1.2f } } },
        { kBase + "?ang=-12", { { 19, -12.0f } } },
        { kBase + "?ng=-12", { { 19, -12.0f } } }, // a second identifier of Analog Noise Gain
        { kBase + "?wfs=2&wfs=3", { { 2, 3.0f } } },
        { kBase + "?wfs:2/a:50", { { 2, 2.0f }, { 6, 50.0f } } }, // the older form
        { kBase + "?wfs=2/a:50", { { 2, 2.0f }, { 6, 50.0f } } }, // the first pass reads 2, the second a:50
        { kBase + "?wfs=2/wfs:3", { { 2, 3.0f } } },              // the second pass comes later
        { kBase + "?xyz=1", {} },
        { kBase + "?ang=-12&xyz=4", { { 19, -12.0f } } },
        { kBase + "?WFS=2", {} }, // keys are case-sensitive
        { kBase + "?power=0", { { 0, 0.0f } } }, // never written, but read
        { kBase + "?", {} },
        { kBase + "?&&a=25&", { { 6, 25.0f } } }, // empty tokens
        { kBase + "?a=25=7", { { 6, 25.0f } } },  // further pieces ignored
        { kBase + "?wfs=2?a=50", { { 2, 2.0f } } }, // after a second "?" nothing is read
        // Values: read up to what cannot continue a number, none reads as 0.
        { kBase + "?a=+25", { { 6, 25.0f } } },
        { kBase + "?a= 25", { { 6, 25.0f } } },
        { kBase + "?wfs=2\n", { { 2, 2.0f } } },
        { kBase + "?a=1abc", { { 6, 1.0f } } },
        { kBase + "?a=1..2", { { 6, 1.0f } } },
        { kBase + "?a=2e1x", { { 6, 20.0f } } },
        { kBase + "?a=0x10", { { 6, 0.0f } } },
        { kBase + "?a=abc", { { 6, 0.0f } } },
        { kBase + "?a=--1", { { 6, 0.0f } } },
        { kBase + "?a=", { { 6, 0.0f } } },
        { kBase + "?a", { { 6, 0.0f } } },
        { kBase + "?a=\"5\"", { { 6, 0.0f } } },
        { kBase + "?a=30&wfs=abc", { { 6, 30.0f }, { 2, 0.0f } } },
        // Double quotes keep their text whole: "&" inside them splits nothing.
        { kBase + "?a=\"5&wfs=2\"", { { 6, 0.0f } } },
        // The address is not looked at.
        { "?wfs=2", { { 2, 2.0f } } },
        { "anything at all?wfs=2&a=50", { { 2, 2.0f }, { 6, 50.0f } } },
        { String (kManualURL) + "?wfs=2", { { 2, 2.0f } } },
        { kBase.toUpperCase() + "?wfs=2", { { 2, 2.0f } } },
        { page + "/3.14.2?wfs=2", { { 2, 2.0f } } },
        { "http://elsewhere.example.org/?" + kBase + "?wfs=2", {} }, // the query is the base
        // Without "?" every parameter goes to its default.
        { "", {} },
        { "hello", {} },
        { "  " + kBase + "\n", {} },
        { "see " + page + " for more", {} },
        { page + "-other/1.0", {} },
    };
    for (const auto& row : rows)
    {
        moveAllAwayFromDefaults();
        host.changes.clear();
        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, row.text)) << row.text;
        for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        {
            const auto& r = kParamSpecs[static_cast<size_t> (i)];
            float expected = r.defaultValue;
            for (const auto& [index, value] : row.named)
                if (index == i)
                    expected = std::clamp (value, std::min (r.minValue, r.maxValue), std::max (r.minValue, r.maxValue));
            EXPECT_EQ (plain (i), expected) << row.text << ": parameter " << i;
        }
        EXPECT_EQ (host.changes.size(), kNumParameters) << row.text;
        expectHostToldOnlyValuesWithin01();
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

// A paste, a text without a query included, is one undo step that brings back every value
// and the preset selection from before it.
TEST_F (PresetLink, APasteIsOneUndoStep)
{
    auto& controller = *processor->presetController;
    ASSERT_GE (controller.getPresets().size(), 2u);
    for (const String& text : { kBase + "?a=20&sp=90", String ("no link here") })
    {
        controller.selectPreset (1, false, true); // false when it is selected and unmodified already
        ASSERT_EQ (controller.getSelectedPreset(), std::optional<unsigned> (1u)) << text;
        setPlain (2, 5.0f);
        setPlain (6, 80.0f);
        setPlain (0, 0.0f);
        const auto before = values();
        const auto uuidBefore = controller.getLastPresetUuid();
        const auto modifiedBefore = controller.isModified();

        const auto step = processor->undoManager.getPosition();
        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, text)) << text;
        EXPECT_EQ (processor->undoManager.getPosition(), step + 1) << text;
        EXPECT_EQ (plain (6), text.contains ("a=20") ? 20.0f : kParamSpecs[6].defaultValue) << text;
        EXPECT_EQ (plain (2), kParamSpecs[2].defaultValue) << text;
        EXPECT_EQ (plain (0), kParamSpecs[0].defaultValue) << text;

        ASSERT_TRUE (processor->undoManager.undo()) << text;
        EXPECT_EQ (processor->undoManager.getPosition(), step) << text;
        const auto undone = values();
        for (size_t i = 0; i < kNumParameters; ++i)
            EXPECT_EQ (undone[i], before[i]) << text << ": parameter " << i;
        EXPECT_EQ (controller.getLastPresetUuid(), uuidBefore) << text;
        EXPECT_EQ (controller.isModified(), modifiedBefore) << text;
    }
}

// A known key whose value reads as no finite float (NaN, infinity, or beyond the float range)
// refuses the whole text, whatever else it names: nothing changes, no undo step, the host is
// told nothing. An unknown key's value is never read.
TEST_F (PresetLink, RefusesTheWholeTextWhenAValueIsNoFiniteNumber)
{
    const auto step = processor->undoManager.getPosition();
    for (const char* bad : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", " inf", "1e999", "-1e40", "1e39" })
    {
        for (const String& text : { kBase + "?wfs=" + bad, kBase + "?a=30&wfs=" + bad, kBase + "?wfs=" + bad + "&a=30",
                                    kBase + "?a:30/ng:" + bad, kBase + "?wfs=2&wfs=" + bad, String ("?sp=") + bad })
        {
            setPlain (2, 5.0f);
            setPlain (6, 80.0f);
            setPlain (0, 0.0f);
            host.changes.clear();
            EXPECT_FALSE (KVLPresetLink::readPresetURL (text).has_value()) << text;
            EXPECT_FALSE (KVLPresetLink::applyPresetURL (*processor, text)) << text;
            EXPECT_EQ (plain (2), 5.0f) << text;
            EXPECT_EQ (plain (6), 80.0f) << text;
            EXPECT_EQ (plain (0), 0.0f) << text;
            EXPECT_TRUE (host.changes.empty()) << text;
        }
        EXPECT_EQ (processor->undoManager.getPosition(), step) << bad;
    }
    for (const char* bad : { "nan", "inf", "1e999" })
    {
        const String unknown = kBase + "?xyz=" + bad + "&a=30";
        ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, unknown)) << unknown;
        EXPECT_EQ (plain (6), 30.0f) << unknown;
    }
}

// A parameter the host configuration disabled keeps its value, named or not.
TEST_F (PresetLink, DisabledParametersKeepTheirValues)
{
    setPlain (16, 50.0f);
    setPlain (6, 80.0f);
    const float held16 = plain (16), held6 = plain (6);
    ASSERT_NE (held16, kParamSpecs[16].defaultValue);
    p (16).enabled = false;
    p (6).enabled = false;
    ASSERT_TRUE (KVLPresetLink::applyPresetURL (*processor, kBase + "?a=20&wfs=3"));
    EXPECT_EQ (plain (16), held16);
    EXPECT_EQ (plain (6), held6);
    EXPECT_EQ (plain (2), 3.0f);
    // The host is told what the parameters hold.
    for (const auto& [index, value] : host.changes)
        if (index == 6 || index == 16)
        {
            EXPECT_EQ (value, p (index).getValue()) << "parameter " << index;
        }
    p (16).enabled = true;
    p (6).enabled = true;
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

    clipboard.content = kBase + "?wfs=nan";
    EXPECT_FALSE (KVLPresetLink::pastePresetURL (*processor, clipboard));
    EXPECT_EQ (plain (2), 1.2f);
    clipboard.content = kBase + "?wfs=2.5";
    EXPECT_TRUE (KVLPresetLink::pastePresetURL (*processor, clipboard));
    EXPECT_EQ (plain (2), 2.5f);
    setPlain (2, 1.2f);

    OpenRecorder opener;
    EXPECT_TRUE (KVLPresetLink::openPresetURL (*processor, opener));
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0], kBase + "?wfs=1.2");
    opener.accept = false;
    EXPECT_FALSE (KVLPresetLink::openPresetURL (*processor, opener));
}

// A link is well under 1 KB. A longer text is refused whole, without being read: megabytes of
// clipboard text held the message thread for seconds.
TEST_F (PresetLink, RefusesATextLongerThanTheLimitAtOnce)
{
    const String link = kBase + "?wfs=2.5";
    // Padding that reads as nothing: the same link, as long as the limit allows, and one byte more.
    const auto padded = [&link] (size_t bytes) {
        return link + String::repeatedString ("&", static_cast<int> (bytes - link.getNumBytesAsUTF8()));
    };
    ASSERT_TRUE (KVLPresetLink::readPresetURL (padded (KVLPresetLink::kMaxLinkBytes)).has_value());
    EXPECT_EQ ((*KVLPresetLink::readPresetURL (padded (KVLPresetLink::kMaxLinkBytes)))[2], 2.5f);
    EXPECT_FALSE (KVLPresetLink::readPresetURL (padded (KVLPresetLink::kMaxLinkBytes + 1)).has_value());
    // Bytes, not characters: 2,000 two-byte characters after the link pass the limit.
    EXPECT_FALSE (
        KVLPresetLink::readPresetURL (link + "&x=" + String::repeatedString (String::fromUTF8 ("\xc3\xa9"), 2100))
            .has_value());

    setPlain (2, 1.2f);
    const auto step = processor->undoManager.getPosition();
    const String huge = padded (10u << 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (KVLPresetLink::applyPresetURL (*processor, huge));
    const auto took = std::chrono::steady_clock::now() - start;
    // Refused unread: microseconds; read, it took a second or more.
    EXPECT_LT (took, std::chrono::milliseconds (500));
    EXPECT_EQ (plain (2), 1.2f);
    EXPECT_EQ (processor->undoManager.getPosition(), step);
}
