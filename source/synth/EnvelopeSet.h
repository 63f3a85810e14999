#pragma once

#include "synth/Envelope.h"
#include "synth/PhaseLockSegment.h"
#include "synth/StageGains.h"

#include <array>
#include <vector>

class OscShape;

struct ParameterSnapshot;

// Every curve of one sound and what the audio thread derives from them. The processor publishes
// it as a shared pointer to const and replaces it whole; editors, import and undo work on copies.
struct EnvelopeSet
{
    // Per-knob curves, in the order of paramCurveIds (oscDrive ... masterLP).
    static constexpr int numCurves = 15;

    EnvelopeSet();

    Envelope pitch;    // oscillator frequency, Hz
    Envelope amp;      // oscillator layer amplitude, 0..1
    Envelope clickAmp; // click layer amplitude, 0..1
    Envelope dist;     // distortion mix, 0..1; its peak follows distMix
    Envelope harm;     // amount of the harmonics, 0..1; its peak follows oscHarm
    std::array<Envelope, numCurves> curves; // knob values normalised 0..1 through the knob's range
    std::array<bool, numCurves> curveActive {}; // set on publishing; inactive curves leave the knob in charge
    std::vector<PhaseLockSegment> phaseLocks;   // for the current length and rate, rebuilt on publishing
    std::vector<double> hitStarts;              // seconds: starts of the wave-table cycles that begin a later hit, rebuilt on publishing
    float hzAttack = 4000.0f; // pitch (Hz) at which the attack stage ends
    float hzPunch = 262.0f;   // ... the punch stage
    float hzBody = 65.0f;     // ... the body stage
    float keyFromTime = -1.0f; // normalised time of the first keyFrom pitch point, -1 when none

    // Where the pitch curve falls through the three thresholds, each search starting where the
    // previous stage ended. Real-time safe (about 1200 curve reads).
    StageBoundaries getStageBoundaries() const noexcept;

    // Fills hitStarts for a shape that plays whole in a note of lengthSeconds, by the hit rule
    // (HitRule.h) on the cycles: a cycle's level is its peak times the amp curve where it starts.
    // Message thread.
    void findHitStarts (const OscShape* shape, float lengthSeconds);

    // The kick's root note as a fractional MIDI note: where the pitch curve ends (50 Hz without
    // points), moved by the snapshot's pitchOffset.
    float getRootNote (const ParameterSnapshot& p) const noexcept;
};

// The first of 401 evenly spaced times from..1 at which the pitch curve is at or below hz; 1 when
// it stays above. Real-time safe.
float findPitchCrossing (const Envelope& pitch, float from, float hz) noexcept;

// Re-times every curve of set so that points keep their absolute times when the note length
// changes from oldLengthMs to newLengthMs (under 1 ms counts as 1 ms). Message thread.
void rescaleEnvelopeTimes (EnvelopeSet& set, float oldLengthMs, float newLengthMs);
