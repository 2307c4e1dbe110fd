// Forms (fields, floating layout, Tab order through the focus traverser) and the modal viewer
// (showing, closing and releasing, Escape and Return, the dimmed background), with goldens of
// a form in the viewer.

#include "GoldenCompare.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/KVLGenericForm.h"
#include "ui/toolkit/KVLTextEditor.h"

#include <gtest/gtest.h>

using namespace juce;
using widgettest::leftButton;
using widgettest::mouseAt;

namespace
{
// Makes a plain component that accepts keyboard focus. Its bounds carry the size and the gap above
// it that the layout tests work from. The floating property is set just when asked for, so an
// ordinary field lacks it rather than holding false.
std::shared_ptr<Component> field (int x, int y, int w, int h, bool floating = false)
{
    auto c = std::make_shared<Component>();
    c->setBounds (x, y, w, h);
    c->setWantsKeyboardFocus (true);
    if (floating)
        c->getProperties().set ("floating", true);
    return c;
}

// Returns the shift a form gave a field, which lives in the component's transform and not in its
// bounds. The scale checks are non-fatal: a scaled transform fails the test, yet the shift still
// comes back for comparison.
Point<float> translationOf (const Component& c)
{
    const auto t = c.getTransform();
    EXPECT_EQ (t.mat00, 1.0f);
    EXPECT_EQ (t.mat11, 1.0f);
    return { t.mat02, t.mat12 };
}

// Used as modal content. It stores key codes in order of arrival, and its answer can be changed so
// that a test sees whether the viewer passes that answer on to its own caller.
struct KeyRecorder : Component
{
    std::vector<int> keys;
    bool used = true;
    bool keyPressed (const KeyPress& k) override
    {
        keys.push_back (k.getKeyCode());
        return used;
    }
};

// Counts deliveries of a signal. Like SelfClosing further down, it derives from Trackable and is
// connected by object pointer and member function.
struct DismissCounter : KVLSignals::Trackable
{
    int count = 0;
    void onDismiss() { ++count; }
};
} // namespace

TEST (GenericForm, FloatingLayoutStacksCentresAndPlacesByTheGoldenSection)
{
    KVLGenericForm form;
    form.setPlaceByGoldenSection (true);
    auto a = field (0, 0, 200, 30), b = field (0, 10, 200, 30), help = field (150, 2, 20, 20, true);
    form.setFields ({ a, help, b });
    form.setSize (300, 400);
    // Across, the widest field is 200 in a form of 300, so the shift is (300 - 200) / 2 = 50.
    // Down, a takes 30 and b takes 40 (its y of 10 plus its height of 30), 70 in all, and (400 -
    // 70) * 0.382 = 126.06 is cut to 126.
    EXPECT_EQ (translationOf (*a), Point<float> (50.0f, 126.0f));
    // The 15 centres the floating field against the widest right edge: (200 - 150 - 20) / 2. Its
    // 30 is the height stacked so far, which is a alone.
    EXPECT_EQ (translationOf (*help), Point<float> (50.0f + 15.0f, 126.0f + 30.0f)); // takes the stack height, adds none
    // Still 126 + 30, so the floating field between them added nothing. The shift comes on top of
    // b's own y of 10, which puts b at 166 on screen and leaves a gap of 10 below a.
    EXPECT_EQ (translationOf (*b), Point<float> (50.0f, 156.0f));
    EXPECT_EQ (b->getBounds(), Rectangle<int> (0, 10, 200, 30)); // bounds never change

    form.setPlaceByGoldenSection (false);
    // The height differs by one because JUCE calls resized() only when the size really changes;
    // the same size again would not lay the form out through that route. Without the golden
    // section the stack starts at 0, so b is shifted down by a's 30 alone.
    form.setSize (300, 401);
    EXPECT_EQ (translationOf (*b), Point<float> (50.0f, 30.0f));

    // Narrower fields are centred on the widest.
    auto narrow = field (0, 0, 100, 20);
    form.setFields ({ a, narrow });
    form.setSize (300, 400);
    // The first 50 centres the widest field in the form, the second centres this one on it: (200 -
    // 100) / 2. It follows a in the stack, hence 30 down.
    EXPECT_EQ (translationOf (*narrow), Point<float> (50.0f + 50.0f, 30.0f));
}

TEST (GenericForm, OnlyFloatingChildrenStackNothingAndEmptyFormsAreLeftAlone)
{
    KVLGenericForm form;
    form.setPlaceByGoldenSection (true);
    auto f = field (10, 5, 40, 20, true);
    form.setFields ({ f });
    form.setSize (200, 100);
    // maxRight 0: tx = trunc((0 - 10 - 40) / 2) + 100, ty = 0 + trunc(100 * 0.382).
    EXPECT_EQ (translationOf (*f), Point<float> (-25.0f + 100.0f, 38.0f));
    KVLGenericForm empty;
    auto g = field (0, 0, 10, 10);
    empty.setFields ({ g });
    // A form of zero width must skip the layout. The centring sum would otherwise give (0 - 10) /
    // 2 = -5, and the transform would no longer be the identity.
    empty.setSize (0, 100);
    EXPECT_TRUE (g->getTransform().isIdentity());
}

TEST (GenericForm, SetFieldsTwiceKeepsOnlyTheSecondListInOrder)
{
    KVLGenericForm form;
    auto a = field (0, 0, 10, 10), b = field (0, 0, 10, 10);
    auto drawn = std::make_shared<KVLTextEditor>();
    form.setFields ({ a, b });
    // The second list drops b, keeps a and puts a new component in front of it, so removal, reuse
    // and reordering are all covered by one call.
    form.setFields ({ drawn, a });
    ASSERT_EQ (form.getNumChildComponents(), 2);
    EXPECT_EQ (form.getChildComponent (0), drawn.get());
    EXPECT_EQ (form.getChildComponent (1), a.get());
    EXPECT_EQ (b->getParentComponent(), nullptr);
    // Both fields are child components, but the owned children hold just the drawn editor; the
    // plain component a is not among them.
    ASSERT_EQ (form.getOwnedChildren().size(), 1u);
    EXPECT_EQ (form.getOwnedChildren()[0].get(), drawn.get());
    EXPECT_TRUE (drawn->isVisible());
    // Both flags start as the opposite of what is expected, so the checks fail if the getter
    // leaves them untouched. The form lets clicks on its own area through while its fields still
    // receive theirs.
    bool self = true, children = false;
    form.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (GenericForm, TraverserOrderWrapsSkipsAndStopsWhenNothingQualifies)
{
    auto a = field (0, 0, 10, 10), b = field (0, 0, 10, 10), c = field (0, 0, 10, 10), d = field (0, 0, 10, 10);
    // Disabling c makes it the one to be skipped in both directions: b goes on to d, and d goes
    // back to b.
    c->setEnabled (false);
    KVLGenericForm::GenericFormFocusTraverser t ({ a, b, c, d });
    struct Case { Component* from; bool next; Component* to; };
    Component stranger;
    // A component that is not in the list, or null, counts as a start outside it: next gives the
    // first field that qualifies and previous gives the last.
    for (const auto& k : { Case { a.get(), true, b.get() }, Case { b.get(), true, d.get() }, Case { d.get(), true, a.get() },
                           Case { a.get(), false, d.get() }, Case { d.get(), false, b.get() }, Case { &stranger, true, a.get() },
                           Case { &stranger, false, d.get() }, Case { nullptr, true, a.get() } })
        EXPECT_EQ (k.next ? t.getNextComponent (k.from) : t.getPreviousComponent (k.from), k.to);
    EXPECT_EQ (t.getDefaultComponent (nullptr), nullptr);

    // No field can take the focus: no answer, and no endless search.
    for (auto& f : { a, b, d })
        f->setWantsKeyboardFocus (false);
    EXPECT_EQ (t.getNextComponent (a.get()), nullptr);
    EXPECT_EQ (t.getPreviousComponent (nullptr), nullptr);
    KVLGenericForm::GenericFormFocusTraverser none ({});
    EXPECT_EQ (none.getNextComponent (a.get()), nullptr);
}

TEST (GenericForm, TabAndShiftTabMoveThroughTheFieldsOnScreen)
{
    widgettest::FocusWindow window (300, 200);
    KVLGenericForm form;
    form.setBounds (0, 0, 300, 200);
    window.addAndMakeVisible (form);
    std::vector<std::shared_ptr<KVLTextEditor>> editors;
    for (int i = 0; i < 3; ++i)
    {
        editors.push_back (std::make_shared<KVLTextEditor>());
        editors.back()->setBounds (0, i * 40, 200, 30);
    }
    auto disabled = std::make_shared<KVLTextEditor>();
    disabled->setBounds (0, 120, 200, 30);
    disabled->setEnabled (false);
    // The disabled editor is second in the list although it sits lowest on screen, so the very
    // first step forward has to pass over it.
    form.setFields ({ editors[0], disabled, editors[1], editors[2] });
    // Fatal on failure, since every later step starts from the editor that holds the focus.
    ASSERT_TRUE (window.focus (*editors[0]));
    // The editor does not use Tab; the window moves the focus with the form's traverser.
    EXPECT_FALSE (editors[0]->keyPressed (KeyPress (KeyPress::tabKey, {}, '\t')));
    editors[0]->moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (editors[1]->hasKeyboardFocus (false));
    editors[1]->moveKeyboardFocusToSibling (true);
    editors[2]->moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (editors[0]->hasKeyboardFocus (false)); // wrapped
    // Going back from the first editor wraps to the last, the mirror of the step before.
    editors[0]->moveKeyboardFocusToSibling (false);
    EXPECT_TRUE (editors[2]->hasKeyboardFocus (false));
    // Detaches the form while the window, the form and the editors are all still alive.
    window.removeAllChildren();
}

TEST (ModalViewer, ShowCloseAndDelayedRelease)
{
    KVLModalViewer viewer;
    viewer.setSize (400, 300);
    // Watches the first modal without owning it. The inner block ends the test's own reference, so
    // from then on the viewer alone keeps the component alive.
    std::weak_ptr<Component> first;
    {
        auto modal = std::make_shared<KeyRecorder>();
        first = modal;
        viewer.showModal (modal, KVLModalViewer::makeModalSettings (3));
    }
    ASSERT_NE (viewer.getCurrentModal(), nullptr);
    // The modal is stretched over the whole viewer, whatever size it had before.
    EXPECT_EQ (viewer.getCurrentModal()->getBounds(), Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (static_cast<int> (viewer.getSettings().values.at (0)), 3);
    EXPECT_TRUE (viewer.getDismissButton().isVisible());
    EXPECT_EQ (viewer.getDismissButton().getParentComponent(), &viewer);
    // The button is 28 square with a margin of 4 from the top right corner: 400 - 28 - 4 = 368.
    EXPECT_EQ (viewer.getDismissButton().getBounds(), Rectangle<int> (368, 4, 28, 28));
    EXPECT_EQ (viewer.getIndexOfChildComponent (&viewer.getDismissButton()), 1); // above the modal
    EXPECT_FLOAT_EQ (viewer.getPainter()->level.load(), 0.925f);

    // Showing another closes the first; it lives until the message loop turns.
    auto second = std::make_shared<KeyRecorder>();
    // The false turns the Dismiss button off, and the empty list means no values. The button is
    // then taken out of the viewer, which leaves the new modal as the one child.
    viewer.showModal (second, { false, {} });
    EXPECT_FALSE (first.expired());
    EXPECT_EQ (viewer.getPendingReleaseCount(), 1u);
    EXPECT_FALSE (viewer.getDismissButton().isVisible());
    EXPECT_EQ (viewer.getNumChildComponents(), 1);
    // Turning the message loop is what frees the replaced modal; the wait ends as soon as the weak
    // pointer expires, or at the limit.
    toolkittest::pumpMessagesUntil ([&first] { return first.expired(); }, 2000);
    EXPECT_TRUE (first.expired());

    viewer.close();
    EXPECT_EQ (viewer.getCurrentModal(), nullptr);
    EXPECT_EQ (viewer.getNumChildComponents(), 0);
    EXPECT_TRUE (viewer.getSettings().values.empty());
    // Empties the list of modals awaiting release on the spot, with no turn of the message loop in
    // between.
    viewer.clearModals();
    EXPECT_EQ (viewer.getPendingReleaseCount(), 0u);
}

TEST (ModalViewer, EscapeDismissesOnlyWithTheButtonOtherKeysGoToTheModal)
{
    KVLModalViewer viewer;
    viewer.setSize (400, 300);
    DismissCounter counter;
    viewer.dismissRequested.connect (&counter, &DismissCounter::onDismiss);
    EXPECT_FALSE (viewer.keyPressed (KeyPress (KeyPress::escapeKey))); // nothing shown

    auto modal = std::make_shared<KeyRecorder>();
    viewer.showModal (modal, { false, {} });
    // With the button off, Escape is an ordinary key: the modal gets it, no dismissal is
    // requested, and the viewer returns the modal's own answer.
    EXPECT_TRUE (viewer.keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (modal->keys, std::vector<int> { KeyPress::escapeKey });
    // The modal now declines keys, and the viewer has to report that, so that the key can travel
    // on to other handlers.
    modal->used = false;
    EXPECT_FALSE (viewer.keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (modal->keys.back(), KeyPress::returnKey);

    // Shows the same modal again, now with the button. Escape is then taken by the viewer itself,
    // so the modal's list stays at the two keys recorded earlier.
    viewer.showModal (modal, KVLModalViewer::makeModalSettings (1));
    EXPECT_TRUE (viewer.keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (modal->keys.size(), 2u);
    // The Dismiss button asks too.
    viewer.getDismissButton().mouseDown (mouseAt (viewer.getDismissButton(), { 14, 14 }, leftButton()));
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (viewer.getDismissButton().getName(), "Dismiss");
}

TEST (ModalViewer, ClosingFromTheModalsOwnHandlerReleasesItAfterwards)
{
    KVLModalViewer viewer;
    viewer.setSize (300, 200);
    // A form whose own button closes the viewer that shows it. The close runs while the button's
    // mouseDown and this object's handler are still on the call stack, so destroying the form at
    // once would pull both away in mid-call.
    struct SelfClosing : KVLGenericForm, KVLSignals::Trackable
    {
        explicit SelfClosing (KVLModalViewer& v) : viewer (v)
        {
            button = std::make_shared<KVLTextButton> (5, 1);
            button->setBounds (10, 10, 60, 24);
            button->clicked.connect (this, &SelfClosing::onClicked);
            setFields ({ button });
        }
        void onClicked (unsigned, unsigned)
        {
            viewer.close();
            // Touching a member after close() is the point of the test: the write is valid only
            // because the viewer holds on to the detached form.
            stillAlive = getParentComponent() == nullptr; // we are still here, just detached
        }
        KVLModalViewer& viewer;
        std::shared_ptr<KVLTextButton> button;
        bool stillAlive = false;
    };
    std::weak_ptr<SelfClosing> weak;
    {
        auto form = std::make_shared<SelfClosing> (viewer);
        weak = form;
        viewer.showModal (form, { false, {} });
    }
    // The temporary lock ends with this statement, so the raw pointer does not extend the form's
    // life and the viewer stays its sole owner.
    auto* button = weak.lock()->button.get();
    button->mouseDown (mouseAt (*button, { 5, 5 }, leftButton()));
    ASSERT_FALSE (weak.expired());
    EXPECT_TRUE (weak.lock()->stillAlive);
    // Once the handler has returned, the message loop may free the form.
    toolkittest::pumpMessagesUntil ([&weak] { return weak.expired(); }, 2000);
    EXPECT_TRUE (weak.expired());
}

TEST (ModalViewer, BackgroundReplacesWhatIsBelowWithTheDimmedAccent)
{
    Component root;
    root.setSize (50, 50);
    KVLModalViewer viewer;
    viewer.setBounds (0, 0, 50, 50);
    root.addAndMakeVisible (viewer);
    const uint32_t accent = KVLLookAndFeelWrapper::getShared()->getLookAndFeel().paletteColour (KVLLookAndFeel::accentDarkColourId);
    struct Case { float level; uint32_t alpha; };
    // Alpha is the level held to 0..1, times 255 and rounded: 0.5 gives 127.5 and so 128, 0.925
    // gives 235.9 and so 236, while 1.5 and -1 end at 255 and 0.
    for (const auto& c : { Case { 0.5f, 128 }, Case { 0.925f, 236 }, Case { 1.5f, 255 }, Case { -1.0f, 0 } })
    {
        viewer.getPainter()->level.store (c.level);
        // Painted straight into the target here: the source blend replaces the green.
        auto s = widgettest::renderRaster (root, 0xFF00FF00);
        const SkColor p = widgettest::pixel (*s, 25, 25);
        EXPECT_EQ (SkColorGetA (p), c.alpha) << c.level;
        // Red is compared at the higher alphas only; at alpha 0 no colour is left to read back.
        if (c.alpha >= 128)
        {
            EXPECT_NEAR (int (SkColorGetR (p)), int ((accent >> 16) & 0xFF), 1) << c.level;
        }
    }
    root.removeAllChildren();
}

TEST (ModalViewer, GoldenFormInTheViewerInBothThemes)
{
    for (int theme : { 2, 1 })
    {
        widgettest::ThemeScope scope (theme);
        Component root;
        root.setSize (360, 240);
        KVLModalViewer viewer;
        viewer.setBounds (0, 0, 360, 240);
        root.addAndMakeVisible (viewer);

        auto form = std::make_shared<KVLGenericForm>();
        form->setPlaceByGoldenSection (true);
        auto name = std::make_shared<KVLTextEditor>();
        name->getScaffold()->setColour (TextEditor::backgroundColourId, scope.wrapper->getLookAndFeel().paletteColour (0x3000002));
        name->setBounds (0, 0, 240, 30);
        name->setPlaceholder ("Preset name", 0x88FFFFFF);
        auto check = std::make_shared<KVLTextButton> (1, 2);
        check->setShape (KVLTextButton::checkBox);
        check->setBorder (true);
        check->setBounds (0, 8, 240, 20);
        check->setState (1, false);
        auto row = std::make_shared<KVLTextButtonRow>();
        row->build ({ "Save", "Cancel" }, KVLTextStyle (0, 0xFFFFFFFF, 1, 0xFF111111, 0, 13.0f));
        // The row is narrower than the 240 of the other fields and is centred on them, 37 further
        // in. The stack is 30 + 28 + 32 = 90 high, so it starts at (240 - 90) * 0.382, cut to 57.
        row->setBounds (0, 0, 166, 32);
        for (auto& b : row->getButtons())
        {
            b->setShape (KVLTextButton::roundedRectangle);
            b->setBorder (true);
            b->getScaffold()->setColour (KVLTextButton::borderOffColourId, 0x80FFFFFF);
        }
        form->setFields ({ name, check, row });
        viewer.showModal (form, KVLModalViewer::makeModalSettings (0));
        auto surface = widgettest::renderRaster (root, widgettest::themeBackground (theme));
        toolkittest::checkGoldenSurface (*surface, std::string ("modal_form_") + (theme == 1 ? "dark" : "light"), 3, 8);
        viewer.close();
        // Releases the form within this round, so nothing from one theme is left over when the
        // next begins.
        viewer.clearModals();
        root.removeAllChildren();
    }
}
