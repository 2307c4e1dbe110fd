#pragma once
// Tooltips (window, placement through the look and feel, a holder that can switch its text
// on and off) and the editor-wide focus ring overlay with its marching dashed outline.

#include "ui/toolkit/KVLSkiaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class KVLTooltipWindow : public TooltipWindow
{
public:
    explicit KVLTooltipWindow (int delayMs = 700) : TooltipWindow (nullptr, delayMs) {}
    bool hitTest (int x, int y) override;
    // JUCE's, and also while JUCE takes the process for a background one but the window that
    // holds the component's has the keyboard focus (see KVLWindowFocus.h).
    String getTipFor (Component& c) override;

private:
    // The window system's answer, asked again after 250 ms or for another window.
    struct FocusAnswer
    {
        const ComponentPeer* peer = nullptr;
        uint32 time = 0;
        bool focused = false;
    } focusAnswer;
};

class KVLTooltipClient : public SettableTooltipClient
{
public:
    void setHovering (bool isHovering) { hovering = isHovering; }
    void showTooltip();
    void hideTooltip();
    void setTooltipText (const String& newText);
    const String& getStoredTooltipText() const noexcept { return text; }
    bool isTooltipShowing() const noexcept { return showing; }

private:
    bool hovering = false;
    bool showing = false;
    String text;
};

struct KVLFocusRing
{
    struct Data
    {
        int32_t id = -1;
        float colour[4] { 0, 0, 0, 0 };
        float dash = 4, gap = 3, outset = 3;
        bool visible = false;
        float x = 0, y = 0, cornerRadius = 0, width = 0, height = 0;
        float strokeWidth = 2;
        int32_t kind = 0; // 0 rounded rectangle, 1 diagonal line, 2 closing bracket, 3 lines above and below
        AffineTransform transform;

        bool operator== (const Data& o) const noexcept;
        bool operator!= (const Data& o) const noexcept { return ! (*this == o); }
    };

    virtual ~KVLFocusRing() = default;

    // The owner's working record. Only the owner's thread reads or writes it (the message
    // thread for controls; the render thread for the sketch host, whose ring follows the
    // sketch's focused layer): other threads see only published records.
    std::shared_ptr<Data> focusRingData = std::make_shared<Data>();

    // Owner's thread, after changing the working record: when it differs from the record last
    // published, a copy of it becomes the published record. A published record is never
    // changed, so a reader on another thread always has one whole record.
    void publishFocusRing();
    // The record last published (the no-ring value before the first); any thread.
    std::shared_ptr<const Data> getPublishedFocusRing() const { return std::atomic_load (&published); }

private:
    std::shared_ptr<const Data> published = std::make_shared<const Data>();
};

// The ring's path in the overlay's coordinates (before the transform).
SkPath focusRingPath (const KVLFocusRing::Data& d);
// The dash intervals that fill a path of length L with whole periods; false when none fit.
bool focusRingDash (float length, float dash, float gap, float& on, float& off);

class KVLFocusRingParent : public KVLComponent
{
public:
    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        void paint (SkCanvas* canvas) override;
        float phase = 0.0f;
        KVLFocusRing::Data data;
    };

    KVLFocusRingParent();

    bool update (bool force) override;
    // Timer, before the snapshot: the focused widget's published ring (null for none) and its
    // bounds in the editor.
    void setTarget (std::shared_ptr<const KVLFocusRing::Data> target, Rectangle<int> focusedBoundsInEditor);
    // Render callback, before the texture pass, with the ring the frame was captured with.
    void syncForFrame (const std::shared_ptr<const KVLFocusRing::Data>& snapshotTarget);
    std::shared_ptr<const KVLFocusRing::Data> getTarget() const { return std::atomic_load (&target); }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

private:
    bool targetChanged = false;
    std::shared_ptr<const KVLFocusRing::Data> target;
    KVLFocusRing::Data shown;
    std::shared_ptr<Painter> painter;
};
} // namespace juce
