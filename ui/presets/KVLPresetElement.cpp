/*
 * Draws one preset row from values the component leaves in its painter: the selected and default
 * indices as atomics, the wrapped text as an atomically swapped pointer. Controller signals update
 * the indices and mark the row for repaint. layoutForWidth() builds the text, so none shows until
 * it has run. Mouse events are only passed on, together with the row's uuid.
 */
#include "ui/presets/KVLPresetElement.h"
#include "ui/presets/KVLPresetShared.h"

#include "ui/toolkit/KVLLookAndFeel.h"

#include "platform/skia/SkCanvas.h"

#include <cmath>

namespace juce
{
namespace
{
constexpr float kTextLeft = 28.0f;
constexpr float kTextTop = 1.25f;
constexpr float kTextSize = 14.0f;
// Thin space, en dash, thin space.
const char* const kNoteSeparator = "\xE2\x80\x89\xE2\x80\x93\xE2\x80\x89";
const char* const kStarGlyph = "\xEE\xA4\x87"; // U+E907

uint32_t withAlpha (uint32_t argb, uint32_t alpha) noexcept { return (argb & 0x00FFFFFFu) | (alpha << 24); }

// No selection becomes -1, which matches no row numbered from 0.
int selectedOf (const KVLPresetController& controller)
{
    const auto selected = controller.getSelectedPreset();
    return selected ? static_cast<int> (*selected) : -1;
}
} // namespace

void KVLPresetElement::Painter::paint (SkCanvas* canvas)
{
    const float w = static_cast<float> (scaffold->node.bounds[2]), h = static_cast<float> (scaffold->node.bounds[3]);
    if (presetIndex == selectedIndex.load())
    {
        const uint32_t fill = scaffold->findColour (KVLLookAndFeel::raisedPanelColourId);
        SkPaint p;
        p.setColor (fill);
        canvas->drawRect (SkRect::MakeWH (w, h), p);
        // Scales the low byte by five sixths and truncates, so 100 becomes 83. The shifts bring
        // red and green down to that byte, and the mask inside drops whatever lies above it.
        const auto darker = [] (uint32_t c) { return static_cast<uint32_t> (static_cast<float> (c & 0xFFu) * 0.8333333f); };
        const uint32_t strip = 0xFF000000u | (darker (fill >> 16) << 16) | (darker (fill >> 8) << 8) | darker (fill);
        p.setColor (strip);
        canvas->drawRect (SkRect::MakeWH (4.0f, h), p);
    }
    if (presetIndex == favoriteIndex.load())
        drawGlyphText (canvas, kStarGlyph, scaffold->findColour (KVLLookAndFeel::inkColourId), 4.0f, 0.0f, 28.0f, 20.0f, 18.0f);
    // The painter holds its own reference, so a layout that swaps the paragraph during this paint
    // does not free the one being drawn.
    const auto text = std::atomic_load (&paragraph);
    if (text != nullptr && text->hasValidLayout())
        text->paint (canvas, 0, 0, SkRect::MakeXYWH (kTextLeft, kTextTop, std::max (w - kTextLeft, 0.0f), h));
}

KVLPresetElement::KVLPresetElement (std::shared_ptr<KVLPresetController> c, const KVLPreset& p, int index)
    : controller (std::move (c)), preset (p), uuid (p.uuid.toStdString()), presetIndex (index),
      painter (std::make_shared<Painter> (getScaffold().get(), index))
{
    setWantsKeyboardFocus (true);
    // Both indices are read here because the signals connected below report only later changes.
    painter->favoriteIndex.store (static_cast<int> (controller->getDefaultPresetIndex()));
    // A controller with presets always has a selection; without one nothing is highlighted.
    painter->selectedIndex.store (selectedOf (*controller));
    setPainter (painter);
    controller->presetSelected.connect (this, &KVLPresetElement::setSelectedIndex);
    controller->defaultPresetChanged.connect (this, &KVLPresetElement::refreshFavorite);
}

KVLPresetElement::~KVLPresetElement() = default;

int KVLPresetElement::layoutForWidth (int width)
{
    const int scrollBarWidth = getLookAndFeel().getDefaultScrollbarWidth();
    const uint32_t ink = getScaffold()->findColour (KVLLookAndFeel::inkColourId);
    if (width != cachedWidth)
    {
        auto text = std::make_shared<KVLParagraph>();
        text->reset (false);
        text->addText (preset.name.toStdString(), KVLTextStyle (0, ink, 0, kPresetTextOutline, 0, kTextSize));
        if (preset.note.isNotEmpty())
        {
            text->addText (kNoteSeparator, KVLTextStyle (1, withAlpha (ink, 0x40), 0, kPresetTextOutline, 0, kTextSize));
            text->addText (preset.note.toStdString(), KVLTextStyle (1, withAlpha (ink, 0x80), 0, kPresetTextOutline, 0, kTextSize));
        }
        // The text starts 28 from the left and stays clear of the scroll bar: a width of 300 with
        // a bar of 8 wraps at 264.
        text->layout (static_cast<float> (width - scrollBarWidth) - kTextLeft);
        cachedHeight = text->hasValidLayout() ? static_cast<int> (text->getHeight()) : 0;
        cachedWidth = width;
        std::atomic_store (&painter->paragraph, std::move (text));
    }
    // Taken before setBounds(), since a change of size there can run resized(), which zeroes the
    // cache; the next call at the same width then builds the text again. Text without a valid
    // layout leaves a row 3 high.
    const int height = cachedHeight + 3;
    setBounds (getX(), getY(), width, height);
    return height;
}

void KVLPresetElement::setSelectedIndex (unsigned index)
{
    painter->selectedIndex.store (static_cast<int> (index));
    markDirty();
}

void KVLPresetElement::refreshFavorite()
{
    painter->favoriteIndex.store (static_cast<int> (controller->getDefaultPresetIndex()));
    markDirty();
}

// Press and drag both send false, so the receiver has to tell them apart from the event itself.
void KVLPresetElement::mouseDown (const MouseEvent& e) { presetMouseEvent.emit (uuid, e, false); }
void KVLPresetElement::mouseDrag (const MouseEvent& e) { presetMouseEvent.emit (uuid, e, false); }
void KVLPresetElement::mouseUp (const MouseEvent& e) { presetMouseEvent.emit (uuid, e, true); }

void KVLPresetElement::resized()
{
    cachedWidth = 0;
    cachedHeight = 0;
}
} // namespace juce
