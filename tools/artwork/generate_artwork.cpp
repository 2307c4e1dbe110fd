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
#include <sstream>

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
json styled (const SkPath& path, const SkRect& box, const std::string& tag, const json& spec)
{
    json e = json::object();
    for (const char* theme : { "default", "dark" })
    {
        json s = json::object();
        if (spec.contains ("fill"))
            s["fill"] = { "f", colour (spec["fill"], theme) };
        if (spec.contains ("stroke"))
            s["stroke"] = { colour (spec["stroke"][0], theme), spec["stroke"][1] };
        if (spec.contains ("dash"))
            s["dash"] = spec["dash"];
        if (spec.contains ("shadow"))
        {
            const auto& sh = spec["shadow"];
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

// Labels are looked up by their English text in a language's table; missing ones stay English.
std::string translate (const std::string& english, const json* table)
{
    if (table != nullptr && table->contains (english))
        return (*table)[english];
    return english;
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

json paramBackground (const KVLParamSpec& spec, const std::string& kind)
{
    json arr = json::array();
    const SkRect box = SkRect::MakeWH (spec.bounds.getWidth(), spec.bounds.getHeight());
    const auto& va = spec.valueArea;
    const SkRect value = SkRect::MakeXYWH (va.getX(), va.getY(), va.getWidth(), va.getHeight());
    const std::string tag = std::string (spec.name) + " background";
    if (kind == "slider")
    {
        const float cx = value.centerX();
        SkPath track;
        track.addRoundRect (SkRect::MakeLTRB (cx - 3, value.fTop + 6, cx + 3, value.fBottom - 6), 3, 3);
        arr.push_back (styled (track, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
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
        const float cx = value.centerX(), cy = value.centerY() + 2;
        const float r = std::min (value.width(), value.height()) / 2.0f - 2;
        SkPath ticks;
        for (int i = 0; i <= 10; ++i)
        {
            const float a = (135.0f + 27.0f * float (i)) * 0.017453292f;
            const float inner = r - ((i % 5 == 0) ? 6.0f : 3.5f);
            ticks.moveTo (cx + std::cos (a) * inner, cy + std::sin (a) * inner).lineTo (cx + std::cos (a) * r, cy + std::sin (a) * r);
        }
        arr.push_back (styled (ticks, box, tag + " ticks", { { "stroke", { "tick", 1.2 } } }));
        SkPath well;
        well.addCircle (cx, cy, r - 9);
        arr.push_back (styled (well, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
    }
    else if (kind == "well" || kind == "pill" || kind == "switch" || kind == "meter")
    {
        const float radius = (kind == "well" || kind == "meter") ? 4.0f : value.height() / 2.0f;
        SkPath p;
        p.addRoundRect (value.makeInset (0.5f, 0.5f), radius, radius);
        arr.push_back (styled (p, box, tag, { { "fill", "well" }, { "stroke", { "wellLine", 1 } } }));
    }
    else if (kind == "ring")
    {
        SkPath p;
        p.addCircle (value.centerX(), value.centerY(), value.width() / 2.0f + 1.5f);
        arr.push_back (styled (p, box, tag, { { "stroke", { "wellLine", 1.5 } } }));
    }
    for (auto& e : arr)
        e["bounds"] = { spec.bounds.getX(), spec.bounds.getY(), spec.bounds.getWidth(), spec.bounds.getHeight() };
    return arr;
}

json labelElements (const KVLParamSpec& spec, const json& p, const json* table)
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
            for (auto& e : labelElements (spec, merged, table))
                all.push_back (e);
        }
        return all;
    }
    // A label is drawn by its control in the control's own coordinates, like the control's
    // background: its path is relative to the control's origin (the box is placed inside the
    // control) and its bounds are the control's.
    const std::string key = p.contains ("text") ? "text" : "label";
    const SkRect box = rectOf (p["box"]);
    json style = p;
    if (! style.contains ("kind"))
        style["kind"] = 2;
    if (! style.contains ("tracking"))
        style["tracking"] = 0.9;
    json arr = textElements (style, translate (p[key], table), box, false, p.value ("colour", "muted"));
    for (auto& e : arr)
        e["bounds"] = { spec.bounds.getX(), spec.bounds.getY(), spec.bounds.getWidth(), spec.bounds.getHeight() };
    return arr;
}

// Everything that holds text, for one language (the English table when table is null).
void addLanguage (json& doc, const std::string& code, const json* table)
{
    currentLanguage = code;
    for (const char* key : { "clump-labels", "clump-labels-adv" })
    {
        json arr = json::array();
        for (const auto& t : description[key])
            for (auto& e : textElements (t, translate (t["text"], table), rectOf (t["box"]), false, t.value ("colour", "ink")))
                arr.push_back (e);
        doc[key][code] = arr;
    }
    for (const auto& spec : kParamSpecs)
    {
        const auto index = std::to_string (spec.index);
        const auto& p = description["params"][index];
        doc["param-labels"][index][code] = labelElements (spec, p, table);
    }
    const auto& cs = description["choiceStyle"];
    for (auto it = description["choices"].begin(); it != description["choices"].end(); ++it)
        for (size_t c = 0; c < it->size(); ++c)
            doc["param-string-translations"][it.key()][std::to_string (c)][code] =
                textElements (cs, translate ((*it)[c], table), rectOf (cs["box"]), true, cs.value ("colour", "ink"));
    const auto& hs = description["hudStyle"];
    for (auto row = description["hud"].begin(); row != description["hud"].end(); ++row)
        for (auto col = row->begin(); col != row->end(); ++col)
            doc["hud-controls"][row.key()][col.key()][code] =
                textElements (hs, translate (*col, table), rectOf (hs["box"]), true, hs.value ("colour", "ink"));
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
} // namespace

int main (int argc, char** argv)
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
            appendShape (doc[key], s);
    doc["clump-labels"] = json::object();
    doc["clump-labels-adv"] = json::object();
    doc["param-labels"] = json::object();
    doc["param-bgs"] = json::object();
    for (const auto& spec : kParamSpecs)
        doc["param-bgs"][std::to_string (spec.index)] =
            paramBackground (spec, description["params"][std::to_string (spec.index)].value ("bg", "none"));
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
                addLanguage (i18n, it.key(), &*it);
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
