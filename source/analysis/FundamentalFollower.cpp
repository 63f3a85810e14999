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

    // The whole segment is filtered, so that the guide has no edge where the scan stopped.
    std::vector<float> guide (work, work + n);
    // Also high-passed at the lowest pitch, so that a slow one-sided swing does not hide crossings.
    butterworthZeroPhase (guide.data(), n, sampleRate, std::min (2.5f * f0, 0.4f * sampleRate), false);
    butterworthZeroPhase (guide.data(), n, sampleRate, lowestHz, true);

    // The first cycle starts where the scan's last one ended, so that the cycles stay contiguous.
    float previous = fromCrossing;
    // Crossings closer than 0.6 of the shortest of the last three periods are noise; the shortest,
    // so that one missed crossing does not make the next ones look like noise too.
    double periods[3] { sampleRate / f0, sampleRate / f0, sampleRate / f0 }; // samples
    for (int i = std::max (from, 1); i < n; ++i)
    {
        const float g0 = guide[(size_t) i - 1], g1 = guide[(size_t) i];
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

        // Three jumps in a row, up, down and up again or the other way round: no fundamental left
        // to follow (one odd cycle jumps twice, away and back; a fast sweep jumps one way).
        const size_t k = cycles.size();
        if (k >= 4)
        {
            const int a = jump (cycles[k - 4].frequency, cycles[k - 3].frequency);
            const int b = jump (cycles[k - 3].frequency, cycles[k - 2].frequency);
            const int c3 = jump (cycles[k - 2].frequency, cycles[k - 1].frequency);
            if (a != 0 && b == -a && c3 == a)
            {
                cycles.resize (k - 3);
                break;
            }
        }
    }

    return cycles;
}
