/*
 * Measures rendered audio for comparisons: largest difference, steepest step, peak, high-band
 * energy and side-to-mid ratio. Windows are given in seconds, turned into sample indices at
 * measureRate and cut to the buffer, with the end sample left out. The largest-value measures
 * start from 0, which is also their result for an empty window. Samples that aren't finite are
 * turned into nonFinite, or into an infinite energy sum, so that they show in the result.
 */
#include "state/RenderComparison.h"

#include "analysis/ButterworthZeroPhase.h"

#include <cmath>
#include <limits>
#include <vector>

namespace render_comparison
{
namespace
{
int sampleAt (double seconds) noexcept
{
    const double index = std::floor (seconds * measureRate);
    // Written as a negated test so that NaN gives 0 along with negative times.
    if (! (index > 0.0))
        return 0;
    // Infinity as an end time lands here, as casting it to int would be undefined; callers then
    // cut the index to the buffer length.
    return index >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) index;
}

float difference (float x, float y) noexcept
{
    // A NaN difference would lose the comparison in jmax and go unnoticed, so nonFinite is
    // returned in its place. Two equal infinities count as a mismatch as well.
    if (! std::isfinite (x) || ! std::isfinite (y))
        return nonFinite;
    return std::abs (x - y);
}

float level (float x) noexcept
{
    return std::isfinite (x) ? std::abs (x) : nonFinite;
}
} // namespace

float maxAbsDiff (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Lengths are compared here because maxAbsDiffIn looks only at the part both buffers have.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return nonFinite;
    return maxAbsDiffIn (a, b, 0.0, std::numeric_limits<double>::infinity());
}

float maxAbsDiffIn (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double from, double to)
{
    if (a.getNumChannels() != b.getNumChannels())
        return nonFinite;

    const int end = juce::jmin (sampleAt (to), a.getNumSamples(), b.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        const auto* x = a.getReadPointer (ch);
        const auto* y = b.getReadPointer (ch);
        for (int i = sampleAt (from); i < end; ++i)
            largest = juce::jmax (largest, difference (x[i], y[i]));
    }
    return largest;
}

float maxSlopeIn (const juce::AudioBuffer<float>& a, double from, double to)
{
    const int end = juce::jmin (sampleAt (to), a.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        const auto* x = a.getReadPointer (ch);
        // Starts one sample late because each step reads x[i - 1]; the step into the window's
        // first sample is not counted.
        for (int i = sampleAt (from) + 1; i < end; ++i)
            largest = juce::jmax (largest, difference (x[i], x[i - 1]));
    }
    return largest;
}

float peakIn (const juce::AudioBuffer<float>& a, double from, double to)
{
    const int end = juce::jmin (sampleAt (to), a.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        const auto* x = a.getReadPointer (ch);
        for (int i = sampleAt (from); i < end; ++i)
            largest = juce::jmax (largest, level (x[i]));
    }
    return largest;
}

float peakOf (const juce::AudioBuffer<float>& a)
{
    return peakIn (a, 0.0, std::numeric_limits<double>::infinity());
}

double highBandEnergy (const juce::AudioBuffer<float>& a)
{
    double sum = 0.0;
    std::vector<float> data;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        // A fresh copy for each channel: the filter overwrites its data, and the caller's buffer
        // must stay unchanged.
        data.assign (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples());
        butterworthZeroPhase (data.data(), (int) data.size(), measureRate, 1000.0f, true);
        for (const float x : data)
            sum += std::isfinite (x) ? (double) x * x : std::numeric_limits<double>::infinity();
    }
    return sum;
}

double stereoSideMidRatio (const juce::AudioBuffer<float>& a)
{
    if (a.getNumChannels() < 2)
        return 0.0;

    double side = 0.0, mid = 0.0;
    const auto* l = a.getReadPointer (0);
    const auto* r = a.getReadPointer (1);
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        side += ((double) l[i] - r[i]) * ((double) l[i] - r[i]);
        mid += ((double) l[i] + r[i]) * ((double) l[i] + r[i]);
    }
    // The floor under mid avoids a division by zero: silence gives 0, and a single frame of 1 and
    // -1 gives 2000000. A frame of 1 and 0.5 has side 0.25 and mid 2.25, so the ratio is one
    // third.
    return std::sqrt (side / juce::jmax (mid, 1.0e-12));
}
} // namespace render_comparison
