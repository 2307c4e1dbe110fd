#pragma once
// Drawing of the indexed choice control: the selected choice as its picture from the drawing
// document ("param-string-translations", text when there is none) inside a box whose look
// the record's style selects, the two arrow glyphs of the arrow kinds lighting up under the
// pointer, and the pulse that swells box and picture at each step. Also the lookup of a
// choice's picture that the toggle and the choice menu share.

#include "ui/controls/KVLControlPainter.h"

#include <atomic>
#include <map>

namespace juce
{
// The picture of choice `choice` of parameter `parameterIndex` in a language and theme
// (language codes as the language setting; a language without an entry falls back on
// "en"). Empty when the document has no entry; the lookup never changes the document.
KVLDrawingElementList buildChoiceLabelDrawing (int parameterIndex, int choice, int language, int theme);

// The union of a picture's element boxes: an element's own box when it has a positive
// size, else its path's bounds; empty elements are skipped.
SkRect choiceLabelBounds (const KVLDrawingElementList& picture);

class KVLIndexedControlPainter : public KVLControlPainter
{
public:
    enum Arrow : int { kNoArrow = 0, kDecrementArrow = 1, kIncrementArrow = 2 };

    KVLIndexedControlPainter (KVLSkiaComponent::Scaffold* scaffold, size_t animations, const KVLParamSpec* spec, float initialValue);

    void paintControl (SkCanvas* canvas, const Data& data) override;

    // The arrow under the pointer (message thread writes, render thread reads).
    std::atomic<int> hoveredArrow { kNoArrow };

    // Render-thread state, readable by tests between frames.
    float getArrowHighlight (int arrow) const { return arrowHighlight.at (arrow); }
    const KVLDrawingElementList& getLabel() const noexcept { return label; }
    // The box drawn in the last frame (the value area grown by the pulse).
    const SkRect& getLastBox() const noexcept { return lastBox; }

    // The rectangles of the two arrows of an arrow kind (control coordinates).
    static SkRect arrowRect (const KVLParamSpec& spec, int arrow);

private:
    Rectangle<float> valueArea;
    std::map<int, float> arrowHighlight { { kDecrementArrow, 0.0f }, { kIncrementArrow, 0.0f } };
    KVLDrawingElementList label;
    int labelChoice = -1;
    KVLParagraph fallbackText; // the choice's text where the document has no picture
    int fallbackChoice = -1, fallbackTheme = -1;
    SkRect lastBox {};
};
} // namespace juce
