#pragma once
// Text blobs: runs of positioned glyphs with their font (and optionally their UTF-8 text).

#include <cstring>
#include <vector>

#include "platform/skia/SkFont.h"

class SkTextBlob final : public SkRefCnt {
public:
    struct Run {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions;
        std::vector<char> text;
        std::vector<uint32_t> clusters;
    };
    const std::vector<Run>& runs() const { return fRuns; }
    // Conservative bounds of all glyph outlines, relative to the blob's origin.
    const SkRect& bounds() const { return fBounds; }
    static sk_sp<SkTextBlob> MakeFromText(const void* text, size_t byteLength, const SkFont& font,
                                          SkTextEncoding encoding = SkTextEncoding::kUTF8);
    static sk_sp<SkTextBlob> MakeFromString(const char* string, const SkFont& font) {
        return MakeFromText(string, string ? std::strlen(string) : 0, font);
    }

private:
    friend class SkTextBlobBuilder;
    std::vector<Run> fRuns;
    SkRect fBounds;
};

class SkTextBlobBuilder {
public:
    struct RunBuffer {
        SkGlyphID* glyphs = nullptr;
        SkScalar* pos = nullptr;
        char* utf8text = nullptr;
        uint32_t* clusters = nullptr;
        SkPoint* points() const { return reinterpret_cast<SkPoint*>(pos); }
    };
    SkTextBlobBuilder() = default;
    ~SkTextBlobBuilder() = default;

    // Glyphs laid out from (x, y) with their advances (positions are filled now; glyphs
    // written later are placed when the blob is made).
    const RunBuffer& allocRun(const SkFont& font, int count, SkScalar x, SkScalar y, const SkRect* bounds = nullptr);
    const RunBuffer& allocRunPos(const SkFont& font, int count, const SkRect* bounds = nullptr);
    const RunBuffer& allocRunTextPos(const SkFont& font, int count, int textByteCount, const SkRect* bounds = nullptr);
    // The blob of all runs so far (null when there are none); the builder starts over.
    sk_sp<SkTextBlob> make();

private:
    struct Pending {
        SkTextBlob::Run run;
        bool horizontal = false;
        SkPoint origin{};
    };
    std::vector<Pending> fRuns;
    RunBuffer fBuffer;
};
