// The members of DVNAVX512F that are the 256-bit operations of DVNAVX2FMA:
// the same lane counts, steps and 32-byte alignment test, so the same values
// element for element. Calling DVNAVX2FMA's code is safe here: every processor
// that runs this class has AVX2 and FMA3.
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/avx512f/DVNAVX512F.h"

// The object is created in DVNAVX2FMA's own sources, so that nothing of it
// (constructor, destructor) is compiled here with the wider flags.

void DVNAVX512F::vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections) const { DVNAVX2FMA::shared().DVNAVX2FMA::vBiquadProcess(data, numSamples, coefficients, delays, numSections); }
// DVNAVX512F does not derive from DVNAVX2FMA, so the member call needs an object, which shared()
// supplies. The second DVNAVX2FMA:: binds the call directly to that class's member, without
// virtual dispatch. This forwarder keeps nothing between calls, so filter state has to live in the
// caller's delays array.
void DVNAVX512F::vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections) const { DVNAVX2FMA::shared().DVNAVX2FMA::vBiquadProcess(data, numSamples, coefficients, delays, numSections); }
// The lane count matters most for reductions, because it decides which elements are added together
// first and float addition is not associative. For example, (16777216 + 1) + 1 stays 16777216 in
// float, while 16777216 + (1 + 1) gives 16777218. Sixteen lanes could therefore change the last
// bits of mean and sumSq.
void DVNAVX512F::mean(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::mean(a, out, n); }
void DVNAVX512F::mean(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::mean(a, out, n); }
void DVNAVX512F::sumSq(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::sumSq(a, out, n); }
void DVNAVX512F::sumSq(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::sumSq(a, out, n); }
// Only the double overload is forwarded; the float svDiv runs on F16 lanes in
// avx512_arithmetic.cpp. An overload may be defined in one place only, so widening this one means
// deleting this line, or the build ends in a duplicate definition.
void DVNAVX512F::svDiv(double s, const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::svDiv(s, a, out, n); }
// The alignment test behind these calls is looser than getIsAligned of this class. An address
// ending in 0x20 is a multiple of 32 but not of 64: getIsAligned returns false for it, yet it
// passes the 32-byte test used here.
void DVNAVX512F::vAbs(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vAbs(a, out, n); }
void DVNAVX512F::vAbs(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vAbs(a, out, n); }
// Four overloads share this name, and the type of a alone separates the plain-array form from the
// DVNComplex form of the same precision. The arguments are forwarded without casts, so each call
// reaches the overload with the same signature.
void DVNAVX512F::vComplexToReal(const float* a, float* out, float* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vComplexToReal(a, out, out2, n); }
void DVNAVX512F::vComplexToReal(const double* a, double* out, double* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vComplexToReal(a, out, out2, n); }
void DVNAVX512F::vComplexToReal(const DVNComplex<float>* a, float* out, float* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vComplexToReal(a, out, out2, n); }
void DVNAVX512F::vComplexToReal(const DVNComplex<double>* a, double* out, double* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vComplexToReal(a, out, out2, n); }
// p1, p3 and p5 are signed, while p6 and n are both unsigned and adjacent. Exchanging the last two
// would compile without an error, so their order has to match the declaration exactly.
void DVNAVX512F::vConv(const float* a, int p1, const float* b, int p3, float* out, int p5, unsigned int p6, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vConv(a, p1, b, p3, out, p5, p6, n); }
void DVNAVX512F::vConv(const double* a, int p1, const double* b, int p3, double* out, int p5, unsigned int p6, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vConv(a, p1, b, p3, out, p5, p6, n); }
void DVNAVX512F::vCopySign(const float* a, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vCopySign(a, b, out, n); }
void DVNAVX512F::vCopySign(const double* a, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vCopySign(a, b, out, n); }
void DVNAVX512F::vCrossfade(const float* a, const float* b, const float* c, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vCrossfade(a, b, c, out, n); }
void DVNAVX512F::vCrossfade(const double* a, const double* b, const double* c, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vCrossfade(a, b, c, out, n); }
// Element-by-element division stays on 256-bit registers in both precisions, although vsDiv, which
// divides by one scalar, uses F16 and D8 lanes.
void DVNAVX512F::vDiv(const float* a, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vDiv(a, b, out, n); }
void DVNAVX512F::vDiv(const double* a, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vDiv(a, b, out, n); }
// s and s2 are passed on in the order received; they are neither compared nor exchanged here, so a
// caller's order reaches the kernel unchanged.
void DVNAVX512F::vClip(const float* a, float s, float s2, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vClip(a, s, s2, out, n); }
void DVNAVX512F::vClip(const double* a, double s, double s2, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vClip(a, s, s2, out, n); }
// Clearing does not go through the wide vFill with a zero value; it has its own 256-bit kernel.
void DVNAVX512F::vClr(float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vClr(out, n); }
void DVNAVX512F::vClr(double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vClr(out, n); }
// A 256-bit register holds 8 floats or 4 doubles, half of what getNumParallel reports for this
// class. With a step of one register, n = 24 floats would be three full steps here, but one full
// step and 8 leftovers at 16 lanes.
void DVNAVX512F::vFloor(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vFloor(a, out, n); }
void DVNAVX512F::vFloor(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vFloor(a, out, n); }
void DVNAVX512F::vFrac(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vFrac(a, out, n); }
void DVNAVX512F::vFrac(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vFrac(a, out, n); }
void DVNAVX512F::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vInterpQuad(a, b, out, n); }
void DVNAVX512F::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vInterpQuad(a, b, out, n); }
// vMax and vMaxMag take identical parameter lists, so a call forwarded to the wrong one would
// still compile.
void DVNAVX512F::vMax(const float* a, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMax(a, b, out, n); }
void DVNAVX512F::vMax(const double* a, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMax(a, b, out, n); }
void DVNAVX512F::vMaxMag(const float* a, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMaxMag(a, b, out, n); }
void DVNAVX512F::vMaxMag(const double* a, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMaxMag(a, b, out, n); }
// These two overloads mix an int array with a floating-point factor array and write ints. The
// all-float and all-double forms of vMul are the wide ones.
void DVNAVX512F::vMul(const int* a, const float* b, int* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMul(a, b, out, n); }
void DVNAVX512F::vMul(const int* a, const double* b, int* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMul(a, b, out, n); }
// A fused multiply-add rounds once, separate steps round twice. In float, with x = 1 + 2^-12, x*x
// - (1 + 2^-11) is 2^-24 when fused and 0 when the product is rounded first. If a kernel fuses in
// its full steps but not in its remainder, the step size decides which result an element gets, so
// it has to stay that of DVNAVX2FMA.
void DVNAVX512F::vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulAdd(a, b, c, out, n); }
void DVNAVX512F::vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulAdd(a, b, c, out, n); }
void DVNAVX512F::vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMul(a, b, c, out, n); }
void DVNAVX512F::vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMul(a, b, c, out, n); }
// vMulMulAdd and vMulMulSub have the same signature and four inputs of one type, so the compiler
// catches neither a wrong name nor a changed argument order.
void DVNAVX512F::vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMulAdd(a, b, c, d, out, n); }
void DVNAVX512F::vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMulAdd(a, b, c, d, out, n); }
void DVNAVX512F::vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMulSub(a, b, c, d, out, n); }
void DVNAVX512F::vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulMulSub(a, b, c, d, out, n); }
void DVNAVX512F::vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulSub(a, b, c, out, n); }
void DVNAVX512F::vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vMulSub(a, b, c, out, n); }
void DVNAVX512F::vNeg(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vNeg(a, out, n); }
void DVNAVX512F::vNeg(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vNeg(a, out, n); }
// The float vRec is a wide division of 1.0f by the array; the double one is forwarded, as is the
// double svDiv.
void DVNAVX512F::vRec(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vRec(a, out, n); }
void DVNAVX512F::vSignSplit(const float* a, float* out, float* out2, unsigned int p3, bool mode) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSignSplit(a, out, out2, p3, mode); }
void DVNAVX512F::vSignSplit(const double* a, double* out, double* out2, unsigned int p3, bool mode) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSignSplit(a, out, out2, p3, mode); }
// Both overloads write int, so the type of a selects between them. p2 and mode convert silently
// into each other: if they were exchanged, a p2 of 12 would arrive as mode = true and mode as a p2
// of 0 or 1.
void DVNAVX512F::vSortIndex(const float* a, int* out, unsigned int p2, bool mode) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSortIndex(a, out, p2, mode); }
void DVNAVX512F::vSortIndex(const double* a, int* out, unsigned int p2, bool mode) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSortIndex(a, out, p2, mode); }
// The float vsAdd takes two F16 registers per step in avx512_arithmetic.cpp; the double and int
// forms remain here.
void DVNAVX512F::vsAdd(const double* a, double s, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsAdd(a, s, out, n); }
void DVNAVX512F::vsAdd(const int* a, int p1, int* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsAdd(a, p1, out, n); }
// Only the int form of vsMul is forwarded, with an int scalar p1; float and double are wide.
void DVNAVX512F::vsMul(const int* a, int p1, int* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMul(a, p1, out, n); }
void DVNAVX512F::vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulAdd(a, s, b, out, n); }
void DVNAVX512F::vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulAdd(a, s, b, out, n); }
// Here the two scalars are adjacent and of one type, so their order needs care. In vsMulAdd and
// vsMulsMulAdd an array follows the first scalar, and exchanging those neighbours would not
// compile.
void DVNAVX512F::vsMulsAdd(const float* a, float s, float s2, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulsAdd(a, s, s2, out, n); }
void DVNAVX512F::vsMulsAdd(const double* a, double s, double s2, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulsAdd(a, s, s2, out, n); }
void DVNAVX512F::vsMulsMulAdd(const float* a, float s, const float* b, float s2, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulsMulAdd(a, s, b, s2, out, n); }
void DVNAVX512F::vsMulsMulAdd(const double* a, double s, const double* b, double s2, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vsMulsMulAdd(a, s, b, s2, out, n); }
// vSubMul stays at 256 bits in both precisions, while its counterpart vAddMul is wide.
void DVNAVX512F::vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSubMul(a, b, c, out, n); }
void DVNAVX512F::vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSubMul(a, b, c, out, n); }
// The scalar comes after both arrays here, whereas vsMulAdd has it between them.
void DVNAVX512F::vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSubsMul(a, b, s, out, n); }
void DVNAVX512F::vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSubsMul(a, b, s, out, n); }
// Neither pointer is const, since both arrays are outputs as well as inputs.
void DVNAVX512F::vSwap(float* out, float* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSwap(out, out2, n); }
void DVNAVX512F::vSwap(double* out, double* out2, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSwap(out, out2, n); }
void DVNAVX512F::vThreshold(const float* a, float s, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vThreshold(a, s, out, n); }
void DVNAVX512F::vThreshold(const double* a, double s, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vThreshold(a, s, out, n); }
void DVNAVX512F::vThreshSignedConst(const float* a, float s, float s2, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vThreshSignedConst(a, s, s2, out, n); }
void DVNAVX512F::vThreshSignedConst(const double* a, double s, double s2, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vThreshSignedConst(a, s, s2, out, n); }
// vThreshold has this same parameter list, and vThreshSignedConst differs by one extra scalar, so
// the name is what keeps these similar kernels apart.
void DVNAVX512F::vSignedThreshold(const float* a, float s, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSignedThreshold(a, s, out, n); }
void DVNAVX512F::vSignedThreshold(const double* a, double s, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vSignedThreshold(a, s, out, n); }
// The parameters match those of vClip, s and s2 included; vTriNorm below takes no scalars.
void DVNAVX512F::vTri(const float* a, float s, float s2, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vTri(a, s, s2, out, n); }
void DVNAVX512F::vTri(const double* a, double s, double s2, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vTri(a, s, s2, out, n); }
void DVNAVX512F::vTriNorm(const float* a, float* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vTriNorm(a, out, n); }
void DVNAVX512F::vTriNorm(const double* a, double* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::vTriNorm(a, out, n); }
// The interleaved products take three pointers and a count. The split form with two pointers,
// which overwrites its first operand, is in avx512_complex.cpp.
void DVNAVX512F::zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMul(a, b, out, n); }
void DVNAVX512F::zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMul(a, b, out, n); }
// All three structs are const, but that protects only the realp and imagp pointers, not the arrays
// behind them, so results can still be written through such a struct.
void DVNAVX512F::zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMul(a, b, c, n); }
void DVNAVX512F::zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMul(a, b, c, n); }
// Just the DVNComplex forms of zvMulAdd are forwarded; the forms with separate part arrays step by
// 16 elements on 512-bit registers.
void DVNAVX512F::zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMulAdd(a, b, out, n); }
void DVNAVX512F::zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n) const { DVNAVX2FMA::shared().DVNAVX2FMA::zvMulAdd(a, b, out, n); }
