// The editor between its threads: opened and closed again and again on a processor whose
// audio thread processes a tone in real time and now and then resets it (as a host's
// wrapper does when processing restarts), while the message thread changes a parameter and
// the render thread draws, and a user changes the theme, the language, the pane, the scale,
// the preset, the focus or the modal state. Every opening that lives long enough draws
// frames and takes the render resets; a closed editor's queues take nothing more. Labelled
// "threads": the ThreadSanitizer build runs it.

#include "EditorTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace editortest;

TEST (EditorThreads, OpeningAndClosingWhileTheAudioThreadProcesses)
{
    AppearanceScope appearance;
    EditorRig rig (false);
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512, kAmount = 6;
    rig.processor->prepareToPlay (kRate, kBlock);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, resets { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, 0.5f * float (std::sin (2.0 * M_PI * 1000.0 * double (i) / kRate)));
            rig.processor->processBlock (buffer, midi);
            blocks.fetch_add (1);
            if (b % 40 == 39)
            {
                rig.processor->reset();
                resets.fetch_add (1);
            }
            // Real time's pace, not faster (an instrumented build may be slower).
            next = std::max (next + period, std::chrono::steady_clock::now() - period);
            std::this_thread::sleep_until (next);
        }
    });

    // What a user does while the editor is open, one per opening that draws: each changes what
    // the timer hands to the render thread (theme, language, pane, scale, the focused control's
    // ring, a preset's values reaching the audio thread, a modal state that stops the sketch).
    const std::vector<std::pair<const char*, std::function<void (KVLAudioProcessorEditor&)>>> userActions = {
        { "the dark theme", [] (KVLAudioProcessorEditor& e) { e.setDarkMode (1); } },
        { "a language", [] (KVLAudioProcessorEditor& e) { e.setLanguage (KVLLanguage::Japanese); } },
        { "the advanced pane", [] (KVLAudioProcessorEditor& e) { e.setAdvancedPaneOpen (! e.advancedPaneOpen, false); } },
        { "a window scale", [] (KVLAudioProcessorEditor& e) { e.setWindowScalePercent (150.0f); } },
        { "the next preset", [] (KVLAudioProcessorEditor& e) { e.handleToolbarItem (KVTaskButtonId::nextPreset, 0); } },
        { "focus on a control", [] (KVLAudioProcessorEditor& e) { e.controls[kAmount]->grabKeyboardFocus(); } },
        { "the preset browser", [] (KVLAudioProcessorEditor& e) {
             e.mainToolbar->item (KVTaskButtonId::presets).setState (1, false);
             e.handleToolbarItem (KVTaskButtonId::presets, 1);
         } },
        { "MIDI learn", [] (KVLAudioProcessorEditor& e) { e.toggleMidiLearn(); } },
    };
    constexpr int kOpenings = 16;
    int renderResets = 0;
    const int blocksBefore = blocks.load();
    for (int i = 0; i < kOpenings; ++i)
    {
        SCOPED_TRACE ("opening " + std::to_string (i));
        auto* e = rig.open();
        ASSERT_NE (e, nullptr);
        if (i % 2 == 0)
        {
            // This opening lives long enough to draw and to take the audio thread's work.
            EXPECT_TRUE (rig.waitForFrames (3, 60000)) << "the editor drew no frames";
            rig.processor->parameters[kAmount]->setValueNotifyingHost (float (i % 5) / 4.0f);
            userActions[size_t (i / 2) % userActions.size()].second (*e);
            EXPECT_TRUE (rig.waitForFrames (3, 60000)) << "the editor drew no frames after " << userActions[size_t (i / 2) % userActions.size()].first;
            const int resetsBefore = resets.load();
            EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return resets.load() > resetsBefore; }, 60000))
                << "the audio thread reset nothing while the editor was open";
            EXPECT_TRUE (rig.waitForFrames (3, 60000)) << "the editor drew no frames after the reset";
            renderResets += e->renderResets.load();
        }
        else
        {
            rig.pump (i % 3 == 0 ? 20 : 1);
        }
        rig.close();
        EXPECT_FALSE (rig.processor->uiTimerQueue.acceptsPushes());
        EXPECT_FALSE (rig.processor->uiRenderQueue.acceptsPushes());
    }
    const int blocksDuring = blocks.load() - blocksBefore;
    stop.store (true);
    audio.join();

    EXPECT_GT (blocksDuring, kOpenings) << "the audio thread hardly ran while the editor opened and closed";
    EXPECT_GT (renderResets, 0) << "no open editor's render callback took a reset";
}
