// A processor without SSE4.1 has no vector kernel. The plug-in must still be
// created, prepared, saved and restored without throwing into the host, pass
// audio through unprocessed and say why. The missing level is simulated by
// giving the kernel slot a processor without SSE4.1 and dropping its kernel
// (this executable runs nothing else, so no other test sees it).

#include "framework/KVLAudioProcessor.h"
#include "vector/DVNDispatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// SSSE3 but not SSE4.1 (CPUID leaf 1: ECX bit 9 set, bit 19 clear; SSE/SSE2 in EDX).
DVNCPUIDRegisters ssse3Processor()
{
    DVNCPUIDRegisters r;
    r.maxLeaf = 1;
    r.leaf1EDX = (1u << 25) | (1u << 26);
    r.leaf1ECX = (1u << 0) | (1u << 9);
    return r;
}

class WithoutSSE41 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vDVN_simd.setRegisterSource (&ssse3Processor);
        vDVN_simd.reset (nullptr);
        ASSERT_FALSE (vDVN_simd) << "the simulated processor must leave the library without a kernel";
    }
    void TearDown() override
    {
        vDVN_simd.setRegisterSource (&DVNCPUDetect::readRegisters);
        vDVN_simd.reset (nullptr);
        ASSERT_TRUE (vDVN_simd.tryInstall());
    }
};

void fillRamp (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.001f * static_cast<float> (i + 1) * (c == 0 ? 1.0f : -1.0f));
}
} // namespace

TEST_F (WithoutSSE41, TheProcessorIsCreatedPreparedAndPassesAudioThrough)
{
    std::unique_ptr<KVLAudioProcessor> processor;
    ASSERT_NO_THROW (processor = std::make_unique<KVLAudioProcessor>());
    EXPECT_FALSE (processor->isProcessingAvailable());
    const juce::String reason = processor->getProcessingUnavailableReason();
    EXPECT_TRUE (reason.contains ("SSE4.1")) << reason;
    EXPECT_TRUE (reason.contains ("unprocessed")) << reason;

    // Hosts prepare, reset, process (also bypassed) and prepare again at another rate.
    for (const double rate : { 48000.0, 96000.0 })
    {
        ASSERT_NO_THROW (processor->prepareToPlay (rate, 512));
        EXPECT_EQ (processor->dspHost, nullptr);
        EXPECT_EQ (processor->getLatencySamples(), 0);
        ASSERT_NO_THROW (processor->reset());

        juce::AudioBuffer<float> buffer (2, 512), expected (2, 512);
        fillRamp (buffer);
        expected.makeCopyOf (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
        ASSERT_NO_THROW (processor->processBlock (buffer, midi));
        ASSERT_NO_THROW (processor->processBlockBypassed (buffer, midi));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;
    }

    // The state still saves and restores (parameters keep their values).
    processor->parameters[6]->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    ASSERT_NO_THROW (processor->getStateInformation (state));
    KVLAudioProcessor other;
    ASSERT_NO_THROW (other.setStateInformation (state.getData(), static_cast<int> (state.getSize())));
    EXPECT_FLOAT_EQ (other.parameters[6]->getValue(), 0.25f);
}

TEST (WithSSE41, ProcessingIsAvailableAndNoReasonIsGiven)
{
    ASSERT_TRUE (vDVN_simd);
    KVLAudioProcessor processor;
    EXPECT_TRUE (processor.isProcessingAvailable());
    EXPECT_TRUE (processor.getProcessingUnavailableReason().isEmpty());
    processor.prepareToPlay (48000.0, 256);
    EXPECT_NE (processor.dspHost, nullptr);
}
