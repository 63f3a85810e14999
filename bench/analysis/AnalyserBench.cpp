/*
 * Times the sample analysis on recorded kicks and on generated noise, first as a whole and then
 * one refinement pass over the pitch curve it finds. Both benchmark bodies take their audio from a
 * store that fills on first use, before the timed loop starts, so loading stays out of the
 * numbers. A null name selects the noise. The pass benchmark runs the analysis once untimed, then
 * counts cycles over its points in one of three ways.
 */
#include "analysis/PitchRefinement.h"
#include "analysis/SampleAnalyser.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

namespace
{
struct Recording
{
    juce::AudioBuffer<float> audio;
    // Zero marks an entry that isn't loaded yet, which is what recording() tests.
    double sampleRate = 0.0;
};

// Read once per process; the analysis, not the decoder, is measured.
const Recording& recording (const char* name)
{
    // A map keeps its entries in place when others are added, so references returned earlier stay
    // valid.
    static std::map<std::string, Recording> cache;
    auto& r = cache[name];
    if (r.sampleRate == 0.0)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto file = juce::File (BORVANE_TESTDATA_DIR).getChildFile ("kicks").getChildFile (name);
        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
        {
            // Setting the rate also marks the entry as loaded. If no reader could be made it stays
            // 0, and the next call tries the file again.
            r.sampleRate = reader->sampleRate;
            r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        }
    }
    return r;
}

// 3 s of white noise: a precise analysis finds thousands of "cycles" whose timing the
// refinement can never meet, so it runs all of its 200 passes. The worst case, not a kick.
const Recording& noise()
{
    static const Recording r = [] {
        Recording n;
        n.sampleRate = 44100.0;
        n.audio.setSize (1, 132300);
        // A fixed seed gives the same noise in every run, so timings stay comparable. The samples
        // lie from -1 up to, but not including, 1: a draw of 0.75 becomes 0.5.
        juce::Random random (1);
        for (int i = 0; i < n.audio.getNumSamples(); ++i)
            n.audio.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
        return n;
    }();
    return r;
}

void analyse (benchmark::State& state, const char* name, bool precise)
{
    const auto& r = name != nullptr ? recording (name) : noise();
    AnalyserSettings settings;
    settings.precise = precise;
    AnalysisResult result;

    for (auto _ : state)
    {
        analyseSample (result, r.audio, r.sampleRate, settings);
        benchmark::DoNotOptimize (result.ok);
    }

    // Checked after the loop, so the error and both counters describe the last iteration.
    if (! result.ok)
        state.SkipWithError (result.error.toRawUTF8());
    state.counters["pitchPoints"] = (double) result.pitch.points.size();
    state.counters["tables"] = (double) result.shape.cycleStarts.size();
}

// One refinement pass over the precise pitch curve of a recording (every cycle-to-cycle count):
// the one-sweep count against the straightforward reading, one Envelope::countCycles per pair,
// and against that reading with a plain valueAt per sample (a search from the curve's start).
enum class PassKind
{
    oneSweep,
    countCyclesPerPair,
    valueAtPerSample
};

void refinementPass (benchmark::State& state, const char* name, PassKind kind)
{
    const auto& r = name != nullptr ? recording (name) : noise();
    AnalyserSettings settings;
    settings.precise = true;
    settings.residualMode = 2;
    AnalysisResult result;
    analyseSample (result, r.audio, r.sampleRate, settings);
    if (! result.ok)
    {
        state.SkipWithError (result.error.toRawUTF8());
        // Leaves before the timed loop, as a failed analysis gives no curve to count over.
        return;
    }

    const auto& pitch = result.pitch;
    const auto& pts = pitch.points;
    const float length = result.lengthMs * 0.001f;
    const double rate = r.sampleRate;
    std::vector<char> wanted (pts.size(), 1);
    // Entry i holds the cycles between points i - 1 and i; the two per-pair loops below leave
    // entry 0 at zero.
    std::vector<double> counts (pts.size());

    for (auto _ : state)
    {
        if (kind == PassKind::oneSweep)
            countCyclesBetweenPoints (pitch, length, rate, wanted, counts);
        else if (kind == PassKind::countCyclesPerPair)
            for (size_t i = 1; i < pts.size(); ++i)
                counts[i] = pitch.countCycles (pts[i - 1].t, pts[i].t, length, 0.0f, rate);
        else
            for (size_t i = 1; i < pts.size(); ++i)
            {
                // Point times are fractions of the length, so n turns them into sample positions.
                // With n = 22050, points at 0.25 and 0.5 give samples 5513 to 11024: rounding both
                // ends up and leaving out the last puts a sample on a shared point in one pair
                // only. At a steady 100 Hz those 5512 samples add up to about 12.5 cycles. Pitch
                // is held at 1 Hz or more, so each sample adds something.
                const double n = (double) length * rate;
                double cycles = 0.0;
                for (auto s = (long long) std::ceil (pts[i - 1].t * n); s < (long long) std::ceil (pts[i].t * n); ++s)
                    cycles += std::max ((double) pitch.valueAt ((float) ((double) s / n)), 1.0) / rate;
                counts[i] = cycles;
            }
        benchmark::DoNotOptimize (counts.data());
    }
    state.counters["pitchPoints"] = (double) pts.size();
}
} // namespace

BENCHMARK_CAPTURE (analyse, precise_kick_soft01, "kick_soft01.ogg", true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyse, precise_kick02, "kick02.ogg", true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyse, plain_kick_soft01, "kick_soft01.ogg", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyse, plain_kick02, "kick02.ogg", false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyse, precise_noise_3s, nullptr, true)->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (refinementPass, one_sweep_kick_soft01, "kick_soft01.ogg", PassKind::oneSweep)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (refinementPass, count_cycles_per_pair_kick_soft01, "kick_soft01.ogg", PassKind::countCyclesPerPair)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (refinementPass, value_at_per_sample_kick_soft01, "kick_soft01.ogg", PassKind::valueAtPerSample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (refinementPass, one_sweep_noise_3s, nullptr, PassKind::oneSweep)->Unit (benchmark::kMicrosecond);
// The noise has no valueAtPerSample run, where each sample would search a curve of thousands of
// points.
BENCHMARK_CAPTURE (refinementPass, count_cycles_per_pair_noise_3s, nullptr, PassKind::countCyclesPerPair)->Unit (benchmark::kMicrosecond);
