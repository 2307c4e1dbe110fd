#pragma once
// A painter the render thread still holds may outlive its control. This check destroys the
// control while the test support's freed-memory quarantine keeps its memory (filled with
// poison, not given back), paints more frames and expects the painter to have neither written
// into the freed control (a write changes the poison) nor read it (the poison would change
// the picture), so a use after free fails in a normal build too, not only on a crash.
// Executables using it link lumeris_test_support.

#include "support/AllocationCounter.h"

#include "ui/toolkit/KVLSkiaComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace controltest
{
inline std::vector<uint32_t> paintFrame (juce::KVLSkiaComponent::PainterBase& painter, int w, int h)
{
    std::vector<uint32_t> pixels (size_t (w) * size_t (h));
    auto surface = SkSurface::MakeRasterN32Premul (w, h);
    surface->getCanvas()->clear (SK_ColorTRANSPARENT);
    painter.paint (surface->getCanvas());
    surface->readPixels (SkImageInfo::MakeN32Premul (w, h), pixels.data(), size_t (w) * 4, 0, 0);
    return pixels;
}

inline void expectPainterLeavesItsFreedControlAlone (juce::KVLSkiaComponent::PainterBase& painter, int w, int h,
                                                     const std::function<void()>& destroyControl)
{
    // Frames until the eased values have settled (two frames alike).
    auto settled = paintFrame (painter, w, h);
    for (int i = 0; i < 60; ++i)
    {
        auto next = paintFrame (painter, w, h);
        const bool same = next == settled;
        settled = std::move (next);
        if (same)
            break;
    }
    lumeris::test::beginFreeQuarantine();
    destroyControl();
    std::vector<uint32_t> after[3];
    for (auto& frame : after)
        frame = paintFrame (painter, w, h);
    const std::size_t written = lumeris::test::endFreeQuarantine();
    EXPECT_EQ (written, 0u) << "the painter wrote into memory its control released";
    for (const auto& frame : after)
        EXPECT_TRUE (frame == settled) << "the painter painted something else once its control was gone";
}
} // namespace controltest
