#include "analysis/FundamentalFollower.h"

#include "analysis/ButterworthZeroPhase.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowestHz = 20.0f, highestHz = 4000.0f;

// Frequency of the loudest spectrum bin between 20 Hz and 1 kHz of up to half a second from
// `from` (Hann window, at least 2 Hz resolution where the rate allows), 0 when there is none.
float strongestPartial (const float* work, int from, int n, float sampleRate)
{
    const int wanted = (int) std::min ((double) sampleRate * 0.5, 131072.0);
    int order = 10;
    while ((1 << order) < wanted && order < 17)
        ++order;
    const int size = 1 << order;
    const int count = std::min (n - from, size);
    if (count < 16)
        return 0.0f;

    std::vector<float> buffer ((size_t) size * 2, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) count);
        buffer[(size_t) i] = work[from + i] * w;
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (buffer.data());

    const double binHz = (double) sampleRate / size;
    const int first = std::max (1, (int) std::ceil (lowestHz / binHz));
    const int last = std::min (size / 2, (int) (1000.0 / binHz));
    int best = -1;
    for (int k = first; k <= last; ++k)
        if (best < 0 || buffer[(size_t) k] > buffer[(size_t) best])
            best = k;
    return best > 0 && buffer[(size_t) best] > 0.0f ? (float) (best * binHz) : 0.0f;
}

// +1 when f is more than 25 % above `from`, -1 when `from` is more than 25 % above f, else 0.
int jump (float from, float f)
{
    return f > 1.25f * from ? 1 : (from > 1.25f * f ? -1 : 0);
}
} // namespace

std::vector<CycleRecord> followFundamental (const float* work, int n, float sampleRate, float fromCrossing)
{
    std::vector<CycleRecord> cycles;
    const int from = (int) std::ceil (fromCrossing);
    if (from < 1 || from >= n - 2)
        return cycles;

    const float f0 = strongestPartial (work, from, n, sampleRate);
    if (f0 <= 0.0f)
        return cycles;

    // Filtered from 100 ms before the scan stopped, so that the guide's edge has died away where
    // it is read; also high-passed at the lowest pitch, so that a slow one-sided swing does not
    // hide crossings. guide[i] holds the guide at sample lead + i.
    const int lead = from - (int) std::min ((double) from, std::max (1.0, 0.1 * (double) sampleRate));
    std::vector<float> guide (work + lead, work + n);
    const int count = n - lead;
    butterworthZeroPhase (guide.data(), count, sampleRate, std::min (std::max (2.5f * f0, 600.0f), 0.4f * sampleRate), false);
    butterworthZeroPhase (guide.data(), count, sampleRate, lowestHz, true);

    // The first cycle starts where the scan's last one ended, so that the cycles stay contiguous.
    float previous = fromCrossing;
    // Crossings closer than 0.6 of the shortest of the last three periods are noise; the shortest,
    // so that one missed crossing does not make the next ones look like noise too. The first
    // cycles may lie well above the strongest partial, which mostly comes from the tail.
    const double first = sampleRate / (3.0 * f0);
    double periods[3] { first, first, first }; // samples
    for (int i = std::max (from, 1); i < n; ++i)
    {
        const float g0 = guide[(size_t) (i - 1 - lead)], g1 = guide[(size_t) (i - lead)];
        if (! (g0 <= 0.0f && g1 > 0.0f))
            continue;
        const float c = (float) (i - 1) - g0 / (g1 - g0);
        if ((double) (c - previous) < 0.6 * std::min ({ periods[0], periods[1], periods[2] }))
            continue; // a wiggle of noise on the guide

        // A swing slower than the lowest pitch is no cycle the oscillator could follow.
        if (sampleRate / (c - previous) < lowestHz)
            break;
        const float f = std::min (highestHz, sampleRate / (c - previous));
        float peak = 0.0f;
        for (int k = (int) previous; k <= std::min ((int) c, n - 1); ++k)
            peak = std::max (peak, std::abs (work[k]));
        cycles.push_back ({ previous, c, previous / sampleRate, (previous + c) * 0.5f / sampleRate, f, peak });
        periods[cycles.size() % 3] = (double) (c - previous);
        previous = c;

        // Six of the last eight steps jump by more than 25 %: no fundamental left to follow (a
        // sweep moves less per cycle, one odd crossing jumps only away and back).
        const size_t k = cycles.size();
        if (k >= 9)
        {
            int jumps = 0;
            for (size_t j = k - 8; j < k; ++j)
                jumps += jump (cycles[j - 1].frequency, cycles[j].frequency) != 0 ? 1 : 0;
            if (jumps >= 6)
            {
                cycles.resize (k - 8);
                break;
            }
        }
    }

    return cycles;
}
