#pragma once
// FFTW's planner (plan creation and destruction) is not thread-safe; its
// execute functions are. Every piece of code in the process that creates or
// destroys FFTW plans holds this one mutex while doing so. The FFT set-ups of
// Accelerate.h take it themselves.

#include <mutex>

std::mutex& dvnFFTWPlannerMutex();
