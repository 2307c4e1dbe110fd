#include "ui/editor/KVLPresetLink.h"

#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"
#include "product/ProductIdentity.h"
#include "ui/toolkit/KVLLabelledComponents.h"
#include "ui/toolkit/KVLTextEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

namespace juce
{
namespace KVLPresetLink
{
namespace
{
const std::map<std::string, int>& shortIdLookup()
{
    static const std::map<std::string, int> lookup = [] {
        std::map<std::string, int> m;
        for (const auto& record : kParamSpecs)
            for (const char* id : record.shortIds)
                if (id != nullptr && *id != 0)
                    m.emplace (id, record.index);
        return m;
    }();
    return lookup;
}

// A version as a link carries it: digits and dots, starting with a digit.
bool isVersionText (const String& s)
{
    if (s.isEmpty() || ! CharacterFunctions::isDigit (s[0]))
        return false;
    return s.containsOnly ("0123456789.");
}

// Reads a value text: optional white space and "+", then a decimal number
// that the text or a "/" ends. Nothing for anything else, and for values that
// are not finite as floats.
std::optional<float> readValue (const String& text)
{
    const std::string s = text.toStdString();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t'))
        ++start;
    if (start < s.size() && s[start] == '+')
        ++start;
    double value = 0.0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    if (error != std::errc() || end == first)
        return std::nullopt;
    if (end != last && *end != '/')
        return std::nullopt;
    const auto narrowed = static_cast<float> (value);
    if (! std::isfinite (value) || ! std::isfinite (narrowed))
        return std::nullopt;
    return narrowed;
}

struct ReadResult
{
    std::array<std::optional<float>, kNumParameters> named;
    bool anyKnown = false;
};

// One pass over the query: tokens split at pairSeparator, each split at
// keyValueSeparator.
void readPairs (const String& query, const char* pairSeparator, const char* keyValueSeparator, ReadResult& result)
{
    StringArray tokens;
    tokens.addTokens (query, pairSeparator, "\"");
    for (const auto& token : tokens)
    {
        StringArray pieces;
        pieces.addTokens (token, keyValueSeparator, "\"");
        const String key = pieces.size() > 0 ? pieces[0] : String();
        const String valueText = pieces.size() > 1 ? pieces[1] : String();
        const auto found = shortIdLookup().find (key.toStdString());
        if (found == shortIdLookup().end())
            continue;
        const auto value = readValue (valueText);
        if (! value)
            continue; // refused: as if the pair were not there
        result.named[static_cast<size_t> (found->second)] = *value;
        result.anyKnown = true;
    }
}

float clampToRange (int index, float plain)
{
    const auto& record = kParamSpecs.at (static_cast<size_t> (index));
    return std::clamp (plain, std::min (record.minValue, record.maxValue), std::max (record.minValue, record.maxValue));
}

float normalisedFor (int index, float plain)
{
    const float n = paramValueTo0to1 (static_cast<unsigned> (index), clampToRange (index, plain));
    return std::isfinite (n) ? std::clamp (n, 0.0f, 1.0f) : 0.0f;
}
} // namespace

Values collectPresetValues (const KVLAudioProcessor& processor)
{
    Values values {};
    for (size_t i = 0; i < kNumParameters; ++i)
        values[i] = processor.parameters[i] != nullptr ? processor.parameters[i]->getSnappedValue()
                                                       : kParamSpecs[i].defaultValue;
    return values;
}

String formatValue (double value)
{
    if (std::isnan (value))
        return "nan";
    char buffer[64];
    const auto [end, error] = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    if (error != std::errc())
        return {};
    return String (buffer, static_cast<size_t> (end - buffer));
}

String formatPresetURL (const Values& values)
{
    String query = "?";
    for (size_t i = 1; i < kNumParameters; ++i)
    {
        const auto& record = kParamSpecs[i];
        if (values[i] == record.defaultValue || record.shortIds.empty())
            continue;
        query << record.shortIds.front() << "=" << formatValue (static_cast<double> (values[i])) << "&";
    }
    query = query.length() < 2 ? String() : query.dropLastCharacters (1);
    return String (kProductPageURL) + "/" + String (kProductVersion) + query;
}

String makePresetURL (const KVLAudioProcessor& processor) { return formatPresetURL (collectPresetValues (processor)); }

std::optional<Values> readPresetURL (const String& rawText)
{
    const String text = rawText.trim();
    const String page = String (kProductPageURL) + "/";
    if (! text.startsWith (page))
        return std::nullopt;

    StringArray parts;
    parts.addTokens (text, "?", "\"");
    if (parts.isEmpty() || ! isVersionText (parts[0].substring (page.length())))
        return std::nullopt;
    const bool hasQuery = parts.size() >= 2;
    const String query = hasQuery ? parts[1] : String();

    ReadResult result;
    readPairs (query, "&", "=", result);
    readPairs (query, "/", ":", result);
    // The base alone is the link of a plug-in at its defaults; a query must
    // name at least one parameter.
    if (hasQuery ? ! result.anyKnown : parts[0] != text)
        return std::nullopt;

    Values values {};
    for (size_t i = 0; i < kNumParameters; ++i)
        values[i] = result.named[i] ? clampToRange (static_cast<int> (i), *result.named[i]) : kParamSpecs[i].defaultValue;
    return values;
}

bool isPresetURL (const String& text) { return readPresetURL (text).has_value(); }

bool applyPresetURL (KVLAudioProcessor& processor, const String& text)
{
    const auto values = readPresetURL (text);
    if (! values)
        return false;

    const String before = processor.presetController != nullptr ? processor.presetController->getLastPresetUuid()
                                                                 : String (kProductUUID);
    processor.parameterManager.beginPresetChange (before);
    for (size_t i = 0; i < kNumParameters; ++i)
    {
        auto* parameter = processor.parameters[i];
        if (parameter == nullptr)
            continue;
        parameter->setValue (normalisedFor (static_cast<int> (i), (*values)[i]));
        // What the parameter holds now (a disabled one keeps its value).
        const float held = parameter->getValue();
        parameter->sendValueChangedMessageToListeners (std::isfinite (held) ? std::clamp (held, 0.0f, 1.0f) : 0.0f);
    }
    processor.parameterManager.endPresetChange (String());
    return true;
}

bool copyAndConfirm (KVLClipboard& clipboard, const String& text)
{
    clipboard.copyText (text);
    return clipboard.getText() == text;
}

bool copyPresetURL (const KVLAudioProcessor& processor, KVLClipboard& clipboard)
{
    return copyAndConfirm (clipboard, makePresetURL (processor));
}

bool pastePresetURL (KVLAudioProcessor& processor, KVLClipboard& clipboard)
{
    return applyPresetURL (processor, clipboard.getText());
}

bool openPresetURL (const KVLAudioProcessor& processor, KVLLinkOpener& opener)
{
    return opener.open (URL (makePresetURL (processor)));
}
} // namespace KVLPresetLink
} // namespace juce
