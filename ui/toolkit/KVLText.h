#pragma once
// Text runs (one piece of text shaped once into a blob), text lines (runs side by side drawn
// as one unit) and paragraphs (wrapped styled text).

#include "product/DVNChecked.h"
#include "ui/toolkit/KVLFonts.h"

#include "platform/skia/SkShaper.h"
#include "platform/skia/SkTextBlob.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{
struct KVLTextRun
{
    // Draws the run aligned in target when it has positive size, else at its bounds moved by
    // offset. Returns the rectangle drawn.
    SkRect draw (SkCanvas* canvas, SkPoint offset, const SkRect& target) const;
    float width() const noexcept { return bounds.fRight - bounds.fLeft; }

    std::string text;
    SkFont font;
    KVLTextStyle style;
    sk_sp<SkTextBlob> blob;
    SkRect bounds {};
};

// Shapes text in style with the pen starting at origin.
void shapeText (KVLTextRun& run, const std::string& text, const KVLTextStyle& style, SkPoint origin);
// One-shot text aligned in rect; vertical alignment 2 puts the baseline on rect's bottom.
void drawTextLine (SkCanvas* canvas, const char* utf8, const KVLTextStyle& style, int verticalAlignment,
                   const SkRect& rect);

struct KVLTextLine
{
    float appendRun (const std::string& text, const KVLTextStyle& style);
    void draw (SkCanvas* canvas, SkPoint boxOrigin, SkSize boxSize, float scale) const;

    bool visible = true;
    float alpha = 1.0f;
    float width = 0.0f;
    std::vector<KVLTextRun> runs;
    int32_t alignment = 0; // 0 centre, 1 left, 2 right
};

class KVLParagraph
{
public:
    KVLParagraph() = default;
    void reset (bool withEllipsis = false);
    void addText (const std::string& text, const KVLTextStyle& style);
    void layout (float width);
    void paint (SkCanvas* canvas, int horizontal, int vertical, const SkRect& rect) const;

    bool isEmpty() const noexcept { return empty; }
    bool hasValidLayout() const noexcept { return hasLayout; }
    skia::textlayout::Paragraph* getParagraph() const noexcept { return paragraph.get(); }
    float getHeight() const { return paragraph != nullptr ? paragraph->getHeight() : 0.0f; }
    float getLongestLine() const { return paragraph != nullptr ? paragraph->getLongestLine() : 0.0f; }
    int getBuildCount() const noexcept { return buildCount; }

private:
    std::unique_ptr<skia::textlayout::Paragraph> paragraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> builder;
    DVNChecked<float> laidOutWidth;
    bool hasLayout = false;
    int32_t alignment = 1;
    bool empty = true;
    int buildCount = 0;
};

// A list of paragraphs composed from styled pieces (a new paragraph when the alignment changes).
struct KVLStyledTextComposer
{
    bool current = false;
    int32_t alignment = 0;
    std::vector<std::shared_ptr<KVLParagraph>> paragraphs;
    uint32_t colour = 0xff000000;
};
void appendStyledText (KVLStyledTextComposer& composer, const std::string& text, const KVLTextStyle& style);
} // namespace juce
