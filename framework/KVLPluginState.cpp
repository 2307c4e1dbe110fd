#include "framework/KVLPluginState.h"

#include "framework/KVLAudioParameter.h"
#include "product/ProductIdentity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace juce
{
namespace
{
const Identifier kMidiMapAttribute ("MidiMap");
const Identifier kLastPresetAttribute ("LastPresetRecorded");
const Identifier kInstantiationVersionAttribute ("InstantiationVersion");
const Identifier kLockStatesAttribute ("ParameterLockStates");

std::string lockStatesJson (const std::array<bool, kNumParameters>& locked)
{
    nlohmann::json object = nlohmann::json::object();
    for (size_t i = 0; i < locked.size(); ++i)
        object[std::to_string (i)] = locked[i];
    return object.dump (-1, ' ', false);
}

// The map of an element's "MidiMap" attribute; the attribute is rewritten
// from the map when present, so that the saved text and the map agree.
KVLMidi::MidiMap readAndNormaliseMidiMap (XmlElement& element)
{
    if (! element.hasAttribute (kMidiMapAttribute.toString()))
        return {};
    auto map = KVLMidi::fromJson (element.getStringAttribute (kMidiMapAttribute).toStdString());
    const String normalised = String (KVLMidi::toJson (map));
    if (element.getStringAttribute (kMidiMapAttribute) != normalised)
        element.setAttribute (kMidiMapAttribute, normalised);
    return map;
}

// A value's attribute in the document: "_" and the parameter's index, the
// same in every format (the identifier differs in LV2).
String valueAttributeName (const AudioProcessorParameterWithID& parameter)
{
    if (const auto* own = dynamic_cast<const KVLAudioParameter*> (&parameter))
        return "_" + String (own->getIndex());
    return "_" + parameter.paramID;
}

// Whether the text of JUCE's binary document form (magic, length, text) is
// valid UTF-8 and ends as a document does, with '>'. JUCE's reader takes a root start tag that
// stops after any complete attribute as a whole element, so a state cut short
// there would otherwise be applied in part: the values before the cut taken,
// the rest left as they were. A document cut anywhere else is refused by the
// reader itself.
bool isCompleteDocument (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<int> (ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return false;
    int end = std::min (sizeInBytes - 8, length);
    const char* text = bytes + 8;
    // The text ends at its first zero byte (the writer's terminator).
    if (const void* zero = std::memchr (text, 0, static_cast<size_t> (end)))
        end = static_cast<int> (static_cast<const char*> (zero) - text);
    // JUCE's string reads past the end of invalid UTF-8 (a damaged state's
    // bytes): such text is refused before it becomes a string.
    if (! CharPointer_UTF8::isValidString (text, end))
        return false;
    while (end > 0 && CharacterFunctions::isWhitespace (text[end - 1]))
        --end;
    return end > 0 && text[end - 1] == '>';
}

// JUCE's single-line writer (copyXmlToBinary) breaks on an element whose
// text comes before a child element: it writes that child as if indented and
// streams the absent line break, a null pointer (a crash). The settings hold
// no text of their own, so text among child elements (a damaged or foreign
// state) is dropped when restored: whatever is restored can be saved again.
void dropTextBesideElements (XmlElement& element)
{
    bool hasElements = false;
    for (auto* child : element.getChildIterator())
        hasElements = hasElements || ! child->isTextElement();
    if (! hasElements)
        return;
    for (int i = element.getNumChildElements(); --i >= 0;)
    {
        auto* child = element.getChildElement (i);
        if (child->isTextElement())
            element.removeChildElement (child, true);
        else
            dropTextBesideElements (*child);
    }
}
} // namespace

KVLPluginState::KVLPluginState() : asyncGuard (std::make_shared<AsyncGuard>())
{
    asyncGuard->owner = this;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->element.setAttribute (kLastPresetAttribute, String());
    snapshot->element.setAttribute (kInstantiationVersionAttribute, String (kProductVersion));
    std::array<bool, kNumParameters> none {};
    snapshot->element.setAttribute (kLockStatesAttribute, String (lockStatesJson (none)));
    current = std::move (snapshot);
}

KVLPluginState::~KVLPluginState()
{
    stopAsyncNotifications();
}

void KVLPluginState::stopAsyncNotifications()
{
    const std::lock_guard<std::mutex> lock (asyncGuard->mutex);
    asyncGuard->owner = nullptr;
    asyncGuard->pending = false;
}

void KVLPluginState::AsyncGuard::emitPending()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (owner != nullptr && pending.exchange (false))
        owner->stateLoaded.emit();
}

std::shared_ptr<const KVLPluginState::Snapshot> KVLPluginState::getSnapshot() const
{
    return std::atomic_load (&current);
}

std::unique_ptr<XmlElement> KVLPluginState::createElementCopy() const
{
    return std::make_unique<XmlElement> (getSnapshot()->element);
}

String KVLPluginState::getAttribute (StringRef name, const String& defaultValue) const
{
    return getSnapshot()->element.getStringAttribute (name, defaultValue);
}

int KVLPluginState::getIntAttribute (StringRef name, int defaultValue) const
{
    return getSnapshot()->element.getIntAttribute (name, defaultValue);
}

bool KVLPluginState::hasAttribute (StringRef name) const
{
    return getSnapshot()->element.hasAttribute (name);
}

void KVLPluginState::publish (std::shared_ptr<const Snapshot> snapshot)
{
    std::atomic_store (&current, std::move (snapshot));
}

void KVLPluginState::modifySnapshot (const std::function<void (Snapshot&)>& change)
{
    auto base = std::atomic_load (&current);
    for (;;)
    {
        auto edited = std::make_shared<Snapshot> (*base);
        change (*edited);
        const bool differs = ! edited->element.isEquivalentTo (&base->element, false);
        std::shared_ptr<const Snapshot> next = std::move (edited);
        if (std::atomic_compare_exchange_strong (&current, &base, next))
        {
            if (differs)
                changed.emit();
            return;
        }
        // Another writer (a restore) came first: apply the change to its state.
    }
}

void KVLPluginState::modifyElement (const std::function<void (XmlElement&)>& change)
{
    modifySnapshot ([&change] (Snapshot& s)
                    {
                        change (s.element);
                        s.midiMap = readAndNormaliseMidiMap (s.element);
                    });
}

void KVLPluginState::setAttribute (const Identifier& name, const String& value)
{
    if (name == kMidiMapAttribute)
    {
        setMidiMap (KVLMidi::fromJson (value.toStdString()));
        return;
    }
    modifySnapshot ([&] (Snapshot& s) { s.element.setAttribute (name, value); });
}

void KVLPluginState::setAttribute (const Identifier& name, int value)
{
    modifySnapshot ([&] (Snapshot& s) { s.element.setAttribute (name, value); });
}

void KVLPluginState::setLastPresetRecorded (String uuid)
{
    setAttribute (kLastPresetAttribute, uuid);
}

void KVLPluginState::setParameterLockStates (std::array<bool, kNumParameters> locked)
{
    setAttribute (kLockStatesAttribute, String (lockStatesJson (locked)));
}

std::array<bool, kNumParameters> KVLPluginState::readParameterLockStates() const
{
    std::array<bool, kNumParameters> locked {};
    const std::string text = getAttribute (kLockStatesAttribute.toString()).toStdString();
    const auto document = nlohmann::json::parse (text, nullptr, false, false);
    if (document.is_discarded() || ! document.is_object())
        return locked;
    for (size_t i = 0; i < locked.size(); ++i)
    {
        const auto it = document.find (std::to_string (i));
        if (it == document.end() || ! it->is_boolean())
            break;
        locked[i] = it->get<bool>();
    }
    return locked;
}

KVLMidi::MidiMap KVLPluginState::getMidiMap() const
{
    return getSnapshot()->midiMap;
}

void KVLPluginState::setMidiMap (const MidiMap& map)
{
    // Only valid entries are kept, in the map and in its saved text alike.
    MidiMap valid;
    for (const auto& [key, index] : map)
        if (KVLMidi::isValidEntry (key.first, key.second, index))
            valid.emplace (key, index);
    const String text (KVLMidi::toJson (valid));
    modifySnapshot ([&] (Snapshot& s)
                    {
                        s.element.setAttribute (kMidiMapAttribute, text);
                        s.midiMap = valid;
                    });
}

std::unique_ptr<XmlElement> KVLPluginState::createStateDocument (const Array<AudioProcessorParameter*>& parameters) const
{
    auto root = std::make_unique<XmlElement> (kRootTag);
    root->addChildElement (createElementCopy().release());
    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
            root->setAttribute (valueAttributeName (*withId), static_cast<double> (withId->getValue()));
    return root;
}

void KVLPluginState::getStateInformation (MemoryBlock& destination,
                                          const Array<AudioProcessorParameter*>& parameters) const
{
    AudioProcessor::copyXmlToBinary (*createStateDocument (parameters), destination);
}

bool KVLPluginState::setStateInformation (const void* data, int sizeInBytes,
                                          const Array<AudioProcessorParameter*>& parameters)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    if (! isCompleteDocument (data, sizeInBytes))
        return false;
    const auto document = AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (document == nullptr)
        return false;
    return restoreFromDocument (*document, parameters);
}

bool KVLPluginState::restoreFromDocument (const XmlElement& document,
                                          const Array<AudioProcessorParameter*>& parameters)
{
    if (! document.hasTagName (kRootTag))
        return false;

    // Everything is read before anything changes.
    std::shared_ptr<const Snapshot> restored;
    if (const auto* child = document.getChildByName (kStateTag))
    {
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->element = *child;
        dropTextBesideElements (snapshot->element);
        if (snapshot->element.getStringAttribute (kInstantiationVersionAttribute).isEmpty())
            snapshot->element.setAttribute (kInstantiationVersionAttribute, String (kLegacyInstantiationVersion));
        snapshot->midiMap = readAndNormaliseMidiMap (snapshot->element);
        restored = std::move (snapshot);
    }

    struct Restore
    {
        AudioProcessorParameter* parameter;
        float value;
    };
    std::vector<Restore> values;
    values.reserve (static_cast<size_t> (parameters.size()));
    for (auto* parameter : parameters)
    {
        auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr)
            continue;
        const String name = valueAttributeName (*withId);
        float x = withId->getValue();
        if (document.hasAttribute (name))
        {
            const double saved = document.getDoubleAttribute (name);
            if (std::isfinite (saved))
                x = static_cast<float> (saved < 0.0 ? 0.0 : (saved > 1.0 ? 1.0 : saved));
        }
        values.push_back ({ parameter, x });
    }

    if (restored != nullptr)
    {
        publish (std::move (restored));
        announceLoaded();
    }

    for (const auto& r : values)
    {
        r.parameter->setValue (r.value);
        r.parameter->sendValueChangedMessageToListeners (r.value);
    }
    return true;
}

void KVLPluginState::announceLoaded()
{
    auto* messageManager = MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        asyncGuard->pending = false;
        stateLoaded.emit();
    }
    else if (! asyncGuard->pending.exchange (true))
    {
        // One emission serves any number of restores before it runs.
        if (! MessageManager::callAsync ([guard = asyncGuard] { guard->emitPending(); }))
            asyncGuard->pending = false;
    }
}

void KVLPluginState::dispatchPendingStateLoaded()
{
    asyncGuard->emitPending();
}
} // namespace juce
