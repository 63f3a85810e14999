#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Measures of offline renders for the developer self-tests. Times are seconds at 48000 samples
// per second. Every channel counts; a non-finite sample counts as a difference (or level) of
// 1e9, so a broken render never passes for a quiet or unchanged one.
namespace render_comparison
{
constexpr double measureRate = 48000.0;
constexpr float nonFinite = 1.0e9f;

// Largest |a - b| over the whole renders; 1e9 when their channel counts or lengths differ.
float maxAbsDiff (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
// The same over samples floor(from * rate) up to, not including, min(floor(to * rate), lengths).
float maxAbsDiffIn (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double from, double to);
// Largest |a[i] - a[i - 1]| for i from floor(from * rate) + 1 up to min(floor(to * rate), length).
float maxSlopeIn (const juce::AudioBuffer<float>& a, double from, double to);
// Largest |a[i]| for i from floor(from * rate) up to min(floor(to * rate), length).
float peakIn (const juce::AudioBuffer<float>& a, double from, double to);
float peakOf (const juce::AudioBuffer<float>& a);
// Sum of squares after a zero-phase Butterworth high-pass at 1000 Hz.
double highBandEnergy (const juce::AudioBuffer<float>& a);
// sqrt(sum (L - R)^2 / max(sum (L + R)^2, 1e-12)); 0 for fewer than two channels.
double stereoSideMidRatio (const juce::AudioBuffer<float>& a);
} // namespace render_comparison
