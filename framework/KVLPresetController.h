#pragma once
// The preset controller: the presets of the factory file (inside the plug-in
// bundle) and of the user file (~/Music/Drovane/DvnUserPresets.json) as one
// list grouped into sections; the default preset; the selected preset, its
// application to the parameters and the modified flag; the operations that
// edit the user file.
//
// Message thread only (or the thread that constructs the processor); no lock
// is taken in memory. Applying a preset sets parameters, whose values reach
// the audio thread through their atomics.
//
// The user file may hold the entries of several products, each under its
// plug-in code; this product reads and writes only its own entry and writes
// the others back unchanged. Every change of the user file is a
// read-modify-write under an inter-process lock (a lock file beside it), and
// the file is replaced atomically (temporary file + rename), so instances
// saving at the same moment keep each other's presets. A failed write throws
// KVLPresetFileError and changes nothing in memory; a user file that does not
// parse makes an editing operation throw the JSON library's error before
// anything is written.

#include "framework/KVLSignals.h"
#include "product/DVNChecked.h"
#include "product/DVNParamDescriptor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace juce
{
class KVLAudioProcessor;
class AudioProcessor;
class KVLPluginState;

enum PresetSourceKind : int
{
    Factory = 0,
    User = 1
};

struct KVLPresetSource
{
    PresetSourceKind kind = User;
    String path;
};

struct KVLPresetSection
{
    String name;
    bool open = false;
    int first = 0;
    int count = 0;
    int end = 0;
    int source = User;
};

struct KVLPreset
{
    int section = 0;
    String name;
    String note;
    String uuid;
    // Normalised values (not clamped) by parameter index; empty: left alone.
    std::vector<std::optional<float>> values = std::vector<std::optional<float>> (kNumParameters);
    int source = User;
    // Where its file holds it: the index in the product entry's "sections" and in that
    // section's "presets" (entries the list leaves out count too). The user file's edits find
    // the entry the user chose there, whatever its uuid.
    int fileSection = -1;
    int fileEntry = -1;
};

// A user-file write that did not happen (lock, permissions, disk).
class KVLPresetFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The user file no longer holds the chosen preset where the list read it (changed by another
// instance or by hand since): nothing was changed, and the list was read again.
class KVLPresetGoneError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class KVLPresetController : public KVLSignals::Trackable
{
public:
    using Values = std::array<float, kNumParameters>;

    static constexpr const char* kUserFilePath = "~/Music/Drovane/DvnUserPresets.json";
    static constexpr const char* kFactoryFilePath = "Contents/Resources/KVPresets.json";
    static constexpr const char* kUserSectionAbout = "User presets. Hooray!\n";

    // The processor supplies the parameters, the main buses and the plug-in
    // state. Reads no file.
    explicit KVLPresetController (KVLAudioProcessor& owner);
    // The same for any processor with the 29 parameters and a plug-in state.
    KVLPresetController (AudioProcessor& owner, KVLPluginState& state);
    ~KVLPresetController() override;

    KVLSignals::Signal<void()> defaultPresetChanged;
    KVLSignals::Signal<void (bool)> modifiedChanged;
    KVLSignals::Signal<void (const String&, bool)> presetNameChanged;
    KVLSignals::Signal<void (const String&)> presetRecorded;
    KVLSignals::Signal<void (String)> presetChangeBegin;
    KVLSignals::Signal<void (unsigned int)> presetSelected;
    KVLSignals::Signal<void (unsigned int)> sectionOpened;
    KVLSignals::Signal<void (String)> presetChangeEnd;
    KVLSignals::Signal<void()> presetsReloaded;

    // ---- Files and the list ----
    // Registers the user file, then the factory file, and loads them.
    void initialise();
    // Rebuilds the sections and presets from the files, chooses the default
    // preset and restores the recorded selection; emits presetsReloaded. A
    // selected preset without a uuid (nothing recorded) stays selected when
    // the new list has it (same source, section name and name).
    void loadPresets();
    // What kept the user file from being read at the last load (a short
    // reason: the system's error, "it is not valid JSON (line 3, column 7)",
    // ...); empty when it was read or is missing. The list then holds what was
    // read before the fault, and the file is left as it is.
    const String& getUserFileProblem() const noexcept { return userFileProblem; }
    std::optional<unsigned> findPresetIndex (const String& uuid) const;
    // Whether the preset has a uuid that no other listed preset has: only
    // such a preset can be found again by its uuid (a lookup takes the first).
    bool hasUuidOfItsOwn (unsigned index) const;
    // The preset's name, or "None" (no such preset, or an empty name).
    DVNChecked<String> getPresetName (const String& uuid) const;
    // Not valid when no preset has the uuid.
    DVNChecked<String> getPresetNote (const String& uuid) const;

    const std::vector<KVLPreset>& getPresets() const noexcept { return presets; }
    const std::vector<KVLPresetSection>& getSections() const noexcept { return sections; }
    // The fold state the preset browser shows (kept across reloads by section name).
    void setSectionOpen (unsigned index, bool open) noexcept
    {
        if (index < sections.size())
            sections[index].open = open;
    }
    unsigned getDefaultPresetIndex() const noexcept { return defaultPresetIndex; }
    std::optional<unsigned> getSelectedPreset() const noexcept { return selectedPreset; }
    bool isModified() const noexcept { return modified; }
    // The default preset, when the list has one.
    const KVLPreset* getDefaultPreset() const noexcept;

    // The file of a source: the user path as given ("~" is the home folder),
    // the factory path inside the bundle of the module this code is in.
    File fileForSource (const KVLPresetSource& source) const;
    static File userPresetFile();
    // The folder of the plug-in bundle that holds this code (.vst3, .lv2,
    // .component, .app), found from the loaded module's own path; a module
    // outside a bundle (the Standalone, a test) gives its own folder.
    static File bundleFolder();
    // Tests point the factory file elsewhere (an empty File restores the rule).
    static void setBundleFolderOverride (const File& folder);

    // ---- Selection and modified tracking ----
    bool selectPreset (unsigned index, bool recordUndo, bool applyValues);
    bool selectPresetByUuid (const std::string& uuid);
    void restorePresetSelection (const String& uuid, bool modifiedFlag);
    // The same for the preset at index (one its uuid cannot name: none, or a shared one).
    void restorePresetSelectionAt (unsigned index, bool modifiedFlag);
    String getLastPresetUuid() const;
    String getLastPresetName() const;
    bool isParameterModified (unsigned index, float normalisedValue) const;
    void updateModifiedState (std::optional<unsigned> index = {}, std::optional<float> normalisedValue = {});
    // Sets the flag and announces a change (the parameter manager's restore).
    void setModified (bool flag);

    // ---- Editing (user file) ----
    //
    // The operations that take a uuid refuse (throw std::invalid_argument, nothing changed) one
    // that several listed presets share: they could not tell which one was meant. Those that
    // take an index act on exactly that preset's entry, found where the list read it, whatever
    // its uuid (none, or one it shares); when the file no longer holds it there they throw
    // KVLPresetGoneError before anything is written.
    void writeUserPreset (const String& name, const String& note, const String& url, const String& uuid,
                          const Values& values);
    String saveNewUserPreset (const String& name, const String& note, const String& url, const Values& values);
    // Refuses (throws std::invalid_argument) a uuid that a listed factory
    // preset has: a user preset must never share a factory preset's identity.
    void replaceUserPreset (const String& uuid, const String& name, const String& note, const String& url,
                            const Values& values);
    void updateUserPreset (const String& uuid, const String& url, const Values& values);
    void editUserPreset (const String& uuid, const String& name, const String& note);
    // Removes that preset's entry only (another entry with the same uuid stays).
    void deleteUserPreset (unsigned index);
    // position: the place in the preset's section of the user file.
    void moveUserPreset (unsigned index, int position);
    // listedPosition: the place among the section's listed presets (the list leaves out entries
    // without a name or for other channel layouts); those hidden entries keep their places
    // between the listed ones. A position past the last listed preset puts it right after that.
    void moveUserPresetToListedPosition (unsigned index, int listedPosition);
    // Refuses (throws std::invalid_argument, nothing changed) a preset
    // without a uuid of its own (hasUuidOfItsOwn).
    void setFavoritePreset (unsigned index);

private:
    int mainChannelCount (bool input) const;
    // Throws std::invalid_argument when uuid is shared by several listed presets (`what`: what
    // could not be done, "updated").
    void refuseSharedUuid (const String& uuid, const char* what) const;
    // Changes the user file's entry of listed user preset index (see KVLPreset::fileSection):
    // change gets the section's "presets" list and the entry's place in it. Reloads the list
    // after; throws KVLPresetGoneError (after reloading) when the entry is not there.
    template <typename Change> void changeEntryOf (unsigned index, Change&& change);
    String recordedUuid() const;
    void applyPresetValues (const KVLPreset& preset);
    // The steps of loadPresets: one file's sections and presets (appended;
    // its favourite collected), the default preset, then the selection.
    void readPresetFile (const KVLPresetSource& source, const std::pair<int, int>& channels, StringArray& favourites);
    void chooseDefaultPreset (const StringArray& favourites);
    // A selected preset without a uuid, to be found again after a reload.
    struct PresetWithoutUuid
    {
        int source = User;
        String section, name;
    };
    void selectRecordedOrDefaultPreset (const std::optional<PresetWithoutUuid>& previous);

    AudioProcessor& processor;
    KVLPluginState& pluginState;
    unsigned defaultPresetIndex = 0;
    std::optional<unsigned> selectedPreset { 0u };
    bool modified = false;
    std::vector<KVLPresetSection> sections;
    std::vector<KVLPreset> presets;
    std::vector<KVLPresetSource> sources;
    String userFileProblem;
};
} // namespace juce
