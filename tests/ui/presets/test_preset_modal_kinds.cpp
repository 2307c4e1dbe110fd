// The five preset forms on a temporary preset file: the factory, each form's rows, fields,
// validation and results, confirming and cancelling by mouse and keys through a window's peer,
// the Save -> Replace chain through a stand-in of the editor's modal history, and the failures
// that must reach the user as a message with nothing lost.

#include "PresetModalTestSupport.h"

#include "framework/KVLPresetFile.h"
#include "product/ProductIdentity.h"

#include <thread>

using namespace juce;
using namespace presetmodaltest;
using json = nlohmann::json;

namespace
{
// Stands in for the clipboard of one text field: what the field copies is kept in content, so a
// test can compare it without touching the system clipboard.
struct FakeClipboard : KVLClipboard
{
    String content;
    void copyText (const String& t) override { content = t; }
    String getText() override { return content; }
};

// Takes the place of a link's opener, so that a click on the link records the address instead of
// starting a browser. It reports success to the caller.
struct OpenRecorder : KVLLinkOpener
{
    std::vector<std::string> opened;
    bool open (const URL& url) override
    {
        // Passing true asks JUCE for the URL with its GET parameters, so a recorded address would
        // show a query string too.
        opened.push_back (url.toString (true).toStdString());
        return true;
    }
};

// A form shown by the stand-in editor in a window that holds the focus.
struct Forms : ::testing::Test, PresetHome
{
    // The preset home is a base class, so it is ready before the members; shared() can therefore
    // be handed to the host here.
    Forms() : window (560, 380), host (shared(), window, window.getLocalBounds()) {}

    // Opens the request through the host and waits until the form has the focus. The wait matters
    // because the tests send keys to the window, and these act on whatever component holds the
    // focus. The reference is to the form the host shows now, so use it only while that form stays
    // open.
    KVLPresetModal& show (const Settings& s)
    {
        host.open (s);
        EXPECT_NE (host.form(), nullptr);
        EXPECT_TRUE (waitForFocus (*host.form()));
        return *host.form();
    }
    // As show(), but also checks that the factory made the class the test expects. The cast gives
    // access to the fields of that kind of form, such as nameField or urlField.
    template <typename Form>
    Form& showAs (const Settings& s)
    {
        auto* form = dynamic_cast<Form*> (&show (s));
        EXPECT_NE (form, nullptr);
        return *form;
    }
    // A form that was confirmed or cancelled down to the last level leaves the host without one,
    // so a null form means closed.
    bool shown() const { return host.form() != nullptr; }
    std::string userFileText() const { return home.userText(); }

    // Must stay declared before host: members are built in this order and destroyed in reverse,
    // and the host is constructed from the window and its bounds.
    widgettest::FocusWindow window;
    ModalHost host;
};
} // namespace

// Makes the forms directly through the factory, without the host, so type, title and first error
// message are checked before anything is shown or submitted. An error left out of a case is an
// empty string, meaning the form must start without a message.
TEST_F (Forms, TheFactoryMakesTheFormOfTheRequestedTypeAndNothingElse)
{
    const String user = addUser ("Mine");
    struct Case { Settings request; const char* kind; String title; String error = {}; };
    const std::vector<Case> cases {
        { request (Type::Save), "KVLPresetSaveModal", "Create New Preset" },
        { request (Type::Update, user), "KVLPresetUpdateModal", String::fromUTF8 ("Update \xe2\x80\x9cMine\xe2\x80\x9d") },
        { request (Type::Edit, user), "KVLPresetEditModal", String::fromUTF8 ("Edit \xe2\x80\x9cMine\xe2\x80\x9d") },
        { request (Type::Delete, user), "KVLPresetDeleteModal", String::fromUTF8 ("Delete \xe2\x80\x9cMine\xe2\x80\x9d?") },
        { request (Type::Replace, user), "KVLPresetReplaceModal", String::fromUTF8 ("Replace \xe2\x80\x9cMine\xe2\x80\x9d?") },
        // A form that cannot act on its preset says so from the start.
        { request (Type::Delete, "gone"), "KVLPresetDeleteModal", String::fromUTF8 ("Delete \xe2\x80\x9cNone\xe2\x80\x9d?"),
          "This preset no longer exists." },
    };
    for (const auto& c : cases)
    {
        auto form = KVLPresetModal::create (shared(), "u", c.request, valuesWith (1.0f));
        ASSERT_NE (form, nullptr) << c.kind;
        const auto& f = *form;
        // typeid on a reference to a polymorphic object gives its real class. The text of name()
        // depends on the compiler and may carry extra characters, so the class name is searched
        // for inside it; indexOf gives -1 when it is absent.
        EXPECT_NE (String (typeid (f).name()).indexOf (c.kind), -1) << c.kind;
        EXPECT_EQ (form->getTitleText(), c.title) << c.kind;
        EXPECT_EQ (form->getErrorMessage(), c.error) << c.kind;
    }
    // Requests the factory cannot serve give null and not a default form: two type values that
    // belong to no form, a request with no Type key, and a null pointer where shared() normally
    // goes.
    EXPECT_EQ (KVLPresetModal::create (shared(), "u", request (5), valuesWith (1.0f)), nullptr);
    EXPECT_EQ (KVLPresetModal::create (shared(), "u", request (-1), valuesWith (1.0f)), nullptr);
    EXPECT_EQ (KVLPresetModal::create (shared(), "u", Settings { true, {} }, valuesWith (1.0f)), nullptr);
    EXPECT_EQ (KVLPresetModal::create (nullptr, "u", request (Type::Save), valuesWith (1.0f)), nullptr);
}

TEST_F (Forms, SaveFormRowsFocusAndTheURLField)
{
    auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
    EXPECT_EQ (focused(), form.nameField->editor.get());
    EXPECT_EQ (form.nameField->editor->getText(), "");
    EXPECT_EQ (form.notesField->editor->getText(), "");
    EXPECT_EQ (form.makeDefaultField->getControl()->getState(), 0u);
    EXPECT_EQ (form.urlField->editor->getText(), host.url);
    EXPECT_TRUE (form.urlField->editor->isReadOnly());
    EXPECT_EQ (form.urlField->editor->getStyle().kind, 1);
    EXPECT_FLOAT_EQ (form.urlField->editor->getStyle().size, 16.0f);
    // The order in which Tab must visit the controls. The help link is not in it, so Tab goes from
    // the URL field straight to the submit button.
    const std::vector<Component*> order { form.nameField->editor.get(), form.notesField->editor.get(),
                                          form.makeDefaultField->getControl().get(), form.urlField->editor.get(),
                                          form.getSubmitButton(), form.getCancelButton() };
    std::vector<Component*> actual;
    for (auto& c : form.getFocusOrder())
        actual.push_back (c.get());
    EXPECT_EQ (actual, order);
    ASSERT_EQ (form.getItems().size(), 8u);

    // The "?" floats right of the URL field, level with it, and opens the help page.
    auto& link = *form.helpLink;
    EXPECT_TRUE (KVLGenericForm::isFloating (link));
    // Both areas are converted to window coordinates first, since positions relative to different
    // parents could not be compared.
    const auto linkArea = window.getLocalArea (&link, link.getLocalBounds());
    const auto urlArea = window.getLocalArea (form.urlField->editor.get(), form.urlField->editor->getLocalBounds());
    // The link must start at the field's right edge or up to 7 pixels beyond it. With the field
    // ending at x = 400, for example, 400 to 407 pass and 408 fails.
    EXPECT_GE (linkArea.getX(), urlArea.getRight());
    EXPECT_LT (linkArea.getX(), urlArea.getRight() + 8);
    EXPECT_EQ (linkArea.getY(), urlArea.getY() + 2);
    auto opener = std::make_shared<OpenRecorder>();
    // Must come before the click, which would otherwise go to the link's own opener.
    link.setOpener (opener);
    click (window, link);
    EXPECT_EQ (opener->opened, std::vector<std::string> { "https://plugins.example.com/faq#copypaste" });

    // Tab reaches the URL field, which then holds its whole text selected.
    for (int i = 0; i < 3; ++i)
        press (window, KeyPress (KeyPress::tabKey));
    // The focus starts in the name field, so three Tabs pass through the notes and the toggle and
    // arrive at the URL.
    ASSERT_EQ (focused(), form.urlField->editor.get());
    EXPECT_EQ (form.urlField->editor->getSelection(), Range<int> (0, host.url.length()));
    EXPECT_EQ (form.nameField->editor->getShownText(), "New Preset"); // the placeholder, once the focus left
    // Typing does nothing there.
    typeText (window, "x");
    EXPECT_EQ (form.urlField->editor->getText(), host.url);
}

// Saves by keyboard alone: the name field has the focus from the start, Tab leads to the notes,
// and Return in that text field submits the form.
TEST_F (Forms, SaveByTypingAndReturnStoresTheCapturedValuesAndCloses)
{
    auto& form = show (request (Type::Save));
    // A copy of the values the form was given when it was made. The host's values change on the
    // next line, so the stored number can match this copy only if the form kept its own values and
    // did not ask for them again on submit.
    const auto captured = host.values;
    host.values = valuesWith (4.0f); // moved after the form was made: not what is stored
    typeText (window, "Tape Dream");
    press (window, KeyPress (KeyPress::tabKey));
    typeText (window, "warm");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    // One submit must lead to exactly one step back in the host; a second one would leave more
    // than this form.
    EXPECT_EQ (host.backs, 1);

    // The saved preset is looked up by position because its uuid is made during the save. It is
    // the sole user preset here, and the list is expected to start with it.
    const auto uuid = controller().getPresets()[0].uuid;
    const auto* saved = find (uuid);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->name, "Tape Dream");
    EXPECT_EQ (saved->note, "warm");
    const json doc = home.userDocument();
    const json& entry = doc["LM3X"]["sections"][0]["presets"][0];
    EXPECT_EQ (entry["url"], host.url.toStdString());
    // In the file the values are keyed by index written as text, so the entry "2" corresponds to
    // captured[2].
    EXPECT_FLOAT_EQ (entry["values"]["2"].get<float>(), captured[2]);
    // Not made the default.
    EXPECT_NE (controller().getPresets()[controller().getDefaultPresetIndex()].uuid, uuid);
    (void) form;
}

// The toggle works by mouse and its state is used on submit. The result is checked twice: in the
// controller's default index, and in the file, where the "favorite" entry holds the uuid of the
// default preset.
TEST_F (Forms, SaveWithMakeDefaultByMouseMakesTheNewPresetTheDefault)
{
    auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Favourite");
    auto& toggle = *form.makeDefaultField->getControl();
    click (window, toggle);
    EXPECT_EQ (toggle.getState(), 1u);
    EXPECT_EQ (focused(), &toggle); // a click gives it the focus
    click (window, *form.getSubmitButton());
    EXPECT_FALSE (shown());
    const auto& presets = controller().getPresets();
    EXPECT_EQ (presets[controller().getDefaultPresetIndex()].name, "Favourite");
    EXPECT_EQ (home.userDocument()["LM3X"]["favorite"], presets[controller().getDefaultPresetIndex()].uuid.toStdString());
}

// The name is left empty on purpose while the notes are filled, so the refusal has something to
// lose. The same form must stay open with its note intact.
TEST_F (Forms, SaveValidatesTheNameAndKeepsWhatWasTyped)
{
    auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
    press (window, KeyPress (KeyPress::tabKey));
    typeText (window, "a note");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_TRUE (shown());
    EXPECT_EQ (form.getErrorMessage(), "Preset name is required");
    // No user preset was added before this point, so a file that exists now could only come from
    // the refused submit.
    EXPECT_FALSE (home.userFile().exists());
    EXPECT_EQ (form.notesField->editor->getText(), "a note");

    // One space is a name; names differing in case are different names.
    addUser ("Tape");
    for (const char* name : { " ", "tape", "TAPE" })
    {
        // A new form for each name. The single space must pass, so the name check may test for an
        // empty string but may not trim first; "tape" and "TAPE" must pass without leading to a
        // Replace form, although "Tape" is taken.
        showAs<KVLPresetSaveModal> (request (Type::Save));
        typeText (window, name);
        press (window, KeyPress (KeyPress::returnKey));
        EXPECT_FALSE (shown()) << name;
    }
    auto names = userNames();
    // Sorting makes the check independent of the order in the file. The strings compare by
    // character code, so the space comes first and capitals come before small letters: "TAPE",
    // "Tape", "tape".
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { " ", "TAPE", "Tape", "tape" }));
}

// After "Preset name is required" the name field has the keyboard focus, however the form was
// submitted (Save clicked, Return in the notes field), so what is typed next is the name.
TEST_F (Forms, AfterANameIsRequiredTypingGoesIntoTheNameField)
{
    for (const bool byMouse : { true, false })
    {
        SCOPED_TRACE (byMouse ? "Save clicked" : "Return in the notes field");
        auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
        if (byMouse)
            click (window, *form.getSubmitButton());
        else
        {
            press (window, KeyPress (KeyPress::tabKey));
            press (window, KeyPress (KeyPress::returnKey));
        }
        ASSERT_EQ (form.getErrorMessage(), "Preset name is required");
        // Both ways of submitting start away from the name field, one on the button and one in the
        // notes, so the form itself has to move the focus back.
        EXPECT_EQ (focused(), form.nameField->editor.get());
        const String name = byMouse ? "Wow" : "Flutter"; // a taken name would ask to replace it
        typeText (window, name);
        EXPECT_EQ (form.nameField->editor->getText(), name);
        press (window, KeyPress (KeyPress::returnKey));
        EXPECT_FALSE (shown());
    }
    auto names = userNames();
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "Flutter", "Wow" }));
}

// Submitting under a taken name is only a question: the Save form opens a Replace request and
// leaves the file alone. The text before and after is compared whole, so even a rewrite with other
// formatting would be noticed.
TEST_F (Forms, SaveWithAUserPresetsNameAsksToReplaceItAndWritesNothing)
{
    const String mine = addUser ("Mine", "old note", 0.5f);
    const std::string before = userFileText();
    auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Mine");
    press (window, KeyPress (KeyPress::tabKey));
    typeText (window, "new note");
    click (window, *form.makeDefaultField->getControl());
    click (window, *form.getSubmitButton());

    EXPECT_EQ (userFileText(), before);
    ASSERT_EQ (host.history.size(), 1u); // the Save form's request is remembered
    // The new request carries everything Replace needs: the uuid of the preset found by name, plus
    // the name, note and toggle as typed. The note must be the new one, not the "old note" already
    // stored, and the toggle must arrive as true.
    const auto& r = host.currentRequest;
    EXPECT_TRUE (r.showDismissButton);
    EXPECT_EQ (static_cast<int> (r.values.at (Key::Type)), Type::Replace);
    EXPECT_EQ (r.values.at (Key::Uuid).toString(), mine);
    EXPECT_EQ (r.values.at (Key::Name).toString(), "Mine");
    EXPECT_EQ (r.values.at (Key::Note).toString(), "new note");
    EXPECT_TRUE (static_cast<bool> (r.values.at (Key::MakeDefault)));
    EXPECT_NE (dynamic_cast<KVLPresetReplaceModal*> (host.form()), nullptr);
}

// A factory preset's name is a dead end where a user preset's name leads to a question: no Replace
// request is opened, the history stays empty and the very same form object is still shown.
TEST_F (Forms, SaveWithAFactoryPresetsNameIsRefusedWithAMessage)
{
    addUser ("Mine");
    const std::string before = userFileText();
    auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Slow Wow");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (form.getErrorMessage(), "A factory preset has this name. Choose another name.");
    EXPECT_TRUE (host.history.empty());
    EXPECT_EQ (host.form(), &form);
    EXPECT_EQ (userFileText(), before);
    // No user preset ever carries a factory preset's uuid.
    for (const auto& p : controller().getPresets())
    {
        if (p.source == User)
        {
            EXPECT_FALSE (p.uuid.startsWith ("f0000000")) << p.name;
        }
    }

    // Another name then saves.
    form.nameField->editor->setText ("Slow Wow 2");
    // The text was set directly and not typed, so the focus has not moved since the refusal and
    // Return still reaches this form.
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
}

// Follows the whole chain: Save finds the name taken and opens Replace, and confirming there
// overwrites the existing entry. The preset is found again under its old uuid, and "Other" remains
// beside it, so nothing was added or dropped.
TEST_F (Forms, ReplaceConfirmedByReturnWritesTheTypedTextWithItsOwnValuesAndClosesBoth)
{
    const String mine = addUser ("Mine", "old", 0.5f);
    addUser ("Other");
    auto& save = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Mine");
    press (window, KeyPress (KeyPress::tabKey));
    typeText (window, "new");
    press (window, KeyPress (KeyPress::returnKey));
    (void) save;
    auto* replace = dynamic_cast<KVLPresetReplaceModal*> (host.form());
    ASSERT_NE (replace, nullptr);
    // The host opened this form by itself, not through show(), so the test has to wait for the
    // focus here before it sends Return.
    ASSERT_TRUE (waitForFocus (*replace));
    EXPECT_EQ (focused(), replace->getSubmitButton()); // so a second Return confirms

    host.values = valuesWith (2.0f); // the Replace form captured the values of its own moment
    // Taken before Return, since confirming closes the form. These are the values the file must
    // hold afterwards, not the ones just assigned to the host and not the 0.5 the preset was
    // created with.
    const auto captured = replace->getValues();
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown()); // back past the Save form
    // Confirming Replace must also drop the remembered Save request; if it went back only one
    // level, the Save form would appear again for a preset already written.
    EXPECT_TRUE (host.history.empty());

    const auto* p = find (mine);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->name, "Mine");
    EXPECT_EQ (p->note, "new");
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Mine", "Other" }));
    const json doc = home.userDocument();
    EXPECT_FLOAT_EQ (doc["LM3X"]["sections"][0]["presets"][0]["values"]["2"].get<float>(), captured[2]);
}

// Going back from Replace is one level, not two as after confirming. Both ways, the Cancel button
// and Escape, must end at a Save form, and a further Escape from there closes the viewer.
TEST_F (Forms, CancelOnReplaceShowsAFreshSaveFormAndEscapeGoesBackToo)
{
    addUser ("Mine");
    show (request (Type::Save));
    typeText (window, "Mine");
    press (window, KeyPress (KeyPress::returnKey));
    ASSERT_NE (dynamic_cast<KVLPresetReplaceModal*> (host.form()), nullptr);
    click (window, *host.form()->getCancelButton());
    auto* save = dynamic_cast<KVLPresetSaveModal*> (host.form());
    ASSERT_NE (save, nullptr);
    // The host keeps the request and not the form, so the Save form it shows again starts empty
    // and the name has to be typed a second time.
    EXPECT_EQ (save->nameField->editor->getText(), ""); // made anew
    ASSERT_TRUE (waitForFocus (*save));

    typeText (window, "Mine");
    press (window, KeyPress (KeyPress::returnKey));
    ASSERT_NE (dynamic_cast<KVLPresetReplaceModal*> (host.form()), nullptr);
    ASSERT_TRUE (waitForFocus (*host.form()));
    press (window, KeyPress (KeyPress::escapeKey)); // the viewer goes back one level
    EXPECT_NE (dynamic_cast<KVLPresetSaveModal*> (host.form()), nullptr);
    ASSERT_TRUE (waitForFocus (*host.form()));
    press (window, KeyPress (KeyPress::escapeKey));
    EXPECT_FALSE (shown());
    // Neither way back may have written anything: the single preset from the start is still the
    // whole user list.
    EXPECT_EQ (userNames(), std::vector<std::string> { "Mine" });
}

// Opens Replace requests directly, as the Save form would not make them: one aimed at a factory
// preset, one without MakeDefault and one without Name. A missing key must be refused and not
// filled in with a default, because the form would then store a choice nobody made.
TEST_F (Forms, ReplaceRefusesAFactoryPresetAndAnIncompleteRequestBeforeWriting)
{
    const String mine = addUser ("Mine");
    const std::string before = userFileText();
    struct Case { Settings request; const char* message; };
    Settings factory { true, { { Key::Type, Type::Replace }, { Key::Uuid, kSlowWow }, { Key::Name, "Slow Wow" },
                               { Key::Note, "" }, { Key::MakeDefault, true } } };
    Settings noDefault { true, { { Key::Type, Type::Replace }, { Key::Uuid, mine }, { Key::Name, "Mine" }, { Key::Note, "n" } } };
    Settings noName { true, { { Key::Type, Type::Replace }, { Key::Uuid, mine }, { Key::Note, "n" }, { Key::MakeDefault, false } } };
    for (const auto& c : { Case { factory, "Factory presets cannot be replaced." },
                           Case { noDefault, "The request is incomplete. Nothing was saved." },
                           Case { noName, "The request is incomplete. Nothing was saved." } })
    {
        auto& form = show (c.request);
        // The submit button has the focus in a Replace form, so Return confirms without any Tab.
        press (window, KeyPress (KeyPress::returnKey));
        EXPECT_EQ (form.getErrorMessage(), c.message);
        EXPECT_EQ (host.form(), &form);
        EXPECT_EQ (userFileText(), before);
    }
    // Looked up once more by uuid: it must still belong to a preset that is not the user's, which
    // would fail if a user copy had taken its place.
    const auto* slow = find (kSlowWow);
    ASSERT_NE (slow, nullptr);
    EXPECT_NE (slow->source, User);
}

// With MakeDefault false, replacing the present default must give that role away and not leave it
// where it was.
TEST_F (Forms, ReplaceWithoutMakeDefaultHandsTheDefaultBackToTheFirstFactoryPreset)
{
    const String mine = addUser ("Mine");
    // The controller takes an index, so the uuid is turned into one first. The result is
    // dereferenced without a check because the preset was added on the line before.
    controller().setFavoritePreset (*controller().findPresetIndex (mine));
    Settings s { true, { { Key::Type, Type::Replace }, { Key::Uuid, mine }, { Key::Name, "Mine" }, { Key::Note, "" },
                         { Key::MakeDefault, false } } };
    show (s);
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    // The first factory preset is marked; the factory file's own default then applies.
    const auto& presets = controller().getPresets();
    EXPECT_EQ (home.userDocument()["LM3X"]["favorite"], kSlowWow.toStdString());
    EXPECT_EQ (presets[controller().getDefaultPresetIndex()].source, Factory);
}

// Update offers two things: the URL, selected in advance so that a single copy command is enough,
// and a submit that stores new values in the preset.
TEST_F (Forms, UpdateSelectsTheURLForCopyingAndStoresTheCapturedValuesKeepingNameAndNotes)
{
    const String mine = addUser ("Mine", "keep me", 0.5f);
    auto& form = showAs<KVLPresetUpdateModal> (request (Type::Update, mine));
    EXPECT_EQ (focused(), form.urlField->editor.get());
    EXPECT_EQ (form.urlField->editor->getSelection(), Range<int> (0, host.url.length()));
    auto clipboard = std::make_shared<FakeClipboard>();
    // Set before the copy keys are pressed, so the text lands in the fake. In JUCE commandModifier
    // is the Command key on macOS and Ctrl elsewhere, so one key press serves on each platform.
    form.urlField->editor->setClipboard (clipboard);
    press (window, KeyPress ('c', ModifierKeys::commandModifier, 0));
    EXPECT_EQ (clipboard->content, host.url);

    // The explanation breaks after "any" and goes on with the product name.
    auto paragraph = form.explanation->getParagraph();
    ASSERT_NE (paragraph, nullptr);
    EXPECT_EQ (form.explanation->getBounds().getWidth(), 296);
    EXPECT_EQ (form.explanation->getY(), 12);
    std::vector<skia::textlayout::LineMetrics> lines;
    // Line metrics give positions in the paragraph's text. The first line has 32 characters, so it
    // must end at 32, and the second must start at 33, after the line break. Equality on both
    // shows that the break is the one in the text and not one made by wrapping.
    paragraph->getParagraph()->getLineMetrics (lines);
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[0].fEndExcludingWhitespaces, String ("Copy and paste this URL into any").length());
    EXPECT_EQ (lines[1].fStartIndex, String ("Copy and paste this URL into any\n").length());

    const auto captured = host.values;
    click (window, *form.getSubmitButton());
    EXPECT_FALSE (shown());
    const auto* p = find (mine);
    ASSERT_NE (p, nullptr);
    // Name and note must survive although the form has no fields for them; the submit replaces the
    // URL and the values and leaves the other texts as stored.
    EXPECT_EQ (p->name, "Mine");
    EXPECT_EQ (p->note, "keep me");
    const json entry = home.userDocument()["LM3X"]["sections"][0]["presets"][0];
    EXPECT_EQ (entry["url"], host.url.toStdString());
    EXPECT_FLOAT_EQ (entry["values"]["2"].get<float>(), captured[2]);
}

// Covers three requests that have no user preset to write to: a factory preset, an unknown uuid,
// and a request made without naming a preset. In each case the form stays open with its message
// and the file keeps its text.
TEST_F (Forms, UpdateOfAFactoryPresetIsRefusedAndOfAMissingPresetWritesNothing)
{
    addUser ("Mine");
    const std::string before = userFileText();
    auto& form = show (request (Type::Update, kSlowWow));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (form.getErrorMessage(), "Factory presets cannot be changed.");
    EXPECT_TRUE (shown());
    // Nothing to store the values in: refused, not closed as if they were stored.
    for (const auto& s : { request (Type::Update, "gone"), request (Type::Update) })
    {
        auto& missing = show (s);
        press (window, KeyPress (KeyPress::returnKey));
        EXPECT_EQ (missing.getErrorMessage(), "This preset no longer exists.");
        EXPECT_EQ (host.form(), &missing);
    }
    EXPECT_EQ (userFileText(), before);
}

TEST_F (Forms, EditShowsThePresetAndRenamesItChangesNotesAndTheDefault)
{
    const String mine = addUser ("Mine", "old note");
    // Makes this preset the default first, so the form opens with its toggle on and switching it
    // off has an effect to check.
    controller().setFavoritePreset (*controller().findPresetIndex (mine));
    auto& form = showAs<KVLPresetEditModal> (request (Type::Edit, mine));
    EXPECT_EQ (focused(), form.nameField->editor.get());
    EXPECT_EQ (form.nameField->editor->getText(), "Mine");
    EXPECT_EQ (form.notesField->editor->getText(), "old note");
    EXPECT_EQ (form.makeDefaultField->getControl()->getState(), 1u);
    EXPECT_TRUE (form.getErrorMessage().isEmpty());
    const std::vector<Component*> order { form.nameField->editor.get(), form.notesField->editor.get(),
                                          form.makeDefaultField->getControl().get(), form.getSubmitButton(),
                                          form.getCancelButton() };
    std::vector<Component*> actual;
    for (auto& c : form.getFocusOrder())
        actual.push_back (c.get());
    EXPECT_EQ (actual, order);

    // Select all and type a new name; new notes; switch "Make Default" off by keys.
    press (window, KeyPress ('a', ModifierKeys::commandModifier, 0));
    typeText (window, "Renamed");
    press (window, KeyPress (KeyPress::tabKey));
    press (window, KeyPress ('a', ModifierKeys::commandModifier, 0));
    typeText (window, "new note");
    press (window, KeyPress (KeyPress::tabKey));
    // Return on the toggle switches it and does not submit, unlike Return in a text field. That is
    // why one more Tab to the submit button is needed before the next Return closes the form.
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (form.makeDefaultField->getControl()->getState(), 0u);
    press (window, KeyPress (KeyPress::tabKey));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());

    const auto* p = find (mine);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->name, "Renamed");
    EXPECT_EQ (p->note, "new note");
    // It was the default: the first factory preset is marked instead (and the factory file's own
    // default applies).
    EXPECT_EQ (home.userDocument()["LM3X"]["favorite"], kSlowWow.toStdString());
    EXPECT_EQ (controller().getPresets()[controller().getDefaultPresetIndex()].source, Factory);
}

// The fallback for a default that is given up is normally a factory preset. Here there is none, so
// the first preset in the list has to take over.
TEST_F (Forms, EditWithOnlyUserPresetsHandsTheDefaultToTheFirstPreset)
{
    // The file is deleted and the presets are loaded again, because the controller would otherwise
    // still list the factory presets it read earlier.
    home.factoryFile().deleteFile();
    controller().loadPresets();
    const String a = addUser ("A"), b = addUser ("B");
    // The second preset is the default, so handing the role to index 0 is a real change; starting
    // from the first preset, the test would pass without one.
    controller().setFavoritePreset (*controller().findPresetIndex (b));
    auto& form = showAs<KVLPresetEditModal> (request (Type::Edit, b));
    EXPECT_EQ (form.makeDefaultField->getControl()->getState(), 1u);
    click (window, *form.makeDefaultField->getControl());
    click (window, *form.getSubmitButton());
    EXPECT_FALSE (shown());
    EXPECT_EQ (controller().getDefaultPresetIndex(), 0u);
    EXPECT_EQ (home.userDocument()["LM3X"]["favorite"], controller().getPresets()[0].uuid.toStdString());
}

TEST_F (Forms, EditOfAMissingUnknownOrFactoryPresetFailsSoftlyWithAMessage)
{
    addUser ("Mine");
    const std::string before = userFileText();
    struct Case { Settings request; const char* message; };
    for (const auto& c : { Case { request (Type::Edit, "not-a-preset"), "This preset no longer exists." },
                           Case { request (Type::Edit), "This preset no longer exists." },
                           Case { request (Type::Edit, kSlowWow), "Factory presets cannot be edited." } })
    {
        // Declared outside because the assertion below runs its statement in a block of its own,
        // and the pointer is needed after it.
        KVLPresetModal* form = nullptr;
        ASSERT_NO_THROW (form = &show (c.request));
        EXPECT_EQ (form->getErrorMessage(), c.message);
        // An empty name would be refused for that reason alone. Typing one makes sure the submit
        // gets past the name check and is stopped by the state of the preset, so the message stays
        // the same.
        if (auto* edit = dynamic_cast<KVLPresetEditModal*> (form); edit != nullptr && edit->nameField->editor->getText().isEmpty())
            typeText (window, "Something");
        ASSERT_NO_THROW (press (window, KeyPress (KeyPress::returnKey)));
        EXPECT_EQ (form->getErrorMessage(), c.message);
        EXPECT_EQ (host.form(), form);
    }
    EXPECT_EQ (userFileText(), before);
}

TEST_F (Forms, AnEditTheControllerCouldNotMakeIsReportedNotClosedAsDone)
{
    // A user file with a second section: its presets are listed, but renaming reaches only the
    // first section's.
    home.writeUser (R"({ "LM3X": { "sections": [
        { "section": "User", "presets": [ { "name": "A", "note": "", "uuid": "u-a", "values": {} } ] },
        { "section": "More", "presets": [ { "name": "B", "note": "", "uuid": "u-b", "values": {} } ] } ] } })");
    controller().loadPresets();
    ASSERT_NE (find ("u-b"), nullptr);
    auto& form = showAs<KVLPresetEditModal> (request (Type::Edit, "u-b"));
    // The caret stands before the stored name when the form opens, so typing "Renamed " in front
    // of "B" gives "Renamed B".
    typeText (window, "Renamed ");
    press (window, KeyPress (KeyPress::returnKey));
    // Either the preset was renamed and the form closed, or the form says it was not.
    if (find ("u-b")->name == "Renamed B")
    {
        EXPECT_FALSE (shown());
    }
    else
    {
        EXPECT_EQ (form.getErrorMessage(), "The preset could not be changed.");
        EXPECT_EQ (host.form(), &form);
        // When the change is refused, the typed name must still be in the field, so the user can
        // try again or copy it.
        EXPECT_EQ (form.nameField->editor->getText(), "Renamed B");
    }
}

// Select all and Backspace empty the name, and the refusal returns the focus to that field. "Back"
// is therefore typed straight into it, and the next Return renames the preset.
TEST_F (Forms, EditRequiresAName)
{
    const String mine = addUser ("Mine");
    const std::string before = userFileText();
    auto& form = showAs<KVLPresetEditModal> (request (Type::Edit, mine));
    press (window, KeyPress ('a', ModifierKeys::commandModifier, 0));
    press (window, KeyPress (KeyPress::backspaceKey));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (form.getErrorMessage(), "Preset name is required");
    EXPECT_EQ (userFileText(), before);
    typeText (window, "Back");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    EXPECT_EQ (find (mine)->name, "Back");
}

// The text fields hold one line of at most 1,024 code points. A stored text the fields cannot
// hold (line breaks, tabs, more text) is shown shortened, and must be written back as stored
// unless the user edited that field: renaming a preset keeps its note, and the other way round.
TEST_F (Forms, EditKeepsTheStoredTextOfEveryFieldTheUserLeftAlone)
{
    // Each of the 700 rounds adds two code points, 1,400 in total and so above the field's limit.
    // The accented letter takes two bytes in UTF-8, which keeps a count of bytes apart from a
    // count of code points.
    String longNote;
    for (int i = 0; i < 700; ++i)
        longNote << String::fromUTF8 ("\xc3\xa9") << "x"; // 1,400 code points
    struct Case
    {
        const char* what;
        String name, note;
        bool editName; // else the note is edited
    };
    const Case cases[] = {
        { "note with line breaks and tabs, name edited", "Lines", "first line\nsecond\tcolumn\r\nthird", true },
        { "note longer than a field holds, name edited", "Long", longNote, true },
        { "name with a tab, note edited", "Tab\tName", "short", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const String uuid = addUser (c.name, c.note);
        // Confirms that the controller stored the note in full, so a shorter text seen below comes
        // from the field and not from the way the preset was added.
        ASSERT_EQ (find (uuid)->note, c.note);
        auto& form = showAs<KVLPresetEditModal> (request (Type::Edit, uuid));
        // The fields show what they can hold.
        EXPECT_NE (form.nameField->editor->getText() + "|" + form.notesField->editor->getText(), c.name + "|" + c.note);
        if (! c.editName)
            press (window, KeyPress (KeyPress::tabKey));
        // Select all and typing replace the text of the field under test: the name, which has the
        // focus at first, or the notes after the Tab above. The other field is not touched and
        // must come back as stored, not as shown.
        press (window, KeyPress ('a', ModifierKeys::commandModifier, 0));
        typeText (window, "Typed");
        click (window, *form.getSubmitButton());
        ASSERT_FALSE (shown()) << form.getErrorMessage();

        const auto* p = find (uuid);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->name, c.editName ? String ("Typed") : c.name);
        EXPECT_EQ (p->note, c.editName ? c.note : String ("Typed"));
        const auto document = home.userDocument(); // the loop below walks into it
        // The controller was checked above; this checks the file as well, where the entry is found
        // by its uuid and not by its position.
        for (const auto& entry : document["LM3X"]["sections"][0]["presets"])
            if (entry["uuid"] == uuid.toStdString())
            {
                EXPECT_EQ (entry["name"], (c.editName ? String ("Typed") : c.name).toStdString());
                EXPECT_EQ (entry["note"], (c.editName ? c.note : String ("Typed")).toStdString());
            }
        // Removes the preset, so the next case starts with an empty user list. The index is looked
        // up anew because the edit went through the controller in between.
        controller().deleteUserPreset (*controller().findPresetIndex (uuid));
    }
}

TEST_F (Forms, DeleteByReturnOnItsFirstButtonAndWhatItRefuses)
{
    const String mine = addUser ("Mine"), other = addUser ("Other");
    auto& form = show (request (Type::Delete, mine));
    // The submit button comes first in this form and holds the focus, so a single Return deletes.
    EXPECT_EQ (focused(), form.getSubmitButton());
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    EXPECT_EQ (userNames(), std::vector<std::string> { "Other" });

    // Gone already: refused without writing (closing would tell of a deletion). A factory
    // preset: refused.
    const std::string before = userFileText();
    // Uses the uuid of the preset just deleted, as a form would if its preset had gone in the
    // meantime.
    auto& gone = show (request (Type::Delete, mine));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (gone.getErrorMessage(), "This preset no longer exists.");
    EXPECT_EQ (host.form(), &gone);
    auto& factory = show (request (Type::Delete, kSlowWow));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (factory.getErrorMessage(), "Factory presets cannot be deleted.");
    EXPECT_EQ (userFileText(), before);

    // Cancel by mouse.
    show (request (Type::Delete, other));
    click (window, *host.form()->getCancelButton());
    EXPECT_FALSE (shown());
    EXPECT_EQ (userNames(), std::vector<std::string> { "Other" });
}

// A user file edited by hand: a preset without a uuid, two sharing one. The forms find their
// preset by uuid, so none may act on these, and none may close as if it had: each says why
// from the start, refuses on submit and stays open, and the file is left as it was.
TEST_F (Forms, PresetsWithoutAUuidOfTheirOwnAreRefusedVisiblyByEveryForm)
{
    home.copyFixtureToUser ("user_without_uuids.json");
    controller().loadPresets();
    controller().selectPreset (0, false, true); // "Hand Made": the editor then asks with the product's uuid
    const std::string before = userFileText();
    const unsigned defaultBefore = controller().getDefaultPresetIndex();
    // Sets the uuid explicitly, even when it is empty. A Replace request also gets its name, note
    // and toggle, because without them the form would refuse it as incomplete and the uuid would
    // not be what is tested.
    const auto withUuid = [] (int type, const String& uuid) {
        Settings s = request (type);
        s.values[Key::Uuid] = uuid;
        if (type == Type::Replace)
        {
            s.values[Key::Name] = "Twin A";
            s.values[Key::Note] = "";
            s.values[Key::MakeDefault] = true;
        }
        return s;
    };
    // Builds the expected message from the preset's name, the verb of the form and a closing hint.
    // The quotation marks are UTF-8 bytes, so they go through fromUTF8.
    const auto noIdentity = [] (const char* name, const char* verb, const char* advice) {
        return String::fromUTF8 ("\xe2\x80\x9c") + name + String::fromUTF8 ("\xe2\x80\x9d")
               + " has no identifier of its own in the preset file, so it cannot be " + verb + " here." + advice;
    };
    // Begins with a space because it is added directly after the first sentence. Delete gets no
    // hint, and Replace gets one of its own.
    const char* const saveAdvice = " Save it as a new preset instead.";
    struct Case { Settings request; String message; };
    // An empty uuid matches the preset that has none, so the message names "Hand Made". "u-twin"
    // belongs to two presets, and the message names the first, "Twin A". A uuid that is nowhere in
    // the file gives the plain message that the preset no longer exists.
    const Case cases[] = {
        { withUuid (Type::Update, kProductUUID), noIdentity ("Hand Made", "updated", saveAdvice) },
        { withUuid (Type::Update, ""), noIdentity ("Hand Made", "updated", saveAdvice) },
        { withUuid (Type::Update, "u-twin"), noIdentity ("Twin A", "updated", saveAdvice) },
        { withUuid (Type::Update, "gone"), "This preset no longer exists." },
        { withUuid (Type::Edit, ""), noIdentity ("Hand Made", "edited", saveAdvice) },
        { withUuid (Type::Edit, "u-twin"), noIdentity ("Twin A", "edited", saveAdvice) },
        { withUuid (Type::Delete, ""), noIdentity ("Hand Made", "deleted", "") },
        { withUuid (Type::Delete, "u-twin"), noIdentity ("Twin A", "deleted", "") },
        { withUuid (Type::Delete, "gone"), "This preset no longer exists." },
        { withUuid (Type::Replace, ""), noIdentity ("Hand Made", "replaced", " Choose another name.") },
        { withUuid (Type::Replace, "u-twin"), noIdentity ("Twin A", "replaced", " Choose another name.") },
        { withUuid (Type::Replace, "gone"), "This preset no longer exists." },
    };
    // The form asked for with the product's uuid (nothing recorded) names the selected preset.
    EXPECT_EQ (show (cases[0].request).getTitleText(), String::fromUTF8 ("Update \xe2\x80\x9cHand Made\xe2\x80\x9d"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request.values.at (Key::Type).toString() + " " + c.request.values.at (Key::Uuid).toString());
        auto& form = show (c.request);
        EXPECT_EQ (form.getErrorMessage(), c.message);
        ASSERT_NO_THROW (press (window, KeyPress (KeyPress::returnKey)));
        // Submits a second time by mouse, since Return and the button must both be refused and
        // repeating the attempt must not change the message.
        click (window, *form.getSubmitButton());
        EXPECT_EQ (form.getErrorMessage(), c.message);
        EXPECT_EQ (host.form(), &form);
        // The count covers the whole loop, so a single form that closed itself in an earlier case
        // would still show here.
        EXPECT_EQ (host.backs, 0);
        EXPECT_EQ (userFileText(), before);
        EXPECT_EQ (controller().getDefaultPresetIndex(), defaultBefore);
    }
    // The one preset with a uuid of its own is updated as usual.
    show (withUuid (Type::Update, "u-mine"));
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    EXPECT_NE (userFileText(), before);
}

// Save under a taken name hands over to Replace, which finds the preset by uuid: a user preset
// of that name without a uuid of its own is refused in the Save form, with what was typed kept.
TEST_F (Forms, SaveUnderTheNameOfAPresetWithoutAUuidOfItsOwnIsRefused)
{
    home.copyFixtureToUser ("user_without_uuids.json");
    controller().loadPresets();
    const std::string before = userFileText();
    // One name belongs to the preset without a uuid, the other to the second of the two presets
    // that share one. Save looks for the name as typed, so the message must say "Twin B" and not
    // the first twin's name.
    for (const char* name : { "Hand Made", "Twin B" })
    {
        auto& form = showAs<KVLPresetSaveModal> (request (Type::Save));
        typeText (window, name);
        press (window, KeyPress (KeyPress::returnKey));
        EXPECT_EQ (form.getErrorMessage(), String::fromUTF8 ("\xe2\x80\x9c") + name + String::fromUTF8 ("\xe2\x80\x9d")
                                               + " has no identifier of its own in the preset file, so it cannot be "
                                                 "replaced here. Choose another name.");
        EXPECT_EQ (host.form(), &form);
        EXPECT_TRUE (host.history.empty());
        EXPECT_EQ (form.nameField->editor->getText(), name);
        EXPECT_EQ (userFileText(), before);
        // Leaves the refused form, so the next round opens its own with nothing behind it and can
        // again expect an empty history.
        host.goBack (1);
    }
    // A preset with a uuid of its own: the Replace form.
    show (request (Type::Save));
    typeText (window, "Mine");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_NE (dynamic_cast<KVLPresetReplaceModal*> (host.form()), nullptr);
}

// ---- Failures of the preset file reach the user; nothing is lost ----

TEST_F (Forms, AReadOnlyUserFileLeavesEveryWritingFormOpenWithAMessageAndItsText)
{
    const String mine = addUser ("Mine", "note");
    const String other = addUser ("Other");
    const std::string before = userFileText();
    // Keeps the file read-only until the end of the test, so the comparisons of its text below run
    // under the same condition. Reading still works; it is writing that must fail.
    ReadOnlyFile readOnly (home.userFile());
    const char* message = "The preset file is read-only. Nothing was saved.";

    auto& save = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Brand New");
    press (window, KeyPress (KeyPress::tabKey));
    typeText (window, "typed");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (save.getErrorMessage(), message);
    EXPECT_EQ (host.form(), &save);
    EXPECT_EQ (save.nameField->editor->getText(), "Brand New");
    EXPECT_EQ (save.notesField->editor->getText(), "typed");

    Settings replace { true, { { Key::Type, Type::Replace }, { Key::Uuid, mine }, { Key::Name, "Mine" }, { Key::Note, "x" },
                               { Key::MakeDefault, true } } };
    // Save was tried above; these are the other four forms. The Replace request is complete, so
    // the read-only file is the reason for its refusal and not a missing key.
    for (const auto& s : { request (Type::Update, mine), request (Type::Edit, other), request (Type::Delete, other), replace })
    {
        auto& form = show (s);
        // Gives the Edit form a change to lose. The text goes in front of the stored name, so
        // "Other" becomes "Changed Other", and that must still be in the field after the failure.
        if (dynamic_cast<KVLPresetEditModal*> (&form) != nullptr)
            typeText (window, "Changed ");
        press (window, KeyPress (KeyPress::tabKey, 0, 0));
        // Submit by the button, wherever the focus is.
        click (window, *form.getSubmitButton());
        EXPECT_EQ (form.getErrorMessage(), message) << static_cast<int> (s.values.at (Key::Type));
        EXPECT_EQ (host.form(), &form);
        if (auto* edit = dynamic_cast<KVLPresetEditModal*> (&form))
        {
            EXPECT_EQ (edit->nameField->editor->getText(), "Changed Other");
        }
    }
    EXPECT_EQ (userFileText(), before);
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Mine", "Other" }));
}

TEST_F (Forms, ALockedUserFileIsReportedAndTheSaveSucceedsOnceItIsFree)
{
    addUser ("Mine");
    const std::string before = userFileText();
    auto& save = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Later");
    {
        // Another holder of the lock (another instance, another program).
        KVLPresetFile::ScopedFileLock lock (home.userFile());
        press (window, KeyPress (KeyPress::returnKey));
    }
    EXPECT_EQ (save.getErrorMessage(), "The preset file is in use. Nothing was saved: try again.");
    EXPECT_EQ (host.form(), &save);
    EXPECT_EQ (userFileText(), before);
    // The same form is submitted again without retyping, which works only if the failure kept the
    // name and left the focus inside the form.
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_FALSE (shown());
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Mine", "Later" }));
}

TEST_F (Forms, AnUnreadableUserFileIsReportedAndLeftAsItWas)
{
    addUser ("Mine", "note");
    const std::string before = userFileText();
    auto& save = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "Lost");
    {
        // The file becomes unreadable after the form has opened, so the failure occurs during the
        // save. The block ends before the checks, because they have to read the file again.
        lumeris::test::UnreadableFile unreadable (home.userFile());
        // Some accounts can read a file whatever its permissions say. In that case the save would
        // succeed and the test would say nothing about the form, so it stops here with a reason.
        ASSERT_TRUE (unreadable.holds()) << "the test cannot make the file unreadable here";
        press (window, KeyPress (KeyPress::returnKey));
    }
    EXPECT_EQ (save.getErrorMessage(), "The preset file could not be read, so it was left as it is. Nothing was saved.");
    EXPECT_EQ (host.form(), &save);
    EXPECT_EQ (userFileText(), before);
    // Loads again from disk now that the file can be read, so the list shows what the file holds
    // and not what the controller remembered.
    controller().loadPresets();
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Mine" }));
}

TEST_F (Forms, ADamagedUserFileIsReportedAndLeftAsItWas)
{
    addUser ("Mine");
    // Cuts the JSON off in the middle. The presets are not loaded again afterwards, so the
    // controller still knows "Mine" and it is the save itself that comes upon the damage.
    home.writeUser ("{ \"LM3X\": { \"sections\": [ ");
    const std::string before = userFileText();
    auto& save = showAs<KVLPresetSaveModal> (request (Type::Save));
    typeText (window, "New");
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (save.getErrorMessage(), "The preset file could not be read. Nothing was saved.");
    // The broken text must remain exactly as written. Replacing it with a fresh document would
    // make the save succeed but would discard whatever could still be rescued by hand.
    EXPECT_EQ (userFileText(), before);
}
