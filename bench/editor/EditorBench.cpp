#include "editor/TamblorEditor.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Windows read and write the per-user settings file: never the real one of whoever runs this.
void useTemporaryConfig()
{
    static const juce::TemporaryFile home ("borvane_bench_home");
    static const bool made = []
    {
        home.getFile().createDirectory();
        ::setenv ("XDG_CONFIG_HOME", home.getFile().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    juce::ignoreUnused (made);
}

// One full paint of the whole window: header, curve editor, 22 knobs, faders, footer.
// range(0) = the interface scale in percent (100 is the baseline of the run).
void windowSnapshot (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    useTemporaryConfig();
    TamblorProcessor processor;
    TamblorEditor editor (processor);
    editor.dismissHelpHint();
    const auto scale = (float) state.range (0) / 100.0f;

    for (auto _ : state)
        benchmark::DoNotOptimize (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale));
}

// Opening and closing the window, as hosts do often.
void openAndClose (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    useTemporaryConfig();
    TamblorProcessor processor;

    for (auto _ : state)
    {
        auto editor = std::make_unique<TamblorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
    }
}
// One refresh tick with nothing changed, as every open window runs 20 times a second: no render,
// no file, only the cheap checks (mode, flash, boxes, root, undo arrows).
void idleRefreshTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    useTemporaryConfig();
    TamblorProcessor processor;
    TamblorEditor editor (processor);
    editor.stopTimer();
    editor.timerCallback(); // the first tick renders; the rest find nothing changed

    for (auto _ : state)
        editor.timerCallback();
}
} // namespace

BENCHMARK (idleRefreshTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (windowSnapshot)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (openAndClose)->Unit (benchmark::kMillisecond);
