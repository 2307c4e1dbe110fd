// Files dragged onto the editor window: only the product sketch could take one, one file at a
// time, and this product's sketch takes none, so the window refuses every drag; a drop that
// arrives anyway (a host that ignores the answer) changes no parameter and no state, with or
// without a product sketch. A stand-in sketch that takes files shows the way a drop goes:
// one file only, and its changes applied inside gestures.

#include "EditorTestSupport.h"

#include "framework/KVLPresetController.h"
#include "product/KVLParamSpec.h"

using namespace editortest;

namespace
{
// A product sketch that takes files ending in ".wobble" and turns a drop into an Amount change.
struct FileTakingSketch final : DVN7416KVLSketch
{
    using DVN7416KVLSketch::DVN7416KVLSketch;
    bool isInterestedInFileDrag (const juce::StringArray& files) override
    {
        ++asked;
        return files.size() > 0 && files[0].endsWith (".wobble");
    }
    void filesDropped (const juce::StringArray& files, int x, int y, KVLSketchChanges& changes,
                       KVLSketchGestures& gestures) override
    {
        drops.push_back ({ files.joinIntoString ("|"), x, y });
        gestures.push_back ({ 6, true });
        changes.push_back ({ 6, 0.25f, 0, false });
        gestures.push_back ({ 6, false });
    }
    int asked = 0;
    std::vector<std::tuple<juce::String, int, int>> drops;
};

struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ index, starting }); }
    std::vector<std::pair<int, bool>> events;
};

struct FileDrop : ::testing::Test
{
    AppearanceScope appearance;
    EditorRig rig;

    // A user preset file as the preset controller writes it, with values unlike the current ones.
    juce::File writeUserPreset()
    {
        juce::KVLPresetController::Values values {};
        for (unsigned i = 0; i < kNumParameters; ++i)
            values[i] = kParamSpecs[i].defaultValue;
        values[2] = 2.5f;  // Speed
        values[6] = 80.0f; // Amount
        rig.processor->presetController->saveNewUserPreset ("Dropped", "", "", values);
        const auto file = juce::KVLPresetController::userPresetFile();
        EXPECT_TRUE (file.existsAsFile());
        return file;
    }

    struct Snapshot
    {
        std::vector<float> values;
        juce::MemoryBlock state;
        bool operator== (const Snapshot& o) const { return values == o.values && state == o.state; }
    };

    Snapshot snapshot() const
    {
        Snapshot s;
        for (auto* p : rig.processor->getParameters())
            s.values.push_back (p->getValue());
        rig.processor->getStateInformation (s.state);
        return s;
    }

    // Every drag is refused, and every drop (one file, two, none) leaves everything as it was.
    void expectRefusedAndInert (KVLAudioProcessorEditor& e, const juce::File& preset)
    {
        const juce::StringArray one { preset.getFullPathName() };
        const juce::StringArray two { preset.getFullPathName(), preset.getFullPathName() + ".copy" };
        const juce::StringArray none;
        EXPECT_FALSE (e.isInterestedInFileDrag (one));
        EXPECT_FALSE (e.isInterestedInFileDrag (two));
        EXPECT_FALSE (e.isInterestedInFileDrag (none));

        const auto before = snapshot();
        for (const auto* files : { &one, &two, &none })
        {
            e.filesDropped (*files, 200, 150);
            e.timerCallback();
        }
        EXPECT_TRUE (snapshot() == before);
    }
};
} // namespace

TEST_F (FileDrop, WithTheProductSketchTheWindowRefusesFilesAndDropsChangeNothing)
{
    const auto preset = writeUserPreset();
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil (
        [&] { return e->sketchHost.withSketch ([] (auto* s) { return s != nullptr; }); }, 20000));
    // Asked under the host's lock, which the render thread cannot take meanwhile.
    e->sketchHost.withSketch ([&] (auto* s) {
        ASSERT_NE (s, nullptr);
        expectRefusedAndInert (*e, preset);
    });
}

TEST_F (FileDrop, WithoutAProductSketchTheWindowRefusesFilesAndDropsChangeNothing)
{
    const auto preset = writeUserPreset();
    // Never shown, the editor draws no frame, so no product sketch is built.
    auto* e = dynamic_cast<KVLAudioProcessorEditor*> (rig.processor->createEditorIfNeeded());
    ASSERT_NE (e, nullptr);
    rig.editor = e;
    e->sketchHost.withSketch ([] (auto* s) { EXPECT_EQ (s, nullptr); });
    expectRefusedAndInert (*e, preset);
}

TEST_F (FileDrop, OneFileTheSketchTakesIsDroppedIntoItWithGestures)
{
    auto* e = rig.open();
    ASSERT_NE (e, nullptr);
    ASSERT_TRUE (toolkittest::pumpMessagesUntil (
        [&] { return e->sketchHost.withSketch ([] (auto* s) { return s != nullptr; }); }, 20000));
    // The product sketch is replaced on the render thread, where its GPU objects live.
    FileTakingSketch* taker = nullptr;
    e->openGLContext.executeOnGLThread (
        [&] (juce::OpenGLContext&) {
            e->sketchHost.withSketch ([&] (auto*) {
                auto& sketch = e->sketchHost.sketch;
                sketch->releaseGPUResources();
                auto replacement = std::make_unique<FileTakingSketch> (
                    KVLSketchAbstract::Settings { KVLSketchPublic::kWidth, KVLSketchPublic::kHeight, false },
                    KVLSketchPublic::defaultConfig(), nullptr);
                taker = replacement.get();
                sketch = std::move (replacement);
                return 0;
            });
        },
        true);
    ASSERT_NE (taker, nullptr);

    struct Case { juce::StringArray files; bool taken; const char* what; };
    const Case cases[] = {
        { { "/tmp/a.wobble" }, true, "one file the sketch takes" },
        { { "/tmp/a.json" }, false, "one file the sketch declines" },
        { { "/tmp/a.wobble", "/tmp/b.wobble" }, false, "two files" },
        { {}, false, "no file" },
    };
    for (const auto& c : cases)
        e->sketchHost.withSketch ([&] (auto*) { EXPECT_EQ (e->isInterestedInFileDrag (c.files), c.taken) << c.what; });
    // Only the one-file drags reached the sketch.
    EXPECT_EQ (e->sketchHost.withSketch ([&] (auto*) { return taker->asked; }), 2);

    GestureLog log;
    auto& amount = *rig.processor->parameters[6];
    amount.addListener (&log);
    e->filesDropped ({}, 1, 2);
    e->filesDropped ({ "/tmp/a.wobble" }, 120, 80);
    amount.removeListener (&log);
    e->sketchHost.withSketch ([&] (auto*) {
        ASSERT_EQ (taker->drops.size(), 1u) << "an empty list is not handed on";
        EXPECT_EQ (taker->drops[0], std::make_tuple (juce::String ("/tmp/a.wobble"), 120, 80));
    });
    EXPECT_EQ (log.events, (std::vector<std::pair<int, bool>> { { 6, true }, { 6, false } }));
    EXPECT_NEAR (amount.getValue(), 0.25f, 0.01f);
}
