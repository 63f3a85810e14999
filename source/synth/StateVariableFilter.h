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
    // setCutoffFrequency (hz) that reuses the tan term of a filter already set to the same
    // cutoff at the same rate (a cascade of sections retuned together needs one tan).
    void setCutoffFrequencyLike (float hz, const StateVariableFilter& tuned) noexcept
    {
        cutoffFrequency = hz;
        if (tuned.cutoffFrequency == hz && tuned.sampleRate == sampleRate && hz > 0.0f)
            updateWith (tuned.g);
        else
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

    Type getType() const noexcept { return filterType; }

    // The channel argument is the framework's; there is one channel.
    float processSample (int, float x) noexcept
    {
        switch (filterType)
        {
            case Type::bandpass:
                return process<Type::bandpass> (x);
            case Type::highpass:
                return process<Type::highpass> (x);
            case Type::lowpass:
            default:
                return process<Type::lowpass> (x);
        }
    }

    // processSample for a type known where it is called (the same maths, without the switch).
    template <Type type>
    float process (float x) noexcept
    {
        const float yHP = h * (x - s1 * (g + R2) - s2);

        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;

        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        if constexpr (type == Type::bandpass)
            return yBP;
        else if constexpr (type == Type::highpass)
            return yHP;
        else
            return yLP;
    }

private:
    void update() noexcept
    {
        updateWith (static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate)));
    }

    void updateWith (float tanTerm) noexcept
    {
        g = tanTerm;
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

    Type getType() const noexcept { return filterType; }

    float processSample (int, float x) noexcept
    {
        switch (filterType)
        {
            case Type::highpass:
                return process<Type::highpass> (x);
            case Type::allpass:
                return process<Type::allpass> (x);
            case Type::lowpass:
            default:
                return process<Type::lowpass> (x);
        }
    }

    // processSample for a type known where it is called.
    template <Type type>
    float process (float x) noexcept
    {
        const float v = G * (x - s);
        const float y = v + s;
        s = y + v;

        if constexpr (type == Type::highpass)
            return x - y;
        else if constexpr (type == Type::allpass)
            return 2 * y - x;
        else
            return y;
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
