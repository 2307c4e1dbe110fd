#pragma once
// The number box: the value as text in a small rounded box whose background fills with the
// value. Dragging along the box's axis changes the value continuously (124 px for the whole
// range), with Command held in whole Fine steps; typing, arrow keys, the wheel, taps and the
// double-click reset come from the control base.

#include "ui/controls/KVLControl.h"
#include "ui/controls/KVLNumberControlPainter.h"

namespace juce
{
class KVLNumberControl : public KVLControl
{
public:
    using ControlPainter = KVLNumberControlPainter;

    KVLNumberControl (KVLAudioParameter* parameter, unsigned int parameterIndex);

    // juce::Component
    void mouseDown (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;

    // KVLControl
    void updateMouseCursor() override;
    void layoutValueText() override;
    float dragDeltaToValue (StepMode mode, float normalised, Point<float> delta) override;

    float getDragLength() const noexcept { return dragLength; }
    const Rectangle<float>& getTextBounds() const noexcept { return textBounds; }

private:
    void steppingDrag (Point<int> position);

    const Rectangle<float> valueBox;
    const float dragLength;
    std::shared_ptr<ControlPainter> numberPainter;
    Rectangle<float> textBounds;
};
} // namespace juce
