#pragma once
// Drawing of the toggle: a sliding knob (the switch), the choice pictures with a frame
// around the selected one (the labelled selector), or a frame gliding to the selected cell
// (the button grid). The painter owns a copy of the choice layout, so it never reads its
// control and may outlive it.

#include "ui/controls/KVLControlPainter.h"

#include <atomic>
#include <vector>

namespace juce
{
// The toggle's three forms, chosen from the record.
enum class KVLToggleForm
{
    switchKnob,       // style 7
    labelledSelector, // kind 7, any other style
    buttonGrid        // kind 8, any other style
};

struct KVLToggleChoiceLayout
{
    KVLToggleForm form = KVLToggleForm::labelledSelector;
    bool hasChoiceLabels = false;
    // One hit rectangle per choice, in choice order, control coordinates.
    std::vector<Rectangle<float>> hitRects;

    // The layout of a record from hit rectangles in editor coordinates.
    static KVLToggleChoiceLayout make (const KVLParamSpec& spec, const std::vector<Rectangle<float>>& editorHitRects);
    // The first rectangle holding p (left and top edges inclusive), or -1.
    int choiceAt (Point<float> p) const;
    // Where the selection sits for a choice: its rectangle (inset by 2.25 for the switch);
    // all zero for a choice without a rectangle.
    KVLRect4f selectionTarget (int choice) const;
};

class KVLTogglePainter : public KVLControlPainter
{
public:
    KVLTogglePainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec, float initialValue,
                      KVLToggleChoiceLayout layout);

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // The eased rectangle of the selected choice, written by the control in one piece.
    std::atomic<KVLRect4f> selectionRect { KVLRect4f {} };

    const KVLToggleChoiceLayout& getLayout() const noexcept { return layout; }
    // Render-thread state, readable by tests between frames.
    const std::vector<KVLDrawingElementList>& getChoiceDrawings() const noexcept { return choiceDrawings; }

private:
    void rebuildChoiceLabels (const Data& data);
    void paintSwitch (SkCanvas* canvas, const Data& data, const KVLRect4f& selection, uint32_t accent);

    const KVLToggleChoiceLayout layout;
    std::vector<KVLDrawingElementList> choiceDrawings;
    struct LabelKey
    {
        int language = -1, theme = -1;
        bool dimmed = false;
    } labelKey;
};
} // namespace juce
