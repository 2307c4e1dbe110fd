/*
 * Shows the brief report as a custom menu item and replaces it with a confirmation once a click
 * has copied the full one. getPopupMenu resets and enables the loads, wraps a PopupContent in the
 * menu item and starts its repaint timer. Each paint formats the stored table again with the
 * current loads, then lays out and draws new paragraphs. The size is measured once, in the
 * constructor, so paintSkia has to use the same spacing. copyReport does not use the popup's table
 * but collects a new one at full depth.
 */
#include "ui/editor/KVLDiagnosticPopup.h"

#include "ui/editor/KVLPresetLink.h"
#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLPopupMenu.h"
#include "ui/toolkit/KVLTextEditor.h"

#include "platform/skia/SkCanvas.h"

#include <algorithm>

namespace juce
{
namespace KVLDiagnostic
{
std::vector<std::shared_ptr<KVLParagraph>> appendTextLines (const std::vector<TextItem>& items, uint32_t colour)
{
    KVLStyledTextComposer composer;
    composer.colour = colour;
    for (size_t k = 0; k < items.size(); ++k)
    {
        const auto& item = items[k];
        const bool lastOfItsAlignment = k + 1 == items.size() || items[k + 1].style.alignment != item.style.alignment;
        // Cutting at the line break keeps a paragraph from ending in an empty line: a closing "\n"
        // piece becomes empty text.
        const String text = lastOfItsAlignment ? item.text.upToFirstOccurrenceOf ("\n", false, false) : item.text;
        appendStyledText (composer, text.toStdString(), item.style);
    }
    return composer.paragraphs;
}

PopupContent::PopupContent (Table t, const Usage& a, const Usage& r, std::function<bool()> click)
    : table (std::move (t)), audio (a), render (r), onClick (std::move (click))
{
    reformat();
    // Colour 0 will do, since these paragraphs are only measured and then dropped.
    auto paragraphs = appendTextLines (items, 0);
    float longest = 0.0f, total = 0.0f;
    for (const auto& p : paragraphs)
    {
        // A generous width keeps ordinary lines from wrapping, so the longest line gives the
        // natural width. Lines beyond 1000 would still wrap.
        p->layout (1000.0f);
        longest = std::max (longest, p->getLongestLine());
        // The gap between paragraphs, which must match the 8 that paintSkia adds for its
        // separator.
        if (total != 0.0f)
            total += 8.0f;
        total += p->getHeight();
    }
    width = longest + 20.0f;
    height = total;
    setSize (static_cast<int> (width) + 4, static_cast<int> (height) + 4);
}

// The usage objects are held weakly, so an open popup does not keep them alive. Once they are
// gone, lock gives null and the loads read as missing.
void PopupContent::reformat() { items = format (table, audio.lock(), render.lock(), true, build); }

void PopupContent::mouseDown (const MouseEvent& event)
{
    // A missing callback counts as a failed copy.
    const bool ok = onClick ? onClick() : false;
    if (! ok)
        return; // nothing to confirm: the report stays, and so does the menu
    copied = true;
    repaint();
    // Only a successful copy passes the click on to the parent. The event is converted first
    // because its position is relative to this component.
    if (auto* parent = getParentComponent())
        parent->mouseDown (event.getEventRelativeTo (parent));
}

void PopupContent::paint (Graphics& g)
{
    // Formatting on every paint is what brings new loads to the screen; a repaint alone would draw
    // the old items.
    reformat();
    paintSkiaIntoGraphics (g, [this] (SkCanvas* canvas) { paintSkia (canvas); }, 0.0f, 0.0f,
                           static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

void PopupContent::paintSkia (SkCanvas* canvas)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const uint32_t textColour = findColour (PopupMenu::textColourId).getARGB();
    if (copied)
    {
        SkPaint background;
        // Keeps the theme's colour but replaces its alpha with 0xe6, 230 of 255 or about 90
        // percent.
        background.setColor ((findColour (PopupMenu::backgroundColourId).getARGB() & 0x00ffffffu) | 0xe6000000u);
        canvas->drawRect (SkRect::MakeXYWH (0.0f, 0.0f, w, h), background);
        KVLParagraph confirmation;
        confirmation.reset();
        confirmation.addText ("Diagnostics copied to clipboard", KVLTextStyle (1, textColour, 1, 0xff111111, 0, 18.0f));
        confirmation.layout (w - 20.0f);
        confirmation.paint (canvas, 1, 1, SkRect::MakeXYWH (0.0f, 0.0f, w, h));
        return;
    }
    auto paragraphs = appendTextLines (items, textColour);
    canvas->save();
    canvas->translate (4.0f, 4.0f);
    float y = 0.0f;
    for (size_t k = 0; k < paragraphs.size(); ++k)
    {
        auto& p = *paragraphs[k];
        // The paragraphs are new on each paint and need a layout before getHeight. Using the
        // measured width keeps the line breaks the constructor counted on.
        p.layout (width);
        if (k > 0)
        {
            SkPaint line;
            line.setAntiAlias (true);
            line.setStyle (SkPaint::kStroke_Style);
            line.setStrokeWidth (1.0f);
            line.setColor ((textColour & 0x00ffffffu) | 0x26000000u);
            // Drawn in the middle of the 8 unit gap. After the shift by 4, ending at w - 8 leaves
            // 4 free on both sides.
            canvas->drawLine (0.0f, y + 4.0f, w - 8.0f, y + 4.0f, line);
            y += 8.0f;
        }
        p.paint (canvas, 1, 1, SkRect::MakeLTRB (0.0f, y, w - 4.0f, y + p.getHeight()));
        y += p.getHeight();
    }
    canvas->restore();
}

PopupMenu getPopupMenu (Table table, PopupContent::Usage audio, PopupContent::Usage render, std::function<bool()> onClick)
{
    // Either pointer may be null and is then skipped. The load is reset before enabling, since the
    // other order could overwrite a first measurement with -1.
    for (const auto& usage : { audio, render })
        if (usage != nullptr)
        {
            usage->load.store (-1.0f);
            usage->enabled = true;
        }
    auto content = std::make_unique<PopupContent> (std::move (table), audio, render, std::move (onClick));
    // Read before the move below, which leaves content empty.
    const int w = content->getWidth(), h = content->getHeight();
    auto item = std::make_unique<KVLPopupMenu::CustomComponent> (std::move (content), w, h, 850);
    item->startRepaintTimer (1000);
    PopupMenu menu;
    menu.addCustomItem (kPopupItemId, std::move (item), nullptr, String());
    return menu;
}

bool copyReport (const Inputs& inputs, const PopupContent::Usage& audio, const PopupContent::Usage& render,
                 KVLClipboard& clipboard)
{
    // Collects at the time of the click, so the copied values can be newer than those in the
    // popup.
    return KVLPresetLink::copyAndConfirm (clipboard, plainText (format (collect (inputs, false), audio, render, false)));
}
} // namespace KVLDiagnostic
} // namespace juce
