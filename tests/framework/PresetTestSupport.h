#pragma once
// A temporary home folder for preset and settings tests: HOME and
// XDG_CONFIG_HOME point into it, and the factory preset file is looked up in
// a bundle folder inside it. Fixture files live in tests/framework/fixtures.

#include "framework/KVLPresetController.h"
#include "framework/KVLPresetFile.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/SourceTree.h"

namespace lumeris::test
{
inline juce::File fixture (const char* name)
{
    return juce::File (sourcePath ("tests/framework/fixtures")).getChildFile (name);
}

// A file that exists but that this thread cannot read: mode 0200 (write only), and for root,
// whose capabilities read any file, the calling thread's capabilities to override file
// permissions are dropped while the object lives (capabilities belong to a thread on Linux;
// the test calls the code under test on this same thread). Restores both when it goes.
class UnreadableFile
{
public:
    explicit UnreadableFile (const juce::File& f) : file (f)
    {
        ::chmod (file.getFullPathName().toRawUTF8(), 0200);
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall (SYS_capset, &header, reduced) == 0;
    }
    ~UnreadableFile()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
        ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    }
    UnreadableFile (const UnreadableFile&) = delete;
    UnreadableFile& operator= (const UnreadableFile&) = delete;

    // Whether this thread really cannot read it now (false: the test cannot show anything).
    bool holds() const
    {
        juce::FileInputStream in (file);
        return ! in.openedOk();
    }

private:
    juce::File file;
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool dropped = false;
};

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

// The uuids of four of our factory presets (resources/presets).
inline const juce::String F1 = "f0000000-0000-4000-8000-000000000001";
inline const juce::String F2 = "f0000000-0000-4000-8000-000000000002";
inline const juce::String F3 = "f0000000-0000-4000-8000-000000000003";
inline const juce::String F4 = "f0000000-0000-4000-8000-000000000004";
} // namespace lumeris::test
