// The system clipboard as the text editor reads it: only what was copied, never text that
// is merely selected in another program (the X primary selection).

#include "GLHarness.h"

#include "ui/toolkit/KVLTextEditor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace juce;

TEST (TextEditor, SystemClipboardNeverPastesThePrimarySelection)
{
    // Another X client owns only the primary selection (text merely selected elsewhere).
    Display* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const ::Window w = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (other, XA_PRIMARY, w, CurrentTime);
    XSync (other, False);
    ASSERT_EQ (XGetSelectionOwner (other, XA_PRIMARY), w);
    const Atom clipboardAtom = XInternAtom (other, "CLIPBOARD", False);
    if (XGetSelectionOwner (other, clipboardAtom) != None)
        GTEST_SKIP() << "something on this display owns CLIPBOARD already";

    auto system = KVLClipboard::system();
    EXPECT_EQ (system->getText(), "");
    KVLTextEditor editor;
    editor.setClipboard (system);
    editor.setSize (200, 30);
    editor.setText ("kept");
    editor.setCaretPosition (4);
    editor.paste();
    EXPECT_EQ (editor.getText(), "kept");

    // Our own copy is what a paste reads back.
    system->copyText ("copied");
    EXPECT_EQ (system->getText(), "copied");
    editor.paste();
    EXPECT_EQ (editor.getText(), "keptcopied");
    // Whether or not the GUI library's connection has passed the claim on to the server yet.
    toolkittest::pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (system->getText(), "copied");
    XDestroyWindow (other, w);
    XCloseDisplay (other);
}
