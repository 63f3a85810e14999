#pragma once

#include "synth/PhaseLockSegment.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <vector>

// How a curve interpolates: pitch curves hold Hz and interpolate on ln(max(v, 1)); every other
// curve interpolates its plain values linearly.
enum class EnvelopeKind : int
{
    pitch = 0,
    amp = 1
};

// One breakpoint. t is normalised note time (0 = note start, 1 = end of the note's length; a
// pitch curve may hold times above 1 after the note got shorter).
struct EnvelopePoint
{
    float t = 0.0f;
    float v = 0.0f;        // Hz on a pitch curve, otherwise the curve's value (normally 0..1)
    float c = 0.0f;        // bend of the segment starting here, -1..1; 0 is straight
    bool lock = false;     // phase-lock point (pitch curves only)
    float lockPhase = 0.0f; // wanted oscillator phase at this point, cycles 0..1
    bool keyFrom = false;  // keytracking starts at this pitch point
};

// The bend law: x for |k| < 1e-4, else (e^(x k) - 1) / (e^k - 1). Positive k rises late.
float shapeCurve (float x, float k) noexcept;

// One breakpoint curve of a sound. Points are kept ascending by t (editing code re-sorts after
// moving points). A plain value type: copy and move are member-wise.
//
// For many reads at non-decreasing times (the synthesiser's per-sample reads, sweeps over a
// note) use EnvelopeCursor, which gives the same values bit for bit at constant cost.
struct Envelope
{
    EnvelopeKind kind = EnvelopeKind::amp;
    std::vector<EnvelopePoint> points;

    // Value of segment i (points i and i + 1) at time t, in the interpolation domain (ln Hz for
    // pitch). The caller guarantees i + 1 < points.size(). Audio thread safe.
    float segmentValue (size_t i, float t) const noexcept;

    // The curve's value at t (Hz for pitch): 50 Hz / 0 when empty, the end values outside the
    // points. Audio thread safe; linear in the number of points, see EnvelopeCursor.
    float valueAt (float t) const noexcept;

    // The bend c that takes segment i through target (interpolation domain) at its time midpoint.
    float curveThrough (size_t i, float target) const noexcept;

    // Inserts a point at t (clamped to 0..1) on the curve as it is and returns its index; a
    // bent segment is split into two halves re-bent to follow it.
    int insertPoint (float t);

    void sortPoints();

    // Oscillator cycles between normalised times from and to, visiting the samples the
    // oscillator visits at this rate; each sample adds max(f + addHz, 1) / sampleRate.
    double countCycles (float from, float to, float lengthSeconds, float addHz, double sampleRate) const noexcept;

    // The phase-lock segments of a pitch curve for this length and rate. out is cleared first;
    // naturalPhases, when given, is cleared and receives the uncorrected phase at each lock.
    void computePhaseLocks (float lengthSeconds, double sampleRate, std::vector<PhaseLockSegment>& out,
                            std::vector<float>* naturalPhases = nullptr) const;

    // Marks point index as locked at the phase the oscillator already has there, so the sound
    // does not change. Out-of-range index: nothing happens.
    void lockPoint (int index, float lengthSeconds, double sampleRate);

    // Scales the values so that the largest becomes peak (each clamped to 0..1); a curve that
    // is all zero becomes flat at peak.
    void scalePeakTo (float peak);

    // The curve's element in the state: attribute kind and one pt child per point.
    juce::ValueTree toValueTree (const juce::Identifier& type) const;

    // Reads an element written by toValueTree. The kind comes from fallback; a missing element,
    // one with fewer than two children, or one holding a non-finite or absurd number gives a copy
    // of fallback.
    static Envelope fromValueTree (const juce::ValueTree& tree, const Envelope& fallback);
};

// The default curves of a new sound.
Envelope makeDefaultPitchEnvelope();
Envelope makeDefaultAmpEnvelope();
Envelope makeDefaultClickAmpEnvelope();
Envelope makeFlatEnvelope (float value);
