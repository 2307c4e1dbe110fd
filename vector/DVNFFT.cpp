/*
 * Runs real and complex power-of-two transforms on vDSP and turns the platform's scaling into the
 * scalings offered by the public classes. Each public class owns one FFTData, which holds the
 * setup, scratch and split buffers made at construction, and its methods hand that object to the
 * shared helpers below. Real data is packed as N/2 complex values in mSplit, transformed there,
 * and then scaled or unpacked into the caller's arrays. Complex data goes straight from the
 * caller's input to the caller's output. Length 1 is handled by hand in each path.
 */
#include "vector/DVNFFT.h"

#include "vector/DVNDispatch.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vDVN_FFT
{

namespace
{

// The platform routines, overloaded on the sample type.
struct Ops
{
    // The unnamed pointer is never read; its type alone picks the float or double setup, which
    // log2n could not do. The result may be null, which init() checks.
    static FFTSetup create(float*, unsigned int log2n) { return vDSP_create_fftsetup(log2n, kFFTRadix2); }
    static FFTSetupD create(double*, unsigned int log2n) { return vDSP_create_fftsetupD(log2n, kFFTRadix2); }
    static void destroy(FFTSetup s) { vDSP_destroy_fftsetup(s); }
    static void destroy(FFTSetupD s) { vDSP_destroy_fftsetupD(s); }

    // Even-indexed samples go to realp and odd-indexed ones to imagp. The stride 2 counts scalars,
    // so it means adjacent complex values, and n counts pairs: for N = 8, n is 4, realp gets
    // in[0], in[2], in[4], in[6] and imagp the rest.
    static void ctoz(const float* in, const DSPSplitComplex* z, unsigned int n)
    {
        vDSP_ctoz(reinterpret_cast<const DSPComplex*>(in), 2, z, 1, n);
    }
    static void ctoz(const double* in, const DSPDoubleSplitComplex* z, unsigned int n)
    {
        vDSP_ctozD(reinterpret_cast<const DSPDoubleComplex*>(in), 2, z, 1, n);
    }
    static void ztoc(const DSPSplitComplex* z, float* out, unsigned int n)
    {
        vDSP_ztoc(z, 1, reinterpret_cast<DSPComplex*>(out), 2, n);
    }
    static void ztoc(const DSPDoubleSplitComplex* z, double* out, unsigned int n)
    {
        vDSP_ztocD(z, 1, reinterpret_cast<DSPDoubleComplex*>(out), 2, n);
    }

    // c is both input and output. For the real transforms log2n describes the N reals, although c
    // holds only N/2 complex values: N = 8 passes 3 with 4 values per part.
    static void zript(FFTSetup s, const DSPSplitComplex* c, const DSPSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zript(s, c, 1, t, log2n, dir);
    }
    static void zript(FFTSetupD s, const DSPDoubleSplitComplex* c, const DSPDoubleSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zriptD(s, c, 1, t, log2n, dir);
    }
    static void zropt(FFTSetup s, const DSPSplitComplex* a, const DSPSplitComplex* c, const DSPSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zropt(s, a, 1, c, 1, t, log2n, dir);
    }
    static void zropt(FFTSetupD s, const DSPDoubleSplitComplex* a, const DSPDoubleSplitComplex* c, const DSPDoubleSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zroptD(s, a, 1, c, 1, t, log2n, dir);
    }
    // Here log2n counts complex values, so a and c hold 2^log2n values in each part.
    static void zopt(FFTSetup s, const DSPSplitComplex* a, const DSPSplitComplex* c, const DSPSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zopt(s, a, 1, c, 1, t, log2n, dir);
    }
    static void zopt(FFTSetupD s, const DSPDoubleSplitComplex* a, const DSPDoubleSplitComplex* c, const DSPDoubleSplitComplex* t, unsigned int log2n, FFTDirection dir)
    {
        vDSP_fft_zoptD(s, a, 1, c, 1, t, log2n, dir);
    }
};

// n is a power of two in this file, so the result is exact in both sample types, for example 1/8 =
// 0.125. It must not be called with 0.
template <typename T>
inline T reciprocal(unsigned int n)
{
    return T(1) / static_cast<T>(n);
}

// out = in * factor, through the active kernel (in == out allowed).
template <typename T>
inline void scale(const T* in, T factor, T* out, unsigned int n)
{
    vDVN_simd->vsMul(in, factor, out, n);
}

template <typename T>
T* allocateBuffer(std::size_t count)
{
    // Written once here, so that the first transform (on the audio thread)
    // finds its pages resident. (malloc followed by a clear would be turned
    // into calloc, which leaves large blocks untouched.)
    void* p = nullptr;
    // posix_memalign reports failure by its return value, so that is what is tested. The 64-byte
    // aligned block has to be released with std::free, as the destructor and the constructor's
    // catch block do.
    if (posix_memalign(&p, 64, count * sizeof(T)) != 0)
        throw std::bad_alloc();
    std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

// Pack, then the platform's in-place real forward: 2 X in mSplit.
template <typename T>
void forwardRealToSplit(FFTData<RealData, T>& d, const T* in)
{
    // One point is its own spectrum, but the value is doubled so that mSplit holds 2 X here as
    // well. Callers can then halve it without a special case.
    if (d.mLength == 1)
    {
        d.mSplit.realp[0] = T(2) * in[0];
        d.mSplit.imagp[0] = T(0);
        return;
    }
    const auto s = d.split();
    const auto t = d.temp();
    Ops::ctoz(in, &s, d.mLength / 2);
    Ops::zript(d.mSetup, &s, &t, d.mLog2Length, kFFTDirection_Forward);
}

// X into the caller's arrays.
template <typename T>
void forwardReal(FFTData<RealData, T>& d, const T* in, T* outRe, T* outIm)
{
    // The whole input has been copied into mSplit before the outputs are written, which is what
    // lets an output share the input array.
    forwardRealToSplit(d, in);
    // N/2 would be 0 for length 1 and nothing would be written, so one value per part is forced.
    const unsigned int h = d.mLength == 1 ? 1u : d.mLength / 2;
    // The factor 0.5 removes the platform's doubling. DC and Nyquist, packed together in element
    // 0, carry the same factor and need no separate step.
    scale(d.mSplit.realp, T(0.5), outRe, h);
    scale(d.mSplit.imagp, T(0.5), outIm, h);
}

// Platform's out-of-place real inverse into mSplit, then unpack: N x.
template <typename T>
void inverseRealRaw(FFTData<RealData, T>& d, const T* inRe, const T* inIm, T* out)
{
    // With N = 1 the unscaled result N x is just the single bin; inIm is not read.
    if (d.mLength == 1)
    {
        out[0] = inRe[0];
        return;
    }
    using Split = typename Platform<T>::Split;
    // The platform's split type holds non-const pointers, hence the casts. The transform writes to
    // mSplit instead, so the caller's spectrum stays intact.
    const Split in{const_cast<T*>(inRe), const_cast<T*>(inIm)};
    const auto s = d.split();
    const auto t = d.temp();
    Ops::zropt(d.mSetup, &in, &s, &t, d.mLog2Length, kFFTDirection_Inverse);
    Ops::ztoc(&s, out, d.mLength / 2);
}

// Serves both directions without scaling, so a forward and then an inverse pass gives N times the
// input. The platform writes directly to the caller's arrays; unlike in the real paths, there is
// no copy through mSplit.
template <typename T>
void complexTransform(FFTData<ComplexData, T>& d, const T* inRe, const T* inIm, T* outRe, T* outIm, FFTDirection dir)
{
    if (d.mLength == 1)
    {
        outRe[0] = inRe[0];
        outIm[0] = inIm[0];
        return;
    }
    using Split = typename Platform<T>::Split;
    const Split in{const_cast<T*>(inRe), const_cast<T*>(inIm)};
    const Split out{outRe, outIm};
    const auto t = d.temp();
    Ops::zopt(d.mSetup, &in, &out, &t, d.mLog2Length, dir);
}

} // namespace

// ---------------------------------------------------------------- working data

template <typename T>
FFTDataBase<T>::FFTDataBase(unsigned int length)
{
    // Round up to a power of two in 32 bits (0 stays 0, above 2^31 wraps to 0).
    unsigned int v = length - 1u;
    // Copies the highest set bit into all lower bits, so that adding 1 gives the next power of
    // two. Length 6: 5 is 101, becomes 111, plus 1 is 8, which differs from 6 and is rejected.
    // Length 8: 7 stays 7, plus 1 is 8, accepted.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v += 1u;
    // The extra test for 0 is needed because 0 rounds to itself and would pass the comparison. It
    // also keeps 0 away from __builtin_ctz, whose result is undefined there.
    if (v != length || length == 0)
        throw std::runtime_error("vDVN_FFT: FFT length is not a power of two");
    mLength = v;
    mLog2Length = static_cast<unsigned int>(__builtin_ctz(v));
}

template <typename T>
FFTDataBase<T>::~FFTDataBase() = default;

template <DataType D, typename T>
FFTData<D, T>::FFTData(unsigned int length) : FFTDataBase<T>(length)
{
    const unsigned int n = this->mLength;
    // A constructor that throws never gets its destructor run, so the raw resources are released
    // by hand in the catch block. mBuffer and the base class clean up by themselves.
    try
    {
        if (D == RealData)
            mBuffer = DVNArray<T>(n, true);

        init(this->mLog2Length);

        // Both branches meet at n = 16384, which gives 65536. A length of 1024 gets 4096 values
        // per part, and anything longer than 16384 stays at 65536.
        const std::size_t scratch = n <= 16384u ? 4u * std::size_t(n) : 65536u;
        mTemp.realp = allocateBuffer<T>(scratch);
        mTemp.imagp = allocateBuffer<T>(scratch);

        // Length 8 gives 10 values per part. Length 1 gives 2, so the hand-written length-1 path
        // has an element to write.
        const std::size_t split = std::size_t(n & ~1u) + 2u;
        mSplit.realp = allocateBuffer<T>(split);
        mSplit.imagp = allocateBuffer<T>(split);
    }
    catch (...)
    {
        // The pointers start as null, so freeing those not yet allocated does nothing, wherever
        // the failure happened.
        std::free(mSplit.realp);
        std::free(mSplit.imagp);
        std::free(mTemp.realp);
        std::free(mTemp.imagp);
        if (mSetup != nullptr)
            Ops::destroy(mSetup);
        throw;
    }
}

template <DataType D, typename T>
FFTData<D, T>::~FFTData()
{
    // Mirrors the catch block of the constructor: a resource added to this class has to be
    // released in both places.
    std::free(mSplit.realp);
    std::free(mSplit.imagp);
    std::free(mTemp.realp);
    std::free(mTemp.imagp);
    if (mSetup != nullptr)
        Ops::destroy(mSetup);
}

// Replaces only the setup; mLength, mLog2Length and the buffers keep their values. Executions go
// on passing mLog2Length, so the new setup must cover at least that size. After a failure mSetup
// is null, so the destructor does not release the old setup again.
template <DataType D, typename T>
void FFTData<D, T>::init(unsigned int log2Length)
{
    if (mSetup != nullptr)
    {
        Ops::destroy(mSetup);
        mSetup = nullptr;
    }
    mSetup = Ops::create(static_cast<T*>(nullptr), log2Length);
    // A length-1 transform never reaches the platform; any other needs a setup.
    if (mSetup == nullptr && log2Length > 0)
        throw std::bad_alloc();
}

// ---------------------------------------------------------------- Fwd_RtoC

template <typename T>
Fwd_RtoC<T>::Fwd_RtoC(unsigned int length) : mFFTData(new FFTData<RealData, T>(length))
{
}

template <typename T>
void Fwd_RtoC<T>::execute(const T* in, T* outRe, T* outIm)
{
    forwardReal(*mFFTData, in, outRe, outIm);
}

template <typename T>
void Fwd_RtoC<T>::executeRaw(const T* in, T* outRe, T* outIm)
{
    forwardReal(*mFFTData, in, outRe, outIm);
}

template <typename T>
void Fwd_RtoC<T>::executeTrue(const T* in, T* outRe, T* outIm)
{
    // Two scalings follow each other: the platform's 2 X is halved to X, then multiplied by 1/N in
    // place. For N = 8 the overall factor on 2 X is 1/16.
    forwardReal(*mFFTData, in, outRe, outIm);
    const unsigned int n = mFFTData->mLength;
    const unsigned int h = n == 1 ? 1u : n / 2;
    const T f = reciprocal<T>(n);
    scale(outRe, f, outRe, h);
    scale(outIm, f, outIm, h);
}

template <typename T>
void Fwd_RtoC<T>::execute(const T* in)
{
    // The next execution on the same working data overwrites this result, so it has to be read
    // before then.
    forwardRealToSplit(*mFFTData, in);
}

template <typename T>
T Fwd_RtoC<T>::getScale(Scaling s) const
{
    // The doubling left by the one-argument execute is not included in this value.
    return s == ExecuteScaling ? T(1) : reciprocal<T>(mFFTData->mLength);
}

// ---------------------------------------------------------------- Inv_CtoR

template <typename T>
Inv_CtoR<T>::Inv_CtoR(unsigned int length) : mFFTData(new FFTData<RealData, T>(length))
{
}

template <typename T>
void Inv_CtoR<T>::execute(const T* inRe, const T* inIm, T* out)
{
    inverseRealRaw(*mFFTData, inRe, inIm, out);
    const unsigned int n = mFFTData->mLength;
    // The output is real, so all n values are scaled, not the n/2 of the packed forms.
    scale(out, reciprocal<T>(n), out, n);
}

template <typename T>
void Inv_CtoR<T>::executeRaw(const T* inRe, const T* inIm, T* out)
{
    inverseRealRaw(*mFFTData, inRe, inIm, out);
}

template <typename T>
void Inv_CtoR<T>::executeTrue(const T* inRe, const T* inIm, T* out)
{
    // The true inverse is the unnormalised sum: a factor of 1.
    inverseRealRaw(*mFFTData, inRe, inIm, out);
}

template <typename T>
void Inv_CtoR<T>::execute(const T* in, T* out)
{
    FFTData<RealData, T>& d = *mFFTData;
    const unsigned int n = d.mLength;
    if (n == 1)
    {
        out[0] = in[0];
        return;
    }
    // Unpack the interleaved spectrum into the split buffer (all of in is read
    // before out is written), inverse in place, then as execute().
    const auto s = d.split();
    const auto t = d.temp();
    // The interleaved order matches the packed form directly: in[0] and in[1], DC and Nyquist,
    // become element 0 of the two parts. For N = 8, in[2] and in[3] become element 1.
    Ops::ctoz(in, &s, n / 2);
    Ops::zript(d.mSetup, &s, &t, d.mLog2Length, kFFTDirection_Inverse);
    Ops::ztoc(&s, out, n / 2);
    scale(out, reciprocal<T>(n), out, n);
}

template <typename T>
T Inv_CtoR<T>::getScale(Scaling s) const
{
    return s == ExecuteScaling ? reciprocal<T>(mFFTData->mLength) : T(1);
}

// ---------------------------------------------------------------- Fwd_CtoC

template <typename T>
Fwd_CtoC<T>::Fwd_CtoC(unsigned int length) : mFFTData(new FFTData<ComplexData, T>(length))
{
}

template <typename T>
void Fwd_CtoC<T>::execute(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Forward);
}

template <typename T>
void Fwd_CtoC<T>::executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Forward);
}

template <typename T>
void Fwd_CtoC<T>::executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Forward);
    const unsigned int n = mFFTData->mLength;
    const T f = reciprocal<T>(n);
    // A complex spectrum has no packed half, so n values are scaled in each part.
    scale(outRe, f, outRe, n);
    scale(outIm, f, outIm, n);
}

template <typename T>
T Fwd_CtoC<T>::getScale(Scaling s) const
{
    return s == ExecuteScaling ? T(1) : reciprocal<T>(mFFTData->mLength);
}

// ---------------------------------------------------------------- Inv_CtoC

template <typename T>
Inv_CtoC<T>::Inv_CtoC(unsigned int length) : mFFTData(new FFTData<ComplexData, T>(length))
{
}

template <typename T>
void Inv_CtoC<T>::execute(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Inverse);
    const unsigned int n = mFFTData->mLength;
    const T f = reciprocal<T>(n);
    scale(outRe, f, outRe, n);
    scale(outIm, f, outIm, n);
}

template <typename T>
void Inv_CtoC<T>::executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Inverse);
}

template <typename T>
void Inv_CtoC<T>::executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexTransform(*mFFTData, inRe, inIm, outRe, outIm, kFFTDirection_Inverse);
}

template <typename T>
T Inv_CtoC<T>::getScale(Scaling s) const
{
    return s == ExecuteScaling ? reciprocal<T>(mFFTData->mLength) : T(1);
}

// ---------------------------------------------------------------- free functions

void Fwd_RtoC_execute(FFTData<RealData, float>* data, const float* in, float* outRe, float* outIm)
{
    // The working data may come from getData() of either real transform class, since both use the
    // same type. Calls sharing it also share mSplit and mTemp, so they must not overlap in time.
    forwardReal(*data, in, outRe, outIm);
}

void Fwd_RtoC_execute(FFTData<RealData, double>* data, const double* in, double* outRe, double* outIm)
{
    forwardReal(*data, in, outRe, outIm);
}

void Inv_CtoR_execute(FFTData<RealData, float>* data, const float* inRe, const float* inIm, float* out)
{
    // No 1/N is applied here; a caller who wants x has to scale the n outputs.
    inverseRealRaw(*data, inRe, inIm, out);
}

void Inv_CtoR_execute(FFTData<RealData, double>* data, const double* inRe, const double* inIm, double* out)
{
    inverseRealRaw(*data, inRe, inIm, out);
}

// The member templates are defined only in this source file, so these instantiations supply the
// code that other files link to. They pair with the extern template lines in the header; a new
// class or sample type needs an entry in both.
template class FFTDataBase<float>;
template class FFTDataBase<double>;
template class FFTData<RealData, float>;
template class FFTData<RealData, double>;
template class FFTData<ComplexData, float>;
template class FFTData<ComplexData, double>;
template class Fwd_RtoC<float>;
template class Fwd_RtoC<double>;
template class Inv_CtoR<float>;
template class Inv_CtoR<double>;
template class Fwd_CtoC<float>;
template class Fwd_CtoC<double>;
template class Inv_CtoC<float>;
template class Inv_CtoC<double>;

} // namespace vDVN_FFT
