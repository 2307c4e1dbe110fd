#pragma once
// DVNEasingFloat<T>: a smoothed control value (T = float or double).
//
// Targets are set once per block (setTargetValue); process(n) produces n
// per-sample values into mBuffer. A target change starts a cubic ease that
// begins with the slope the value has at that moment and ends flat on the
// target. Its length is at least fraction k of the time to cross mRange at
// mRate units per sample, and at least the time to cover the distance at
// mRate. mRate = +infinity makes every change a jump. The output can pass
// through mappings (dB to gain, exp, roots, ...) and links to other smoothed
// values. A resting value keeps its buffer as one cached constant, so idle
// values cost one comparison per block.
//
// The owner sets mRange, mRate, mMinBound and mMaxBound directly and reads
// mOutput, mCurrent, mRamping and mBuffer directly. Nothing allocates after
// construction (addMapping/addLink are set-up calls). Single-threaded: linked
// values must be processed before the values that link them.

#include "dsp/DVNAudioBase.h"
#include "vector/DVNArray.h"

#include <optional>
#include <utility>
#include <vector>

enum DVNEasingMapping : int
{
    kDVNMapDecibelsToGain = 0,
    kDVNMapExp = 1,
    kDVNMapExp2 = 2,
    kDVNMapAbs = 3,
    kDVNMapSquare = 4,
    kDVNMapSqrt = 5,
    kDVNMapCubeRoot = 6,
    kDVNMapFourthRoot = 7,
    kDVNMapOneMinus = 8,
    kDVNMapLog = 9
};

enum DVNEasingLink : int
{
    kDVNLinkMultiply = 0,   // x * y
    kDVNLinkDivide = 1,     // x / y
    kDVNLinkPower = 2,      // x ^ y
    kDVNLinkReversePower = 3 // y ^ x
};

template <typename T>
class DVNEasingFloat : public DVNAudioBase
{
public:
    explicit DVNEasingFloat(const DVNAudioConfig& config);
    // Copies every field and list and the buffer's contents; the copy joins the
    // same registry. The child registry is not copied.
    DVNEasingFloat(const DVNEasingFloat& other);
    DVNEasingFloat& operator=(const DVNEasingFloat&) = delete;

    // Arms a jump for the next target change (until the next process) and
    // resets the child registry. Current value, target and buffer stay.
    void reset() override;

    // A non-finite target is ignored; a non-finite fraction sets no minimum time.
    void setTargetValue(T target, T minTimeFraction);
    // Produces n <= block size samples; returns the output.
    T process(unsigned int n);
    // This value or any linked value ramps.
    bool isRamping() const;

    void addMapping(int kind);
    // Links another value (not owned; must outlive this one).
    void addLink(int kind, DVNEasingFloat& other);
    void applyLinksAndMappings(unsigned int n);

    // Jumps to x at once: current, target and output x (limited to the clip
    // bounds), not ramping, links and mappings applied for one sample, ramp
    // floor and ceiling cleared. A non-finite x is ignored.
    void jump(T x);

    // out = x * sin(v pi/2) + y * cos(v pi/2), v this value's buffer (processed
    // for n samples first). scratch holds n elements; out may be x or y.
    void equalPowerCrossfade(T* scratch, const T* x, const T* y, T* out, unsigned int n);

    T* getBuffer() { return mBuffer.data(); }
    const T* getBuffer() const { return mBuffer.data(); }

    DVNArray<T> mBuffer;
    T mCachedFillValue = 0;
    unsigned int mCachedFillLength = 0;
    bool mBufferIsConstant = false;
    T mCurrent = 0;
    T mTarget = 0;
    bool mRamping = false;
    T mRange = 1;
    T mRate = 0;
    unsigned int mRampLength = 0;
    unsigned int mRampPosition = 0;
    T mCoefficients[4] = {0, 0, 0, 0}; // c3, c2, c1, c0
    bool mJumpNext = false;
    std::optional<T> mMinBound;
    std::optional<T> mMaxBound;
    std::optional<T> mRampFloor;
    std::optional<T> mRampCeiling;
    T mOutput = 0;
    std::vector<int> mMappings;
    std::vector<std::pair<int, DVNEasingFloat*>> mLinks;
    std::vector<std::pair<bool, int>> mSteps;

private:
    void startRamp(T target, unsigned int minLength);
    T applyMappingScalar(int kind, T x) const;
    void applyMappingBlock(int kind, unsigned int n);
};

extern template class DVNEasingFloat<float>;
extern template class DVNEasingFloat<double>;
