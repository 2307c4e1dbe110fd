// The editor's own costs under Xvfb with Mesa's llvmpipe: the 16 ms timer tick on the message
// thread (queues drained, parameters polled, controls updated, render frame published), and one
// whole editor frame on the render thread with every layer dirty (background repainted, the
// sketch fully redrawn, every drawn component re-rasterised), at window scales 100 % and 200 %,
// timed up to glFinish. The background repaint draws the panes' kept artwork images; the second
// argument 1 makes the panes rasterise their artwork again as well (what a theme, language or
// channel-layout change costs). The counter "budget" is the time as a share of a 60 fps frame.
// The open editor as a host shows it, its own timer running: the CPU time of every thread of
// the process (message thread, timer, render thread, llvmpipe's workers) but the audio thread,
// as a share of one core ("cores"), with nothing moving and with a tone playing (argument 1);
// each iteration is one second of the message loop (--benchmark_min_time=20 for 20 seconds).

#include "GLHarness.h"
#include "tests/framework/PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "tests/ui/editor/ToneFeeder.h"
#include "ui/editor/KVLAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "support/SourceTree.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's Linux message loop
}

namespace
{
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// A prepared processor and its editor, open on the virtual display at one window scale.
struct EditorBenchRig
{
    explicit EditorBenchRig (float scalePercent, bool ownTimer = false)
    {
        juce::registerLumerisEditor();
        home.factoryFile().getParentDirectory().createDirectory();
        juce::File (lumeris::test::sourcePath ("resources/presets/KVPresets.json")).copyFileTo (home.factoryFile());
        processor = std::make_unique<juce::KVLAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor = dynamic_cast<juce::KVLAudioProcessorEditor*> (processor->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setWindowScalePercent (scalePercent);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ready = waitForFrames (3);
        if (ownTimer)
            return;
        // The benchmarks run the tick and the frames themselves.
        editor->stopTimer();
        toolkittest::pumpMessagesUntil ([] { return false; }, 50);
    }

    ~EditorBenchRig()
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        processor->editorBeingDeleted (editor);
        delete editor;
        toolkittest::pumpMessagesUntil ([] { return false; }, 5);
    }

    // The editor draws only what changes: each tick is asked for a frame.
    bool waitForFrames (int n)
    {
        const int target = editor->renderedFrames.load() + n;
        return toolkittest::pumpMessagesUntil ([&] {
            editor->requestFrame();
            return editor->renderedFrames.load() >= target;
        }, 20000);
    }

    // Every layer dirty: the background (which also sends the sketch into a full redraw) and
    // every drawn component below the editor; with artwork, the panes' artwork too (a set of
    // hidden parameters that hides nothing, changed each time, draws the same pixels).
    void markEverythingDirty (bool artwork)
    {
        if (artwork)
        {
            artworkToggle = ! artworkToggle;
            const std::set<int> hidden = artworkToggle ? std::set<int> { -1 } : std::set<int> {};
            editor->basicLayout->setHiddenParameters (hidden);
            editor->advancedLayout->setHiddenParameters (hidden);
        }
        editor->backgroundDirty.store (true);
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* k = dynamic_cast<juce::KVLSkiaComponent*> (&c))
                k->markDirty();
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*editor);
    }

    // Runs the editor's render callback once on the render thread; the seconds it took.
    double timedFrame()
    {
        std::atomic<bool> done { false };
        double seconds = 0;
        editor->openGLContext.executeOnGLThread (
            [&] (juce::OpenGLContext&) {
                juce::gl::glFinish();
                const auto start = std::chrono::steady_clock::now();
                editor->renderOpenGL();
                juce::gl::glFinish();
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                done.store (true);
            },
            false);
        toolkittest::pumpMessagesUntil ([&] { return done.load(); }, 20000);
        return seconds;
    }

    lumeris::test::TempHome home;
    std::unique_ptr<juce::KVLAudioProcessor> processor;
    juce::KVLAudioProcessorEditor* editor = nullptr;
    bool ready = false;
    bool artworkToggle = false;
};

void setBudget (benchmark::State& state, double totalSeconds)
{
    const double perIteration = state.iterations() > 0 ? totalSeconds / double (state.iterations()) : 0.0;
    state.counters["budget"] = perIteration / kFrameBudgetSeconds;
}

void BM_EditorTimerTick (benchmark::State& state)
{
    EditorBenchRig rig (float (state.range (0)));
    if (! rig.ready)
    {
        state.SkipWithError ("the editor drew no frames");
        return;
    }
    double total = 0;
    int frames = rig.editor->renderedFrames.load();
    for (auto _ : state)
    {
        rig.editor->requestFrame(); // a tick that asks for a frame, as while anything moves
        const auto start = std::chrono::steady_clock::now();
        rig.editor->timerCallback();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        total += seconds;
        // The frame the tick asked for runs outside the timed part, buffer swap included, as
        // between real ticks: a tick that meets the render thread inside its swap waits for it
        // (Component::isShowing asks the X server, whose display lock the swap holds).
        state.PauseTiming();
        toolkittest::pumpMessagesUntil ([&] { return rig.editor->renderedFrames.load() > frames; }, 100);
        toolkittest::pumpMessagesUntil ([] { return false; }, 20);
        frames = rig.editor->renderedFrames.load();
        state.ResumeTiming();
    }
    setBudget (state, total);
}

// CPU time of every thread of this process but one, in seconds (the scheduler's count).
double processCpuSeconds (long exceptThread)
{
    double total = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        if (std::stol (entry.path().filename().string()) == exceptThread)
            continue;
        std::ifstream in (entry.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += double (ns) * 1.0e-9;
    }
    return total;
}

// The message loop as an application runs it for a while: each call waits for the next
// message (the tests' pump polls every millisecond, which would count here).
void runMessageLoop (std::chrono::steady_clock::duration length)
{
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void BM_EditorThreadsCpu (benchmark::State& state)
{
    EditorBenchRig rig (100.0f, true);
    if (! rig.ready)
    {
        state.SkipWithError ("the editor drew no frames");
        return;
    }
    std::unique_ptr<editortest::ToneFeeder> tone;
    if (state.range (0) != 0)
    {
        tone = std::make_unique<editortest::ToneFeeder> (*rig.processor, 2);
        tone->setAmplitude (0.5f);
    }
    runMessageLoop (std::chrono::seconds (1)); // the opening's frames pass
    const long audioThread = tone != nullptr ? tone->threadId() : 0;
    double cpu = 0, wall = 0;
    const int frames = rig.editor->renderedFrames.load();
    for (auto _ : state)
    {
        const double before = processCpuSeconds (audioThread);
        const auto start = std::chrono::steady_clock::now();
        runMessageLoop (std::chrono::seconds (1));
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds (audioThread) - before;
        wall += seconds;
        state.SetIterationTime (seconds);
    }
    state.counters["cores"] = cpu / wall;
    state.counters["frames_per_s"] = double (rig.editor->renderedFrames.load() - frames) / wall;
}

void BM_EditorWholeFrame (benchmark::State& state)
{
    EditorBenchRig rig (float (state.range (0)));
    if (! rig.ready)
    {
        state.SkipWithError ("the editor drew no frames");
        return;
    }
    double total = 0;
    for (auto _ : state)
    {
        rig.markEverythingDirty (state.range (1) != 0);
        const double seconds = rig.timedFrame();
        state.SetIterationTime (seconds);
        total += seconds;
    }
    setBudget (state, total);
}
} // namespace

// Arguments: the window scale in percent; for the whole frame, 1 when the panes' artwork is
// rasterised again too.
BENCHMARK (BM_EditorTimerTick)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond);
// Argument: 1 with a tone playing.
BENCHMARK (BM_EditorThreadsCpu)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_EditorWholeFrame)
    ->Args ({ 100, 0 })
    ->Args ({ 200, 0 })
    ->Args ({ 100, 1 })
    ->Args ({ 200, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
