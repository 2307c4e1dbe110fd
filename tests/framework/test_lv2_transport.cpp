// The song position an LV2 instance hands to its effect. An LV2 host sends a
// time position only when the transport or the tempo changes, and JUCE's LV2
// wrapper shows it to the play head for that block only (or, in other
// versions, keeps showing the same one): between reports the position must
// advance with the samples processed while playing. Other formats get a
// position with every block and hand over exactly what the host reports.

#include "DSPHostTestSupport.h"

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using juce::AudioProcessor;
using juce::AudioPlayHead;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct ScriptedPlayHead : AudioPlayHead
{
    juce::Optional<PositionInfo> current;
    juce::Optional<PositionInfo> getPosition() const override { return current; }
};

// What a host reports: playing flag, tempo, musical position, time.
struct Report
{
    bool playing = true;
    double bpm = 120.0;
    bool withPpq = true;
    double ppq = 0.0;
    double seconds = 0.0;
};

AudioPlayHead::PositionInfo positionFor (const Report& r)
{
    AudioPlayHead::PositionInfo info;
    info.setIsPlaying (r.playing);
    info.setBpm (r.bpm);
    if (r.withPpq)
        info.setPpqPosition (r.ppq);
    info.setTimeInSeconds (r.seconds);
    info.setTimeInSamples (static_cast<juce::int64> (r.seconds * kRate));
    return info;
}

struct Transport
{
    double ppq, bpm, seconds;
    bool playing;
};

class TransportFixture
{
public:
    explicit TransportFixture (AudioProcessor::WrapperType format)
    {
        const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = format;
        AudioProcessor::setTypeOfNextNewPlugin (format);
        processor = std::make_unique<juce::KVLAudioProcessor>();
        AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;

        processor->effectFactory = factory.make();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (kRate, kBlock);
        buffer.clear();
    }

    ~TransportFixture() { processor->setPlayHead (nullptr); }

    // One block with the given report (or none); returns what the effect got.
    Transport block (const juce::Optional<AudioPlayHead::PositionInfo>& report, int length = kBlock)
    {
        playHead.current = report;
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        processor->processBlock (audio, midi);
        const auto& t = processor->dspHost->getActiveDSP()->getTransport();
        return { t.position, t.tempo, t.timeInSeconds, t.playing };
    }

    void setPlain (int index, float plain)
    {
        processor->parameters[static_cast<size_t> (index)]->setValue (
            paramValueTo0to1 (static_cast<unsigned> (index), plain));
    }

    float effectParameter (unsigned int index) { return processor->dspHost->getActiveDSP()->getParamState (index).value; }

    lumeris::test::CountingFactory factory;
    std::unique_ptr<juce::KVLAudioProcessor> processor;
    ScriptedPlayHead playHead;
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;
};

double secondsAfter (int samples) { return static_cast<double> (samples) / kRate; }

// What an open editor is sent through the processor's two queues: the tempo
// for its timer (the BPM field while Tempo Sync is on) and tempo with
// position for its render thread. The hooks run here without an editor.
struct SentToEditor
{
    std::vector<double> tempos;
    std::vector<std::pair<double, double>> positions; // (ppq, bpm)
};
SentToEditor sentToEditor;

const juce::KVLAudioProcessor::EditorHooks editorTempoHooks {
    nullptr,
    [] (juce::KVLAudioProcessorEditor*, double bpm) { sentToEditor.tempos.push_back (bpm); },
    [] (juce::KVLAudioProcessorEditor*, double ppq, double bpm) { sentToEditor.positions.emplace_back (ppq, bpm); },
    nullptr,
    nullptr,
};

// Stands in for an editor: opening attaches the queues (as the editor's first
// tick and frame do), closing detaches them.
class EditorQueues
{
public:
    explicit EditorQueues (juce::KVLAudioProcessor& p) : processor (p)
    {
        previous = juce::KVLAudioProcessor::getEditorHooks();
        juce::KVLAudioProcessor::setEditorHooks (&editorTempoHooks);
    }
    ~EditorQueues()
    {
        close();
        juce::KVLAudioProcessor::setEditorHooks (previous);
    }
    void open() { take(); }
    void close()
    {
        processor.uiTimerQueue.detach();
        processor.uiRenderQueue.detach();
    }
    // Runs what was queued since the last call.
    SentToEditor take()
    {
        sentToEditor = {};
        processor.uiTimerQueue.drain (nullptr);
        processor.uiRenderQueue.drain (nullptr);
        return std::exchange (sentToEditor, {});
    }

private:
    juce::KVLAudioProcessor& processor;
    const juce::KVLAudioProcessor::EditorHooks* previous = nullptr;
};
} // namespace

// One report, then many blocks: with no report at all (JUCE 7.0.5's wrapper)
// and with the same report shown again (a wrapper that keeps it), the effect
// sees the song position move on by the samples processed.
TEST (LV2Transport, PositionAdvancesBetweenReportsWhilePlaying)
{
    struct Case
    {
        const char* name;
        bool repeatReport;
    };
    for (const Case c : { Case { "no report between", false }, Case { "same report again", true } })
    {
        SCOPED_TRACE (c.name);
        TransportFixture f (AudioProcessor::wrapperType_LV2);
        const Report r { true, 120.0, true, 2.5, 1.25 };
        const auto first = f.block (positionFor (r));
        EXPECT_DOUBLE_EQ (first.ppq, 2.5);
        EXPECT_DOUBLE_EQ (first.seconds, 1.25);
        EXPECT_TRUE (first.playing);

        for (int k = 1; k <= 400; ++k) // about 4.3 s, 8.5 beats
        {
            const auto t = f.block (c.repeatReport ? juce::Optional<AudioPlayHead::PositionInfo> (positionFor (r))
                                                   : juce::nullopt);
            const double dt = secondsAfter (k * kBlock);
            ASSERT_NEAR (t.seconds, 1.25 + dt, 1e-9) << "block " << k;
            ASSERT_NEAR (t.ppq, 2.5 + dt * 2.0, 1e-9) << "block " << k;
            ASSERT_EQ (t.bpm, 120.0);
            ASSERT_TRUE (t.playing);
        }
    }
}

// Blocks of varying length, a block longer than prepared (processed in
// pieces) and a new report (locate) that the position restarts from.
TEST (LV2Transport, FollowsBlockLengthsAndRestartsAtANewReport)
{
    TransportFixture f (AudioProcessor::wrapperType_LV2);
    f.block (positionFor ({ true, 90.0, true, 16.0, 10.0 }), 100);
    int elapsed = 100;
    for (int length : { 1, 37, 512, 300, 1000 })
    {
        const auto t = f.block (juce::nullopt, length);
        // Read after the block: a long block's last piece starts 512 later.
        const int pieceStart = length > kBlock ? kBlock : 0;
        const double dt = secondsAfter (elapsed + pieceStart);
        EXPECT_NEAR (t.seconds, 10.0 + dt, 1e-9) << length;
        EXPECT_NEAR (t.ppq, 16.0 + dt * 1.5, 1e-9) << length;
        elapsed += length;
    }

    const auto relocated = f.block (positionFor ({ true, 140.0, true, 4.0, 2.0 }));
    EXPECT_DOUBLE_EQ (relocated.ppq, 4.0);
    EXPECT_EQ (relocated.bpm, 140.0);
    const auto next = f.block (juce::nullopt);
    EXPECT_NEAR (next.ppq, 4.0 + secondsAfter (kBlock) * 140.0 / 60.0, 1e-9);
    EXPECT_NEAR (next.seconds, 2.0 + secondsAfter (kBlock), 1e-9);
}

// Stopped, the position stays where the host put it; starting again (a new
// report) runs on from the new one.
TEST (LV2Transport, PositionHoldsWhileStopped)
{
    TransportFixture f (AudioProcessor::wrapperType_LV2);
    f.block (positionFor ({ true, 120.0, true, 0.0, 0.0 }));
    f.block (juce::nullopt);
    const auto stopped = f.block (positionFor ({ false, 120.0, true, 8.0, 4.0 }));
    EXPECT_FALSE (stopped.playing);
    for (int k = 0; k < 20; ++k)
    {
        const auto t = f.block (juce::nullopt);
        ASSERT_FALSE (t.playing);
        ASSERT_EQ (t.ppq, 8.0);
        ASSERT_EQ (t.seconds, 4.0);
    }
    const auto started = f.block (positionFor ({ true, 120.0, true, 8.0, 4.0 }));
    EXPECT_TRUE (started.playing);
    EXPECT_EQ (started.ppq, 8.0);
    EXPECT_NEAR (f.block (juce::nullopt).ppq, 8.0 + secondsAfter (kBlock) * 2.0, 1e-9);
}

// A host that reports tempo and time but no running beat (Ardour sends the
// bar and the beat within it, which JUCE's wrapper does not read): the song
// position is the time at that tempo, it advances between reports, and Tempo
// Sync takes the host's tempo.
TEST (LV2Transport, TempoAndTimeWithoutBeatGiveThePosition)
{
    TransportFixture f (AudioProcessor::wrapperType_LV2);
    f.setPlain (5, 1.0f); // Tempo Sync on
    const auto first = f.block (positionFor ({ true, 100.0, false, 0.0, 1.5 }));
    EXPECT_DOUBLE_EQ (first.ppq, 2.5);
    EXPECT_EQ (first.bpm, 100.0);
    EXPECT_EQ (f.effectParameter (4), 100.0f);
    for (int k = 1; k <= 50; ++k)
    {
        const auto t = f.block (juce::nullopt);
        ASSERT_NEAR (t.ppq, 2.5 + secondsAfter (k * kBlock) * 100.0 / 60.0, 1e-9) << "block " << k;
    }
    EXPECT_EQ (f.effectParameter (4), 100.0f);
}

// Other formats hand over only what the host reports for the block (their
// hosts report every block); without a beat position, the tempo is not taken.
TEST (LV2Transport, OtherFormatsHandOverOnlyWhatIsReported)
{
    for (auto format : { AudioProcessor::wrapperType_VST3, AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE (static_cast<int> (format));
        TransportFixture f (format);
        f.block (positionFor ({ true, 120.0, true, 2.5, 1.25 }));
        for (int k = 0; k < 10; ++k)
        {
            const auto t = f.block (juce::nullopt);
            ASSERT_EQ (t.ppq, 2.5);
            ASSERT_EQ (t.seconds, 1.25);
        }
        TransportFixture g (format);
        const auto t = g.block (positionFor ({ true, 100.0, false, 0.0, 1.5 }));
        EXPECT_EQ (t.ppq, 0.0);
        EXPECT_EQ (t.bpm, 120.0);
    }
}

// The editor shows the tempo the effect follows, between reports too: with
// a running beat or, as from Ardour, only a tempo and a time; playing or
// stopped; and in an editor opened after the last report (closed and opened
// again, or opened while the song plays on). The sketch's position follows
// while playing and with each report.
TEST (LV2Transport, TheEditorFollowsTheCarriedTempo)
{
    struct Case
    {
        const char* name;
        Report report;
        bool openAfterReport;
    };
    const Case cases[] {
        { "Ardour: tempo and time, playing", { true, 90.0, false, 0.0, 3.0 }, false },
        { "Ardour: tempo and time, stopped", { false, 90.0, false, 0.0, 3.0 }, false },
        { "running beat, playing", { true, 90.0, true, 4.5, 3.0 }, false },
        { "opened after the report, playing", { true, 90.0, false, 0.0, 3.0 }, true },
        { "opened after the report, stopped", { false, 90.0, true, 4.5, 3.0 }, true },
    };
    // A lambda per case: a failed ASSERT ends its case, not the table.
    const auto run = [] (const Case& c) {
        TransportFixture f (AudioProcessor::wrapperType_LV2);
        f.setPlain (5, 1.0f); // Tempo Sync on
        EditorQueues editor (*f.processor);
        if (! c.openAfterReport)
            editor.open();

        const auto reported = f.block (positionFor (c.report));
        EXPECT_DOUBLE_EQ (reported.ppq, 4.5);
        if (c.openAfterReport)
        {
            for (int k = 0; k < 5; ++k)
                f.block (juce::nullopt);
            editor.open();
        }
        else
        {
            const auto sent = editor.take();
            EXPECT_EQ (sent.tempos, std::vector<double> { 90.0 });
            ASSERT_EQ (sent.positions.size(), 1u);
            EXPECT_DOUBLE_EQ (sent.positions[0].first, 4.5);
            EXPECT_EQ (sent.positions[0].second, 90.0);
        }

        for (int k = 0; k < 20; ++k)
        {
            const auto t = f.block (juce::nullopt);
            const auto sent = editor.take();
            ASSERT_EQ (sent.tempos, std::vector<double> { 90.0 }) << "block " << k;
            ASSERT_EQ (f.effectParameter (4), 90.0f);
            if (c.report.playing)
            {
                ASSERT_EQ (sent.positions.size(), 1u) << "block " << k;
                ASSERT_DOUBLE_EQ (sent.positions[0].first, t.ppq) << "block " << k;
                ASSERT_GT (sent.positions[0].first, 4.5) << "block " << k;
            }
            else
            {
                // Stopped, the position stands: no frame is asked for.
                ASSERT_TRUE (sent.positions.empty()) << "block " << k;
            }
        }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        run (c);
    }
}

// A tempo without a musical position or time reaches neither the effect nor
// the editor; nor does anything before the first report.
TEST (LV2Transport, TheEditorIsSentNoTempoTheEffectDoesNotFollow)
{
    TransportFixture f (AudioProcessor::wrapperType_LV2);
    EditorQueues editor (*f.processor);
    editor.open();
    f.block (juce::nullopt);
    auto sent = editor.take();
    EXPECT_TRUE (sent.tempos.empty());
    EXPECT_TRUE (sent.positions.empty());

    AudioPlayHead::PositionInfo tempoOnly;
    tempoOnly.setIsPlaying (true);
    tempoOnly.setBpm (90.0);
    const auto t = f.block (tempoOnly);
    EXPECT_EQ (t.bpm, 120.0);
    f.block (juce::nullopt);
    sent = editor.take();
    EXPECT_TRUE (sent.tempos.empty());
    EXPECT_TRUE (sent.positions.empty());
}
