/*
 * Convolves input with a stored kernel, by direct correlation or by FFT overlap-add depending on
 * the length of the call. setKernel has to come first: it prepares the kernel for both paths and
 * computes the threshold that process compares n with. Both paths read n + p - 1 inputs for n
 * outputs with a kernel of p samples, so out[0] already spans a full kernel. No signal carries
 * over between calls; within one, frameStep leaves each frame's overlap in mOutRing for processFFT
 * to add.
 */
#include "dsp/DVNConvolver.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// The smallest power of two that is at least 2p. Filling all bits below the top one of 2p - 1 and
// adding 1 gives it: p = 3 goes 5, 7, 8. For p above 0x40000000 the final + 1 would wrap to 0.
unsigned int fftSizeFor(unsigned int p)
{
    if (p == 0)
        p = 1;
    if (p > 0x40000000u)
        throw std::bad_alloc();
    unsigned int v = 2 * p - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return std::max(v + 1, 2u);
}

void reverse(float* c, unsigned int n) { vDSP_vrvrs(c, 1, n); }
void reverse(double* c, unsigned int n) { vDSP_vrvrsD(c, 1, n); }
void correlate(const float* in, const float* k, float* out, unsigned int n, unsigned int p) { vDSP_conv(in, 1, k, 1, out, 1, n, p); }
void correlate(const double* in, const double* k, double* out, unsigned int n, unsigned int p) { vDSP_convD(in, 1, k, 1, out, 1, n, p); }

// Low 32 bits of t rounded to nearest (halves away from zero); a non-finite
// value (the cost terms cancel exactly) gives 0, i.e. always the FFT path.
int32_t thresholdBits(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > 9.0e18)
        return 0;
    const long long r = std::llround(t);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(r)));
}

// For b = p = 64 the threshold is about 762. For p = 33 the denominator turns positive and the
// result is about -813, which process reads as a huge unsigned number, so nearly every length goes
// direct. The unnamed argument only selects the overload.
int32_t directThreshold(double, unsigned int b, unsigned int p)
{
    const double k = std::log(static_cast<double>(b));
    const double t = 16.0 * (1.0 - 2.0 * b) * k / (8.0 * k - 0.6931471824645996 * p);
    return thresholdBits(t);
}

int32_t directThreshold(float, unsigned int b, unsigned int p)
{
    const float k = logf(static_cast<float>(b));
    const float t = 8.0f * (1.0f - 2.0f * static_cast<float>(b)) * k * 1.33f / (8.0f * k - 0.6931472f * static_cast<float>(p));
    return thresholdBits(static_cast<double>(t));
}
} // namespace

template <typename T>
DVNConvolver<T>::DVNConvolver(unsigned int maxKernelLength)
    : mFFTSize(fftSizeFor(maxKernelLength)), mBlockSize(mFFTSize / 2)
{
    mForwardData = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, T>>(mFFTSize);
    mInverseData = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, T>>(mFFTSize);
    mDirectKernel = DVNArray<T>(mBlockSize, true);
    mFrame = DVNArray<T>(mFFTSize, true);
    mKernelRe = DVNArray<T>(mFFTSize, true);
    mKernelIm = DVNArray<T>(mFFTSize, true);
    mSpecRe = DVNArray<T>(mFFTSize, true);
    mSpecIm = DVNArray<T>(mFFTSize, true);
    mOutRing = DVNArray<T>(2 * mFFTSize, true);
    // These point into the arrays, so they are set after the arrays are assigned, and the arrays
    // must not be reallocated later.
    mKernelSpec = DVNSplitComplex<T>{mKernelRe.data(), mKernelIm.data()};
    mSpec = DVNSplitComplex<T>{mSpecRe.data(), mSpecIm.data()};
    mRingWrite = 0;
    mRingTail = 3 * mFFTSize / 2;
}

template <typename T>
DVNConvolver<T>::~DVNConvolver() = default;

template <typename T>
void DVNConvolver<T>::setKernel(const T* kernel, unsigned int p, bool reversed)
{
    p = std::min(p, mBlockSize);
    const unsigned int b = mBlockSize;
    mKernelLength = p;
    std::memcpy(mDirectKernel.data(), kernel, static_cast<std::size_t>(p) * sizeof(T));
    if (!reversed)
        reverse(mDirectKernel.data(), p);
    mFrameOffset = b - p;

    // The frame holds D reversed: the FFT path convolves with it.
    mFrame.clear();
    std::memcpy(mFrame.data(), kernel, static_cast<std::size_t>(p) * sizeof(T));
    if (reversed)
        reverse(mFrame.data(), p);
    vDVN_FFT::Fwd_RtoC_execute(mForwardData.get(), mFrame.data(), mKernelRe.data(), mKernelIm.data());
    // Bin 0 packs two real values, DC in the real part and Nyquist in the imaginary part, which a
    // complex product would mix. They are set aside and replaced by 1 + 0i, so zvMul leaves the
    // bin alone and frameStep multiplies each separately.
    mKernelDC = mKernelRe[0];
    mKernelNyquist = mKernelIm[0];
    mKernelRe[0] = T(1);
    mKernelIm[0] = T(0);

    mDirectThreshold = directThreshold(T(0), b, p);
}

template <typename T>
void DVNConvolver<T>::processDirect(const T* in, T* out, unsigned int n)
{
    correlate(in, mDirectKernel.data(), out, n, mKernelLength);
}

template <typename T>
void DVNConvolver<T>::frameStep()
{
    const unsigned int n = mFFTSize, h = n / 2;
    // The tail is the second half of the previous result, so it is taken before mRingWrite moves
    // on. With n = 8, writes alternate between 0 and 8 and tails between 4 and 12.
    mRingTail = mRingWrite + mBlockSize;
    mRingWrite = (mRingWrite + n) % (2 * n);

    vDVN_FFT::Fwd_RtoC_execute(mForwardData.get(), mFrame.data(), mSpecRe.data(), mSpecIm.data());
    mSpecRe[0] *= mKernelDC;
    mSpecIm[0] *= mKernelNyquist;
    vDVN_simd->zvMul(&mSpec, &mKernelSpec, h);
    T* result = mOutRing.data() + mRingWrite;
    vDVN_FFT::Inv_CtoR_execute(mInverseData.get(), mSpecRe.data(), mSpecIm.data(), result);
    vDVN_simd->vsMul(result, T(1) / static_cast<T>(n), result, n);
}

template <typename T>
void DVNConvolver<T>::processFFT(const T* in, T* out, unsigned int n)
{
    if (n == 0)
        return;
    const unsigned int b = mBlockSize, p = mKernelLength, c = mFrameOffset;
    T* frame = mFrame.data();
    const T* ring = mOutRing.data();

    // Frame 0: c zeros, then the first P inputs; it yields out[0] alone.
    std::memset(frame, 0, static_cast<std::size_t>(c) * sizeof(T));
    std::memcpy(frame + c, in, static_cast<std::size_t>(p) * sizeof(T));
    frameStep();
    // With p = 3 and b = 4 the frame is 0, x0, x1, x2, and index 3 is the first result that covers
    // three real inputs. The half after it is the overlap for the next frame.
    out[0] = ring[mRingWrite + b - 1];

    unsigned int done = 1;
    const T* src = in + p;
    while (done < n)
    {
        // Each further frame brings up to b new inputs and yields as many outputs; a short last
        // frame is padded with zeros to remove old samples.
        const unsigned int r = std::min(b, n - done);
        std::memcpy(frame, src, static_cast<std::size_t>(r) * sizeof(T));
        if (r < b)
            std::memset(frame + r, 0, static_cast<std::size_t>(b - r) * sizeof(T));
        frameStep();
        vDVN_simd->vAdd(ring + mRingWrite, ring + mRingTail, out + done, r);
        done += r;
        src += r;
    }
}

template <typename T>
void DVNConvolver<T>::process(const T* in, T* out, unsigned int n)
{
    if (n == 0 || mKernelLength == 0)
    {
        if (n > 0)
            std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    // The unsigned cast turns a negative threshold into a very large one, which selects the direct
    // path.
    if (n < static_cast<uint32_t>(mDirectThreshold))
        processDirect(in, out, n);
    else
        processFFT(in, out, n);
}

template class DVNConvolver<float>;
template class DVNConvolver<double>;
