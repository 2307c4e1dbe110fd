// The editor window against a real processor on the virtual display: what construction
// leaves (sizes, scales, theme, pane, first tick, drawing document, queues), the timer's
// work per tick, the render callback's frames, the modal state machine, window-scale steps
// and the toolbar and task-button actions that need no menus.

#include "EditorTestSupport.h"

#include "product/DVNParamValues.h"
#include "ui/sketch/KVLSketchAbstract.h"
#include "ui/toolkit/KVDrawingJSON.h"

#include <limits>

using namespace editortest;
using nlohmann::json;

namespace
{
// Fixture shared by the tests below: an EditorRig with a processor, opened on demand. Stored
// preferences, the system appearance and the processor's state are read when an editor opens, so a
// test sets them up first and then calls open().
struct EditorWindow : ::testing::Test
{
    // Declared before the rig so that it is destroyed after it: the rig and an editor still open
    // in it go away while the appearance scope is in place.
    AppearanceScope appearance;
    EditorRig rig;

    // Opens an editor through the rig and hands it out as a reference. After rig.close() that
    // reference is finished with, so tests that reopen take a new one.
    KVLAudioProcessorEditor& open()
    {
        auto* e = rig.open();
        EXPECT_NE (e, nullptr);
        return *e;
    }
    // Reads what the sketch is given for a parameter. The atomic holds a packed pair, so one load
    // gets a consistent pair, and the current half of it is returned.
    float sketchValue (unsigned index)
    {
        return KVLSketchValuePair::unpack (rig.editor->sketchHost.parameterValues[index].load()).current;
    }
    // Takes the value in the parameter's own units, such as 90 for an amount, and converts it
    // first, because setValueNotifyingHost works on the 0 to 1 range.
    void setParameter (unsigned index, float plain)
    {
        auto* p = rig.processor->parameters[index];
        p->setValueNotifyingHost (paramValueTo0to1 (index, plain));
    }
};
} // namespace

TEST_F (EditorWindow, OpensClosedAtStandardSizeWithTheFirstTickDone)
{
    // Empty preferences make the defaults apply: 100 percent and a closed pane, hence 546 x 398.
    storePreferences (json::object(), json::object());
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 546);
    EXPECT_EQ (e.getHeight(), 398);
    EXPECT_FALSE (e.advancedPaneOpen);
    EXPECT_FALSE (e.advancedLayer.isVisible());
    EXPECT_EQ (e.rootLayer.getWidth(), 546);
    EXPECT_FLOAT_EQ (e.windowScale.load(), 1.0f);
    // No messages have been pumped by this test, so the one tick belongs to the opening itself.
    // The tempo checks below rely on it.
    EXPECT_EQ (e.timerTicks.load(), 1);
    EXPECT_TRUE (rig.processor->uiTimerQueue.isConsumerAttached());
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 16);
    EXPECT_EQ (e.getNumChildComponents(), 1);
    EXPECT_EQ (e.getChildComponent (0), &e.rootLayer);
    EXPECT_TRUE (e.rootLayer.getScaffold()->forceOffscreen);
    // The fallback of -1 tells a missing attribute from a stored 0: opening has to leave both
    // attributes written.
    EXPECT_EQ (rig.processor->pluginState.getIntAttribute ("AdvancedPaneOpen", -1), 0);
    EXPECT_EQ (rig.processor->pluginState.getIntAttribute ("AdvancedPaneIsOpen", -1), 0);
    // The host tempo starts at 120 and has been taken by the first tick.
    EXPECT_EQ (e.hostTempo.current, 120.0);
    EXPECT_FALSE (e.hostTempo.first);
    EXPECT_FALSE (e.hostTempo.changed);
    // The drawing document stays with the processor for later editors.
    const auto document = rig.processor->drawingKeeper.document;
    EXPECT_NE (document, nullptr);
    rig.close();
    EXPECT_FALSE (rig.processor->uiTimerQueue.isConsumerAttached());
    EXPECT_FALSE (rig.processor->uiRenderQueue.isConsumerAttached());
    // Counted after the first editor has come and gone, so a difference later can come only from
    // the reopening.
    const int parses = juce::KVDrawingJSON::parseCount();
    open();
    EXPECT_EQ (rig.processor->drawingKeeper.document, document);
    EXPECT_EQ (juce::KVDrawingJSON::parseCount(), parses) << "the reopened editor parsed the drawing document again";
}

TEST_F (EditorWindow, PaneAndScaleComeFromStateAndPreferences)
{
    // The state attribute wins over the preference when present: preference 1 with state 0 opens
    // closed, and preference 0 with state 1 opens with the pane. With the attribute missing the
    // preference decides.
    const struct
    {
        json product;
        int stateOpen; // -1: attribute missing
        // Width is 546 closed or 876 with the pane, times the scale, cut to whole pixels. At 80
        // percent 546 gives 436.8, so 436. The height of 317 fits 436 x 398 / 546 = 317.8, whereas
        // 0.8 x 398 would give 318.
        int width, height;
    } cases[] = {
        { { { "AlwaysOpenAdvPane", 1 } }, -1, 876, 398 },
        { { { "AlwaysOpenAdvPane", 1 } }, 0, 546, 398 },
        { { { "AlwaysOpenAdvPane", 0 } }, 1, 876, 398 },
        { { { "UIScale", 200 } }, -1, 1092, 796 },
        { { { "UIScale", 200 }, { "AlwaysOpenAdvPane", 1 } }, -1, 1752, 796 },
        // Far outside the offered sizes: bounded to them before it becomes a size.
        { { { "UIScale", 2000000000 } }, -1, 1092, 796 },
        { { { "UIScale", -50 } }, -1, 436, 317 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product.dump() + " state " + std::to_string (c.stateOpen));
        rig.close();
        storePreferences (json::object(), c.product);
        // A negative entry leaves the attribute unset, which is a different case from storing 0.
        if (c.stateOpen >= 0)
            rig.processor->pluginState.setAttribute ("AdvancedPaneOpen", c.stateOpen);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (e.advancedPaneOpen, c.width == 876 || c.width == 1752);
        EXPECT_EQ (e.taskButtons->item (KVTaskButtonId::advancedControls).getState(), e.advancedPaneOpen ? 1u : 0u);
        rig.close();
        // Each case needs a fresh processor: the pane attribute lives in its state and would
        // otherwise carry over, so a later case marked -1 would not find it missing. The editor is
        // closed first because it refers to the processor.
        rig.processor = std::make_unique<KVLAudioProcessor>();
    }
}

TEST_F (EditorWindow, ThemeFollowsThePreferenceOrTheSystemWhenAuto)
{
    // The tuples are the stored setting, whether the system is dark, and the expected theme.
    // Setting 2 follows the system, while 0 and 1 are the theme itself: setting 0 on a dark system
    // stays 0.
    for (const auto& [stored, systemDark, theme] : { std::tuple { 2, true, 1 }, std::tuple { 2, false, 0 },
                                                     std::tuple { 0, true, 0 }, std::tuple { 1, false, 1 } })
    {
        rig.close();
        storePreferences (json { { "DarkMode", stored } }, json::object());
        appearance.appearance.dark = systemDark;
        auto& e = open();
        EXPECT_EQ (e.currentTheme(), theme);
        EXPECT_EQ (e.lookAndFeel->getLookAndFeel().getTheme(), theme);
        EXPECT_EQ (e.sketchHost.theme.value.load(), theme);
        EXPECT_TRUE (e.sketchHost.theme.changed.load());
    }
    // Auto follows a system switch; an explicit setting does not.
    rig.close();
    storePreferences (json { { "DarkMode", 2 } }, json::object());
    appearance.appearance.dark = false;
    auto& e = open();
    appearance.appearance.dark = true;
    e.darkModeSettingChanged();
    EXPECT_EQ (e.lookAndFeel->getLookAndFeel().getTheme(), 1);
    // An explicit choice replaces auto. The system then goes light and dark again, and the last
    // switch would give theme 1 if auto were still in force, so theme 0 at the end shows that it
    // is not.
    e.setDarkMode (0);
    appearance.appearance.dark = false;
    e.darkModeSettingChanged();
    appearance.appearance.dark = true;
    e.darkModeSettingChanged();
    EXPECT_EQ (e.lookAndFeel->getLookAndFeel().getTheme(), 0);
    EXPECT_EQ (readPreferences (makerId())["DarkMode"], 0);
}

TEST_F (EditorWindow, LanguageResolvesFromTheHostCodeAndSupportedList)
{
    // A region suffix does not get in the way (ja-JP is Japanese), but a single letter is not
    // enough to match, and an unknown code falls back to English. This mapping ignores the
    // supported list: he gives Hebrew here, while resolveLanguage turns Hebrew down below.
    const struct
    {
        const char* code;
        KVLLanguage::Language language;
    } codes[] = { { "zh-Hant", KVLLanguage::ChineseSimplified }, { "he", KVLLanguage::Hebrew },
                  { "j", KVLLanguage::English }, { "ja-JP", KVLLanguage::Japanese }, { "xx", KVLLanguage::English } };
    for (const auto& c : codes)
        EXPECT_EQ (KVLAudioProcessorEditor::languageForHostCode (c.code), c.language) << c.code;

    storePreferences (json { { "Language", "Hebrew" } }, json::object());
    EXPECT_EQ (open().resolveLanguage(), KVLLanguage::English); // not a supported language
    rig.close();
    storePreferences (json { { "Language", "ChineseTraditional" } }, json::object());
    EXPECT_EQ (open().resolveLanguage(), KVLLanguage::ChineseTraditional);
    rig.close();
    storePreferences (json::object(), json::object());
    EXPECT_EQ (open().resolveLanguage(), KVLLanguage::English); // None: the host's "en"
}

TEST_F (EditorWindow, FunctionsQueuedBeforeTheEditorOpenedAreNeverRun)
{
    // An earlier consumer attached the queues and left functions behind.
    rig.processor->uiTimerQueue.drain (nullptr);
    rig.processor->uiRenderQueue.drain (nullptr);
    int ran = 0;
    // The assertion matters: if the push were refused, the count of 0 below would prove nothing
    // about functions left in the queue.
    ASSERT_TRUE (rig.processor->uiTimerQueue.push ([&ran] (KVLAudioProcessorEditor*) { ++ran; }));
    ASSERT_TRUE (rig.processor->uiRenderQueue.push ([&ran] (KVLAudioProcessorEditor*) { ++ran; }));
    rig.processor->uiTimerQueue.detach();
    rig.processor->uiRenderQueue.detach();
    open();
    // Waiting for frames gives both sides their turn, the timer with its queue and the render
    // callback with the other, so a leftover function would have had its chance to run.
    ASSERT_TRUE (rig.waitForFrames (2));
    EXPECT_EQ (ran, 0);
    // Later ones run (an empty slot is passed over).
    ASSERT_TRUE (rig.processor->uiTimerQueue.push ({}));
    ASSERT_TRUE (rig.processor->uiTimerQueue.push ([&ran] (KVLAudioProcessorEditor*) { ++ran; }));
    // Called directly so that the tick happens now on this thread, without waiting for the 16 ms
    // timer.
    rig.editor->timerCallback();
    EXPECT_EQ (ran, 1);
}

TEST_F (EditorWindow, TheTimerFollowsTheHostTempoWhileTempoSyncIsOn)
{
    auto& e = open();
    setParameter (5, 1.0f); // Synced
    e.timerCallback();
    // The expected position is (60 - 2 x tempo) / (-240 - tempo). At the starting tempo of 120
    // that is -180 / -360 = 0.5.
    EXPECT_NEAR (sketchValue (4), (60.0f - 240.0f) / (-240.0f - 120.0f), 1e-6f);

    // The host reports 100 BPM through the audio thread's queue.
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (100.0);
            info.setPpqPosition (4.0);
            return info;
        }
    } head;
    rig.processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // One processed block carries the play head's tempo to the timer queue. The editor does not
    // see it until the next tick drains that queue.
    rig.processor->processBlock (buffer, midi);
    // The play head is a local of this test while the processor belongs to the fixture, so the
    // pointer is taken back before the head goes out of scope.
    rig.processor->setPlayHead (nullptr);
    e.timerCallback();
    EXPECT_EQ (e.hostTempo.current, 100.0);
    EXPECT_FALSE (e.hostTempo.changed); // taken by the tick
    // At 100 BPM the same formula gives -140 / -340 = 0.41176. The 240 in the divisor is fixed and
    // does not follow the tempo, although at 120 it looks like twice the tempo.
    EXPECT_NEAR (sketchValue (4), (60.0f - 200.0f) / (-240.0f - 100.0f), 1e-6f);
    EXPECT_NEAR (sketchValue (4), 0.41176f, 1e-5f);

    // Manual again: the BPM parameter's own value.
    setParameter (5, 0.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (sketchValue (4), rig.processor->parameterInterfaces[4]->getUIValue());
}

TEST_F (EditorWindow, TheTimerPublishesFramesAndTheRenderCallbackDrawsThem)
{
    auto& e = open();
    ASSERT_TRUE (rig.waitForFrames (3));
    EXPECT_EQ (e.glState.load(), 2);
    EXPECT_TRUE (rig.processor->uiRenderQueue.isConsumerAttached());
    // Three frames but one paint: the background is kept between frames and copied into each.
    EXPECT_EQ (e.backgroundPaints.load(), 1);
    EXPECT_TRUE (e.sketchHost.withSketch ([] (auto* s) { return s != nullptr; }));

    // Nothing changed: the background is only copied.
    ASSERT_TRUE (rig.waitForFrames (2));
    EXPECT_EQ (e.backgroundPaints.load(), 1);
    // A language change repaints it once, at the next frame.
    e.setLanguage (KVLLanguage::French);
    // Waiting for more than the one frame that repaints also catches a background that is painted
    // again on each following frame.
    ASSERT_TRUE (rig.waitForFrames (3));
    EXPECT_EQ (e.backgroundPaints.load(), 2);
    EXPECT_EQ (readPreferences (makerId())["Language"], "French");
}

TEST_F (EditorWindow, WithoutAPreparedProcessorTheSketchUsesTheDefaultConfiguration)
{
    rig.processor = std::make_unique<KVLAudioProcessor>(); // never prepared
    auto& e = open();
    ASSERT_TRUE (rig.waitForFrames (9));
    // The sketch must not wait for audio parameters that may not come: it exists with the default
    // configuration although none were taken.
    EXPECT_FALSE (e.audioParamsTaken);
    EXPECT_TRUE (e.sketchHost.withSketch ([] (auto* s) { return s != nullptr; }));
    EXPECT_EQ (e.sketchHost.hostConfig, KVLSketchPublic::defaultConfig());
}

TEST_F (EditorWindow, AnUnusableContextLeavesOpenGLAndSaysWhy)
{
    // Raises the required major version to one that no context offers, so the check fails on any
    // machine. The setting is static and shared by all editors, so the destructor puts 3 back,
    // also when an ASSERT leaves the test early.
    struct Require
    {
        Require() { KVLAudioProcessorEditor::requiredGLVersion().first.store (99); }
        ~Require() { KVLAudioProcessorEditor::requiredGLVersion().first.store (3); }
    } require;
    auto& e = open();
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e.openGLUnavailable; }, 10000));
    // State 1 is the failed outcome; a working context ends at 2, as in the frame test above.
    EXPECT_EQ (e.glState.load(), 1);
    EXPECT_FALSE (e.openGLContext.isAttached());
    EXPECT_EQ (e.renderedFrames.load(), 0);

    // With the context detached the component paints itself, so an ordinary snapshot shows what
    // the user would see.
    const auto image = e.createComponentSnapshot (e.getLocalBounds());
    int light = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            light += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (light, 50); // the message's text
    // A corner clear of the text shows the plain background. Its brightness is 0x33 / 255 = 0.2,
    // far below the 0.8 limit, so the background adds nothing to the count of light pixels.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xFF333333u);
}

TEST_F (EditorWindow, ZoomStepsThroughTheOfferedSizesAndStoresThem)
{
    storePreferences (json::object(), json { { "UIScale", 110 } });
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 600); // 1.1 x 546
    auto& banner = *e.bannerToolbar;
    // The tooltips name the size each button leads to, the neighbours of 110 in the offered list,
    // and not the current size.
    EXPECT_EQ (banner.item (KVTaskButtonId::zoomIn).getStoredTooltipText(), "Zoom: 1.2x");
    EXPECT_EQ (banner.item (KVTaskButtonId::zoomOut).getStoredTooltipText(), "Zoom: 1.0x");

    e.handleToolbarItem (KVTaskButtonId::zoomOut, 1);
    EXPECT_EQ (e.getWidth(), 546); // 100, not 80
    EXPECT_EQ (e.userPrefs.uiScale.get(), 100);
    // A step has to reach four places together: the window, the preference in memory, the look and
    // feel that places tooltips, and the stored file.
    EXPECT_EQ (e.lookAndFeel->getLookAndFeel().uiScalePercent.load(), 100);
    EXPECT_EQ (readPreferences (productId())["UIScale"], 100);

    e.handleToolbarItem (KVTaskButtonId::zoomOut, 1);
    EXPECT_EQ (e.getWidth(), 436);
    EXPECT_EQ (banner.item (KVTaskButtonId::zoomOut).getState(), 0u); // smallest: passive
    // Stepping past the end of the list changes nothing, even if the action arrives while the
    // button is passive.
    e.handleToolbarItem (KVTaskButtonId::zoomOut, 1);
    EXPECT_EQ (e.userPrefs.uiScale.get(), 80);

    // A command click on zoom in jumps straight to the largest size, here from 80 to 200 percent.
    // An option click on zoom out, further down, returns to 100 instead of going one step.
    e.handleToolbarCommandClick (KVTaskButtonId::zoomIn);
    EXPECT_EQ (e.getWidth(), 1092);
    EXPECT_EQ (e.getHeight(), 796);
    EXPECT_EQ (e.rootLayer.getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (banner.item (KVTaskButtonId::zoomIn).getState(), 0u);
    e.handleToolbarItem (KVTaskButtonId::zoomIn, 1);
    EXPECT_EQ (e.userPrefs.uiScale.get(), 200);

    e.handleToolbarOptionClick (KVTaskButtonId::zoomOut);
    EXPECT_EQ (e.getWidth(), 546);
    EXPECT_EQ (e.userPrefs.uiScale.get(), 100);

    // Opening the pane keeps the scale.
    e.setWindowScalePercent (140.0f);
    e.handleTaskButton (KVTaskButtonId::advancedControls, 1);
    // 876 x 1.4 = 1226.4, cut to 1226. Closing the pane gives 546 x 1.4 = 764.4, cut to 764, so
    // the scale survived both changes.
    EXPECT_EQ (e.getWidth(), 1226);
    EXPECT_TRUE (e.advancedLayer.isVisible());
    EXPECT_EQ (rig.processor->pluginState.getIntAttribute ("AdvancedPaneIsOpen", -1), 1);
    e.handleTaskButton (KVTaskButtonId::advancedControls, 0);
    EXPECT_EQ (e.getWidth(), 764);
}

TEST_F (EditorWindow, AWindowSizeTheHostRefusesIsFollowed)
{
    auto& e = open();
    // A host that answers every size request with its own size.
    struct Imposing : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool resized) override
        {
            // Resizing from inside the callback calls it again; the width test ends that recursion
            // once the window is 700 wide.
            if (resized && c.getWidth() != 700)
                c.setSize (700, 510);
        }
    } imposing;
    e.addComponentListener (&imposing);
    e.setWindowScalePercent (200.0f);
    e.removeComponentListener (&imposing);
    EXPECT_EQ (e.getWidth(), 700);
    // The scale is worked out from the width the window really got, 700 / 546 = about 1.28, and
    // not from the 2.0 asked for. Otherwise the content would be drawn larger than its window.
    EXPECT_FLOAT_EQ (e.windowScale.load(), 700.0f / 546.0f);
    EXPECT_EQ (e.userPrefs.uiScale.get(), 100); // not stored
}

// A window larger than the screen leaves controls out of reach: the editor takes the largest
// size that fits the display it is on, and an application's window that holds it (the
// Standalone's) is moved back onto the screen, also when it opens partly off it.
TEST_F (EditorWindow, TheWindowFitsTheScreenAndIsKeptOnIt)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    {
        auto& e = open();
        e.setAdvancedPaneOpen (true, false);
        e.setWindowScalePercent (200.0f);
        EXPECT_EQ (e.getWidth(), 1752); // fits: as asked
        // 876 x 2.28 = 1997.28. This test needs a display at least 1752 wide, for the step above,
        // and narrower than 1997, for this one.
        e.setWindowScale (true, 2.28f); // 1997 wide
        EXPECT_LE (e.getWidth(), area.getWidth());
        EXPECT_LE (e.getHeight(), area.getHeight());
        // Guards against shrinking too far: the result may lose no more than 3 pixels to rounding
        // against the full width of the display.
        EXPECT_GT (e.getWidth(), area.getWidth() - 4);
        EXPECT_FLOAT_EQ (e.windowScale.load(), static_cast<float> (e.getWidth()) / 876.0f);
        EXPECT_EQ (e.rootLayer.getTransform(), juce::AffineTransform::scale (e.windowScale.load()));
    }
    rig.close();

    storePreferences (json::object(), json { { "UIScale", 200 }, { "AlwaysOpenAdvPane", 1 } });
    // Asks the processor directly because the editor has to sit inside a window here. The pointer
    // is handed to the rig so that the rig knows the open editor.
    auto* e = dynamic_cast<KVLAudioProcessorEditor*> (rig.processor->createEditorIfNeeded());
    ASSERT_NE (e, nullptr);
    rig.editor = e;
    juce::DocumentWindow window ("Lumeris", juce::Colours::black, juce::DocumentWindow::closeButton);
    // With JUCE's own title bar the bar lies inside the window's bounds, so the check below covers
    // it as well as the content.
    window.setUsingNativeTitleBar (false);
    // The window does not own the editor and will not delete it; the second argument sizes the
    // window to the content.
    window.setContentNonOwned (e, true);
    window.setTopLeftPosition (area.getRight() - 400, area.getBottom() - 300); // mostly off the screen
    window.setVisible (true);
    window.addToDesktop();
    ASSERT_EQ (e->getWidth(), 1752);
    const auto onScreen = [&] { return area.contains (window.getBounds()); };
    // Moving the window back after it opens may take some messages, so this check pumps the loop.
    // After setWindowScale below there is no pumping: the window must be on the screen when the
    // call returns.
    EXPECT_TRUE (toolkittest::pumpMessagesUntil (onScreen, 5000))
        << "the window opened at " << window.getBounds().toString() << " stays off " << area.toString();

    e->setWindowScale (true, 2.28f); // wider than the screen
    EXPECT_TRUE (onScreen()) << window.getBounds().toString();
    EXPECT_LT (e->getWidth(), 1997);
    // The editor is taken out before the window, a local, is destroyed, since it is still in use
    // by the rig.
    window.clearContentComponent();
    window.removeFromDesktop();
}

TEST_F (EditorWindow, ScalesOutsideTheOfferedSizesAreBoundedForWindowAndTooltips)
{
    // The tooltip placement divides the display area by the look and feel's percentage, so it
    // must be the bounded one the window uses: 0 would divide by zero, and a negative or a huge
    // one would put every tooltip off the screen.
    const struct
    {
        int requested, percent, width;
    } cases[] = {
        { 0, 80, 436 },
        { -100, 80, 436 },
        { 2000000000, 200, 1092 },
        { 110, 110, 600 },
    };
    // A fixed area keeps the tooltip results independent of the machine's real display.
    const juce::Rectangle<int> display (0, 0, 1280, 800);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        rig.close();
        storePreferences (json::object(), json { { "UIScale", c.requested } });
        auto& e = open();
        auto& laf = e.lookAndFeel->getLookAndFeel();
        auto check = [&] (const char* when) {
            SCOPED_TRACE (when);
            EXPECT_EQ (e.getWidth(), c.width);
            EXPECT_EQ (laf.uiScalePercent.load(), c.percent);
            const auto tip = laf.getTooltipBounds ("Zoom: 1.2x", { 300, 200 }, display);
            // Checked as well as containment, because an empty rectangle could pass as lying
            // inside the display.
            EXPECT_FALSE (tip.isEmpty());
            EXPECT_TRUE (display.contains (tip)) << tip.toString();
        };
        check ("stored preference");
        EXPECT_EQ (e.userPrefs.uiScale.get(), c.requested); // kept as stored until a size is chosen
        // A percentage asked of the setter is bounded the same way, and stored bounded.
        e.setWindowScalePercent (100.0f);
        // Going to 100 first makes this a real change. The editor already opened at the bounded
        // size, so otherwise a setter that did nothing would pass.
        e.setWindowScalePercent (static_cast<float> (c.requested));
        check ("setter");
        EXPECT_EQ (e.userPrefs.uiScale.get(), c.percent);
        EXPECT_EQ (readPreferences (productId())["UIScale"], c.percent);
    }
    auto& e = *rig.editor;
    // NaN compares false with everything, so limits made of plain comparisons can let it through.
    // It must end at 100 percent, and not at the 110 left by the last case.
    e.setWindowScalePercent (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (e.getWidth(), 546);
    EXPECT_EQ (e.userPrefs.uiScale.get(), 100);
}

TEST_F (EditorWindow, FramesCarryThePublishedRingOfTheFocusedControl)
{
    constexpr unsigned kAmount = 6; // a slider: its ring follows the value box
    auto& e = open();
    auto& control = *e.controls[kAmount];
    control.grabKeyboardFocus();
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return control.hasKeyboardFocus (false); }, 20000))
        << "the control never got the keyboard focus";
    e.timerCallback();
    // Holding the shared record keeps it alive, so it can be compared after the next tick has
    // published another.
    const auto first = e.renderFrames.pending.focus;
    ASSERT_NE (first, nullptr);
    // A copy the render thread may read while the control rewrites its own record.
    EXPECT_NE (first.get(), control.focusRingData.get());
    EXPECT_EQ (*first, *control.focusRingData);
    EXPECT_EQ (first->id, int (kAmount));
    EXPECT_TRUE (first->visible);

    const auto before = *first;
    // Picks the far side of the range, 90 from the lower half and 10 from the upper, so the value
    // box is sure to move whatever the default is.
    setParameter (kAmount, rig.processor->parameters[kAmount]->getValue() < 0.5f ? 90.0f : 10.0f);
    e.timerCallback();
    const auto second = e.renderFrames.pending.focus;
    ASSERT_NE (second, nullptr);
    // A new record must be published for the change; rewriting the old one would alter it under a
    // frame still being drawn.
    EXPECT_NE (second, first);
    EXPECT_NE (*second, before); // the ring moved with the value box
    EXPECT_EQ (*second, *control.focusRingData);
    EXPECT_EQ (*first, before); // and the record handed out before never changed
}

TEST_F (EditorWindow, ModalStatesPushAndPopAsTheFormsAsk)
{
    // Stands in for a real form and remembers the type it was made for, so the test can tell which
    // form is showing.
    struct FakeForm : juce::Component
    {
        explicit FakeForm (int t) : type (t) {}
        int type;
    };
    std::vector<int> made;
    KVLAudioProcessorEditor::PresetUIFactory factory;
    // Entry 0 of the settings is the form's type. Each call is noted in made, which shows later
    // when a form was built again.
    factory.makePresetForm = [&made] (KVLAudioProcessorEditor&, const KVLAudioProcessorEditor::ModalSettings& s) {
        made.push_back (static_cast<int> (s.values.at (0)));
        return std::make_shared<FakeForm> (static_cast<int> (s.values.at (0)));
    };
    KVLAudioProcessorEditor::setPresetUIFactory (factory);
    // The factory is static and its lambda refers to the local vector. Declared after that vector,
    // this guard is destroyed first and clears the factory while the vector still exists, on an
    // early return too.
    struct Reset
    {
        ~Reset() { KVLAudioProcessorEditor::setPresetUIFactory ({}); }
    } reset;

    auto& e = open();
    using Settings = KVLAudioProcessorEditor::ModalSettings;
    auto& presets = e.mainToolbar->item (KVTaskButtonId::presets);

    e.handleToolbarItem (KVTaskButtonId::presets, 1);
    EXPECT_EQ (e.getModalState(), 1);
    EXPECT_EQ (e.getModalStackSize(), 1u);
    e.setModalState (1, true, Settings {}); // the same request again
    EXPECT_EQ (e.getModalStackSize(), 1u);

    const auto save = juce::KVLModalViewer::makeModalSettings (0);
    e.setModalState (2, true, save);
    EXPECT_EQ (e.getModalState(), 2);
    EXPECT_EQ (e.getModalStackSize(), 2u);
    EXPECT_TRUE (e.modalViewer->showing.load());
    EXPECT_TRUE (e.modalViewer->isVisible());
    EXPECT_EQ (e.modalViewer->getWidth(), 546);
    EXPECT_EQ (e.modalViewer->getDismissButton().getX(), 514);
    EXPECT_TRUE (e.modalViewer->getDismissButton().isVisible());
    ASSERT_NE (dynamic_cast<FakeForm*> (e.modalViewer->getCurrentModal()), nullptr);

    // A form asks for another one, then the user dismisses it: back to the first form.
    e.setModalState (2, true, juce::KVLModalViewer::makeModalSettings (3));
    // State 2 is asked for twice with different form types, so the stack grows to 3. The repeated
    // request above had equal settings and was not pushed.
    EXPECT_EQ (e.getModalStackSize(), 3u);
    e.modalViewer->requestDismiss();
    EXPECT_EQ (e.getModalState(), 2);
    EXPECT_EQ (dynamic_cast<FakeForm*> (e.modalViewer->getCurrentModal())->type, 0);
    // The first form is not kept while covered: going back makes it again from its stacked
    // settings, hence the second 0.
    EXPECT_EQ (made, (std::vector<int> { 0, 3, 0 }));
    // The closed form lives until the message loop has run.
    EXPECT_GT (e.modalViewer->getPendingReleaseCount(), 0u);
    rig.pump (20);
    EXPECT_EQ (e.modalViewer->getPendingReleaseCount(), 0u);

    // Escape closes the form: back to the browser.
    e.popModalState();
    EXPECT_EQ (e.getModalState(), 1);
    EXPECT_FALSE (e.modalViewer->showing.load());
    // Sets the button on without its action, so the 0 read below shows that leaving the browser
    // also switches the button off.
    presets.setState (1, false);
    e.handleToolbarItem (KVTaskButtonId::presets, 0);
    EXPECT_EQ (e.getModalState(), 0);
    EXPECT_EQ (presets.getState(), 0u);
    e.popModalState(); // an empty stack returns to none
    EXPECT_EQ (e.getModalState(), 0);
    EXPECT_EQ (e.getModalStackSize(), 0u);

    // With the pane open the viewer spans the window and the sketch is not drawn.
    e.setAdvancedPaneOpen (true, false);
    // These settings carry a form type and nothing else. Unlike the ones from makeModalSettings,
    // they leave the dismiss button hidden.
    Settings bare;
    bare.values[0] = 1;
    e.setModalState (2, true, bare);
    EXPECT_EQ (e.modalViewer->getWidth(), 876);
    EXPECT_FALSE (e.modalViewer->getDismissButton().isVisible());
}

TEST_F (EditorWindow, UndoRedoAndABFollowTheProcessor)
{
    auto& e = open();
    auto& toolbar = *e.mainToolbar;
    EXPECT_EQ (toolbar.item (KVTaskButtonId::undo).getState(), 0u);
    EXPECT_EQ (toolbar.item (KVTaskButtonId::redo).getState(), 0u);
    auto& speed = *rig.processor->parameters[2];
    // The gesture brackets the change as a mouse drag would. Undo is offered once the gesture has
    // ended, and the toolbar button follows without a tick.
    speed.beginGesture (juce::KVLAudioParameter::Mouse);
    speed.setValueNotifyingHost (0.9f);
    speed.endGesture (juce::KVLAudioParameter::Mouse);
    EXPECT_EQ (toolbar.item (KVTaskButtonId::undo).getState(), 1u);
    e.handleToolbarItem (KVTaskButtonId::undo, 1);
    EXPECT_NE (speed.getValue(), 0.9f);
    EXPECT_EQ (toolbar.item (KVTaskButtonId::redo).getState(), 1u);
    e.handleToolbarItem (KVTaskButtonId::redo, 1);
    EXPECT_FLOAT_EQ (speed.getValue(), 0.9f);

    EXPECT_EQ (toolbar.item (KVTaskButtonId::toggleA).getState(), 1u);
    e.handleToolbarItem (KVTaskButtonId::toggleB, 0);
    EXPECT_EQ (rig.processor->parameterManager.getABSlot(), 1);
    EXPECT_EQ (toolbar.item (KVTaskButtonId::toggleB).getState(), 1u);
    // The arrow copies from the active slot to the other one, so its text turns round when B
    // becomes active.
    EXPECT_EQ (toolbar.item (KVTaskButtonId::abArrow).getStoredTooltipText(), "Copy B to A");

    // Previous on the first preset wraps to the last.
    auto& presets = *rig.processor->presetController;
    // With just two presets, previous and next from the first would land on the same one, and the
    // wrap could not be told from a step forward.
    ASSERT_GT (presets.getPresets().size(), 2u);
    presets.selectPreset (0, false, true);
    e.handleToolbarItem (KVTaskButtonId::previousPreset, 0);
    EXPECT_EQ (presets.getSelectedPreset(), presets.getPresets().size() - 1);
    e.handleToolbarItem (KVTaskButtonId::nextPreset, 0);
    EXPECT_EQ (presets.getSelectedPreset(), 0u);
}

TEST_F (EditorWindow, CreateEditorReturnsNoEditorWhenConstructionThrows)
{
    // Hooks are installed by address, so the object is static and stays valid for as long as the
    // pointer may be held.
    static const KVLAudioProcessor::EditorHooks throwing { [] (KVLAudioProcessor&) -> juce::AudioProcessorEditor* {
        throw std::runtime_error ("no editor");
    } };
    // The hooks are shared by all processors, so the earlier ones are kept and put back right
    // after the call.
    const auto* previous = KVLAudioProcessor::getEditorHooks();
    KVLAudioProcessor::setEditorHooks (&throwing);
    // The exception must stop inside createEditor: the host gets a null editor instead of an
    // exception passing through it.
    EXPECT_EQ (rig.processor->createEditor(), nullptr);
    KVLAudioProcessor::setEditorHooks (previous);
    EXPECT_TRUE (rig.processor->hasEditor());
}
