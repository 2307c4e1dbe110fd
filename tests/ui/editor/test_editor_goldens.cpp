// Screenshots of the whole editor as the render callback draws it (read back from its own
// frame): both panes, both themes, 100 % and 200 %, with the preset browser open, and with a
// preset form's modal viewer.
// The processor is not prepared, so the sketch runs on its default configuration without
// meters; a little animation remains, which the comparison tolerates.
// EDITOR_UPDATE_GOLDENS=1 rewrites the references; look at every changed image.

#include "EditorTestSupport.h"

#include "ui/toolkit/KVDrawingJSON.h"

#include <cairo.h>

#include "support/SourceTree.h"

using namespace editortest;
using nlohmann::json;

namespace
{
void checkGolden (const KVLAudioProcessorEditor::FrameCapture& frame, const std::string& name)
{
    const std::string path = lumeris::test::sourcePath (TOOLKIT_GOLDEN_DIR) + "/" + name + ".png";
    toolkittest::Pixels pixels;
    pixels.width = frame.width;
    pixels.height = frame.height;
    pixels.rgba = frame.rgba;
    const char* update = std::getenv ("EDITOR_UPDATE_GOLDENS");
    if (update != nullptr && std::string (update) == "1")
    {
        juce::File (lumeris::test::sourcePath (TOOLKIT_GOLDEN_DIR)).createDirectory();
        ASSERT_TRUE (pixels.writePNG (path));
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png (path.c_str());
    ASSERT_EQ (cairo_surface_status (expected), CAIRO_STATUS_SUCCESS) << "missing " << path;
    ASSERT_EQ (cairo_image_surface_get_width (expected), frame.width);
    ASSERT_EQ (cairo_image_surface_get_height (expected), frame.height);
    const unsigned char* e = cairo_image_surface_get_data (expected);
    const int stride = cairo_image_surface_get_stride (expected);
    int bad = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const uint8_t* a = pixels.at (x, y);
            const unsigned char* b = e + y * stride + x * 4; // B, G, R, A
            const int d = std::max ({ std::abs (a[0] - b[2]), std::abs (a[1] - b[1]), std::abs (a[2] - b[0]) });
            bad += d > 12 ? 1 : 0;
        }
    cairo_surface_destroy (expected);
    const int allowed = frame.width * frame.height / 100; // the sketch's own motion
    if (bad > allowed)
    {
        const std::string out = ::testing::TempDir() + name + ".actual.png";
        pixels.writePNG (out);
        ADD_FAILURE() << name << ": " << bad << " pixels differ; actual written to " << out;
    }
}

// The artwork's other languages come from our own translation document in the source tree,
// not from an installed copy; set before anything parses the drawing document.
struct SourceTreeTranslations
{
    SourceTreeTranslations() { juce::KVDrawingJSON::setTranslationPathForTests (lumeris::test::sourcePath ("resources/artwork/7416_i18n.gz")); }
    ~SourceTreeTranslations() { juce::KVDrawingJSON::setTranslationPathForTests (""); }
};

struct EditorGoldens : ::testing::Test
{
    SourceTreeTranslations translations;
    AppearanceScope appearance;
    EditorRig rig { false };

    KVLAudioProcessorEditor::FrameCapture shoot (KVLAudioProcessorEditor& e)
    {
        EXPECT_TRUE (rig.waitForFrames (12));
        e.requestFrameCapture();
        KVLAudioProcessorEditor::FrameCapture frame;
        EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e.takeFrameCapture (frame); }, 10000));
        return frame;
    }
};
} // namespace

TEST_F (EditorGoldens, BasicPaneInBothThemes)
{
    for (const auto& [dark, name] : { std::pair { 0, "basic_light_100" }, std::pair { 1, "basic_dark_100" } })
    {
        rig.close();
        storePreferences (json { { "DarkMode", dark } }, json::object());
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        const auto frame = shoot (*e);
        ASSERT_EQ (frame.width, 546);
        checkGolden (frame, name);
    }
}

TEST_F (EditorGoldens, BasicPaneInFrench)
{
    storePreferences (json { { "DarkMode", 0 }, { "Language", "French" } }, json::object());
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    checkGolden (shoot (*e), "basic_light_100_fr");
}

TEST_F (EditorGoldens, AdvancedPaneAndDoubleSize)
{
    storePreferences (json { { "DarkMode", 1 } }, json { { "AlwaysOpenAdvPane", 1 } });
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    const auto open = shoot (*e);
    ASSERT_EQ (open.width, 876);
    checkGolden (open, "advanced_dark_100");

    e->handleTaskButton (KVTaskButtonId::advancedControls, 0);
    e->handleToolbarCommandClick (KVTaskButtonId::zoomIn);
    const auto large = shoot (*e);
    ASSERT_EQ (large.width, 1092);
    ASSERT_EQ (large.height, 796);
    checkGolden (large, "basic_dark_200");
}

TEST_F (EditorGoldens, APresetFormOverTheWindow)
{
    storePreferences (json { { "DarkMode", 0 } }, json::object());
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    e->setModalState (2, true, juce::KVLModalViewer::makeModalSettings (0));
    checkGolden (shoot (*e), "modal_light_100");
}

TEST_F (EditorGoldens, ThePresetBrowserOpenOverBothPanesInBothThemes)
{
    struct Case { int dark; bool advanced; bool doubleSize; const char* name; int width; };
    for (const auto& c : { Case { 0, false, false, "browser_basic_light_100", 546 },
                           Case { 1, false, false, "browser_basic_dark_100", 546 },
                           Case { 0, true, false, "browser_advanced_light_100", 876 },
                           Case { 1, true, false, "browser_advanced_dark_100", 876 },
                           Case { 1, true, true, "browser_advanced_dark_200", 1752 } })
    {
        SCOPED_TRACE (c.name);
        rig.close();
        storePreferences (json { { "DarkMode", c.dark } }, json::object());
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        // The previous case's editor stored its pane state, which a new editor follows.
        e->setAdvancedPaneOpen (c.advanced, false);
        if (c.doubleSize)
            e->handleToolbarCommandClick (KVTaskButtonId::zoomIn);
        e->mainToolbar->item (KVTaskButtonId::presets).setState (1, false);
        e->handleToolbarItem (KVTaskButtonId::presets, 1);
        ASSERT_EQ (e->getModalState(), 1);
        const auto frame = shoot (*e);
        ASSERT_EQ (frame.width, c.width);
        checkGolden (frame, c.name);
    }
}

// The task column's "Get Current Settings" icon is a small icon in the theme's ink, like the
// column's other icons: dark on the light panel, light on the dark one (not a white arrow
// filling its whole 62 px button).
TEST_F (EditorGoldens, TaskColumnIconIsSmallAndInTheThemeInk)
{
    for (const int dark : { 0, 1 })
    {
        rig.close();
        storePreferences (json { { "DarkMode", dark } }, json::object());
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        const auto frame = shoot (*e);
        toolkittest::Pixels pixels;
        pixels.width = frame.width;
        pixels.height = frame.height;
        pixels.rgba = frame.rgba;
        const auto grey = [] (const uint8_t* p) { return (int (p[0]) + int (p[1]) + int (p[2])) / 3; };
        const auto& r = kToolbarItems.at (KVTaskButtonId::getCurrentSettings).bounds;
        const int panel = grey (pixels.at (int (r.getX()) + 3, 2));
        int left = 10000, top = 10000, right = -1, bottom = -1;
        long inkSum = 0, inkCount = 0;
        for (int y = int (r.getY()); y < int (r.getBottom()); ++y)
            for (int x = int (r.getX()) + 2; x < int (r.getRight()) - 2; ++x) // clear of the column's rules
            {
                const int g = grey (pixels.at (x, y));
                if (std::abs (g - panel) < 60)
                    continue;
                left = std::min (left, x), right = std::max (right, x);
                top = std::min (top, y), bottom = std::max (bottom, y);
                inkSum += g, ++inkCount;
            }
        ASSERT_GT (inkCount, 20) << "no icon, theme " << dark;
        EXPECT_LE (right - left + 1, 28) << "theme " << dark;
        EXPECT_LE (bottom - top + 1, 28) << "theme " << dark;
        const int ink = int (inkSum / inkCount);
        if (dark == 1)
            EXPECT_GT (ink, panel) << "a light icon on the dark panel";
        else
            EXPECT_LT (ink, panel) << "a dark icon on the light panel";
    }
}

// Every parameter at its maximum (light theme; the advanced pane, and the basic pane at 200 %)
// and at its minimum (dark theme, both panes): value tags at the ends of their travel stay
// clear of the labels and inside their cards, and the labels clear of the card edges.
TEST_F (EditorGoldens, ControlsAtBothEndsOfTheirRanges)
{
    struct Case { float value; int dark; bool advanced; bool doubleSize; const char* name; int width; };
    for (const auto& c : { Case { 1.0f, 0, true, false, "advanced_light_100_max", 876 },
                           Case { 1.0f, 0, false, true, "basic_light_200_max", 1092 },
                           Case { 0.0f, 1, true, false, "advanced_dark_100_min", 876 } })
    {
        SCOPED_TRACE (c.name);
        rig.close();
        for (auto* p : rig.processor->getParameters())
            p->setValueNotifyingHost (c.value);
        storePreferences (json { { "DarkMode", c.dark } }, json { { "AlwaysOpenAdvPane", c.advanced ? 1 : 0 } });
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        e->setAdvancedPaneOpen (c.advanced, false);
        if (c.doubleSize)
            e->handleToolbarCommandClick (KVTaskButtonId::zoomIn);
        const auto frame = shoot (*e);
        ASSERT_EQ (frame.width, c.width);
        checkGolden (frame, c.name);
    }
}

// A window wider than the editor (a window manager that fills the screen with every window):
// the editor follows its height, and what lies beside it is the window's plain background,
// not the closed advanced pane's empty cards; the pane, once open, is drawn whole.
TEST_F (EditorGoldens, AWindowWiderThanTheEditorShowsNoClosedPaneBesideIt)
{
    storePreferences (json { { "DarkMode", 0 } }, json::object());
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    const auto columnIsClear = [] (const KVLAudioProcessorEditor::FrameCapture& f, int x) {
        const int clear = 51; // the window's clear grey, 0.2
        int off = 0;
        for (int y = 0; y < f.height; y += 4)
        {
            const uint8_t* p = f.rgba.data() + (size_t (y) * size_t (f.width) + size_t (x)) * 4;
            off += std::abs (p[0] - clear) > 3 || std::abs (p[1] - clear) > 3 || std::abs (p[2] - clear) > 3 ? 1 : 0;
        }
        return off == 0;
    };
    struct Imposing : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool resized) override
        {
            if (resized && (c.getWidth() != 1200 || c.getHeight() != 500))
                c.setSize (1200, 500);
        }
    } imposing;
    e->addComponentListener (&imposing);
    e->setSize (1200, 500);
    ASSERT_EQ (e->getWidth(), 1200);
    EXPECT_FLOAT_EQ (e->windowScale.load(), 500.0f / 398.0f);
    const auto closed = shoot (*e);
    ASSERT_EQ (closed.width, 1200);
    const int contentRight = static_cast<int> (std::ceil (546.0f * 500.0f / 398.0f));
    for (int x : { contentRight + 2, contentRight + 200, 1199 })
        EXPECT_TRUE (columnIsClear (closed, x)) << "pane artwork in column " << x << " beside the closed editor";
    EXPECT_FALSE (columnIsClear (closed, contentRight - 40)) << "the sidebar is missing";

    // Without the imposing window the pane opens at the asked size, its cards drawn.
    e->removeComponentListener (&imposing);
    e->setAdvancedPaneOpen (true, false);
    const auto open = shoot (*e);
    ASSERT_EQ (open.width, 876);
    for (int x : { 600, 700, 860 })
        EXPECT_FALSE (columnIsClear (open, x)) << "the open pane's artwork is missing in column " << x;
}
