// The analog tape stage of DVN7416DSP: DVNTapeStage working on the effect's
// own fader, drive and make-up gains, noise levels, noise source and noise
// buffer, fed with the Analog parameters of the current sub-block. The stage
// publishes the saturation residual on the drive meter.

#include "dsp/effect/DVN7416AnalogStage.h"
#include "dsp/effect/DVN7416DSP.h"
#include "dsp/MeterMessaging.h"

#include <algorithm>

void DVN7416DSP::buildAnalogStage()
{
    DVNTapeStageShared shared;
    shared.fader = &mAnalogFade;
    shared.drive = &mDrive;
    shared.makeup = &mMakeup;
    shared.modNoiseLevel = &mModNoiseLevel;
    shared.hissLevel = &mHissLevel;
    shared.noiseSource = &mNoiseSource;
    shared.noiseBuffer = &mNoiseBuffer;
    mAnalog = std::make_unique<AnalogStage>(mSubBlockConfig, std::max(mBlockSize, mSubBlockSize), shared);
}

void DVN7416DSP::resetAnalogStage()
{
    mAnalog->stage.resetEqualiser();
}

void DVN7416DSP::processAnalogStage(DVNAudioBuffer<double>& work, unsigned int n)
{
    DVNTapeParameters p;
    p.on = param(kAnalogOn);
    p.colour = param(kAnalogColor);
    p.saturation = param(kAnalogSaturation);
    p.mode = param(kAnalogMode);
    p.noiseGain = param(kAnalogNoiseGain);
    p.onChanged = changed(kAnalogOn);
    p.colourChanged = changed(kAnalogColor);
    p.saturationChanged = changed(kAnalogSaturation);
    p.modeChanged = changed(kAnalogMode);
    p.noiseGainChanged = changed(kAnalogNoiseGain);
    mAnalog->stage.process(work, n, p);
    mAnalogMode = mAnalog->stage.getAnalogMode();
    mPendingAnalogMode = mAnalog->stage.getPendingAnalogMode();

    if (mMeters && mMeters->isActive())
        mMeters->pushAudioBuffer(kMeterAnalogDrive, mAnalog->stage.getShaperBuffer(), n);
}

void DVN7416DSP::colourHiss(unsigned int n)
{
    mAnalog->stage.colourHiss(n);
}
