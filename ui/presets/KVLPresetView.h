#pragma once
// The preset browser panel: a title bar with three icon buttons (new preset, the preset menu,
// close) over a scrolling preset list that is rebuilt whenever the controller reloads its
// files. It owns no preset data: selecting, applying and marking presets go through the
// controller, and every form (save, update, edit, delete) is asked of the editor as a modal
// request through modalRequested (keys KVLPresetModalKey: the type, and the uuid of the
// selected row's preset). A failure the controller reports is shown in a message
// line under the title bar, the list moved down below it (a click dismisses it); nothing is
// changed by a failed action.
// Each rebuild of the list also tells there why the user file could not be read, if so.

#include "ui/presets/KVLPresetComponent.h"
#include "ui/presets/KVLPresetModal.h"
#include "ui/toolkit/KVLGenericForm.h"
#include "ui/toolkit/KVLScrollBar.h"
#include "ui/toolkit/KVLTextButton.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace juce
{
// A request for a preset form of a type (KVLPresetModalType), dismissable; the editor's menus
// use it too. The editor opens the form with KVLPresetModal::create.
inline KVLModalViewer::ModalSettings makeModalSettings (int modalType)
{
    return KVLModalViewer::makeModalSettings (modalType);
}

// Makes the first preset with that uuid the default preset (the user file's "favorite"); nothing
// when the uuid is not given or no preset has it. The controller's KVLPresetFileError (user file
// not writable or locked) and its refusal of a shared uuid (std::invalid_argument) reach the
// caller, which reports them.
void setDefaultPresetByUuid (KVLPresetController& controller, DVNChecked<std::string> uuid);

// The title bar: opaque over its top 24 px, its shadow over the list below.
class KVLPresetToolbar : public KVLComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
    };

    explicit KVLPresetToolbar (std::shared_ptr<KVLPresetController> controller);
    void resized() override {}

private:
    std::shared_ptr<KVLPresetController> controller;
    std::shared_ptr<Painter> painter;
};

class KVLPresetView : public KVLMetaComponentWithBackground, public KVLSignals::Trackable, public AsyncUpdater
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
    };

    // The line that tells the user what went wrong; hidden while there is nothing to say.
    class MessageLine : public KVLComponent
    {
    public:
        class Painter : public PainterBase
        {
        public:
            explicit Painter (Scaffold* s) : PainterBase (0, s) {}
            void paint (SkCanvas* canvas) override;
            std::shared_ptr<KVLParagraph> paragraph; // std::atomic_load / std::atomic_store only
        };

        MessageLine();
        void setMessage (const String& text);
        const String& getMessage() const noexcept { return message; }
        // Lays the text out for width and sizes the line (0 tall without a message).
        void layoutForWidth (int width);
        void mouseDown (const MouseEvent&) override;

    private:
        String message;
        std::shared_ptr<Painter> painter;
    };

    struct IconButton
    {
        int side = 0; // 0 from the left edge, 1 from the right edge
        std::shared_ptr<KVLTextButton> button;
        std::string glyph;
        float size = 15.0f;
    };

    explicit KVLPresetView (std::shared_ptr<KVLPresetController> controller);
    ~KVLPresetView() override;

    // Showing the panel resets its buttons and makes the controller read both files again.
    void setVisible (bool shouldBeVisible) override;
    void mouseDown (const MouseEvent&) override {}
    void lookAndFeelChanged() override;
    bool keyPressed (const KeyPress& key) override;
    void resized() override;
    bool update (bool force) override;
    void handleAsyncUpdate() override { reloadList (false); }

    // Rebuilds the list now.
    virtual void refresh() { reloadList (false); }
    // With async, asks for one rebuild on the message loop; otherwise rebuilds now.
    void reloadList (bool async);
    // Scrolls the list so that the row of the preset is fully visible.
    void scrollToPreset (unsigned presetIndex);
    // Opens the menu of the preset with that uuid, or of the selected preset when the uuid is
    // empty (the Gear button). False when no menu opens.
    bool showPresetMenu (DVNChecked<std::string> uuid);
    // The menu of preset index: its name as a header, "Make Default", and for a user preset
    // "Edit", "Update", "Delete".
    PopupMenu buildPresetMenu (unsigned index) const;
    // The menu's answer for the preset that had the uuid at index when the menu opened.
    void presetMenuResult (int result, unsigned index, const std::string& uuid);
    void requestNewPreset();
    void resetIconButtons();

    // What the user is told about the last failure (empty: nothing).
    const String& getMessage() const noexcept { return messageLine->getMessage(); }
    void showMessage (const String& text);

    KVLViewport& getViewport() noexcept { return viewport; }
    const std::shared_ptr<KVLPresetComponent>& getList() const noexcept { return list; }
    KVLTextButton& getIconButton (int index) { return *iconButtons[static_cast<size_t> (index)].button; }

    KVLSignals::Signal<void()> closeRequested;
    KVLSignals::Signal<void (KVLModalViewer::ModalSettings)> modalRequested;
    KVLSignals::Signal<void (bool)> menuOpenChanged;

private:
    void createIconButtons();
    void layoutList();
    // The viewport below the title bar and, while it shows, the message line.
    void layoutViewport();
    void onIconClicked (unsigned, unsigned id);
    void onRowMenuRequested (std::string uuid, unsigned index);
    bool openMenu (unsigned index, bool fromRow);
    // The controller index of the preset that had uuid at index (it may have moved since).
    std::optional<unsigned> resolvePreset (unsigned index, const std::string& uuid) const;
    void makeDefault (unsigned index);
    // Shows why the user file could not be read at the controller's last load, or clears that
    // message once it could.
    void showUserFileProblem();
    // Asks for a form acting on preset index; a preset the forms cannot name is refused with a
    // message.
    void requestForm (int type, unsigned index);

    KVLViewport viewport;
    std::shared_ptr<KVLPresetToolbar> toolbar;
    std::array<IconButton, 3> iconButtons;
    std::shared_ptr<KVLPresetComponent> list;
    std::shared_ptr<KVLPresetController> controller;
    std::shared_ptr<MessageLine> messageLine;
    std::shared_ptr<Painter> painter;
    bool scrollConnected = false;
    String userFileMessage; // the user file's problem as last shown; empty: none
};
} // namespace juce
