// The editor's modal states: the preset browser and the forms shown over the
// panes, pushed and popped, and the settings each was opened with.
#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLAudioProcessorEditorShared.h"
#include "ui/editor/KVLPresetLink.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetView.h"

namespace juce
{
using KVLEditorShared::presetUIFactory;

namespace
{
bool settingsEqual (const KVLModalViewer::ModalSettings& a, const KVLModalViewer::ModalSettings& b)
{
    return a.showDismissButton == b.showDismissButton && a.values == b.values;
}
} // namespace

void KVLAudioProcessorEditor::setModalState (int state, bool push, const ModalSettings& settings)
{
    if (state == modalState.load() && settingsEqual (settings, modalSettings))
        return;
    switch (state)
    {
        case ModalNone:
            if (presetView != nullptr)
                presetView->setVisible (false);
            modalViewer->setVisible (false);
            modalViewer->showing.store (false);
            modalViewer->close();
            for (auto& c : controls)
                if (c != nullptr)
                    c->setDimmed (false);
            mainToolbar->item (KVTaskButtonId::presets).setState (0, false);
            break;
        case ModalPresetBrowser:
            modalViewer->setVisible (false);
            modalViewer->showing.store (false);
            modalViewer->close();
            for (auto& c : controls)
                if (c != nullptr)
                    c->setDimmed (false);
            if (presetView != nullptr)
                presetView->setVisible (true);
            setControlsDimmed (true);
            break;
        case ModalPresetForm:
        {
            // The browser's requests and the forms' own reach here from their input handlers: a
            // form that cannot be made leaves the state as it was. The user is told in the
            // browser unless a form is showing (telling would take its place and what was typed).
            std::shared_ptr<Component> form;
            bool made = false;
            runGuarded (modalState.load() == ModalPresetForm ? nullptr : this, "The preset form could not be opened", [&] {
                if (presetUIFactory().makePresetForm)
                    form = presetUIFactory().makePresetForm (*this, settings);
                else
                {
                    // The forms store what they are given and the preset file holds plain values
                    // in the parameters' own units, snapped to their steps (as the link shows them).
                    const auto values = KVLPresetLink::collectPresetValues (processor);
                    auto modal = KVLPresetModal::create (presetController, KVLPresetLink::formatPresetURL (values),
                                                         settings, values);
                    if (modal != nullptr)
                    {
                        modal->closeModals.connect (this, &KVLAudioProcessorEditor::popModalStates);
                        modal->requestModal.connect (this, &KVLAudioProcessorEditor::setModalState, int (ModalPresetForm),
                                                     true, std::placeholders::_1);
                    }
                    form = modal;
                }
                made = true;
            });
            if (! made)
                return;
            if (presetView != nullptr)
                presetView->setVisible (false);
            showModal (form, settings);
            break;
        }
        default:
            return;
    }
    if (push)
        modalStack.push_back ({ modalState.load(), modalSettings });
    modalState.store (state);
    modalSettings = settings;
    keepKeysInModal();
}

// Called whenever the state changes and whenever the focus moves. What had the focus behind a
// modal layer (the control last clicked, the editor after a click on the toolbar) would take
// the keys under it and show its ring over it; and JUCE gives a window that regains the focus
// back to the component focused when it lost it (to a menu, to the host), which may be such a
// control even when the layer took the focus meanwhile. The browser leaves Master and the
// advanced pane lit: a control it does not dim keeps a focus it is given.
void KVLAudioProcessorEditor::keepKeysInModal()
{
    const int state = modalState.load();
    if (state != ModalPresetBrowser && state != ModalPresetForm)
        return;
    auto* focused = Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || ! (focused == this || isParentOf (focused)))
        return;
    Component* layer = state == ModalPresetForm ? static_cast<Component*> (modalViewer.get()) : presetView.get();
    if (layer == nullptr || ! layer->isShowing() || layer->isParentOf (focused))
        return;
    if (auto* control = dynamic_cast<KVLControl*> (focused);
        state == ModalPresetBrowser && control != nullptr && ! control->painterData().dimmed)
        return;

    Component* keys = nullptr;
    if (state == ModalPresetForm)
        keys = modalViewer->getCurrentModal();
    else if (auto* browser = dynamic_cast<KVLPresetView*> (presetView.get()))
        keys = browser->getList().get();
    if (keys != nullptr && keys->isShowing())
        keys->grabKeyboardFocus();
    // Nothing in the layer could take it (no list yet, the window not focused): at least the
    // control behind gives it up.
    if (auto* still = Component::getCurrentlyFocusedComponent(); still == focused && focused != this)
        focused->giveAwayKeyboardFocus();
}

void KVLAudioProcessorEditor::popModalState()
{
    if (modalStack.empty())
    {
        setModalState (ModalNone, false, ModalSettings {});
        return;
    }
    const auto entry = modalStack.back();
    modalStack.pop_back();
    setModalState (entry.state, false, entry.settings);
}

void KVLAudioProcessorEditor::popModalStates (unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        popModalState();
}

String KVLAudioProcessorEditor::currentPresetURL() const { return KVLPresetLink::makePresetURL (processor); }

void KVLAudioProcessorEditor::showModal (std::shared_ptr<Component> content, const ModalSettings& settings)
{
    const int width = baseWidth (advancedPaneOpen);
    modalViewer->showModal (content, settings);
    modalViewer->setBounds (0, 0, width, kLayoutHeight);
    modalViewer->getDismissButton().setBounds (width - 32, 4, 28, 28);
    modalViewer->setVisible (true);
    modalViewer->showing.store (true);
    if (modalViewer->isShowing())
    {
        if (content != nullptr)
            content->grabKeyboardFocus();
        else
            modalViewer->grabKeyboardFocus();
    }
    setControlsDimmed (false);
}

} // namespace juce
