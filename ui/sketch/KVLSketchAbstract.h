#pragma once
// A retained, layered scene on the editor's OpenGL render thread. Once per frame the host
// hands it the parameter values (updateParameters), prepares it (prepareFrame: timing,
// visibility, backing canvases, per-layer animation) and composites it (compositeLayers:
// changed layers are redrawn into their canvases, every shown layer's texture is drawn).
// Mouse and key input that the host forwards is routed to the layer under the pointer or with
// keyboard focus.
//
// Threads: frame operations on the render thread, input on the message thread; the host
// serialises both with its own mutex. The sketch's own locks are never taken.

#include "ui/sketch/DVNSketch.h"
#include "ui/sketch/KVLSketchKeys.h"
#include "ui/toolkit/KVLSkiaComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

inline constexpr int kSketchParameterCount = 29;

// One parameter's {current, previous} normalised pair, packed into one 64-bit atomic.
struct KVLSketchValuePair
{
    float current = 0.0f, previous = 0.0f;
    static uint64_t pack (float current, float previous);
    static KVLSketchValuePair unpack (uint64_t bits);
};
using KVLSketchParameterValues = std::array<std::atomic<uint64_t>, kSketchParameterCount>;

struct KVLSketchGesture
{
    uint32_t parameter = 0;
    bool begin = false;
};
using KVLSketchGestures = std::vector<KVLSketchGesture>;

// A priority-inheriting recursive pthread mutex (the render thread must not wait behind a
// low-priority holder).
class KVLPriorityInheritingMutex
{
public:
    KVLPriorityInheritingMutex();
    ~KVLPriorityInheritingMutex();
    KVLPriorityInheritingMutex (const KVLPriorityInheritingMutex&) = delete;
    KVLPriorityInheritingMutex& operator= (const KVLPriorityInheritingMutex&) = delete;
    void lock() { pthread_mutex_lock (&mutex); }
    bool try_lock() { return pthread_mutex_trylock (&mutex) == 0; }
    void unlock() { pthread_mutex_unlock (&mutex); }
    // The protocol the mutex was created with (PTHREAD_PRIO_INHERIT).
    int protocol() const { return createdProtocol; }

private:
    pthread_mutex_t mutex;
    int createdProtocol = PTHREAD_PRIO_NONE;
};

class KVLSketchAbstract : public KVLSketchKeyHandler
{
public:
    struct Settings
    {
        int width = 876, height = 398;
        bool gpu = false;
    };

    struct ParameterView
    {
        float* value = nullptr;
        bool* changed = nullptr;
        bool* increased = nullptr;
        bool* decreased = nullptr;
    };

    explicit KVLSketchAbstract (const Settings& settings);
    ~KVLSketchAbstract() override;

    void addLayer (std::shared_ptr<DVNSketch> layer);
    void updateParameters (bool changed, KVLSketchParameterValues& values);
    // firstFrame: the first frame after the host built this sketch or re-created its GL
    // objects. Does nothing unless context is the calling thread's active context.
    void prepareFrame (juce::OpenGLContext& context, bool firstFrame);
    // target null: into the current framebuffer's viewport.
    void compositeLayers (KVLRenderTarget* target, int minZOrder, int maxZOrder);
    void setLayersDisabled (const std::map<int, std::map<int, bool>>& flags);
    bool routeMouseEvent (int type, const juce::MouseEvent& event, KVLSketchChanges& changes, KVLSketchGestures& gestures);
    void releaseGPUResources();
    // The editor's interface scale factor (recorded by the editor before every frame).
    void setInterfaceScale (float s) { interfaceScale = s; }

    virtual void update (float dt);
    virtual void lateUpdate (float dt);
    virtual void setTempoAndPosition (double ppqPosition, double bpm);
    virtual void tempoAndPositionChanged (double ppqPosition, double bpm);
    virtual bool hasKeyboardFocus();
    bool handleKeyDown (const KVLSketchKeyRecord& key) override;
    bool handleKeyUp (const KVLSketchKeyRecord& key) override;
    void releaseAllKeys() override;
    virtual void reset();
    virtual void themeChanged();
    virtual void advancedPaneChanged();
    // File drops onto the window: a sketch that takes dragged files says so, and turns a
    // dropped one into parameter changes (with the gestures around them) in changes and
    // gestures. The base takes no file.
    virtual bool isInterestedInFileDrag (const juce::StringArray& files);
    virtual void filesDropped (const juce::StringArray& files, int x, int y, KVLSketchChanges& changes,
                               KVLSketchGestures& gestures);

    // Whether a layer takes part in a frame given the advanced pane's state.
    bool isLayerShown (const DVNSketch& layer) const;
    // After a composite into the window: whether the next frame would draw the same picture
    // unless new meter data, parameter values or settings arrive (no smoothing of parameter
    // values under way, every shown layer drawn and none of them moving).
    bool isSettled() const;

    static constexpr float kFrameDt = 1.0f / 60.0f;
    static constexpr float kSlowLayerMs = 4.1666665f;

    const Settings settings;
    std::vector<ParameterView> parameters, smoothedParameters;
    const bool gpu;
    std::vector<std::shared_ptr<DVNSketch>> layers;
    std::vector<std::shared_ptr<DVNSketch>> visibleLayers;
    std::set<int> hiddenLayerIds;
    KVLPriorityInheritingMutex sketchMutex;
    std::mutex plainMutex;
    std::condition_variable condition;
    std::unique_ptr<KVLRenderContext> renderContext;
    sk_sp<GrDirectContext> grContext;
    bool firstParameterUpdate = true;
    std::atomic<bool> advancedPaneOpen { false };
    std::atomic<float> advancedPaneOffset { 0.0f };
    int mouseLayer = 0, lastMouseEventType = 0;
    bool mouseLayerActive = false;
    int focusedParameter = -1;
    std::atomic<int> focusedLayer { -1 };
    std::atomic<bool> doubleClickKeyEntry { false };
    std::map<int, std::vector<int>> heldArrowKeys;
    std::function<KVLSketchArrowKeyTarget* (unsigned)> controlLookup;
    std::vector<int> mouseScratch;
    std::vector<int> openGestures;
    float latestNormalised[kSketchParameterCount] {}, smoothedNormalised[kSketchParameterCount] {};
    float latestPlain[kSketchParameterCount] {}, smoothedPlain[kSketchParameterCount] {};
    bool latestChanged[kSketchParameterCount] {}, smoothedChanged[kSketchParameterCount] {};
    bool latestIncreased[kSketchParameterCount] {}, smoothedIncreased[kSketchParameterCount] {};
    bool latestDecreased[kSketchParameterCount] {}, smoothedDecreased[kSketchParameterCount] {};
    juce::KVLAnimatedValue parameterAnimation;
    float renderScale = 0.0f;
    float interfaceScale = 1.0f;
    std::chrono::steady_clock::time_point lastFullRedraw {};
    bool fullRedraw = true;

private:
    void renderLayer (DVNSketch& layer);
    void prepareCanvas (DVNSketch& layer);
    float paneOffsetFor (const DVNSketch& layer) const;
    void sendMouseEvent (int type, int index, const juce::MouseEvent& event, KVLSketchChanges& changes);
    bool moveFocusFromLayer (int index, bool forwards);
    bool forwardArrowKey (const KVLSketchKeyRecord& key);
};
