/*
 * Keeps per-application settings in memory and exchanges them with one JSON file per application
 * identifier. Values cross the interface as reference-counted objects and are stored as JSON;
 * toJson and fromJson convert between the two. A domain is loaded from its file on first use, and
 * a set changes the memory copy and records the key as pending. Synchronising rereads the file
 * under a file lock, lays the pending keys over it, replaces the file and adopts the result. One
 * mutex guards all domains and is taken before the file lock.
 */
#include "platform/preferences/CFPreferences.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// CFGetTypeID answers 0 for a null reference, so no kind may use 0 here.
enum : CFTypeID
{
    kStringTypeID = 7,
    kNumberTypeID = 22,
    kOtherTypeID = 1
};
} // namespace

// Common head of every object behind a CFTypeRef. The virtual destructor lets CFRelease delete any
// kind through this type.
struct __CFType
{
    explicit __CFType (CFTypeID t) : type (t) {}
    virtual ~__CFType() = default;
    CFTypeID type;
    // Starts at 1, the reference that the creator owns. It is mutable because the public handles
    // point to const objects.
    mutable std::atomic<int> references { 1 };
};

struct __CFString : __CFType
{
    explicit __CFString (std::string t) : __CFType (kStringTypeID), text (std::move (t)) {}
    std::string text;
};

// isInteger tells which of the two fields holds the value; the other keeps its default.
struct __CFNumber : __CFType
{
    __CFNumber() : __CFType (kNumberTypeID) {}
    bool isInteger = true;
    int64_t integer = 0;
    double real = 0.0;
};

namespace
{
// Any other kind of stored value (booleans, arrays, objects): never the
// type a reader of text or numbers expects.
struct OtherValue : __CFType
{
    explicit OtherValue (nlohmann::json v) : __CFType (kOtherTypeID), value (std::move (v)) {}
    nlohmann::json value;
};

using json = nlohmann::json;

// values is what readers see, with the pending changes already applied; pending holds only what
// the file has not received yet. Being a map, it keeps just the last change for a key.
struct Domain
{
    bool loaded = false;
    json values = json::object();
    std::map<std::string, std::optional<json>> pending; // empty optional: removed
};

// Guards domains() and everything in it. As a local static it is built on first use, whatever the
// order of static initialisation.
std::mutex& storeMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, Domain>& domains()
{
    static std::map<std::string, Domain> d;
    return d;
}

// A relative XDG_CONFIG_HOME is ignored, as if it were unset. Without HOME the result is
// "/.config".
std::string configFolder()
{
    const char* xdg = std::getenv ("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv ("HOME");
    return std::string (home != nullptr ? home : "") + "/.config";
}

// A file name from an identifier: path separators are not allowed in it.
std::string fileFor (const std::string& applicationID)
{
    std::string name = applicationID;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    // These names would give a hidden or odd file name; "." becomes "_." and an empty identifier
    // "_".
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return configFolder() + "/" + name + ".json";
}

// Creates the path one level at a time: "/a/b" tries "/a", then "/a/b". A level that exists
// already is fine. The path is rebuilt with a leading slash, so folder has to be absolute.
bool makeFolders (const std::string& folder)
{
    std::string path;
    std::stringstream parts (folder);
    std::string part;
    while (std::getline (parts, part, '/'))
    {
        if (part.empty())
            continue;
        path += "/" + part;
        if (::mkdir (path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// A missing or unreadable file, invalid JSON and a top level that is not an object all read as an
// empty object. Parsing with exceptions off yields a discarded value, which is_object() rejects.
json readObject (const std::string& file)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        return json::object();
    std::stringstream text;
    text << in.rdbuf();
    json parsed = json::parse (text.str(), nullptr, false, false);
    return parsed.is_object() ? parsed : json::object();
}

// Readers see either the old file or the complete new one, since the text goes to a temporary file
// that is then renamed over the target. On failure the old file stays as it was.
bool writeAtomically (const std::string& file, const std::string& text)
{
    std::random_device random;
    // Placed beside the target because rename cannot cross file systems. O_EXCL makes the open
    // fail if the name is already taken.
    const std::string temporary = file + ".tmp-" + std::to_string (::getpid()) + "-" + std::to_string (random());
    const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    // write may accept only part of the data, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (left > 0)
    {
        const ssize_t n = ::write (fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t> (n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync (fd) == 0;
    // close stands first in the expression so that the descriptor is closed even after an earlier
    // failure.
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.c_str(), file.c_str()) == 0;
    if (! ok)
        ::unlink (temporary.c_str());
    return ok;
}

// Exclusive advisory lock on "<file>.lock" for the object's life.
class FileLock
{
public:
    // The lock sits on a separate file because the rename in writeAtomically replaces the data
    // file, and a lock on the old one would no longer keep others out. The constructor reports
    // failure only through locked, which the caller must test.
    explicit FileLock (const std::string& file)
    {
        fd = ::open ((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        // Tries without blocking every millisecond so that the wait can end after about 10
        // seconds.
        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
            {
                ::close (fd);
                // Keeps the destructor from closing the descriptor a second time.
                fd = -1;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        locked = true;
    }
    ~FileLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }
    bool locked = false;

private:
    int fd = -1;
};

// The caller must hold storeMutex. The reference stays valid when other domains are added, as
// std::map does not move its elements. An empty or missing file also counts as loaded.
Domain& domainFor (const std::string& applicationID)
{
    Domain& d = domains()[applicationID];
    if (! d.loaded)
    {
        d.values = readObject (fileFor (applicationID));
        d.loaded = true;
    }
    return d;
}

// ref must not be null. Any type other than string or number is taken to be an OtherValue, so a
// new kind of object needs its own case here.
json toJson (CFTypeRef ref)
{
    const __CFType* value = static_cast<const __CFType*> (ref);
    switch (value->type)
    {
        case kStringTypeID: return static_cast<const __CFString*> (value)->text;
        case kNumberTypeID:
        {
            const auto* n = static_cast<const __CFNumber*> (value);
            return n->isInteger ? json (n->integer) : json (n->real);
        }
        default: return static_cast<const OtherValue*> (value)->value;
    }
}

// Returns a new object with one reference for the caller. The cast to __CFType before the
// conversion to void pointer matches the cast back in object().
CFTypeRef fromJson (const json& v)
{
    if (v.is_string())
        return static_cast<const __CFType*> (new __CFString (v.get<std::string>()));
    if (v.is_number_integer() || v.is_number_unsigned())
    {
        auto* n = new __CFNumber();
        // JSON integers can exceed int64_t; such a value is kept as a double, so
        // 18446744073709551615 becomes about 1.8e19.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t> (std::numeric_limits<int64_t>::max()))
        {
            n->isInteger = false;
            n->real = v.get<double>();
        }
        else
        {
            n->integer = v.get<int64_t>();
        }
        return static_cast<const __CFType*> (n);
    }
    if (v.is_number_float())
    {
        auto* n = new __CFNumber();
        n->isInteger = false;
        n->real = v.get<double>();
        return static_cast<const __CFType*> (n);
    }
    return static_cast<const __CFType*> (new OtherValue (v));
}

// Every object starts with its __CFType part (single inheritance).
const __CFType* object (CFTypeRef ref)
{
    return static_cast<const __CFType*> (ref);
}

std::string textOf (CFStringRef s)
{
    return s != nullptr ? s->text : std::string();
}
} // namespace

CFTypeID CFGetTypeID (CFTypeRef ref) { return ref != nullptr ? object (ref)->type : 0; }
CFTypeID CFStringGetTypeID() { return kStringTypeID; }
CFTypeID CFNumberGetTypeID() { return kNumberTypeID; }

CFTypeRef CFRetain (CFTypeRef ref)
{
    if (ref != nullptr)
        object (ref)->references.fetch_add (1);
    return ref;
}

void CFRelease (CFTypeRef ref)
{
    // fetch_sub returns the count before the decrement, so 1 means that this was the last
    // reference.
    if (ref != nullptr && object (ref)->references.fetch_sub (1) == 1)
        delete object (ref);
}

CFStringEncoding CFStringGetSystemEncoding() { return kCFStringEncodingUTF8; }

CFStringRef CFStringCreateWithCString (CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (text == nullptr || encoding != kCFStringEncodingUTF8)
        return nullptr;
    return new __CFString (text);
}

Boolean CFStringGetCString (CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    // The size test leaves room for the final zero: a text of 4 bytes needs a buffer of 5. A
    // negative size is refused before the cast would turn it into a huge one.
    if (string == nullptr || buffer == nullptr || encoding != kCFStringEncodingUTF8 || bufferSize <= 0
        || string->text.size() >= static_cast<size_t> (bufferSize))
        return false;
    std::memcpy (buffer, string->text.c_str(), string->text.size() + 1);
    return true;
}

// The type decides how many bytes are read from value. The new object belongs to the caller; an
// unknown type deletes it and gives null.
CFNumberRef CFNumberCreate (CFAllocatorRef, CFNumberType type, const void* value)
{
    if (value == nullptr)
        return nullptr;
    auto* n = new __CFNumber();
    switch (type)
    {
        case kCFNumberIntType:
        case kCFNumberSInt32Type: n->integer = *static_cast<const int32_t*> (value); break;
        case kCFNumberSInt64Type: n->integer = *static_cast<const int64_t*> (value); break;
        case kCFNumberDoubleType:
            n->isInteger = false;
            n->real = *static_cast<const double*> (value);
            break;
        default:
            delete n;
            return nullptr;
    }
    return n;
}

Boolean CFNumberGetValue (CFNumberRef number, CFNumberType type, void* value)
{
    if (number == nullptr || value == nullptr)
        return false;
    if (type == kCFNumberDoubleType)
    {
        *static_cast<double*> (value) = number->isInteger ? static_cast<double> (number->integer) : number->real;
        // Converting back shows whether the double kept every digit: 9007199254740993 (2^53 + 1)
        // becomes 9007199254740992, so the answer is false.
        return number->isInteger ? static_cast<int64_t> (static_cast<double> (number->integer)) == number->integer : true;
    }
    const bool wide = type == kCFNumberSInt64Type;
    if (type != kCFNumberIntType && type != kCFNumberSInt32Type && ! wide)
        return false;
    const int64_t lo = wide ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int32_t>::min();
    const int64_t hi = wide ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int32_t>::max();
    int64_t result = 0;
    bool exact = true;
    if (number->isInteger)
    {
        // Integers out of range are clamped: 3000000000 asked for as int32_t gives 2147483647 and
        // false.
        result = number->integer < lo ? lo : (number->integer > hi ? hi : number->integer);
        exact = result == number->integer;
    }
    else
    {
        const double r = number->real;
        // A fraction is cut off and reported as inexact: 2.5 gives 2 and false. Infinity, NaN and
        // values out of range give 0, so reals are not clamped as integers are.
        if (! std::isfinite (r) || r != std::trunc (r) || r < static_cast<double> (lo) || r > static_cast<double> (hi))
            exact = false;
        result = std::isfinite (r) && r >= static_cast<double> (lo) && r <= static_cast<double> (hi)
                     ? static_cast<int64_t> (r)
                     : 0;
    }
    if (wide)
        *static_cast<int64_t*> (value) = result;
    else
        *static_cast<int32_t*> (value) = static_cast<int32_t> (result);
    return exact;
}

// The result is built from a copy of the stored JSON, so later changes to the store do not affect
// it.
CFPropertyListRef CFPreferencesCopyAppValue (CFStringRef key, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock (storeMutex());
    const Domain& d = domainFor (applicationID->text);
    const auto it = d.values.find (key->text);
    return it == d.values.end() ? nullptr : fromJson (*it);
}

void CFPreferencesSetAppValue (CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return;
    std::lock_guard<std::mutex> lock (storeMutex());
    Domain& d = domainFor (applicationID->text);
    if (value == nullptr)
    {
        d.values.erase (key->text);
        // Recorded even if the key is not in memory, since another process may have written it to
        // the file in the meantime.
        d.pending[key->text] = std::nullopt;
    }
    else
    {
        // The value is copied into JSON, so no reference to the caller's object is kept.
        const json v = toJson (value);
        d.values[key->text] = v;
        d.pending[key->text] = v;
    }
}

// Holds storeMutex throughout, including the wait for the file lock, so other preference calls in
// this process wait as well.
Boolean CFPreferencesAppSynchronize (CFStringRef applicationID)
{
    if (applicationID == nullptr)
        return false;
    const std::string id = textOf (applicationID);
    std::lock_guard<std::mutex> lock (storeMutex());
    Domain& d = domainFor (id);
    const std::string file = fileFor (id);
    // The folder must exist first, because the lock file is created in it.
    if (! makeFolders (configFolder()))
        return false;
    FileLock fileLock (file);
    if (! fileLock.locked)
        return false;
    // Read under the lock, so that no other process using it can write between this read and the
    // rename.
    json merged = readObject (file);
    if (d.pending.empty())
    {
        d.values = std::move (merged);
        return true;
    }
    // Only keys changed here override the file. With {"a":1,"b":2} on disk, b removed and c set to
    // 3, the result is {"a":1,"c":3}.
    for (const auto& [key, value] : d.pending)
    {
        if (value)
            merged[key] = *value;
        else
            merged.erase (key);
    }
    if (! writeAtomically (file, merged.dump (4, ' ', false) + "\n"))
        return false;
    // Memory and pending change only after the file is in place, so a failed write can be tried
    // again by the next call.
    d.values = std::move (merged);
    d.pending.clear();
    return true;
}
