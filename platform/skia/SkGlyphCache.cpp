// The glyph mask cache: rendered glyph coverage shared by every canvas, bounded in bytes,
// least recently used masks evicted first.

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/skia/SkGraphics.h"
#include "platform/skia/SkInternal.h"

namespace skinternal {
namespace {

// Copies the bits through memcpy because reading a float through an integer pointer is undefined
// in C++. The hash then works on exact bit patterns, with no rounding.
uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Folds every field that GlyphMaskKey::operator== compares into one running value by xor and
// multiply. A field mixed in here must also take part in that comparison, or equal keys could land
// in different buckets.
struct KeyHash {
    size_t operator()(const GlyphMaskKey& k) const {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(k.typefaceID);
        mix(floatBits(k.deviceSize));
        mix(floatBits(k.scaleX));
        mix(floatBits(k.skewX));
        // Packs the small fields into separate bits: glyph in 0–15, phaseX in 16–23, phaseY in
        // 24–31, antiAlias in 32. Glyph 5 with phaseX 2, phaseY 0 and antiAlias set gives 5 +
        // 131072 + 4294967296 = 4295098373.
        mix(uint64_t(k.glyph) | uint64_t(k.phaseX) << 16 | uint64_t(k.phaseY) << 24 | uint64_t(k.antiAlias) << 32);
        // Multiplication carries only upwards, so the high bits are folded back into the low ones.
        return size_t(h ^ (h >> 29));
    }
};

// Bookkeeping cost of one entry besides its pixels (list node, map node, mask header).
constexpr size_t kEntryOverhead = 128;

// Must give the same result when an entry is added and when it is evicted, or fUsed drifts. A mask
// with 144 pixel bytes costs 272; one with no pixels still costs 128.
size_t costOf(const GlyphMask& m) { return m.pixels.size() + kEntryOverhead; }

// The list holds the entries in order of use and the map finds them by key through list iterators.
// Both change together under fMutex, and fUsed stays the sum of costOf over the list.
class Cache {
public:
    std::shared_ptr<const GlyphMask> find(const GlyphMaskKey& key) {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fMap.find(key);
        if (it == fMap.end()) return nullptr;
        // splice relinks the node without copying it, so the iterator stored in the map stays
        // valid.
        fLru.splice(fLru.begin(), fLru, it->second);  // most recently used first
        return it->second->mask;
    }

    std::shared_ptr<const GlyphMask> add(const GlyphMaskKey& key, std::shared_ptr<const GlyphMask> mask) {
        if (!mask) return nullptr;
        std::lock_guard<std::mutex> lock(fMutex);
        // Looks again under this lock, since another thread may have added the key after the
        // caller's find released it.
        auto it = fMap.find(key);
        if (it != fMap.end()) {
            fLru.splice(fLru.begin(), fLru, it->second);
            return it->second->mask;
        }
        const size_t cost = costOf(*mask);
        // Without this test, evictLocked would throw out every other mask before dropping this one
        // as well. A cost equal to the limit is still kept.
        if (cost > fLimit) return mask;  // larger than the whole budget: used once, not kept
        fLru.push_front(Entry{key, mask});
        fMap.emplace(key, fLru.begin());
        fUsed += cost;
        evictLocked();
        return mask;
    }

    size_t used() { std::lock_guard<std::mutex> lock(fMutex); return fUsed; }
    size_t count() { std::lock_guard<std::mutex> lock(fMutex); return fMap.size(); }
    size_t limit() { std::lock_guard<std::mutex> lock(fMutex); return fLimit; }
    size_t setLimit(size_t bytes) {
        std::lock_guard<std::mutex> lock(fMutex);
        size_t old = fLimit;
        fLimit = bytes;
        evictLocked();
        return old;
    }
    void purge() {
        std::lock_guard<std::mutex> lock(fMutex);
        fMap.clear();
        fLru.clear();
        fUsed = 0;
    }

private:
    struct Entry {
        GlyphMaskKey key;
        std::shared_ptr<const GlyphMask> mask;
    };
    // The caller must already hold fMutex, which cannot be locked twice by one thread. With a
    // limit of 1000 and 1100 in use, dropping a last entry of cost 272 leaves 828 and ends the
    // loop.
    void evictLocked() {
        while (fUsed > fLimit && !fLru.empty()) {
            Entry& last = fLru.back();
            fUsed -= costOf(*last.mask);
            // last refers into the list node, so its key has to be used before pop_back destroys
            // it.
            fMap.erase(last.key);
            fLru.pop_back();
        }
    }

    std::mutex fMutex;
    std::list<Entry> fLru;
    std::unordered_map<GlyphMaskKey, std::list<Entry>::iterator, KeyHash> fMap;
    size_t fUsed = 0;
    size_t fLimit = 8u << 20;
};

// The static is built on the first call, which C++ makes thread-safe, and every function below
// shares it.
Cache& cache() {
    static Cache c;
    return c;
}

// find and add do not look at this flag, so drawing code has to ask for it. Turning it off leaves
// stored masks in place. Relaxed order is enough because no other data is published through it.
std::atomic<bool> gEnabled{true};

}  // namespace

std::shared_ptr<const GlyphMask> findGlyphMask(const GlyphMaskKey& key) { return cache().find(key); }
std::shared_ptr<const GlyphMask> addGlyphMask(const GlyphMaskKey& key, std::shared_ptr<const GlyphMask> mask) {
    return cache().add(key, std::move(mask));
}
size_t glyphMaskCacheUsed() { return cache().used(); }
size_t glyphMaskCacheCount() { return cache().count(); }
size_t glyphMaskCacheLimit() { return cache().limit(); }
size_t setGlyphMaskCacheLimit(size_t bytes) { return cache().setLimit(bytes); }
void purgeGlyphMaskCache() { cache().purge(); }
void setGlyphMaskCacheEnabled(bool enabled) { gEnabled.store(enabled, std::memory_order_relaxed); }
bool glyphMaskCacheEnabled() { return gEnabled.load(std::memory_order_relaxed); }

}  // namespace skinternal

size_t SkGraphics::SetFontCacheLimit(size_t bytes) { return skinternal::setGlyphMaskCacheLimit(bytes); }
size_t SkGraphics::GetFontCacheLimit() { return skinternal::glyphMaskCacheLimit(); }
size_t SkGraphics::GetFontCacheUsed() { return skinternal::glyphMaskCacheUsed(); }
int SkGraphics::GetFontCacheCountUsed() { return int(skinternal::glyphMaskCacheCount()); }
void SkGraphics::PurgeFontCache() { skinternal::purgeGlyphMaskCache(); }
