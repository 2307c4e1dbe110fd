#pragma once
// A random-modulation indicator layer: over one parameter's value area, a soft gradient band
// across the span the random modulation sweeps (brightest at the current value) and a line at
// the modulated value. The owner writes active, amount, baseValue and randomValue.

#include "ui/sketch/DVNSketch.h"
#include "ui/toolkit/KVLSkiaComponent.h"

class DVNModIndicator : public DVNSketch
{
public:
    // Throws std::out_of_range for an unknown id.
    explicit DVNModIndicator (int meterId);
    ~DVNModIndicator() override;

    void advanceFrame (float dt) override;
    // While its fade runs (the band shows or goes).
    bool isMoving() const override;

    bool active = false;
    float amount = 0.0f;
    float baseValue = 0.0f;
    float randomValue = 0.0f;
    float targetOpacity = 1.0f, opacity = 1.0f;
    juce::KVLAnimatedValue fade;

private:
    void drawIndicator (SkCanvas* canvas);
};
