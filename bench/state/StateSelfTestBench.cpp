#include "state/StateSelfTest.h"
#include "state/WavFileWriting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
// A real kick made exactly one second long: the shared recording, cut or padded with silence.
juce::File writeOneSecondKick (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto source = juce::File (BORVANE_TESTDATA_DIR).getChildFile ("kicks/kick01.ogg");
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr)
        return {};
    const int length = (int) std::lround (reader->sampleRate);
    juce::AudioBuffer<float> kick (1, length);
    kick.clear();
    reader->read (&kick, 0, (int) juce::jmin ((juce::int64) length, reader->lengthInSamples), 0, true, false);
    const auto file = folder.getChildFile ("kick-1s.wav");
    return writeWav24 (file, kick, reader->sampleRate) ? file : juce::File();
}

// The whole self-test on a one-second kick: every import way, the restores, the renders. The
// passed counter says whether the run was a sound one.
void BM_StateSelfTestOnOneSecondKick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("borvane-bench-statetest");
    folder.createDirectory();
    const auto kick = writeOneSecondKick (folder);

    bool passed = true;
    for (auto _ : state)
    {
        const auto report = runStateTest (kick);
        passed = passed && report.endsWith ("STATE TEST OK\n");
        benchmark::DoNotOptimize (report.length());
    }
    state.counters["passed"] = passed ? 1.0 : 0.0;
    folder.deleteRecursively();
}
BENCHMARK (BM_StateSelfTestOnOneSecondKick)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
