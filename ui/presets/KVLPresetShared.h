#pragma once
// What the browser's rows, its view and its forms share: the dark outline
// of their texts and whether a listed preset is one of the user's.

#include "framework/KVLPresetController.h"

#include <cstdint>

namespace juce
{
inline constexpr uint32_t kPresetTextOutline = 0xff111111u;

inline bool isUserPreset (const KVLPresetController& controller, unsigned index)
{
    const auto& presets = controller.getPresets();
    return index < presets.size() && presets[index].source == User;
}
} // namespace juce
