#pragma once
// State of the effect's analog tape stage (tape equaliser, pre-emphasis and
// saturation, noise filter sets). Included only by the effect's own sources.
//
// The stage itself is DVNTapeStage; it shares the effect's fader, gains,
// noise levels, noise source and noise buffer (DVN7416DSPAnalog.cpp).

#include "dsp/effect/DVN7416DSP.h"
#include "dsp/effect/DVNTapeStage.h"

struct DVN7416DSP::AnalogStage
{
    AnalogStage(const DVNAudioConfig& config, unsigned int maxBlockSize, const DVNTapeStageShared& shared)
        : stage(config, maxBlockSize, shared)
    {
    }

    DVNTapeStage stage;
};
