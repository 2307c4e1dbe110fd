#pragma once
// The indexed choice control: shows one choice of a choice parameter at a time and changes
// it by clicks (right or left half, any click, or the arrow areas, by control kind), keys
// (arrows, Return, typed choice numbers) and a popup menu of all choices.
//
// Menus are shown asynchronously and numbered. A value change while a menu is open
// replaces it with one that ticks the new value; the replaced menu closes with result 0,
// and a result 0 from a menu that a control dismissed is never taken for the user's quick
// close (which resets the parameter to its default).

#include "ui/controls/KVLControl.h"
#include "ui/controls/KVLIndexedControlPainter.h"

namespace juce
{
class KVLIndexedControl : public KVLControl
{
public:
    using ControlPainter = KVLIndexedControlPainter;

    KVLIndexedControl (KVLAudioParameter* parameter, unsigned int parameterIndex);
    ~KVLIndexedControl() override;

    // juce::Component
    void mouseMove (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;

    // KVLControl
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;
    void stepUp (const int& modifiers) override;
    void stepDown (const int& modifiers) override;
    void parameterValueChanged() override;
    void arrowKeyPressed (const KeyRecord& key) override;

    // Builds the menu of all choices and shows it asynchronously. pressTime: the event time
    // of the mouse press that opens it (none for a menu opened by a key).
    void showChoiceMenu (DVNChecked<int64_t> pressTime = {});
    // The completion of menu number `serial`, with the menu's result.
    void choiceMenuFinished (int result, int serial, DVNChecked<int64_t> pressTime);

    // Tests and the editor: the menu last built, menus shown and not finished.
    const PopupMenu& getLastChoiceMenu() const noexcept { return lastMenu; }
    int getOpenMenuCount() const noexcept { return openMenuCount; }
    const Rectangle<float>& getDecrementArea() const noexcept { return decrementArea; }
    const Rectangle<float>& getIncrementArea() const noexcept { return incrementArea; }
    Component& getMenuAnchor() noexcept { return menuAnchor; }

    // The picture of a choice recoloured to one colour (every colour an element has set; a
    // gradient is dropped).
    static KVLDrawingElementList recolouredPicture (KVLDrawingElementList picture, uint32_t colour);

private:
    void updateTooltipText (float plainValue);
    void setHoveredArrow (int arrow);
    void stepWithMouse (bool up, int modifiers);

    Component menuAnchor;
    Rectangle<float> valueArea;
    std::shared_ptr<ControlPainter> indexedPainter;
    Rectangle<float> decrementArea, incrementArea;
    int openMenuCount = 0;
    bool pointerInValueArea = false;
    bool stepGestureOpen = false;   // the press stepped inside a mouse gesture of its own
    int newestMenu = 0;             // serial of the menu shown last
    DVNChecked<int64_t> newestMenuPress;
    PopupMenu lastMenu;
};
} // namespace juce
