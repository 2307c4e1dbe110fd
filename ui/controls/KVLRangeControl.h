#pragma once
// The range control: two parameters that form a range (a lower and an upper limit) edited
// with two sliders over one track, the low end a slider in mode 1, the high end in mode 2.
// It draws the pair's background and label once, a translucent bar between the two value
// boxes with lines joining it to each box, keeps its focus ring around the bar, and routes
// arrow keys to both sliders. It is no control itself: the two sliders are the controls of
// the two parameters (the editor lists and connects them).

#include "framework/KVLSignals.h"
#include "ui/controls/KVLKeyHandler.h"
#include "ui/controls/KVLSlider.h"
#include "ui/toolkit/DVNDataMover.h"
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLSkiaComponent.h"

#include <atomic>
#include <memory>

namespace juce
{
class KVLRangeControl : public KVLComponent, public KVLFocusRing, public KVLSignals::Trackable, public KVLKeyHandler
{
public:
    class Painter : public PainterBase
    {
    public:
        struct Data
        {
            KVLPoint2f lowHandle, highHandle; // value box centres, control coordinates
            float bar[4] { 0, 0, 0, 0 };      // left, top, right, bottom
            uint32_t colour = 0;              // the low parameter's colour, opaque
        };

        // lowPainter: the low slider's painter, which draws the pair's artwork.
        Painter (Scaffold* scaffold, std::shared_ptr<KVLControlPainter> lowPainter);
        void paint (SkCanvas* canvas) override;

        DVNDataMover<Data> data;

    private:
        std::shared_ptr<KVLControlPainter> lowPainter;
        Data taken;
    };

    // Both indices must be below 29 (std::out_of_range otherwise, from the sliders).
    KVLRangeControl (KVLAudioParameter* lowParameter, unsigned lowIndex, KVLAudioParameter* highParameter, unsigned highIndex);
    ~KVLRangeControl() override;

    void mouseDown (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    // The per-frame tick: ticks both sliders; true when it republished the painter data.
    bool update (bool force) override;

    bool handleKeyDown (const KeyRecord& key) override;
    bool handleKeyUp (const KeyRecord& key) override;
    bool isKeyHandlerOf (Component* component) override;

    const std::shared_ptr<KVLSlider> low, high;

    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }
    bool isMousePressed() const noexcept { return mousePressed.load(); }
    bool isUpdateNeeded() const noexcept { return needsUpdate.load(); }

    // From the focused range control, Tab reaches the high slider and Shift-Tab the low one.
    class KVLKeyboardFocusTraverser : public KeyboardFocusTraverser
    {
    public:
        KVLKeyboardFocusTraverser (KVLSlider* low, KVLSlider* high) : lowSlider (low), highSlider (high) {}
        Component* getDefaultComponent (Component*) override { return usable (lowSlider); }
        Component* getNextComponent (Component*) override { return usable (highSlider); }
        Component* getPreviousComponent (Component*) override { return usable (lowSlider); }

    private:
        static Component* usable (KVLSlider* s)
        {
            return s != nullptr && s->getWantsKeyboardFocus() && s->isEnabled() ? s : nullptr;
        }
        KVLSlider* lowSlider;
        KVLSlider* highSlider;
    };

private:
    void markNeedsUpdate() { needsUpdate.store (true); }
    void updateMouseInterception();
    void handFocusToEditor();
    void applyFade();

    std::shared_ptr<Painter> painter;
    std::atomic<bool> mousePressed { false };
    std::atomic<bool> needsUpdate { false };
};
} // namespace juce
