#pragma once
// The two toolbars under the main area (main: undo, redo, previous / next preset, the preset
// name, A/B; banner: preferences, diagnostics, manual, settings link, language, MIDI learn,
// zoom) and the task column beside it. They only show state and report clicks through their
// items' signals; the editor decides what a click does. Message thread only.

#include "framework/KVLSignals.h"
#include "product/ProductLayout.h"
#include "ui/toolkit/KVLTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace juce
{
namespace KVLHelpers
{
// A one-shot timer: each start runs the function at most once.
class AsyncFunction : public Timer
{
public:
    explicit AsyncFunction (std::function<void()> f) : function (std::move (f)) {}
    ~AsyncFunction() override { stopTimer(); }
    void timerCallback() override
    {
        stopTimer();
        if (function)
            function();
    }
    std::function<void()> function;
};
} // namespace KVLHelpers

class KVLToolbar : public KVLComponent, public KVLSignals::Trackable
{
public:
    explicit KVLToolbar (int toolbarId);
    ~KVLToolbar() override;

    void lookAndFeelChanged() override;
    void resized() override;
    bool update (bool force) override;
    virtual std::string getItemTitle (KVTaskButtonId id) const;

    void setupItem (KVTaskButtonId id);
    // Items 12, 13, 15 and 19 back to state 0 (a menu opened from the banner closed).
    void clearActiveItems();
    // Zoom items 17 and 18: passive at the ends of the offered sizes, tooltips with the step.
    void updateZoomItems (int scalePercent, int minWidth, int maxWidth, int baseWidth);

    KVLTextButton& item (KVTaskButtonId id) { return *items.at (id); }
    const std::map<KVTaskButtonId, std::unique_ptr<KVLTextButton>>& getItems() const noexcept { return items; }
    int getToolbarId() const noexcept { return toolbarId; }

    // The theme text colour (the look and feel's ink colour) at an alpha.
    uint32_t themeText (uint32_t alpha) const;

protected:
    const int toolbarId;
    std::map<KVTaskButtonId, std::unique_ptr<KVLTextButton>> items;
};

class KVLBannerToolbar : public KVLToolbar
{
public:
    KVLBannerToolbar() : KVLToolbar (2) {}
};

class KVLMainToolbar : public KVLToolbar, public std::enable_shared_from_this<KVLMainToolbar>
{
public:
    explicit KVLMainToolbar (int abSlot);
    ~KVLMainToolbar() override;

    void setUndoRedoEnabled (bool canUndo, bool canRedo);
    void presetNameChanged (const String& name, bool force);
    void modifiedChanged (bool modified);
    void updatePresetLabel (bool force);
    void setABState (bool bIsCurrent);
    void lookAndFeelChanged() override;

    bool isLabelShown() const noexcept { return labelShown; }
    const String& getShownName() const noexcept { return shownName; }
    bool getShownModified() const noexcept { return shownModified; }
    bool isModifiedDelayRunning() const { return modifiedDelay.isTimerRunning(); }
    // The delay before the modified mark: tests read its length and end it themselves, so
    // that no wall-clock time decides what they see.
    KVLHelpers::AsyncFunction& getModifiedDelay() noexcept { return modifiedDelay; }

    static constexpr int kModifiedDelayMs = 300;

private:
    std::optional<String> presetName;
    std::optional<bool> presetModified;
    String shownName;
    bool shownModified = false;
    bool labelShown = false;
    KVLHelpers::AsyncFunction modifiedDelay;
};

class KVLTaskButtons : public KVLComponent, public KVLSignals::Trackable
{
public:
    KVLTaskButtons();
    ~KVLTaskButtons() override;

    void setupTaskButton (KVTaskButtonId id);
    std::string getItemTitle (KVTaskButtonId id) const;
    void resized() override;
    void lookAndFeelChanged() override;
    bool update (bool force) override;

    KVLTextButton& item (KVTaskButtonId id) { return *items.at (id); }
    const std::map<KVTaskButtonId, std::unique_ptr<KVLTextButton>>& getItems() const noexcept { return items; }

private:
    void styleTaskButton (KVLTextButton& button, KVTaskButtonId id);

    std::map<KVTaskButtonId, std::unique_ptr<KVLTextButton>> items;
};
} // namespace juce
