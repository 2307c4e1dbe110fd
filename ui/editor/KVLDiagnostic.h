#pragma once
// The diagnostics report: a keyed table of short texts about the running instance (and, at
// full depth, the host, the settings link, the computer and the preferences), and its
// formatting into styled text pieces for the diagnostics popup or, joined, the clipboard.
//
// Collection runs on the message thread when the popup is built (brief) and when it is
// clicked (full); it writes one value into the preference store (the store test) and nothing
// else. Formatting reads only its arguments; the loads are single atomic floats written by
// the audio and render threads.

#include "framework/KVLAudioProcessor.h"
#include "ui/editor/KVLSystemInfo.h"
#include "ui/toolkit/KVLFonts.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
namespace KVLDiagnostic
{
using Table = std::map<std::string, String>;

// The build's source revision (seven hexadecimal digits).
String buildIdentifier();

// "Mono", "Stereo", "Quad", "5.1", "7.0.6", "9.1.4", ...; "Disabled" outside 0...24. The
// sets JUCE 7.0.5 has no description for (7.0.6, 9.0.4, 9.0.6, 9.1.4) are named here.
String channelLayoutName (int layoutCode);

// "x" written in general notation with up to six significant digits (44.1, 48, 176.4).
String generalNotation (double x);

// What the editor hands to the collection.
struct Inputs
{
    const KVLAudioProcessor* processor = nullptr;
    // The editor's copy of the processor's audio snapshot, once it has one.
    std::optional<KVLAudioProcessor::AudioParamsForUI> audio;
    float scaleFactor = 1.0f;
    // (title, label of the current value) of every user preference, in any order.
    std::vector<std::pair<String, String>> preferences;
    // Full depth only.
    std::shared_ptr<KVLSystemInfo> system;
    // The preference store scope of the store test (the maker-wide one when empty).
    std::string prefsScope;
};

Table collect (const Inputs& inputs, bool brief);

// One line per preference ordered by title (byte order): "title: label\n".
String preferencesText (std::vector<std::pair<String, String>> preferences);

// The host's name: host detection's description, with the executable's name in parentheses
// when detection knows none.
String hostName (KVLSystemInfo& system);

// Writes the time in seconds under "Diagnostic" in the scope, synchronises the scope and reads
// the value back: "Passed", or "Failed" when the store could not write or gives another value.
String preferenceStoreTest (const std::string& scope);

struct TextItem
{
    String text;
    KVLTextStyle style;
};

// Base style and its variants.
KVLTextStyle baseStyle();
KVLTextStyle headingStyle();
KVLTextStyle valueStyle();
KVLTextStyle noteStyle();
KVLTextStyle hintStyle();

// The DSP load and sample rate of a report whose table has no audio snapshot (no sample rate).
inline constexpr const char* kNoAudioRunning = "No audio running";

// "3.3%" for 3.26; "Loading..." without a value (empty pointer or a negative load).
String dspUsageText (const std::shared_ptr<KVLAudioProcessor::CPUUsage>& audio);
// "< 1%" below 1, else the floor and "%"; "Loading..." without a value.
String gpuUsageText (const std::shared_ptr<KVLAudioProcessor::CPUUsage>& render);
// Milliseconds of latency samples at a rate in kilohertz: "23", "0", "0.5", "0.05".
String latencyNote (const String& latency, const String& sampleRateKHz);

std::vector<TextItem> format (const Table& table, const std::shared_ptr<KVLAudioProcessor::CPUUsage>& audio,
                              const std::shared_ptr<KVLAudioProcessor::CPUUsage>& render, bool forPopup,
                              const String& build = buildIdentifier());

// The item texts joined: the clipboard's text.
String plainText (const std::vector<TextItem>& items);
} // namespace KVLDiagnostic
} // namespace juce
