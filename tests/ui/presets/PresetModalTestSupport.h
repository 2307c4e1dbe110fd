#pragma once
// Helpers for the preset form tests: a processor with its preset controller in a temporary home
// (factory fixture, user file made by the tests), a stand-in for the editor's modal states (the
// forms shown in a modal viewer on a window of the virtual display, with the history that
// closeModals and requestModal walk), and synthetic input delivered through the window's peer,
// the way the system's own events arrive (hit tests, focus, key propagation, Tab traversal).

#include "PresetTestSupport.h"
#include "WidgetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "framework/KVLUnitText.h"
#include "product/DVNParamValues.h"
#include "ui/presets/KVLPresetModalKinds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace presetmodaltest
{
using juce::KVLModalViewer;
using juce::KVLPresetController;
using juce::KVLPresetModal;
using Settings = KVLModalViewer::ModalSettings;
namespace Key = juce::KVLPresetModalKey;
namespace Type = juce::KVLPresetModalType;

// The fixture's factory presets.
inline const juce::String kSlowWow = "f0000000-0000-4000-8000-000000000001";
inline const juce::String kDefaultWobble = "f0000000-0000-4000-8000-000000000002";

inline KVLPresetController::Values valuesWith (float speed)
{
    KVLPresetController::Values v {};
    for (unsigned i = 0; i < kNumParameters; ++i)
        v[i] = kParamSpecs[i].defaultValue;
    v[2] = speed;
    return v;
}

inline Settings request (int type, const juce::String& uuid = {})
{
    Settings s { true, { { Key::Type, juce::var (type) } } };
    if (uuid.isNotEmpty())
        s.values[Key::Uuid] = uuid;
    return s;
}

// Records what a form asks of the editor.
struct Requests : KVLSignals::Trackable
{
    std::vector<unsigned> closes;
    std::vector<Settings> opened;
    void onClose (unsigned n) { closes.push_back (n); }
    void onRequest (Settings s) { opened.push_back (std::move (s)); }
    void watch (KVLPresetModal& form)
    {
        form.closeModals.connect (this, &Requests::onClose);
        form.requestModal.connect (this, &Requests::onRequest);
    }
};

// What the editor does with the forms: makes them from requests with the values and URL of the
// moment, shows them in its modal viewer, opens requested forms on top (remembering the current
// request) and goes back through that history.
struct ModalHost : KVLSignals::Trackable
{
    ModalHost (std::shared_ptr<KVLPresetController> c, juce::Component& parent, juce::Rectangle<int> bounds)
        : controller (std::move (c))
    {
        viewer.setBounds (bounds);
        parent.addAndMakeVisible (viewer);
        viewer.dismissRequested.connect (this, &ModalHost::onDismiss);
    }
    ~ModalHost() override
    {
        viewer.close();
        viewer.clearModals();
        if (auto* parent = viewer.getParentComponent())
            parent->removeChildComponent (&viewer);
    }

    void open (const Settings& s)
    {
        auto form = KVLPresetModal::create (controller, url, s, values);
        ASSERT_NE (form, nullptr);
        current = form;
        currentRequest = s;
        form->closeModals.connect (this, &ModalHost::goBack);
        form->requestModal.connect (this, &ModalHost::onRequest);
        viewer.showModal (form, s);
        // The editor gives the shown form the focus; its first field takes it.
        form->grabKeyboardFocus();
    }
    void onRequest (Settings s)
    {
        history.push_back (currentRequest);
        open (s);
    }
    void goBack (unsigned levels)
    {
        ++backs;
        for (unsigned i = 0; i < levels; ++i)
        {
            if (history.empty())
            {
                viewer.close();
                current.reset();
                return;
            }
            const Settings previous = history.back();
            history.pop_back();
            open (previous);
        }
    }
    void onDismiss() { goBack (1); }

    KVLPresetModal* form() const { return current.lock().get(); }

    std::shared_ptr<KVLPresetController> controller;
    KVLModalViewer viewer;
    juce::String url = "https://plugins.example.com/p?v=1";
    KVLPresetController::Values values = valuesWith (1.25f);
    std::vector<Settings> history;
    Settings currentRequest;
    std::weak_ptr<KVLPresetModal> current;
    int backs = 0;
};

// A processor in a temporary home with the factory fixture; the user file is made by the tests.
struct PresetHome
{
    PresetHome()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        processor = std::make_unique<juce::KVLAudioProcessor>();
    }
    KVLPresetController& controller() { return *processor->presetController; }
    std::shared_ptr<KVLPresetController> shared() { return processor->presetController; }

    // A user preset saved through the controller; its uuid.
    juce::String addUser (const juce::String& name, const juce::String& note = {}, float speed = 0.5f)
    {
        return controller().saveNewUserPreset (name, note, "link", valuesWith (speed));
    }
    const juce::KVLPreset* find (const juce::String& uuid)
    {
        const auto i = controller().findPresetIndex (uuid);
        return i ? &controller().getPresets()[*i] : nullptr;
    }
    std::vector<std::string> userNames()
    {
        std::vector<std::string> names;
        for (const auto& p : controller().getPresets())
            if (p.source == juce::User)
                names.push_back (p.name.toStdString());
        return names;
    }

    lumeris::test::TempHome home;
    std::unique_ptr<juce::KVLAudioProcessor> processor;
};

// Makes the user file read-only while it lives.
struct ReadOnlyFile
{
    explicit ReadOnlyFile (const juce::File& f) : file (f) { ::chmod (file.getFullPathName().toRawUTF8(), 0444); }
    ~ReadOnlyFile() { ::chmod (file.getFullPathName().toRawUTF8(), 0644); }
    juce::File file;
};

// ---- Input through the window's peer ----

inline juce::ComponentPeer& peerOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    EXPECT_NE (peer, nullptr);
    return *peer;
}

inline bool press (juce::Component& window, const juce::KeyPress& key) { return peerOf (window).handleKeyPress (key); }

inline void typeText (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress (static_cast<int> (c), {}, c));
}

// A left click at the middle of c (the point goes through c's transform like a real one).
inline void click (juce::Component& window, juce::Component& c, juce::Point<int> at = { -1, -1 })
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    const auto local = at.x < 0 ? c.getLocalBounds().getCentre() : at;
    const auto p = window.getLocalPoint (&c, local).toFloat();
    auto& peer = peerOf (window);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    // Far apart in time, so two clicks are never a double click.
    time += 1000;
    peer.handleMouseEvent (mouse, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
    time += 50;
    peer.handleMouseEvent (mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, time);
}

inline juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

// Waits until the window holds the keyboard focus and c (or its default child) has it.
inline bool waitForFocus (juce::Component& c)
{
    return toolkittest::pumpMessagesUntil ([&c] {
        if (! c.hasKeyboardFocus (true))
            c.grabKeyboardFocus();
        return c.hasKeyboardFocus (true);
    }, 3000);
}
} // namespace presetmodaltest
