#pragma once
// Helpers for the control tests: the 29 parameters attached to a processor, a listener that
// counts the host's gestures and values, mouse events with chosen event times, and a control
// whose clocks and held keys the test sets.

#include "FrameworkTestProcessor.h"
#include "WidgetTestSupport.h"

#include "ui/controls/KVLControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace controltest
{
using lumeris::test::FrameworkTestProcessor;
using lumeris::test::ParameterEvents;

enum Index : unsigned
{
    kMasterOnOff = 0, kSpeed = 2, kNote = 3, kBPM = 4, kAmount = 6, kAmountMultiplier = 7, kWetDry = 9,
    kAnalogMode = 13, kInputGain = 14, kOutputGain = 15, kHQMode = 20, kRandomMode = 21, kWetDelay = 25
};

inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> pos, int mods, int64_t timeMs, int clicks = 1,
                                 juce::Point<float> downPos = { -1, -1 }, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time t (timeMs);
    return juce::MouseEvent (source, pos, juce::ModifierKeys (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t,
                             downPos.x < 0 ? pos : downPos, t, clicks, dragged);
}

inline juce::MouseWheelDetails wheelDetails (float dx, float dy, bool smooth = false, bool reversed = false,
                                             bool inertial = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = reversed;
    w.isSmooth = smooth;
    w.isInertial = inertial;
    return w;
}

// A control with test clocks, test key state, and a value text laid out at every tick.
template <typename Base = juce::KVLControl>
class Probe : public Base
{
public:
    template <typename... Args>
    explicit Probe (Args&&... args) : Base (std::forward<Args> (args)...)
    {
    }

    int64_t wallMs = 1000000;
    std::chrono::steady_clock::time_point steady = std::chrono::steady_clock::now();
    std::set<int> keysDown;

    void advance (int ms)
    {
        wallMs += ms;
        steady += std::chrono::milliseconds (ms);
    }

    // Presses and releases keys as JUCE reports them to the control's key listener.
    bool press (int code, int mods = 0, juce::juce_wchar ch = 0)
    {
        keysDown.insert (code);
        return juce::KVLKeyHandler::keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), ch), this);
    }
    bool release (int code)
    {
        keysDown.erase (code);
        return juce::KVLKeyHandler::keyStateChanged (false, this);
    }
    bool type (const juce::String& text)
    {
        bool all = true;
        for (auto c : text)
        {
            all = press (int (c), 0, c) && all;
            release (int (c));
        }
        return all;
    }
    bool hit (int code, int mods = 0)
    {
        const bool handled = press (code, mods, code >= 32 && code < 127 ? juce::juce_wchar (code) : 0);
        release (code);
        return handled;
    }

    juce::Rectangle<float> lastTextBounds;

protected:
    int64_t wallClockMillis() const override { return wallMs; }
    std::chrono::steady_clock::time_point steadyNow() const override { return steady; }
    bool isKeyCurrentlyDown (int code) const override { return keysDown.count (code) != 0; }
};

// A base control that lays its value text out like the kinds with text.
class TextControl : public juce::KVLControl
{
public:
    using KVLControl::KVLControl;
    void layoutValueText() override
    {
        if (needsRepaint.exchange (false) || getTypedText().isNotEmpty())
            bounds = buildValueText();
    }
    juce::Rectangle<float> bounds;
};

inline juce::KVLControl::EntryOptions numberOptions (unsigned index, int mode = juce::kEntryNumber)
{
    const auto& s = kParamSpecs.at (index);
    juce::KVLControl::EntryOptions o;
    o.entryMode = mode;
    o.tappable = o.ignoreKeyRepeats = juce::KVLControl::isTappableRecord (s);
    o.tapOnClick = o.tappable && s.controlKind != 0;
    return o;
}

// The processor, a listener on one parameter, and the control in a window.
template <typename ControlType = Probe<TextControl>>
struct Rig
{
    // The control is made from the parameter, the index and the further arguments.
    template <typename... Args>
    explicit Rig (unsigned index, Args&&... args)
        : window (400, 300)
    {
        control = std::make_unique<ControlType> (&processor.parameter (int (index)), index, std::forward<Args> (args)...);
        control->setOverriddenByHost (false, true);
        control->update (true);
        const auto& b = kParamSpecs.at (index).bounds;
        control->setBounds (0, 0, int (b.getWidth()), int (b.getHeight()));
        window.addAndMakeVisible (*control);
        parameter().addListener (&events);
    }
    ~Rig() { parameter().removeListener (&events); }

    juce::KVLAudioParameter& parameter() { return *control->getParameter(); }
    float plain() { return parameter().getPlainValue(); }
    void setPlain (float v)
    {
        parameter().setValue (paramValueTo0to1 (control->getParameterIndex(), v));
        sync();
    }
    // What the editor does after every parameter change: the control shows the new value.
    void sync() { control->setDisplayValue (parameter().getValue()); }
    bool balanced() const { return events.gestureBegins == events.gestureEnds; }

    FrameworkTestProcessor processor;
    widgettest::FocusWindow window;
    std::unique_ptr<ControlType> control;
    ParameterEvents events;
};
} // namespace controltest
