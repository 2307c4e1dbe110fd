/*
 * Keeps Skia artwork in a JUCE image between paints and blits that image to the screen. paint goes
 * through refreshImage, where prepare fits image and surface to the size and scale, and paintSkia
 * runs only when the image is new or needsRedraw returns true. The layout component's setters
 * change a pending record, publish it and ask for a repaint; needsRedraw and paintSkia compare the
 * published record with lastDrawn, so a setter that changes no value leads to a blit, not to new
 * artwork.
 */
#include "ui/toolkit/KVLLayoutComponent.h"

#include <cmath>

namespace juce
{
// Rounds the scaled size up, so a 101 x 50 component at scale 1.5 (151.5 x 75) gets a 152 x 75
// image. On success image and surface are both valid; on failure both are empty and the next call
// tries again.
bool KVLSkiaJuceComponent::prepare (float s)
{
    const int w = getWidth(), h = getHeight();
    const int iw = static_cast<int> (std::ceil (static_cast<float> (w) * s));
    const int ih = static_cast<int> (std::ceil (static_cast<float> (h) * s));
    if (image.isNull() || s != imageScale || image.getWidth() != iw || image.getHeight() != ih)
    {
        if (w <= 0 || h <= 0 || ! (s > 0.0f))
        {
            surface.reset();
            image = Image();
            imageScale = 1.0f;
            return false;
        }
        // The surface draws straight into the image's memory without owning it, so it has to go
        // before the image is replaced.
        surface.reset();
        image = Image (Image::ARGB, iw, ih, false, NativeImageType());
        Image::BitmapData bits (image, Image::BitmapData::readWrite);
        surface = SkSurface::MakeRasterDirect (SkImageInfo::Make (iw, ih, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               bits.data, static_cast<size_t> (iw) * 4);
        if (surface == nullptr)
        {
            image = Image();
            return false;
        }
        // Set once per surface: the save and restore in drawIntoSurface keep this scale, so
        // paintSkia draws in component units.
        surface->getCanvas()->scale (s, s);
        imageScale = s;
        // The new image was created uncleared; this makes refreshImage draw it even if needsRedraw
        // returns false.
        imageDrawn = false;
    }
    return surface != nullptr;
}

void KVLSkiaJuceComponent::drawIntoSurface()
{
    auto* canvas = surface->getCanvas();
    canvas->save();
    // kSrc overwrites the pixels with transparency; the default blend would leave the previous
    // artwork in place.
    canvas->drawColor (SK_ColorTRANSPARENT, SkBlendMode::kSrc);
    paintSkia (canvas);
    canvas->restore();
    canvas->flush();
    // The image's pixels were written behind its back: tell it (the OpenGL renderer uploads
    // the image again only then).
    { Image::BitmapData touch (image, Image::BitmapData::writeOnly); }
    imageDrawn = true;
    ++imageDraws;
}

const Image& KVLSkiaJuceComponent::renderToImage (float s)
{
    if (prepare (s))
        drawIntoSurface();
    return image;
}

bool KVLSkiaJuceComponent::refreshImage (float s)
{
    if (! prepare (s))
        return false;
    // The artwork is rasterised again only when it changed: a repaint of an unchanged layout
    // (the editor's background after a context change, say) keeps the image.
    if (! imageDrawn || needsRedraw())
        drawIntoSurface();
    return true;
}

void KVLSkiaJuceComponent::paint (Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! refreshImage (s))
        return;
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    // Dividing by s maps one image pixel to one physical pixel: 152 pixels at 1.5 cover 101.33
    // units instead of being squeezed into the component's 101.
    g.drawImage (image, Rectangle<float> (0.0f, 0.0f, static_cast<float> (image.getWidth()) / s,
                                          static_cast<float> (image.getHeight()) / s),
                 RectanglePlacement::stretchToFit, false);
}

void KVLTempJuceSkiaComponent::mouseDown (const MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void KVLTempJuceSkiaComponent::enablementChanged()
{
    const bool enabled = isEnabled();
    setInterceptsMouseClicks (enabled, enabled);
    enablementChangedSignal.emit();
}

KVLLayoutComponent::KVLLayoutComponent (KVLLanguage::Language language, int32_t theme, int paneIndex)
    : pane (paneIndex), drawingData (KVDrawingData::getSharedForLayouts())
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    mover.pending.language = language;
    mover.pending.theme = theme;
    mover.publish();
}

void KVLLayoutComponent::publish()
{
    mover.publish();
    repaint();
}

void KVLLayoutComponent::setLanguage (KVLLanguage::Language language)
{
    mover.pending.language = language;
    publish();
}

void KVLLayoutComponent::setTheme (int32_t theme)
{
    mover.pending.theme = theme;
    publish();
}

void KVLLayoutComponent::setHiddenParameters (const std::set<int>& hidden)
{
    mover.pending.hidden = hidden;
    publish();
}

// A null record counts as changed: paintSkia then draws nothing and leaves lastDrawn alone, so the
// next paint asks again.
bool KVLLayoutComponent::needsRedraw()
{
    const auto read = mover.read();
    if (! drewOnce || read.record == nullptr)
        return true;
    const Data& d = *read.record;
    return d.language != lastDrawn.language || d.theme != lastDrawn.theme || d.hidden != lastDrawn.hidden;
}

void KVLLayoutComponent::paintSkia (SkCanvas* canvas)
{
    const auto read = mover.read();
    if (read.record == nullptr)
        return;
    const Data data = *read.record;
    auto& json = *drawingData->json;
    const std::string theme = themeNameFor (data.theme);
    const bool sameThemeAndHidden = drewOnce && data.theme == lastDrawn.theme && data.hidden == lastDrawn.hidden;

    // Labels depend on language, theme and hidden parameters, the background on the last two only,
    // so a language change alone leaves a filled background as it is. An empty list never counts
    // as up to date and is read again at the next draw.
    if (! (sameThemeAndHidden && data.language == lastDrawn.language && ! groupLabels.elements.empty()))
    {
        const auto doc = json.forLanguage (data.language);
        const auto* labels = drawingLookup (*doc, { pane != 0 ? "clump-labels-adv" : "clump-labels",
                                                    KVLLanguage::languageCode (data.language) });
        groupLabels = labels != nullptr ? readDrawingElements (*labels, theme, data.hidden) : KVLDrawingElementList();
        ++groupLabelBuilds;
    }
    if (! (sameThemeAndHidden && ! background.elements.empty()))
    {
        const auto doc = json.current();
        const auto* bg = drawingLookup (*doc, { pane != 0 ? "bg-adv" : "bg" });
        background = bg != nullptr ? readDrawingElements (*bg, theme, data.hidden) : KVLDrawingElementList();
        ++backgroundBuilds;
    }
    background.draw (canvas);
    groupLabels.draw (canvas);
    lastDrawn = data;
    drewOnce = true;
}
} // namespace juce
