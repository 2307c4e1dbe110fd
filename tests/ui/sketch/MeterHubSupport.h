#pragma once
// The product sketch on a meter hub without a window: its configuration, constant blocks for
// a producer to publish, and the host's rebuild around a hub.

#include "ui/sketch/DVN7416KVLSketch.h"

#include <memory>

namespace sketchtest
{
constexpr unsigned kHubChannels = 2, kHubSamples = 256;

inline KVLSketchHostConfig hubConfig()
{
    KVLSketchHostConfig c;
    c.dspBlockSize = c.hostBlockSize = int (kHubSamples);
    c.dspSampleRate = c.hostSampleRate = 48000.0;
    c.inputChannels = c.outputChannels = int (kHubChannels);
    c.inputLayout = c.outputLayout = 1;
    return c;
}

inline DVNAudioBuffer<double> constantBlock (double value)
{
    DVNAudioBuffer<double> b (kHubChannels, kHubSamples);
    for (unsigned c = 0; c < kHubChannels; ++c)
        for (unsigned i = 0; i < kHubSamples; ++i)
            b[c][i] = value;
    return b;
}

// What the host does around a (re)build: receivers of the hub reset, the sketch built (it
// registers), the hub opened again.
inline std::unique_ptr<DVN7416KVLSketch> rebuild (std::unique_ptr<DVN7416KVLSketch> old, MeterMessaging& hub)
{
    hub.resetReceivers();
    old.reset();
    auto sketch = std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, hubConfig(), &hub);
    hub.open();
    return sketch;
}
} // namespace sketchtest
