#include "../BenchCurves.h"
#include "envelope_editor/EnvelopeEditor.h"
#include "look/SharedDefaultLook.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One full paint of the curve editor at the window's size: grid, value axis, stage strip,
// reference curve, the edited curve with its handles and points. range(0) = points on the curve
// (3 is the default sound, the baseline of the run).
void editorSnapshot (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::SharedResourcePointer<SharedDefaultLook> look;
    TamblorProcessor processor;

    EnvelopeSet set;
    if (state.range (0) > 3)
        set.pitch = benchCurve ((int) state.range (0), true);
    processor.setEnvelopeSet (set);
    processor.setParameterValue ("punchGain", 2.5f);

    EnvelopeEditor editor (processor);
    editor.setSize (980, 420);
    editor.setMode (EnvelopeEditor::pitch);

    for (auto _ : state)
        benchmark::DoNotOptimize (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f));
}
} // namespace

BENCHMARK (editorSnapshot)->Arg (3)->Arg (150)->Unit (benchmark::kMillisecond);
