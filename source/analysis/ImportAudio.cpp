/*
 * Reduces an imported buffer to the mono mix that gets analysed, and recovers what that mix loses
 * of a stereo source. The analysis has to come in between: its onset and input peak tell
 * makeStereoDifference where to start and how to scale, and makeStereoResidual adds that
 * difference to the residual. Both need the same mono buffer that was analysed.
 */
#include "analysis/ImportAudio.h"

#include <cmath>

namespace
{
float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

juce::AudioBuffer<float> mixToMono (const juce::AudioBuffer<float>& in)
{
    const int channels = in.getNumChannels();
    const int n = in.getNumSamples();
    if (channels == 0)
        return {};

    juce::AudioBuffer<float> mono (1, n);
    if (channels == 1)
    {
        mono.copyFrom (0, 0, in, 0, 0, n);
        return mono;
    }

    mono.clear();
    const float gain = 1.0f / (float) channels;
    for (int ch = 0; ch < channels; ++ch)
        mono.addFrom (0, 0, in, ch, 0, n, gain);
    return mono;
}

juce::AudioBuffer<float> makeStereoDifference (const ClickSample& source, const juce::AudioBuffer<float>& mono,
    const AnalysisResult& result)
{
    const int onset = juce::jmax (0, result.onsetSample);
    const int available = juce::jmin (source.audio.getNumSamples(), mono.getNumSamples());
    const int n = juce::jmax (0, available - onset);
    // An input peak of 0.5 gives a factor of 2; a zero peak leaves the level alone instead of
    // dividing by zero.
    const float scale = result.inputPeak > 0.0f ? 1.0f / result.inputPeak : 1.0f;

    juce::AudioBuffer<float> diff (2, n);
    diff.clear();
    if (source.audio.getNumChannels() < 2 || mono.getNumChannels() < 1)
        return diff;

    const float* m = mono.getReadPointer (0, onset);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* s = source.audio.getReadPointer (ch, onset);
        float* d = diff.getWritePointer (ch);
        // With 0.6 and 0.2 in a two-channel source the mix is 0.4, so the differences before
        // scaling are +0.2 and -0.2.
        for (int i = 0; i < n; ++i)
            d[i] = finiteOrZero ((s[i] - m[i]) * scale);
    }
    return diff;
}

void makeStereoResidual (AnalysisResult& result, const ClickSample& source, const juce::AudioBuffer<float>& mono)
{
    if (! result.ok || source.audio.getNumChannels() < 2 || result.residual.getNumChannels() != 1 || result.residual.getNumSamples() < 1)
        return;

    const auto diff = makeStereoDifference (source, mono, result);
    const int n = result.residual.getNumSamples();
    // The residual keeps its length: past the end of a shorter difference it stays plain, and a
    // longer difference is cut.
    const int shared = juce::jmin (n, diff.getNumSamples());

    // The residual lies in the segment's units from the onset on, as the difference does.
    juce::AudioBuffer<float> stereo (2, n);
    stereo.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        stereo.copyFrom (ch, 0, result.residual, 0, 0, n);
        stereo.addFrom (ch, 0, diff, ch, 0, shared);
    }
    result.residual = std::move (stereo);
}
