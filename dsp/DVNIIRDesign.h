#pragma once
// Design of recursive filter cascades.
//
// designIIRCascade writes unnormalised sections, six doubles each in the order
// b0, b1, b2, a0, a1, a2, for
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2),
// and returns how many it wrote. The caller's array must have room for every
// section the design produces (see the type table). Runs on the control path.

enum DVNIIRType : unsigned int
{
    kDVNIIRButterworthLowPass = 0,   // order N, optional resonance gainDb
    kDVNIIRButterworthHighPass = 1,
    kDVNIIRLinkwitzRileyLowPass = 2, // order N (Butterworth of order N/2 twice)
    kDVNIIRLinkwitzRileyHighPass = 3,
    kDVNIIRLowShelf = 4,             // gain, slope q
    kDVNIIRHighShelf = 5,
    kDVNIIRPeaking = 6,              // gain, Q
    kDVNIIRBandPass = 7,             // Q, scaled by the gain
    kDVNIIRAllPass1 = 8,             // first-order all-pass at the frequency
    kDVNIIRGain = 9,
    kDVNIIRLowPass2 = 10,            // second-order, Q
    kDVNIIRHighPass2 = 11,
    kDVNIIRNotch = 12,
    kDVNIIRNone = 13                 // 13 and above design nothing
};

// Number of doubles per design section.
constexpr unsigned int kDVNIIRSectionSize = 6;

unsigned int designIIRCascade(double* sections, unsigned int type, bool invert, double sampleRate,
                              double frequency, double gainDb, double q, double order);
