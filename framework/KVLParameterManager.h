#pragma once
// The parameter manager turns user edits into undo steps and keeps the two
// A/B comparison snapshots.
//
// It listens to the processor: a change gesture opens a pending ChangeAction
// holding the values before it; when the last open gesture of that action
// ends, the values after it are recorded and the action goes to the undo
// manager, joining the last step when that step was opened less than 0.5 s
// before. A preset change (begin/end from the preset controller) is one
// action with the complete state before and after. A/B switching restores
// snapshots without gestures and makes no undo step.
//
// Gestures, preset changes, undo/redo and A/B run on the message thread.
// audioProcessorParameterChanged may run on any thread (host automation); it
// only reads the set of gestures with partners, which the message thread
// changes, and with this product's table that set stays empty.

#include "framework/KVLSignals.h"
#include "framework/KVLUndoManager.h"
#include "product/DVNChecked.h"
#include "product/KVLParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace juce
{
class KVLPresetController;

// A restorable parameter state: (index, normalised value) pairs in the order
// recorded, the preset uuid and the preset's modified flag.
struct StateSnapshot
{
    StateSnapshot (AudioProcessor* p, std::weak_ptr<KVLPresetController> controller)
        : processor (p), presetController (std::move (controller)) {}

    // All 29 values, the uuid and the controller's modified flag.
    void capture (const String& uuid);
    // Sets the stored values (host told); then reselects the stored preset
    // without applying it, or restores the modified flag alone.
    void restore();
    // The controller's modified flag; true when the controller is gone.
    bool currentPresetModified() const;

    AudioProcessor* processor;
    Array<std::pair<int, float>> values;
    String presetUuid;
    bool presetModified = false;
    // The selected preset when its uuid cannot name it (none, or shared with another listed
    // preset): its place in the list and what it must still be there.
    struct Placed
    {
        unsigned index = 0;
        String uuid, name;
        int source = 0, fileSection = -1, fileEntry = -1;
    };
    std::optional<Placed> placedPreset;
    std::weak_ptr<KVLPresetController> presetController;
};

class ChangeAction : public KVLUndoableAction
{
public:
    ChangeAction (AudioProcessor* p, const std::weak_ptr<KVLPresetController>& controller)
        : before (p, controller), after (p, controller), processor (p) {}

    bool perform() override
    {
        after.restore();
        return true;
    }
    bool undo() override
    {
        before.restore();
        return true;
    }

    StateSnapshot before;
    StateSnapshot after;
    AudioProcessor* processor;
};

class KVLParameterManager : public AudioProcessorListener, public KVLSignals::Trackable
{
public:
    KVLParameterManager (AudioProcessor& processor, KVLUndoManager& undoManager);
    ~KVLParameterManager() override;

    KVLSignals::Signal<void (int, float)> parameterChanged;
    // A/B switching restored a snapshot (the values changed without an undo step).
    KVLSignals::Signal<void()> snapshotRestored;

    void audioProcessorParameterChanged (AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (AudioProcessor*, int parameterIndex) override;

    // The link partners of a parameter (none in this product's table).
    static std::vector<DVNChecked<int>> linkedParameters (int parameterIndex);

    // The parameter records whose link rules the managers read: the
    // product's table unless another one is installed (null restores it).
    // The product's table sets no rule, so tests install a table that does
    // to reach the enforcement. The table must outlive its installation.
    using LinkRuleTable = std::array<KVLParamSpec, kNumParameters>;
    static void installLinkRules (const LinkRuleTable* table);

    void beginPresetChange (String uuid);
    void endPresetChange (String uuid);

    // Flips the A/B slot and returns it. copy: the current state goes into
    // both slots; otherwise it goes into the slot being left and the slot
    // being entered is restored when it holds a snapshot.
    int toggleAB (String uuid, bool copy);
    void storeSnapshot (const std::string& slot, const String& uuid);
    int getABSlot() const noexcept { return abSlot; }
    bool hasSnapshot (const std::string& slot) const { return snapshots.count (slot) != 0; }

    void setPresetController (std::weak_ptr<KVLPresetController> controller) { presetController = std::move (controller); }
    bool hasPendingAction() const noexcept { return pending != nullptr; }

private:
    float normalisedValue (int index) const;
    void setNormalised (int index, float value);
    static void record (Array<std::pair<int, float>>& list, int index, float value);

    AudioProcessor& processor;
    KVLUndoManager& undoManager;
    std::unique_ptr<ChangeAction> pending;
    std::map<std::string, std::shared_ptr<StateSnapshot>> snapshots;
    std::unordered_set<int> gesturesWithPartners;
    std::weak_ptr<KVLPresetController> presetController;
    int abSlot = 0;
};
} // namespace juce
