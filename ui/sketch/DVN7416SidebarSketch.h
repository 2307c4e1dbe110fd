#pragma once
// The sidebar layer: two curves, one per stereo channel, showing one cycle of the slow
// modulation with the flutter on top (computed by the product sketch), and on each a trail of
// sixty dots running along it at the effect's current modulation phase (meter 4).

#include "dsp/MeterMessaging.h"
#include "ui/sketch/DVNSketch.h"

#include <array>

// Draws one curve and its trail of dots.
class DVNCurvePhasor
{
public:
    static constexpr int kDots = 60;
    DVNCurvePhasor (uint32_t pointCount, float width, float height);

    // The head dot's fractional point index for a phase.
    float headPosition (float phase) const;
    // The point of the curve at a fractional index d (segment clamped to the curve).
    SkPoint pointAt (const float* xs, const float* ys, float d) const;
    // Moves a fractional index back along the curve by dotSpacing pixels (wrapping).
    float stepBack (const float* xs, const float* ys, float d) const;
    void draw (SkCanvas* canvas, const float* xs, const float* ys, float phase);

    uint32_t pointCount;
    SkColor4f lineColour { 1, 1, 1, 1 };
    float size[2];
    float strokeWidth = 1.0f;
    SkColor4f dotColour { 0, 0, 0, 0 };
    int32_t firstIndex = 0;
    int32_t lastIndex;
    float dotSpacing = 0.5f;
    std::array<float, kDots> dotAlpha;
    std::array<float, kDots> dotRadius;

private:
    int segmentOf (float d) const;
    float segmentLength (const float* xs, const float* ys, int j) const;
};

class DVN7416SidebarSketch : public DVNSketch
{
public:
    explicit DVN7416SidebarSketch (int meterId);
    ~DVN7416SidebarSketch() override;

    // The meter-4 receiver: a DataPoint<float> (std::bad_cast otherwise).
    void receivePhase (const MeterData& data);

    float phase = 0.0f;
    SkColor4f deepColour {}, midColour {}, paleColour {};
    uint32_t pointCount = 0;
    DVNArray<float> xs, leftCurve, rightCurve;
    std::shared_ptr<DVNCurvePhasor> phasor;

private:
    void drawCurves (SkCanvas* canvas);
};
