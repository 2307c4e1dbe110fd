/*
 * Builds the JSON entries of user presets and tests entries that were read from the file. Channel
 * pairs go through channelCount and readChannels to isListedEntry, which decides whether an entry
 * is shown. Malformed pairs are dropped instead of raising an error. The functions keep no state
 * and open no file, so locking and writing belong to the caller.
 */
#include "framework/KVLPresetDocument.h"

#include "product/DVNParamValues.h"

#include <algorithm>
#include <optional>

namespace juce::KVLPresetDocument
{
namespace
{
// The largest channel count a "channels" pair may name.
constexpr int64_t kMaxChannelCount = 64;

// A "channels" pair's count: an integer of a sensible size, else nothing.
std::optional<int> channelCount (const json& v)
{
    // The library also reports unsigned numbers as integers, so they are handled first and
    // compared without a sign change. 64 is accepted, 65 is not.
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
    // A float such as 2.0 ends here too.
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
        // From [[1,2],[2],[2,"x"]] just the pair 1, 2 remains.
        if (! element.is_array() || element.size() != 2)
            continue;
        const auto in = channelCount (element[0]);
        const auto out = channelCount (element[1]);
        if (in && out)
            pairs.emplace_back (*in, *out);
    }
    return pairs;
}
} // namespace

String jsonText (const json& value)
{
    // get_ref throws for a value that is not a string, so callers check the type first.
    return String::fromUTF8 (value.get_ref<const std::string&>().c_str());
}

bool isListedEntry (const json& preset, const std::pair<int, int>& channels)
{
    if (! preset.is_object() || ! preset.contains ("name") || ! preset["name"].is_string())
        return false;
    const auto pairs = readChannels (preset);
    // An entry whose pairs were all dropped is listed for every layout, like one without
    // "channels".
    return pairs.empty() || std::find (pairs.begin(), pairs.end(), channels) != pairs.end();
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
    // Values are keyed by the parameter index as text: "0", "1" and so on.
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
} // namespace juce::KVLPresetDocument
