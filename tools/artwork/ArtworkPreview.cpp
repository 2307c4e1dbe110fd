/*
 * Paints the artwork of a drawing document onto a Skia canvas for one theme and language. Both
 * entry points walk the parameter table, filter it by pane, look up each drawing by its path of
 * keys and skip what is missing. drawChoicePreview paints no pane background, so it belongs on a
 * canvas that drawPanePreview has already filled.
 */
#include "ArtworkPreview.h"

#include "product/KVLParamSpec.h"
#include "product/ProductLayout.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLLookAndFeel.h"

namespace artwork
{
using juce::drawingLookup;
using juce::readDrawingElements;

namespace
{
// Pane 0 leaves out the parameters marked 2; any other pane value takes them all, so the wide
// preview repeats the basic controls.
bool inPane (const KVLParamSpec& spec, int pane) { return pane == 0 ? spec.pane != 2 : true; }

// A control draws its artwork in its own coordinates and clipped to its area, as here.
void drawAt (SkCanvas* canvas, const nlohmann::json* elements, const std::string& theme)
{
    if (elements == nullptr)
        return;
    const auto list = readDrawingElements (*elements, theme, {});
    for (const auto& e : list.elements)
    {
        // Translation and clip add up on the canvas, so without a save and restore per element the
        // second would be shifted by the first one's origin and cut to its area.
        canvas->save();
        canvas->translate (e.bounds.fLeft, e.bounds.fTop);
        canvas->clipRect (SkRect::MakeWH (e.bounds.width(), e.bounds.height()));
        e.draw (canvas);
        canvas->restore();
    }
}
} // namespace

void drawPanePreview (SkCanvas* canvas, const nlohmann::json& doc, int pane, int theme, const std::string& language)
{
    const std::string themeName = juce::themeNameFor (theme);
    // Window-wide artwork uses the box (0, 0, 876, 398): drawn in place.
    for (const char* key : { "bg", "bg-adv" })
    {
        if (pane == 0 && std::string (key) == "bg-adv")
            continue;
        if (const auto* bg = drawingLookup (doc, { key }))
            readDrawingElements (*bg, themeName, {}).draw (canvas);
    }
    for (const char* key : { "clump-labels", "clump-labels-adv" })
    {
        if (pane == 0 && std::string (key) == "clump-labels-adv")
            continue;
        if (const auto* labels = drawingLookup (doc, { key, language.c_str() }))
            readDrawingElements (*labels, themeName, {}).draw (canvas);
    }
    for (const auto& spec : kParamSpecs)
    {
        if (! inPane (spec, pane))
            continue;
        const auto index = std::to_string (spec.index);
        // The background goes first because the label has to lie on top of it.
        drawAt (canvas, drawingLookup (doc, { "param-bgs", index.c_str() }), themeName);
        drawAt (canvas, drawingLookup (doc, { "param-labels", index.c_str(), language.c_str() }), themeName);
    }
}

void drawChoicePreview (SkCanvas* canvas, const nlohmann::json& doc, int pane, int theme, const std::string& language)
{
    const std::string themeName = juce::themeNameFor (theme);
    for (const auto& spec : kParamSpecs)
    {
        if (! inPane (spec, pane))
            continue;
        const auto index = std::to_string (spec.index);
        const auto* choice = drawingLookup (doc, { "param-string-translations", index.c_str(), "0", language.c_str() });
        // Only the choice text falls back to English; a label without an entry for the language is
        // left out.
        if (choice == nullptr)
            choice = drawingLookup (doc, { "param-string-translations", index.c_str(), "0", "en" });
        if (choice == nullptr)
            continue;
        const auto list = readDrawingElements (*choice, themeName, {});
        const auto b = list.bounds();
        const auto& va = spec.valueArea;
        canvas->save();
        // The value area is relative to the parameter's bounds, so both origins are added. Half
        // the leftover space centres the text: 40 wide in an area 100 wide moves it (100 - 40) / 2
        // = 30 to the right.
        canvas->translate (spec.bounds.getX() + va.getX() + (va.getWidth() - b.width()) / 2.0f,
                           spec.bounds.getY() + va.getY() + (va.getHeight() - b.height()) / 2.0f);
        list.draw (canvas);
        canvas->restore();
    }
    if (pane == 0 || pane == 1)
    {
        const auto& row = kHUDDescription.rows.front();
        const auto* label = drawingLookup (doc, { "hud-controls", "0", "0", language.c_str() });
        if (label != nullptr)
        {
            canvas->save();
            canvas->translate (row.bounds.getX(), row.bounds.getY());
            // The button's "on" face: the look and feel's accent under the lettering.
            for (const auto& [id, colour] : juce::KVLLookAndFeel::baseColours())
                if (id == juce::KVLLookAndFeel::accentColourId)
                {
                    SkPaint face;
                    face.setAntiAlias (true);
                    face.setColor (colour);
                    // The canvas already stands at the row's origin, so the face starts at 0, 0.
                    // It must come before the lettering, which it would otherwise paint over.
                    canvas->drawRRect (SkRRect::MakeRectXY (SkRect::MakeWH (row.bounds.getWidth(), row.bounds.getHeight()), 2, 2), face);
                }
            readDrawingElements (*label, themeName, {}).draw (canvas);
            canvas->restore();
        }
    }
}
} // namespace artwork
