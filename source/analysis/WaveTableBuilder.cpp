#include "analysis/WaveTableBuilder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using PhasePoint = std::pair<float, float>; // phase in cycles, value

// Phase reached after a wrap at which a cycle's guard stops collecting samples of the next period.
constexpr float guardEndPhase = 0.252f;

std::vector<OscillatorRun> findRuns (const std::vector<float>& track, int cycleEnd)
{
    std::vector<OscillatorRun> runs;
    int start = 0;

    for (int i = 1; i <= cycleEnd; ++i)
    {
        if (i < cycleEnd && ! (track[(size_t) i - 1] > track[(size_t) i]))
            continue;
        if (i - start >= 2)
            runs.push_back ({ start, i, 0.0f });
        start = i;
    }

    return runs;
}

// Stable, and skipped when the points are in order already (all but the completed final cycle).
void sortByPhase (std::vector<PhasePoint>& points)
{
    const auto byPhase = [] (const PhasePoint& a, const PhasePoint& b) { return a.first < b.first; };
    if (! std::is_sorted (points.begin(), points.end(), byPhase))
        std::stable_sort (points.begin(), points.end(), byPhase);
}

// Carries the final cycle on from its last phase W to 1: with the end of the previous cycle,
// scaled to meet the last sample, where the two agree in sign and are loud enough, else with a
// raised-cosine ramp back to the cycle's first value. Then the guard from its own start.
void completeFinalRun (std::vector<PhasePoint>& points, const std::vector<float>& track, const float* work,
    const OscillatorRun& run, const OscillatorRun* previous, float u)
{
    const float w = points.back().first;
    const float bd = work[run.end - 1];
    const float bc = work[run.start];

    std::vector<PhasePoint> collected;
    if (previous != nullptr)
        for (int j = previous->start; j < run.start; ++j)
            if (track[(size_t) j] > w - 0.03f)
                collected.emplace_back (track[(size_t) j], work[j]);

    float im2 = 0.0f;
    for (const auto& p : collected)
        if (p.first <= w + 1.0e-4f)
            im2 = p.second;

    if (collected.size() >= 2 && std::abs (im2) > 0.05f * u && std::abs (bd) > 0.05f * u && bd / im2 > 0.0f)
    {
        const float g = juce::jlimit (0.5f, 2.0f, bd / im2);
        for (const auto& p : collected)
            if (p.first > w + 1.0e-4f)
                points.emplace_back (p.first, p.second * g);
    }
    else
    {
        for (int k = 1; k <= 32; ++k)
        {
            const float x = (float) k / 32.0f;
            const float ramp = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x);
            points.emplace_back (w + (1.0f - w) * x, bd + (bc - bd) * ramp);
        }
    }

    for (int j = run.start; j < run.end && track[(size_t) j] < guardEndPhase; ++j)
        points.emplace_back (track[(size_t) j] + 1.0f, work[j]);

    sortByPhase (points);
}

// True when the period of `table` is within `tolerance` RMS of `kept`'s, relative to kept's RMS.
bool alike (const float* table, const float* kept, float tolerance)
{
    double difference = 0.0, energy = 0.0;
    for (int i = 0; i < OscShape::periodLength; ++i)
    {
        const double d = (double) table[i] - kept[i];
        difference += d * d;
        energy += (double) kept[i] * kept[i];
    }
    return difference <= (double) tolerance * tolerance * energy;
}

// Entry i = the points' Catmull-Rom curve at phase i / 1024, held flat beyond its ends: a straight
// line between samples would dull the top octave, which the oscillator then dulls again.
void resample (const std::vector<PhasePoint>& points, float* table)
{
    size_t k = 0;
    for (int i = 0; i < OscShape::tableLength; ++i)
    {
        const float p = (float) i / (float) OscShape::periodLength;
        while (k + 1 < points.size() && points[k + 1].first <= p)
            ++k;

        if (p < points.front().first)
            table[i] = points.front().second;
        else if (k + 1 >= points.size())
            table[i] = points.back().second;
        else
        {
            const auto& a = points[k];
            const auto& b = points[k + 1];
            const float span = juce::jmax (b.first - a.first, 1.0e-9f);
            const float t = (p - a.first) / span;
            const float p1 = a.second, p2 = b.second;
            if (k == 0 || points[k - 1].first < 0.0f)
                table[i] = p1 + (p2 - p1) * t; // the sample before the wrap belongs to the cycle before
            else
            {
                const float p0 = points[k - 1].second;
                const float p3 = k + 2 < points.size() ? points[k + 2].second : p2;
                table[i] = p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
            }
        }
    }
}
} // namespace

std::vector<OscillatorRun> buildWaveTables (const std::vector<float>& track, const float* work, int cycleEnd,
    float sampleRate, float maxWork, OscShape& shape, const std::vector<std::pair<float, float>>& sharedSpans)
{
    // The more tables a long tail has taken, the less alike a new one must be to be left out;
    // the cap bounds the state of a long noisy or many-hit recording.
    constexpr float sharedTolerance = 0.02f;
    constexpr int maxSharedTables = 256;
    constexpr size_t maxScannedTables = 256; // a long steady tone shares its tables from here on
    const auto toleranceAfter = [] (int tables)
    { return tables < 12 ? 0.0f : sharedTolerance * std::exp2 ((float) (tables - 12) / 24.0f); };

    shape = OscShape();
    auto runs = findRuns (track, cycleEnd);
    int sharedTables = 0;

    std::vector<PhasePoint> points;
    std::vector<float> table ((size_t) OscShape::tableLength);

    for (size_t r = 0; r < runs.size(); ++r)
    {
        auto& run = runs[r];
        const OscillatorRun* previous = r > 0 ? &runs[r - 1] : nullptr;
        const bool isFinal = run.end >= cycleEnd;

        float u = 0.0f;
        for (int j = run.start; j < run.end; ++j)
            u = juce::jmax (u, std::abs (work[j]));
        run.peak = u;

        points.clear();
        if (run.start > 0)
            points.emplace_back (track[(size_t) run.start - 1] - 1.0f, work[run.start - 1]);
        for (int j = run.start; j < run.end; ++j)
            points.emplace_back (track[(size_t) j], work[j]);
        for (int j = run.end; j < cycleEnd; ++j)
        {
            if (j > run.end && track[(size_t) j - 1] > track[(size_t) j])
                break; // the next cycle has ended too
            points.emplace_back (track[(size_t) j] + 1.0f, work[j]);
            if (track[(size_t) j] > guardEndPhase)
                break;
        }
        sortByPhase (points);

        const bool isOpen = isFinal && points.back().first < 0.75f;
        if (isOpen && previous != nullptr && u < 0.25f * previous->peak)
            continue;

        if (isFinal)
            completeFinalRun (points, track, work, run, previous, u);

        resample (points, table.data());

        float tablePeak = 0.0f;
        for (float v : table)
            tablePeak = juce::jmax (tablePeak, std::abs (v));

        if (tablePeak < 1.0e-6f || tablePeak < 0.001f * maxWork)
        {
            run.peak = 0.0f;
            continue;
        }

        for (float& v : table)
            v /= tablePeak;
        if (isFinal)
            std::copy (table.begin(), table.begin() + OscShape::guardLength, table.begin() + OscShape::periodLength);

        run.peak = tablePeak;
        const float startSeconds = (float) run.start / sampleRate;
        const bool shared = shape.cycleStarts.size() >= maxScannedTables
                            || std::any_of (sharedSpans.begin(), sharedSpans.end(), [startSeconds] (const auto& span)
                                   { return startSeconds >= span.first && startSeconds < span.second; });
        if (shared && ! isFinal)
        {
            const bool full = sharedTables >= maxSharedTables;
            if (full || (! shape.cycleStarts.empty()
                            && alike (table.data(), shape.tables.data() + shape.tables.size() - OscShape::tableLength,
                                toleranceAfter (sharedTables))))
                continue;
            ++sharedTables;
        }
        shape.cycleStarts.push_back ((float) run.start / sampleRate);
        shape.tables.insert (shape.tables.end(), table.begin(), table.end());
    }

    if (shape.cycleStarts.size() < 2)
        shape = OscShape();
    else
        shape.playsWhole = true;
    shape.buildTail();

    return runs;
}
