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

// Reads a value text as a decimal number: leading white space skipped, reading stops at the
// first character that cannot continue the number, and a text that starts with no number
// reads as 0. Nothing when the value is not finite as a float ("nan", "inf", "1e999", "1e40").
std::optional<float> readValue (const String& text)
{
    auto p = text.getCharPointer();
    const double value = CharacterFunctions::readDoubleValue (p);
    const auto narrowed = static_cast<float> (value);
    if (! std::isfinite (value) || ! std::isfinite (narrowed))
        return std::nullopt;
    return narrowed;
}

struct ReadResult
{
    std::array<std::optional<float>, kNumParameters> named;
    bool nonFinite = false;
};

// One pass over the query: tokens split at pairSeparator, each split at keyValueSeparator
// (the key is the first piece, the value text the second; text between double quotes is
// never split). Unknown keys are ignored; a key given again replaces the earlier value.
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
        {
            result.nonFinite = true;
            continue;
        }
        result.named[static_cast<size_t> (found->second)] = *value;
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

std::optional<Values> readPresetURL (const String& text)
{
    // Counted up to the limit only: a huge text is refused without walking it.
    size_t bytes = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && bytes <= kMaxLinkBytes; ++p)
        bytes += CharPointer_UTF8::getBytesRequiredFor (*p);
    if (bytes > kMaxLinkBytes)
        return std::nullopt;
    // The address before the first "?" and anything after a second "?" play no part.
    StringArray parts;
    parts.addTokens (text, "?", "\"");
    const String query = parts.size() >= 2 ? parts[1] : String();

    ReadResult result;
    readPairs (query, "&", "=", result);
    readPairs (query, "/", ":", result); // the older form
    if (result.nonFinite)
        return std::nullopt;

    Values values {};
    for (size_t i = 0; i < kNumParameters; ++i)
        values[i] = result.named[i] ? clampToRange (static_cast<int> (i), *result.named[i]) : kParamSpecs[i].defaultValue;
    return values;
}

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
