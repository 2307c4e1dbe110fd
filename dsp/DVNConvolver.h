#pragma once
// DVNConvolver<T>: filters one block with a fixed FIR kernel of P taps and
// returns the outputs the block fully covers: from n + P - 1 input samples,
//   out[m] = sum_{p < P} in[m + p] * D[p],   m = 0 ... n - 1,
// where D is the kernel reversed (a convolution) or, with `reversed` set, the
// kernel itself (a correlation). No signal state is kept between calls.
//
// Blocks shorter than a cost threshold (computed when the kernel is set) use a
// direct sliding dot product, longer ones a uniformly partitioned FFT
// overlap-add with frames of B = N/2 samples (N the smallest power of two
// >= 2P). Both give the same outputs within rounding.
//
// Construction allocates; setKernel and process do not.

#include "vector/DVNArray.h"
#include "vector/DVNFFT.h"
#include "vector/DVNTypes.h"

#include <cstdint>
#include <memory>

template <typename T>
class DVNConvolver
{
public:
    // Prepares for kernels of up to maxKernelLength taps.
    explicit DVNConvolver(unsigned int maxKernelLength);
    ~DVNConvolver();
    DVNConvolver(const DVNConvolver&) = delete;
    DVNConvolver& operator=(const DVNConvolver&) = delete;

    // P <= block size (the P given at construction); longer kernels are cut.
    void setKernel(const T* kernel, unsigned int P, bool reversed);
    // n >= 1 outputs from n + P - 1 inputs.
    void process(const T* in, T* out, unsigned int n);

    unsigned int getFFTSize() const { return mFFTSize; }
    unsigned int getBlockSize() const { return mBlockSize; }
    unsigned int getKernelLength() const { return mKernelLength; }
    // Blocks with n below it (compared as unsigned) take the direct path.
    int32_t getDirectThreshold() const { return mDirectThreshold; }
    // The two paths, for callers that want one explicitly.
    void processDirect(const T* in, T* out, unsigned int n);
    void processFFT(const T* in, T* out, unsigned int n);

private:
    void frameStep();

    unsigned int mFFTSize;
    unsigned int mBlockSize;
    unsigned int mKernelLength = 0;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, T>> mForwardData;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, T>> mInverseData;
    DVNArray<T> mDirectKernel;
    DVNArray<T> mFrame;
    DVNArray<T> mKernelRe;
    DVNArray<T> mKernelIm;
    T mKernelDC = 0;
    T mKernelNyquist = 0;
    DVNArray<T> mSpecRe;
    DVNArray<T> mSpecIm;
    DVNSplitComplex<T> mKernelSpec{nullptr, nullptr};
    DVNSplitComplex<T> mSpec{nullptr, nullptr};
    unsigned int mFrameOffset = 0;
    int32_t mDirectThreshold = 0;
    unsigned int mRingWrite = 0;
    unsigned int mRingTail = 0;
    DVNArray<T> mOutRing;
};

extern template class DVNConvolver<float>;
extern template class DVNConvolver<double>;
