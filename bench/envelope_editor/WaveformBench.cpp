#include "envelope_editor/EnvelopeEditor.h"
#include "look/SharedDefaultLook.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// A 3 s kick and a curve editor at the window's size.
struct ThreeSecondKick
{
    ThreeSecondKick()
    {
        processor.setParameterValue ("length", 3000.0f);
        editor.setSize (980, 420);
    }

    void refresh()
    {
        processor.renderOffline (buffer, -1, 1.0f);
        editor.setWaveform (buffer, 3.0f, processor.currentSampleRate);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::SharedResourcePointer<SharedDefaultLook> look;
    TamblorProcessor processor;
    EnvelopeEditor editor {processor};
    juce::AudioBuffer<float> buffer;
};

// What the window does for the waveform after each change of the sound: one offline render,
// mixed to mono and traced into the outline.
void waveformRefresh3s (benchmark::State& state)
{
    ThreeSecondKick kick;
    for (auto _ : state)
        kick.refresh();
    state.counters["samples"] = (double) kick.buffer.getNumSamples();
}

// The outline alone, as every zoom, pan and resize rebuilds it.
void waveformPath3s (benchmark::State& state)
{
    ThreeSecondKick kick;
    kick.refresh();
    for (auto _ : state)
        kick.editor.rebuildWaveformPath();
}
} // namespace

BENCHMARK (waveformRefresh3s)->Unit (benchmark::kMillisecond);
BENCHMARK (waveformPath3s)->Unit (benchmark::kMicrosecond);
