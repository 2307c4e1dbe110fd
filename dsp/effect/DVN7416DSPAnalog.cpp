// The analog tape stage of DVN7416DSP: a pass-through for now. The mode
// switch protocol with mAnalogFade is kept (the first sub-block applies the
// mode and opens the path), the signal, the noise buffer and the hiss level
// are left unchanged (the hiss level stays 0, so neither hiss nor hum is
// added).

#include "dsp/effect/DVN7416AnalogStage.h"
#include "dsp/effect/DVN7416DSP.h"

void DVN7416DSP::buildAnalogStage()
{
    mAnalog = std::make_unique<AnalogStage>();
}

void DVN7416DSP::resetAnalogStage()
{
}

void DVN7416DSP::processAnalogStage(DVNAudioBuffer<double>& work, unsigned int n)
{
    (void)work;
    if (changed(kAnalogMode))
    {
        const int mode = static_cast<int>(param(kAnalogMode));
        if (mode != mAnalogMode)
        {
            mPendingAnalogMode = mode;
            mAnalogFade.requestFadeOut(0);
        }
    }
    if (mAnalogFade.isSwitchDue(0))
    {
        mAnalogMode = mPendingAnalogMode;
        mAnalogFade.completeSwitch(0);
    }
    mAnalogFade.advance(n);
}

void DVN7416DSP::colourHiss(unsigned int n)
{
    (void)n;
}
