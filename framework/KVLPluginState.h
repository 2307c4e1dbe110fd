#pragma once
// The instance's named settings (the "PluginState" element) and the saved
// document that holds them together with the parameter values.
//
// The state is an immutable snapshot (the element and the MIDI map parsed from
// it) behind an atomically swapped shared pointer. Readers take a snapshot;
// writers build a changed copy and swap it in (retrying when another writer
// came first); a restore parses the whole document into a new snapshot and
// hands it over in one step. So a restore on a host thread other than the
// message thread never races the message thread's readers and writers, and a
// malformed document changes nothing or leaves a consistent state.
//
// stateLoaded is emitted on the message thread: directly when the restore ran
// there (or when there is no message manager), otherwise asynchronously.

#include "framework/KVLMidiMap.h"
#include "framework/KVLSignals.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace juce
{
class KVLPluginState : public KVLSignals::Trackable
{
public:
    using MidiMap = KVLMidi::MidiMap;

    static constexpr const char* kRootTag = "MYPLUGINSETTINGS";
    static constexpr const char* kStateTag = "PluginState";
    static constexpr const char* kLegacyInstantiationVersion = "3.6.4";

    struct Snapshot
    {
        XmlElement element { kStateTag };
        MidiMap midiMap; // the map of the element's "MidiMap" attribute
    };

    // "LastPresetRecorded" empty, "InstantiationVersion" the product version,
    // "ParameterLockStates" with 29 false members.
    KVLPluginState();
    ~KVLPluginState() override;

    KVLSignals::Signal<void()> stateLoaded;
    // A setter changed the state (a restore does not emit it; a setter that
    // writes what is already there neither). On the setter's thread.
    KVLSignals::Signal<void()> changed;

    // The current state; never null. Keep it as long as needed: it never changes.
    std::shared_ptr<const Snapshot> getSnapshot() const;
    std::unique_ptr<XmlElement> createElementCopy() const;

    String getAttribute (StringRef name, const String& defaultValue = {}) const;
    int getIntAttribute (StringRef name, int defaultValue = 0) const;
    bool hasAttribute (StringRef name) const;
    void setAttribute (const Identifier& name, const String& value);
    void setAttribute (const Identifier& name, int value);
    // Changes the element by a copy. change may run more than once (when a
    // restore replaced the state meanwhile). The MIDI map is re-read from the
    // changed element.
    void modifyElement (const std::function<void (XmlElement&)>& change);

    void setLastPresetRecorded (String uuid);
    void setParameterLockStates (std::array<bool, kNumParameters> locked);
    // The 29 lock flags of "ParameterLockStates": all false when the
    // attribute is missing or does not parse; the first missing or
    // non-boolean member leaves itself and the following flags false.
    std::array<bool, kNumParameters> readParameterLockStates() const;

    MidiMap getMidiMap() const;
    void setMidiMap (const MidiMap& map);

    // The saved document: root "MYPLUGINSETTINGS" with "_<id>" = normalised
    // value for each parameter with an identifier, and a copy of the element.
    std::unique_ptr<XmlElement> createStateDocument (const Array<AudioProcessorParameter*>& parameters) const;
    void getStateInformation (MemoryBlock& destination, const Array<AudioProcessorParameter*>& parameters) const;

    // Restores from the host's bytes. Returns false (changing nothing) for
    // unreadable bytes or another root tag. Otherwise the named settings are
    // replaced when the document has a "PluginState" child, and then every
    // parameter receives its saved value (or its current one when the value is
    // missing or not finite) and a host notification.
    bool setStateInformation (const void* data, int sizeInBytes, const Array<AudioProcessorParameter*>& parameters);
    bool restoreFromDocument (const XmlElement& document, const Array<AudioProcessorParameter*>& parameters);

    // Message thread: emits now a stateLoaded that a restore on another
    // thread has scheduled (it would otherwise come with the message loop).
    void dispatchPendingStateLoaded();

    // Any thread: no scheduled stateLoaded is emitted after this returns, and
    // one being emitted on the message thread has finished. The owner calls
    // it first thing in its destructor (a host may destroy the plug-in off
    // the message thread while that thread runs).
    void stopAsyncNotifications();

private:
    // A stateLoaded scheduled for the message thread holds this, not the
    // state itself, so it may run after the state has gone.
    struct AsyncGuard
    {
        std::mutex mutex;
        KVLPluginState* owner = nullptr;
        std::atomic<bool> pending { false };
        void emitPending();
    };
    std::shared_ptr<AsyncGuard> asyncGuard;
    void announceLoaded();
    void publish (std::shared_ptr<const Snapshot> snapshot);
    void modifySnapshot (const std::function<void (Snapshot&)>& change);

    std::shared_ptr<const Snapshot> current; // atomic access only
};
} // namespace juce
