/*
 * Allocates click payloads; the copying and the synthesising function both start from the blank
 * payload, so a field they leave unset keeps its default, as the empty mask of the synthesised
 * click does.
 */
#include "synth/ClickSample.h"

#include "synth/Lcg48.h"

#include <cmath>
#include <cstdint>

std::shared_ptr<ClickSample> makeClickSample()
{
    return std::make_shared<ClickSample>();
}

std::shared_ptr<ClickSample> copyClickSample (const ClickSample& source)
{
    auto copy = makeClickSample();
    copy->audio = source.audio;
    copy->mask = source.mask;
    copy->sampleRate = source.sampleRate;
    copy->name = source.name;
    return copy;
}

std::shared_ptr<ClickSample> makeBuiltInClick()
{
    constexpr int length = 1764; // 40 ms at 44.1 kHz
    constexpr double rate = 44100.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    std::uint64_t noiseState = 7; // seed of the noise burst: the same click every time

    auto click = makeClickSample();
    // setSize does not clear the samples here; the loop below writes all of them.
    click->audio.setSize (1, length);
    click->sampleRate = rate;
    click->name = "Built-in click";

    auto* out = click->audio.getWritePointer (0);
    double phase = 0.0; // cycles

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;

        // Falls from 2500 Hz towards 700 Hz with a 4 ms time constant in the exponent.
        const double frequency = 700.0 * std::pow (25.0 / 7.0, std::exp (-t / 0.004));
        // Sums the frequency sample by sample, since sin (twoPi * frequency * t) would not follow
        // the stated pitch while frequency changes.
        phase += frequency / rate;
        const float tone = (float) std::sin (twoPi * phase) * (float) std::exp (-t / 0.007);

        const float noise = 2.0f * nextLcg48Uniform (noiseState) - 1.0f;

        out[i] = ((float) std::exp (-t / 0.0025) * noise * 0.35f + tone) * 0.9f;
    }

    return click;
}
