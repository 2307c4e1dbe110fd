// The user file's JSON as the preset controller's parts read and change it:
// the product entry's sections and preset lists, and one locked
// read-modify-write of the file. Internal to the framework.
#pragma once

#include "framework/KVLPresetController.h"
#include "framework/KVLPresetFile.h"
#include "product/ProductIdentity.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace juce::KVLPresetDocument
{
using json = nlohmann::json;

// A JSON string member's text.
String jsonText (const json& value);

// Whether the preset list shows a file entry: it has a name, and it lists no channel layouts or
// lists the processor's (main input and output channel counts).
bool isListedEntry (const json& preset, const std::pair<int, int>& channels);

// An empty "User" section.
json userSectionTemplate();

// A user preset entry with every parameter's value.
json makeEntry (const String& name, const String& note, const String& url, const String& uuid,
                const KVLPresetController::Values& values);

// Whether `element` is an object whose `member` is the string `text`.
bool memberEquals (const json& element, const char* member, const std::string& text);

// document["LM3X"]["sections"][0]["presets"], creating what is missing: an
// empty "sections" grows to one section, a first section without "presets"
// gets an empty list. Throws the JSON library's type error where the
// document has another kind of value.
inline json& firstSectionPresets (json& document)
{
    json& list = document[kPluginCode]["sections"][0]["presets"];
    if (list.is_null())
        list = json::array();
    if (! list.is_array())
        throw json::type_error::create (308, "\"presets\" is not an array", &list);
    return list;
}

// The sections of the product entry that hold a list of presets.
template <typename F>
void forEachPresetList (json& document, F&& f)
{
    if (! document.is_object() || ! document.contains (kPluginCode))
        return;
    json& entry = document[kPluginCode];
    if (! entry.is_object() || ! entry.contains ("sections"))
        return;
    for (json& section : entry["sections"])
        if (section.is_object() && section.contains ("presets") && section["presets"].is_array())
            f (section["presets"]);
}

// One read-modify-write of the user file under the inter-process lock:
// read (again, under the lock), change, replace atomically. A file that is
// there but cannot be read is refused, never taken for an empty one.
template <typename Change>
void modifyUserFile (bool emptyIsNull, Change&& change)
{
    const File file = KVLPresetController::userPresetFile();
    KVLPresetFile::ScopedFileLock lock (file);
    json document = KVLPresetFile::parse (KVLPresetFile::readTextToRewrite (file), emptyIsNull);
    change (document);
    KVLPresetFile::writeAtomically (file, KVLPresetFile::serialise (document));
}
} // namespace juce::KVLPresetDocument
