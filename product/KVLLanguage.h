#pragma once
// The interface languages and their codes (keys of translated artwork and labels).
// No JUCE needed.

#include <cstdint>

// X11 headers define a macro None; keep it out of the enumeration.
#pragma push_macro ("None")
#undef None

namespace KVLLanguage
{
enum Language : int32_t
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Portuguese = 3,
    French = 4,
    Italian = 5,
    Spanish = 6,
    Arabic = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Asemic = 10,
    Hebrew = 11,
    None = 12,
    NoLanguage = 12 // the same value, usable where X11's None macro is defined
};

inline constexpr int32_t kNumLanguages = 13;

// "en", "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans", "zh-Hant", "zxx",
// "he", "none"; any other value gives "" (never null).
constexpr const char* languageCode (int32_t language) noexcept
{
    constexpr const char* codes[kNumLanguages] = { "en", "ko", "ja", "pt", "fr", "it", "es",
                                                   "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none" };
    return (language >= 0 && language < kNumLanguages) ? codes[language] : "";
}
} // namespace KVLLanguage

#pragma pop_macro ("None")

// The framework's types live in namespace juce; reachable there by qualified name too.
namespace juce
{
namespace KVLLanguage = ::KVLLanguage;
}
