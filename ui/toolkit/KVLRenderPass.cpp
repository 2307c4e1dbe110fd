/*
 * Turns the component tree into a tree of nodes and draws those nodes with OpenGL. Collecting
 * reads live components and records position, clip, alpha and focus; updateFrom() then copies that
 * data into the scaffolds, which carry the cached textures and state from frame to frame. The
 * texture walk repaints what is out of date and sets a scaffold's changed flag, and the composite
 * walk reads and clears that flag. The walks must therefore run in the order update, texture,
 * composite.
 */
#include "ui/toolkit/KVLRenderPass.h"

#include "ui/toolkit/KVLGLObjects.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

using namespace juce::gl;

namespace juce
{
namespace
{
// The component's (0, 0) in the space of its nearest enclosing editor (the top-level
// component when there is none, e.g. in tools and tests).
Point<float> originInEditor (Component& c)
{
    Component* reference = c.findParentComponentOfClass<AudioProcessorEditor>();
    if (reference == nullptr)
        reference = c.getTopLevelComponent();
    // A component that is its own reference sits at (0, 0).
    if (reference == &c)
        return {};
    return reference->getLocalPoint (&c, Point<float>());
}
} // namespace

void collectRenderNodes (std::vector<KVLRenderNode>& out, Component& component, std::optional<KVLRect4f> clip)
{
    if (! clip.has_value())
        clip = KVLRect4f { 0.0f, 0.0f, static_cast<float> (component.getWidth()), static_cast<float> (component.getHeight()) };
    const KVLRect4f c = *clip;
    for (auto* child : component.getChildren())
    {
        // The parent's visible part in the child's units: through the child's transform too (the
        // editor's content is scaled by the window scale, so its units are not the window's).
        const auto a = child->getLocalArea (&component, Rectangle<float> (c.x, c.y, c.width, c.height));
        const float cw = static_cast<float> (child->getWidth()), ch = static_cast<float> (child->getHeight());
        // Example: with a parent clip of 0 to 100, an unscaled child 50 wide at x = 80 sees the
        // clip as -80 to 20, so its own visible part is 0 to 20.
        const float left = std::max (a.getX(), 0.0f), right = std::min (a.getRight(), cw);
        const float top = std::max (a.getY(), 0.0f), bottom = std::min (a.getBottom(), ch);
        KVLRect4f childClip { left, top, right - left, bottom - top };
        if (childClip.width < 0.0f || childClip.height < 0.0f)
            childClip = { 0.0f, 0.0f, 0.0f, 0.0f };
        if (! child->isVisible() || ! (childClip.width > 0.0f) || ! (childClip.height > 0.0f))
            continue;
        if (auto* drawn = dynamic_cast<KVLSkiaComponent*> (child))
        {
            KVLRenderNode node;
            makeRenderNode (node, *drawn, childClip);
            out.push_back (std::move (node));
        }
        else
        {
            // A plain component gets no node: its drawn descendants are appended to the same list,
            // as if they were direct children of the nearest drawn ancestor.
            collectRenderNodes (out, *child, childClip);
        }
    }
}

void makeRenderNode (KVLRenderNode& node, KVLSkiaComponent& component, const KVLRect4f& clip)
{
    // Clearing first lets a node be refilled without keeping children from an earlier snapshot.
    node.children.clear();
    collectRenderNodes (node.children, component, clip);
    const auto o = originInEditor (component);
    node.data.origin = { o.x, o.y };
    auto* focused = Component::getCurrentlyFocusedComponent();
    // 1 means the component itself has the focus, 2 that a descendant has it, 0 neither.
    node.data.focusState = (focused == &component) ? 1 : (focused != nullptr && component.isParentOf (focused)) ? 2 : 0;
    node.data.alpha = component.getAlpha();
    node.data.visible = component.isVisible();
    node.data.bounds = { component.getX(), component.getY(), component.getWidth(), component.getHeight() };
    node.data.clip = clip;
    node.scaffold = component.getScaffold();
}

// Copies one node and its subtree into the scaffolds. The child lists are compared by scaffold and
// by order, so adding, removing or reordering children marks the parent for compositing even if no
// texture is repainted. The comparison has to come before s.children is overwritten.
void KVLRenderNode::updateFrom (KVLSkiaComponentScaffold& s, const KVLRenderNode& node)
{
    bool differs = s.children.size() != node.children.size();
    for (size_t i = 0; ! differs && i < node.children.size(); ++i)
        differs = s.children[i].scaffold != node.children[i].scaffold;
    if (differs)
        s.changed = true;
    s.node = node.data;
    s.children = node.children;
    for (const auto& child : node.children)
        if (child.scaffold != nullptr)
            updateFrom (*child.scaffold, child);
}

void renderNodeTextures (KVLSkiaComponentScaffold& s, KVLRenderContext& context)
{
    renderNodeTexture (s, context);
    for (auto& child : s.children)
        if (child.scaffold != nullptr)
            renderNodeTextures (*child.scaffold, context);
}

namespace
{
void setTargetOffset (KVLRenderTarget* target, float x, float y)
{
    if (target != nullptr)
        target->setOffset (x, y);
}

// Repaints the pixels and uploads them. The origin is split into whole pixels, which place the
// texture, and a fraction, which is drawn into it: an origin of 10.75 puts the texture at 10 and
// shifts the drawing by 0.75, so the texture stays aligned to the pixel grid.
void paintNodeIntoTexture (KVLSkiaComponentScaffold& s, KVLTexture& texture, KVLRenderTarget* target, SkCanvas& canvas,
                           bool resetMatrix)
{
    s.changed = true;
    const KVLPoint2f o = s.cachedOrigin.get();
    const KVLPoint2f i { std::trunc (o.x), std::trunc (o.y) };
    const KVLPoint2f f { o.x - i.x, o.y - i.y };
    if (! s.paintedFraction.isValid() || s.paintedFraction.get() != f)
    {
        s.paintedFraction = f;
        resetMatrix = true;
    }
    // The matrix outlives the save/restore pair below, so it is rebuilt just for a new surface or
    // a new fraction. Translating before scaling keeps the fraction in surface pixels.
    if (resetMatrix)
    {
        canvas.resetMatrix();
        canvas.translate (f.x, f.y);
        canvas.scale (s.lastScale, s.lastScale);
    }
    s.settleFrames = 0;

    canvas.save();
    // Source mode overwrites instead of blending, and it runs before the clip is set, so old
    // pixels outside the new clip are erased too.
    canvas.drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    const KVLRect4f clip = s.cachedClip.get();
    canvas.clipRect (SkRect::MakeXYWH (clip.x, clip.y, clip.width, clip.height), SkClipOp::kIntersect, true);
    // The loaded shared pointer keeps the painter alive during the call, even if another thread
    // swaps it meanwhile.
    if (auto painter = std::atomic_load (&s.painter))
        painter->paint (&canvas);
    canvas.restore();
    canvas.flush();

    texture.upload (s.pixels.data(), i.x, i.y);
    setTargetOffset (target, i.x, i.y);
}
} // namespace

// Brings one scaffold's texture, and its offscreen target if it needs one, up to date. It rebuilds
// them on a change of size or scale, then settles the fade, and last decides between repainting,
// merely moving the texture, and leaving it alone.
void renderNodeTexture (KVLSkiaComponentScaffold& s, KVLRenderContext& context)
{
    // A container without a painter and without a fade of its own draws nothing itself: it
    // keeps no texture (a window-sized transparent one cost an upload and a blended quad per
    // repaint), and only its children are composited.
    if (std::atomic_load (&s.painter) == nullptr && s.node.alpha >= 1.0f && ! s.forceOffscreen)
    {
        // The changed flag is set only when there was something to drop, so an idle container does
        // not force its ancestors to composite again.
        if (! s.texture.expired() || ! s.renderTarget.expired())
        {
            s.changed = true;
            s.surface.reset();
            s.dropTexture();
            s.dropRenderTarget();
            s.lastSize = { 0, 0 };
        }
        s.dirty.store (false);
        return;
    }
    auto texture = s.texture.lock();
    auto target = s.renderTarget.lock();
    const float scale = context.scaleA * context.scaleB;
    const std::array<int32_t, 2> size { s.node.bounds[2], s.node.bounds[3] };
    bool justMade = false;

    if (texture == nullptr || size != s.lastSize || scale != s.lastScale)
    {
        s.changed = true;
        s.lastSize = size;
        s.lastScale = scale;
        // A new surface is blank, so the dirty flag is forced here to make the paint step further
        // down run.
        s.dirty.store (true);
        if (size[0] <= 0 || size[1] <= 0)
        {
            s.surface.reset();
            s.dropTexture();
            s.dropRenderTarget();
            return;
        }
        // The extra pixel leaves room for the fractional shift: 100 units at scale 1.5 give 151
        // pixels, not 150.
        const auto pw = static_cast<unsigned> (std::ceil (static_cast<float> (size[0]) * scale + 1.0f));
        const auto ph = static_cast<unsigned> (std::ceil (static_cast<float> (size[1]) * scale + 1.0f));
        s.dropTexture();
        texture = std::make_shared<KVLTexture> (static_cast<int> (pw), static_cast<int> (ph));
        s.texture = texture;
        context.registerGPUObject (texture);
        if (target != nullptr)
        {
            target->width = static_cast<float> (pw);
            target->height = static_cast<float> (ph);
            target->recreateTexture();
        }
        s.pixels.allocateArray (pw * ph * 4);
        // The surface draws straight into s.pixels, which is why the upload can read that buffer
        // without a copy. The array must stay allocated for as long as the surface is used.
        s.surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (static_cast<int> (pw), static_cast<int> (ph),
                                                                    kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                                 s.pixels.data(), pw * 4);
        if (s.surface == nullptr || s.surface->getCanvas() == nullptr)
            return;
        justMade = true;
    }

    if ((justMade && target == nullptr) || s.node.alpha != s.lastAlpha)
    {
        s.changed = true;
        s.lastAlpha = s.node.alpha;
        // A fade needs the node and its children flattened into one picture first. Fading each
        // texture by itself would let overlapping children show through one another.
        if (s.node.alpha < 1.0f || s.forceOffscreen)
        {
            if (target == nullptr)
            {
                target = KVLRenderTarget::makeOffscreen (static_cast<float> (texture->width), static_cast<float> (texture->height),
                                                         texture->offset[0], texture->offset[1]);
                s.renderTarget = target;
                context.registerGPUObject (target);
                target->recreateTexture();
            }
        }
        else if (target != nullptr)
        {
            s.dropRenderTarget();
            target.reset();
        }
    }

    if (s.surface != nullptr && s.surface->getCanvas() != nullptr)
    {
        auto& canvas = *s.surface->getCanvas();
        // Reading and clearing in one step before painting means a request that arrives during the
        // paint is kept for the next frame.
        const bool wasDirty = s.dirty.exchange (false);
        const bool clipChanged = ! s.cachedClip.isValid() || s.cachedClip.get() != s.node.clip;
        s.cachedClip = s.node.clip;
        const KVLPoint2f o { s.node.origin.x * context.scaleA, s.node.origin.y * context.scaleA };
        if (! s.cachedOrigin.isValid() || s.cachedOrigin.get() != o)
        {
            s.cachedOrigin = o;
            if (wasDirty || clipChanged)
            {
                paintNodeIntoTexture (s, *texture, target.get(), canvas, justMade);
            }
            else
            {
                // The node only moved, so the texture is shifted without repainting. The fraction
                // already drawn into it is subtracted: painted at 10.75 and moved to 20.5, it goes
                // to 19.75, and its content lands on 20.5.
                s.changed = true;
                const KVLPoint2f f = s.paintedFraction.get();
                const float x = o.x - f.x, y = o.y - f.y;
                texture->offset[0] = x;
                texture->offset[1] = y;
                setTargetOffset (target.get(), x, y);
                // Starts the wait for the origin to come to rest; a further move sets it back to
                // 1.
                s.settleFrames = 1;
            }
        }
        else if (wasDirty || clipChanged)
        {
            paintNodeIntoTexture (s, *texture, target.get(), canvas, justMade);
        }
        else if (s.settleFrames > 0)
        {
            // The count goes 1, 2, 3 over two still frames, and the third repaints at a
            // whole-pixel offset. Waiting avoids a repaint on every frame of a continuous
            // movement.
            if (s.settleFrames < 3)
                ++s.settleFrames;
            else
                paintNodeIntoTexture (s, *texture, target.get(), canvas, justMade);
        }
    }

    // The fade is applied when the finished target is drawn, so a new alpha needs no repaint of
    // the component.
    if (target != nullptr && target->texture != nullptr)
        target->texture->alpha = s.lastAlpha;
}

// Looks through the whole subtree, because an ancestor's offscreen target also holds the pictures
// of its descendants.
bool needsComposite (const KVLSkiaComponentScaffold& s)
{
    if (s.changed)
        return true;
    for (const auto& child : s.children)
        if (child.scaffold != nullptr && needsComposite (*child.scaffold))
            return true;
    return false;
}

void compositeRenderNodes (KVLSkiaComponentScaffold& s, KVLRenderContext& context)
{
    auto texture = s.texture.lock();
    // Draws the node's own texture first and its children over it in list order. It also clears
    // the changed flags on the way down.
    auto compositeOwnAndChildren = [&]
    {
        if (texture != nullptr)
            context.quadRenderer->drawTexture (*texture);
        s.changed = false;
        for (auto& child : s.children)
            if (child.scaffold != nullptr)
                compositeRenderNodes (*child.scaffold, context);
    };

    if (auto target = s.renderTarget.lock())
    {
        // Without a change below, the target still holds the right picture from an earlier frame
        // and is simply drawn again.
        if (needsComposite (s))
        {
            context.pushRenderTarget (target.get());
            glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
            glClear (GL_COLOR_BUFFER_BIT);
            compositeOwnAndChildren();
            context.popRenderTarget();
        }
        if (target->texture != nullptr)
            context.quadRenderer->drawTexture (*target->texture);
        // The children are already inside the target; going on would draw them twice.
        return;
    }
    compositeOwnAndChildren();
}

void runTexturePass (const std::vector<KVLRenderNode>& snapshot, KVLRenderContext& context)
{
    glEnable (GL_BLEND);
    // The textures hold premultiplied colour, so the source must not be multiplied by its alpha
    // again.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // All three walks use this one copy, so they agree on the set of nodes.
    const auto copy = snapshot;
    for (const auto& node : copy)
        if (node.scaffold != nullptr)
            KVLRenderNode::updateFrom (*node.scaffold, node);
    for (const auto& node : copy)
        if (node.scaffold != nullptr)
            renderNodeTextures (*node.scaffold, context);
    for (const auto& node : copy)
        if (node.scaffold != nullptr)
            compositeRenderNodes (*node.scaffold, context);
    // Sets straight-alpha blending as a fixed state instead of reading back what was set before;
    // GL_BLEND stays enabled.
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
} // namespace juce
