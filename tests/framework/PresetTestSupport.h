#pragma once
// A temporary home folder for preset and settings tests: HOME and
// XDG_CONFIG_HOME point into it, and the factory preset file is looked up in
// a bundle folder inside it. Fixture files live in tests/framework/fixtures.

#include "framework/KVLPresetController.h"
#include "framework/KVLPresetFile.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace lumeris::test
{
inline juce::File fixture (const char* name)
{
    return juce::File (LUMERIS_FRAMEWORK_FIXTURES).getChildFile (name);
}

class TempHome
{
public:
    TempHome()
        : root (juce::File::createTempFile ("lumeris-home"))
    {
        root.createDirectory();
        saveEnv ("HOME", oldHome, hadHome);
        saveEnv ("XDG_CONFIG_HOME", oldConfig, hadConfig);
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        bundle().createDirectory();
        juce::KVLPresetController::setBundleFolderOverride (bundle());
    }

    ~TempHome()
    {
        juce::KVLPresetController::setBundleFolderOverride (juce::File());
        restoreEnv ("HOME", oldHome, hadHome);
        restoreEnv ("XDG_CONFIG_HOME", oldConfig, hadConfig);
        root.deleteRecursively();
    }

    juce::File bundle() const { return root.getChildFile ("Test.vst3"); }
    juce::File factoryFile() const { return bundle().getChildFile ("Contents/Resources/KVPresets.json"); }
    juce::File userFile() const { return root.getChildFile ("Music/Drovane/DvnUserPresets.json"); }

    static void write (const juce::File& file, const std::string& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (juce::String::fromUTF8 (text.c_str()), false, false, nullptr);
    }
    void writeFactory (const std::string& text) const { write (factoryFile(), text); }
    void writeUser (const std::string& text) const { write (userFile(), text); }
    void copyFixtureToFactory (const char* name) const
    {
        factoryFile().getParentDirectory().createDirectory();
        fixture (name).copyFileTo (factoryFile());
    }
    void copyFixtureToUser (const char* name) const
    {
        userFile().getParentDirectory().createDirectory();
        fixture (name).copyFileTo (userFile());
    }
    std::string userText() const { return juce::KVLPresetFile::readText (userFile()); }
    nlohmann::json userDocument() const { return nlohmann::json::parse (userText()); }

    juce::File root;

private:
    static void saveEnv (const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv (name);
        had = v != nullptr;
        value = had ? v : "";
    }
    static void restoreEnv (const char* name, const std::string& value, bool had)
    {
        if (had)
            ::setenv (name, value.c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::string oldHome, oldConfig;
    bool hadHome = false, hadConfig = false;
};
} // namespace lumeris::test
