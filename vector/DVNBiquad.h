#pragma once
// Biquad cascades: chains of second-order sections in transposed direct form II.
//
// A section computes y = b0*x + b1*x[-1] + b2*x[-2] - a1*y[-1] - a2*y[-2], i.e.
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
//
// Flat layouts shared with the kernel operation vBiquadProcess:
//   coefficients: 6 per section, b0, b1, b2, a0 (= 1, never read), a1, a2
//   states:       2 per section, s1, s2
//   setCoefficients input: 5 doubles per section, b0, b1, b2, a1, a2
//
// A cascade owns storage for a fixed maximum number of sections and runs the
// first getNumSections() of them. Processing, coefficient changes, clear and
// the state copies never allocate; construction and assignment do.
// A cascade belongs to one thread at a time.

#include "vector/DVNArray.h"

#include <memory>

// Filters numSamples values of data in place through numSections sections
// (coefficients: 6 per section, delays: 2 per section, both updated in cascade
// order). With numSections 0 the data are left untouched.
void vDVN_vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections);
void vDVN_vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections);

namespace vDVN_biquad
{

template <typename T>
class Biquad
{
public:
    // Capacity 0, no sections; can only be assigned to.
    Biquad();
    // Room for maxSections sections, each set to pass its input unchanged
    // (b0 = a0 = 1, the rest 0), all states 0, no sections in use.
    explicit Biquad(unsigned int maxSections);
    // Same capacity, section count and coefficients; states of the sections in use.
    Biquad(const Biquad& other);
    Biquad& operator=(const Biquad& other);
    virtual ~Biquad();

    // Sets every state of the capacity to 0.
    virtual void clear();
    // clear(), then takes over other's states of its sections in use (cut to
    // this cascade's capacity). A cascade copying its own states clears them.
    virtual void copyDelays(const Biquad<T>& other);
    // Writes the 2 * getNumSections() states in use to destination; with no
    // sections in use, writes getMaxDelayLength() zeros instead.
    virtual void getDelays(T* destination) const;
    // Filters numSamples values in place (nothing when no section is in use).
    virtual void process(T* data, unsigned int numSamples);
    // Sets the section count (limited to the capacity) and 5 coefficients per
    // section. A change of count clears the states of every section at and above
    // the new count; the states below it are kept, so new coefficients take
    // effect from the next sample without a reset.
    virtual void setCoefficients(unsigned int numSections, const double* coefficients);
    // Filters one value in place through the sections in use.
    virtual void processSample(T* sample);

    unsigned int getMaxDelayLength() const { return 2u * mMaxSections; }
    unsigned int getDelayLength() const { return 2u * mNumSections; }

    unsigned int getMaxSections() const { return mMaxSections; }
    unsigned int getNumSections() const { return mNumSections; }
    // The 6-value coefficient layout and the state array (capacity-sized).
    const T* getCoefficientData() const { return mCoefficients.data(); }
    const T* getDelayData() const { return mDelays.data(); }

protected:
    // Copies other's states in use into the own state storage, never more than
    // the own capacity holds. Leaves the remaining states as they are.
    void takeDelaysFrom(const Biquad<T>& other);

    unsigned int mMaxSections = 0;
    unsigned int mNumSections = 0;
    DVNArray<T> mCoefficients;
    DVNArray<T> mDelays;
};

// Same behaviour; processes single samples in its own loop.
template <typename T>
class Scalar : public Biquad<T>
{
public:
    Scalar() = default;
    explicit Scalar(unsigned int maxSections) : Biquad<T>(maxSections) {}
    Scalar(const Scalar&) = default;
    Scalar& operator=(const Scalar&) = default;
    ~Scalar() override;

    void processSample(T* sample) override;
};

// Same behaviour; blocks run through the active kernel's biquad operation.
template <typename T>
class Vectorized : public Biquad<T>
{
public:
    Vectorized();
    explicit Vectorized(unsigned int maxSections);
    Vectorized(const Vectorized& other);
    // Base assignment; the implementation object stays.
    Vectorized& operator=(const Vectorized& other);
    ~Vectorized() override;

    void clear() override;
    void copyDelays(const Biquad<T>& other) override;
    void getDelays(T* destination) const override;
    void process(T* data, unsigned int numSamples) override;
    void setCoefficients(unsigned int numSections, const double* coefficients) override;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

extern template class Biquad<float>;
extern template class Biquad<double>;
extern template class Scalar<float>;
extern template class Scalar<double>;
extern template class Vectorized<float>;
extern template class Vectorized<double>;

} // namespace vDVN_biquad
