/*
 * Describes each preference as a small object that knows how to check, label and store its own
 * value. PrefBase holds the current value as a plain number, so prefMap can reach preferences of
 * different types through one pointer type. Pref adds the typed access and the store handling,
 * IntPref the range check for enumerations, and the concrete classes supply keys, texts and
 * defaults. The constructor has to run init() on a preference before its value means anything;
 * from then on changes go through setValue(), which keeps memory and store in step.
 */
#pragma once
// The editor's eleven user preferences. Each knows its key, title, value labels, default and
// stored form; the constructor loads all of them from the per-user store (repairing what it
// finds and writing defaults for what is missing), setters write through at once. Values are
// read from the store only when a KVLUserPrefs is made, that is when an editor opens.
// Message thread only.

#include "framework/KVLPrefsEntry.h"
#include "product/KVLLanguage.h"

#include <cstdint>
#include <map>
#include <string>

namespace juce
{
// Each instance has its own values in memory. setValue() on one instance updates the store but not
// another instance that already exists, which keeps what it loaded.
class KVLUserPrefs
{
public:
    // Keys of prefMap, which iterates in ascending order of these numbers. The store is addressed
    // by getKey(), not by them.
    enum Prefs : int32_t
    {
        AlwaysOpenAdvPaneId = 0,
        DarkModeId = 1,
        MeteringId = 2,
        DoubleClickKeyEntryId = 3,
        ScrollingId = 4,
        TooltipsId = 5,
        UIScaleId = 6,
        LanguageId = 7,
        HoverMarkersId = 8,
        GranularityId = 9,
        GPUAccelerationId = 10
    };
    // Selects the application identifier an entry is stored under: Product adds kProductSuffix,
    // MakerWide does not.
    enum PrefScope : int32_t { MakerWide = 0, Product = 1 };

    // The numbers in the enumerations below are what IntPref writes to the store, so renumbering
    // one changes the meaning of values already saved. The enumerations are unscoped and share the
    // class's scope, so enumerator names must differ between them: plain Enabled belongs to
    // GPUAcceleration, and the others carry a prefix.
    enum AlwaysOpenAdvPane : int32_t { ClosedInNewInstances = 0, OpenInNewInstances = 1 };
    enum DarkMode : int32_t { DarkOff = 0, DarkOn = 1, DarkAuto = 2 };
    enum Metering : int32_t { MeteringDisabled = 0, MeteringEnabled = 1 };
    enum DoubleClickKeyEntry : int32_t { SingleClick = 0, DoubleClick = 1 };
    enum Scrolling : int32_t { ScrollingDisabled = 0, ScrollingEnabled = 1 };
    enum Tooltips : int32_t { TooltipsDisabled = 0, TooltipsEnabled = 1 };
    enum HoverMarkers : int32_t { HoverMarkersDisabled = 0, HoverMarkersEnabled = 1 };
    enum Granularity : int32_t { Standard = 0, Coarse = 1 };
    enum GPUAcceleration : int32_t { Reduced = 0, Enabled = 1 };

    // The catalogue number that scopes the product preferences.
    static constexpr const char* kProductSuffix = "7416";

    class PrefBase
    {
    public:
        virtual ~PrefBase() = default;
        // The name the value is stored under. After a change the old entry is no longer found and
        // the preference starts again from its default, whereas getTitle() is only a text and may
        // be reworded.
        virtual std::string getKey() const = 0;
        virtual std::string getTitle() const = 0;
        // Meant to be called through a PrefBase, such as a pointer from prefMap: the concrete
        // classes declare getValueLabel (int), and that hides this overload in their own scope.
        virtual std::string getValueLabel() const { return getValueLabel (value); }
        virtual std::string getValueLabel (int v) const = 0;

        // Set by init() and read again by setValue(), so that loading and saving use the same
        // identifier.
        PrefScope scope = MakerWide;
        // The enumeration number, the language number or the percentage, depending on the class.
        // Until init() has run it is 0, whatever the default is.
        int32_t value = 0;
    };

    // E: the value type, T: the stored type (int or std::string).
    template <typename E, typename T>
    class Pref : public PrefBase
    {
    public:
        // Used when the store has no valid entry, and by fromStored() as the replacement for a
        // value it refuses.
        virtual E getDefaultValue() const = 0;
        // Has to return a usable value for whatever the store holds. For an accepted value
        // toStored() must give back exactly what was stored, since load() takes a difference as a
        // repair and rewrites the entry.
        virtual E fromStored (const T& stored) const = 0;
        virtual T toStored (E v) const = 0;

        E get() const noexcept { return static_cast<E> (value); }
        // Loads the preference (repairing the store) and enters it in the map.
        void init (PrefScope s, Prefs id, std::map<Prefs, PrefBase*>& map);
        // Makes v current and writes it (unvalidated).
        void setValue (E v);

    private:
        void load (KVLPrefsEntry& entry, const std::string& ownId, const std::string& suffix, Prefs id, bool fallback);
        static T read (KVLPrefsEntry& entry);
        static void write (KVLPrefsEntry& entry, const T& v);
    };

    // A preference over an enumeration stored as its number, accepting 0 .. maxAccepted.
    template <typename E>
    class IntPref : public Pref<E, int>
    {
    public:
        E fromStored (const int& stored) const override
        {
            // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and is
            // refused like any other number above the limit.
            return static_cast<unsigned> (stored) <= static_cast<unsigned> (maxAccepted()) ? static_cast<E> (stored)
                                                                                          : this->getDefaultValue();
        }
        int toStored (E v) const override { return static_cast<int> (v); }
        // The default of 1 fits enumerations with the values 0 and 1. One that gains a value must
        // raise it, or the new number is replaced by the default at the next load.
        virtual int maxAccepted() const { return 1; }
    };

    class AlwaysOpenAdvPanePref : public IntPref<AlwaysOpenAdvPane>
    {
    public:
        std::string getKey() const override { return "AlwaysOpenAdvPane"; }
        std::string getTitle() const override { return "Advanced Pane"; }
        std::string getValueLabel (int v) const override { return v == 0 ? "Closed in New Instances" : "Open in New Instances"; }
        AlwaysOpenAdvPane getDefaultValue() const override { return ClosedInNewInstances; }
    };
    class DarkModePref : public IntPref<DarkMode>
    {
    public:
        std::string getKey() const override { return "DarkMode"; }
        std::string getTitle() const override { return "Dark Mode"; }
        // Tests 0 and 2 by number, so the remaining values, 1 among them, read "On".
        std::string getValueLabel (int v) const override { return v == 0 ? "Off" : v == 2 ? "Auto" : "On"; }
        DarkMode getDefaultValue() const override { return DarkAuto; }
        // Covers DarkAuto, which is 2; a stored 3 or -1 still ends up as the default.
        int maxAccepted() const override { return 2; }
    };
    class MeteringPref : public IntPref<Metering>
    {
    public:
        std::string getKey() const override { return "Metering"; }
        std::string getTitle() const override { return "Enable Metering"; }
        std::string getValueLabel (int v) const override { return v == 0 ? "Disabled" : "Enabled"; }
        Metering getDefaultValue() const override { return MeteringEnabled; }
    };
    class DoubleClickKeyEntryPref : public IntPref<DoubleClickKeyEntry>
    {
    public:
        // Key and title differ here: the store knows this preference as DoubleClickKeyEntry, the
        // user as Keyboard Focus.
        std::string getKey() const override { return "DoubleClickKeyEntry"; }
        std::string getTitle() const override { return "Keyboard Focus"; }
        std::string getValueLabel (int v) const override { return v == 1 ? "Double-Click" : "Single-Click"; }
        DoubleClickKeyEntry getDefaultValue() const override { return SingleClick; }
    };
    class ScrollingPref : public IntPref<Scrolling>
    {
    public:
        std::string getKey() const override { return "Scrolling"; }
        std::string getTitle() const override { return "Enable Scroll Input"; }
        std::string getValueLabel (int v) const override { return v == 0 ? "Disabled" : "Enabled"; }
        Scrolling getDefaultValue() const override { return ScrollingEnabled; }
    };
    class TooltipsPref : public IntPref<Tooltips>
    {
    public:
        std::string getKey() const override { return "Tooltips"; }
        std::string getTitle() const override { return "Enable Tooltips"; }
        std::string getValueLabel (int v) const override { return v == 0 ? "Disabled" : "Enabled"; }
        Tooltips getDefaultValue() const override { return TooltipsEnabled; }
    };
    class HoverMarkersPref : public IntPref<HoverMarkers>
    {
    public:
        std::string getKey() const override { return "HoverMarkers"; }
        std::string getTitle() const override { return "Enable Hover Markers"; }
        std::string getValueLabel (int v) const override { return v == 0 ? "Disabled" : "Enabled"; }
        HoverMarkers getDefaultValue() const override { return HoverMarkersEnabled; }
    };
    class GranularityPref : public IntPref<Granularity>
    {
    public:
        std::string getKey() const override { return "Granularity"; }
        std::string getTitle() const override { return "Control Granularity"; }
        std::string getValueLabel (int v) const override { return v == 1 ? "Coarse" : "Standard"; }
        Granularity getDefaultValue() const override { return Standard; }
    };
    class GPUAccelerationPref : public IntPref<GPUAcceleration>
    {
    public:
        std::string getKey() const override { return "GPUAcceleration"; }
        std::string getTitle() const override { return "GPU Acceleration"; }
        std::string getValueLabel (int v) const override { return v == 1 ? "Enabled" : "Reduced"; }
        GPUAcceleration getDefaultValue() const override { return static_cast<GPUAcceleration> (gpuAccelerationDefault()); }
    };
    // Any stored integer is taken unchanged (the editor bounds what it makes of it).
    class UIScalePref : public Pref<int, int>
    {
    public:
        std::string getKey() const override { return "UIScale"; }
        std::string getTitle() const override { return "Window Size"; }
        std::string getValueLabel (int v) const override { return windowSizeLabel (v); }
        int getDefaultValue() const override { return 100; }
        // Leaves load() nothing to repair: a stored 5000 becomes the current value and stays in
        // the store. clampedWindowScalePercent() is what brings it down to 200 before it is used
        // as a scale.
        int fromStored (const int& stored) const override { return stored; }
        int toStored (int v) const override { return v; }
    };
    // Stored as the language's English name, matched byte for byte.
    class LanguagePref : public Pref<KVLLanguage::Language, std::string>
    {
    public:
        std::string getKey() const override { return "Language"; }
        std::string getTitle() const override { return "Language"; }
        std::string getValueLabel (int v) const override { return languageName (v); }
        KVLLanguage::Language getDefaultValue() const override { return KVLLanguage::NoLanguage; }
        KVLLanguage::Language fromStored (const std::string& stored) const override;
        // The same string serves as label and as stored form, so the two cannot be changed
        // separately.
        std::string toStored (KVLLanguage::Language v) const override { return languageName (v); }
    };

    KVLUserPrefs();
    ~KVLUserPrefs() = default;
    // prefMap holds the addresses of this object's own members; a copied map would still point
    // into the source object.
    KVLUserPrefs (const KVLUserPrefs&) = delete;
    KVLUserPrefs& operator= (const KVLUserPrefs&) = delete;

    // "English" ... "None"; "" outside 0 to 12.
    static std::string languageName (int language);
    // "Small (0.8x)", "Standard (1.0x)", "Custom (0.9x)" ...
    static std::string windowSizeLabel (int percent);
    // The process-wide GPU acceleration default (1, set on first use).
    static int gpuAccelerationDefault();

    AlwaysOpenAdvPanePref alwaysOpenAdvPane;
    DarkModePref darkMode;
    LanguagePref language;
    MeteringPref metering;
    DoubleClickKeyEntryPref doubleClickKeyEntry;
    GPUAccelerationPref gpuAcceleration;
    ScrollingPref scrolling;
    TooltipsPref tooltips;
    GranularityPref granularity;
    UIScalePref uiScale;
    HoverMarkersPref hoverMarkers;
    // Filled by init() and owns nothing; the pointers are valid as long as this object lives.
    std::map<Prefs, PrefBase*> prefMap;
};
} // namespace juce
