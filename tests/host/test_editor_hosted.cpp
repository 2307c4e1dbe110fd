// The plug-in's editor as hosts open it: the built VST3 through JUCE's plug-in hosting, its
// editor opened and closed 100 times while an audio thread processes with a playing transport,
// reopened on an instance that keeps processing a tone (its display read off the screen), given
// a typed value with the keyboard after a click (real input events through XTest), and the
// built LV2's editor constructed and destroyed once. Runs under its own virtual X server
// (xvfb-run), without a window manager.
//
// The audio thread's processing allocates, frees and locks nothing while editors come and go
// (the counters replace malloc/operator new and wrap pthread_mutex_lock in this executable,
// so they see the plug-in library's calls too), and nothing that a leak would grow (threads,
// open files, resident memory) keeps growing over the openings.

#include "framework/LockCounter.h"
#include "plugin/host/HostSupport.h"
#include "support/AllocationCounter.h"
#include "support/GLDriverPin.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace juce
{
// JUCE's Linux message loop step (not in its public headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace juce;
using lumeris::test::AllocationCounter;
using lumeris::test::locks::LockCounter;

namespace
{
// The plug-in library's copy of JUCE installs and restores its own X error handler as its
// windows come and go; an X error then reaching Xlib's default handler would end the process.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
void ignoreXErrors() { XSetErrorHandler (ignoreXError); }

void pump (int ms)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + ms;
    do
    {
        while (dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < deadline);
}

// Numbers a leak grows: threads, open file descriptors, memory the C library has handed out,
// resident pages.
struct ProcessFootprint
{
    int threads = 0, files = 0;
    long allocatedKiB = 0, residentKiB = 0;

    static ProcessFootprint now()
    {
        ProcessFootprint f;
        const auto heap = mallinfo2();
        f.allocatedKiB = static_cast<long> ((heap.uordblks + heap.hblkhd) / 1024);
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
        {
            if (line.rfind ("Threads:", 0) == 0)
                f.threads = std::stoi (line.substr (8));
            if (line.rfind ("VmRSS:", 0) == 0)
                f.residentKiB = std::stol (line.substr (6));
        }
        f.files = File ("/proc/self/fd").getNumberOfChildFiles (File::findFiles | File::findDirectories, "*");
        return f;
    }
};

struct Transport : AudioPlayHead
{
    std::atomic<int> block { 0 };
    Optional<PositionInfo> getPosition() const override
    {
        const int b = block.load();
        PositionInfo info;
        info.setIsPlaying ((b / 40) % 2 == 0);
        info.setBpm (90.0 + (b / 25) % 5 * 10.0);
        info.setPpqPosition (b * 0.02);
        info.setTimeInSeconds (b * 0.01);
        return info;
    }
};

// The plug-in writes its preferences under HOME / XDG_CONFIG_HOME: a throw-away folder.
class HostedEditor : public ::testing::Test
{
protected:
    HostedEditor() : home (File::createTempFile ("lumeris-hosted-editor"))
    {
        home.createDirectory();
        XInitThreads();
        ignoreXErrors();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }
    ~HostedEditor() override { home.deleteRecursively(); }

    // Opens the instance's editor in a window of its own; closes it again.
    static AudioProcessorEditor* open (AudioPluginInstance& instance)
    {
        ignoreXErrors();
        auto* editor = instance.createEditorIfNeeded();
        ignoreXErrors();
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return editor;
    }
    // The way a host closes a plug-in window: the plug-in's view is removed (the editor and its
    // OpenGL context go) while the host's window still exists; the window goes with the component.
    // Destroying the host's window first pulls the plug-in's windows away under its render thread.
    static void close (AudioPluginInstance& instance, AudioProcessorEditor* editor)
    {
        instance.editorBeingDeleted (editor);
        delete editor;
        ignoreXErrors();
        pump (2);
    }

    ScopedJuceInitialiser_GUI juceInitialiser;
    File home;
};
} // namespace

TEST_F (HostedEditor, VST3EditorOpensAndClosesAHundredTimesWithoutReachingIntoTheAudioThread)
{
    constexpr int kBlock = 256;
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, kBlock, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, kBlock);
    Transport transport;
    instance->setPlayHead (&transport);

    // The hosting itself (JUCE's VST3 host and the plug-in's wrapper: the callback lock,
    // parameter and event lists) costs the audio thread a fixed number of allocations and
    // locks per block; the first blocks, before any editor exists, measure it. While editors
    // come and go no block may cost more.
    constexpr int kBaselineBlocks = 64;
    std::atomic<bool> stop { false }, baselineDone { false };
    std::atomic<int> blocks { 0 };
    std::size_t baseAllocations = 0, baseFrees = 0, baseLocks = 0;
    int blocksOverBaseline = 0;
    std::size_t worstAllocations = 0, worstFrees = 0, worstLocks = 0;
    bool countersWork = false;
    std::thread audio ([&] {
        AudioBuffer<float> buffer (2, kBlock);
        MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        countersWork = lumeris::test::locks::countersSeeThisThread();
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * float (i + ch)));
            transport.block.fetch_add (1);
            std::size_t allocations = 0, frees = 0, locks = 0;
            {
                LockCounter lockCounter;
                AllocationCounter allocationCounter;
                instance->processBlock (buffer, midi);
                allocations = allocationCounter.stop();
                frees = allocationCounter.freeCount();
                locks = lockCounter.stop();
            }
            if (b < kBaselineBlocks)
            {
                baseAllocations = std::max (baseAllocations, allocations);
                baseFrees = std::max (baseFrees, frees);
                baseLocks = std::max (baseLocks, locks);
                if (b + 1 == kBaselineBlocks)
                    baselineDone.store (true);
            }
            else
            {
                if (allocations > baseAllocations || frees > baseFrees || locks > baseLocks)
                    ++blocksOverBaseline;
                worstAllocations = std::max (worstAllocations, allocations);
                worstFrees = std::max (worstFrees, frees);
                worstLocks = std::max (worstLocks, locks);
                blocks.fetch_add (1);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });
    ASSERT_TRUE (lumeris::test::waitUntil ([&] { return baselineDone.load(); }, std::chrono::seconds (60)))
        << "the audio thread did not process its baseline blocks";

#if LUMERIS_SANITIZER_BUILD
    // Instrumented, an opening costs seconds; LeakSanitizer checks every allocation at the
    // end instead of the resident-memory trend below.
    constexpr int kOpenings = 30, kWarmUp = 10;
#else
    constexpr int kOpenings = 100, kWarmUp = 20;
#endif
    ProcessFootprint afterWarmUp;
    bool sizedLikeTheEditor = true;
    for (int i = 0; i < kOpenings; ++i)
    {
        auto* editor = open (*instance);
        ASSERT_NE (editor, nullptr);
        // Every opening lives long enough for its GL context to start and draw; some take the
        // audio thread's work for longer. (Closing within a few milliseconds of opening is the
        // next test.)
        pump (i % 10 == 0 ? 300 : 60);
        // The plug-in's window: the basic pane (546 x 398) or the advanced (876 x 398), at a scale.
        const double aspect = double (editor->getWidth()) / std::max (1, editor->getHeight());
        if (editor->getHeight() < 398 || (std::abs (aspect - 546.0 / 398.0) > 0.02 && std::abs (aspect - 876.0 / 398.0) > 0.02))
        {
            sizedLikeTheEditor = false;
            ADD_FAILURE() << "opening " << i << ": " << editor->getWidth() << " x " << editor->getHeight();
        }
        close (*instance, editor);
        if (i + 1 == kWarmUp)
        {
            // Measured as at the end: once the messages the closing left have run (the editor
            // hands its freed memory back to the system then).
            pump (200);
            afterWarmUp = ProcessFootprint::now();
        }
    }
    pump (200);
    const auto atEnd = ProcessFootprint::now();
    stop.store (true);
    audio.join();
    instance->setPlayHead (nullptr);
    instance->releaseResources();

    EXPECT_TRUE (sizedLikeTheEditor);
    EXPECT_TRUE (countersWork);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (blocksOverBaseline, 0) << "worst block: " << worstAllocations << " allocations, " << worstFrees
                                      << " frees, " << worstLocks << " locks; without an editor: " << baseAllocations
                                      << ", " << baseFrees << ", " << baseLocks;
    // The openings after the warm-up leave no thread or file behind, and the memory allocated
    // grows by less than 100 KiB an opening (one leaked editor is megabytes: its window buffers
    // alone are several). Resident memory also counts what the C library keeps of freed blocks
    // for reuse: each thread's heap keeps a few megabytes at its top, and under load the
    // openings' render and rasteriser threads come to use more heaps. It grows by less than a
    // quarter of a megabyte an opening.
    EXPECT_LE (atEnd.threads, afterWarmUp.threads);
    EXPECT_LE (atEnd.files, afterWarmUp.files);
#if ! LUMERIS_SANITIZER_BUILD
    EXPECT_LT (atEnd.allocatedKiB - afterWarmUp.allocatedKiB, (kOpenings - kWarmUp) * 100L)
        << "allocated " << afterWarmUp.allocatedKiB << " KiB after the warm-up, " << atEnd.allocatedKiB << " KiB at the end";
    EXPECT_LT (atEnd.residentKiB - afterWarmUp.residentKiB, (kOpenings - kWarmUp) * 256L)
        << "resident " << afterWarmUp.residentKiB << " KiB after the warm-up, " << atEnd.residentKiB << " KiB at the end";
    std::printf ("allocated %+ld KiB, resident %+ld KiB over %d openings\n", atEnd.allocatedKiB - afterWarmUp.allocatedKiB,
                 atEnd.residentKiB - afterWarmUp.residentKiB, kOpenings - kWarmUp);
#endif
}

namespace
{
// The virtual display's pixels as a person sees them (the plug-in's GL window draws into the
// screen), read through a connection of our own.
struct VirtualScreen
{
    Display* display = XOpenDisplay (nullptr);
    VirtualScreen() = default;
    VirtualScreen (const VirtualScreen&) = delete;
    VirtualScreen& operator= (const VirtualScreen&) = delete;
    ~VirtualScreen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // 0xRRGGBB of each pixel of the rectangle, rows top first (empty when it cannot be read).
    std::vector<uint32_t> grab (int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, static_cast<unsigned> (w),
                                   static_cast<unsigned> (h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        out.reserve (static_cast<size_t> (w * h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back (static_cast<uint32_t> (XGetPixel (image, i, j)) & 0xFFFFFFu);
        XDestroyImage (image);
        return out;
    }
};

bool farApart (uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : { 0, 8, 16 })
        d = std::max (d, std::abs (static_cast<int> ((a >> shift) & 0xFF) - static_cast<int> ((b >> shift) & 0xFF)));
    return d > 24;
}

// Feeds the instance a 1 kHz sine of amplitude 0.5 (-6 dBFS) at the pace of real time.
class HostedTone
{
public:
    HostedTone (AudioPluginInstance& i, int block) : instance (i), blockSize (block), thread ([this] { run(); }) {}
    ~HostedTone()
    {
        stop.store (true);
        thread.join();
    }

private:
    void run()
    {
        AudioBuffer<float> buffer (2, blockSize);
        MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / 48000.0));
        auto next = std::chrono::steady_clock::now();
        for (int64_t n = 0; ! stop.load();)
        {
            for (int i = 0; i < blockSize; ++i, ++n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * static_cast<float> (std::sin (2.0 * M_PI * static_cast<double> (n % 48) / 48.0)));
            instance.processBlock (buffer, midi);
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::milliseconds (100))
                next = now;
            std::this_thread::sleep_until (next);
        }
    }

    AudioPluginInstance& instance;
    const int blockSize;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

// The hosted editor closed and opened again on an instance that keeps processing a tone: every
// opening shows the tone on the input meter and the sidebar's dots travelling, on the screen.
// (An editor opened after the first one once got no audio snapshot: its display was built
// without the instance's meters and stood still.)
TEST_F (HostedEditor, VST3EditorReopenedOnARunningInstanceShowsItLive)
{
    // The advanced pane, which holds the input meter, opens with the window.
    const auto config = home.getChildFile ("config");
    config.createDirectory();
    ASSERT_TRUE (config.getChildFile ("com.example.drovane.7416.json").replaceWithText ("{\"AlwaysOpenAdvPane\": 1}"));

    constexpr int kBlock = 512;
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, kBlock, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, kBlock);
    VirtualScreen screen;
    ASSERT_NE (screen.display, nullptr);
    {
        HostedTone tone (*instance, kBlock);
        // Window units of the input meter (its gain control's value area x 554, y 54, 56 x 122,
        // the bar 8 wide at its left) and of the sidebar's display (488, 64, 54 x 54).
        constexpr int kMeterX = 554, kMeterTop = 54, kMeterHeight = 122, kMinus6Height = 61;
        const juce::Rectangle<int> sidebar (488, 64, 54, 54);
        for (int opening = 0; opening < 4; ++opening)
        {
            SCOPED_TRACE ("opening " + std::to_string (opening));
            auto* editor = open (*instance);
            ASSERT_NE (editor, nullptr);
            const double scale = editor->getWidth() / 876.0;
            ASSERT_NEAR (double (editor->getHeight()) / scale, 398.0, 4.0) << "not the advanced pane";
            const auto px = [scale] (double units) { return static_cast<int> (std::lround (units * scale)); };

            // The bar: from the bottom of the value area up to the highest row where the bar's
            // column differs from the empty well beside it.
            int height = 0;
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000;
            do
            {
                pump (20);
                const int top = px (kMeterTop), rows = px (kMeterHeight);
                const auto bar = screen.grab (px (kMeterX + 4), top, 1, rows);
                const auto well = screen.grab (px (kMeterX + 14), top, 1, rows);
                height = 0;
                for (int y = 2; y < rows - 1 && bar.size() == well.size() && ! bar.empty(); ++y)
                    if (farApart (bar[size_t (y)], well[size_t (y)]))
                    {
                        height = rows - y;
                        break;
                    }
            } while (std::abs (height - px (kMinus6Height)) > px (4) && juce::Time::getMillisecondCounterHiRes() < deadline);
            EXPECT_NEAR (height, px (kMinus6Height), px (4)) << "the input meter does not show the -6 dBFS tone";

            const auto grabSidebar = [&] {
                return screen.grab (px (sidebar.getX()), px (sidebar.getY()), px (sidebar.getWidth()), px (sidebar.getHeight()));
            };
            const auto first = grabSidebar();
            bool moved = false;
            const auto motionDeadline = juce::Time::getMillisecondCounterHiRes() + 5000;
            while (! moved && juce::Time::getMillisecondCounterHiRes() < motionDeadline)
            {
                pump (20);
                const auto now = grabSidebar();
                for (size_t i = 0; i < now.size() && i < first.size() && ! moved; ++i)
                    moved = farApart (now[i], first[i]);
            }
            EXPECT_TRUE (moved) << "the sidebar's dots stand still";
            close (*instance, editor);
        }
    }
    instance->releaseResources();
}

// Input as the X server gets it from a mouse and a keyboard (XTest), on its own connection.
struct VirtualInput
{
    Display* display = XOpenDisplay (nullptr);
    VirtualInput() = default;
    VirtualInput (const VirtualInput&) = delete;
    VirtualInput& operator= (const VirtualInput&) = delete;
    ~VirtualInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool usable()
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
    }
    void move (int x, int y)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XFlush (display);
    }
    void click (int x, int y)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }
    void key (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }
};

// A value typed into the hosted window: a click on Amount's value box gives the control the
// keyboard focus, digits start a typed entry, Return commits it on the parameter (the host
// sees it), and Escape throws a second entry away. No window manager runs here: the click is
// what gives the plug-in's window the X input focus.
TEST_F (HostedEditor, VST3EditorTakesATypedValueAfterAClick)
{
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    VirtualInput input;
    if (! input.usable())
        GTEST_SKIP() << "the X server offers no XTest";
    auto* amount = instance->getParameters()[6];
    ASSERT_TRUE (amount->getName (32).containsIgnoreCase ("Amount")) << amount->getName (32);
    amount->setValueNotifyingHost (0.12f); // 12 %: its value box sits where the click goes
    auto* editor = open (*instance);
    ASSERT_NE (editor, nullptr);
    pump (1500);
    // Amount's value box at 12 % in window units (control at 170, 36; its box near the value),
    // at the window's scale.
    const double scale = editor->getWidth() / 546.0;
    const auto px = [scale] (double units) { return static_cast<int> (std::lround (units * scale)); };
    const auto waitForText = [&] (const String& text) {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000;
        while (amount->getCurrentValueAsText() != text && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (20);
        return amount->getCurrentValueAsText();
    };
    ASSERT_EQ (waitForText ("12 %"), "12 %");

    input.click (px (200), px (224));
    pump (300);
    for (KeySym k : { XK_5, XK_0 })
    {
        input.key (k);
        pump (50);
    }
    input.key (XK_Return);
    EXPECT_EQ (waitForText ("50 %"), "50 %") << "the typed value did not reach the parameter";

    // The focus stays on the control: another entry, thrown away with Escape.
    for (KeySym k : { XK_7, XK_Escape })
    {
        input.key (k);
        pump (100);
    }
    pump (300);
    EXPECT_EQ (amount->getCurrentValueAsText(), "50 %") << "Escape did not throw the entry away";
    close (*instance, editor);
    instance->releaseResources();
}

// Closing the hosted editor a few milliseconds after opening it, while its GL context may still
// be starting on the render thread (and before its first frame).
TEST_F (HostedEditor, VST3EditorClosedRightAfterOpening)
{
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 256);
    for (int i = 0; i < 50; ++i)
    {
        auto* editor = open (*instance);
        ASSERT_NE (editor, nullptr);
        pump (i % 3);
        close (*instance, editor);
    }
    instance->releaseResources();
}

TEST_F (HostedEditor, LV2EditorIsConstructedAndDestroyed)
{
    LV2PluginFormat lv2Format;
    lumeris_host::addLV2Folder (lv2Format, File (LUMERIS_LV2_BUNDLE).getParentDirectory());
    String error;
    auto instance = lumeris_host::loadLV2 (lv2Format, LUMERIS_LV2_URI, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);
    auto* editor = open (*instance);
    ASSERT_NE (editor, nullptr);
    pump (500);
    EXPECT_GE (editor->getHeight(), 398);
    EXPECT_GE (editor->getWidth(), 546);
    AudioBuffer<float> buffer (2, 512);
    MidiBuffer midi;
    buffer.clear();
    instance->processBlock (buffer, midi);
    close (*instance, editor);
    // The instance runs on without its editor, and opens a new one.
    instance->processBlock (buffer, midi);
    editor = open (*instance);
    ASSERT_NE (editor, nullptr);
    pump (50);
    close (*instance, editor);
    instance->releaseResources();
}

namespace
{
// What a person sees of the editor at one window size, read off the screen: places in window
// units (the advanced pane closed) where a drawn control or the panes' artwork puts ink on its
// background. Each one shows at every size, at the window's scale.
struct DrawnPlace
{
    const char* what;
    int x, y, w, h;
};
constexpr DrawnPlace kDrawnPlaces[] = {
    { "the sidebar's preset icon", 503, 21, 23, 22 },
    { "the sidebar's menu dots", 498, 371, 33, 12 },
    { "the preset bar's name", 203, 354, 75, 14 },
    { "the footer's icons", 88, 381, 108, 12 },
    { "the Tape card's Saturate value", 433, 141, 40, 20 },
    { "the Tape header's switch", 468, 5, 11, 26 },
    { "the Tape header's title (artwork)", 378, 10, 36, 14 },
};
// Window units of the footer's zoom buttons, and of controls with tooltips at the editor's edges.
constexpr int kZoomOutX = 443, kZoomInX = 468, kZoomY = 387;
struct TipPlace
{
    const char* what;
    int x, y;
};
constexpr TipPlace kTipPlaces[] = {
    { "Tape header's switch (top right)", 473, 12 },
    { "rate mode (left)", 49, 61 },
    { "footer's settings icon (bottom)", 96, 387 },
    { "sidebar's menu dots (bottom right)", 515, 377 },
};

// The window sizes the zoom buttons step through, from 100 %: one step down, then up to the top.
struct SizeStep
{
    int percent;
    int button;
};
constexpr SizeStep kSizeSteps[] = { { 80, kZoomOutX }, { 100, kZoomInX }, { 120, kZoomInX }, { 140, kZoomInX }, { 200, kZoomInX } };
juce::Rectangle<int> editorSizeFor (int percent)
{
    const int w = static_cast<int> (std::floor (static_cast<float> (percent) * 0.01f * 546.0f));
    return { w, static_cast<int> (std::floor (398.0f * (static_cast<float> (w) / 546.0f))) };
}

// The X windows as the server has them.
struct XRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool contains (const XRect& r) const { return r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h; }
    std::string text() const
    {
        return std::to_string (w) + " x " + std::to_string (h) + " at " + std::to_string (x) + ", " + std::to_string (y);
    }
};
XRect screenRect (Display* d, Window w)
{
    XWindowAttributes a {};
    XRect r;
    if (XGetWindowAttributes (d, w, &a) == 0)
        return r;
    Window child = 0;
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &r.x, &r.y, &child);
    r.w = a.width;
    r.h = a.height;
    return r;
}
std::vector<Window> childrenOf (Display* d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree (d, w, &root, &parent, &children, &n) != 0 && children != nullptr)
    {
        out.assign (children, children + n);
        XFree (children);
    }
    return out;
}
bool mapped (Display* d, Window w)
{
    XWindowAttributes a {};
    return XGetWindowAttributes (d, w, &a) != 0 && a.map_state == IsViewable;
}
// The largest shown top-level window (the application's), or the smallest one that is not
// `other` (a tooltip); 0 when none.
Window shownTopLevel (Display* d, bool largest, Window other = 0)
{
    XSync (d, False);
    Window found = 0;
    long foundArea = 0;
    for (auto w : childrenOf (d, DefaultRootWindow (d)))
        if (w != other && mapped (d, w))
        {
            const auto r = screenRect (d, w);
            const long area = static_cast<long> (r.w) * r.h;
            if (r.w > 1 && r.h > 1 && (found == 0 || (largest ? area > foundArea : area < foundArea)))
                std::tie (found, foundArea) = std::make_pair (w, area);
        }
    return found;
}
// The surface the editor draws into: the largest shown window inside the host's window.
XRect drawingSurface (Display* d, Window top)
{
    XRect best;
    std::vector<Window> pending = childrenOf (d, top);
    while (! pending.empty())
    {
        const Window w = pending.back();
        pending.pop_back();
        if (! mapped (d, w))
            continue;
        const auto r = screenRect (d, w);
        if (r.w * r.h > best.w * best.h)
            best = r;
        for (auto c : childrenOf (d, w))
            pending.push_back (c);
    }
    return best;
}

// Ink: pixels far from the place's most common colour (its background).
bool inked (const std::vector<uint32_t>& pixels, int minimum)
{
    std::map<uint32_t, int> counts;
    for (auto p : pixels)
        ++counts[p];
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most)
            std::tie (background, most) = std::make_pair (colour, n);
    int ink = 0;
    for (auto p : pixels)
        ink += farApart (p, background) ? 1 : 0;
    return ink >= minimum;
}

// Where a failing check leaves a picture of the screen: a folder beside this executable (two
// checkouts or builds on one machine never write over each other's), the test's name in the
// file's (nor do two tests of one build).
std::string failureImagePath (const std::string& what)
{
    const auto folder = std::filesystem::read_symlink ("/proc/self/exe").parent_path() / "failure-images";
    std::error_code ec;
    std::filesystem::create_directories (folder, ec);
    std::string name = what;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string (test->test_suite_name()) + "." + test->name() + "-" + what;
    std::replace (name.begin(), name.end(), '/', '_'); // a parameterised test's name
    return (folder / (name + ".png")).string();
}

// Steps a window through every offered size with its zoom buttons, as a user does, and checks
// at each one that the host's window, the editor's drawing surface and what is drawn agree, and
// that tooltips at the editor's edges lie whole inside the host's window.
// `hostWindow` finds the host's top-level X window; `editorSize` is the size the host gave the
// editor (empty when the host's own component is not reachable from here).
using HostWindow = std::function<Window()>;
using EditorSize = std::function<juce::Rectangle<int> (int)>;
using PumpFor = std::function<void (int)>;

void checkWindowAt (int percent, VirtualScreen& screen, VirtualInput& input, const HostWindow& hostWindow,
                    const EditorSize& editorSize, const PumpFor& pumpFor, bool tooltips)
{
        Display* d = screen.display;
        SCOPED_TRACE ("at " + std::to_string (percent) + " %");
        const auto expected = editorSize (percent);
        XRect surface;
        Window top = 0;
        const auto sized = [&] {
            top = hostWindow();
            surface = top != 0 ? drawingSurface (d, top) : XRect();
            return surface.w == expected.getWidth() && surface.h == expected.getHeight();
        };
        for (auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000;
             ! sized() && juce::Time::getMillisecondCounterHiRes() < deadline;)
            pumpFor (20);
        ASSERT_TRUE (sized()) << "the drawing surface is " << surface.text() << ", not "
                              << expected.getWidth() << " x " << expected.getHeight();
        const auto window = screenRect (d, top);
        EXPECT_TRUE (window.contains (surface)) << "the host's window " << window.text() << " cuts the surface";
        const auto editor = editorSize (0);
        if (! editor.isEmpty())
        {
            EXPECT_EQ (editor, expected) << "the host's editor component";
        }

        const double scale = surface.w / 546.0;
        const auto px = [scale] (int units) { return static_cast<int> (std::lround (units * scale)); };
        std::vector<std::string> missing;
        const auto drawn = [&] {
            missing.clear();
            for (const auto& place : kDrawnPlaces)
                if (! inked (screen.grab (surface.x + px (place.x), surface.y + px (place.y), std::max (1, px (place.w)),
                                          std::max (1, px (place.h))),
                             std::max (4, px (place.w) * px (place.h) / 40)))
                    missing.push_back (place.what);
            return missing.empty();
        };
        for (auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000;
             ! drawn() && juce::Time::getMillisecondCounterHiRes() < deadline;)
            pumpFor (50);
        for (const auto& what : missing)
            ADD_FAILURE() << "not drawn: " << what;
        if (! missing.empty())
        {
            const auto shot = failureImagePath ("window-size-" + std::to_string (percent));
            std::system (("import -window root '" + shot + "' >/dev/null 2>&1").c_str());
            ADD_FAILURE() << "see " << shot;
        }

        for (const auto& tip : kTipPlaces)
        {
            if (! tooltips)
                break;
            SCOPED_TRACE (tip.what);
            // The last place's tip goes first (its window is destroyed when it hides: measured
            // then, it has no size), so the window found next is this place's.
            for (auto deadline = juce::Time::getMillisecondCounterHiRes() + 3000;
                 shownTopLevel (d, false, top) != 0 && juce::Time::getMillisecondCounterHiRes() < deadline;)
                pumpFor (50);
            input.move (surface.x + px (tip.x) - 2, surface.y + px (tip.y) - 2);
            pumpFor (60);
            input.move (surface.x + px (tip.x), surface.y + px (tip.y));
            // A tip shown and measured with a size (re-found each time: a tip may be shown anew).
            XRect shown;
            for (auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000; juce::Time::getMillisecondCounterHiRes() < deadline;)
            {
                pumpFor (50);
                if (const Window tipWindow = shownTopLevel (d, false, top); tipWindow != 0)
                {
                    pumpFor (100);
                    if (const Window again = shownTopLevel (d, false, top); again == tipWindow)
                        if (shown = screenRect (d, tipWindow); shown.w > 1 && shown.h > 1)
                            break;
                }
                shown = {};
            }
            if (shown.w <= 1)
            {
                ADD_FAILURE() << "no tooltip";
                continue;
            }
            const XRect screenArea { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
            EXPECT_TRUE (screenArea.contains (shown)) << "the tooltip " << shown.text() << " is not whole on the screen";
            EXPECT_TRUE (window.contains (shown)) << "the tooltip " << shown.text() << " reaches out of the host's window "
                                                  << window.text();
            input.move (surface.x + px (10), surface.y + px (120)); // off the tooltip's control
            pumpFor (30);
        }
}

// `tipsBeforeFirstClick`: whether tooltips are checked before the first click into the window too.
void stepThroughEveryWindowSize (VirtualScreen& screen, VirtualInput& input, const HostWindow& hostWindow,
                                 const EditorSize& editorSize, const PumpFor& pumpFor, bool tooltips,
                                 bool tipsBeforeFirstClick = true)
{
    Display* d = screen.display;
    const auto check = [&] (int percent) { checkWindowAt (percent, screen, input, hostWindow, editorSize, pumpFor, tooltips); };
    checkWindowAt (100, screen, input, hostWindow, editorSize, pumpFor, tooltips && tipsBeforeFirstClick);
    for (const auto& step : kSizeSteps)
    {
        const auto before = drawingSurface (d, hostWindow());
        const double scale = before.w / 546.0;
        input.click (before.x + static_cast<int> (std::lround (step.button * scale)),
                     before.y + static_cast<int> (std::lround (kZoomY * scale)));
        pumpFor (100);
        check (step.percent);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
} // namespace

// Every size the zoom buttons offer, in a host's window: the VST3's editor in a document window
// of JUCE's hosting (which follows the size the plug-in asks for). At 80 % only the top-left
// 80 % of the window was drawn (the controls' visible part was taken in window units inside the
// scaled content), and a tooltip near the editor's edge reached out of the window. Tooltips
// are checked before the first click into the window too: JUCE takes the process for a
// background one until a window of its own receives the focus, and the editor showed none
// until a click into it.
TEST_F (HostedEditor, VST3WindowDrawsTheWholeEditorAtEveryOfferedSize)
{
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    VirtualScreen screen;
    VirtualInput input;
    if (! input.usable())
        GTEST_SKIP() << "the X server offers no XTest";
    ignoreXErrors();
    auto* editor = instance->createEditorIfNeeded();
    ignoreXErrors();
    ASSERT_NE (editor, nullptr);
    {
        DocumentWindow window ("Lumeris VST3 host", Colours::black, DocumentWindow::closeButton);
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (editor, true);
        window.setTopLeftPosition (40, 30);
        window.setVisible (true);
        window.addToDesktop();
        pump (1000);
        stepThroughEveryWindowSize (
            screen, input,
            [&] { return static_cast<Window> (reinterpret_cast<uintptr_t> (window.getPeer()->getNativeHandle())); },
            [&] (int percent) { return percent == 0 ? editor->getLocalBounds() : editorSizeFor (percent); },
            [] (int ms) { pump (ms); }, true);
        instance->editorBeingDeleted (editor);
        window.clearContentComponent();
        delete editor;
        pump (50);
    }
    instance->releaseResources();
}

// The same in the Standalone's window (the application itself, on this display), and with a
// window manager that keeps the window's size when the editor asks for a smaller one: the
// window then drew the controls at 80 % over panes left at 100 %, or everything at 80 % in a
// corner of the window.
TEST_F (HostedEditor, StandaloneWindowDrawsTheWholeEditorAtEveryOfferedSize)
{
    VirtualScreen screen;
    VirtualInput input;
    if (! input.usable())
        GTEST_SKIP() << "the X server offers no XTest";
    Display* d = screen.display;
    if (std::string (LUMERIS_STANDALONE_APP).empty())
        GTEST_SKIP() << "this build makes no Standalone";
    ChildProcess app;
    ASSERT_TRUE (app.start (StringArray { LUMERIS_STANDALONE_APP }, 0));
    struct Ender
    {
        ChildProcess& app;
        ~Ender() { app.kill(); }
    } ender { app };
    const auto appWindow = [&] { return shownTopLevel (d, true); };
    const auto wait = [] (int ms) { juce::Thread::sleep (ms); };
    ASSERT_TRUE (lumeris::test::waitUntil ([&] { return appWindow() != 0; }, std::chrono::seconds (30)))
        << "the Standalone shows no window";
    const auto sizes = [] (int percent) { return percent == 0 ? juce::Rectangle<int>() : editorSizeFor (percent); };
    stepThroughEveryWindowSize (screen, input, appWindow, sizes, wait, true);
    if (HasFatalFailure())
        return;

    // Back to 100 %, then 80 % with a window manager that keeps the window at its size (548 x
    // 456): the editor follows the window it has, whole, at 100 %.
    const Window top = appWindow();
    const auto stepDown = [&] {
        const auto surface = drawingSurface (d, top);
        const double scale = surface.w / 546.0;
        input.click (surface.x + static_cast<int> (std::lround (kZoomOutX * scale)),
                     surface.y + static_cast<int> (std::lround (kZoomY * scale)));
        return lumeris::test::waitUntil ([&] { return drawingSurface (d, top).w < surface.w; }, std::chrono::seconds (10));
    };
    while (drawingSurface (d, top).w > editorSizeFor (100).getWidth())
        ASSERT_TRUE (stepDown());
    const auto windowAt100 = screenRect (d, top);
    ASSERT_TRUE (stepDown());
    XResizeWindow (d, top, static_cast<unsigned> (windowAt100.w), static_cast<unsigned> (windowAt100.h));
    XSync (d, False);
    checkWindowAt (100, screen, input, appWindow, sizes, wait, true);
}

namespace
{
// What a host's wrapper hears of the plug-in's own state: JUCE's hosting turns the VST3's
// setDirty (and the LV2's state:StateChanged, written with the next block) into this.
struct StateChangeCounter : AudioProcessorListener
{
    std::atomic<int> changes { 0 };
    void audioProcessorParameterChanged (AudioProcessor*, int, float) override {}
    void audioProcessorChanged (AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++changes;
    }
};
} // namespace

// A host keeps what the user did in the plug-in's window: a value typed in the editor reaches
// the host as a change of the plug-in's state (Ardour marks its session modified on exactly
// this, and without it quit without asking and lost the LV2's edits). Opening the editor is no
// edit: it tells the host nothing.
TEST_F (HostedEditor, VST3EditorEditReachesTheHostAsAStateChange)
{
    VirtualInput input;
    if (! input.usable())
        GTEST_SKIP() << "the X server offers no XTest";
    String error;
    auto instance = lumeris_host::loadVST3 (File (LUMERIS_VST3_BUNDLE), 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    StateChangeCounter counter;
    instance->addListener (&counter);
    auto* amount = instance->getParameters()[6];
    ASSERT_EQ (amount->getName (64), "Amount");
    amount->setValueNotifyingHost (0.12f); // 12 %: its value box sits where the click goes

    AudioBuffer<float> buffer (2, 512);
    MidiBuffer midi;
    // The host's loop: blocks and the message loop.
    const auto run = [&] (int ms) {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + ms;
        do
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            pump (10);
        } while (juce::Time::getMillisecondCounterHiRes() < deadline);
    };
    const auto runUntil = [&] (const std::function<bool()>& done, int ms) {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + ms;
        while (! done() && juce::Time::getMillisecondCounterHiRes() < deadline)
            run (20);
        return done();
    };
    run (300);
    counter.changes = 0;

    auto* editor = open (*instance);
    ASSERT_NE (editor, nullptr);
    run (1500);
    EXPECT_EQ (counter.changes.load(), 0) << "opening the editor told the host of a change";
    const double scale = editor->getWidth() / 546.0;
    const auto px = [scale] (double units) { return static_cast<int> (std::lround (units * scale)); };

    // A typed value: a click on Amount's value box, 5 0 Return.
    input.click (px (200), px (224));
    run (300);
    for (KeySym k : { XK_5, XK_0, XK_Return })
    {
        input.key (k);
        run (50);
    }
    EXPECT_TRUE (runUntil ([&] { return amount->getCurrentValueAsText() == "50 %"; }, 5000))
        << "the typed value did not reach the parameter: " << amount->getCurrentValueAsText();
    EXPECT_TRUE (runUntil ([&] { return counter.changes.load() > 0; }, 5000)) << "the host did not hear of the typed value";

    close (*instance, editor);
    instance->removeListener (&counter);
    instance->releaseResources();
}
