/*
 * Builds popup-menu rows out of components: section titles drawn by the look-and-feel, and rows
 * that host a caller's component. The menu asks a row for its ideal size, lays it out and then
 * calls paint(), which draws through Skia inside the JUCE Graphics context. Neither kind of row is
 * triggered by a click, because both pass false to the PopupMenu::CustomComponent base.
 */
#include "ui/toolkit/KVLPopupMenu.h"

#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLLookAndFeel.h"

namespace juce
{
namespace KVLPopupMenu
{
Header::Header (const String& title) : PopupMenu::CustomComponent (false)
{
    setName (title);
}

void Header::getIdealSize (int& idealWidth, int& idealHeight)
{
    // With a look-and-feel of another type both sizes stay as the caller passed them, and paint()
    // draws nothing either.
    if (auto* laf = dynamic_cast<KVLLookAndFeel*> (&getLookAndFeel()))
        laf->idealPopupMenuItemSize (getName(), false, true, idealWidth, idealHeight, PopupMenu::Options());
}

void Header::paint (Graphics& g)
{
    auto* laf = dynamic_cast<KVLLookAndFeel*> (&getLookAndFeel());
    if (laf == nullptr)
        return;
    PopupMenu::Item item (getName());
    item.itemID = -1;
    paintSkiaIntoGraphics (
        g,
        [&] (SkCanvas* canvas) { laf->drawPopupMenuItemSkia (canvas, getLocalBounds(), false, item, PopupMenu::Options(), true); },
        0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

void addSectionHeader (PopupMenu& menu, const String& text)
{
    PopupMenu::Item item (text);
    // JUCE keeps ID 0 for a menu closed without a choice, so the item needs a nonzero one.
    item.itemID = -1;
    item.customComponent = new Header (text);
    menu.addItem (std::move (item));
}

CustomComponent::CustomComponent (std::unique_ptr<Component> c, int w, int h, int delayMs)
    : PopupMenu::CustomComponent (false), content (std::move (c)), idealWidth (w), idealHeight (h), dismissDelay (delayMs)
{
    if (content != nullptr)
        addAndMakeVisible (content.get());
}

CustomComponent::~CustomComponent()
{
    stopTimer();
    content.reset();
}

void CustomComponent::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

Rectangle<float> CustomComponent::highlightArea (int width, int height)
{
    return { 1.0f, 1.0f, static_cast<float> (std::max (width - 2, 0)), static_cast<float> (std::max (height - 2, 0)) };
}

void CustomComponent::paint (Graphics& g)
{
    if (! isItemHighlighted())
        return;
    const auto colour = findColour (PopupMenu::highlightedBackgroundColourId, false).getARGB();
    const auto area = highlightArea (getWidth(), getHeight());
    paintSkiaIntoGraphics (
        g,
        [&] (SkCanvas* canvas)
        {
            SkPaint p;
            p.setColor (colour);
            canvas->drawRect (SkRect::MakeXYWH (area.getX(), area.getY(), area.getWidth(), area.getHeight()), p);
        },
        0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

void CustomComponent::mouseDown (const MouseEvent&)
{
    // The callback captures nothing, so it may still run after this item is deleted. A delay of 0
    // turns dismissal by click off.
    if (dismissDelay != 0)
        Timer::callAfterDelay (dismissDelay, [] { PopupMenu::dismissAllActiveMenus(); });
}
} // namespace KVLPopupMenu
} // namespace juce
