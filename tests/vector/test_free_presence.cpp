// Every vDVN_ free function is present in the built library: the address of
// each overload is taken through its exact signature, so a missing or
// mistyped definition fails to link or to compile.

#include "vector/DVNVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records one overload after its type has been erased. The pointer is kept only for the null check
// in the test, and the name labels a failure.
struct Entry
{
    std::string name;
    // One common pointer type lets functions with quite different signatures share a vector. It
    // must not be called through: that is undefined unless it is first cast back to the real type.
    void (*address)();
};

// Holds the list in a function-local static, created on first use. Returning a reference matters,
// because each PRESENT line appends through this call and the test reads the same vector
// afterwards.
std::vector<Entry>& entries()
{
    static std::vector<Entry> e;
    return e;
}

// The static_cast picks one overload by its exact type and fails to compile if none matches,
// return type included; the reinterpret_cast then erases that type for storage. The type is taken
// as __VA_ARGS__ because its parameter list contains commas, which would otherwise split it into
// several macro arguments. #name stores the name as written, so overloads of one function share
// the same text.
#define PRESENT(name, ...) entries().push_back({#name, reinterpret_cast<void (*)()>(static_cast<__VA_ARGS__>(&name))})

// Fills the list, one line per overload. Taking an address does not run the function, so nothing
// here changes library state. The parameter names inside the types are ignored by the compiler and
// serve only the reader. Whoever adds or removes a line must also change the total expected in the
// test.
void collect()
{
    // The static list outlives a single run, so a repeated test in one process would otherwise
    // count 670 entries instead of 335.
    entries().clear();
    // Set-up and kernel selection.
    PRESENT(vDVN_alignment, unsigned int (*)());
    PRESENT(vDVN_vInit, void (*)());
    // The return type is part of the match: if this function returned void like the one above, the
    // cast would not compile.
    PRESENT(vDVN_wrapperReset, bool (*)());
    PRESENT(vDVN_vSSETestInit, bool (*)(int, bool));
    // Function templates, instantiated for both element types.
    PRESENT(vDVN_vsMulsMulAdd<float>, bool (*)());
    // The element type has to be written out, since there is no parameter to deduce it from. The
    // same name also has ordinary overloads that take arrays, listed further down; the empty
    // parameter list keeps the two groups apart.
    PRESENT(vDVN_vsMulsMulAdd<double>, bool (*)());
    // Naming the specialization explicitly asks for exactly this element type. If the template
    // body is not visible to this code, the library must instantiate it for float and for double,
    // or the link fails.
    PRESENT(vDVN_vCircShift<float>, void (*)(const float*, unsigned int, float*, unsigned int));
    PRESENT(vDVN_vCircShift<double>, void (*)(const double*, unsigned int, double*, unsigned int));
    // Biquad cascade entry point.
    PRESENT(vDVN_vBiquadProcess, void (*)(float*, unsigned int, const float*, float*, unsigned int));
    // The const marks only the middle array as read-only; the first and fourth parameters are
    // writable. The two unsigned arguments have the same type, so their order must be checked by a
    // test that looks at values.
    PRESENT(vDVN_vBiquadProcess, void (*)(double*, unsigned int, const double*, double*, unsigned int));
    // vDVN_Arithmetic.h
    PRESENT(vDVN_getNumParallel, unsigned int (*)(const float* p));
    // The pointer is the only argument, so its element type is what selects the overload, and the
    // result comes back by value.
    PRESENT(vDVN_getNumParallel, unsigned int (*)(const double* p));
    // Taking const void* means one definition serves arrays of each element type, because object
    // pointers convert to it implicitly. That is why there is no float and double pair here.
    PRESENT(vDVN_isAligned, bool (*)(const void* p));
    // Nothing is returned, so a caller that wants to restore an earlier setting cannot learn it
    // from this call.
    PRESENT(vDVN_setDAZFTZ, void (*)(bool on));
    PRESENT(vDVN_pause, void (*)());
    // The basic shape of the family: read-only inputs first, then the output, then the count.
    // vDVN_vAdd has seven overloads, so its bare address would be ambiguous; the cast settles
    // which one is meant.
    PRESENT(vDVN_vAdd, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vAdd, void (*)(const double* a, const double* b, double* out, unsigned int n));
    // There is no separate output here. The second array is the only writable one, so the result
    // has to replace its contents.
    PRESENT(vDVN_vAdd, void (*)(const float* a, float* io, unsigned int n));
    PRESENT(vDVN_vAdd, void (*)(const double* a, double* io, unsigned int n));
    // Integers get just this form of vDVN_vAdd; the in-place and strided forms exist for float and
    // double only.
    PRESENT(vDVN_vAdd, void (*)(const int* a, const int* b, int* out, unsigned int n));
    // Each array is followed directly by its own stride, and the count stays last. The strides are
    // signed, so the type allows walking an array backwards, as the strided copy tests do with -1.
    PRESENT(vDVN_vAdd, void (*)(const float* a, int strideA, const float* b, int strideB, float* out, int strideOut, unsigned int n));
    PRESENT(vDVN_vAdd, void (*)(const double* a, int strideA, const double* b, int strideB, double* out, int strideOut, unsigned int n));
    // The cast checks types, not meaning: a and b have the same type, and exchanging them in a
    // definition would not change the signature. For an operation where order matters, a test on
    // values has to fix it.
    PRESENT(vDVN_vSub, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vSub, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vMul, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vMul, void (*)(const double* a, const double* b, double* out, unsigned int n));
    // In place again, with the result going into the second array, the same layout as the
    // two-array vDVN_vAdd.
    PRESENT(vDVN_vMul, void (*)(const float* a, float* io, unsigned int n));
    PRESENT(vDVN_vMul, void (*)(const double* a, double* io, unsigned int n));
    // A mixed overload: integer input and output with real factors. The factor type alone
    // separates this line from the next, and how a fractional product becomes an int cannot be
    // seen from the signature.
    PRESENT(vDVN_vMul, void (*)(const int* a, const float* b, int* out, unsigned int n));
    PRESENT(vDVN_vMul, void (*)(const int* a, const double* b, int* out, unsigned int n));
    // From here to vDVN_vCopySign six functions share one pair of types, so only the name decides
    // which definition is being linked.
    PRESENT(vDVN_vDiv, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vDiv, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vMax, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vMax, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vMin, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vMin, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vMaxMag, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vMaxMag, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vDist, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vDist, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vCopySign, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vCopySign, void (*)(const double* a, const double* b, double* out, unsigned int n));
    // The scalar is passed by value between the input and the output. A pointer in that place
    // would be the two-array form under a different name.
    PRESENT(vDVN_vsAdd, void (*)(const float* a, float s, float* out, unsigned int n));
    PRESENT(vDVN_vsAdd, void (*)(const double* a, double s, double* out, unsigned int n));
    // Of the array-and-scalar functions, only vDVN_vsAdd and vDVN_vsMul have an integer overload,
    // and there the scalar is an int too.
    PRESENT(vDVN_vsAdd, void (*)(const int* a, int s, int* out, unsigned int n));
    PRESENT(vDVN_vsMul, void (*)(const float* a, float s, float* out, unsigned int n));
    PRESENT(vDVN_vsMul, void (*)(const double* a, double s, double* out, unsigned int n));
    PRESENT(vDVN_vsMul, void (*)(const int* a, int s, int* out, unsigned int n));
    PRESENT(vDVN_vsDiv, void (*)(const float* a, float s, float* out, unsigned int n));
    PRESENT(vDVN_vsDiv, void (*)(const double* a, double s, double* out, unsigned int n));
    // The scalar comes first here, while in vDVN_vsDiv it follows the array. As a value and a
    // pointer do not convert to each other, a call with the arguments in the wrong order does not
    // compile.
    PRESENT(vDVN_svDiv, void (*)(float s, const float* a, float* out, unsigned int n));
    PRESENT(vDVN_svDiv, void (*)(double s, const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vsMax, void (*)(const float* a, float s, float* out, unsigned int n));
    PRESENT(vDVN_vsMax, void (*)(const double* a, double s, double* out, unsigned int n));
    PRESENT(vDVN_vsMin, void (*)(const float* a, float s, float* out, unsigned int n));
    PRESENT(vDVN_vsMin, void (*)(const double* a, double s, double* out, unsigned int n));
    // Two scalars of the same type stand side by side, so their order is fixed by the definition
    // alone and not by this cast.
    PRESENT(vDVN_vsMulsAdd, void (*)(const float* a, float s1, float s2, float* out, unsigned int n));
    PRESENT(vDVN_vsMulsAdd, void (*)(const double* a, double s1, double s2, double* out, unsigned int n));
    PRESENT(vDVN_vOneMinus, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vOneMinus, void (*)(const double* a, double* out, unsigned int n));
    // Five functions up to vDVN_vMulMul share this shape of three inputs and one output. Their
    // signatures match one another exactly.
    PRESENT(vDVN_vMulAdd, void (*)(const float* a, const float* b, const float* c, float* out, unsigned int n));
    PRESENT(vDVN_vMulAdd, void (*)(const double* a, const double* b, const double* c, double* out, unsigned int n));
    PRESENT(vDVN_vMulSub, void (*)(const float* a, const float* b, const float* c, float* out, unsigned int n));
    PRESENT(vDVN_vMulSub, void (*)(const double* a, const double* b, const double* c, double* out, unsigned int n));
    PRESENT(vDVN_vAddMul, void (*)(const float* a, const float* b, const float* c, float* out, unsigned int n));
    PRESENT(vDVN_vAddMul, void (*)(const double* a, const double* b, const double* c, double* out, unsigned int n));
    PRESENT(vDVN_vSubMul, void (*)(const float* a, const float* b, const float* c, float* out, unsigned int n));
    PRESENT(vDVN_vSubMul, void (*)(const double* a, const double* b, const double* c, double* out, unsigned int n));
    PRESENT(vDVN_vMulMul, void (*)(const float* a, const float* b, const float* c, float* out, unsigned int n));
    PRESENT(vDVN_vMulMul, void (*)(const double* a, const double* b, const double* c, double* out, unsigned int n));
    // Four inputs and one output; all four inputs have the same type, so it is up to the caller to
    // keep them in order.
    PRESENT(vDVN_vMulMulAdd, void (*)(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n));
    PRESENT(vDVN_vMulMulAdd, void (*)(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n));
    PRESENT(vDVN_vMulMulSub, void (*)(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n));
    PRESENT(vDVN_vMulMulSub, void (*)(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n));
    // Here the scalar follows both arrays, whereas vDVN_vsMulAdd below takes it between them. The
    // two types differ, so mixing them up is a compile error.
    PRESENT(vDVN_vAddsMul, void (*)(const float* a, const float* b, float s, float* out, unsigned int n));
    PRESENT(vDVN_vAddsMul, void (*)(const double* a, const double* b, double s, double* out, unsigned int n));
    PRESENT(vDVN_vSubsMul, void (*)(const float* a, const float* b, float s, float* out, unsigned int n));
    PRESENT(vDVN_vSubsMul, void (*)(const double* a, const double* b, double s, double* out, unsigned int n));
    PRESENT(vDVN_vsMulAdd, void (*)(const float* a, float s, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vsMulAdd, void (*)(const double* a, double s, const double* b, double* out, unsigned int n));
    // These are the ordinary overloads that share their name with the parameterless template
    // listed at the top. Without template arguments, the cast finds the array version because the
    // template's empty parameter list cannot match.
    PRESENT(vDVN_vsMulsMulAdd, void (*)(const float* a, float s1, const float* b, float s2, float* out, unsigned int n));
    PRESENT(vDVN_vsMulsMulAdd, void (*)(const double* a, double s1, const double* b, double s2, double* out, unsigned int n));
    PRESENT(vDVN_vMulOneMinus, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vMulOneMinus, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vNeg, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vNeg, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vAbs, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vAbs, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vRec, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vRec, void (*)(const double* a, double* out, unsigned int n));
    // The squares come in two forms: this one overwrites its only array, and the next pair writes
    // to a separate output. The other one-input functions in this group have only the second form.
    PRESENT(vDVN_vSq, void (*)(float* io, unsigned int n));
    PRESENT(vDVN_vSq, void (*)(double* io, unsigned int n));
    PRESENT(vDVN_vSq, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vSq, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vSqrt, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vSqrt, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vInvSqrt, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vInvSqrt, void (*)(const double* a, double* out, unsigned int n));
    // The third argument is an array here, giving one value per element, while vDVN_vsCrossfade
    // below takes a single value for the whole call.
    PRESENT(vDVN_vCrossfade, void (*)(const float* a, const float* b, const float* g, float* out, unsigned int n));
    PRESENT(vDVN_vCrossfade, void (*)(const double* a, const double* b, const double* g, double* out, unsigned int n));
    PRESENT(vDVN_vsCrossfade, void (*)(const float* a, const float* b, float x, float* out, unsigned int n));
    PRESENT(vDVN_vsCrossfade, void (*)(const double* a, const double* b, double x, double* out, unsigned int n));
    // Two outputs are written per call. The mode comes after the count and has its own type, so a
    // definition taking a plain int instead would not match.
    PRESENT(vDVN_vMidSide, void (*)(const float* a, const float* b, float* sum, float* diff, unsigned int n, vDVN_vMidSide_Mode mode));
    PRESENT(vDVN_vMidSide, void (*)(const double* a, const double* b, double* sum, double* diff, unsigned int n, vDVN_vMidSide_Mode mode));
    // Two unsigned values of different meaning appear here: P directly after the coefficients and
    // n at the end. The output pointer stands between them.
    PRESENT(vDVN_vPoly, void (*)(const float* x, const float* coefficients, unsigned int P, float* out, unsigned int n));
    PRESENT(vDVN_vPoly, void (*)(const double* x, const double* coefficients, unsigned int P, double* out, unsigned int n));
    // vDVN_Reductions.h
    PRESENT(vDVN_sum, void (*)(const float* a, float* out, unsigned int n));
    // Results go through the output pointer instead of the return value. The type is the same as
    // that of vDVN_vAbs, so it does not say how many values the output must hold; the function's
    // own documentation has to.
    PRESENT(vDVN_sum, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_mean, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_mean, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_sumSq, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_sumSq, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_meanSq, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_meanSq, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_rms, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_rms, void (*)(const double* a, double* out, unsigned int n));
    // Same type as vDVN_vMul, though listed with the reductions: nothing in the signature
    // separates the two kinds.
    PRESENT(vDVN_dotProduct, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_dotProduct, void (*)(const double* a, const double* b, double* out, unsigned int n));
    // Three inputs and two outputs in one call, with the outputs next to each other and of the
    // same type.
    PRESENT(vDVN_dotProduct2, void (*)(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n));
    PRESENT(vDVN_dotProduct2, void (*)(const double* a, const double* b, const double* c, double* out1, double* out2, unsigned int n));
    PRESENT(vDVN_max, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_max, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_min, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_min, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_maxMag, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_maxMag, void (*)(const double* a, double* out, unsigned int n));
    // The position is written as a signed int although the count is unsigned. The location
    // argument stands before the count, not after it as the mode of vDVN_vMidSide does.
    PRESENT(vDVN_maxIndex, void (*)(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n));
    PRESENT(vDVN_maxIndex, void (*)(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n));
    PRESENT(vDVN_maxMagIndex, void (*)(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n));
    PRESENT(vDVN_maxMagIndex, void (*)(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n));
    // One argument shorter than the two maximum searches above: there is no location choice here,
    // so code shared between them cannot pass one.
    PRESENT(vDVN_minIndex, void (*)(const float* a, float* outValue, int* outIndex, unsigned int n));
    PRESENT(vDVN_minIndex, void (*)(const double* a, double* outValue, int* outIndex, unsigned int n));
    // This and the next two functions return their answer as a bool, so they can be used directly
    // in a condition, unlike the reductions above that write to a pointer.
    PRESENT(vDVN_isZero, bool (*)(const float* a, unsigned int n));
    PRESENT(vDVN_isZero, bool (*)(const double* a, unsigned int n));
    PRESENT(vDVN_equals, bool (*)(const float* a, const float* b, unsigned int n));
    PRESENT(vDVN_equals, bool (*)(const double* a, const double* b, unsigned int n));
    PRESENT(vDVN_containsNaN, bool (*)(const float* a, unsigned int n));
    PRESENT(vDVN_containsNaN, bool (*)(const double* a, unsigned int n));
    // The data is const and only the index array is writable, so the order is reported through
    // indices and the data is not rearranged through this argument.
    PRESENT(vDVN_vSortIndex, void (*)(const float* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type));
    PRESENT(vDVN_vSortIndex, void (*)(const double* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type));
    // vDVN_Copying.h
    PRESENT(vDVN_vCopy, void (*)(const float* src, float* dst, unsigned int n));
    // The first eight copies keep the element type and match the eight arrays in the
    // SameTypeCopies test. Altogether vDVN_vCopy has 24 overloads, more than the other names here.
    PRESENT(vDVN_vCopy, void (*)(const double* src, double* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const int* src, int* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const unsigned int* src, unsigned int* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const unsigned long* src, unsigned long* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const short* src, short* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const char* src, char* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const bool* src, bool* dst, unsigned int n));
    // Same-type strided copies take unsigned strides, so unlike the converting forms below they
    // have no negative step in their interface.
    PRESENT(vDVN_vCopy, void (*)(const float* src, unsigned int srcStride, float* dst, unsigned int dstStride, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const double* src, unsigned int srcStride, double* dst, unsigned int dstStride, unsigned int n));
    // From int to a real type no rounding argument is needed in the interface, although float
    // cannot hold every int exactly.
    PRESENT(vDVN_vCopy, void (*)(const int* src, float* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const int* src, double* dst, unsigned int n));
    // Signed strides: the strided copy test relies on this when it passes -1 to read an int array
    // from its end.
    PRESENT(vDVN_vCopy, void (*)(const int* src, int srcStride, float* dst, int dstStride, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const int* src, int srcStride, double* dst, int dstStride, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const short* src, float* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const short* src, double* dst, unsigned int n));
    // Going from real to integer adds a rounding mode as the last argument. Even if a declaration
    // gives it a default, the function type still includes it, so it must be listed here.
    PRESENT(vDVN_vCopy, void (*)(const float* src, int* dst, unsigned int n, vDVN_RoundingMode mode));
    PRESENT(vDVN_vCopy, void (*)(const double* src, int* dst, unsigned int n, vDVN_RoundingMode mode));
    PRESENT(vDVN_vCopy, void (*)(const float* src, short* dst, unsigned int n, vDVN_RoundingMode mode));
    PRESENT(vDVN_vCopy, void (*)(const double* src, short* dst, unsigned int n, vDVN_RoundingMode mode));
    // The strided conversions have no rounding mode; the copying tests expect them to drop the
    // fraction, so 2.7 becomes 2 and -2.7 becomes -2.
    PRESENT(vDVN_vCopy, void (*)(const float* src, int srcStride, int* dst, int dstStride, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const double* src, int srcStride, int* dst, int dstStride, unsigned int n));
    // The two precision changes are told apart from the same-type copies only by source and
    // destination having different element types.
    PRESENT(vDVN_vCopy, void (*)(const double* src, float* dst, unsigned int n));
    PRESENT(vDVN_vCopy, void (*)(const float* src, double* dst, unsigned int n));
    // Identical in type to vDVN_vCopy for the same element. The difference is in use: the copying
    // tests call this one on overlapping arrays.
    PRESENT(vDVN_vMove, void (*)(const float* src, float* dst, unsigned int n));
    PRESENT(vDVN_vMove, void (*)(const double* src, double* dst, unsigned int n));
    // Clearing covers six element types, the same six as vDVN_vFill; bool and unsigned long can be
    // copied but have neither a clear nor a fill listed here.
    PRESENT(vDVN_vClr, void (*)(float* io, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(double* io, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(int* io, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(unsigned int* io, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(short* io, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(char* io, unsigned int n));
    // The signed stride sits between the array and the count, so the three-argument form cannot be
    // confused with the two-argument one.
    PRESENT(vDVN_vClr, void (*)(float* io, int stride, unsigned int n));
    PRESENT(vDVN_vClr, void (*)(double* io, int stride, unsigned int n));
    PRESENT(vDVN_vFill, void (*)(float* io, float value, unsigned int n));
    PRESENT(vDVN_vFill, void (*)(double* io, double value, unsigned int n));
    PRESENT(vDVN_vFill, void (*)(int* io, int value, unsigned int n));
    // For char and short the value has the element type too. A literal such as 0 is an int and has
    // to convert, so it is the pointer that identifies the overload.
    PRESENT(vDVN_vFill, void (*)(char* io, char value, unsigned int n));
    PRESENT(vDVN_vFill, void (*)(unsigned int* io, unsigned int value, unsigned int n));
    PRESENT(vDVN_vFill, void (*)(short* io, short value, unsigned int n));
    // Both arrays are writable, which sets this apart from the copies, where the first is const.
    PRESENT(vDVN_vSwap, void (*)(float* a, float* b, unsigned int n));
    PRESENT(vDVN_vSwap, void (*)(double* a, double* b, unsigned int n));
    PRESENT(vDVN_vReverse, void (*)(float* io, unsigned int n));
    PRESENT(vDVN_vReverse, void (*)(double* io, unsigned int n));
    // Start and step come before the output here, while vDVN_vLinSpace takes its output first and
    // then a range.
    PRESENT(vDVN_vRamp, void (*)(float start, float step, float* out, unsigned int n));
    PRESENT(vDVN_vRamp, void (*)(double start, double step, double* out, unsigned int n));
    PRESENT(vDVN_vLinSpace, void (*)(float* out, DVNRange<float> range, unsigned int n));
    PRESENT(vDVN_vLinSpace, void (*)(double* out, DVNRange<double> range, unsigned int n));
    // Each range follows the array it belongs to. Both ranges have the same type, but the arrays
    // between them differ in const, so the order input, output is visible in the type.
    PRESENT(vDVN_vScale, void (*)(const float* a, DVNRange<float> inRange, float* out, DVNRange<float> outRange, unsigned int n));
    PRESENT(vDVN_vScale, void (*)(const double* a, DVNRange<double> inRange, double* out, DVNRange<double> outRange, unsigned int n));
    // The table comes before the positions. Both are const pointers to the same type, so only the
    // lookup tests can show that the order is right.
    PRESENT(vDVN_vIndex, void (*)(const float* table, const float* positions, float* out, unsigned int n));
    PRESENT(vDVN_vIndex, void (*)(const double* table, const double* positions, double* out, unsigned int n));
    // The interpolation type is a plain int, so a caller can pass values that are not supported;
    // the lookup tests pass 2 and -1 and expect an exception for them.
    PRESENT(vDVN_vInterp, void (*)(const float* table, const float* positions, float* out, unsigned int n, int type));
    PRESENT(vDVN_vInterp, void (*)(const double* table, const double* positions, double* out, unsigned int n, int type));
    // The mapping is given either as scale and offset, as here, or as two ranges, as in the next
    // pair. In the tests scale 2 and offset 0 give the same results as mapping 0..1 onto 0..2.
    PRESENT(vDVN_vTabi, void (*)(const float* a, float scale, float offset, const float* table, unsigned int tableLength, float* out, unsigned int n));
    PRESENT(vDVN_vTabi, void (*)(const double* a, double scale, double offset, const double* table, unsigned int tableLength, double* out, unsigned int n));
    PRESENT(vDVN_vTabi, void (*)(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength, float* out, unsigned int n));
    PRESENT(vDVN_vTabi, void (*)(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength, double* out, unsigned int n));
    // Continues past the table ends where vDVN_vTabi holds the end values. It has only the range
    // form, so there is no scale and offset version to switch to.
    PRESENT(vDVN_vTabiExtrp, void (*)(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength, float* out, unsigned int n));
    PRESENT(vDVN_vTabiExtrp, void (*)(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength, double* out, unsigned int n));
    // The weight stands before the output, and the running sum of vDVN_vrsumMod below has neither
    // weight nor separate output.
    PRESENT(vDVN_vRunningSum, void (*)(const float* a, float weight, float* out, unsigned int n));
    PRESENT(vDVN_vRunningSum, void (*)(const double* a, double weight, double* out, unsigned int n));
    PRESENT(vDVN_vrsumMod, void (*)(float* io, unsigned int n));
    PRESENT(vDVN_vrsumMod, void (*)(double* io, unsigned int n));
    // The direction flag comes after the count. A bool and an unsigned int convert to each other
    // silently in a call, so exchanged arguments would still compile there.
    PRESENT(vDVN_vRunningMax, void (*)(const float* a, float* out, unsigned int n, bool reverse));
    PRESENT(vDVN_vRunningMax, void (*)(const double* a, double* out, unsigned int n, bool reverse));
    PRESENT(vDVN_vRunningMaxMag, void (*)(const float* a, float* out, unsigned int n, bool reverse));
    PRESENT(vDVN_vRunningMaxMag, void (*)(const double* a, double* out, unsigned int n, bool reverse));
    // The count comes before the window length, and both are unsigned. The input must hold n +
    // window - 1 elements, more than the output: 4 for n = 2 and window = 3.
    PRESENT(vDVN_vSlideWinSum, void (*)(const float* a, float* out, unsigned int n, unsigned int window));
    PRESENT(vDVN_vSlideWinSum, void (*)(const double* a, double* out, unsigned int n, unsigned int window));
    // vDVN_Elementary.h
    PRESENT(vDVN_vExp, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vExp, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vExp2, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vExp2, void (*)(const double* a, double* out, unsigned int n));
    // The single base comes before the array, and the array holds the exponents. vDVN_vConstantPow
    // below is the reverse: its array holds the bases and the single exponent follows it.
    PRESENT(vDVN_vExpConstBase, void (*)(float base, const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vExpConstBase, void (*)(double base, const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vLog, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vLog, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vLog2, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vLog2, void (*)(const double* a, double* out, unsigned int n));
    // Bases first and exponents second, as the worked values show with 2 to the power 10 = 1024.
    // vDVN_vAtan2 has the same type.
    PRESENT(vDVN_vPow, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vPow, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vConstantPow, void (*)(const float* a, float p, float* out, unsigned int n));
    PRESENT(vDVN_vConstantPow, void (*)(const double* a, double p, double* out, unsigned int n));
    PRESENT(vDVN_vAmpToDecibels, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vAmpToDecibels, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vDecibelsToAmp, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vDecibelsToAmp, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vSin, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vSin, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vCos, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vCos, void (*)(const double* a, double* out, unsigned int n));
    // The sine output precedes the cosine output. Their types are equal, so the order is confirmed
    // by the trigonometry test and not by this line.
    PRESENT(vDVN_vSinCos, void (*)(const float* a, float* sinOut, float* cosOut, unsigned int n));
    PRESENT(vDVN_vSinCos, void (*)(const double* a, double* sinOut, double* cosOut, unsigned int n));
    PRESENT(vDVN_vAtan, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vAtan, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vAtan2, void (*)(const float* a, const float* b, float* out, unsigned int n));
    PRESENT(vDVN_vAtan2, void (*)(const double* a, const double* b, double* out, unsigned int n));
    PRESENT(vDVN_vFloor, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vFloor, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vFrac, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vFrac, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vRound, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vRound, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vRad2Deg, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vRad2Deg, void (*)(const double* a, double* out, unsigned int n));
    // The input is not const because the function writes to it: the sinc test finds x multiplied
    // by pi afterwards. A const array has to be copied before the call.
    PRESENT(vDVN_vSincD, void (*)(float* x, float* out, unsigned int n));
    PRESENT(vDVN_vSincD, void (*)(double* x, double* out, unsigned int n));
    PRESENT(vDVN_vCartToPolar, void (*)(const float* x, const float* y, float* mag, float* phase, unsigned int n));
    PRESENT(vDVN_vCartToPolar, void (*)(const double* x, const double* y, double* mag, double* phase, unsigned int n));
    // Float only, like vDVN_vRectFast below, so these two are single lines where their neighbours
    // come in pairs.
    PRESENT(vDVN_vCartToPolarFast, void (*)(const float* x, const float* y, float* mag, float* phase, unsigned int n));
    // The same type as vDVN_vCartToPolar, although the direction is opposite: calling the wrong
    // one compiles and gives wrong numbers.
    PRESENT(vDVN_vPolarToCart, void (*)(const float* mag, const float* phase, float* x, float* y, unsigned int n));
    PRESENT(vDVN_vPolarToCart, void (*)(const double* mag, const double* phase, double* x, double* y, unsigned int n));
    PRESENT(vDVN_vRect, void (*)(const float* mag, const float* phase, float* x, float* y, unsigned int n));
    PRESENT(vDVN_vRect, void (*)(const double* mag, const double* phase, double* x, double* y, unsigned int n));
    PRESENT(vDVN_vRectFast, void (*)(const float* mag, const float* phase, float* x, float* y, unsigned int n));
    // vDVN_Complex.h
    PRESENT(vDVN_vComplexToReal, void (*)(const float* src, float* re, float* im, unsigned int n));
    // The source is a plain array of reals here; the next pairs take DVNComplex elements instead,
    // first into two separate arrays and then into a split object.
    PRESENT(vDVN_vComplexToReal, void (*)(const double* src, double* re, double* im, unsigned int n));
    PRESENT(vDVN_vComplexToReal, void (*)(const DVNComplex<float>* src, float* re, float* im, unsigned int n));
    PRESENT(vDVN_vComplexToReal, void (*)(const DVNComplex<double>* src, double* re, double* im, unsigned int n));
    PRESENT(vDVN_vComplexToReal, void (*)(const DVNComplex<float>* src, DVNSplitComplex<float>* dst, unsigned int n));
    PRESENT(vDVN_vComplexToReal, void (*)(const DVNComplex<double>* src, DVNSplitComplex<double>* dst, unsigned int n));
    // The way back exists in one form only, from two separate arrays into DVNComplex elements.
    PRESENT(vDVN_vRealToComplex, void (*)(const float* re, const float* im, DVNComplex<float>* out, unsigned int n));
    PRESENT(vDVN_vRealToComplex, void (*)(const double* re, const double* im, DVNComplex<double>* out, unsigned int n));
    PRESENT(vDVN_zvAbs, void (*)(const float* re, const float* im, float* out, unsigned int n));
    PRESENT(vDVN_zvAbs, void (*)(const double* re, const double* im, double* out, unsigned int n));
    // Three outputs in one call, with the magnitude before the real and imaginary parts, all of
    // one type.
    PRESENT(vDVN_vExpComplex, void (*)(const float* re, const float* im, float* mag, float* outRe, float* outIm, unsigned int n));
    PRESENT(vDVN_vExpComplex, void (*)(const double* re, const double* im, double* mag, double* outRe, double* outIm, unsigned int n));
    // Addition is offered only for separate component arrays: real before imaginary for each
    // operand, then the same for the result.
    PRESENT(vDVN_zvAdd, void (*)(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n));
    PRESENT(vDVN_zvAdd, void (*)(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n));
    // The result object is passed as pointer to const here, while the split form of vDVN_zvMulAdd
    // takes a writable one. That const is part of the type, so the two declarations must be
    // matched as they are.
    PRESENT(vDVN_zvMul, void (*)(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n));
    // The in-place form: the first operand is the writable one and receives the product, unlike
    // the in-place vDVN_vAdd, where the second array does.
    PRESENT(vDVN_zvMul, void (*)(DVNSplitComplex<float>* io, const DVNSplitComplex<float>* b, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(DVNSplitComplex<double>* io, const DVNSplitComplex<double>* b, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n));
    PRESENT(vDVN_zvMul, void (*)(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n));
    PRESENT(vDVN_zvMulAdd, void (*)(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n));
    PRESENT(vDVN_zvMulAdd, void (*)(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n));
    // The packed flag belongs to the forms with separate or split components; the DVNComplex
    // overloads above do not take it.
    PRESENT(vDVN_zvMulAdd, void (*)(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n, bool packed));
    PRESENT(vDVN_zvMulAdd, void (*)(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n, bool packed));
    PRESENT(vDVN_zvMulAdd, void (*)(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, DVNSplitComplex<float>* c, unsigned int n, bool packed));
    PRESENT(vDVN_zvMulAdd, void (*)(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, DVNSplitComplex<double>* c, unsigned int n, bool packed));
    // Two first operands share one second operand, and there are two results, so six input
    // pointers are followed by four output pointers. With so many equal types in a row, the order
    // of the arguments needs care at each call.
    PRESENT(vDVN_zvMulAdd2, void (*)(const float* a1r, const float* a1i, const float* a2r, const float* a2i, const float* br, const float* bi, float* c1r, float* c1i, float* c2r, float* c2i, unsigned int n, bool packed));
    PRESENT(vDVN_zvMulAdd2, void (*)(const double* a1r, const double* a1i, const double* a2r, const double* a2i, const double* br, const double* bi, double* c1r, double* c1i, double* c2r, double* c2i, unsigned int n, bool packed));
    // vDVN_Shaping.h
    PRESENT(vDVN_vClip, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vClip, void (*)(const double* a, double* out, unsigned int n));
    // The version with explicit bounds takes the lower one first; both are plain values of the
    // same type. The pair above has no bounds in its interface.
    PRESENT(vDVN_vClip, void (*)(const float* a, float lo, float hi, float* out, unsigned int n));
    PRESENT(vDVN_vClip, void (*)(const double* a, double lo, double hi, double* out, unsigned int n));
    // The flag follows the count, so it is easy to leave out where the declaration gives it a
    // default; the type listed here always includes it.
    PRESENT(vDVN_vThreshold, void (*)(const float* a, float t, float* out, unsigned int n, bool zeroBelow));
    PRESENT(vDVN_vThreshold, void (*)(const double* a, double t, double* out, unsigned int n, bool zeroBelow));
    PRESENT(vDVN_vThreshSignedConst, void (*)(const float* a, float t, float c, float* out, unsigned int n));
    PRESENT(vDVN_vThreshSignedConst, void (*)(const double* a, double t, double c, double* out, unsigned int n));
    PRESENT(vDVN_vSignedThreshold, void (*)(const float* a, float t, float* out, unsigned int n));
    PRESENT(vDVN_vSignedThreshold, void (*)(const double* a, double t, double* out, unsigned int n));
    // One input is divided over two outputs, which have to be separate arrays in the call, and the
    // flag again comes after the count.
    PRESENT(vDVN_vSignSplit, void (*)(const float* a, float* pos, float* neg, unsigned int n, bool negate));
    PRESENT(vDVN_vSignSplit, void (*)(const double* a, double* pos, double* neg, unsigned int n, bool negate));
    PRESENT(vDVN_vUndenormalize, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vUndenormalize, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vClipWrapI, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vClipWrapI, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vClipWrapII, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vClipWrapII, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vClipMirror, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vClipMirror, void (*)(const double* a, double* out, unsigned int n));
    PRESENT(vDVN_vPhaseWrap, void (*)(const float* a, float m, float* out, unsigned int n));
    PRESENT(vDVN_vPhaseWrap, void (*)(const double* a, double m, double* out, unsigned int n));
    PRESENT(vDVN_vConstantMod, void (*)(const float* a, float m, float* out, unsigned int n));
    PRESENT(vDVN_vConstantMod, void (*)(const double* a, double m, double* out, unsigned int n));
    // All four arrays are writable, so a caller must assume that any of them may be changed and
    // cannot pass const data.
    PRESENT(vDVN_vWrapGreaterThan, void (*)(float* x, float* t, float* w, float* s, unsigned int n));
    PRESENT(vDVN_vWrapGreaterThan, void (*)(double* x, double* t, double* w, double* s, unsigned int n));
    PRESENT(vDVN_vTri, void (*)(const float* a, float amplitude, float rate, float* out, unsigned int n));
    PRESENT(vDVN_vTri, void (*)(const double* a, double amplitude, double rate, double* out, unsigned int n));
    PRESENT(vDVN_vTriNorm, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vTriNorm, void (*)(const double* a, double* out, unsigned int n));
    // The input is not const, unlike that of vDVN_vTriNorm above, so a caller has to reckon with
    // its contents being changed.
    PRESENT(vDVN_vSquareNorm, void (*)(float* a, float* out, unsigned int n));
    PRESENT(vDVN_vSquareNorm, void (*)(double* a, double* out, unsigned int n));
    PRESENT(vDVN_vSquareNormBiased, void (*)(float* a, float* out, float* bias, unsigned int n));
    PRESENT(vDVN_vSquareNormBiased, void (*)(double* a, double* out, double* bias, unsigned int n));
    PRESENT(vDVN_vSineNorm, void (*)(const float* a, float* out, unsigned int n));
    PRESENT(vDVN_vSineNorm, void (*)(const double* a, double* out, unsigned int n));
    // The only function in this group with no float version, so float data must be converted
    // before it is passed.
    PRESENT(vDVN_vWaveshapeAtan, void (*)(const double* a, double k, double* out, unsigned int n));
    // The array is output only: the window is produced from the length and the type, with no input
    // data to read.
    PRESENT(vDVN_vHann, void (*)(float* w, unsigned int n, vDVN_vHann_Type type));
    PRESENT(vDVN_vHann, void (*)(double* w, unsigned int n, vDVN_vHann_Type type));
    // Every array has its own signed stride right behind it, and the two unsigned lengths close
    // the list. The capital letters are only names and do not affect the match.
    PRESENT(vDVN_vConv, void (*)(const float* A, int IA, const float* F, int IF, float* Y, int IY, unsigned int N, unsigned int P));
    PRESENT(vDVN_vConv, void (*)(const double* A, int IA, const double* F, int IF, double* Y, int IY, unsigned int N, unsigned int P));
    // The factor is signed while the filter length and the count are unsigned, so a definition
    // using unsigned for all three would not match.
    PRESENT(vDVN_vDownsample, void (*)(const float* input, int factor, const float* filter, unsigned int filterLength, float* out, unsigned int n));
    PRESENT(vDVN_vDownsample, void (*)(const double* input, int factor, const double* filter, unsigned int filterLength, double* out, unsigned int n));
    // Handles two signals in one call with the same factor and filter, so the two results cannot
    // differ in how they were filtered.
    PRESENT(vDVN_vDownsample2, void (*)(const float* input1, const float* input2, int factor, const float* filter, unsigned int filterLength, float* out1, float* out2, unsigned int n));
    PRESENT(vDVN_vDownsample2, void (*)(const double* input1, const double* input2, int factor, const double* filter, unsigned int filterLength, double* out1, double* out2, unsigned int n));
    // The frequencies are the input array, while cutoff, order and the highpass flag apply to the
    // whole call. The flag stands between the scalars and the array, and vDVN_vLinkwitzRileyResp
    // has exactly the same type.
    PRESENT(vDVN_vButterworthResp, void (*)(float fc, float order, bool highpass, const float* f, float* out, unsigned int n));
    PRESENT(vDVN_vButterworthResp, void (*)(double fc, double order, bool highpass, const double* f, double* out, unsigned int n));
    PRESENT(vDVN_vLinkwitzRileyResp, void (*)(float fc, float order, bool highpass, const float* f, float* out, unsigned int n));
    PRESENT(vDVN_vLinkwitzRileyResp, void (*)(double fc, double order, bool highpass, const double* f, double* out, unsigned int n));
}
} // namespace

// Most of the checking is over before this test runs: a wrong signature stops the compiler and a
// missing definition stops the linker. What is left for run time is that no line was dropped from
// the list.
TEST(FreeFunctionsPresent, EveryOverloadHasADefinition)
{
    collect();
    // 325 overloads of the family headers, 2 biquad entry points, 4 template
    // instantiations and the 4 set-up functions.
    EXPECT_EQ(entries().size(), 335u);
    for (const Entry& e : entries())
        EXPECT_NE(e.address, nullptr) << e.name;
}
