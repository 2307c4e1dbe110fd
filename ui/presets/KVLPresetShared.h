#pragma once
// What the browser's rows, its view and its forms share: the dark outline
// of their texts, whether a listed preset is one of the user's, and the
// selected preset a form request without a recorded uuid stands for.

#include "framework/KVLPresetController.h"
#include "framework/KVLUnitText.h"
#include "product/ProductIdentity.h"

#include <cstdint>
#include <optional>

namespace juce
{
inline constexpr uint32_t kPresetTextOutline = 0xff111111u;

inline bool isUserPreset (const KVLPresetController& controller, unsigned index)
{
    const auto& presets = controller.getPresets();
    return index < presets.size() && presets[index].source == User;
}

// Why a preset without a uuid of its own cannot be acted on (the browser, the forms and the
// editor's menu say it alike): `done` is what cannot be done ("changed", "deleted"), `advice`
// what to do instead, empty or a sentence with a leading space.
inline String withoutIdentityText (const String& name, const char* done, const char* advice)
{
    return inCurlyQuotes (name) + " has no identifier of its own in the preset file, so it cannot be " + done + " here."
           + advice;
}

// The editor asks for a form with the recorded preset's uuid, which is the product's own uuid
// (KVLPresetController::getLastPresetUuid) while the selected preset has no uuid to record:
// that selected preset, when a request's uuid names no preset for that reason.
inline std::optional<unsigned> selectedPresetWithoutUuid (const KVLPresetController& controller, const String& requestedUuid)
{
    const auto selected = controller.getSelectedPreset();
    if (requestedUuid != String (kProductUUID) || controller.findPresetIndex (requestedUuid) || ! selected
        || *selected >= controller.getPresets().size() || controller.hasUuidOfItsOwn (*selected))
        return {};
    return selected;
}
} // namespace juce
