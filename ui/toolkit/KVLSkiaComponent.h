#pragma once
// The drawn component base. A component lives on the message thread and publishes its state
// for its painter; the painter draws with the drawing layer on the render thread into the
// component's texture. The scaffold is the state both sides share; the render pass keeps it
// alive through the render nodes, so it may outlive its component.

#include "framework/KVLSignals.h"
#include "product/DVNChecked.h"
#include "ui/toolkit/DVNDataMover.h"
#include "vector/DVNArray.h"

#include "platform/skia/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class KVLTexture;
class KVLRenderTarget;

namespace juce
{
class KVLColorPalette;
class KVLLookAndFeelWrapper;

// The exponential used for animation and frame-time smoothing constants (a Taylor series
// that stops when a term no longer changes the float sum).
float taylorExp (float x) noexcept;

// One animation slot of a painter: triggered on the message thread, advanced once per
// painted frame on the render thread.
class KVLAnimatedValue
{
public:
    KVLAnimatedValue();
    KVLAnimatedValue (const KVLAnimatedValue& other);
    KVLAnimatedValue& operator= (const KVLAnimatedValue&) = delete;

    void setTime (float ms);
    void trigger();
    void advanceFrame();
    void dispatchFinished();

    KVLSignals::Signal<void()> finished;
    std::atomic<bool> active { false };
    std::atomic<float> progress { 1.0f };
    std::atomic<float> timeMs { 150.0f };
    std::atomic<float> increment;
    std::atomic<float> settle;
    std::atomic<bool> instant { true };
    std::atomic<bool> animated { true };
    float fps = 60.0f;
    std::atomic<float> coefficient;
    int32_t repeats = 0;
    int32_t repeatStep = 1;
    std::atomic<bool> skipToEnd { false };
    int32_t runCounter = 0;
    std::atomic<bool> restart { false };
    std::atomic<bool> finishedFlag { false };
};

struct KVLRect4f
{
    float x = 0, y = 0, width = 0, height = 0;
    bool operator== (const KVLRect4f& o) const noexcept
    { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!= (const KVLRect4f& o) const noexcept { return ! (*this == o); }
};

struct KVLPoint2f
{
    float x = 0, y = 0;
    bool operator== (const KVLPoint2f& o) const noexcept { return x == o.x && y == o.y; }
    bool operator!= (const KVLPoint2f& o) const noexcept { return ! (*this == o); }
};

class KVLSkiaComponent;

// A snapshot of one visible drawn component, taken on the message thread for the render pass.
struct KVLRenderNode
{
    struct Data
    {
        float alpha = 1.0f;
        bool visible = false;
        int32_t focusState = 0;
        std::array<int32_t, 4> bounds { 0, 0, 0, 0 };
        KVLPoint2f origin;
        KVLRect4f clip;
    };

    std::shared_ptr<class KVLSkiaComponentScaffold> scaffold;
    Data data;
    std::vector<KVLRenderNode> children;

    // Render thread: copies the node into its scaffold, children included.
    static void updateFrom (KVLSkiaComponentScaffold& scaffold, const KVLRenderNode& node);
};

class KVLSkiaComponentScaffold
{
public:
    class PainterBase;

    KVLSkiaComponentScaffold();
    ~KVLSkiaComponentScaffold();
    KVLSkiaComponentScaffold (const KVLSkiaComponentScaffold&) = delete;
    KVLSkiaComponentScaffold& operator= (const KVLSkiaComponentScaffold&) = delete;

    // Colour lookups (any thread): own overrides first, then the look and feel; 0 when unknown.
    uint32_t findColour (int32_t id) const;
    // Message thread. Does not mark the component dirty.
    void setColour (int32_t id, uint32_t argb);

    void markDirty() noexcept { dirty.exchange (true); }
    // Drops the texture / render target, flagging them for release on the render thread.
    void dropTexture();
    void dropRenderTarget();

    bool forceOffscreen = false;
    bool changed = true;
    std::atomic<bool> dirty { true };
    // Copied from the render node (render thread).
    KVLRenderNode::Data node;
    std::vector<KVLRenderNode> children;

    DVNArray<char> pixels;
    sk_sp<SkSurface> surface;
    std::array<int32_t, 2> lastSize { 0, 0 };
    float lastAlpha = 1.0f;
    float lastScale = 1.0f;
    int32_t settleFrames = 0;
    DVNChecked<KVLPoint2f> cachedOrigin;
    DVNChecked<KVLRect4f> cachedClip;
    DVNChecked<KVLPoint2f> paintedFraction;

    std::shared_ptr<PainterBase> painter; // std::atomic_load / std::atomic_store only
    std::weak_ptr<KVLTexture> texture;
    std::weak_ptr<KVLRenderTarget> renderTarget;
    std::mutex paletteMutex;
    std::shared_ptr<KVLColorPalette> palette; // std::atomic_load / std::atomic_store only
    std::shared_ptr<KVLLookAndFeelWrapper> lookAndFeel;
};

class KVLSkiaComponentScaffold::PainterBase
{
public:
    PainterBase (size_t animationSlots, KVLSkiaComponentScaffold* owner);
    virtual ~PainterBase() = default;
    // Render thread; the canvas is translated, scaled, cleared and clipped; draw in the
    // component's logical coordinates.
    virtual void paint (SkCanvas* canvas) = 0;

    void advanceAnimations();

    std::vector<KVLAnimatedValue> animations;
    KVLSkiaComponentScaffold* scaffold;
};

// Visibility as the per-frame tick needs it, without asking the window system per component.
// Component::isShowing() ends at the window's peer and asks it whether it is minimised; on X11
// that is a server round trip under the display lock, which the render thread holds while it
// swaps buffers, so a tick that asked it per component waited for the swap. A tick opens one
// scope on its root (the editor) with the answer for everything above the root (its parents and
// the peer); isShowing() then walks the visible flags up to the root and takes that answer.
// Components outside the root, and calls outside any scope, get Component::isShowing().
// Message thread only; scopes nest.
class KVLShowingScope
{
public:
    // Asks the root's parents and peer once.
    explicit KVLShowingScope (const Component& root);
    // Takes the answer for the root's parents and peer from the caller (see KVLWindowShowing).
    KVLShowingScope (const Component& root, bool aboveRootShowing);
    ~KVLShowingScope();

    static bool isShowing (const Component& component);

private:
    const Component& root;
    bool aboveRootShowing = false;
    KVLShowingScope* previous = nullptr;
    JUCE_DECLARE_NON_COPYABLE (KVLShowingScope)
};

// Whether everything above a root component shows, kept without a window-system query per
// call: the parents' visible flags are read each time; the peer's minimised state is asked
// again only after the window hierarchy or the top-level component's visibility changed (the
// GUI library reports a minimisation it notices as a visibility change) and otherwise at most
// every refreshMs, since not every window manager's minimising reaches the library as an event.
// Message thread only.
class KVLWindowShowing : private ComponentListener
{
public:
    explicit KVLWindowShowing (Component& root, uint32 refreshMs = 500);
    ~KVLWindowShowing() override;

    bool aboveRootShowing();
    // How often the peer was asked (tests).
    int peerQueries() const noexcept { return queries; }

private:
    void componentParentHierarchyChanged (Component&) override;
    void componentVisibilityChanged (Component&) override;
    void componentBeingDeleted (Component&) override;
    void followTop();

    Component& root;
    Component* top = nullptr;
    const uint32 refreshMs;
    bool stale = true;
    bool minimised = false;
    uint32 lastQuery = 0;
    int queries = 0;
    JUCE_DECLARE_NON_COPYABLE (KVLWindowShowing)
};

class KVLSkiaComponent : public Component
{
public:
    using Scaffold = KVLSkiaComponentScaffold;
    using PainterBase = KVLSkiaComponentScaffold::PainterBase;

    KVLSkiaComponent();
    ~KVLSkiaComponent() override;

    void setPainter (std::shared_ptr<PainterBase> painter);
    const std::shared_ptr<Scaffold>& getScaffold() const noexcept { return scaffold; }
    void markDirty() noexcept { scaffold->markDirty(); }

    void visibilityChanged() override;
    void alphaChanged() override;
    void paint (Graphics&) override {}

private:
    std::shared_ptr<Scaffold> scaffold;
    JUCE_DECLARE_NON_COPYABLE (KVLSkiaComponent)
};

class KVLComponent : public KVLSkiaComponent
{
public:
    KVLComponent() = default;

    virtual void resetInteraction() {}
    // The per-frame tick (message thread); true when the component changed.
    virtual bool update (bool force) { return false; }

    void mouseDown (const MouseEvent& e) override;
    void enablementChanged() override;

    KVLSignals::Signal<void()> enablementChangedSignal;
};

class KVLMetaComponent : public KVLComponent
{
public:
    void setChildren (std::vector<std::shared_ptr<KVLComponent>> children);
    const std::vector<std::shared_ptr<KVLComponent>>& getOwnedChildren() const noexcept { return ownedChildren; }

    void resized() override;
    bool update (bool force) override;

private:
    std::vector<std::shared_ptr<KVLComponent>> ownedChildren;
};

class KVLMetaComponentWithBackground : public KVLMetaComponent
{
};
} // namespace juce
