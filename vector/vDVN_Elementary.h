#pragma once
// vDVN_ free functions: exponentials, logarithms, powers, trigonometry,
// rounding, angles, the normalised sinc and cartesian/polar conversions.
// Intermediate results live in the output array; no temporaries are used.

// ---- Exponentials, logarithms, powers -------------------------------------------

void vDVN_vExp(const float* a, float* out, unsigned int n);
void vDVN_vExp(const double* a, double* out, unsigned int n);
void vDVN_vExp2(const float* a, float* out, unsigned int n); // e^(a*ln2)
void vDVN_vExp2(const double* a, double* out, unsigned int n);
void vDVN_vExpConstBase(float base, const float* a, float* out, unsigned int n); // e^(a*ln base)
void vDVN_vExpConstBase(double base, const double* a, double* out, unsigned int n);
void vDVN_vLog(const float* a, float* out, unsigned int n);
void vDVN_vLog(const double* a, double* out, unsigned int n);
void vDVN_vLog2(const float* a, float* out, unsigned int n); // ln a / ln 2
void vDVN_vLog2(const double* a, double* out, unsigned int n);
void vDVN_vPow(const float* a, const float* b, float* out, unsigned int n); // a^b
void vDVN_vPow(const double* a, const double* b, double* out, unsigned int n);
// a^p; p = 0 gives 1 everywhere, p = 1 copies a (nothing when out is a).
void vDVN_vConstantPow(const float* a, float p, float* out, unsigned int n);
void vDVN_vConstantPow(const double* a, double p, double* out, unsigned int n);
void vDVN_vAmpToDecibels(const float* a, float* out, unsigned int n); // 20 log10 a
void vDVN_vAmpToDecibels(const double* a, double* out, unsigned int n);
void vDVN_vDecibelsToAmp(const float* a, float* out, unsigned int n); // 10^(a/20)
void vDVN_vDecibelsToAmp(const double* a, double* out, unsigned int n);

// ---- Trigonometry, rounding, angles -----------------------------------------------

void vDVN_vSin(const float* a, float* out, unsigned int n);
void vDVN_vSin(const double* a, double* out, unsigned int n);
void vDVN_vCos(const float* a, float* out, unsigned int n);
void vDVN_vCos(const double* a, double* out, unsigned int n);
void vDVN_vSinCos(const float* a, float* sinOut, float* cosOut, unsigned int n);
void vDVN_vSinCos(const double* a, double* sinOut, double* cosOut, unsigned int n);
void vDVN_vAtan(const float* a, float* out, unsigned int n);
void vDVN_vAtan(const double* a, double* out, unsigned int n);
// atan2(a, b): the angle of the point (x = b, y = a).
void vDVN_vAtan2(const float* a, const float* b, float* out, unsigned int n);
void vDVN_vAtan2(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vFloor(const float* a, float* out, unsigned int n);
void vDVN_vFloor(const double* a, double* out, unsigned int n);
void vDVN_vFrac(const float* a, float* out, unsigned int n); // a - trunc(a)
void vDVN_vFrac(const double* a, double* out, unsigned int n);
void vDVN_vRound(const float* a, float* out, unsigned int n);
void vDVN_vRound(const double* a, double* out, unsigned int n);
void vDVN_vRad2Deg(const float* a, float* out, unsigned int n);
void vDVN_vRad2Deg(const double* a, double* out, unsigned int n);
// out = sin(pi x)/(pi x), 1 where x is 0. x is used as work space: it is left
// holding pi*x, and 1 where it was 0.
void vDVN_vSincD(float* x, float* out, unsigned int n);
void vDVN_vSincD(double* x, double* out, unsigned int n);

// ---- Coordinate conversions --------------------------------------------------------

// mag = sqrt(x^2 + y^2), phase = atan2(y, x). mag may be x or y (in place), in
// which case the origin gets phase 0.
void vDVN_vCartToPolar(const float* x, const float* y, float* mag, float* phase, unsigned int n);
void vDVN_vCartToPolar(const double* x, const double* y, double* mag, double* phase, unsigned int n);
void vDVN_vCartToPolarFast(const float* x, const float* y, float* mag, float* phase, unsigned int n);
// x = mag cos(phase), y = mag sin(phase); mag must not be x or y.
void vDVN_vPolarToCart(const float* mag, const float* phase, float* x, float* y, unsigned int n);
void vDVN_vPolarToCart(const double* mag, const double* phase, double* x, double* y, unsigned int n);
void vDVN_vRect(const float* mag, const float* phase, float* x, float* y, unsigned int n);
void vDVN_vRect(const double* mag, const double* phase, double* x, double* y, unsigned int n);
void vDVN_vRectFast(const float* mag, const float* phase, float* x, float* y, unsigned int n);
