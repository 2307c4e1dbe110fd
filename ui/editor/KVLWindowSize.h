#pragma once
// Window sizes: the offered size choices and the zoom steps between them, and the window
// geometry a scale gives. Pure functions, any thread.

#include <string>
#include <vector>

namespace juce
{
// The five offered sizes in percent.
inline constexpr int kWindowSizeChoices[] = { 80, 100, 120, 140, 200 };

struct WindowSizeSteps
{
    bool hasLarger = false;
    bool hasSmaller = false;
    float smaller = 100.0f;
    float larger = 100.0f;
};

// The choices whose window width (base width x factor) lies in [minWidth, maxWidth].
std::vector<int> offeredWindowSizes (unsigned minWidth, unsigned maxWidth, unsigned baseWidth);

// The zoom steps from the current size (the zoom items and their tooltips use these, and
// nothing else steps through the sizes): larger is the first offered size above current and
// smaller the last one below it; where there is none, the end of the offered list on that
// side (current itself when current is that end). Stepping from the neighbours of the
// nearest offered size instead would skip a size from one between two choices (110 would
// zoom out to 80, 95 in to 120).
WindowSizeSteps windowSizeSteps (int currentPercent, unsigned minWidth, unsigned maxWidth, unsigned baseWidth);

// The UIScale preference bounded to the range of the offered choices (80 to 200) before it
// becomes a scale. Every scale percentage the editor uses goes through it: the window's size
// and zoom steps, and the look and feel's percentage that places tooltips (which divides by
// it, so 0 or a negative value would put them nowhere or off the screen).
int clampedWindowScalePercent (int percent) noexcept;
// A requested percentage rounded to a whole one (halves away from zero), then bounded as
// above; NaN gives 100.
int clampedWindowScalePercent (float percent) noexcept;

// Window width and height for a scale: width = floor (max (scale, 0) x base) clamped to
// [low, high]; height = floor (398 x width / base).
struct WindowGeometry
{
    int width = 0, height = 0;
    float scale = 1.0f;
};
WindowGeometry windowGeometryFor (float scale, int baseWidth, int lowWidth, int highWidth) noexcept;

// "1.2" for 120: the percent over 100, one decimal, halves away from zero.
std::string windowMultiplierText (float percent);
} // namespace juce
