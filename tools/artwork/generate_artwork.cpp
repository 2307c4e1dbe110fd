// Writes the drawing document (and, with translations, the translation document) from the
// declarative description in artwork.json, with text converted to outlines in our own fonts
// through the drawing layer. The output is reproducible: fixed member order, "md5" over the
// compact JSON of everything else, gzip without a timestamp or file name.
//
//   generate_artwork <artwork.json> <KVDrawing.json.gz> [--translations <i18n.json> <7416_i18n.gz>]
//                    [--preview <folder>]

#include "ArtworkPreview.h"
#include "ArtworkText.h"
#include "md5.h"

#include "product/KVLParamSpec.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLFonts.h"

#include "platform/skia/SkSurface.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace
{
json description;
// The language being written: right-to-left languages set their left-aligned labels flush
// right; "zxx" (Asemic) writes pen strokes instead of text.
std::string currentLanguage = "en";
bool rightToLeft() { return currentLanguage == "ar" || currentLanguage == "he"; }
bool asemic() { return currentLanguage == "zxx"; }

uint32_t parseColour (const std::string& hex)
{
    uint32_t rgb = std::stoul (hex.substr (1), nullptr, 16);
    return hex.size() == 9 ? rgb : (0xFF000000u | rgb);
}

uint32_t colour (const std::string& name, const char* theme)
{
    const auto& palette = description.at ("palette").at (theme);
    return parseColour (palette.at (name).get<std::string>());
}

json pathJson (const SkPath& source, json& element)
{
    const SkPath path = artwork::withoutConics (source);
    json pts = json::array(), verbs = json::array();
    for (const auto& p : path.points())
        pts.push_back ({ std::round (p.fX * 100.0f) / 100.0f, std::round (p.fY * 100.0f) / 100.0f });
    for (auto v : path.verbs())
        verbs.push_back (int (v));
    element["sk_pts"] = pts;
    element["sk_verbs"] = verbs;
    return element;
}

// A style in both themes from colour names: fill, stroke [name, width], dash.
json styled (const SkPath& path, const SkRect& box, const std::string& tag, const json& look)
{
    json e = json::object();
    for (const char* theme : { "default", "dark" })
    {
        json s = json::object();
        if (look.contains ("fill"))
            s["fill"] = { "f", colour (look["fill"], theme) };
        if (look.contains ("stroke"))
            s["stroke"] = { colour (look["stroke"][0], theme), look["stroke"][1] };
        if (look.contains ("dash"))
            s["dash"] = look["dash"];
        if (look.contains ("shadow"))
        {
            const auto& sh = look["shadow"];
            s["shadow"] = { sh[0], description["shadowOpacity"][theme], sh[1], colour ("shadow", theme) };
        }
        e[theme] = s;
    }
    pathJson (path, e);
    e["bounds"] = { box.fLeft, box.fTop, box.width(), box.height() };
    e["tag"] = tag;
    return e;
}

const SkRect kWindow = SkRect::MakeWH (876, 398);

SkRect rectOf (const json& r) { return SkRect::MakeXYWH (r[0], r[1], r[2], r[3]); }

// The closest letter spacing a text too wide for its place is set with before it is set smaller.
constexpr float kTightTracking = 0.3f;

// The width a text takes in a style, before any fitting.
float textAdvance (const json& t, const std::string& text)
{
    const float size = t.value ("size", 10.0f);
    if (asemic())
        return artwork::asemicPath (text, size * 1.1f).advance;
    const int kind = t.value ("kind", 0);
    const juce::KVLTextStyle style (kind, 0xFF000000, 0, 0, 0, size);
    const float tracking = currentLanguage == "ar" ? 0.0f : t.value ("tracking", 0.6f);
    return artwork::textToPath (text, style.font, tracking, kind == 2 ? 700 : 400).advance;
}

// The size the last text laid out was set at, after fitting (see the line rule, fitLines).
float lastSetSize = 0.0f;

// Text laid into a box (coordinates relative to the box when relative is set).
SkPath textPath (const json& t, const std::string& text, const SkRect& box, bool relative)
{
    const int kind = t.value ("kind", 0);
    const float size = t.value ("size", 10.0f);
    const juce::KVLTextStyle style (kind, 0xFF000000, 0, 0, 0, size);
    SkFont font = style.font;
    // Joined scripts take no letter spacing: it would break the joins.
    const float tracking = currentLanguage == "ar" ? 0.0f : t.value ("tracking", 0.6f);
    const auto shaped = asemic() ? artwork::asemicPath (text, size * 1.1f)
                                 : artwork::textToPath (text, font, tracking, kind == 2 ? 700 : 400);
    // "fit": a text wider than its box, or than "fitWidth" (a long translation), is set smaller
    // until it fits; one that would lose more than a tenth of its size first closes its letter
    // spacing (down to kTightTracking).
    const float fitWidth = t.value ("fitWidth", box.width());
    if (t.value ("fit", false) && shaped.advance * 0.9f > fitWidth && ! asemic() && tracking > kTightTracking)
    {
        json tighter = t;
        tighter["tracking"] = std::max (kTightTracking, tracking - 0.15f);
        return textPath (tighter, text, box, relative);
    }
    if (t.value ("fit", false) && shaped.advance > fitWidth && size > 4.0f)
    {
        json smaller = t;
        smaller["size"] = std::max (4.0f, size * std::min (0.97f, fitWidth / shaped.advance));
        return textPath (smaller, text, box, relative);
    }
    std::string align = t.value ("align", "centre");
    if (rightToLeft() && align == "left")
        align = "right";
    float x = box.fLeft;
    if (align == "centre")
        x += (box.width() - shaped.advance) / 2.0f;
    else if (align == "right")
        x += box.width() - shaped.advance;
    SkFontMetrics m;
    font.getMetrics (&m);
    const float cap = asemic() ? shaped.capHeight : m.fCapHeight > 0 ? m.fCapHeight : size * 0.7f;
    const float y = box.fTop + (box.height() + cap) / 2.0f;
    SkPath p;
    shaped.path.offset (relative ? x - box.fLeft : x, relative ? y - box.fTop : y, &p);
    lastSetSize = size;
    return p;
}

void appendShape (json& out, const json& s)
{
    const std::string tag = s.value ("tag", "?");
    if (s.contains ("rect"))
    {
        SkPath p;
        const float r = s.value ("radius", 0.0f);
        if (r > 0) p.addRoundRect (rectOf (s["rect"]), r, r); else p.addRect (rectOf (s["rect"]));
        out.push_back (styled (p, kWindow, tag, s));
    }
    else if (s.contains ("line"))
    {
        const auto& l = s["line"];
        SkPath p;
        p.moveTo (l[0], l[1]).lineTo (l[2], l[3]);
        out.push_back (styled (p, kWindow, tag, s));
    }
    else if (s.contains ("card"))
    {
        const SkRect r = rectOf (s["card"]);
        const float radius = s.value ("radius", 6.0f);
        SkPath p;
        p.addRoundRect (r, radius, radius);
        const SkRect clip = r.makeOutset (14, 14);
        out.push_back (styled (p.makeOffset (0, 2), kWindow, tag + " shadow",
                               { { "shadow", { 10, { int (clip.fLeft), int (clip.fTop), int (clip.width()), int (clip.height()) } } } }));
        out.push_back (styled (p, kWindow, tag, { { "fill", "card" }, { "stroke", { "cardLine", 1 } } }));
    }
    else if (s.contains ("reel"))
    {
        const float cx = s["reel"][0], cy = s["reel"][1], r = s["reel"][2];
        SkPath outer;
        outer.addCircle (cx, cy, r);
        out.push_back (styled (outer, kWindow, tag, { { "fill", "reel" } }));
        SkPath hub;
        hub.addCircle (cx, cy, r * 0.32f);
        out.push_back (styled (hub, kWindow, tag + " hub", { { "fill", "reelHub" } }));
        SkPath windows;
        for (int i = 0; i < 3; ++i)
        {
            const float a = float (i) * 2.0943951f - 1.5707964f;
            windows.addCircle (cx + std::cos (a) * r * 0.62f, cy + std::sin (a) * r * 0.62f, r * 0.2f);
        }
        out.push_back (styled (windows, kWindow, tag + " windows", { { "fill", "panel" } }));
    }
    else if (s.contains ("text"))
    {
        const SkRect box = rectOf (s["box"]);
        out.push_back (styled (textPath (s, s["text"], box, false), kWindow, s["text"], { { "fill", s.value ("colour", "ink") } }));
    }
}

// The English texts a language's table was asked for (to find entries nothing uses).
std::set<std::string> textsLookedUp;

// Labels are looked up by their English text in a language's table. Asemic writing is drawn
// from the English text. A text the table lacks would show in English among translated
// labels: that is refused, as is an entry nothing uses (a text renamed in artwork.json).
std::string translate (const std::string& english, const json* table)
{
    textsLookedUp.insert (english);
    if (table == nullptr || asemic())
        return english;
    if (! table->contains (english))
        throw std::runtime_error ("translations." + currentLanguage + " has no text for \"" + english + "\"");
    return (*table)[english];
}

// A choice text may have a translation of its own for one control, under "<label>: <text>"
// (the English label of the control): a small switch takes a shorter word than a menu.
std::string translateChoice (const std::string& label, const std::string& english, const json* table)
{
    const std::string own = label + ": " + english;
    if (table != nullptr && ! asemic() && ! label.empty() && table->contains (own))
        return translate (own, table);
    return translate (english, table);
}

json textElements (const json& style, const std::string& text, const SkRect& box, bool relative, const std::string& colourName)
{
    json arr = json::array();
    if (text.empty())
        return arr;
    SkRect b = relative ? box : kWindow;
    const float pen = std::max (0.8f, style.value ("size", 10.0f) * 0.1f);
    arr.push_back (styled (textPath (style, text, box, relative), b, text,
                           asemic() ? json { { "stroke", { colourName, pen } } } : json { { "fill", colourName } }));
    return arr;
}

constexpr float kMeterRadius = 4.0f;

// The well under a level meter, in window coordinates: part of its pane's background, so the
// meter's bar (drawn over the pane, under the controls) shows on it.
json meterWell (const KVLParamSpec& record)
{
    const auto& va = record.valueArea;
    const SkRect value = SkRect::MakeXYWH (record.bounds.getX() + va.getX(), record.bounds.getY() + va.getY(),
                                           va.getWidth(), va.getHeight());
    SkPath p;
    p.addRoundRect (value.makeInset (0.5f, 0.5f), kMeterRadius, kMeterRadius);
    return styled (p, kWindow, std::string (record.name) + " meter well", { { "fill", "well" } });
}

// A slider whose value area a level meter also shows (Saturate and the drive meter): its track is
// as wide as the meter's bar (8) plus a line each side and runs the value area's height, the bar's
// travel. The track's fill belongs to the pane, so the bar lies on it and under the control's outline.
SkRect meterTrack (const SkRect& value)
{
    return SkRect::MakeLTRB (value.centerX() - 5, value.fTop, value.centerX() + 5, value.fBottom);
}

json meterTrackWell (const KVLParamSpec& record)
{
    const auto& va = record.valueArea;
    const SkRect value = SkRect::MakeXYWH (record.bounds.getX() + va.getX(), record.bounds.getY() + va.getY(),
                                           va.getWidth(), va.getHeight());
    SkPath p;
    p.addRoundRect (meterTrack (value).makeInset (0.5f, 0.5f), 5, 5);
    return styled (p, kWindow, std::string (record.name) + " meter track", { { "fill", "well" } });
}

// labelBottom: the lower edge of the label the control draws at its top (0 for none).
// dialDrop: how far a dial sits below its usual place (a label pushed down by its card's
// outline keeps its air above the dial).
json paramBackground (const KVLParamSpec& record, const std::string& kind, float labelBottom, float dialDrop)
{
    json arr = json::array();
    const SkRect box = SkRect::MakeWH (record.bounds.getWidth(), record.bounds.getHeight());
    const auto& va = record.valueArea;
    const SkRect value = SkRect::MakeXYWH (va.getX(), va.getY(), va.getWidth(), va.getHeight());
    const std::string tag = std::string (record.name) + " background";
    if (kind == "slider" || kind == "meter-slider")
    {
        const float cx = value.centerX();
        SkPath track;
        if (kind == "meter-slider")
        {
            track.addRoundRect (meterTrack (value).makeInset (0.5f, 0.5f), 5, 5);
            arr.push_back (styled (track, box, tag, { { "stroke", { "wellLine", 1 } } }));
        }
        else
        {
            track.addRoundRect (SkRect::MakeLTRB (cx - 3, value.fTop + 6, cx + 3, value.fBottom - 6), 3, 3);
            arr.push_back (styled (track, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
        }
        SkPath ticks;
        for (int i = 0; i <= 10; ++i)
        {
            const float y = value.fTop + 6 + (value.height() - 12) * float (i) / 10.0f;
            const float len = (i % 5 == 0) ? 7.0f : 4.0f;
            ticks.moveTo (cx - 10 - len, y).lineTo (cx - 10, y);
            ticks.moveTo (cx + 10, y).lineTo (cx + 10 + len, y);
        }
        arr.push_back (styled (ticks, box, tag + " ticks", { { "stroke", { "tick", 1 } } }));
    }
    else if (kind == "dial")
    {
        const float cx = value.centerX(), cy = value.centerY() + 2 + dialDrop;
        const float r = std::min (value.width(), value.height()) / 2.0f - 2;
        SkPath ticks;
        for (int i = 0; i <= 10; ++i)
        {
            const float a = (135.0f + 27.0f * float (i)) * 0.017453292f;
            // The label sits in a gap at the top of the scale rather than over its ticks.
            if (cy + std::sin (a) * r < labelBottom + 3.0f)
                continue;
            const float inner = r - ((i % 5 == 0) ? 6.0f : 3.5f);
            ticks.moveTo (cx + std::cos (a) * inner, cy + std::sin (a) * inner).lineTo (cx + std::cos (a) * r, cy + std::sin (a) * r);
        }
        arr.push_back (styled (ticks, box, tag + " ticks", { { "stroke", { "tick", 1.2 } } }));
        SkPath well;
        well.addCircle (cx, cy, r - 9);
        arr.push_back (styled (well, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
    }
    else if (kind == "well" || kind == "pill" || kind == "switch")
    {
        const float radius = kind == "well" ? 4.0f : value.height() / 2.0f;
        SkPath p;
        p.addRoundRect (value.makeInset (0.5f, 0.5f), radius, radius);
        arr.push_back (styled (p, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
    }
    else if (kind == "meter")
    {
        // Only the frame: the level meter's bar lies over the value area, between the pane
        // (which fills the well, meterWell) and the control, which is drawn over the display.
        SkPath p;
        p.addRoundRect (value.makeInset (0.5f, 0.5f), kMeterRadius, kMeterRadius);
        arr.push_back (styled (p, box, tag, { { "stroke", { "wellLine", 1 } } }));
    }
    else if (kind == "chip")
    {
        // A dark chip under a value text that is light in every theme (the gain trims'),
        // filling the control's background area so the longest value keeps a margin.
        const auto& ba = record.backgroundArea;
        SkPath p;
        p.addRoundRect (SkRect::MakeXYWH (ba.getX(), ba.getY(), ba.getWidth(), ba.getHeight()), 3, 3);
        arr.push_back (styled (p, box, tag, { { "fill", "chip" }, { "stroke", { "chipLine", 1 } } }));
    }
    else if (kind == "ring")
    {
        SkPath p;
        p.addCircle (value.centerX(), value.centerY(), value.width() / 2.0f + 1.5f);
        arr.push_back (styled (p, box, tag, { { "stroke", { "wellLine", 1.5 } } }));
    }
    for (auto& e : arr)
        e["bounds"] = { record.bounds.getX(), record.bounds.getY(), record.bounds.getWidth(), record.bounds.getHeight() };
    return arr;
}

// The cards of the panes (window coordinates): panels whose outline a label must not touch.
std::vector<SkRect> cards;

// Where a control's label may be drawn, in the control's coordinates: its box, within the
// control (which clips it) and within the inside of the card under the box's centre.
SkRect labelRoom (const KVLParamSpec& record, const SkRect& box)
{
    SkRect room = box;
    room.intersect (SkRect::MakeWH (record.bounds.getWidth(), record.bounds.getHeight()));
    const SkPoint centre = { record.bounds.getX() + box.centerX(), record.bounds.getY() + box.centerY() };
    for (const auto& card : cards)
        if (card.contains (centre.fX, centre.fY))
        {
            // The outline is 1 wide on the card's edge: half of it and two pixels of air inside
            // (one pixel read as touching the outline at 200 %).
            SkRect inside = card.makeInset (2.5f, 2.5f);
            inside.offset (-record.bounds.getX(), -record.bounds.getY());
            if (! room.intersect (inside))
                throw std::runtime_error ("the label box of parameter " + std::to_string (record.index) + " lies outside its card");
            break;
        }
    return room;
}

// The bounds of an element's outline points.
SkRect outlineBounds (const json& element)
{
    const auto& pts = element["sk_pts"];
    if (pts.empty())
        return SkRect::MakeEmpty();
    float left = pts[0][0], top = pts[0][1], right = left, bottom = top;
    for (const auto& p : pts)
    {
        left = std::min (left, p[0].get<float>()), right = std::max (right, p[0].get<float>());
        top = std::min (top, p[1].get<float>()), bottom = std::max (bottom, p[1].get<float>());
    }
    return SkRect::MakeLTRB (left, top, right, bottom);
}

// Moves an element's outline into an area when it reaches past an edge (a tall glyph of
// another script above a label set at the top of its control, which clips it).
void keepInside (json& element, const SkRect& area)
{
    auto& pts = element["sk_pts"];
    if (pts.empty())
        return;
    float left = pts[0][0], top = pts[0][1], right = left, bottom = top;
    for (const auto& p : pts)
    {
        left = std::min (left, p[0].get<float>()), right = std::max (right, p[0].get<float>());
        top = std::min (top, p[1].get<float>()), bottom = std::max (bottom, p[1].get<float>());
    }
    const auto shift = [] (float low, float high, float areaLow, float areaHigh)
    {
        if (low < areaLow)
            return std::ceil ((areaLow - low) * 100.0f) / 100.0f;
        if (high > areaHigh)
            return -std::ceil ((high - areaHigh) * 100.0f) / 100.0f;
        return 0.0f;
    };
    const float dx = shift (left, right, area.fLeft, area.fRight), dy = shift (top, bottom, area.fTop, area.fBottom);
    if (dx == 0.0f && dy == 0.0f)
        return;
    for (auto& p : pts)
        p = { std::round ((p[0].get<float>() + dx) * 100.0f) / 100.0f, std::round ((p[1].get<float>() + dy) * 100.0f) / 100.0f };
}

// The size and letter spacing a row of labels shares (see fitLabelRows), by parameter index.
std::map<int, std::pair<float, float>> rowStyles;

// The texts of a line (see fitLines), by key: a parameter's label by its index ("6"), a choice
// text by its parameter and choice ("20/1"). The sizes they were set at in the language being
// written and in English, and the largest size the line allows each.
std::map<std::string, float> setSizes, englishSizes, lineCaps;

// A size no larger than the line allows the text with this key.
float capped (const std::string& key, float size)
{
    const auto cap = lineCaps.find (key);
    return cap != lineCaps.end() ? std::min (size, cap->second) : size;
}

json labelElements (const KVLParamSpec& record, const json& p, const json* table)
{
    // Several texts (e.g. "DRY" and "WET" on either side of a dial): "parts" with their own boxes.
    if (p.contains ("parts"))
    {
        json all = json::array();
        for (const auto& part : p["parts"])
        {
            json merged = p;
            merged.erase ("parts");
            merged.update (part);
            for (auto& e : labelElements (record, merged, table))
                all.push_back (e);
        }
        return all;
    }
    // A label is drawn by its control in the control's own coordinates, like the control's
    // background: its path is relative to the control's origin (the box is placed inside the
    // control) and its bounds are the control's. The control's drawing is clipped to its
    // bounds, so a box that does not fit is refused: such a label belongs to the pane
    // ("drawnWith": "pane").
    const std::string key = p.contains ("text") ? "text" : "label";
    // "boxes": a box of its own for a language whose letters need more height than the usual
    // box gives (and whose text is narrow enough to keep clear of what the box avoids).
    const SkRect box = rectOf (p.contains ("boxes") && p["boxes"].contains (currentLanguage) ? p["boxes"][currentLanguage] : p["box"]);
    const auto checkBox = [&record] (const SkRect& b)
    {
        if (b.fLeft < 0 || b.fTop < 0 || b.fRight > record.bounds.getWidth() || b.fBottom > record.bounds.getHeight())
            throw std::runtime_error ("the label box of parameter " + std::to_string (record.index)
                                      + " lies outside its control: draw it with the pane");
    };
    checkBox (box);
    json style = p;
    if (! style.contains ("kind"))
        style["kind"] = 2;
    if (! style.contains ("tracking"))
        style["tracking"] = 0.9;
    style["fit"] = true;
    if (const auto row = rowStyles.find (record.index); row != rowStyles.end())
        style["size"] = row->second.first, style["tracking"] = row->second.second;
    const std::string sizeKey = std::to_string (record.index);
    style["size"] = capped (sizeKey, style.value ("size", 10.0f));
    // The text is set in the part of its box that lies inside its card (a label that reaches
    // the card's outline looks cut by it), and set smaller when its letters are taller than
    // that room (the tall glyphs of other scripts) or wider.
    SkRect room = labelRoom (record, box);
    const std::string text = translate (p[key], table);
    const std::string colourName = p.value ("colour", "muted");
    // Returns the label set in a room, and (in widthFitted) the size it had before it was set
    // smaller for its height.
    const auto setIn = [&] (const SkRect& r, json s, float& widthFitted)
    {
        json arr = textElements (s, text, r, false, colourName);
        widthFitted = lastSetSize;
        for (int attempt = 0; attempt < 4 && ! arr.empty(); ++attempt)
        {
            const SkRect ink = outlineBounds (arr[0]);
            if (ink.height() <= r.height())
                break;
            s["size"] = lastSetSize * r.height() / ink.height() * 0.98f;
            arr = textElements (s, text, r, false, colourName);
        }
        return arr;
    };
    float widthFitted = 0.0f;
    json arr = setIn (room, style, widthFitted);
    float size = lastSetSize;
    // "tallBox": a taller box for a text that had to be set smaller for its height (accents,
    // other scripts) and is narrow enough ("maxWidth") to keep clear of what the usual box
    // avoids at its sides (a dial's tilted tags at the ends of their travel).
    if (p.contains ("tallBox") && size < widthFitted * 0.999f && ! arr.empty())
    {
        const SkRect tallBox = rectOf (p["tallBox"]["box"]);
        checkBox (tallBox);
        const SkRect tallRoom = labelRoom (record, tallBox);
        float unused = 0.0f;
        json tall = setIn (tallRoom, style, unused);
        const float tallSize = lastSetSize;
        if (tallSize > size && ! tall.empty() && outlineBounds (tall[0]).width() <= p["tallBox"].value ("maxWidth", tallRoom.width()))
            arr = tall, size = tallSize, room = tallRoom;
    }
    setSizes[sizeKey] = size;
    for (auto& e : arr)
    {
        e["bounds"] = { record.bounds.getX(), record.bounds.getY(), record.bounds.getWidth(), record.bounds.getHeight() };
        keepInside (e, room);
    }
    return arr;
}

bool drawnWithPane (const json& p) { return p.value ("drawnWith", "control") == "pane"; }

// Labels side by side in one card ("labelRows": lists of parameters, left to right, whose
// labels are centred in their boxes) share one size and letter spacing, so that none is set
// smaller alone: when a label of the row is wider than its place, or two neighbours come closer
// than "labelGap" (where they would read as one label), the whole row first closes its letter
// spacing, then is set smaller, until every label fits with its gaps.
void fitLabelRows (const json* table)
{
    rowStyles.clear();
    if (! description.contains ("labelRows"))
        return;
    const float gap = description.value ("labelGap", 6.0f);
    for (const auto& row : description["labelRows"])
    {
        struct Place
        {
            int index;
            json style;
            std::string text;
            SkRect room; // window coordinates
        };
        std::vector<Place> places;
        for (const auto& i : row)
        {
            const auto& record = kParamSpecs.at (i.get<unsigned>());
            const auto& p = description["params"][std::to_string (record.index)];
            json style = p;
            if (! style.contains ("kind"))
                style["kind"] = 2;
            if (! style.contains ("tracking"))
                style["tracking"] = 0.9;
            SkRect room = labelRoom (record, rectOf (p["box"]));
            room.offset (record.bounds.getX(), record.bounds.getY());
            places.push_back ({ record.index, style, translate (p["label"], table), room });
        }
        // Whether the row fits at a scale of its sizes and a letter spacing; a label may still be
        // set up to 5 % smaller alone (as any text a little too wide for its box is).
        const auto fits = [&places, gap] (float scale, float tracking, float alone)
        {
            float previousRight = -1.0e6f;
            for (auto& place : places)
            {
                json style = place.style;
                style["size"] = style.value ("size", 10.0f) * scale;
                style["tracking"] = tracking;
                const float advance = textAdvance (style, place.text);
                const float width = std::min (advance, place.room.width()); // as fitted into its place
                if (advance * alone > place.room.width() || place.room.centerX() - width / 2.0f - previousRight < gap)
                    return false;
                previousRight = place.room.centerX() + width / 2.0f;
            }
            return true;
        };
        const float nominalTracking = places.front().style.value ("tracking", 0.9f);
        if (fits (1.0f, nominalTracking, 0.95f))
            continue;
        float scale = 1.0f, tracking = nominalTracking;
        for (int step = 0; step < 200 && ! fits (scale, tracking, 1.0f); ++step)
        {
            if (tracking > kTightTracking && ! asemic())
                tracking = std::max (kTightTracking, tracking - 0.15f);
            else
                scale *= 0.99f;
        }
        for (const auto& place : places)
            rowStyles[place.index] = { place.style.value ("size", 10.0f) * scale, tracking };
    }
}

// A parameter label that lies beside its control (outside the control's area) is part of its
// pane's static artwork: the box is given relative to the control and placed in the window.
// Its tag names the parameter, so the label can be found again.
json paneLabelElements (const KVLParamSpec& record, const json& p, const json* table)
{
    SkRect box = rectOf (p["box"]);
    box.offset (record.bounds.getX(), record.bounds.getY());
    json style = p;
    if (! style.contains ("kind"))
        style["kind"] = 2;
    if (! style.contains ("tracking"))
        style["tracking"] = 0.9;
    style["fit"] = true;
    style["size"] = capped (std::to_string (record.index), style.value ("size", 10.0f));
    json arr = textElements (style, translate (p["label"], table), box, false, p.value ("colour", "muted"));
    setSizes[std::to_string (record.index)] = lastSetSize;
    for (auto& e : arr)
        e["tag"] = "parameter " + std::to_string (record.index);
    return arr;
}

// The labels of a button grid's cells, one per choice at its hit rectangle, from the
// parameter table's choice texts: "1/4 D" becomes "1/4" over a small "D"; a whole note
// ("1", "1 T") is written "1/1" like the other fractions.
json cellLabels (const KVLParamSpec& record, const json& cells)
{
    json arr = json::array();
    const float size = cells.value ("size", 8.0f);
    const float markSize = cells.value ("markSize", 6.5f);
    for (size_t i = 0; i < record.choiceLabels.size() && i < record.choiceHitAreas.size(); ++i)
    {
        std::string fraction = record.choiceLabels[i], mark;
        if (const auto space = fraction.find (' '); space != std::string::npos)
        {
            mark = fraction.substr (space + 1);
            fraction = fraction.substr (0, space);
        }
        if (fraction.find ('/') == std::string::npos)
            fraction = fraction + "/1";
        const auto& hit = record.choiceHitAreas[i];
        const SkRect cell = SkRect::MakeXYWH (hit.getX() - record.bounds.getX(), hit.getY() - record.bounds.getY(),
                                              hit.getWidth(), hit.getHeight());
        json fractionStyle = { { "size", size }, { "kind", 2 }, { "tracking", 0.2 } };
        const SkRect fractionBox = mark.empty() ? cell : SkRect::MakeXYWH (cell.fLeft, cell.fTop + 4, cell.width(), 14);
        for (auto& e : textElements (fractionStyle, fraction, fractionBox, false, cells.value ("colour", "ink")))
            arr.push_back (e);
        if (! mark.empty())
        {
            json markStyle = { { "size", markSize }, { "kind", 2 }, { "tracking", 0.6 } };
            for (auto& e : textElements (markStyle, mark, SkRect::MakeXYWH (cell.fLeft, cell.fTop + 17, cell.width(), 10), false,
                                         cells.value ("markColour", "muted")))
                arr.push_back (e);
        }
    }
    return arr;
}

// A button face's text: one line, or, when one line would have to be set smaller than
// "wrapBelow" to fit "fitWidth", two lines broken at the space nearest the middle, both in
// one size. Paths are relative to the box, and every element carries the box as its bounds,
// so the face is placed as a whole.
json buttonFaceElements (const json& style, const std::string& text, const SkRect& box, const std::string& colourName)
{
    const float size = style.value ("size", 10.0f);
    const float fitWidth = style.value ("fitWidth", box.width());
    const float wrapBelow = style.value ("wrapBelow", 0.0f);
    const float advance = textAdvance (style, text);
    std::size_t split = std::string::npos;
    if (! asemic() && advance > fitWidth && size * fitWidth / advance < wrapBelow)
        for (std::size_t i = text.find (' '); i != std::string::npos; i = text.find (' ', i + 1))
            if (split == std::string::npos || std::abs (double (i) - text.size() / 2.0) < std::abs (double (split) - text.size() / 2.0))
                split = i;
    if (split == std::string::npos)
        return textElements (style, text, box, true, colourName);

    const std::string lines[2] = { text.substr (0, split), text.substr (split + 1) };
    float lineSize = size;
    for (const auto& line : lines)
        if (const float w = textAdvance (style, line); w > fitWidth)
            lineSize = std::min (lineSize, size * fitWidth / w * 0.99f);
    json lineStyle = style;
    lineStyle["size"] = lineSize;
    lineStyle["fit"] = false;
    const float pitch = lineSize * 1.25f, top = (box.height() - 2.0f * pitch) / 2.0f;
    json arr = json::array();
    for (int i = 0; i < 2; ++i)
    {
        const SkRect lineBox = SkRect::MakeXYWH (0, top + pitch * float (i), box.width(), pitch);
        arr.push_back (styled (textPath (lineStyle, lines[i], lineBox, false), SkRect::MakeXYWH (box.fLeft, box.fTop, box.width(), box.height()),
                               lines[i], { { "fill", colourName } }));
    }
    return arr;
}

// The texts of one line across a pane ("labelLines": labels by parameter index, a switch's
// choice texts as "<index>/<choice>") are what the eye compares: none may be set more than 5 %
// smaller against English than another of its line. When one had to be set smaller (a long
// word, tall letters in a low box), the others of its line are set smaller with it. Returns
// whether a text got a smaller limit (the language is then written again).
bool fitLines()
{
    bool changed = false;
    if (! description.contains ("labelLines"))
        return changed;
    const auto keyOf = [] (const json& member) { return member.is_string() ? member.get<std::string>() : std::to_string (member.get<int>()); };
    for (const auto& line : description["labelLines"])
    {
        float smallest = 1.0e6f;
        for (const auto& member : line)
            smallest = std::min (smallest, setSizes.at (keyOf (member)) / englishSizes.at (keyOf (member)));
        for (const auto& member : line)
        {
            const auto key = keyOf (member);
            const float cap = englishSizes.at (key) * smallest / 0.95f;
            if (setSizes.at (key) > cap * 1.001f && (lineCaps.count (key) == 0 || lineCaps[key] > cap * 1.001f))
            {
                lineCaps[key] = cap;
                changed = true;
            }
        }
    }
    return changed;
}

void addTexts (json& doc, const std::string& code, const json* table);

// Everything that holds text, for one language (the English table when table is null).
void addLanguage (json& doc, const std::string& code, const json* table)
{
    lineCaps.clear();
    for (int pass = 0; pass < 8; ++pass)
    {
        setSizes.clear();
        addTexts (doc, code, table);
        if (code == "en")
        {
            englishSizes = setSizes;
            return;
        }
        if (! fitLines())
            return;
    }
    throw std::runtime_error ("the lines of labels in " + code + " do not settle");
}

void addTexts (json& doc, const std::string& code, const json* table)
{
    currentLanguage = code;
    fitLabelRows (table);
    for (const char* key : { "clump-labels", "clump-labels-adv" })
    {
        json arr = json::array();
        for (auto t : description[key])
        {
            t["fit"] = true;
            for (auto& e : textElements (t, translate (t["text"], table), rectOf (t["box"]), false, t.value ("colour", "ink")))
                arr.push_back (e);
        }
        doc[key][code] = arr;
    }
    for (const auto& record : kParamSpecs)
    {
        const auto index = std::to_string (record.index);
        const auto& p = description["params"][index];
        if (drawnWithPane (p))
        {
            auto& pane = doc[record.pane == 2 ? "clump-labels-adv" : "clump-labels"][code];
            for (auto& e : paneLabelElements (record, p, table))
                pane.push_back (e);
            doc["param-labels"][index][code] = json::array();
        }
        else if (p.contains ("label") || p.contains ("parts"))
        {
            doc["param-labels"][index][code] = labelElements (record, p, table);
        }
        else
        {
            // No label: the control's own texts name it (Rate Mode's "Hz" and "BPM").
            doc["param-labels"][index][code] = json::array();
        }
    }
    // Choice texts are drawn centred in the control's value area: they fit inside it.
    for (auto it = description["choices"].begin(); it != description["choices"].end(); ++it)
    {
        json cs = description["choiceStyle"];
        cs["fit"] = true;
        cs["fitWidth"] = kParamSpecs.at (std::stoul (it.key())).valueArea.getWidth() - 6.0f;
        for (size_t c = 0; c < it->size(); ++c)
        {
            // A choice may have a face of its own (a switch whose control draws no box: its "On"
            // must not look like its "Off").
            json face = cs;
            if (description.contains ("choiceFaces") && description["choiceFaces"].contains (it.key()))
                face.update (description["choiceFaces"][it.key()].at (c));
            const std::string sizeKey = it.key() + "/" + std::to_string (c);
            face["size"] = capped (sizeKey, face.value ("size", 10.0f));
            doc["param-string-translations"][it.key()][std::to_string (c)][code] =
                textElements (face, translateChoice (description["params"][it.key()].value ("label", ""), (*it)[c], table), rectOf (face["box"]),
                              true, face.value ("colour", "ink"));
            setSizes[sizeKey] = lastSetSize;
        }
    }
    json hs = description["hudStyle"];
    hs["fit"] = true;
    for (auto row = description["hud"].begin(); row != description["hud"].end(); ++row)
        for (auto col = row->begin(); col != row->end(); ++col)
            doc["hud-controls"][row.key()][col.key()][code] =
                buttonFaceElements (hs, translate (*col, table), rectOf (hs["box"]),
                                    hs.contains ("colours") ? hs["colours"].value (col.key(), "ink") : hs.value ("colour", "ink"));
}

std::string gzip (const std::string& data)
{
    z_stream z {};
    deflateInit2 (&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); // gzip header: no name, time 0
    std::string out (deflateBound (&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
    z.avail_in = static_cast<uInt> (data.size());
    z.next_out = reinterpret_cast<Bytef*> (out.data());
    z.avail_out = static_cast<uInt> (out.size());
    deflate (&z, Z_FINISH);
    out.resize (z.total_out);
    deflateEnd (&z);
    return out;
}

std::string withDigest (json doc)
{
    doc.erase ("md5");
    doc["md5"] = artwork::md5Hex (doc.dump());
    return doc.dump();
}

bool writeFile (const std::string& path, const std::string& bytes)
{
    std::ofstream f (path, std::ios::binary);
    f.write (bytes.data(), std::streamsize (bytes.size()));
    return bool (f);
}

void writePreviews (const json& doc, const std::string& folder, const std::vector<std::string>& languages)
{
    for (const auto& language : languages)
        for (int pane : { 0, 1 })
            for (int theme : { 0, 1 })
            {
                const int w = artwork::paneWidth (pane);
                auto surface = SkSurface::MakeRasterN32Premul (w * 2, 398 * 2);
                surface->getCanvas()->scale (2, 2);
                artwork::drawPanePreview (surface->getCanvas(), doc, pane, theme, language);
                artwork::drawChoicePreview (surface->getCanvas(), doc, pane, theme, language);
                surface->getCanvas()->flush();
                const auto path = folder + "/pane" + std::to_string (pane) + "_" + (theme == 1 ? "dark" : "light") + "_" + language + ".png";
                cairo_surface_write_to_png (surface->cairoSurface(), path.c_str());
            }
}

int run (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: generate_artwork <artwork.json> <KVDrawing.json.gz> [--translations <i18n.json> <out.gz>] [--preview <folder>]\n";
        return 2;
    }
    std::ifstream in (argv[1]);
    description = json::parse (in, nullptr, true, true);

    json doc = json::object();
    doc["bg"] = json::array();
    doc["bg-adv"] = json::array();
    for (const char* key : { "bg", "bg-adv" })
        for (const auto& s : description[key])
        {
            appendShape (doc[key], s);
            if (s.contains ("card"))
                cards.push_back (rectOf (s["card"]));
        }
    for (const auto& record : kParamSpecs)
    {
        const auto kind = description["params"][std::to_string (record.index)].value ("bg", "none");
        if (kind == "meter")
            doc[record.pane == 2 ? "bg-adv" : "bg"].push_back (meterWell (record));
        else if (kind == "meter-slider")
            doc[record.pane == 2 ? "bg-adv" : "bg"].push_back (meterTrackWell (record));
    }
    doc["clump-labels"] = json::object();
    doc["clump-labels-adv"] = json::object();
    doc["param-labels"] = json::object();
    doc["param-bgs"] = json::object();
    for (const auto& record : kParamSpecs)
    {
        const auto& p = description["params"][std::to_string (record.index)];
        const float labelBottom = p.contains ("box") && ! drawnWithPane (p) ? rectOf (p["box"]).fBottom : 0.0f;
        json bgs = paramBackground (record, p.value ("bg", "none"), labelBottom, p.value ("dialDrop", 0.0f));
        if (p.contains ("cells"))
            for (auto& e : cellLabels (record, p["cells"]))
            {
                e["bounds"] = { record.bounds.getX(), record.bounds.getY(), record.bounds.getWidth(), record.bounds.getHeight() };
                bgs.push_back (e);
            }
        doc["param-bgs"][std::to_string (record.index)] = bgs;
    }
    doc["param-string-translations"] = json::object();
    doc["hud-controls"] = json::object();
    addLanguage (doc, "en", nullptr);
    doc["flags"] = { { "arm", json::array() } };

    const auto text = withDigest (doc);
    if (! writeFile (argv[2], gzip (text)))
        return 1;
    std::cout << argv[2] << ": " << text.size() << " bytes of JSON\n";

    std::vector<std::string> previewLanguages { "en" };
    json full = json::parse (text);
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--translations" && i + 2 < argc)
        {
            std::ifstream tin (argv[i + 1]);
            const json tables = json::parse (tin, nullptr, true, true);
            json i18n = json::object();
            for (auto it = tables.begin(); it != tables.end(); ++it)
            {
                if (it.key().front() == '_')
                    continue;
                textsLookedUp.clear();
                addLanguage (i18n, it.key(), &*it);
                for (auto entry = it->begin(); entry != it->end(); ++entry)
                    if (textsLookedUp.count (entry.key()) == 0)
                        throw std::runtime_error ("translations." + it.key() + " has an entry nothing uses: \"" + entry.key() + "\"");
            }
            const auto t = withDigest (i18n);
            if (! writeFile (argv[i + 2], gzip (t)))
                return 1;
            std::cout << argv[i + 2] << ": " << t.size() << " bytes of JSON\n";
            juce::mergeDrawingDocuments (full, json::parse (t));
            i += 2;
        }
        else if (arg == "--preview" && i + 1 < argc)
        {
            writePreviews (full, argv[i + 1], previewLanguages);
            ++i;
        }
        else if (arg == "--preview-languages" && i + 1 < argc)
        {
            std::stringstream ss (argv[++i]);
            previewLanguages.clear();
            for (std::string code; std::getline (ss, code, ',');)
                previewLanguages.push_back (code);
        }
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        return run (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cerr << "generate_artwork: " << e.what() << "\n";
        return 1;
    }
}
