#pragma once
// The five preset forms, made by KVLPresetModal::create from a request:
//
//   Save    "Create New Preset": name, notes, "Make Default", the preset URL. A name a user preset
//           already has hands over to the Replace form (refused when that preset has no uuid
//           of its own); a factory preset's name is refused.
//   Update  "Update “name”": stores the captured values into a user preset; shows the URL.
//   Edit    "Edit “name”": renames a user preset, changes its notes and whether it is the default.
//   Delete  "Delete “name”?".
//   Replace "Replace “name”?": overwrites the user preset whose name the Save form found taken
//           with the name, notes and default flag typed there, then goes back past the Save form.
//
// Every form stores the values and URL it captured when it was made. A form acts only on user
// presets that have a uuid of their own (KVLPresetController::hasUuidOfItsOwn), except that
// Delete takes one without by its place when the request names it so (KVLPresetModalKey::Index);
// a factory preset, a uuid that no preset has, one that is empty or shared, and every controller failure
// end as a message in the form's error line, with nothing written and the form left open (a
// form that cannot act on its preset says so as soon as it is made). A form closes only when
// its action was done.

#include "ui/presets/KVLPresetModal.h"

namespace juce
{
// The default-preset rule of the Save, Edit and Replace forms: with makeDefault the preset with
// the uuid becomes the default; without it, a preset that was the default hands that over to the
// first factory preset (the first preset when there is none). Nothing happens when no preset has
// the uuid. Throws what the controller throws.
void applyDefaultPresetRule (KVLPresetController& controller, const String& uuid, bool makeDefault);

class KVLPresetSaveModal : public KVLPresetModal
{
public:
    KVLPresetSaveModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                        const ModalSettings& settings, const Values& values);
    ~KVLPresetSaveModal() override;
    void submit() override;

    std::shared_ptr<KVLTextEditorWithLabel> nameField, notesField, urlField;
    std::shared_ptr<KVLComponentWithLabel<KVLTextButton>> makeDefaultField;
    std::shared_ptr<KVLClickableLink> helpLink;
};

class KVLPresetUpdateModal : public KVLPresetModal
{
public:
    KVLPresetUpdateModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                          const ModalSettings& settings, const Values& values);
    ~KVLPresetUpdateModal() override;
    void submit() override;

    std::shared_ptr<KVLTextEditorWithLabel> urlField;
    std::shared_ptr<KVLClickableLink> helpLink;
    std::shared_ptr<KVLTextBlock> explanation;
};

class KVLPresetEditModal : public KVLPresetModal
{
public:
    KVLPresetEditModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                        const ModalSettings& settings, const Values& values);
    ~KVLPresetEditModal() override;
    void submit() override;

    std::shared_ptr<KVLTextEditorWithLabel> nameField, notesField;
    std::shared_ptr<KVLComponentWithLabel<KVLTextButton>> makeDefaultField;

private:
    // A field's text editor keeps one line of at most its length: a stored note with line
    // breaks, tabs or more text is shown shortened. A field the user left as shown submits
    // its stored text, so renaming a preset never rewrites its note (and the other way round).
    struct FieldText
    {
        String stored, shown;
        String submitted (const String& current) const { return current == shown ? stored : current; }
    };
    FieldText nameText, noteText;
};

class KVLPresetDeleteModal : public KVLPresetModal
{
public:
    KVLPresetDeleteModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                          const ModalSettings& settings, const Values& values);
    void submit() override;
};

class KVLPresetReplaceModal : public KVLPresetModal
{
public:
    KVLPresetReplaceModal (std::shared_ptr<KVLPresetController> controller, const String& presetURL,
                           const ModalSettings& settings, const Values& values);
    void submit() override;
};
} // namespace juce
