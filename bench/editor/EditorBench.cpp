#include "editor/TamblorEditor.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One full paint of the whole window: header, curve editor, 22 knobs, faders, footer.
// range(0) = the interface scale in percent (100 is the baseline of the run).
void windowSnapshot (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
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
    TamblorProcessor processor;

    for (auto _ : state)
    {
        auto editor = std::make_unique<TamblorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
    }
}
} // namespace

BENCHMARK (windowSnapshot)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (openAndClose)->Unit (benchmark::kMillisecond);
