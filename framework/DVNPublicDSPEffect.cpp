// The product's effect as the DSP host's default instance.

#include "dsp/effect/DVN7416DSP.h"
#include "framework/DVNPublicDSP.h"

DVNPublicDSP::EffectFactory DVNPublicDSP::defaultEffectFactory()
{
    return [] (const HostConfig& config, unsigned int oversamplingFactor) -> std::shared_ptr<DVNAbstractDSP> {
        return std::make_shared<DVN7416DSP> (config, oversamplingFactor);
    };
}
