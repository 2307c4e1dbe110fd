/*
 * Turns UTF-8 text into positioned glyphs and draws them, by two routes. The first shapes a string
 * into a KVLTextRun, a blob with bounds measured from cap height and advance, which is drawn alone
 * or chained with others in a KVLTextLine. The second feeds styled text to Skia's paragraph module
 * through KVLParagraph, where the order is reset(), addText(), layout(), paint(), and any added
 * text calls for a new layout(). appendStyledText() sits on top of that route and splits text into
 * paragraphs by alignment.
 */
#include "ui/toolkit/KVLText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace juce
{
namespace
{
class KVLSkTextBlobBuilderRunHandler final : public SkShaper::RunHandler
{
public:
    KVLSkTextBlobBuilderRunHandler (const char* utf8, SkPoint origin) : text (utf8), offset (origin) {}

    void beginLine() override
    {
        pen = { 0.0f, 0.0f };
        capHeight = 0.0f;
    }
    void runInfo (const RunInfo& info) override
    {
        SkFontMetrics metrics;
        info.fFont.getMetrics (&metrics);
        // Font fallback can split one string into runs with different fonts; the tallest cap
        // height sets the top of the bounds.
        capHeight = std::max (capHeight, metrics.fCapHeight);
    }
    void commitRunInfo() override {}
    Buffer runBuffer (const RunInfo& info) override
    {
        const auto& rb = builder.allocRunTextPos (info.fFont, static_cast<int> (info.glyphCount),
                                                  static_cast<int> (info.utf8Range.size()));
        if (rb.utf8text != nullptr && info.utf8Range.size() > 0)
            std::memcpy (rb.utf8text, text + info.utf8Range.begin(), info.utf8Range.size());
        // The pointer leads into the builder's storage and is used only until commitRunBuffer(),
        // before the next run is allocated.
        clusters = rb.clusters;
        clusterBase = static_cast<uint32_t> (info.utf8Range.begin());
        glyphCount = info.glyphCount;
        return { rb.glyphs, rb.points(), nullptr, rb.clusters, { offset.fX + pen.fX, offset.fY + pen.fY } };
    }
    void commitRunBuffer (const RunInfo& info) override
    {
        // The shaper counts clusters from the start of the whole text, while the blob holds only
        // this run's bytes. In a run starting at byte 5, cluster 7 becomes 2.
        if (clusters != nullptr)
            for (size_t i = 0; i < glyphCount; ++i)
                clusters[i] -= clusterBase;
        pen.fX += info.fAdvance.fX;
        pen.fY += info.fAdvance.fY;
    }
    void commitLine() override {}

    sk_sp<SkTextBlob> makeBlob() { return builder.make(); }

    SkTextBlobBuilder builder;
    const char* text;
    SkPoint offset;
    SkPoint pen { 0.0f, 0.0f };
    float capHeight = 0.0f;
    uint32_t* clusters = nullptr;
    uint32_t clusterBase = 0;
    size_t glyphCount = 0;
};

SkPaint textPaint (uint32_t colour, bool stroke, float width)
{
    SkPaint p;
    p.setAntiAlias (true);
    p.setColor (colour);
    if (stroke)
    {
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (width);
    }
    return p;
}
} // namespace

void shapeText (KVLTextRun& run, const std::string& text, const KVLTextStyle& style, SkPoint origin)
{
    run.text = text;
    run.style = style;
    run.font = style.font;
    run.blob.reset();
    SkShaper::PurgeCaches();

    // The handler reads through this pointer, so it must point into the run's own copy and not be
    // replaced while shaping. strlen() ends the text at the first zero byte.
    const char* utf8 = run.text.c_str();
    const size_t bytes = std::strlen (utf8);
    KVLSkTextBlobBuilderRunHandler handler (utf8, origin);
    handler.beginLine();

    auto shaper = SkShaper::Make();
    auto bidi = SkShaper::MakeBiDiRunIterator (utf8, bytes, 0xFE);
    if (bidi == nullptr) std::puts ("no bidi");
    auto language = SkShaper::MakeStdLanguageRunIterator (utf8, bytes);
    if (language == nullptr) std::puts ("no lang");
    auto script = SkShaper::MakeScriptRunIterator (utf8, bytes, SkSetFourByteTag ('Z', 'y', 'y', 'y'));
    if (script == nullptr) std::puts ("no script");
    // Characters that run.font lacks are looked up through the font manager, with bold Times as
    // the requested style.
    auto fonts = SkShaper::MakeFontMgrRunIterator (utf8, bytes, run.font, SkFontMgr::RefDefault(), "Times",
                                                   SkFontStyle (700, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant),
                                                   language.get());
    if (fonts == nullptr) std::puts ("no font");

    if (shaper != nullptr && bidi != nullptr && language != nullptr && script != nullptr && fonts != nullptr)
    {
        std::vector<SkShaper::Feature> features;
        if (style.kind == 5)
            features.push_back ({ SkSetFourByteTag ('s', 's', '0', '1'), 1, 0, 100 });
        else
        {
            features.push_back ({ SkSetFourByteTag ('t', 'n', 'u', 'm'), 1, 0, 100 });
            features.push_back ({ SkSetFourByteTag ('k', 'e', 'r', 'n'), 1, 0, 1000 });
        }
        // The handler copes with a single line, since beginLine() sets the pen back to zero; 5000
        // is the width at which the shaper would wrap. If an iterator is missing, nothing is
        // shaped and the run stays without glyphs.
        shaper->shape (utf8, bytes, *fonts, *bidi, *script, *language, features.data(), features.size(), 5000.0f, &handler);
    }
    run.blob = handler.makeBlob();
    // The bottom is the baseline, so descenders lie outside the bounds. Origin (10, 20), cap
    // height 7 and advance 30 give left 10, top 13, right 40, bottom 20.
    run.bounds = SkRect::MakeLTRB (origin.fX, origin.fY - handler.capHeight, origin.fX + handler.pen.fX, origin.fY);
}

SkRect KVLTextRun::draw (SkCanvas* canvas, SkPoint offset, const SkRect& target) const
{
    const float w = bounds.fRight - bounds.fLeft, h = bounds.fBottom - bounds.fTop;
    if (target.width() > 0.0f && target.height() > 0.0f)
    {
        // Alignment 1 centres and 2 aligns right; other values align left. A run 30 wide with its
        // left at 0, centred in a target from 0 to 100, moves by 35. With an empty target the
        // caller's offset is used as it is.
        float dx = target.fLeft - bounds.fLeft;
        if (style.alignment == 1)
            dx += (target.width() - w) / 2.0f;
        else if (style.alignment == 2)
            dx += target.width() - w;
        offset.fX += dx;
        offset.fY += target.fTop - bounds.fTop + (target.height() - h) / 2.0f;
    }
    if (blob != nullptr && canvas != nullptr)
    {
        const float x = bounds.fLeft + offset.fX, y = bounds.fBottom + offset.fY;
        // The blob's positions already include the shaping origin.
        const float bx = x - bounds.fLeft, by = y - bounds.fBottom;
        // The stroke straddles the glyph edge and is drawn first, so the fill covers its inner
        // half. An opaque fill leaves 2 units of a width of 4 showing.
        if (style.outlineWidth > 0)
            canvas->drawTextBlob (blob, bx, by, textPaint (style.outlineColour, true, static_cast<float> (style.outlineWidth)));
        canvas->drawTextBlob (blob, bx, by, textPaint (style.colour, false, 0.0f));
    }
    return bounds.makeOffset (offset.fX, offset.fY);
}

void drawTextLine (SkCanvas* canvas, const char* utf8, const KVLTextStyle& style, int verticalAlignment, const SkRect& r)
{
    KVLTextRun run;
    shapeText (run, utf8 != nullptr ? utf8 : "", style, { 0.0f, 0.0f });
    const float w = run.width(), h = run.bounds.height();
    float dx = r.fLeft - run.bounds.fLeft;
    if (style.alignment == 1)
        dx = r.fLeft + (r.width() - w) / 2.0f - run.bounds.fLeft;
    else if (style.alignment == 2)
        dx = r.fRight - run.bounds.fRight;
    const float dy = verticalAlignment == 2 ? r.fBottom - run.bounds.fBottom
                                            : r.fTop - run.bounds.fTop + (r.height() - h) / 2.0f;
    // The empty target keeps draw() from aligning a second time, as dx and dy already hold the
    // alignment.
    run.draw (canvas, { dx, dy }, SkRect::MakeEmpty());
}

float KVLTextLine::appendRun (const std::string& text, const KVLTextStyle& style)
{
    KVLTextRun run;
    // The current width becomes the shaping origin and is baked into the glyph positions, which is
    // why draw() below can pass a zero offset for each run.
    shapeText (run, text, style, { width, 0.0f });
    width += run.width();
    runs.push_back (std::move (run));
    return width;
}

void KVLTextLine::draw (SkCanvas* canvas, SkPoint boxOrigin, SkSize boxSize, float s) const
{
    if (! visible || canvas == nullptr)
        return;
    SkRect u = SkRect::MakeEmpty();
    bool any = false;
    for (const auto& run : runs)
    {
        if (run.bounds.isEmpty())
            continue;
        if (! any) u = run.bounds; else u.join (run.bounds);
        any = true;
    }
    // The codes differ from those of KVLTextRun: here 1 is left, 2 is right and the rest centre.
    // The shift allows for the scale: a union from 0 to 40 at scale 0.5, right-aligned in a box
    // from 0 to 100, gives tx 80 and covers 80 to 100.
    float tx;
    if (alignment == 2)
        tx = boxOrigin.fX + boxSize.fWidth - (u.fLeft + u.width()) * s;
    else if (alignment == 1)
        tx = boxOrigin.fX - u.fLeft * s;
    else
        tx = boxOrigin.fX + boxSize.fWidth / 2.0f - (u.fLeft + u.width() / 2.0f) * s;
    const float ty = boxOrigin.fY + boxSize.fHeight / 2.0f - (u.fTop + u.height() / 2.0f) * s;

    canvas->save();
    canvas->concat (SkMatrix::ScaleTranslate (s, s, tx, ty));
    if (alpha != 1.0f)
    {
        // Alpha is rounded to one of 256 steps, so 0.5 becomes 128/255. The layer fades all runs
        // as one, so overlapping outlines and fills do not show through each other.
        const auto byte = static_cast<unsigned> (std::clamp (std::lround (alpha * 255.0f), 0L, 255L));
        canvas->saveLayerAlphaf (nullptr, static_cast<float> (byte) / 255.0f);
    }
    for (const auto& run : runs)
        run.draw (canvas, { 0.0f, 0.0f }, SkRect::MakeEmpty());
    canvas->restore();
    if (alpha != 1.0f)
        canvas->restore();
}

void KVLParagraph::reset (bool withEllipsis)
{
    hasLayout = false;
    laidOutWidth.reset();
    alignment = 1;
    empty = true;
    skia::textlayout::ParagraphStyle style;
    if (withEllipsis)
        style.setEllipsis (SkString ("\xE2\x80\xA6"));
    builder = skia::textlayout::ParagraphBuilder::make (style, getFontCollection());
    paragraph.reset();
}

void KVLParagraph::addText (const std::string& text, const KVLTextStyle& style)
{
    if (builder == nullptr)
        return;
    skia::textlayout::TextStyle ts;
    ts.setFontFamilies ({ fontFamilyName (style.kind) });
    ts.setColor (style.colour);
    ts.setFontSize (style.size);
    ts.addFontFeature (SkString ("tnum"), 1);
    // The last text added decides the alignment of the whole paragraph. The outline settings of
    // the style are not used on this route.
    alignment = style.alignment;
    builder->pushStyle (ts);
    builder->addText (text.c_str(), text.size());
    builder->pop();
    hasLayout = false;
    empty = false;
}

void KVLParagraph::layout (float width)
{
    if (empty || builder == nullptr)
        return;
    if (hasLayout && laidOutWidth.isValid() && laidOutWidth.get() == width)
        return;
    laidOutWidth = width;
    hasLayout = true;
    // A new width builds again from the same builder, so the builder must not be dropped after the
    // first layout.
    paragraph = builder->Build();
    ++buildCount;
    using skia::textlayout::TextAlign;
    paragraph->updateTextAlign (alignment == 0 ? TextAlign::kLeft : alignment == 2 ? TextAlign::kRight : TextAlign::kCenter);
    paragraph->layout (width);
}

void KVLParagraph::paint (SkCanvas* canvas, int horizontal, int vertical, const SkRect& r) const
{
    if (paragraph == nullptr || empty)
        return;
    // This is reached when text was added after the last layout(). A paragraph that was never laid
    // out has no paragraph object and has already returned above.
    if (! hasLayout)
        throw std::runtime_error ("DVNChecked: value not valid");
    const float w = laidOutWidth.get();
    const float h = paragraph->getHeight();
    // This places the box of the laid-out width, while the text inside it follows its own
    // alignment. A width of 120 centred in 200 starts 40 from the left.
    const float x = horizontal == 0 ? r.fLeft : horizontal == 1 ? r.fLeft + (r.width() - w) / 2.0f : r.fRight - w;
    const float y = vertical == 0 ? r.fTop : vertical == 1 ? r.fTop + (r.height() - h) / 2.0f : r.fBottom - h;
    paragraph->paint (canvas, x, y);
}

void appendStyledText (KVLStyledTextComposer& c, const std::string& text, const KVLTextStyle& style)
{
    // A change of alignment starts a new paragraph, unless the last one is still empty and can be
    // reused. When current is set and the alignment matches, this block is skipped, so the list
    // must then already hold a paragraph for back().
    if (! c.current || style.alignment != c.alignment)
    {
        if (c.paragraphs.empty() || ! c.paragraphs.back()->isEmpty())
        {
            auto p = std::make_shared<KVLParagraph>();
            p->reset (false);
            c.paragraphs.push_back (std::move (p));
        }
    }
    if (text.empty())
        return;
    // The composer's colour replaces the one in the style.
    KVLTextStyle coloured = style;
    coloured.colour = c.colour;
    c.paragraphs.back()->addText (text, coloured);
    c.alignment = style.alignment;
    c.current = true;
}
} // namespace juce
