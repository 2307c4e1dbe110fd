#pragma once
// The drawing document: the interface's static vector artwork (panels, labels, translated
// choice texts), parsed once per process while anything holds it, and merged once with the
// translation document the first time a language other than English is needed: the copy
// installed in the maker's shared support folder when there is one, else the copy shipped in
// the plug-in's bundle. A published document is immutable; readers take their own reference.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace juce
{
// The deepest nesting of arrays and objects a drawing or translation document may have (the
// artwork needs about ten levels).
constexpr int kMaxDrawingDocumentDepth = 64;

// The largest inflated drawing or translation document (the shipped ones are a few megabytes).
constexpr size_t kMaxDrawingDocumentBytes = size_t (64) << 20;

// Decompresses a gzip member and parses it; null on any failure, a document nested deeper
// than kMaxDrawingDocumentDepth or inflating to more than kMaxDrawingDocumentBytes included.
nlohmann::json parseGzippedJSON (const void* bytes, size_t size);

// Merges source into target: objects member by member (recursively), everything else
// (arrays included) replaced whole.
void mergeDrawingDocuments (nlohmann::json& target, const nlohmann::json& source);

class KVDrawingJSON
{
public:
    using Document = std::shared_ptr<const nlohmann::json>;

    // The process-wide instance (made, and the embedded document parsed, when none is alive).
    static std::shared_ptr<KVDrawingJSON> getShared();

    // Parses the embedded document; translations from the first of translationFiles() that
    // can be read.
    KVDrawingJSON();
    // A document from the given gzip bytes, translations from translationPath (tests, tools).
    KVDrawingJSON (const void* gzipBytes, size_t size, std::string translationPath);

    // The current document (never null; a null JSON value when parsing failed).
    Document current() const { return std::atomic_load (&document); }
    // Runs once per instance, before a non-English lookup.
    void mergeInstalledTranslations();
    // current() after merging the translations when language is not English.
    Document forLanguage (int32_t language);

    // Where the translation document is looked for, in order: the installed file in the
    // maker's shared support folder (kI18nFilePath), then the copy in the bundle that holds the
    // loaded module (Contents/Resources/, beside the factory presets).
    static std::vector<std::string> translationFiles();

    // Tests: the translation document that instances made from now on merge instead of
    // translationFiles() (an empty path: those files again).
    static void setTranslationPathForTests (std::string path);

    // How many embedded documents have been parsed in this process.
    static int parseCount() noexcept { return parses.load(); }

    // Where the shared instance takes its document and translation file from the next time
    // getShared() has to make one (fuzz targets and tests feed their own documents through
    // every consumer this way). The bytes are copied. clearSharedSource() returns to the
    // embedded document and the installed file. A live shared instance is not affected.
    static void setSharedSource (const void* gzipBytes, size_t size, std::string translationPath);
    static void clearSharedSource();

private:
    void doMerge();

    std::once_flag mergeOnce;
    Document document;
    std::vector<std::string> translationPaths;
    static std::atomic<int> parses;
};

// The shared owner that layout components, controls and the processor hold.
class KVDrawingData
{
public:
    KVDrawingData() : json (KVDrawingJSON::getShared()) {}
    // The instance shared by all layout components (alive while one holds it).
    static std::shared_ptr<KVDrawingData> getSharedForLayouts();

    std::shared_ptr<KVDrawingJSON> json;
};

// Walks keys through objects; null when any level is missing or not an object.
const nlohmann::json* drawingLookup (const nlohmann::json& document, std::initializer_list<const char*> keys);
} // namespace juce
