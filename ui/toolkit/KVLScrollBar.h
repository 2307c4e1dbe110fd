#pragma once
// The drawn scroll bar (a total range, a visible range inside it, a thumb, page steps and
// wheel steps) and the viewport that scrolls one content component with two auto-hiding bars.

#include "ui/toolkit/KVLSkiaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace juce
{
class KVLScrollBar : public KVLComponent
{
public:
    // What the painter needs of the thumb, replaced whole so it is never seen half-written.
    struct ThumbRecord
    {
        int32_t areaSize = 0, start = 0, size = 0, twiceThickness = 0;
        bool operator== (const ThumbRecord& o) const noexcept
        {
            return areaSize == o.areaSize && start == o.start && size == o.size && twiceThickness == o.twiceThickness;
        }
    };

    class Painter : public PainterBase
    {
    public:
        Painter (Scaffold* s, bool isVertical) : PainterBase (0, s), vertical (isVertical) {}
        void paint (SkCanvas* canvas) override;

        const bool vertical;
        std::atomic<bool> hovered { false };
        std::atomic<ThumbRecord> thumb {};
    };

    // orientation: 1 vertical, 0 horizontal.
    explicit KVLScrollBar (int orientation);

    void setTotalLength (double length);
    void setCurrentRange (double start, double end);
    void setSingleStep (double step) noexcept { singleStep = step; }
    // The visible range [start, end) fitted into the total range.
    Range<double> constrain (double start, double end) const noexcept;

    Range<double> getTotalRange() const noexcept { return { totalStart, totalEnd }; }
    Range<double> getCurrentRange() const noexcept { return { visibleStart, visibleEnd }; }
    double getSingleStep() const noexcept { return singleStep; }
    int getThumbStart() const noexcept { return thumbStart; }
    int getThumbSize() const noexcept { return thumbSize; }
    int getThumbAreaStart() const noexcept { return thumbAreaStart; }
    int getThumbAreaSize() const noexcept { return thumbAreaSize; }
    bool isVertical() const noexcept { return vertical; }
    bool isDraggingThumb() const noexcept { return draggingThumb; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    void resized() override;
    void setVisible (bool shouldBeVisible) override;
    void mouseMove (const MouseEvent&) override;
    void mouseEnter (const MouseEvent&) override;
    void mouseExit (const MouseEvent&) override;
    void mouseDown (const MouseEvent&) override;
    void mouseDrag (const MouseEvent&) override;
    void mouseUp (const MouseEvent&) override;
    void mouseWheelMove (const MouseEvent&, const MouseWheelDetails&) override;

    KVLSignals::Signal<void (KVLScrollBar*, double)> scrolled;

private:
    int thickness() const noexcept { return std::min (getWidth(), getHeight()); }
    int along (const MouseEvent& e) const noexcept { return vertical ? e.getPosition().y : e.getPosition().x; }
    void updateThumb();
    void publishThumb();
    void setHover (bool over);

    std::shared_ptr<Painter> painter;
    double totalStart = 0.0, totalEnd = 1.0;
    double visibleStart = 0.0, visibleEnd = 1.0;
    double singleStep = 0.1;
    double dragStartValue = 0.0;
    int dragStartPosition = 0, lastMousePosition = 0;
    int thumbAreaStart = 0, thumbAreaSize = 0, thumbStart = 0, thumbSize = 0;
    bool vertical;
    bool draggingThumb = false;
    bool wantsVisible = true;
};

class KVLViewport : public KVLSkiaComponent, public KVLSignals::Trackable, public ComponentListener
{
public:
    static constexpr int barThickness = 8;

    KVLViewport();
    ~KVLViewport() override;

    void setViewedComponent (std::shared_ptr<Component> newContent);
    Component* getViewedComponent() const noexcept { return content.get(); }
    void setScrollBarsShown (bool showVertical, bool showHorizontal);
    void setViewPosition (int x, int y);
    // The part of the content shown at the last layout (x, y, width, height).
    Rectangle<int> getLastVisibleArea() const noexcept { return lastVisibleArea; }
    Component& getContentHolder() noexcept { return contentHolder; }
    KVLScrollBar& getVerticalBar() noexcept { return *verticalBar; }
    KVLScrollBar& getHorizontalBar() noexcept { return *horizontalBar; }

    virtual void updateLayout();
    void scrollBarMoved (KVLScrollBar* bar, double start);

    void resized() override { updateLayout(); }
    void mouseWheelMove (const MouseEvent&, const MouseWheelDetails&) override;
    void componentMovedOrResized (Component&, bool, bool) override { updateLayout(); }

private:
    // Moves the content so that its point (x, y) lies at the holder's origin, clamped.
    void placeContent (int x, int y);

    std::unique_ptr<KVLScrollBar> verticalBar, horizontalBar;
    Component contentHolder;
    std::shared_ptr<Component> content;
    Rectangle<int> lastVisibleArea;
    bool showHorizontalBar = true, showVerticalBar = true;
    bool laying = false;
};
} // namespace juce
