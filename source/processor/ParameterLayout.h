#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The 15 parameters that can follow a per-knob curve; the index is the curve's slot in
// EnvelopeSet::curves and the kind argument of makeRangeForKind.
inline constexpr int numParamCurves = 15;
extern const std::array<const char*, numParamCurves> paramCurveIds;

// The 43 automatable parameters, in the order hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// start..end with the knob's midpoint at the geometric mean of the ends.
juce::NormalisableRange<float> makeSkewedRange (float start, float end);

// The parameter range of paramCurveIds[kind]; 0..1 for every kind without a range of its own.
juce::NormalisableRange<float> makeRangeForKind (int kind);

// Index of the ID in paramCurveIds, -1 when it has no per-knob curve.
int paramCurveIndex (const juce::String& parameterID);

// A float parameter's text: no unit, no negative zero, decimals fixed by its unit.
juce::String valueToText (float value, int decimals);
