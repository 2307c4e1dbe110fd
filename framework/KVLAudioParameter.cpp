/*
 * Holds a parameter's plain value in an atomic and converts it to and from the host's 0..1 range,
 * with one-entry caches in front of the conversion and the snapping. A write through setValue
 * records the value it replaced for pollChange and exchangePreviousValue, then stores a new/old
 * snapshot and calls the linked parameters. Those look the sender up in their drivers map and read
 * its snapshot, so registerLinks has to run first. A gate link decides whether a source link or
 * the host controls the value.
 */
#include "framework/KVLAudioParameter.h"

#include <cmath>
#include <stdexcept>

// Fills the reverse direction of the link: each listener files this object under its index, the
// key linkedParameterChanged later searches for.
void KVLMetaParameter::registerLinks()
{
    for (auto& [listenerIndex, listener] : listeners)
        if (listener != nullptr)
            listener->drivers[index] = this;
}

namespace juce
{
namespace
{
const KVLParamSpec& specAt (int index)
{
    // The constructor reads the table through this check, so an index outside it throws before the
    // parameter exists.
    if (index < 0 || index >= static_cast<int> (kNumParameters))
        throw std::out_of_range ("array::at");
    return kParamSpecs[static_cast<size_t> (index)];
}

float toNormalised (int index, float plain)
{
    return paramValueTo0to1 (static_cast<unsigned> (index), plain);
}
} // namespace

KVLAudioParameter::KVLAudioParameter (int index, const String& name, int versionHint, float plainDefault)
    : AudioProcessorParameterWithID (ParameterID (identifierFor (index, PluginHostType::getPluginLoadedAs()), versionHint),
                                     name),
      paramIndex (index),
      numberOfSteps (1),
      excludedIndices (specAt (index).excludedIntegers),
      excludedIndicesFlag (! specAt (index).excludedIntegers.empty()),
      defaultValue (plainDefault),
      automatable (specAt (index).valueKind != 2),
      discrete (specAt (index).valueKind == 1),
      value (plainDefault),
      previousValue (plainDefault)
{
    const KVLParamSpec& paramRecord = specAt (index);
    const float steps = paramRecord.numSteps;
    // The bounds keep the cast to int32_t defined; a count below 2, too large or NaN fails them
    // and becomes 1.
    numberOfSteps = (steps >= 2.0f && steps < 2147483648.0f) ? static_cast<int32_t> (steps) : 1;

    // The constructor argument hides the inherited member of the same name, hence the
    // qualification.
    KVLMetaParameter::index = static_cast<uint32_t> (index);
    inverted = paramRecord.reversed;

    for (auto& v : excludedValues)
        v.store (0.0f);

    const float n = toNormalised (index, plainDefault);
    // Each cache pairs a plain value with its result. Seeding both with the default makes the
    // first lookup a hit.
    snappedCache.store ({ plainDefault, snapParamValue (static_cast<unsigned> (index), plainDefault) });
    normalisedCache.store ({ plainDefault, n });
    // Equal halves mean "no change" to a gate link.
    linkSnapshot.store ({ n, n });
}

String KVLAudioParameter::identifierFor (int index, AudioProcessor::WrapperType format)
{
    // LV2 symbols may not begin with a digit, so index 7 becomes "p07" there and "7" in the other
    // formats.
    return format == AudioProcessor::wrapperType_LV2 ? "p" + String (index).paddedLeft ('0', 2) : String (index);
}

KVLAudioParameter::KVLAudioParameter (int index)
    : KVLAudioParameter (index, String::fromUTF8 (specAt (index).name), specAt (index).versionHint,
                         specAt (index).defaultValue)
{
}

KVLAudioParameter::~KVLAudioParameter() = default;

float KVLAudioParameter::normalisedThroughCache (float plain) const
{
    // Key and result are loaded as one pair, so a result is not matched with another value's key.
    const KVLFloatPair cached = normalisedCache.load (std::memory_order_acquire);
    if (cached.first == plain)
        return cached.second;
    const float n = toNormalised (paramIndex, plain);
    normalisedCache.store ({ plain, n }, std::memory_order_release);
    return n;
}

float KVLAudioParameter::getValue() const
{
    return normalisedThroughCache (value.load (std::memory_order_relaxed));
}

void KVLAudioParameter::setValue (float n)
{
    if (! enabled.load() || ! enabledByLink.load())
        return;
    // A host that sends NaN must not move the parameter (the curve would read
    // it as the default).
    if (std::isnan (n))
        return;

    const float p = paramValueFrom0to1 (static_cast<unsigned> (paramIndex), n);
    const float old = value.exchange (p);
    // Writing the same value again leaves both records of the old value alone, but still raises
    // changed below.
    if (p != old)
    {
        previousValue.store (old);
        interfaceValue.store (old);
    }
    changed.store (true);

    if (! listeners.empty())
    {
        // Listeners pull the value from this snapshot instead of receiving it, so it must be
        // stored before the loop. The first half is the new value, the second the old one.
        linkSnapshot.store ({ n, toNormalised (paramIndex, old) });
        for (auto& [listenerIndex, listener] : listeners)
            if (listener != nullptr)
                listener->linkedParameterChanged (static_cast<unsigned> (paramIndex));
    }
}

float KVLAudioParameter::getDefaultValue() const
{
    const float n = toNormalised (paramIndex, defaultValue.load());
    // Written as a negation so that NaN also ends up as 0.
    if (! (n > 0.0f))
        return 0.0f;
    if (n >= 1.0f)
        return 1.0f;
    return n;
}

int KVLAudioParameter::getNumSteps() const { return numberOfSteps; }
bool KVLAudioParameter::isDiscrete() const { return discrete; }
bool KVLAudioParameter::isAutomatable() const { return automatable; }
bool KVLAudioParameter::isMetaParameter() const { return ! listeners.empty(); }

bool KVLAudioParameter::pollChange (float& current, float& previous)
{
    // The flag is cleared before the values are read, so a write arriving in between raises it
    // again and is reported by the next poll.
    if (! changed.exchange (false))
        return false;
    // Writes of 2 and then 3 on top of 1 leave 2 here, so one poll reports previous 2 and current
    // 3, both normalised.
    const float old = interfaceValue.exchange (value.load());
    previous = normalisedThroughCache (old);
    current = getValue();
    return true;
}

float KVLAudioParameter::getUIValue() { return getValue(); }

float KVLAudioParameter::getSnappedValue()
{
    const float v = value.load (std::memory_order_relaxed);
    const KVLFloatPair cached = snappedCache.load (std::memory_order_acquire);
    if (cached.first == v)
        return cached.second;
    const float s = snapParamValue (static_cast<unsigned> (paramIndex), v);
    snappedCache.exchange ({ v, s }, std::memory_order_acq_rel);
    return s;
}

float KVLAudioParameter::exchangePreviousValue()
{
    // Moves the record up to the current value: a second call without a write in between returns
    // the current value, snapped.
    const float oldPrevious = previousValue.exchange (value.load());
    const KVLFloatPair cached = snappedCache.load (std::memory_order_acquire);
    if (cached.first == oldPrevious)
        return cached.second;
    const float s = snapParamValue (static_cast<unsigned> (paramIndex), oldPrevious);
    snappedCache.exchange ({ oldPrevious, s }, std::memory_order_acq_rel);
    return s;
}

int KVLAudioParameter::gestureSum() const
{
    int sum = 0;
    for (const auto& [source, count] : gestureCounts)
        sum += count;
    return sum;
}

void KVLAudioParameter::beginGesture (int source)
{
    // Gestures are summed over all sources, so overlapping ones reach the host as a single
    // gesture: only the first begin and the last end are passed on.
    const bool wasActive = gestureSum() > 0;
    ++gestureCounts[source];
    if (! wasActive && isAutomatable())
        beginChangeGesture();
}

void KVLAudioParameter::endGesture (int source)
{
    // An end without an open gesture is dropped, and a source's count stops at 0, so it cannot
    // cancel another source's gesture.
    if (gestureSum() <= 0)
        return;
    int& count = gestureCounts[source];
    count = count <= 1 ? 0 : count - 1;
    if (gestureSum() <= 0 && isAutomatable())
        endChangeGesture();
}

int KVLAudioParameter::getGestureCount (int source) const
{
    const auto it = gestureCounts.find (source);
    return it != gestureCounts.end() ? it->second : 0;
}

bool KVLAudioParameter::isValueAllowed (float p) const
{
    // Excluded integers are matched after rounding, so 2.4 tests entry 2 and 2.5 tests entry 3.
    // The values further down need exact equality.
    if (excludedIndicesFlag && std::isfinite (p))
    {
        const long long i = std::llround (p);
        if (i >= 0 && static_cast<unsigned long long> (i) < excludedIndices.size()
            && excludedIndices[static_cast<size_t> (i)])
            return false;
    }

    const int n = numExcludedValues.load (std::memory_order_acquire);
    for (int i = 0; i < n && i < kMaxExcludedValues; ++i)
        if (excludedValues[static_cast<size_t> (i)].load (std::memory_order_relaxed) == p)
            return false;

    if (paramIndex >= 0 && paramIndex < static_cast<int> (kNumParameters))
    {
        const DVNParamDescriptor& d = kDSPParamDescriptors[paramIndex];
        return d.minValue <= p && p <= d.maxValue;
    }
    return p == 0.0f;
}

void KVLAudioParameter::setExcludedValues (const std::vector<float>& values)
{
    // The count goes to zero while the slots are rewritten; the release store at the end publishes
    // them to readers that load the count with acquire. Duplicates take no slot: 3, 3, 5 gives a
    // count of 2.
    numExcludedValues.store (0, std::memory_order_release);
    int n = 0;
    for (float v : values)
    {
        if (n >= kMaxExcludedValues)
            break;
        bool present = false;
        for (int i = 0; i < n; ++i)
            present = present || excludedValues[static_cast<size_t> (i)].load() == v;
        if (! present)
            excludedValues[static_cast<size_t> (n++)].store (v, std::memory_order_relaxed);
    }
    numExcludedValues.store (n, std::memory_order_release);
}

std::vector<float> KVLAudioParameter::getExcludedValues() const
{
    std::vector<float> result;
    const int n = numExcludedValues.load (std::memory_order_acquire);
    for (int i = 0; i < n && i < kMaxExcludedValues; ++i)
        result.push_back (excludedValues[static_cast<size_t> (i)].load());
    return result;
}

float KVLAudioParameter::convertPlainValue (int form, float plain) const
{
    if (form == Snapped)
        return snapParamValue (static_cast<unsigned> (paramIndex), plain);
    if (form == Plain)
        return plain;
    return toNormalised (paramIndex, plain);
}

// Works like setValue without the enabled checks, because an active gate has locked the parameter
// against setValue. It does not call this parameter's own listeners, so a link chain ends here.
void KVLAudioParameter::takeLinkedValue (float n)
{
    const float p = paramValueFrom0to1 (static_cast<unsigned> (paramIndex), n);
    const float old = value.exchange (p);
    if (p != old)
    {
        previousValue.store (old);
        interfaceValue.store (old);
    }
    changed.store (true);
}

void KVLAudioParameter::setValueFromLink (bool notifyHost, float n)
{
    if (enabled.load() && enabledByLink.load())
    {
        ScopedGesture gesture (*this, Programmatic);
        setValue (n);
        if (notifyHost)
            sendValueChangedMessageToListeners (n);
    }
    else
    {
        // With either flag off setValue ignores n, so no gesture is opened, though listeners are
        // still told when asked.
        setValue (n);
        if (notifyHost)
            sendValueChangedMessageToListeners (n);
    }
}

void KVLAudioParameter::linkedParameterChanged (unsigned changedIndex)
{
    const auto found = drivers.find (changedIndex);
    if (found == drivers.end() || found->second == nullptr)
        return;
    KVLMetaParameter& driver = *found->second;

    switch (driver.linkKind)
    {
        case LinkResolved:
            // The handler is held weakly; once it is gone the change is ignored.
            if (auto handler = linkHandler.lock())
                handler->resolveLink (*this, driver);
            return;

        case LinkGate:
        {
            KVLMetaParameter* source = nullptr;
            for (auto& [i, d] : drivers)
                if (d != nullptr && d->linkKind == LinkSource)
                {
                    source = d;
                    break;
                }
            if (source == nullptr)
                return;
            const KVLFloatPair gate = driver.linkSnapshot.load();
            // Only a gate that moved matters.
            if (gate.first == gate.second)
                return;
            float x = source->linkSnapshot.load().first;
            if (inverted)
                x = 1.0f - x;
            // Any non-zero gate takes the source's value, mirrored if inverted (0.25 becomes
            // 0.75), and locks out setValue.
            if (gate.first != 0.0f)
            {
                takeLinkedValue (x);
                enabledByLink.store (false);
            }
            else
            {
                // Releasing the gate keeps the stored value. Listeners are told before the lock
                // opens, so a setValue made from their callback is still refused.
                sendValueChangedMessageToListeners (x);
                enabledByLink.store (true);
            }
            return;
        }

        case LinkSource:
        {
            KVLMetaParameter* gate = nullptr;
            for (auto& [i, d] : drivers)
                if (d != nullptr && d->linkKind == LinkGate)
                {
                    gate = d;
                    break;
                }
            // The source is followed only while the gate is non-zero; when the gate opens later,
            // its own branch fetches the source's latest snapshot.
            if (gate == nullptr || gate->linkSnapshot.load().first == 0.0f)
                return;
            float x = driver.linkSnapshot.load().first;
            if (inverted)
                x = 1.0f - x;
            takeLinkedValue (x);
            return;
        }

        default:
            return;
    }
}
} // namespace juce
