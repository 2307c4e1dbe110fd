/*
 * Holds the state that passes between the message thread and the painters, and the component
 * classes that set it. An animation slot moves in a loop: trigger() arms it, advanceFrame() raises
 * progress to 1 and then sets finishedFlag, and dispatchFinished() turns that flag into a signal.
 * Component changes reach the render side through the shared scaffold, where the painter and the
 * palette are swapped atomically and a dirty flag asks for a redraw. The showing helpers tell
 * whether a component is on screen, and KVLMetaComponent::update() uses KVLShowingScope to skip
 * hidden subtrees.
 */
#include "ui/toolkit/KVLSkiaComponent.h"

#include "ui/toolkit/KVLColorPalette.h"
#include "ui/toolkit/KVLGLObjects.h"
#include "ui/toolkit/KVLLookAndFeel.h"

#include <cmath>

namespace juce
{
float taylorExp (float x) noexcept
{
    // Negative input is raised by 1 per call until it is no longer negative, and each step divides
    // the result by e. For -5 this recurses five times to 0, takes 1 and returns about 0.0067.
    if (x < 0.0f)
        return taylorExp (x + 1.0f) / 2.7182817f;
    constexpr float eps = 1.1920929e-7f;
    float sum = 1.0f + x;
    if (std::fabs (1.0f - sum) <= eps)
        return 1.0f;
    float power = x, factorial = 1.0f;
    for (int n = 2; n < 64; ++n)
    {
        power *= x;
        factorial *= static_cast<float> (n);
        const float next = sum + power / factorial;
        if (std::fabs (sum - next) <= eps)
            return sum;
        sum = next;
    }
    return sum;
}

// ---------------------------------------------------------------------------

KVLAnimatedValue::KVLAnimatedValue()
{
    // At 60 fps and 150 ms the increment is 1/9, so a run takes about nine frames. The coefficient
    // is the per-frame factor that shrinks a value to settle in that time: 0.0067 to the power 1/9
    // is about 0.57.
    const float inc = 1.0f / (fps * timeMs.load() / 1000.0f);
    increment.store (inc);
    settle.store (taylorExp (-5.0f));
    coefficient.store (std::pow (settle.load(), inc));
}

// Atomics cannot be copied, so each value is loaded separately. The finished signal is left out,
// so a copy starts without listeners.
KVLAnimatedValue::KVLAnimatedValue (const KVLAnimatedValue& o)
    : active (o.active.load()), progress (o.progress.load()), timeMs (o.timeMs.load()), increment (o.increment.load()),
      settle (o.settle.load()), instant (o.instant.load()), animated (o.animated.load()), fps (o.fps),
      coefficient (o.coefficient.load()), repeats (o.repeats), repeatStep (o.repeatStep),
      skipToEnd (o.skipToEnd.load()), runCounter (o.runCounter), restart (o.restart.load()),
      finishedFlag (o.finishedFlag.load())
{
}

void KVLAnimatedValue::setTime (float ms)
{
    const float old = timeMs.exchange (ms);
    if (old != ms)
    {
        // Both derived values must follow the time. A time of 0 gives an infinite increment, which
        // advanceFrame() turns into a jump to 1 in one frame.
        const float inc = 1.0f / (fps * ms * 0.001f);
        coefficient.store (std::pow (settle.load(), inc));
        increment.store (inc);
    }
}

void KVLAnimatedValue::trigger()
{
    active.store (true);
    restart.store (true);
    // Starting at 1 skips the ramp, so the next advanceFrame() goes straight to its finish or
    // repeat step. instant starts out true and is cleared by dispatchFinished().
    progress.store ((instant.load() || ! animated.load()) ? 1.0f : 0.0f);
}

void KVLAnimatedValue::advanceFrame()
{
    const bool skip = skipToEnd.load();
    if (! active.load())
        return;
    const float p = progress.load();
    if (p != 1.0f)
    {
        if (skip)
            progress.store (1.0f);
        else if (p + increment.load() < 1.0f)
            progress.store (p + increment.load());
        else
            progress.store (1.0f);
        return;
    }
    // With repeats 2 and repeatStep 1 the counter goes 0, 1, 2, so the ramp runs three times
    // before it finishes.
    if (runCounter >= repeats || skip)
    {
        // A restart still pending from trigger() keeps the slot active past this finish; the
        // exchange uses it up.
        active.store (restart.exchange (false));
        runCounter = 0;
        finishedFlag.store (true);
        if (skip)
            skipToEnd.store (false);
    }
    else
    {
        runCounter += repeatStep;
        progress.store (0.0f);
    }
}

void KVLAnimatedValue::dispatchFinished()
{
    if (finishedFlag.exchange (false))
        finished.emit();
    instant.store (false);
    restart.store (false);
}

// ---------------------------------------------------------------------------

KVLSkiaComponentScaffold::KVLSkiaComponentScaffold() : lookAndFeel (KVLLookAndFeelWrapper::getShared()) {}

KVLSkiaComponentScaffold::~KVLSkiaComponentScaffold()
{
    lookAndFeel.reset();
    std::atomic_store (&palette, std::shared_ptr<KVLColorPalette>());
    dropRenderTarget();
    dropTexture();
}

void KVLSkiaComponentScaffold::dropTexture()
{
    if (auto t = texture.lock())
        t->flagForRelease();
    texture.reset();
}

void KVLSkiaComponentScaffold::dropRenderTarget()
{
    if (auto t = renderTarget.lock())
        t->flagForRelease();
    renderTarget.reset();
}

uint32_t KVLSkiaComponentScaffold::findColour (int32_t id) const
{
    uint32_t colour = 0;
    if (auto own = std::atomic_load (&palette); own != nullptr && own->find (id, colour))
        return colour;
    if (lookAndFeel != nullptr && lookAndFeel->getLookAndFeel().getPalette().find (id, colour))
        return colour;
    return 0;
}

void KVLSkiaComponentScaffold::setColour (int32_t id, uint32_t argb)
{
    std::lock_guard<std::mutex> lock (paletteMutex);
    auto current = std::atomic_load (&palette);
    if (current != nullptr)
    {
        const int i = current->indexOf (id);
        if (i >= 0)
        {
            auto& slot = current->colourAt (static_cast<size_t> (i));
            if (slot.load() != argb)
                slot.exchange (argb);
            return;
        }
    }
    // A new id needs a new palette. The entries are copied, extended and published whole, so
    // findColour(), which takes no lock, sees either the old palette or the finished new one.
    auto pairs = current != nullptr ? current->entries() : std::vector<std::pair<int32_t, uint32_t>>();
    pairs.emplace_back (id, argb);
    std::atomic_store (&palette, std::make_shared<KVLColorPalette> (pairs));
}

KVLSkiaComponentScaffold::PainterBase::PainterBase (size_t animationSlots, KVLSkiaComponentScaffold* owner)
    : animations (animationSlots), scaffold (owner)
{
}

void KVLSkiaComponentScaffold::PainterBase::advanceAnimations()
{
    for (auto& a : animations)
        a.advanceFrame();
}

// ---------------------------------------------------------------------------

KVLSkiaComponent::KVLSkiaComponent() : scaffold (std::make_shared<Scaffold>())
{
    setOpaque (true);
}

KVLSkiaComponent::~KVLSkiaComponent() = default;

void KVLSkiaComponent::setPainter (std::shared_ptr<PainterBase> p)
{
    // The painter is stored before the flag is raised, so a render pass that sees the flag also
    // finds the new painter.
    std::atomic_store (&scaffold->painter, std::move (p));
    scaffold->markDirty();
}

namespace
{
thread_local KVLShowingScope* currentShowingScope = nullptr;

bool showsAbove (const Component& root)
{
    if (auto* parent = root.getParentComponent())
        return parent->isShowing();
    if (auto* peer = root.getPeer())
        return ! peer->isMinimised();
    return false;
}
} // namespace

KVLShowingScope::KVLShowingScope (const Component& r) : KVLShowingScope (r, showsAbove (r)) {}

KVLShowingScope::KVLShowingScope (const Component& r, bool above)
    : root (r), aboveRootShowing (above), previous (currentShowingScope)
{
    // Scopes form a stack through previous, so they must end in the reverse order of their
    // creation.
    currentShowingScope = this;
}

KVLShowingScope::~KVLShowingScope() { currentShowingScope = previous; }

bool KVLShowingScope::isShowing (const Component& component)
{
    if (auto* scope = currentShowingScope)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        {
            // An invisible ancestor settles the answer even for a component outside the root. If
            // the walk never meets the root, the library's own query below decides.
            if (! c->isVisible())
                return false;
            if (c == &scope->root)
                return scope->aboveRootShowing;
        }
    }
    return component.isShowing();
}

KVLWindowShowing::KVLWindowShowing (Component& r, uint32 refresh) : root (r), refreshMs (refresh)
{
    root.addComponentListener (this);
    followTop();
}

KVLWindowShowing::~KVLWindowShowing()
{
    if (top != nullptr && top != &root)
        top->removeComponentListener (this);
    root.removeComponentListener (this);
}

void KVLWindowShowing::followTop()
{
    auto* newTop = root.getTopLevelComponent();
    if (newTop != top)
    {
        if (top != nullptr && top != &root)
            top->removeComponentListener (this);
        top = newTop;
        if (top != &root)
            top->addComponentListener (this);
    }
    // Set even when the top is unchanged, since its peer may have changed.
    stale = true;
}

void KVLWindowShowing::componentParentHierarchyChanged (Component&) { followTop(); }

void KVLWindowShowing::componentVisibilityChanged (Component& c)
{
    if (&c == top)
        stale = true;
}

void KVLWindowShowing::componentBeingDeleted (Component& c)
{
    if (&c == top && top != &root)
    {
        // Forgetting the pointer keeps followTop() and the destructor from touching a deleted
        // component.
        top->removeComponentListener (this);
        top = nullptr;
        stale = true;
    }
}

bool KVLWindowShowing::aboveRootShowing()
{
    const Component* last = &root;
    for (auto* p = root.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return false;
        last = p;
    }
    if (last != top)
        followTop(); // a change the listeners did not see (e.g. the top-level one was deleted)
    auto* peer = last->getPeer();
    if (peer == nullptr)
        return false;
    const auto now = Time::getMillisecondCounter();
    // Unsigned subtraction survives the counter's wrap: lastQuery 4294967291 and now 5 give 10 ms.
    if (stale || now - lastQuery >= refreshMs)
    {
        minimised = peer->isMinimised();
        lastQuery = now;
        stale = false;
        ++queries;
    }
    return ! minimised;
}

void KVLSkiaComponent::visibilityChanged() { scaffold->markDirty(); }
void KVLSkiaComponent::alphaChanged() { scaffold->markDirty(); }

void KVLComponent::mouseDown (const MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void KVLComponent::enablementChanged()
{
    setInterceptsMouseClicks (isEnabled(), isEnabled());
    enablementChangedSignal.emit();
}

void KVLMetaComponent::setChildren (std::vector<std::shared_ptr<KVLComponent>> children)
{
    for (auto& c : ownedChildren)
        removeChildComponent (c.get());
    ownedChildren = std::move (children);
    for (auto& c : ownedChildren)
        addAndMakeVisible (c.get());
}

void KVLMetaComponent::resized()
{
    for (auto* child : getChildren())
        child->resized();
}

bool KVLMetaComponent::update (bool force)
{
    if (! KVLShowingScope::isShowing (*this) && ! force)
        return false;
    bool any = false;
    // force overrides only this component's own visibility; children are asked with false. The
    // call stands left of the || so that it still runs after an earlier child has reported a
    // change.
    for (auto& child : ownedChildren)
        any = child->update (false) || any;
    return any;
}
} // namespace juce
