#pragma once
// DVN7416DSP: the tape-modulation effect.
//
// A short delay line is read at a position that two modulators move, the slow
// wow and the fast flutter (18 times the wow rate), so that the pitch of the
// signal wavers. Around that core: input and output gain, the analog tape
// stage (processAnalogStage, DVN7416DSPAnalog.cpp), random modulation of one
// or two modulation parameters, tempo sync with crossfades between rate
// settings, a wet delay, an equal-power wet/dry mix, hiss and hum, and meter
// taps.
//
// The DSP host builds it for a host configuration and an oversampling factor
// (0 at the host rate, 2 at twice the host rate), resets it at once, and then
// per audio block sets the parameters and transport, calls beginBlock,
// process32 and endBlock. Processing is in double precision, in sub-blocks of
// a power of two near 5 ms (256 at 44.1/48 kHz); parameter changes act from
// the first sub-block of the block that brings them. Latency: 4 samples at
// the effect's own rate.
//
// The constructor allocates everything (the modulated delay line is sized for
// the worst case of every control at once) and reads the OS random device:
// never on the audio thread. process32/process64/reset/onReset allocate,
// lock and throw nothing. One thread at a time. Both delay lines come as
// untouched zero pages: whoever makes the instance active calls prefault()
// first (off the audio thread), so that its first pass through the delay
// memory takes no page faults.

#include "dsp/DVNAbstractDSP.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNDelay.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNRandom.h"
#include "dsp/effect/DVNFadeInFadeOut.h"
#include "dsp/effect/DVNInterpolatedDelay.h"
#include "vector/DVNArray.h"

#include <cstdint>
#include <memory>
#include <vector>

class DVN7416DSP : public DVNAbstractDSP
{
public:
    // A modulator's swing constant (semitones) and its rate factor.
    struct ModulatorSettings
    {
        double semitones;
        double rateMultiplier;
    };

    // One modulation rate: rateMode 0 Hz / 1 note; tempoSync 0 manual / 1
    // synced; noteFraction in whole notes; syncHz the note rate (0.1 ... 20).
    struct RateSettings
    {
        float rateMode;
        float bpm;
        float tempoSync;
        float noteFraction;
        float syncHz;
    };

    // Parameter indices used by the effect.
    enum Param : unsigned int
    {
        kMaster = 0, kRateMode = 1, kSpeed = 2, kNote = 3, kBPM = 4, kTempoSync = 5, kAmount = 6,
        kMultiplier = 7, kShape = 8, kWetDry = 9, kAnalogOn = 10, kAnalogColor = 11, kAnalogSaturation = 12,
        kAnalogMode = 13, kInputGain = 14, kOutputGain = 15, kStereoPhase = 16, kPhaseOffset = 17,
        kFlutterAmount = 18, kAnalogNoiseGain = 19, kHQMode = 20, kRandomMode = 21, kRandomSpeed = 22,
        kRandomAmount = 23, kRandomSmoothing = 24, kWetDelay = 25, kRandomSeed = 26
    };

    // Meter numbers of the meter hub.
    enum Meter : unsigned int
    {
        kMeterRandom = 2,
        kMeterAnalogDrive = 3,
        kMeterSidebar = 4,
        kMeterInput = 5,
        kMeterOutput = 6
    };

    // Throws std::invalid_argument "DVN7416DSP: unusable sample rate" for a
    // rate (after oversampling) outside 30 Hz ... 768 kHz or not finite, and
    // std::bad_alloc when memory is short.
    DVN7416DSP(const HostConfig& config, unsigned int oversamplingFactor);
    ~DVN7416DSP() override;

    // Converts to double into the conversion buffer, processes in place and
    // converts back (n is limited to the maximum block size).
    void process32(DVNAudioBuffer<float>& in, DVNAudioBuffer<float>& out, DVNAudioBuffer<float>* aux,
                   unsigned int n, bool flag) override;
    void process64(DVNAudioBuffer<double>& in, DVNAudioBuffer<double>& out, DVNAudioBuffer<double>* aux,
                   unsigned int n, bool flag) override;
    // Clears both delay lines and the tape stage's equaliser, resets every
    // registered block, then onReset.
    void reset() override;
    // Phases to 0, random modulation and noise re-seeded at the next block.
    void onReset() override;
    // Faults in both delay lines (built untouched: an instance that never
    // runs holds no delay memory).
    void prefault() override;

    // ---- Read access (tests, meters) ----
    unsigned int getSubBlockSize() const { return mSubBlockSize; }
    unsigned int getDryDelaySamples() const { return mDryDelaySamples; }
    unsigned int getPreDelaySamples() const { return mPreDelaySamples; }
    unsigned int getModDelayCapacity() const { return mModDelay ? mModDelay->getCapacity() : 0; }
    unsigned int getDryDelayCapacity() const { return mDryDelay ? mDryDelay->getCapacity() : 0; }
    unsigned int getHumLength() const { return mHumLength; }
    unsigned int getHumPosition() const { return mHumPosition; }
    const DVNArray<double>& getHumTable() const { return mHumTable; }
    bool isStereo() const { return mIsStereo; }
    double getWowPhase() const { return mWowPhase; }
    double getFlutterPhase() const { return mFlutterPhase; }
    const RateSettings& getRateCurrent() const { return mRateCurrent; }
    const RateSettings& getRateIncoming() const { return mRateIncoming; }
    bool isRateCrossfading() const { return mRateCrossfading; }
    // The delay times (samples) of the last wet pass of the last sub-block.
    const DVNAudioBuffer<double>& getDelayTimes() const { return mDelayTimes; }
    double getSpeedHz() const { return mSpeed.mOutput; }
    double getWowDepth() const { return mWowDepth.mOutput; }
    double getShapeValue() const { return mShape.mOutput; }
    double getWetDelaySamples() const { return mWetDelay[0].mOutput; }
    double getPhaseOffsetValue() const { return mPhaseOffset.mOutput; }
    double getStereoPhaseValue() const { return mStereoPhase ? mStereoPhase->mOutput : 0.0; }
    float getRandomPeriod() const { return mRandomPeriod; }
    std::uint64_t getRandomTimer() const { return mRandomTimer; }
    // The random indicator values of the last block.
    float getRandomIndicator(unsigned int i) const { return mRandomIndicator[i & 1u]; }

    // The note table (index above 15: 0) and the Amount Multiplier table
    // (index above 8: 0).
    static float noteFraction(int index);
    static double multiplierFactor(int index);

    // Per-sample delay times of one modulator into mDelayTimes (see .cpp).
    void generateModulation(const ModulatorSettings& mod, double& phase, const RateSettings& rate,
                            const DVNEasingFloat<double>& depth, unsigned int n);

private:
    // The analog tape stage's own state (defined with the stage).
    struct AnalogStage;

    // ---- Analog tape stage (DVN7416DSPAnalog.cpp) ----
    void buildAnalogStage();
    void resetAnalogStage();
    // In place on work for n samples; refreshes mNoiseBuffer and the hiss level.
    void processAnalogStage(DVNAudioBuffer<double>& work, unsigned int n);
    // Colours the hiss in mNoiseBuffer (step before the hum is added).
    void colourHiss(unsigned int n);

    // ---- Block processing steps ----
    float param(unsigned int index) const;
    bool changed(unsigned int index) const { return mParams[index].changed; }
    void blockPrologue();
    void blockEpilogue();
    bool randomTimerExpired() const;
    void updateModulation(bool timerExpired);
    void applyRandomTarget(unsigned int index, bool timerExpired);
    void glideTo(DVNEasingFloat<double>& control, double target);
    void restoreSmoothing(unsigned int index);
    void startRateCrossfade();
    void wetPass(const RateSettings& rate, double& wowPhase, double& flutterPhase, DVNAudioBuffer<double>& wet,
                 unsigned int n);
    // Colours mNoiseBuffer, adds the hum (mHumTable from mHumPosition, the same
    // on every channel), scales by mHissLevel and adds it to mWorkBuffer at
    // -60 dB. While the hiss level holds at 0 only the filters and the hum
    // position run on.
    void processHissAndHum(unsigned int n);
    void endOfSubBlock(unsigned int n);
    static void applyGain(DVNEasingFloat<double>& gain, DVNAudioBuffer<double>& work, unsigned int n);

    unsigned int mSubBlockSize;
    DVNAudioConfig mSubBlockConfig;
    double mBeatPosition = 0.0;
    DVNAudioBuffer<double> mWorkBuffer;
    DVNAudioBuffer<double> mConvertBuffer;
    std::vector<int> mModulationParams;
    ModulatorSettings mWowSpec{0.484538, 1.0};
    ModulatorSettings mFlutterSpec{0.0832993, 18.0};
    double mWowPhase = 0.0, mWowPhaseNew = 0.0, mFlutterPhase = 0.0, mFlutterPhaseNew = 0.0;
    double mMultiplierSpan = 256.0;
    RateSettings mRateCurrent{0.0f, 120.0f, 1.0f, 0.25f, 2.0f};
    RateSettings mRateNew{0.0f, 120.0f, 1.0f, 0.25f, 2.0f};
    RateSettings mRateIncoming{0.0f, 120.0f, 1.0f, 0.25f, 2.0f};
    bool mIsStereo;
    bool mRateCrossfadeRequested = false;
    bool mRateCrossfading = false;
    double mSpeedSpan;
    DVNEasingFloat<double> mSpeed;
    std::unique_ptr<DVNEasingFloat<double>> mStereoPhase;
    DVNEasingFloat<double> mPhaseOffset;
    DVNEasingFloat<double> mWowDepth;
    DVNEasingFloat<double> mFlutterDepth;
    DVNEasingFloat<double> mWetDry;
    DVNEasingFloat<double> mMultiplier;
    DVNEasingFloat<double> mShape;
    std::vector<DVNEasingFloat<double>> mWetDelay;
    DVNEasingFloat<double> mRateCrossfade;
    DVNAudioBuffer<double> mWetBuffer, mWetBufferNew, mDelayTimes, mFlutterTimes;
    unsigned int mDryDelaySamples = 0;
    unsigned int mPreDelaySamples = 0;
    std::unique_ptr<DVNDelay<double>> mDryDelay;
    std::unique_ptr<DVNInterpolatedDelay<double>> mModDelay;
    DVNAudioBuffer<double> mModPhase, mModCosine, mModTriangle;
    DVNAudioBuffer<double> mModScratch;
    int mAnalogMode = 0, mPendingAnalogMode = 0;
    DVNFadeInFadeOut<double> mAnalogFade;
    DVNEasingFloat<double> mDrive, mMakeup;
    DVNAudioBuffer<double> mNoiseBuffer;
    DVNEasingFloat<double> mModNoiseLevel, mHissLevel;
    DVNNoiseSource mNoiseSource;
    unsigned int mHumPosition = 0;
    unsigned int mHumLength = 0;
    DVNArray<double> mHumTable;
    bool mReseedNoise = true;
    DVNRandom mRandom;
    bool mRandomGlideEnabled = false, mRandomActive = false;
    bool mRandomHeld[29] = {};
    bool mRandomTarget[29] = {};
    std::uint64_t mRandomTimer = 0;
    float mRandomAmount = 0.0f;
    float mSampleRateF;
    float mRandomSpeed;
    float mRandomPeriod;
    float mRandomSmoothing = 1.0f;
    bool mReseedRandom = true;
    DVNEasingFloat<double> mInputGain, mOutputGain;
    float mRandomIndicator[2] = {0.0f, 0.0f};
    std::unique_ptr<AnalogStage> mAnalog;
};
