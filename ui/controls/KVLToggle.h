#pragma once
// The toggle: choices side by side on the panel as separate click targets, in three forms
// chosen from the record: a switch (style 7), a labelled selector (kind 7) and a button
// grid (kind 8). A press on a choice selects it, a drag across the grid selects the cell
// under the pointer, Return and a second click on a two-choice toggle flip it, arrow keys
// move between choices.

#include "ui/controls/KVLControl.h"
#include "ui/controls/KVLTogglePainter.h"

namespace juce
{
class KVLToggle : public KVLControl
{
public:
    using ControlPainter = KVLTogglePainter;

    // choiceHitRects: one rectangle per choice, in editor coordinates (the record's).
    KVLToggle (KVLAudioParameter* parameter, unsigned int parameterIndex, const std::vector<Rectangle<float>>& choiceHitRects);

    // juce::Component
    void mouseMove (const MouseEvent& e) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    void resized() override;

    // KVLControl
    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;
    void layoutValueText() override;
    void arrowKeyPressed (const KeyRecord& key) override;

    // Moves to the next value (a Standard step), past the maximum to the minimum.
    void cycleValue();
    // Selects the choice whose hit rectangle holds p (control coordinates); none: nothing.
    void selectChoiceAt (Point<float> p);

    const KVLToggleChoiceLayout& getChoiceLayout() const noexcept { return choiceLayout; }
    // The eased rectangle of the selected choice, as last published.
    const KVLRect4f& getSelectionRect() const noexcept { return selectionRect; }

private:
    int currentChoice() const;

    const KVLToggleChoiceLayout choiceLayout;
    std::shared_ptr<ControlPainter> togglePainter;
    KVLRect4f selectionRect;
};
} // namespace juce
