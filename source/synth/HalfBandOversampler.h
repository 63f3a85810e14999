#pragma once

#include <array>
#include <vector>

// Mono 2x oversampling with the framework's half-band polyphase IIR in maximum quality and
// without its integer-latency delay: the same allpass coefficients, operations and order as
// juce::dsp::Oversampling<float> (1, 1, filterHalfBandPolyphaseIIR, true, false), so the same
// output to the bit, with the allpass states held in registers through a span.
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    // Message thread: room for spans of up to maxSamples input samples; resets.
    void prepare (int maxSamples);

    // Audio thread.
    void reset() noexcept;

    // n input samples (at most the prepared number) up to 2n samples, returned in the
    // oversampler's own buffer.
    float* processSamplesUp (const float* input, int n) noexcept;

    // The 2n samples of that buffer back down to n output samples.
    void processSamplesDown (float* output, int n) noexcept;

    static constexpr int maxStages = 16;

    // One direction's cascaded first-order allpass sections: the direct path's, then the
    // delayed path's.
    struct Path
    {
        std::array<float, maxStages> alpha {};
        std::array<float, maxStages> state {};
        int numDirect = 0, numDelayed = 0;
    };

private:
    Path upPath, downPath;
    float delayDown = 0.0f;
    std::vector<float> buffer;
};
