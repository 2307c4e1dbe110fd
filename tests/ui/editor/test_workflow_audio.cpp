// What a user sees with audio playing: the processor with its editor in a window on the virtual
// display while an audio thread feeds it a tone in real time, read back from the editor's own
// frames (requestFrameCapture).
//  - The Input and Output level meters follow the tone: a -6 dBFS tone fills the input meter to
//    the level's place on the gain scale, 0 dBFS higher, and both bars fall away in silence.
//  - The editor closed and opened again on the running instance, several times: each opening
//    shows the meters, the sidebar's dots and the random indicator moving, fixes Stereo Phase
//    in a mono-to-mono layout, and names rate, block size, channels and latency in its
//    diagnostics.
//  - An editor with nothing moving asks for no frame; a host's parameter change, a tone, a
//    focused control's marching ring and a theme change each bring frames back, and the
//    editor comes to rest again after them (the frames its timer asks for, counted over
//    ticks).
// Every wait is on the editor's own events (its ticks, the frames it asks for and draws) or
// the audio thread's blocks; the wall-clock deadlines only end a wait that would hang, so a
// loaded machine (an instrumented build) slows these tests down without failing them.
// WORKFLOW_SHOTS_DIR=<folder> keeps the frames the checks read as PNG files (a failed check
// writes its frame to the test's temporary folder).

#include "EditorTestSupport.h"
#include "ToneFeeder.h"

#include "product/DVNParamValues.h"
#include "product/ProductLayout.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace editortest;
using nlohmann::json;
using Frame = KVLAudioProcessorEditor::FrameCapture;

namespace
{
constexpr double kRate = ToneFeeder::kRate;
constexpr int kBlock = ToneFeeder::kBlock;
constexpr int kAmountIndex = 6, kInputGain = 14, kOutputGain = 15, kStereoPhase = 16, kRandomMode = 21;

void keepFrame (const Frame& frame, const std::string& name, bool failed)
{
    const char* folder = std::getenv ("WORKFLOW_SHOTS_DIR");
    if (folder == nullptr && ! failed)
        return;
    toolkittest::Pixels pixels;
    pixels.width = frame.width;
    pixels.height = frame.height;
    pixels.rgba = frame.rgba;
    const std::string path = (folder != nullptr ? std::string (folder) + "/" : ::testing::TempDir()) + name + ".png";
    pixels.writePNG (path);
    if (failed)
        ADD_FAILURE() << "frame written to " << path;
}

// The next frame the editor draws.
Frame capture (EditorRig& rig)
{
    Frame frame;
    rig.editor->requestFrameCapture();
    EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return rig.editor->takeFrameCapture (frame); }, 60000))
        << "the editor drew no frame";
    return frame;
}

bool differs (const Frame& f, int x0, int y0, int x1, int y1)
{
    const auto* a = f.rgba.data() + (size_t (y0) * size_t (f.width) + size_t (x0)) * 4;
    const auto* b = f.rgba.data() + (size_t (y1) * size_t (f.width) + size_t (x1)) * 4;
    return std::max ({ std::abs (a[0] - b[0]), std::abs (a[1] - b[1]), std::abs (a[2] - b[2]) }) > 24;
}

// A gain control's level meter, in window pixels at 100 %: its bar is 8 pixels wide at the left
// of the control's value area and rises from the area's bottom edge.
struct Meter
{
    int parameter;
    int barX, wellX, top, bottom;

    explicit Meter (int p) : parameter (p)
    {
        const auto& record = kParamSpecs.at (size_t (p));
        const int x0 = int (record.bounds.getX() + record.valueArea.getX());
        top = int (record.bounds.getY() + record.valueArea.getY());
        bottom = top + int (record.valueArea.getHeight());
        barX = x0 + 4;   // the bar's middle
        wellX = x0 + 14; // the empty well beside it (left of the value text)
    }

    // The bar's height: from the bottom edge to the highest row where the bar's column differs
    // from the well beside it (the gain's line crosses both alike; the well's frame, drawn over
    // the bar's lowest row, is left out).
    int height (const Frame& f) const
    {
        for (int y = top + 2; y < bottom - 1; ++y)
            if (differs (f, barX, y, wellX, y))
                return bottom - y;
        return 0;
    }

    // Where the input meter's bar ends for a level in dBFS (the gain control's scale).
    int expectedHeight (float dB) const
    {
        const float t = paramValueTo0to1 (unsigned (parameter), dB);
        return int (std::lround (t * kParamSpecs.at (size_t (parameter)).valueArea.getHeight()));
    }
};

bool regionDiffers (const Frame& a, const Frame& b, const juce::Rectangle<float>& r)
{
    if (a.width != b.width || a.height != b.height)
        return true;
    for (int y = int (r.getY()); y < int (r.getBottom()); ++y)
        for (int x = int (r.getX()); x < int (r.getRight()); ++x)
        {
            const auto* p = a.rgba.data() + (size_t (y) * size_t (a.width) + size_t (x)) * 4;
            const auto* q = b.rgba.data() + (size_t (y) * size_t (b.width) + size_t (x)) * 4;
            if (std::max ({ std::abs (p[0] - q[0]), std::abs (p[1] - q[1]), std::abs (p[2] - q[2]) }) > 24)
                return true;
        }
    return false;
}

struct WorkflowAudio : ::testing::Test
{
    AppearanceScope appearance;
    EditorRig rig { false };
    const Meter input { kInputGain }, output { kOutputGain };

    // Opens the editor with the advanced pane (where the two gain meters are) and waits until
    // it draws.
    KVLAudioProcessorEditor* openWithAdvancedPane()
    {
        storePreferences (json::object(), json { { "AlwaysOpenAdvPane", 1 } });
        auto* e = rig.open();
        if (e == nullptr)
            return nullptr;
        EXPECT_TRUE (rig.waitForFrames (12, 60000)) << "the editor draws no frames";
        return e;
    }

    // Reads frames until check accepts one: false, with the last frame kept, when `maxFrames`
    // frames did not show it (the meters move by a fixed step per frame, so a number of frames
    // bounds every change), or at the deadline (a hang). What moves with the audio itself (the
    // modulation's displays) needs audio time, not frames: with `audio`, the wait also lasts
    // until it has processed `minBlocks` more blocks (a loaded machine draws frames faster than
    // the audio thread gets round to its blocks).
    template <typename Check>
    bool waitForFrame (Check&& check, const std::string& name, Frame& last, int maxFrames = 240, int timeoutMs = 120000,
                       const ToneFeeder* audio = nullptr, int minBlocks = 0)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        const int startBlocks = audio != nullptr ? audio->blocks() : 0;
        const auto audioDue = [&] { return audio != nullptr && audio->blocks() - startBlocks < minBlocks; };
        for (int frames = 0; frames < maxFrames || audioDue(); ++frames)
        {
            last = capture (rig);
            if (last.width > 0 && check (last))
            {
                keepFrame (last, name, false);
                return true;
            }
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                ADD_FAILURE() << "only " << frames + 1 << " frames drawn in " << timeoutMs / 1000 << " s";
                break;
            }
        }
        keepFrame (last, name, true);
        return false;
    }

    // Frames the editor's timer asks for while it ticks `ticks` times (-1 when the ticks do not
    // come within the deadline). The timer's requests are the frame loop's own decisions: a
    // frame it asked for before a loaded render thread got round to drawing it does not count.
    int requestsOverTicks (int ticks)
    {
        auto& e = *rig.editor;
        const int requests = e.repaintsTriggered.load(), start = e.timerTicks.load();
        if (! toolkittest::pumpMessagesUntil ([&] { return e.timerTicks.load() - start >= ticks; }, ticks * 1000))
            return -1;
        return e.repaintsTriggered.load() - requests;
    }

    // Pumps until the editor rests: `quietTicks` ticks in a row without a frame asked for or
    // drawn, the last frame asked for drawn (false at the deadline).
    bool waitUntilIdle (int quietTicks = 30, int timeoutMs = 60000)
    {
        auto& e = *rig.editor;
        // A frame asked for now, so that "the last frame asked for was drawn" has a start.
        e.requestFrame();
        int frames = e.renderedFrames.load(), requests = e.repaintsTriggered.load(), since = e.timerTicks.load();
        const int frames0 = frames, requests0 = requests, ticks0 = since;
        bool drawnSinceRequest = false;
        const bool rested = toolkittest::pumpMessagesUntil ([&] {
            const int nowFrames = e.renderedFrames.load(), nowRequests = e.repaintsTriggered.load();
            // A request and a frame seen at one look (a loaded machine looks seldom) are taken
            // in their causal order, the frame drawn for the request: were it an earlier one,
            // the request's own frame still comes and is seen here.
            if (nowFrames != frames)
                drawnSinceRequest = true;
            else if (nowRequests != requests)
                drawnSinceRequest = false;
            if (nowFrames != frames || nowRequests != requests)
            {
                frames = nowFrames;
                requests = nowRequests;
                since = e.timerTicks.load();
            }
            return drawnSinceRequest && e.timerTicks.load() - since >= quietTicks;
        }, timeoutMs);
        if (! rested)
            ADD_FAILURE() << "no rest within " << timeoutMs / 1000 << " s: " << e.repaintsTriggered.load() - requests0
                          << " frames asked for and " << e.renderedFrames.load() - frames0 << " drawn over "
                          << e.timerTicks.load() - ticks0 << " ticks; the last frame "
                          << (e.renderWantsFrame.load() ? "left something moving" : "settled");
        return rested;
    }

    // Pumps until the editor has drawn `n` more frames of its own accord (nobody asks it for one).
    bool framesKeepComing (int n, int timeoutMs = 60000)
    {
        const int target = rig.editor->renderedFrames.load() + n;
        return toolkittest::pumpMessagesUntil ([&] { return rig.editor->renderedFrames.load() >= target; }, timeoutMs);
    }

    bool framesResume() { return framesKeepComing (1); }
};
} // namespace

TEST_F (WorkflowAudio, AnIdleEditorDrawsNoFramesUntilSomethingMoves)
{
    rig.processor->prepareToPlay (kRate, kBlock);
    auto* e = openWithAdvancedPane();
    ASSERT_NE (e, nullptr);
    const auto& amountArea = kParamSpecs.at (kAmountIndex).bounds;

    // Nothing moves: after the opening's frames the editor rests.
    ASSERT_TRUE (waitUntilIdle()) << "the editor keeps drawing with nothing moving";
    const Frame idle = capture (rig);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (requestsOverTicks (60), 0) << "frames asked for over a second with nothing moving";

    // The host changes Amount: the control shows it, then the editor rests again.
    rig.processor->parameters[kAmountIndex]->setValueNotifyingHost (paramValueTo0to1 (kAmountIndex, 80.0f));
    ASSERT_TRUE (framesResume()) << "a host's parameter change drew no frame";
    Frame changed;
    EXPECT_TRUE (waitForFrame ([&] (const Frame& f) { return regionDiffers (idle, f, amountArea); }, "idle_amount", changed))
        << "the Amount control does not show the host's change";
    ASSERT_TRUE (waitUntilIdle()) << "the editor keeps drawing after a parameter change";
    EXPECT_EQ (requestsOverTicks (30), 0);

    // A tone: the meters move and the editor draws while they do. The audio stops right after
    // a few blocks of silence: with no data coming any more, the editor still draws the meters'
    // whole fall before it rests.
    {
        ToneFeeder tone (*rig.processor, 2);
        tone.setAmplitude (0.5f);
        ASSERT_TRUE (framesResume()) << "meter data drew no frame";
        const int inputAt6 = input.expectedHeight (-6.02f);
        Frame frame;
        EXPECT_TRUE (waitForFrame ([&] (const Frame& f) { return std::abs (input.height (f) - inputAt6) <= 3; }, "idle_tone", frame))
            << "input " << input.height (frame) << " px (expected " << inputAt6 << ")";
        EXPECT_TRUE (framesKeepComing (5)) << "the meters and the sidebar's dots stand still while audio plays";
        tone.setAmplitude (0.0f);
        const int blocks = tone.blocks();
        ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return tone.blocks() >= blocks + 3; }, 60000));
    }
    ASSERT_TRUE (waitUntilIdle()) << "the editor keeps drawing after the audio stopped";
    EXPECT_EQ (requestsOverTicks (30), 0);
    const Frame rested = capture (rig);
    EXPECT_EQ (input.height (rested), 0) << "the input meter stopped in its fall";
    EXPECT_EQ (output.height (rested), 0) << "the output meter stopped in its fall";
    keepFrame (rested, "idle_rested", input.height (rested) != 0 || output.height (rested) != 0);

    // A focused control's ring marches: frames keep coming until the focus goes.
    e->controls[kAmountIndex]->grabKeyboardFocus();
    EXPECT_TRUE (framesKeepComing (10)) << "the focus ring does not march";
    e->controls[kAmountIndex]->giveAwayKeyboardFocus();
    ASSERT_TRUE (waitUntilIdle()) << "the editor keeps drawing after the focus went";

    // A theme change paints the background again and draws it.
    const int paints = e->backgroundPaints.load();
    e->setDarkMode (1);
    ASSERT_TRUE (framesResume()) << "a theme change drew no frame";
    EXPECT_TRUE (toolkittest::pumpMessagesUntil ([&] { return e->backgroundPaints.load() > paints; }, 60000));
    ASSERT_TRUE (waitUntilIdle()) << "the editor keeps drawing after a theme change";
    EXPECT_EQ (requestsOverTicks (30), 0);
}

TEST_F (WorkflowAudio, LevelMetersFollowTheToneAndFallInSilence)
{
    rig.processor->prepareToPlay (kRate, kBlock);
    ASSERT_EQ (rig.processor->parameters[kInputGain]->getPlainValue(), 0.0f);
    auto* e = openWithAdvancedPane();
    ASSERT_NE (e, nullptr);
    ToneFeeder tone (*rig.processor, 2);
    Frame frame;

    // Silence: both meters empty.
    ASSERT_TRUE (waitForFrame ([&] (const Frame& f) { return f.width == 876 && input.height (f) == 0 && output.height (f) == 0; },
                               "meters_silent_before", frame))
        << "input " << input.height (frame) << " px, output " << output.height (frame) << " px";

    // -6 dBFS: the input bar ends at -6 dB on the gain scale; the output shows a level too.
    tone.setAmplitude (0.5f);
    const int inputAt6 = input.expectedHeight (-6.02f);
    ASSERT_TRUE (waitForFrame ([&] (const Frame& f) { return std::abs (input.height (f) - inputAt6) <= 3 && output.height (f) > 0; },
                               "meters_minus6", frame))
        << "input " << input.height (frame) << " px (expected " << inputAt6 << "), output " << output.height (frame) << " px";
    const int outputAt6 = output.height (frame);

    // 0 dBFS: both bars higher, the input's by the 6 dB on its scale.
    tone.setAmplitude (1.0f);
    const int inputAt0 = input.expectedHeight (0.0f);
    ASSERT_TRUE (waitForFrame ([&] (const Frame& f) { return std::abs (input.height (f) - inputAt0) <= 3 && output.height (f) >= outputAt6 + 5; },
                               "meters_0", frame))
        << "input " << input.height (frame) << " px (expected " << inputAt0 << "), output " << output.height (frame)
        << " px (at -6 dBFS " << outputAt6 << " px)";
    EXPECT_GT (inputAt0, inputAt6 + 15);

    // Silence again: the bars fall (release, not a jump) until both meters are empty. The fall
    // is watched from the first frame after the audio thread played silent blocks: the tone's
    // last blocks may still lift the bar a little on their way to the meter.
    tone.setAmplitude (0.0f);
    const int silentFrom = tone.blocks() + 2;
    ASSERT_TRUE (toolkittest::pumpMessagesUntil ([&] { return tone.blocks() >= silentFrom; }, 60000))
        << "the audio thread stopped";
    frame = capture (rig);
    int previousInput = input.height (frame), falling = 0;
    ASSERT_TRUE (waitForFrame ([&] (const Frame& f) {
        const int h = input.height (f);
        EXPECT_LE (h, previousInput + 1) << "the input bar rose in silence";
        falling += h > 0 && h < previousInput ? 1 : 0;
        previousInput = h;
        return h == 0 && output.height (f) == 0;
    }, "meters_silent_after", frame))
        << "input " << input.height (frame) << " px, output " << output.height (frame) << " px";
    EXPECT_GE (falling, 2) << "the bars vanished at once instead of falling";
    EXPECT_GT (tone.blocks(), 50);
}

TEST_F (WorkflowAudio, EditorReopenedOnARunningInstanceShowsItLive)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (rig.processor->setBusesLayout (mono));
    rig.processor->prepareToPlay (kRate, kBlock);
    ASSERT_FALSE (rig.processor->parameters[kStereoPhase]->enabled.load());
    // Random modulation of Speed: its indicator moves over the Speed control.
    rig.processor->parameters[kRandomMode]->setValueNotifyingHost (paramValueTo0to1 (kRandomMode, 1.0f));
    ToneFeeder tone (*rig.processor, 1);
    tone.setAmplitude (0.5f);
    const auto latency = juce::String (rig.processor->getLatencySamples());
    const int inputAt6 = input.expectedHeight (-6.02f);

    for (int opening = 0; opening < 4; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        auto* e = openWithAdvancedPane();
        ASSERT_NE (e, nullptr);

        // The diagnostics know the running configuration.
        auto table = e->collectDiagnostics (true);
        EXPECT_EQ (table["sampleRate"], "48");
        EXPECT_EQ (table["bufferSize"], "512");
        EXPECT_EQ (table["channels"], "Mono -> Mono");
        EXPECT_EQ (table["latency"], latency);
        // Stereo Phase is fixed in mono to mono, and its control says so.
        EXPECT_FALSE (e->controls[kStereoPhase]->isEnabled());

        // The meters show the tone.
        Frame first;
        const auto name = "reopened_" + std::to_string (opening);
        EXPECT_TRUE (waitForFrame ([&] (const Frame& f) { return std::abs (input.height (f) - inputAt6) <= 3 && output.height (f) > 0; },
                                   name, first))
            << "input " << input.height (first) << " px (expected " << inputAt6 << "), output " << output.height (first) << " px";

        // The sidebar's dots travel and the random indicator over Speed moves.
        Frame later;
        const auto& sidebar = kMeterSpecs.at (4).bounds;
        const auto& speedIndicator = kMeterSpecs.at (0).bounds;
        // Four seconds of audio: the random value at 1 Hz takes a new target every second.
        const int blocks4s = static_cast<int> (4.0 * kRate / kBlock);
        EXPECT_TRUE (waitForFrame ([&] (const Frame& f) { return regionDiffers (first, f, sidebar); }, name + "_sidebar", later,
                                   240, 120000, &tone, blocks4s))
            << "the sidebar's dots stand still";
        // The random value has rested for four seconds of audio (seen once, on a loaded machine);
        // a frozen indicator stays still however long it is fed: it gets up to twenty seconds.
        const int blocks20s = 5 * blocks4s;
        EXPECT_TRUE (waitForFrame ([&] (const Frame& f) { return regionDiffers (first, f, speedIndicator); }, name + "_indicator", later,
                                   240, 120000, &tone, blocks20s))
            << "the random indicator stands still";
        rig.close();
    }
    EXPECT_GT (tone.blocks(), 100);
}
