/*
 * Builds the in-memory preset list from the user and factory JSON files and answers lookups in it.
 * initialise registers the two sources, and loadPresets reads them in that order into presets and
 * sections, which refer to each other by index and so are cleared and rebuilt together. Then it
 * restores the fold states, chooses the default preset and renews the selection, and
 * presetsReloaded goes out last. A fault inside one file keeps what was already read from it.
 */
#include "framework/KVLPresetController.h"

#include "framework/KVLAudioParameter.h"
#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPluginState.h"
#include "framework/KVLPresetDocument.h"
#include "framework/KVLPresetFile.h"
#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace juce
{
using namespace KVLPresetDocument;

namespace
{
const Identifier kLastPresetAttribute ("LastPresetRecorded");
const char* const kLegacyProductMember = "7416";

// Guards bundleOverride, which setBundleFolderOverride writes and bundleFolder reads. A
// function-local static is built on first use, so it is ready even during static initialisation.
std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}

File& bundleOverride()
{
    static File folder;
    return folder;
}

// A function of this module, for dladdr.
void moduleAnchor() {}

// "favorite": a string, absent (null, empty object, empty array), anything
// else an error.
void readFavourite (const json& entry, StringArray& favourites)
{
    if (! entry.contains ("favorite"))
        return;
    const json& f = entry["favorite"];
    if (f.is_null() || (f.is_object() && f.empty()) || (f.is_array() && f.empty()))
        return;
    // Thrown before readPresetFile reaches the sections, so a favourite of a wrong type, such as
    // 5, leaves this file without listed presets.
    if (! f.is_string())
        throw json::type_error::create (302, "type must be string, but is " + std::string (f.type_name()), &f);
    favourites.add (jsonText (f));
}

// Normalised values from "values": members "0" to "28" that are finite
// numbers (booleans are not numbers here); the rest is ignored.
void readValues (const json& preset, std::vector<std::optional<float>>& values)
{
    if (! preset.contains ("values"))
        return;
    const json& v = preset["values"];
    if (! v.is_object())
        return;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const auto it = v.find (std::to_string (i));
        if (it == v.end() || ! it->is_number())
            continue;
        // A number can be finite as a double but not as a float, 1e39 for instance, so the check
        // comes after the narrowing. A skipped index keeps its empty optional, which means the
        // parameter is left alone.
        const float plain = static_cast<float> (it->get<double>());
        if (! std::isfinite (plain))
            continue;
        const float normalised = paramValueTo0to1 (i, plain);
        if (std::isfinite (normalised))
            values[i] = normalised;
    }
}

// The older layout (the product entry under its former member): copied in
// memory and used as read, whatever happens to the write. Only the user
// file is written back.
void adoptLegacyLayout (json& document, bool isUserFile)
{
    if (! document.is_object() || ! document.contains (kLegacyProductMember) || document.contains (kPluginCode))
        return;
    document[kPluginCode] = document[kLegacyProductMember];
    if (! isUserFile)
        return;
    try
    {
        // The conditions are tested again on onDisk, since another instance may have changed the
        // file after document was read; an entry already under kPluginCode is not overwritten.
        modifyUserFile (true, [] (json& onDisk) {
            if (onDisk.is_object() && onDisk.contains (kLegacyProductMember) && ! onDisk.contains (kPluginCode))
                onDisk[kPluginCode] = onDisk[kLegacyProductMember];
        });
    }
    catch (const std::exception&)
    {
        // The list is read from memory either way; the next load tries the write again.
    }
}

// Sections that were open before a reload stay open (matched by name).
void keepSectionsOpen (std::vector<KVLPresetSection>& sections, const std::vector<KVLPresetSection>& previous)
{
    // The first old section of the same name decides, so new sections sharing a name get the same
    // state. A name that was not there before stays closed, as read.
    for (auto& section : sections)
    {
        for (const auto& old : previous)
        {
            if (old.name == section.name)
            {
                section.open = old.open;
                break;
            }
        }
    }
}

// Why a file's text could not be read as presets, in a few words.
String describeReadFault (const std::exception& failure)
{
    String what (failure.what());
    // The JSON library's texts start with "[json.exception.<kind>.<id>] ".
    if (what.startsWith ("[json.exception."))
        what = what.fromFirstOccurrenceOf ("] ", false, false);
    if (dynamic_cast<const json::parse_error*> (&failure) != nullptr)
    {
        const String at = what.fromFirstOccurrenceOf ("at line ", false, false).upToFirstOccurrenceOf (":", false, false);
        return at.isNotEmpty() ? "it is not valid JSON (line " + at + ")" : String ("it is not valid JSON");
    }
    return "its contents are not laid out as expected (" + what + ")";
}

// An optional text member: a string, or nothing (absent, null or another type).
String optionalText (const json& preset, const char* member)
{
    if (! preset.contains (member))
        return {};
    const json& v = preset[member];
    return v.is_string() ? jsonText (v) : String();
}

} // namespace

// ---------------------------------------------------------------------------

KVLPresetController::KVLPresetController (KVLAudioProcessor& owner)
    : KVLPresetController (static_cast<AudioProcessor&> (owner), owner.pluginState)
{
}

KVLPresetController::KVLPresetController (AudioProcessor& owner, KVLPluginState& state)
    : processor (owner), pluginState (state)
{
}

KVLPresetController::~KVLPresetController() = default;

File KVLPresetController::userPresetFile()
{
    return File (kUserFilePath);
}

void KVLPresetController::setBundleFolderOverride (const File& folder)
{
    std::lock_guard<std::mutex> lock (overrideMutex());
    bundleOverride() = folder;
}

File KVLPresetController::bundleFolder()
{
    {
        std::lock_guard<std::mutex> lock (overrideMutex());
        if (bundleOverride() != File())
            return bundleOverride();
    }
    File module;
    Dl_info info {};
    // dladdr can report a relative name for a main executable, while File needs an absolute path,
    // so a name without a leading slash falls back to the executable JUCE finds.
    if (dladdr (reinterpret_cast<void*> (&moduleAnchor), &info) != 0 && info.dli_fname != nullptr
        && info.dli_fname[0] == '/')
        module = File (String::fromUTF8 (info.dli_fname));
    else
        module = File::getSpecialLocation (File::currentExecutableFile);

    // Climbs from the module's folder, so the innermost bundle wins:
    // /a/Host.app/x/P.vst3/Contents/MacOS/P passes MacOS and Contents and stops at P.vst3, not at
    // Host.app.
    for (File folder = module.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
    {
        const String name = folder.getFileName();
        for (const char* suffix : { ".vst3", ".lv2", ".component", ".app", ".vst", ".bundle" })
            if (name.endsWithIgnoreCase (suffix))
                return folder;
        if (folder.getParentDirectory() == folder)
            break;
    }
    return module.getParentDirectory();
}

File KVLPresetController::fileForSource (const KVLPresetSource& source) const
{
    if (source.kind == Factory)
        return bundleFolder().getChildFile (source.path);
    return File (source.path);
}

void KVLPresetController::initialise()
{
    // Clearing first keeps a second call from registering the files twice. The user file goes
    // first, so its favourite is tried first and, for a uuid found in both files, findPresetIndex
    // returns the user preset.
    sources.clear();
    sources.push_back ({ User, kUserFilePath });
    sources.push_back ({ Factory, kFactoryFilePath });
    loadPresets();
}

int KVLPresetController::mainChannelCount (bool input) const
{
    return input ? processor.getMainBusNumInputChannels() : processor.getMainBusNumOutputChannels();
}

String KVLPresetController::recordedUuid() const
{
    return pluginState.getAttribute (kLastPresetAttribute.toString());
}

void KVLPresetController::loadPresets()
{
    // A selection without a uuid is recorded as nothing: remember it here to find it again.
    std::optional<PresetWithoutUuid> withoutUuid;
    // Must run before the lists are cleared, since the selection is an index into the old ones.
    if (selectedPreset && *selectedPreset < presets.size() && presets[*selectedPreset].uuid.isEmpty())
    {
        const KVLPreset& p = presets[*selectedPreset];
        const auto section = static_cast<size_t> (p.section);
        withoutUuid = PresetWithoutUuid { p.source, section < sections.size() ? sections[section].name : String(), p.name };
    }

    const std::vector<KVLPresetSection> previous = sections;
    sections.clear();
    presets.clear();
    userFileProblem = String();
    StringArray favourites;
    const std::pair<int, int> channels { mainChannelCount (true), mainChannelCount (false) };

    for (const auto& source : sources)
        readPresetFile (source, channels, favourites);
    // Has to come before the selection, which opens the selected preset's section; the other way
    // round an old closed state could fold it again. The default is chosen before the selection
    // too, as that falls back on it.
    keepSectionsOpen (sections, previous);
    chooseDefaultPreset (favourites);
    selectRecordedOrDefaultPreset (withoutUuid);

    presetsReloaded.emit();
}

void KVLPresetController::readPresetFile (const KVLPresetSource& source, const std::pair<int, int>& channels,
                                          StringArray& favourites)
{
    const File file = fileForSource (source);
    const bool isUserFile = source.kind == User;
    std::string text;
    if (isUserFile)
    {
        // Only a missing user file counts as empty; one that cannot be read is reported.
        try
        {
            text = KVLPresetFile::readTextToRewrite (file);
        }
        catch (const std::exception& failure)
        {
            // Keeps the part after the last ": ", so "x: y: Permission denied" becomes "Permission
            // denied"; a text without that separator is kept whole.
            userFileProblem = String (failure.what()).fromLastOccurrenceOf (": ", false, false);
            return;
        }
    }
    else
    {
        text = KVLPresetFile::readText (file);
    }
    if (text.empty())
        return;

    // The section being read: its presets get a section record even when
    // the file ends in a fault before the section is complete.
    String sectionName;
    int start = static_cast<int> (presets.size());
    // Records the presets added since start as one section: with 5 listed before and 3 added it
    // stores first 5, count 3, end 8. A section without listed presets gets no record. Moving
    // start to end makes a repeated call, from the catch block, add nothing.
    const auto closeSection = [&] {
        const int end = static_cast<int> (presets.size());
        if (end > start)
            sections.push_back ({ sectionName, false, start, end - start, end, source.kind });
        start = end;
    };

    try
    {
        json document = KVLPresetFile::parse (text);
        adoptLegacyLayout (document, isUserFile);

        // Another product's entries alone are fine; anything but an object is not.
        if (! document.is_object())
            throw json::type_error::create (302, "the file does not hold an object", &document);
        if (! document.contains (kPluginCode))
            return;
        const json& entry = document[kPluginCode];
        if (! entry.is_object())
            throw json::type_error::create (302, "the presets' entry is not an object", &entry);
        readFavourite (entry, favourites);
        if (! entry.contains ("sections"))
            return;

        int sectionPlace = -1;
        for (const json& section : entry["sections"])
        {
            ++sectionPlace;
            if (section.is_null())
                continue;
            if (! section.is_object())
                throw json::type_error::create (302, "a section is not an object", &section);
            sectionName = section.contains ("section") && section["section"].is_string()
                              ? jsonText (section["section"])
                              : String();
            start = static_cast<int> (presets.size());
            if (section.contains ("presets"))
            {
                int entryPlace = -1;
                for (const json& p : section["presets"])
                {
                    ++entryPlace;
                    if (! p.is_object())
                        throw json::type_error::create (302, "a preset is not an object", &p);
                    if (! isListedEntry (p, channels))
                        continue;
                    KVLPreset preset;
                    // The section record is pushed after its presets, so the next free index in
                    // sections is the one this preset's section will get.
                    preset.section = static_cast<int> (sections.size());
                    preset.name = jsonText (p["name"]);
                    preset.note = optionalText (p, "note");
                    preset.uuid = optionalText (p, "uuid");
                    readValues (p, preset.values);
                    preset.source = source.kind;
                    // Places in the file, not in the list: with sections [null, A] and A holding a
                    // hidden entry and then P, P gets fileSection 1 and fileEntry 1, although A
                    // may be listed section 0.
                    preset.fileSection = sectionPlace;
                    preset.fileEntry = entryPlace;
                    presets.push_back (std::move (preset));
                }
            }
            closeSection();
            sectionName = String();
        }
    }
    catch (const std::exception& failure)
    {
        // This file contributes what was read before the fault.
        closeSection();
        // A fault in the factory file is not reported; what was read before it is listed all the
        // same.
        if (isUserFile)
            userFileProblem = describeReadFault (failure);
    }
}

void KVLPresetController::chooseDefaultPreset (const StringArray& favourites)
{
    // Each favourite in turn (the user file's first) that names a preset
    // becomes the default, and one that names a user preset ends the search;
    // without any, the first factory preset.
    bool found = false;
    for (const auto& uuid : favourites)
    {
        // A factory match does not end the loop, so a later favourite that is found replaces it.
        if (const auto index = findPresetIndex (uuid))
        {
            defaultPresetIndex = *index;
            found = true;
            if (presets[*index].source == User)
                break;
        }
    }
    if (! found)
    {
        // The old index belongs to the list before the reload. With an empty list it stays 0, and
        // the bounds test in getDefaultPreset turns that into null.
        defaultPresetIndex = 0;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (presets[i].source == Factory)
            {
                defaultPresetIndex = static_cast<unsigned> (i);
                break;
            }
        }
    }
}

void KVLPresetController::selectRecordedOrDefaultPreset (const std::optional<PresetWithoutUuid>& previous)
{
    selectedPreset.reset();

    const String recorded = recordedUuid();
    std::optional<unsigned> index;
    bool fromRecord = false;
    if (recorded.isNotEmpty())
    {
        // A recorded uuid that no preset has leaves index empty, and the default is taken below;
        // previous is not tried in that case.
        index = findPresetIndex (recorded);
        fromRecord = index.has_value();
    }
    else if (previous)
    {
        // Nothing recorded because the selected preset has no uuid: the same preset again if
        // the list still has it (the modified flag is left as it is).
        for (size_t i = 0; i < presets.size(); ++i)
        {
            const KVLPreset& p = presets[i];
            const auto section = static_cast<size_t> (p.section);
            if (p.uuid.isEmpty() && p.source == previous->source && p.name == previous->name
                && section < sections.size() && sections[section].name == previous->section)
            {
                index = static_cast<unsigned> (i);
                fromRecord = true;
                break;
            }
        }
    }
    if (! index)
        index = defaultPresetIndex;
    if (! presets.empty() && *index < presets.size()
        && presets[*index].section < static_cast<int> (sections.size()))
    {
        // Both flags are false: a reload asks for no undo step and for no preset values to be
        // applied to the parameters.
        selectPreset (*index, false, false);
        sections[static_cast<size_t> (presets[*index].section)].open = true;
        // A preset found again keeps the modified flag as it was. When the default stands in, the
        // flag is worked out anew, since the current parameter values may differ from that preset.
        if (! fromRecord)
            updateModifiedState();
    }
}

std::optional<unsigned> KVLPresetController::findPresetIndex (const String& uuid) const
{
    // The first match wins. An empty uuid would match the first preset without one, which is why
    // selectRecordedOrDefaultPreset tests the recorded uuid for empty before calling.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].uuid == uuid)
            return static_cast<unsigned> (i);
    return {};
}

bool KVLPresetController::hasUuidOfItsOwn (unsigned index) const
{
    // Presets with the uuids A, B, A give false for indices 0 and 2 and true for 1.
    if (index >= presets.size() || presets[index].uuid.isEmpty())
        return false;
    const String& uuid = presets[index].uuid;
    for (size_t i = 0; i < presets.size(); ++i)
        if (i != index && presets[i].uuid == uuid)
            return false;
    return true;
}

DVNChecked<String> KVLPresetController::getPresetName (const String& uuid) const
{
    const auto index = findPresetIndex (uuid);
    if (! index || presets[*index].name.isEmpty())
        return String ("None");
    return presets[*index].name;
}

DVNChecked<String> KVLPresetController::getPresetNote (const String& uuid) const
{
    const auto index = findPresetIndex (uuid);
    if (! index)
        return {};
    return presets[*index].note;
}

const KVLPreset* KVLPresetController::getDefaultPreset() const noexcept
{
    // The pointer refers into presets and dangles after the next loadPresets, which clears that
    // vector.
    return defaultPresetIndex < presets.size() ? &presets[defaultPresetIndex] : nullptr;
}
} // namespace juce
