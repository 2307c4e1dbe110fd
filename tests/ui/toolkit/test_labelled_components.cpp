// Labelled rows, the text block and the clickable link: geometry, painting (hint, wrapping,
// underline), the link's cursor and opening through a recorder, the system opener's command.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLLabelledComponents.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace juce;
using widgettest::leftButton;
using widgettest::mouseAt;

namespace
{
// Takes the place of the system opener in the link tests: each opened URL is stored as text and
// reported as a success, so a simulated click starts no program.
struct OpenRecorder : KVLLinkOpener
{
    std::vector<String> opened;
    bool open (const URL& url) override
    {
        // The true argument keeps the URL's parameters in the text, so the recorded string can be
        // compared with the whole link.
        opened.push_back (url.toString (true));
        return true;
    }
};

// Columns (left, right) that hold anything but the background in a horizontal band.
std::pair<int, int> inkExtent (SkSurface& s, int x0, int x1, int y0, int y1, SkColor background)
{
    // Both stay at -1 when the band holds nothing but background, which is how the tests below
    // check that nothing was drawn.
    int left = -1, right = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (widgettest::pixel (s, x, y) != background)
            {
                // Columns are visited left to right, so the first inked one fixes left and each
                // later one moves right. One inked pixel settles a column, hence the break. The
                // returned right is itself an inked column, while x1 and y1 lie just outside the
                // band.
                if (left < 0) left = x;
                right = x;
                break;
            }
    return { left, right };
}
} // namespace

TEST (LabelledRow, GeometryForEditorsAndButtons)
{
    // The second argument is the optional flag. The editor starts at 104 and is 192 wide, which
    // gives the row's 296; 4 above and 4 below the 26 high editor give 34.
    KVLTextEditorWithLabel name ("Name", false);
    EXPECT_EQ (name.getBounds(), Rectangle<int> (0, 0, 296, 34));
    EXPECT_EQ (name.editor->getBounds(), Rectangle<int> (104, 4, 192, 26));
    EXPECT_EQ (name.editor.get(), name.getControl().get());
    EXPECT_EQ (name.editor->getParentComponent(), &name);
    EXPECT_TRUE (name.editor->isVisible());

    // A button row puts its control 4 px further right than an editor row, at 108, so the row ends
    // at 108 + 192 = 300.
    KVLComponentWithLabel<KVLTextButton> check ("Favourite", std::make_shared<KVLTextButton> (0, 2), true);
    EXPECT_EQ (check.getBounds(), Rectangle<int> (0, 0, 300, 34));
    EXPECT_EQ (check.getControl()->getBounds(), Rectangle<int> (108, 4, 192, 26));
    EXPECT_TRUE (check.getPainter()->optional);
    EXPECT_EQ (check.getPainter()->label, "Favourite");

    // A row may be built without a control; its update then reports no change, even when it is
    // forced.
    KVLComponentWithLabel<KVLTextButton> empty ("None", nullptr, false);
    EXPECT_FALSE (empty.update (true));
}

TEST (LabelledRow, UpdatePassesToTheControlAndFormsPassKeysOn)
{
    KVLTextEditorWithLabel name ("Name", false);
    name.update (false); // takes the construction's pending update
    // With nothing pending the row reports no change. The forced call after it has to come back
    // true through the control.
    EXPECT_FALSE (name.update (false));
    EXPECT_TRUE (name.update (true));
    name.prepareForForm (0xFF94292E);
    EXPECT_EQ (name.editor->getScaffold()->findColour (TextEditor::backgroundColourId), 0xFF94292Eu);
    EXPECT_EQ (name.editor->getStyle().kind, 0);
    // Returning false leaves the key unconsumed, so JUCE offers it to the parent components, where
    // a form can act on Escape.
    EXPECT_FALSE (name.editor->keyPressed (KeyPress (KeyPress::escapeKey))); // on to the form
}

TEST (LabelledRow, OptionalHintOnlyWhenOptional)
{
    // Both cases use the same label and control, so the flag alone decides whether ink appears in
    // the right-hand part of the box.
    for (bool optional : { false, true })
    {
        Component root;
        root.setSize (300, 34);
        KVLComponentWithLabel<KVLTextButton> row ("Tag", std::make_shared<KVLTextButton> (0, 2), optional);
        root.addAndMakeVisible (row);
        auto s = widgettest::renderRaster (root, 0xFF000000);
        // The label sits at the box's left, the hint at its right (the box ends at x = 96).
        const auto label = inkExtent (*s, 0, 40, 4, 30, 0xFF000000);
        // The scan starts at 50, clear of the label's columns 0 to 39, so ink found here belongs
        // to the hint. Its last column must fall from 90 to 96, which shows it is aligned to the
        // box's right end.
        const auto hint = inkExtent (*s, 50, 100, 4, 30, 0xFF000000);
        EXPECT_GE (label.first, 0) << optional;
        EXPECT_LT (label.first, 3) << optional;
        if (optional)
        {
            EXPECT_GE (hint.first, 50);
            EXPECT_LE (hint.second, 96);
            EXPECT_GE (hint.second, 90);
        }
        else
            EXPECT_EQ (hint.first, -1);
        root.removeAllChildren();
    }
}

TEST (TextBlock, RunsAppendWrapAndNothingIsDrawnBeforeALayout)
{
    Component root;
    root.setSize (200, 200);
    KVLTextBlock block;
    block.setBounds (0, 0, 200, 20);
    root.addAndMakeVisible (block);
    block.addText ("First sentence of the block. ");
    block.addText ("Second sentence, which wraps onto another line.");
    // Bounds and text are both set by now, so the blank result shows that adding text does not lay
    // it out.
    auto before = widgettest::renderRaster (root, 0xFF000000);
    EXPECT_EQ (inkExtent (*before, 0, 200, 0, 20, 0xFF000000).first, -1);

    // The layout takes the width and sets the block's height from the wrapped text, replacing the
    // 20 set above.
    block.layOut (200);
    EXPECT_GT (block.getHeight(), 30); // two lines at least
    EXPECT_EQ (block.getWidth(), 200);
    auto after = widgettest::renderRaster (root, 0xFF000000);
    EXPECT_GE (inkExtent (*after, 0, 200, 0, 18, 0xFF000000).first, 0);
    // Ink in the lowest 18 rows shows that the last line falls inside the new height and is not
    // cut off.
    EXPECT_GE (inkExtent (*after, 0, 200, block.getHeight() - 18, block.getHeight(), 0xFF000000).first, 0);

    // Adding after a layout leaves what the painter holds alone until the next layout.
    auto shown = std::atomic_load (&block.getPainter()->paragraph);
    block.addText (" Third.");
    // The pointers are compared, not the contents. Since shown still owns the old paragraph, its
    // address cannot be reused, and a different pointer after the next layout means a new object
    // was put in place.
    EXPECT_EQ (std::atomic_load (&block.getPainter()->paragraph), shown);
    block.layOut (200);
    EXPECT_NE (std::atomic_load (&block.getPainter()->paragraph), shown);
    root.removeAllChildren();
}

TEST (ClickableLink, CursorOpeningAndEmptyLinks)
{
    KVLClickableLink link;
    auto recorder = std::make_shared<OpenRecorder>();
    // Set before the first click, so each mouseDown in this test reaches the recorder and not the
    // desktop.
    link.setOpener (recorder);
    link.setSize (40, 30);
    link.mouseDown (mouseAt (link, { 5, 5 }, leftButton()));
    EXPECT_TRUE (recorder->opened.empty()); // no link yet

    // The cursor is checked after a mouse move and while no link is set: the hand does not depend
    // on having a URL.
    link.mouseMove (mouseAt (link, { 5, 5 }));
    EXPECT_TRUE (link.getMouseCursor() == MouseCursor (MouseCursor::PointingHandCursor));
    link.setLink ("?", "https://example.com/help");
    link.mouseDown (mouseAt (link, { 5, 5 }, leftButton()));
    EXPECT_EQ (recorder->opened, std::vector<String> { "https://example.com/help" });
    // An empty URL turns opening off again although the text stays; the count remains at the one
    // link opened before.
    link.setLink ("?", "");
    link.mouseDown (mouseAt (link, { 5, 5 }, leftButton()));
    EXPECT_EQ (recorder->opened.size(), 1u);
}

TEST (ClickableLink, TextChangeReshapesOnceAndTheUnderlineFollows)
{
    Component root;
    root.setSize (200, 40);
    KVLClickableLink link;
    link.setBounds (0, 0, 200, 40);
    root.addAndMakeVisible (link);
    link.setLink ("?", "https://example.com");
    // This image of the short text is kept for the underline comparison at the end. The painter's
    // shapes counter shows how often the text was shaped.
    auto narrow = widgettest::renderRaster (root, 0xFF000000);
    EXPECT_EQ (link.getPainter()->shapes, 1);
    widgettest::renderRaster (root, 0xFF000000);
    EXPECT_EQ (link.getPainter()->shapes, 1); // unchanged text: not shaped again
    link.setLink ("More help", "https://example.com");
    auto wide = widgettest::renderRaster (root, 0xFF000000);
    EXPECT_EQ (link.getPainter()->shapes, 2);

    // The underline: 3 px below the text's bottom, as wide as the text, centred.
    const auto& b = link.getPainter()->run.bounds;
    // These offsets centre the run in the 200 x 40 link and lift it by 2 px. For bounds 60 wide
    // and 10 high the text spans x 70 to 130 and y 13 to 23, which puts the underline at 26.
    const float x = 100.0f - b.fLeft - b.width() / 2.0f, y = 20.0f - b.fTop - b.height() / 2.0f - 2.0f;
    const int lineY = int (std::floor (b.fBottom + y + 3.0f));
    const auto line = inkExtent (*wide, 0, 200, lineY, lineY + 1, 0xFF000000);
    // The tolerance covers antialiased ends and the difference between a pixel column and a
    // fractional edge.
    EXPECT_NEAR (line.first, b.fLeft + x, 1.5);
    EXPECT_NEAR (line.second, b.fRight + x, 1.5);
    const auto shortLine = inkExtent (*narrow, 0, 200, lineY, lineY + 1, 0xFF000000);
    EXPECT_LT (shortLine.second - shortLine.first, line.second - line.first);
    root.removeAllChildren();
}

TEST (ClickableLink, SystemOpenerRunsXdgOpenWithTheLinkAsOneArgument)
{
    // The command is a list of separate arguments, program first. Backticks, $( ), the space and
    // the semicolon must all stay inside the second one.
    const auto command = KVLLinkOpener::commandFor (URL ("https://example.com/a`id`$(touch x);b"));
    ASSERT_EQ (command.size(), 2u);
    EXPECT_EQ (command[0], "xdg-open");
    // rfind with position 0 tests for a prefix: it can match at the start or not at all.
    EXPECT_EQ (command[1].rfind ("https://example.com/a`id`$(touch x);b", 0), 0u);
    EXPECT_EQ (KVLLinkOpener::commandFor (URL ("mailto:someone@example.com")).size(), 2u);
    // An empty command means refusal. The cases cover other schemes, an empty link, text without a
    // scheme, and a leading dash, which a program could read as an option.
    for (const char* refused : { "file:///etc/passwd", "-help", "javascript:alert(1)", "", "relative/path" })
        EXPECT_TRUE (KVLLinkOpener::commandFor (URL (refused)).empty()) << refused;
    // A line break is enough to refuse a link whose scheme is otherwise accepted.
    EXPECT_TRUE (KVLLinkOpener::commandFor (URL ("https://example.com/\nline")).empty());
    EXPECT_FALSE (KVLLinkOpener::system()->open (URL ("file:///tmp")));
}

TEST (LabelledComponents, GoldenInBothThemes)
{
    // Theme 1 is compared with the dark golden image and theme 2 with the light one.
    for (int theme : { 2, 1 })
    {
        // Declared first in the loop body, so it is destroyed last and the theme outlasts the
        // widgets made under it.
        widgettest::ThemeScope scope (theme);
        Component root;
        root.setSize (320, 190);
        auto& lf = scope.wrapper->getLookAndFeel();
        KVLTextEditorWithLabel name ("Name", false);
        name.prepareForForm (lf.paletteColour (0x3000002));
        name.editor->setText ("Tape delay");
        name.setTopLeftPosition (10, 5);
        // Left empty and marked optional, so the image also covers an editor without text and the
        // hint beside its label.
        KVLTextEditorWithLabel notes ("Notes", true);
        notes.prepareForForm (lf.paletteColour (0x3000002));
        notes.setTopLeftPosition (10, 40);
        auto checkButton = std::make_shared<KVLTextButton> (0, 2);
        checkButton->setShape (KVLTextButton::checkBox);
        checkButton->setBorder (true);
        checkButton->setState (1, false);
        KVLComponentWithLabel<KVLTextButton> check ("Favourite", checkButton, true);
        check.setTopLeftPosition (10, 75);
        KVLTextBlock block;
        block.setTopLeftPosition (10, 112);
        block.addText ("Saving replaces the preset with the same name. ");
        block.addText ("Continue?");
        // Needed after both addText calls: until a layout the block draws nothing and has no
        // height of its own.
        block.layOut (260);
        KVLClickableLink link;
        link.setBounds (280, 150, 30, 30);
        link.setLink ("?", "https://example.com");
        for (Component* c : std::initializer_list<Component*> { &name, &notes, &check, &block, &link })
            root.addAndMakeVisible (c);
        auto surface = widgettest::renderRaster (root, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, std::string ("labelled_components_") + (theme == 1 ? "dark" : "light"), 3, 8);
        root.removeAllChildren();
    }
}

TEST (ClickableLink, SystemOpenerPassesTheLinkUninterpreted)
{
    // A stand-in xdg-open first on the PATH writes down the arguments it was given.
    const File dir = File::createTempFile ("linkopener");
    ASSERT_TRUE (dir.createDirectory());
    const File script = dir.getChildFile ("xdg-open"), out = dir.getChildFile ("args.txt");
    // The script writes the argument count on the first line and the first argument on the second.
    // It writes to a temporary name and then renames it, so the wait below cannot see a
    // half-written file.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$LINK_OPENER_OUT.tmp\"\n"
                                         "mv \"$LINK_OPENER_OUT.tmp\" \"$LINK_OPENER_OUT\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
    const String oldPath = SystemStats::getEnvironmentVariable ("PATH", {});
    // Putting the directory in front makes the lookup of xdg-open find the script first. The
    // started process inherits both variables.
    setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    setenv ("LINK_OPENER_OUT", out.getFullPathName().toRawUTF8(), 1);

    // If a shell evaluated this link, the backticks would create the file tick and the $( ) part
    // the file dollar. Their absence is checked at the end.
    const String link = "https://example.com/a`touch " + dir.getChildFile ("tick").getFullPathName() + "`$(touch "
                        + dir.getChildFile ("dollar").getFullPathName() + ")";
    ASSERT_EQ (KVLLinkOpener::commandFor (URL (link)).size(), 2u) << URL (link).toString (true);
    EXPECT_TRUE (KVLLinkOpener::system()->open (URL (link)));
    // Waits up to five seconds for the script's renamed output while messages keep being handled.
    toolkittest::pumpMessagesUntil ([&out] { return out.existsAsFile(); }, 5000);
    // Restored before the assertion that follows, because a failing ASSERT returns at once and
    // would leave the changed PATH to later tests.
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (out.existsAsFile());
    StringArray lines;
    lines.addLines (out.loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], URL (link).toString (true));
    EXPECT_TRUE (lines[1].contains ("`touch"));
    EXPECT_FALSE (dir.getChildFile ("tick").exists());
    EXPECT_FALSE (dir.getChildFile ("dollar").exists());
    dir.deleteRecursively();
}
