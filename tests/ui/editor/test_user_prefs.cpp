// The eleven user preferences against the per-user store: defaults and repairs written back,
// the maker-wide fallback of the advanced-pane preference, labels; and the window-size steps
// the zoom items use.

#include "EditorTestSupport.h"

#include "ui/editor/KVLUserPrefs.h"
#include "ui/editor/KVLWindowSize.h"

using namespace editortest;
using juce::KVLUserPrefs;
using nlohmann::json;

namespace
{
// Checks how the preferences load, repair and save themselves, and how window sizes are stepped
// and bounded. A preference test seeds the maker-wide and product scopes, in that argument order,
// then constructs a KVLUserPrefs, whose constructor does the loading and the repairs. It then
// compares the getters with what the files hold. Because state passes from one KVLUserPrefs to the
// next through those files, seeding has to come before construction. The window-size tests call
// free functions and need no stored preferences.
struct UserPrefs : ::testing::Test
{
    lumeris::test::TempHome home;
};
} // namespace

TEST_F (UserPrefs, AFreshSystemGetsEveryDefaultWrittenInItsScope)
{
    // With both scopes empty and no setter called below, whatever the files hold afterwards was
    // written by the constructor.
    storePreferences (json::object(), json::object());
    KVLUserPrefs prefs;
    EXPECT_EQ (prefs.alwaysOpenAdvPane.get(), 0);
    EXPECT_EQ (prefs.darkMode.get(), KVLUserPrefs::DarkAuto);
    EXPECT_EQ (prefs.metering.get(), 1);
    EXPECT_EQ (prefs.doubleClickKeyEntry.get(), 0);
    EXPECT_EQ (prefs.scrolling.get(), 1);
    EXPECT_EQ (prefs.tooltips.get(), 1);
    EXPECT_EQ (prefs.uiScale.get(), 100);
    EXPECT_EQ (prefs.language.get(), KVLLanguage::NoLanguage);
    EXPECT_EQ (prefs.hoverMarkers.get(), 1);
    EXPECT_EQ (prefs.granularity.get(), 0);
    EXPECT_EQ (prefs.gpuAcceleration.get(), 1);
    EXPECT_EQ (prefs.prefMap.size(), 11u);

    const auto maker = readPreferences (makerId());
    const auto product = readPreferences (productId());
    // Whole objects are compared, so a key written into the wrong scope fails as surely as a
    // missing one. Nine keys here and two in the product scope make up the eleven. Language is
    // stored by name, the others as numbers.
    EXPECT_EQ (maker, (json { { "DarkMode", 2 }, { "Metering", 1 }, { "DoubleClickKeyEntry", 0 }, { "Scrolling", 1 },
                              { "Tooltips", 1 }, { "Language", "None" }, { "HoverMarkers", 1 }, { "Granularity", 0 },
                              { "GPUAcceleration", 1 } }));
    EXPECT_EQ (product, (json { { "AlwaysOpenAdvPane", 0 }, { "UIScale", 100 } }));
}

TEST_F (UserPrefs, InvalidStoredValuesBecomeTheDefaultAndAreWrittenBack)
{
    struct Case
    {
        json stored;
        const char* key;
        json repaired;
    };
    const Case cases[] = {
        { 7, "DarkMode", 2 },
        { -1, "DarkMode", 2 },
        { "1", "Metering", 1 },           // text where a number belongs
        { 2, "Granularity", 0 },
        { "english", "Language", "None" }, // names match byte for byte
        { "ko", "Language", "None" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.key) + " = " + c.stored.dump());
        storePreferences (json { { c.key, c.stored } }, json::object());
        // Constructing the object is the whole action: the check below reads the file, not a
        // getter, so it proves the repair reached the store.
        KVLUserPrefs prefs;
        EXPECT_EQ (readPreferences (makerId())[c.key], c.repaired);
    }
    // The counterpart to the table: valid entries have to survive a load unchanged, in both
    // scopes.
    storePreferences (json { { "Language", "ChineseTraditional" } }, json { { "UIScale", 95 } });
    KVLUserPrefs prefs;
    EXPECT_EQ (prefs.language.get(), KVLLanguage::ChineseTraditional);
    EXPECT_EQ (prefs.uiScale.get(), 95); // any integer is taken
    EXPECT_EQ (readPreferences (productId())["UIScale"], 95);
}

TEST_F (UserPrefs, TheAdvancedPaneFallsBackToTheMakerWideValueWithoutCopyingIt)
{
    storePreferences (json { { "AlwaysOpenAdvPane", 1 } }, json::object());
    {
        KVLUserPrefs prefs;
        EXPECT_EQ (prefs.alwaysOpenAdvPane.get(), 1);
        // A value found by fallback stays where it was. Copying it on load would pin this product
        // to it, and later maker-wide changes would no longer show.
        EXPECT_FALSE (readPreferences (productId()).contains ("AlwaysOpenAdvPane"));
        EXPECT_EQ (readPreferences (makerId())["AlwaysOpenAdvPane"], 1);
        prefs.alwaysOpenAdvPane.setValue (KVLUserPrefs::ClosedInNewInstances);
    }
    // The first object is gone by now, so this one can know the setting only from the store. The
    // stored entry is 0, so its presence has to decide, not whether it is nonzero.
    KVLUserPrefs again;
    EXPECT_EQ (again.alwaysOpenAdvPane.get(), 0); // the product entry wins once set
    EXPECT_EQ (readPreferences (productId())["AlwaysOpenAdvPane"], 0);

    // An out-of-range maker-wide value: the default serves and goes into the product scope.
    storePreferences (json { { "AlwaysOpenAdvPane", 9 } }, json::object());
    KVLUserPrefs third;
    EXPECT_EQ (third.alwaysOpenAdvPane.get(), 0);
    EXPECT_EQ (readPreferences (productId())["AlwaysOpenAdvPane"], 0);
    // Unlike the repairs in the test above, the bad maker-wide 9 stays in place; only the product
    // scope receives the default.
    EXPECT_EQ (readPreferences (makerId())["AlwaysOpenAdvPane"], 9);
}

TEST_F (UserPrefs, SettersStoreUnvalidatedValuesThatTheNextLoadRepairs)
{
    storePreferences (json::object(), json::object());
    {
        KVLUserPrefs prefs;
        // The cast forces in a number that a load would reject. The setter writes it through at
        // once, as the file check below sees 5 while this object is still alive.
        prefs.metering.setValue (static_cast<KVLUserPrefs::Metering> (5));
        EXPECT_EQ (static_cast<const KVLUserPrefs::PrefBase&> (prefs.metering).getValueLabel(), "Enabled");
        EXPECT_EQ (readPreferences (makerId())["Metering"], 5);
        prefs.language.setValue (KVLLanguage::Japanese);
        EXPECT_EQ (readPreferences (makerId())["Language"], "Japanese");
    }
    // A fresh load resets Metering from 5 to 1 but keeps the valid Japanese, so one bad entry does
    // not reset its neighbours.
    KVLUserPrefs again;
    EXPECT_EQ (again.metering.get(), 1);
    EXPECT_EQ (readPreferences (makerId())["Metering"], 1);
    EXPECT_EQ (again.language.get(), KVLLanguage::Japanese);
}

TEST (UserPrefLabels, TitlesAndValueLabels)
{
    // This test has no fixture, so it makes its own home, declared before the preferences so that
    // it is there when they load and outlives them.
    lumeris::test::TempHome home;
    KVLUserPrefs prefs;
    // Values are passed to the label call directly, so nothing has to be stored first.
    // Out-of-range numbers differ by preference: Dark Mode 5 reads "On", while Language 13 gives
    // an empty label. Custom scales show one decimal, and the halves do not all round the same
    // way: 95 goes up to 1.0, 105 down to 1.0 and 125 up to 1.3.
    const struct
    {
        KVLUserPrefs::Prefs id;
        int value;
        const char* title;
        const char* label;
    } rows[] = {
        { KVLUserPrefs::AlwaysOpenAdvPaneId, 1, "Advanced Pane", "Open in New Instances" },
        { KVLUserPrefs::DarkModeId, 2, "Dark Mode", "Auto" },
        { KVLUserPrefs::DarkModeId, 5, "Dark Mode", "On" },
        { KVLUserPrefs::DoubleClickKeyEntryId, 1, "Keyboard Focus", "Double-Click" },
        { KVLUserPrefs::GPUAccelerationId, 0, "GPU Acceleration", "Reduced" },
        { KVLUserPrefs::GPUAccelerationId, 1, "GPU Acceleration", "Enabled" },
        { KVLUserPrefs::GranularityId, 1, "Control Granularity", "Coarse" },
        { KVLUserPrefs::LanguageId, 8, "Language", "ChineseSimplified" },
        { KVLUserPrefs::LanguageId, 13, "Language", "" },
        { KVLUserPrefs::UIScaleId, 80, "Window Size", "Small (0.8x)" },
        { KVLUserPrefs::UIScaleId, 140, "Window Size", "Extra Large (1.4x)" },
        { KVLUserPrefs::UIScaleId, 200, "Window Size", "XXL (2.0x)" },
        { KVLUserPrefs::UIScaleId, 90, "Window Size", "Custom (0.9x)" },
        { KVLUserPrefs::UIScaleId, 95, "Window Size", "Custom (1.0x)" },
        { KVLUserPrefs::UIScaleId, 105, "Window Size", "Custom (1.0x)" },
        { KVLUserPrefs::UIScaleId, 125, "Window Size", "Custom (1.3x)" },
    };
    for (const auto& r : rows)
    {
        const auto* pref = prefs.prefMap.at (r.id);
        EXPECT_EQ (pref->getTitle(), r.title);
        EXPECT_EQ (pref->getValueLabel (r.value), r.label) << r.title << " " << r.value;
    }
    // The map has no entry for 11, and at() throws where operator[] would insert one.
    EXPECT_THROW (prefs.prefMap.at (static_cast<KVLUserPrefs::Prefs> (11)), std::out_of_range);
}

TEST (WindowSizeSteps, StepsGoToTheNeighbouringChoiceWithoutSkipping)
{
    // A choice counts only if its scale times base, the width at 100 %, lies between low and high.
    // From 110 with base 546, the steps are 100 (546 wide) and 120 (655.2 wide), both within 100
    // to 2000. Where there is no further step, the flag is false and the value is the current
    // size.
    const struct
    {
        int current;
        unsigned low, high, base;
        bool hasLarger, hasSmaller;
        float smaller, larger;
    } cases[] = {
        // Between two choices: the nearest one's neighbours would skip 100 and 120.
        { 110, 100, 2000, 546, true, true, 100.0f, 120.0f },
        { 100, 100, 2000, 546, true, true, 80.0f, 120.0f },
        { 200, 100, 2000, 876, false, true, 140.0f, 200.0f },
        { 80, 100, 2000, 876, true, false, 80.0f, 100.0f },
        // 0.8 x 546 = 436.8 is below the host format's 453.
        { 100, 453, 1511, 546, true, false, 100.0f, 120.0f },
        // 2 x 876 = 1752 is above 1511: 140 is the largest.
        { 140, 453, 1511, 876, false, true, 120.0f, 140.0f },
        { 130, 453, 1511, 876, true, true, 120.0f, 140.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        const auto s = juce::windowSizeSteps (c.current, c.low, c.high, c.base);
        EXPECT_EQ (s.hasLarger, c.hasLarger);
        EXPECT_EQ (s.hasSmaller, c.hasSmaller);
        EXPECT_EQ (s.smaller, c.smaller);
        EXPECT_EQ (s.larger, c.larger);
    }
    // Even 2 x 546 = 1092 is below 3000, so no choice fits; both flags are false and both values
    // stay at the current 100.
    const auto none = juce::windowSizeSteps (100, 3000, 4000, 546);
    EXPECT_FALSE (none.hasLarger);
    EXPECT_FALSE (none.hasSmaller);
    EXPECT_EQ (none.smaller, 100.0f);
    EXPECT_EQ (none.larger, 100.0f);
}

TEST (WindowSizeSteps, GeometryAndScaleBounds)
{
    const auto closed = juce::windowGeometryFor (2.0f, 546, 100, 2000);
    // 2 x 546 = 1092. The height is 796 for both bases, so opening the wider layout changes only
    // the width.
    EXPECT_EQ (closed.width, 1092);
    EXPECT_EQ (closed.height, 796);
    const auto open = juce::windowGeometryFor (2.0f, 876, 100, 2000);
    EXPECT_EQ (open.width, 1752);
    EXPECT_EQ (open.height, 796);
    // The width itself is bounded: 0.01 x 546 is about 5 and becomes 100. Raising the scale to 0.8
    // instead would have given about 437.
    EXPECT_EQ (juce::windowGeometryFor (0.01f, 546, 100, 2000).width, 100);
    EXPECT_EQ (juce::windowGeometryFor (-3.0f, 546, 453, 1511).width, 453);
    EXPECT_EQ (juce::windowGeometryFor (9.0f, 876, 100, 2000).width, 2000);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. Both
    // extremes must land on the bounds 80 and 200, while 110 passes through without snapping to a
    // menu choice.
    EXPECT_EQ (juce::clampedWindowScalePercent (-2147483647 - 1), 80);
    EXPECT_EQ (juce::clampedWindowScalePercent (2147483647), 200);
    EXPECT_EQ (juce::clampedWindowScalePercent (110), 110);
    // The argument is a percentage, not a multiplier: 120 gives "1.2".
    EXPECT_EQ (juce::windowMultiplierText (120.0f), "1.2");
}
