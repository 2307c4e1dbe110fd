/*
 * Works out which window sizes fit, the zoom steps between them and the exact geometry for a
 * scale. offeredWindowSizes() filters the fixed choices by width, and windowSizeSteps() searches
 * its ascending result. The remaining functions stand alone and bound or format a single number.
 */
#include "ui/editor/KVLWindowSize.h"

#include "product/ProductLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace juce
{
std::vector<int> offeredWindowSizes (unsigned minWidth, unsigned maxWidth, unsigned baseWidth)
{
    const float b = static_cast<float> (baseWidth);
    const float lo = static_cast<float> (minWidth), hi = static_cast<float> (maxWidth);
    // Repeats the percentages of kWindowSizeChoices, which the clamping uses, so the two must
    // change together. Ascending order matters to windowSizeSteps().
    const struct { int percent; float factor; } choices[] = { { 80, 0.8f }, { 100, 1.0f }, { 120, 1.2f }, { 140, 1.4f }, { 200, 2.0f } };
    std::vector<int> list;
    for (const auto& c : choices)
    {
        const float w = c.factor * b;
        if (lo <= w && w <= hi)
            list.push_back (c.percent);
    }
    return list;
}

WindowSizeSteps windowSizeSteps (int currentPercent, unsigned minWidth, unsigned maxWidth, unsigned baseWidth)
{
    WindowSizeSteps steps;
    const auto list = offeredWindowSizes (minWidth, maxWidth, baseWidth);
    if (list.empty())
        return steps;
    steps.hasLarger = list.back() > currentPercent;
    steps.hasSmaller = list.front() < currentPercent;
    steps.larger = static_cast<float> (list.back());
    for (int p : list)
        if (p > currentPercent)
        {
            steps.larger = static_cast<float> (p);
            break;
        }
    // No break in this loop: the last match is the nearest smaller size. With 80, 100, 120 and 140
    // offered, 110 gives 100 here and 120 above.
    steps.smaller = static_cast<float> (list.front());
    for (int p : list)
        if (p < currentPercent)
            steps.smaller = static_cast<float> (p);
    return steps;
}

int clampedWindowScalePercent (int percent) noexcept
{
    return std::clamp (percent, kWindowSizeChoices[0], kWindowSizeChoices[4]);
}

int clampedWindowScalePercent (float percent) noexcept
{
    if (std::isnan (percent))
        return 100;
    // Bounded before the conversion, which is undefined for floats beyond int's range.
    const float near = std::clamp (percent, static_cast<float> (kWindowSizeChoices[0] - 1), static_cast<float> (kWindowSizeChoices[4] + 1));
    return clampedWindowScalePercent (static_cast<int> (std::round (near)));
}

WindowGeometry windowGeometryFor (float scale, int baseWidth, int lowWidth, int highWidth) noexcept
{
    WindowGeometry g;
    // Stays in double until clamped, so a huge scale cannot overflow the int. baseWidth must not
    // be 0, nor lowWidth exceed highWidth.
    const double wanted = std::floor (static_cast<double> (std::max (scale, 0.0f)) * baseWidth);
    g.width = static_cast<int> (std::clamp (wanted, static_cast<double> (lowWidth), static_cast<double> (highWidth)));
    // Derived from the final width, so scale and height match it: base 600, scale 3 and a limit of
    // 1200 give scale 2.
    g.scale = static_cast<float> (g.width) / static_cast<float> (baseWidth);
    g.height = static_cast<int> (std::floor (kLayoutHeight * g.scale));
    return g;
}

std::string windowMultiplierText (float percent)
{
    const float m = std::round (percent / 100.0f / 0.1f) * 0.1f;
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", static_cast<double> (m));
    return text;
}
} // namespace juce
