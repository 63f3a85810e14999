#include "synth/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Our oversampler against the framework's, bit for bit: spans of several lengths (one sample,
// odd, the prepared maximum), a signal with denormal-range tails for the state snapping, and a
// reset in the middle.
TEST (HalfBandOversampler, MatchesTheFrameworksBitForBit)
{
    constexpr int maxBlock = 512;
    juce::dsp::Oversampling<float> reference (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (maxBlock);
    HalfBandOversampler ours;
    ours.prepare (maxBlock);

    std::vector<float> a (maxBlock), b (maxBlock);
    int sample = 0;
    const int lengths[] { 1, 7, 512, 64, 3, 300, 512, 1, 100 };
    for (int round = 0; round < 2; ++round)
    {
        for (const int n : lengths)
        {
            for (int i = 0; i < n; ++i, ++sample)
            {
                // A decaying chirp that ends far below the snapping threshold.
                const double t = sample / 44100.0;
                a[(size_t) i] = b[(size_t) i] = (float) (std::exp (-t * 400.0) * std::sin (2000.0 * t * (1.0 + 20.0 * t)));
            }

            float* data = a.data();
            juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
            auto up = reference.processSamplesUp (block);
            const float* ourUp = ours.processSamplesUp (b.data(), n);
            ASSERT_EQ (up.getNumSamples(), (size_t) (2 * n));
            for (int k = 0; k < 2 * n; ++k)
            {
                ASSERT_EQ (up.getChannelPointer (0)[k], ourUp[k]) << round << " " << n << " " << k;
                // Something non-linear in between, the same on both sides.
                up.getChannelPointer (0)[k] = std::tanh (3.0f * up.getChannelPointer (0)[k]);
            }
            float* ourBuffer = ours.processSamplesUp (b.data(), 0); // the same buffer, nothing processed
            for (int k = 0; k < 2 * n; ++k)
                ourBuffer[k] = up.getChannelPointer (0)[k];

            reference.processSamplesDown (block);
            ours.processSamplesDown (b.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << round << " " << n << " " << i;
        }
        reference.reset();
        ours.reset();
    }
}
