#pragma once
// Containers of drawn components: the form base (fields in Tab order, the "floating" layout
// that stacks them centred and places the block by the golden section) and the modal viewer
// (one modal view at a time over a dimmed background, with an optional Dismiss button).

#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace juce
{
// Marks every drawn child dirty, recursing into children that are meta components, then the
// component itself.
void markAllDirty (KVLMetaComponent& component);

class KVLGenericForm : public KVLMetaComponent
{
public:
    // Tab and Shift+Tab through the form's fields in list order, passing over fields that take
    // no keyboard focus or are disabled; null when no field can take it.
    class GenericFormFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        explicit GenericFormFocusTraverser (std::vector<std::shared_ptr<Component>> fieldList) : fields (std::move (fieldList)) {}
        Component* getDefaultComponent (Component*) override { return nullptr; }
        Component* getNextComponent (Component* current) override { return step (current, 1); }
        Component* getPreviousComponent (Component* current) override { return step (current, -1); }

    private:
        Component* step (Component* current, int direction) const;
        std::vector<std::shared_ptr<Component>> fields;
    };

    KVLGenericForm();

    void setFields (std::vector<std::shared_ptr<Component>> newFields);
    const std::vector<std::shared_ptr<Component>>& getFields() const noexcept { return fields; }
    void setPlaceByGoldenSection (bool b) noexcept { placeByGoldenSection = b; }

    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    void resized() override;

    static bool isFloating (const Component& c) { return static_cast<bool> (c.getProperties()["floating"]); }

protected:
    std::vector<std::shared_ptr<Component>> fields;
    bool placeByGoldenSection = false;
};

class KVLModalViewer : public KVLMetaComponentWithBackground, public AsyncUpdater, public KVLSignals::Trackable
{
public:
    struct ModalSettings
    {
        bool showDismissButton = false;
        std::map<int, var> values; // key 0: the preset form type
    };
    static ModalSettings makeModalSettings (int type) { return { true, { { 0, var (type) } } }; }

    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
        std::atomic<float> level { 0.5f };
    };

    KVLModalViewer();
    ~KVLModalViewer() override;

    void requestDismiss() { dismissRequested.emit(); }
    void setSettings (const ModalSettings& s);
    const ModalSettings& getSettings() const noexcept { return settings; }
    void showModal (std::shared_ptr<Component> modal, const ModalSettings& s);
    void close();
    virtual void clearModals();

    Component* getCurrentModal() const noexcept { return currentModal.get(); }
    size_t getPendingReleaseCount() const noexcept { return pendingRelease.size(); }
    KVLTextButton& getDismissButton() noexcept { return *dismissButton; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    void handleAsyncUpdate() override;
    bool keyPressed (const KeyPress& key) override;
    void resized() override;

    KVLSignals::Signal<void()> dismissRequested;
    std::atomic<bool> showing { false };

private:
    void onDismissClicked (unsigned, unsigned) { requestDismiss(); }

    ModalSettings settings;
    std::shared_ptr<KVLTextButton> dismissButton;
    std::shared_ptr<Component> currentModal;
    std::vector<std::shared_ptr<Component>> pendingRelease;
    std::shared_ptr<Painter> painter;
};
} // namespace juce
