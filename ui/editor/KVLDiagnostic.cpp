/*
 * Gathers facts about the running plug-in into a table of strings, then turns that table into
 * styled text. collect fills the table, format lays it out for the popup or the clipboard, and
 * plainText joins the pieces. The DSP and GPU loads are not in the table: format reads them from
 * the shared usage objects on each call, so one table can be formatted repeatedly while the loads
 * change. A key that collect left out shows as "?" or drops its row, which is how a brief or
 * partial collection stays printable.
 */
#include "ui/editor/KVLDiagnostic.h"

#include "framework/KVLPrefsEntry.h"
#include "product/ProductIdentity.h"
#include "ui/editor/KVLPresetLink.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#ifndef LUMERIS_BUILD_IDENTIFIER
#define LUMERIS_BUILD_IDENTIFIER "0000000"
#endif

namespace juce
{
namespace KVLDiagnostic
{
String buildIdentifier() { return LUMERIS_BUILD_IDENTIFIER; }

String channelLayoutName (int code)
{
    // Sets JUCE 7.0.5 cannot describe (the framework builds them from their channels).
    switch (code)
    {
        case 15: return "7.0.6";
        case 21: return "9.0.4";
        case 22: return "9.0.6";
        case 23: return "9.1.4";
        default: break;
    }
    // Checked before the lookup below, so a code outside the range never reaches
    // channelSetForLayoutCode.
    if (code < 0 || code > 24)
        return "Disabled";
    // Shortens JUCE's wording: "Quadraphonic" becomes "Quad" and "5.1 Surround" becomes "5.1".
    return KVLAudioProcessor::channelSetForLayoutCode (code)
        .getDescription()
        .replace ("Quadraphonic", "Quad")
        .replace (" Surround", "");
}

String generalNotation (double x)
{
    char buffer[64];
    // std::to_chars ignores the locale, so the decimal separator is a point on every system. It
    // writes no terminating zero, hence the explicit length below.
    const auto [end, error] = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::general, 6);
    return error == std::errc() ? String (buffer, static_cast<size_t> (end - buffer)) : String();
}

String preferencesText (std::vector<std::pair<String, String>> preferences)
{
    // Sorts the function's own copy, as the argument is taken by value. Comparing bytes puts
    // capitals first: "Zoom" comes before "apple".
    std::sort (preferences.begin(), preferences.end(), [] (const auto& a, const auto& b) {
        return a.first.toStdString() < b.first.toStdString();
    });
    String text;
    for (const auto& [title, label] : preferences)
        text << title << ": " << label << "\n";
    return text;
}

String hostName (KVLSystemInfo& system)
{
    String name = system.getHostDescription();
    if (name.isEmpty())
        name = "Unknown";
    const String path = system.getHostApplicationPath();
    // The path only helps when there is no name: an executable at /opt/daw/bin/host gives "Unknown
    // (host)". Without a path the plain "Unknown" stays.
    if (name == "Unknown" && path.isNotEmpty())
        name << " (" << File::createFileWithoutCheckingPath (path).getFileName() << ")";
    return name;
}

String preferenceStoreTest (const std::string& scopeOrEmpty)
{
    const std::string scope = scopeOrEmpty.empty() ? KVLPrefsEntry::applicationId ("") : scopeOrEmpty;
    const int64 seconds = Time::currentTimeMillis() / 1000;
    // Each run overwrites the previous time stamp, so a value left by an earlier run does not
    // match unless it was written within the same second.
    KVLPrefsEntry (scope, "Diagnostic").setString (std::to_string (seconds));
    // The store keeps written values in memory, so reading back alone would pass a store
    // that cannot write its file: the synchronisation must succeed as well.
    const CFStringRef id = CFStringCreateWithCString (nullptr, scope.c_str(), kCFStringEncodingUTF8);
    const bool written = id != nullptr && CFPreferencesAppSynchronize (id);
    // The string came from a Create function, so it is owned here and must be released. CFRelease
    // does not accept null, hence the check.
    if (id != nullptr)
        CFRelease (id);
    KVLPrefsEntry reader (scope, "Diagnostic");
    const std::string back = reader.getString();
    // Stays 0 when the text read back is empty or not a number, which cannot equal the current
    // time and so gives "Failed".
    int64 read = 0;
    std::from_chars (back.data(), back.data() + back.size(), read);
    return written && read == seconds ? "Passed" : "Failed";
}

Table collect (const Inputs& in, bool brief)
{
    Table t;
    t["architecture"] = "x86_64";
    t["version"] = String (kProductVersion);
    if (in.processor != nullptr)
        t["format"] = String (AudioProcessor::getWrapperTypeDescription (in.processor->wrapperType));
    // Without a snapshot these keys stay absent altogether. format takes a missing "sampleRate" to
    // mean that no audio is running, so do not fill in a placeholder here.
    if (in.audio)
    {
        const auto& a = *in.audio;
        // Stored in kilohertz, 44100 becoming "44.1". latencyNote relies on this unit to get
        // milliseconds.
        t["sampleRate"] = generalNotation (a.hostSampleRate / 1000.0);
        // The clamp comes before the cast because a negative size would turn into a huge unsigned
        // number.
        t["bufferSize"] = String (static_cast<unsigned> (std::max (a.hostBlockSize, 0)));
        t["channels"] = channelLayoutName (a.inputLayout) + " -> " + channelLayoutName (a.outputLayout);
        t["latency"] = String (a.latency);
    }
    t["scale"] = String (static_cast<double> (in.scaleFactor), 2);
    // Both counts stay 0 without a processor or preset controller. A preset whose source is
    // neither 0 nor 1 is counted in neither.
    int factory = 0, user = 0;
    if (in.processor != nullptr && in.processor->presetController != nullptr)
        for (const auto& preset : in.processor->presetController->getPresets())
        {
            factory += preset.source == 0 ? 1 : 0;
            user += preset.source == 1 ? 1 : 0;
        }
    t["numFactoryPresets"] = String (factory);
    t["numUserPresets"] = String (user);
    // Placed before the brief exit, so building the popup writes to the preference store too,
    // although only the clipboard report prints the result.
    t["prefsTest"] = preferenceStoreTest (in.prefsScope);
    // The popup layout of format asks for none of the keys below. A row added there that needs one
    // of them would show "?" in the popup.
    if (brief)
        return t;

    if (in.system != nullptr)
        t["daw"] = hostName (*in.system);
    if (in.processor != nullptr)
        t["setting"] = KVLPresetLink::makePresetURL (*in.processor);
    if (in.system != nullptr)
    {
        t["model"] = (in.system->getDeviceManufacturer() + " " + in.system->getDeviceDescription()).trim();
        t["os"] = in.system->getOperatingSystemName();
        t["processor"] = in.system->getCpuModel();
        t["cores"] = String (in.system->getNumPhysicalCores());
    }
    t["preferences"] = preferencesText (in.preferences);
    return t;
}

KVLTextStyle baseStyle() { return KVLTextStyle (0, 0xff000000, 0, 0xff111111, 0, 14.0f); }
KVLTextStyle headingStyle() { return KVLTextStyle (1, 0xff000000, 0, 0xff111111, 0, 14.0f); }
KVLTextStyle valueStyle() { return KVLTextStyle (2, 0xff000000, 0, 0xff111111, 0, 14.0f); }
KVLTextStyle noteStyle() { return KVLTextStyle (1, 0xff000000, 0, 0xff111111, 0, 14.0f); }
KVLTextStyle hintStyle() { return KVLTextStyle (1, 0xff000000, 1, 0xff111111, 0, 14.0f); }

String dspUsageText (const std::shared_ptr<KVLAudioProcessor::CPUUsage>& audio)
{
    const float load = audio != nullptr ? audio->load.load() : -1.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // counts as no value.
    if (! (load >= 0.0f))
        return "Loading...";
    return String (static_cast<double> (load), 1) + "%";
}

String gpuUsageText (const std::shared_ptr<KVLAudioProcessor::CPUUsage>& render)
{
    const float load = render != nullptr ? render->load.load() : -1.0f;
    // Infinity has to be caught as well, because converting it to an integer below would be
    // undefined.
    if (! (load >= 0.0f) || ! std::isfinite (load))
        return "Loading...";
    const double floored = std::floor (static_cast<double> (load));
    // 0.7 gives "< 1%" and 12.9 gives "12%".
    if (floored < 1.0)
        return "< 1%";
    return String (static_cast<int64> (floored)) + "%";
}

String latencyNote (const String& latency, const String& sampleRateKHz)
{
    // Samples divided by kilohertz are milliseconds: 1024 samples at 44.1 kHz are 23.2 ms, shown
    // as "23".
    const float ms = static_cast<float> (latency.getDoubleValue()) / static_cast<float> (sampleRateKHz.getDoubleValue());
    if (ms > 0.0f && ms < 1.0f)
    {
        // Just enough decimals to reach the first non-zero digit: for 0.05, -log10 is about 1.3,
        // rounded up to 2, giving "0.05".
        const int decimals = static_cast<int> (std::ceil (-std::log10 (ms)));
        return String (static_cast<double> (ms), decimals);
    }
    // A rate of zero or one that is no number makes the quotient infinite or NaN. This must be
    // caught before the integer conversion below.
    if (! std::isfinite (ms))
        return "?";
    return String (static_cast<int64> (std::round (ms)));
}

std::vector<TextItem> format (const Table& table, const std::shared_ptr<KVLAudioProcessor::CPUUsage>& audio,
                              const std::shared_ptr<KVLAudioProcessor::CPUUsage>& render, bool forPopup,
                              const String& build)
{
    std::vector<TextItem> items;
    // Looks up with find because the table is const, and turns a missing key into "?" instead of
    // an empty value.
    const auto value = [&table] (const char* key) -> String {
        const auto found = table.find (key);
        return found != table.end() ? found->second : String ("?");
    };
    const auto heading = [&items] (const String& text) { items.push_back ({ text + "\n", headingStyle() }); };
    // Three pieces per row let label and value differ in style. The line break is a piece of its
    // own, which appendTextLines can empty at the end of a paragraph.
    const auto row = [&items] (const String& label, const String& v) {
        items.push_back ({ label, baseStyle() });
        items.push_back ({ v, valueStyle() });
        items.push_back ({ "\n", baseStyle() });
    };
    const auto blank = [&items] { items.push_back ({ "\n", baseStyle() }); };
    const bool clipboard = ! forPopup;
    // Without the processor's audio snapshot nothing has prepared it (a Standalone without an
    // audio device): no load will ever be measured, and there is no sample rate to give.
    const bool audioRunning = table.count ("sampleRate") != 0;

    heading ((clipboard ? "# " : "") + String (kProductName) + " Info");
    row ("Architecture: ", value ("architecture"));
    row ("Build: ", build);
    row ("Channels: ", value ("channels"));
    row ("DSP Usage: ", audioRunning ? dspUsageText (audio) : String (kNoAudioRunning));
    row ("GPU Usage: ", gpuUsageText (render));
    if (clipboard)
        row ("DAW: ", value ("daw"));
    row ("Format: ", value ("format"));
    row ("HiDPI: ", value ("scale") + "x");
    // The whole row is dropped without a snapshot, whereas "Channels" and "Max Buffer Size" remain
    // and show "?".
    if (table.count ("sampleRate") != 0 && table.count ("latency") != 0)
    {
        items.push_back ({ "Latency: ", baseStyle() });
        items.push_back ({ value ("latency"), valueStyle() });
        items.push_back ({ " (" + latencyNote (value ("latency"), value ("sampleRate")) + " ms)", noteStyle() });
        items.push_back ({ "\n", baseStyle() });
    }
    row ("Max Buffer Size: ", value ("bufferSize"));
    if (clipboard)
        row ("Presets: ", value ("numFactoryPresets") + " (Factory), " + value ("numUserPresets") + " (User)");
    row ("Version: ", value ("version"));
    // The popup report ends here with the hint. Everything after this block appears in the
    // clipboard text only.
    if (forPopup)
    {
        items.push_back ({ "Click to Copy to Clipboard", hintStyle() });
        return items;
    }
    row ("Sample Rate: ", audioRunning ? value ("sampleRate") + " kHz" : String (kNoAudioRunning));
    row ("Settings: ", value ("setting"));
    blank();
    heading ("### System Info");
    row ("Model: ", value ("model"));
    row ("OS: ", value ("os"));
    row ("Processor: ", value ("processor"));
    row ("Processor Cores: ", value ("cores"));
    blank();
    heading ("### Preferences");
    // No line break is added, as preferencesText already ends each line with one. With no
    // preferences the text is empty, not "?".
    items.push_back ({ value ("preferences"), baseStyle() });
    blank();
    heading ("### Tests");
    row ("Prefs Test: ", value ("prefsTest"));
    return items;
}

String plainText (const std::vector<TextItem>& items)
{
    String text;
    for (const auto& item : items)
        text << item.text;
    return text;
}
} // namespace KVLDiagnostic
} // namespace juce
