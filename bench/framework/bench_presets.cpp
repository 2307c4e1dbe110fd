// Presets: loading a user file of 1,000 presets (the whole reload: read,
// parse, read every preset into the list, choose the default, restore the
// selection) against parsing the same file with the JSON library alone, and
// applying one preset to the 29 parameters. Report the load as a ratio of
// the two timings of one run.

#include "framework/KVLAudioProcessor.h"
#include "framework/KVLPresetFile.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace
{
constexpr int kPresets = 1000;

// A temporary home with a user file of kPresets presets in five sections.
struct PresetHome
{
    PresetHome()
    {
        folder = juce::File::createTempFile ("lumeris-bench-home");
        folder.createDirectory();
        const char* old = std::getenv ("HOME");
        oldHome = old != nullptr ? old : "";
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        juce::KVLPresetController::setBundleFolderOverride (folder.getChildFile ("bundle"));

        nlohmann::json sections = nlohmann::json::array();
        for (int s = 0; s < 5; ++s)
        {
            nlohmann::json presets = nlohmann::json::array();
            for (int p = 0; p < kPresets / 5; ++p)
            {
                const int n = s * (kPresets / 5) + p;
                nlohmann::json values = nlohmann::json::object();
                for (unsigned i = 0; i < kNumParameters; ++i)
                    values[std::to_string (i)] = static_cast<double> (kParamSpecs[i].minValue
                                                                      + (kParamSpecs[i].maxValue - kParamSpecs[i].minValue)
                                                                            * static_cast<float> ((n + i) % 10) / 10.0f);
                presets.push_back ({ { "name", "Preset " + std::to_string (n) },
                                     { "note", "A note about preset " + std::to_string (n) },
                                     { "url", "https://plugins.example.com/lumeris/p?" + std::to_string (n) },
                                     { "uuid", juce::Uuid().toDashedString().toStdString() },
                                     { "values", values } });
            }
            sections.push_back ({ { "section", "Section " + std::to_string (s) }, { "presets", presets } });
        }
        const nlohmann::json document = { { "LM3X", { { "sections", sections } } } };
        file = juce::KVLPresetController::userPresetFile();
        file.getParentDirectory().createDirectory();
        juce::KVLPresetFile::writeAtomically (file, juce::KVLPresetFile::serialise (document));
    }

    ~PresetHome()
    {
        juce::KVLPresetController::setBundleFolderOverride (juce::File());
        ::setenv ("HOME", oldHome.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File folder, file;
    std::string oldHome;
};

void loadUserFileOf1000Presets (benchmark::State& state)
{
    PresetHome home;
    juce::KVLAudioProcessor processor;
    auto& controller = *processor.presetController;
    for (auto _ : state)
    {
        controller.loadPresets();
        benchmark::DoNotOptimize (controller.getPresets().data());
    }
    if (controller.getPresets().size() != static_cast<size_t> (kPresets))
        state.SkipWithError ("the presets were not all read");
}

void parseUserFileOf1000PresetsJsonOnly (benchmark::State& state)
{
    PresetHome home;
    for (auto _ : state)
    {
        // The same read of the file's bytes, then the library's parse alone.
        auto document = nlohmann::json::parse (juce::KVLPresetFile::readText (home.file));
        benchmark::DoNotOptimize (document);
    }
}

void applyOnePreset (benchmark::State& state)
{
    PresetHome home;
    juce::KVLAudioProcessor processor;
    auto& controller = *processor.presetController;
    unsigned index = 0;
    for (auto _ : state)
    {
        // Another preset each time: the selection changes and all 29 values are set.
        index = (index + 1) % 2;
        controller.selectPreset (index, false, true);
    }
}
} // namespace

BENCHMARK (loadUserFileOf1000Presets)->Unit (benchmark::kMillisecond);
BENCHMARK (parseUserFileOf1000PresetsJsonOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (applyOnePreset)->Unit (benchmark::kMicrosecond);
