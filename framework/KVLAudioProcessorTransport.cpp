// The host's transport as the effect sees it: the play head read each block,
// and a position carried forward between a host's sparse reports.
#include "framework/KVLAudioProcessor.h"

#include "product/ProductTables.h"

#include <cmath>

namespace juce
{
int KVLAudioProcessor::frameRateCodeFor (const AudioPlayHead::FrameRate& rate)
{
    const int base = rate.getBaseRate();
    const bool drop = rate.isDrop();
    const bool pull = rate.isPullDown();
    switch (base)
    {
        case 24: return pull ? 1 : 2;
        case 25: return 3;
        case 30: return pull ? (drop ? 5 : 4) : (drop ? 7 : 6);
        case 48: return pull ? 8 : 9;
        case 50: return 10;
        case 60: return pull ? (drop ? 12 : 11) : (drop ? 14 : 13);
        case 100: return 15;
        case 120: return pull ? (drop ? 17 : 16) : (drop ? 19 : 18);
        default: return 0;
    }
}

void KVLAudioProcessor::updateHostData (DVNPublicDSP& host)
{
    hostData = HostData {};
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    hostData.isPlaying = position->getIsPlaying();
    hostData.hasIsPlaying = true;
    // The editor follows a playing change (and the tempo, queueTempoForEditor).
    if (hostData.isPlaying != host.isPlaying())
    {
        const bool playing = hostData.isPlaying;
        uiRenderQueue.push ([playing] (KVLAudioProcessorEditor* editor) {
            if (const auto* hooks = getEditorHooks(); hooks != nullptr && hooks->playingChanged != nullptr)
                hooks->playingChanged (editor, playing);
        });
    }
    if (const auto rate = position->getFrameRate())
    {
        hostData.frameRateCode = frameRateCodeFor (*rate);
        hostData.hasFrameRateCode = true;
    }
    if (const auto seconds = position->getTimeInSeconds())
    {
        hostData.timeInSeconds = *seconds;
        hostData.hasTimeInSeconds = true;
    }
    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    if (bpm.hasValue() && ppq.hasValue())
    {
        hostData.bpm = *bpm;
        hostData.ppqPosition = *ppq;
        hostData.hasBpm = true;
        hostData.hasPpqPosition = true;
    }
}

// The editor follows the tempo the effect is given (its BPM field while Tempo
// Sync is on), and the sketch the position with it. The pushes fail while no
// editor is attached; each function captures at most two doubles, which
// std::function stores inline (no allocation here).
void KVLAudioProcessor::queueTempoForEditor (bool withPosition)
{
    if (! (hostData.hasBpm && hostData.hasPpqPosition))
        return;
    const double tempo = hostData.bpm, beat = hostData.ppqPosition;
    uiTimerQueue.push ([tempo] (KVLAudioProcessorEditor* editor) {
        if (const auto* hooks = getEditorHooks(); hooks != nullptr && hooks->hostTempo != nullptr)
            hooks->hostTempo (editor, tempo);
    });
    if (withPosition)
        uiRenderQueue.push ([beat, tempo] (KVLAudioProcessorEditor* editor) {
            if (const auto* hooks = getEditorHooks(); hooks != nullptr && hooks->renderTempo != nullptr)
                hooks->renderTempo (editor, beat, tempo);
        });
}

// An LV2 host sends a time position only when the transport or the tempo
// changes (a locate, start, stop, a new tempo; Ardour also with every cycle
// of an export), and JUCE's LV2 wrapper reports it to the play head only for
// the block that carried it: without help the effect would see the song
// position of that one block for good, and a tempo-synced modulator would
// lock to playback start instead of the song.
// So between reports the position advances with the samples processed while
// playing. A report that repeats the previous one counts as no report (a
// wrapper that keeps its last position hands it over again unchanged).
// A host may leave out the musical position (Ardour sends the frame, speed,
// tempo, meter, bar and beat within the bar; the wrapper drops the beat within
// the bar and finds no running beat); with a tempo and a time it is taken as
// the time at that tempo, exact for a constant tempo.
// Returns whether this block brought a new report.
bool KVLAudioProcessor::followReportedTransport (int numSamples, double sampleRate)
{
    auto& last = lastReportedTransport;
    const auto sameReport = [] (const HostData& a, const HostData& b)
    {
        return a.hasIsPlaying == b.hasIsPlaying && a.isPlaying == b.isPlaying && a.hasBpm == b.hasBpm
               && a.bpm == b.bpm && a.hasPpqPosition == b.hasPpqPosition && a.ppqPosition == b.ppqPosition
               && a.hasTimeInSeconds == b.hasTimeInSeconds && a.timeInSeconds == b.timeInSeconds
               && a.hasFrameRateCode == b.hasFrameRateCode && a.frameRateCode == b.frameRateCode;
    };

    if (hostData.hasIsPlaying && ! hostData.hasPpqPosition)
    {
        // The hand-over takes a tempo only with a musical position: read the
        // tempo alone here.
        if (auto* playHead = getPlayHead())
        {
            const auto position = playHead->getPosition();
            const auto bpm = position.hasValue() ? position->getBpm() : Optional<double>();
            if (bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0 && hostData.hasTimeInSeconds)
            {
                hostData.bpm = *bpm;
                hostData.hasBpm = true;
                hostData.ppqPosition = hostData.timeInSeconds * *bpm / 60.0;
                hostData.hasPpqPosition = true;
            }
        }
    }

    const bool newReport = hostData.hasIsPlaying && ! (last.valid && sameReport (hostData, last.position));
    if (newReport)
    {
        last.position = hostData;
        last.valid = true;
        last.samplesSince = 0;
    }
    else if (last.valid)
    {
        hostData = last.position;
    }
    else
    {
        return false;
    }

    if (hostData.isPlaying && sampleRate > 0.0)
    {
        const double elapsed = static_cast<double> (last.samplesSince) / sampleRate;
        if (hostData.hasTimeInSeconds)
            hostData.timeInSeconds += elapsed;
        if (hostData.hasPpqPosition && hostData.hasBpm)
            hostData.ppqPosition += elapsed * (hostData.bpm / 60.0);
        last.samplesSince += numSamples;
    }
    return newReport;
}
} // namespace juce
