#pragma once
// The frame shown over the whole editor while MIDI learn mode is on: a blurred pink line
// along the window's edges, half of it inside. It takes no clicks (they reach the controls
// beneath) and no keyboard focus. The editor adds it as the content's topmost child when
// learn mode begins, keeps its bounds equal to the content's, and removes it when learn mode
// ends. Its painter runs on the render thread and reads only the recorded size.

#include "ui/toolkit/KVLSkiaComponent.h"

namespace juce
{
class KVLMidiLearnOverlay : public KVLSkiaComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
    };

    KVLMidiLearnOverlay();

    // Opaque pink, the frame's colour.
    static constexpr uint32_t kFrameColour = 0xffff1493;
};
} // namespace juce
