#pragma once
// Compact per-parameter records of the product: range, default, the three step
// fractions and the flags that refine the steps by the magnitude of a value.
// No JUCE here: the DSP layer includes this header.

#include <cstdint>

// Number of automatable parameters (indices 0 to 28).
inline constexpr unsigned kNumParameters = 29;

struct DVNParamDescriptor
{
    int32_t index;          // equals the record's position in kDSPParamDescriptors
    float minValue;
    float maxValue;
    float defaultValue;
    int32_t stepNum;        // grid (step mode 0)
    int32_t stepDen;
    int32_t largeStepNum;   // coarse increment (step mode 2)
    int32_t largeStepDen;
    int32_t altStepNum;     // normal increment (step mode 1)
    int32_t altStepDen;
    bool decadeScaledSteps;      // from 1000 up, grid and increments grow tenfold per decade
    bool decadeScaledIncrements; // the same for the increments only; the grid stays
    bool tenthStepsBelowTen;     // magnitude below 10: a tenth of the step
    float rangeDivisor;          // > 0 narrows the clamping range; -1 in every record
    const char* shortId;
    bool tenthIncrementsBelowOne;    // modes 1 and 2: a tenth below magnitude 1
    bool powerOfTwoIncrements;       // modes 1 and 2: an increment of 1 becomes 2^round(log2 v)
    bool tenthIncrementsBelowOneAlt; // same effect as tenthIncrementsBelowOne
};

namespace dvnparam_detail
{
constexpr DVNParamDescriptor d (int32_t i, float lo, float hi, float def,
                                int32_t sn, int32_t sd, int32_t ln, int32_t ld, int32_t an, int32_t ad,
                                const char* id, bool decade = false, bool decadeInc = false,
                                bool tenthBelowTen = false, bool tenthBelowOneAlt = false)
{
    return DVNParamDescriptor { i, lo, hi, def, sn, sd, ln, ld, an, ad,
                                decade, decadeInc, tenthBelowTen, -1.0f, id,
                                false, false, tenthBelowOneAlt };
}
} // namespace dvnparam_detail

// Constant-initialised: safe to read from any static initialiser and any thread.
// Passing kDSPParamDescriptors hands over the address of the first record.
inline constexpr DVNParamDescriptor kDSPParamDescriptors[kNumParameters] = {
    // index, min, max, default, grid n/d, coarse n/d, normal n/d, shortId, flags
    dvnparam_detail::d (0, 0.0f, 1.0f, 1.0f, 1, 1, 1, 1, 1, 1, "power"),
    dvnparam_detail::d (1, 0.0f, 1.0f, 0.0f, 1, 1, 1, 1, 1, 1, "rm"),
    dvnparam_detail::d (2, 0.1f, 20.0f, 0.55f, 1, 100, 1, 1, 1, 10, "wfs", true),
    dvnparam_detail::d (3, 0.0f, 15.0f, 6.0f, 1, 1, 1, 1, 1, 1, "n"),
    dvnparam_detail::d (4, 30.0f, 300.0f, 120.0f, 1, 10, 10, 1, 1, 1, "tmp"),
    dvnparam_detail::d (5, 0.0f, 1.0f, 1.0f, 1, 1, 1, 1, 1, 1, "ts"),
    dvnparam_detail::d (6, 0.0f, 100.0f, 15.0f, 1, 1, 10, 1, 1, 1, "a", false, false, true),
    dvnparam_detail::d (7, 0.0f, 8.0f, 0.0f, 1, 1, 1, 1, 1, 1, "am"),
    dvnparam_detail::d (8, 0.0f, 100.0f, 0.0f, 1, 1, 10, 1, 1, 1, "s"),
    dvnparam_detail::d (9, 0.0f, 100.0f, 100.0f, 1, 1, 10, 1, 1, 1, "wd"),
    dvnparam_detail::d (10, 0.0f, 1.0f, 1.0f, 1, 1, 1, 1, 1, 1, "aoo"),
    dvnparam_detail::d (11, 0.0f, 200.0f, 100.0f, 1, 1, 10, 1, 1, 1, "aco"),
    dvnparam_detail::d (12, 0.0f, 200.0f, 100.0f, 1, 1, 10, 1, 1, 1, "asa"),
    dvnparam_detail::d (13, 0.0f, 2.0f, 0.0f, 1, 1, 1, 1, 1, 1, "amo"),
    dvnparam_detail::d (14, -24.0f, 12.0f, 0.0f, 1, 10, 3, 1, 1, 2, "ig"),
    dvnparam_detail::d (15, -24.0f, 12.0f, 0.0f, 1, 10, 3, 1, 1, 2, "og"),
    dvnparam_detail::d (16, 0.0f, 360.0f, 0.0f, 1, 1, 15, 1, 1, 1, "sp"),
    dvnparam_detail::d (17, 0.0f, 360.0f, 0.0f, 1, 1, 15, 1, 1, 1, "po"),
    dvnparam_detail::d (18, 0.0f, 100.0f, 50.0f, 1, 1, 10, 1, 1, 1, "fa", false, false, true),
    dvnparam_detail::d (19, -96.0f, 24.0f, -6.0f, 1, 10, 3, 1, 1, 2, "ang"),
    dvnparam_detail::d (20, 0.0f, 1.0f, 0.0f, 1, 1, 1, 1, 1, 1, "hq"),
    dvnparam_detail::d (21, 0.0f, 7.0f, 0.0f, 1, 1, 1, 1, 1, 1, "rmo"),
    dvnparam_detail::d (22, 0.1f, 10.0f, 1.0f, 1, 100, 1, 1, 1, 100, "rsp", true, false, false, true),
    dvnparam_detail::d (23, 0.0f, 200.0f, 100.0f, 1, 1, 10, 1, 1, 1, "ram"),
    dvnparam_detail::d (24, 25.0f, 200.0f, 100.0f, 1, 1, 10, 1, 1, 1, "rsm"),
    dvnparam_detail::d (25, 0.0f, 500.0f, 0.0f, 1, 1, 50, 1, 1, 1, "wdly", false, true, false, true),
    dvnparam_detail::d (26, 0.0f, 9999.0f, 0.0f, 1, 1, 1, 1, 1, 1, "rsd"),
    dvnparam_detail::d (27, -30.0f, 30.0f, 0.0f, 1, 10, 3, 1, 1, 2, "ppig"),
    dvnparam_detail::d (28, -30.0f, 30.0f, 0.0f, 1, 10, 3, 1, 1, 2, "ppog"),
};
