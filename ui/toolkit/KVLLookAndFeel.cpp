/*
 * Draws popup menu items and tooltips through Skia and holds the colours they use. setTheme writes
 * a theme's colours into the palette and copies the whole palette into JUCE's own colour table;
 * the drawing code reads the palette. Text is laid out once and kept in two small caches, which
 * the sizing and the drawing methods share, so both work from the same kind of layout. A shared
 * wrapper registers the look and feel as JUCE's default, and its destructor takes that back before
 * the object goes.
 */
#include "ui/toolkit/KVLLookAndFeel.h"

#include "product/KVLParamSpec.h"

#include <cmath>

namespace juce
{
namespace
{
uint32_t argb (Colour c) { return c.getARGB(); }
// Hue and saturation are 0, so only brightness counts: 0.95 gives a grey of about 242 in each
// channel.
uint32_t grey (float b) { return argb (Colour (0.0f, 0.0f, b, static_cast<uint8> (255))); }
uint32_t ink (bool dark, uint8 alpha) { return argb ((dark ? Colours::white : Colours::black).withAlpha (alpha)); }
uint32_t withAlphaByte (uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }
// Scales the alpha byte and leaves the colour bytes alone: 0xD9 (217) at 0.5 is 108.5, rounded to
// 109. The cap at 255 matters for factors above 1, since 256 shifted left by 24 would wrap to 0.
uint32_t scaleAlpha (uint32_t colour, float factor)
{
    const auto a = std::min (255L, std::lround (static_cast<float> (colour >> 24) * factor));
    return withAlphaByte (colour, static_cast<uint32_t> (a));
}

KVLTextStyle menuStyle (KVLFontKind kind, uint32_t colour)
{
    return KVLTextStyle (kind, colour, 0, 0xFF111111, 0, 14.0f);
}

std::string utf8Of (uint32_t codepoint)
{
    return String::charToString (static_cast<juce_wchar> (codepoint)).toStdString();
}
} // namespace

// Only these five fields tell cache entries apart; styles that differ in anything else share one
// entry. menuStyle, which makes the keys for both caches here, passes constants for the rest.
bool KVLLookAndFeel::TextCacheKey::operator< (const TextCacheKey& o) const
{
    if (text != o.text) return text < o.text;
    if (style.kind != o.style.kind) return style.kind < o.style.kind;
    if (style.size != o.style.size) return style.size < o.style.size;
    if (style.colour != o.style.colour) return style.colour < o.style.colour;
    return style.alignment < o.style.alignment;
}

// Returns the kept layout, or builds one after dropping the oldest entry when the cache is full.
// Age counts from insertion, as a hit does not move an entry back in the queue. The reference
// stays valid until its entry is dropped, so use it before looking up further texts: in a cache of
// 2, two new texts are enough to remove it.
KVLParagraph& KVLLookAndFeel::TextCache::lookup (const std::string& text, const KVLTextStyle& style)
{
    TextCacheKey key { text, style };
    if (auto it = entries.find (key); it != entries.end())
        return it->second;
    if (order.size() >= capacity && ! order.empty())
    {
        entries.erase (order.front());
        order.pop_front();
    }
    // The map and the queue gain and lose the same key together; if they got out of step, eviction
    // would miss entries.
    auto& paragraph = entries[key];
    order.push_back (key);
    paragraph.reset (false);
    paragraph.addText (text, style);
    paragraph.layout (300.0f);
    return paragraph;
}

std::vector<std::pair<int32_t, uint32_t>> KVLLookAndFeel::baseColours()
{
    return {
        { 0x3000001, 0xFFC4373C },
        { 0x3000002, 0xFF94292E },
        { 0x3000003, argb (Colours::white.withAlpha (static_cast<uint8> (0xF2))) },
        { 0x3000004, argb (Colours::white.withAlpha (static_cast<uint8> (0xBF))) },
        { 0x1006502, argb (Colours::white) },
        { TextEditor::outlineColourId, 0xFFCF5F63 },
        { TextEditor::focusedOutlineColourId, argb (Colours::white) },
        { TextEditor::textColourId, argb (Colours::white) },
        { TextEditor::highlightColourId, argb (Colour (0.5472222f, 0.67f, 0.78f, static_cast<uint8> (102))) },
    };
}

// Theme 1 is dark and every other value gives the light colours. The list has the same ids in both
// cases, so a theme change overwrites each themed colour and leaves none behind from the previous
// theme.
std::vector<std::pair<int32_t, uint32_t>> KVLLookAndFeel::themeColours (int32_t t)
{
    const bool dark = t == 1;
    return {
        { 0x3000005, ink (dark, 0xD9) },
        { 0x3000006, grey (dark ? 0.05f : 0.95f) },
        { 0x300000B, dark ? 0xFF1A1A1Au : 0xFFF7F7F7u },
        { 0x3000007, argb (Colour (0.99408984f, dark ? 0.71938777f : 0.4f, 1.0f, static_cast<uint8> (140))) },
        { 0x3000008, grey (dark ? 0.225f : 0.95f) },
        { 0x3000009, grey (dark ? 0.165f : 0.95f) },
        { PopupMenu::textColourId, ink (dark, 0xD9) },
        { PopupMenu::highlightedTextColourId, ink (dark, 0xD9) },
        { PopupMenu::highlightedBackgroundColourId,
          argb (Colour (0.5972222f, dark ? 0.75f : 0.8f, 1.0f, static_cast<uint8> (dark ? 166 : 76))) },
        { PopupMenu::backgroundColourId, grey (dark ? 0.165f : 0.95f) },
        { TooltipWindow::backgroundColourId, grey (dark ? 0.22f : 0.95f) },
        { TooltipWindow::textColourId, ink (dark, 0xD9) },
        { ScrollBar::trackColourId, ink (dark, 0x26) },
        { ScrollBar::thumbColourId, grey (dark ? 0.65f : 0.45f) },
    };
}

KVLLookAndFeel::KVLLookAndFeel() : palette ([] {
          auto pairs = baseColours();
          const auto themed = themeColours (2);
          pairs.insert (pairs.end(), themed.begin(), themed.end());
          return pairs;
      }())
{
    // Theme 2 matches the light colours just put in the palette; setTheme keeps the two together
    // from here on.
    theme.store (2);
    uiScalePercent.store (100);
    for (const auto& [id, colour] : palette.entries())
        setColour (id, Colour (colour));
}

// Stores the theme's colours over the old ones; base colours stay. Nothing here repaints open
// components, so that is left to the caller. Cached text needs no clearing, because the colour is
// part of its key and text in a new colour gets a new entry.
void KVLLookAndFeel::setTheme (int32_t t)
{
    theme.store (t);
    for (const auto& [id, colour] : themeColours (t))
        palette.store (id, colour);
    for (const auto& [id, colour] : palette.entries())
        setColour (id, Colour (colour));
}

uint32_t KVLLookAndFeel::getControlColour (int parameterIndex) const
{
    // Valid indices are 0 to 28. The check comes before the cast, which would turn a negative
    // index into a huge one.
    if (parameterIndex < 0 || parameterIndex > 28)
        throw std::out_of_range ("array::at");
    const auto& spec = kParamSpecs.at (static_cast<size_t> (parameterIndex));
    return (theme.load() == 1 ? spec.darkThemeColour : spec.lightThemeColour).toARGB();
}

Font KVLLookAndFeel::getTextButtonFont (TextButton&, int buttonHeight)
{
    // A height of 30 gives a 21 point font; the lower limit keeps a height of 0 from asking for an
    // empty font.
    return Font (jlimit (0.1f, 10000.0f, static_cast<float> (buttonHeight) * 0.7f));
}

// Matches the displayed text, case included, so a renamed item loses its icon. Sizing and drawing
// both ask here, which keeps the reserved width and the drawn icon in agreement.
uint32_t menuItemIconGlyph (const String& text)
{
    if (text == "Language") return 0xE11C;
    if (text == "MIDI Learn") return 0xE120;
    if (text == "Diagnostics") return 0xE11E;
    if (text == "Preferences") return 0xE104;
    if (text == "Reset Meters") return 0xE11F;
    if (text.endsWith ("Manual")) return 0xE11B;
    if (text.startsWith ("Copy as URL")) return 0xE11D;
    return 0;
}

void KVLLookAndFeel::idealPopupMenuItemSize (const String& text, bool isSeparator, bool header, int& idealWidth,
                                             int& idealHeight, const PopupMenu::Options& options)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    // An enabled item without a colour of its own is drawn in this same colour, so drawing it
    // finds the layout made here. A disabled item has its alpha halved and takes a second cache
    // entry.
    const uint32_t colour = paletteColour (PopupMenu::textColourId);
    auto& p = menuTextCache.lookup (text.toStdString(), menuStyle (header ? 2 : 0, colour));
    const int padding = header ? 7 : 4;
    idealHeight = padding + static_cast<int> (p.getHeight());
    idealWidth = static_cast<int> (p.getLongestLine()) + 34;
    // The 30 extra units are the icon width that drawPopupMenuItemSkia uses when there is no
    // submenu arrow.
    if (! header && menuItemIconGlyph (text) != 0)
        idealWidth += 30;
    else
        idealWidth += options.getMinimumWidth();
}

// The standard item height is ignored: heights come from the laid-out text.
void KVLLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const String& text, bool isSeparator, int,
                                                           int& idealWidth, int& idealHeight,
                                                           const PopupMenu::Options& options)
{
    idealPopupMenuItemSize (text, isSeparator, false, idealWidth, idealHeight, options);
}

void KVLLookAndFeel::drawPopupMenuItemWithOptions (Graphics& g, const Rectangle<int>& area, bool isHighlighted,
                                                   const PopupMenu::Item& item, const PopupMenu::Options& options)
{
    const auto clip = g.getClipBounds();
    paintSkiaIntoGraphics (
        g, [&] (SkCanvas* canvas) { drawPopupMenuItemSkia (canvas, area, isHighlighted, item, options, false); }, 0.0f,
        0.0f, static_cast<float> (clip.getWidth()), static_cast<float> (clip.getHeight()));
}

void drawGlyphText (SkCanvas* canvas, const char* utf8, uint32_t colour, float left, float top, float right,
                    float bottom, float size)
{
    const KVLTextStyle style (3, colour, 1, 0xFF111111, 0, size);
    const size_t bytes = std::strlen (utf8);
    const float w = style.font.measureText (utf8, bytes, SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics (&metrics);
    // Centres the text by its measured width and its capital height, as y is the baseline: in a
    // box from 0 to 20 with capitals 10 high, y is 15 and the capitals span 5 to 15.
    const float x = left + (right - left) * 0.5f - w * 0.5f;
    const float y = top + (bottom - top) * 0.5f + metrics.fCapHeight * 0.5f;
    SkPaint paint;
    paint.setAntiAlias (true);
    paint.setColor (colour);
    canvas->drawSimpleText (utf8, bytes, SkTextEncoding::kUTF8, x, y, style.font, paint);
}

// Lays a row out as tick, text, icon and submenu arrow from left to right. For a 200 wide area at
// x 0 that is not a header, the margin is 5 and 188 units remain from x 6: the tick takes 14, so
// text starts at 20. An arrow takes 178 to 194 and an icon beside it 162 to 178; without an arrow
// the icon takes 164 to 194.
void KVLLookAndFeel::drawPopupMenuItemSkia (SkCanvas* canvas, const Rectangle<int>& area, bool highlighted,
                                            const PopupMenu::Item& item, const PopupMenu::Options&, bool header)
{
    bool hasSubMenu = false;
    if (item.subMenu != nullptr)
    {
        bool anyReal = false;
        for (PopupMenu::MenuItemIterator it (*item.subMenu); it.next();)
            anyReal = anyReal || ! it.getItem().isSeparator;
        // An item without an ID shows the arrow for any submenu; one with an ID needs at least one
        // entry that is not a separator.
        hasSubMenu = item.itemID == 0 || anyReal;
    }
    uint32_t textColour = paletteColour (PopupMenu::textColourId);
    // Separators end here, before any text or highlight; the line at y 5 lies within the 8 units
    // idealPopupMenuItemSize gives them.
    if (item.isSeparator)
    {
        SkPaint p;
        p.setAntiAlias (true);
        p.setStyle (SkPaint::kStroke_Style);
        p.setStrokeWidth (1.0f);
        p.setColor (withAlphaByte (textColour, 0x26));
        canvas->drawLine (10.0f, 5.0f, static_cast<float> (area.getWidth()) - 10.0f, 5.0f, p);
        return;
    }
    // A default Colour means the item sets none. A highlighted item drops its own colour again
    // below.
    if (item.colour != Colour())
        textColour = item.colour.getARGB();
    const auto r = area.reduced (1).withWidth (std::max (0, area.getWidth() - 2)).withHeight (std::max (0, area.getHeight() - 2));
    // A disabled item is never shown highlighted; it gets half the text alpha instead.
    if (highlighted && item.isEnabled)
    {
        SkPaint p;
        p.setColor (paletteColour (PopupMenu::highlightedBackgroundColourId));
        canvas->drawRect (SkRect::MakeXYWH (static_cast<float> (r.getX()), static_cast<float> (r.getY()),
                                            static_cast<float> (r.getWidth()), static_cast<float> (r.getHeight())), p);
        textColour = paletteColour (PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColour = scaleAlpha (textColour, item.isEnabled ? 1.0f : 0.5f);
    }
    const int margin = std::min (area.getWidth() / 20, 5);
    const int avail = std::max (r.getWidth() - 2 * margin, 0);
    const int tickWidth = std::min (avail, header ? 4 : 14);
    const float left = static_cast<float> (r.getX() + margin);
    const float top = static_cast<float> (r.getY()), bottom = static_cast<float> (r.getBottom());
    if (item.isTicked)
        drawGlyphText (canvas, "\xE2\x9C\x94", textColour, left - 2.0f, top, left - 2.0f + static_cast<float> (tickWidth), bottom, 16.0f);
    int rest = avail - tickWidth;
    if (hasSubMenu)
    {
        // Taking the smaller of the wish and what is left keeps widths from going negative in a
        // very narrow menu.
        const int arrowWidth = std::min (rest, 16);
        drawGlyphText (canvas, utf8Of (0xE238).c_str(), textColour, left + static_cast<float> (avail - arrowWidth), top,
                       left + static_cast<float> (avail), bottom, 16.0f);
        rest -= arrowWidth;
    }
    const float textLeft = left + static_cast<float> (tickWidth);
    if (! header)
        if (const auto glyph = menuItemIconGlyph (item.text); glyph != 0)
        {
            const int iconWidth = std::min (rest, hasSubMenu ? 16 : 30);
            drawGlyphText (canvas, utf8Of (glyph).c_str(), scaleAlpha (textColour, 0.75f),
                           textLeft + static_cast<float> (rest - iconWidth), top, textLeft + static_cast<float> (rest), bottom, 14.0f);
        }
    auto& p = menuTextCache.lookup (item.text.toStdString(), menuStyle (header ? 2 : 0, textColour));
    // The header's larger offset goes with its larger padding in idealPopupMenuItemSize, 7 against
    // 4.
    const float y = static_cast<float> (area.getY() + (header ? 4 : 2));
    p.paint (canvas, 0, 0, SkRect::MakeXYWH (textLeft, y, p.getLongestLine(), p.getHeight()));
}

// Places the tip right of and below the pointer, and flips each direction on its own when the tip
// would cross the area's edge. The text is measured with colour 0 while drawTooltip uses the real
// colour, so one tip normally fills both places of the tooltip cache.
Rectangle<int> KVLLookAndFeel::getTooltipBounds (const String& tipText, Point<int> p, Rectangle<int> a)
{
    auto& para = tooltipTextCache.lookup (tipText.toStdString(), menuStyle (0, 0));
    int width = 10, height = 2;
    if (para.getParagraph() != nullptr)
    {
        // The extra 10 and 2 are the margins drawTooltip leaves by painting the text at 5, 1.
        width = static_cast<int> (para.getLongestLine() + 10.0f);
        height = static_cast<int> (para.getHeight() + 2.0f);
    }
    const double s = uiScalePercent.load() * 0.01;
    // The tip stays inside the window that holds what the mouse is over (the host's window, the
    // Standalone's) when it fits there: a host may show only what lies within its window, so a
    // tip reaching past the editor's edge was cut there.
    if (auto* under = Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
        if (auto* top = under->getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        {
            const auto window = top->getScreenBounds().getIntersection (a);
            // The height asks for room on both sides of the pointer: a tip above with its gap of 8
            // and one below with its gap of 18. A tip of 100 x 20 at scale 1 needs a window of 116
            // x 66. With that height, a tip that does not fit below does fit above.
            if (window.getWidth() >= (width + 16) * s && window.getHeight() >= (2 * height + 26) * s)
                a = window;
        }
    // Clamped first, because converting a double outside the int range is undefined.
    auto limit = [] (double v) { return static_cast<int> (jlimit (-2147483648.0, 2147483647.0, v)); };
    // Low edges round up and high edges round down so the whole-number limits stay inside the
    // area: x 100 and width 1000 at scale 1.5 give 67 to 733.
    const int loX = limit (std::ceil (a.getX() / s)), loY = limit (std::ceil (a.getY() / s));
    const int hiX = limit (std::floor ((a.getX() + a.getWidth()) / s)), hiY = limit (std::floor ((a.getY() + a.getHeight()) / s));
    // jlimit needs its lower limit not to exceed the upper one; the max ensures that when the area
    // is too small.
    const int qx = jlimit (loX, std::max (loX, hiX), p.x), qy = jlimit (loY, std::max (loY, hiY), p.y);
    const int ox = qx + 8, oy = qy + 18;
    // With a right limit of 733 and a width of 100, a pointer at 700 would end the tip at 808, so
    // it flips to 700 - 100 - 8 = 592.
    int x = ox + width > hiX ? qx - width - 8 : ox;
    const int y = oy + height > hiY ? qy - height - 8 : oy;
    // Neither side of the pointer has room (a tip near a narrow window's edge): as far in as
    // the area allows, still above or below the pointer.
    if (x < loX || x + width > hiX)
        x = jlimit (loX, std::max (loX, hiX - width), x);
    return { x, y, width, height };
}

void KVLLookAndFeel::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    paintSkiaIntoGraphics (
        g,
        [&] (SkCanvas* canvas)
        {
            SkPaint bg;
            bg.setColor (paletteColour (TooltipWindow::backgroundColourId));
            canvas->drawRect (SkRect::MakeWH (static_cast<float> (width), static_cast<float> (height)), bg);
            auto& p = tooltipTextCache.lookup (text.toStdString(), menuStyle (0, paletteColour (TooltipWindow::textColourId)));
            p.paint (canvas, 0, 0, SkRect::MakeXYWH (5.0f, 1.0f, p.getLongestLine(), p.getHeight()));
        },
        0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
}

// ---------------------------------------------------------------------------

KVLLookAndFeelWrapper::KVLLookAndFeelWrapper() : lookAndFeel (std::make_unique<KVLLookAndFeel>())
{
    // JUCE keeps only the pointer; ownership stays with the wrapper.
    LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
}

KVLLookAndFeelWrapper::~KVLLookAndFeelWrapper()
{
    // Only undo our own registration: a newer wrapper may already be the default.
    auto& desktop = Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == lookAndFeel.get())
        desktop.setDefaultLookAndFeel (nullptr);
    // Comes after the default is reset, so JUCE does not hold a pointer to a destroyed object.
    lookAndFeel.reset();
}

// The weak pointer lets the wrapper die with its last holder, and the lock keeps two callers from
// each making one. When deletion is posted to the message thread, the weak pointer has already
// expired, so a new wrapper may register before the old one is destroyed; the destructor's
// comparison is there for that case.
std::shared_ptr<KVLLookAndFeelWrapper> KVLLookAndFeelWrapper::getShared()
{
    static SpinLock lock;
    static std::weak_ptr<KVLLookAndFeelWrapper> weak;
    const SpinLock::ScopedLockType hold (lock);
    if (auto live = weak.lock())
        return live;
    // The deleter keeps the final release on the message thread: scaffolds (and so the last
    // reference) may die on the render thread, and the look and feel is a message-thread object.
    std::shared_ptr<KVLLookAndFeelWrapper> made (new KVLLookAndFeelWrapper(), [] (KVLLookAndFeelWrapper* w)
    {
        // With no message manager, on the message thread itself, or when the message cannot be
        // posted, the wrapper is deleted right here.
        auto* mm = MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && ! mm->isThisTheMessageThread())
            if (MessageManager::callAsync ([w] { delete w; }))
                return;
        delete w;
    });
    weak = made;
    return made;
}

// ---------------------------------------------------------------------------

KVLDrawableCustomComponent::KVLDrawableCustomComponent (const PopupMenu::Item& item, KVLDrawingElementList normal,
                                                        KVLDrawingElementList highlighted)
    : menuItem (item), pictures { std::move (normal), std::move (highlighted) }
{
}

// Joins the bounds of the normal pictures only, taking an element's path bounds when its own are
// empty. The right and bottom edges count, not the width and height, because pictures are drawn at
// their own coordinates: edges at 120.2 and 30 give 137 x 30, including the 16 that paintSkia
// shifts by.
void KVLDrawableCustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    SkRect u = SkRect::MakeEmpty();
    bool any = false;
    for (const auto& e : pictures[0].elements)
    {
        SkRect r = (e.bounds.width() > 0.0f && e.bounds.height() > 0.0f) ? e.bounds : e.path.getBounds();
        if (r.isEmpty())
            continue;
        if (! any) u = r; else u.join (r);
        any = true;
    }
    idealWidth = static_cast<int> (std::ceil (u.fRight)) + 16;
    idealHeight = static_cast<int> (std::ceil (u.fBottom));
}

void KVLDrawableCustomComponent::paintSkia (SkCanvas* canvas)
{
    // The reference cast throws std::bad_cast under any other look and feel, so this component
    // needs a KVLLookAndFeel in force.
    auto& laf = dynamic_cast<KVLLookAndFeel&> (getLookAndFeel());
    laf.drawPopupMenuItemSkia (canvas, { 0, 0, getWidth(), getHeight() }, isItemHighlighted(), menuItem,
                               PopupMenu::Options(), false);
    // The shift applies to the picture alone, which goes over the row's background and text.
    canvas->save();
    canvas->translate (16.0f, 0.0f);
    pictures[isItemHighlighted() ? 1 : 0].draw (canvas);
    canvas->restore();
}

void KVLDrawableCustomComponent::paint (Graphics& g)
{
    paintSkiaIntoGraphics (g, [this] (SkCanvas* canvas) { paintSkia (canvas); }, 0.0f, 0.0f,
                           static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}
} // namespace juce
