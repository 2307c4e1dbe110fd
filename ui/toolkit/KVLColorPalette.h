#pragma once
// Colour tables keyed by colour id (ARGB values, atomically replaceable in place), and the
// bridge that lets the drawing layer paint into a GUI-library Graphics context.

#include "platform/skia/SkCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace juce
{
class KVLColorPalette
{
public:
    // Ids are sorted; a later pair with the same id overwrites an earlier one, and a duplicate
    // id's second slot stays 0.
    explicit KVLColorPalette (const std::vector<std::pair<int32_t, uint32_t>>& pairs);

    std::vector<std::pair<int32_t, uint32_t>> entries() const;
    // Index of id, or -1.
    int indexOf (int32_t id) const noexcept;
    bool find (int32_t id, uint32_t& colour) const noexcept;
    // Stores in place when the id is present; false otherwise.
    bool store (int32_t id, uint32_t colour) noexcept;
    size_t size() const noexcept { return ids.size(); }
    std::atomic<uint32_t>& colourAt (size_t index) noexcept { return colours[index]; }

private:
    std::vector<int32_t> ids;
    std::vector<std::atomic<uint32_t>> colours;
};

// Draws with the drawing layer into g at (x, y, width, height) in logical pixels, through an
// image of device resolution. Message thread.
void paintSkiaIntoGraphics (Graphics& g, const std::function<void (SkCanvas*)>& draw, float x, float y, float width,
                            float height);

// The pixel size of the image paintSkiaIntoGraphics makes for an area at a scale.
std::pair<int, int> skiaBridgeImageSize (float width, float height, float scale) noexcept;
} // namespace juce
