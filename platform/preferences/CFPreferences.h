#pragma once
// Our stand-in for the platform's per-user preference store and the few
// CoreFoundation value types it carries, under their usual names.
//
// Values are addressed by application identifier and key and are text
// (CFString) or numbers (CFNumber). Each identifier has one JSON file,
// "<identifier>.json", in $XDG_CONFIG_HOME (default ~/.config). A process
// reads an identifier's file when it first asks for it and keeps the values
// in memory; CFPreferencesSetAppValue changes the memory copy and marks the
// key; CFPreferencesAppSynchronize merges the marked keys into the file as it
// is on disk now (under an advisory lock on "<identifier>.json.lock"),
// replaces the file atomically (temporary file + rename) and takes the merged
// values, so a reader sees another process's writes after both synchronised.
//
// Thread-safe (one mutex for the memory copies); never for the audio thread.
// Objects are reference counted: Create/Copy give a reference that the
// caller releases with CFRelease.

#include <cstdint>

typedef unsigned long CFTypeID;
typedef long CFIndex;
typedef bool Boolean;
typedef uint32_t CFStringEncoding;

struct __CFString;
struct __CFNumber;
struct __CFAllocator;
typedef const void* CFTypeRef;
typedef const __CFString* CFStringRef;
typedef const __CFNumber* CFNumberRef;
typedef const __CFAllocator* CFAllocatorRef;
typedef CFTypeRef CFPropertyListRef;

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

enum CFNumberType : CFIndex
{
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberDoubleType = 13,
    kCFNumberIntType = 9
};

CFTypeID CFGetTypeID (CFTypeRef object);
CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeRef CFRetain (CFTypeRef object);
void CFRelease (CFTypeRef object);

// The system encoding here is UTF-8.
CFStringEncoding CFStringGetSystemEncoding();
// Null for a null text or an encoding other than UTF-8.
CFStringRef CFStringCreateWithCString (CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// Copies the text and its terminating zero; false (buffer untouched) when it
// does not fit or the encoding is not UTF-8.
Boolean CFStringGetCString (CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// kCFNumberIntType / kCFNumberSInt32Type: int32_t; kCFNumberSInt64Type:
// int64_t; kCFNumberDoubleType: double.
CFNumberRef CFNumberCreate (CFAllocatorRef allocator, CFNumberType type, const void* value);
// False when the number is not exactly representable in the type asked for
// (the value is then the nearest one, or 0 for a value with a fraction).
Boolean CFNumberGetValue (CFNumberRef number, CFNumberType type, void* value);

// A new reference to the value, or null when the key has none.
CFPropertyListRef CFPreferencesCopyAppValue (CFStringRef key, CFStringRef applicationID);
// A null value removes the key. Takes effect in this process at once; other
// processes see it after CFPreferencesAppSynchronize here and there.
void CFPreferencesSetAppValue (CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes this process's changes and reads the others'. False when the file
// could not be locked or written (the changes stay pending).
Boolean CFPreferencesAppSynchronize (CFStringRef applicationID);
