#include "framework/KVLPresetController.h"

#include "framework/KVLAudioParameter.h"
#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPluginState.h"
#include "framework/KVLPresetFile.h"
#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace juce
{
using json = nlohmann::json;

namespace
{
const Identifier kLastPresetAttribute ("LastPresetRecorded");
const char* const kLegacyProductMember = "7416";

// The largest channel count a "channels" pair may name.
constexpr int64_t kMaxChannelCount = 64;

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

String jsonText (const json& value)
{
    return String::fromUTF8 (value.get_ref<const std::string&>().c_str());
}

// "favorite": a string, absent (null, empty object, empty array), anything
// else an error.
void readFavourite (const json& entry, StringArray& favourites)
{
    if (! entry.contains ("favorite"))
        return;
    const json& f = entry["favorite"];
    if (f.is_null() || (f.is_object() && f.empty()) || (f.is_array() && f.empty()))
        return;
    if (! f.is_string())
        throw json::type_error::create (302, "type must be string, but is " + std::string (f.type_name()), &f);
    favourites.add (jsonText (f));
}

// A "channels" pair's count: an integer of a sensible size, else nothing.
std::optional<int> channelCount (const json& v)
{
    if (v.is_number_unsigned())
    {
        const auto n = v.get<uint64_t>();
        if (n <= static_cast<uint64_t> (kMaxChannelCount))
            return static_cast<int> (n);
        return {};
    }
    if (v.is_number_integer())
    {
        const auto n = v.get<int64_t>();
        if (n >= 0 && n <= kMaxChannelCount)
            return static_cast<int> (n);
    }
    return {};
}

// The preset's channel pairs; entries that are not pairs of small integers
// are dropped.
std::vector<std::pair<int, int>> readChannels (const json& preset)
{
    std::vector<std::pair<int, int>> pairs;
    if (! preset.contains ("channels"))
        return pairs;
    const json& channels = preset["channels"];
    if (! channels.is_array())
        return pairs;
    for (const json& element : channels)
    {
        if (! element.is_array() || element.size() != 2)
            continue;
        const auto in = channelCount (element[0]);
        const auto out = channelCount (element[1]);
        if (in && out)
            pairs.emplace_back (*in, *out);
    }
    return pairs;
}

// Whether the preset list shows a file entry: it has a name, and it lists no channel layouts or
// lists the processor's (main input and output channel counts).
bool isListedEntry (const json& preset, const std::pair<int, int>& channels)
{
    if (! preset.is_object() || ! preset.contains ("name") || ! preset["name"].is_string())
        return false;
    const auto pairs = readChannels (preset);
    return pairs.empty() || std::find (pairs.begin(), pairs.end(), channels) != pairs.end();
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
        const float plain = static_cast<float> (it->get<double>());
        if (! std::isfinite (plain))
            continue;
        const float normalised = paramValueTo0to1 (i, plain);
        if (std::isfinite (normalised))
            values[i] = normalised;
    }
}

// An optional text member: a string, or nothing (absent, null or another type).
String optionalText (const json& preset, const char* member)
{
    if (! preset.contains (member))
        return {};
    const json& v = preset[member];
    return v.is_string() ? jsonText (v) : String();
}

json userSectionTemplate()
{
    json section = json::object();
    section["section"] = "User";
    section["about"] = KVLPresetController::kUserSectionAbout;
    section["presets"] = json::array();
    return section;
}

json makeEntry (const String& name, const String& note, const String& url, const String& uuid,
                const KVLPresetController::Values& values)
{
    json entry = json::object();
    entry["name"] = name.toStdString();
    entry["note"] = note.toStdString();
    entry["url"] = url.toStdString();
    entry["uuid"] = uuid.toStdString();
    json v = json::object();
    for (unsigned i = 0; i < kNumParameters; ++i)
        v[std::to_string (i)] = static_cast<double> (values[i]);
    entry["values"] = std::move (v);
    return entry;
}

bool memberEquals (const json& element, const char* member, const std::string& text)
{
    if (! element.is_object())
        return false;
    const auto it = element.find (member);
    return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

// document["LM3X"]["sections"][0]["presets"], creating what is missing: an
// empty "sections" grows to one section, a first section without "presets"
// gets an empty list. Throws the JSON library's type error where the
// document has another kind of value.
json& firstSectionPresets (json& document)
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
    if (dladdr (reinterpret_cast<void*> (&moduleAnchor), &info) != 0 && info.dli_fname != nullptr
        && info.dli_fname[0] == '/')
        module = File (String::fromUTF8 (info.dli_fname));
    else
        module = File::getSpecialLocation (File::currentExecutableFile);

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
    const std::vector<KVLPresetSection> previous = sections;
    sections.clear();
    presets.clear();
    StringArray favourites;
    const std::pair<int, int> channels { mainChannelCount (true), mainChannelCount (false) };

    for (const auto& source : sources)
    {
        const File file = fileForSource (source);
        const std::string text = KVLPresetFile::readText (file);
        if (text.empty())
            continue;

        // The section being read: its presets get a section record even when
        // the file ends in a fault before the section is complete.
        String sectionName;
        int start = static_cast<int> (presets.size());
        const auto closeSection = [&] {
            const int end = static_cast<int> (presets.size());
            if (end > start)
                sections.push_back ({ sectionName, false, start, end - start, end, source.kind });
            start = end;
        };

        try
        {
            json document = KVLPresetFile::parse (text);

            if (document.is_object() && document.contains (kLegacyProductMember) && ! document.contains (kPluginCode))
            {
                // The older layout: copied in memory and used as read, whatever
                // happens to the write. Only the user file is written back.
                document[kPluginCode] = document[kLegacyProductMember];
                if (source.kind == User)
                {
                    try
                    {
                        modifyUserFile (true, [] (json& onDisk) {
                            if (onDisk.is_object() && onDisk.contains (kLegacyProductMember)
                                && ! onDisk.contains (kPluginCode))
                                onDisk[kPluginCode] = onDisk[kLegacyProductMember];
                        });
                    }
                    catch (const std::exception&)
                    {
                    }
                }
            }

            if (! document.is_object() || ! document.contains (kPluginCode))
                continue;
            const json& entry = document[kPluginCode];
            if (! entry.is_object())
                continue;
            readFavourite (entry, favourites);
            if (! entry.contains ("sections"))
                continue;

            for (const json& section : entry["sections"])
            {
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
                    for (const json& p : section["presets"])
                    {
                        if (! p.is_object())
                            throw json::type_error::create (302, "a preset is not an object", &p);
                        if (! isListedEntry (p, channels))
                            continue;
                        KVLPreset preset;
                        preset.section = static_cast<int> (sections.size());
                        preset.name = jsonText (p["name"]);
                        preset.note = optionalText (p, "note");
                        preset.uuid = optionalText (p, "uuid");
                        readValues (p, preset.values);
                        preset.source = source.kind;
                        presets.push_back (std::move (preset));
                    }
                }
                closeSection();
                sectionName = String();
            }
        }
        catch (const std::exception&)
        {
            // This file contributes what was read before the fault.
            closeSection();
        }
    }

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

    // The default preset: each favourite in turn (the user file's first)
    // that names a preset becomes the default, and one that names a user
    // preset ends the search; without any, the first factory preset.
    bool found = false;
    for (const auto& uuid : favourites)
    {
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

    selectedPreset.reset();

    const String recorded = recordedUuid();
    std::optional<unsigned> index;
    bool fromRecord = false;
    if (recorded.isNotEmpty())
    {
        index = findPresetIndex (recorded);
        fromRecord = index.has_value();
    }
    if (! index)
        index = defaultPresetIndex;
    if (! presets.empty() && *index < presets.size()
        && presets[*index].section < static_cast<int> (sections.size()))
    {
        selectPreset (*index, false, false);
        sections[static_cast<size_t> (presets[*index].section)].open = true;
        if (! fromRecord)
            updateModifiedState();
    }

    presetsReloaded.emit();
}

std::optional<unsigned> KVLPresetController::findPresetIndex (const String& uuid) const
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].uuid == uuid)
            return static_cast<unsigned> (i);
    return {};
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
    return defaultPresetIndex < presets.size() ? &presets[defaultPresetIndex] : nullptr;
}

// ---------------------------------------------------------------------------
// Selection, application and modified tracking

void KVLPresetController::applyPresetValues (const KVLPreset& preset)
{
    const auto locked = pluginState.readParameterLockStates();
    const auto& list = processor.getParameters();
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (locked[i] || ! preset.values[i].has_value())
            continue;
        const float v = jlimit (0.0f, 1.0f, *preset.values[i]);
        if (static_cast<int> (i) < list.size())
        {
            list[static_cast<int> (i)]->setValue (v);
            list[static_cast<int> (i)]->sendValueChangedMessageToListeners (v);
        }
    }
}

bool KVLPresetController::selectPreset (unsigned index, bool recordUndo, bool applyValues)
{
    if (presets.empty() || index >= presets.size())
        return false;
    if (selectedPreset && *selectedPreset == index && ! modified)
        return false;

    const std::optional<unsigned> before = selectedPreset;
    selectedPreset = index;
    const KVLPreset& preset = presets[index];
    const auto sectionIndex = static_cast<size_t> (preset.section);

    if (sectionIndex < sections.size() && ! sections[sectionIndex].open)
    {
        sections[sectionIndex].open = true;
        sectionOpened.emit (static_cast<unsigned> (preset.section));
    }

    const bool undoable = recordUndo && before.has_value();
    if (undoable)
        presetChangeBegin.emit (*before < presets.size() ? presets[*before].uuid : preset.uuid);

    if (applyValues)
    {
        applyPresetValues (preset);
        modified = false;
        modifiedChanged.emit (false);
    }

    presetNameChanged.emit (preset.name, true);
    presetRecorded.emit (preset.uuid);
    presetSelected.emit (index);
    if (undoable)
        presetChangeEnd.emit (preset.uuid);
    return true;
}

bool KVLPresetController::selectPresetByUuid (const std::string& uuid)
{
    const auto index = findPresetIndex (String::fromUTF8 (uuid.c_str()));
    if (! index)
        throw std::runtime_error ("DVNChecked: value not valid");
    return selectPreset (*index, true, true);
}

void KVLPresetController::restorePresetSelection (const String& uuid, bool modifiedFlag)
{
    const auto index = findPresetIndex (uuid);
    if (! index)
        return;
    selectPreset (*index, false, false);
    modified = modifiedFlag;
    modifiedChanged.emit (modifiedFlag);
    presetNameChanged.emit (presets[*index].name, false);
    presetRecorded.emit (presets[*index].uuid);
}

void KVLPresetController::setModified (bool flag)
{
    if (modified == flag)
        return;
    modified = flag;
    modifiedChanged.emit (flag);
}

String KVLPresetController::getLastPresetUuid() const
{
    const String recorded = recordedUuid();
    return recorded.isNotEmpty() ? recorded : String (kProductUUID);
}

String KVLPresetController::getLastPresetName() const
{
    const String recorded = recordedUuid();
    if (recorded.isEmpty())
        return {};
    const auto index = findPresetIndex (recorded);
    return index ? presets[*index].name : String();
}

bool KVLPresetController::isParameterModified (unsigned index, float normalisedValue) const
{
    if (index == 0 || presets.empty() || ! selectedPreset || *selectedPreset >= presets.size())
        return false;
    const auto& values = presets[*selectedPreset].values;
    if (index >= values.size() || ! values[index].has_value())
        return false;
    return paramValueFrom0to1 (index, normalisedValue) != paramValueFrom0to1 (index, *values[index]);
}

void KVLPresetController::updateModifiedState (std::optional<unsigned> index, std::optional<float> normalisedValue)
{
    bool flag = false;
    if (index && normalisedValue && isParameterModified (*index, *normalisedValue))
    {
        flag = true;
    }
    else
    {
        const auto& list = processor.getParameters();
        for (int i = 0; i < list.size() && i < static_cast<int> (kNumParameters); ++i)
        {
            auto* parameter = list[i];
            const auto* own = dynamic_cast<const KVLAudioParameter*> (parameter);
            const unsigned parameterIndex = own != nullptr ? static_cast<unsigned> (own->getIndex()) : static_cast<unsigned> (i);
            if (index && parameterIndex == *index)
                continue;
            if (isParameterModified (parameterIndex, parameter->getValue()))
            {
                flag = true;
                break;
            }
        }
    }
    const bool old = modified;
    modified = flag;
    if (flag != old)
        modifiedChanged.emit (flag);
}

// ---------------------------------------------------------------------------
// Editing

void KVLPresetController::writeUserPreset (const String& name, const String& note, const String& url,
                                           const String& uuid, const Values& values)
{
    const json entry = makeEntry (name, note, url, uuid, values);
    const std::string nameText = name.toStdString();
    modifyUserFile (true, [&] (json& document) {
        const bool hasSections = document.is_object() && document.contains (kPluginCode)
                                 && document[kPluginCode].is_object() && document[kPluginCode].contains ("sections");
        if (! hasSections)
            document[kPluginCode]["sections"] = json::array ({ userSectionTemplate() });
        // A preset that keeps its uuid (update, replace) is rewritten where it
        // is, in whichever section holds it: appending it to the first section
        // would leave two presets with one uuid.
        const std::string uuidText = uuid.toStdString();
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

    loadPresets();
    if (const auto index = findPresetIndex (uuid))
        selectPreset (*index, true, true);
    modifiedChanged.emit (false);
}

String KVLPresetController::saveNewUserPreset (const String& name, const String& note, const String& url,
                                               const Values& values)
{
    const String uuid = Uuid().toDashedString();
    writeUserPreset (name, note, url, uuid, values);
    return uuid;
}

void KVLPresetController::replaceUserPreset (const String& uuid, const String& name, const String& note,
                                             const String& url, const Values& values)
{
    const auto index = findPresetIndex (uuid);
    if (index && presets[*index].source != User)
        throw std::invalid_argument (("replaceUserPreset: " + uuid + " is a factory preset").toStdString());
    writeUserPreset (name, note, url, uuid, values);
}

void KVLPresetController::updateUserPreset (const String& uuid, const String& url, const Values& values)
{
    const auto index = findPresetIndex (uuid);
    if (! index || presets[*index].source != User)
        return;
    const KVLPreset preset = presets[*index];
    writeUserPreset (preset.name, preset.note, url, preset.uuid, values);
}

void KVLPresetController::editUserPreset (const String& uuid, const String& name, const String& note)
{
    const String oldName = *getPresetName (uuid);
    const String oldNote = *getPresetNote (uuid);
    if (name == oldName && note == oldNote)
        return;
    const std::string uuidText = uuid.toStdString();
    modifyUserFile (false, [&] (json& document) {
        bool done = false;
        forEachPresetList (document, [&] (json& presetList) {
            for (json& element : presetList)
            {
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
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    const std::string uuid = presets[index].uuid.toStdString();
    modifyUserFile (true, [&] (json& document) {
        forEachPresetList (document, [&] (json& list) {
            json kept = json::array();
            for (json& element : list)
                if (! memberEquals (element, "uuid", uuid))
                    kept.push_back (std::move (element));
            list = std::move (kept);
        });
    });
    loadPresets();
}

void KVLPresetController::moveUserPreset (unsigned index, int position)
{
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    const std::string uuid = presets[index].uuid.toStdString();
    modifyUserFile (true, [&] (json& document) {
        forEachPresetList (document, [&] (json& list) {
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (memberEquals (list[i], "uuid", uuid))
                {
                    json moved = list[i];
                    list.erase (list.begin() + static_cast<std::ptrdiff_t> (i));
                    const auto at = static_cast<std::ptrdiff_t> (jlimit (0, static_cast<int> (list.size()), position));
                    list.insert (list.begin() + at, std::move (moved));
                    break;
                }
            }
        });
    });
    loadPresets();
}

void KVLPresetController::moveUserPresetToListedPosition (unsigned index, int listedPosition)
{
    if (index >= presets.size() || ! userPresetFile().existsAsFile())
        return;
    const std::string uuid = presets[index].uuid.toStdString();
    const std::pair<int, int> channels { mainChannelCount (true), mainChannelCount (false) };
    listedPosition = std::max (listedPosition, 0);
    modifyUserFile (true, [&] (json& document) {
        forEachPresetList (document, [&] (json& list) {
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (! memberEquals (list[i], "uuid", uuid))
                    continue;
                json moved = list[i];
                list.erase (list.begin() + static_cast<std::ptrdiff_t> (i));
                // Before the listed entry that now has listedPosition listed entries in front of
                // it; past the last listed one, right after it (hidden entries stay in between).
                size_t at = 0;
                int listed = 0;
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
                break;
            }
        });
    });
    loadPresets();
}

void KVLPresetController::setFavoritePreset (unsigned index)
{
    if (index >= presets.size() || index == defaultPresetIndex)
        return;
    const std::string uuid = presets[index].uuid.toStdString();
    modifyUserFile (true, [&] (json& document) { document[kPluginCode]["favorite"] = uuid; });
    defaultPresetIndex = index;
    loadPresets();
    defaultPresetChanged.emit();
}
} // namespace juce
