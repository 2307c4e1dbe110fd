/*
 * Computes Kaiser windows and turns N/2 magnitudes into an N-tap FIR kernel. A design works in
 * place on the caller's magnitudes: it brings them to linear gain for linear phase or to natural
 * logarithms for minimum phase, mirrors them into a full spectrum and runs a scaled inverse FFT.
 * Linear phase then only swaps the halves of the result, while minimum phase folds it and goes
 * through two more transforms. The scratch arrays belong to the object, so one designer can run
 * one design at a time.
 */
#include "dsp/DVNFIRDesigner.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

double kaiserBesselI0(double x)
{
    // Sum of ((x/2)^k / k!)^2 for k = 0 ... 32.
    const long double half = static_cast<long double>(x) / 2.0L;
    long double term = 1.0L;
    long double sum = 1.0L;
    for (int k = 1; k <= 32; ++k)
    {
        // term holds (x/2)^k / k!, built from the previous term; for x = 2 the sum runs 1 + 1 +
        // 0.25 + 0.028 + ...
        term = term * half / static_cast<long double>(k);
        sum += term * term;
    }
    return static_cast<double>(sum);
}

void kaiserWindow(double* values, unsigned int count, bool half, double beta)
{
    if (count == 0)
        return;
    // With one value m would be 0 and the scale 2 beta / m would divide by zero.
    if (count == 1)
    {
        values[0] = 1.0;
        return;
    }
    const double m = static_cast<double>(count - 1);
    const double s = half ? 0.5 : 1.0;
    const double i0Beta = kaiserBesselI0(beta);
    for (unsigned int n = 0; n < count; ++n)
    {
        const double u = static_cast<double>(n) * s;
        // The argument is 0 at the ends and beta in the middle. For count = 5 the full window
        // takes 0, 0.866 beta, beta, 0.866 beta, 0; the half window steps u by 0.5 up to m / 2 and
        // stores backwards, so the peak lands at index 0.
        const double w = kaiserBesselI0((2.0 * beta / m) * std::sqrt(u * (m - u))) / i0Beta;
        if (half)
            values[count - 1 - n] = w;
        else
            values[n] = w;
    }
}

namespace
{
unsigned int nextPowerOfTwo(unsigned int length)
{
    if (length < 2)
        length = 2;
    // Beyond 2^31 the next power does not fit in 32 bits and v + 1 would wrap to 0.
    if (length > 0x80000000u)
        throw std::bad_alloc();
    // Subtracting 1 first keeps exact powers unchanged: 1024 -> 1023 -> 1024, while 1000 -> 999 ->
    // 1023 -> 1024.
    unsigned int v = length - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
} // namespace

DVNFIRDesigner::DVNFIRDesigner(const double* sampleRate, unsigned int length, bool linearPhase)
    : mLinearPhase(linearPhase), mFFTSize(nextPowerOfTwo(length)), mHalfSize(mFFTSize / 2),
      mSampleRate(sampleRate ? *sampleRate : 0.0)
{
    if (sampleRate)
        mBinValues = DVNArray<double>(mHalfSize, true);
    mReal = DVNArray<double>(mFFTSize, true);
    mImag = DVNArray<double>(mFFTSize, true);
    mWorkReal = DVNArray<double>(mFFTSize, true);
    mWorkImag = DVNArray<double>(mFFTSize, true);
    if (!linearPhase)
    {
        mSpecReal = DVNArray<double>(mFFTSize, true);
        mSpecImag = DVNArray<double>(mFFTSize, true);
    }
    mForward = std::make_unique<vDVN_FFT::Fwd_CtoC<double>>(mFFTSize);
    mInverse = std::make_unique<vDVN_FFT::Inv_CtoC<double>>(mFFTSize);
    mInverseReal = std::make_unique<vDVN_FFT::Inv_CtoR<double>>(mFFTSize);
}

DVNFIRDesigner::~DVNFIRDesigner() = default;

// Makes the real part even, which gives a symmetric inverse. For N = 8, bins 7, 6, 5 copy bins 1,
// 2, 3, and bin 4 copies bin 3.
void DVNFIRDesigner::mirrorSpectrum()
{
    const unsigned int n = mFFTSize, h = mHalfSize;
    double* re = mReal.data();
    for (unsigned int k = 1; k < h; ++k)
        re[n - k] = re[k];
    re[h] = re[h - 1]; // the Nyquist bin takes the last supplied value
}

void DVNFIRDesigner::inverseComplexScaled()
{
    const unsigned int n = mFFTSize;
    mInverse->executeRaw(mReal.data(), mImag.data(), mWorkReal.data(), mWorkImag.data());
    const double scale = 1.0 / static_cast<double>(n);
    vDVN_simd->vsMul(mWorkReal.data(), scale, mReal.data(), n);
    vDVN_simd->vsMul(mWorkImag.data(), scale, mImag.data(), n);
}

void DVNFIRDesigner::design(double* destination, bool inDecibels)
{
    const unsigned int n = mFFTSize, h = mHalfSize;
    const int hCount = static_cast<int>(h);
    const int nCount = static_cast<int>(n);
    double* re = mReal.data();

    if (mLinearPhase)
    {
        if (inDecibels)
        {
            vDVN_simd->vsMul(re, 0.11512925464970228, re, h);
            vvexp(re, re, &hCount);
        }
        mirrorSpectrum();
        inverseComplexScaled();
        // Swap the halves: the kernel is symmetric about N/2.
        std::memcpy(destination, re + h, h * sizeof(double));
        std::memcpy(destination + h, re, h * sizeof(double));
        return;
    }

    // Minimum phase by the real cepstrum.
    if (inDecibels)
        vDVN_simd->vsMul(re, 0.11512925464970229, re, h);
    else
        vvlog(re, re, &hCount);
    // re now holds natural-log magnitudes. Linear input must be above zero on this path, since the
    // logarithm of 0 is -infinity and the FFT would spread it to every bin.
    mirrorSpectrum();
    inverseComplexScaled(); // re: the real cepstrum

    // Fold: c[0], 2 c[1 ... N/2 - 1], zeros from N/2.
    double* sr = mSpecReal.data();
    double* si = mSpecImag.data();
    std::memset(sr, 0, n * sizeof(double));
    std::memset(si, 0, n * sizeof(double));
    // sr serves as a temporary here. For N = 8 it becomes c1, c2, c3, 0, is doubled, and re ends
    // as c0, 2 c1, 2 c2, 2 c3, 0, 0, 0, 0.
    std::memcpy(sr, re + 1, (h - 1) * sizeof(double));
    vDVN_simd->vsMul(sr, 2.0, sr, h);
    std::memset(re + 1, 0, (n - 1) * sizeof(double));
    std::memcpy(re + 1, sr, h * sizeof(double));

    mForward->executeRaw(re, mImag.data(), sr, si);

    // exp(log magnitude + i phase)
    vvexp(re, sr, &nCount);
    // The cosine must come first, because the sine overwrites the phase in si.
    vvcos(sr, si, &nCount);
    vvsin(si, si, &nCount);
    vDVN_simd->vMul(re, sr, n);
    vDVN_simd->vMul(re, si, n);

    si[0] = sr[h]; // the Nyquist value travels in the imaginary slot of bin 0
    mInverseReal->executeRaw(sr, si, destination);
    vDVN_simd->vsMul(destination, 1.0 / static_cast<double>(n), destination, n);
}
