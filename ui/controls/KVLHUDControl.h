#pragma once
// The heads-up control: a small panel of quick-set buttons. Each row of its configuration
// belongs to one parameter and becomes one button whose states are the row's columns (a
// fixed plain value with a label each). A click moves the button to its next state and
// emits the parameter and the normalised value of that state (the editor applies it without
// a change gesture); a row that restores its last value switches "on" back to the level
// the user had set. The editor mirrors parameter changes into the buttons.

#include "framework/KVLSignals.h"
#include "product/ProductLayout.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLSkiaComponent.h"
#include "ui/toolkit/KVLTextButton.h"

#include <memory>
#include <vector>

namespace juce
{
class KVLHUDControl : public KVLComponent, public KVLSignals::Trackable
{
public:
    struct Column
    {
        float value = 0.0f;          // plain units
        const char* label = nullptr; // Latin-1; may be null or empty
    };

    struct Row
    {
        // Column 0 is the "on" value, column 1 the "off" value; switching to column 0
        // restores the last value other than the "off" value.
        bool restoresLastValue = false;
        int parameterIndex = 0;
        Rectangle<float> bounds;     // in the coordinates of the control's own bounds
        std::vector<Column> columns;
    };

    struct Config
    {
        Rectangle<float> bounds;     // the control's bounds in its parent
        std::vector<Row> rows;
    };

    // The fill of a button in its state 0 (the look and feel's accent).
    static constexpr uint32_t kOnFaceColour = 0xFFC4373Cu;

    // The configuration of a product description; restoresLastValue for every row.
    static Config configFrom (const KVLHUDDescription& description, bool restoresLastValue);

    class Painter : public PainterBase
    {
    public:
        explicit Painter (Scaffold* s) : PainterBase (0, s) {}
        // A faint fill and a soft dark rim inside a rounded clip of radius 2.
        void paint (SkCanvas* canvas) override;
    };

    explicit KVLHUDControl (const Config& config);
    ~KVLHUDControl() override;

    // Rebuilds every button's state faces for a language (0..12; others: no faces).
    void setLanguage (int language);
    // The slot of every button's click: the state it moved to and its identifier (the row).
    void buttonClicked (unsigned state, unsigned buttonId);
    // The tooltip of a row's button: the parameter's name and the column's label.
    void updateButtonTooltip (unsigned column, unsigned row);
    // The editor's mirror of a parameter change (plain value): the first row of the
    // parameter shows the matching state without a flash and remembers an "on" level.
    void parameterChanged (int parameterIndex, float plainValue);
    // Ticks every button; never asks for a repaint of its own.
    bool update (bool force) override;

    // (parameter index, normalised value) chosen by a click.
    KVLSignals::Signal<void (unsigned, float)> valueSelected;

    const Config& getConfig() const noexcept { return config; }
    const std::vector<std::unique_ptr<KVLTextButton>>& getButtons() const noexcept { return buttons; }
    const std::vector<float>& getLastOnValues() const noexcept { return lastOnValues; }
    const std::shared_ptr<Painter>& getPainter() const noexcept { return painter; }

private:
    std::shared_ptr<Painter> painter;
    Config config;
    std::vector<std::unique_ptr<KVLTextButton>> buttons;
    std::vector<float> lastOnValues;
    std::shared_ptr<KVDrawingJSON> drawing;
};

// The product's heads-up control: the noise gain's on and off buttons, which restore the
// last noise level.
inline const KVLHUDControl::Config kHUDControlConfig = KVLHUDControl::configFrom (kHUDDescription, true);
} // namespace juce
