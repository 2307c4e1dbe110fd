/*
 * Tests the cascade designer by checking raw coefficients and by evaluating the transfer function
 * they describe. The local design() helper hands a prefilled array to designIIRCascade() and keeps
 * the returned section count beside it. response() then multiplies that many sections together at
 * one frequency, while sectionQ() recovers a Butterworth Q from a denominator. Because the array
 * starts with a known fill value, the tests can also tell which coefficients a call left alone.
 */
#include "dsp/DVNIIRDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;

struct Sections
{
    // Room for eight sections of six coefficients, ordered b0, b1, b2, a0, a1, a2. The 7.0 fill
    // marks entries that the designer has not written.
    std::vector<double> s = std::vector<double>(6 * 8, 7.0);
    unsigned int n = 0;
    const double* operator[](unsigned int i) const { return s.data() + 6 * i; }
};

// The gain g is in decibels, and q doubles as the slope for the shelf types. Types that take no
// order are called with 0.
Sections design(unsigned int type, double f, double g, double q, double order, double fs = 48000.0, bool invert = false)
{
    Sections r;
    r.n = designIIRCascade(r.s.data(), type, invert, fs, f, g, q, order);
    return r;
}

// Magnitude and phase of the cascade at frequency f.
std::complex<double> response(const Sections& c, double f, double fs = 48000.0)
{
    // This is z^-1 on the unit circle, so the polynomials below are in ascending powers of delay.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    std::complex<double> h = 1.0;
    for (unsigned int i = 0; i < c.n; ++i)
    {
        const double* s = c[i];
        // Dividing by the full denominator, s[3] included, matters because a0 is not normalised to
        // 1 in these sections.
        h *= (s[0] + s[1] * z1 + s[2] * z1 * z1) / (s[3] + s[4] * z1 + s[5] * z1 * z1);
    }
    return h;
}

// Q of a Butterworth second-order section from its denominator (a0 = 1 + dK + K^2).
double sectionQ(const double* s, double k)
{
    // Solves a0 = 1 + dK + K^2 for the damping d. The caller's k must come from the same cutoff
    // and sample rate as the design.
    const double d = (s[3] - 1.0 - k * k) / k;
    return 1.0 / d;
}
} // namespace

TEST(DesignIIRCascade, ButterworthOrderCountsAndQ)
{
    const double fs = 48000.0, fc = 1000.0;
    // The bilinear transform's prewarped cutoff, about 0.0655 here.
    const double k = std::tan(kPi * fc / fs);
    auto four = design(kDVNIIRButterworthLowPass, fc, 0.0, 0.7, 4.0);
    ASSERT_EQ(four.n, 2u);
    // The order-4 Q values are 1 / (2 sin(pi / 8)) and 1 / (2 sin(3 pi / 8)), with the sharper
    // section placed first.
    EXPECT_NEAR(sectionQ(four[0], k), 1.3065629648763766, 1e-9);
    EXPECT_NEAR(sectionQ(four[1], k), 0.5411961001461970, 1e-9);
    EXPECT_NEAR(std::abs(response(four, 0.0)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(response(four, fc)), std::sqrt(0.5), 1e-9);

    auto three = design(kDVNIIRButterworthLowPass, fc, 0.0, 0.7, 3.0);
    ASSERT_EQ(three.n, 2u);
    EXPECT_NEAR(sectionQ(three[0], k), 1.0, 1e-9); // d = 1
    EXPECT_EQ(three[1][2], 0.0);                   // first-order section
    EXPECT_EQ(three[1][5], 0.0);
    EXPECT_EQ(three[1][3], 1.0);

    // An order of 1.9 fits in one section, and order 0 gives an empty cascade.
    EXPECT_EQ(design(kDVNIIRButterworthLowPass, fc, 0.0, 0.7, 1.9).n, 1u);
    EXPECT_EQ(design(kDVNIIRButterworthLowPass, fc, 0.0, 0.7, 0.0).n, 0u);
}

// Orders that do not fit 32-bit section arithmetic design nothing and leave
// the caller's array untouched (2^32 + 1 would otherwise wrap to order 1, and
// larger ones to arbitrary section counts).
TEST(DesignIIRCascade, AbsurdOrdersDesignNothing)
{
    // The second order in the list is 2^33 + 2, which would wrap to a plausible order 2. Infinity
    // and NaN must be turned away as well.
    for (unsigned int type : {kDVNIIRButterworthLowPass, kDVNIIRButterworthHighPass, kDVNIIRLinkwitzRileyLowPass})
        for (double order : {4294967297.0, 8589934594.0, 1e12, 1e300, HUGE_VAL, std::nan("")})
        {
            const auto r = design(type, 1000.0, 0.0, 0.7, order);
            EXPECT_EQ(r.n, 0u) << type << " " << order;
            for (double v : r.s)
                ASSERT_EQ(v, 7.0) << type << " " << order;
        }
    // A usable odd order still works: 7 is three second-order sections plus one first-order
    // section.
    EXPECT_EQ(design(kDVNIIRButterworthLowPass, 1000.0, 0.0, 0.7, 7.0).n, 4u);
}

TEST(DesignIIRCascade, ClampedAndUnclampedFrequencies)
{
    const double fs = 48000.0;
    // 30000 Hz lies above Nyquist and is limited to 0.99 * 24000 = 23760 Hz, so the two designs
    // must agree bit for bit.
    auto above = design(kDVNIIRButterworthLowPass, 30000.0, 0.0, 0.7, 2.0);
    auto atLimit = design(kDVNIIRButterworthLowPass, 0.99 * fs / 2.0, 0.0, 0.7, 2.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(above[0][i], atLimit[0][i]);

    // 23900 Hz is above that 23760 Hz limit, yet this type must keep it: a1 is compared with the
    // cosine of the requested frequency.
    auto lp2 = design(kDVNIIRLowPass2, 23900.0, 0.0, 0.7, 0.0);
    const double w0 = 2.0 * kPi * 23900.0 / fs;
    EXPECT_DOUBLE_EQ(lp2[0][4], -2.0 * std::cos(w0));
}

TEST(DesignIIRCascade, HighPassIsMirroredLowPass)
{
    const double fs = 48000.0, fc = 2000.0;
    auto hp = design(kDVNIIRButterworthHighPass, fc, 0.0, 0.7, 4.0);
    // Replacing z by -z maps f to fs / 2 - f, here 2000 Hz to 22000 Hz, and flips the sign of the
    // odd-power coefficients b1 and a1.
    auto lp = design(kDVNIIRButterworthLowPass, fs / 2.0 - fc, 0.0, 0.7, 4.0);
    ASSERT_EQ(hp.n, 2u);
    for (unsigned int s = 0; s < 2; ++s)
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(hp[s][i], (i == 1 || i == 4) ? -lp[s][i] : lp[s][i], 1e-12);
    EXPECT_NEAR(std::abs(response(hp, 0.0)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(response(hp, fs / 2.0)), 1.0, 1e-9);
}

TEST(DesignIIRCascade, LinkwitzRileySectionCounts)
{
    auto two = design(kDVNIIRLinkwitzRileyLowPass, 1000.0, 0.0, 0.7, 2.0);
    ASSERT_EQ(two.n, 1u);
    // Order 2 is a single low-pass with Q 0.5, so the q argument of 0.7 passed above must have no
    // effect.
    auto q05 = design(kDVNIIRLowPass2, 1000.0, 0.0, 0.5, 0.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(two[0][i], q05[0][i]);

    auto four = design(kDVNIIRLinkwitzRileyHighPass, 1000.0, 0.0, 0.7, 4.0);
    ASSERT_EQ(four.n, 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(four[0][i], four[1][i]);

    // Order 6 is an order-3 Butterworth applied twice. Its two sections are written as a pair and
    // then repeated, which is why 0 matches 2 and 1 matches 3.
    auto six = design(kDVNIIRLinkwitzRileyLowPass, 1000.0, 0.0, 0.7, 6.0);
    ASSERT_EQ(six.n, 4u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(six[0][i], six[2][i]);
        EXPECT_EQ(six[1][i], six[3][i]);
    }
    EXPECT_EQ(six[1][2], 0.0); // the order-3 Butterworth's first-order section
    EXPECT_NEAR(std::abs(response(six, 1000.0)), 0.5, 1e-9); // -6 dB at the crossover
}

TEST(DesignIIRCascade, ShelvesPeakingBandPassGainAndNotch)
{
    // At 0 dB the shelf must collapse to an exact pass-through section, with no rounding residue
    // in the coefficients.
    auto flat = design(kDVNIIRLowShelf, 1000.0, 0.0, 1.0, 0.0);
    ASSERT_EQ(flat.n, 1u);
    EXPECT_EQ(std::vector<double>(flat[0], flat[0] + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));

    auto low = design(kDVNIIRLowShelf, 1000.0, 6.0, 1.0, 0.0);
    EXPECT_NEAR(20.0 * std::log10(std::abs(response(low, 0.0))), 6.0, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(std::abs(response(low, 24000.0))), 0.0, 1e-9);
    auto high = design(kDVNIIRHighShelf, 1000.0, -6.0, 1.0, 0.0);
    EXPECT_NEAR(20.0 * std::log10(std::abs(response(high, 24000.0))), -6.0, 1e-9);

    // A slope beyond the real-root bound is limited to it.
    const double a = std::pow(10.0, 1.0 / 40.0);
    // For 1 dB, a is about 1.0593 and the bound about 604. Beyond it the square root in the usual
    // shelf formula would have a negative argument and yield NaN.
    const double bound = (a * a + 1.0) / ((a - 1.0) * (a - 1.0));
    auto steep = design(kDVNIIRLowShelf, 1000.0, 1.0, bound * 10.0, 0.0);
    auto atBound = design(kDVNIIRLowShelf, 1000.0, 1.0, bound, 0.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(steep[0][i], atBound[0][i]);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(steep[0][i]));

    auto peak = design(kDVNIIRPeaking, 3000.0, 9.0, 2.0, 0.0);
    EXPECT_NEAR(20.0 * std::log10(std::abs(response(peak, 3000.0))), 9.0, 1e-9);

    // The gain sets the level at the centre frequency: -20 dB is a factor of 0.1.
    auto bp = design(kDVNIIRBandPass, 3000.0, -20.0, 2.0, 0.0);
    EXPECT_NEAR(std::abs(response(bp, 3000.0)), 0.1, 1e-9);

    auto gain = design(kDVNIIRGain, 0.0, -20.0, 0.0, 0.0);
    EXPECT_NEAR(gain[0][0], 0.1, 1e-12);

    auto notch = design(kDVNIIRNotch, 5000.0, 0.0, 4.0, 0.0);
    EXPECT_NEAR(std::abs(response(notch, 5000.0)), 0.0, 1e-9);
}

TEST(DesignIIRCascade, FirstOrderAllPass)
{
    // This all-pass has the sign that inverts DC and passes Nyquist unchanged. Swapping the sign
    // would keep the magnitudes at 1 but fail the two checks on the real part.
    auto ap = design(kDVNIIRAllPass1, 1000.0, 0.0, 0.0, 0.0);
    ASSERT_EQ(ap.n, 1u);
    EXPECT_NEAR(response(ap, 0.0).real(), -1.0, 1e-12);
    EXPECT_NEAR(response(ap, 24000.0).real(), 1.0, 1e-12);
    for (double f : {100.0, 1000.0, 9000.0})
        EXPECT_NEAR(std::abs(response(ap, f)), 1.0, 1e-12);
}

TEST(DesignIIRCascade, InvertTouchesSectionZeroEvenWithoutADesign)
{
    // Inversion negates the numerator of section 0 even when the count is 0. The caller's array
    // therefore needs room for one section, and its old contents change.
    auto none = design(kDVNIIRNone, 1000.0, 0.0, 0.7, 2.0, 48000.0, true);
    EXPECT_EQ(none.n, 0u);
    EXPECT_EQ(none[0][0], -7.0);
    EXPECT_EQ(none[0][2], -7.0);
    EXPECT_EQ(none[0][3], 7.0);

    auto inv = design(kDVNIIRPeaking, 3000.0, 9.0, 2.0, 0.0, 48000.0, true);
    auto plain = design(kDVNIIRPeaking, 3000.0, 9.0, 2.0, 0.0);
    // Inverted and plain responses must cancel, which compares phase as well as magnitude.
    EXPECT_NEAR(std::abs(response(inv, 500.0) + response(plain, 500.0)), 0.0, 1e-12);
}
