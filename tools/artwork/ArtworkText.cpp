/*
 * Turns text into vector paths in two ways, each giving a path, its advance and a cap height.
 * textToPath lets SkShaper pick fonts and place glyphs, gathers them in a Collector and joins
 * their outlines. asemicPath uses no font: it hashes the text's bytes into wavy open strokes, and
 * the same text and size give the same strokes.
 */
#include "ArtworkText.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace artwork
{
namespace
{
struct Glyph
{
    SkFont font;
    SkGlyphID id;
    SkPoint position;
};

// The shaper asks for a buffer per run, fills it and commits the run. The next run reuses the
// buffer, so the commit copies the glyphs out, each with its font, which a fallback may change
// between runs.
class Collector final : public SkShaper::RunHandler
{
public:
    void beginLine() override {}
    void runInfo (const RunInfo& info) override
    {
        SkFontMetrics m;
        info.fFont.getMetrics (&m);
        capHeight = std::max (capHeight, m.fCapHeight);
    }
    void commitRunInfo() override {}
    Buffer runBuffer (const RunInfo& info) override
    {
        ids.assign (info.glyphCount, 0);
        positions.assign (info.glyphCount, SkPoint {});
        // Passing pen as the run's origin makes positions count from the start of the text, not of
        // the run.
        return { ids.data(), positions.data(), nullptr, nullptr, { pen, 0 } };
    }
    void commitRunBuffer (const RunInfo& info) override
    {
        for (size_t i = 0; i < ids.size(); ++i)
            glyphs.push_back ({ info.fFont, ids[i], positions[i] });
        pen += info.fAdvance.fX;
    }
    void commitLine() override {}

    std::vector<SkGlyphID> ids;
    std::vector<SkPoint> positions;
    std::vector<Glyph> glyphs;
    float pen = 0;
    float capHeight = 0;
};

} // namespace

SkPath withoutConics (const SkPath& src)
{
    SkPath out;
    SkPath::RawIter it (src);
    SkPoint pts[4];
    for (SkPath::Verb v; (v = it.next (pts)) != SkPath::kDone_Verb;)
    {
        switch (v)
        {
            case SkPath::kMove_Verb: out.moveTo (pts[0]); break;
            case SkPath::kLine_Verb: out.lineTo (pts[1]); break;
            case SkPath::kQuad_Verb: out.quadTo (pts[1], pts[2]); break;
            case SkPath::kCubic_Verb: out.cubicTo (pts[1], pts[2], pts[3]); break;
            case SkPath::kClose_Verb: out.close(); break;
            case SkPath::kConic_Verb:
            {
                SkAutoConicToQuads quads;
                // Neighbouring quads share a point, and q[0] is where the path already stands: two
                // quads give five points, used as (q1, q2) and (q3, q4).
                if (const SkPoint* q = quads.computeQuads (pts, it.conicWeight(), 0.05f))
                    for (int i = 0; i < quads.countQuads(); ++i)
                        out.quadTo (q[1 + 2 * i], q[2 + 2 * i]);
                break;
            }
            default: break;
        }
    }
    return out;
}

TextPath textToPath (const std::string& utf8, const SkFont& font, float tracking, int fallbackWeight)
{
    Collector collector;
    const size_t bytes = std::strlen (utf8.c_str());
    auto shaper = SkShaper::Make();
    auto bidi = SkShaper::MakeBiDiRunIterator (utf8.c_str(), bytes, 0xFE);
    auto language = SkShaper::MakeStdLanguageRunIterator (utf8.c_str(), bytes);
    auto script = SkShaper::MakeScriptRunIterator (utf8.c_str(), bytes, SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    auto fonts = SkShaper::MakeFontMgrRunIterator (utf8.c_str(), bytes, font, SkFontMgr::RefDefault(), nullptr,
                                                   SkFontStyle (fallbackWeight, 5, SkFontStyle::kUpright_Slant), language.get());
    TextPath result;
    if (! shaper || ! bidi || ! language || ! script || ! fonts)
        return result;
    const SkShaper::Feature features[] = { { SkSetFourByteTag ('k', 'e', 'r', 'n'), 1, 0, bytes } };
    // The huge width keeps ordinary text on one line, which the Collector relies on: it never
    // resets pen.
    shaper->shape (utf8.c_str(), bytes, *fonts, *bidi, *script, *language, features, 1, 100000.0f, &collector);
    float extra = 0;
    for (const auto& g : collector.glyphs)
    {
        SkPath glyph;
        if (g.font.getPath (g.id, &glyph))
            result.path.addPath (withoutConics (glyph), g.position.fX + extra, g.position.fY);
        // Spacing follows each glyph, drawn or not, and the last one is taken off below: three
        // glyphs with pen 30 and tracking 2 shift by 0, 2 and 4, and the advance is 30 + 6 - 2 =
        // 34.
        extra += tracking;
    }
    result.advance = collector.pen + extra - (collector.glyphs.empty() ? 0 : tracking);
    result.capHeight = collector.capHeight;
    return result;
}
TextPath asemicPath (const std::string& text, float size)
{
    TextPath result;
    const float xHeight = size * 0.5f, unit = size * 0.5f, gap = size * 0.45f;
    float x = 0;
    uint32_t seed = 2166136261u;
    auto next = [&seed] {
        seed = (seed ^ 0x9E3779B9u) * 16777619u;
        seed ^= seed >> 15;
        return float (seed & 0xFFFF) / 65535.0f;
    };
    bool inWord = false;
    for (unsigned char c : text)
    {
        // Spaces and continuation bytes feed the seed too, so a stroke depends on all the text
        // before it. Adding or reordering calls of next() changes the strokes that follow.
        seed = (seed ^ c) * 16777619u;
        if (c == ' ')
        {
            // Only the first space after a word adds a gap; leading and repeated spaces take no
            // room.
            if (inWord)
                x += gap;
            inWord = false;
            continue;
        }
        if ((c & 0xC0) == 0x80)
            continue; // continuation bytes of one character
        const char lower = char (std::tolower (c));
        const bool ascender = std::strchr ("bdfhklt", lower) != nullptr && lower != 0;
        const bool descender = std::strchr ("gjpqy", lower) != nullptr && lower != 0;
        const float w = unit * (0.7f + 0.6f * next());
        if (! inWord)
        {
            result.path.moveTo (x, -xHeight * (0.1f + 0.3f * next()));
            inWord = true;
        }
        // Y grows downwards, so a descender's negative peak pulls the curve below the baseline.
        const float peak = ascender ? 1.7f + 0.3f * next() : descender ? -0.9f - 0.3f * next() : 0.6f + 0.5f * next();
        // Past 0.3 w the control points swap order: with w = 10 and loop = 4 they sit at x + 6 and
        // x + 4.
        const float loop = (next() - 0.5f) * w * 0.8f; // a control point that swings back makes a loop
        result.path.cubicTo (x + w * 0.2f + loop, -xHeight * peak, x + w * 0.8f - loop, -xHeight * peak,
                             x + w, -xHeight * (0.05f + 0.25f * next()));
        x += w;
    }
    result.advance = x;
    result.capHeight = xHeight * 1.4f;
    return result;
}
} // namespace artwork
