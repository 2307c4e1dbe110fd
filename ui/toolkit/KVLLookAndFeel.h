#pragma once
// The process-wide look and feel: the GUI library's default look and feel while any editor
// or drawn component lives (popup menus and tooltips are drawn by it through the raster
// bridge), the colour table every drawn component falls back on (light and dark schemes),
// and the parameter controls' colour query.

#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <map>
#include <memory>

namespace juce
{
// The parameter controls' drawing query.
class KVLControlLookAndFeelMethods
{
public:
    virtual ~KVLControlLookAndFeelMethods() = default;
    // ARGB of a parameter's control colour in the current theme; throws std::out_of_range
    // "array::at" for an index above 28.
    virtual uint32_t getControlColour (int parameterIndex) const = 0;
};

class KVLLookAndFeel : public LookAndFeel_V4, public KVLControlLookAndFeelMethods
{
public:
    enum ColourIds : int32_t
    {
        accentColourId = 0x3000001,
        accentDarkColourId = 0x3000002,
        whiteTranslucentColourId = 0x3000003,
        whiteFaintColourId = 0x3000004,
        inkColourId = 0x3000005,
        panelColourId = 0x3000006,
        raisedPanelColourId = 0x3000007,
        sectionColourId = 0x3000008,
        menuPanelColourId = 0x3000009,
        windowColourId = 0x300000B,
    };

    struct TextCacheKey
    {
        std::string text;
        KVLTextStyle style;
        bool operator< (const TextCacheKey& o) const;
    };

    class TextCache
    {
    public:
        explicit TextCache (size_t capacityIn) : capacity (capacityIn) {}
        KVLParagraph& lookup (const std::string& text, const KVLTextStyle& style);
        size_t size() const noexcept { return entries.size(); }
        bool contains (const std::string& text, const KVLTextStyle& style) const { return entries.count ({ text, style }) != 0; }

    private:
        size_t capacity;
        std::deque<TextCacheKey> order;
        std::map<TextCacheKey, KVLParagraph> entries;
    };

    KVLLookAndFeel();

    void setTheme (int32_t theme);
    int32_t getTheme() const noexcept { return theme.load(); }
    const KVLColorPalette& getPalette() const noexcept { return palette; }
    uint32_t paletteColour (int32_t id) const noexcept
    {
        uint32_t c = 0;
        palette.find (id, c);
        return c;
    }

    static std::vector<std::pair<int32_t, uint32_t>> baseColours();
    static std::vector<std::pair<int32_t, uint32_t>> themeColours (int32_t theme);

    uint32_t getControlColour (int parameterIndex) const override;

    Font getTextButtonFont (TextButton&, int buttonHeight) override;
    void drawPopupMenuItemWithOptions (Graphics&, const Rectangle<int>& area, bool isHighlighted,
                                       const PopupMenu::Item& item, const PopupMenu::Options&) override;
    void getIdealPopupMenuItemSizeWithOptions (const String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const PopupMenu::Options&) override;
    void idealPopupMenuItemSize (const String& text, bool isSeparator, bool header, int& idealWidth, int& idealHeight,
                                 const PopupMenu::Options& options);
    Rectangle<int> getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int> parentArea) override;
    void drawTooltip (Graphics&, const String& text, int width, int height) override;

    void drawPopupMenuItemSkia (SkCanvas* canvas, const Rectangle<int>& area, bool highlighted,
                                const PopupMenu::Item& item, const PopupMenu::Options& options, bool header);

    std::atomic<int32_t> theme { 0 };
    std::atomic<int32_t> uiScalePercent { 100 };
    TextCache tooltipTextCache { 2 };
    TextCache menuTextCache { 20 };

private:
    KVLColorPalette palette;
};

// The symbol glyph drawn beside a menu item's text (0 when none).
uint32_t menuItemIconGlyph (const String& text);
// Draws a short text in the symbol font, centred in the box.
void drawGlyphText (SkCanvas* canvas, const char* utf8, uint32_t colour, float left, float top, float right,
                    float bottom, float size);

// Holds the look and feel and makes it the GUI library's default while it lives. The last
// reference may be dropped on any thread (drawn components' scaffolds die on the render
// thread); the look and feel itself is always destroyed on the message thread.
class KVLLookAndFeelWrapper
{
public:
    static std::shared_ptr<KVLLookAndFeelWrapper> getShared();
    ~KVLLookAndFeelWrapper();

    KVLLookAndFeel& getLookAndFeel() noexcept { return *lookAndFeel; }
    const KVLLookAndFeel& getLookAndFeel() const noexcept { return *lookAndFeel; }

private:
    KVLLookAndFeelWrapper();
    std::unique_ptr<KVLLookAndFeel> lookAndFeel;
};

// A popup-menu item showing a picture from the drawing document beside its text.
class KVLDrawableCustomComponent : public PopupMenu::CustomComponent
{
public:
    KVLDrawableCustomComponent (const PopupMenu::Item& item, KVLDrawingElementList normal, KVLDrawingElementList highlighted);
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (Graphics& g) override;
    void paintSkia (SkCanvas* canvas);

    PopupMenu::Item menuItem;
    KVLDrawingElementList pictures[2];
};
} // namespace juce
