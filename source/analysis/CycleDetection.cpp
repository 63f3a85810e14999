#include "analysis/CycleDetection.h"

#include <juce_core/juce_core.h>

#include <cmath>

std::vector<float> findUpwardCrossings (const float* work, int n, double minSpacingSamples)
{
    std::vector<float> crossings;

    for (int i = 1; i < n; ++i)
    {
        const float w0 = work[i - 1];
        const float w1 = work[i];
        if (! (w0 <= 0.0f && w1 > 0.0f))
            continue;

        // The divisor is positive, since w0 <= 0 < w1. With i = 5, w0 = -1 and w1 = 3 the crossing
        // lies at 4 + 1/4 = 4.25.
        const float c = (float) (i - 1) - w0 / (w1 - w0);
        if (crossings.empty() || (double) (c - crossings.back()) >= minSpacingSamples)
            crossings.push_back (c);
    }

    return crossings;
}

CycleScan detectCycles (const std::vector<float>& crossings, const float* work, int n, float maxWork,
    float sampleRate, bool precise)
{
    CycleScan scan;
    auto& cycles = scan.cycles;
    bool loudSeen = false;

    for (size_t k = 0; k + 1 < crossings.size(); ++k)
    {
        const float c0 = crossings[k];
        const float c1 = crossings[k + 1];
        const float period = (c1 - c0) / sampleRate;
        float f = 1.0f / juce::jmax (period, 1.0e-6f);
        if (precise)
            f = juce::jlimit (20.0f, 4000.0f, f);

        float cyclePeak = 0.0f;
        const int last = juce::jmin ((int) c1, n - 1);
        for (int i = (int) c0; i <= last; ++i)
            cyclePeak = juce::jmax (cyclePeak, std::abs (work[i]));

        // Low-passed, the kick's body has not begun while no loud cycle, or a single cycle, has
        // been accepted (a distorted attack, a quiet blip, a click ahead of a silence drawn over
        // the attack): the two rules that end the kick's tone do not apply there. Precise, the
        // followed fundamental takes over where the scan stops.
        const bool weak = cyclePeak < 0.15f * maxWork;
        const bool leadIn = ! precise && (! loudSeen || cycles.size() < 2);

        if (cyclePeak < 0.004f * maxWork)
        {
            if (leadIn)
                continue;
            break;
        }

        if (f < 20.0f || f > 4000.0f)
            continue;

        // A weak cycle whose pitch jumps ends the kick's tone.
        if (! cycles.empty() && ! leadIn && weak && std::abs (f / cycles.back().frequency - 1.0f) > 0.25f)
            break;
        loudSeen = loudSeen || ! weak;

        cycles.push_back ({ c0, c1, c0 / sampleRate, (c0 + c1) * 0.5f / sampleRate, f, cyclePeak });
        scan.lastEnd = c1 / sampleRate;
    }

    while (cycles.size() > 3
           && std::abs (cycles.back().frequency / cycles[cycles.size() - 2].frequency - 1.0f) > 0.25f)
    {
        cycles.pop_back();
        scan.lastEnd = cycles.back().endCrossing / sampleRate;
    }

    return scan;
}

namespace
{
// Share of the signal's energy between two crossings (sample positions) that one sine over that
// span carries: near 1 for one cycle of a fundamental, near 0 for two.
float fundamentalShare (const float* work, int n, float from, float to)
{
    const int first = juce::jmax (0, (int) std::ceil (from)), last = juce::jmin (n - 1, (int) std::floor (to));
    if (last - first < 4)
        return 0.0f;
    double re = 0.0, im = 0.0, energy = 0.0;
    const double w = juce::MathConstants<double>::twoPi / (double) (to - from);
    for (int i = first; i <= last; ++i)
    {
        const double x = work[i], a = w * (i - from);
        re += x * std::cos (a);
        im += x * std::sin (a);
        energy += x * x;
    }
    const int count = last - first + 1;
    const double amp2 = 4.0 * (re * re + im * im) / ((double) count * count);
    return energy > 0.0 ? (float) (0.5 * amp2 * count / energy) : 0.0f;
}
} // namespace

void joinSplitCycles (std::vector<CycleRecord>& cycles, const float* work, int n, float sampleRate)
{
    const auto period = [] (const CycleRecord& c) { return c.endCrossing - c.startCrossing; };
    const auto near = [] (float a, float b) { return b > 0.0f && std::abs (a / b - 1.0f) <= 0.25f; };

    std::vector<CycleRecord> joined;
    joined.reserve (cycles.size());
    for (size_t i = 0; i < cycles.size();)
    {
        size_t count = 1;
        if (! joined.empty())
        {
            const float before = period (joined.back());
            for (size_t m = 2; m <= 3 && i + m <= cycles.size(); ++m)
            {
                bool shortCycles = true;
                float sum = 0.0f;
                for (size_t k = i; k < i + m; ++k)
                {
                    shortCycles = shortCycles && period (cycles[k]) < 0.75f * before;
                    sum += period (cycles[k]);
                }
                if (! shortCycles)
                    break;
                // A new hit rises out of a quieter cycle: its fast first cycles are not split ones.
                float groupPeak = 0.0f;
                for (size_t k = i; k < i + m; ++k)
                    groupPeak = juce::jmax (groupPeak, cycles[k].peak);
                if (groupPeak > 3.0f * joined.back().peak)
                    break;
                const bool fitsAfter = i + m < cycles.size() && period (cycles[i + m]) >= 0.75f * before
                                       && near (sum, period (cycles[i + m]));
                if (! (near (sum, before) || fitsAfter))
                    continue;
                // Joined, the span must be one cycle of a fundamental, which none of its parts is.
                const float joinedShare = fundamentalShare (work, n, cycles[i].startCrossing, cycles[i + m - 1].endCrossing);
                bool partsLess = joinedShare >= 0.5f;
                for (size_t k = i; k < i + m && partsLess; ++k)
                    partsLess = fundamentalShare (work, n, cycles[k].startCrossing, cycles[k].endCrossing) < joinedShare;
                if (partsLess)
                {
                    count = m;
                    break;
                }
            }
        }

        CycleRecord c = cycles[i];
        for (size_t k = i + 1; k < i + count; ++k)
        {
            c.endCrossing = cycles[k].endCrossing;
            c.peak = juce::jmax (c.peak, cycles[k].peak);
        }
        if (count > 1)
        {
            c.middleTime = (c.startCrossing + c.endCrossing) * 0.5f / sampleRate;
            c.frequency = sampleRate / juce::jmax (c.endCrossing - c.startCrossing, 1.0e-3f);
        }
        joined.push_back (c);
        i += count;
    }
    cycles = std::move (joined);
}
