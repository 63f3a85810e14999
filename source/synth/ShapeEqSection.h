#pragma once

#include <juce_dsp/juce_dsp.h>

// One biquad of the shape EQ with the maths of the framework's IIR::Filter<float> (transposed
// direct form II, the same operations in the same order, so the same output to the bit), inline
// and with its coefficients and state in plain members, so that a loop keeps it in registers.
struct ShapeEqSection
{
    // Normalised by a0: b0, b1, b2, a1, a2 (identity after construction).
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float processSample (float input) noexcept
    {
        const float output = (input * b0) + s1;
        s1 = (input * b1) - (output * a1) + s2;
        s2 = (input * b2) - (output * a2);
        return output;
    }

    void copyCoefficients (const ShapeEqSection& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }
};
