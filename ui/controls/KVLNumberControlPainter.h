#pragma once
// Drawing of the number box: the value text in a small rounded box whose background fills
// in proportion to the value, with a thin marker line and a dot at the fill's edge that
// keep clear of the text. The gain boxes (style 9) show their text only.

#include "ui/controls/KVLControlPainter.h"

namespace juce
{
// The bounds of a text line placed in a box at scale 1 (aligned by the line's alignment,
// vertically centred on its runs' bounds), as KVLTextLine::draw places it.
SkRect placedTextBounds (const KVLTextLine& line, const SkRect& box);

class KVLNumberControlPainter : public KVLControlPainter
{
public:
    KVLNumberControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec, float initialValue);

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // Render-thread state, readable by tests between frames: the eased fill fraction.
    float getFillAmount() const noexcept { return fillAmount; }

    // The radius of the marker dot at a fill fraction: 4 at both ends, 2 in the middle.
    static float markerRadius (float fill);

private:
    const Rectangle<float> valueBox;
    const bool vertical;
    float fillAmount;
};
} // namespace juce
