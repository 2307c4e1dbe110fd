#pragma once
// The scrolled content of the preset browser: one section header per section of the preset
// controller, each with its rows, stacked at the width the browser gives it. Built once from
// the controller's sections as they are; the browser replaces the whole list after every
// reload. Arrow keys move the selection through the whole preset list.

#include "ui/presets/KVLHeaderElement.h"

#include <memory>
#include <vector>

namespace juce
{
class KVLPresetComponent : public KVLMetaComponent, public KVLSignals::Trackable
{
public:
    explicit KVLPresetComponent (std::shared_ptr<KVLPresetController> controller);
    ~KVLPresetComponent() override;

    // Lays every open row's text out for the current width, then sizes the headers and the list.
    void relayout();
    // relayout, then marks the list and everything below it for repaint.
    void relayoutAndRepaint();

    bool keyPressed (const KeyPress& key) override;
    void resized() override;

    const std::vector<std::shared_ptr<KVLHeaderElement>>& getHeaders() const noexcept { return headers; }

private:
    std::shared_ptr<KVLPresetController> controller;
    std::vector<std::shared_ptr<KVLHeaderElement>> headers;
};
} // namespace juce
