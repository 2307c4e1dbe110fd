#pragma once
// Reading and writing the preset files (internal to the framework).
//
// Written form: 4-space indentation, members in ascending byte order, UTF-8
// as it is (no escapes), "\r\n" line breaks, no byte-order mark. Writes
// replace the file atomically (a temporary file beside it, flushed to disk,
// then renamed over it), so a reader never sees half a file and a failed
// write leaves the old file as it was. A file that is a symbolic link is
// replaced at the link's target: the link stays a link.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>

namespace juce
{
namespace KVLPresetFile
{
// The file's bytes as text (a UTF-8 byte-order mark dropped); empty when the
// file is missing or unreadable.
std::string readText (const File& file);

// The same for a read-modify-write: empty only when the file is missing (a
// dangling link included). A file that exists but cannot be read throws
// KVLPresetFileError ("Cannot read <path>: <reason>"): a new document written
// over it would lose everything it holds.
std::string readTextToRewrite (const File& file);

// Empty text: null. Otherwise the parsed document (no comments); throws the
// JSON library's parse error.
nlohmann::json parse (const std::string& text, bool emptyIsNull = true);

std::string serialise (const nlohmann::json& document);

// Throws KVLPresetFileError (with the reason) when the file cannot be
// written, including an existing file without write permission. A symbolic
// link is followed to its final target, which is written (beside it goes the
// temporary file); the permission checks apply to that target.
void writeAtomically (const File& file, const std::string& text);

// An exclusive inter-process lock for read-modify-write cycles of one file:
// an advisory lock (flock) on "<file>.lock" beside it, held for the object's
// life. Waits up to timeoutMs for another holder, then throws
// KVLPresetFileError. Instances of one process exclude each other as well.
class ScopedFileLock
{
public:
    explicit ScopedFileLock (const File& file, int timeoutMs = 10000);
    ~ScopedFileLock();
    ScopedFileLock (const ScopedFileLock&) = delete;
    ScopedFileLock& operator= (const ScopedFileLock&) = delete;

private:
    int fd = -1;
};
} // namespace KVLPresetFile
} // namespace juce
