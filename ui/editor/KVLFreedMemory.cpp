#include "ui/editor/KVLFreedMemory.h"

#include <juce_events/juce_events.h>

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(__APPLE__)
#include <malloc/malloc.h>
#endif

void returnFreedMemoryToSystem() noexcept
{
#if defined(__GLIBC__)
    // Every arena's free pages, not only the top of the main heap.
    malloc_trim (0);
#elif defined(__APPLE__)
    malloc_zone_pressure_relief (nullptr, 0);
#endif
}

void returnFreedMemoryToSystemSoon()
{
    // Nothing of the editor is captured: the call is safe whenever it runs, and a message
    // manager shut down first discards it unrun.
    try
    {
        juce::MessageManager::callAsync ([] { returnFreedMemoryToSystem(); });
    }
    catch (...)
    {
        // No memory for the message: the pages stay with the C library, as they would anyway.
    }
}
