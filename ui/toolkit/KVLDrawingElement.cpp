/*
 * Turns JSON artwork into drawable elements and paints them on a Skia canvas. readDrawingElements
 * hands each JSON value to readElement, which picks the style for the theme, then adds effects,
 * path and bounds. The small readers at the top throw on a wrong type, a missing entry or an
 * excessive value, and the catch in readDrawingElements turns that into the loss of one element
 * instead of the whole list. Painting follows list order, and within an element the fill comes
 * first, then the shadow, then the stroke.
 */
#include "ui/toolkit/KVLDrawingElement.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace juce
{
namespace
{
// Raised for any element that breaks the format; the element is skipped.
struct Malformed
{
};

// Coordinates and lengths beyond this are not artwork (and would overflow the rasteriser).
constexpr double kMaxMagnitude = 1.0e6;

// Indexing a const JSON array past its end is undefined, so every positional read of the format
// goes through this check.
const nlohmann::json& at (const nlohmann::json& v, size_t i)
{
    if (! v.is_array() || i >= v.size())
        throw Malformed {};
    return v[i];
}

double number (const nlohmann::json& v)
{
    // The JSON library does not count booleans as numbers, so they are converted before the type
    // test below would reject them.
    if (v.is_boolean())
        return v.get<bool>() ? 1.0 : 0.0;
    if (! v.is_number())
        throw Malformed {};
    const double d = v.get<double>();
    if (! std::isfinite (d))
        throw Malformed {};
    return d;
}

float toFloat (const nlohmann::json& v)
{
    // The limit is tested while the value is still a double, before narrowing; exactly one million
    // still passes.
    const double d = number (v);
    if (std::fabs (d) > kMaxMagnitude)
        throw Malformed {};
    return static_cast<float> (d);
}

// The low 32 bits of an integer; a number with a fraction is truncated toward zero.
uint32_t toUInt32 (const nlohmann::json& v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1u : 0u;
    // Unsigned values must be tested first, since is_number_integer is also true for them and
    // reading a large one as int64_t would not preserve it.
    if (v.is_number_unsigned())
        return static_cast<uint32_t> (v.get<uint64_t>());
    // Negative integers wrap, so a colour written as -65536 gives 0xFFFF0000, the same as
    // 4294901760.
    if (v.is_number_integer())
        return static_cast<uint32_t> (static_cast<uint64_t> (v.get<int64_t>()));
    const double d = number (v);
    // Converting a double outside the int64_t range is undefined; this bound lies just below 2 to
    // the power 63.
    if (std::fabs (d) >= 9.2e18)
        throw Malformed {};
    return static_cast<uint32_t> (static_cast<uint64_t> (static_cast<int64_t> (d)));
}

int32_t toInt32 (const nlohmann::json& v) { return static_cast<int32_t> (toUInt32 (v)); }

std::vector<float> floats (const nlohmann::json& v)
{
    if (! v.is_array())
        throw Malformed {};
    std::vector<float> out;
    out.reserve (v.size());
    for (const auto& x : v)
        out.push_back (toFloat (x));
    return out;
}

SkPoint point (const nlohmann::json& v) { return { toFloat (at (v, 0)), toFloat (at (v, 1)) }; }

// Shadow has to be read after fill because it clears the fill colour. Absent keys leave the
// element's defaults, and an unknown fill kind is ignored.
void readStyle (KVLDrawingElement& e, const nlohmann::json& s)
{
    if (! s.is_object())
        throw Malformed {};
    if (auto f = s.find ("fill"); f != s.end())
    {
        const auto& kind = at (*f, 0);
        if (! kind.is_string())
            throw Malformed {};
        const auto k = kind.get<std::string>();
        if (k == "f")
            e.fillColour = toUInt32 (at (*f, 1));
        else if (k == "g")
        {
            // The layout is ["g", [[colour, [x, y]], [colour, [x, y]]]]; stops after the second
            // are not read.
            const auto& stops = at (*f, 1);
            const SkColor colours[2] = { toUInt32 (at (at (stops, 0), 0)), toUInt32 (at (at (stops, 1), 0)) };
            const SkPoint pts[2] = { point (at (at (stops, 0), 1)), point (at (at (stops, 1), 1)) };
            e.fillShader = SkGradientShader::MakeLinear (pts, colours, nullptr, 2, SkTileMode::kClamp);
        }
    }
    // Stored as [colour, width]; a negative width is raised to 0, which Skia strokes as a
    // hairline.
    if (auto st = s.find ("stroke"); st != s.end())
        e.stroke = KVLDrawingElement::Stroke { std::max (0.0f, toFloat (at (*st, 1))), toUInt32 (at (*st, 0)) };
    if (auto d = s.find ("dash"); d != s.end())
    {
        const auto intervals = floats (at (*d, 0));
        const float phase = toFloat (at (*d, 1));
        // Intervals 2 and 1 make a period of 3 and pass, while 0.1 and 0.1 make 0.2 and cost the
        // whole element.
        float period = 0.0f;
        for (float x : intervals)
            period += x;
        // A dash whose period is a sliver would split a path into millions of pieces.
        if (! intervals.empty() && ! (period >= 0.25f))
            throw Malformed {};
        e.pathEffect = SkDashPathEffect::Make (intervals.data(), static_cast<int> (intervals.size()), phase);
    }
    if (auto sh = s.find ("shadow"); sh != s.end())
    {
        const double radius = number (at (*sh, 0));
        if (std::fabs (radius) > 1000.0)
            throw Malformed {};
        const float opacity = toFloat (at (*sh, 1));
        const auto& rect = at (*sh, 2);
        const auto trunc = [] (float x) { return static_cast<int32_t> (x); };
        e.shadowClip = SkIRect::MakeXYWH (trunc (toFloat (at (rect, 0))), trunc (toFloat (at (rect, 1))),
                                          trunc (toFloat (at (rect, 2))), trunc (toFloat (at (rect, 3))));
        const uint32_t colour = toUInt32 (at (*sh, 3));
        // The opacity replaces the alpha of the stored colour: 0xFF102030 at 0.5 becomes
        // 0x80102030.
        e.shadow = KVLDrawingElement::Shadow { (colour & 0x00FFFFFFu) | (uint32_t (shadowAlphaByte (opacity)) << 24),
                                               static_cast<int32_t> (radius) };
        // With a shadow the plain colour fill is switched off, so draw() paints a gradient, if
        // there is one, and then the shadow.
        e.fillColour = 0;
    }
}

KVLDrawingElement readElement (const nlohmann::json& e, const std::string& theme)
{
    KVLDrawingElement out;
    if (! e.is_object())
        throw Malformed {};
    // A themed style replaces the default one entirely; keys it lacks are not taken from
    // "default".
    const auto themed = e.find (theme);
    if (themed != e.end())
        readStyle (out, *themed);
    else if (auto def = e.find ("default"); def != e.end())
        readStyle (out, *def);
    else
        throw Malformed {};

    if (auto sh = e.find ("shake"); sh != e.end())
    {
        const auto v = floats (*sh);
        if (v.size() < 2 || ! (v[0] >= 0.5f))
            throw Malformed {};
        // An element has a single path effect, so shake overrides a dash from the style. The
        // constant seed keeps the jitter the same from frame to frame.
        out.pathEffect = SkDiscretePathEffect::Make (v[0], v[1], 0);
    }
    if (auto bl = e.find ("blur"); bl != e.end())
    {
        const auto v = floats (*bl);
        if (v.empty() || v[0] > 3000.0f)
            throw Malformed {};
        // A blur of 12 gives a sigma of 4; the limit of 3000 above keeps sigma at 1000 or less.
        out.maskFilter = SkMaskFilter::MakeBlur (kNormal_SkBlurStyle, v[0] / 3.0f, true);
    }
    if (auto pts = e.find ("sk_pts"); pts != e.end())
    {
        if (! pts->is_array())
            throw Malformed {};
        // Points without verbs make the element malformed, but an element with no points at all is
        // kept with its default path.
        const auto verbs = e.find ("sk_verbs");
        if (verbs == e.end() || ! verbs->is_array())
            throw Malformed {};
        std::vector<SkPoint> points;
        points.reserve (pts->size());
        for (const auto& p : *pts)
            points.push_back (point (p));
        std::vector<uint8_t> vs;
        vs.reserve (verbs->size());
        for (const auto& v : *verbs)
            vs.push_back (static_cast<uint8_t> (toUInt32 (v)));
        // SkPath::Make returns an empty path when verbs and points disagree.
        out.path = SkPath::Make (points.data(), static_cast<int> (points.size()), vs.data(), static_cast<int> (vs.size()),
                                 nullptr, 0, SkPathFillType::kWinding, false);
    }
    if (auto b = e.find ("bounds"); b != e.end())
        out.bounds = SkRect::MakeXYWH (toFloat (at (*b, 0)), toFloat (at (*b, 1)), toFloat (at (*b, 2)), toFloat (at (*b, 3)));
    return out;
}

// Keeps an element only when every listed parameter is in the hidden set. For the list 3, 7 a
// hidden set of only 3 drops it, and 3 with 7 keeps it; an empty list always keeps it.
bool hiddenFilterKeeps (const nlohmann::json& e, const std::set<int>& hidden)
{
    const auto h = e.find ("hideIfParametersVisible");
    if (h == e.end())
        return true;
    if (! h->is_array())
        throw Malformed {};
    for (const auto& index : *h)
        if (hidden.count (toInt32 (index)) == 0)
            return false;
    return true;
}

SkPaint basePaint()
{
    SkPaint p;
    p.setAntiAlias (true);
    return p;
}
} // namespace

uint8_t shadowAlphaByte (float opacity) noexcept
{
    // Written as a negated comparison so that NaN also ends up as 0 and never reaches the cast.
    if (! (opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return static_cast<uint8_t> (std::nearbyint (opacity * 255.0f)); // default rounding: half to even
}

KVLDrawingElementList readDrawingElements (const nlohmann::json& value, const std::string& themeName,
                                           const std::set<int>& hiddenParameters)
{
    KVLDrawingElementList list;
    auto readOne = [&] (const nlohmann::json& e)
    {
        try
        {
            auto element = readElement (e, themeName);
            if (hiddenFilterKeeps (e, hiddenParameters))
                list.elements.push_back (std::move (element));
        }
        catch (const Malformed&)
        {
        }
        catch (const std::exception&)
        {
        }
    };
    if (value.is_null())
        return list;
    // An object is treated as a container, so a single element must be wrapped in an array or
    // object; passed bare, its own members would be read as elements.
    if (value.is_array() || value.is_object())
    {
        // An object gives its member values in key order.
        for (const auto& e : value)
            readOne (e);
    }
    else
    {
        readOne (value);
    }
    return list;
}

void KVLDrawingElement::draw (SkCanvas* canvas) const
{
    auto fillPass = [&]
    {
        // A colour of 0 means no colour fill. The path effect and blur apply only in this branch;
        // a fill that has just a gradient is drawn without them.
        if (fillColour != 0)
        {
            SkPaint p = basePaint();
            p.setColor (fillColour);
            p.setShader (fillShader);
            p.setPathEffect (pathEffect);
            p.setMaskFilter (maskFilter);
            canvas->drawPath (path, p);
        }
        else if (fillShader != nullptr)
        {
            SkPaint p = basePaint();
            p.setShader (fillShader);
            canvas->drawPath (path, p);
        }
    };
    if (shadow.isValid())
    {
        canvas->save();
        // The clip limits both the fill and the shadow. It is undone before the stroke, which is
        // therefore drawn whole and on top.
        canvas->clipRect (SkRect::Make (shadowClip), SkClipOp::kIntersect, true);
        fillPass();
        SkPaint p = basePaint();
        p.setColor (shadow.get().colour);
        p.setMaskFilter (SkMaskFilter::MakeBlur (kNormal_SkBlurStyle,
                                                 SkBlurMask::ConvertRadiusToSigma (static_cast<float> (shadow.get().radius) * 0.5f), true));
        canvas->drawPath (path, p);
        canvas->restore();
    }
    else
    {
        fillPass();
    }
    if (stroke.isValid())
    {
        SkPaint p = basePaint();
        p.setStyle (SkPaint::kStroke_Style);
        p.setColor (stroke.get().colour);
        p.setStrokeWidth (stroke.get().width);
        p.setPathEffect (pathEffect);
        canvas->drawPath (path, p);
    }
}

void KVLDrawingElementList::draw (SkCanvas* canvas) const
{
    if (canvas == nullptr)
        return;
    // The saved count lets one restoreToCount undo both this save and the optional layer below.
    const int count = canvas->save();
    if (! (groupAlpha == 1.0f))
    {
        // The layer fades the list as one picture, so overlapping elements do not show through
        // each other. An alpha of 0.5 becomes 128, and NaN draws nothing visible.
        const float a = std::isnan (groupAlpha) ? 0.0f : std::clamp (groupAlpha, 0.0f, 1.0f);
        canvas->saveLayerAlpha (nullptr, static_cast<unsigned> (std::lround (a * 255.0f)));
    }
    for (const auto& e : elements)
        e.draw (canvas);
    canvas->restoreToCount (count);
}

SkRect KVLDrawingElementList::bounds() const
{
    SkRect u = SkRect::MakeEmpty();
    bool any = false;
    for (const auto& e : elements)
    {
        // Elements without a positive size are skipped, and the first usable one replaces the
        // empty start value. Only the declared bounds count, not stroke width or blur.
        if (! (e.bounds.width() > 0.0f && e.bounds.height() > 0.0f))
            continue;
        if (! any) u = e.bounds; else u.join (e.bounds);
        any = true;
    }
    return u;
}
} // namespace juce
