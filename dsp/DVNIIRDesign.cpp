/*
 * Turns a filter type and its parameters into biquad coefficients by closed formulas, without
 * keeping any state. designIIRCascade picks a helper or an inline formula, collects the number of
 * sections written, and applies polarity last. The Butterworth designer builds one section per
 * pole pair plus a first-order one for odd orders, and the Linkwitz-Riley types reuse its result
 * twice. Coefficients stay unnormalised, so whoever runs them must divide by a0.
 */
#include "dsp/DVNIIRDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDbToGainExp = 0.11512925464970228; // ln(10) / 20

void setSection(double* s, double b0, double b1, double b2, double a0, double a1, double a2)
{
    s[0] = b0;
    s[1] = b1;
    s[2] = b2;
    s[3] = a0;
    s[4] = a1;
    s[5] = a2;
}

// Keeps the frequency below half the sample rate, where the tangent has its pole and sin(w0)
// reaches 0. At fs = 48000 the limit is 23760.
double clampedFrequency(double f, double fs)
{
    return std::min(f, 0.99 * fs / 2.0);
}

unsigned int designButterworth(double* sections, bool highPass, double fs, double f, double gainDb, double order)
{
    const double fc = clampedFrequency(f, fs);
    const double orderTrunc = std::trunc(order);
    // Orders beyond 32-bit section arithmetic (and NaN) design nothing; they
    // are refused before they become integers.
    if (!(orderTrunc >= 1.0 && orderTrunc <= 2147483647.0))
        return 0;
    // The order is truncated, so 2.9 designs order 2. The limit of 2^31 - 1 also keeps 2 * i + n -
    // 1 below within 32 bits, as 2 * i never exceeds n.
    const unsigned int n = static_cast<unsigned int>(orderTrunc);

    // A high-pass is the low-pass at the mirrored frequency with z -> -z.
    const double k = highPass ? std::tan(kPi * (fs / 2.0 - fc) / fs) : std::tan(kPi * fc / fs);
    const double k2 = k * k;
    // Replacing z by -z flips the sign of the z^-1 coefficients only, so b1 and a1 carry the sign.
    const double sign = highPass ? -1.0 : 1.0;

    double rho = 1.0;
    if (gainDb != 0.0)
    {
        const unsigned int evenPart = n & ~1u;
        // Raises the response at the corner by about gainDb, shared evenly among the pole pairs.
        // For order 4 and 12 dB: 2^4 = 16, its fourth root is 2, so each pair gains a factor 2 and
        // the product is 4, or 12.04 dB. Order 1 has no pairs and does not use rho.
        rho = std::pow(std::pow(2.0, gainDb / 3.0), 1.0 / static_cast<double>(evenPart));
    }

    const unsigned int pairs = n / 2;
    for (unsigned int i = 1; i <= pairs; ++i)
    {
        // The angle lies between pi/2 and pi, so c is negative and the damping d positive. Order 2
        // gives d = 1.414; order 4 gives 0.765 for the first section and 1.848 for the second, so
        // the most resonant section comes first.
        const double c = std::cos(static_cast<double>(2 * i + n - 1) * kPi / (2.0 * n));
        const double d = -2.0 * c / rho;
        setSection(sections + (i - 1) * kDVNIIRSectionSize, k2, sign * 2.0 * k2, k2, 1.0 + d * k + k2,
                   sign * (2.0 * k2 - 2.0), 1.0 - d * k + k2);
    }
    unsigned int count = pairs;
    if (n & 1u)
    {
        // p is the pole of the low-pass and h scales its gain at 0 Hz to 2h / (1 - p) = 1. With
        // the signs flipped the same holds for the high-pass at fs / 2.
        const double p = (1.0 - k) / (1.0 + k);
        const double h = (1.0 - p) / 2.0;
        setSection(sections + pairs * kDVNIIRSectionSize, h, sign * h, 0.0, 1.0, sign * -p, 0.0);
        ++count;
    }
    return count;
}

unsigned int designQBased(double* s, unsigned int type, double fs, double f, double q)
{
    const double w0 = kTwoPi * f / fs;
    const double cs = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cs;
    const double a2 = 1.0 - alpha;
    switch (type)
    {
    case kDVNIIRLowPass2:
        setSection(s, (1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0, a0, a1, a2);
        break;
    case kDVNIIRHighPass2:
        setSection(s, (1.0 + cs) / 2.0, -(1.0 + cs), (1.0 + cs) / 2.0, a0, a1, a2);
        break;
    default: // notch
        // The numerator is zero at w0, while the gain is 1 at 0 Hz and at fs / 2.
        setSection(s, 1.0, -2.0 * cs, 1.0, a0, a1, a2);
        break;
    }
    return 1;
}

unsigned int designShelf(double* s, bool high, double fs, double f, double gainDb, double q)
{
    // A flat shelf is written as an exact pass-through; at a = 1 the slope limit below would have
    // a zero denominator.
    if (gainDb == 0.0)
    {
        setSection(s, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
        return 1;
    }
    const double fc = clampedFrequency(f, fs);
    const double w0 = kTwoPi * fc / fs;
    // a is the square root of the shelf's linear gain; 12 dB gives a = 1.995 and a slope limit of
    // about 5.03.
    const double a = std::pow(10.0, gainDb / 40.0);
    // The largest slope that keeps the square root real.
    const double slope = std::min(q, (a * a + 1.0) / ((a - 1.0) * (a - 1.0)));
    const double alpha = std::sin(w0) / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double beta = 2.0 * std::sqrt(a) * alpha;
    const double cs = std::cos(w0);
    if (!high)
        setSection(s, a * ((a + 1.0) - (a - 1.0) * cs + beta), 2.0 * a * ((a - 1.0) - (a + 1.0) * cs),
                   a * ((a + 1.0) - (a - 1.0) * cs - beta), (a + 1.0) + (a - 1.0) * cs + beta,
                   -2.0 * ((a - 1.0) + (a + 1.0) * cs), (a + 1.0) + (a - 1.0) * cs - beta);
    else
        setSection(s, a * ((a + 1.0) + (a - 1.0) * cs + beta), -2.0 * a * ((a - 1.0) + (a + 1.0) * cs),
                   a * ((a + 1.0) + (a - 1.0) * cs - beta), (a + 1.0) - (a - 1.0) * cs + beta,
                   2.0 * ((a - 1.0) - (a + 1.0) * cs), (a + 1.0) - (a - 1.0) * cs - beta);
    return 1;
}
} // namespace

unsigned int designIIRCascade(double* sections, unsigned int type, bool invert, double fs, double f,
                              double gainDb, double q, double order)
{
    unsigned int count = 0;
    switch (type)
    {
    case kDVNIIRButterworthLowPass:
    case kDVNIIRButterworthHighPass:
        count = designButterworth(sections, type == kDVNIIRButterworthHighPass, fs, f, gainDb, order);
        break;
    case kDVNIIRLinkwitzRileyLowPass:
    case kDVNIIRLinkwitzRileyHighPass:
    {
        const bool high = type == kDVNIIRLinkwitzRileyHighPass;
        // Two first-order Butterworth filters in series equal one second-order section with Q =
        // 0.5, so one section is enough. gainDb has no effect here.
        if (order == 2.0)
        {
            count = designQBased(sections, high ? kDVNIIRHighPass2 : kDVNIIRLowPass2, fs, f, 0.5);
            break;
        }
        const unsigned int m = designButterworth(sections, high, fs, f, gainDb, order / 2.0);
        // Appends a second copy right behind the first, so the array needs room for 2 * m
        // sections. Order 4 gives one section twice; order 3 is halved to 1.5, truncated to 1, and
        // gives two first-order sections.
        std::copy(sections, sections + m * kDVNIIRSectionSize, sections + m * kDVNIIRSectionSize);
        count = 2 * m;
        break;
    }
    case kDVNIIRLowShelf:
    case kDVNIIRHighShelf:
        count = designShelf(sections, type == kDVNIIRHighShelf, fs, f, gainDb, q);
        break;
    case kDVNIIRPeaking:
    {
        const double w0 = kTwoPi * clampedFrequency(f, fs) / fs;
        const double a = std::pow(10.0, gainDb / 40.0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double cs = std::cos(w0);
        // At w0 the gain is a * a, the full gainDb. Negating gainDb swaps numerator and
        // denominator, so a cut exactly undoes an equal boost.
        setSection(sections, 1.0 + alpha * a, -2.0 * cs, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cs, 1.0 - alpha / a);
        count = 1;
        break;
    }
    case kDVNIIRBandPass:
    {
        const double w0 = kTwoPi * f / fs;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double g = std::exp(gainDb * kDbToGainExp);
        // The gain at w0 is g, as alpha cancels there.
        setSection(sections, g * alpha, 0.0, -g * alpha, 1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha);
        count = 1;
        break;
    }
    case kDVNIIRAllPass1:
    {
        // Bilinear transform without pre-warping.
        const double k = fs / (kTwoPi * f);
        // The numerator is the negated, reversed denominator, which fixes the magnitude at 1. The
        // sign goes from -1 at 0 Hz to +1 at fs / 2.
        setSection(sections, 2.0 * k - 1.0, -(2.0 * k + 1.0), 0.0, 2.0 * k + 1.0, 1.0 - 2.0 * k, 0.0);
        count = 1;
        break;
    }
    case kDVNIIRGain:
        setSection(sections, std::exp(gainDb * kDbToGainExp), 0.0, 0.0, 1.0, 0.0, 0.0);
        count = 1;
        break;
    case kDVNIIRLowPass2:
    case kDVNIIRHighPass2:
    case kDVNIIRNotch:
        count = designQBased(sections, type, fs, f, q);
        break;
    default:
        count = 0;
        break;
    }

    // Polarity applies to section 0 of the array, written or not.
    if (invert)
    {
        // Negating one section's numerator flips the whole cascade. It must follow the
        // Linkwitz-Riley copy, or both halves would flip and cancel. The array needs these three
        // elements even when the count is 0.
        sections[0] = -sections[0];
        sections[1] = -sections[1];
        sections[2] = -sections[2];
    }
    return count;
}
