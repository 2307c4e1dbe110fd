#pragma once
// The interface's one button: one or more states, each showing a label line, a drawing from
// the drawing document or a paragraph. A click cycles the state and emits `clicked`; the
// painter blends the background between an "off" and an "on" colour pair, brightens it on
// hover or focus and pops the label briefly. KVLTextButtonRow lays a few buttons out for forms.

#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLDrawingElement.h"
#include "ui/toolkit/KVLFocusRing.h"
#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLText.h"

#include <memory>
#include <vector>

namespace juce
{
class KVLTextButton : public KVLComponent, public KVLTooltipClient, public KVLSignals::Trackable
{
public:
    // Colour ids of the button's own table.
    enum ColourIds : int32_t
    {
        fillOffColourId = 0,
        borderOffColourId = 1,
        fillOnColourId = 2,
        borderOnColourId = 3,
        hoverFillColourId = 4,
        hoverBorderColourId = 5,
    };
    // Shapes; any other value draws a check box.
    enum Shape : int32_t { circle = 0, roundedRectangle = 1, rectangle = 3, checkBox = 2 };
    // The check box's tick: the look and feel's tick colour unless the owner sets its own.
    static constexpr int32_t tickColourId = 0x1006002;
    static constexpr int32_t lookAndFeelTickColourId = 0x1006502;

    // One state's label: a line, a drawing or a paragraph (one of them is set).
    struct ButtonData
    {
        std::unique_ptr<KVLTextLine> line;
        std::unique_ptr<KVLDrawingElementList> drawing;
        std::unique_ptr<KVLParagraph> paragraph;
    };

    class Painter : public PainterBase
    {
    public:
        struct Data
        {
            float blinkFactor = 1.0f;
            bool border = false;
            bool dropShadow = false;
            bool selected = false;
            int32_t shape = circle;
            bool hovered = false;
            float popScale = 0.0f;
        };

        explicit Painter (Scaffold* s);
        void paint (SkCanvas* canvas) override;

        KVLAnimatedValue& pop() noexcept { return animations[0]; }
        KVLAnimatedValue& blinkSlot() noexcept { return animations[1]; }

        DVNDataMover<Data> data;
        std::shared_ptr<const ButtonData> current; // std::atomic_load / std::atomic_store only
        float selectedness = 0.0f;
    };

    KVLTextButton (int32_t identifier, unsigned numberOfStates);
    ~KVLTextButton() override;

    void setState (unsigned index, bool pop);
    unsigned getState() const noexcept { return currentState; }
    unsigned getNumStates() const noexcept { return numStates; }
    int32_t getIdentifier() const noexcept { return identifier; }

    void setText (const std::string& text, const KVLTextStyle& style, bool pop);
    void setStateText (unsigned index, const std::string& text, const KVLTextStyle& style, bool pop);
    void setStateData (unsigned index, std::shared_ptr<const ButtonData> data, bool pop);
    static std::unique_ptr<KVLTextLine> makeLabelLine (const std::string& text, const KVLTextStyle& style);

    void setFirstStatePassive();
    void setShape (int32_t shape);
    void setBorder (bool border);
    void setDropShadow (bool shadow);
    void setCycling (bool shouldCycle) noexcept { cycling = shouldCycle; }
    void setTooltipsEnabled (bool enabled) noexcept { tooltipsEnabled = enabled; }
    // Publishes the painter's data again (after the owner reset the animations).
    void republish();

    void blink();
    void stopBlink();

    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

    void mouseEnter (const MouseEvent&) override;
    void mouseExit (const MouseEvent&) override;
    void mouseDown (const MouseEvent&) override;
    bool keyPressed (const KeyPress&) override;
    void focusGained (FocusChangeType) override { dirty = true; }
    void focusLost (FocusChangeType) override { dirty = true; }
    void resized() override;
    void resetInteraction() override;
    bool update (bool force) override;

    KVLSignals::Signal<void (unsigned, unsigned)> clicked;
    KVLSignals::Signal<void (unsigned)> altClicked;
    KVLSignals::Signal<void (unsigned)> commandClicked;
    KVLSignals::Signal<void (unsigned)> blinkFinished;

private:
    void click();
    void applyClickInterception();
    void onBlinkFinished() { blinkFinished.emit (static_cast<unsigned> (identifier)); }

    int32_t identifier;
    unsigned numStates;
    std::shared_ptr<Painter> painter;
    bool dirty = false;
    bool tooltipsEnabled = true;
    std::vector<unsigned> passiveStates;
    bool cycling = true;
    unsigned currentState = 0;
    std::vector<std::shared_ptr<const ButtonData>> stateData;
};

// A few two-state buttons side by side (identifier i at x = i * (width + gap), y = top).
class KVLTextButtonRow : public KVLMetaComponent
{
public:
    // Builds one button per label with the row's geometry and adds them.
    void build (const std::vector<std::string>& labels, const KVLTextStyle& style);
    const std::vector<std::shared_ptr<KVLTextButton>>& getButtons() const noexcept { return buttons; }

    std::vector<std::shared_ptr<KVLTextButton>> buttons;
    int32_t buttonWidth = 80;
    int32_t buttonHeight = 24;
    int32_t gap = 6;
    int32_t top = 8;
};
} // namespace juce
