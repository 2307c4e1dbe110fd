#pragma once
// Whether the system shows dark mode. JUCE asks the desktop (on Linux it may run gsettings and
// wait up to 200 ms), so the editor asks through this provider, which tests replace.
// Message thread.

namespace juce
{
class KVLSystemAppearance
{
public:
    virtual ~KVLSystemAppearance() = default;
    virtual bool isDarkModeActive() = 0;

    // The provider in use: the replacement when one is set, else the desktop's.
    static KVLSystemAppearance& current();
    // Replaces the provider (nullptr restores the desktop's); the caller keeps it alive.
    static void setReplacement (KVLSystemAppearance* replacement) noexcept;
};
} // namespace juce
