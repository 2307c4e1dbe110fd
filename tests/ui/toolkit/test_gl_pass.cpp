// The OpenGL objects and the texture pass under a real GL 3.2 core context (Xvfb + Mesa).

#include "GLHarness.h"
#include "ToolkitTestSupport.h"

#include "platform/skia/SkSurface.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce::gl;
using namespace toolkittest;

namespace
{
GLHarness& harness() { return sharedHarness(); }

std::string outPath (const std::string& name) { return std::string (::testing::TempDir()) + name; }

// The tests share one harness and so one root component. Without a context SetUp skips, which
// keeps the test body from running; GoogleTest still calls TearDown then, so the root must be
// usable without OpenGL.
class GLPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! harness().isReady())
            GTEST_SKIP() << "no OpenGL context (run under xvfb-run)";
    }
    void TearDown() override { harness().root().removeAllChildren(); }
};
} // namespace

TEST_F (GLPass, ContextIsThreeTwoCoreOrNewer)
{
    const auto v = harness().glVersion();
    ASSERT_FALSE (v.empty());
    // The version string may carry text after the number; atof reads the leading number and
    // ignores the rest.
    EXPECT_GE (std::atof (v.c_str()), 3.2) << v;
}

TEST_F (GLPass, ShaderBuildsAndQuadPlacement)
{
    std::string log;
    std::array<float, 4> loc {};
    // OpenGL calls need the context current on the calling thread, so the work goes to the render
    // thread and results come back through captured variables.
    ASSERT_TRUE (harness().onRenderThread ([&] (KVLRenderContext& rc) {
        log = rc.quadRenderer->program->infoLog;
        KVLTexture t (50, 30);
        t.offset[0] = 10;
        t.offset[1] = 20;
        auto target = KVLRenderTarget::describing (0, 800, 600);
        // The placement depends on the height of the current target, so one has to be pushed
        // before locFor is called. This one merely describes framebuffer 0 at 800 by 600.
        rc.pushRenderTarget (&target);
        loc = rc.quadRenderer->locFor (t);
        rc.popRenderTarget();
        // This texture is a local that was not registered with the context, so it is released by
        // hand while the context is still current.
        t.releaseGPUResources();
    }));
    EXPECT_EQ (log, "");
    // OpenGL counts y from the bottom, so the top edge at 20 becomes 600 - 20 = 580; x and the
    // size pass through unchanged. The outer parentheses keep the commas from splitting the
    // macro's arguments.
    EXPECT_EQ (loc, (std::array<float, 4> { 10, 580, 50, 30 }));
}

TEST_F (GLPass, TexturesDrawUprightDirectAndThroughARenderTarget)
{
    // Top half one colour, bottom half another, drawn straight and via an offscreen target.
    std::vector<uint8_t> pixels (40 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The halves differ in both red and blue, so an image that is upside down and one with
            // swapped channels both fail the checks.
            uint8_t* p = pixels.data() + (y * 40 + x) * 4; // raster memory: B, G, R, A
            p[2] = y < 10 ? 200 : 10;
            p[1] = 50;
            p[0] = y < 10 ? 10 : 220;
            p[3] = 255;
        }
    Pixels out;
    ASSERT_TRUE (harness().renderFrame ([&] (KVLRenderContext& rc) {
        auto tex = std::make_shared<KVLTexture> (40, 20);
        rc.registerGPUObject (tex);
        tex->upload (pixels.data(), 10, 10);
        rc.quadRenderer->drawTexture (*tex);

        auto target = KVLRenderTarget::makeOffscreen (40, 20, 100, 10);
        rc.registerGPUObject (target);
        target->recreateTexture();
        rc.pushRenderTarget (target.get());
        // A new target texture has undefined contents, so it is cleared before anything is drawn
        // into it.
        glClearColor (0, 0, 0, 0);
        glClear (GL_COLOR_BUFFER_BIT);
        // Offsets are in window coordinates even inside a target. The target sits at (100, 10), so
        // moving the texture there makes it fill the target exactly.
        tex->offset[0] = 100;
        rc.quadRenderer->drawTexture (*tex);
        rc.popRenderTarget();
        // What was rendered into a framebuffer is stored bottom row first. The flag lets the next
        // draw turn it the right way up, and without that the second copy would appear inverted.
        EXPECT_TRUE (target->texture->flipped);
        rc.quadRenderer->drawTexture (*target->texture);
        // Flagging does not delete at once; the objects are registered with the context, which
        // deletes flagged ones when the frame ends.
        tex->flagForRelease();
        target->flagForRelease();
    }, out));
    out.writePNG (outPath ("gl_upright.png"));
    for (int x0 : { 10, 100 })
    {
        // Both copies start at y 10, so 14 falls on row 4 of the upper half and 25 on row 15 of
        // the lower half, well away from the edges.
        const uint8_t* top = out.at (x0 + 20, 14);
        const uint8_t* bottom = out.at (x0 + 20, 25);
        EXPECT_EQ (top[0], 200) << x0;
        EXPECT_EQ (top[2], 10) << x0;
        EXPECT_EQ (bottom[0], 10) << x0;
        EXPECT_EQ (bottom[2], 220) << x0;
    }
}

TEST_F (GLPass, TargetStackRebindsAndEndOfFrameSweepsFlaggedObjects)
{
    // The two texture values start out different, so they cannot match unless both were really
    // read.
    GLint boundAfterPop = -1, outerAfterLastPop = -1, texBefore = -1, texAfter = -2;
    size_t before = 0, after = 0;
    GLuint deletedId = 0;
    bool stillTexture = true;
    ASSERT_TRUE (harness().onRenderThread ([&] (KVLRenderContext& rc) {
        GLint windowFb = 0;
        glGetIntegerv (GL_FRAMEBUFFER_BINDING, &windowFb);
        // The harness has pushed the window target; work on a fresh stack inside it.
        auto a = KVLRenderTarget::makeOffscreen (16, 16, 0, 0);
        auto b = KVLRenderTarget::makeOffscreen (8, 8, 0, 0);
        rc.registerGPUObject (a);
        rc.registerGPUObject (b);
        a->recreateTexture();
        b->recreateTexture();
        rc.pushRenderTarget (a.get());
        rc.pushRenderTarget (b.get());
        // Popping b must bring back a's framebuffer and also its viewport, 16 wide rather than b's
        // 8.
        rc.popRenderTarget();
        glGetIntegerv (GL_FRAMEBUFFER_BINDING, &boundAfterPop);
        EXPECT_EQ (GLuint (boundAfterPop), a->framebufferId);
        GLint viewport[4] {};
        glGetIntegerv (GL_VIEWPORT, viewport);
        EXPECT_EQ (viewport[2], 16);
        rc.popRenderTarget();

        // A stand-alone context shows the frame's end: outer bindings restored, flagged objects deleted.
        KVLRenderContext own;
        auto t = std::make_shared<KVLTexture> (4, 4);
        deletedId = t->textureId;
        own.registerGPUObject (t);
        // A second texture that is not flagged: the sweep has to leave it alone, which is why the
        // count goes from 2 to 1 and not to 0.
        own.registerGPUObject (std::make_shared<KVLTexture> (4, 4));
        // Read after the textures are created and before the first push, because this is the
        // binding the last pop has to restore.
        glGetIntegerv (GL_TEXTURE_BINDING_2D, &texBefore);
        own.pushRenderTarget (a.get());
        // Changes the binding on purpose. Without this the later comparison would hold even if the
        // pop restored nothing.
        glBindTexture (GL_TEXTURE_2D, t->textureId);
        t->flagForRelease();
        // Still 2 although one texture is flagged, since the deletion waits for the last pop.
        before = own.gpuObjects.size();
        own.popRenderTarget();
        after = own.gpuObjects.size();
        glGetIntegerv (GL_TEXTURE_BINDING_2D, &texAfter);
        stillTexture = glIsTexture (deletedId) == GL_TRUE;
        // Puts back the framebuffer that was bound on entry, so the harness goes on with its own
        // target.
        glBindFramebuffer (GL_FRAMEBUFFER, GLuint (windowFb));
        outerAfterLastPop = texAfter;
        // The separate context has its own quad renderer and still holds the unflagged texture;
        // both must be freed here, while OpenGL is current.
        own.releaseGPUResources();
        EXPECT_TRUE (own.gpuObjects.empty());
        EXPECT_EQ (own.quadRenderer->vertexArrayId, 0u);
        a->flagForRelease();
        b->flagForRelease();
    }));
    EXPECT_EQ (before, 2u);
    EXPECT_EQ (after, 1u);
    EXPECT_FALSE (stillTexture);
    EXPECT_EQ (outerAfterLastPop, texBefore);
}

TEST_F (GLPass, ReleasingTwiceIsHarmless)
{
    ASSERT_TRUE (harness().onRenderThread ([&] (KVLRenderContext&) {
        KVLTexture t (2, 2);
        // The first release sets the id to 0, which is what makes a second one harmless: there is
        // nothing left to delete.
        t.releaseGPUResources();
        EXPECT_EQ (t.textureId, 0u);
        t.releaseGPUResources();
        KVLRenderTarget empty;
        empty.recreateTexture(); // framebuffer 0: nothing to do
        EXPECT_EQ (empty.texture, nullptr);
    }));
    KVLMultisampleGLFunctions table;
    loadMultisampleGLFunctions (table);
    EXPECT_NE (table.blitFramebuffer, nullptr);
}

// The whole point of the pass: a tree of drawn components composited on the GPU looks like
// the same components drawn straight into a raster surface.
TEST_F (GLPass, TexturePassMatchesRasterDrawing)
{
    auto& root = harness().root();
    ShapesComponent background (0xFFE8E4DA, 0xFFD0C8B8);
    background.setBounds (0, 0, 320, 200);
    ShapesComponent a (0xFF2D6A8F, 0xFFF2C14E);
    a.setBounds (12, 14, 90, 60);
    juce::Component plain; // a non-drawn container is walked through
    plain.setBounds (110, 20, 200, 170);
    ShapesComponent b (0xFF8F2D3A, 0xFF9AD1A0);
    b.setBounds (10, 10, 120, 70);
    ShapesComponent translucent (0xFF404040, 0xFFFFFFFF);
    translucent.setBounds (20, 90, 150, 70);
    // Half alpha sends this component, together with its child, through an offscreen target, so
    // that path is compared with the raster drawing as well.
    translucent.setAlpha (0.5f);
    ShapesComponent inner (0xFF3050C0, 0xFFE0E040);
    inner.setBounds (10, 10, 60, 40);
    ShapesComponent clipped (0xFF10A0A0, 0xFF202020); // partly outside its parent
    clipped.setBounds (250, 150, 100, 80);

    root.addAndMakeVisible (background);
    root.addAndMakeVisible (a);
    root.addAndMakeVisible (plain);
    plain.addAndMakeVisible (b);
    plain.addAndMakeVisible (translucent);
    translucent.addAndMakeVisible (inner);
    root.addAndMakeVisible (clipped);

    Pixels gl;
    ASSERT_TRUE (harness().renderTree (gl));
    ASSERT_EQ (gl.width, 320);
    gl.writePNG (outPath ("gl_pass.png"));

    std::vector<juce::KVLRenderNode> nodes;
    juce::collectRenderNodes (nodes, root);
    // The plain container adds no node of its own; its two drawn children move up to the top
    // level. The child of the translucent component stays nested, so that both are faded as one.
    ASSERT_EQ (nodes.size(), 5u); // background, a, b, translucent (with inner), clipped
    EXPECT_EQ (nodes[3].children.size(), 1u);
    // The component starts at 250 and is 100 wide, but the root ends at 320, which leaves 70.
    EXPECT_EQ (nodes[4].data.clip.width, 70.0f);

    auto surface = SkSurface::MakeRaster (SkImageInfo::Make (320, 200, kRGBA_8888_SkColorType, kPremul_SkAlphaType));
    // The opaque background covers all 320 by 200 pixels, so this black does not show in the
    // comparison.
    surface->getCanvas()->clear (SK_ColorBLACK);
    drawNodesRaster (surface->getCanvas(), nodes, 1.0f);
    surface->getCanvas()->flush();
    SkPixmap pm;
    ASSERT_TRUE (surface->peekPixels (&pm));

    // The same colours on screen as in the raster surface (every pixel is opaque here).
    int bad = 0, worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const SkColor r = pm.getColor (x, y);
            const auto* g = gl.at (x, y);
            const int expected[3] = { int (SkColorGetR (r)), int (SkColorGetG (r)), int (SkColorGetB (r)) };
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max (d, std::abs (expected[c] - int (g[c])));
            worst = std::max (worst, d);
            // A pixel counts as bad when its worst channel is off by more than 3, which leaves
            // room for rounding. No bad pixel is allowed, and the worst difference is kept for the
            // failure message.
            bad += d > 3 ? 1 : 0;
        }
    EXPECT_LE (bad, 0) << "worst channel difference " << worst << "; see " << outPath ("gl_pass.png");
}

TEST_F (GLPass, ColoursReachTheScreenUnswapped)
{
    ShapesComponent red (0xFFE01010, 0xFFE01010);
    red.setBounds (0, 0, 40, 40);
    ShapesComponent blue (0xFF1020E0, 0xFF1020E0);
    blue.setBounds (50, 0, 40, 40);
    // Just below 1, so the component needs a render target, yet 0xE0 changes by only about 0.2 and
    // stays within the tolerance of 2.
    blue.setAlpha (0.999f); // through an offscreen render target
    harness().root().addAndMakeVisible (red);
    harness().root().addAndMakeVisible (blue);
    Pixels out;
    ASSERT_TRUE (harness().renderTree (out));
    const uint8_t* r = out.at (20, 20);
    const uint8_t* b = out.at (70, 20);
    EXPECT_NEAR (r[0], 0xE0, 2);
    EXPECT_NEAR (r[2], 0x10, 2);
    EXPECT_NEAR (b[0], 0x10, 2);
    EXPECT_NEAR (b[2], 0xE0, 2);
}

TEST_F (GLPass, TextureSizesFollowBothScales)
{
    ShapesComponent c (0xFF000000, 0xFFFFFFFF);
    c.setBounds (0, 0, 100, 20);
    harness().root().addAndMakeVisible (c);
    std::vector<juce::KVLRenderNode> nodes;
    juce::collectRenderNodes (nodes, harness().root());
    int w = 0, h = 0;
    ASSERT_TRUE (harness().onRenderThread ([&] (KVLRenderContext& rc) {
        rc.setScaleA (2.0f);
        rc.setScaleB (1.25f);
        // Brings the scaffold up to date from its collected node before the texture is rendered;
        // the pass is called step by step here so the scales can be set first.
        juce::KVLRenderNode::updateFrom (*nodes[0].scaffold, nodes[0]);
        juce::renderNodeTexture (*nodes[0].scaffold, rc);
        auto t = nodes[0].scaffold->texture.lock();
        w = t->width;
        h = t->height;
    }));
    // The scales multiply to 2.5, and the texture gets one pixel more in each direction: 100 * 2.5
    // + 1 = 251 and 20 * 2.5 + 1 = 51.
    EXPECT_EQ (w, 251);
    EXPECT_EQ (h, 51);
}

TEST_F (GLPass, TranslucencyMakesAndDropsARenderTarget)
{
    ShapesComponent c (0xFF204060, 0xFFFFFFFF);
    c.setBounds (10, 10, 40, 30);
    harness().root().addAndMakeVisible (c);
    auto scaffold = c.getScaffold();
    Pixels out;
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_TRUE (scaffold->renderTarget.expired());
    c.setAlpha (0.5f);
    ASSERT_TRUE (harness().renderTree (out));
    // A second weak pointer to the same target. The scaffold's own could expire just by being
    // reset, whereas this one expires only when the target itself is destroyed.
    std::weak_ptr<KVLRenderTarget> made = scaffold->renderTarget;
    ASSERT_FALSE (made.expired());
    c.setAlpha (1.0f);
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_TRUE (scaffold->renderTarget.expired());
    EXPECT_TRUE (made.expired()); // deleted at the end of that frame
}

TEST_F (GLPass, EmptyComponentsOwnNoTextureAndGrowingMakesOne)
{
    ShapesComponent c (0xFF204060, 0xFFFFFFFF);
    c.setBounds (10, 10, 40, 30);
    harness().root().addAndMakeVisible (c);
    Pixels out;
    ASSERT_TRUE (harness().renderTree (out));
    // A zero-size node: its texture is released in the pass.
    std::vector<juce::KVLRenderNode> nodes;
    juce::collectRenderNodes (nodes, harness().root());
    // Changes the width in the collected node alone. The component keeps its size, so the next
    // full render collects a fresh node and makes the texture again.
    nodes[0].data.bounds[2] = 0;
    ASSERT_TRUE (harness().onRenderThread ([&] (KVLRenderContext& rc) { juce::runTexturePass (nodes, rc); }));
    EXPECT_TRUE (c.getScaffold()->texture.expired());
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_FALSE (c.getScaffold()->texture.expired());
}

// A drawn container without a painter (the editor's layers) keeps no texture of its own,
// full-window as it may be; its children still reach the screen, and fading it gives it a
// render target like any other node.
TEST_F (GLPass, ContainersWithoutAPainterOwnNoTextureButTheirChildrenDraw)
{
    juce::KVLMetaComponent layer;
    layer.setBounds (0, 0, 200, 120);
    ShapesComponent child (0xFFE01010, 0xFFE01010);
    child.setBounds (20, 20, 40, 40);
    layer.addAndMakeVisible (child);
    harness().root().addAndMakeVisible (layer);
    Pixels out;
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_TRUE (layer.getScaffold()->texture.expired());
    EXPECT_FALSE (child.getScaffold()->texture.expired());
    // The point (40, 40) is the middle of the child, which covers 20 to 60 both ways, so the
    // colour comes from the child and not from the layer.
    EXPECT_NEAR (out.at (40, 40)[0], 0xE0, 2);
    EXPECT_NEAR (out.at (40, 40)[1], 0x10, 2);

    layer.setAlpha (0.5f);
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_FALSE (layer.getScaffold()->renderTarget.expired());
    const int faded = out.at (40, 40)[0];
    // The red must lie strictly between 16 and 208: dimmer than the full 224, but still clearly
    // visible.
    EXPECT_GT (faded, 0x10);
    EXPECT_LT (faded, 0xE0 - 16);

    layer.setAlpha (1.0f);
    ASSERT_TRUE (harness().renderTree (out));
    // Going back to full alpha drops the render target and must not leave the layer with a texture
    // of its own.
    EXPECT_TRUE (layer.getScaffold()->texture.expired());
    EXPECT_TRUE (layer.getScaffold()->renderTarget.expired());
    EXPECT_NEAR (out.at (40, 40)[0], 0xE0, 2);
}

TEST_F (GLPass, SubPixelMoveShiftsTheTextureThenRepaintsInTheThirdFrame)
{
    ShapesComponent c (0xFF204060, 0xFFFFFFFF);
    c.setBounds (10, 10, 40, 30);
    harness().root().addAndMakeVisible (c);
    Pixels out;
    ASSERT_TRUE (harness().renderTree (out));
    // Taken after the first frame, so the initial paint is not counted among those caused by the
    // move.
    const int paintsBefore = c.painter->paints.load();
    c.setTransform (juce::AffineTransform::translation (0.3f, 0.0f));
    ASSERT_TRUE (harness().renderTree (out)); // moved: texture shifted, no paint
    EXPECT_EQ (c.painter->paints.load(), paintsBefore);
    // The offset is the component's x of 10 plus the shift of 0.3. The old texture is reused at
    // that place, and the settle counter starts at 1.
    EXPECT_NEAR (c.getScaffold()->texture.lock()->offset[0], 10.3f, 1e-5f);
    EXPECT_EQ (c.getScaffold()->settleFrames, 1);
    // Two more frames without movement must still not paint; only the third after the move does.
    // Repainting earlier would mean painting on every frame of a slow movement.
    ASSERT_TRUE (harness().renderTree (out));
    ASSERT_TRUE (harness().renderTree (out));
    EXPECT_EQ (c.painter->paints.load(), paintsBefore);
    ASSERT_TRUE (harness().renderTree (out)); // third frame after the move
    EXPECT_EQ (c.painter->paints.load(), paintsBefore + 1);
    // The repaint took the fraction of 10.3 into account, so the contents are now drawn for the
    // position between pixels.
    EXPECT_NEAR (c.getScaffold()->paintedFraction.get().x, 0.3f, 1e-5f);
}

// A texture on whole pixels reproduces every texel (sampled unfiltered); between pixels it is
// still filtered, so a control settling after a move does not snap.
TEST_F (GLPass, WholePixelQuadsCopyTexelsAndQuadsBetweenPixelsStayFiltered)
{
    // Columns alternate black and white, opaque.
    constexpr int w = 16, h = 8;
    std::vector<uint8_t> pixels (w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = pixels.data() + (y * w + x) * 4;
            // The three colour channels are equal, so channel order plays no part and reading one
            // of them is enough.
            p[0] = p[1] = p[2] = (x % 2 == 0) ? 0 : 255;
            p[3] = 255;
        }
    struct Case
    {
        float x;
        bool filtered;
    };
    for (const Case c : { Case { 20.0f, false }, Case { 20.5f, true } })
    {
        Pixels out;
        GLint filterUsed = 0;
        ASSERT_TRUE (harness().renderFrame ([&] (KVLRenderContext& rc) {
            glClearColor (0, 0, 0, 1);
            glClear (GL_COLOR_BUFFER_BIT);
            auto tex = std::make_shared<KVLTexture> (w, h);
            rc.registerGPUObject (tex);
            tex->upload (pixels.data(), c.x, 10);
            rc.quadRenderer->drawTexture (*tex);
            // Read after the draw, by which time the filter suits the texture's position: nearest
            // for an offset on whole pixels, linear for one between them.
            filterUsed = tex->filter;
            tex->flagForRelease();
        }, out));
        EXPECT_EQ (filterUsed, c.filtered ? GL_LINEAR : GL_NEAREST) << c.x;
        int between = 0;
        // The quad begins at x 20 and is 16 wide, so columns 22 to 31 lie inside it, clear of edge
        // blending.
        for (int x = 22; x < 32; ++x)
        {
            const int v = out.at (x, 13)[0];
            if (! c.filtered)
            {
                // An even distance from the left edge is a black column and an odd one white; the
                // values must match exactly, with no tolerance.
                EXPECT_EQ (v, ((x - 20) % 2 == 0) ? 0 : 255) << "x " << x;
            }
            between += (v > 60 && v < 195) ? 1 : 0;
        }
        if (c.filtered)
        {
            // At 20.5 each sampled pixel takes half of a black and half of a white texel, near
            // 127, so all ten columns fall between 60 and 195.
            EXPECT_EQ (between, 10) << "a half-pixel shift blends neighbouring texels";
        }
    }
}
