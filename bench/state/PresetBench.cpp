#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// The framework for one benchmark, and never the real home folder: a Documents folder of its own
// unless the main set one already.
struct BenchSetup
{
    BenchSetup()
    {
        if (juce::SystemStats::getEnvironmentVariable ("BORVANE_DOCUMENTS_DIR", {}).isEmpty())
        {
            folder.createDirectory();
            setenv ("BORVANE_DOCUMENTS_DIR", folder.getFullPathName().toRawUTF8(), 1);
            ownsFolder = true;
        }
    }

    ~BenchSetup()
    {
        if (ownsFolder)
        {
            unsetenv ("BORVANE_DOCUMENTS_DIR");
            folder.deleteRecursively();
        }
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("borvane-bench-presets", {}, false);
    bool ownsFolder = false;
};

// A new processor: the framework's objects, the parameters and the start on the default preset.
void BM_NewProcessorOnDefaultPreset (benchmark::State& state)
{
    const BenchSetup setup;
    for (auto _ : state)
    {
        auto p = makeProcessor();
        benchmark::DoNotOptimize (p.get());
    }
}
BENCHMARK (BM_NewProcessorOnDefaultPreset)->Unit (benchmark::kMillisecond);

// Loading a factory preset from the archive: parse, migration, undo snapshot, click.
void BM_LoadFactoryPreset (benchmark::State& state)
{
    const BenchSetup setup;
    auto p = makeProcessor();
    for (auto _ : state)
        benchmark::DoNotOptimize (p->loadPreset ("Orvalle Kicks/808 Boom"));
}
BENCHMARK (BM_LoadFactoryPreset)->Unit (benchmark::kMillisecond);

// Listing with n user presets in four categories (the preset menu is built from this).
void BM_PresetNames (benchmark::State& state)
{
    const BenchSetup setup;
    auto p = makeProcessor();
    for (int i = 0; i < state.range (0); ++i)
        p->savePreset ("Cat " + juce::String (i % 4) + "/Kick " + juce::String (i));
    for (auto _ : state)
        benchmark::DoNotOptimize (p->getPresetNames().size());
}
BENCHMARK (BM_PresetNames)->Arg (0)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
