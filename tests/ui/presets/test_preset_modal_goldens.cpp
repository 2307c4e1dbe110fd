// Goldens of the five preset forms in the modal viewer, and of the Save form showing an error.
// The forms use only colours that both themes share (the modal background, white, the
// placeholder's translucent white), so each form is drawn in both themes against one golden.
// TOOLKIT_UPDATE_GOLDENS=1 rewrites them (look at each before committing).

#include "GoldenCompare.h"
#include "PresetModalTestSupport.h"

using namespace juce;
using namespace presetmodaltest;

namespace
{
constexpr int kWidth = 520, kHeight = 360;
const String kURL = "https://plugins.example.com/lumeris/preset?v=1&d=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

struct FormGoldens : ::testing::Test, PresetHome
{
    FormGoldens()
    {
        tape = addUser ("Tape Dream", "Slow and warm, for pads");
    }

    // Makes the form in the theme (its colours are read when it is made), shows it, lets
    // prepare fill it, and compares the viewer with the form against the golden.
    void check (int theme, const Settings& s, const std::string& name, const std::function<void (KVLPresetModal&)>& prepare = {})
    {
        widgettest::ThemeScope scope (theme);
        Component root;
        root.setSize (kWidth, kHeight);
        KVLModalViewer viewer;
        viewer.setBounds (root.getLocalBounds());
        root.addAndMakeVisible (viewer);
        auto form = KVLPresetModal::create (shared(), kURL, s, valuesWith (1.0f));
        ASSERT_NE (form, nullptr);
        viewer.showModal (form, s);
        if (prepare)
            prepare (*form);
        auto surface = widgettest::renderRaster (root, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, name, 3, 8);
        viewer.close();
        viewer.clearModals();
        root.removeAllChildren();
    }

    String tape;
};
} // namespace

TEST_F (FormGoldens, SaveForm)
{
    for (int theme : { 2, 1 })
        check (theme, request (Type::Save), "preset_form_save", [] (KVLPresetModal& form) {
            auto& save = dynamic_cast<KVLPresetSaveModal&> (form);
            save.notesField->editor->setText ("Warm, a little seasick");
            save.makeDefaultField->getControl()->setState (1, false);
        });
}

TEST_F (FormGoldens, SaveFormWithAnError)
{
    check (2, request (Type::Save), "preset_form_save_error", [] (KVLPresetModal& form) {
        auto& save = dynamic_cast<KVLPresetSaveModal&> (form);
        save.nameField->editor->setText ("Slow Wow");
        form.submit(); // a factory preset's name
        EXPECT_FALSE (form.getErrorMessage().isEmpty());
    });
}

// A refusal longer than two lines: the buttons come below its last line.
TEST_F (FormGoldens, SaveFormWithALongError)
{
    home.writeUser (R"({ "LM3X": { "sections": [ { "section": "User", "presets": [
        { "name": "Late Night Tape Wobble For The Very Last Song", "values": {} } ] } ] } })");
    controller().loadPresets();
    check (2, request (Type::Save), "preset_form_save_long_error", [] (KVLPresetModal& form) {
        auto& save = dynamic_cast<KVLPresetSaveModal&> (form);
        save.nameField->editor->setText ("Late Night Tape Wobble For The Very Last Song");
        form.submit(); // a user preset without a uuid has the name
        EXPECT_TRUE (form.getErrorMessage().contains ("no identifier of its own")) << form.getErrorMessage();
    });
}

TEST_F (FormGoldens, UpdateForm)
{
    for (int theme : { 2, 1 })
        check (theme, request (Type::Update, tape), "preset_form_update");
}

TEST_F (FormGoldens, EditForm)
{
    for (int theme : { 2, 1 })
        check (theme, request (Type::Edit, tape), "preset_form_edit");
}

TEST_F (FormGoldens, DeleteForm)
{
    for (int theme : { 2, 1 })
        check (theme, request (Type::Delete, tape), "preset_form_delete");
}

TEST_F (FormGoldens, ReplaceForm)
{
    Settings s { true, { { Key::Type, Type::Replace }, { Key::Uuid, tape }, { Key::Name, "Tape Dream" }, { Key::Note, "" },
                         { Key::MakeDefault, false } } };
    for (int theme : { 2, 1 })
        check (theme, s, "preset_form_replace");
}
