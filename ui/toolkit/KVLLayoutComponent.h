#pragma once
// Components drawn with the drawing layer into a cached image on the CPU path (the GUI
// library paints them), and the layout component that paints one editor pane's static
// artwork from the drawing document.

#include "framework/KVLSignals.h"
#include "product/KVLLanguage.h"
#include "ui/toolkit/DVNDataMover.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"

#include "platform/skia/SkSurface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace juce
{
class KVLSkiaJuceComponent : public Component
{
public:
    void paint (Graphics& g) override;
    virtual void paintSkia (SkCanvas* canvas) {}

    // Renders at scale into the cached image without a Graphics context (tools, tests, benchmarks).
    const Image& renderToImage (float scale);
    const Image& getCachedImage() const noexcept { return image; }
    // Brings the kept image up to date at scale (drawn again only when size, scale or the
    // artwork changed) without a Graphics context; false when there is nothing to draw. The
    // editor uploads the image as a texture of its own when getImageDraws() moved on.
    bool refreshImage (float scale);
    // How often paint drew the artwork into the image (tests).
    int getImageDraws() const noexcept { return imageDraws; }

protected:
    // Whether paint must draw the artwork into the kept image again. The image is drawn anew
    // after any change of size or scale whatever this says; a subclass that knows its drawing is
    // unchanged returns false, and paint then only draws the kept image.
    virtual bool needsRedraw() { return true; }

private:
    bool prepare (float scale);
    void drawIntoSurface();

    Image image;
    float imageScale = 1.0f;
    sk_sp<SkSurface> surface;
    bool imageDrawn = false;
    int imageDraws = 0;
};

class KVLTempJuceSkiaComponent : public KVLSkiaJuceComponent
{
public:
    void mouseDown (const MouseEvent& e) override;
    void enablementChanged() override;
    virtual void resetInteraction() {}
    virtual bool update (bool force) { return false; }

    KVLSignals::Signal<void()> enablementChangedSignal;
};

class KVLLayoutComponent : public KVLTempJuceSkiaComponent
{
public:
    struct Data
    {
        KVLLanguage::Language language = KVLLanguage::English;
        int32_t theme = 0;
        std::set<int> hidden;
    };

    KVLLayoutComponent (KVLLanguage::Language language, int32_t theme, int pane);

    void setLanguage (KVLLanguage::Language language);
    void setTheme (int32_t theme);
    void setHiddenParameters (const std::set<int>& hidden);
    void paintSkia (SkCanvas* canvas) override;
    // The artwork depends only on the published language, theme and hidden parameters.
    bool needsRedraw() override;

    int getPane() const noexcept { return pane; }
    const KVLDrawingElementList& getBackground() const noexcept { return background; }
    const KVLDrawingElementList& getGroupLabels() const noexcept { return groupLabels; }
    int getBackgroundBuilds() const noexcept { return backgroundBuilds; }
    int getGroupLabelBuilds() const noexcept { return groupLabelBuilds; }

private:
    void publish();

    const int pane;
    DVNDataMover<Data> mover;
    Data lastDrawn;
    bool drewOnce = false;
    KVLDrawingElementList background, groupLabels;
    int backgroundBuilds = 0, groupLabelBuilds = 0;
    std::shared_ptr<KVDrawingData> drawingData;
};
} // namespace juce
