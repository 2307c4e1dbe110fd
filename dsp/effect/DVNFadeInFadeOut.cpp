/*
 * Runs a gain between 0 and 1 around switches that clients make in silence. A request starts the
 * fade down, advance turns the state silent once the gain reaches 0, and the last completed switch
 * starts the fade up. All clients share one state, so a single pending request holds the path
 * silent.
 */
#include "dsp/effect/DVNFadeInFadeOut.h"

#include "vector/DVNDispatch.h"

#include <algorithm>

template <typename T>
DVNFadeInFadeOut<T>::DVNFadeInFadeOut(const DVNAudioConfig& config, unsigned int numClients)
    : DVNAudioBase(config), mGain(DVNAudioConfig{config.blockSize, config.sampleRate, nullptr, 0}),
      mRequests(std::max(1u, numClients), kSwitchPending)
{
    mGain.mRange = 1;
    mGain.mRate = static_cast<T>(10.0 / config.sampleRate);
    mGain.mMinBound = T(0);
    mGain.mMaxBound = T(1);
    mGain.mJumpNext = true;
}

template <typename T>
void DVNFadeInFadeOut<T>::requestFadeOut(unsigned int client)
{
    if (client >= mRequests.size())
        return;
    // Already silent and waiting: returning to kFadingOut here would make isSwitchDue false until
    // the next advance.
    if (mState == kSilent && mRequests[client] == kSwitchPending)
        return;
    mRequests[client] = kSwitchPending;
    mState = kFadingOut;
    mGain.setTargetValue(T(0), T(0.25));
}

template <typename T>
bool DVNFadeInFadeOut<T>::isSwitchDue(unsigned int client) const
{
    return client < mRequests.size() && mState == kSilent && mRequests[client] == kSwitchPending;
}

template <typename T>
void DVNFadeInFadeOut<T>::completeSwitch(unsigned int client)
{
    if (client >= mRequests.size())
        return;
    // The state is not checked here, so call this only once isSwitchDue is true; otherwise the
    // gain could turn back up before reaching silence.
    mRequests[client] = kSwitchDone;
    for (int r : mRequests)
        if (r != kSwitchDone)
            return;
    mState = kFadingIn;
    mGain.setTargetValue(T(1), T(0.25));
}

template <typename T>
void DVNFadeInFadeOut<T>::advance(unsigned int n)
{
    mGain.process(n);
    // The comparisons are exact: a gain merely close to 0 or 1 leaves the state fading.
    if (mState == kFadingOut && mGain.mCurrent == T(0))
        mState = kSilent;
    else if (mState == kFadingIn && mGain.mCurrent == T(1))
        mState = kOpen;
}

template <typename T>
void DVNFadeInFadeOut<T>::reset()
{
    mGain.mJumpNext = true;
    resetChildren();
}

template <typename T>
void DVNFadeInFadeOut<T>::apply(T* channel, unsigned int n) const
{
    if (mGain.isRamping())
        vDVN_simd->vMul(mGain.getBuffer(), channel, n);
    else if (mGain.mOutput != T(1))
        vDVN_simd->vsMul(channel, mGain.mOutput, channel, n);
}

template class DVNFadeInFadeOut<double>;
