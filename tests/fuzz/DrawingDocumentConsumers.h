#pragma once
// What the fuzz targets of the drawing document and the translation document share: gzip
// bytes made in memory, and every consumer of the shared document (the two panes' layout
// components, each parameter's artwork and choice labels, the HUD's button faces) built from
// it and painted in software (no window, no GL). Besides not crashing, the checks: every
// element read has finite geometry, every picture paints into its image.

#include "product/KVLLanguage.h"
#include "product/KVLParamSpec.h"
#include "ui/controls/KVLControlPainter.h"
#include "ui/controls/KVLHUDControl.h"
#include "ui/controls/KVLIndexedControlPainter.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLayoutComponent.h"
#include "ui/toolkit/KVLSkiaComponent.h"

#include "platform/skia/SkSurface.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzzdocs
{
// The GUI library, set up on the first input and never shut down: its shutdown would run after
// its own statics are gone. Held by a global so LeakSanitizer sees it is still in use.
inline juce::ScopedJuceInitialiser_GUI* keptGuiInitialiser = nullptr;
inline void initialiseGuiOnce()
{
    if (keptGuiInitialiser == nullptr)
        keptGuiInitialiser = new juce::ScopedJuceInitialiser_GUI();
}

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "drawing document fuzz: %s\n", what);
        std::abort();
    }
}

inline std::string gzip (const void* bytes, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream gz (out, 1, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gz.write (bytes, size);
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

inline bool isGzip (const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0x1f && data[1] == 0x8b; }

// The input as a file's bytes: gzip members stay as they are, anything else is compressed
// first so that mutations of the text reach the JSON parser.
inline std::string asGzipFile (const uint8_t* data, size_t size)
{
    if (isGzip (data, size))
        return std::string (reinterpret_cast<const char*> (data), size);
    return gzip (data, size);
}

inline bool finite (const SkRect& r)
{
    return std::isfinite (r.fLeft) && std::isfinite (r.fTop) && std::isfinite (r.fRight) && std::isfinite (r.fBottom);
}

inline void checkElements (const juce::KVLDrawingElementList& list)
{
    for (const auto& e : list.elements)
    {
        check (finite (e.bounds), "an element's box is not finite");
        check (finite (e.path.getBounds()), "an element's path is not finite");
    }
    check (finite (list.bounds()), "a picture's bounds are not finite");
}

// The editor's size in logical pixels; images are painted at a quarter of it (the geometry
// work is the same, the pixels cheaper).
constexpr int kEditorWidth = 876, kEditorHeight = 398;
constexpr float kPaintScale = 0.25f;

// Owns what lives from one run to the next: the GUI library, a surface per control size.
struct Consumers
{
    Consumers() : surface (SkSurface::MakeRasterN32Premul (kEditorWidth / 4, kEditorHeight / 4))
    {
        check (surface != nullptr, "no surface");
    }

    SkCanvas* clearedCanvas()
    {
        auto* canvas = surface->getCanvas();
        canvas->restoreToCount (1);
        canvas->resetMatrix();
        canvas->clear (SK_ColorTRANSPARENT);
        canvas->scale (kPaintScale, kPaintScale);
        return canvas;
    }

    // Builds and paints everything that reads the shared document, for each language in
    // languages and both themes, from the shared instance (made from the shared source
    // the caller has set, unless the caller holds one already).
    void paint (const std::vector<int32_t>& languages)
    {
        using namespace juce;
        // The instance every consumer below takes while this one holds it.
        const auto shared = KVDrawingJSON::getShared();
        check (shared->current() != nullptr, "no document");

        for (int pane = 0; pane < 2; ++pane)
        {
            KVLLayoutComponent layout (KVLLanguage::English, 0, pane);
            layout.setSize (kEditorWidth, kEditorHeight);
            for (int32_t theme = 0; theme < 2; ++theme)
            {
                layout.setTheme (theme);
                for (const int32_t language : languages)
                {
                    layout.setLanguage (static_cast<KVLLanguage::Language> (language));
                    const auto& image = layout.renderToImage (kPaintScale);
                    check (image.getWidth() == static_cast<int> (std::ceil (kEditorWidth * kPaintScale))
                               && image.getHeight() == static_cast<int> (std::ceil (kEditorHeight * kPaintScale)),
                           "a pane's image has the wrong size");
                    checkElements (layout.getBackground());
                    checkElements (layout.getGroupLabels());
                }
            }
            // Hidden parameters change which elements are kept.
            layout.setHiddenParameters ({ 0, 5, 16, 17 });
            layout.renderToImage (kPaintScale);
            checkElements (layout.getBackground());
        }

        KVLComponent owner;
        for (const auto& record : kParamSpecs)
        {
            KVLControlPainter painter (owner.getScaffold().get(), KVLControlPainter::kNumAnimations, &record, 0.5f);
            for (int32_t theme = 0; theme < 2; ++theme)
                for (const int32_t language : languages)
                {
                    // The control's own frame (it reads the artwork unless it is one of a
                    // range pair), then the artwork drawings for this language either way.
                    painter.data.pending.language = language;
                    painter.data.pending.theme = theme;
                    painter.data.publish();
                    painter.paint (clearedCanvas());
                    painter.refreshDrawings ({ true, language, theme, true });
                    checkElements (painter.getBackgroundDrawing());
                    checkElements (painter.getLabelDrawing());
                    painter.getBackgroundDrawing().draw (clearedCanvas());
                    painter.getLabelDrawing().draw (clearedCanvas());
                }
            const int choices = std::max (2, static_cast<int> (record.choiceLabels.size()));
            for (int choice = 0; choice < choices; ++choice)
                for (const int32_t language : languages)
                {
                    const auto picture = buildChoiceLabelDrawing (record.index, choice, language, choice & 1);
                    checkElements (picture);
                    check (finite (choiceLabelBounds (picture)), "a choice label's bounds are not finite");
                    picture.draw (clearedCanvas());
                }
        }

        KVLHUDControl hud (kHUDControlConfig);
        for (const int32_t language : languages)
            hud.setLanguage (language);
    }

    sk_sp<SkSurface> surface;
};
} // namespace fuzzdocs
