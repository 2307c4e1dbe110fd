#include "framework/KVLPresetFile.h"

#include "framework/KVLPresetController.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace juce
{
namespace KVLPresetFile
{
namespace
{
[[noreturn]] void fail (const File& file, const String& what, int error)
{
    throw KVLPresetFileError ((what + " " + file.getFullPathName() + ": " + String (std::strerror (error))).toStdString());
}

std::string withoutByteOrderMark (std::string text)
{
    if (text.size() >= 3 && static_cast<unsigned char> (text[0]) == 0xef && static_cast<unsigned char> (text[1]) == 0xbb
        && static_cast<unsigned char> (text[2]) == 0xbf)
        text.erase (0, 3);
    return text;
}

// The final target of a chain of symbolic links (the path itself when it is no link, also
// when nothing is there yet). A user who keeps the preset file elsewhere (a synced folder)
// and links to it keeps the link: the replacement is written where the link leads.
File resolveLinks (const File& file)
{
    namespace fs = std::filesystem;
    fs::path path (file.getFullPathName().toStdString());
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return File (String::fromUTF8 (path.c_str()));
        const fs::path target = fs::read_symlink (path, error);
        if (error)
            fail (file, "Cannot follow the link", error.value());
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fail (file, "Cannot follow the link", ELOOP);
}
} // namespace

std::string readText (const File& file)
{
    MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};
    return withoutByteOrderMark (std::string (static_cast<const char*> (data.getData()), data.getSize()));
}

std::string readTextToRewrite (const File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return {};
        fail (file, "Cannot read", errno);
    }
    std::string text;
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = ::read (fd, buffer, sizeof (buffer));
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close (fd);
            fail (file, "Cannot read", e);
        }
        text.append (buffer, static_cast<size_t> (n));
    }
    ::close (fd);
    return withoutByteOrderMark (std::move (text));
}

nlohmann::json parse (const std::string& text, bool emptyIsNull)
{
    if (text.empty() && emptyIsNull)
        return nullptr;
    return nlohmann::json::parse (text, nullptr, true, false);
}

std::string serialise (const nlohmann::json& document)
{
    const std::string lines = document.dump (4, ' ', false);
    std::string text;
    text.reserve (lines.size() + lines.size() / 16);
    for (char c : lines)
    {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

void writeAtomically (const File& link, const std::string& text)
{
    // The rename would put a plain file in place of a link.
    const File file = resolveLinks (link);
    const File folder = file.getParentDirectory();
    if (! folder.isDirectory())
    {
        const Result made = folder.createDirectory();
        if (made.failed())
            throw KVLPresetFileError (("Cannot create the folder " + folder.getFullPathName() + ": "
                                       + made.getErrorMessage()).toStdString());
    }
    const std::string target = file.getFullPathName().toStdString();
    // Permission of an existing file is honoured: a rename would replace a
    // read-only file silently.
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat (target.c_str(), &existing) == 0)
    {
        // A file without any write permission is read-only for everyone,
        // also for a user whose rights would let a rename replace it.
        if (::access (target.c_str(), W_OK) != 0)
            fail (file, "Cannot write", errno);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            fail (file, "Cannot write (read-only)", EACCES);
        mode = existing.st_mode & 07777;
    }

    const std::string temporary = target + ".tmp-" + std::to_string (::getpid()) + "-"
                                  + std::to_string (Random::getSystemRandom().nextInt64() & 0xffffffffff);
    const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        fail (file, "Cannot write", errno);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t n = ::write (fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close (fd);
            ::unlink (temporary.c_str());
            fail (file, "Cannot write", e);
        }
        p += n;
        left -= static_cast<size_t> (n);
    }
    if (::fsync (fd) != 0 || ::close (fd) != 0)
    {
        const int e = errno;
        ::unlink (temporary.c_str());
        fail (file, "Cannot write", e);
    }
    if (::rename (temporary.c_str(), target.c_str()) != 0)
    {
        const int e = errno;
        ::unlink (temporary.c_str());
        fail (file, "Cannot replace", e);
    }
}

ScopedFileLock::ScopedFileLock (const File& file, int timeoutMs)
{
    // Another process may be creating the same folders at this moment: a
    // folder that appears meanwhile is fine (JUCE's createDirectory gives up
    // when a parent it wanted to make already exists).
    const std::string folder = file.getParentDirectory().getFullPathName().toStdString();
    const std::string path = file.getFullPathName().toStdString() + ".lock";
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt)
    {
        std::error_code ignored;
        std::filesystem::create_directories (folder, ignored);
        fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 && errno != ENOENT)
            break;
    }
    if (fd < 0)
        fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail (File (path), "Cannot open the lock file", errno);
    const auto deadline = Time::getMillisecondCounter() + static_cast<uint32> (timeoutMs);
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (Time::getMillisecondCounter() >= deadline)
        {
            errno = ETIMEDOUT;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    const int e = errno;
    ::close (fd);
    fd = -1;
    fail (File (path), "Cannot lock", e);
}

ScopedFileLock::~ScopedFileLock()
{
    if (fd >= 0)
    {
        ::flock (fd, LOCK_UN);
        ::close (fd);
    }
}
} // namespace KVLPresetFile
} // namespace juce
