#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

// Mono topology-preserving filters with the framework's own maths (the same operations in the
// same order, so the same output to the bit), defined here so that the per-sample call inlines
// into the chain's loops: the framework compiles its versions out of line, for any channel count.

// Two-pole state-variable filter: low-, band- or high-pass.
class StateVariableFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    StateVariableFilter() noexcept { update(); }

    void setType (Type newType) noexcept { filterType = newType; }
    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }
    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }
    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }

    // The channel argument is the framework's; there is one channel.
    float processSample (int, float x) noexcept
    {
        const float yHP = h * (x - s1 * (g + R2) - s2);

        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;

        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        switch (filterType)
        {
            case Type::bandpass:
                return yBP;
            case Type::highpass:
                return yHP;
            case Type::lowpass:
            default:
                return yLP;
        }
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    float cutoffFrequency = 1000.0f, resonance = static_cast<float> (1.0 / std::sqrt (2.0));
};

// One-pole filter: low-, high- or all-pass.
class FirstOrderFilter
{
public:
    using Type = juce::dsp::FirstOrderTPTFilterType;

    FirstOrderFilter() noexcept { update(); }

    void setType (Type newType) noexcept { filterType = newType; }
    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }
    float getCutoffFrequency() const noexcept { return cutoffFrequency; }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        update();
        reset();
    }

    void reset() noexcept { s = 0.0f; }
    void snapToZero() noexcept { juce::dsp::util::snapToZero (s); }

    float processSample (int, float x) noexcept
    {
        const float v = G * (x - s);
        const float y = v + s;
        s = y + v;

        switch (filterType)
        {
            case Type::highpass:
                return x - y;
            case Type::allpass:
                return 2 * y - x;
            case Type::lowpass:
            default:
                return y;
        }
    }

private:
    void update() noexcept
    {
        const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        G = g / (1 + g);
    }

    float G = 0.0f, s = 0.0f;
    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    float cutoffFrequency = 1000.0f;
};
