#pragma once

#include "synth/EnvelopeCursor.h"
#include "synth/EnvelopeSet.h"

#include <juce_core/juce_core.h>

// The range of the knob behind per-knob curve `kind` (the order of paramCurveIds): the same
// start, end and skew as the parameter, so a 0..1 curve value maps back to knob units. Kinds
// without a range of their own (0..3, 7, out of range) are 0..1.
const juce::NormalisableRange<float>& curveKnobRange (int kind) noexcept;

// When curve i is active, its value at note time t clamped to 0..1 and mapped through the knob's
// range; otherwise knob. Real-time safe; for per-sample reads use CurveKnobReader.
float curveKnobValue (const EnvelopeSet& env, int i, float t, float knob) noexcept;

// curveKnobValue for reads at non-decreasing times, at constant cost per read. Bound to one set;
// the set must outlive it. Real-time safe.
class CurveKnobReader
{
public:
    CurveKnobReader (const EnvelopeSet& env, int i, float knobValue) noexcept
        : active (i >= 0 && i < EnvelopeSet::numCurves && env.curveActive[(size_t) i]),
          knob (knobValue),
          range (&curveKnobRange (i))
    {
        if (active)
            cursor.reset (env.curves[(size_t) i]);
    }

    float value (float t) noexcept
    {
        return active ? range->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, cursor.value (t))) : knob;
    }

    // out[i] = value (t[i]) for i = 0..n-1, read in that order, bit for bit the same: the curve
    // read in one batch, then mapped through the range in a loop of its own.
    void values (const float* t, float* out, int n) noexcept;

    const bool active;
    const float knob;

private:
    const juce::NormalisableRange<float>* range;
    EnvelopeCursor cursor;
};
