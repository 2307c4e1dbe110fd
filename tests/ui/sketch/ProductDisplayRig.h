#pragma once
// The product display as the editor will drive it: the sketch host on a real GL window of
// 876 x 398, the effect processing a test signal into its meter hub, and the editor's
// background artwork under the sketch.

#include "SketchTestSupport.h"

#include "ui/sketch/KVLSketchPublic.h"
#include "ui/toolkit/KVLLayoutComponent.h"

#include "dsp/effect/DVN7416DSP.h"
#include "product/DVNParamValues.h"

#include "FrameworkTestProcessor.h"

#include <cmath>

namespace sketchtest
{
inline std::unique_ptr<toolkittest::GLHarness>& displaySlot()
{
    static std::unique_ptr<toolkittest::GLHarness> slot;
    return slot;
}

// The 876 x 398 window, destroyed (by the environment below) before JUCE shuts down.
inline toolkittest::GLHarness& display()
{
    if (displaySlot() == nullptr)
        displaySlot() = std::make_unique<toolkittest::GLHarness> (876, 398);
    return *displaySlot();
}

struct DisplayEnvironment : ::testing::Environment
{
    void TearDown() override { displaySlot().reset(); }
};

// The effect with its hub, processing a sine in blocks of 256.
struct EffectSource
{
    static constexpr int kBlock = 256;

    EffectSource() : in (2, kBlock), out (2, kBlock)
    {
        DVNAbstractDSP::HostConfig config;
        config.blockSize = kBlock;
        config.sampleRate = 48000.0;
        config.numInputChannels = config.numOutputChannels = 2;
        dsp = std::make_unique<DVN7416DSP> (config, 0);
        dsp->reset();
    }

    KVLSketchHostConfig sketchConfig() const
    {
        KVLSketchHostConfig c;
        c.dspBlockSize = c.hostBlockSize = kBlock;
        c.dspSampleRate = c.hostSampleRate = 48000.0;
        c.inputChannels = c.outputChannels = 2;
        c.inputLayout = c.outputLayout = 1;
        return c;
    }

    void process (int blocks, double amplitude = 0.5)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (unsigned c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    in[c][unsigned (i)] = float (amplitude * std::sin (6.283185307179586 * 220.0 * double (position + i) / 48000.0));
            position += kBlock;
            dsp->beginBlock();
            dsp->process32 (in, out, nullptr, kBlock, false);
            dsp->endBlock();
        }
    }

    std::unique_ptr<DVN7416DSP> dsp;
    DVNAudioBuffer<float> in, out;
    long position = 0;
};

// Parameter values both the effect and the sketch get (plain values).
struct Setting
{
    int index;
    float plain;
};

inline const std::vector<Setting>& productSettings()
{
    static const std::vector<Setting> settings = {
        { 6, 62.0f },  { 18, 45.0f }, { 8, 30.0f },  { 16, 90.0f }, { 17, 45.0f }, { 21, 6.0f },
        { 23, 80.0f }, { 2, 4.5f },   { 10, 1.0f },  { 12, 60.0f }, { 14, 3.0f },  { 15, -2.0f },
        { 26, 7.0f }, // a fixed seed: the same random modulation on every run
    };
    return settings;
}

// The background artwork of both panes for a theme, as B, G, R, A premultiplied pixels.
inline juce::Image backdrop (int theme)
{
    juce::Image image (juce::Image::ARGB, 876, 398, true);
    juce::Graphics g (image);
    for (int pane : { 0, 1 })
    {
        juce::KVLLayoutComponent layout (KVLLanguage::English, theme, pane);
        layout.setBounds (0, 0, 876, 398);
        g.drawImageAt (layout.renderToImage (1.0f), 0, 0);
    }
    return image;
}

// Draws a backdrop image over the whole window (render thread).
struct BackdropTexture
{
    void draw (KVLRenderContext& context, const juce::Image& image)
    {
        if (texture == nullptr)
        {
            texture = std::make_shared<KVLTexture> (image.getWidth(), image.getHeight());
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            texture->upload (data.data, 0.0f, 0.0f);
        }
        juce::gl::glEnable (juce::gl::GL_BLEND);
        juce::gl::glBlendFunc (juce::gl::GL_ONE, juce::gl::GL_ONE_MINUS_SRC_ALPHA);
        context.quadRenderer->drawTexture (*texture);
    }
    void release()
    {
        if (texture != nullptr)
            texture->releaseGPUResources();
        texture.reset();
    }
    std::shared_ptr<KVLTexture> texture;
};
} // namespace sketchtest
