#include "synth/OscShape.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr double phaseStep = 80.0 / 44100.0; // an 80 Hz kick fundamental
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A decaying sine with a little second harmonic, one cycle every 12.5 ms.
OscShape makeBenchShape (int cycles)
{
    OscShape shape;
    for (int i = 0; i < cycles; ++i)
    {
        shape.cycleStarts.push_back (0.0125f * (float) i);
        const double amp = std::pow (0.97, i);
        for (int k = 0; k < OscShape::tableLength; ++k)
        {
            const double t = twoPi * k / OscShape::periodLength;
            shape.tables.push_back ((float) (amp * (std::sin (t) + 0.2 * std::sin (2.0 * t))));
        }
    }
    shape.buildTail();
    return shape;
}

// Calls next() once per sample of a block, as the voice does, and counts the samples.
template <typename Next>
void runPerSample (benchmark::State& state, Next&& next)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += (float) next();
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Oscillator phase in periods; advance() tells whether it wrapped into a new cycle.
struct Phasor
{
    double phase = 0.0;

    bool advance() noexcept
    {
        phase += phaseStep;
        if (phase < 1.0)
            return false;
        phase -= 1.0;
        return true;
    }
};

// Baseline: the oscillator's sine path, one std::sin per sample.
void sineBaseline (benchmark::State& state)
{
    Phasor p;
    runPerSample (state, [&] {
        const double value = std::sin (twoPi * p.phase);
        p.advance();
        return value;
    });
}
BENCHMARK (sineBaseline);

void oscShapeSample (benchmark::State& state)
{
    const OscShape shape = makeBenchShape (100);
    Phasor p;
    int cycle = 0;
    runPerSample (state, [&] {
        const float value = shape.sample (cycle, p.phase);
        if (p.advance())
            cycle = (cycle + 1) % 100;
        return value;
    });
}
BENCHMARK (oscShapeSample);

void oscShapeSampleTail (benchmark::State& state)
{
    const OscShape shape = makeBenchShape (100);
    Phasor p;
    runPerSample (state, [&] {
        const float value = shape.sampleTail (p.phase);
        p.advance();
        return value;
    });
}
BENCHMARK (oscShapeSampleTail);

// Looked up once per sample in the worst case: note time in seconds at 44.1 kHz.
void oscShapeCycleIndexAt (benchmark::State& state)
{
    const OscShape shape = makeBenchShape ((int) state.range (0));
    const double end = 0.0125 * (double) state.range (0) + 0.1;
    double seconds = 0.0;
    runPerSample (state, [&] {
        const int cycle = shape.cycleIndexAt (seconds);
        seconds += 1.0 / 44100.0;
        if (seconds > end)
            seconds = 0.0;
        return cycle;
    });
}
BENCHMARK (oscShapeCycleIndexAt)->Arg (20)->Arg (200);

// Message thread, once per published shape.
void oscShapeClean (benchmark::State& state)
{
    const OscShape shape = makeBenchShape ((int) state.range (0));
    for (auto _ : state)
    {
        OscShape copy = shape;
        copy.trimBadCycles();
        copy.buildTail();
        benchmark::DoNotOptimize (copy.tailAmp);
    }
}
BENCHMARK (oscShapeClean)->Arg (20)->Arg (200)->Unit (benchmark::kMicrosecond);
} // namespace
