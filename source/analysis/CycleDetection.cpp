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
