#pragma once
// The editor's host of the product sketch. It builds and rebuilds the sketch on the render
// thread when the meter hub or the audio configuration changes, carries the editor's settings
// from the message thread to the render thread (atomics with changed flags, a triple buffer
// for the layer-disable table), forwards mouse and key input into the sketch and turns the
// parameter changes the sketch reports into gestures and value changes, and has the sketch
// composite itself into the window each frame. It is never painted by the GUI library.
//
// Threads: setters and input on the message thread; updateSketch, initializeSketch,
// applyPendingSettings, compositeFrame, releaseGLResources and meter delivery on the render
// thread. Every call into the sketch, on either thread, holds the host's mutex (recursive,
// priority-inheriting), so input never overlaps a frame.

#include "ui/sketch/DVN7416KVLSketch.h"
#include "ui/toolkit/DVNDataMover.h"
#include "ui/toolkit/KVLFocusRing.h"

#include "framework/KVLAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KVLSketchPublic : public juce::Component, public juce::KVLFocusRing
{
public:
    using DisableTable = std::map<int, std::map<int, bool>>;

    KVLSketchPublic (juce::AudioProcessor& processor, bool gpuAcceleration);
    ~KVLSketchPublic() override;

    // ---- Message thread ----
    void setAdvancedPaneOpen (bool open);
    void setLanguage (int language);
    void setTheme (int theme);
    void setMeteringEnabled (bool enabled);
    void setKeyboardFocusMode (int mode);
    void setGranularity (int g) { granularity = g; }
    void setFocusedParameter (int parameter);
    void setParameterValue (int index, float current, float previous);
    void setLayerDisabledByParameter (unsigned layerId, unsigned parameterIndex, bool disabled);
    bool forwardMouseEvent (int kind, const juce::MouseEvent& event);
    // File drops, under the host's mutex: whether the product sketch takes these files (false
    // without a sketch), and a drop handed to it, whose parameter changes are applied inside
    // programmatic gestures.
    bool isInterestedInFileDrag (const juce::StringArray& files);
    void handleFilesDropped (const juce::StringArray& files, int x, int y);
    // Counts what the message thread handed over for the sketch's next frame (settings,
    // parameter values, the disable table, input a layer took); the editor asks for a frame
    // when it moved since its last tick. Any thread.
    uint32_t changesHandedOver() const noexcept { return handedOver.load (std::memory_order_relaxed); }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    // ---- Render thread ----
    void updateSketch (std::weak_ptr<MeterMessaging> hub, KVLSketchHostConfig config);
    void initializeSketch();
    void setTempoAndPosition (double ppqPosition, double bpm);
    // Meter delivery for this frame (exceptions of receivers are dropped).
    void deliverMeterData();
    void applyPendingSettings (juce::OpenGLContext& context);
    void compositeFrame (juce::OpenGLContext& context);
    // After compositeFrame: whether the next frame would show the same sketch unless meter
    // data or changes from the message thread arrive (no data came with this frame, the
    // sketch is settled and none of its GL objects waits to be rebuilt).
    bool isSettled();
    // The GL context is closing: GPU objects released, receivers reset, and the next frame
    // rebuilds the sketch for the same hub and configuration (so meters move again).
    void releaseGLResources();
    void setRenderTargetChanged() { renderTargetChanged = true; }

    // The product sketch is built at the full editor size.
    static constexpr int kWidth = 876, kHeight = 398;
    static KVLSketchHostConfig defaultConfig();

    // For tests and the editor: whether a sketch exists, and the sketch under the lock.
    template <typename F>
    auto withSketch (F&& f)
    {
        std::lock_guard<KVLPriorityInheritingMutex> hold (mutex);
        return f (sketch.get());
    }
    std::shared_ptr<MeterMessaging> getMeterHub() const { return meterHub; }

private:
    template <typename T>
    struct Pending
    {
        std::atomic<T> value;
        std::atomic<bool> changed { false };
        void set (T v)
        {
            value.store (v);
            changed.store (true);
        }
    };

    void applyAdvancedPane();
    void applyLanguage();
    void applyTheme();
    void applyFocusedParameter();
    void applyMetering();
    void applyKeyboardFocusMode();
    void applyLayerTable();
    void processPendingInput (int sourceForGestures);
    void updateMouseCursor (std::optional<juce::MouseCursor> cursor);
    void passToParent (int kind, const juce::MouseEvent& e);
    void handOver() noexcept { handedOver.fetch_add (1, std::memory_order_relaxed); }
    KVLSketchFocusRing focusedLayerRing();

    class SketchControlKeyForwarder : public juce::KeyListener
    {
    public:
        explicit SketchControlKeyForwarder (KVLSketchPublic& h) : host (h) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* originating) override;
        bool keyStateChanged (bool isKeyDown, juce::Component* originating) override;
        KVLSketchPublic& host;
    };

public:
    const bool gpuAcceleration;
    juce::MouseCursor savedCursor;
    bool cursorOverridden = false;
    std::atomic<bool> hasKeyboardFocus { false };
    bool renderTargetChanged = false;
    KVLSketchHostConfig hostConfig;
    std::array<juce::KVLAudioParameter*, kSketchParameterCount> audioParameters {};
    double ppqPosition = 0.0, tempo = 120.0;
    bool tempoChanged = true;
    std::unique_ptr<DVN7416KVLSketch> sketch;
    KVLPriorityInheritingMutex mutex;
    std::shared_ptr<MeterMessaging> meterHub;
    KVLSketchParameterValues parameterValues;
    std::atomic<bool> parameterValuesChanged { false };
    SketchControlKeyForwarder keyForwarder { *this };
    Pending<bool> advancedPaneOpen, meteringEnabled;
    Pending<int> language, theme, keyboardFocusMode, focusedParameter;
    int granularity = 0;
    DisableTable layerDisabledByParameter;
    juce::DVNDataMover<DisableTable> layerDisabledMover;
    std::atomic<bool> newTable { false };
    KVLSketchChanges pendingParameterChanges;
    KVLSketchGestures pendingGestures;
    // What the next frame rebuilds for after the GL context was lost.
    std::weak_ptr<MeterMessaging> hubBeforeContextLoss;
    KVLSketchHostConfig configBeforeContextLoss;
    bool rebuildAfterContextLoss = false;
    std::atomic<uint32_t> handedOver { 0 };
    // Render thread: the hub's publication count at the last delivery, and whether the last
    // delivery found new data.
    uint64_t publicationsDelivered = 0;
    bool meterDataArrived = false;
};
