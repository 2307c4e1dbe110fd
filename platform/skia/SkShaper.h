#pragma once
// Text shaping on HarfBuzz with ICU bidi: run iterators (bidi levels, scripts, languages,
// fonts with fallback) and a run handler protocol that receives the shaped glyphs.

#include <memory>

#include "platform/skia/SkFont.h"

class SkShaper {
public:
    class RunIterator {
    public:
        virtual ~RunIterator() = default;
        virtual void consume() = 0;
        // Byte offset (UTF-8) where the current run ends.
        virtual size_t endOfCurrentRun() const = 0;
        virtual bool atEnd() const = 0;
    };
    class FontRunIterator : public RunIterator {
    public:
        virtual const SkFont& currentFont() const = 0;
    };
    class BiDiRunIterator : public RunIterator {
    public:
        // Even levels run left to right, odd levels right to left.
        virtual uint8_t currentLevel() const = 0;
    };
    class ScriptRunIterator : public RunIterator {
    public:
        virtual SkFourByteTag currentScript() const = 0;
    };
    class LanguageRunIterator : public RunIterator {
    public:
        virtual const char* currentLanguage() const = 0;
    };
    struct Feature {
        SkFourByteTag tag;
        uint32_t value;
        size_t start;  // UTF-8 byte range
        size_t end;
    };

    class RunHandler {
    public:
        virtual ~RunHandler() = default;
        struct Range {
            constexpr Range() : fBegin(0), fSize(0) {}
            constexpr Range(size_t begin, size_t size) : fBegin(begin), fSize(size) {}
            size_t fBegin, fSize;
            constexpr size_t begin() const { return fBegin; }
            constexpr size_t end() const { return fBegin + fSize; }
            constexpr size_t size() const { return fSize; }
        };
        struct RunInfo {
            const SkFont& fFont;
            uint8_t fBidiLevel;
            SkVector fAdvance;
            size_t glyphCount;
            Range utf8Range;
        };
        struct Buffer {
            SkGlyphID* glyphs;
            SkPoint* positions;  // filled with absolute positions (point + glyph position)
            SkPoint* offsets;    // optional
            uint32_t* clusters;  // optional; UTF-8 byte offsets into the whole text
            SkPoint point;
        };
        virtual void beginLine() = 0;
        virtual void runInfo(const RunInfo&) = 0;
        virtual void commitRunInfo() = 0;
        virtual Buffer runBuffer(const RunInfo&) = 0;
        virtual void commitRunBuffer(const RunInfo&) = 0;
        virtual void commitLine() = 0;
    };

    static std::unique_ptr<SkShaper> Make(sk_sp<SkFontMgr> fallback = nullptr);
    static std::unique_ptr<SkShaper> MakeShapeDontWrapOrReorder(sk_sp<SkFontMgr> fallback = nullptr) {
        return Make(std::move(fallback));
    }
    // Drops cached shaping state (we keep none between calls; kept for callers).
    static void PurgeCaches();

    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator(const char* utf8, size_t utf8Bytes,
                                                                   const SkFont& font, sk_sp<SkFontMgr> fallback);
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator(const char* utf8, size_t utf8Bytes,
                                                                   const SkFont& font, sk_sp<SkFontMgr> fallback,
                                                                   const char* requestName, SkFontStyle requestStyle,
                                                                   const LanguageRunIterator* language);
    static std::unique_ptr<BiDiRunIterator> MakeBiDiRunIterator(const char* utf8, size_t utf8Bytes, uint8_t bidiLevel);
    static std::unique_ptr<ScriptRunIterator> MakeScriptRunIterator(const char* utf8, size_t utf8Bytes,
                                                                    SkFourByteTag script);
    static std::unique_ptr<LanguageRunIterator> MakeStdLanguageRunIterator(const char* utf8, size_t utf8Bytes);

    virtual ~SkShaper() = default;
    // One line (no wrapping: width is accepted for compatibility), runs in visual order.
    void shape(const char* utf8, size_t utf8Bytes, const SkFont& font, bool leftToRight, SkScalar width,
               RunHandler* handler) const;
    void shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
               ScriptRunIterator& script, LanguageRunIterator& language, SkScalar width, RunHandler* handler) const {
        shape(utf8, utf8Bytes, font, bidi, script, language, nullptr, 0, width, handler);
    }
    void shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
               ScriptRunIterator& script, LanguageRunIterator& language, const Feature* features,
               size_t featuresSize, SkScalar width, RunHandler* handler) const;

private:
    explicit SkShaper(sk_sp<SkFontMgr> mgr) : fFontMgr(std::move(mgr)) {}
    sk_sp<SkFontMgr> fFontMgr;
};
