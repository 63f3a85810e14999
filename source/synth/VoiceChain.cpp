/*
 * Sets filter types and rates for a voice's distortion, band and cut stages, and returns their
 * running state to a known start. Preparation comes first and ends in a full reset, which runs the
 * three stage resets and then clears the remaining caches. The stage resets can also run alone at
 * a retrigger, and they differ in how much cached tuning they discard.
 */
#include "synth/VoiceChain.h"

namespace
{
using SvfType = juce::dsp::StateVariableTPTFilterType;
using FirstOrderType = juce::dsp::FirstOrderTPTFilterType;
} // namespace

void CutSection::prepare (const juce::dsp::ProcessSpec& spec, bool highPass)
{
    firstOrder.setType (highPass ? FirstOrderType::highpass : FirstOrderType::lowpass);
    firstOrder.prepare (spec);
    for (auto& s : sections)
    {
        s.setType (highPass ? SvfType::highpass : SvfType::lowpass);
        s.prepare (spec);
    }
    reset();
}

void CutSection::reset() noexcept
{
    firstOrder.reset();
    for (auto& s : sections)
        s.reset();
    on = false;
    // No slope index equals -1, so the resonances count as unset.
    slope = -1;
    cutoff.resetAll();
}

void CutSection::snapToZero() noexcept
{
    firstOrder.snapToZero();
    for (auto& s : sections)
        s.snapToZero();
}

VoiceChain::VoiceChain() = default;

void VoiceChain::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, blockSize);
    oversampler.prepare (maxBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), 1 };
    // Twice the samples in the same time: 48000 Hz with 512 samples becomes 96000 Hz with 1024.
    const juce::dsp::ProcessSpec doubled { 2.0 * sampleRate, (juce::uint32) juce::jmax (1, 2 * blockSize), 1 };

    distHighPass.setType (SvfType::highpass);
    distLowPass.setType (SvfType::lowpass);
    distHighPass.prepare (doubled);
    distLowPass.prepare (doubled);
    for (auto& f : shapeEq)
        f.reset();

    bandHighPass.setType (SvfType::highpass);
    bandLowPass.setType (SvfType::lowpass);
    bandHighPass.prepare (spec);
    bandLowPass.prepare (spec);

    lowCut.prepare (spec, true);
    highCut.prepare (spec, false);

    reset();
}

void VoiceChain::reset() noexcept
{
    resetDistortion();
    resetBand();
    resetCuts();

    // Caches unset, so that every filter is retuned on its next use.
    distHighPassHz = distLowPassHz = -1.0f;
    // The stage resets keep the tuned flag of these four; after a rate change, coefficients for an
    // unchanged cutoff would otherwise pass as current.
    for (auto* c : { &distHighPassCutoff, &distLowPassCutoff, &bandHighPassCutoff, &bandLowPassCutoff })
        c->resetAll();
    noiseSeed = 7;
    fxTypeNow = fxTypePrev = -1;
    fxMorph = 1.0f;
    shapeEqValue = -1.0f;
    shapeEqTilt = false;
    shapeEqValid = false;
    eqActive = false;
    // Roughly 31 years, so the chain doesn't look as if its note has just begun.
    time = 1.0e9;
}

void VoiceChain::resetDistortion() noexcept
{
    oversampler.reset();
    distHighPass.reset();
    distLowPass.reset();
    for (auto& f : shapeEq)
        f.reset();
    analogPrevInput = analogPrevValue = 0.0;
    analogHasPrev = false;
    // Only the glide restarts: the next target is taken at once, while the record of the applied
    // cutoff stays, avoiding a needless retune.
    distHighPassCutoff.resetSmoothing();
    distLowPassCutoff.resetSmoothing();
    distHighPassOn = distLowPassOn = false;
}

void VoiceChain::resetBand() noexcept
{
    bandHighPass.reset();
    bandLowPass.reset();
    bandHighPassCutoff.resetSmoothing();
    bandLowPassCutoff.resetSmoothing();
}

void VoiceChain::resetCuts() noexcept
{
    // Unlike the band reset, this also forgets slope and tuned cutoff, and takes both cuts out of
    // the path.
    lowCut.reset();
    highCut.reset();
}
