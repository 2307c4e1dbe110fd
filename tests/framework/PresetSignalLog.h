/*
 * Turns a preset controller's signals into text entries in one list, so that a test can check both
 * their order and their arguments. The constructor connects nine signals to handlers; a handler
 * appends one entry to log, and a test compares the list as a whole or asks contains() for one
 * entry. Signals sent before construction are missing from it.
 */
#pragma once
// Records the preset controller's signals in the order they come.

#include "framework/KVLPresetController.h"

#include <string>
#include <vector>

namespace lumeris::test
{
struct PresetSignalLog : KVLSignals::Trackable
{
    explicit PresetSignalLog (juce::KVLPresetController& c)
    {
        c.defaultPresetChanged.connect (this, &PresetSignalLog::defaultChanged);
        c.modifiedChanged.connect (this, &PresetSignalLog::modified);
        c.presetNameChanged.connect (this, &PresetSignalLog::name);
        c.presetRecorded.connect (this, &PresetSignalLog::recorded);
        c.presetChangeBegin.connect (this, &PresetSignalLog::begin);
        c.presetSelected.connect (this, &PresetSignalLog::selected);
        c.sectionOpened.connect (this, &PresetSignalLog::opened);
        c.presetChangeEnd.connect (this, &PresetSignalLog::end);
        c.presetsReloaded.connect (this, &PresetSignalLog::reloaded);
    }
    void defaultChanged() { log.push_back ("default"); }
    void modified (bool f) { log.push_back (std::string ("modified:") + (f ? "1" : "0")); }
    // The flag goes last: a name "Lead" gives "name:Lead:1" when it is set and "name:Lead:0" when
    // it is not.
    void name (const juce::String& n, bool fresh) { log.push_back ("name:" + n.toStdString() + (fresh ? ":1" : ":0")); }
    void recorded (const juce::String& u) { log.push_back ("recorded:" + u.toStdString()); }
    void begin (juce::String u) { log.push_back ("begin:" + u.toStdString()); }
    void selected (unsigned i) { log.push_back ("selected:" + std::to_string (i)); }
    void opened (unsigned i) { log.push_back ("opened:" + std::to_string (i)); }
    void end (juce::String u) { log.push_back ("end:" + u.toStdString()); }
    void reloaded() { log.push_back ("reloaded"); }

    // Compares whole entries, so "modified" does not match "modified:1". A hit tells nothing about
    // order or repeats; for those, look at log itself.
    bool contains (const std::string& entry) const
    {
        for (const auto& e : log)
            if (e == entry)
                return true;
        return false;
    }
    std::vector<std::string> log;
};
} // namespace lumeris::test
