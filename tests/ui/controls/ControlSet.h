#pragma once
// The product's controls as the editor will build them (a small stand-in for its control
// factory): one control per parameter by the record's control kind, placed at the record's
// control rectangle, plus the heads-up control; values set, ticks run, the eased values at
// their ends, so that a frame of their painters is deterministic. Used by the golden images
// and the painting benchmark.

#include "FrameworkTestProcessor.h"

#include "ui/controls/KVLHUDControl.h"
#include "ui/controls/KVLIndexedControl.h"
#include "ui/controls/KVLNumberControl.h"
#include "ui/controls/KVLRangeControl.h"
#include "ui/controls/KVLSketchControl.h"
#include "ui/controls/KVLSlider.h"
#include "ui/controls/KVLToggle.h"

#include <map>
#include <memory>
#include <vector>

namespace controlset
{
// The control of a parameter by its record's control kind (null for kinds that build none).
// sketchHost: the target of sketch controls.
inline std::unique_ptr<juce::KVLControl> makeControl (juce::KVLAudioParameter& parameter, unsigned index,
                                                      juce::Component* sketchHost = nullptr)
{
    const auto& record = kParamSpecs.at (index);
    switch (record.controlKind)
    {
        case kControlSlider: return std::make_unique<juce::KVLSlider> (&parameter, index);
        case kControlIndexedHalves:
        case kControlIndexedCycle:
        case kControlIndexedArrows:
        case kControlIndexedArrowsAlt: return std::make_unique<juce::KVLIndexedControl> (&parameter, index);
        case kControlNumberBox: return std::make_unique<juce::KVLNumberControl> (&parameter, index);
        case kControlToggle:
        case kControlToggleGrid: return std::make_unique<juce::KVLToggle> (&parameter, index, record.choiceHitAreas);
        case kControlBlank: return std::make_unique<juce::KVLBlankControl> (&parameter, index);
        case kControlSketchDriven: return std::make_unique<juce::KVLSketchControl> (&parameter, index, sketchHost);
        default: return nullptr;
    }
}

// Values that show every kind in a state of its own (plain units by parameter index).
inline const std::map<unsigned, float>& showcaseValues()
{
    static const std::map<unsigned, float> values = {
        { 0, 1.0f },   { 1, 1.0f },    { 2, 4.5f },   { 3, 7.0f },    { 4, 128.5f }, { 5, 1.0f },
        { 6, 62.0f },  { 7, 2.0f },    { 8, 30.0f },  { 9, 75.0f },   { 10, 1.0f },  { 11, 120.0f },
        { 12, 60.0f }, { 13, 2.0f },   { 14, 3.0f },  { 15, -2.0f },  { 16, 90.0f }, { 17, 45.0f },
        { 18, 40.0f }, { 19, -12.0f }, { 20, 1.0f },  { 21, 6.0f },   { 22, 2.5f },  { 23, 150.0f },
        { 24, 80.0f }, { 25, 120.0f }, { 26, 1234.0f }, { 27, 6.0f }, { 28, -3.5f },
    };
    return values;
}

struct ControlSet
{
    // Builds the controls of the given parameters (all 29 by default) and the heads-up control.
    explicit ControlSet (std::vector<unsigned> indices = all(), bool withHUD = true)
    {
        root.setBounds (0, 0, 876, 398);
        for (unsigned index : indices)
        {
            auto control = makeControl (processor.parameter (int (index)), index);
            if (control == nullptr)
                continue;
            const auto& b = kParamSpecs.at (index).bounds;
            control->setBounds (int (b.getX()), int (b.getY()), int (b.getWidth()), int (b.getHeight()));
            root.addAndMakeVisible (*control);
            controls.push_back (std::move (control));
        }
        if (withHUD)
        {
            hud = std::make_unique<juce::KVLHUDControl> (juce::kHUDControlConfig);
            const auto& b = juce::kHUDControlConfig.bounds;
            hud->setBounds (int (b.getX()), int (b.getY()), int (b.getWidth()), int (b.getHeight()));
            root.addAndMakeVisible (*hud);
        }
    }

    static std::vector<unsigned> all()
    {
        std::vector<unsigned> v;
        for (unsigned i = 0; i < kNumParameters; ++i)
            v.push_back (i);
        return v;
    }

    // Language, theme and values as the editor pushes them, then the ticks, every eased
    // value at its end.
    void show (int theme, const std::map<unsigned, float>& values = showcaseValues())
    {
        for (auto& c : controls)
        {
            c->setLanguage (0, theme, true);
            const auto it = values.find (c->getParameterIndex());
            if (it != values.end())
                processor.parameter (int (c->getParameterIndex())).setValue (paramValueTo0to1 (c->getParameterIndex(), it->second));
            c->setDisplayValue (c->getParameter()->getValue());
            if (hud != nullptr)
                hud->parameterChanged (int (c->getParameterIndex()), c->getParameter()->getPlainValue());
        }
        if (hud != nullptr)
            hud->setLanguage (0);
        settle();
    }

    void settle()
    {
        for (auto& c : controls)
        {
            for (auto& a : c->getPainter()->animations)
                a.progress = 1.0f;
            c->update (true);
        }
        if (hud != nullptr)
            hud->update (true);
    }

    juce::KVLControl* control (unsigned index)
    {
        for (auto& c : controls)
            if (c->getParameterIndex() == index)
                return c.get();
        return nullptr;
    }

    lumeris::test::FrameworkTestProcessor processor;
    juce::Component root;
    std::vector<std::unique_ptr<juce::KVLControl>> controls;
    std::unique_ptr<juce::KVLHUDControl> hud;
};
} // namespace controlset
