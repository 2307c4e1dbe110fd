#pragma once
// Helpers for the control kinds' tests: a kind with test clocks and test key state, in a
// window on the virtual display, bound to a parameter of a processor whose host listener
// counts gestures; mouse events with chosen times; the open popup menu.

#include "FrameworkTestProcessor.h"
#include "WidgetTestSupport.h"

#include "ui/controls/KVLControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <set>

namespace kindtest
{
using lumeris::test::FrameworkTestProcessor;
using lumeris::test::ParameterEvents;

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCommand = juce::ModifierKeys::commandModifier;
constexpr int kOption = juce::ModifierKeys::altModifier;

inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> pos, int mods, int64_t timeMs, int clicks = 1,
                                 juce::Point<float> downPos = { -1, -1 }, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time t (timeMs);
    return juce::MouseEvent (source, pos, juce::ModifierKeys (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, t,
                             downPos.x < 0 ? pos : downPos, t, clicks, dragged);
}

// A kind with clocks and held keys set by the test.
template <typename Base>
class Probe : public Base
{
public:
    template <typename... Args>
    explicit Probe (Args&&... args) : Base (std::forward<Args> (args)...)
    {
    }

    int64_t wallMs = juce::Time::currentTimeMillis();
    std::set<int> keysDown;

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
    bool hit (int code, int mods = 0, juce::juce_wchar ch = 0)
    {
        const bool handled = press (code, mods, ch);
        release (code);
        return handled;
    }

protected:
    int64_t wallClockMillis() const override { return wallMs; }
    bool isKeyCurrentlyDown (int code) const override { return keysDown.count (code) != 0; }
};

// The processor, the host listener on the control's parameter, and the control in a window.
template <typename Kind>
struct Rig
{
    template <typename... Extra>
    explicit Rig (unsigned index, Extra&&... extra) : window (900, 420)
    {
        control = std::make_unique<Probe<Kind>> (&processor.parameter (int (index)), index, std::forward<Extra> (extra)...);
        const auto& b = kParamSpecs.at (index).bounds;
        control->setBounds (10, 10, int (b.getWidth()), int (b.getHeight()));
        window.addAndMakeVisible (*control);
        parameter().addListener (&events);
    }
    ~Rig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        toolkittest::pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus() == false; }, 500);
        parameter().removeListener (&events);
    }

    juce::KVLAudioParameter& parameter() { return *control->getParameter(); }
    float plain() { return parameter().getPlainValue(); }
    void setPlain (float v)
    {
        parameter().setValue (paramValueTo0to1 (control->getParameterIndex(), v));
        sync();
    }
    // What the editor does after every parameter change.
    void sync() { control->setDisplayValue (parameter().getValue()); }
    bool balanced() const { return events.gestureBegins == events.gestureEnds; }
    int openGestures() const { return events.gestureBegins - events.gestureEnds; }

    // A click (press and release) at a point, at the control's wall-clock time.
    void click (juce::Point<float> p, int mods = 0, int clicks = 1)
    {
        control->mouseDown (eventAt (*control, p, kLeft | mods, control->wallMs, clicks));
        control->mouseUp (eventAt (*control, p, mods, control->wallMs, clicks));
        sync();
    }

    FrameworkTestProcessor processor;
    widgettest::FocusWindow window;
    std::unique_ptr<Probe<Kind>> control;
    ParameterEvents events;
};

// Records what a control's menuOpenChanged reports.
struct MenuSignals : KVLSignals::Trackable
{
    explicit MenuSignals (juce::KVLControl& c) { c.menuOpenChanged.connect (this, &MenuSignals::changed); }
    void changed (bool open) { reports.push_back (open); }
    int count (bool open) const { return int (std::count (reports.begin(), reports.end(), open)); }
    std::vector<bool> reports;
};

// The popup menu window on show (JUCE shows menus as modal components), or null.
inline juce::Component* openMenuWindow()
{
    auto* mcm = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < mcm->getNumModalComponents(); ++i)
        if (auto* c = mcm->getModalComponent (i))
            if (c->getName() == "menu" && c->isVisible())
                return c;
    return nullptr;
}

// Lets pending callbacks (menu completions among them) run.
inline void pump (int ms = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (ms);
    toolkittest::pumpMessagesUntil ([end] { return juce::Time::getMillisecondCounter() >= end; }, ms + 100);
}
} // namespace kindtest
