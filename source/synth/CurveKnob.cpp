#include "synth/CurveKnob.h"

#include "synth/SynthCoreMaths.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// A range whose midpoint is the geometric mean of its ends.
juce::NormalisableRange<float> geometric (float start, float end)
{
    const double a = start, b = end;
    const double mid = std::sqrt (a * b);
    return {start, end, 0.0f, (float) (std::log (0.5) / std::log ((mid - a) / (b - a))), false};
}

juce::NormalisableRange<float> linear (float start, float end, float step)
{
    return {start, end, step, 1.0f, false};
}

// Index order of paramCurveIds: oscDrive, oscH2, oscH3, oscH4, clickPitch, clickHP, clickLP,
// distAmt, distGain, distHP, distLP, eqShape, outGain, masterHP, masterLP; then the 0..1 fallback.
const std::array<juce::NormalisableRange<float>, EnvelopeSet::numCurves + 1> ranges {
    linear (0.0f, 1.0f, 0.0f), linear (0.0f, 1.0f, 0.0f), linear (0.0f, 1.0f, 0.0f),
    linear (0.0f, 1.0f, 0.0f), linear (-24.0f, 24.0f, 0.01f), geometric (20.0f, 20000.0f),
    geometric (20.0f, 20000.0f), linear (0.0f, 1.0f, 0.0f), linear (-24.0f, 12.0f, 0.1f),
    geometric (20.0f, 5000.0f), geometric (100.0f, 20000.0f), linear (-10.0f, 10.0f, 0.1f),
    linear (-48.0f, 12.0f, 0.1f), geometric (20.0f, 10000.0f), geometric (80.0f, 17000.0f),
    linear (0.0f, 1.0f, 0.0f)};
} // namespace

const juce::NormalisableRange<float>& curveKnobRange (int kind) noexcept
{
    return ranges[kind >= 0 && kind < EnvelopeSet::numCurves ? (size_t) kind : (size_t) EnvelopeSet::numCurves];
}

float curveKnobValue (const EnvelopeSet& env, int i, float t, float knob) noexcept
{
    if (i < 0 || i >= EnvelopeSet::numCurves || ! env.curveActive[(size_t) i])
        return knob;
    return curveKnobRange (i).convertFrom0to1 (juce::jlimit (0.0f, 1.0f, env.curves[(size_t) i].valueAt (t)));
}

void CurveKnobReader::values (const float* t, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    if (! active)
    {
        std::fill (out, out + n, knob);
        return;
    }

    cursor.values (t, out, n);

    // convertFrom0to1's operations on the clamped value (its own clamp then leaves it as it is;
    // none of these ranges has conversion functions or a symmetric skew).
    const float start = range->start, width = range->end - range->start, skew = range->skew;
    if (range->symmetricSkew)
    {
        for (int i = 0; i < n; ++i)
            out[i] = range->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, out[i]));
        return;
    }
    if (skew == 1.0f)
    {
        for (int i = 0; i < n; ++i)
            out[i] = start + width * juce::jlimit (0.0f, 1.0f, out[i]);
        return;
    }

    // A skewed range: the clamp and the final scaling in loops of their own around the libm
    // calls; a proportion equal to the one before maps as it did.
    for (int i = 0; i < n; ++i)
        out[i] = juce::jlimit (0.0f, 1.0f, out[i]);
    synth_core::mapReusingRepeats (out, out, n, [skew] (float proportion)
        { return proportion > 0.0f ? std::exp (std::log (proportion) / skew) : proportion; });
    for (int i = 0; i < n; ++i)
        out[i] = start + width * out[i];
}
