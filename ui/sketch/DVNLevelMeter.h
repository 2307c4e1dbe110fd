#pragma once
// A level meter layer: takes the audio blocks one meter channel publishes (render thread,
// through the meter hub), keeps a target level in decibels, moves the shown level towards it
// with attack and release times, lights a clip colour at 0 dB and above, and draws a bar
// over its parameter's value area coloured between two colours by the level.

#include "dsp/MeterMessaging.h"
#include "ui/sketch/DVNSketch.h"

class DVNLevelMeter : public DVNSketch
{
public:
    enum ColorPreset : int
    {
        kPresetMonochrome = 0,
        kPresetParameter = 1,
        kPresetRecord = 2
    };

    // Throws std::out_of_range for an unknown id (and for a parameter above 28 with preset 1).
    DVNLevelMeter (int meterId, int preset);

    // The receiver: data must be a DVNAudioBufferMeter<double> (std::bad_cast otherwise).
    // Returns the block's sample count.
    unsigned receiveMeterData (const MeterData& data);
    void advanceFrame (float dt) override;
    void reset() override;
    // The shown level, the clip colour or the fade still on their way (closer than a bar can
    // show counts as there: the approach is exponential).
    bool isMoving() const override;

    float rangeMin = 0.0f, rangeMax = 1.0f;
    bool clampDisplay = true;
    bool clipIndicator = true;
    bool ballistics = true;
    bool rawDisplay = false;
    bool decibels = true;
    int style = 0;     // 0 vertical bar, 1 horizontal bar, 2 arc
    int direction = 0; // 0 grows from the bottom / left / arc start
    int capMode = 0;   // 1 rounded ends
    float barWidth = 8.0f;
    float insetX = 0.0f, insetY = 0.0f;
    float targetLevel = 0.0f;
    float level = 0.0f;
    float clipAmount = 0.0f;
    float displayValue = 0.0f;
    float targetOpacity = 1.0f, opacity = 1.0f;
    SkColor4f lowColour {}, highColour {}, clipColour {};
    SkColor4f darkLowColour {}, darkHighColour {}, darkClipColour {};
    std::function<float (float)> valueTransform;
    float attackMs = 10.0f, releaseMs = 250.0f;

    // The bar's colour for the current display value, clip amount, theme and opacity.
    SkColor4f currentColour() const;

private:
    void drawMeter (SkCanvas* canvas);
    // Where a level is drawn on the bar, 0..1.
    float displayFor (float level) const;
};
