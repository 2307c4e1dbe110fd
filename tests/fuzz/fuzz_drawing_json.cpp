// Fuzz target: the drawing document (the interface's artwork, a gzip member holding JSON).
// The bytes go through the gzip decoder as they are; unless they already are a gzip member
// they are also compressed first, so that mutations of the text reach the JSON parser. The
// document made from them is then read and painted by every consumer of the shared document
// (panes, parameter artwork, choice labels, the HUD) in English and one other language.
// Checks, besides not crashing: the document pointer is never null, a language without a
// translation file leaves the document as it is, a lookup finds only members that are
// there, and the drawing consumers see exactly this document.

#include "DrawingDocumentConsumers.h"

#include <BinaryData.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace juce;
    fuzzdocs::initialiseGuiOnce();
    static fuzzdocs::Consumers consumers;

    // The decoder on the raw bytes: gzip or not, a value or null, never a throw.
    (void) parseGzippedJSON (data, size);

    const std::string bytes = fuzzdocs::asGzipFile (data, size);
    KVDrawingJSON document (bytes.data(), bytes.size(), "");
    const auto current = document.current();
    fuzzdocs::check (current != nullptr, "a null document pointer");
    // No translation file: every language gets the document as it is.
    fuzzdocs::check (document.forLanguage (3) == current, "a language without translations changed the document");
    for (const char* key : { "bg", "bg-adv", "clump-labels", "param-bgs", "param-labels", "param-string-translations",
                             "hud-controls", "flags", "md5" })
    {
        const auto* node = drawingLookup (*current, { key });
        fuzzdocs::check (node == nullptr || current->contains (key), "a lookup found a missing key");
        if (node != nullptr)
            (void) drawingLookup (*current, { key, "0", "en", "0" });
    }

    // Every consumer, through the shared instance made from these bytes.
    const int32_t other = 1 + static_cast<int32_t> (size % (KVLLanguage::kNumLanguages - 1));
    KVDrawingJSON::setSharedSource (bytes.data(), bytes.size(), "");
    {
        const auto shared = KVDrawingJSON::getShared();
        fuzzdocs::check (*shared->current() == *current, "the shared instance does not hold the document");
        consumers.paint ({ KVLLanguage::English, other });
    }
    KVDrawingJSON::clearSharedSource();
    return 0;
}
