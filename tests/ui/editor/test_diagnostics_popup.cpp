// The diagnostics popup: the menu and its one item, the content's size and paragraphs, the
// statistics switched on, clicking (confirmation only when the copy succeeded), the copied
// report, and the drawn item in both themes and after a copy (golden images).

#include "EditorLogicSupport.h"
#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/editor/KVLDiagnosticPopup.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

using namespace juce;
namespace diag = juce::KVLDiagnostic;

namespace
{
// Builds a popup from fixed report data and checks its menu, size, text, clicks and drawn image.
// The helpers feed one another: this table and the usage objects go into the menu or straight into
// a PopupContent, contentOf digs the content back out of a menu, and draw renders it for the
// golden comparison. Load values are shared with the popup through shared pointers, so a test can
// change them after the popup exists.
diag::Table fixedTable()
{
    return { { "architecture", "x86_64" }, { "version", "3.15.0" }, { "format", "VST3" }, { "sampleRate", "48" },
             { "bufferSize", "512" }, { "channels", "Stereo -> Stereo" }, { "latency", "1024" }, { "scale", "1.00" },
             { "numFactoryPresets", "17" }, { "numUserPresets", "0" }, { "prefsTest", "Passed" } };
}

// Only the load is set here; the other members keep their defaults.
std::shared_ptr<KVLAudioProcessor::CPUUsage> usage (float load)
{
    auto u = std::make_shared<KVLAudioProcessor::CPUUsage>();
    u->load = load;
    return u;
}

// Walks the items and stops at the first one with a custom component of the expected type; null
// means none was found. The result is a plain pointer into the menu's item, so callers keep the
// menu alive while using it.
diag::PopupContent* contentOf (const PopupMenu& menu)
{
    for (PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* item = dynamic_cast<KVLPopupMenu::CustomComponent*> (it.getItem().customComponent.get()))
            return dynamic_cast<diag::PopupContent*> (item->getContent());
    return nullptr;
}

// Draws into a memory surface of exactly the content's size. The menu background is filled in
// first because no menu window is there to paint it.
sk_sp<SkSurface> draw (diag::PopupContent& content)
{
    auto surface = SkSurface::MakeRasterN32Premul (content.getWidth(), content.getHeight());
    surface->getCanvas()->clear (content.findColour (PopupMenu::backgroundColourId).getARGB());
    content.paintSkia (surface->getCanvas());
    return surface;
}

struct DiagnosticsPopup : ::testing::Test
{
    // Held for the whole test so the shared look and feel outlives the components that take
    // colours from it.
    std::shared_ptr<KVLLookAndFeelWrapper> lookAndFeel = KVLLookAndFeelWrapper::getShared();
};
} // namespace

TEST_F (DiagnosticsPopup, MenuHoldsOneItemSizedByItsTextAndSwitchesTheStatisticsOn)
{
    // Starts from real-looking loads and disabled statistics, so the checks below can only pass if
    // building the menu changes both.
    auto audio = usage (5.0f), render = usage (7.0f);
    audio->enabled = false;
    render->enabled = false;
    const auto menu = diag::getPopupMenu (fixedTable(), audio, render, [] { return true; });
    EXPECT_TRUE (audio->enabled);
    EXPECT_TRUE (render->enabled);
    EXPECT_EQ (audio->load.load(), -1.0f);
    EXPECT_EQ (render->load.load(), -1.0f);

    ASSERT_EQ (menu.getNumItems(), 1);
    PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 351);
    EXPECT_EQ (it.getItem().subMenu, nullptr);
    auto* item = dynamic_cast<KVLPopupMenu::CustomComponent*> (it.getItem().customComponent.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getDismissDelay(), 850);
    auto* content = contentOf (menu);
    ASSERT_NE (content, nullptr);
    int w = 0, h = 0;
    item->getIdealSize (w, h);
    EXPECT_EQ (w, content->getWidth());
    EXPECT_EQ (h, content->getHeight());

    // Before any measurement both loads read "Loading..."; the size follows that text.
    const String text = diag::plainText (content->getItems());
    EXPECT_TRUE (text.contains ("DSP Usage: Loading...\nGPU Usage: Loading...\n")) << text;
    // 1024 samples at 48 kHz last 1024 / 48 = 21.3 ms, shown as 21.
    EXPECT_TRUE (text.contains ("Latency: 1024 (21 ms)\n")) << text;

    // Two paragraphs: the report lines (laid out at 1000 px) and the centred hint.
    const auto paragraphs = diag::appendTextLines (content->getItems(), 0);
    ASSERT_EQ (paragraphs.size(), 2u);
    float longest = 0.0f, total = 0.0f;
    for (const auto& p : paragraphs)
    {
        // The layout has to come first, since the longest line and the height are read from it.
        p->layout (1000.0f);
        longest = std::max (longest, p->getLongestLine());
        // The 8 px gap goes between paragraphs only: the total is still zero at the first one, so
        // none is added there.
        total += (total != 0.0f ? 8.0f : 0.0f) + p->getHeight();
    }
    EXPECT_EQ (content->getContentWidth(), longest + 20.0f);
    EXPECT_EQ (content->getContentHeight(), total);
    // The fraction is cut off before the 4 px are added: a longest line of 200.6 gives 220.6, then
    // 220, then a width of 224.
    EXPECT_EQ (content->getWidth(), static_cast<int> (longest + 20.0f) + 4);
    EXPECT_EQ (content->getHeight(), static_cast<int> (total) + 4);

    // Measured loads replace "Loading..." without resizing the item.
    const int before = content->getWidth();
    // Both loads are stored before the build identifier is set, and the text is read after it.
    // 3.26 appears with one decimal as 3.3, while 37.9 appears as 37, cut rather than rounded.
    audio->load = 3.26f;
    render->load = 37.9f;
    content->setBuildIdentifier (diag::buildIdentifier());
    EXPECT_TRUE (diag::plainText (content->getItems()).contains ("DSP Usage: 3.3%\nGPU Usage: 37%\n"));
    EXPECT_EQ (content->getWidth(), before);
}

TEST_F (DiagnosticsPopup, ConfirmationOnlyWhenTheCopySucceeded)
{
    bool succeed = false;
    int clicks = 0;
    // Captures by reference, so changing succeed later alters what the same menu's next click
    // returns.
    const auto menu = diag::getPopupMenu (fixedTable(), nullptr, nullptr, [&] {
        ++clicks;
        return succeed;
    });
    auto* content = contentOf (menu);
    ASSERT_NE (content, nullptr);
    content->mouseDown (widgettest::mouseAt (*content, { 5.0f, 5.0f }, widgettest::leftButton()));
    EXPECT_EQ (clicks, 1);
    // The callback ran, but its false result must leave the item unconfirmed.
    EXPECT_FALSE (content->isCopied());
    succeed = true;
    content->mouseDown (widgettest::mouseAt (*content, { 5.0f, 5.0f }, widgettest::leftButton()));
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (content->isCopied());
    // The item closes the menus 850 ms later (its delayed call runs here).
    toolkittest::pumpMessagesUntil ([] { return false; }, 1000);
}

TEST (DiagnosticsCopy, FullReportReachesTheClipboardAndAFailedCopyIsReported)
{
    editortest::ProcessorRig rig;
    diag::Inputs in;
    in.processor = rig.processor.get();
    in.system = KVLSystemInfo::system();
    editortest::RecordingClipboard clipboard;
    ASSERT_TRUE (diag::copyReport (in, rig.processor->audioCpuUsage, rig.processor->renderCpuUsage, clipboard));
    const String text = clipboard.content;
    EXPECT_TRUE (text.startsWith ("# Lumeris Info\n"));
    for (const char* section : { "\n### System Info\n", "\n### Preferences\n", "\n### Tests\nPrefs Test: Passed\n" })
        EXPECT_TRUE (text.contains (section)) << section;
    clipboard.failing = true;
    clipboard.content = "what was there before";
    // Null usage objects are accepted here too; the false result comes from the failing clipboard.
    EXPECT_FALSE (diag::copyReport (in, nullptr, nullptr, clipboard));
}

TEST_F (DiagnosticsPopup, DrawnItemGolden)
{
    // Theme 2 is the light one and 1 the dark one, as the image names show.
    for (const int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        auto audio = usage (0.0f), render = usage (0.0f);
        diag::PopupContent content (fixedTable(), audio, render, [] { return true; });
        // Stored after construction, because building the popup's menu resets loads to -1, as the
        // first test checks.
        audio->load = 3.26f;
        render->load = 37.9f;
        // A fixed identifier keeps the image the same from build to build.
        content.setBuildIdentifier ("abc1234");
        toolkittest::checkGoldenSurface (*draw (content), theme == 1 ? "diagnostics_popup_dark" : "diagnostics_popup_light",
                                         3, 60);
        if (theme == 2)
        {
            // Clicked only after the plain image is compared, since the copied state changes what
            // is drawn.
            content.mouseDown (widgettest::mouseAt (content, { 5.0f, 5.0f }, widgettest::leftButton()));
            ASSERT_TRUE (content.isCopied());
            toolkittest::checkGoldenSurface (*draw (content), "diagnostics_popup_copied", 3, 60);
        }
    }
}
