#pragma once

#include "synth/HalfBandOversampler.h"
#include "synth/ShapeEqSection.h"
#include "synth/StateVariableFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// A filter cutoff that follows a target in the log domain (one pole, a few ms) and remembers
// the cutoff last given to its filter, so that coefficients are recomputed only when the
// smoothed value has moved past a relative threshold.
struct SmoothedCutoff
{
    double logHz = 0.0;      // smoothed cutoff, ln Hz
    bool started = false;    // false: the next target is taken unsmoothed
    double tunedLogHz = 0.0; // ln of the cutoff last applied to the filter
    bool tuned = false;      // false: nothing applied yet (retune on the next check)

    // One smoothing step towards logTarget with pole q; returns the smoothed ln Hz.
    double smooth (double logTarget, double q) noexcept
    {
        logHz = started ? logTarget + q * (logHz - logTarget) : logTarget;
        started = true;
        return logHz;
    }

    // True when logValue lies more than the given fraction above or below the applied cutoff
    // (|f - c| > fraction * c, tested on logs: up = ln(1 + fraction), down = ln(1 - fraction)).
    bool moved (double logValue, double up, double down) const noexcept
    {
        return ! tuned || logValue - tunedLogHz > up || logValue - tunedLogHz < down;
    }

    void markTuned (double logValue) noexcept
    {
        tunedLogHz = logValue;
        tuned = true;
    }

    // The smoothing has arrived exactly at logTarget (it stays there while the target holds).
    bool settledAt (double logTarget) const noexcept { return started && logHz == logTarget; }

    // The next smooth (logTarget, q) returns logHz unchanged, as it does once the smoothing has
    // come to rest at the target or, in doubles, a few ulps short of it.
    bool restsAt (double logTarget, double q) const noexcept
    {
        return started && logTarget + q * (logHz - logTarget) == logHz;
    }

    void resetSmoothing() noexcept { started = false; }
    void resetAll() noexcept { started = tuned = false; }
};

// One master cut section: a Butterworth filter of order 2..6 built from a first-order section
// (odd orders) and up to three state-variable sections.
struct CutSection
{
    FirstOrderFilter firstOrder;
    std::array<StateVariableFilter, 3> sections;

    bool on = false;        // the section is in the signal path
    int slope = -1;         // slope index the resonances were set for, -1 unset
    SmoothedCutoff cutoff;  // the smoothed knob or curve value (not the glided filter cutoff)

    void prepare (const juce::dsp::ProcessSpec& spec, bool highPass);
    void reset() noexcept;
    void snapToZero() noexcept;
};

// The processing of one voice slot after its generator: the 2x oversampled distortion/FX stage
// with the shape EQ, the kick filter band and the master cuts. SynthCore holds two.
struct VoiceChain
{
    VoiceChain();

    // Message thread: sizes the oversampler and prepares every filter at its rate
    // (the distortion filters and the shape EQ at twice the sample rate), then resets.
    void prepare (double newSampleRate, int blockSize);

    // Audio thread: everything back to its state after prepare.
    void reset() noexcept;

    // Audio thread: restarts of the three stages at a hard retrigger (resetCuts also when a
    // note starts in an idle slot).
    void resetDistortion() noexcept;
    void resetBand() noexcept;
    void resetCuts() noexcept;

    double sampleRate = 44100.0; // base rate; the distortion stage runs at twice this
    int maxBlockSize = 0;        // largest span the oversampler takes; 0 before prepare

    // Distortion/FX stage.
    HalfBandOversampler oversampler;
    StateVariableFilter distHighPass, distLowPass;
    SmoothedCutoff distHighPassCutoff, distLowPassCutoff; // cached and smoothed dist cutoffs
    float distHighPassHz = -1.0f, distLowPassHz = -1.0f;  // knob or curve value the filter was tuned for, -1 unset
    bool distHighPassOn = false, distLowPassOn = false;   // serial routing: filter in the path
    double analogPrevInput = 0.0;                         // last driven input of the Analog shaper
    double analogPrevValue = 0.0;                         // its antiderivative, kept to halve the work
    bool analogHasPrev = false;
    std::uint64_t noiseSeed = 7; // 48-bit generator of the Analog noise
    // Output normalisers of Soft and Tube for one amount (they depend on nothing else).
    struct ShaperNormalisers
    {
        float amount = -1.0f; // amount they were made for, -1 none
        float soft = 1.0f, tube = 1.0f;
    } shaperNormalisers;
    int fxTypeNow = -1, fxTypePrev = -1;
    float fxMorph = 1.0f; // 0..1 through a 10 ms type change (serial routing)

    // Shape EQ, run at twice the sample rate inside the distortion stage.
    std::array<ShapeEqSection, 2> shapeEq;
    float shapeEqValue = -1.0f; // d the coefficients were made for
    bool shapeEqTilt = false;
    bool shapeEqValid = false; // the coefficients match shapeEqValue and shapeEqTilt
    bool eqActive = false;

    // Kick filter band: the click's high-pass and low-pass over the whole voice.
    StateVariableFilter bandHighPass, bandLowPass;
    SmoothedCutoff bandHighPassCutoff, bandLowPassCutoff;

    // Master low cut (high-pass sections) and high cut (low-pass sections).
    CutSection lowCut, highCut;

    double time = 1.0e9; // seconds since this chain's note began
};
