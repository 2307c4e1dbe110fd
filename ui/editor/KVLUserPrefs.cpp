/*
 * Loads, repairs and saves the preferences, and makes the texts for languages and window sizes.
 * The constructor calls init() on the members; init() opens the store entry for the scope and
 * passes it to load(), which accepts the stored value, replaces an unacceptable one or settles on
 * a default. After that get() answers from memory, and setValue() changes both the memory and the
 * store. Conversion between value and stored form is left to the concrete classes through
 * fromStored() and toStored().
 */
#include "ui/editor/KVLUserPrefs.h"

#include <cmath>
#include <cstdio>

namespace juce
{
namespace
{
std::string suffixFor (KVLUserPrefs::PrefScope scope)
{
    return scope == KVLUserPrefs::Product ? std::string (KVLUserPrefs::kProductSuffix) : std::string();
}

// Synchronises an identifier when the scope ends, also on an exception.
struct SyncOnExit
{
    std::string id;
    ~SyncOnExit() { KVLPrefsEntry::synchronize (id); }
};
} // namespace

template <typename E, typename T>
T KVLUserPrefs::Pref<E, T>::read (KVLPrefsEntry& entry)
{
    // The branch not taken is dropped at compile time; with a plain if, returning an int as a
    // string, or the reverse, would not compile.
    if constexpr (std::is_same_v<T, std::string>)
        return entry.getString();
    else
        return entry.getInt();
}

template <typename E, typename T>
void KVLUserPrefs::Pref<E, T>::write (KVLPrefsEntry& entry, const T& v)
{
    if constexpr (std::is_same_v<T, std::string>)
        entry.setString (v);
    else
        entry.setInt (v);
}

template <typename E, typename T>
void KVLUserPrefs::Pref<E, T>::init (PrefScope s, Prefs id, std::map<Prefs, PrefBase*>& map)
{
    scope = s;
    const auto suffix = suffixFor (s);
    const auto ownId = KVLPrefsEntry::applicationId (suffix);
    // Declared before the entry and so destroyed after it: the synchronisation comes last, behind
    // whatever load() has written.
    SyncOnExit sync { ownId };
    KVLPrefsEntry entry (ownId, getKey());
    load (entry, ownId, suffix, id, true);
    map[id] = this;
}

template <typename E, typename T>
void KVLUserPrefs::Pref<E, T>::load (KVLPrefsEntry& entry, const std::string& ownId, const std::string& suffix, Prefs id,
                                     bool fallback)
{
    const T stored = read (entry);
    if (entry.isValid())
    {
        const E v = fromStored (stored);
        value = static_cast<int32_t> (v);
        // A difference means fromStored() replaced the value. A stored Metering of 7, for example,
        // turns into the default 1, and 1 is written back. The write goes to ownId, which during
        // the maker-wide fallback is not the entry just read.
        if (toStored (v) != stored)
        {
            KVLPrefsEntry own (ownId, getKey());
            write (own, toStored (v));
        }
        return;
    }
    if (fallback && id == AlwaysOpenAdvPaneId && ! suffix.empty())
    {
        // A product value not yet set: the maker-wide one serves (it is never written; a
        // missing or invalid one makes the default current in the product scope).
        const auto makerId = KVLPrefsEntry::applicationId ("");
        SyncOnExit sync { makerId };
        KVLPrefsEntry maker (makerId, getKey());
        // Passing false stops a second fallback. An acceptable maker-wide value becomes current
        // without being copied to the product entry, so later loads come this way again until
        // setValue() stores a product value.
        load (maker, ownId, suffix, id, false);
        return;
    }
    const E v = getDefaultValue();
    value = static_cast<int32_t> (v);
    KVLPrefsEntry own (ownId, getKey());
    write (own, toStored (v));
}

template <typename E, typename T>
void KVLUserPrefs::Pref<E, T>::setValue (E v)
{
    // Memory changes before the store, so get() gives the new value even if the write throws.
    value = static_cast<int32_t> (v);
    const auto id = KVLPrefsEntry::applicationId (suffixFor (scope));
    SyncOnExit sync { id };
    KVLPrefsEntry entry (id, getKey());
    write (entry, toStored (v));
}

// The bodies of Pref's members are in this file, so each pair of types used by a preference has to
// be instantiated here; a new pair without its line fails to link. The <int, int> pair serves
// UIScalePref.
template class KVLUserPrefs::Pref<KVLUserPrefs::AlwaysOpenAdvPane, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::DarkMode, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::Metering, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::DoubleClickKeyEntry, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::Scrolling, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::Tooltips, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::HoverMarkers, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::Granularity, int>;
template class KVLUserPrefs::Pref<KVLUserPrefs::GPUAcceleration, int>;
template class KVLUserPrefs::Pref<int, int>;
template class KVLUserPrefs::Pref<KVLLanguage::Language, std::string>;

KVLLanguage::Language KVLUserPrefs::LanguagePref::fromStored (const std::string& stored) const
{
    for (int i = 0; i < KVLLanguage::kNumLanguages; ++i)
        if (stored == languageName (i))
            return static_cast<KVLLanguage::Language> (i);
    return getDefaultValue();
}

std::string KVLUserPrefs::languageName (int language)
{
    // Indexed by the language number, so the order has to follow KVLLanguage. These strings are
    // also the stored form: rewording one makes values already stored under it fall back to the
    // default.
    static const char* const names[] = { "English", "Korean", "Japanese", "Portuguese", "French",
                                         "Italian", "Spanish", "Arabic", "ChineseSimplified",
                                         "ChineseTraditional", "Asemic", "Hebrew", "None" };
    return language >= 0 && language < KVLLanguage::kNumLanguages ? names[language] : "";
}

std::string KVLUserPrefs::windowSizeLabel (int percent)
{
    const char* name = "Custom";
    switch (percent)
    {
        case 80: name = "Small"; break;
        case 100: name = "Standard"; break;
        case 120: name = "Large"; break;
        case 140: name = "Extra Large"; break;
        case 200: name = "XXL"; break;
        default: break;
    }
    // Rounds to tenths, while the name needs an exact match: 119 gives 11.9, then 12, and so
    // "Custom (1.2x)", not "Large".
    const float m = std::round (static_cast<float> (percent) / 100.0f / 0.1f) * 0.1f;
    char text[64];
    std::snprintf (text, sizeof (text), "%s (%.1fx)", name, static_cast<double> (m));
    return text;
}

int KVLUserPrefs::gpuAccelerationDefault()
{
    static const int value = 1;
    return value;
}

KVLUserPrefs::KVLUserPrefs()
{
    // init() calls virtual functions, which works here because the members are fully constructed;
    // from Pref's own constructor they would not reach the concrete class.
    alwaysOpenAdvPane.init (Product, AlwaysOpenAdvPaneId, prefMap);
    darkMode.init (MakerWide, DarkModeId, prefMap);
    doubleClickKeyEntry.init (MakerWide, DoubleClickKeyEntryId, prefMap);
    gpuAcceleration.init (MakerWide, GPUAccelerationId, prefMap);
    language.init (MakerWide, LanguageId, prefMap);
    metering.init (MakerWide, MeteringId, prefMap);
    scrolling.init (MakerWide, ScrollingId, prefMap);
    tooltips.init (MakerWide, TooltipsId, prefMap);
    uiScale.init (Product, UIScaleId, prefMap);
    hoverMarkers.init (MakerWide, HoverMarkersId, prefMap);
    granularity.init (MakerWide, GranularityId, prefMap);
}
} // namespace juce
