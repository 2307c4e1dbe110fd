/*
 * Holds what the preset forms share: reading their settings, keyboard order, wording of failures
 * and the builders of their rows. The builders only collect. Title, error line and buttons go into
 * items, while input fields go into focusOrder and are returned for the caller to place. The order
 * of the calls therefore sets both the stacking and the Tab order, and finishRows() comes last,
 * handing items to the form. After that showError() may change the error line's height and stack
 * the rows again.
 */
#include "ui/presets/KVLPresetModal.h"
#include "ui/presets/KVLPresetShared.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace juce
{
namespace
{
// Colour ids of the look and feel the forms use.
constexpr int32_t kModalBackgroundColourId = 0x3000002;
constexpr int32_t kPlaceholderColourId = 0x3000004;

constexpr int kTitleWidth = 280;
constexpr int kErrorWidth = 220;
// The error line's place in the stack of rows: its text starts kErrorTop into a slot at least
// kErrorSlot tall (two lines), and ends at least kErrorGap above the buttons, whose row keeps
// kButtonsTop above them.
constexpr int kErrorTop = 6, kErrorSlot = 40, kErrorGap = 4, kButtonsTop = 8;

KVLTextStyle errorStyle() { return KVLTextStyle (1, 0xFFFFFFFF, 1, 0xFF111111, 0, 14.0f); }
} // namespace

DVNChecked<std::string> getModalSettingString (const KVLModalViewer::ModalSettings& settings, int key)
{
    const auto it = settings.values.find (key);
    if (it == settings.values.end())
        return {};
    return it->second.toString().toStdString();
}

// A missing key gives a result that isValid() tells apart from a stored false.
DVNChecked<bool> getModalSettingBool (const KVLModalViewer::ModalSettings& settings, int key)
{
    const auto it = settings.values.find (key);
    if (it == settings.values.end())
        return {};
    return static_cast<bool> (it->second);
}

// The index alone is not enough, because the list may have changed since the settings were filled.
// It counts only while the preset there still has both the requested uuid and the requested name.
// Index 5 in a list of 4 gives none, as does a place value that is not an integer.
std::optional<unsigned> presetAtRequestedPlace (const KVLPresetController& controller,
                                                const KVLModalViewer::ModalSettings& settings)
{
    const auto place = settings.values.find (KVLPresetModalKey::Index);
    const auto uuid = getModalSettingString (settings, KVLPresetModalKey::Uuid);
    const auto name = getModalSettingString (settings, KVLPresetModalKey::Name);
    if (place == settings.values.end() || ! place->second.isInt() || ! uuid.isValid() || ! name.isValid())
        return {};
    const int index = static_cast<int> (place->second);
    const auto& presets = controller.getPresets();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return {};
    const auto& preset = presets[static_cast<size_t> (index)];
    if (preset.uuid != String::fromUTF8 ((*uuid).c_str()) || preset.name != String::fromUTF8 ((*name).c_str()))
        return {};
    return static_cast<unsigned> (index);
}

// ---------------------------------------------------------------------------

Component* KVLPresetModal::PresetKeyboardFocusTraverser::getDefaultComponent (Component*)
{
    return focusOrder->empty() ? nullptr : focusOrder->front().get();
}

// Tab order follows focusOrder and wraps round: with name, notes, submit and cancel in the list,
// cancel leads back to name. A component that is not in the list leads to the first entry, and an
// empty list leaves the focus where it is.
Component* KVLPresetModal::PresetKeyboardFocusTraverser::getNextComponent (Component* current)
{
    const auto& order = *focusOrder;
    if (order.empty())
        return current;
    const auto it = std::find_if (order.begin(), order.end(), [current] (const auto& c) { return c.get() == current; });
    if (it == order.end() || std::next (it) == order.end())
        return order.front().get();
    return std::next (it)->get();
}

// The mirror of getNextComponent(): the first entry, or a component that is not in the list, leads
// to the last one.
Component* KVLPresetModal::PresetKeyboardFocusTraverser::getPreviousComponent (Component* current)
{
    const auto& order = *focusOrder;
    if (order.empty())
        return current;
    const auto it = std::find_if (order.begin(), order.end(), [current] (const auto& c) { return c.get() == current; });
    if (it == order.end() || it == order.begin())
        return order.back().get();
    return std::prev (it)->get();
}

std::vector<Component*> KVLPresetModal::PresetKeyboardFocusTraverser::getAllComponents (Component*)
{
    std::vector<Component*> all;
    for (const auto& c : *focusOrder)
        all.push_back (c.get());
    return all;
}

// ---------------------------------------------------------------------------

KVLPresetModal::KVLPresetModal (std::shared_ptr<KVLPresetController> c, const String& url, const ModalSettings& s,
                                const Values& v)
    : controller (std::move (c)), values (v), presetURL (url), settings (s)
{
    setPlaceByGoldenSection (true);
}

KVLPresetModal::~KVLPresetModal()
{
    // The rows go before the lists that hold them (the form base lets go of its own list last).
    buttonRow.reset();
    title.reset();
    settings.values.clear();
    errorText.reset();
    focusOrder.clear();
    items.clear();
}

void KVLPresetModal::cancel() { closeModals.emit (1); }

bool KVLPresetModal::keyPressed (const KeyPress& key)
{
    // Return submits the form and counts as handled; other keys are reported as unhandled.
    if (key.getKeyCode() == KeyPress::returnKey)
    {
        submit();
        return true;
    }
    return false;
}

std::unique_ptr<ComponentTraverser> KVLPresetModal::createKeyboardFocusTraverser()
{
    // The traverser gets the address of the list, not a copy, so it sees fields added later but
    // must not outlive this form.
    return std::make_unique<PresetKeyboardFocusTraverser> (&focusOrder);
}

// Tries the most exact match first: the requested place, confirmed by uuid and name, then what
// selectedPresetWithoutUuid() finds, and only then a lookup by uuid alone. Without a uuid setting
// or a controller the name is "None".
String KVLPresetModal::presetNameFromSettings() const
{
    const auto uuid = getModalSettingString (settings, KVLPresetModalKey::Uuid);
    if (! uuid.isValid() || controller == nullptr)
        return "None";
    if (const auto placed = presetAtRequestedPlace (*controller, settings))
        return controller->getPresets()[*placed].name;
    const String text = String::fromUTF8 ((*uuid).c_str());
    if (const auto selected = selectedPresetWithoutUuid (*controller, text))
        return controller->getPresets()[*selected].name;
    return *controller->getPresetName (text);
}

// Relies on addButtons() building submit first and cancel second; null until the buttons exist.
KVLTextButton* KVLPresetModal::getSubmitButton() const noexcept
{
    return buttonRow != nullptr && buttonRow->getButtons().size() > 0 ? buttonRow->getButtons()[0].get() : nullptr;
}

KVLTextButton* KVLPresetModal::getCancelButton() const noexcept
{
    return buttonRow != nullptr && buttonRow->getButtons().size() > 1 ? buttonRow->getButtons()[1].get() : nullptr;
}

// Turns an exception into a fixed sentence for the user and never returns the exception's own
// text. File errors are told apart by the wording of what(), so a change to those messages where
// they are thrown has to be matched here. The order of the tests matters: "Cannot read" followed
// by "Permission denied" is reported as unreadable, not as read-only.
std::string KVLPresetModal::describeFailure (const std::exception& failure)
{
    if (dynamic_cast<const KVLPresetFileError*> (&failure) != nullptr)
    {
        const String what (failure.what());
        if (what.startsWith ("Cannot lock"))
            return "The preset file is in use. Nothing was saved: try again.";
        // Checked before the permission texts: an unreadable file is not a read-only one.
        if (what.startsWith ("Cannot read"))
            return "The preset file could not be read, so it was left as it is. Nothing was saved.";
        // The comparison is case-sensitive, hence both spellings of read-only. The other two are
        // the system's own texts for a refused access.
        if (what.contains ("read-only") || what.contains ("Read-only") || what.contains ("Permission denied")
            || what.contains ("Operation not permitted"))
            return "The preset file is read-only. Nothing was saved.";
        if (what.contains ("No space"))
            return "The disk is full. Nothing was saved.";
        return "The preset file could not be written. Nothing was saved.";
    }
    // The library's common base class, so malformed text and values of the wrong type both end
    // here.
    if (dynamic_cast<const nlohmann::json::exception*> (&failure) != nullptr)
        return "The preset file could not be read. Nothing was saved.";
    return "The preset could not be saved.";
}

// ---------------------------------------------------------------------------
// Row builders

void KVLPresetModal::setTitle (const String& text)
{
    titleText = text;
    title = std::make_shared<KVLTextBlock>();
    title->setStyle (KVLTextStyle (2, 0xFFFFFFFF, 1, 0xFF111111, 0, 17.0f));
    title->addText (text.toStdString());
    title->layOut (kTitleWidth);
    const auto paragraph = title->getParagraph();
    const int textHeight = paragraph != nullptr && paragraph->hasValidLayout() && ! paragraph->isEmpty()
                               ? static_cast<int> (std::ceil (paragraph->getHeight()))
                               : 0;
    // The height is rounded up so that the last line is not cut, then 12 is added as space below:
    // text 20.4 high gives a row of 33, and an empty title still takes 12.
    title->setBounds (0, 0, kTitleWidth, textHeight + 12);
    items.push_back (title);
}

// Registers the editor for the Tab order but does not add the row to items; the caller has to
// place the returned row itself. The same holds for addToggleField().
std::shared_ptr<KVLTextEditorWithLabel> KVLPresetModal::addTextField (const std::string& label, bool optional)
{
    auto row = std::make_shared<KVLTextEditorWithLabel> (label, optional);
    row->prepareForForm (formColour (kModalBackgroundColourId));
    focusOrder.push_back (row->editor);
    return row;
}

std::shared_ptr<KVLTextEditorWithLabel> KVLPresetModal::addNameField (const std::string& initialText,
                                                                      const std::string& placeholder)
{
    auto row = addTextField ("Preset Name", false);
    row->editor->setText (String::fromUTF8 (initialText.c_str()));
    // With the caret at the start, a name longer than the field shows its beginning.
    row->editor->setCaretPosition (0);
    row->editor->setPlaceholder (String::fromUTF8 (placeholder.c_str()), formColour (kPlaceholderColourId));
    return row;
}

std::shared_ptr<KVLTextEditorWithLabel> KVLPresetModal::addNotesField (const std::string& initialText)
{
    auto row = addTextField ("Notes", true);
    row->editor->setText (String::fromUTF8 (initialText.c_str()));
    row->editor->setCaretPosition (0);
    return row;
}

std::shared_ptr<KVLComponentWithLabel<KVLTextButton>> KVLPresetModal::addToggleField (const std::string& label)
{
    auto button = std::make_shared<KVLTextButton> (0, 2);
    button->setShape (KVLTextButton::checkBox);
    button->setBorder (true);
    button->setCycling (true);
    button->setWantsKeyboardFocus (true);
    button->setMouseClickGrabsKeyboardFocus (true);
    auto row = std::make_shared<KVLComponentWithLabel<KVLTextButton>> (label, button, false);
    focusOrder.push_back (button);
    return row;
}

void KVLPresetModal::addErrorText()
{
    errorText = std::make_shared<KVLTextBlock>();
    // The block ends at kErrorSlot, the height recorded in errorSlot, so a first message that fits
    // the slot does not move the rows below.
    errorText->setBounds (0, 10, kErrorWidth, kErrorSlot - 10);
    errorSlot = kErrorSlot;
    items.push_back (errorText);
}

void KVLPresetModal::showError (const std::string& message)
{
    if (errorText == nullptr)
        return;
    // The painter gets a paragraph of its own holding only this message (a block's text can
    // only grow, and a second message replaces the first).
    auto paragraph = std::make_shared<KVLParagraph>();
    paragraph->reset (false);
    if (! message.empty())
        paragraph->addText (message, errorStyle());
    paragraph->layout (static_cast<float> (kErrorWidth));
    const int textHeight = message.empty() ? 0 : static_cast<int> (std::ceil (paragraph->getHeight()));
    std::atomic_store (&errorText->getPainter()->paragraph, paragraph);
    // The button row brings its own top margin of 8, so that much is taken off the gap needed
    // here. Text 34 high needs 36 and keeps the slot at 40. Text 51 high needs 53: it ends at 57,
    // the buttons start at 53 + 8 = 61, and the gap of 4 remains. An empty message returns the
    // slot to 40.
    const int slot = std::max (kErrorSlot, kErrorTop + textHeight + kErrorGap - kButtonsTop);
    errorText->setBounds (0, kErrorTop, kErrorWidth, slot - kErrorTop);
    errorText->markDirty();
    errorMessage = String::fromUTF8 (message.c_str());
    // Stacking uses the row's new bounds, so they are set above first. Messages that need the same
    // slot only repaint the error line.
    if (slot != errorSlot)
    {
        errorSlot = slot;
        resized(); // the rows are stacked again with the error line's new height
        markAllDirty (*this);
    }
}

void KVLPresetModal::addButtons (const std::string& submitText)
{
    buttonRow = std::make_shared<KVLTextButtonRow>();
    buttonRow->buttonWidth = 80;
    buttonRow->buttonHeight = 24;
    buttonRow->gap = 6;
    // Has to stay equal to kButtonsTop, which showError() counts on when it works out the gap
    // above the buttons.
    buttonRow->top = 8;
    buttonRow->build ({ submitText, "Cancel" }, KVLTextStyle (0, 0xFFFFFFFF, 1, 0xFF111111, 0, 14.0f));
    // Two buttons, one gap, the margin above and below.
    buttonRow->setBounds (0, 0, 2 * 80 + 6, 24 + 2 * 8);
    const Colour background (formColour (kModalBackgroundColourId));
    for (const auto& button : buttonRow->getButtons())
    {
        // Identifiers follow the order of the labels given to build(), so 0 is the submit button.
        const bool isSubmit = button->getIdentifier() == 0;
        button->setShape (KVLTextButton::roundedRectangle);
        button->setBorder (true);
        button->setCycling (false);
        auto& palette = *button->getScaffold();
        palette.setColour (KVLTextButton::borderOffColourId, 0xB2FFFFFF);
        palette.setColour (KVLTextButton::fillOffColourId,
                           isSubmit ? background.interpolatedWith (Colours::white, 0.2f).getARGB() : background.getARGB());
        button->setWantsKeyboardFocus (true);
        button->setMouseClickGrabsKeyboardFocus (true);
        // The buttons join the Tab order here, so they follow the fields only if those were added
        // before.
        focusOrder.push_back (button);
        if (isSubmit)
            button->clicked.connect (this, &KVLPresetModal::onSubmitClicked);
        else
            button->clicked.connect (this, &KVLPresetModal::onCancelClicked);
    }
    items.push_back (buttonRow);
}

// Rows added to items after this call are not part of the list passed on here.
void KVLPresetModal::finishRows() { setFields (items); }
} // namespace juce
