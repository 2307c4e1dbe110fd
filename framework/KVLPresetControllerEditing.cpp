// The preset controller's edits of the user file: save, replace, update,
// edit, delete, move and the favourite. Each is one locked read-modify-write
// of the file, then a reload of the list.
#include "framework/KVLPresetController.h"

#include "framework/KVLPresetDocument.h"
#include "framework/KVLUnitText.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace juce
{
using namespace KVLPresetDocument;

namespace
{
// The entry of a listed preset in a document read again: the list at preset.fileSection and the
// entry's place in it, when that entry is still the preset (the same name, and the same uuid or
// none); nothing otherwise.
std::optional<std::pair<json*, size_t>> findEntryOf (json& document, const KVLPreset& preset)
{
    // A negative place is turned away before the casts to size_t below, where -1 would become a
    // huge index.
    if (preset.fileSection < 0 || preset.fileEntry < 0 || ! document.is_object())
        return {};
    const auto product = document.find (kPluginCode);
    if (product == document.end() || ! product->is_object())
        return {};
    const auto sectionList = product->find ("sections");
    if (sectionList == product->end() || ! sectionList->is_array() ||
        static_cast<size_t> (preset.fileSection) >= sectionList->size())
        return {};
    json& section = (*sectionList)[static_cast<size_t> (preset.fileSection)];
    if (! section.is_object())
        return {};
    const auto list = section.find ("presets");
    const auto at = static_cast<size_t> (preset.fileEntry);
    if (list == section.end() || ! list->is_array() || at >= list->size())
        return {};
    // This also turns away an entry that is not an object, since memberEquals gives false for one.
    const json& entry = (*list)[at];
    if (! memberEquals (entry, "name", preset.name.toStdString()))
        return {};
    const auto uuid = entry.find ("uuid");
    // A missing uuid, or one that is not a string, reads as empty text, so a preset listed without
    // a uuid can still be found by its place and name.
    const String entryUuid = uuid != entry.end() && uuid->is_string() ? jsonText (*uuid) : String();
    if (entryUuid != preset.uuid)
        return {};
    // The pointer leads into the caller's document and holds as long as the document does. The
    // entry is given by its index, because callers erase and insert in the list.
    return std::make_pair (&*list, at);
}
} // namespace

// The edits that look an entry up by uuid take the first match, which could be another preset when
// two share the uuid. They call this before they open the file. A uuid the list does not know
// passes, so each caller decides what that means.
void KVLPresetController::refuseSharedUuid (const String& uuid, const char* what) const
{
    const auto index = findPresetIndex (uuid);
    if (index && ! hasUuidOfItsOwn (*index))
        throw std::invalid_argument ((inCurlyQuotes (presets[*index].name) +
                                      " has no identifier of its own in the preset file (another preset has the "
                                      "same one), so it cannot be " +
                                      what + ".")
                                         .toStdString());
}

// Finds the entry by its recorded place and not by uuid, so it also serves presets whose uuid is
// empty or shared. The caller checks that index is within presets. The change receives the list
// that holds the entry and the entry's position in it.
template <typename Change> void KVLPresetController::changeEntryOf (unsigned index, Change&& change)
{
    const KVLPreset preset = presets[index];
    try
    {
        modifyUserFile (true, [&] (json& document) {
            // A factory preset has no entry here: the file is written back as read.
            if (preset.source != User)
                return;
            const auto entry = findEntryOf (document, preset);
            // Throwing here leaves modifyUserFile before its write, so the file stays as it was.
            if (! entry)
                throw KVLPresetGoneError ((inCurlyQuotes (preset.name) +
                                           " is no longer where the list found it in the preset file (the file was "
                                           "changed elsewhere), so nothing was changed.")
                                              .toStdString());
            change (*entry->first, entry->second);
        });
    }
    catch (const KVLPresetGoneError&)
    {
        // Nothing was written; the list shows what the file holds now.
        loadPresets();
        throw;
    }
    loadPresets();
}

// Looks for the entry to overwrite by uuid in all sections, then by name in the first section, and
// appends when neither matches. Saving "Bass" under a new uuid while the first section has a
// "Bass" therefore overwrites that entry, and the entry takes the new uuid.
void KVLPresetController::writeUserPreset (const String& name, const String& note, const String& url,
                                           const String& uuid, const Values& values)
{
    const json entry = makeEntry (name, note, url, uuid, values);
    const std::string nameText = name.toStdString();
    modifyUserFile (true, [&] (json& document) {
        const bool hasSections = document.is_object() && document.contains (kPluginCode)
                                 && document[kPluginCode].is_object() && document[kPluginCode].contains ("sections");
        // A missing or empty file arrives as null, and the subscripts turn it into an object.
        // Setting just "sections" keeps the other members of the product entry, such as
        // "favorite". A document of another kind, such as an array, makes the subscript throw
        // before anything is written.
        if (! hasSections)
            document[kPluginCode]["sections"] = json::array ({ userSectionTemplate() });
        // A preset that keeps its uuid (update, replace) is rewritten where it
        // is, in whichever section holds it: appending it to the first section
        // would leave two presets with one uuid.
        const std::string uuidText = uuid.toStdString();
        // The first match wins. The pointer stays good because no list grows or shrinks before it
        // is used.
        json* found = nullptr;
        forEachPresetList (document, [&] (json& presetList) {
            for (json& element : presetList)
                if (found == nullptr && memberEquals (element, "uuid", uuidText))
                    found = &element;
        });
        if (found != nullptr)
        {
            *found = entry;
            return;
        }
        // The name is compared in the first section alone; a preset of the same name in a later
        // section is left as it is.
        json& list = firstSectionPresets (document);
        for (json& element : list)
        {
            if (memberEquals (element, "name", nameText))
            {
                element = entry;
                return;
            }
        }
        list.push_back (entry);
    });

    // The reload comes first, because the index to select must belong to the new list.
    loadPresets();
    if (const auto index = findPresetIndex (uuid))
        selectPreset (*index, true, true);
    // selectPreset emits nothing when the preset is already selected and unmodified, so the
    // listeners are told here in that case too.
    modifiedChanged.emit (false);
}

String KVLPresetController::saveNewUserPreset (const String& name, const String& note, const String& url,
                                               const Values& values)
{
    const String uuid = Uuid().toDashedString();
    writeUserPreset (name, note, url, uuid, values);
    return uuid;
}

// Throws for a factory preset, but accepts a uuid the list does not know: writeUserPreset then
// goes by name or appends.
void KVLPresetController::replaceUserPreset (const String& uuid, const String& name, const String& note,
                                             const String& url, const Values& values)
{
    const auto index = findPresetIndex (uuid);
    if (index && presets[*index].source != User)
        throw std::invalid_argument (("replaceUserPreset: " + uuid + " is a factory preset").toStdString());
    refuseSharedUuid (uuid, "replaced");
    writeUserPreset (name, note, url, uuid, values);
}

// Unlike replaceUserPreset, this does nothing for an unknown uuid or a factory preset.
void KVLPresetController::updateUserPreset (const String& uuid, const String& url, const Values& values)
{
    const auto index = findPresetIndex (uuid);
    if (! index || presets[*index].source != User)
        return;
    refuseSharedUuid (uuid, "updated");
    // This must be a copy: writeUserPreset takes the texts by reference and still uses the uuid
    // after it has reloaded the list.
    const KVLPreset preset = presets[*index];
    writeUserPreset (preset.name, preset.note, url, preset.uuid, values);
}

void KVLPresetController::editUserPreset (const String& uuid, const String& name, const String& note)
{
    // The caller must pass a uuid that both lookups find, since their results are dereferenced
    // directly.
    const String oldName = *getPresetName (uuid);
    const String oldNote = *getPresetNote (uuid);
    if (name == oldName && note == oldNote)
        return;
    refuseSharedUuid (uuid, "edited");
    const std::string uuidText = uuid.toStdString();
    // With false, a missing or empty file is a parse error instead of a null document, so an edit
    // does not create a file.
    modifyUserFile (false, [&] (json& document) {
        bool done = false;
        forEachPresetList (document, [&] (json& presetList) {
            for (json& element : presetList)
            {
                // Just the first match is changed, and its url, uuid and values stay.
                if (! done && memberEquals (element, "uuid", uuidText))
                {
                    element["name"] = name.toStdString();
                    element["note"] = note.toStdString();
                    done = true;
                }
            }
        });
    });
    if (getLastPresetUuid() == uuid)
        presetNameChanged.emit (name, false);
    loadPresets();
}

void KVLPresetController::deleteUserPreset (unsigned index)
{
    // Without the file check, modifyUserFile would start from a null document and could create a
    // file for a factory preset.
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    changeEntryOf (index, [] (json& list, size_t at) { list.erase (list.begin() + static_cast<std::ptrdiff_t> (at)); });
}

// The position is counted after the entry has been taken out. Moving A from 0 to 2 in A B C D
// leaves B C D, then gives B C A D.
void KVLPresetController::moveUserPreset (unsigned index, int position)
{
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    changeEntryOf (index, [position] (json& list, size_t from) {
        json moved = std::move (list[from]);
        list.erase (list.begin() + static_cast<std::ptrdiff_t> (from));
        // The size is already one smaller here, so a position past the end puts the entry last and
        // a negative one puts it first.
        const auto at = static_cast<std::ptrdiff_t> (jlimit (0, static_cast<int> (list.size()), position));
        list.insert (list.begin() + at, std::move (moved));
    });
}

// Like moveUserPreset, but the position counts just the entries the preset list shows for the
// current channel layout, while hidden ones keep their order.
void KVLPresetController::moveUserPresetToListedPosition (unsigned index, int listedPosition)
{
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    const std::pair<int, int> channels { mainChannelCount (true), mainChannelCount (false) };
    // No upper limit is needed, because the loop below stops after the last listed entry.
    listedPosition = std::max (listedPosition, 0);
    changeEntryOf (index, [&] (json& list, size_t from) {
        json moved = std::move (list[from]);
        list.erase (list.begin() + static_cast<std::ptrdiff_t> (from));
        // Before the listed entry that now has listedPosition listed entries in front of
        // it; past the last listed one, right after it (hidden entries stay in between).
        size_t at = 0;
        int listed = 0;
        // With A, hidden H, B, hidden K left in the list, position 1 passes A, skips H and stops
        // at B, so at is 2. Position 5 runs to the end with at 3, between B and K. With no listed
        // entry, at stays 0.
        for (size_t k = 0; k < list.size(); ++k)
        {
            if (! isListedEntry (list[k], channels))
                continue;
            if (listed == listedPosition)
            {
                at = k;
                break;
            }
            ++listed;
            at = k + 1;
        }
        list.insert (list.begin() + static_cast<std::ptrdiff_t> (at), std::move (moved));
    });
}

void KVLPresetController::setFavoritePreset (unsigned index)
{
    if (index >= presets.size())
        return;
    // The favourite names its preset by uuid: an empty or shared one would name another preset
    // (or several) when the files are read again.
    if (! hasUuidOfItsOwn (index))
        throw std::invalid_argument ((inCurlyQuotes (presets[index].name)
                                      + " has no identifier of its own in the preset file, so it cannot be the default "
                                        "preset.")
                                         .toStdString());
    if (index == defaultPresetIndex)
        return;
    const std::string uuid = presets[index].uuid.toStdString();
    // A missing file is created here with just the favourite in it. The index below changes after
    // the write, so a failed write leaves the default preset as it was.
    modifyUserFile (true, [&] (json& document) { document[kPluginCode]["favorite"] = uuid; });
    defaultPresetIndex = index;
    loadPresets();
    defaultPresetChanged.emit();
}
} // namespace juce
