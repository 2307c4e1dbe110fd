#include "ui/toolkit/KVDrawingJSON.h"

#include "framework/KVLPresetController.h"
#include "product/KVLLanguage.h"
#include "product/ProductIdentity.h"

#include <BinaryData.h>

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <vector>

namespace juce
{
std::atomic<int> KVDrawingJSON::parses { 0 };

nlohmann::json parseGzippedJSON (const void* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    try
    {
        MemoryBlock block (bytes, size);
        GZIPDecompressorInputStream gzip (new MemoryInputStream (block, false), true, GZIPDecompressorInputStream::gzipFormat);
        // A stream that cannot be inflated reads as empty or cut short; parsing rejects both.
        // A few kilobytes can inflate to gigabytes: stop at the limit instead.
        // (A string grows geometrically; a memory stream's steps of a megabyte would copy
        // the text over and over.)
        std::string inflated;
        std::vector<char> buffer (size_t (1) << 16);
        for (;;)
        {
            const int got = gzip.read (buffer.data(), static_cast<int> (buffer.size()));
            if (got <= 0)
                break;
            if (inflated.size() + static_cast<size_t> (got) > kMaxDrawingDocumentBytes)
                return nullptr;
            inflated.append (buffer.data(), static_cast<size_t> (got));
        }
        // Text in any encoding the GUI library recognises by its byte-order mark, else UTF-8.
        const String text = String::createStringFromData (inflated.data(), static_cast<int> (inflated.size()));
        // Copying, comparing and merging a value recurse once per level: a document nested
        // deeper than any artwork is refused here, before it can exhaust the stack.
        const nlohmann::json::parser_callback_t limitDepth = [] (int depth, nlohmann::json::parse_event_t, nlohmann::json&)
        {
            if (depth > kMaxDrawingDocumentDepth)
                throw std::length_error ("drawing document nested too deeply");
            return true;
        };
        return nlohmann::json::parse (text.toStdString(), limitDepth, true, false);
    }
    catch (...)
    {
        return nullptr;
    }
}

void mergeDrawingDocuments (nlohmann::json& target, const nlohmann::json& source)
{
    if (! target.is_object() || ! source.is_object())
        return;
    for (auto it = source.begin(); it != source.end(); ++it)
    {
        auto existing = target.find (it.key());
        if (existing != target.end() && existing->is_object() && it->is_object())
            mergeDrawingDocuments (*existing, *it);
        else
            target[it.key()] = *it;
    }
}

namespace
{
// The document getShared() makes its instance from, when set.
struct SharedSource
{
    std::mutex lock;
    bool set = false;
    std::string bytes;
    std::string translationPath;
};

SharedSource& sharedSource()
{
    static SharedSource source;
    return source;
}
} // namespace

void KVDrawingJSON::setSharedSource (const void* gzipBytes, size_t size, std::string path)
{
    auto& source = sharedSource();
    const std::lock_guard<std::mutex> hold (source.lock);
    source.set = true;
    source.bytes.assign (static_cast<const char*> (gzipBytes), gzipBytes != nullptr ? size : 0);
    source.translationPath = std::move (path);
}

void KVDrawingJSON::clearSharedSource()
{
    auto& source = sharedSource();
    const std::lock_guard<std::mutex> hold (source.lock);
    source.set = false;
    source.bytes.clear();
    source.translationPath.clear();
}

std::shared_ptr<KVDrawingJSON> KVDrawingJSON::getShared()
{
    static SpinLock lock;
    static std::weak_ptr<KVDrawingJSON> weak;
    const SpinLock::ScopedLockType hold (lock);
    if (auto live = weak.lock())
        return live;
    std::shared_ptr<KVDrawingJSON> made;
    {
        auto& source = sharedSource();
        const std::lock_guard<std::mutex> holdSource (source.lock);
        if (source.set)
            made = std::make_shared<KVDrawingJSON> (source.bytes.data(), source.bytes.size(), source.translationPath);
    }
    if (made == nullptr)
        made = std::make_shared<KVDrawingJSON>();
    weak = made;
    return made;
}

namespace
{
std::mutex translationPathMutex;
std::string& translationPathForTests()
{
    static std::string path;
    return path;
}

std::vector<std::string> translationPathsInUse()
{
    {
        const std::lock_guard<std::mutex> hold (translationPathMutex);
        if (! translationPathForTests().empty())
            return { translationPathForTests() };
    }
    return KVDrawingJSON::translationFiles();
}
} // namespace

std::vector<std::string> KVDrawingJSON::translationFiles()
{
    // The installed file keeps its precedence (a newer translation can be installed beside an
    // older plug-in); the bundle's copy serves every installation that has none, so the
    // languages the menu offers always find their labels.
    const String fileName = File (String::fromUTF8 (kI18nFilePath.c_str())).getFileName();
    const File shipped = KVLPresetController::bundleFolder().getChildFile ("Contents/Resources").getChildFile (fileName);
    return { kI18nFilePath, shipped.getFullPathName().toStdString() };
}

void KVDrawingJSON::setTranslationPathForTests (std::string path)
{
    const std::lock_guard<std::mutex> hold (translationPathMutex);
    translationPathForTests() = std::move (path);
}

KVDrawingJSON::KVDrawingJSON()
    : KVDrawingJSON (BinaryData::KVDrawing_json_gz, static_cast<size_t> (BinaryData::KVDrawing_json_gzSize), std::string())
{
    translationPaths = translationPathsInUse();
}

KVDrawingJSON::KVDrawingJSON (const void* gzipBytes, size_t size, std::string path)
{
    if (! path.empty())
        translationPaths.push_back (std::move (path));
    ++parses;
    std::atomic_store (&document, Document (std::make_shared<const nlohmann::json> (parseGzippedJSON (gzipBytes, size))));
}

void KVDrawingJSON::mergeInstalledTranslations()
{
    std::call_once (mergeOnce, [this] { doMerge(); });
}

KVDrawingJSON::Document KVDrawingJSON::forLanguage (int32_t language)
{
    if (language != KVLLanguage::English)
        mergeInstalledTranslations();
    return current();
}

namespace
{
// The translation document of a file; null when it is missing, unreadable or not an object.
nlohmann::json readTranslationFile (const std::string& path)
{
    if (path.empty() || ! File::isAbsolutePath (path))
        return nullptr;
    const File file (path);
    MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return nullptr;
    auto parsed = parseGzippedJSON (data.getData(), data.getSize());
    return parsed.is_object() ? parsed : nlohmann::json();
}
} // namespace

void KVDrawingJSON::doMerge()
{
    // The first file that holds a translation document; one that cannot be read or parsed is
    // passed over like a missing one.
    nlohmann::json parsed;
    for (const auto& path : translationPaths)
        if ((parsed = readTranslationFile (path)).is_object())
            break;
    if (! parsed.is_object())
        return;
    auto copy = std::make_shared<nlohmann::json> (*current());
    if (copy->is_null())
        *copy = nlohmann::json::object();
    if (! copy->is_object())
        return;
    mergeDrawingDocuments (*copy, parsed);
    std::atomic_store (&document, Document (std::move (copy)));
}

std::shared_ptr<KVDrawingData> KVDrawingData::getSharedForLayouts()
{
    static SpinLock lock;
    static std::weak_ptr<KVDrawingData> weak;
    const SpinLock::ScopedLockType hold (lock);
    if (auto live = weak.lock())
        return live;
    auto made = std::make_shared<KVDrawingData>();
    weak = made;
    return made;
}

const nlohmann::json* drawingLookup (const nlohmann::json& document, std::initializer_list<const char*> keys)
{
    const nlohmann::json* node = &document;
    for (const char* key : keys)
    {
        if (! node->is_object())
            return nullptr;
        const auto it = node->find (key);
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node;
}
} // namespace juce
