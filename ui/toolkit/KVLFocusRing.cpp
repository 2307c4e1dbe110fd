/*
 * Switches tooltips on and off and draws a marching dashed outline around the widget that has the
 * keyboard focus. A ring's owner edits a working record and publishes an unchanging copy of it.
 * The overlay takes that copy as its target through setTarget, and syncForFrame passes the record
 * captured with a frame on to the painter. The painter turns the record into a path, fits the
 * dashes to its length and strokes it. Published records and the target cross threads as
 * atomically swapped shared pointers, so a reader keeps one whole record while the owner goes on
 * editing.
 */
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLWindowFocus.h"

#include <cmath>

namespace juce
{
bool KVLTooltipWindow::hitTest (int x, int y)
{
    // Leaves a border of 12 pixels that does not react to the mouse. At a width of 100, x from 12
    // to 87 is inside; a window 24 pixels wide or less has no inside at all.
    if (x < 12 || y < 12 || x >= 12 + std::max (getWidth() - 24, 0) || y >= 12 + std::max (getHeight() - 24, 0))
        return false;
    return TooltipWindow::hitTest (x, y);
}

String KVLTooltipWindow::getTipFor (Component& c)
{
    auto tip = TooltipWindow::getTipFor (c);
    if (tip.isNotEmpty() || Process::isForegroundProcess())
        return tip;
    // The tests JUCE makes besides the process's foreground state.
    auto* client = dynamic_cast<TooltipClient*> (&c);
    auto* peer = c.getPeer();
    if (client == nullptr || peer == nullptr || ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
        c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    const auto now = Time::getMillisecondCounter();
    // The unsigned subtraction still gives the elapsed time after the millisecond counter wraps to
    // zero.
    if (peer != focusAnswer.peer || now - focusAnswer.time >= 250)
        focusAnswer = { peer, now, KVLWindowFocus::topLevelHasKeyboardFocus (*peer) };
    return focusAnswer.focused ? client->getTooltip() : String();
}

// The text reaches JUCE only when setHovering (true) came first. Once showing is set, further
// calls change nothing until hideTooltip.
void KVLTooltipClient::showTooltip()
{
    if (hovering && ! showing)
        setTooltip (text);
    showing = true;
}

// Clears only the text JUCE sees; the stored text stays, so a later showTooltip can bring it back.
void KVLTooltipClient::hideTooltip()
{
    if (showing)
        setTooltip ({});
    showing = false;
}

void KVLTooltipClient::setTooltipText (const String& newText)
{
    text = newText;
    if (hovering && showing)
        setTooltip (text);
}

bool KVLFocusRing::Data::operator== (const Data& o) const noexcept
{
    return id == o.id && colour[0] == o.colour[0] && colour[1] == o.colour[1] && colour[2] == o.colour[2]
           && colour[3] == o.colour[3] && dash == o.dash && gap == o.gap && outset == o.outset && visible == o.visible
           && x == o.x && y == o.y && cornerRadius == o.cornerRadius && width == o.width && height == o.height
           && strokeWidth == o.strokeWidth && kind == o.kind && transform == o.transform;
}

// Comparing contents first keeps the same pointer while nothing has changed, and setTarget
// recognises a new ring by its pointer.
void KVLFocusRing::publishFocusRing()
{
    // Only the owner's thread stores `published`, so it may read it plainly here.
    if (*published != *focusRingData)
        std::atomic_store (&published, std::shared_ptr<const Data> (std::make_shared<const Data> (*focusRingData)));
}

SkPath focusRingPath (const KVLFocusRing::Data& d)
{
    SkPath path;
    const float x = d.x, y = d.y, w = d.width, h = d.height, o = d.outset, r = d.cornerRadius;
    switch (d.kind)
    {
        case 3:
            path.moveTo (x, y - o).lineTo (x + w + o, y - o);
            path.moveTo (x + w + o, y + h + o + 2.0f).lineTo (x, y + h + o + 2.0f);
            break;
        case 2:
        {
            // The left side stays open. A conic weight of 0.5 gives a flatter corner than a
            // quarter circle, which needs about 0.707.
            const float right = x + w + o, top = y - o, bottom = y + h + o;
            path.moveTo (x, top).lineTo (right - r, top).conicTo (right, top, right, top + r, 0.5f);
            path.lineTo (right, bottom - r).conicTo (right, bottom, right - r, bottom, 0.5f).lineTo (x, bottom);
            break;
        }
        case 1:
            path = SkPath::Polygon ({ { x, y }, { x + w, y + h } }, false);
            break;
        default:
            // The radius grows with the outset to keep the ring concentric with the widget's
            // corners: radius 4 and outset 3 give 7.
            path.addRRect (SkRRect::MakeRectXY (SkRect::MakeXYWH (x - o, y - o, w + 2 * o, h + 2 * o), r + o, r + o));
            break;
    }
    return path;
}

bool focusRingDash (float length, float dash, float gap, float& on, float& off)
{
    const float period = dash + gap;
    // The negated comparison refuses a NaN period as well as zero and negative ones.
    if (! (period > 0.0f))
        return false;
    const float n = std::round (length / period);
    if (! (n >= 1.0f))
        return false; // a path shorter than half a period is drawn solid
    // Scales dash and gap by one factor so that no partial dash is left at the end. For length
    // 100, dash 4 and gap 3, 100 / 7 rounds to 14 periods, k is 100 / 98, and the intervals become
    // about 4.08 and 3.06.
    const float k = length / (n * period);
    on = dash * k;
    off = gap * k;
    return true;
}

void KVLFocusRingParent::Painter::paint (SkCanvas* canvas)
{
    const auto& d = data;
    if (! d.visible)
        return;
    canvas->save();
    canvas->translate (8.0f, 8.0f);
    // Each visible paint shifts the pattern by about 1/90 of a period. Dropping a whole period in
    // fmod leaves the picture unchanged and keeps the phase small.
    phase = std::fmod (phase - 0.011111112f, 1.0f);
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setColor (SkColor4f { d.colour[0], d.colour[1], d.colour[2], d.colour[3] * 0.65f });
    paint.setStyle (SkPaint::kStroke_Style);
    paint.setStrokeWidth (d.strokeWidth);
    const SkPath path = focusRingPath (d);
    // Only the first contour is measured; the two lines of kind 3 are equally long, so the
    // intervals fit both.
    SkPathMeasure measure (path, false);
    float on = 0, off = 0;
    if (focusRingDash (measure.getLength(), d.dash, d.gap, on, off))
    {
        const float intervals[2] = { on, off };
        paint.setPathEffect (SkDashPathEffect::Make (intervals, 2, (on + off) * phase));
    }
    canvas->concat (SkMatrix::MakeAll (d.transform.mat00, d.transform.mat01, d.transform.mat02, d.transform.mat10,
                                       d.transform.mat11, d.transform.mat12, 0, 0, 1));
    canvas->drawPath (path, paint);
    canvas->restore();
}

KVLFocusRingParent::KVLFocusRingParent() : painter (std::make_shared<Painter> (getScaffold().get()))
{
    setPainter (painter);
    setInterceptsMouseClicks (false, false);
}

bool KVLFocusRingParent::update (bool force)
{
    const auto t = std::atomic_load (&target);
    // A present target is repainted at each update, which keeps the dashes moving; targetChanged
    // adds the one repaint needed after the target becomes null.
    if (t != nullptr || targetChanged || force)
    {
        markDirty();
        targetChanged = false;
        return true;
    }
    return false;
}

void KVLFocusRingParent::setTarget (std::shared_ptr<const KVLFocusRing::Data> t, Rectangle<int> focused)
{
    const auto previous = std::atomic_load (&target);
    std::atomic_store (&target, t);
    if (previous != t)
    {
        targetChanged = true;
        // The 8 extra pixels leave room for the outset and stroke outside the widget, and must
        // match the translation in paint.
        setBounds (focused.expanded (8));
    }
}

void KVLFocusRingParent::syncForFrame (const std::shared_ptr<const KVLFocusRing::Data>& snapshotTarget)
{
    // The ring drawn is the record the frame was captured with, so it matches the frame's
    // nodes. A widget publishes a new record at each change, so the target may already be a
    // newer record than the frame's: only whether some widget still has the focus counts.
    if (snapshotTarget != nullptr && std::atomic_load (&target) != nullptr)
    {
        if (shown != *snapshotTarget)
        {
            shown = *snapshotTarget;
            painter->data = shown;
            markDirty();
        }
        return;
    }
    if (shown != KVLFocusRing::Data())
    {
        // The default record is not visible, so paint returns before drawing anything.
        shown = KVLFocusRing::Data();
        painter->data = shown;
        markDirty();
    }
}
} // namespace juce
