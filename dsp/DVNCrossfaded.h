#pragma once
// DVNCrossfaded<T, S>: a two-state switch whose changes are faded with a
// smoothed value instead of applied at once.
//
// setState records the state asked for; advance(n) starts a fade (the fade
// value ramps 0 -> 1 over the fade time), ends a finished one, and processes
// the fade value for n samples. The owner mixes its two signals with the fade
// value's buffer: weight 1 - v for the signal of getState(), v for that of
// getPendingState(). A running fade is never restarted: a request made during
// it starts the next fade once it has finished, so fades never overlap.
//
// The fade value joins no reset registry; the owner calls armJump() on reset.
// Nothing allocates after construction.

#include "dsp/DVNEasingFloat.h"

#include <cmath>
#include <limits>

// The switch interface.
template <typename S>
class DVNSwitcheroo
{
public:
    virtual ~DVNSwitcheroo() = default;
    virtual void jumpTo(S state) = 0;
    virtual void setFadeTimeMs(float ms) = 0;
};

template <typename T = float, typename S = bool>
class DVNCrossfaded : public DVNSwitcheroo<S>
{
public:
    DVNCrossfaded(unsigned int blockSize, double sampleRate)
        : mSampleRate(sampleRate), mFade(DVNAudioConfig{blockSize, sampleRate, nullptr, 1})
    {
        mFade.mMinBound = T(0);
        mFade.mMaxBound = T(1);
        mFade.jump(T(0));
        mFade.mJumpNext = true;
        setFadeTimeMs(100.0f);
    }

    void setFadeTimeMs(float ms) override
    {
        mFade.mRange = T(1);
        mFade.mRate = ms == 0.0f ? std::numeric_limits<T>::infinity()
                                 : static_cast<T>(1000.0 / static_cast<double>(ms) / mSampleRate);
        mFadeTime = ms;
    }

    void jumpTo(S s) override
    {
        mFade.jump(T(0));
        mState = s;
        mTargetState = s;
        mPendingState = s;
        mFading = false;
        mChangeRequested = false;
    }

    void setState(S s)
    {
        const S heading = mFading ? mTargetState : mState;
        if (s != heading)
            mChangeRequested = true;
        if (mChangeRequested)
            mTargetState = s;
    }

    void advance(unsigned int n)
    {
        if (mFading && !mFade.isRamping())
        {
            mFading = false;
            mState = mPendingState;
            mFade.jump(T(0));
        }
        else if (!mFading && mChangeRequested)
        {
            mFading = true;
            mChangeRequested = false;
            mPendingState = mTargetState;
            mFade.setTargetValue(T(1), T(0.25));
        }
        mFade.process(n);
    }

    // Makes the next fade switch at once (for the owner's reset).
    void armJump() { mFade.mJumpNext = true; }

    S getState() const { return mState; }
    S getTargetState() const { return mTargetState; }
    S getPendingState() const { return mPendingState; }
    bool isFading() const { return mFading; }
    bool isChangeRequested() const { return mChangeRequested; }
    float getFadeTimeMs() const { return mFadeTime; }
    // The fade value's buffer after advance(n): n weights of the pending state.
    const T* getFadeBuffer() const { return mFade.getBuffer(); }
    DVNEasingFloat<T>& getFadeValue() { return mFade; }

private:
    double mSampleRate;
    S mState{};
    S mTargetState{};
    bool mFading = false;
    bool mChangeRequested = false;
    float mFadeTime = 0.0f;
    DVNEasingFloat<T> mFade;
    S mPendingState{};
};
