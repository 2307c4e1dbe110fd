/*
 * Generates an abstract class from a single list of operations, so that the interface and the
 * kernel classes expanding the same list keep matching signatures. The list is a macro that takes
 * the name of another macro and applies it to the return type, name and parameters of each
 * operation. The class body expands it into pure virtual functions, and a kernel class expands it
 * into overrides. At run time a caller goes through vDVN_simd and one virtual call per array, not
 * per element; the FFT code scales its results this way with vsMul. Adding an operation starts in
 * the list and ends with a definition in each concrete kernel class.
 */
#pragma once
// The kernel interface: every operation that depends on the instruction set.
//
// One object of a class derived from DVNSIMD serves the whole process through
// vDVN_simd (see DVNDispatch.h). Kernel objects hold no state; all operations
// are const and may run on any number of threads at once.
//
// Conventions: inputs first, then outputs, then the element count (always below
// 2^31). A trailing bool selects a variant. Operations validate nothing,
// allocate nothing and report no status.
//
// DVN_SIMD_OPERATIONS lists the 145 operations in declaration order; kernel
// classes expand it with DVN_SIMD_DECLARE_OVERRIDES.

#include "vector/DVNTypes.h"

// An entry has the form X(return type, name, (parameters)). The inner parentheses keep the commas
// of the parameters inside one macro argument, and an operation without parameters still needs (),
// because the list is placed straight after the name. The last entry also ends in a backslash, so
// the blank line after it is what closes the macro; without that line the next #define would
// become part of the list. A // comment must not be put between entries: lines are joined before
// comments are removed, so it would swallow the rest of the list.
#define DVN_SIMD_OPERATIONS(X) \
    X(void, vBiquadProcess, (double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections)) \
    X(void, vBiquadProcess, (float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections)) \
    X(unsigned int, getAlignment, ()) \
    X(bool, getIsAligned, (const float* a)) \
    X(bool, getIsAligned, (const double* a)) \
    X(unsigned int, getNumParallel, (const float* a)) \
    X(unsigned int, getNumParallel, (const double* a)) \
    X(void, mean, (const float* a, float* out, unsigned int n)) \
    X(void, mean, (const double* a, double* out, unsigned int n)) \
    X(void, meanSq, (const float* a, float* out, unsigned int n)) \
    X(void, meanSq, (const double* a, double* out, unsigned int n)) \
    X(void, sumSq, (const float* a, float* out, unsigned int n)) \
    X(void, sumSq, (const double* a, double* out, unsigned int n)) \
    X(void, svDiv, (float s, const float* a, float* out, unsigned int n)) \
    X(void, svDiv, (double s, const double* a, double* out, unsigned int n)) \
    X(void, vAbs, (const float* a, float* out, unsigned int n)) \
    X(void, vAbs, (const double* a, double* out, unsigned int n)) \
    X(void, vAdd, (const float* a, float* out, unsigned int n)) \
    X(void, vAdd, (const double* a, double* out, unsigned int n)) \
    X(void, vAdd, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vAdd, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vAddMul, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vAddMul, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vComplexToReal, (const float* a, float* out, float* out2, unsigned int n)) \
    X(void, vComplexToReal, (const double* a, double* out, double* out2, unsigned int n)) \
    X(void, vComplexToReal, (const DVNComplex<float>* a, float* out, float* out2, unsigned int n)) \
    X(void, vComplexToReal, (const DVNComplex<double>* a, double* out, double* out2, unsigned int n)) \
    X(void, vConv, (const float* a, int p1, const float* b, int p3, float* out, int p5, unsigned int p6, unsigned int n)) \
    X(void, vConv, (const double* a, int p1, const double* b, int p3, double* out, int p5, unsigned int p6, unsigned int n)) \
    X(void, vCopySign, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vCopySign, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vCrossfade, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vCrossfade, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vDiv, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vDiv, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, dotProduct, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, dotProduct, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, dotProduct2, (const float* a, const float* b, const float* c, float* out, float* out2, unsigned int n)) \
    X(void, dotProduct2, (const double* a, const double* b, const double* c, double* out, double* out2, unsigned int n)) \
    X(long, getDAZFTZMask, ()) \
    X(long, getCSR, ()) \
    X(void, setCSR, (long value)) \
    X(void, setDAZFTZ, (bool on)) \
    X(void, vClip, (const float* a, float s, float s2, float* out, unsigned int n)) \
    X(void, vClip, (const double* a, double s, double s2, double* out, unsigned int n)) \
    X(void, vClr, (float* out, unsigned int n)) \
    X(void, vClr, (double* out, unsigned int n)) \
    X(void, vDownsample, (const float* a, int p1, const float* b, unsigned int p3, float* out, unsigned int n)) \
    X(void, vDownsample, (const double* a, int p1, const double* b, unsigned int p3, double* out, unsigned int n)) \
    X(void, vDownsample2, (const float* a, const float* b, int p2, const float* c, unsigned int p4, float* out, float* out2, unsigned int n)) \
    X(void, vDownsample2, (const double* a, const double* b, int p2, const double* c, unsigned int p4, double* out, double* out2, unsigned int n)) \
    X(void, vFill, (float* out, float s, unsigned int n)) \
    X(void, vFill, (double* out, double s, unsigned int n)) \
    X(void, vFloor, (const float* a, float* out, unsigned int n)) \
    X(void, vFloor, (const double* a, double* out, unsigned int n)) \
    X(void, vFrac, (const float* a, float* out, unsigned int n)) \
    X(void, vFrac, (const double* a, double* out, unsigned int n)) \
    X(void, vInterpQuad, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vInterpQuad, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vMax, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vMax, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vMaxMag, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vMaxMag, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vMidSide, (const float* a, const float* b, float* out, float* out2, unsigned int p4, bool mode)) \
    X(void, vMidSide, (const double* a, const double* b, double* out, double* out2, unsigned int p4, bool mode)) \
    X(void, vMul, (const float* a, float* out, unsigned int n)) \
    X(void, vMul, (const double* a, double* out, unsigned int n)) \
    X(void, vMul, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vMul, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vMul, (const int* a, const float* b, int* out, unsigned int n)) \
    X(void, vMul, (const int* a, const double* b, int* out, unsigned int n)) \
    X(void, vMulAdd, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vMulAdd, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vMulMul, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vMulMul, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vMulMulAdd, (const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)) \
    X(void, vMulMulAdd, (const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n)) \
    X(void, vMulMulSub, (const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)) \
    X(void, vMulMulSub, (const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n)) \
    X(void, vMulSub, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vMulSub, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vNeg, (const float* a, float* out, unsigned int n)) \
    X(void, vNeg, (const double* a, double* out, unsigned int n)) \
    X(void, vPoly, (const float* a, const float* b, unsigned int p2, float* out, unsigned int n)) \
    X(void, vPoly, (const double* a, const double* b, unsigned int p2, double* out, unsigned int n)) \
    X(void, vRec, (const float* a, float* out, unsigned int n)) \
    X(void, vRec, (const double* a, double* out, unsigned int n)) \
    X(void, vsDiv, (const float* a, float s, float* out, unsigned int n)) \
    X(void, vsDiv, (const double* a, double s, double* out, unsigned int n)) \
    X(void, vSignSplit, (const float* a, float* out, float* out2, unsigned int p3, bool mode)) \
    X(void, vSignSplit, (const double* a, double* out, double* out2, unsigned int p3, bool mode)) \
    X(void, vSortIndex, (const float* a, int* out, unsigned int p2, bool mode)) \
    X(void, vSortIndex, (const double* a, int* out, unsigned int p2, bool mode)) \
    X(void, vSub, (const float* a, const float* b, float* out, unsigned int n)) \
    X(void, vSub, (const double* a, const double* b, double* out, unsigned int n)) \
    X(void, vsAdd, (const float* a, float s, float* out, unsigned int n)) \
    X(void, vsAdd, (const double* a, double s, double* out, unsigned int n)) \
    X(void, vsAdd, (const int* a, int p1, int* out, unsigned int n)) \
    X(void, vsMul, (const float* a, float s, float* out, unsigned int n)) \
    X(void, vsMul, (const double* a, double s, double* out, unsigned int n)) \
    X(void, vsMul, (const int* a, int p1, int* out, unsigned int n)) \
    X(void, vsMulAdd, (const float* a, float s, const float* b, float* out, unsigned int n)) \
    X(void, vsMulAdd, (const double* a, double s, const double* b, double* out, unsigned int n)) \
    X(void, vsMulsAdd, (const float* a, float s, float s2, float* out, unsigned int n)) \
    X(void, vsMulsAdd, (const double* a, double s, double s2, double* out, unsigned int n)) \
    X(void, vsMulsMulAdd, (const float* a, float s, const float* b, float s2, float* out, unsigned int n)) \
    X(void, vsMulsMulAdd, (const double* a, double s, const double* b, double s2, double* out, unsigned int n)) \
    X(void, vSubMul, (const float* a, const float* b, const float* c, float* out, unsigned int n)) \
    X(void, vSubMul, (const double* a, const double* b, const double* c, double* out, unsigned int n)) \
    X(void, vSubsMul, (const float* a, const float* b, float s, float* out, unsigned int n)) \
    X(void, vSubsMul, (const double* a, const double* b, double s, double* out, unsigned int n)) \
    X(void, vSq, (float* out, unsigned int n)) \
    X(void, vSq, (double* out, unsigned int n)) \
    X(void, vSq, (const float* a, float* out, unsigned int n)) \
    X(void, vSq, (const double* a, double* out, unsigned int n)) \
    X(void, vSwap, (float* out, float* out2, unsigned int n)) \
    X(void, vSwap, (double* out, double* out2, unsigned int n)) \
    X(void, vTabi, (const float* a, float s, float s2, const float* b, unsigned int p4, float* out, unsigned int n)) \
    X(void, vTabi, (const double* a, double s, double s2, const double* b, unsigned int p4, double* out, unsigned int n)) \
    X(void, vTabiExtrp, (const float* a, float s, float s2, const float* b, unsigned int p4, float* out, unsigned int n)) \
    X(void, vTabiExtrp, (const double* a, double s, double s2, const double* b, unsigned int p4, double* out, unsigned int n)) \
    X(void, vThreshold, (const float* a, float s, float* out, unsigned int n)) \
    X(void, vThreshold, (const double* a, double s, double* out, unsigned int n)) \
    X(void, vThreshSignedConst, (const float* a, float s, float s2, float* out, unsigned int n)) \
    X(void, vThreshSignedConst, (const double* a, double s, double s2, double* out, unsigned int n)) \
    X(void, vSignedThreshold, (const float* a, float s, float* out, unsigned int n)) \
    X(void, vSignedThreshold, (const double* a, double s, double* out, unsigned int n)) \
    X(void, vTri, (const float* a, float s, float s2, float* out, unsigned int n)) \
    X(void, vTri, (const double* a, double s, double s2, double* out, unsigned int n)) \
    X(void, vTriNorm, (const float* a, float* out, unsigned int n)) \
    X(void, vTriNorm, (const double* a, double* out, unsigned int n)) \
    X(void, zvAdd, (const float* a, const float* b, const float* c, const float* d, float* out, float* out2, unsigned int n)) \
    X(void, zvAdd, (const double* a, const double* b, const double* c, const double* d, double* out, double* out2, unsigned int n)) \
    X(void, zvMul, (const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n)) \
    X(void, zvMul, (const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n)) \
    X(void, zvMul, (const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n)) \
    X(void, zvMul, (const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n)) \
    X(void, zvMul, (DVNSplitComplex<float>* out, const DVNSplitComplex<float>* a, unsigned int n)) \
    X(void, zvMul, (DVNSplitComplex<double>* out, const DVNSplitComplex<double>* a, unsigned int n)) \
    X(void, zvMulAdd, (const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n)) \
    X(void, zvMulAdd, (const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n)) \
    X(void, zvMulAdd, (const float* a, const float* b, const float* c, const float* d, float* out, float* out2, unsigned int n)) \
    X(void, zvMulAdd, (const double* a, const double* b, const double* c, const double* d, double* out, double* out2, unsigned int n)) \
    X(void, zvMulAdd2, (const float* a, const float* b, const float* c, const float* d, const float* e, const float* f, float* out, float* out2, float* out3, float* out4, unsigned int n)) \
    X(void, zvMulAdd2, (const double* a, const double* b, const double* c, const double* d, const double* e, const double* f, double* out, double* out2, double* out3, double* out4, unsigned int n)) \

// Turns an entry into a pure virtual member. X(void, vAbs, (const float* a, float* out, unsigned
// int n)) becomes virtual void vAbs (const float* a, float* out, unsigned int n) const = 0; and
// the semicolon is part of the macro, so entries need no separator. The const is added here and
// does not appear in the list, which is why setCSR and setDAZFTZ are const members as well. A
// return type containing a comma outside parentheses would be split into two macro arguments, so
// it would need an alias first.
#define DVN_SIMD_DECLARE_PURE(ret, name, params) virtual ret name params const = 0;
// Only declares the function, so the kernel class still has to define it; a forgotten definition
// normally shows up at link time, not when the class is compiled. The override keyword makes
// expansion fail in a class that does not derive from DVNSIMD. Expanding the full list also
// declares all overloads of a name together, whereas overriding a single one by hand would hide
// the others in calls on the derived type. Access follows the label in force where the list is
// expanded. Definitions may rename the parameters, since only their types belong to the signature.
#define DVN_SIMD_DECLARE_OVERRIDE(ret, name, params) ret name params const override;

// Overloads select the sample type, which lets a template such as scale in the FFT code call vsMul
// for float and double alike. Where only a pointer tells the overloads apart, as in getIsAligned
// and getNumParallel, a bare nullptr is ambiguous and needs a cast. Argument order has to be
// checked per entry: vFill takes its destination first, and the zvMul form with two split operands
// takes the non-const one first. A const split operand protects only the pair of pointers, not the
// samples they point to, so it does not promise unchanged data.
class DVNSIMD
{
public:
    // The functions are declared in list order, and under the C++ ABI of Apple's platforms that
    // order sets their slots in the virtual table. Inserting, removing or moving an entry shifts
    // the slots after it, so code that calls the interface and code that implements it have to be
    // rebuilt together. Because these functions are pure, only a derived class that overrides all
    // of them can be instantiated. The virtual destructor that follows takes its place after the
    // operations and makes deletion through a DVNSIMD pointer run the destructor of the derived
    // kernel.
    DVN_SIMD_OPERATIONS(DVN_SIMD_DECLARE_PURE)

    virtual ~DVNSIMD() = default;
};

// Declares every operation of the interface as an override in a kernel class.
#define DVN_SIMD_DECLARE_OVERRIDES DVN_SIMD_OPERATIONS(DVN_SIMD_DECLARE_OVERRIDE)
