/*
 * Holds a form that stacks its fields and cycles Tab through them, and a viewer that shows one
 * modal over a dimmed background. Setting the fields rebuilds the child list in their order; a
 * resize then places the children by transform alone, leaving their bounds as the layout's input.
 * Showing a modal first closes the one before it, and a closed modal stays parked until the
 * message loop comes round.
 */
#include "ui/toolkit/KVLGenericForm.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include <cmath>

namespace juce
{
void markAllDirty (KVLMetaComponent& component)
{
    for (const auto& child : component.getOwnedChildren())
    {
        if (auto* meta = dynamic_cast<KVLMetaComponent*> (child.get()))
            markAllDirty (*meta);
        else
            child->markDirty();
    }
    component.markDirty();
}

// ---------------------------------------------------------------------------

Component* KVLGenericForm::GenericFormFocusTraverser::step (Component* current, int direction) const
{
    const int n = static_cast<int> (fields.size());
    if (n == 0)
        return nullptr;
    int index = -1;
    for (int i = 0; i < n; ++i)
        if (fields[static_cast<size_t> (i)].get() == current)
            index = i;
    // Not in the list: Tab starts at the first field, Shift+Tab at the last.
    if (index < 0)
        index = direction > 0 ? -1 : n;
    // One full cycle at most: when no field can take the focus there is no answer.
    for (int k = 1; k <= n; ++k)
    {
        // The second + n lifts the negative remainder C++ gives for backward steps: with three
        // fields, Shift+Tab from field 0 gives (0 - 1) % 3 = -1, then 2. At k = n the search is
        // back at its start, so a lone focusable field returns itself.
        const int i = ((index + direction * k) % n + n) % n;
        auto* candidate = fields[static_cast<size_t> (i)].get();
        if (candidate != nullptr && candidate->getWantsKeyboardFocus() && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

KVLGenericForm::KVLGenericForm() { setInterceptsMouseClicks (false, true); }

void KVLGenericForm::setFields (std::vector<std::shared_ptr<Component>> newFields)
{
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    fields = std::move (newFields);
    std::vector<std::shared_ptr<KVLComponent>> drawn;
    for (const auto& f : fields)
        if (auto d = std::dynamic_pointer_cast<KVLComponent> (f))
            drawn.push_back (std::move (d));
    setChildren (std::move (drawn));
    // Children in list order, plain components among them.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);
    for (const auto& f : fields)
        if (f != nullptr)
            addAndMakeVisible (f.get());
    markAllDirty (*this);
}

std::unique_ptr<ComponentTraverser> KVLGenericForm::createKeyboardFocusTraverser()
{
    return std::make_unique<GenericFormFocusTraverser> (fields);
}

void KVLGenericForm::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // JUCE's getX and getRight ignore the transforms set below, so repeated calls start from the
    // same numbers and the shifts do not add up.
    int maxRight = 0;
    for (auto* c : getChildren())
        if (! isFloating (*c))
            maxRight = std::max (maxRight, c->getRight());
    int stack = 0;
    std::vector<std::pair<int, int>> offsets;
    for (auto* c : getChildren())
    {
        // A child at x 0 and 200 wide, with maxRight 300, shifts by 50. A child's y acts as the
        // gap above it: two rows with y 4 and height 34 get vertical shifts of 0 and 38. A
        // floating child takes the current shift without advancing it.
        offsets.emplace_back (static_cast<int> (std::trunc ((maxRight - c->getX() - c->getWidth()) / 2.0)), stack);
        if (! isFloating (*c))
            stack += c->getY() + c->getHeight();
    }
    // A height of 400 and a stack of 76 give 324 * 0.38196602, cut to 123. A stack taller than the
    // form makes dy negative.
    const int dy = placeByGoldenSection ? static_cast<int> (std::trunc ((getHeight() - stack) * 0.38196602)) : 0;
    const int dx = static_cast<int> (std::trunc ((getWidth() - maxRight) * 0.5));
    size_t i = 0;
    for (auto* c : getChildren())
    {
        const auto [tx, ty] = offsets[i++];
        c->setTransform (AffineTransform::translation (static_cast<float> (tx + dx), static_cast<float> (ty + dy)));
    }
}

// ---------------------------------------------------------------------------

void KVLModalViewer::Painter::paint (SkCanvas* canvas)
{
    // Read once, so the range tests and the scaling see the same value even if the viewer changes
    // it meanwhile. Level 0.5 gives alpha 128, and 0.925 gives 236.
    const float l = level.load();
    const uint32_t alpha = l <= 0.0f ? 0u : l >= 1.0f ? 255u : static_cast<uint32_t> (std::lround (l * 255.0f));
    const uint32_t colour = (scaffold->findColour (KVLLookAndFeel::accentDarkColourId) & 0x00FFFFFFu) | (alpha << 24);
    // kSrc replaces the pixels, alpha included, so repainting does not build up the dimming as
    // blending would.
    canvas->drawColor (colour, SkBlendMode::kSrc);
}

KVLModalViewer::KVLModalViewer() : painter (std::make_shared<Painter> (getScaffold().get()))
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    dismissButton = std::make_shared<KVLTextButton> (0, 1);
    dismissButton->setName ("Dismiss");
    const uint32_t colour = getScaffold()->findColour (KVLLookAndFeel::whiteTranslucentColourId);
    dismissButton->setText (String::charToString (static_cast<juce_wchar> (0xE906)).toStdString(),
                            KVLTextStyle (3, colour, 1, 0xFF111111, 0, 21.0f), false);
    dismissButton->clicked.connect (this, &KVLModalViewer::onDismissClicked);
    painter->level.store (0.5f);
    setPainter (painter);
}

KVLModalViewer::~KVLModalViewer()
{
    cancelPendingUpdate();
    removeAllChildren();
    setChildren ({});
    currentModal.reset();
    pendingRelease.clear();
}

void KVLModalViewer::setSettings (const ModalSettings& s)
{
    settings.showDismissButton = s.showDismissButton;
    settings.values = s.values;
    dismissButton->setVisible (s.showDismissButton);
    repaint();
    markDirty();
}

void KVLModalViewer::showModal (std::shared_ptr<Component> modal, const ModalSettings& s)
{
    // Must come before setSettings, because close clears the settings. Showing the current modal
    // again works too: the parked reference goes later, while currentModal holds its own.
    close();
    painter->level.store (0.925f);
    markDirty();
    setSettings (s);
    currentModal = std::move (modal);
    if (currentModal == nullptr)
        return;
    std::vector<std::shared_ptr<KVLComponent>> drawn;
    if (auto d = std::dynamic_pointer_cast<KVLComponent> (currentModal))
        drawn.push_back (std::move (d));
    if (settings.showDismissButton)
    {
        for (auto& a : dismissButton->getPainter()->animations)
        {
            a.active.store (false);
            a.progress.store (1.0f);
            a.skipToEnd.store (false);
            a.restart.store (false);
            a.finishedFlag.store (false);
        }
        dismissButton->republish();
        drawn.push_back (dismissButton);
    }
    setChildren (std::move (drawn));
    // Plain components are children too; the modal stays below the button.
    if (currentModal->getParentComponent() != this)
        addAndMakeVisible (currentModal.get(), 0);
    currentModal->setVisible (true);
    if (settings.showDismissButton)
        dismissButton->toFront (false);
    // The viewer's own size has not changed, so JUCE will not call resized for the new modal. An
    // empty viewer waits for its first real bounds.
    if (! getLocalBounds().isEmpty())
        resized();
}

void KVLModalViewer::close()
{
    removeAllChildren();
    setChildren ({});
    settings.showDismissButton = false;
    settings.values.clear();
    if (currentModal != nullptr)
    {
        // Released on a later turn of the message loop: close may run inside the modal's own
        // handlers.
        pendingRelease.push_back (std::move (currentModal));
        // Several closes before the callback share one update, which empties the whole list.
        triggerAsyncUpdate();
    }
    currentModal.reset();
}

// Drops the parked modals at once, so it must not be called from inside a handler of one of them.
void KVLModalViewer::clearModals() { pendingRelease.clear(); }

void KVLModalViewer::handleAsyncUpdate() { pendingRelease.clear(); }

bool KVLModalViewer::keyPressed (const KeyPress& key)
{
    if (settings.showDismissButton && key.getKeyCode() == KeyPress::escapeKey)
    {
        // Only passes on the request: the modal stays up until close or showModal is called.
        dismissRequested.emit();
        return true;
    }
    return currentModal != nullptr ? currentModal->keyPressed (key) : false;
}

void KVLModalViewer::resized()
{
    if (currentModal != nullptr)
        currentModal->setBounds (getLocalBounds());
    // Where the owner puts the Dismiss button: 28 x 28 at the top right.
    dismissButton->setBounds (getWidth() - 32, 4, 28, 28);
}
} // namespace juce
