#pragma once
// Helpers for the tests of the editor's menu, link and diagnostics logic: a processor in a
// temporary home, a clipboard and a link opener that record what they were given, and a
// host listener that records the values hosts are told.

#include "PresetTestSupport.h"

#include "framework/KVLAudioProcessor.h"
#include "product/DVNParamValues.h"
#include "ui/toolkit/KVLLabelledComponents.h"
#include "ui/toolkit/KVLTextEditor.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace editortest
{
// A clipboard that keeps the text; a failing one keeps nothing (like a system clipboard that
// could not be claimed).
struct RecordingClipboard : juce::KVLClipboard
{
    void copyText (const juce::String& text) override
    {
        ++copies;
        if (! failing)
            content = text;
    }
    juce::String getText() override { return content; }

    juce::String content;
    bool failing = false;
    int copies = 0;
};

struct OpenRecorder : juce::KVLLinkOpener
{
    bool open (const juce::URL& url) override
    {
        opened.push_back (url.toString (true));
        return accept;
    }
    std::vector<juce::String> opened;
    bool accept = true;
};

// Records every value the host is told, by parameter.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> changes;
};

// A processor with the test factory presets in a temporary home.
struct ProcessorRig
{
    ProcessorRig()
    {
        home.copyFixtureToFactory ("factory_presets.json");
        processor = std::make_unique<juce::KVLAudioProcessor>();
    }

    juce::KVLAudioParameter& p (int i) { return *processor->parameters[static_cast<size_t> (i)]; }
    float plain (int i) { return p (i).getSnappedValue(); }
    void setPlain (int i, float v) { p (i).setValue (paramValueTo0to1 (static_cast<unsigned> (i), v)); }

    lumeris::test::TempHome home;
    std::unique_ptr<juce::KVLAudioProcessor> processor;
};
} // namespace editortest
