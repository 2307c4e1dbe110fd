#pragma once
// Shared pieces of the editor tests: a temporary home with the preference files written as a
// test wants them, a system appearance the test sets, and a rig that opens the real editor of
// a real processor in a window on the virtual display and pumps the message loop.

#include "GLHarness.h"
#include "tests/framework/PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPrefsEntry.h"
#include "ui/editor/KVLAudioProcessorEditor.h"
#include "ui/editor/KVLSystemAppearance.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "support/SourceTree.h"

namespace editortest
{
using juce::KVLAudioProcessor;
using juce::KVLAudioProcessorEditor;
using juce::KVLPrefsEntry;

inline std::string makerId() { return KVLPrefsEntry::applicationId (""); }
inline std::string productId() { return KVLPrefsEntry::applicationId ("7416"); }

inline juce::File prefsFile (const std::string& id)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile (id + ".json");
}

// The store as a fresh process would find it: the two files hold exactly these values.
inline void storePreferences (const nlohmann::json& maker, const nlohmann::json& product)
{
    for (const auto& [id, values] : { std::pair { makerId(), maker }, std::pair { productId(), product } })
    {
        const auto file = prefsFile (id);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (values.dump());
        KVLPrefsEntry::synchronize (id); // the process takes the file's values
    }
}

inline nlohmann::json readPreferences (const std::string& id)
{
    KVLPrefsEntry::synchronize (id);
    const auto file = prefsFile (id);
    if (! file.existsAsFile())
        return nlohmann::json::object();
    return nlohmann::json::parse (file.loadFileAsString().toStdString());
}

struct FakeAppearance final : juce::KVLSystemAppearance
{
    bool dark = false;
    int asked = 0;
    bool isDarkModeActive() override
    {
        ++asked;
        return dark;
    }
};

// Replaces the system appearance for the fixture's lifetime.
struct AppearanceScope
{
    FakeAppearance appearance;
    AppearanceScope() { juce::KVLSystemAppearance::setReplacement (&appearance); }
    ~AppearanceScope() { juce::KVLSystemAppearance::setReplacement (nullptr); }
};

// A processor and its editor in a window of their own.
class EditorRig
{
public:
    explicit EditorRig (bool prepare = true)
    {
        juce::registerLumerisEditor();
        home.factoryFile().getParentDirectory().createDirectory();
        juce::File (lumeris::test::sourcePath ("resources/presets/KVPresets.json")).copyFileTo (home.factoryFile());
        processor = std::make_unique<KVLAudioProcessor>();
        if (prepare)
            processor->prepareToPlay (48000.0, 512);
    }
    ~EditorRig() { close(); }

    KVLAudioProcessorEditor* open()
    {
        auto* e = processor->createEditorIfNeeded();
        editor = dynamic_cast<KVLAudioProcessorEditor*> (e);
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            takeFocus();
        }
        return editor;
    }

    // Gives the window the keyboard focus, as a user's click would. Without a window manager
    // nothing else does, and JUCE's pop-up menus close at once while no window of the
    // application is focused.
    bool takeFocus()
    {
        if (editor == nullptr || editor->getPeer() == nullptr)
            return false;
        editor->getPeer()->grabFocus();
        return toolkittest::pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 5000);
    }

    void close()
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        processor->editorBeingDeleted (editor);
        delete editor;
        editor = nullptr;
        toolkittest::pumpMessagesUntil ([] { return false; }, 5);
    }

    // Pumps until the editor has drawn n more frames (false on a timeout). The editor draws
    // only when something changes or moves, so each tick is asked for a frame.
    bool waitForFrames (int n, int timeoutMs = 10000)
    {
        const int target = editor->renderedFrames.load() + n;
        return toolkittest::pumpMessagesUntil ([&] {
            editor->requestFrame();
            return editor->renderedFrames.load() >= target;
        }, timeoutMs);
    }
    void pump (int ms) { toolkittest::pumpMessagesUntil ([] { return false; }, ms); }

    lumeris::test::TempHome home;
    std::unique_ptr<KVLAudioProcessor> processor;
    KVLAudioProcessorEditor* editor = nullptr;
};
} // namespace editortest
