/*
 * Turns a State snapshot into a fresh popup menu, section by section, without asking the editor
 * for anything. Whether a target is present decides the shape: with one, its section leads the
 * menu; without one, the general section closes it, so the two never appear together. Enabled and
 * ticked flags are fixed while building, from the State passed in.
 */
#include "ui/editor/KVLContextMenu.h"

#include "framework/KVLUnitText.h"
#include "product/ProductIdentity.h"
#include "ui/editor/KVLSettingsMenus.h"
#include "ui/toolkit/KVLPopupMenu.h"

namespace juce
{
namespace KVLContextMenu
{
namespace
{
int idOf (Action a) { return KVLSettingsMenus::itemId (a, 0); }
} // namespace

bool pasteEnabled (const String& text)
{
    // One matching slug anywhere in the text is enough. The link itself is not parsed here, so an
    // enabled item does not promise a usable link.
    for (const auto& slug : kProductSlugs)
        if (text.contains (String (slug)))
            return true;
    return false;
}

PopupMenu build (const State& s, Submenus sub)
{
    PopupMenu menu;
    if (s.target)
    {
        const auto& t = *s.target;
        KVLPopupMenu::addSectionHeader (menu, t.header);
        menu.addItem (idOf (kShowInManual), "Show in Plugin Manual", true, false);
        menu.addItem (idOf (kFactoryReset),
                      t.severalParameters ? "Reset to Factory Default Values" : "Reset to Factory Default Value",
                      t.controlEnabled, false);
        // Without a lock on offer the item is left out, not greyed. The last argument is the tick,
        // showing the current lock state.
        if (t.offersLock)
            menu.addItem (idOf (kLockToggle), "Lock When Switching Presets", true, t.locked);
        menu.addSeparator();
    }
    KVLPopupMenu::addSectionHeader (menu, "Plugin Settings");
    menu.addItem (idOf (kCopyLink), "Copy as URL to Clipboard", true, false);
    menu.addItem (idOf (kPasteLink), "Paste From Clipboard", pasteEnabled (s.clipboardText), false);
    menu.addItem (idOf (kResetAll), "Reset All to Defaults", true, false);
    menu.addSeparator();

    KVLPopupMenu::addSectionHeader (menu, "Presets");
    const String quoted = inCurlyQuotes (s.presetName);
    menu.addItem (idOf (kResetToPreset), "Reset to " + quoted + " Preset", s.presetModified, false);
    // A modified factory preset can be reset but not updated: with both flags true, the item above
    // is enabled and this one is greyed.
    menu.addItem (idOf (kUpdatePreset), "Update " + quoted + " Preset", s.presetModified && ! s.factoryPresetSelected,
                  false);
    menu.addItem (idOf (kCreatePreset), "Create New Preset", true, false);

    if (! s.target)
    {
        menu.addSeparator();
        KVLPopupMenu::addSectionHeader (menu, "General");
        if (s.offerLanguages)
            menu.addSubMenu ("Language", sub.language, true);
        menu.addSubMenu ("Preferences", sub.settings, true);
        menu.addSubMenu ("Diagnostics", sub.diagnostics, true);
        menu.addSubMenu ("MIDI Learn", sub.midiLearn, true);
        menu.addSeparator();
        menu.addItem (idOf (kReadManual), "Read " + String (kProductName) + " Manual", true, false);
    }
    return menu;
}
} // namespace KVLContextMenu
} // namespace juce
