#include "analysis/SampleAnalyser.h"
#include "synth/HitRule.h"

#include "analysis/ButterworthZeroPhase.h"
#include "analysis/CycleDetection.h"
#include "analysis/FundamentalFollower.h"
#include "analysis/OscillatorPhase.h"
#include "analysis/PitchRefinement.h"
#include "analysis/SimplifyPolyline.h"
#include "analysis/WaveTableBuilder.h"
#include "synth/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Seconds to samples toward zero; NaN gives 0 and absurd rates stay far from overflow.
juce::int64 truncSamples (double samples)
{
    if (! (samples == samples))
        return 0;
    return (juce::int64) juce::jlimit (-1.0e15, 1.0e15, samples);
}

// A corrupt (non-finite) sample is read as silence.
float readable (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}

// Phase in cycles, 0 <= result < 1.
float wrapPhase (float x)
{
    const float f = x - std::floor (x);
    // For a tiny negative x such as -1e-9 the subtraction rounds to exactly 1.0f, which would
    // break the upper bound, so that case becomes 0.
    return f < 1.0f ? f : 0.0f;
}

// The crossover: 60 Hz at least, otherwise splitHz up to 0.4 of the sample rate.
float splitCutoff (float splitHz, float sampleRate)
{
    return splitHz < 60.0f ? 60.0f : std::min (splitHz, sampleRate * 0.4f);
}

// Sample positions where a new hit starts after `from` (samples), by the hit rule on the peaks
// of each millisecond (a hit may take a few milliseconds to rise).
std::vector<int> findLaterHits (const float* work, int n, float sampleRate, float maxWork, float from)
{
    std::vector<int> hits;
    const int frame = std::max (1, (int) std::lround (0.001 * (double) sampleRate));
    constexpr int history = (int) (hit_rule::quietSeconds * 1000.0 + 0.5), rise = (int) (hit_rule::riseSeconds * 1000.0 + 0.5),
                  spacing = (int) (hit_rule::apartSeconds * 1000.0 + 0.5); // frames
    const int frames = n / frame;
    std::vector<float> peaks ((size_t) frames, 0.0f);
    for (int j = 0; j < frames; ++j)
        for (int i = j * frame; i < (j + 1) * frame; ++i)
            peaks[(size_t) j] = std::max (peaks[(size_t) j], std::abs (work[i]));

    for (int j = (int) (from / (float) frame) + history + rise; j < frames; ++j)
    {
        if (peaks[(size_t) j] < hit_rule::loudShare * maxWork)
            continue;
        const float before = *std::max_element (peaks.begin() + (j - rise - history), peaks.begin() + (j - rise));
        if (peaks[(size_t) j] > hit_rule::riseGain * before)
        {
            int start = j;
            while (start > j - rise && peaks[(size_t) start - 1] > hit_rule::startGain * before)
                --start;
            hits.push_back ((start - 1) * frame);
            j += spacing - 1;
        }
    }
    return hits;
}

EnvelopePoint makePoint (float t, float v, bool lock = false, float lockPhase = 0.0f)
{
    EnvelopePoint p;
    p.t = t;
    p.v = v;
    p.lock = lock;
    p.lockPhase = lockPhase;
    return p;
}

// One point per cycle after the starting point; returns the index of the last locked cycle (the
// last cycle when precise, the first when none is locked). Precise, wherever the pitch jumps by
// more than 25 % from one cycle to the next (a loud odd cycle, where the followed fundamental
// takes over from the scanned cycles, a new hit), two unlocked points make a step: a straight
// line between the two cycle middles could not hold one cycle, and the refinement starts a new
// chain after it.
size_t buildPitchCurve (Envelope& pitch, const std::vector<CycleRecord>& cycles, float length, float startPhase,
    float maxWork, bool precise, float sampleRate)
{
    pitch.kind = EnvelopeKind::pitch;
    pitch.points.clear();
    pitch.points.push_back (makePoint (0.0f, cycles.front().frequency));

    size_t lastLocked = precise ? cycles.size() - 1 : 0;
    for (size_t k = 0; k < cycles.size(); ++k)
    {
        const auto& c = cycles[k];
        if (precise && k > 0 && std::abs (c.frequency / cycles[k - 1].frequency - 1.0f) > 0.25f)
        {
            const float step = c.startTime / length;
            pitch.points.push_back (makePoint (step, cycles[k - 1].frequency));
            pitch.points.push_back (makePoint (std::min (step + 1.0f / sampleRate / length, c.middleTime / length), c.frequency));
        }
        if (precise)
            pitch.points.push_back (makePoint (c.middleTime / length, c.frequency, true, wrapPhase (0.5f - startPhase + 2.0f)));
        else if (c.peak >= 0.15f * maxWork)
        {
            pitch.points.push_back (makePoint (c.startTime / length, c.frequency, true, wrapPhase (1.0f - startPhase)));
            lastLocked = k;
        }
        else
            pitch.points.push_back (makePoint (c.startTime / length, c.frequency));
    }

    return lastLocked;
}

// The weak cycles after the last locked one, simplified in octaves.
void simplifyPitchTail (Envelope& pitch, size_t lastLockedCycle)
{
    // Cycle k sits at index k + 1, so with lastLockedCycle 3 the tail begins at point 5. In
    // precise mode this equals points.size() and nothing is simplified.
    const size_t tailStart = lastLockedCycle + 2; // point 0 is the starting point
    auto& points = pitch.points;
    if (points.size() <= tailStart + 2)
        return;

    std::vector<std::pair<float, float>> tail;
    // In octaves a fall from 200 to 100 Hz weighs the same as one from 100 to 50 Hz, so one
    // tolerance suits the whole tail. This needs positive frequencies.
    for (size_t i = tailStart; i < points.size(); ++i)
        tail.emplace_back (points[i].t, std::log2 (points[i].v));

    points.resize (tailStart);
    for (const auto& [t, octave] : simplifyPolyline (tail, 0.005f, 48))
        points.push_back (makePoint (t, std::exp2 (octave)));
}

void buildPreciseAmp (Envelope& amp, const std::vector<OscillatorRun>& runs, float sampleRate, float length)
{
    auto& points = amp.points;
    for (const auto& run : runs)
        points.push_back (makePoint ((float) run.start / sampleRate / length, juce::jlimit (0.0f, 1.0f, run.peak)));

    // The curve must begin at t = 0: a first run that starts later has its level extended back,
    // and no runs at all give a silent curve.
    if (points.empty() || points.front().t > 0.0f)
        points.insert (points.begin(), makePoint (0.0f, points.empty() ? 0.0f : points.front().v));
    points.push_back (makePoint (1.0f, 0.0f));
}

void buildCycleAmp (Envelope& amp, const CycleScan& scan, float length)
{
    std::vector<std::pair<float, float>> line { { 0.0f, 0.0f } };
    // Added only when the first cycle starts late, since at time 0 it would repeat the point
    // already there. The test on lastEnd below avoids a second point at t = 1 in the same way.
    if (scan.cycles.front().startTime > 0.0f)
        line.emplace_back (scan.cycles.front().startTime / length, 0.0f);
    for (const auto& c : scan.cycles)
        line.emplace_back (c.middleTime / length, juce::jlimit (0.0f, 1.0f, c.peak));
    line.emplace_back (scan.lastEnd / length, 0.0f);
    if (length > scan.lastEnd)
        line.emplace_back (1.0f, 0.0f);

    for (const auto& [t, v] : simplifyPolyline (line, 0.01f, 96))
        amp.points.push_back (makePoint (t, v));
}

// The segment minus the oscillator playing the analysed curves (and tables, when there are any).
void subtractResynthesis (float* residual, const std::vector<float>& seg, const AnalysisResult& result,
    const std::vector<double>& phases, float length)
{
    const double sr = result.sampleRate;
    const float srf = (float) sr;
    const auto& shape = result.shape;
    const bool useTables = ! shape.isEmpty();
    EnvelopeCursor amp (result.amp);
    int cycle = -1;
    float heldAmp = 0.0f; // on the table path the amplitude holds for a whole cycle

    for (size_t i = 0; i < seg.size(); ++i)
    {
        const float t = (float) i / srf / length;
        float a = t <= 1.0f ? amp.value (t) : 0.0f;
        const double phase = phases[i];
        float osc;

        if (useTables)
        {
            // A falling phase, such as 0.98 to 0.01, marks a wrap. Table and level are picked
            // together there and kept until the next wrap, so neither changes in mid-cycle.
            if (i == 0 || phase < phases[i - 1])
            {
                cycle = shape.cycleIndexAt ((double) i / sr);
                heldAmp = a;
            }
            a = heldAmp;
            osc = cycle < 0 ? (float) std::sin (juce::MathConstants<double>::twoPi * phase) : shape.sample (cycle, phase);
        }
        else
            osc = (float) std::sin (juce::MathConstants<double>::twoPi * phase);

        // From t = 1 on nothing is subtracted and the residual equals the segment.
        residual[i] = seg[i] - (t < 1.0f ? osc * a : 0.0f);
    }
}
} // namespace

AnalysisResult& analyseSample (AnalysisResult& out, const juce::AudioBuffer<float>& audio, double sampleRate,
    const AnalyserSettings& settings)
{
    out = AnalysisResult();
    out.sampleRate = sampleRate;

    const auto fail = [&out] (const char* message) -> AnalysisResult& {
        out.error = message;
        return out;
    };

    const int numSamples = audio.getNumChannels() > 0 ? audio.getNumSamples() : 0;
    if (numSamples < 64)
        return fail ("Sample too short");

    const float* x = audio.getReadPointer (0);
    const bool precise = settings.precise;

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (readable (x[i])));
    if (peak < 1.0e-5f)
        return fail ("Sample is silent");

    // The segment: from just before the first loud sample to 20 ms after the last audible one.
    juce::int64 firstLoud = 0;
    while (std::abs (readable (x[firstLoud])) < 0.02f * peak)
        ++firstLoud;
    const juce::int64 onset = std::max ((juce::int64) 0, firstLoud - truncSamples (0.0005 * sampleRate));

    juce::int64 lastAudible = numSamples - 1;
    while (lastAudible > onset && std::abs (readable (x[lastAudible])) < 0.001f * peak)
        --lastAudible;
    const juce::int64 end = std::min ({ (juce::int64) numSamples, lastAudible + truncSamples (0.02 * sampleRate) + 1,
        onset + truncSamples ((double) settings.maxLengthSeconds * sampleRate) });
    if (end - onset < 64)
        return fail ("No transient found");

    const int n = (int) (end - onset);
    std::vector<float> seg ((size_t) n);
    for (int i = 0; i < n; ++i)
        seg[(size_t) i] = readable (x[onset + i]) * (1.0f / peak);

    const float srf = (float) sampleRate;
    auto work = seg;
    if (! precise)
        butterworthZeroPhase (work.data(), n, sampleRate, splitCutoff (settings.splitHz, srf), false);

    const double spacing = precise ? (double) settings.minCrossingSpacingMs * 0.001 * sampleRate : 0.0;
    const auto crossings = findUpwardCrossings (work.data(), n, spacing);
    if (crossings.size() < 3)
        return fail ("No pitch found (try a higher split frequency)");

    float maxWork = 0.0f;
    for (float w : work)
        maxWork = std::max (maxWork, std::abs (w));

    auto scan = detectCycles (crossings, work.data(), n, maxWork, srf, precise);
    if (scan.cycles.size() < 2)
        return fail ("Too few cycles found");

    // Precise, the scan's stop rules say where the signal stopped looking tonal, not where the
    // kick ends: from there its fundamental is followed to the end of the segment (unless the
    // scan ran to the end of the signal). A later hit is scanned cycle by cycle like the first,
    // and followed again where that scan stops.
    std::vector<std::pair<float, float>> followedSpans; // seconds
    const CycleRecord lastScanned = scan.cycles.back(); // a copy: the vector grows below
    if (precise && (float) n - lastScanned.endCrossing > 2.0f * (lastScanned.endCrossing - lastScanned.startCrossing))
    {
        const auto hits = findLaterHits (work.data(), n, srf, maxWork, lastScanned.endCrossing);
        float from = lastScanned.endCrossing;
        for (size_t h = 0;; ++h)
        {
            while (h < hits.size() && (float) hits[h] <= from)
                ++h;
            const auto next = h < hits.size() ? std::lower_bound (crossings.begin(), crossings.end(), (float) hits[h])
                                              : crossings.end();
            const int until = next != crossings.end() ? (int) std::ceil (*next) : n;
            const auto followed = followFundamental (work.data(), until, srf, from);
            followedSpans.emplace_back (from / srf, (float) until / srf);
            scan.cycles.insert (scan.cycles.end(), followed.begin(), followed.end());
            if (next == crossings.end())
                break;

            const auto hit = detectCycles (std::vector<float> (next, crossings.end()), work.data(), n, maxWork, srf, true);
            if (hit.cycles.size() < 2)
            {
                from = followed.empty() ? from : followed.back().endCrossing;
                continue;
            }
            scan.cycles.insert (scan.cycles.end(), hit.cycles.begin(), hit.cycles.end());
            from = hit.cycles.back().endCrossing;
        }
        scan.lastEnd = scan.cycles.back().endCrossing / srf;
    }

    if (precise)
        joinSplitCycles (scan.cycles, work.data(), n, srf);

    // The kick lasts as long as the recording is audible.
    const float length = (float) n / srf; // seconds
    out.lengthMs = 1000.0f * length;
    out.startPhase = wrapPhase (-(scan.cycles.front().frequency * scan.cycles.front().startTime));

    const size_t lastLocked = buildPitchCurve (out.pitch, scan.cycles, length, out.startPhase, maxWork, precise, srf);
    if (precise)
        refineLockedPitch (out.pitch, length, sampleRate, std::getenv ("BORVANE_DEBUGPITCH") != nullptr);
    if (! precise) // every precise cycle is locked: there is no tail to simplify
        simplifyPitchTail (out.pitch, lastLocked);

    std::vector<double> phases;
    out.amp.kind = EnvelopeKind::amp;
    if (precise)
    {
        phases = trackOscillatorPhase (out.pitch, length, sampleRate, n, out.startPhase);
        const std::vector<float> track (phases.begin(), phases.end());
        const int cycleEnd = (int) std::min ((double) n, std::ceil ((double) length * sampleRate));
        const auto runs = buildWaveTables (track, work.data(), cycleEnd, srf, maxWork, out.shape, followedSpans);
        buildPreciseAmp (out.amp, runs, srf, length);
    }
    else
        buildCycleAmp (out.amp, scan, length);

    if (settings.residualMode != 2)
    {
        out.residual.setSize (1, n);
        float* residual = out.residual.getWritePointer (0);

        if (settings.residualMode != 0)
        {
            std::copy (seg.begin(), seg.end(), residual);
            butterworthZeroPhase (residual, n, sampleRate, splitCutoff (settings.splitHz, srf), true);
        }
        else
        {
            if (phases.empty())
                phases = trackOscillatorPhase (out.pitch, length, sampleRate, n, out.startPhase);
            subtractResynthesis (residual, seg, out, phases, length);
        }
    }

    out.onsetSample = (int) onset;
    out.inputPeak = peak;
    out.ok = true;
    return out;
}
