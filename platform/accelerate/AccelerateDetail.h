#pragma once
// Loop helpers shared by the routine families of this layer (internal).
// Element i of a strided array p with stride s is p[i * s]; a unit-stride
// fast path lets the compiler vectorise. Each element is read before the
// output element with the same index is written, so output equal to an input
// is fine.

#include "platform/accelerate/Accelerate.h"

#include <cstddef>

// A function built in several instruction-set variants, one of which the
// dynamic loader picks for the processor through an ifunc resolver. In
// sanitizer builds (LUMERIS_SANITIZER_BUILD) only the plain variant is built:
// the resolvers run during relocation, before the sanitizer's runtime is set
// up, and instrumented code there crashes at load (ThreadSanitizer does).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(LUMERIS_SANITIZER_BUILD) \
    && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define DVN_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#else
#define DVN_TARGET_CLONES(...)
#endif

namespace dvn_accelerate_detail
{

using Index = std::ptrdiff_t;

template <typename A, typename C, typename F>
inline void map1(const A* a, vDSP_Stride sa, C* c, vDSP_Stride sc, vDSP_Length n, F f)
{
    const Index count = Index(n);
    if (sa == 1 && sc == 1)
    {
        for (Index i = 0; i < count; ++i) c[i] = f(a[i]);
    }
    else
    {
        for (Index i = 0; i < count; ++i) c[i * sc] = f(a[i * sa]);
    }
}

template <typename A, typename B, typename C, typename F>
inline void map2(const A* a, vDSP_Stride sa, const B* b, vDSP_Stride sb, C* c, vDSP_Stride sc, vDSP_Length n, F f)
{
    const Index count = Index(n);
    if (sa == 1 && sb == 1 && sc == 1)
    {
        for (Index i = 0; i < count; ++i) c[i] = f(a[i], b[i]);
    }
    else
    {
        for (Index i = 0; i < count; ++i) c[i * sc] = f(a[i * sa], b[i * sb]);
    }
}

template <typename T, typename F>
inline void map3(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, const T* c, vDSP_Stride sc, T* d, vDSP_Stride sd,
                 vDSP_Length n, F f)
{
    const Index count = Index(n);
    if (sa == 1 && sb == 1 && sc == 1 && sd == 1)
    {
        for (Index i = 0; i < count; ++i) d[i] = f(a[i], b[i], c[i]);
    }
    else
    {
        for (Index i = 0; i < count; ++i) d[i * sd] = f(a[i * sa], b[i * sb], c[i * sc]);
    }
}

// vForce count: a negative count processes nothing.
inline Index forceCount(const int* n) { return (n && *n > 0) ? Index(*n) : 0; }

} // namespace dvn_accelerate_detail
