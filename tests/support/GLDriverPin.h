#pragma once
// Keeps the system's OpenGL driver loaded until the process ends. Mesa
// unloads its driver when the last context goes; memory the driver still
// holds then has no module to be traced to, and LeakSanitizer reports it
// as ours with an unreadable stack. Pinned, the driver's own globals keep
// reaching that memory. Include in the test main (or one file) of every GL
// test executable; harmless in normal builds.

#include <dlfcn.h>

namespace lumeris::test
{
inline bool pinGLDriver() noexcept
{
    static const char* const libraries[] = {
        "libGLX_mesa.so.0",
        "libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
    };
    bool any = false;
    for (const char* name : libraries)
        any = (dlopen (name, RTLD_LAZY | RTLD_NODELETE) != nullptr) || any;
    return any;
}

inline const bool glDriverPinned = pinGLDriver();
} // namespace lumeris::test
