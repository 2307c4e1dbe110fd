/*
 * Turns parameter gestures and preset changes into undo steps, keeps linked parameters within each
 * other's limits, and holds the A and B snapshots. A gesture's begin stores the old values in the
 * pending action, changes during it adjust the partners, and its end stores the new values; the
 * action goes to the undo manager once the after list is as long as the before list. Preset
 * changes use the same pending action, so their begin must come before their end. Snapshots record
 * parameter values together with the preset selection and its modified flag.
 */
#include "framework/KVLParameterManager.h"

#include "framework/KVLPresetController.h"
#include "product/DVNParamDescriptor.h"
#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"
#include "product/ProductTables.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace juce
{
namespace
{
AudioProcessorParameter* parameterAt (AudioProcessor* processor, int index)
{
    const auto& list = processor->getParameters();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

// A record's link rule: the exclusive list (linkedParams), the capped
// partner (upperLinkedParam), the floored partner (pairedParam) and the
// partner ratio (linkRatio).
// The partner's limit from the driving parameter's rule (0 when it has none).
float partnerLimit (const KVLParamSpec& rule, float driving, float partner)
{
    // Returning partner unchanged means the rule asks for nothing. With a ratio of 0.5 and a
    // driving value of 100, a capped partner at 80 comes down to 50 and a floored partner at 30
    // goes up to 50.
    if (! rule.linkedParams.empty())
        return driving == 1.0f ? 0.0f : partner;
    if (rule.upperLinkedParam >= 0)
        return std::min (partner, rule.linkRatio * driving);
    if (rule.pairedParam >= 0)
        return std::max (partner, rule.linkRatio * driving);
    return 0.0f;
}

// Null selects the built-in kParamSpecs. Only the pointer is kept, so an installed table must
// outlive its use here.
std::atomic<const KVLParameterManager::LinkRuleTable*> installedLinkRules { nullptr };

const KVLParamSpec& linkRuleOf (size_t index)
{
    const auto* table = installedLinkRules.load (std::memory_order_acquire);
    return (table != nullptr ? *table : kParamSpecs)[index];
}
} // namespace

void KVLParameterManager::installLinkRules (const LinkRuleTable* table)
{
    // The release store pairs with the acquire load in linkRuleOf, so a reader that sees the
    // pointer also sees the table's contents.
    installedLinkRules.store (table, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Snapshots

bool StateSnapshot::currentPresetModified() const
{
    // The controller is held weakly; once it is gone the state counts as modified.
    if (auto controller = presetController.lock())
        return controller->isModified();
    return true;
}

void StateSnapshot::capture (const String& uuid)
{
    values.clearQuick();
    for (int i = 0; i < static_cast<int> (kNumParameters); ++i)
        if (auto* p = parameterAt (processor, i))
            values.add ({ i, p->getValue() });
    presetUuid = uuid;
    presetModified = currentPresetModified();
    // Cleared first, so a snapshot captured again does not keep the place of an earlier preset.
    placedPreset.reset();
    if (auto controller = presetController.lock())
    {
        const auto selected = controller->getSelectedPreset();
        const auto& presets = controller->getPresets();
        // uuid is the selected preset's, or what the record holds for it (the product's own
        // uuid while a preset without one is selected).
        if (selected && *selected < presets.size() && ! controller->hasUuidOfItsOwn (*selected) &&
            (presets[*selected].uuid == uuid || controller->getLastPresetUuid() == uuid))
        {
            // A preset without a uuid of its own cannot be found by uuid, so its index is kept
            // along with the fields that prove the same preset is still there.
            const KVLPreset& p = presets[*selected];
            placedPreset = Placed { *selected, p.uuid, p.name, p.source, p.fileSection, p.fileEntry };
        }
    }
}

void StateSnapshot::restore()
{
    for (const auto& [index, value] : values)
    {
        if (auto* p = parameterAt (processor, index))
        {
            // setValue alone tells no listener, hence the second call. No gesture is opened, so
            // restoring does not record an undo step of its own through the gesture callbacks.
            p->setValue (value);
            p->sendValueChangedMessageToListeners (value);
        }
    }
    // The selection and modified flag come after the parameters, so the recorded flag overrides
    // what their listeners did to it during the loop.
    if (auto controller = presetController.lock())
    {
        if (placedPreset)
        {
            // Found again by its place, when the list still holds it there.
            const auto& presets = controller->getPresets();
            // The list may have changed since the capture. If any field differs, the selection is
            // left alone and only the modified flag is restored.
            const auto& placed = *placedPreset;
            if (placed.index < presets.size() && presets[placed.index].uuid == placed.uuid &&
                presets[placed.index].name == placed.name && presets[placed.index].source == placed.source &&
                presets[placed.index].fileSection == placed.fileSection &&
                presets[placed.index].fileEntry == placed.fileEntry)
                controller->restorePresetSelectionAt (placed.index, presetModified);
            else
                controller->setModified (presetModified);
        }
        else if (presetUuid.isNotEmpty())
            controller->restorePresetSelection (presetUuid, presetModified);
        else
            controller->setModified (presetModified);
    }
}

// ---------------------------------------------------------------------------

KVLParameterManager::KVLParameterManager (AudioProcessor& p, KVLUndoManager& u) : processor (p), undoManager (u)
{
    // The destructor takes this listener off again, so the processor must outlive the manager.
    processor.addListener (this);
}

KVLParameterManager::~KVLParameterManager()
{
    processor.removeListener (this);
}

float KVLParameterManager::normalisedValue (int index) const
{
    auto* p = parameterAt (&processor, index);
    return p != nullptr ? p->getValue() : 0.0f;
}

// The notification comes back into audioProcessorParameterChanged. For an index that is not in
// gesturesWithPartners that call ends after emitting parameterChanged, which keeps a partner's
// adjustment from spreading further.
void KVLParameterManager::setNormalised (int index, float value)
{
    if (auto* p = parameterAt (&processor, index))
    {
        p->setValue (value);
        p->sendValueChangedMessageToListeners (value);
    }
}

// Keeps one entry per index: a later value overwrites the earlier one in place.
void KVLParameterManager::record (Array<std::pair<int, float>>& list, int index, float value)
{
    for (auto& entry : list)
    {
        if (entry.first == index)
        {
            entry.second = value;
            return;
        }
    }
    list.add ({ index, value });
}

// A capped or floored partner is returned alone; the exclusive list is used only when the rule has
// neither.
std::vector<DVNChecked<int>> KVLParameterManager::linkedParameters (int parameterIndex)
{
    std::vector<DVNChecked<int>> partners;
    if (parameterIndex < 0 || parameterIndex >= static_cast<int> (kNumParameters))
        return partners;
    const KVLParamSpec& rule = linkRuleOf (static_cast<size_t> (parameterIndex));
    if (rule.upperLinkedParam >= 0)
        partners.emplace_back (static_cast<int> (rule.upperLinkedParam));
    else if (rule.pairedParam >= 0)
        partners.emplace_back (static_cast<int> (rule.pairedParam));
    else
        for (int32_t index : rule.linkedParams)
            partners.emplace_back (static_cast<int> (index));
    return partners;
}

void KVLParameterManager::audioProcessorParameterChangeGestureBegin (AudioProcessor*, int index)
{
    if (index < 0 || index >= static_cast<int> (kNumParameters))
        return;
    // The first gesture creates the action, and gestures that overlap it join it, so they are
    // undone together.
    if (pending == nullptr)
    {
        pending = std::make_unique<ChangeAction> (&processor, presetController);
        pending->before.presetModified = pending->before.currentPresetModified();
    }
    pending->before.values.add ({ index, normalisedValue (index) });
    // Partners are stored as well because moving this parameter may move them, and undo has to
    // bring them back too. Only a parameter with partners enters the set, which is what switches
    // the link rules on for it.
    for (const auto& partner : linkedParameters (index))
    {
        pending->before.values.add ({ *partner, normalisedValue (*partner) });
        gesturesWithPartners.insert (index);
    }
}

void KVLParameterManager::audioProcessorParameterChangeGestureEnd (AudioProcessor*, int index)
{
    if (index < 0 || index >= static_cast<int> (kNumParameters) || pending == nullptr)
        return;
    const auto& before = pending->before.values;
    // An end whose begin is not in this action is ignored, for example when beginPresetChange
    // replaced the action in between.
    if (std::none_of (before.begin(), before.end(), [index] (const auto& e) { return e.first == index; }))
        return;

    record (pending->after.values, index, normalisedValue (index));
    if (gesturesWithPartners.count (index) != 0)
    {
        for (const auto& partner : linkedParameters (index))
            record (pending->after.values, *partner, normalisedValue (*partner));
        gesturesWithPartners.erase (index);
    }

    // A shorter after list means another gesture is still open: with two unlinked parameters held,
    // the first release gives 1 against 2 and waits.
    if (pending->after.values.size() < pending->before.values.size())
        return;

    // A gesture that ends at the value it began with leaves no undo step.
    if (pending->before.values == pending->after.values && pending->before.presetUuid == pending->after.presetUuid)
    {
        pending.reset();
        return;
    }

    pending->after.presetModified = pending->after.currentPresetModified();
    // Without a preset uuid, a new step starts only after a pause: an elapsed count of 500 gives
    // 0.5 and starts one, 499 leaves startNewStep as it was.
    if (pending->before.presetUuid.isEmpty())
    {
        const int64_t elapsed = undoManager.now() - undoManager.lastDoneStepCreationTime();
        if (static_cast<double> (elapsed) / 1000.0 >= 0.5)
            undoManager.startNewStep = true;
    }
    // release leaves pending null, so the next gesture begins a fresh action.
    undoManager.add (pending.release(), false);
}

void KVLParameterManager::audioProcessorParameterChanged (AudioProcessor*, int index, float newValue)
{
    if (index < 0 || index >= static_cast<int> (kNumParameters))
        return;
    parameterChanged.emit (index, newValue);
    // Links act only during a gesture on this parameter. Values set by a snapshot restore with no
    // gesture open are therefore taken exactly as stored.
    if (gesturesWithPartners.count (index) == 0)
        return;

    const KVLParamSpec& rule = linkRuleOf (static_cast<size_t> (index));
    const unsigned changedIndex = static_cast<unsigned> (index);
    // Both sides are compared in snapped parameter units, not in 0..1, so rounding in the
    // conversion is not taken for a broken limit.
    const float c = snapParamValue (changedIndex, paramValueFrom0to1Unsnapped (changedIndex, newValue));
    for (const auto& partner : linkedParameters (index))
    {
        const int p = *partner;
        if (p < 0 || p >= static_cast<int> (kNumParameters))
            throw std::out_of_range ("linked parameter index out of range");
        const unsigned pi = static_cast<unsigned> (p);
        const float s = paramValueFrom0to1 (pi, normalisedValue (p));
        const float limit = snapParamValue (pi, partnerLimit (rule, c, s));
        if (limit != s)
        {
            // The partner gives way to the parameter being moved, and the check in the other
            // direction is then skipped.
            setNormalised (p, paramValueTo0to1 (pi, limit));
            continue;
        }
        // A partner without a rule of its own sets no limit on the driving
        // parameter (its "no rule" limit of 0 would pull the driver to 0
        // whenever the partner is already inside the driver's limit).
        const KVLParamSpec& partnerRule = linkRuleOf (pi);
        if (partnerRule.linkedParams.empty() && partnerRule.upperLinkedParam < 0 && partnerRule.pairedParam < 0)
            continue;
        // The partner stayed put, so its own rule may hold the driver back. If it caps the driver
        // at ratio 1 and stands at 60, a driver at 100 returns to 60; the nested change call then
        // finds nothing more to adjust.
        const float back = snapParamValue (changedIndex, partnerLimit (partnerRule, s, c));
        if (back != c)
            setNormalised (index, paramValueTo0to1 (changedIndex, back));
    }
}

void KVLParameterManager::beginPresetChange (String uuid)
{
    // Keeps the preset change out of the preceding undo step. Any action still pending from a
    // gesture is dropped by the next line.
    undoManager.startNewStep = true;
    pending = std::make_unique<ChangeAction> (&processor, presetController);
    pending->before.capture (uuid);
}

void KVLParameterManager::endPresetChange (String uuid)
{
    if (pending == nullptr)
        return;
    // Unlike a gesture, this is not compared with the before state, so a step is added even when
    // nothing changed.
    pending->after.capture (uuid);
    undoManager.add (pending.release(), false);
}

void KVLParameterManager::storeSnapshot (const std::string& slot, const String& uuid)
{
    auto snapshot = std::make_shared<StateSnapshot> (&processor, presetController);
    snapshot->capture (uuid);
    snapshots[slot] = std::move (snapshot);
}

int KVLParameterManager::toggleAB (String uuid, bool copy)
{
    const int old = abSlot;
    abSlot = old == 0 ? 1 : 0;
    // Copying gives both slots the current state and still switches the slot, but restores
    // nothing, since the sound is already the same.
    if (copy)
    {
        storeSnapshot ("A", uuid);
        storeSnapshot ("B", uuid);
        return abSlot;
    }
    // The slot being left is stored before the other is restored, or its latest edits would be
    // lost. From slot 0 this writes A and then looks for B.
    storeSnapshot (old == 0 ? "A" : "B", uuid);
    const auto entered = snapshots.find (abSlot == 0 ? "A" : "B");
    // A slot that was never stored has no entry: the parameters stay as they are and
    // snapshotRestored is not emitted.
    if (entered != snapshots.end())
    {
        entered->second->restore();
        snapshotRestored.emit();
    }
    return abSlot;
}
} // namespace juce
