// Fuzz target: the installed translation document (a file on disk, a gzip member holding
// JSON objects that are merged into the drawing document for languages other than
// English). The bytes are written to a file of the target's own, compressed first unless
// they already are a gzip member (so that mutations of the text reach the parser and the
// merge); the embedded drawing document is merged with it through forLanguage, as the
// editor does, and every consumer of the shared document reads and paints it in English
// and two other languages.
// Checks, besides not crashing: English never merges; the merged document keeps every
// member the translations do not name, takes every member they name (objects merged
// member by member, anything else replaced whole); a document that does not parse as an
// object changes nothing; the merge happens once.

#include "DrawingDocumentConsumers.h"

#include <BinaryData.h>

#include <nlohmann/json.hpp>

namespace
{
using json = nlohmann::json;

// result == base merged with overlay.
void checkMerged (const json& result, const json& base, const json& overlay)
{
    fuzzdocs::check (result.is_object(), "a merged level is not an object");
    for (auto it = overlay.begin(); it != overlay.end(); ++it)
    {
        const auto r = result.find (it.key());
        fuzzdocs::check (r != result.end(), "a translated member is missing after the merge");
        const auto b = base.find (it.key());
        if (b != base.end() && b->is_object() && it->is_object())
            checkMerged (*r, *b, *it);
        else
            fuzzdocs::check (*r == *it, "a translated member was not taken whole");
    }
    for (auto it = base.begin(); it != base.end(); ++it)
        if (! overlay.contains (it.key()))
        {
            const auto r = result.find (it.key());
            fuzzdocs::check (r != result.end() && *r == *it, "a member the translations do not name changed");
        }
    fuzzdocs::check (result.size() >= base.size(), "the merge lost members");
}

struct Setup
{
    Setup()
    {
        file = juce::File::createTempFile ("lumeris-fuzz-i18n.gz");
        path = file.getFullPathName().toStdString();
        embedded = std::string (BinaryData::KVDrawing_json_gz, static_cast<size_t> (BinaryData::KVDrawing_json_gzSize));
        base = juce::parseGzippedJSON (embedded.data(), embedded.size());
        fuzzdocs::check (base.is_object(), "the embedded drawing document does not parse");
        for (int32_t language = 0; language < KVLLanguage::kNumLanguages; ++language)
            languages.push_back (language);
    }
    ~Setup() { file.deleteFile(); }

    juce::File file;
    std::string path, embedded;
    json base;
    std::vector<int32_t> languages;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace juce;
    fuzzdocs::initialiseGuiOnce();
    static Setup setup;
    static fuzzdocs::Consumers consumers;

    const std::string bytes = fuzzdocs::asGzipFile (data, size);
    fuzzdocs::check (setup.file.replaceWithData (bytes.data(), bytes.size()), "cannot write the translation file");

    // The shared instance every consumer takes: the embedded document and this file.
    KVDrawingJSON::setSharedSource (setup.embedded.data(), setup.embedded.size(), setup.path);
    {
        const auto shared = KVDrawingJSON::getShared();
        // The merge as the editor's first non-English lookup makes it.
        const auto english = shared->forLanguage (KVLLanguage::English);
        const auto merged = shared->forLanguage (KVLLanguage::Japanese);
        const auto overlay = parseGzippedJSON (bytes.data(), bytes.size());
        if (overlay.is_object())
            checkMerged (*merged, setup.base, overlay);
        else
            fuzzdocs::check (merged == english, "a translation document that is not an object changed the document");
        // English did not merge, and the merge left the document a reader held as it was.
        fuzzdocs::check (*english == setup.base, "English merged, or the merge changed a held document");
        // Once per instance: every later lookup, English included, gets the one merged document.
        for (const int32_t language : setup.languages)
            fuzzdocs::check (shared->forLanguage (language) == merged, "the translations were merged more than once");

        // Every consumer reads and paints it, in English and two other languages chosen by the
        // input (painting all of them every run would cost more than it finds; the merge
        // above is checked for every language).
        const auto pick = [size] (size_t salt)
        { return 1 + static_cast<int32_t> ((size / salt) % (KVLLanguage::kNumLanguages - 1)); };
        consumers.paint ({ KVLLanguage::English, pick (1), pick (7) });
    }
    KVDrawingJSON::clearSharedSource();
    return 0;
}
