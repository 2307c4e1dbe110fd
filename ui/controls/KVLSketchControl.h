#pragma once
// The sketch control: a parameter control without geometry or look of its own, living in
// a sketch layer. The layer publishes its drawing and hit rectangles, corner radius, rotation
// and a hidden flag through the painter; the control draws its value text in that shape,
// hit-tests against it and hands every pointer event on to its target (the sketch host).
// Keys stay with the control base; the sketch's arrow-key forwarding reaches any control
// through KVLControlArrowKeyTarget.

#include "ui/controls/KVLControl.h"
#include "ui/sketch/KVLSketchKeys.h"

#include <atomic>
#include <set>

namespace juce
{
// A parameter control as the sketch's arrow-key forwarding sees it: a forwarded arrow key
// steps the control inside a keyboard gesture, its release ends the gesture.
class KVLControlArrowKeyTarget : public KVLSketchArrowKeyTarget
{
public:
    explicit KVLControlArrowKeyTarget (KVLControl& control) : control (control) {}

    bool arrowKeyDown (const KVLSketchKeyRecord& key) override;
    bool arrowKeyUp (const KVLSketchKeyRecord& key) override;
    Component* asComponent() override { return &control; }

private:
    KVLKeyHandler::KeyRecord recordOf (const KVLSketchKeyRecord& key) const;

    KVLControl& control;
    std::set<int> held;
};

class KVLSketchControl : public KVLControl
{
public:
    class ControlPainter : public KVLControl::Painter
    {
    public:
        ControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec, float initialValue);
        void paintControl (SkCanvas* canvas, const Data& data) override;

        // Written by whoever publishes the hosting layer's geometry; read whole.
        std::atomic<KVLRect4f> drawRect { KVLRect4f {} };
        std::atomic<KVLRect4f> hitRect { KVLRect4f {} };
        std::atomic<bool> hidden { false };
        std::atomic<float> cornerRadius { 0.0f };
        std::atomic<float> rotation { 0.0f }; // radians, about the centre of drawRect
    };

    // target: the component that receives the pointer events (the sketch host); may be null.
    // Throws std::out_of_range ("array::at") for an index above 28.
    KVLSketchControl (KVLAudioParameter* parameter, unsigned int parameterIndex, Component* target);

    void mouseMove (const MouseEvent& e) override;
    void mouseEnter (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void focusGained (FocusChangeType cause) override;
    void layoutValueText() override;

    ControlPainter& getSketchPainter() noexcept { return *sketchPainter; }
    KVLSketchArrowKeyTarget& getArrowKeyTarget() noexcept { return arrowKeys; }

private:
    template <typename Handler>
    void forward (const MouseEvent& e, Handler handler);

    std::shared_ptr<ControlPainter> sketchPainter;
    Component* target;
    KVLControlArrowKeyTarget arrowKeys { *this };
};
} // namespace juce
