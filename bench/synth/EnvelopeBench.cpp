#include "synth/EnvelopeCursor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int sweepSamples = 44100; // one second at 44.1 kHz, note length 1 s

// A falling pitch curve over the whole note: 3 points like the default, or 150 like an analysed
// kick. range(1) != 0 makes it an amp curve instead.
Envelope benchCurve (int numPoints, bool pitch)
{
    Envelope e;
    e.kind = pitch ? EnvelopeKind::pitch : EnvelopeKind::amp;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> bend (-0.6f, 0.6f);
    for (int i = 0; i < numPoints; ++i)
    {
        const float x = (float) i / (float) (numPoints - 1);
        EnvelopePoint p;
        p.t = x;
        p.v = pitch ? 40.0f + 1200.0f * (1.0f - x) * (1.0f - x) : 1.0f - x * x;
        p.c = bend (rng);
        e.points.push_back (p);
    }
    return e;
}

// read (e) sweeps the curve sample by sample over the note with the evaluation under test.
template <typename Read>
void sweep (benchmark::State& state, Read read)
{
    const auto e = benchCurve ((int) state.range (0), state.range (1) == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (read (e));
    state.SetItemsProcessed (state.iterations() * sweepSamples);
}

void BM_ValueAtSweep (benchmark::State& state)
{
    sweep (state, [] (const Envelope& e)
           {
               float sum = 0.0f;
               for (int s = 0; s < sweepSamples; ++s)
                   sum += e.valueAt ((float) s / (float) sweepSamples);
               return sum;
           });
}

void BM_CursorSweep (benchmark::State& state)
{
    sweep (state, [] (const Envelope& e)
           {
               EnvelopeCursor cursor (e);
               float sum = 0.0f;
               for (int s = 0; s < sweepSamples; ++s)
                   sum += cursor.value ((float) s / (float) sweepSamples);
               return sum;
           });
}

void BM_CountCycles (benchmark::State& state)
{
    const auto e = benchCurve ((int) state.range (0), true);
    for (auto _ : state)
        benchmark::DoNotOptimize (e.countCycles (0.0f, 1.0f, 1.0f, 0.0f, 44100.0));
    state.SetItemsProcessed (state.iterations() * sweepSamples);
}
} // namespace

// Args: number of points, 0 pitch / 1 amp. The cursor is compared with valueAt in the same run.
BENCHMARK (BM_ValueAtSweep)->ArgNames ({ "points", "amp" })->Args ({ 3, 0 })->Args ({ 150, 0 })->Args ({ 3, 1 })->Args ({ 150, 1 });
BENCHMARK (BM_CursorSweep)->ArgNames ({ "points", "amp" })->Args ({ 3, 0 })->Args ({ 150, 0 })->Args ({ 3, 1 })->Args ({ 150, 1 });
BENCHMARK (BM_CountCycles)->ArgName ("points")->Arg (3)->Arg (150);
