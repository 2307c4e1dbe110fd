#pragma once
// State of the effect's analog tape stage (tape equaliser, pre-emphasis and
// saturation, noise filter sets). Included only by the effect's own sources.
//
// Until the tape stage is built it holds nothing and the stage passes the
// signal through unchanged (DVN7416DSPAnalog.cpp).

#include "dsp/effect/DVN7416DSP.h"

struct DVN7416DSP::AnalogStage
{
};
