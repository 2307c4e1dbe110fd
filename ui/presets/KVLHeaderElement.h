#pragma once
// The header of one preset section: a 20 px title bar with a fold button and the section's
// name, and below it the section's rows, which it creates, places and shows or hides. It
// receives its rows' mouse signals: a press selects and applies the preset, a popup-menu click
// asks for the row menu, and in a section of the user file a drag reorders the presets (the
// overlay draws a line where the preset would land). The fold state is the controller's
// section flag.

#include "ui/presets/KVLPresetElement.h"
#include "ui/toolkit/KVLTextButton.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace juce
{
class KVLHeaderElement : public KVLMetaComponentWithBackground, public KVLSignals::Trackable
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;

        std::atomic<bool> open { false };
        std::atomic<bool> isLastSection { false };
        KVLTextRun title;
    };

    // Draws the drop line while a row is dragged; takes no clicks.
    class DraggableElement : public KVLComponent
    {
    public:
        class Painter : public PainterBase
        {
        public:
            explicit Painter (Scaffold* s) : PainterBase (0, s) {}
            void paint (SkCanvas* canvas) override;

            std::atomic<int> lineY { 0 };
            std::atomic<bool> showLine { false };
        };

        explicit DraggableElement (std::vector<std::shared_ptr<KVLPresetElement>> rows);

        // Starts a drag of row index (nothing with fewer than two rows or a row out of range).
        void startDrag (int index);
        void endDrag();
        // The slot the dragged row would be dropped into (the gap before row t, or after the
        // last row when t is the number of rows); none when it would stay where it is.
        std::optional<int> dropTarget() const;

        bool dragging = false;
        int draggedIndex = 0;
        Point<int> dragOffset;
        std::vector<std::shared_ptr<KVLPresetElement>> rows;
        std::shared_ptr<Painter> painter;
    };

    KVLHeaderElement (std::shared_ptr<KVLPresetController> controller, int sectionIndex);
    ~KVLHeaderElement() override;

    void applyOpenState (bool open);
    void toggleOpen();
    void syncOpenState (unsigned sectionIndex);

    // A row's mouse event: row is the row's position in the section, uuid its preset's.
    void handlePresetMouse (int row, const std::string& uuid, const MouseEvent& e, bool isUp);

    bool isReorderLocked() const noexcept { return reorderLocked; }
    int getSectionIndex() const noexcept { return sectionIndex; }
    int getFirstPresetIndex() const noexcept { return firstPresetIndex; }
    const std::vector<std::shared_ptr<KVLPresetElement>>& getRows() const noexcept { return rows; }
    KVLTextButton& getFoldButton() noexcept { return foldButton; }
    DraggableElement& getDragOverlay() noexcept { return *dragOverlay; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }
    // Whether the controller's section of this header is open.
    bool isSectionOpen() const;

    void mouseDown (const MouseEvent& e) override;
    bool keyPressed (const KeyPress&) override { return false; }
    void resized() override;
    bool update (bool force) override;

    // After every fold change: the list lays itself out again.
    KVLSignals::Signal<void()> openStateChanged;
    // A popup-menu click on a row: its preset's uuid and index in the controller's list.
    KVLSignals::Signal<void (std::string, unsigned)> presetMenuRequested;
    // A change the controller refused (the user file could not be written, the preset is gone).
    KVLSignals::Signal<void (String)> operationFailed;

private:
    void onFoldClicked (unsigned, unsigned) { toggleOpen(); }
    // The controller index of the preset that row shows, when the controller still holds it
    // there (or, after a reload, elsewhere under the same unique uuid).
    std::optional<unsigned> resolveRow (int row, const std::string& uuid) const;
    void showDropLine();

    std::shared_ptr<KVLPresetController> controller;
    int sectionIndex;
    bool reorderLocked = true;
    int firstPresetIndex = 0;
    KVLTextButton foldButton { 0, 2 };
    std::vector<std::shared_ptr<KVLPresetElement>> rows;
    std::unique_ptr<DraggableElement> dragOverlay;
    std::shared_ptr<Painter> painter;
};
} // namespace juce
