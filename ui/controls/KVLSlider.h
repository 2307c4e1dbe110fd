#pragma once
// The slider: the control of the continuous parameters. Its painter draws the value box and
// its text; background, label and marks come from the base painter. The box travels along
// the track with the value (gliding), tilts on horizontal tracks, and shows no box for the
// gain sliders. A press on the box drags relative to it, a press beside it jumps the value
// under the pointer, a press on a click zone sets the zone's value, and a Command-drag moves
// through the Fine grid. Modes 1 and 2 are the two ends of a range control.
//
// Message thread, apart from the painter's paintControl (render thread), which reads only
// its own copy of the geometry, its atomic value box and flag, and the published data.

#include "ui/controls/KVLControl.h"

namespace juce
{
class KVLSlider : public KVLControl
{
public:
    // What the slider and its painter know of the track (the painter keeps its own copy).
    struct Geometry
    {
        int index = 0;
        int mode = 0;                 // 0 single slider, 1 low end of a range, 2 high end
        int style = 0;                // the record's control style
        bool horizontal = true;
        bool inverted = false;
        float cornerRadius = 0.0f;
        float defaultBoxWidth = 0.0f;
        float defaultBoxHeight = 20.0f;
        float trackX = 0.0f, trackY = 0.0f, trackLengthX = 0.0f, trackLengthY = 0.0f;
        float rangeEndOffset = 0.0f;  // 11 for the ends of a range
        float componentHeight = 0.0f;

        static Geometry fromRecord (const KVLParamSpec& spec, int mode, int boxWidth);
        // The transform of the laid-out value box into control coordinates.
        AffineTransform boxTransform (bool useOffset, const KVLRect4f& box) const;
    };

    class ControlPainter : public KVLControl::Painter
    {
    public:
        ControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec,
                        float initialValue, const Geometry& geometry);
        void paintControl (SkCanvas* canvas, const Data& data) override;

        const Geometry geometry;
        // The component's scaffold for palette colours, never owned by the painter.
        std::weak_ptr<KVLSkiaComponent::Scaffold> owner;
        std::atomic<KVLRect4f> valueBox { KVLRect4f {} };
        std::atomic<bool> highlighted { false };
    };

    // boxWidth 0 takes the record's slider box width.
    KVLSlider (KVLAudioParameter* parameter, unsigned int index, int mode = 0, int boxWidth = 0);
    ~KVLSlider() override;

    static EntryOptions entryOptionsFor (const KVLParamSpec& spec);

    void layoutValueText() override;
    void resized() override;
    bool isInValueArea (Point<float> p) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseDrag (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    void focusLost (FocusChangeType cause) override;
    void arrowKeyPressed (const KeyRecord& key) override;
    void typedTextChanged (const String& text) override;

    // The centre of the transformed value box in the parent's coordinates.
    Point<float> valueBoxCentre() const;
    // The box centre along the slider's axis, in control coordinates.
    float boxCentreOnAxis() const;

    const Geometry& getGeometry() const noexcept { return geometry; }
    const KVLRect4f& getValueBox() const noexcept { return valueBox; }
    const Rectangle<float>& getTextBounds() const noexcept { return textBounds; }
    std::shared_ptr<ControlPainter> getSliderPainter() const noexcept { return sliderPainter; }

    KVLSignals::Signal<void()> valueBoxMoved;

private:
    void anchorAt (Point<float> position, float normalised);
    void setHighlight();

    Geometry geometry;
    std::shared_ptr<ControlPainter> sliderPainter;
    bool typedFlag = false;
    bool hoverFlag = false;
    // Set by a resize: the next layout places the value box even with no value change running.
    bool placeAfterResize = false;
    KVLRect4f valueBox;
    Rectangle<float> textBounds;
};
} // namespace juce
