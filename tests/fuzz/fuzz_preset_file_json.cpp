// Fuzz target: the preset files (factory file in the bundle, user file in the
// home folder) as the preset controller reads and edits them. The first byte
// chooses the set-up:
//   bit 0: the bytes are the user file (else the factory file);
//   bit 1: the other file holds the shipped factory presets (else it is
//          missing);
//   bit 2: (user file only) a new preset is saved into it afterwards.
// Checks, besides not crashing: the list is well formed (sections cover
// their presets, every preset points at its section, default and selection
// within the list); applying any preset leaves every parameter at a value in
// 0..1; a save either throws and leaves the file's bytes as they were, or
// writes a document that lists the new preset in its first section and keeps the
// file's other members.

#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPresetController.h"
#include "framework/KVLPresetFile.h"
#include "product/ProductIdentity.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support/SourceTree.h"

namespace
{
void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "preset file fuzz: %s\n", what);
        std::abort();
    }
}

// A home folder and a bundle folder of the target's own, made once.
struct Folders
{
    Folders()
    {
        root = juce::File::createTempFile ("lumeris-preset-fuzz");
        root.createDirectory();
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        juce::KVLPresetController::setBundleFolderOverride (root.getChildFile ("Fuzz.vst3"));
        factoryFile().getParentDirectory().createDirectory();
        userFile().getParentDirectory().createDirectory();
        shipped = juce::KVLPresetFile::readText (juce::File (lumeris::test::sourcePath ("resources/presets/KVPresets.json")));
        check (! shipped.empty(), "the shipped factory presets are missing");
    }

    juce::File factoryFile() const { return root.getChildFile ("Fuzz.vst3/Contents/Resources/KVPresets.json"); }
    juce::File userFile() const { return root.getChildFile ("Music/Drovane/DvnUserPresets.json"); }

    static void write (const juce::File& file, const std::string& text)
    {
        check (file.replaceWithData (text.data(), text.size()), "cannot write a preset file");
    }

    juce::File root;
    std::string shipped;
};

void checkList (const juce::KVLPresetController& controller)
{
    const auto& presets = controller.getPresets();
    const auto& sections = controller.getSections();
    int next = 0;
    for (const auto& section : sections)
    {
        check (section.first == next && section.count > 0 && section.end == section.first + section.count,
               "sections do not cover the list in order");
        check (section.end <= static_cast<int> (presets.size()), "a section reaches past the list");
        next = section.end;
    }
    check (next == static_cast<int> (presets.size()), "presets outside every section");
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const int s = presets[i].section;
        check (s >= 0 && s < static_cast<int> (sections.size()), "a preset's section is not listed");
        const auto& section = sections[static_cast<size_t> (s)];
        check (static_cast<int> (i) >= section.first && static_cast<int> (i) < section.end,
               "a preset lies outside its section");
        check (presets[i].values.size() == kNumParameters, "a preset's values are not one per parameter");
        for (const auto& v : presets[i].values)
            check (! v || std::isfinite (*v), "a preset value is not finite");
    }
    if (! presets.empty())
        check (controller.getDefaultPresetIndex() < presets.size(), "the default preset is not listed");
    if (const auto selected = controller.getSelectedPreset())
        check (*selected < presets.size() || presets.empty(), "the selected preset is not listed");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Folders folders;
    static juce::KVLAudioProcessor* const processor = new juce::KVLAudioProcessor();
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const bool intoUser = (flags & 1) != 0;
    const bool otherShipped = (flags & 2) != 0;
    const bool save = intoUser && (flags & 4) != 0;
    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);

    const auto& dataFile = intoUser ? folders.userFile() : folders.factoryFile();
    const auto& otherFile = intoUser ? folders.factoryFile() : folders.userFile();
    Folders::write (dataFile, bytes);
    if (otherShipped)
        Folders::write (otherFile, folders.shipped);
    else
        otherFile.deleteFile();

    juce::KVLPresetController controller (*processor);
    controller.initialise();
    checkList (controller);

    const auto& presets = controller.getPresets();
    for (unsigned i = 0; i < presets.size() && i < 64; ++i)
    {
        controller.selectPreset (i, false, true);
        for (auto* parameter : processor->getParameters())
        {
            const float v = parameter->getValue();
            check (v >= 0.0f && v <= 1.0f, "a preset left a parameter outside 0..1");
        }
    }

    if (save)
    {
        juce::KVLPresetController::Values values {};
        for (unsigned i = 0; i < kNumParameters; ++i)
            values[i] = processor->getParameters()[static_cast<int> (i)]->getValue();
        // The file as it is now: loading may already have rewritten it (an
        // older layout gets the product's member added).
        const std::string before = juce::KVLPresetFile::readText (folders.userFile());
        juce::String uuid;
        bool saved = false;
        try
        {
            uuid = controller.saveNewUserPreset ("Fuzz", "", "", values);
            saved = true;
        }
        catch (const std::exception&)
        {
        }
        const std::string after = juce::KVLPresetFile::readText (folders.userFile());
        if (! saved)
        {
            check (after == before, "a failed save changed the user file");
        }
        else
        {
            nlohmann::json document;
            try
            {
                document = nlohmann::json::parse (after);
            }
            catch (const std::exception&)
            {
                check (false, "a save wrote a file that does not parse");
            }
            const nlohmann::json* list = nullptr;
            if (document.is_object() && document.contains (kPluginCode))
            {
                const auto& entry = document.at (kPluginCode);
                if (entry.is_object() && entry.contains ("sections") && entry.at ("sections").is_array()
                    && ! entry.at ("sections").empty() && entry.at ("sections").at (0).is_object()
                    && entry.at ("sections").at (0).contains ("presets"))
                    list = &entry.at ("sections").at (0).at ("presets");
            }
            check (list != nullptr && list->is_array(), "a save wrote no first section with presets");
            bool listed = false;
            for (const auto& element : *list)
                listed = listed
                         || (element.is_object() && element.contains ("uuid")
                             && element.at ("uuid") == uuid.toStdString());
            check (listed, "the saved preset is not in the first section");

            nlohmann::json original;
            try
            {
                original = juce::KVLPresetFile::parse (before);
            }
            catch (const std::exception&)
            {
            }
            if (original.is_object())
                for (const auto& [key, value] : original.items())
                    if (key != kPluginCode)
                        check (document.contains (key) && document.at (key) == value,
                               "a save lost or changed another product's entry");
            checkList (controller);
        }
    }
    return 0;
}
