#pragma once

#include "synth/ClickSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// What the benchmarks of several areas share: the sound of the worst case and the counters.
namespace bench_helpers
{
// The built-in click made stereo, its right channel at half level (so a side signal plays).
inline std::shared_ptr<ClickSample> makeStereoClick()
{
    auto click = makeBuiltInClick();
    auto stereo = makeClickSample();
    const int n = click->audio.getNumSamples();
    stereo->audio.setSize (2, n);
    stereo->audio.copyFrom (0, 0, click->audio, 0, 0, n);
    stereo->audio.copyFrom (1, 0, click->audio, 0, 0, n);
    stereo->audio.applyGain (1, 0, n, 0.5f);
    return stereo;
}

// A pitch wheel that sweeps slowly up and down, so the bend moves in every block.
inline juce::MidiMessage sweepingWheel (long long sample, double rate)
{
    const double position = std::sin ((double) sample / rate * 3.0);
    return juce::MidiMessage::pitchWheel (1, juce::jlimit (0, 16383, 8192 + (int) (position * 8191.0)));
}

// Nanoseconds per output sample (ns_per_sample) and times faster than real time (x_realtime).
inline void reportPerSample (benchmark::State& state, double samplesPerIteration, double rate)
{
    const double samples = (double) state.iterations() * samplesPerIteration;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}
} // namespace bench_helpers
