// Files dragged onto the editor window: only the product sketch could take one, one file at a
// time, and this product's sketch takes none, so the window refuses every drag; a drop that
// arrives anyway (a host that ignores the answer) changes no parameter and no state, with or
// without a product sketch.

#include "EditorTestSupport.h"

#include "framework/KVLPresetController.h"
#include "product/KVLParamSpec.h"

using namespace editortest;

namespace
{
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
