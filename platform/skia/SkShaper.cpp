// Shaping: HarfBuzz for glyphs and positions, ICU for bidi levels and visual order.

#include "platform/skia/SkShaper.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <clocale>
#include <string>

namespace {

// Decodes one character at s[i] and returns how many bytes it took; i must be below len. A bad
// lead byte, a truncated sequence or a bad continuation byte gives U+FFFD and consumes one byte,
// so callers' loops still advance. For E2 82 AC, n is 3 and v goes 0x2, 0x82, 0x20AC.
size_t utf8Next(const uint8_t* s, size_t len, size_t i, SkUnichar* out) {
    uint8_t c = s[i];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > len) { *out = 0xFFFD; return 1; }
    SkUnichar v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) { *out = 0xFFFD; return 1; }
        v = (v << 6) | (s[i + k] & 0x3F);
    }
    *out = v;
    return size_t(n);
}

// Iterators start "before" the first run: consume() moves onto it.
template <typename Base, typename T>
class RunList : public Base {
public:
    struct Item { size_t end; T value; };
    explicit RunList(std::vector<Item> items) : fItems(std::move(items)) {}
    void consume() override { ++fPos; }
    size_t endOfCurrentRun() const override {
        // The position is clamped into the list, so before the first consume() this reads the
        // first run, and after too many it still reads the last.
        return fItems.empty() ? 0 : fItems[size_t(std::max(0, std::min(fPos, int(fItems.size()) - 1)))].end;
    }
    // True while standing on the last run, not after it. An empty list is at its end from the
    // start, since -1 >= -1.
    bool atEnd() const override { return fPos >= int(fItems.size()) - 1; }
    const T& current() const { return fItems[size_t(std::max(0, std::min(fPos, int(fItems.size()) - 1)))].value; }

protected:
    std::vector<Item> fItems;
    int fPos = -1;
};

class BiDiIter final : public RunList<SkShaper::BiDiRunIterator, uint8_t> {
public:
    using RunList::RunList;
    uint8_t currentLevel() const override { return fItems.empty() ? 0 : current(); }
};
class ScriptIter final : public RunList<SkShaper::ScriptRunIterator, SkFourByteTag> {
public:
    using RunList::RunList;
    SkFourByteTag currentScript() const override { return fItems.empty() ? 0 : current(); }
};
class LangIter final : public RunList<SkShaper::LanguageRunIterator, std::string> {
public:
    using RunList::RunList;
    const char* currentLanguage() const override { return fItems.empty() ? "" : current().c_str(); }
};
class FontIter final : public RunList<SkShaper::FontRunIterator, SkFont> {
public:
    using RunList::RunList;
    const SkFont& currentFont() const override { return fItems.empty() ? fEmpty : current(); }

private:
    // currentFont() returns a reference, so an empty list needs a font that lives as long as the
    // iterator.
    SkFont fEmpty;
};

}  // namespace

std::unique_ptr<SkShaper> SkShaper::Make(sk_sp<SkFontMgr> fallback) {
    return std::unique_ptr<SkShaper>(new SkShaper(std::move(fallback)));
}

void SkShaper::PurgeCaches() {}

// Splits the text where the bidi level changes. ICU works on UTF-16, so levels are found per unit
// and the boundaries are mapped back to UTF-8 bytes through the offset table.
std::unique_ptr<SkShaper::BiDiRunIterator> SkShaper::MakeBiDiRunIterator(const char* utf8, size_t bytes,
                                                                         uint8_t bidiLevel) {
    std::vector<BiDiIter::Item> items;
    if (!utf8 || bytes == 0) return std::make_unique<BiDiIter>(items);
    // UTF-16 for ICU, remembering each unit's UTF-8 offset.
    std::vector<UChar> u16;
    std::vector<size_t> offset;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    for (size_t i = 0; i < bytes;) {
        SkUnichar c;
        size_t n = utf8Next(s, bytes, i, &c);
        if (c >= 0x10000) {
            // Surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00. Both
            // halves record the same byte offset, which keeps the two vectors index for index in
            // step.
            u16.push_back(UChar(0xD800 + ((c - 0x10000) >> 10)));
            u16.push_back(UChar(0xDC00 + ((c - 0x10000) & 0x3FF)));
            offset.push_back(i);
            offset.push_back(i);
        } else {
            u16.push_back(UChar(c));
            offset.push_back(i);
        }
        i += n;
    }
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(u16.size()), 0, &err);
    // Besides real levels, bidiLevel may be ICU's 0xFE or 0xFF, which take the paragraph direction
    // from the first strong character and fall back to left to right or right to left.
    ubidi_setPara(bidi, u16.data(), int32_t(u16.size()), UBiDiLevel(bidiLevel), nullptr, &err);
    if (U_FAILURE(err)) {
        ubidi_close(bidi);
        // Without ICU's result the whole text becomes one run. The low bit gives the direction for
        // the special values too: 0xFE becomes 0 and 0xFF becomes 1.
        items.push_back({bytes, uint8_t(bidiLevel & 1)});
        return std::make_unique<BiDiIter>(items);
    }
    int32_t len = int32_t(u16.size());
    UBiDiLevel cur = ubidi_getLevelAt(bidi, 0);
    for (int32_t i = 1; i <= len; ++i) {
        // The loop goes one step past the end, where 0xFF differs from any resolved level and so
        // closes the last run at the full byte length.
        UBiDiLevel l = i < len ? ubidi_getLevelAt(bidi, i) : UBiDiLevel(0xFF);
        if (l != cur) {
            items.push_back({i < len ? offset[size_t(i)] : bytes, cur});
            cur = l;
        }
    }
    ubidi_close(bidi);
    return std::make_unique<BiDiIter>(items);
}

std::unique_ptr<SkShaper::ScriptRunIterator> SkShaper::MakeScriptRunIterator(const char* utf8, size_t bytes,
                                                                             SkFourByteTag script) {
    std::vector<ScriptIter::Item> items;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    // Common and inherited characters join the run around them.
    SkFourByteTag cur = 0;
    for (size_t i = 0; utf8 && i < bytes;) {
        SkUnichar c;
        size_t n = utf8Next(s, bytes, i, &c);
        hb_script_t sc = hb_unicode_script(uf, hb_codepoint_t(c));
        bool weak = sc == HB_SCRIPT_COMMON || sc == HB_SCRIPT_INHERITED || sc == HB_SCRIPT_UNKNOWN;
        // A run closes only when a second, different strong script appears. In "abc, где" the
        // comma and space stay with the Latin letters and the first run ends at byte 5. Weak
        // characters at the start join the first strong script, because setting cur for the first
        // time closes nothing.
        if (!weak && cur != 0 && SkFourByteTag(sc) != cur) {
            items.push_back({i, cur});
            cur = SkFourByteTag(sc);
        } else if (!weak && cur == 0) {
            cur = SkFourByteTag(sc);
        }
        i += n;
    }
    // The last run reaches the end of the text. The caller's script is used just when no strong
    // character was found, so the list always has an item.
    items.push_back({bytes, cur ? cur : script});
    return std::make_unique<ScriptIter>(items);
}

std::unique_ptr<SkShaper::LanguageRunIterator> SkShaper::MakeStdLanguageRunIterator(const char* utf8, size_t bytes) {
    // A null locale argument queries the setting without changing it. The name is then turned into
    // a language tag: "de_DE.UTF-8" loses its suffix and becomes "de-DE". One run covers the whole
    // text.
    const char* loc = std::setlocale(LC_CTYPE, nullptr);
    std::string lang = loc && std::string(loc) != "C" && std::string(loc) != "POSIX" ? loc : "en";
    auto dot = lang.find('.');
    if (dot != std::string::npos) lang.resize(dot);
    std::replace(lang.begin(), lang.end(), '_', '-');
    return std::make_unique<LangIter>(std::vector<LangIter::Item>{{bytes, lang}});
}

std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator(const char* utf8, size_t bytes,
                                                                           const SkFont& font, sk_sp<SkFontMgr> fallback) {
    return MakeFontMgrRunIterator(utf8, bytes, font, std::move(fallback), nullptr, SkFontStyle(), nullptr);
}

// Chooses a font character by character and merges neighbours that share a typeface. The language
// is read once, from the run the iterator stands on at the call, and passed to the fallback lookup
// for every character.
std::unique_ptr<SkShaper::FontRunIterator> SkShaper::MakeFontMgrRunIterator(
    const char* utf8, size_t bytes, const SkFont& font, sk_sp<SkFontMgr> fallback, const char* requestName,
    SkFontStyle requestStyle, const LanguageRunIterator* language) {
    std::vector<FontIter::Item> items;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    SkFont current = font;
    bool haveCurrent = false;
    std::string lang = language ? language->currentLanguage() : "";
    for (size_t i = 0; utf8 && i < bytes;) {
        SkUnichar c;
        size_t n = utf8Next(s, bytes, i, &c);
        // Keep the current font while it has the character (or the character is a control or
        // space that any font can take); otherwise the primary font, then a fallback face.
        bool ignorable = c < 0x20 || c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F);
        SkFont chosen = current;
        if (!haveCurrent || (!ignorable && current.unicharToGlyph(c) == 0)) {
            // The primary font is tried before the fallback manager, so text returns to it as soon
            // as the current fallback face lacks a character that it has. An ignorable character
            // gets here only at the very start of the text.
            if (font.unicharToGlyph(c) != 0 || !fallback || ignorable) {
                chosen = font;
            } else {
                const char* langs[1] = {lang.c_str()};
                auto tf = fallback->matchFamilyStyleCharacter(requestName, requestStyle, langs, lang.empty() ? 0 : 1, c);
                // Copying the primary font first keeps its size and other settings; just the
                // typeface is replaced. If no face matches, the primary font stays and the
                // character shapes as a missing glyph.
                chosen = font;
                if (tf) chosen.setTypeface(tf);
            }
        }
        // Character i already belongs to the new typeface, so the old run ends at i.
        if (haveCurrent && chosen.getTypeface() != current.getTypeface()) items.push_back({i, current});
        current = chosen;
        haveCurrent = true;
        i += n;
    }
    items.push_back({bytes, haveCurrent ? current : font});
    return std::make_unique<FontIter>(items);
}

void SkShaper::shape(const char* utf8, size_t bytes, const SkFont& font, bool leftToRight, SkScalar width,
                     RunHandler* handler) const {
    // 0xFE and 0xFF are ICU's automatic levels, so leftToRight decides the direction only for text
    // without a strong character.
    auto bidi = MakeBiDiRunIterator(utf8, bytes, leftToRight ? 0xFE : 0xFF);
    auto lang = MakeStdLanguageRunIterator(utf8, bytes);
    auto script = MakeScriptRunIterator(utf8, bytes, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    auto fonts = MakeFontMgrRunIterator(utf8, bytes, font, fFontMgr ? fFontMgr : SkFontMgr::RefDefault());
    shape(utf8, bytes, *fonts, *bidi, *script, *lang, width, handler);
}

void SkShaper::shape(const char* utf8, size_t bytes, FontRunIterator& fontIt, BiDiRunIterator& bidiIt,
                     ScriptRunIterator& scriptIt, LanguageRunIterator& langIt, const Feature* features,
                     size_t featuresSize, SkScalar, RunHandler* handler) const {
    if (!handler) return;
    // Everything is copied out of the iterators and the HarfBuzz buffer, because both move on to
    // the next run before the results are delivered.
    struct Run {
        SkFont font;
        uint8_t level;
        size_t begin, end;
        std::vector<hb_glyph_info_t> infos;
        std::vector<hb_glyph_position_t> pos;
        SkVector advance;
    };
    std::vector<Run> runs;
    std::vector<hb_feature_t> hbFeatures;
    for (size_t i = 0; i < featuresSize; ++i)
        hbFeatures.push_back({hb_tag_t(features[i].tag), features[i].value, unsigned(features[i].start),
                              unsigned(features[i].end)});
    RunIterator* its[4] = {&fontIt, &bidiIt, &scriptIt, &langIt};
    // Iterators start before their first run, so each needs one step before it is read. The caller
    // must therefore pass them unconsumed.
    for (auto* it : its) it->consume();
    hb_buffer_t* buf = hb_buffer_create();
    size_t begin = 0;
    while (utf8 && begin < bytes) {
        size_t end = bytes;
        // A shaping run ends at the nearest boundary of the four iterators, so font, level, script
        // and language are constant inside it. If the script changes at byte 5 and the font at 10,
        // the runs are 0 to 5 and 5 to 10.
        for (auto* it : its) end = std::min(end, it->endOfCurrentRun());
        if (end <= begin) end = bytes;  // defensive: iterators that do not advance
        Run r{fontIt.currentFont(), bidiIt.currentLevel(), begin, end, {}, {}, {}};
        const SkTypeface* tf = r.font.getTypefaceOrDefault();
        if (tf) {
            hb_buffer_clear_contents(buf);
            // HarfBuzz gets the full text with an item range, so letters can join according to
            // context across a run's edges, and cluster values come back as byte offsets into the
            // full text.
            hb_buffer_add_utf8(buf, utf8, int(bytes), unsigned(begin), int(end - begin));
            hb_buffer_set_direction(buf, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buf, hb_script_t(scriptIt.currentScript()));
            hb_buffer_set_language(buf, hb_language_from_string(langIt.currentLanguage(), -1));
            // Fills in just the properties that are still unset after the calls above.
            hb_buffer_guess_segment_properties(buf);
            hb_shape(tf->hbFont(), buf, hbFeatures.data(), unsigned(hbFeatures.size()));
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
            r.infos.assign(info, info + n);
            r.pos.assign(pos, pos + n);
            // Converts font units to the font's size: at size 16 with 2048 units per em, an
            // advance of 1024 becomes 8.
            float scale = r.font.getSize() / float(tf->getUnitsPerEm());
            float adv = 0;
            for (unsigned g = 0; g < n; ++g) adv += pos[g].x_advance;
            r.advance = {adv * scale * r.font.getScaleX(), 0};
        }
        // A run without a typeface is kept with no glyphs and no advance, so its byte range still
        // reaches the handler.
        runs.push_back(std::move(r));
        begin = end;
        // Moves on just the iterators whose run is used up. The atEnd() test leaves an iterator on
        // its last run, which stays readable.
        for (auto* it : its)
            while (!it->atEnd() && it->endOfCurrentRun() <= begin) it->consume();
    }
    hb_buffer_destroy(buf);

    // Visual order of the runs from their levels.
    std::vector<UBiDiLevel> levels;
    for (const auto& r : runs) levels.push_back(r.level);
    std::vector<int32_t> order(runs.size());
    // order[k] is the logical index of the run at visual place k: levels 0, 1, 1, 0 give 0, 2, 1,
    // 3.
    if (!runs.empty()) ubidi_reorderVisual(levels.data(), int32_t(levels.size()), order.data());

    // The handler hears about all runs before it is asked for any buffer, so it can measure the
    // line first. An empty text still gets beginLine, commitRunInfo and commitLine.
    handler->beginLine();
    std::vector<RunHandler::RunInfo> infos;
    // The reservation stops the vector from reallocating, so a RunInfo keeps its address from
    // runInfo() to commitRunBuffer(). Its fFont refers into runs, which must not change from here
    // on.
    infos.reserve(runs.size());
    for (int32_t idx : order) {
        const Run& r = runs[size_t(idx)];
        infos.push_back({r.font, r.level, r.advance, r.infos.size(), {r.begin, r.end - r.begin}});
        handler->runInfo(infos.back());
    }
    handler->commitRunInfo();
    for (size_t k = 0; k < order.size(); ++k) {
        const Run& r = runs[size_t(order[k])];
        const RunHandler::RunInfo& info = infos[k];
        RunHandler::Buffer b = handler->runBuffer(info);
        const SkTypeface* tf = r.font.getTypefaceOrDefault();
        float scale = tf ? r.font.getSize() / float(tf->getUnitsPerEm()) : 0.0f;
        float sx = scale * r.font.getScaleX();
        // The pen restarts at zero for each run; placing runs one after another is left to the
        // point the handler returns.
        float x = 0;
        for (size_t g = 0; g < r.infos.size(); ++g) {
            if (b.glyphs) b.glyphs[g] = SkGlyphID(r.infos[g].codepoint);
            // HarfBuzz's y axis points up and the canvas's points down, hence the minus. The
            // horizontal stretch applies to x alone.
            SkPoint off{r.pos[g].x_offset * sx, -r.pos[g].y_offset * scale};
            if (b.positions) {
                b.positions[g] = {b.point.fX + x, b.point.fY};
                // Offsets go either to their own array or into the positions, not both, so a
                // handler that supplies an offsets array must add them itself.
                if (!b.offsets) b.positions[g] += off;
            }
            if (b.offsets) b.offsets[g] = off;
            if (b.clusters) b.clusters[g] = r.infos[g].cluster;
            x += r.pos[g].x_advance * sx;
        }
        handler->commitRunBuffer(info);
    }
    handler->commitLine();
}
