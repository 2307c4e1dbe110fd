#pragma once
// One layer of a sketch: a rectangle of the meter and indicator table with an ordered list of
// draw layers. Each draw layer draws into a cached offscreen surface of its own; the caches are
// composited into the layer's backing canvas, which the sketch puts on screen as one texture.
// Only what changed is redrawn: draw layers keep a redraw state, the layer a dirty flag.
//
// Threads: constructed where the host builds the product sketch, then used only on the
// OpenGL render thread inside the sketch's frame.

#include "product/ProductLayout.h"
#include "ui/toolkit/KVLGLObjects.h"
#include "vector/DVNArray.h"

#include "platform/skia/GrDirectContext.h"
#include "platform/skia/SkCanvas.h"
#include "platform/skia/SkPaint.h"
#include "platform/skia/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The layer's backing canvas and the texture that shows it.
struct SkiaCanvasWithBackingTexture
{
    bool gpu = false;
    float origin[2] { 0.0f, 0.0f };
    sk_sp<SkSurface> surface;
    std::shared_ptr<KVLTexture> texture;
    DVNArray<char> pixels;
    sk_sp<GrDirectContext> context;

    bool isUsable() const;
    // Drops the surface, deletes the texture's GL object, then the pixels (raster) or the
    // GPU context reference. Render thread, GL context current.
    void release();
};

// A parameter change reported by a layer's mouse handling.
struct KVLSketchParameterChange
{
    uint32_t parameter = 0;
    float normalisedValue = 0.0f;
    uint32_t modifierFlags = 0;
    bool snapByModifiers = false;
};
using KVLSketchChanges = std::vector<KVLSketchParameterChange>;

// Where the host draws the focus ring of a layer (relative to the layer).
struct KVLSketchFocusRing
{
    uint32_t colour = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, cornerRadius = 0.0f;
};

class DVNSketch
{
public:
    using CanvasDrawFunction = std::function<void (SkCanvas*, SkPaint*, SkSamplingOptions)>;

    struct SkiaDrawLayer
    {
        SkiaDrawLayer();
        SkiaDrawLayer (const SkiaDrawLayer&) = delete;
        SkiaDrawLayer& operator= (const SkiaDrawLayer&) = delete;

        int surfaceKind = 0; // 2: always a raster cache
        sk_sp<SkSurface> cachedSurface;
        DVNArray<char> pixels;
        std::function<void (SkCanvas*)> drawFunction;
        int redrawState = 0; // 0 clean, 1 requested, 2 requested past the throttle
        std::function<bool()> animatesContinuously;
        SkSamplingOptions sampling;
        SkPaint paint;
        bool usePaint = false;
        bool hiddenWithoutMetering = false;
        bool hidden = false;
        std::function<void (SkCanvas*, CanvasDrawFunction&)> composite;
        CanvasDrawFunction drawCached;
    };

    // Throws std::out_of_range for an id missing from kMeterSpecs.
    DVNSketch (int id, bool throttled);
    virtual ~DVNSketch();
    DVNSketch (const DVNSketch&) = delete;
    DVNSketch& operator= (const DVNSketch&) = delete;

    void defineSkiaDrawLayer (unsigned index, std::function<void (SkCanvas*)> drawFunction);
    void defineSkiaDrawLayerAnimatesContinuously (unsigned index);

    virtual void advanceFrame (float dt);
    virtual void releaseSurfaces();
    virtual KVLSketchFocusRing getFocusRing();
    virtual bool handleMouseEvent (int type, const juce::MouseEvent& localEvent, KVLSketchChanges& changes);
    virtual void getArrowKeyParameters (const juce::KeyPress& key, std::vector<int>& parameters);
    virtual std::pair<int, bool> getLinkedParameter();
    virtual std::optional<juce::MouseCursor> getMouseCursor();
    // canvas: the backing canvas, cleared; force: the sketch's full-redraw frame.
    virtual void draw (SkCanvas* canvas, bool force);
    virtual void reset();
    virtual void visibilityChanged();
    virtual void themeChanged();
    virtual void setFocusedParameter (int parameter);
    virtual void meteringChanged();
    virtual void setDisabled (bool disabled);
    virtual bool contains (float x, float y);
    virtual void setDrawLayersHidden (bool hidden);
    // Whether the layer's next frames would still draw something new without new meter data
    // or parameter values (a meter still falling, a fade under way): the editor draws no
    // frame while no shown layer moves. The base layer draws only what it is given.
    virtual bool isMoving() const;

    // Applies a new parameter-driven disable state (the sketch calls this).
    void setDisabledByParameters (bool disabledByParameters);

    const int id;
    const bool throttled;
    const KVLMeterSpec& elementRecord;
    const bool inSidebar;
    const float renderTimeCoefficient = 0.7356422f;
    bool dirty = false;
    bool needsComposite = false;
    int zOrder = 0;
    int language = 12;
    bool dark = false;
    bool metering = true;
    bool doubleClickKeyEntry = false;
    int focusedParameter = -1;
    bool visible = false;
    bool disabled = false;
    bool disabledByParameters = false;
    bool dimmed = false;
    std::shared_ptr<SkiaCanvasWithBackingTexture> canvas;
    std::deque<SkiaDrawLayer> drawLayers;
    float averageRenderMs = 0.0f;

private:
    void makeCache (SkiaDrawLayer& layer, SkCanvas* target);
};
