// The preset controller's selection: applying a preset's values, the
// recorded selection, and whether the current values differ from it.
#include "framework/KVLPresetController.h"

#include "framework/KVLAudioParameter.h"
#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPluginState.h"
#include "product/DVNParamValues.h"
#include "product/ProductIdentity.h"

#include <stdexcept>

namespace juce
{
// A locked parameter, or one the preset has no value for, keeps its present value.
void KVLPresetController::applyPresetValues (const KVLPreset& preset)
{
    const auto locked = pluginState.readParameterLockStates();
    const auto& list = processor.getParameters();
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        if (locked[i] || ! preset.values[i].has_value())
            continue;
        // A stored value may lie outside the normalised range, so 1.2 is applied as 1.0.
        const float v = jlimit (0.0f, 1.0f, *preset.values[i]);
        if (static_cast<int> (i) < list.size())
        {
            list[static_cast<int> (i)]->setValue (v);
            // setValue alone does not tell the parameter's listeners, so the message is sent
            // separately.
            list[static_cast<int> (i)]->sendValueChangedMessageToListeners (v);
        }
    }
}

// Returns true when the selection was carried out, and false for a bad index or a preset that is
// already selected and unmodified. Selecting the current preset again while it is modified goes
// through, which brings its values back.
bool KVLPresetController::selectPreset (unsigned index, bool recordUndo, bool applyValues)
{
    if (presets.empty() || index >= presets.size())
        return false;
    if (selectedPreset && *selectedPreset == index && ! modified)
        return false;

    const std::optional<unsigned> before = selectedPreset;
    const KVLPreset& preset = presets[index];
    const auto sectionIndex = static_cast<size_t> (preset.section);

    if (sectionIndex < sections.size() && ! sections[sectionIndex].open)
    {
        sections[sectionIndex].open = true;
        sectionOpened.emit (static_cast<unsigned> (preset.section));
    }

    // The undo step's "before" is taken while the earlier preset is still the selected one (a
    // preset its uuid cannot name is found again by its place).
    const bool undoable = recordUndo && before.has_value();
    // The first selection has no earlier preset to return to, so it makes no undo step. The
    // earlier index is checked again because the list may have become shorter since it was stored.
    if (undoable)
        presetChangeBegin.emit (*before < presets.size() ? presets[*before].uuid : preset.uuid);
    selectedPreset = index;

    // Without applying values, modified is left alone; restorePresetSelectionAt sets it
    // afterwards.
    if (applyValues)
    {
        applyPresetValues (preset);
        modified = false;
        modifiedChanged.emit (false);
    }

    presetNameChanged.emit (preset.name, true);
    presetRecorded.emit (preset.uuid);
    presetSelected.emit (index);
    // The step ends after the values are applied, so it encloses all the parameter changes.
    if (undoable)
        presetChangeEnd.emit (preset.uuid);
    return true;
}

// An unknown uuid throws here, whereas restorePresetSelection ignores it.
bool KVLPresetController::selectPresetByUuid (const std::string& uuid)
{
    const auto index = findPresetIndex (String::fromUTF8 (uuid.c_str()));
    if (! index)
        throw std::runtime_error ("DVNChecked: value not valid");
    return selectPreset (*index, true, true);
}

void KVLPresetController::restorePresetSelection (const String& uuid, bool modifiedFlag)
{
    if (const auto index = findPresetIndex (uuid))
        restorePresetSelectionAt (*index, modifiedFlag);
}

void KVLPresetController::restorePresetSelectionAt (unsigned index, bool modifiedFlag)
{
    if (index >= presets.size())
        return;
    // Neither values nor an undo step: the parameters stay as they are. The call may return early
    // without a signal, so the name and the recorded uuid are emitted below in either case.
    selectPreset (index, false, false);
    modified = modifiedFlag;
    modifiedChanged.emit (modifiedFlag);
    presetNameChanged.emit (presets[index].name, false);
    presetRecorded.emit (presets[index].uuid);
}

void KVLPresetController::setModified (bool flag)
{
    if (modified == flag)
        return;
    modified = flag;
    modifiedChanged.emit (flag);
}

String KVLPresetController::getLastPresetUuid() const
{
    const String recorded = recordedUuid();
    return recorded.isNotEmpty() ? recorded : String (kProductUUID);
}

String KVLPresetController::getLastPresetName() const
{
    // This reads recordedUuid directly and not getLastPresetUuid, whose fallback would hide that
    // nothing is recorded.
    const String recorded = recordedUuid();
    if (recorded.isEmpty())
        return {};
    const auto index = findPresetIndex (recorded);
    return index ? presets[*index].name : String();
}

bool KVLPresetController::isParameterModified (unsigned index, float normalisedValue) const
{
    // Parameter 0 does not count as a modification.
    if (index == 0 || presets.empty() || ! selectedPreset || *selectedPreset >= presets.size())
        return false;
    const auto& values = presets[*selectedPreset].values;
    if (index >= values.size() || ! values[index].has_value())
        return false;
    // Both sides are converted first, so two normalised values that give the same parameter value
    // count as equal.
    return paramValueFrom0to1 (index, normalisedValue) != paramValueFrom0to1 (index, *values[index]);
}

// The caller may pass one parameter with its new value, which is then used in place of what the
// parameter reports. If that one does not differ, the others are searched.
void KVLPresetController::updateModifiedState (std::optional<unsigned> index, std::optional<float> normalisedValue)
{
    bool flag = false;
    if (index && normalisedValue && isParameterModified (*index, *normalisedValue))
    {
        flag = true;
    }
    else
    {
        const auto& list = processor.getParameters();
        for (int i = 0; i < list.size() && i < static_cast<int> (kNumParameters); ++i)
        {
            auto* parameter = list[i];
            const auto* own = dynamic_cast<const KVLAudioParameter*> (parameter);
            // A parameter of another class has no index of its own type here, so its place in the
            // list stands in.
            const unsigned parameterIndex = own != nullptr ? static_cast<unsigned> (own->getIndex()) : static_cast<unsigned> (i);
            // The given parameter was judged by the passed value above; its getValue could differ
            // from that.
            if (index && parameterIndex == *index)
                continue;
            if (isParameterModified (parameterIndex, parameter->getValue()))
            {
                flag = true;
                break;
            }
        }
    }
    const bool old = modified;
    modified = flag;
    // Listeners hear about a change of the flag, not about each parameter movement.
    if (flag != old)
        modifiedChanged.emit (flag);
}

} // namespace juce
