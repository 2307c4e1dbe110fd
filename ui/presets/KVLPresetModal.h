#pragma once
// The preset forms' base: the small dialogs that save, update, edit, delete and replace presets,
// shown one at a time in the editor's modal viewer.
//
// A form holds the preset controller, the 29 parameter values and the preset URL captured when
// it was made, and the request (KVLModalViewer::ModalSettings) that made it. It builds its rows
// with the builders below (fixed sizes and styles; the form base stacks and centres them), turns
// Return into a submit, gives the form its Tab order, and never closes or opens anything itself:
// it emits closeModals (go back n levels in the editor's modal history) and requestModal (open
// another form on top). The five forms are made by KVLPresetModal::create (KVLPresetModalKinds.h).
//
// Failures never escape as exceptions: a request without the keys a form needs, a uuid that no
// preset has or that is not its preset's own (empty, or shared with another listed preset),
// and every error the preset controller reports (an unwritable or locked user file,
// a damaged file) end as a message in the form's error line; the form then stays open with
// everything typed into it, and nothing has been written unless the message says so.
//
// Message thread only.

#include "framework/KVLPresetController.h"
#include "framework/KVLSignals.h"
#include "product/DVNChecked.h"
#include "ui/toolkit/KVLGenericForm.h"
#include "ui/toolkit/KVLLabelledComponents.h"
#include "ui/toolkit/KVLTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace juce
{
// Keys of a preset form's request (KVLModalViewer::ModalSettings::values).
namespace KVLPresetModalKey
{
enum Key : int
{
    Type = 0,        // int: the form, KVLPresetModalType
    Name = 1,        // string: the name typed in the Save form (Replace)
    Note = 2,        // string: the notes typed in the Save form (Replace)
    Uuid = 3,        // string: the preset the form acts on (Update, Edit, Delete, Replace)
    MakeDefault = 4, // bool: the Save form's "Make Default" toggle (Replace)
    Index = 5,       // int: the preset's place in the list, for a preset without a uuid of its
                     // own (Delete); Uuid and Name must still be that preset's
};
}

// The five forms.
namespace KVLPresetModalType
{
enum Kind : int
{
    Save = 0,
    Update = 1,
    Edit = 2,
    Delete = 3,
    Replace = 4,
};
}

// The request's entry under key as text; not valid when the key is absent.
DVNChecked<std::string> getModalSettingString (const KVLModalViewer::ModalSettings& settings, int key);
// The request's entry under key as a flag; not valid when the key is absent.
DVNChecked<bool> getModalSettingBool (const KVLModalViewer::ModalSettings& settings, int key);
// The preset a request names by its place (KVLPresetModalKey::Index), when the list still holds
// that preset there (the request's uuid, empty or not, and name); nothing otherwise.
std::optional<unsigned> presetAtRequestedPlace (const KVLPresetController& controller,
                                                const KVLModalViewer::ModalSettings& settings);

class KVLPresetModal : public KVLGenericForm, public KVLSignals::Trackable
{
public:
    using Values = KVLPresetController::Values;
    using ModalSettings = KVLModalViewer::ModalSettings;

    // Tab order of a preset form: exactly the form's focus list (text fields, the toggle, the two
    // buttons), read at each call; wraps at both ends.
    class PresetKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        explicit PresetKeyboardFocusTraverser (const std::vector<std::shared_ptr<Component>>* order) : focusOrder (order) {}
        // The first entry (the form's default focus), or none.
        Component* getDefaultComponent (Component* parent) override;
        Component* getNextComponent (Component* current) override;
        Component* getPreviousComponent (Component* current) override;
        std::vector<Component*> getAllComponents (Component* parent) override;

    private:
        const std::vector<std::shared_ptr<Component>>* focusOrder;
    };

    // The factory: the form for the request's Type (KVLPresetModalType), built and ready to show;
    // empty for a request without a Type or with a Type outside 0 to 4.
    static std::shared_ptr<KVLPresetModal> create (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                                                   const ModalSettings& settings, const Values& values);

    ~KVLPresetModal() override;

    // The form's action (the submit button, or Return).
    virtual void submit() = 0;
    // Goes back one level: emits closeModals (1).
    virtual void cancel();

    // Return (whatever the modifiers) submits; every other key is left to the parents.
    bool keyPressed (const KeyPress& key) override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;

    // The name of the preset whose uuid the request carries: "None" when no preset has it, or
    // when the request carries no uuid. The product's own uuid (what the editor asks with while
    // the selected preset has no uuid to record) names that selected preset.
    String presetNameFromSettings() const;

    // Shows a message in the error line; a second message replaces the first, and an empty one
    // clears the line. Every row keeps its place while the message fits in two lines; a longer
    // one makes the error line taller and the rows are stacked again, so the buttons come below
    // its last line. Forms without an error line ignore it.
    void showError (const std::string& message);
    // The message shown in the error line; empty while there is none.
    const String& getErrorMessage() const noexcept { return errorMessage; }

    // The text a controller failure is reported with in a form.
    static std::string describeFailure (const std::exception& failure);

    const ModalSettings& getSettings() const noexcept { return settings; }
    const Values& getValues() const noexcept { return values; }
    const String& getPresetURL() const noexcept { return presetURL; }
    const std::vector<std::shared_ptr<Component>>& getItems() const noexcept { return items; }
    const std::vector<std::shared_ptr<Component>>& getFocusOrder() const noexcept { return focusOrder; }
    const std::shared_ptr<KVLTextBlock>& getErrorText() const noexcept { return errorText; }
    // The title row (null until setTitle) and its text.
    const std::shared_ptr<KVLTextBlock>& getTitle() const noexcept { return title; }
    const String& getTitleText() const noexcept { return titleText; }
    // The two row buttons (null until addButtons).
    KVLTextButton* getSubmitButton() const noexcept;
    KVLTextButton* getCancelButton() const noexcept;

    // Emitted with the number of levels the editor goes back in its modal history (1: this
    // form; 2: this form and the one that opened it).
    KVLSignals::Signal<void (unsigned int)> closeModals;
    // Emitted with a request for another preset form, to be opened on top of this one.
    KVLSignals::Signal<void (ModalSettings)> requestModal;

protected:
    // Only the forms call it: stores the arguments and places the finished form centred
    // horizontally and at the golden section vertically.
    KVLPresetModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                    const ModalSettings& settings, const Values& values);

    // ---- Row builders, called by the forms' constructors in the order of their rows ----
    // setTitle, addErrorText and addButtons append their row to `items`; the field builders
    // append their widget to `focusOrder` and return the row for the form to append.
    void setTitle (const String& text);
    std::shared_ptr<KVLTextEditorWithLabel> addTextField (const std::string& label, bool optional);
    std::shared_ptr<KVLTextEditorWithLabel> addNameField (const std::string& initialText, const std::string& placeholder);
    std::shared_ptr<KVLTextEditorWithLabel> addNotesField (const std::string& initialText);
    std::shared_ptr<KVLComponentWithLabel<KVLTextButton>> addToggleField (const std::string& label);
    void addErrorText();
    void addButtons (const std::string& submitText);
    // Hands the rows to the form base; the forms call it last.
    void finishRows();

    // The form's colour for a colour id (its own palette, else the look and feel's).
    uint32_t formColour (int32_t id) const { return getScaffold()->findColour (id); }

    std::shared_ptr<KVLPresetController> controller;
    Values values {};
    String presetURL;
    std::vector<std::shared_ptr<Component>> items;
    std::vector<std::shared_ptr<Component>> focusOrder;
    std::shared_ptr<KVLTextBlock> errorText;
    ModalSettings settings;

private:
    void onSubmitClicked() { submit(); }
    void onCancelClicked() { cancel(); }

    std::shared_ptr<KVLTextBlock> title;
    String titleText;
    std::shared_ptr<KVLTextButtonRow> buttonRow;
    String errorMessage;
    int errorSlot = 0; // the error line's height in the stack of rows
};
} // namespace juce
