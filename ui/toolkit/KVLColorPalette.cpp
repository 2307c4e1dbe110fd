/*
 * Colours live in an array parallel to a sorted array of ids, and drawing-layer content reaches a
 * Graphics through a temporary bitmap. The constructor fixes the ids for good; lookups then
 * binary-search them, and only the atomic colour at the matching index can change, so no lock is
 * taken. The bitmap half sizes an image in device pixels, lets Skia draw straight into its memory,
 * and draws it back at logical size.
 */
#include "ui/toolkit/KVLColorPalette.h"

#include "platform/skia/SkSurface.h"

#include <algorithm>
#include <cmath>

namespace juce
{
// The colour vector gets its final size here because atomics can be neither copied nor moved,
// which rules out growing it later.
KVLColorPalette::KVLColorPalette (const std::vector<std::pair<int32_t, uint32_t>>& pairs) : colours (pairs.size())
{
    ids.reserve (pairs.size());
    for (const auto& p : pairs)
        ids.push_back (p.first);
    std::sort (ids.begin(), ids.end());
    for (auto& c : colours)
        c.store (0);
    for (const auto& p : pairs)
    {
        // Lands on the first of equal ids: pairs (5, A), (5, B), (9, C) give ids 5, 5, 9 and
        // colours B, 0, C.
        const auto it = std::lower_bound (ids.begin(), ids.end(), p.first);
        if (it != ids.end() && *it == p.first)
            colours[static_cast<size_t> (it - ids.begin())].store (p.second);
    }
}

std::vector<std::pair<int32_t, uint32_t>> KVLColorPalette::entries() const
{
    std::vector<std::pair<int32_t, uint32_t>> out;
    out.reserve (ids.size());
    // Each colour is loaded on its own, so a store running meanwhile can leave old and new colours
    // side by side in the result.
    for (size_t i = 0; i < ids.size(); ++i)
        out.emplace_back (ids[i], colours[i].load());
    return out;
}

int KVLColorPalette::indexOf (int32_t id) const noexcept
{
    const auto it = std::lower_bound (ids.begin(), ids.end(), id);
    return (it != ids.end() && *it == id) ? static_cast<int> (it - ids.begin()) : -1;
}

bool KVLColorPalette::find (int32_t id, uint32_t& colour) const noexcept
{
    const int i = indexOf (id);
    if (i < 0)
        return false;
    colour = colours[static_cast<size_t> (i)].load();
    return true;
}

bool KVLColorPalette::store (int32_t id, uint32_t colour) noexcept
{
    const int i = indexOf (id);
    if (i < 0)
        return false;
    colours[static_cast<size_t> (i)].store (colour);
    return true;
}

std::pair<int, int> skiaBridgeImageSize (float width, float height, float scale) noexcept
{
    // Rounds up before and after scaling: a width of 10.2 at scale 1.5 becomes 11, then 16.5, then
    // 17 pixels.
    return { static_cast<int> (std::ceil (std::ceil (width) * scale)), static_cast<int> (std::ceil (std::ceil (height) * scale)) };
}

void paintSkiaIntoGraphics (Graphics& g, const std::function<void (SkCanvas*)>& draw, float x, float y, float width,
                            float height)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (width <= 0.0f || height <= 0.0f || ! (scale > 0.0f))
        return;
    const auto [w, h] = skiaBridgeImageSize (width, height, scale);
    if (w <= 0 || h <= 0)
        return;
    Image image (Image::ARGB, w, h, true, NativeImageType());
    bool drew = false;
    {
        // The inner scope ends this pixel access before drawImage reads the image.
        Image::BitmapData bits (image, Image::BitmapData::readWrite);
        auto surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                    bits.data, static_cast<size_t> (bits.lineStride));
        if (surface == nullptr)
            return;
        if (auto* canvas = surface->getCanvas())
        {
            canvas->scale (scale, scale);
            if (draw)
                draw (canvas);
            canvas->flush();
            drew = true;
        }
    }
    if (! drew)
        return;
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    Graphics::ScopedSaveState save (g);
    // Dividing the pixel size by the scale maps one image pixel to one device pixel; the drawn
    // area can therefore slightly exceed the requested width and height.
    g.drawImage (image, Rectangle<float> (x, y, static_cast<float> (w) / scale, static_cast<float> (h) / scale),
                 RectanglePlacement::stretchToFit, false);
}
} // namespace juce
