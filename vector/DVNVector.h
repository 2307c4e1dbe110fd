#pragma once
// The whole public interface of the vector library in one include: value
// types, the kernel interface and its selection, aligned arrays, biquad
// cascades, FFT transforms and the vDVN_ free functions.

#include "vector/DVNTypes.h"
#include "vector/DVNSIMD.h"
#include "vector/DVNDispatch.h"
#include "vector/DVNArray.h"
#include "vector/DVNBiquad.h"
#include "vector/DVNFFT.h"

#include "vector/vDVN_Arithmetic.h"
#include "vector/vDVN_Reductions.h"
#include "vector/vDVN_Copying.h"
#include "vector/vDVN_Elementary.h"
#include "vector/vDVN_Complex.h"
#include "vector/vDVN_Shaping.h"
