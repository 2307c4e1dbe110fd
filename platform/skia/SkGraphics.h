#pragma once
// Process-wide settings of the drawing layer: the glyph cache's memory budget.

#include <cstddef>

class SkGraphics {
public:
    // Bytes of rendered glyph masks kept; returns the previous limit. Lowering it evicts at once.
    static size_t SetFontCacheLimit(size_t bytes);
    static size_t GetFontCacheLimit();
    static size_t GetFontCacheUsed();
    static int GetFontCacheCountUsed();
    static void PurgeFontCache();
};
