// The shared JUCE library links on its own: the de-vendored pieces (zlib,
// libpng, libjpeg, freetype) come from the system and resolve at link time.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
TEST (JuceLibrary, GzipRoundTripUsesSystemZlib)
{
    // Sixteen characters repeated 200 times make 3200, redundant enough that the size check below
    // holds with a wide margin.
    const juce::String text = juce::String::repeatedString ("wow and flutter ", 200);
    juce::MemoryOutputStream compressed;
    {
        // The compressor writes its remaining data when it is destroyed, so this inner scope has
        // to end before compressed is measured or read.
        juce::GZIPCompressorOutputStream gzip (compressed, 9);
        gzip.writeText (text, false, false, nullptr);
    }
    EXPECT_LT (compressed.getDataSize(), static_cast<size_t> (text.length()));

    // The false argument makes the stream refer to the memory of compressed without copying it, so
    // compressed must stay alive and unchanged while source is read.
    juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream gunzip (source);
    EXPECT_EQ (gunzip.readEntireStreamAsString(), text);
}

TEST (JuceLibrary, PngAndJpegRoundTripUseSystemLibraries)
{
    juce::Image image (juce::Image::ARGB, 8, 4, true);
    // The colour is fully opaque, so alpha premultiplication cannot alter its components and PNG,
    // being lossless, must return it exactly.
    image.setPixelAt (3, 2, juce::Colour (0xff102030));

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    const juce::Image back = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getPixelAt (3, 2).getARGB(), 0xff102030u);

    juce::MemoryOutputStream jpeg;
    // JPEG is lossy, so the decoded image is tested for validity only and no pixel is compared.
    EXPECT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, jpeg));
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getDataSize()).isValid());
}

TEST (JuceLibrary, AudioAndDspModulesAreAvailable)
{
    EXPECT_EQ (JUCE_MODULE_AVAILABLE_juce_audio_processors, 1);
    EXPECT_EQ (JUCE_MODULE_AVAILABLE_juce_opengl, 1);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The block refers to the samples of buffer and owns none, which is why filling it shows up in
    // the last sample of the second channel below.
    juce::dsp::AudioBlock<float> block (buffer);
    block.fill (0.5f);
    EXPECT_EQ (buffer.getSample (1, 63), 0.5f);
    EXPECT_EQ (juce::String (juce::SystemStats::getJUCEVersion()).upToFirstOccurrenceOf (".", false, false),
               "JUCE v7");
}
} // namespace
