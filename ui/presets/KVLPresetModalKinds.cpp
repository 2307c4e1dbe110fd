#include "ui/presets/KVLPresetModalKinds.h"
#include "ui/presets/KVLPresetShared.h"

#include "framework/KVLUnitText.h"
#include "product/ProductIdentity.h"

#include <optional>

namespace juce
{
namespace
{
const char* const kNameRequired = "Preset name is required";
const char* const kFactoryNameTaken = "A factory preset has this name. Choose another name.";
// A uuid that names no listed preset: deleted meanwhile, or a request for a preset that has none.
const char* const kNoSuchPreset = "This preset no longer exists.";
const char* const kIncompleteRequest = "The request is incomplete. Nothing was saved.";
const char* const kNotChanged = "The preset could not be changed.";
const char* const kNotDefault = "The preset was saved but could not be made the default.";

// Where the "?" link leads: the maker's answer on copying and pasting preset URLs.
std::string helpAddress() { return kMakerWebSiteURL + "/faq#copypaste"; }

// The width of the labelled text rows.
constexpr int kTextRowWidth = 296;

String textOf (const DVNChecked<std::string>& entry) { return String::fromUTF8 ((*entry).c_str()); }

// The index of the preset the request names (by its place, or else by its uuid), if any.
std::optional<unsigned> requestedPreset (const KVLPresetController& controller, const KVLModalViewer::ModalSettings& settings)
{
    if (settings.values.count (KVLPresetModalKey::Index) != 0)
        return presetAtRequestedPlace (controller, settings);
    const auto uuid = getModalSettingString (settings, KVLPresetModalKey::Uuid);
    if (! uuid.isValid())
        return {};
    return controller.findPresetIndex (textOf (uuid));
}

// What a form says when it cannot act on the preset of its request.
struct Refusal
{
    const char* verb;    // "updated", "edited", ...
    const char* factory; // the factory presets' refusal
    const char* advice;  // what to do instead ("" or a sentence with a leading space)
    bool byPlace = false; // acts on a preset named by its place whatever its uuid (Delete)
};

// A preset found by its uuid must have that uuid to itself: the controller finds the first
// preset with a uuid (and deleting removes every entry with it), so a preset with an empty or
// shared uuid would make the form act on another preset, or on none and close as if done.
std::string noIdentityMessage (const String& name, const Refusal& r)
{
    return withoutIdentityText (name, r.verb, r.advice).toStdString();
}

// Why the form cannot act on the preset its request names; empty when it can (a user preset
// with a uuid of its own).
std::string refusalFor (const KVLPresetController& controller, const KVLModalViewer::ModalSettings& settings, const Refusal& r)
{
    const auto index = requestedPreset (controller, settings);
    if (! index)
    {
        const auto uuid = getModalSettingString (settings, KVLPresetModalKey::Uuid);
        if (uuid.isValid())
            if (const auto selected = selectedPresetWithoutUuid (controller, textOf (uuid)))
                return noIdentityMessage (controller.getPresets()[*selected].name, r);
        return kNoSuchPreset;
    }
    if (! isUserPreset (controller, *index))
        return r.factory;
    const bool namedByPlace = r.byPlace && settings.values.count (KVLPresetModalKey::Index) != 0;
    if (! namedByPlace && ! controller.hasUuidOfItsOwn (*index))
        return noIdentityMessage (controller.getPresets()[*index].name, r);
    return {};
}

const Refusal kUpdateRefusal { "updated", "Factory presets cannot be changed.", " Save it as a new preset instead." };
const Refusal kEditRefusal { "edited", "Factory presets cannot be edited.", " Save it as a new preset instead." };
const Refusal kDeleteRefusal { "deleted", "Factory presets cannot be deleted.", "", true };
const Refusal kReplaceRefusal { "replaced", "Factory presets cannot be replaced.", " Choose another name." };

// The preset URL row of the Save and Update forms: read-only, selecting all of its text when it
// gains the focus (so a copy takes the whole URL at once).
void styleAsURLField (KVLTextEditorWithLabel& row, const String& url)
{
    auto& editor = *row.editor;
    editor.setStyle (KVLTextStyle (1, 0xFFFFFFFF, 0, 0xFF111111, 0, 16.0f));
    editor.setText (url);
    editor.setReadOnly (true);
    editor.setSelectAllOnFocus (true);
    editor.setCaretPosition (0);
}

// The "?" beside the URL row, level with its text field; floating, so it neither adds to the
// stacked height nor to the width the rows are centred on.
std::shared_ptr<KVLClickableLink> makeHelpLink()
{
    auto link = std::make_shared<KVLClickableLink>();
    link->setLink ("?", helpAddress());
    link->setBounds (kTextRowWidth + 30, -28, 30, 24);
    link->getProperties().set ("floating", true);
    return link;
}
} // namespace

void applyDefaultPresetRule (KVLPresetController& controller, const String& uuid, bool makeDefault)
{
    const auto index = controller.findPresetIndex (uuid);
    if (! index)
        return;
    if (makeDefault)
    {
        controller.setFavoritePreset (*index);
        return;
    }
    if (*index != controller.getDefaultPresetIndex())
        return;
    const auto& presets = controller.getPresets();
    unsigned firstFactory = 0;
    for (unsigned i = 0; i < presets.size(); ++i)
    {
        if (presets[i].source != User)
        {
            firstFactory = i;
            break;
        }
    }
    controller.setFavoritePreset (firstFactory);
}

std::shared_ptr<KVLPresetModal> KVLPresetModal::create (std::shared_ptr<KVLPresetController> controller,
                                                        const String& presetURL, const ModalSettings& settings,
                                                        const Values& values)
{
    const auto type = settings.values.find (KVLPresetModalKey::Type);
    if (type == settings.values.end() || controller == nullptr)
        return {};
    switch (static_cast<int> (type->second))
    {
        case KVLPresetModalType::Save:
            return std::make_shared<KVLPresetSaveModal> (std::move (controller), presetURL, settings, values);
        case KVLPresetModalType::Update:
            return std::make_shared<KVLPresetUpdateModal> (std::move (controller), presetURL, settings, values);
        case KVLPresetModalType::Edit:
            return std::make_shared<KVLPresetEditModal> (std::move (controller), presetURL, settings, values);
        case KVLPresetModalType::Delete:
            return std::make_shared<KVLPresetDeleteModal> (std::move (controller), presetURL, settings, values);
        case KVLPresetModalType::Replace:
            return std::make_shared<KVLPresetReplaceModal> (std::move (controller), presetURL, settings, values);
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------

KVLPresetSaveModal::KVLPresetSaveModal (std::shared_ptr<KVLPresetController> c, const String& url,
                                        const ModalSettings& s, const Values& v)
    : KVLPresetModal (std::move (c), url, s, v)
{
    setTitle ("Create New Preset");
    nameField = addNameField ("", "New Preset");
    items.push_back (nameField);
    notesField = addNotesField ("");
    items.push_back (notesField);
    makeDefaultField = addToggleField ("Make Default");
    items.push_back (makeDefaultField);
    urlField = addTextField ("Preset URL", false);
    styleAsURLField (*urlField, presetURL);
    items.push_back (urlField);
    helpLink = makeHelpLink();
    items.push_back (helpLink);
    addErrorText();
    addButtons ("Save");
    finishRows();
}

KVLPresetSaveModal::~KVLPresetSaveModal()
{
    helpLink.reset();
    makeDefaultField.reset();
    urlField.reset();
    notesField.reset();
    nameField.reset();
}

void KVLPresetSaveModal::submit()
{
    // Everything the form holds is read before anything is written.
    const String name = nameField->editor->getText();
    if (name.isEmpty())
    {
        showError (kNameRequired);
        // The name is what is missing, so what is typed next goes there (the focus was on the
        // clicked button or in the notes, and the field's caret looked as if it would take it).
        nameField->editor->grabKeyboardFocus();
        return;
    }
    const String note = notesField->editor->getText();
    const bool makeDefault = makeDefaultField->getControl()->getState() == 1;

    // A user preset of that name: ask before overwriting it. A factory preset's name is refused,
    // since a user preset written under a factory preset's identity would take its place.
    bool factoryNameTaken = false;
    for (const auto& preset : controller->getPresets())
    {
        if (preset.name != name)
            continue;
        if (preset.source == User)
        {
            // Replace finds it by its uuid, which must be its own.
            const auto index = controller->findPresetIndex (preset.uuid);
            if (! index || ! controller->hasUuidOfItsOwn (*index))
            {
                showError (noIdentityMessage (name, kReplaceRefusal));
                return;
            }
            requestModal.emit ({ true,
                                 { { KVLPresetModalKey::Type, var (static_cast<int> (KVLPresetModalType::Replace)) },
                                   { KVLPresetModalKey::Uuid, var (preset.uuid) },
                                   { KVLPresetModalKey::Name, var (name) },
                                   { KVLPresetModalKey::Note, var (note) },
                                   { KVLPresetModalKey::MakeDefault, var (makeDefault) } } });
            return;
        }
        factoryNameTaken = true;
    }
    if (factoryNameTaken)
    {
        showError (kFactoryNameTaken);
        return;
    }

    String uuid;
    try
    {
        uuid = controller->saveNewUserPreset (name, note, presetURL, values);
    }
    catch (const std::exception& failure)
    {
        showError (describeFailure (failure));
        return;
    }
    try
    {
        applyDefaultPresetRule (*controller, uuid, makeDefault);
    }
    catch (const std::exception&)
    {
        showError (kNotDefault);
        return;
    }
    closeModals.emit (1);
}

// ---------------------------------------------------------------------------

KVLPresetUpdateModal::KVLPresetUpdateModal (std::shared_ptr<KVLPresetController> c, const String& url,
                                            const ModalSettings& s, const Values& v)
    : KVLPresetModal (std::move (c), url, s, v)
{
    setTitle ("Update " + inCurlyQuotes (presetNameFromSettings()));
    urlField = addTextField ("Preset URL", false);
    styleAsURLField (*urlField, presetURL);
    items.push_back (urlField);
    helpLink = makeHelpLink();
    items.push_back (helpLink);

    explanation = std::make_shared<KVLTextBlock>();
    std::string text;
    for (const std::string& piece : { std::string ("Copy and paste this URL into any\n"), kProductName,
                                      std::string ("to instantly set all controls to this preset.") })
        text += piece.empty() || piece.back() != '\n' ? piece + " " : piece;
    explanation->addText (text);
    explanation->layOut (kTextRowWidth - 40);
    explanation->setBounds (0, 12, kTextRowWidth, explanation->getHeight());
    items.push_back (explanation);

    addErrorText();
    addButtons ("Save");
    finishRows();

    showError (refusalFor (*controller, settings, kUpdateRefusal));
}

KVLPresetUpdateModal::~KVLPresetUpdateModal()
{
    explanation.reset();
    helpLink.reset();
    urlField.reset();
}

void KVLPresetUpdateModal::submit()
{
    // The controller passes over a preset it cannot update without a word: the form checks
    // first, so that closing always means the values were stored.
    if (const std::string refusal = refusalFor (*controller, settings, kUpdateRefusal); ! refusal.empty())
    {
        showError (refusal);
        return;
    }
    try
    {
        controller->updateUserPreset (textOf (getModalSettingString (settings, KVLPresetModalKey::Uuid)), presetURL, values);
    }
    catch (const std::exception& failure)
    {
        showError (describeFailure (failure));
        return;
    }
    closeModals.emit (1);
}

// ---------------------------------------------------------------------------

KVLPresetEditModal::KVLPresetEditModal (std::shared_ptr<KVLPresetController> c, const String& url,
                                        const ModalSettings& s, const Values& v)
    : KVLPresetModal (std::move (c), url, s, v)
{
    const auto index = requestedPreset (*controller, settings);
    String name, note;
    if (index)
    {
        const String uuid = controller->getPresets()[*index].uuid;
        name = *controller->getPresetName (uuid);
        note = *controller->getPresetNote (uuid);
    }
    setTitle ("Edit " + inCurlyQuotes (presetNameFromSettings()));
    nameField = addNameField (name.toStdString(), "");
    items.push_back (nameField);
    notesField = addNotesField (note.toStdString());
    items.push_back (notesField);
    makeDefaultField = addToggleField ("Make Default");
    makeDefaultField->getControl()->setState (index && *index == controller->getDefaultPresetIndex() ? 1u : 0u, false);
    items.push_back (makeDefaultField);
    nameText = { name, nameField->editor->getText() };
    noteText = { note, notesField->editor->getText() };
    addErrorText();
    addButtons ("Save");
    finishRows();

    showError (refusalFor (*controller, settings, kEditRefusal));
}

KVLPresetEditModal::~KVLPresetEditModal()
{
    makeDefaultField.reset();
    notesField.reset();
    nameField.reset();
}

void KVLPresetEditModal::submit()
{
    if (const std::string refusal = refusalFor (*controller, settings, kEditRefusal); ! refusal.empty())
    {
        showError (refusal);
        return;
    }
    const String name = nameText.submitted (nameField->editor->getText());
    if (name.isEmpty())
    {
        showError (kNameRequired);
        // The name is what is missing, so what is typed next goes there (the focus was on the
        // clicked button or in the notes, and the field's caret looked as if it would take it).
        nameField->editor->grabKeyboardFocus();
        return;
    }
    const String note = noteText.submitted (notesField->editor->getText());
    const bool makeDefault = makeDefaultField->getControl()->getState() == 1;
    const String uuid = textOf (getModalSettingString (settings, KVLPresetModalKey::Uuid));
    try
    {
        controller->editUserPreset (uuid, name, note);
    }
    catch (const std::exception& failure)
    {
        showError (describeFailure (failure));
        return;
    }
    // The controller changes the presets it can reach and says nothing about others: look.
    const auto edited = controller->findPresetIndex (uuid);
    if (! edited || controller->getPresets()[*edited].name != name || controller->getPresets()[*edited].note != note)
    {
        showError (kNotChanged);
        return;
    }
    try
    {
        applyDefaultPresetRule (*controller, uuid, makeDefault);
    }
    catch (const std::exception&)
    {
        showError (kNotDefault);
        return;
    }
    closeModals.emit (1);
}

// ---------------------------------------------------------------------------

KVLPresetDeleteModal::KVLPresetDeleteModal (std::shared_ptr<KVLPresetController> c, const String& url,
                                            const ModalSettings& s, const Values& v)
    : KVLPresetModal (std::move (c), url, s, v)
{
    setTitle ("Delete " + inCurlyQuotes (presetNameFromSettings()) + "?");
    addErrorText();
    addButtons ("Delete");
    finishRows();

    showError (refusalFor (*controller, settings, kDeleteRefusal));
}

void KVLPresetDeleteModal::submit()
{
    // Closing must mean the preset was deleted: a request that names no listed preset is
    // refused, and so is a uuid shared by several presets unless the request names the one by
    // its place (the controller deletes exactly the entry at that place).
    if (const std::string refusal = refusalFor (*controller, settings, kDeleteRefusal); ! refusal.empty())
    {
        showError (refusal);
        return;
    }
    try
    {
        controller->deleteUserPreset (*requestedPreset (*controller, settings));
    }
    catch (const std::exception& failure)
    {
        showError (describeFailure (failure));
        return;
    }
    closeModals.emit (1);
}

// ---------------------------------------------------------------------------

KVLPresetReplaceModal::KVLPresetReplaceModal (std::shared_ptr<KVLPresetController> c, const String& url,
                                              const ModalSettings& s, const Values& v)
    : KVLPresetModal (std::move (c), url, s, v)
{
    setTitle ("Replace " + inCurlyQuotes (presetNameFromSettings()) + "?");
    addErrorText();
    addButtons ("Replace");
    finishRows();

    if (getModalSettingString (settings, KVLPresetModalKey::Uuid).isValid())
        showError (refusalFor (*controller, settings, kReplaceRefusal));
}

void KVLPresetReplaceModal::submit()
{
    // Every entry is read before anything is written.
    const auto uuid = getModalSettingString (settings, KVLPresetModalKey::Uuid);
    const auto name = getModalSettingString (settings, KVLPresetModalKey::Name);
    const auto note = getModalSettingString (settings, KVLPresetModalKey::Note);
    const auto makeDefault = getModalSettingBool (settings, KVLPresetModalKey::MakeDefault);
    if (! (uuid.isValid() && name.isValid() && note.isValid() && makeDefault.isValid()) || (*name).empty())
    {
        showError (kIncompleteRequest);
        return;
    }
    const String uuidText = textOf (uuid);
    // A uuid no listed preset has would be written as a new preset's: not what was confirmed.
    if (const std::string refusal = refusalFor (*controller, settings, kReplaceRefusal); ! refusal.empty())
    {
        showError (refusal);
        return;
    }
    try
    {
        controller->replaceUserPreset (uuidText, textOf (name), textOf (note), presetURL, values);
    }
    catch (const std::exception& failure)
    {
        showError (describeFailure (failure));
        return;
    }
    try
    {
        applyDefaultPresetRule (*controller, uuidText, *makeDefault);
    }
    catch (const std::exception&)
    {
        showError (kNotDefault);
        return;
    }
    closeModals.emit (2);
}
} // namespace juce
