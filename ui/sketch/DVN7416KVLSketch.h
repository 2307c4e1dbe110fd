#pragma once
// The product's animated display: ten layers (input, output and analog-drive meters, the
// sidebar with its modulation curves, six random-modulation indicators), the meter receivers
// that feed them from the effect, and the per-frame update that computes the sidebar's curves
// and keeps the indicators in line with Random Mode.
//
// Threads: built, updated and fed on the OpenGL render thread (under the host's mutex).

#include "ui/sketch/DVN7416SidebarSketch.h"
#include "ui/sketch/DVNLevelMeter.h"
#include "ui/sketch/DVNModIndicator.h"
#include "ui/sketch/KVLSketchAbstract.h"

#include <map>

// The audio configuration a sketch is built for (the processor's snapshot without its hub).
struct KVLSketchHostConfig
{
    int dspBlockSize = 0;
    int hostBlockSize = 0;
    double dspSampleRate = 0.0;
    double hostSampleRate = 0.0;
    int inputChannels = 0;
    int outputChannels = 0;
    unsigned int latency = 0;
    int inputLayout = -1;
    int outputLayout = -1;

    // Rates compared as doubles (a NaN is never equal).
    bool operator== (const KVLSketchHostConfig& o) const
    {
        return dspBlockSize == o.dspBlockSize && hostBlockSize == o.hostBlockSize && dspSampleRate == o.dspSampleRate
               && hostSampleRate == o.hostSampleRate && inputChannels == o.inputChannels
               && outputChannels == o.outputChannels && latency == o.latency && inputLayout == o.inputLayout
               && outputLayout == o.outputLayout;
    }
    bool operator!= (const KVLSketchHostConfig& o) const { return ! (*this == o); }
    bool isValid() const { return dspBlockSize != 0 && dspSampleRate > 0.0 && inputChannels != 0 && outputChannels != 0; }
};

class DVN7416KVLSketch : public KVLSketchAbstract
{
public:
    // Meter ids of the layers and of the hub's channels.
    enum : int
    {
        kRandomValuesMeter = 2,
        kDriveMeter = 3,
        kSidebarMeter = 4,
        kInputMeter = 5,
        kOutputMeter = 6
    };

    // hub may be null (no receivers). Registration goes through the hub's own path, which
    // keeps producers away from a store while it is replaced.
    DVN7416KVLSketch (const Settings& settings, const KVLSketchHostConfig& config, MeterMessaging* hub);
    ~DVN7416KVLSketch() override;

    void update (float dt) override;
    // Meter 2: value i goes to the i-th active indicator (std::bad_cast for another payload).
    void receiveRandomValues (const MeterData& data);
    static float driveLevelToPosition (float level) { return (level + 60.0f) / 60.0f; }

    std::shared_ptr<DVNLevelMeter> inputMeter, outputMeter, driveMeter;
    std::shared_ptr<DVN7416SidebarSketch> sidebar;
    std::map<int, std::shared_ptr<DVNModIndicator>> indicators;
    std::vector<int> activeIndicators;
    uint32_t pointCount = 0;
    DVNArray<float> phaseRamp, flutterRamp, scratchA, scratchB, leftCurve, rightCurve;

    // The indicator ids Random Mode drives, in the order meter 2 delivers their values.
    static std::vector<int> indicatorsForRandomMode (int mode);

private:
    void computeCurves();
    void computeChannel (int channel, DVNArray<float>& out);
    void updateIndicators();

    // Lives as long as this sketch; receivers bound to the sketch itself check it, so a hub
    // that outlives the sketch without a reset never calls into a destroyed sketch.
    std::shared_ptr<int> aliveToken = std::make_shared<int> (0);
};
