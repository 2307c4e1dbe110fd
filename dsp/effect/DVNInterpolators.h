#pragma once
// Polynomial interpolation kernels of the modulated delay line.
//
// Each kernel reads L consecutive samples (oldest first) and returns the
// signal value at fraction x (0 <= x < 1) from the window's anchor sample
// toward the next newer one: anchor 3 of 8 for interpolate8Point, anchor 2 of
// 6 for the two 6-point kernels. Pure functions without state, branches or
// tables; safe on any thread.
//
// Each kernel is written once as a template over its number type: double, or
// a type holding several lanes of doubles whose operators round every lane
// exactly like the scalar operation (the delay line reads two output samples
// at once that way). The expressions are evaluated in the same order for every
// number type, so every lane gives the scalar kernel's bits.

// A kernel: (window, fraction) -> value.
using DVNInterpolationKernel = double (*)(const double* window, double x);

// 7th-order Lagrange interpolation through 8 points placed at -3 ... 4.
// Returns y[3] exactly at x = 0 and reproduces polynomials up to degree 7.
template <typename V>
inline V interpolate8PointT(const V* y, V x)
{
    const V a1 = -4.0 * y[0] + 42.0 * y[1] - 252.0 * y[2] - 105.0 * y[3] + 420.0 * y[4] - 126.0 * y[5] +
                 28.0 * y[6] - 3.0 * y[7];
    const V a2 = 2.0 * y[0] - 27.0 * y[1] + 270.0 * y[2] - 490.0 * y[3] + 270.0 * y[4] - 27.0 * y[5] + 2.0 * y[6];
    const V a3 = 8.0 * y[0] - 71.0 * y[1] + 48.0 * y[2] + 245.0 * y[3] - 440.0 * y[4] + 267.0 * y[5] -
                 64.0 * y[6] + 7.0 * y[7];
    const V a4 = -y[0] + 12.0 * y[1] - 39.0 * y[2] + 56.0 * y[3] - 39.0 * y[4] + 12.0 * y[5] - y[6];
    const V a5 = -y[0] - 2.0 * y[1] + 27.0 * y[2] - 70.0 * y[3] + 85.0 * y[4] - 54.0 * y[5] + 17.0 * y[6] -
                 2.0 * y[7];
    const V a6 = y[0] - 6.0 * y[1] + 15.0 * y[2] - 20.0 * y[3] + 15.0 * y[4] - 6.0 * y[5] + y[6];
    const V a7 = -y[0] + 7.0 * y[1] - 21.0 * y[2] + 35.0 * y[3] - 35.0 * y[4] + 21.0 * y[5] - 7.0 * y[6] + y[7];
    return y[3] +
           x * (12.0 * a1 + x * (14.0 * a2 + x * (7.0 * a3 + x * (35.0 * a4 + x * (7.0 * a5 + x * (7.0 * a6 + x * a7)))))) /
               5040.0;
}

// The optimal 6-point, 5th-order interpolator for signals oversampled by 2
// (z-form, z = x - 0.5). It smooths: it does not pass through the samples.
template <typename V>
inline V interpolate6PointOptimal2xT(const V* y, V x)
{
    const V z = x - 0.5;
    const V even1 = y[3] + y[2], odd1 = y[3] - y[2];
    const V even2 = y[4] + y[1], odd2 = y[4] - y[1];
    const V even3 = y[5] + y[0], odd3 = y[5] - y[0];
    const V c0 = 0.40513396007145713 * even1 + 0.09251794438424393 * even2 + 0.0023480660357067 * even3;
    const V c1 = 0.2834280633890669 * odd1 + 0.217032770240549 * odd2 + 0.01309294748731515 * odd3;
    const V c2 = -0.19133768254035194 * even1 + 0.16187844487943592 * even2 + 0.02946017143111912 * even3;
    const V c3 = -0.16471626190554542 * odd1 - 0.00154547203542499 * odd2 + 0.03399271444851909 * odd3;
    const V c4 = 0.03845798729588149 * even1 - 0.05712936104242644 * even2 + 0.0186675092992107 * even3;
    const V c5 = 0.04317950185225609 * odd1 - 0.01802814255926417 * odd2 + 0.00152170021558204 * odd3;
    return ((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0;
}

// 6-point, 5th-order, second-order osculating interpolation: y[2] at x = 0,
// y[3] at x = 1, first and second derivatives from five-point differences.
template <typename V>
inline V interpolate6Point5thOrderT(const V* y, V x)
{
    const V b1 = 16.0 * (y[3] - y[1]) + 2.0 * (y[0] - y[4]);
    const V b2 = 16.0 * (y[3] + y[1]) - y[0] - 30.0 * y[2] - y[4];
    const V b3 = -9.0 * y[0] + 39.0 * y[1] - 70.0 * y[2] + 66.0 * y[3] - 33.0 * y[4] + 7.0 * y[5];
    const V b4 = 13.0 * y[0] - 64.0 * y[1] + 126.0 * y[2] - 124.0 * y[3] + 61.0 * y[4] - 12.0 * y[5];
    const V b5 = 5.0 * (y[5] - y[0]) + 50.0 * (y[3] - y[2]) + 25.0 * (y[1] - y[4]);
    return y[2] + x * (b1 + x * (b2 + x * (b3 + x * (b4 + x * b5)))) / 24.0;
}

inline double interpolate8Point(const double* y, double x)
{
    return interpolate8PointT<double>(y, x);
}

inline double interpolate6PointOptimal2x(const double* y, double x)
{
    return interpolate6PointOptimal2xT<double>(y, x);
}

inline double interpolate6Point5thOrder(const double* y, double x)
{
    return interpolate6Point5thOrderT<double>(y, x);
}
