// What the editor's source files share (the editor's own, not for other callers).
#pragma once

#include "ui/editor/KVLAudioProcessorEditor.h"

#include <chrono>

namespace juce::KVLEditorShared
{
using Clock = std::chrono::steady_clock;

// The factory of the preset browser and forms (tests install their own).
KVLAudioProcessorEditor::PresetUIFactory& presetUIFactory();

// Parameter indices the timer and the construction read.
constexpr unsigned kTempoSync = 5, kBpm = 4;
} // namespace juce::KVLEditorShared
