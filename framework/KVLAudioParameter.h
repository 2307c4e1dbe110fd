#pragma once
// One automatable parameter of the plug-in (identifiers "0" to "28"; in the
// LV2 build "p00" to "p28", see identifierFor).
//
// The value is stored in plain units (hertz, percent, decibels, a choice
// index); the host sees normalised values 0..1 through the parameter's fixed
// curve. Every plain value that enters is snapped to the step grid and clamped
// to the range. All values that cross threads are atomics; no lock is taken.
// setValue may run on the host's thread, the message thread or the audio
// thread; gestures, defaults and link maps belong to the message thread.

#include "product/DVNParamValues.h"
#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Two floats stored and exchanged as one 64-bit word.
struct KVLFloatPair
{
    float first = 0.0f;
    float second = 0.0f;
};

class KVLMetaParameter;

// The owner object that resolves links of kind 3 (resolved by the owner).
class KVLLinkHandler
{
public:
    virtual ~KVLLinkHandler() = default;
    virtual void resolveLink (KVLMetaParameter& target, KVLMetaParameter& driver) = 0;
};

// The link mechanism between parameters. The product's records define no
// links, so the maps stay empty; the mechanism stays part of the class.
class KVLMetaParameter
{
public:
    enum LinkKind : int32_t
    {
        LinkNone = 0,
        LinkSource = 1,
        LinkGate = 2,
        LinkResolved = 3
    };

    virtual ~KVLMetaParameter() = default;

    virtual void setValueFromLink (bool notifyHost, float normalisedValue) = 0;
    virtual void linkedParameterChanged (unsigned changedIndex) = 0;

    // Enters this parameter into the drivers map of each of its listeners.
    void registerLinks();

    uint32_t index = 0;
    bool inverted = false;
    int32_t linkKind = LinkNone;
    std::map<uint32_t, KVLMetaParameter*> listeners; // parameters this one drives
    std::map<uint32_t, KVLMetaParameter*> drivers;   // parameters that drive this one
    std::atomic<bool> enabledByLink { true };
    // {latest normalised value given to setValue, the value before it}
    std::atomic<KVLFloatPair> linkSnapshot { KVLFloatPair {} };
    std::weak_ptr<KVLLinkHandler> linkHandler;
};

namespace juce
{
// What the editor and the controls poll.
class KVLAudioParameterUI
{
public:
    virtual ~KVLAudioParameterUI() = default;

    // Takes the changed flag; when it was set, writes the current normalised
    // value and the normalised value before the latest change, and returns true.
    virtual bool pollChange (float& current, float& previous) = 0;
    virtual float getUIValue() = 0;

    std::atomic<bool> changed { false };
};

class KVLAudioParameter : public AudioProcessorParameterWithID,
                          public KVLAudioParameterUI,
                          public KVLMetaParameter
{
public:
    enum GestureSource : int
    {
        Mouse = 0,
        Keyboard = 1,
        Programmatic = 2
    };

    enum ValueForm : int
    {
        Snapped = 0,
        Plain = 1,
        Normalised = 2
    };

    // index 0..28; the identifier is identifierFor (index, the format this
    // plug-in binary was loaded as). defaultValue is plain.
    // Throws std::out_of_range for an index of 29 or more.
    KVLAudioParameter (int index, const String& name, int versionHint, float defaultValue);
    // Name, version hint and default from the parameter table.
    explicit KVLAudioParameter (int index);
    ~KVLAudioParameter() override;

    // juce::AudioProcessorParameter
    float getValue() const override;
    void setValue (float normalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    // KVLAudioParameterUI
    bool pollChange (float& current, float& previous) override;
    float getUIValue() override;

    // KVLMetaParameter
    void linkedParameterChanged (unsigned changedIndex) override;
    void setValueFromLink (bool notifyHost, float normalisedValue) override;

    // Gestures per source: the host sees one gesture while any source is active.
    void beginGesture (int source);
    void endGesture (int source);
    // Open gestures of a source (0 for a source that has opened none).
    int getGestureCount (int source) const;

    struct ScopedGesture
    {
        ScopedGesture (KVLAudioParameter& p, int s) : parameter (p), source (s) { parameter.beginGesture (source); }
        ~ScopedGesture() { parameter.endGesture (source); }
        ScopedGesture (const ScopedGesture&) = delete;
        ScopedGesture& operator= (const ScopedGesture&) = delete;

        KVLAudioParameter& parameter;
        int source;
    };

    bool isValueAllowed (float plainValue) const;
    float convertPlainValue (int form, float plainValue) const;

    int getIndex() const noexcept { return paramIndex; }

    // The identifier hosts and their saved sessions know: the decimal index.
    // The LV2 wrapper writes the identifier into the plug-in's Turtle files as
    // a name and replaces a leading digit with '_' (so "0" to "9" would all be
    // "_"), so in LV2 it is "p" and the index in two digits ("p00" to "p28":
    // hosts that order parameters by URI list them in index order). The saved
    // state names values by index, not by identifier, and is the same in
    // every format.
    static String identifierFor (int index, AudioProcessor::WrapperType format);

    float getPlainValue() const noexcept { return value.load (std::memory_order_relaxed); }
    float getPreviousPlainValue() const noexcept { return previousValue.load (std::memory_order_relaxed); }

    // Snapped plain value through the snapped cache (audio thread): snapping
    // is redone only when the plain value changed since it was last snapped.
    float getSnappedValue();
    // For records that ask for the previous value: makes the current value the
    // previous one and returns the old previous value, snapped through the cache.
    float exchangePreviousValue();

    float getDefaultPlainValue() const noexcept { return defaultValue.load (std::memory_order_relaxed); }
    void setDefaultPlainValue (float plainDefault) noexcept { defaultValue.store (plainDefault); }

    // Values that may not be chosen with the current channel configuration
    // (at most kMaxExcludedValues; set by preparing, read on the audio thread).
    static constexpr int kMaxExcludedValues = 16;
    void setExcludedValues (const std::vector<float>& values);
    std::vector<float> getExcludedValues() const;

    bool hasExcludedIndices() const noexcept { return excludedIndicesFlag; }

    // Value texts.
    static std::pair<String, bool> valueToText (unsigned index, bool singleLabelAsText, KVLLanguage::Language language,
                                                bool keepZeroFormat, float plainValue);
    static String unitText (unsigned index, bool alwaysUnit, float plainValue);
    static String valueAndUnitText (const KVLAudioParameter& parameter, KVLLanguage::Language language,
                                    float plainValue);

    // The link maps (the library base has a private member of the same name).
    using KVLMetaParameter::listeners;
    using KVLMetaParameter::inverted;

    // Fields that the processor, the block processing and the editor use directly.
    std::atomic<bool> hostNotificationPending { false };
    std::atomic<bool> enabled { true };
    std::atomic<bool> overriddenByHost { false };

private:
    float normalisedThroughCache (float plain) const;
    void takeLinkedValue (float normalisedValue);
    int gestureSum() const;

    std::map<int, int> gestureCounts { { Mouse, 0 }, { Keyboard, 0 }, { Programmatic, 0 } };
    int32_t paramIndex;
    int32_t numberOfSteps;
    std::vector<bool> excludedIndices;
    bool excludedIndicesFlag;
    std::atomic<float> defaultValue;
    std::array<std::atomic<float>, kMaxExcludedValues> excludedValues;
    std::atomic<int> numExcludedValues { 0 };
    bool automatable;
    bool discrete;
    std::atomic<float> value;
    std::atomic<float> previousValue;
    std::atomic<float> interfaceValue { 0.0f };
    std::atomic<KVLFloatPair> snappedCache { KVLFloatPair {} };
    mutable std::atomic<KVLFloatPair> normalisedCache { KVLFloatPair {} };
};

// Normalised to plain by the parameter's curve, then snapped (product layer):
//   ::paramValueFrom0to1 (unsigned index, float normalised)
//   ::snapParamValue (unsigned index, float plain)
using ::paramValueFrom0to1;
using ::snapParamValue;
} // namespace juce
