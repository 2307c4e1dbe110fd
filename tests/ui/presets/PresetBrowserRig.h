/*
 * Builds the preset files on disk first and the processor after them, so a test starts from known
 * presets and can check results in two places: the live parameter value and the user file.
 * BrowserRig owns the files, the processor and a share of its controller. The free functions call
 * a component's mouse handlers directly, without hit testing, so the caller picks the component
 * that receives the event. A gesture is press, then dragTo if needed, then release, and pump lets
 * deferred work run before the test looks at the outcome.
 */
#pragma once
// A processor with our factory presets and a few user presets in a temporary home (never the
// user's real preset file), and helpers that feed synthetic mouse events to browser rows.

#include "PresetTestSupport.h"
#include "WidgetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"
#include "ui/presets/KVLPresetView.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "support/SourceTree.h"

namespace presettest
{
using nlohmann::json;

inline const char* const kU1 = "a0000000-0000-4000-8000-000000000001";
inline const char* const kU2 = "a0000000-0000-4000-8000-000000000002";
inline const char* const kU3 = "a0000000-0000-4000-8000-000000000003";
inline const char* const kU4 = "a0000000-0000-4000-8000-000000000004";
// The parameter whose value tells which preset was applied.
constexpr int kProbeParameter = 6;

inline json userPreset (const std::string& name, const std::string& note, const char* uuid, double probe)
{
    // Values are keyed by the parameter index as text, so a probe of 11 gives "values": { "6":
    // 11.0 }.
    json p = { { "name", name }, { "values", { { std::to_string (kProbeParameter), probe } } } };
    // An empty note or a null uuid leaves its key out altogether, which lets a test build presets
    // lacking them.
    if (! note.empty())
        p["note"] = note;
    if (uuid != nullptr)
        p["uuid"] = uuid;
    return p;
}

// Two user sections: "User" with three presets, "Live" with one.
inline json defaultUserDocument()
{
    json user = { { "section", "User" }, { "about", "User presets. Hooray!\n" },
                  { "presets", json::array ({ userPreset ("Night Drive", "Late and slow, for the last song", kU1, 11.0),
                                              userPreset ("Tape Echo Sketch", "", kU2, 22.0),
                                              userPreset ("Broadcast Safe", "Gentle enough for radio", kU3, 33.0) }) } };
    // json::array keeps the single preset wrapped in a list; plain braces around one element can
    // be taken as a copy of it.
    json live = { { "section", "Live" }, { "presets", json::array ({ userPreset ("Stage Wobble", "", kU4, 44.0) }) } };
    return { { "LM3X", { { "sections", json::array ({ user, live }) } } } };
}

struct BrowserRig
{
    explicit BrowserRig (const json& userDocument = defaultUserDocument())
    {
        home.factoryFile().getParentDirectory().createDirectory();
        juce::File (lumeris::test::sourcePath ("resources/presets/KVPresets.json")).copyFileTo (home.factoryFile());
        // Pass a null document to start without writing a user file.
        if (! userDocument.is_null())
            home.writeUser (userDocument.dump (4));
        processor = std::make_unique<juce::KVLAudioProcessor>();
        controller = processor->presetController;
    }

    float probe() const
    {
        return processor->parameters[static_cast<size_t> (kProbeParameter)]->getPlainValue();
    }
    std::vector<std::string> userNames (size_t section = 0) const
    {
        std::vector<std::string> names;
        // Reads the file, not the controller, so it shows what was really saved. The section must
        // exist, because lookups on a const document do not create missing entries.
        const json document = home.userDocument();
        for (const auto& p : document["LM3X"]["sections"][section]["presets"])
            names.push_back (p["name"].get<std::string>());
        return names;
    }
    void makeUserFileReadOnly() const { ::chmod (home.userFile().getFullPathName().toRawUTF8(), 0444); }
    // The index counts through the controller's whole preset list, not within a section.
    int indexOf (const char* uuid) const { return static_cast<int> (controller->findPresetIndex (uuid).value()); }

    // Declared first so that it is destroyed last, after the controller share and the processor.
    lumeris::test::TempHome home;
    std::unique_ptr<juce::KVLAudioProcessor> processor;
    std::shared_ptr<juce::KVLPresetController> controller;
};

// Mouse events in a row's own coordinates, as the GUI library delivers them.
inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = widgettest::leftButton())
{
    c.mouseDown (widgettest::mouseAt (c, at, mods));
}
inline void dragTo (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    // Each event is built separately, so from must repeat the point given to press.
    c.mouseDrag (widgettest::mouseAt (c, to, widgettest::leftButton(), 1, true, from));
}
inline void release (juce::Component& c, juce::Point<float> from, juce::Point<float> to, bool dragged = true)
{
    c.mouseUp (widgettest::mouseAt (c, to, widgettest::leftButton(), 1, dragged, from));
}
inline void click (juce::Component& c, juce::Point<float> at = { 40.0f, 5.0f })
{
    press (c, at);
    release (c, at, at, false);
}

// Runs the message loop briefly (asynchronous rebuilds, popup menus).
inline void pump (int ms = 50)
{
    // The condition is never true, so only the timeout ends the wait.
    toolkittest::pumpMessagesUntil ([] { return false; }, ms);
}
} // namespace presettest
