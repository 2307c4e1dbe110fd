#pragma once
// DVNFadeInFadeOut<double>: fades a signal path out, holds it silent while its
// clients switch something, and fades it back in once every client has
// reported its switch done. A full fade lasts 100 ms (at least 25 ms).
//
// States: 0 fading out, 1 fading in, 2 silent, 3 open. Requests per client:
// 2 switch pending, 3 switch done. Starts silent with every switch pending and
// its gain marked to jump, so the first sub-block switches and opens at once.
//
// Per sub-block the client calls, in order: requestFadeOut (when a switch is
// asked for), isSwitchDue / completeSwitch, advance; then multiplies its path
// by getGain(). Nothing allocates after construction. Audio thread only.

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNEasingFloat.h"

#include <vector>

template <typename T>
class DVNFadeInFadeOut : public DVNAudioBase
{
public:
    enum State : int
    {
        kFadingOut = 0,
        kFadingIn = 1,
        kSilent = 2,
        kOpen = 3
    };
    enum Request : int
    {
        kSwitchPending = 2,
        kSwitchDone = 3
    };

    // Registers with the configuration's registry; the gain registers nowhere.
    explicit DVNFadeInFadeOut(const DVNAudioConfig& config, unsigned int numClients = 1);

    void requestFadeOut(unsigned int client);
    bool isSwitchDue(unsigned int client) const;
    void completeSwitch(unsigned int client);
    // The gain processes n samples (n <= block length); the state follows it.
    void advance(unsigned int n);
    // Marks the gain to jump to its next target; state, requests and gain stay.
    void reset() override;

    // Multiplies n samples of one channel by the gain (skipped at exactly 1).
    void apply(T* channel, unsigned int n) const;

    int getState() const { return mState; }
    const DVNEasingFloat<T>& getGain() const { return mGain; }
    const std::vector<int>& getRequests() const { return mRequests; }

private:
    int mState = kSilent;
    DVNEasingFloat<T> mGain;
    std::vector<int> mRequests;
};

extern template class DVNFadeInFadeOut<double>;
