#pragma once
// Small product tables: channel counts per layout code, language orders, font
// family names and the keyboard focus order. Read-only after load. No JUCE here.

#include "product/KVLLanguage.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// Channels of each channel-layout code (-1: no layout). Look up with at():
// a missing code throws std::out_of_range.
inline const std::map<int32_t, int32_t> kLayoutChannelCounts = {
    { -1, -1 }, { 0, 1 },   { 1, 2 },   { 2, 3 },   { 3, 4 },   { 4, 4 },   { 5, 5 },
    { 6, 6 },   { 7, 8 },   { 8, 10 },  { 9, 6 },   { 10, 7 },  { 11, 7 },  { 12, 7 },
    { 13, 9 },  { 14, 11 }, { 15, 13 }, { 16, 8 },  { 17, 8 },  { 18, 10 }, { 19, 12 },
    { 20, 14 }, { 21, 13 }, { 22, 15 }, { 23, 14 }, { 24, 16 }
};

// Every language value once, in the order the language preference tries them.
inline constexpr std::array<int32_t, 13> kIndexOrder13 = { 0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12 };

// The languages the product offers, in the order of the language menu.
inline const std::vector<int> kProductLanguages = { 0, 6, 3, 4, 5, 7, 1, 2, 8, 9 };
inline const std::vector<int>& kSupportedLanguages = kProductLanguages;

// Parameter indices in keyboard focus order: position n holds the parameter
// whose focusOrder is n.
inline const std::vector<int> kParamsInFocusOrder = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 14, 15, 16, 17, 25, 18, 19, 21, 22, 23, 24, 26, 20, 27, 28
};
inline const std::vector<int>& kControlOrder = kParamsInFocusOrder;

// Font family names by font kind 0 to 13 (the text layer registers its
// typefaces under them).
inline constexpr int kNumFontKinds = 14;
inline constexpr std::array<const char*, kNumFontKinds> kFontFamilyNameTexts = {
    "KVLTextRegular",     "KVLTextItalic",      "KVLTextBold",        "KVLSymbols",
    "KVLNumbers",         "KVLNumbersNarrow",   "KVLPluginSymbols",   "KVLTextBoldNarrow",
    "KVLTextBoldNumbers", "KVLTextNarrowest",   "KVLTextTableNumbers", "KVLSwissNumbers",
    "KVLCustomEmbed",     "KVLTextVariable"
};

// A kind outside 0..13 takes the name of kind 0.
constexpr const char* fontFamilyNameForKind (int kind) noexcept
{
    return (kind >= 0 && kind < kNumFontKinds) ? kFontFamilyNameTexts[static_cast<size_t> (kind)]
                                                : kFontFamilyNameTexts[0];
}
