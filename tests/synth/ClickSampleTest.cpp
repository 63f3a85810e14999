/*
 * Checks the generated click against its formula, and the rules for copying a click sample and for
 * using its mask. The built-in click is recomputed here in double precision and also judged by its
 * peak, decay and zero crossings. The other tests build samples by hand, change a copy to see that
 * the source stays as it was, and try mask sizes around the audio length.
 */
#include "synth/ClickSample.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Zero counts as positive, so -0.1, 0, 0.1 is one change. Only pairs inside the range are
// compared, and a range of fewer than two samples gives 0.
int countSignChanges (const float* x, int from, int to)
{
    int changes = 0;
    for (int i = from + 1; i < to; ++i)
        if ((x[i - 1] < 0.0f) != (x[i] < 0.0f))
            ++changes;
    return changes;
}
} // namespace

TEST (BuiltInClick, LayoutAndSamplesFollowTheFormula)
{
    const auto click = makeBuiltInClick();
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->audio.getNumChannels(), 1);
    EXPECT_EQ (click->audio.getNumSamples(), 1764);
    EXPECT_EQ (click->sampleRate, 44100.0);
    EXPECT_EQ (click->name, juce::String ("Built-in click"));
    EXPECT_FALSE (click->hasMask());

    // First step of the 48-bit generator after seed 7; the chirp starts at 2500 Hz.
    const std::uint64_t s = (7ull * 25214903917ull + 11ull) & ((1ull << 48) - 1);
    // Dropping the low 16 of 48 bits leaves 32, which map to -1 up to just below 1. For seed 7
    // this is about -0.999.
    const double noise0 = 2.0 * (double) (s >> 16) / 4294967296.0 - 1.0;
    // At time zero each decay factor is 1, so none appears here. The phase advances before the
    // sine is taken, hence one step of 2500 Hz and not sin (0). The two terms nearly cancel, to
    // about -0.0008.
    const double expected = 0.9 * (0.35 * noise0 + std::sin (juce::MathConstants<double>::twoPi * 2500.0 / 44100.0));
    EXPECT_NEAR (click->audio.getSample (0, 0), expected, 1e-6);

    // Later samples against the whole formula in double precision, so that each decay constant
    // and the chirp's fall are pinned where they matter (the noise has gone by 1000).
    std::uint64_t seed = 7;
    double phase = 0.0;
    std::vector<double> reference;
    for (int i = 0; i < 1764; ++i)
    {
        const double t = i / 44100.0;
        // Phase is a running sum in cycles, so every sample must be computed in order even though
        // few are compared. The frequency starts at 700 * 25 / 7 = 2500 and falls towards 700.
        phase += 700.0 * std::pow (25.0 / 7.0, std::exp (-t / 0.004)) / 44100.0;
        seed = (seed * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        const double noise = 2.0 * std::min ((double) (seed >> 16) / 4294967296.0, 0.9999999) - 1.0;
        const double tone = std::sin (juce::MathConstants<double>::twoPi * phase) * std::exp (-t / 0.007);
        reference.push_back ((std::exp (-t / 0.0025) * noise * 0.35 + tone) * 0.9);
    }
    for (int i : { 1, 37, 100, 441, 1000, 1763 })
        EXPECT_NEAR (click->audio.getSample (0, i), reference[(size_t) i], 2e-6) << i;
}

TEST (BuiltInClick, DeterministicFiniteAndFalling)
{
    const auto a = makeBuiltInClick();
    const auto b = makeBuiltInClick();
    ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
    // Comparing bytes is stricter than comparing floats, as it also tells -0 from 0. The length
    // check before it keeps the read inside both buffers.
    EXPECT_EQ (std::memcmp (a->audio.getReadPointer (0), b->audio.getReadPointer (0),
                   sizeof (float) * (size_t) a->audio.getNumSamples()),
        0);

    EXPECT_TRUE (testing_helpers::allFinite (a->audio));
    // The formula cannot exceed 0.9 * (0.35 + 1) = 1.215.
    EXPECT_LT (testing_helpers::peak (a->audio), 1.25f);

    // Decays: the last 10 ms are far quieter than the first 5 ms.
    const auto& audio = a->audio;
    EXPECT_LT (audio.getRMSLevel (0, 1323, 441), 0.05f * audio.getRMSLevel (0, 0, 220));

    // In 20..40 ms the noise has died away and the chirp sits just above 700 Hz:
    // about 2 * 706 Hz * 20 ms = 28 zero crossings.
    const int crossings = countSignChanges (audio.getReadPointer (0), 882, 1764);
    EXPECT_GE (crossings, 26);
    EXPECT_LE (crossings, 30);
}

TEST (ClickSample, MakeAndCopy)
{
    const auto empty = makeClickSample();
    EXPECT_EQ (empty->audio.getNumSamples(), 0);
    EXPECT_EQ (empty->mask.getNumSamples(), 0);
    EXPECT_EQ (empty->sampleRate, 44100.0);
    EXPECT_TRUE (empty->name.isEmpty());

    auto source = makeClickSample();
    source->audio.setSize (2, 100);
    // setSize alone does not promise zeroed samples, so the buffer is cleared before its one
    // marker is set. The marker sits in channel 1, where a copy of the first channel alone would
    // miss it.
    source->audio.clear();
    source->audio.setSample (1, 10, 0.5f);
    source->mask.setSize (1, 100);
    source->mask.clear();
    source->mask.setSample (0, 20, 0.75f);
    source->sampleRate = 48000.0;
    source->name = "Snap";

    const auto copy = copyClickSample (*source);
    // This compares the pointers, not the contents: the copy must be a separate object.
    ASSERT_NE (copy, source);
    EXPECT_EQ (copy->audio.getNumChannels(), 2);
    EXPECT_EQ (copy->audio.getSample (1, 10), 0.5f);
    EXPECT_TRUE (copy->hasMask());
    EXPECT_EQ (copy->mask.getSample (0, 20), 0.75f);
    EXPECT_EQ (copy->sampleRate, 48000.0);
    EXPECT_EQ (copy->name, juce::String ("Snap"));

    // The copy owns its samples.
    copy->audio.setSample (1, 10, -1.0f);
    copy->mask.setSample (0, 20, 0.0f);
    // With shared storage these would now read -1 and 0.
    EXPECT_EQ (source->audio.getSample (1, 10), 0.5f);
    EXPECT_EQ (source->mask.getSample (0, 20), 0.75f);
}

TEST (ClickSample, MaskCountsOnlyAtTheAudioLength)
{
    struct Case
    {
        int audioLength, maskChannels, maskLength;
        bool usable;
    };
    // The mask is tried one sample short, one sample long and with no channels. In the last case
    // the lengths match at 0, yet there is nothing to mask, so equal length alone is not enough.
    const Case cases[] {
        { 100, 1, 100, true },
        { 100, 1, 99, false },
        { 100, 1, 101, false },
        { 100, 0, 0, false },
        { 0, 1, 0, false },
    };

    for (const auto& c : cases)
    {
        ClickSample click;
        click.audio.setSize (1, c.audioLength);
        click.mask.setSize (c.maskChannels, c.maskLength);
        EXPECT_EQ (click.hasMask(), c.usable) << c.audioLength << " / " << c.maskLength;
    }
}
