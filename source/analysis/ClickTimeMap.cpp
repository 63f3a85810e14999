/*
 * Derives the click's playback rate, start index and gain from the parameters, then combines them
 * with the amplitude curve and stage gains for single indices.
 */
#include "analysis/ClickTimeMap.h"

#include <cmath>

namespace
{
// dB to linear, with -100 dB and below counting as silence.
float gainOf (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}
} // namespace

ClickTimeMap::ClickTimeMap (const ParameterSnapshot& p, const EnvelopeSet& env, const ClickSample& click)
    : envelopes (env),
      boundaries (env.getStageBoundaries()),
      stageGains (p.stageGains)
{
    const double clickRate = click.sampleRate > 0.0 && std::isfinite (click.sampleRate) ? click.sampleRate : 44100.0;
    // Twelve semitones up double the rate: a 44100 Hz click is then passed through at 88200
    // samples per second.
    rate = std::exp2 ((double) p.clickPitch / 12.0) * clickRate;
    // Soft start squares the fraction: 0.5 becomes 0.25, index 2500 of 10000.
    const double startFraction = p.clickSoft ? (double) p.clickStart * p.clickStart : (double) p.clickStart;
    start = startFraction * click.audio.getNumSamples();
    gain = gainOf (p.clickGain) * gainOf (p.outGain);
    lengthSeconds = std::max ((double) p.length / 1000.0, 0.01);
    useStages = stageGains.attack != 0.0f || stageGains.punch != 0.0f || stageGains.body != 0.0f || stageGains.tail != 0.0f;
}

float ClickTimeMap::gainAt (double index) const noexcept
{
    // Indices before the note or past its length take the curve's end values.
    const auto u = (float) juce::jlimit (0.0, 1.0, timeOf (index) / lengthSeconds);
    const float stage = useStages ? stageGainAt (u, boundaries, stageGains) : 1.0f;
    return envelopes.clickAmp.valueAt (u) * gain * stage;
}
