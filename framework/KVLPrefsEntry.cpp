/*
 * Moves text and 32-bit integers between C++ types and the Core Foundation preference store. Reads
 * go through copyAppValue, which filters by type; the getter then converts the copy, releases it
 * and leaves its success in valid. Writes create a temporary CF object, pass it to setAppValue,
 * release their own reference and set valid. ScopedString keeps identifier and key texts alive for
 * the length of one call.
 */
#include "framework/KVLPrefsEntry.h"

#include "product/ProductIdentity.h"

#include <vector>

namespace juce
{
namespace
{
// A created text, released with the scope.
struct ScopedString
{
    explicit ScopedString (const std::string& text)
        : ref (CFStringCreateWithCString (kCFAllocatorDefault, text.c_str(), CFStringGetSystemEncoding())) {}
    ~ScopedString()
    {
        // CFStringCreateWithCString gives null for bytes that are not valid in the system
        // encoding, and CFRelease must not be given null.
        if (ref != nullptr)
            CFRelease (ref);
    }
    CFStringRef ref;
};
} // namespace

KVLPrefsEntry::KVLPrefsEntry (std::string applicationIdentifier, std::string preferenceKey)
    : key (std::move (preferenceKey)), appId (std::move (applicationIdentifier))
{
}

std::string KVLPrefsEntry::applicationId (std::string suffix)
{
    if (suffix.empty())
        return kMakerPreferencesId;
    return kMakerPreferencesId + "." + suffix;
}

void KVLPrefsEntry::synchronize (std::string applicationIdentifier)
{
    ScopedString id (applicationIdentifier);
    CFPreferencesAppSynchronize (id.ref);
}

bool KVLPrefsEntry::copyAppValue (const std::string& applicationIdentifier, const std::string& preferenceKey,
                                  CFTypeID expectedType, CFTypeRef& value)
{
    ScopedString id (applicationIdentifier);
    ScopedString k (preferenceKey);
    CFPropertyListRef v = CFPreferencesCopyAppValue (k.ref, id.ref);
    // The Copy call hands over a reference. A match passes it on to the caller; a value of another
    // type is released here, so on false the caller has nothing to release.
    if (v != nullptr && CFGetTypeID (v) == expectedType)
    {
        value = v;
        return true;
    }
    if (v != nullptr)
        CFRelease (v);
    return false;
}

void KVLPrefsEntry::setAppValue (const std::string& applicationIdentifier, const std::string& preferenceKey,
                                 CFPropertyListRef value)
{
    ScopedString id (applicationIdentifier);
    ScopedString k (preferenceKey);
    CFPreferencesSetAppValue (k.ref, value, id.ref);
}

std::string KVLPrefsEntry::getString()
{
    CFTypeRef value = nullptr;
    valid = copyAppValue (appId, key, CFStringGetTypeID(), value);
    if (! valid)
        return {};
    std::vector<char> buffer (kMaxTextBytes, 0);
    CFStringGetCString (static_cast<CFStringRef> (value), buffer.data(), kMaxTextBytes, CFStringGetSystemEncoding());
    CFRelease (value);
    return std::string (buffer.data());
}

int KVLPrefsEntry::getInt()
{
    CFTypeRef value = nullptr;
    valid = copyAppValue (appId, key, CFNumberGetTypeID(), value);
    int32_t result = 0;
    if (valid)
    {
        // CFNumberGetValue returns false when the number does not convert exactly: a stored 3.5
        // can leave 3 in result, so valid turns false and result goes back to 0.
        valid = CFNumberGetValue (static_cast<CFNumberRef> (value), kCFNumberSInt32Type, &result);
        CFRelease (value);
        if (! valid)
            result = 0;
    }
    return result;
}

void KVLPrefsEntry::setString (std::string value)
{
    CFStringRef s = CFStringCreateWithCString (kCFAllocatorDefault, value.c_str(), CFStringGetSystemEncoding());
    setAppValue (appId, key, s);
    if (s != nullptr)
        CFRelease (s);
    valid = true;
}

void KVLPrefsEntry::setInt (int value)
{
    const int32_t v = value;
    CFNumberRef n = CFNumberCreate (kCFAllocatorDefault, kCFNumberIntType, &v);
    setAppValue (appId, key, n);
    CFRelease (n);
    valid = true;
}
} // namespace juce
