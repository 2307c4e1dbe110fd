/*
 * Runs the preset browser panel: it paints the title bar, background and message line, and turns
 * icon clicks, keys and menu choices into controller calls or signals for the owner. A reload by
 * the controller ends in reloadList, which replaces the whole list and connects its headers again,
 * then lays it out and scrolls to the selection. Menus open asynchronously, so a preset is
 * remembered by index and uuid together and looked up again when the answer comes. Failures meet
 * in showMessage, whose line changes the height left for the viewport; layout therefore runs
 * message line first, then viewport, list and scroll position.
 */
#include "ui/presets/KVLPresetView.h"
#include "ui/presets/KVLPresetShared.h"

#include "framework/KVLUnitText.h"
#include "ui/toolkit/KVLLookAndFeel.h"
#include "ui/toolkit/KVLPopupMenu.h"

#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkMaskFilter.h"

#include <algorithm>

namespace juce
{
namespace
{
// The toolbar paints its bar this high, but resized makes the component twice as tall so that the
// shadow has room below the bar.
constexpr int kTitleBarHeight = 24;
// The ids start at 1 because JUCE reports 0 for a menu closed without a choice, and
// presetMenuResult takes 0 as just that.
constexpr int kMenuMakeDefault = 1, kMenuEdit = 2, kMenuUpdate = 3, kMenuDelete = 4;

// Skia's blur radius to sigma conversion.
constexpr float radiusToSigma (float radius) { return radius > 0.0f ? 0.57735f * radius + 0.5f : 0.0f; }
} // namespace

void setDefaultPresetByUuid (KVLPresetController& controller, DVNChecked<std::string> uuid)
{
    if (! uuid.isValid())
        return;
    if (const auto index = controller.findPresetIndex (String::fromUTF8 (uuid.get().c_str())))
        controller.setFavoritePreset (*index);
}

// ---------------------------------------------------------------------------

void KVLPresetToolbar::Painter::paint (SkCanvas* canvas)
{
    const float w = static_cast<float> (scaffold->node.bounds[2]);
    const SkRect bar = SkRect::MakeWH (w, static_cast<float> (kTitleBarHeight));

    // The shadow goes down first and the opaque bar covers its upper part, leaving only the blur
    // that spills past the lower edge. A radius of 5 gives a sigma of 0.57735 * 5 + 0.5, about
    // 3.39.
    SkPaint shadow;
    shadow.setAntiAlias (true);
    shadow.setColor (0xBF000000u);
    shadow.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, radiusToSigma (5.0f)));
    canvas->drawRect (bar.makeInset (2.0f, 2.0f), shadow);

    SkPaint fill;
    fill.setColor (scaffold->findColour (KVLLookAndFeel::menuPanelColourId) | 0xFF000000u);
    canvas->drawRect (bar, fill);

    drawTextLine (canvas, "Presets", KVLTextStyle (2, scaffold->findColour (KVLLookAndFeel::inkColourId), 1, kPresetTextOutline, 0, 15.0f),
                  1, bar);
}

KVLPresetToolbar::KVLPresetToolbar (std::shared_ptr<KVLPresetController> c)
    : controller (std::move (c)), painter (std::make_shared<Painter> (getScaffold().get()))
{
    setPainter (painter);
    // The lower half of the toolbar lies over the list, so it must let clicks through to the rows
    // beneath.
    setInterceptsMouseClicks (false, false);
}

// ---------------------------------------------------------------------------

void KVLPresetView::Painter::paint (SkCanvas* canvas)
{
    // The theme colour's own alpha is dropped and replaced by 0xF2 (242 of 255, about 95 percent),
    // so a trace of what lies behind the panel stays visible.
    canvas->drawColor ((scaffold->findColour (KVLLookAndFeel::sectionColourId) & 0x00FFFFFFu) | 0xF2000000u,
                       SkBlendMode::kSrcOver);
}

void KVLPresetView::MessageLine::Painter::paint (SkCanvas* canvas)
{
    // Holds its own reference for the whole paint, so layoutForWidth can swap in another paragraph
    // meanwhile without destroying the one being drawn.
    const auto text = std::atomic_load (&paragraph);
    if (text == nullptr || ! text->hasValidLayout())
        return;
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    SkPaint fill;
    fill.setColor (scaffold->findColour (KVLLookAndFeel::accentColourId) | 0xFF000000u);
    canvas->drawRect (SkRect::MakeWH (w, h), fill);
    // The margins of 8 at the sides and 4 above and below must match layoutForWidth, which wraps
    // the text at width - 16 and adds 8 to its height.
    text->paint (canvas, 0, 0, SkRect::MakeXYWH (8.0f, 4.0f, std::max (w - 16.0f, 0.0f), std::max (h - 8.0f, 0.0f)));
}

KVLPresetView::MessageLine::MessageLine() : painter (std::make_shared<Painter> (getScaffold().get()))
{
    setPainter (painter);
    setWantsKeyboardFocus (false);
}

void KVLPresetView::MessageLine::setMessage (const String& text)
{
    message = text;
    // Before the panel has a width this only hides the line. The text is kept, and resized lays it
    // out once there is room.
    layoutForWidth (getWidth());
}

void KVLPresetView::MessageLine::layoutForWidth (int width)
{
    if (message.isEmpty() || width <= 16)
    {
        std::atomic_store (&painter->paragraph, std::shared_ptr<KVLParagraph>());
        setSize (width, 0);
        setVisible (false);
        markDirty();
        return;
    }
    // The paragraph is laid out completely before it is stored for the painter, which therefore
    // never meets a half-built one.
    auto text = std::make_shared<KVLParagraph>();
    text->reset (false);
    text->addText (message.toStdString(), KVLTextStyle (0, 0xFFFFFFFFu, 0, kPresetTextOutline, 0, 13.0f));
    text->layout (static_cast<float> (width - 16));
    const int height = static_cast<int> (text->getHeight()) + 8;
    std::atomic_store (&painter->paragraph, std::move (text));
    setSize (width, height);
    setVisible (true);
    markDirty();
}

void KVLPresetView::MessageLine::mouseDown (const MouseEvent&)
{
    // The view lays the list out again below whatever the line still covers.
    if (auto* view = findParentComponentOfClass<KVLPresetView>())
        view->showMessage ({});
    else
        setMessage ({});
}

// ---------------------------------------------------------------------------

KVLPresetView::KVLPresetView (std::shared_ptr<KVLPresetController> c)
    : toolbar (std::make_shared<KVLPresetToolbar> (c)), controller (std::move (c)),
      messageLine (std::make_shared<MessageLine>()), painter (std::make_shared<Painter> (getScaffold().get()))
{
    // The position in this array is also the button's id: createIconButtons passes it on and
    // onIconClicked decides by it, so reordering the entries means changing both.
    iconButtons[0] = { 0, nullptr, "\xEE\x88\xBB", 15.0f }; // U+E23B Plus
    iconButtons[1] = { 0, nullptr, "\xEE\x84\x84", 17.0f }; // U+E104 Gear
    iconButtons[2] = { 1, nullptr, "\xEE\xA4\x86", 15.0f }; // U+E906 XMark

    setPainter (painter);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);

    controller->presetsReloaded.connect (this, &KVLPresetView::reloadList, true);

    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    createIconButtons();
    // One connection per button is enough, since createIconButtons keeps existing buttons and only
    // restyles them when the theme changes.
    for (auto& icon : iconButtons)
        icon.button->clicked.connect (this, &KVLPresetView::onIconClicked);

    std::vector<std::shared_ptr<KVLComponent>> owned { toolbar };
    for (auto& icon : iconButtons)
        owned.push_back (icon.button);
    owned.push_back (messageLine);
    setChildren (std::move (owned));
    messageLine->setVisible (false);

    reloadList (false);
}

KVLPresetView::~KVLPresetView()
{
    // A rebuild may still be queued, and it must not reach a view that is being torn down. The
    // list is then detached by hand, because it is a later member than the viewport and so is
    // destroyed before it.
    cancelPendingUpdate();
    viewport.setViewedComponent (nullptr);
}

void KVLPresetView::createIconButtons()
{
    const uint32_t ink = getScaffold()->findColour (KVLLookAndFeel::inkColourId);
    for (size_t i = 0; i < iconButtons.size(); ++i)
    {
        auto& icon = iconButtons[i];
        if (icon.button == nullptr)
            icon.button = std::make_shared<KVLTextButton> (static_cast<int32_t> (i), 1u);
        // The ink colour is fixed into the text style here, which is why lookAndFeelChanged has to
        // run this again for a new theme.
        icon.button->setText (icon.glyph, KVLTextStyle (3, ink, 1, kPresetTextOutline, 0, icon.size), false);
        icon.button->setShape (KVLTextButton::roundedRectangle);
        icon.button->setCycling (false);
        icon.button->markDirty();
    }
}

void KVLPresetView::onIconClicked (unsigned, unsigned id)
{
    if (id == 0)
        requestNewPreset();
    else if (id == 1)
        showPresetMenu ({});
    else
        closeRequested.emit();
}

void KVLPresetView::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        // Old messages are cleared before loading, not after, or a failure reported by loadPresets
        // would be wiped at once. A user file that is still damaged is announced again by the
        // rebuild that follows the load.
        resetIconButtons();
        showMessage ({});
        try
        {
            controller->loadPresets();
        }
        catch (const std::exception& error)
        {
            showMessage ("The presets could not be read: " + String::fromUTF8 (error.what()));
        }
    }
    Component::setVisible (shouldBeVisible);
}

void KVLPresetView::lookAndFeelChanged()
{
    markAllDirty (*this);
    createIconButtons();
    reloadList (false);
}

void KVLPresetView::reloadList (bool async)
{
    // JUCE merges repeated triggers into one callback, so several reloads in a row cost a single
    // rebuild. The present rows also stay in place until control is back in the message loop.
    if (async)
    {
        triggerAsyncUpdate();
        return;
    }
    list = std::make_shared<KVLPresetComponent> (controller);
    list->setWantsKeyboardFocus (true);
    // The headers are new with each list, so their signals are connected on every rebuild. The
    // controller outlives the lists, so its signal is connected just once, guarded by
    // scrollConnected; otherwise each rebuild would add another scroll call.
    for (auto& header : list->getHeaders())
    {
        header->presetMenuRequested.connect (this, &KVLPresetView::onRowMenuRequested);
        header->operationFailed.connect (this, &KVLPresetView::showMessage);
    }
    if (! scrollConnected)
    {
        controller->presetSelected.connect (this, &KVLPresetView::scrollToPreset);
        scrollConnected = true;
    }
    viewport.setViewedComponent (list);
    showUserFileProblem();
    // During construction there may be no width yet; layout and scrolling are then left to
    // resized.
    if (getWidth() > 0)
    {
        layoutList();
        if (const auto selected = controller->getSelectedPreset())
            scrollToPreset (*selected);
    }
    // The panel itself refuses keyboard focus. Its shortcuts work because JUCE hands keys the
    // focused list does not use to its parents, so a fresh list has to take the focus its
    // predecessor had.
    if (list->isShowing())
        list->grabKeyboardFocus();
    markDirty();
}

void KVLPresetView::showUserFileProblem()
{
    // Reading the presets never stops at a damaged user file (the factory presets are listed
    // all the same), so this is where the user hears of it; the line clears once it is read.
    const String& problem = controller->getUserFileProblem();
    if (problem.isNotEmpty())
    {
        userFileMessage = "Your presets file could not be read (" + KVLPresetController::userPresetFile().getFullPathName()
                          + "): " + problem + ". It is left as it is.";
        showMessage (userFileMessage);
    }
    else if (userFileMessage.isNotEmpty())
    {
        // Clears only its own text: if another failure has replaced it in the line meanwhile, that
        // message stays.
        if (getMessage() == userFileMessage)
            showMessage ({});
        userFileMessage = String();
    }
}

void KVLPresetView::layoutList()
{
    if (list == nullptr)
        return;
    list->setSize (getWidth(), list->getHeight());
    list->relayout();
}

void KVLPresetView::resized()
{
    const int w = getWidth();
    toolbar->setBounds (0, 0, w, 2 * kTitleBarHeight);
    int left = 0, right = 0;
    for (auto& icon : iconButtons)
    {
        // Buttons of 20 px sit in steps of 24 from their edge. In a panel 300 wide, Plus is at x =
        // 2, Gear at 26 and XMark at 278.
        if (icon.side == 1)
            icon.button->setBounds (w - 22 - 24 * right++, 2, 20, 20);
        else
            icon.button->setBounds (2 + 24 * left++, 2, 20, 20);
    }
    messageLine->setTopLeftPosition (0, kTitleBarHeight);
    // The order matters: wrapping at the new width decides the message height, that decides where
    // the viewport starts, and scrolling needs the rows already placed.
    messageLine->layoutForWidth (w);
    layoutViewport();
    layoutList();
    if (const auto selected = controller->getSelectedPreset())
        scrollToPreset (*selected);
}

void KVLPresetView::layoutViewport()
{
    // The list starts below the message line while it shows, so it covers none of the rows.
    const int top = kTitleBarHeight + (messageLine->isVisible() ? messageLine->getHeight() : 0);
    // With a message 39 px tall in a panel 400 high, the list starts at 63 and gets 337 px. A
    // panel lower than the top yields height 0 rather than a negative one.
    viewport.setBounds (0, top, getWidth(), std::max (getHeight() - top, 0));
}

// Finds the row through the header of the preset's section and moves the list by the least amount
// that shows it. A preset without a matching row leaves top and height at 0, which scrolls to the
// top of the list.
void KVLPresetView::scrollToPreset (unsigned presetIndex)
{
    if (list == nullptr || viewport.getViewedComponent() != list.get())
        return;
    int top = 0, height = 0;
    const auto& presets = controller->getPresets();
    const auto& headers = list->getHeaders();
    if (presetIndex < presets.size())
    {
        const auto section = static_cast<size_t> (presets[presetIndex].section);
        if (section < headers.size())
        {
            const auto& header = *headers[section];
            for (const auto& row : header.getRows())
            {
                if (row->getPresetIndex() == static_cast<int> (presetIndex))
                {
                    top = header.getY() + row->getY();
                    height = row->getHeight();
                    break;
                }
            }
        }
    }
    // The list sits at a negative y once scrolled, so its negated y is the first visible pixel.
    // With 200 px visible from 100, a row at 290 of height 24 ends at 314 and moves the view to
    // 114; a row at 80 moves it to 80; one at 150 moves nothing.
    const int viewTop = -list->getY();
    const int viewHeight = viewport.getContentHolder().getHeight();
    int position = viewTop;
    if (viewTop + viewHeight < top + height)
        position = top + height - viewHeight;
    else if (top < viewTop)
        position = top;
    viewport.setViewPosition (0, position);
}

bool KVLPresetView::keyPressed (const KeyPress& key)
{
    // Letter shortcuts compare the typed character, so only lower case counts: Shift+N does not
    // match 'n'. Delete, Backspace and Escape are compared by key code.
    const int code = key.getKeyCode();
    const juce_wchar character = key.getTextCharacter();
    if (code == KeyPress::escapeKey)
    {
        closeRequested.emit();
        return true;
    }
    if (character == 'n')
    {
        requestNewPreset();
        return true;
    }
    const auto selected = controller->getSelectedPreset();
    if (character == 'f')
    {
        // Factory presets may be made the default too, so this comes before the user preset test.
        // The key counts as handled even with nothing selected.
        if (selected)
            makeDefault (*selected);
        return true;
    }
    // Every other shortcut acts on the selected row's preset, and only on a user preset.
    if (! selected || ! isUserPreset (*controller, *selected))
        return false;
    if (character == 'e')
        requestForm (KVLPresetModalType::Edit, *selected);
    else if (character == 'u')
        requestForm (KVLPresetModalType::Update, *selected);
    else if (code == KeyPress::deleteKey || code == KeyPress::backspaceKey)
        requestForm (KVLPresetModalType::Delete, *selected);
    else
        return false;
    return true;
}

void KVLPresetView::requestNewPreset() { modalRequested.emit (makeModalSettings (KVLPresetModalType::Save)); }

// Both the shortcuts and the menu end here. Nothing is changed yet: the settings only describe the
// form and leave through modalRequested. An index beyond the list is dropped without a message.
void KVLPresetView::requestForm (int type, unsigned index)
{
    const auto& presets = controller->getPresets();
    if (index >= presets.size())
        return;
    const auto& preset = presets[index];
    auto settings = makeModalSettings (type);
    settings.values[KVLPresetModalKey::Uuid] = var (preset.uuid);
    // The forms find their preset by uuid: one without a uuid of its own (none, or shared) is
    // named to the Delete form by its place; the others would act on another preset.
    if (! controller->hasUuidOfItsOwn (index))
    {
        if (type != KVLPresetModalType::Delete)
        {
            showMessage (withoutIdentityText (preset.name, type == KVLPresetModalType::Edit ? "edited" : "updated",
                                              " Save it as a new preset instead."));
            return;
        }
        settings.values[KVLPresetModalKey::Index] = var (static_cast<int> (index));
        settings.values[KVLPresetModalKey::Name] = var (preset.name);
    }
    modalRequested.emit (settings);
}

void KVLPresetView::makeDefault (unsigned index)
{
    // The 'f' key and the menu both rely on a refusal ending here as a message instead of an
    // exception passing through their event handling.
    try
    {
        controller->setFavoritePreset (index);
    }
    catch (const std::exception& error)
    {
        showMessage ("The default preset could not be changed: " + String::fromUTF8 (error.what()));
    }
}

void KVLPresetView::showMessage (const String& text)
{
    messageLine->setMessage (text);
    // Raised without taking focus, so the list keeps receiving the shortcuts.
    messageLine->toFront (false);
    const int top = viewport.getY();
    layoutViewport();
    // Scrolls only when the viewport really moved; a message replaced by one of equal height
    // leaves the user's scroll position alone.
    if (viewport.getY() != top)
        if (const auto selected = controller->getSelectedPreset())
            scrollToPreset (*selected);
    markDirty();
}

std::optional<unsigned> KVLPresetView::resolvePreset (unsigned index, const std::string& uuid) const
{
    const auto& presets = controller->getPresets();
    const String id = String::fromUTF8 (uuid.c_str());
    // The old place is tried first, so among presets sharing a uuid the one that was clicked wins
    // while it is still there. If a preset moved from 5 to 3, the uuid search finds it; one
    // without a uuid can only be found at its old index.
    if (index < presets.size() && presets[index].uuid == id)
        return index;
    if (id.isEmpty())
        return {};
    return controller->findPresetIndex (id);
}

PopupMenu KVLPresetView::buildPresetMenu (unsigned index) const
{
    const auto& presets = controller->getPresets();
    PopupMenu menu;
    KVLPopupMenu::addSectionHeader (menu, inCurlyQuotes (index < presets.size() ? presets[index].name : String()));
    menu.addItem (kMenuMakeDefault, "Make Default");
    if (isUserPreset (*controller, index))
    {
        menu.addItem (kMenuEdit, "Edit");
        menu.addItem (kMenuUpdate, "Update");
        menu.addItem (kMenuDelete, "Delete");
    }
    return menu;
}

bool KVLPresetView::showPresetMenu (DVNChecked<std::string> uuid)
{
    if (uuid.isValid())
    {
        // A given uuid that matches nothing returns false and does not fall back to the selected
        // preset.
        const auto index = controller->findPresetIndex (String::fromUTF8 (uuid.get().c_str()));
        return index && openMenu (*index, true);
    }
    const auto selected = controller->getSelectedPreset();
    return selected && openMenu (*selected, false);
}

void KVLPresetView::onRowMenuRequested (std::string uuid, unsigned index)
{
    if (const auto resolved = resolvePreset (index, uuid))
        openMenu (*resolved, true);
}

bool KVLPresetView::openMenu (unsigned index, bool fromRow)
{
    const auto& presets = controller->getPresets();
    if (index >= presets.size())
        return false;
    // Copied, not referenced, because the controller's list may be replaced while the menu is
    // open.
    const std::string uuid = presets[index].uuid.toStdString();
    PopupMenu menu = buildPresetMenu (index);
    // Paired with the false that presetMenuResult emits first thing, before it looks at the
    // result, so a dismissed menu is reported as closed too.
    menuOpenChanged.emit (true);
    auto options = PopupMenu::Options().withMaximumNumColumns (1).withStandardItemHeight (22);
    // A row's menu opens at the mouse, given as an empty rectangle on the pointer; otherwise it
    // hangs from the Gear button.
    if (fromRow)
        options = options.withTargetComponent (this).withTargetScreenArea (
            Rectangle<int> (Desktop::getMousePosition(), Desktop::getMousePosition()));
    else
        options = options.withTargetComponent (iconButtons[1].button.get());
    // The callback may come after the view is gone; the SafePointer is null by then and the answer
    // is dropped.
    SafePointer<KVLPresetView> self (this);
    menu.showMenuAsync (options, [self, index, uuid] (int result) {
        if (auto* view = self.getComponent())
            view->presetMenuResult (result, index, uuid);
    });
    return true;
}

void KVLPresetView::presetMenuResult (int result, unsigned index, const std::string& uuid)
{
    menuOpenChanged.emit (false);
    if (result <= 0)
        return;
    // The files may have been reloaded while the menu was open.
    if (const auto resolved = resolvePreset (index, uuid))
    {
        // The user preset test is repeated for the other entries because the index now comes from
        // a fresh lookup, not from the menu as it was built.
        if (result == kMenuMakeDefault)
            makeDefault (*resolved);
        else if (isUserPreset (*controller, *resolved) && (result == kMenuEdit || result == kMenuUpdate || result == kMenuDelete))
            requestForm (result == kMenuEdit     ? KVLPresetModalType::Edit
                         : result == kMenuUpdate ? KVLPresetModalType::Update
                                                 : KVLPresetModalType::Delete,
                         *resolved);
    }
    else
    {
        showMessage ("The preset is no longer in the list.");
    }
    resetIconButtons();
}

void KVLPresetView::resetIconButtons()
{
    for (auto& icon : iconButtons)
    {
        if (icon.button == nullptr)
            continue;
        // Each animation is put at its end and stopped, so a button does not reappear or stay
        // behind a closed menu halfway through an effect.
        for (auto& animation : icon.button->getPainter()->animations)
        {
            animation.progress.store (1.0f);
            animation.active.store (false);
        }
        icon.button->resetInteraction();
        icon.button->republish();
        icon.button->markDirty();
    }
}

bool KVLPresetView::update (bool force)
{
    bool changed = false;
    if (KVLShowingScope::isShowing (*this) || force)
    {
        // The update call stands left of || on purpose: the other way round, one changed child
        // would keep the following ones from being updated.
        changed = toolbar->update (false) || changed;
        for (auto& icon : iconButtons)
            changed = icon.button->update (false) || changed;
        changed = messageLine->update (false) || changed;
    }
    // The list is updated even while the panel is hidden, and it alone is handed the force flag.
    if (list != nullptr)
        changed = list->update (force) || changed;
    return changed;
}
} // namespace juce
