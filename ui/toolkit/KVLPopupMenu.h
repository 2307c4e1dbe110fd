#pragma once
// Custom popup-menu items: a section header that neither selects nor closes the menu, and an
// item hosting a content component (the diagnostics popup).

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
namespace KVLPopupMenu
{
class Header : public PopupMenu::CustomComponent
{
public:
    explicit Header (const String& title);
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (Graphics& g) override;
};

void addSectionHeader (PopupMenu& menu, const String& text);

class CustomComponent : public PopupMenu::CustomComponent, private Timer
{
public:
    CustomComponent (std::unique_ptr<Component> content, int idealWidth, int idealHeight, int dismissDelayMs);
    ~CustomComponent() override;

    void getIdealSize (int& width, int& height) override;
    void paint (Graphics& g) override;
    void mouseDown (const MouseEvent&) override;
    void startRepaintTimer (int intervalMs) { startTimer (intervalMs); }
    // The highlight rectangle for a size: (1, 1) to (1 + max(w - 2, 0), 1 + max(h - 2, 0)).
    static Rectangle<float> highlightArea (int width, int height);

    Component* getContent() const noexcept { return content.get(); }
    int getDismissDelay() const noexcept { return dismissDelay; }

private:
    void timerCallback() override { repaint(); }

    std::unique_ptr<Component> content;
    int idealWidth, idealHeight;
    int dismissDelay;
};
} // namespace KVLPopupMenu
} // namespace juce
