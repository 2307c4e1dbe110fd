// The preset forms' base: the row builders (sizes, styles, colours, focus list), the Tab order
// of the focus traverser, Return as submit, the error line and the request helpers. Input goes
// through a window's peer on the virtual display.

#include "PresetModalTestSupport.h"

#include "product/DVNParamValues.h"
#include "ui/toolkit/KVLLookAndFeel.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace juce;
using namespace presetmodaltest;

namespace
{
// A form whose rows the test builds with the base's builders.
struct ProbeModal : KVLPresetModal
{
    // Passes on the URL and the values that the request test reads back from the form, so the two
    // have to be changed together.
    ProbeModal (std::shared_ptr<KVLPresetController> c, const Settings& s)
        : KVLPresetModal (std::move (c), "https://example.com/u", s, valuesWith (3.0f))
    {
    }
    // Counts the calls instead of saving anything, so the tests can tell which key or button led
    // to a submit without touching the preset file.
    void submit() override { ++submits; }

    using KVLPresetModal::addButtons;
    using KVLPresetModal::addErrorText;
    using KVLPresetModal::addNameField;
    using KVLPresetModal::addNotesField;
    using KVLPresetModal::addTextField;
    using KVLPresetModal::addToggleField;
    using KVLPresetModal::finishRows;
    using KVLPresetModal::formColour;
    using KVLPresetModal::items;
    using KVLPresetModal::setTitle;

    int submits = 0;
};

// The members point to the rows of the form made last. Calling makeProbe again replaces them, so a
// test that builds two forms has to fetch the first one's rows before that.
struct PresetModalBase : ::testing::Test, PresetHome
{
    // Title, name, notes, toggle, error line, buttons: the rows of an Edit-like form.
    std::shared_ptr<ProbeModal> makeProbe (const Settings& s = request (Type::Edit))
    {
        auto probe = std::make_shared<ProbeModal> (shared(), s);
        probe->setTitle ("Edit " + inCurlyQuotes ("Slow Wow"));
        name = probe->addNameField ("Slow Wow", "New Preset");
        // The field builders just return their row, and the caller appends it. The title, the
        // error line and the buttons are added to the list by their own calls. Three of each kind
        // give the six items the tests expect, in the order of the calls.
        probe->items.push_back (name);
        notes = probe->addNotesField ("a note");
        probe->items.push_back (notes);
        toggle = probe->addToggleField ("Make Default");
        probe->items.push_back (toggle);
        probe->addErrorText();
        probe->addButtons ("Save");
        // Comes last, once the list of rows is complete. The form's fields and its focus order are
        // checked against that list.
        probe->finishRows();
        return probe;
    }

    std::shared_ptr<KVLTextEditorWithLabel> name, notes;
    std::shared_ptr<KVLComponentWithLabel<KVLTextButton>> toggle;
};
} // namespace

TEST_F (PresetModalBase, RowBuildersGiveFixedSizesStylesColoursAndTheFocusList)
{
    auto form = makeProbe();
    const auto& items = form->getItems();
    ASSERT_EQ (items.size(), 6u);
    EXPECT_EQ (form->getFields(), items); // handed to the form base as they are

    // Title: bold, centred, 17; laid out at 280 with 12 below.
    auto* title = form->getTitle().get();
    ASSERT_EQ (items[0].get(), title);
    EXPECT_EQ (title->getStyle().kind, 2);
    EXPECT_EQ (title->getStyle().alignment, 1);
    EXPECT_FLOAT_EQ (title->getStyle().size, 17.0f);
    EXPECT_EQ (title->getX(), 0);
    EXPECT_EQ (title->getWidth(), 280);
    // The text height is rounded up before the 12 px are added: a paragraph of 20.4 px gives a
    // title row of 21 + 12 = 33.
    EXPECT_EQ (title->getHeight(), static_cast<int> (std::ceil (title->getParagraph()->getHeight())) + 12);
    EXPECT_GT (title->getHeight(), 12);

    // Text rows: 296 x 34, the editor at (104, 4) 192 x 26 on the modal background, regular 18.
    const uint32_t background = form->formColour (0x3000002);
    // Both rows have the same geometry: the editor starts at 104, right of the label, and ends at
    // 104 + 192 = 296, the row's width. With 4 px above and below, its 26 px make the 34 px
    // height.
    for (auto* row : { name.get(), notes.get() })
    {
        EXPECT_EQ (row->getBounds(), Rectangle<int> (0, 0, 296, 34));
        EXPECT_EQ (row->editor->getBounds(), Rectangle<int> (104, 4, 192, 26));
        EXPECT_EQ (row->editor->getStyle().kind, 0);
        EXPECT_FLOAT_EQ (row->editor->getStyle().size, 18.0f);
        EXPECT_EQ (row->editor->getScaffold()->findColour (TextEditor::backgroundColourId), background);
        // The caret stands at the start and nothing is selected, although the builder has already
        // filled in a text.
        EXPECT_EQ (row->editor->getCaretPosition(), 0);
        EXPECT_TRUE (row->editor->getSelection().isEmpty());
        // Return and Escape are left to the form and the viewer.
        EXPECT_FALSE (row->editor->keyPressed (KeyPress (KeyPress::returnKey)));
        EXPECT_FALSE (row->editor->keyPressed (KeyPress (KeyPress::escapeKey)));
    }
    EXPECT_EQ (name->getPainter()->label, "Preset Name");
    EXPECT_FALSE (name->getPainter()->optional);
    EXPECT_EQ (name->editor->getText(), "Slow Wow");
    EXPECT_EQ (notes->getPainter()->label, "Notes");
    EXPECT_TRUE (notes->getPainter()->optional);
    // An empty text brings up the placeholder, which getShownText returns. The field stays empty
    // from here on, and the checks that follow do not depend on its content.
    name->editor->setText ({});
    EXPECT_EQ (name->editor->getShownText(), "New Preset"); // the placeholder

    // Toggle: 300 x 34, a bordered check box at (108, 4) that cycles 0 -> 1 -> 0.
    auto& box = *toggle->getControl();
    EXPECT_EQ (toggle->getBounds(), Rectangle<int> (0, 0, 300, 34));
    EXPECT_EQ (box.getBounds(), Rectangle<int> (108, 4, 192, 26));
    EXPECT_EQ (box.getState(), 0u);
    EXPECT_EQ (box.getNumStates(), 2u);
    EXPECT_EQ (box.getPainter()->data.pending.shape, KVLTextButton::checkBox);
    EXPECT_TRUE (box.getPainter()->data.pending.border);
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    // The box handles Return itself and reports it as consumed, so the key does not go on to the
    // form. That is why the submit count is still 0 after two presses.
    EXPECT_TRUE (box.keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (box.getState(), 1u);
    EXPECT_TRUE (box.keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (box.getState(), 0u);
    EXPECT_EQ (form->submits, 0);

    // Error line: empty, 220 x 30 at y 10.
    ASSERT_EQ (items[4].get(), form->getErrorText().get());
    EXPECT_EQ (form->getErrorText()->getBounds(), Rectangle<int> (0, 10, 220, 30));
    EXPECT_TRUE (form->getErrorMessage().isEmpty());

    // Buttons: a 166 x 40 row, two 80 x 24 rounded buttons 6 apart, 8 below its top.
    auto* submit = form->getSubmitButton();
    auto* cancel = form->getCancelButton();
    ASSERT_TRUE (submit != nullptr && cancel != nullptr);
    // The width is two buttons of 80 and the gap of 6, which makes 166 and puts the second button
    // at x 86. The height is 8 + 24 + 8 = 40.
    EXPECT_EQ (items[5]->getBounds(), Rectangle<int> (0, 0, 166, 40));
    EXPECT_EQ (submit->getBounds(), Rectangle<int> (0, 8, 80, 24));
    EXPECT_EQ (cancel->getBounds(), Rectangle<int> (86, 8, 80, 24));
    for (auto* b : { submit, cancel })
    {
        EXPECT_EQ (b->getPainter()->data.pending.shape, KVLTextButton::roundedRectangle);
        EXPECT_TRUE (b->getPainter()->data.pending.border);
        // The colour is in ARGB order: white with an alpha of 0xB2, about 70 percent opaque.
        EXPECT_EQ (b->getScaffold()->findColour (KVLTextButton::borderOffColourId), 0xB2FFFFFFu);
        EXPECT_TRUE (b->getWantsKeyboardFocus());
    }
    // The submit button is a fifth of the way from the background to white, so it stands out from
    // "Cancel", which has the plain background. On an opaque background a channel of 50 becomes
    // about 91.
    EXPECT_EQ (submit->getScaffold()->findColour (KVLTextButton::fillOffColourId),
               Colour (background).interpolatedWith (Colours::white, 0.2f).getARGB());
    EXPECT_EQ (cancel->getScaffold()->findColour (KVLTextButton::fillOffColourId), background);

    // Tab order: the two editors, the toggle, the two buttons.
    const std::vector<Component*> expected { name->editor.get(), notes->editor.get(), &box, submit, cancel };
    // The focus order holds shared pointers, so it is copied to plain ones for the comparison. The
    // title and the error line are rows too but must not appear in it, as they take no input.
    std::vector<Component*> order;
    for (const auto& c : form->getFocusOrder())
        order.push_back (c.get());
    EXPECT_EQ (order, expected);
}

TEST_F (PresetModalBase, RowButtonsSubmitAndCancelWithoutChangingState)
{
    auto form = makeProbe();
    Requests requests;
    requests.watch (*form);
    auto* submit = form->getSubmitButton();
    auto* cancel = form->getCancelButton();
    // The press alone has to submit, since no release is sent.
    submit->mouseDown (widgettest::mouseAt (*submit, { 10, 10 }, widgettest::leftButton()));
    EXPECT_EQ (form->submits, 1);
    EXPECT_TRUE (submit->keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (form->submits, 2);
    // These buttons act without toggling. Unlike the check box, they are still in state 0 after a
    // click or Return.
    EXPECT_EQ (submit->getState(), 0u);
    EXPECT_TRUE (requests.closes.empty());
    cancel->mouseDown (widgettest::mouseAt (*cancel, { 10, 10 }, widgettest::leftButton()));
    EXPECT_EQ (cancel->getState(), 0u);
    // Exactly one close request, carrying the value 1. The submit presses before it must not have
    // asked for the form to be closed.
    EXPECT_EQ (requests.closes, std::vector<unsigned> { 1 });
    EXPECT_EQ (form->submits, 2);
}

TEST_F (PresetModalBase, ReturnSubmitsWhateverTheModifiersOtherKeysPassOn)
{
    auto form = makeProbe();
    // The form is called directly, without a focused field in between, so what is tested is its
    // own key handling: four modifier settings give four submits.
    for (int mods : { 0, int (ModifierKeys::shiftModifier), int (ModifierKeys::commandModifier), int (ModifierKeys::altModifier) })
        EXPECT_TRUE (form->keyPressed (KeyPress (KeyPress::returnKey, ModifierKeys (mods), 0)));
    EXPECT_EQ (form->submits, 4);
    // Escape and Tab have to come back unconsumed, so that the viewer and the focus traversal can
    // still act on them.
    for (const auto& k : { KeyPress (KeyPress::escapeKey), KeyPress (KeyPress::tabKey), KeyPress ('a', {}, 'a'),
                           KeyPress (KeyPress::spaceKey) })
        EXPECT_FALSE (form->keyPressed (k));
    EXPECT_EQ (form->submits, 4);
}

TEST (PresetModalTraverser, NextPreviousDefaultAndAllFollowTheListAndWrap)
{
    auto a = std::make_shared<Component>(), b = std::make_shared<Component>(), c = std::make_shared<Component>();
    Component stranger;
    std::vector<std::shared_ptr<Component>> order { a, b, c };
    // The traverser is given a pointer to the list, so the list has to outlive it, and the changes
    // made further down are seen without building a new one.
    KVLPresetModal::PresetKeyboardFocusTraverser t (&order);
    struct Case { Component* from; bool next; Component* to; };
    // Forward from the last entry leads to the first and backward from the first to the last. A
    // component outside the list, or null, counts as standing before the first entry when going
    // forward and behind the last when going back.
    for (const auto& k : { Case { a.get(), true, b.get() }, Case { c.get(), true, a.get() }, Case { &stranger, true, a.get() },
                           Case { nullptr, true, a.get() }, Case { b.get(), false, a.get() }, Case { a.get(), false, c.get() },
                           Case { &stranger, false, c.get() } })
        EXPECT_EQ (k.next ? t.getNextComponent (k.from) : t.getPreviousComponent (k.from), k.to);
    EXPECT_EQ (t.getDefaultComponent (nullptr), a.get());
    EXPECT_EQ (t.getAllComponents (nullptr), (std::vector<Component*> { a.get(), b.get(), c.get() }));

    // The list is read at each call; disabled entries are not skipped (it holds only widgets
    // that take the focus).
    b->setEnabled (false);
    // Leaves b and c, with b disabled. Going on from c therefore wraps to b, which is now both the
    // first entry and a disabled one.
    order.erase (order.begin());
    EXPECT_EQ (t.getNextComponent (c.get()), b.get());
    EXPECT_EQ (t.getDefaultComponent (nullptr), b.get());

    order.clear();
    EXPECT_EQ (t.getDefaultComponent (nullptr), nullptr);
    // With an empty list the component passed in is returned, not null, even though it is no
    // longer in the list.
    EXPECT_EQ (t.getNextComponent (a.get()), a.get()); // the focus stays where it is
    EXPECT_EQ (t.getPreviousComponent (a.get()), a.get());
    EXPECT_TRUE (t.getAllComponents (nullptr).empty());
}

TEST_F (PresetModalBase, FocusStartsInTheFirstFieldAndTabCyclesThroughTheListOnly)
{
    widgettest::FocusWindow window (520, 360);
    ModalHost host (shared(), window, window.getLocalBounds());
    auto form = makeProbe();
    host.viewer.showModal (form, request (Type::Edit));
    // The focus may arrive some time after the form is shown, and keys sent before that would miss
    // the name field. Without it the remaining checks mean nothing, hence the assertion.
    ASSERT_TRUE (waitForFocus (*form));
    EXPECT_EQ (focused(), name->editor.get());

    const auto& order = form->getFocusOrder();
    // Runs up to and including the size of the list. With five widgets the fifth Tab looks up
    // entry 5 % 5 = 0, which checks the step from "Cancel" back to the name field.
    for (size_t i = 1; i <= order.size(); ++i)
    {
        press (window, KeyPress (KeyPress::tabKey));
        EXPECT_EQ (focused(), order[i % order.size()].get()) << i;
    }
    // Shift-Tab from the first goes to "Cancel".
    press (window, KeyPress (KeyPress::tabKey, ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (focused(), form->getCancelButton());
    press (window, KeyPress (KeyPress::tabKey, ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (focused(), form->getSubmitButton());
}

TEST_F (PresetModalBase, ReturnThroughThePeerSubmitsFromFieldsTogglesTheToggleAndCancelsOnCancel)
{
    widgettest::FocusWindow window (520, 360);
    ModalHost host (shared(), window, window.getLocalBounds());
    auto form = makeProbe();
    Requests requests;
    requests.watch (*form);
    host.viewer.showModal (form, request (Type::Edit));
    ASSERT_TRUE (waitForFocus (*form));

    // The editor does not consume Return, so the key goes up through its parents to the form,
    // which submits.
    press (window, KeyPress (KeyPress::returnKey)); // name field
    EXPECT_EQ (form->submits, 1);
    press (window, KeyPress (KeyPress::tabKey));
    press (window, KeyPress (KeyPress::returnKey, ModifierKeys::shiftModifier, 0)); // notes field
    EXPECT_EQ (form->submits, 2);
    press (window, KeyPress (KeyPress::tabKey));
    ASSERT_EQ (focused(), toggle->getControl().get());
    // The toggle takes the key before the form sees it: its state goes to 1 and the submit count
    // stays at 2.
    press (window, KeyPress (KeyPress::returnKey));
    EXPECT_EQ (toggle->getControl()->getState(), 1u);
    EXPECT_EQ (form->submits, 2);
    press (window, KeyPress (KeyPress::tabKey));
    press (window, KeyPress (KeyPress::returnKey)); // "Save"
    EXPECT_EQ (form->submits, 3);
    press (window, KeyPress (KeyPress::tabKey));
    // Closes the form without submitting. The count of 3 comes from the name field, the notes
    // field and "Save".
    press (window, KeyPress (KeyPress::returnKey)); // "Cancel"
    EXPECT_EQ (form->submits, 3);
    EXPECT_EQ (requests.closes, std::vector<unsigned> { 1 });
}

TEST_F (PresetModalBase, ASecondErrorReplacesTheFirstAndTheRowsKeepTheirPlaces)
{
    auto form = makeProbe();
    // The form needs a size before the positions are recorded, or there would be no layout to
    // compare with.
    form->setBounds (0, 0, 520, 360);
    // The rows are placed in the form by their transforms, while their bounds stay near the
    // origin. A row that moved would show in the transform and not in the bounds.
    const auto buttonsBefore = form->getItems().back()->getTransform();
    const auto errorBefore = form->getErrorText()->getTransform();

    form->showError ("First message");
    form->showError ("Preset name is required");
    EXPECT_EQ (form->getErrorMessage(), "Preset name is required");
    auto paragraph = std::atomic_load (&form->getErrorText()->getPainter()->paragraph);
    ASSERT_NE (paragraph, nullptr);
    const int height = static_cast<int> (std::ceil (paragraph->getHeight()));
    EXPECT_GT (height, 0);
    // The line's slot in the stack stays 40 tall: its text starts 6 into it.
    EXPECT_EQ (form->getErrorText()->getBounds(), Rectangle<int> (0, 6, 220, 34));
    EXPECT_EQ (form->getItems().back()->getTransform(), buttonsBefore);
    EXPECT_EQ (form->getErrorText()->getTransform(), errorBefore);

    // The painter shows only the second message: a fresh paragraph of one line.
    form->showError ("");
    // An empty message does not bring back the bounds of a new form, which were y 10 and height
    // 30. Both add up to the same 40 px slot, so the buttons stay put.
    EXPECT_EQ (form->getErrorText()->getBounds(), Rectangle<int> (0, 6, 220, 34));
    EXPECT_EQ (form->getItems().back()->getTransform(), buttonsBefore);
}

// The longest messages each form can show (a refusal naming a preset with a long name, the
// controller's failures) are read in full: the buttons go below their last line, and the rows
// above stay clear of the text. A message that fits in two lines moves nothing.
TEST_F (PresetModalBase, EveryFormShowsItsLongestMessagesWholeAboveItsButtons)
{
    // In spite of its name the variable holds what the requests pass under Key::Uuid, not the text
    // shown for the preset.
    const String name = addUser ("Late Night Tape Wobble For The Very Last Song Of The Evening");
    const std::string longest = juce::String::fromUTF8 ("\xe2\x80\x9c") .toStdString()
                                + "Late Night Tape Wobble For The Very Last Song Of The Evening\xe2\x80\x9d has no "
                                  "identifier of its own in the preset file, so it cannot be replaced here. Choose another name.";
    const std::vector<std::string> messages { longest, "The preset file is in use. Nothing was saved: try again.",
                                              "The preset was saved but could not be made the default.", "Preset name is required" };
    // Put together by hand because this request also carries the name, the note and the default
    // flag entered earlier, not just a type and a preset.
    Settings replace { true, { { Key::Type, Type::Replace }, { Key::Uuid, name }, { Key::Name, "x" }, { Key::Note, "" },
                               { Key::MakeDefault, false } } };
    // Five forms times four messages. A new form is made for each pair, so the room one message
    // needed cannot affect the next.
    for (const auto& s : { request (Type::Save), request (Type::Update, name), request (Type::Edit, name),
                           request (Type::Delete, name), replace })
    {
        for (const auto& message : messages)
        {
            SCOPED_TRACE (s.values.at (Key::Type).toString() + ": " + message);
            auto form = KVLPresetModal::create (shared(), "https://example.com/u", s, valuesWith (1.0f));
            ASSERT_NE (form, nullptr);
            form->setBounds (0, 0, 520, 360);
            const auto& items = form->getItems();
            // Looked up because the forms differ in their rows, so the error line has no fixed
            // index. The assertion below makes sure there is a row above it to compare with.
            const auto errorAt = std::find (items.begin(), items.end(), form->getErrorText()) - items.begin();
            ASSERT_GT (errorAt, 0);
            // getBoundsInParent takes the transform into account, which getBounds does not. Since
            // the transform is what places the row, the plain bounds would not show a move.
            const auto rowAbove = items[static_cast<size_t> (errorAt - 1)]->getBoundsInParent();
            const auto buttonsBefore = form->getItems().back()->getTransform();

            form->showError (message);
            auto paragraph = std::atomic_load (&form->getErrorText()->getPainter()->paragraph);
            ASSERT_NE (paragraph, nullptr);
            const float textTop = static_cast<float> (form->getErrorText()->getBoundsInParent().getY());
            const float textBottom = textTop + paragraph->getHeight();
            auto* submit = form->getSubmitButton();
            // The button sits inside a row that has its own transform, so its area is converted to
            // the form's coordinates before it is compared with the text.
            const auto buttons = form->getLocalArea (submit, submit->getLocalBounds());
            EXPECT_LE (textBottom, static_cast<float> (buttons.getY())) << "the last line is behind the buttons";
            // Allows one pixel of overlap, because both edges are whole-number bounds while the
            // text height is fractional.
            EXPECT_GE (textTop, static_cast<float> (items[static_cast<size_t> (errorAt - 1)]->getBoundsInParent().getBottom()) - 1.0f);
            // Moving the buttons down for a long message must not push them out of the form's 360
            // px.
            EXPECT_LE (buttons.getBottom(), form->getHeight());
            // Text up to 40 px high is taken as the two-line case. There the buttons and the row
            // above have to be exactly where they were before the message was shown.
            if (paragraph->getHeight() <= 40.0f)
            {
                EXPECT_EQ (form->getItems().back()->getTransform(), buttonsBefore) << "a two-line message moves nothing";
                EXPECT_EQ (items[static_cast<size_t> (errorAt - 1)]->getBoundsInParent(), rowAbove);
            }
        }
    }
}

TEST_F (PresetModalBase, EveryFailureMessageFitsAboveTheButtons)
{
    using nlohmann::json;
    struct Case { std::function<void()> raise; const char* expected; };
    // The first five share one exception type and differ only in their text, so the wording
    // decides which message is shown: a lock failure, a permission problem, a full disk or some
    // other write error. Rewording those errors where they are thrown changes what the user reads.
    // The last two cover a parse error and an exception of no special kind.
    const std::vector<Case> cases {
        { [] { throw KVLPresetFileError ("Cannot lock /h/DvnUserPresets.json.lock: Resource temporarily unavailable"); },
          "The preset file is in use. Nothing was saved: try again." },
        { [] { throw KVLPresetFileError ("Cannot write (read-only) /h/DvnUserPresets.json: Permission denied"); },
          "The preset file is read-only. Nothing was saved." },
        { [] { throw KVLPresetFileError ("Cannot write /h/.tmp: Permission denied"); },
          "The preset file is read-only. Nothing was saved." },
        { [] { throw KVLPresetFileError ("Cannot write /h/.tmp: No space left on device"); },
          "The disk is full. Nothing was saved." },
        { [] { throw KVLPresetFileError ("Cannot replace /h/DvnUserPresets.json: Input/output error"); },
          "The preset file could not be written. Nothing was saved." },
        { [] { const json bad = json::parse ("{ nope"); (void) bad; }, "The preset file could not be read. Nothing was saved." },
        { [] { throw std::runtime_error ("DVNChecked: value not valid"); }, "The preset could not be saved." },
    };
    auto form = makeProbe();
    for (const auto& c : cases)
    {
        try
        {
            c.raise();
            // Ends the test at once if a case throws nothing, since there would be no exception to
            // describe.
            FAIL() << "no exception";
        }
        catch (const std::exception& e)
        {
            // Caught by reference, so the exception keeps its own type and describeFailure can
            // tell a file error from a parse error.
            EXPECT_EQ (KVLPresetModal::describeFailure (e), c.expected);
            form->showError (KVLPresetModal::describeFailure (e));
            // The text starts 6 below the line's slot and must end above the buttons (8 below the
            // 40 px slot): two lines at most.
            auto paragraph = std::atomic_load (&form->getErrorText()->getPainter()->paragraph);
            // The limit is the 40 px slot plus the 8 px above the buttons. With the text starting
            // at 6, that leaves at most 42 px for the paragraph.
            EXPECT_LE (6 + paragraph->getHeight(), 48.0f) << c.expected;
        }
    }
}

TEST_F (PresetModalBase, RequestEntriesAndThePresetNameFromTheRequest)
{
    // The first member is the dismiss-button flag, followed by the entries. Key::Note and
    // Key::Type are left out on purpose for the lookups of missing entries below.
    Settings s { true, { { Key::Uuid, var (kSlowWow) }, { Key::MakeDefault, var (true) }, { Key::Name, var (String::fromUTF8 ("T\xc3\xa4pe \xe2\x80\x9cx\xe2\x80\x9d")) } } };
    EXPECT_EQ (*getModalSettingString (s, Key::Uuid), kSlowWow.toStdString());
    // The umlaut and the curly quotes have to come through as the same UTF-8 bytes.
    EXPECT_EQ (*getModalSettingString (s, Key::Name), "T\xc3\xa4pe \xe2\x80\x9cx\xe2\x80\x9d");
    // A missing entry gives an invalid result, not an empty string or false, so the caller has to
    // check it before dereferencing.
    EXPECT_FALSE (getModalSettingString (s, Key::Note).isValid());
    EXPECT_TRUE (*getModalSettingBool (s, Key::MakeDefault));
    EXPECT_FALSE (getModalSettingBool (s, Key::Type).isValid());

    // The name is looked up through the uuid, not taken from Key::Name: this request carries a
    // different text there and still gives "Slow Wow". An unknown uuid, or a request that names no
    // preset, gives "None".
    EXPECT_EQ (std::make_shared<ProbeModal> (shared(), s)->presetNameFromSettings(), "Slow Wow");
    EXPECT_EQ (std::make_shared<ProbeModal> (shared(), request (Type::Edit, "nobody"))->presetNameFromSettings(), "None");
    EXPECT_EQ (std::make_shared<ProbeModal> (shared(), request (Type::Edit))->presetNameFromSettings(), "None");

    // The form keeps a copy of its request and of the captured values and URL.
    auto probe = std::make_shared<ProbeModal> (shared(), s);
    // Three entries, as many as were put into the request: the form adds no defaults for the ones
    // left out.
    EXPECT_EQ (probe->getSettings().values.size(), 3u);
    EXPECT_TRUE (probe->getSettings().showDismissButton);
    EXPECT_EQ (probe->getValues(), valuesWith (3.0f));
    EXPECT_EQ (probe->getPresetURL(), "https://example.com/u");
}
