#pragma once
// FIR design tools.
//
// kaiserWindow: the symmetric Kaiser window, or its falling half (peak first).
// DVNFIRDesigner: turns a magnitude response on N/2 FFT bins (dB or linear)
// into an N-tap kernel, linear-phase (centred on N/2) or minimum-phase (real
// cepstrum). The caller writes the N/2 magnitudes into getMagnitudeInput()
// before each design. Construction allocates; design does not.

#include "vector/DVNArray.h"
#include "vector/DVNFFT.h"

#include <memory>

// Writes count (>= 2) window values. half selects the falling half: values[0]
// is the peak 1 and the values fall to 1/I0(beta) at the last index.
void kaiserWindow(double* values, unsigned int count, bool half, double beta);

// The modified Bessel function I0 (33-term power series in extended precision).
double kaiserBesselI0(double x);

class DVNFIRDesigner
{
public:
    // sampleRate may be null; length is raised to the next power of two (>= 2).
    DVNFIRDesigner(const double* sampleRate, unsigned int length, bool linearPhase);
    ~DVNFIRDesigner();
    DVNFIRDesigner(const DVNFIRDesigner&) = delete;
    DVNFIRDesigner& operator=(const DVNFIRDesigner&) = delete;

    // The N/2 magnitude bins (k fs / N for k = 0 ... N/2 - 1) to fill before design.
    double* getMagnitudeInput() { return mReal.data(); }
    // Writes the N-sample kernel; the magnitude input is overwritten.
    void design(double* destination, bool inDecibels);

    unsigned int getLength() const { return mFFTSize; }
    unsigned int getNumBins() const { return mHalfSize; }
    bool isLinearPhase() const { return mLinearPhase; }

private:
    void mirrorSpectrum();
    // (mReal, mImag) <- inverse DFT / N, through the work arrays.
    void inverseComplexScaled();

    bool mLinearPhase;
    unsigned int mFFTSize;
    unsigned int mHalfSize;
    double mSampleRate;
    DVNArray<double> mBinValues;
    DVNArray<double> mReal;
    DVNArray<double> mImag;
    DVNArray<double> mSpecReal;
    DVNArray<double> mSpecImag;
    DVNArray<double> mWorkReal;
    DVNArray<double> mWorkImag;
    std::unique_ptr<vDVN_FFT::Fwd_CtoC<double>> mForward;
    std::unique_ptr<vDVN_FFT::Inv_CtoC<double>> mInverse;
    std::unique_ptr<vDVN_FFT::Inv_CtoR<double>> mInverseReal;
};
