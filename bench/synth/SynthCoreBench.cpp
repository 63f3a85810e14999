#include "BenchHelpers.h"
#include "synth/SynthCore.h"

#include <benchmark/benchmark.h>

#include <cmath>

// SynthCore::renderBlock at 44.1 kHz in 512-sample blocks with one note every 600 ms, reported as
// nanoseconds per output sample (counter ns_per_sample). The idle core is the baseline: the
// fixed cost of a block (delay, guard, output) without a voice. The worst voice has no chain
// stage in its path; the worst case with the chain is timed through processBlock
// (bench/processor/ProcessBlockBench.cpp).
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int noteEvery = 26460;  // 600 ms
constexpr int blocksPerRun = 259; // about three seconds, five notes

enum class Sound
{
    idle,
    defaultSound,
    worstCase
};

// Keytracking with a moving bend and portamento glides, harmonics and drive, a stereo click.
void makeWorstCase (ParameterSnapshot& p, EnvelopeSet& env, SynthCore& core)
{
    p.keytrack = true;
    p.porta = true;
    p.glide = 500.0f;
    p.bendUp = p.bendDown = 12.0f;
    p.oscH2 = 1.0f;
    p.oscH3 = 0.7f;
    p.oscH4 = 0.5f;
    p.oscDrive = 0.6f;
    p.driveSoft = false;
    env.harm = makeFlatEnvelope (0.8f);

    core.setClickSample (bench_helpers::makeStereoClick());
}

void renderCore (benchmark::State& state, Sound sound)
{
    SynthCore core;
    core.prepare (rate, blockSize);
    core.setClickSample (makeBuiltInClick());
    ParameterSnapshot p;
    EnvelopeSet env;
    if (sound == Sound::worstCase)
        makeWorstCase (p, env, core);

    juce::AudioBuffer<float> out (2, blockSize);
    juce::MidiBuffer midi;
    const int keys[] {36, 43, 31, 48, 38};
    long long sample = 0;
    int noteIndex = 0;

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerRun; ++b, sample += blockSize)
        {
            midi.clear();
            const int intoNote = (int) (sample % noteEvery);
            if (sound != Sound::idle && intoNote + blockSize > noteEvery)
                midi.addEvent (juce::MidiMessage::noteOn (1, keys[noteIndex++ % 5], (juce::uint8) 110), noteEvery - intoNote);
            if (sound == Sound::worstCase)
                midi.addEvent (bench_helpers::sweepingWheel (sample, rate), 0);
            core.renderBlock (out, midi, p, env);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
    }

    bench_helpers::reportPerSample (state, (double) blocksPerRun * blockSize, rate);
}

void BM_SynthCoreIdle (benchmark::State& state)
{
    renderCore (state, Sound::idle);
}
void BM_SynthCoreDefaultSound (benchmark::State& state)
{
    renderCore (state, Sound::defaultSound);
}
void BM_SynthCoreWorstVoice (benchmark::State& state)
{
    renderCore (state, Sound::worstCase);
}
} // namespace

BENCHMARK (BM_SynthCoreIdle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SynthCoreDefaultSound)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SynthCoreWorstVoice)->Unit (benchmark::kMillisecond);
