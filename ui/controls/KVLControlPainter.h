#pragma once
// The painter every parameter control shares (the kinds add their own drawing
// in paintControl): hover markers, the tap flash and disabled fade, the lock
// pattern, the parameter's background and label artwork. It runs on the
// render thread and reads only what its control publishes through the data
// mover and the parameter's immutable record; it keeps no pointer into the
// control, so it may outlive it.

#include "product/KVLParamSpec.h"
#include "ui/toolkit/DVNDataMover.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLText.h"

#include <atomic>
#include <memory>

namespace juce
{
class KVLControlPainter : public KVLSkiaComponent::PainterBase
{
public:
    // The laid-out value text: the main line and a second line.
    struct TextData
    {
        TextData() { main.visible = second.visible = false; }
        KVLTextLine main, second;
    };

    // What the control publishes for the painter.
    struct Data
    {
        int language = 12;  // none
        int theme = 2;      // 1 dark, anything else the default theme
        bool hoverMarkers = true;
        float value = 0.0f; // normalised value shown
        float disabledAmount = 0.0f;
        bool locked = false;
        bool hovered = false;
        bool dimmed = false;
        bool interactive = false;
        std::shared_ptr<TextData> textData;
    };

    // The eased values by position.
    enum Animation : size_t
    {
        kValueChange = 0,
        kDisabled = 1,
        kStepPulse = 2,
        kDim = 3,
        kKindSpecific = 4,
        kHover = 5,
        kTapFlash = 6,
        kNumAnimations = 7
    };

    // The language, theme and hover-marker flag the drawings are built for;
    // an unfilled view takes them from the newest published data.
    struct DrawingsView
    {
        bool filled = false;
        int language = 12, theme = 2;
        bool hoverMarkers = true;
    };

    KVLControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec, float initialValue);

    void paint (SkCanvas* canvas) override;
    // The kind's own drawing, inside the layer and after the artwork.
    virtual void paintControl (SkCanvas*, const Data&) {}

    void refreshDrawings (const DrawingsView& view);

    // Message thread: change pending fields, then publish.
    DVNDataMover<Data> data;
    std::atomic<bool> textDirty { false };

    // Render-thread state, readable by tests between frames.
    float getHoverAlpha() const noexcept { return hoverAlpha; }
    const SkPath& getLockPattern() const noexcept { return lockPattern; }
    const KVLDrawingElementList& getLabelDrawing() const noexcept { return labelDrawing; }
    const KVLDrawingElementList& getBackgroundDrawing() const noexcept { return backgroundDrawing; }
    const KVLParamSpec& getSpec() const noexcept { return *spec; }
    // The record the last frame painted.
    const Data& getPaintedData() const noexcept { return taken; }

    // The lock pattern of a control of size (cw, ch) whose value rectangle is
    // valueRect: ticks in the margin around it and nested corner angles.
    static SkPath buildLockPattern (float cw, float ch, const Rectangle<float>& valueRect);
    // The flash factor at progress p of the tap flash: dips to 0.5 at a quarter.
    static float flashFactor (float progress);
    // A colour channel 0..1 as a byte: nearest, ties to even.
    static uint8_t channelByte (float c);
    // The record colour of a theme, opaque.
    static uint32_t recordColour (const KVLParamSpec& spec, int theme);
    // The colour of value texts and value fills.
    static uint32_t valueColour (const KVLParamSpec& spec, int theme, bool transparent);

protected:
    const KVLParamSpec* spec;

private:
    const Data& takeData (bool& fresh);

    float hoverAlpha = 0.0f;
    DrawingsView drawingsKey;
    bool drawingsValid = false;
    KVLDrawingElementList labelDrawing, backgroundDrawing;
    std::shared_ptr<KVDrawingJSON> drawingDocument;
    bool lockPatternValid = false;
    SkPath lockPattern;
    Data taken;
    bool hasTaken = false;
};
} // namespace juce
