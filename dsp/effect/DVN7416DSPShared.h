// What the effect's source files share: the constant 2 pi and the easing set-up.
#pragma once

#include "dsp/effect/DVN7416DSP.h"

namespace DVN7416Shared
{
inline constexpr double kTwoPi = 6.283185307179586;

inline void setupEasing(DVNEasingFloat<double>& e, double span, double perSecond, double rate)
{
    e.mRange = span;
    e.mRate = perSecond / rate;
}
} // namespace DVN7416Shared
