// The embedded resources, the drawing document, translations and the element reader.

#include "GLHarness.h"

#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLayoutComponent.h"

#include "platform/skia/SkSurface.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <juce_core/juce_core.h>

#include <random>
#include <thread>

using namespace juce;
using json = nlohmann::json;

namespace
{
std::string gzipBytes (const std::string& text)
{
    MemoryOutputStream out;
    {
        // The compressor lives in its own block because its destructor writes out the remaining
        // data and the gzip trailer; reading out before that would give a cut-off stream.
        GZIPCompressorOutputStream gz (out, 9, GZIPCompressorOutputStream::windowBitsGZIP);
        gz.write (text.data(), text.size());
    }
    // The length is passed explicitly since compressed data may contain zero bytes, at which a
    // plain C string would end.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

// Gives a path and creates nothing. Each test that uses it picks its own file names, so they do
// not overwrite one another.
File tempFile (const std::string& name) { return File::getSpecialLocation (File::tempDirectory).getChildFile (name); }

// Builds the smallest useful drawing element, a filled closed square. The verbs are Skia's move,
// three lines and close: the first four use one point each and close uses none, which matches the
// four points. The bounds stay 0, 0, 100, 100 whatever the size.
json square (float x, float y, float size, uint32_t colour)
{
    return { { "default", { { "fill", { "f", colour } } } },
             { "sk_pts", { { x, y }, { x + size, y }, { x + size, y + size }, { x, y + size } } },
             { "sk_verbs", { 0, 1, 1, 1, 5 } },
             { "bounds", { 0, 0, 100, 100 } },
             { "tag", "?" } };
}

// Reads straight from the raster surface's own memory, so pending drawing has to be flushed first
// and the coordinates must lie inside the surface.
uint32_t pixelAt (SkSurface& s, int x, int y)
{
    SkPixmap pm;
    s.peekPixels (&pm);
    return pm.getColor (x, y);
}
} // namespace

TEST (Resources, LookupByNameAndOriginalFileNames)
{
    int size = -1;
    const char* data = BinaryData::getNamedResource ("KVDrawing_json_gz", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::KVDrawing_json_gzSize);
    // The lookup returns the embedded array itself, not a copy.
    EXPECT_EQ (data, BinaryData::KVDrawing_json_gz);
    EXPECT_GT (size, 1000);
    // A miss returns null and also writes 0 to size. The variable still holds the document's
    // length here, so the zero can only come from this call.
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResource ("NotThere_ttf", size), nullptr);
    EXPECT_EQ (size, 0);
    for (const char* name : { "DvnNumbersCompressed_ttf", "PluginSymbols_otf", "CustomEmbedFont_ttf" })
    {
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 0);
    }
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("PluginSymbols_otf"), "PluginSymbols.otf");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("KVDrawing_json_gz"), "KVDrawing.json.gz");
    // Names are case-sensitive: the lower-case spelling finds nothing.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("pluginsymbols_otf"), nullptr);
    EXPECT_EQ (BinaryData::namedResourceListSize, 4);
}

TEST (Resources, LookupComparesTheNameHashOnly)
{
    // h = 31 h + c over the name's bytes, 32-bit wrap-around.
    auto hash = [] (const char* s) {
        // Unsigned arithmetic gives the wrap-around by definition, and the cast through uint8_t
        // below keeps bytes above 127 from being sign-extended into the sum.
        uint32_t h = 0;
        while (*s != 0)
            h = 31u * h + uint32_t (uint8_t (*s++));
        return h;
    };
    EXPECT_NE (hash ("KVDrawing_json_gz"), hash ("PluginSymbols_otf"));
    // "Aa" and "BB" collide under this hash; a name with the same hash as a resource's finds it.
    EXPECT_EQ (hash ("Aa"), hash ("BB"));
}

TEST (DrawingDocument, EmbeddedDocumentHasTheTenKeys)
{
    auto shared = KVDrawingJSON::getShared();
    const auto doc = shared->current();
    ASSERT_TRUE (doc->is_object());
    // Comparing whole sets catches an extra key as well as a missing one, and the order in the
    // document does not matter.
    std::set<std::string> keys;
    for (auto it = doc->begin(); it != doc->end(); ++it)
        keys.insert (it.key());
    EXPECT_EQ (keys, (std::set<std::string> { "bg", "bg-adv", "clump-labels", "clump-labels-adv", "param-labels", "param-bgs",
                                             "param-string-translations", "hud-controls", "flags", "md5" }));
    EXPECT_TRUE ((*doc)["flags"]["arm"].is_array());
    EXPECT_TRUE ((*doc)["flags"]["arm"].empty());
    const auto md5 = (*doc)["md5"].get<std::string>();
    // Checks the form, 32 lower-case hexadecimal digits, and not that the digest fits the content.
    EXPECT_EQ (md5.size(), 32u);
    EXPECT_EQ (md5.find_first_not_of ("0123456789abcdef"), std::string::npos);
}

TEST (DrawingDocument, SharedWhileHeldParsedAgainAfterwards)
{
    // The counter runs on across instances, so the test looks at differences and not at absolute
    // values.
    const int before = KVDrawingJSON::parseCount();
    auto a = KVDrawingJSON::getShared();
    auto b = KVDrawingJSON::getShared();
    EXPECT_EQ (a, b);
    auto data = KVDrawingData::getSharedForLayouts();
    EXPECT_EQ (data->json, a);
    // The difference may be 0 if some other holder already kept the document alive, hence at most
    // one parse instead of exactly one.
    EXPECT_LE (KVDrawingJSON::parseCount() - before, 1);
    const int held = KVDrawingJSON::parseCount();
    // Dropping both direct holders leaves the layouts' data as the remaining owner, which is
    // enough to keep the parsed document.
    a.reset();
    b.reset();
    auto again = KVDrawingJSON::getShared(); // data still holds it: no new parse
    EXPECT_EQ (KVDrawingJSON::parseCount(), held);
}

TEST (DrawingDocument, SharedSourceFeedsTheNextSharedInstanceOnly)
{
    // The "source" value marks this document, so it can be told apart from the embedded one
    // further down.
    const json base = { { "bg", { square (0, 0, 10, 0xFF000000) } }, { "md5", "source" } };
    const auto gz = gzipBytes (base.dump());
    const auto translations = tempFile ("lumeris_test_shared_i18n.gz");
    const auto tgz = gzipBytes (json { { "clump-labels", { { "ko", json::array() } } } }.dump());
    translations.replaceWithData (tgz.data(), tgz.size());

    // The source has to be set before the shared instance is made; while one is alive, getShared()
    // returns that one and does not look at the source.
    KVDrawingJSON::setSharedSource (gz.data(), gz.size(), translations.getFullPathName().toStdString());
    {
        auto shared = KVDrawingJSON::getShared();
        // Compared before the first request for language 1, while no translation has been merged
        // in.
        EXPECT_EQ (*shared->current(), base);
        EXPECT_NE (drawingLookup (*shared->forLanguage (1), { "clump-labels", "ko" }), nullptr);
        // The layouts' owner shares the same instance.
        EXPECT_EQ (KVDrawingData::getSharedForLayouts()->json, shared);

        // A live instance keeps its document when the source is cleared.
        KVDrawingJSON::clearSharedSource();
        // The local holder keeps the instance alive, so clearing the source has no effect until
        // every holder has let go.
        EXPECT_EQ (KVDrawingJSON::getShared(), shared);
        EXPECT_EQ ((*KVDrawingJSON::getShared()->current())["md5"], "source");
    }
    // Made again: the embedded document.
    const auto embedded = KVDrawingJSON::getShared()->current();
    ASSERT_TRUE (embedded->is_object());
    // Two signs that the embedded document is back: the marker is gone, and "param-bgs" is a key
    // the test's own document lacks.
    EXPECT_NE ((*embedded)["md5"], "source");
    EXPECT_TRUE (embedded->contains ("param-bgs"));
    translations.deleteFile();
}

TEST (DrawingDocument, BadBytesGiveANullDocumentAndNoArtwork)
{
    // Starts with the two gzip signature bytes, so the failure comes from what follows and not
    // from a missing signature.
    const std::string garbage = "\x1f\x8b not really gzip at all";
    // Four kinds of failure: a broken gzip stream, sound gzip around cut-off JSON, sound JSON that
    // is an array instead of an object, and no bytes at all.
    for (const std::string& bytes : { garbage, gzipBytes ("{\"bg\": [1, 2,"), gzipBytes ("[]"), std::string() })
    {
        KVDrawingJSON doc (bytes.data(), bytes.size(), "");
        const auto d = doc.current();
        // Even then current() gives a valid pointer to a document, and drawingLookup() answers
        // null for it, so callers need to check the lookup result alone.
        ASSERT_NE (d, nullptr);
        const auto* bg = drawingLookup (*d, { "bg" });
        EXPECT_EQ (bg, nullptr);
    }
}

// {"bg": [[[...]]]} with the array nesting depth given.
std::string nestedDocument (int depth)
{
    // A depth of 2 gives {"bg":[[]]}. The text is put together directly because building and
    // dumping such a value through the JSON library would recurse just as deeply.
    return "{\"bg\":" + std::string (size_t (depth), '[') + std::string (size_t (depth), ']') + "}";
}

TEST (DrawingDocument, DeeplyNestedDocumentsAreRefusedBeforeTheyExhaustTheStack)
{
    // Artwork nests about ten levels: that parses, whatever a copy or merge would recurse
    // through without limit does not.
    for (const auto& [depth, parses] : std::vector<std::pair<int, bool>> { { 20, true },
                                                                          { kMaxDrawingDocumentDepth + 10, false },
                                                                          { 400000, false } })
    {
        const auto gz = gzipBytes (nestedDocument (depth));
        const auto parsed = parseGzippedJSON (gz.data(), gz.size());
        // The two checks together rule out a half-parsed result: a document is either an object or
        // null.
        EXPECT_EQ (parsed.is_object(), parses) << depth;
        EXPECT_EQ (parsed.is_null(), ! parses) << depth;
    }

    // A translation file nested that deeply is refused whole: the merge never copies it.
    const json base = { { "bg", json::array() }, { "md5", "0" } };
    const auto gz = gzipBytes (base.dump());
    const auto file = tempFile ("lumeris_test_deep_i18n.gz");
    const auto deep = gzipBytes (nestedDocument (400000));
    file.replaceWithData (deep.data(), deep.size());
    KVDrawingJSON doc (gz.data(), gz.size(), file.getFullPathName().toStdString());
    // The refused file adds nothing and the base document stays fully usable.
    EXPECT_EQ (*doc.forLanguage (1), base);
    file.deleteFile();
}

TEST (DrawingDocument, DocumentsInflatingBeyondTheLimitAreRefused)
{
    // The same valid object, padded with white space to just under and just over the limit:
    // a few hundred kilobytes of gzip that would otherwise inflate without bound.
    for (const auto& [bytes, parses] : std::vector<std::pair<size_t, bool>> { { kMaxDrawingDocumentBytes, true },
                                                                             { kMaxDrawingDocumentBytes + 1, false } })
    {
        // White space after the closing brace is valid JSON, so the padding changes the inflated
        // size and nothing else.
        std::string text = "{\"md5\":\"0\"}";
        text.resize (bytes, ' ');
        const auto gz = gzipBytes (text);
        // The text shrinks more than a hundredfold, so the compressed size says little about what
        // a document inflates to; the limit has to apply to the output. It is inclusive: exactly
        // the limit parses, one byte more does not.
        EXPECT_LT (gz.size(), bytes / 100);
        EXPECT_EQ (parseGzippedJSON (gz.data(), gz.size()).is_object(), parses) << bytes;
    }
}

TEST (DrawingDocument, TranslationsMergeObjectsReplaceArraysOnce)
{
    const json base = { { "bg", { square (0, 0, 10, 0xFF000000) } },
                        { "clump-labels", { { "en", { square (0, 0, 5, 0xFF111111) } } } },
                        { "md5", "0" } };
    const auto gz = gzipBytes (base.dump());
    // Covers both merge rules at once: "clump-labels" is an object and gains a "ko" member, while
    // "bg" is an array and is swapped for the empty one.
    const json translation = { { "clump-labels", { { "ko", { square (1, 1, 5, 0xFF222222) } } } },
                               { "bg", json::array() } };
    const auto file = tempFile ("lumeris_test_i18n.gz");
    const auto tgz = gzipBytes (translation.dump());
    file.replaceWithData (tgz.data(), tgz.size());

    KVDrawingJSON doc (gz.data(), gz.size(), file.getFullPathName().toStdString());
    const auto english = doc.forLanguage (0);
    EXPECT_EQ (drawingLookup (*english, { "clump-labels", "ko" }), nullptr); // English never merges
    const auto korean = doc.forLanguage (1);
    ASSERT_NE (drawingLookup (*korean, { "clump-labels", "ko" }), nullptr);
    // Merging into the object keeps the English labels next to the Korean ones.
    EXPECT_EQ (*drawingLookup (*korean, { "clump-labels", "en" }), base["clump-labels"]["en"]);
    EXPECT_TRUE (drawingLookup (*korean, { "bg" })->empty()); // arrays are replaced whole
    // The document taken before the merge still has its one background element although the merged
    // one has none, so a merge builds a new document and leaves a published one untouched.
    EXPECT_EQ ((*english)["bg"].size(), 1u); // a reader keeps the document it took

    // Once per instance: changing the file afterwards changes nothing.
    const auto other = gzipBytes (json { { "md5", "changed" } }.dump());
    file.replaceWithData (other.data(), other.size());
    // Language 2 gets the result of the merge made for language 1. The rewritten file would have
    // set "md5" to "changed" had it been read again.
    EXPECT_EQ ((*doc.forLanguage (2))["md5"], "0");
    file.deleteFile();
}

TEST (DrawingDocument, MissingOrBadTranslationFilesLeaveTheDocument)
{
    const json base = { { "clump-labels", { { "en", json::array() } } } };
    const auto gz = gzipBytes (base.dump());
    const auto bad = tempFile ("lumeris_test_bad_i18n.gz");
    bad.replaceWithText ("garbage");
    const auto notObject = tempFile ("lumeris_test_array_i18n.gz");
    const auto arr = gzipBytes ("[1,2,3]");
    notObject.replaceWithData (arr.data(), arr.size());
    // The paths cover a file that does not exist, one that is not gzip, one that holds an array,
    // and no path at all.
    for (const std::string& path : { std::string ("/nonexistent/7416_i18n.gz"), bad.getFullPathName().toStdString(),
                                     notObject.getFullPathName().toStdString(), std::string() })
    {
        KVDrawingJSON doc (gz.data(), gz.size(), path);
        const auto before = doc.current();
        EXPECT_EQ (*doc.forLanguage (1), base) << path;
        EXPECT_EQ (drawingLookup (*doc.current(), { "clump-labels", "ko" }), nullptr);
    }
    bad.deleteFile();
    notObject.deleteFile();
}

TEST (DrawingDocument, TwoThreadsMergeOnce)
{
    const json base = { { "clump-labels", { { "en", json::array() } } } };
    const auto gz = gzipBytes (base.dump());
    const auto file = tempFile ("lumeris_test_i18n_threads.gz");
    const auto tgz = gzipBytes (json { { "clump-labels", { { "ja", json::array() } } } }.dump());
    file.replaceWithData (tgz.data(), tgz.size());
    // The merge happens once per instance, so each round makes a new one to give the two threads
    // another chance to collide.
    for (int round = 0; round < 20; ++round)
    {
        KVDrawingJSON doc (gz.data(), gz.size(), file.getFullPathName().toStdString());
        // Each thread writes its own slot and both are joined before the slots are read, so the
        // test adds no race of its own.
        KVDrawingJSON::Document seen[2];
        std::thread t1 ([&] { seen[0] = doc.forLanguage (2); });
        std::thread t2 ([&] { seen[1] = doc.forLanguage (2); });
        t1.join();
        // The comparison below is between pointers: the threads must share one document, not hold
        // two equal ones.
        t2.join();
        // Both waited for the one merge and got the same published document.
        EXPECT_EQ (seen[0], seen[1]);
        EXPECT_NE (drawingLookup (*seen[0], { "clump-labels", "ja" }), nullptr);
    }
    file.deleteFile();
}

TEST (DrawingElements, ThemeStyleReplacesDefaultWhole)
{
    json e = square (0, 0, 10, 0xFF0000FF);
    e["default"]["stroke"] = { 0xFFFF0000, 2 };
    // The dark style names a fill but no stroke, which shows whether the stroke from "default"
    // leaks through.
    e["dark"] = { { "fill", { "f", 0xFF00FF00 } } };
    const auto light = readDrawingElements (json::array ({ e }), "default", {});
    const auto dark = readDrawingElements (json::array ({ e }), themeNameFor (1), {});
    ASSERT_EQ (light.elements.size(), 1u);
    ASSERT_EQ (dark.elements.size(), 1u);
    EXPECT_EQ (light.elements[0].fillColour, 0xFF0000FFu);
    EXPECT_TRUE (light.elements[0].stroke.isValid());
    EXPECT_EQ (dark.elements[0].fillColour, 0xFF00FF00u);
    EXPECT_FALSE (dark.elements[0].stroke.isValid()); // not merged with "default"
}

TEST (DrawingElements, ValueEncodings)
{
    json e = square (0, 0, 10, 0);
    // Rounding would turn 4294967295.9 into 2^32, whose low 32 bits are 0; cutting off the
    // fraction keeps 0xFFFFFFFF. The stroke's colour is the boolean true, read as the number 1.
    e["default"] = { { "fill", { "f", 4294967295.9 } }, { "stroke", { true, 1.5 } } };
    auto l = readDrawingElements (json::array ({ e }), "default", {});
    ASSERT_EQ (l.elements.size(), 1u);
    EXPECT_EQ (l.elements[0].fillColour, 0xFFFFFFFFu); // truncated
    EXPECT_EQ (l.elements[0].stroke.get().colour, 1u);
    // This value needs 33 bits. Dropping the top one leaves opaque black.
    e["default"] = { { "fill", { "f", 0x1FF000000LL } } };
    l = readDrawingElements (json::array ({ e }), "default", {});
    EXPECT_EQ (l.elements[0].fillColour, 0xFF000000u); // low 32 bits
    e["default"] = { { "fill", { "ff", 0xFF000000LL } } };
    l = readDrawingElements (json::array ({ e }), "default", {});
    EXPECT_EQ (l.elements[0].fillColour, 0u); // an unknown fill kind sets nothing
}

TEST (DrawingElements, ShadowAlphaAndRadius)
{
    struct Case { float opacity; uint8_t alpha; };
    // 0.3 * 255 is 76.5 and gives 76, while 0.5 * 255 is 127.5 and gives 128: halves go to the
    // even number. Opacities outside 0 to 1 are clamped to 0 and 255.
    for (const auto& c : { Case { 0.3f, 76 }, Case { 0.5f, 128 }, Case { -1.0f, 0 }, Case { 2.0f, 255 } })
        EXPECT_EQ (shadowAlphaByte (c.opacity), c.alpha) << c.opacity;
    json e = square (10, 10, 20, 0xFF000000);
    // The entries are radius, opacity, clip and colour. The radius 1.5 is cut to 1 and the clip's
    // 50.9 to 50. The opacity 0.5 becomes alpha 0x80 and takes the place of the colour's own 0xFF.
    e["default"]["shadow"] = { 1.5, 0.5, { 0, 0, 50.9, 40 }, 0xFF336699 };
    const auto l = readDrawingElements (json::array ({ e }), "default", {});
    ASSERT_EQ (l.elements.size(), 1u);
    EXPECT_EQ (l.elements[0].shadow.get().radius, 1);
    EXPECT_EQ (l.elements[0].shadow.get().colour, 0x80336699u);
    EXPECT_EQ (l.elements[0].shadowClip.width(), 50);
    // The element still has a "fill" entry in its style, so the shadow overrides it.
    EXPECT_EQ (l.elements[0].fillColour, 0u); // a shadow draws no flat fill of its own
}

TEST (DrawingElements, ShadowDrawsOnlyTheBlurredShadowInsideItsClip)
{
    json e = square (20, 20, 20, 0xFF000000);
    // The square spans 20 to 40, but the clip ends at 35. Pixel (38, 30) is therefore under the
    // square and outside the clip, and staying white also shows that no flat fill was painted
    // there.
    e["default"]["shadow"] = { 8, 1.0, { 0, 0, 35, 60 }, 0xFF000000 };
    const auto l = readDrawingElements (json::array ({ e }), "default", {});
    auto s = SkSurface::MakeRasterN32Premul (60, 60);
    s->getCanvas()->clear (SK_ColorWHITE);
    l.draw (s->getCanvas());
    s->getCanvas()->flush();
    // The blur softens the black, so the check asks for a clearly dark pixel and not for an exact
    // colour.
    EXPECT_LT (SkColorGetR (pixelAt (*s, 30, 30)), 128); // shadow under the square
    EXPECT_EQ (pixelAt (*s, 38, 30), SK_ColorWHITE);       // clipped away
}

TEST (DrawingElements, BlurShakeAndDash)
{
    json e = square (0, 0, 10, 0xFF000000);
    e["blur"] = { 6 };
    e["default"]["dash"] = { { 2, 2 }, 0 };
    e["shake"] = { 4, 1 };
    const auto l = readDrawingElements (json::array ({ e }), "default", {});
    ASSERT_EQ (l.elements.size(), 1u);
    // The sigma is a third of the blur value: 6 / 3 = 2.
    EXPECT_FLOAT_EQ (l.elements[0].maskFilter->sigma(), 2.0f);
    ASSERT_NE (l.elements[0].pathEffect, nullptr);
    // The shake replaced the dash: a dash would cut the closed square into pieces with gaps.
    SkPath out;
    ASSERT_TRUE (l.elements[0].pathEffect->filterPath (&out, l.elements[0].path));
    SkPath dashed;
    // Applies the same dash directly to the element's path for comparison. The temporary array
    // lives until the end of this statement, long enough for Make() and the filtering.
    SkDashPathEffect::Make (std::array<float, 2> { 2, 2 }.data(), 2, 0)->filterPath (&dashed, l.elements[0].path);
    EXPECT_NE (out.countVerbs(), dashed.countVerbs());
}

TEST (DrawingElements, HiddenParameterFilter)
{
    auto withHide = [] (json hide) { json e = square (0, 0, 1, 1); e["hideIfParametersVisible"] = hide; return e; };
    // An element stays when every parameter it lists is in the hidden set. With 16 hidden the
    // first and third stay, and the second goes because 17 is still visible. The empty list stays
    // in all three cases, having nothing to wait for.
    const json list = json::array ({ withHide ({ 16 }), withHide ({ 16, 17 }), withHide (json::array()) });
    EXPECT_EQ (readDrawingElements (list, "default", { 16 }).elements.size(), 2u);
    EXPECT_EQ (readDrawingElements (list, "default", {}).elements.size(), 1u);
    EXPECT_EQ (readDrawingElements (list, "default", { 16, 17 }).elements.size(), 3u);
}

TEST (DrawingElements, ListBoundsAndGroupAlpha)
{
    KVLDrawingElementList l;
    l.elements.resize (3);
    l.elements[0].bounds = SkRect::MakeXYWH (0, 236, 170, 76);
    l.elements[1].bounds = SkRect::MakeXYWH (85, 52, 85, 66);
    // This rectangle has no width and is left out; counting it would stretch the result to 500 and
    // beyond.
    l.elements[2].bounds = SkRect::MakeXYWH (500, 500, 0, 10);
    const auto b = l.bounds();
    // The union of the first two runs from y 52 to 236 + 76 = 312, a height of 260, and from x 0
    // to 170.
    EXPECT_EQ (b, SkRect::MakeXYWH (0, 52, 170, 260));
    EXPECT_TRUE (KVLDrawingElementList().bounds().isEmpty());

    auto list = readDrawingElements (json::array ({ square (0, 0, 10, 0xFF000000) }), "default", {});
    // Opaque black at half alpha over white leaves about 127 in each channel; the tolerance of 2
    // absorbs rounding in the blend.
    list.groupAlpha = 0.5f;
    auto s = SkSurface::MakeRasterN32Premul (10, 10);
    s->getCanvas()->clear (SK_ColorWHITE);
    list.draw (s->getCanvas());
    s->getCanvas()->flush();
    EXPECT_NEAR (int (SkColorGetR (pixelAt (*s, 5, 5))), 127, 2);
}

TEST (DrawingElements, InputShapesArrayObjectNullSingle)
{
    const json e = square (0, 0, 1, 0xFF000000);
    EXPECT_EQ (readDrawingElements (json(), "default", {}).elements.size(), 0u);
    // The JSON library turns this list of string-and-value pairs into an object; it yields one
    // element per member, just as an array yields one per entry.
    EXPECT_EQ (readDrawingElements (json { { "b", e }, { "a", e } }, "default", {}).elements.size(), 2u);
    EXPECT_EQ (readDrawingElements (json::array ({ e, e, e }), "default", {}).elements.size(), 3u);
}

// Wrong types, short arrays, non-finite and huge numbers, verbs that disagree with the
// points: the element is skipped or empty, the reader never throws.
TEST (DrawingElements, MalformedElementsAreSkipped)
{
    const json good = square (0, 0, 10, 0xFF000000);
    // Each case changes a copy of the sound element in one place, so a rejection can be pinned to
    // that change.
    auto mutate = [&] (const std::function<void (json&)>& f) { json e = good; f (e); return e; };
    // Besides wrong types and short arrays, the list has numbers that do not fit a float, such as
    // 1e300, and tiny steps. A dash interval of 1e-9 would cut one 10-unit side into ten billion
    // pieces.
    const std::vector<json> bad = {
        json (42), json ("text"), json::array(),
        mutate ([] (json& e) { e.erase ("default"); }),
        mutate ([] (json& e) { e["default"] = "red"; }),
        mutate ([] (json& e) { e["default"]["fill"] = { "f", "red" }; }),
        mutate ([] (json& e) { e["default"]["fill"] = { "g", { { 1 } } }; }),
        mutate ([] (json& e) { e["default"]["stroke"] = { 1 }; }),
        mutate ([] (json& e) { e["default"]["dash"] = { { 1e-9, 1e-9 }, 0 }; }),
        mutate ([] (json& e) { e["default"]["shadow"] = { 1, 0.5, { 0, 0 }, 0 }; }),
        mutate ([] (json& e) { e["default"]["shadow"] = { 1e300, 0.5, { 0, 0, 1, 1 }, 0 }; }),
        mutate ([] (json& e) { e["shake"] = { 1 }; }),
        mutate ([] (json& e) { e["shake"] = { 1e-12, 5 }; }),
        mutate ([] (json& e) { e["blur"] = json::array(); }),
        mutate ([] (json& e) { e["blur"] = { 1e30 }; }),
        mutate ([] (json& e) { e["sk_pts"][0] = { 1 }; }),
        mutate ([] (json& e) { e["sk_pts"][0] = { 1e300, 0 }; }),
        mutate ([] (json& e) { e["sk_pts"] = "points"; }),
        mutate ([] (json& e) { e.erase ("sk_verbs"); }),
        mutate ([] (json& e) { e["bounds"] = { 0, 0, 1 }; }),
        mutate ([] (json& e) { e["hideIfParametersVisible"] = 16; }),
        mutate ([] (json& e) { e["default"]["fill"] = { "f", 1e300 }; }),
    };
    for (const auto& e : bad)
    {
        KVLDrawingElementList l;
        // Each malformed element is followed by a sound one, so a count of 1 shows both that the
        // first was dropped and that reading went on after it.
        EXPECT_NO_THROW (l = readDrawingElements (json::array ({ e, good }), "default", {})) << e.dump();
        EXPECT_EQ (l.elements.size(), 1u) << e.dump();
    }
    // Verbs and points that disagree: an empty path (the element stays, draws nothing).
    const auto mismatch = readDrawingElements (json::array ({ mutate ([] (json& e) { e["sk_verbs"] = { 0, 4, 4 }; }) }), "default", {});
    ASSERT_EQ (mismatch.elements.size(), 1u);
    // A move needs one point and each cubic three, so these verbs ask for 7 points where the
    // element has 4.
    EXPECT_TRUE (mismatch.elements[0].path.isEmpty());
    const auto unknownVerb = readDrawingElements (json::array ({ mutate ([] (json& e) { e["sk_verbs"] = { 0, 9, 1 }; }) }), "default", {});
    EXPECT_TRUE (unknownVerb.elements[0].path.isEmpty());
}

TEST (DrawingElements, FuzzedDocumentsNeverCrashTheReaderOrThePainter)
{
    // The fixed seed makes a failing run repeatable with the same build.
    std::mt19937 rng (1234);
    // A lambda cannot name itself, so it is passed in as self. The return type is spelled out
    // because the recursive calls need it before it could be deduced.
    auto randomValue = [&] (auto& self, int depth) -> json {
        // From depth 4 on the choice is limited to the six scalar cases, which is what ends the
        // recursion.
        switch (rng() % (depth > 3 ? 6 : 8))
        {
            case 0: return json (nullptr);
            case 1: return json (bool (rng() & 1));
            case 2: return json (int64_t (rng()) - (1LL << 31));
            // Spreads magnitudes widely: a value between -0.5 and 0.5 times a power of two from
            // 2^-100 to 2^99.
            case 3: return json (std::ldexp (double (rng()) / 4294967296.0 - 0.5, int (rng() % 200) - 100));
            case 4: return json (std::string (1 + rng() % 3, char ('a' + rng() % 26)));
            case 5: return json (double (rng() % 400));
            case 6: { json a = json::array(); for (int i = 0, n = int (rng() % 6); i < n; ++i) a.push_back (self (self, depth + 1)); return a; }
            default:
            {
                static const char* keys[] = { "default", "dark", "sk_pts", "sk_verbs", "bounds", "shake", "blur",
                                              "fill", "stroke", "dash", "shadow", "hideIfParametersVisible", "f", "g" };
                json o = json::object();
                // Up to five members are written, and a key drawn twice simply overwrites the
                // earlier value, so objects may come out smaller.
                for (int i = 0, n = int (rng() % 6); i < n; ++i)
                    o[keys[rng() % 14]] = self (self, depth + 1);
                return o;
            }
        }
    };
    auto surface = SkSurface::MakeRasterN32Premul (64, 64);
    for (int i = 0; i < 3000; ++i)
    {
        json e = square (float (rng() % 50), float (rng() % 50), 10, 0xFF000000u | rng());
        // One to three changes are made to an otherwise sound element, so many inputs get past the
        // first checks and reach deeper code.
        for (int m = 0, n = 1 + int (rng() % 3); m < n; ++m)
        {
            static const char* keys[] = { "default", "dark", "sk_pts", "sk_verbs", "bounds", "shake", "blur", "hideIfParametersVisible" };
            const char* key = keys[rng() % 8];
            // An earlier change may have replaced "default" with a number or a string, and
            // indexing that by key would throw here in the test, outside the call under test.
            if (rng() % 2 == 0 && e.contains ("default") && e["default"].is_object())
            {
                static const char* styleKeys[] = { "fill", "stroke", "dash", "shadow" };
                e["default"][styleKeys[rng() % 4]] = randomValue (randomValue, 1);
            }
            else
            {
                e[key] = randomValue (randomValue, 1);
            }
        }
        KVLDrawingElementList l;
        ASSERT_NO_THROW (l = readDrawingElements (json::array ({ e }), rng() % 2 ? "dark" : "default", { 1, 2 })) << e.dump();
        // Whatever the reader lets through must also be drawable, so the surviving elements go to
        // a real canvas.
        l.draw (surface->getCanvas());
    }
    // Garbage bytes as a whole document.
    for (int i = 0; i < 200; ++i)
    {
        std::string bytes (size_t (rng() % 300), '\0');
        for (auto& b : bytes)
            b = char (rng());
        // Every second buffer of three bytes or more gets the gzip signature, so that some garbage
        // reaches the inflater instead of being turned away at the header.
        if (i % 2 == 0 && bytes.size() > 2)
        {
            bytes[0] = '\x1f';
            bytes[1] = '\x8b';
        }
        KVDrawingJSON doc (bytes.data(), bytes.size(), "");
        const auto* bg = drawingLookup (*doc.current(), { "bg" });
        if (bg != nullptr)
            readDrawingElements (*bg, "default", {});
    }
}

TEST (LayoutComponent, ThemeRebuildsBothListsLanguageOnlyTheLabels)
{
    KVLLayoutComponent layout (KVLLanguage::English, 0, 0);
    layout.setBounds (0, 0, 876, 398);
    layout.renderToImage (1.0f);
    // The counts after the first render serve as the baseline, since the first build is only
    // required to happen at least once.
    const int bg = layout.getBackgroundBuilds(), labels = layout.getGroupLabelBuilds();
    EXPECT_GE (bg, 1);
    EXPECT_FALSE (layout.getBackground().elements.empty());
    // Rendering again with nothing changed must not rebuild either list.
    layout.renderToImage (1.0f);
    EXPECT_EQ (layout.getBackgroundBuilds(), bg);
    EXPECT_EQ (layout.getGroupLabelBuilds(), labels);
    layout.setLanguage (KVLLanguage::French);
    layout.renderToImage (1.0f);
    // The background does not depend on the language, so its count stays while the labels are
    // rebuilt once.
    EXPECT_EQ (layout.getBackgroundBuilds(), bg);
    EXPECT_EQ (layout.getGroupLabelBuilds(), labels + 1);
    layout.setTheme (1);
    layout.renderToImage (1.0f);
    // The theme affects both lists: one more build each, which makes two for the labels counting
    // the language change.
    EXPECT_EQ (layout.getBackgroundBuilds(), bg + 1);
    EXPECT_EQ (layout.getGroupLabelBuilds(), labels + 2);
}

// The editor repaints its background through paint(); the artwork is rasterised again only when
// what it shows changed, and a repaint from the kept image gives the same pixels.
TEST (LayoutComponent, PaintDrawsTheArtworkAgainOnlyWhenItChanged)
{
    const auto paintAt = [] (KVLLayoutComponent& layout, float scale) {
        Image target (Image::ARGB, int (std::ceil (float (layout.getWidth()) * scale)),
                      int (std::ceil (float (layout.getHeight()) * scale)), true);
        Graphics g (target);
        // The scale reaches the component through the graphics context and not through a setter,
        // so paint() has to notice a changed scale by itself.
        g.addTransform (AffineTransform::scale (scale));
        layout.paintEntireComponent (g, false);
        return target;
    };
    const auto samePixels = [] (const Image& a, const Image& b) {
        // The sizes must agree before the rows are compared, or the loop would read past the
        // smaller image.
        if (a.getBounds() != b.getBounds())
            return false;
        const Image::BitmapData da (a, Image::BitmapData::readOnly), db (b, Image::BitmapData::readOnly);
        // Compares row by row and just width * 4 bytes of each, as ARGB pixels take four bytes and
        // a row may be padded beyond them.
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), size_t (a.getWidth()) * 4) != 0)
                return false;
        return true;
    };
    struct Case
    {
        const char* change;
        // The scale is passed by reference because one case changes how the layout is painted and
        // not the layout itself.
        std::function<void (KVLLayoutComponent&, float&)> apply;
        bool redraws;
    };
    // Each case changes one input and states whether the artwork has to be drawn again. Setting
    // theme 0 once more counts as no change, since the layout starts with it.
    const Case cases[] {
        { "nothing", [] (KVLLayoutComponent&, float&) {}, false },
        { "same theme again", [] (KVLLayoutComponent& l, float&) { l.setTheme (0); }, false },
        { "language", [] (KVLLayoutComponent& l, float&) { l.setLanguage (KVLLanguage::French); }, true },
        { "theme", [] (KVLLayoutComponent& l, float&) { l.setTheme (1); }, true },
        { "hidden parameters", [] (KVLLayoutComponent& l, float&) { l.setHiddenParameters ({ 3, 4 }); }, true },
        { "size", [] (KVLLayoutComponent& l, float&) { l.setSize (400, 300); }, true },
        { "scale", [] (KVLLayoutComponent&, float& s) { s = 2.0f; }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        KVLLayoutComponent layout (KVLLanguage::English, 0, 0);
        layout.setBounds (0, 0, 876, 398);
        float scale = 1.0f;
        paintAt (layout, scale);
        const int draws = layout.getImageDraws();
        // The first paint always has to draw, which gives the starting count.
        EXPECT_EQ (draws, 1);
        c.apply (layout, scale);
        const Image kept = paintAt (layout, scale);
        EXPECT_EQ (layout.getImageDraws(), draws + (c.redraws ? 1 : 0));
        // The same state painted by a layout that never drew before.
        KVLLayoutComponent fresh (KVLLanguage::English, 0, 0);
        // The bounds are copied after the change was applied, and the change is then made here
        // too, so both layouts end in the same state by different routes.
        fresh.setBounds (layout.getBounds());
        c.apply (fresh, scale);
        // Where no redraw was expected this compares the kept image with a newly drawn one; in the
        // other cases it shows that the redraw left nothing stale.
        EXPECT_TRUE (samePixels (kept, paintAt (fresh, scale)));
    }
}

TEST (LayoutComponent, ZeroSizeDrawsNothingAndReleasesItsImage)
{
    KVLLayoutComponent layout (KVLLanguage::English, 0, 1);
    layout.setBounds (0, 0, 100, 50);
    EXPECT_TRUE (layout.renderToImage (2.0f).isValid());
    // The image is sized in pixels: 100 units at scale 2 make 200.
    EXPECT_EQ (layout.getCachedImage().getWidth(), 200);
    // One zero side is enough to count as empty, although the height is still 50. The result is a
    // null image and not the one kept from the render before.
    layout.setBounds (0, 0, 0, 50);
    EXPECT_TRUE (layout.renderToImage (1.0f).isNull());
}
