/*
 * Builds one header per controller section and keeps the stack sized and placed. Heights flow
 * upward: a row's wrapped text gives its height, the rows give their header's, and the headers
 * give the list's, after which resized() stacks them from the top. A fold change or a new
 * selection runs that pass again, while arrow keys only ask the controller for another preset.
 */
#include "ui/presets/KVLPresetComponent.h"

#include "ui/toolkit/KVLGenericForm.h"

namespace juce
{
KVLPresetComponent::KVLPresetComponent (std::shared_ptr<KVLPresetController> c) : controller (std::move (c))
{
    setInterceptsMouseClicks (false, true);
    const auto sections = controller->getSections();
    std::vector<std::shared_ptr<KVLComponent>> owned;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        auto header = std::make_shared<KVLHeaderElement> (controller, static_cast<int> (i));
        header->openStateChanged.connect (this, &KVLPresetComponent::relayout);
        headers.push_back (header);
        owned.push_back (header);
    }
    setChildren (std::move (owned));
    // Connected after the rows, so that on a selection change every row has stored the new
    // index before the list marks it for repaint.
    controller->presetSelected.connect (this, &KVLPresetComponent::relayoutAndRepaint);
}

KVLPresetComponent::~KVLPresetComponent() = default;

void KVLPresetComponent::relayout()
{
    const int w = getWidth();
    int total = 0;
    for (auto& header : headers)
    {
        // A closed header is 21 high, an open one 22 plus its rows. A closed header followed by an
        // open one with rows of 20 and 37 gives 21 + 79 = 100, and resized() puts the second at
        // 21.
        int h = 21;
        if (header->isSectionOpen())
        {
            h = 20 + 2;
            for (auto& row : header->getRows())
                h += row->layoutForWidth (w);
        }
        header->setBounds (header->getX(), header->getY(), w, h);
        header->resized(); // rows may have changed height at an unchanged header size
        total += h;
    }
    setBounds (getX(), getY(), w, total);
    resized();
}

void KVLPresetComponent::relayoutAndRepaint()
{
    relayout();
    markAllDirty (*this);
}

bool KVLPresetComponent::keyPressed (const KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool up = code == KeyPress::upKey || code == KeyPress::leftKey;
    const bool down = code == KeyPress::downKey || code == KeyPress::rightKey;
    const auto selected = controller->getSelectedPreset();
    if (! (up || down) || ! selected)
        return false;
    // Indices run through the whole list, so a step can enter another section, open or closed. The
    // test against 0 keeps the unsigned subtraction from wrapping; at either end the key stays
    // unhandled.
    if (up && *selected > 0)
        return controller->selectPreset (*selected - 1, true, true);
    if (down && *selected + 1 < controller->getPresets().size())
        return controller->selectPreset (*selected + 1, true, true);
    return false;
}

void KVLPresetComponent::resized()
{
    int y = 0;
    for (auto& header : headers)
    {
        header->setTopLeftPosition (0, y);
        y = header->getBottom();
    }
}
} // namespace juce
