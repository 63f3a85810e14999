#include "../BenchCurves.h"
#include "synth/EnvelopeCursor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int sweepSamples = 44100; // one second at 44.1 kHz, note length 1 s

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
