#pragma once

#include "synth/CurveKnob.h"
#include "synth/EnvelopeSet.h"
#include "synth/ParameterSnapshot.h"
#include "synth/SynthCoreMaths.h"
#include "synth/VoiceChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Helpers shared by the chain's stages (the distortion stage, the kick filter band and the
// master cuts).
namespace chain_maths
{
using synth_core::floatBits;

// Slots of EnvelopeSet::curves (the order of paramCurveIds) that the chain reads.
enum ChainCurve : int
{
    curveClickHP = 5,
    curveClickLP = 6,
    curveDistAmt = 7,
    curveDistGain = 8,
    curveDistHP = 9,
    curveDistLP = 10,
    curveEqShape = 11,
    curveMasterHP = 13,
    curveMasterLP = 14
};

// Retune thresholds on logs: the cutoff moved by more than 0.1 % of the applied one.
inline const double retuneUp = std::log1p (0.001);
inline const double retuneDown = std::log1p (-0.001);

// ln Hz, safe for anything a snapshot or curve may hold (NaN and values below 1 Hz give 0).
inline double logHz (double hz) noexcept { return std::log (juce::jmax (1.0, hz)); }

// Pole of a one-pole smoother with a 3 ms time constant at this rate.
inline double smoothingPole (double rate) noexcept { return std::exp (-1.0 / (0.003 * rate)); }

// Smoothstep (3 - 2r) r^2 of r clamped to 0..1, the blend law of every section switch.
inline double smoothstep (double r) noexcept
{
    r = juce::jlimit (0.0, 1.0, r);
    return (3.0 - 2.0 * r) * r * r;
}

// out[i] = logHz (hz[i]); a value equal to the one before reuses its log.
inline void logHzValues (const float* hz, double* out, int n) noexcept
{
    synth_core::mapReusingRepeats (hz, out, n, [] (float x) { return logHz (x); });
}

// x[i] = gainFromDb (x[i]); a value equal to the one before reuses its gain.
inline void dbToGainValues (float* x, int n) noexcept
{
    synth_core::mapReusingRepeats (x, x, n, synth_core::gainFromDb);
}

// Note position 0..1 of a sample at seconds since the note began.
struct NotePosition
{
    double origin = 0.0; // position of sample 0 of the span
    double step = 0.0;   // per sample

    NotePosition (const VoiceChain& chain, const ParameterSnapshot& p, int start, double samplesPerSecond) noexcept
    {
        const double invLength = 1.0 / juce::jmax ((double) p.length / 1000.0, 0.01);
        origin = ((double) start / chain.sampleRate + chain.time) * invLength;
        step = invLength / samplesPerSecond;
    }

    float at (int k) const noexcept { return (float) juce::jlimit (0.0, 1.0, origin + (double) k * step); }
};

// A cutoff given by the knob, or by its curve per sample, in ln Hz. A curve read at the same
// position as the one before, or giving the same value, reuses the last result (the curve
// flat or past the note's end).
class LogCutoff
{
public:
    LogCutoff (const EnvelopeSet& env, int index, float knobValue) noexcept
        : curve (env, index, knobValue), knobLog (logHz (knobValue)) {}

    double at (float t) noexcept
    {
        if (! curve.active)
            return knobLog;
        if (hasLast && floatBits (t) == lastTime)
            return lastLog;
        const float value = curve.value (t);
        if (! hasLast || floatBits (value) != lastValue)
            lastLog = logHz (value);
        hasLast = true;
        lastTime = floatBits (t);
        lastValue = floatBits (value);
        return lastLog;
    }

    // out[i] = at (t[i]) for i = 0..n-1, read in that order, the curve read in batches.
    void values (const float* t, double* out, int n) noexcept
    {
        if (! curve.active)
        {
            std::fill (out, out + n, knobLog);
            return;
        }
        constexpr int batch = 64;
        float hz[batch];
        for (int first = 0; first < n; first += batch)
        {
            const int len = std::min (batch, n - first);
            curve.values (t + first, hz, len);
            for (int i = 0; i < len; ++i)
            {
                if (! hasLast || floatBits (hz[i]) != lastValue)
                    lastLog = logHz (hz[i]);
                hasLast = true;
                lastTime = floatBits (t[first + i]);
                lastValue = floatBits (hz[i]);
                out[first + i] = lastLog;
            }
        }
    }

    bool active() const noexcept { return curve.active; }
    double knob() const noexcept { return knobLog; } // ln Hz of the knob value

private:
    CurveKnobReader curve;
    const double knobLog;
    bool hasLast = false;
    std::uint32_t lastTime = 0, lastValue = 0;
    double lastLog = 0.0;
};

// Limits a stage's span to the buffer; false when nothing is left.
inline bool clampSpan (const juce::AudioBuffer<float>& mono, int& start, int& end) noexcept
{
    start = juce::jmax (0, start);
    end = juce::jmin (end, mono.getNumSamples());
    return end > start && mono.getNumChannels() > 0;
}
} // namespace chain_maths
