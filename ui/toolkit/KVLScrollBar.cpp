/*
 * Implements a scroll bar and a viewport that scrolls one component with two such bars. A bar
 * keeps a total range and a visible range, derives its thumb from them and emits scrolled when the
 * visible start is changed. The viewport answers by moving its content, while its own layout
 * pushes the content's position back into the bars; the laying flag and the equality checks keep
 * these two directions from chasing each other. The thumb reaches the painter as one atomic
 * record, so painting does not read the bar's other fields.
 */
#include "ui/toolkit/KVLScrollBar.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
int roundHalfAway (double v) { return static_cast<int> (std::round (v)); }
} // namespace

void KVLScrollBar::Painter::paint (SkCanvas* canvas)
{
    // Loading the record once keeps its four numbers consistent while the bar publishes new ones.
    const ThumbRecord r = thumb.load();
    if (r.areaSize < 1)
        return;
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    SkPaint track;
    track.setAntiAlias (true);
    track.setColor (scaffold->findColour (ScrollBar::trackColourId));
    canvas->drawRect (SkRect::MakeXYWH (0.0f, 0.0f, 1.0f, h), track);

    const float length = r.areaSize > r.twiceThickness ? static_cast<float> (r.size) : 0.0f;
    const float start = static_cast<float> (r.start);
    // The thumb is inset by one pixel at both ends: start 20 and length 40 give a rectangle from
    // 21 to 59. The maximums keep a short thumb from getting a negative size.
    const SkRect rect = vertical ? SkRect::MakeXYWH (2.0f, start + 1.0f, std::max (w - 3.0f, 0.0f), std::max (length - 2.0f, 0.0f))
                                 : SkRect::MakeXYWH (start + 1.0f, 1.0f, std::max (length - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    uint32_t colour = scaffold->findColour (ScrollBar::thumbColourId);
    if (hovered.load())
    {
        // Cuts the distance to white to 80 percent, so a channel of 100 becomes 131 and 255 stays
        // 255. Alpha is left as it was.
        auto lighten = [] (uint32_t part) { return static_cast<uint32_t> (255.0f - 0.8f * (255.0f - static_cast<float> (part))); };
        colour = (colour & 0xFF000000u) | (lighten ((colour >> 16) & 0xFF) << 16) | (lighten ((colour >> 8) & 0xFF) << 8)
                 | lighten (colour & 0xFF);
    }
    SkPaint p;
    p.setAntiAlias (true);
    p.setColor (colour);
    canvas->drawRRect (SkRRect::MakeRectXY (rect, 4.0f, 4.0f), p);
}

// ---------------------------------------------------------------------------

KVLScrollBar::KVLScrollBar (int orientation)
    : painter (std::make_shared<Painter> (getScaffold().get(), orientation != 0)), vertical (orientation != 0)
{
    setPainter (painter);
    publishThumb();
}

// Shifts a range into the total without changing its length: with a total of 0 to 100, 90 to 110
// becomes 80 to 100. A range at least as long as the total is replaced by the whole total.
Range<double> KVLScrollBar::constrain (double s, double e) const noexcept
{
    const double z = e - s;
    if (totalEnd - totalStart > z)
    {
        s = std::clamp (s, totalStart, totalEnd - z);
        return { s, std::max (s + z, s) };
    }
    return { totalStart, totalEnd };
}

void KVLScrollBar::setTotalLength (double length)
{
    if (totalStart == 0.0 && totalEnd == length)
    {
        updateThumb();
        return;
    }
    totalStart = 0.0;
    totalEnd = length;
    const auto fitted = constrain (visibleStart, visibleEnd);
    if (fitted.getStart() != visibleStart || fitted.getEnd() != visibleEnd)
    {
        visibleStart = fitted.getStart();
        visibleEnd = fitted.getEnd();
        // The fields and the thumb are updated before the signal, so a listener that queries the
        // bar sees the new state.
        updateThumb();
        scrolled.emit (this, visibleStart);
    }
    updateThumb();
}

// Stores the range as given; callers pass it through constrain() first. The early return also ends
// the loop in which a scroll moves the content and the resulting layout sets the same range again.
void KVLScrollBar::setCurrentRange (double start, double end)
{
    if (start == visibleStart && end == visibleEnd)
        return;
    visibleStart = start;
    visibleEnd = end;
    updateThumb();
    scrolled.emit (this, start);
}

void KVLScrollBar::resized()
{
    const int length = vertical ? getHeight() : getWidth();
    const int t = thickness();
    // A bar shorter than twice its thickness plus 32 gets an empty thumb area, and the painter
    // then draws nothing. With a thickness of 10 the limit is 52 pixels.
    if (length < 2 * t + 32)
    {
        thumbAreaStart = length / 2;
        thumbAreaSize = 0;
    }
    else
    {
        thumbAreaStart = 0;
        thumbAreaSize = length;
    }
    // updateThumb() publishes only when the thumb's start or length changes, but the record also
    // carries the area size and thickness, which a resize can change alone.
    publishThumb();
    updateThumb();
}

// Maps the visible range to pixels. With an area of 200, a total of 1000 and a visible range of
// 300 to 550, the length is 200 * 250 / 1000 = 50 and the start is 150 * 300 / 750 = 60.
void KVLScrollBar::updateThumb()
{
    const double n = totalEnd - totalStart, v = visibleEnd - visibleStart;
    const int t = thickness();
    int length = n > 0.0 ? roundHalfAway (thumbAreaSize * v / n) : thumbAreaSize;
    // Keeps the thumb large enough to grab, yet at least one pixel shorter than its area so that
    // it can still move.
    if (length < 2 * t)
        length = std::min (2 * t, thumbAreaSize - 1);
    length = std::min (length, thumbAreaSize);
    int start;
    // This test also protects the division by n - v. When everything fits, the bar hides itself.
    if (n > v)
    {
        start = thumbAreaStart + roundHalfAway ((thumbAreaSize - length) * (visibleStart - totalStart) / (n - v));
        // The base method is called because this class's own setVisible() would overwrite
        // wantsVisible.
        Component::setVisible (wantsVisible && v > 0.0);
    }
    else
    {
        start = thumbAreaStart;
        Component::setVisible (false);
    }
    if (start != thumbStart || length != thumbSize)
    {
        thumbStart = start;
        thumbSize = length;
        publishThumb();
        markDirty();
    }
}

void KVLScrollBar::publishThumb()
{
    const ThumbRecord next { thumbAreaSize, thumbStart, thumbSize, 2 * thickness() };
    ThumbRecord expected = painter->thumb.load();
    // A failed exchange reloads expected, so the loop runs until the record equals next or the
    // exchange succeeds.
    while (! (expected == next) && ! painter->thumb.compare_exchange_weak (expected, next))
    {
    }
}

void KVLScrollBar::setVisible (bool shouldBeVisible)
{
    // The wish is remembered even if there is nothing to scroll now, so that updateThumb() can
    // show the bar once the content outgrows the view.
    wantsVisible = shouldBeVisible;
    const double v = visibleEnd - visibleStart;
    Component::setVisible (shouldBeVisible && (totalEnd - totalStart) > v && v > 0.0);
}

// Only stores the flag for the painter; a caller that needs a repaint must also call markDirty().
void KVLScrollBar::setHover (bool over)
{
    painter->hovered.store (over);
}

void KVLScrollBar::mouseMove (const MouseEvent& e) { setHover (getLocalBounds().contains (e.getPosition())); }

void KVLScrollBar::mouseEnter (const MouseEvent&)
{
    setHover (true);
    markDirty();
}

void KVLScrollBar::mouseExit (const MouseEvent&)
{
    setHover (false);
    markDirty();
}

// A press before or after the thumb scrolls by one visible length, and a press on it starts a
// drag. With a total of 100 and 70 to 90 visible, a press after the thumb asks for 90 to 110 and
// gets 80 to 100.
void KVLScrollBar::mouseDown (const MouseEvent& e)
{
    draggingThumb = false;
    const int pos = along (e);
    dragStartPosition = pos;
    lastMousePosition = pos;
    dragStartValue = visibleStart;
    const double v = visibleEnd - visibleStart;
    if (pos < thumbStart)
    {
        const auto r = constrain (visibleStart - v, visibleEnd - v);
        setCurrentRange (r.getStart(), r.getEnd());
    }
    else if (pos >= thumbStart + thumbSize)
    {
        const auto r = constrain (visibleStart + v, visibleEnd + v);
        setCurrentRange (r.getStart(), r.getEnd());
    }
    else
        draggingThumb = thumbSize < thumbAreaSize && 2 * thickness() < thumbAreaSize;
}

void KVLScrollBar::mouseDrag (const MouseEvent& e)
{
    const int pos = along (e);
    if (draggingThumb && pos != lastMousePosition && thumbSize < thumbAreaSize)
    {
        const double n = totalEnd - totalStart, v = visibleEnd - visibleStart;
        // Measured from the press, not from the last event, so rounding does not add up. With a
        // total of 1000, 250 visible, an area of 200 and a thumb of 50, one pixel is 750 / 150 = 5
        // units. The check above keeps the divisor positive.
        const double start = dragStartValue + (n - v) * (pos - dragStartPosition) / (thumbAreaSize - thumbSize);
        const auto r = constrain (start, start + v);
        setCurrentRange (r.getStart(), r.getEnd());
    }
    lastMousePosition = pos;
}

void KVLScrollBar::mouseUp (const MouseEvent&)
{
    draggingThumb = false;
    markDirty();
}

void KVLScrollBar::mouseWheelMove (const MouseEvent&, const MouseWheelDetails& wheel)
{
    float d = (vertical ? wheel.deltaY : wheel.deltaX) * 10.0f;
    // Small deltas still move one whole step: 0.05 * 10 = 0.5 is raised to 1. A positive delta
    // scrolls towards the start.
    if (d != 0.0f && std::abs (d) < 1.0f)
        d = d < 0.0f ? -1.0f : 1.0f;
    const auto r = constrain (visibleStart - d * singleStep, visibleEnd - d * singleStep);
    setCurrentRange (r.getStart(), r.getEnd());
}

// ---------------------------------------------------------------------------

KVLViewport::KVLViewport()
{
    // The holder lets clicks through itself while its children still receive them.
    contentHolder.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (contentHolder);
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);
    verticalBar = std::make_unique<KVLScrollBar> (1);
    horizontalBar = std::make_unique<KVLScrollBar> (0);
    addChildComponent (verticalBar.get());
    addChildComponent (horizontalBar.get());
    verticalBar->scrolled.connect (this, &KVLViewport::scrollBarMoved);
    horizontalBar->scrolled.connect (this, &KVLViewport::scrollBarMoved);
    updateLayout();
}

KVLViewport::~KVLViewport()
{
    // The content is shared and may outlive the viewport, so it must not keep a pointer to this
    // listener or stay a child of the holder.
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        contentHolder.removeChildComponent (content.get());
    }
    content.reset();
}

void KVLViewport::setViewedComponent (std::shared_ptr<Component> c)
{
    if (c == content)
        return;
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        contentHolder.removeChildComponent (content.get());
    }
    content = std::move (c);
    if (content != nullptr)
    {
        contentHolder.addAndMakeVisible (content.get());
        // Placed before the listener is attached, so this move does not start a layout of its own;
        // updateLayout() runs once at the end.
        placeContent (0, 0);
        content->removeComponentListener (this);
        content->addComponentListener (this);
    }
    updateLayout();
}

void KVLViewport::setScrollBarsShown (bool showVertical, bool showHorizontal)
{
    if (showVertical == showVerticalBar && showHorizontal == showHorizontalBar)
        return;
    showVerticalBar = showVertical;
    showHorizontalBar = showHorizontal;
    updateLayout();
}

void KVLViewport::setViewPosition (int x, int y) { placeContent (x, y); }

// Takes a scroll position, so the content moves the opposite way, and clamps it. With a holder 300
// wide and content 1000 wide, x = 800 gives -700, the furthest left allowed. Content smaller than
// the holder is pinned to 0.
void KVLViewport::placeContent (int x, int y)
{
    if (content == nullptr)
        return;
    Point<int> p (x, y);
    // The top-left position is set before the transform applies, so the requested point is
    // converted to those units first.
    if (! content->getTransform().isIdentity())
        p = p.transformedBy (content->getTransform().inverted());
    const int hw = contentHolder.getWidth(), hh = contentHolder.getHeight();
    const int cw = content->getWidth(), ch = content->getHeight();
    const int nx = cw >= hw ? jlimit (hw - cw, 0, -p.x) : 0;
    const int ny = ch >= hh ? jlimit (hh - ch, 0, -p.y) : 0;
    content->setTopLeftPosition (nx, ny);
}

// Decides which bars are needed, sizes the holder and the bars, then places the content. Moving
// the content can call back into this method through the component listener, so it has to cope
// with being re-entered.
void KVLViewport::updateLayout()
{
    const int vw = getWidth(), vh = getHeight(), bt = barThickness;
    const bool canShow = vw > bt && vh > bt;
    const bool canShowH = showHorizontalBar && canShow, canShowV = showVerticalBar && canShow;
    int areaW = vw, areaH = vh;
    bool hVisible = false, vVisible = false;
    if (content != nullptr)
    {
        const auto b = content->getBounds();
        // A negative position counts as overflow as well, so content that is scrolled away from
        // its start is noticed even if its far edge is inside.
        auto overflowsX = [&b] (int width) { return b.getX() < 0 || b.getRight() > width; };
        auto overflowsY = [&b] (int height) { return b.getY() < 0 || b.getBottom() > height; };
        if (overflowsX (vw) || overflowsY (vh))
        {
            vVisible = canShowV && overflowsY (vh);
            hVisible = canShowH && overflowsX (vw);
            if (vVisible) areaW -= bt;
            if (hVisible) areaH -= bt;
            if (overflowsX (areaW) || overflowsY (areaH))
            {
                // One bar takes room from the other axis and may make the second bar necessary. In
                // a 200 by 200 view with bars of 10, content of 195 by 500 needs the vertical bar;
                // that leaves a width of 190, so the horizontal one appears too.
                if (canShowV && ! vVisible && overflowsY (areaH)) { vVisible = true; areaW = vw - bt; }
                if (canShowH && ! hVisible && overflowsX (areaW)) { hVisible = true; areaH = vh - bt; }
            }
        }
    }
    // The old value is restored instead of false, so that a nested layout does not end the outer
    // one's protection.
    const bool wasLaying = laying;
    laying = true;
    contentHolder.setBounds (0, 0, areaW, areaH);
    const auto cb = content != nullptr ? content->getBounds() : Rectangle<int>();
    Point<int> origin (-cb.getX(), -cb.getY());

    horizontalBar->setBounds (0, areaH, areaW, bt);
    // The total must be set before constrain(), which works against it.
    horizontalBar->setTotalLength (std::max (cb.getWidth(), 0));
    auto hr = horizontalBar->constrain (origin.x, origin.x + areaW);
    horizontalBar->setCurrentRange (hr.getStart(), hr.getEnd());
    horizontalBar->setSingleStep (16.0);
    verticalBar->setBounds (areaW, 0, bt, areaH);
    verticalBar->setTotalLength (std::max (cb.getHeight(), 0));
    auto vr = verticalBar->constrain (origin.y, origin.y + areaH);
    verticalBar->setCurrentRange (vr.getStart(), vr.getEnd());
    verticalBar->setSingleStep (16.0);

    // An axis that may have a bar but needs none goes back to 0. Where a bar is not allowed, the
    // position is kept, so content can still be scrolled through setViewPosition().
    if (! (hVisible || ! canShowH))
        origin.x = 0;
    if (! (vVisible || ! canShowV))
        origin.y = 0;
    horizontalBar->setVisible (hVisible);
    verticalBar->setVisible (vVisible);
    laying = wasLaying;

    if (content == nullptr)
        return;
    const auto before = content->getPosition();
    placeContent (origin.x, origin.y);
    if (content->getPosition() != before)
        return; // the move laid out again through the listener
    // Remembers the scroll position of both axes; scrollBarMoved() uses it for the axis whose bar
    // did not move.
    lastVisibleArea = { origin.x, origin.y, std::min (cb.getWidth() - origin.x, areaW), std::min (cb.getHeight() - origin.y, areaH) };
    // Applies each bar's constrained start, rounded to a pixel, with the other axis held at
    // origin.
    placeContent (roundToInt (horizontalBar->getCurrentRange().getStart()), origin.y);
    placeContent (origin.x, roundToInt (verticalBar->getCurrentRange().getStart()));
}

void KVLViewport::scrollBarMoved (KVLScrollBar* bar, double start)
{
    // The layout sets both bars itself and places the content at its end.
    if (laying)
        return;
    const int s = roundToInt (start);
    if (bar == horizontalBar.get())
        placeContent (s, lastVisibleArea.getY());
    else
        placeContent (lastVisibleArea.getX(), s);
}

void KVLViewport::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    const bool hVisible = horizontalBar->isVisible(), vVisible = verticalBar->isVisible();
    // With Ctrl, Alt or Command held, or no bar visible, the event goes to the base class, which
    // passes it on to the parent.
    if (e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isCommandDown() || (! hVisible && ! vVisible))
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }
    auto scaled = [] (float delta) {
        // A delta of 0.25 moves 56 pixels, and any nonzero delta moves at least one.
        float d = delta * 224.0f;
        if (d != 0.0f && std::abs (d) < 1.0f)
            d = d < 0.0f ? -1.0f : 1.0f;
        return static_cast<int> (std::round (d));
    };
    const int dx = scaled (wheel.deltaX), dy = scaled (wheel.deltaY);
    int x = lastVisibleArea.getX(), y = lastVisibleArea.getY();
    if (content != nullptr)
    {
        // The content's actual position is preferred to the remembered area as the starting point.
        x = -content->getX();
        y = -content->getY();
    }
    if (dx != 0 && dy != 0 && hVisible && vVisible)
    {
        x -= dx;
        y -= dy;
    }
    else if (! hVisible)
    {
        // With just the vertical bar, a horizontal delta is ignored.
        if (vVisible && dy != 0)
            y -= dy;
        else
        {
            Component::mouseWheelMove (e, wheel);
            return;
        }
    }
    else if (dx != 0)
        x -= dx;
    else if (! e.mods.isShiftDown() && vVisible)
    {
        // Here both bars are visible, Shift is up and there is no horizontal delta, so the wheel
        // scrolls vertically.
        if (dy == 0)
        {
            Component::mouseWheelMove (e, wheel);
            return;
        }
        y -= dy;
    }
    else
    {
        if (dy == 0)
        {
            Component::mouseWheelMove (e, wheel);
            return;
        }
        // With Shift held, or with only the horizontal bar, a vertical wheel scrolls sideways.
        x -= dy;
    }
    // placeContent() clamps the result, so the sums above need no range checks. At the end of the
    // range the event is still consumed and not passed to the parent.
    placeContent (x, y);
}
} // namespace juce
