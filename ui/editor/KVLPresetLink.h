#pragma once
// Preset links: the plug-in's settings as a web address.
//
//   <product page>/<version>?wfs=1.2&a=40&ig=-3.5
//
// Parameters 1 to 28 that differ from their record's default are written as
// pairs of their first short identifier and their snapped plain value (general
// notation, 6 significant digits, "." whatever the locale); Master On/Off is
// never written, so a plug-in at its defaults gives the base alone.
//
// Reading takes any text. The query is what lies between the first "?" and a
// second one (the address before it is not looked at); it is read twice, as
// "&"-separated "id=value" pairs and as the older "/"-separated "id:value"
// pairs, with every short identifier of a record ("ng" as well as "ang").
// Unknown keys are ignored; a key given twice takes the later value; a value
// is read as a decimal number up to the first character that cannot continue
// it (a text starting with no number reads as 0). Every parameter the link
// does not name goes to its record's default, so a text without "?" (or
// naming nothing known) resets everything. Applying is one undo step.
//
// What is tamed:
//   - a value that is not finite as a float ("nan", "inf", "1e999", "1e40")
//     refuses the whole text: nothing changes;
//   - a text longer than kMaxLinkBytes is refused at once, unread (a link is
//     well under 1 KB; megabytes of clipboard text held the message thread);
//   - plain values are limited to the parameter's range, and the host is told
//     only normalised values within 0...1;
//   - a disabled parameter keeps its value.
//
// The editor offers the paste only when the clipboard's text mentions the
// product (KVLContextMenu::pasteEnabled); reading itself asks for no address.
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

// The longest text read as a link, in bytes of UTF-8.
inline constexpr size_t kMaxLinkBytes = 4096;

// What the user is told when a pasted text is refused (whatever the reason).
inline constexpr const char* kRefusedLinkMessage = "The preset link could not be pasted: the clipboard does not hold a "
                                                   "preset link that can be read. Nothing was changed.";

// The snapped plain value of every parameter, in index order.
Values collectPresetValues (const KVLAudioProcessor& processor);

// A value as the link writes it: "1.2", "40", "-3.5", "1e-05"; NaN is "nan".
String formatValue (double value);

// The link for these plain values.
String formatPresetURL (const Values& values);

// formatPresetURL (collectPresetValues (processor)).
String makePresetURL (const KVLAudioProcessor& processor);

// The plain values a text sets (every parameter: named ones limited to their
// range, the others at their record's default), or nothing when a known key
// carries a value that is not finite or the text is longer than kMaxLinkBytes. Reads nothing
// but the text and the table.
std::optional<Values> readPresetURL (const String& text);

// Applies a text to the processor as one undo step (the values before it and
// the preset recorded then come back on undo); each parameter is set and the
// host told its new normalised value. False, and nothing changes, when
// readPresetURL refuses the text.
bool applyPresetURL (KVLAudioProcessor& processor, const String& text);

// The actions of the menus and the toolbar.
// Copies the current link; true only when the clipboard then holds it.
bool copyPresetURL (const KVLAudioProcessor& processor, KVLClipboard& clipboard);
// Applies the clipboard's text; false when it is refused.
bool pastePresetURL (KVLAudioProcessor& processor, KVLClipboard& clipboard);
// Opens the current link in the browser; true when the opener took it.
bool openPresetURL (const KVLAudioProcessor& processor, KVLLinkOpener& opener);

// Copies text and reads it back: true only when the clipboard holds it.
bool copyAndConfirm (KVLClipboard& clipboard, const String& text);
} // namespace KVLPresetLink
} // namespace juce
