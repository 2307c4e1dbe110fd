/*
 * Builds and runs the editor's button groups from the rows of kToolbarItems, whose toolbar number
 * says which group a button belongs to and whose bounds say where it goes. KVLToolbar creates and
 * styles the buttons of one number, KVLMainToolbar adds undo and redo, the preset name and the A/B
 * slots on top, and KVLTaskButtons does the same job for the rows numbered 0. Colours are worked
 * out when a button is styled, so each group styles its existing buttons again in
 * lookAndFeelChanged(). What a button shows afterwards is chosen by its state, 0 or 1, through the
 * setters here.
 */
#include "ui/editor/KVLToolbar.h"

#include "ui/editor/KVLWindowSize.h"
#include "ui/toolkit/KVLLookAndFeel.h"

#include <cmath>

namespace juce
{
namespace
{
using Id = KVTaskButtonId;

std::string utf8 (juce_wchar c) { return String::charToString (c).toStdString(); }

KVLTextStyle style (KVLFontKind kind, uint32_t colour, float size)
{
    return KVLTextStyle (kind, colour, 1, 0xFF111111u, 0, size);
}

// Replaces the top byte and keeps the colour: 0xFF112233 with alpha 0x59 becomes 0x59112233. Alpha
// must lie within 0 to 0xFF, as higher bits are shifted out.
uint32_t withAlpha (uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

constexpr uint32_t kTransparent = 0x00FFFFFFu;
constexpr uint32_t kBanner = 0xF2FFFFFFu;
constexpr uint32_t kBannerDim = 0x3FFFFFFFu;

// Throws std::out_of_range for an id without a row in the table.
bool isBannerItem (Id id) { return kToolbarItems.at (id).toolbar == 2; }

juce_wchar bannerGlyph (Id id)
{
    switch (id)
    {
        case Id::preferences: return 0xE104;
        case Id::diagnostics: return 0xE11E;
        case Id::manual: return 0xE11B;
        case Id::settingsURL: return 0xE11D;
        case Id::language: return 0xE11C;
        case Id::midiLearn: return 0xE120;
        case Id::zoomOut: return 0xE23A;
        case Id::zoomIn: return 0xE23B;
        default: return 0;
    }
}
} // namespace

KVLToolbar::KVLToolbar (int id) : toolbarId (id)
{
    for (const auto& [itemId, row] : kToolbarItems)
        if (row.toolbar == toolbarId)
            setupItem (itemId);
}

KVLToolbar::~KVLToolbar()
{
    // The children are only detached here; the buttons belong to items and are deleted by clear().
    removeAllChildren();
    items.clear();
}

uint32_t KVLToolbar::themeText (uint32_t alpha) const
{
    // Reads the look and feel at each call. A colour already handed to a button does not follow a
    // theme change, which is why setupItem() has to run again.
    return withAlpha (getScaffold()->findColour (KVLLookAndFeel::inkColourId), alpha);
}

std::string KVLToolbar::getItemTitle (KVTaskButtonId id) const { return toolbarItemTitle (id); }

void KVLToolbar::setupItem (KVTaskButtonId id)
{
    // The first call for an id creates the button; later ones restyle the same object, so it keeps
    // its place in the component tree. This lets the constructor and lookAndFeelChanged() share
    // the method.
    auto& slot = items[id];
    if (slot == nullptr)
        slot = std::make_unique<KVLTextButton> (static_cast<int32_t> (id), 2);
    auto& b = *slot;
    auto& scaffold = *b.getScaffold();
    const uint32_t t = themeText (0xD9);
    const uint32_t tFull = themeText (0xFF);

    if (isBannerItem (id))
    {
        const auto glyph = utf8 (bannerGlyph (id));
        const bool zoom = id == Id::zoomIn || id == Id::zoomOut;
        if (zoom)
        {
            // State 0 is the dim glyph for a step that is not available, state 1 the bright one;
            // updateZoomItems() picks between them.
            b.setStateText (0, glyph, style (3, kBannerDim, 14), false);
            b.setStateText (1, glyph, style (3, kBanner, 14), false);
            b.setFirstStatePassive();
            scaffold.setColour (KVLTextButton::fillOffColourId, kTransparent);
            scaffold.setColour (KVLTextButton::fillOnColourId, kTransparent);
        }
        else
        {
            b.setText (glyph, style (3, kBanner, 14), false);
        }
        b.setShape (KVLTextButton::roundedRectangle);
        // These are the same four ids that clearActiveItems() sets back to state 0.
        b.setCycling (id == Id::preferences || id == Id::diagnostics || id == Id::language || id == Id::midiLearn);
        if (id == Id::midiLearn)
        {
            auto& pulse = b.getPainter()->blinkSlot();
            pulse.setTime (1000.0f);
        }
    }
    else
    {
        switch (id)
        {
            case Id::undo:
            case Id::redo:
                // State 0 is the faint glyph (alpha 0x59, about 35 percent), state 1 the full ink;
                // setUndoRedoEnabled() selects one.
                b.setStateText (0, utf8 (id == Id::undo ? 0xE110 : 0xE111), style (3, themeText (0x59), 14), false);
                b.setStateText (1, utf8 (id == Id::undo ? 0xE110 : 0xE111), style (3, tFull, 14), false);
                b.setFirstStatePassive();
                scaffold.setColour (KVLTextButton::fillOffColourId, kTransparent);
                scaffold.setColour (KVLTextButton::fillOnColourId, kTransparent);
                b.setShape (KVLTextButton::rectangle);
                b.setBorder (false);
                b.setCycling (false);
                break;
            case Id::previousPreset:
            case Id::nextPreset:
                b.setText (utf8 (id == Id::previousPreset ? 0xE80A : 0xE80B), style (3, t, 18), false);
                scaffold.setColour (KVLTextButton::hoverFillColourId, themeText (0x26));
                b.setShape (KVLTextButton::rectangle);
                b.setCycling (false);
                break;
            case Id::presets:
                // The empty text is only a start value. Setting it on every call would wipe the
                // preset name that updatePresetLabel() put there whenever the theme changes.
                if (std::atomic_load (&b.getPainter()->current) == nullptr)
                    b.setText ("", style (0, t, 14), false);
                scaffold.setColour (KVLTextButton::fillOffColourId, kTransparent);
                scaffold.setColour (KVLTextButton::fillOnColourId, themeText (0x26));
                scaffold.setColour (KVLTextButton::hoverFillColourId, themeText (0x26));
                scaffold.setColour (KVLTextButton::borderOffColourId, kTransparent);
                scaffold.setColour (KVLTextButton::borderOnColourId, kTransparent);
                scaffold.setColour (KVLTextButton::hoverBorderColourId, kTransparent);
                b.setShape (KVLTextButton::rectangle);
                b.setCycling (true);
                break;
            case Id::toggleA:
            case Id::toggleB:
            {
                const std::string letter = id == Id::toggleA ? "A" : "B";
                // State 1 marks the slot in use: stronger letter and a visible border.
                // setABState() keeps exactly one of the two buttons in it.
                b.setStateText (0, letter, style (3, themeText (0x59), 15), false);
                b.setStateText (1, letter, style (3, t, 15), false);
                scaffold.setColour (KVLTextButton::fillOffColourId, kTransparent);
                scaffold.setColour (KVLTextButton::fillOnColourId, kTransparent);
                scaffold.setColour (KVLTextButton::borderOffColourId, themeText (0));
                scaffold.setColour (KVLTextButton::borderOnColourId, themeText (0x80));
                scaffold.setColour (KVLTextButton::hoverFillColourId, themeText (0x26));
                b.setShape (KVLTextButton::roundedRectangle);
                b.setBorder (true);
                b.setCycling (false);
                break;
            }
            // No glyph is set here because it depends on the slot in use; setABState() sets it,
            // after construction and after each theme change.
            case Id::abArrow:
                b.setShape (KVLTextButton::roundedRectangle);
                b.setCycling (false);
                break;
            default:
                break;
        }
    }
    b.setWantsKeyboardFocus (false);
    const String title (getItemTitle (id));
    if (b.getStoredTooltipText() != title)
        b.setTooltipText (title);
    // Added once only: a repeated addAndMakeVisible() would show a button again that had been
    // hidden in the meantime.
    if (b.getParentComponent() != this)
        addAndMakeVisible (b);
}

void KVLToolbar::resized()
{
    for (auto& [id, b] : items)
    {
        // The table's positions share the coordinate space of this toolbar's own position, while a
        // child's bounds count from the toolbar's corner. A row at x 500 in a toolbar at x 480 is
        // placed at 20.
        const auto r = kToolbarItems.at (id).bounds;
        b->setBounds (static_cast<int> (r.getX()) - getX(), static_cast<int> (r.getY()) - getY(),
                      static_cast<int> (r.getWidth()), static_cast<int> (r.getHeight()));
    }
}

void KVLToolbar::lookAndFeelChanged()
{
    for (const auto& [itemId, row] : kToolbarItems)
        if (row.toolbar == toolbarId)
            setupItem (itemId);
}

bool KVLToolbar::update (bool force)
{
    bool any = false;
    // update() stands before the "||" on purpose: the other way round, the first true would keep
    // the remaining buttons from being updated.
    for (auto& [id, b] : items)
        any = b->update (force) || any;
    return any;
}

void KVLToolbar::clearActiveItems()
{
    // at() throws when one of the four is absent, so this may be called only on the toolbar that
    // holds them all.
    for (auto id : { Id::preferences, Id::diagnostics, Id::language, Id::midiLearn })
        items.at (id)->setState (0, false);
}

void KVLToolbar::updateZoomItems (int scalePercent, int minWidth, int maxWidth, int baseWidth)
{
    // A toolbar without both zoom buttons ignores the call.
    if (items.count (Id::zoomIn) == 0 || items.count (Id::zoomOut) == 0)
        return;
    // The widths must not be negative: the casts to unsigned would turn them into huge values.
    const auto steps = windowSizeSteps (scalePercent, static_cast<unsigned> (minWidth), static_cast<unsigned> (maxWidth),
                                        static_cast<unsigned> (baseWidth));
    auto& larger = *items.at (Id::zoomIn);
    auto& smaller = *items.at (Id::zoomOut);
    larger.setState (steps.hasLarger ? 1 : 0, false);
    smaller.setState (steps.hasSmaller ? 1 : 0, false);
    larger.setTooltipText (String (getItemTitle (Id::zoomIn) + ": " + windowMultiplierText (steps.larger) + "x"));
    smaller.setTooltipText (String (getItemTitle (Id::zoomOut) + ": " + windowMultiplierText (steps.smaller) + "x"));
}

// ---------------------------------------------------------------------------

KVLMainToolbar::KVLMainToolbar (int abSlot)
    : KVLToolbar (1), modifiedDelay ([this] { updatePresetLabel (false); })
{
    // Relies on the buttons the base constructor has just made. Any slot number but 0 means B.
    setABState (abSlot != 0);
}

// The timer's callback uses this object, so it is stopped before the members are destroyed.
KVLMainToolbar::~KVLMainToolbar() { modifiedDelay.stopTimer(); }

void KVLMainToolbar::setUndoRedoEnabled (bool canUndo, bool canRedo)
{
    items.at (Id::undo)->setState (canUndo ? 1 : 0, false);
    items.at (Id::redo)->setState (canRedo ? 1 : 0, false);
}

void KVLMainToolbar::presetNameChanged (const String& name, bool force)
{
    // An unchanged name returns here even with force. For a new name the modified flag must
    // already be set, or updatePresetLabel() throws; so at start modifiedChanged() comes first.
    if (presetName.has_value() && *presetName == name)
        return;
    presetName = name;
    updatePresetLabel (force);
}

void KVLMainToolbar::modifiedChanged (bool modified)
{
    if (presetModified.has_value() && *presetModified == modified)
        return;
    presetModified = modified;
    // Without a name there is nothing to draw yet; the flag is kept for the first
    // presetNameChanged().
    if (! presetName.has_value())
        return;
    // Turning modified is shown late, turning unmodified at once. If the flag goes true and back
    // to false before the timer fires, the label still matches what is shown and is not rebuilt. A
    // running timer is not restarted, so further changes do not put the update off.
    if (modified && labelShown)
    {
        if (! modifiedDelay.isTimerRunning())
            modifiedDelay.startTimer (kModifiedDelayMs);
        return;
    }
    updatePresetLabel (false);
}

void KVLMainToolbar::updatePresetLabel (bool force)
{
    if (! presetName.has_value() || ! presetModified.has_value())
        throw std::runtime_error ("DVNChecked: value not valid");
    const String name = *presetName;
    const bool modified = *presetModified;
    // Compares with what was last drawn, not with what was last reported, since a delayed change
    // may have been undone. Clearing labelShown has the same effect here as force.
    if (labelShown && name == shownName && modified == shownModified && ! force)
        return;
    shownName = name;
    shownModified = modified;
    labelShown = true;

    auto& item7 = *items.at (Id::presets);
    auto data = std::make_shared<KVLTextButton::ButtonData>();
    data->paragraph = std::make_unique<KVLParagraph>();
    data->paragraph->reset();
    // The modified mark is a change of font kind, 1 instead of 0; the name's text stays as it is.
    data->paragraph->addText (name.toStdString(), style (modified ? 1 : 0, themeText (0xD9), 14));
    // The text gets 20 less than the button's width: 180 in a button 200 wide.
    data->paragraph->layout (static_cast<float> (kToolbarItems.at (Id::presets).bounds.getWidth()) - 20.0f);
    // All states point to this one block, so it is const from here on and the name does not depend
    // on the button's state. The current state is set last and is the only one that receives
    // force.
    std::shared_ptr<const KVLTextButton::ButtonData> shared = data;
    for (unsigned s = 0; s < item7.getNumStates(); ++s)
        if (s != item7.getState())
            item7.setStateData (s, shared, false);
    item7.setStateData (item7.getState(), shared, force);
}

void KVLMainToolbar::setABState (bool bIsCurrent)
{
    auto& arrow = *items.at (Id::abArrow);
    arrow.setText (utf8 (bIsCurrent ? 0xE208 : 0xE207), style (3, themeText (0xD9), 17), false);
    items.at (Id::toggleA)->setState (bIsCurrent ? 0 : 1, false);
    items.at (Id::toggleB)->setState (bIsCurrent ? 1 : 0, false);
    // The copy goes from the slot in use to the other one.
    const String tip = bIsCurrent ? "Copy B to A" : "Copy A to B";
    if (arrow.getStoredTooltipText() != tip)
        arrow.setTooltipText (tip);
}

void KVLMainToolbar::lookAndFeelChanged()
{
    KVLToolbar::lookAndFeelChanged();
    if (items.count (Id::toggleA) == 0)
        return;
    // The slot in use is not stored in a member of its own but read back from the A button: any
    // state but 1 means B. The call also draws the arrow in the new ink.
    setABState (items.at (Id::toggleA)->getState() != 1);
    // The paragraph holds the old theme's colour, so an equal name must still be rebuilt. The
    // check below is needed because updatePresetLabel() throws while either value is unset.
    labelShown = false;
    if (presetName.has_value() && presetModified.has_value())
        updatePresetLabel (false);
}

// ---------------------------------------------------------------------------

KVLTaskButtons::KVLTaskButtons()
{
    for (const auto& [id, row] : kToolbarItems)
        if (row.toolbar == 0)
            setupTaskButton (id);
    // The area between the buttons lets clicks through to what lies behind; the buttons themselves
    // still get them.
    setInterceptsMouseClicks (false, true);
}

KVLTaskButtons::~KVLTaskButtons()
{
    removeAllChildren();
    items.clear();
}

std::string KVLTaskButtons::getItemTitle (KVTaskButtonId id) const
{
    switch (id)
    {
        case Id::advancedControls: return "Advanced Controls";
        case Id::showPluginOptions: return "Show Plugin Options";
        case Id::getCurrentSettings: return "Get Current Settings";
        default: return "";
    }
}

void KVLTaskButtons::setupTaskButton (KVTaskButtonId id)
{
    kToolbarItems.at (id); // an id without a row has no button (std::out_of_range)
    const bool advanced = id == Id::advancedControls;
    // Only the advanced controls button has two states; the others are plain push buttons with
    // cycling switched off below.
    auto button = std::make_unique<KVLTextButton> (static_cast<int32_t> (id), advanced ? 2u : 1u);
    styleTaskButton (*button, id);
    if (! advanced)
    {
        button->setCycling (false);
        button->setShape (KVLTextButton::roundedRectangle);
    }
    button->setWantsKeyboardFocus (false);
    const String title (getItemTitle (id));
    if (button->getStoredTooltipText() != title)
        button->setTooltipText (title);
    // An id that already has a button keeps it, and the new one is dropped. Restyling therefore
    // goes through styleTaskButton(), not through this method.
    if (items.count (id) != 0)
        return;
    // Must come before the move, which leaves button empty.
    addAndMakeVisible (*button);
    items.emplace (id, std::move (button));
}

// The icons take the theme's ink colour: the column lies on the pane's own panel colour,
// light in the light theme, where white icons would all but vanish.
void KVLTaskButtons::styleTaskButton (KVLTextButton& button, KVTaskButtonId id)
{
    const auto size = static_cast<float> (kToolbarItems.at (id).glyphSize);
    uint32_t ink = getScaffold()->findColour (KVLLookAndFeel::inkColourId);
    // An ink of 0 would be fully transparent and hide the icons, so opaque white stands in for it.
    if (ink == 0)
        ink = 0xFFFFFFFFu;
    if (id == Id::advancedControls)
        button.setText (utf8 (0xE118), style (3, ink, size), false);
    else
        button.setText (id == Id::showPluginOptions ? "D" : "A", style (6, ink, size), false);
}

void KVLTaskButtons::lookAndFeelChanged()
{
    // Only text and colour depend on the theme; shape, tooltip and focus stay as setupTaskButton()
    // left them.
    for (auto& [id, b] : items)
        styleTaskButton (*b, id);
}

void KVLTaskButtons::resized()
{
    for (auto& [id, b] : items)
    {
        // Only x is made relative to this component. The y of the table is used as it stands, so
        // for these rows it counts from the column's own top, unlike in KVLToolbar::resized().
        const auto r = kToolbarItems.at (id).bounds;
        b->setBounds (static_cast<int> (r.getX() - static_cast<float> (getX())), static_cast<int> (r.getY()),
                      static_cast<int> (r.getWidth()), static_cast<int> (r.getHeight()));
    }
}

bool KVLTaskButtons::update (bool force)
{
    // The buttons' results are dropped: the answer is false even when one of them returns true,
    // unlike in KVLToolbar::update().
    for (auto& [id, b] : items)
        b->update (force);
    return false;
}
} // namespace juce
