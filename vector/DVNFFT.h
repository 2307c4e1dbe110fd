#pragma once
// Power-of-two FFTs over the platform's radix-2 FFT, for float and double.
//
// Conventions, for a length N and h = N/2:
//   forward  X[k] = sum_n x[n] e^(-2 pi i k n / N)
//   inverse  x[n] = (1/N) sum_k X[k] e^(+2 pi i k n / N)
// Packed split form of the spectrum of N reals: two arrays of h values;
// re[0] = X[0] (DC), im[0] = X[h] (Nyquist), re[k] + i im[k] = X[k] for
// 0 < k < h. The bins above h (the conjugates) are not stored.
//
// Every transform offers three scalings of the same result:
//   execute      forward unscaled (X),      inverse scaled by 1/N (x)
//   executeTrue  forward scaled by 1/N,     inverse unscaled
//   executeRaw   forward unscaled,          inverse unscaled (N x)
// getScale(Scaling) reports the factor applied to the unnormalised sum.
//
// All allocation and planning happen at construction; executing never
// allocates, locks or throws. One transform object must not execute on two
// threads at once (its working buffers are shared by its executions).
//
// Length 1 is a trivial transform: the real transforms then use one value in
// each packed array (re[0] = x[0], im[0] = 0).

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNArray.h"
#include "vector/DVNTypes.h"

#include <memory>

namespace vDVN_FFT
{

// The kind of data a working-data object serves.
enum DataType : int
{
    RealData = 0,    // Fwd_RtoC, Inv_CtoR
    ComplexData = 1  // Fwd_CtoC, Inv_CtoC
};

// The scaling convention that getScale reports.
enum Scaling : int
{
    TrueScaling = 0,    // executeTrue: forward 1/N, inverse 1
    ExecuteScaling = 1  // execute: forward 1, inverse 1/N
};

// The platform's types for a sample type.
template <typename T>
struct Platform;

template <>
struct Platform<float>
{
    using Setup = FFTSetup;
    using Split = DSPSplitComplex;
    using Interleaved = DSPComplex;
};

template <>
struct Platform<double>
{
    using Setup = FFTSetupD;
    using Split = DSPDoubleSplitComplex;
    using Interleaved = DSPDoubleComplex;
};

template <typename T>
class FFTDataBase
{
public:
    // Checks that length is a power of two (not 0); throws std::runtime_error
    // "vDVN_FFT: FFT length is not a power of two" otherwise.
    explicit FFTDataBase(unsigned int length);
    virtual ~FFTDataBase();

    unsigned int mLog2Length = 0;  // log2 of the length
    unsigned int mLength = 0;      // N
};

// Working data of one transform: the platform's FFT setup, its scratch buffers
// and the split buffers, all made at construction. Users holding one may run
// the platform's routines on it directly (split() and temp() give the
// platform's view of the buffers).
template <DataType D, typename T>
class FFTData : public FFTDataBase<T>
{
public:
    using Setup = typename Platform<T>::Setup;
    using Split = typename Platform<T>::Split;

    // Throws std::runtime_error "vDVN_FFT: FFT length is not a power of two"
    // and std::bad_alloc; nothing stays allocated when it throws.
    explicit FFTData(unsigned int length);
    ~FFTData() override;
    FFTData(const FFTData&) = delete;
    FFTData& operator=(const FFTData&) = delete;

    // Makes a radix-2 setup for 2^log2Length points and stores it in mSetup
    // (a setup already stored is released first).
    void init(unsigned int log2Length);

    Split split() const { return Split{mSplit.realp, mSplit.imagp}; }
    Split temp() const { return Split{mTemp.realp, mTemp.imagp}; }

    DVNSplitComplex<T> mSplit{nullptr, nullptr};  // (N & ~1) + 2 values per part
    DVNSplitComplex<T> mTemp{nullptr, nullptr};   // platform scratch: min(4 N, 65536) per part
    Setup mSetup = nullptr;
    DVNArray<T> mBuffer;                          // N zeros for real data; empty for complex data
};

// N reals -> packed split spectrum.
template <typename T>
class Fwd_RtoC
{
public:
    explicit Fwd_RtoC(unsigned int length);
    Fwd_RtoC(const Fwd_RtoC&) = delete;
    Fwd_RtoC& operator=(const Fwd_RtoC&) = delete;

    // X (h values in each output). The outputs may be the input array.
    void execute(const T* in, T* outRe, T* outIm);
    // Same as execute.
    void executeRaw(const T* in, T* outRe, T* outIm);
    // X / N.
    void executeTrue(const T* in, T* outRe, T* outIm);
    // 2 X (the platform's own scaling), left in getData()->mSplit.
    void execute(const T* in);
    // 1 for ExecuteScaling, 1/N otherwise.
    T getScale(Scaling s) const;

    FFTData<RealData, T>* getData() const { return mFFTData.get(); }
    unsigned int getLength() const { return mFFTData->mLength; }

private:
    std::unique_ptr<FFTData<RealData, T>> mFFTData;
};

// Packed split spectrum -> N reals. The inputs are not modified.
template <typename T>
class Inv_CtoR
{
public:
    explicit Inv_CtoR(unsigned int length);
    Inv_CtoR(const Inv_CtoR&) = delete;
    Inv_CtoR& operator=(const Inv_CtoR&) = delete;

    // The inverse DFT x (the input of Fwd_RtoC::execute when given its output).
    void execute(const T* inRe, const T* inIm, T* out);
    // N x.
    void executeRaw(const T* inRe, const T* inIm, T* out);
    // N x (the inverse of Fwd_RtoC::executeTrue).
    void executeTrue(const T* inRe, const T* inIm, T* out);
    // As execute(inRe, inIm, out), with the packed spectrum interleaved in one
    // array of N values: in[0] = X[0], in[1] = X[h], in[2k] + i in[2k+1] = X[k].
    // in and out may be the same array.
    void execute(const T* in, T* out);
    // 1/N for ExecuteScaling, 1 otherwise.
    T getScale(Scaling s) const;

    FFTData<RealData, T>* getData() const { return mFFTData.get(); }
    unsigned int getLength() const { return mFFTData->mLength; }

private:
    std::unique_ptr<FFTData<RealData, T>> mFFTData;
};

// N complex values (split) -> N complex bins (split). Inputs are not modified.
template <typename T>
class Fwd_CtoC
{
public:
    explicit Fwd_CtoC(unsigned int length);
    Fwd_CtoC(const Fwd_CtoC&) = delete;
    Fwd_CtoC& operator=(const Fwd_CtoC&) = delete;

    void execute(const T* inRe, const T* inIm, T* outRe, T* outIm);      // X
    void executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm);   // X
    void executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm);  // X / N
    T getScale(Scaling s) const;                                        // 1 for ExecuteScaling, else 1/N

    FFTData<ComplexData, T>* getData() const { return mFFTData.get(); }
    unsigned int getLength() const { return mFFTData->mLength; }

private:
    std::unique_ptr<FFTData<ComplexData, T>> mFFTData;
};

// N complex bins (split) -> N complex values (split). Inputs are not modified.
template <typename T>
class Inv_CtoC
{
public:
    explicit Inv_CtoC(unsigned int length);
    Inv_CtoC(const Inv_CtoC&) = delete;
    Inv_CtoC& operator=(const Inv_CtoC&) = delete;

    void execute(const T* inRe, const T* inIm, T* outRe, T* outIm);      // x
    void executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm);   // N x
    void executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm);  // N x
    T getScale(Scaling s) const;                                        // 1/N for ExecuteScaling, else 1

    FFTData<ComplexData, T>* getData() const { return mFFTData.get(); }
    unsigned int getLength() const { return mFFTData->mLength; }

private:
    std::unique_ptr<FFTData<ComplexData, T>> mFFTData;
};

// The steps of Fwd_RtoC<T>::execute on a caller's working data.
void Fwd_RtoC_execute(FFTData<RealData, float>* data, const float* in, float* outRe, float* outIm);
void Fwd_RtoC_execute(FFTData<RealData, double>* data, const double* in, double* outRe, double* outIm);
// The steps of Inv_CtoR<T>::executeRaw on a caller's working data (N x).
void Inv_CtoR_execute(FFTData<RealData, float>* data, const float* inRe, const float* inIm, float* out);
void Inv_CtoR_execute(FFTData<RealData, double>* data, const double* inRe, const double* inIm, double* out);

extern template class FFTDataBase<float>;
extern template class FFTDataBase<double>;
extern template class FFTData<RealData, float>;
extern template class FFTData<RealData, double>;
extern template class FFTData<ComplexData, float>;
extern template class FFTData<ComplexData, double>;
extern template class Fwd_RtoC<float>;
extern template class Fwd_RtoC<double>;
extern template class Inv_CtoR<float>;
extern template class Inv_CtoR<double>;
extern template class Fwd_CtoC<float>;
extern template class Fwd_CtoC<double>;
extern template class Inv_CtoC<float>;
extern template class Inv_CtoC<double>;

} // namespace vDVN_FFT
