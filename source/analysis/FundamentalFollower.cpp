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

bool jumps (float f, float from)
{
    return std::abs (f / from - 1.0f) > 0.25f;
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

    // The whole segment is filtered, so that the guide has no edge where the scan stopped.
    std::vector<float> guide (work, work + n);
    butterworthZeroPhase (guide.data(), n, sampleRate, std::min (2.5f * f0, 0.4f * sampleRate), false);

    // The first cycle starts where the scan's last one ended, so that the cycles stay contiguous.
    float previous = fromCrossing;
    double period = sampleRate / f0; // samples
    for (int i = std::max (from, 1); i < n; ++i)
    {
        const float g0 = guide[(size_t) i - 1], g1 = guide[(size_t) i];
        if (! (g0 <= 0.0f && g1 > 0.0f))
            continue;
        const float c = (float) (i - 1) - g0 / (g1 - g0);
        if ((double) (c - previous) < 0.6 * period)
            continue; // a wiggle of noise on the guide

        const float f = juce::jlimit (lowestHz, highestHz, sampleRate / (c - previous));
        float peak = 0.0f;
        for (int k = (int) previous; k <= std::min ((int) c, n - 1); ++k)
            peak = std::max (peak, std::abs (work[k]));
        cycles.push_back ({ previous, c, previous / sampleRate, (previous + c) * 0.5f / sampleRate, f, peak });
        period = (double) (c - previous);
        previous = c;

        // Three cycles in a row that each jump from the one before: no fundamental left to follow
        // (one odd cycle jumps twice, away and back).
        const size_t k = cycles.size();
        if (k >= 4 && jumps (cycles[k - 1].frequency, cycles[k - 2].frequency)
            && jumps (cycles[k - 2].frequency, cycles[k - 3].frequency)
            && jumps (cycles[k - 3].frequency, cycles[k - 4].frequency))
        {
            cycles.resize (k - 3);
            break;
        }
    }

    return cycles;
}
