// The controls inside the editor: one per parameter placed in its pane's layer in control
// order, the per-control settings from the preferences, parameter changes reaching controls,
// the heads-up control and the hidden pane's hint, lock states round-tripping through the
// plug-in state, dimming by modal state, the Tab order and the host's parameter question.

#include "EditorTestSupport.h"

#include "product/DVNParamValues.h"
#include "product/ProductTables.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetView.h"

using namespace editortest;
using nlohmann::json;

namespace
{
struct EditorControls : ::testing::Test
{
    AppearanceScope appearance;
    EditorRig rig;

    KVLAudioProcessorEditor& open()
    {
        auto* e = rig.open();
        EXPECT_NE (e, nullptr);
        return *e;
    }
};
} // namespace

TEST_F (EditorControls, OneControlPerParameterInItsLayerInControlOrder)
{
    auto& e = open();
    ASSERT_EQ (e.controls.size(), 29u);
    for (unsigned i = 0; i < 29; ++i)
    {
        ASSERT_NE (e.controls[i], nullptr) << i;
        EXPECT_EQ (e.controls[i]->getParameterIndex(), i);
    }
    EXPECT_EQ (e.controls[0]->getParentComponent(), &e.masterLayer);
    EXPECT_EQ (e.controls[2]->getParentComponent(), &e.mainLayer);
    EXPECT_EQ (e.controls[25]->getParentComponent(), &e.advancedLayer);
    // Layer coordinates: Master On/Off at 489, 213 in the window.
    EXPECT_EQ (e.controls[0]->getBounds(), juce::Rectangle<int> (5, 213, 52, 52));
    EXPECT_EQ (e.controls[14]->getBounds(), juce::Rectangle<int> (0, 36, 70, 170));

    // The advanced layer's children in control order: Wet Delay (position 18) between Phase
    // Offset (17) and Flutter Amount (19).
    std::vector<unsigned> order;
    for (auto& child : e.advancedLayer.getOwnedChildren())
        order.push_back (dynamic_cast<juce::KVLControl&> (*child).getParameterIndex());
    const std::vector<unsigned> expected { 14, 15, 16, 17, 25, 18, 19, 21, 22, 23, 24, 26, 20, 27, 28 };
    EXPECT_EQ (order, expected);

    // rootLayer's children in drawing order.
    std::vector<juce::Component*> children (e.rootLayer.getChildren().begin(), e.rootLayer.getChildren().end());
    const std::vector<juce::Component*> drawn { &e.sketchHost, &e.advancedLayer, &e.mainLayer, &e.masterLayer,
                                                e.hudControl.get(), e.bannerToolbar.get(), &e.bannerLayer,
                                                e.presetView.get(), e.mainToolbar.get(), e.taskButtons.get(), e.focusRingParent.get(),
                                                e.modalViewer.get() };
    EXPECT_EQ (children, drawn);
}

TEST_F (EditorControls, PreferencesSetTheControlsUp)
{
    storePreferences (json { { "Scrolling", 1 }, { "DoubleClickKeyEntry", 1 }, { "Granularity", 1 }, { "Tooltips", 0 } },
                      json::object());
    auto& e = open();
    for (auto& c : e.controls)
    {
        const int kind = c->getSpec().controlKind;
        EXPECT_EQ (c->wheelEnabled.load(), kind == 0 || kind == 6 || kind == 13) << c->getParameterIndex();
        EXPECT_EQ (c->keyboardFocusMode.load(), 1);
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
        EXPECT_EQ (c->granularity.load(), 1);
        EXPECT_FALSE (c->tooltipsEnabled.load());
    }
    EXPECT_FALSE (e.getWantsKeyboardFocus());
    e.setKeyboardFocusMode (0);
    EXPECT_TRUE (e.controls[2]->getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    e.setGranularity (0);
    EXPECT_EQ (e.controls[2]->granularity.load(), 0);
    rig.close();

    storePreferences (json { { "Scrolling", 0 } }, json::object());
    for (auto& c : open().controls)
        EXPECT_FALSE (c->wheelEnabled.load());
}

TEST_F (EditorControls, ParameterChangesReachTheControlsAndTheHiddenPaneBlinks)
{
    auto& e = open();
    auto& speed = *rig.processor->parameters[2];
    speed.setValueNotifyingHost (0.75f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.controls[2]->shownValue.load(), speed.getValue());

    // A change on the closed advanced pane starts the pane button's blink; open, it does not.
    auto& paneButton = e.taskButtons->item (KVTaskButtonId::advancedControls);
    auto& blink = paneButton.getPainter()->blinkSlot();
    blink.active.store (false);
    rig.processor->parameters[23]->setValueNotifyingHost (0.3f);
    e.timerCallback();
    EXPECT_TRUE (blink.active.load() || blink.restart.load());

    e.setAdvancedPaneOpen (true, false);
    blink.active.store (false);
    blink.restart.store (false);
    rig.processor->parameters[23]->setValueNotifyingHost (0.6f);
    e.timerCallback();
    EXPECT_FALSE (blink.active.load() || blink.restart.load());
}

TEST_F (EditorControls, TheHeadsUpButtonsSetNoiseGain)
{
    auto& e = open();
    ASSERT_FALSE (e.hudControl->getButtons().empty());
    e.setParameterFromHud (19, paramValueTo0to1 (19, -96.0f));
    EXPECT_FLOAT_EQ (rig.processor->parameters[19]->getPlainValue(), -96.0f);
    e.timerCallback();
    EXPECT_EQ (e.hudControl->getButtons()[0]->getState(), 1u); // "Noise Off"
}

TEST_F (EditorControls, LockStatesRoundTripAndRefusedLocksAreDropped)
{
    // Only keys "0" and "1", both true: Master On/Off never shows a lock, Rate Mode does.
    rig.processor->pluginState.setAttribute ("ParameterLockStates", R"({"0":true,"1":true})");
    auto& e = open();
    EXPECT_FALSE (e.controls[0]->painterData().locked);
    EXPECT_TRUE (e.controls[1]->painterData().locked);
    EXPECT_FALSE (e.controls[2]->painterData().locked);
    const auto stored = rig.processor->pluginState.readParameterLockStates();
    EXPECT_FALSE (stored[0]);
    EXPECT_TRUE (stored[1]);

    // Through a saved state into a new processor and editor.
    juce::MemoryBlock state;
    rig.processor->getStateInformation (state);
    rig.close();
    rig.processor = std::make_unique<KVLAudioProcessor>();
    rig.processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    rig.processor->dispatchPendingPresetRestore();
    auto& again = open();
    EXPECT_TRUE (again.controls[1]->painterData().locked);
    EXPECT_FALSE (again.controls[0]->painterData().locked);
}

TEST_F (EditorControls, ModalStatesDimTheControlsTheyCover)
{
    auto& e = open();
    e.setModalState (1, true, {});
    EXPECT_TRUE (e.controls[2]->painterData().dimmed);   // main pane
    EXPECT_FALSE (e.controls[0]->painterData().dimmed);  // master switch
    EXPECT_FALSE (e.controls[14]->painterData().dimmed); // advanced pane
    e.setModalState (2, true, juce::KVLModalViewer::makeModalSettings (0));
    for (auto& c : e.controls)
        EXPECT_TRUE (c->painterData().dimmed);
    e.popModalState();
    EXPECT_TRUE (e.controls[2]->painterData().dimmed);
    EXPECT_FALSE (e.controls[0]->painterData().dimmed);
    e.popModalState();
    for (auto& c : e.controls)
        EXPECT_FALSE (c->painterData().dimmed);
}

TEST_F (EditorControls, TabWalksTheControlOrderOverWhatCanTakeTheFocus)
{
    auto& e = open();
    auto traverser = e.createKeyboardFocusTraverser();
    // Closed pane: after Master On/Off (position 13) comes Rate Mode (position 0).
    EXPECT_EQ (traverser->getNextComponent (e.controls[0].get()), e.controls[1].get());
    EXPECT_EQ (traverser->getPreviousComponent (e.controls[1].get()), e.controls[0].get());
    EXPECT_EQ (traverser->getNextComponent (nullptr), e.controls[1].get());

    e.setAdvancedPaneOpen (true, false);
    auto open = e.createKeyboardFocusTraverser();
    EXPECT_EQ (open->getNextComponent (e.controls[0].get()), e.controls[14].get());
    EXPECT_EQ (open->getPreviousComponent (e.controls[1].get()), e.controls[28].get());
    // Shift-Tab walks the same cycle as Tab backwards, wrapping from the first control to the last.
    juce::Component* first = e.controls[static_cast<size_t> (kControlOrder.front())].get();
    std::vector<juce::Component*> forward { first };
    for (auto* c = open->getNextComponent (first); c != nullptr && c != first; c = open->getNextComponent (c))
        forward.push_back (c);
    ASSERT_GT (forward.size(), 14u);
    juce::Component* at = first;
    for (size_t k = forward.size(); k-- > 0;)
    {
        at = open->getPreviousComponent (at);
        ASSERT_EQ (at, forward[k]) << "step " << forward.size() - k;
    }

    // Everything dimmed: nothing qualifies and the walk stops after one cycle.
    e.setModalState (2, true, juce::KVLModalViewer::makeModalSettings (0));
    EXPECT_EQ (e.createKeyboardFocusTraverser()->getNextComponent (e.controls[0].get()), nullptr);
}

TEST_F (EditorControls, TheHostAsksWhichParameterAComponentControls)
{
    auto& e = open();
    EXPECT_EQ (e.getControlParameterIndex (*e.controls[9]), 9);
    EXPECT_EQ (e.getControlParameterIndex (e.mainLayer), -1);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (e.getControlParameterIndex (*e.controls[9]), -1);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (e.getControlParameterIndex (*e.controls[9]), 9);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    // While a menu is open the window takes no clicks.
    EXPECT_TRUE (e.hitTest (100, 100));
    e.controls[2]->menuOpenChanged.emit (true);
    EXPECT_FALSE (e.hitTest (100, 100));
    e.controls[2]->menuOpenChanged.emit (false);
    EXPECT_TRUE (e.hitTest (100, 100));
}

TEST_F (EditorControls, TheFocusedControlBecomesTheMidiLearnTarget)
{
    auto& e = open();
    e.globalFocusChanged (e.controls[6].get());
    EXPECT_EQ (rig.processor->midiLearnTarget.load(), 6);
    EXPECT_EQ (e.sketchHost.focusedParameter.value.load(), 6);
    e.globalFocusChanged (nullptr);
    EXPECT_EQ (rig.processor->midiLearnTarget.load(), -1);
}

TEST_F (EditorControls, TheBrowserAndItsFormsOpenInTheModalStates)
{
    auto& e = open();
    auto* browser = dynamic_cast<juce::KVLPresetView*> (e.presetView.get());
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isVisible());
    e.mainToolbar->item (KVTaskButtonId::presets).setState (1, false);
    e.handleToolbarItem (KVTaskButtonId::presets, 1);
    EXPECT_TRUE (browser->isVisible());

    // The browser asks for the save form; the form's cancel goes back to the browser.
    browser->modalRequested.emit (juce::KVLModalViewer::makeModalSettings (0));
    EXPECT_EQ (e.getModalState(), 2);
    auto* form = dynamic_cast<juce::KVLPresetModal*> (e.modalViewer->getCurrentModal());
    ASSERT_NE (form, nullptr);
    EXPECT_FALSE (browser->isVisible());
    form->cancel();
    EXPECT_EQ (e.getModalState(), 1);
    EXPECT_TRUE (browser->isVisible());
    rig.pump (20); // the closed form is released on the message loop
    browser->closeRequested.emit();
    EXPECT_EQ (e.getModalState(), 0);
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (e.mainToolbar->item (KVTaskButtonId::presets).getState(), 0u);
}
