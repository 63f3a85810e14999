#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// Message-thread work of the processor on a 3 s kick at 44.1 kHz: one offline render of the
// whole note with the full chain (seconds of audio per second of work as the speed-up over real
// time), and one click-drawing stroke over the largest span the editor shows (100 ms), with the
// default sound's render as the baseline in the same run.
namespace
{
constexpr double noteSeconds = 3.0;

std::unique_ptr<TamblorProcessor> makeKick (bool fullChain)
{
    auto p = std::make_unique<TamblorProcessor>();
    p->prepareToPlay (44100.0, 512);
    p->setParameterValue ("length", (float) (noteSeconds * 1000.0));
    if (fullChain)
    {
        p->setParameterValue ("fxType", 5.0f); // Analog
        p->setParameterValue ("distAmt", 0.5f);
        p->setParameterValue ("eqShape", 4.0f);
        p->setParameterValue ("masterHP", 35.0f);
        p->setParameterValue ("masterLP", 9000.0f);
        p->setParameterValue ("masterHPSlope", 4.0f);
        p->setParameterValue ("masterLPSlope", 4.0f);
        p->setParameterValue ("clickHP", 30.0f);
        p->setParameterValue ("clickLP", 14000.0f);
        auto& state = p->parameters.state;
        state.setProperty ("fxSerial", 1, nullptr);
        state.setProperty ("shapeTilt", 1, nullptr);
        state.setProperty ("kickFilter", 1, nullptr);
    }
    p->handleUpdateNowIfNeeded();
    return p;
}

void reportRealTime (benchmark::State& state)
{
    // Seconds of kick rendered per second of work: the speed-up over real time.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * noteSeconds, benchmark::Counter::kIsRate);
}

// Argument 0: the default sound (the baseline); 1: the full chain.
void RenderOffline3s (benchmark::State& state)
{
    auto p = makeKick (state.range (0) != 0);
    juce::AudioBuffer<float> out;
    for (auto _ : state)
    {
        p->renderOffline (out, -1, 1.0f);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealTime (state);
}
BENCHMARK (RenderOffline3s)->ArgName ("fullChain")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One stroke of 100 ms with the given tool on a SYNTHESIS kick; each stroke starts from the same
// click (the undo step it pushes is taken back outside the timing).
void ClickStroke100ms (benchmark::State& state)
{
    auto p = makeKick (true);
    p->parameters.state.setProperty ("importChoice", 1, nullptr);
    p->setSilentClick();
    const int tool = (int) state.range (0);
    std::vector<std::pair<float, float>> stroke;
    for (int i = 0; i <= 200; ++i)
        stroke.push_back ({0.01f + 0.1f * (float) i / 200.0f, 0.5f * std::sin (0.2f * (float) i)});

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (p->applyClickDrawing (stroke, tool, false));
        state.PauseTiming();
        p->undo();
        state.ResumeTiming();
    }
}
BENCHMARK (ClickStroke100ms)->ArgName ("tool")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMillisecond);
} // namespace
