#include "envelope_editor/EnvelopeEditor.h"
#include "look/SharedDefaultLook.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// What the window does for the waveform after each change of the sound: one offline render of
// a 3 s kick, mixed to mono and traced into the outline at the window's size.
void waveformRefresh3s (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::SharedResourcePointer<SharedDefaultLook> look;
    TamblorProcessor processor;
    processor.setParameterValue ("length", 3000.0f);

    EnvelopeEditor editor (processor);
    editor.setSize (980, 420);
    juce::AudioBuffer<float> buffer;

    for (auto _ : state)
    {
        processor.renderOffline (buffer, -1, 1.0f);
        editor.setWaveform (buffer, 3.0f, processor.currentSampleRate);
    }
    state.counters["samples"] = (double) buffer.getNumSamples();
}

// The outline alone, as every zoom, pan and resize rebuilds it.
void waveformPath3s (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::SharedResourcePointer<SharedDefaultLook> look;
    TamblorProcessor processor;
    processor.setParameterValue ("length", 3000.0f);

    EnvelopeEditor editor (processor);
    editor.setSize (980, 420);
    juce::AudioBuffer<float> buffer;
    processor.renderOffline (buffer, -1, 1.0f);
    editor.setWaveform (buffer, 3.0f, processor.currentSampleRate);

    for (auto _ : state)
        editor.rebuildWaveformPath();
}
} // namespace

BENCHMARK (waveformRefresh3s)->Unit (benchmark::kMillisecond);
BENCHMARK (waveformPath3s)->Unit (benchmark::kMicrosecond);
