#pragma once
// One user setting in the per-user preference store, addressed by an
// application identifier and a key, read and written as text or as a 32-bit
// integer. Settings outlive plug-in instances and are shared by every
// instance and every product of the maker (the maker-wide identifier) or by
// the instances of this product (the product-scoped identifier).
//
// A read finds a value of the expected type (valid true) or gives the empty
// text / 0 (valid false); callers then fall back to their default. Writes do
// not synchronise: call synchronize after writing and before reading values
// another instance may have written. Message thread.

#include "platform/preferences/CFPreferences.h"

#include <string>

namespace juce
{
class KVLPrefsEntry
{
public:
    KVLPrefsEntry (std::string applicationIdentifier, std::string preferenceKey);

    std::string getString();
    int getInt();
    void setString (std::string value);
    void setInt (int value);
    bool isValid() const noexcept { return valid; }

    // The maker-wide identifier, or it followed by "." and the suffix.
    static std::string applicationId (std::string suffix);
    static void synchronize (std::string applicationIdentifier);
    // The value when there is one of the expected type (the caller releases
    // it); false otherwise.
    static bool copyAppValue (const std::string& applicationIdentifier, const std::string& preferenceKey,
                              CFTypeID expectedType, CFTypeRef& value);
    static void setAppValue (const std::string& applicationIdentifier, const std::string& preferenceKey,
                             CFPropertyListRef value);

    // Text values are read through a buffer of this size (with the zero).
    static constexpr int kMaxTextBytes = 8192;

    std::string key;
    std::string appId;
    bool valid = false;
};
} // namespace juce
