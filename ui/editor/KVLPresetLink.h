#pragma once
// Preset links: the plug-in's settings as a web address.
//
//   <product page>/<version>?wfs=1.2&a=40&ig=-3.5
//
// Parameters 1 to 28 that differ from their record's default are written as
// pairs of their first short identifier and their snapped plain value (general
// notation, 6 significant digits, "." whatever the locale); Master On/Off is
// never written, so a plug-in at its defaults gives the base alone. Reading
// also accepts the older "/"-separated "id:value" pairs and every short
// identifier of a record ("ng" as well as "ang"), and sets every parameter the
// link does not name to its default, as one undo step.
//
// Reading is strict where the clipboard may hold anything:
//   - only text that starts with the product page address and "/" and a
//     version (digits and dots) is a link; it must then be the base alone or
//     carry at least one known identifier with a readable value (text that
//     merely mentions the address, or the manual's address, does nothing);
//   - a value must be a finite decimal number, ended by the text or by "/"
//     (the start of an older-form pair); "nan", "inf" and garbage are refused
//     and the pair is ignored like an unknown one;
//   - plain values are limited to the parameter's range, and the host is told
//     only normalised values within 0...1.
//
// Message thread only. Clipboard and browser go through the toolkit's
// interfaces, so tests can record them.

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamDescriptor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace juce
{
class KVLClipboard;
class KVLLinkOpener;

namespace KVLPresetLink
{
using Values = std::array<float, kNumParameters>;

// The snapped plain value of every parameter, in index order.
Values collectPresetValues (const KVLAudioProcessor& processor);

// A value as the link writes it: "1.2", "40", "-3.5", "1e-05"; NaN is "nan".
String formatValue (double value);

// The link for these plain values.
String formatPresetURL (const Values& values);

// formatPresetURL (collectPresetValues (processor)).
String makePresetURL (const KVLAudioProcessor& processor);

// The plain values a link sets (every parameter: named ones limited to their
// range, the others at their record's default), or nothing when the text is
// no link of this product. Reads nothing but the text and the table.
std::optional<Values> readPresetURL (const String& text);

// Whether readPresetURL accepts the text (the editor may enable "Paste From
// Clipboard" by it).
bool isPresetURL (const String& text);

// Applies a link to the processor as one undo step (the values before it and
// the preset recorded then come back on undo); each parameter is set and the
// host told its new normalised value. False, and nothing changes, when the
// text is no link.
bool applyPresetURL (KVLAudioProcessor& processor, const String& text);

// The actions of the menus and the toolbar.
// Copies the current link; true only when the clipboard then holds it.
bool copyPresetURL (const KVLAudioProcessor& processor, KVLClipboard& clipboard);
// Applies the clipboard's text; false when it holds no link.
bool pastePresetURL (KVLAudioProcessor& processor, KVLClipboard& clipboard);
// Opens the current link in the browser; true when the opener took it.
bool openPresetURL (const KVLAudioProcessor& processor, KVLLinkOpener& opener);

// Copies text and reads it back: true only when the clipboard holds it.
bool copyAndConfirm (KVLClipboard& clipboard, const String& text);
} // namespace KVLPresetLink
} // namespace juce
