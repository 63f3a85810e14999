#include "BenchHelpers.h"
#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The whole plug-in as a host runs it: TamblorProcessor::processBlock, stereo, 44.1 kHz in
// 512-sample blocks, one note every 600 ms, reported as nanoseconds per output sample frame
// (counter ns_per_sample). The sounds: the default kick of a new instance; the full chain, every
// stage of the chain in the path (Analog shaper in serial routing with both distortion filters,
// tilt EQ, kick filter band, both master cuts at 36 dB); the worst case, the full chain under a
// keytracked, gliding, bent voice with harmonics, drive and a stereo click, every note a new
// kick (the dearer stream: each note fades the sounding kick out); that worst case with the
// distortion and cut knobs following curves, so that their filters retune all the time; and the
// worst case under legato, where after the first note one voice only glides.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int noteEvery = 26460;  // 600 ms
constexpr int blocksPerRun = 259; // about three seconds, five notes

enum class Sound
{
    defaultKick,
    fullChain,
    worstCase,
    worstCaseWithCurves,
    worstCaseLegato
};

void setFullChain (TamblorProcessor& proc)
{
    const std::pair<const char*, float> knobs[] {
        {"fxType", 5.0f}, // Analog, the dearest shaper
        {"distAmt", 0.6f},
        {"distHP", 120.0f},
        {"distLP", 6000.0f},
        {"eqShape", 4.0f},
        {"masterHP", 35.0f},
        {"masterLP", 9000.0f},
        {"masterHPSlope", 4.0f},
        {"masterLPSlope", 4.0f},
        {"clickHP", 30.0f},
        {"clickLP", 14000.0f},
    };
    for (const auto& [id, value] : knobs)
        proc.setParameterValue (id, value);

    auto& state = proc.parameters.state;
    state.setProperty ("fxSerial", 1, nullptr);
    state.setProperty ("shapeTilt", 1, nullptr);
    state.setProperty ("kickFilter", 1, nullptr);
}

// A curve over the note from a to b (normalised knob positions).
Envelope ramp (float a, float b)
{
    Envelope e;
    EnvelopePoint p;
    p.t = 0.0f;
    p.v = a;
    e.points.push_back (p);
    p.t = 1.0f;
    p.v = b;
    e.points.push_back (p);
    return e;
}

void setWorstCase (TamblorProcessor& proc, bool withCurves, bool legato)
{
    setFullChain (proc);
    const std::pair<const char*, float> knobs[] {
        {"keytrack", 1.0f},
        {"porta", 1.0f},
        {"legato", legato ? 1.0f : 0.0f},
        {"glide", 500.0f},
        {"bendUp", 12.0f},
        {"bendDown", 12.0f},
        {"oscH3", 0.7f},
        {"oscH4", 0.5f},
        {"oscDrive", 0.6f},
    };
    for (const auto& [id, value] : knobs)
        proc.setParameterValue (id, value);
    proc.parameters.state.setProperty ("driveSoft", 0, nullptr);

    // Distortion amount and gain, the dist filters and the master cuts may follow curves.
    EnvelopeSet set = *proc.getEnvelopeSet();
    set.harm = makeFlatEnvelope (0.8f);
    if (withCurves)
        for (const int curve : {7, 8, 9, 10, 13, 14})
            set.curves[(size_t) curve] = ramp (0.7f, 0.3f);
    proc.setEnvelopeSet (set);

    proc.publishClickSample (bench_helpers::makeStereoClick());
}

void renderProcessor (benchmark::State& state, Sound sound)
{
    TamblorProcessor proc;
    if (sound == Sound::fullChain)
        setFullChain (proc);
    else if (sound != Sound::defaultKick)
        setWorstCase (proc, sound == Sound::worstCaseWithCurves, sound == Sound::worstCaseLegato);
    proc.handleUpdateNowIfNeeded(); // the coupling of the knobs just set
    proc.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> out (2, blockSize);
    // The host's MIDI of every block, made before the timing (the host owns that memory).
    std::vector<juce::MidiBuffer> midi ((size_t) blocksPerRun);
    const int keys[] {36, 43, 31, 48, 38};
    int noteIndex = 0;
    for (int b = 0; b < blocksPerRun; ++b)
    {
        const long long sample = (long long) b * blockSize;
        const int intoNote = (int) (sample % noteEvery);
        if (intoNote == 0 || intoNote + blockSize > noteEvery)
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, keys[noteIndex++ % 5], (juce::uint8) 110),
                intoNote == 0 ? 0 : noteEvery - intoNote);
        if (sound != Sound::defaultKick && sound != Sound::fullChain)
            midi[(size_t) b].addEvent (bench_helpers::sweepingWheel (sample, rate), 0);
    }

    for (auto _ : state)
    {
        for (auto& block : midi)
        {
            proc.processBlock (out, block);
            benchmark::DoNotOptimize (out.getReadPointer (1));
        }
    }

    bench_helpers::reportPerSample (state, (double) blocksPerRun * blockSize, rate);
}

void BM_ProcessBlockDefaultKick (benchmark::State& state)
{
    renderProcessor (state, Sound::defaultKick);
}
void BM_ProcessBlockFullChain (benchmark::State& state)
{
    renderProcessor (state, Sound::fullChain);
}
void BM_ProcessBlockWorstCase (benchmark::State& state)
{
    renderProcessor (state, Sound::worstCase);
}
void BM_ProcessBlockWorstCaseWithCurves (benchmark::State& state)
{
    renderProcessor (state, Sound::worstCaseWithCurves);
}
void BM_ProcessBlockWorstCaseLegato (benchmark::State& state)
{
    renderProcessor (state, Sound::worstCaseLegato);
}
} // namespace

BENCHMARK (BM_ProcessBlockDefaultKick)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessBlockFullChain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessBlockWorstCase)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessBlockWorstCaseWithCurves)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessBlockWorstCaseLegato)->Unit (benchmark::kMillisecond);
