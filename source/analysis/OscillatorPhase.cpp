/*
 * Runs the oscillator's phase along a pitch envelope without making sound, and returns the phase,
 * in cycles, at the start of each sample. The envelope's phase-lock segments are computed first,
 * and their rates are added to its pitch while they last.
 */
#include "analysis/OscillatorPhase.h"

#include "synth/EnvelopeCursor.h"

#include <juce_core/juce_core.h>

#include <cmath>

std::vector<double> trackOscillatorPhase (const Envelope& pitch, float lengthSeconds, double sampleRate,
    int numSamples, float startPhase)
{
    std::vector<PhaseLockSegment> locks;
    pitch.computePhaseLocks (lengthSeconds, sampleRate, locks);

    std::vector<double> phases ((size_t) juce::jmax (0, numSamples));
    EnvelopeCursor cursor (pitch);
    const float srf = (float) sampleRate;
    const float maxHz = (float) (0.45 * sampleRate);
    size_t lock = 0; // the segments are ordered and disjoint, and t only grows
    double phase = startPhase;

    for (size_t i = 0; i < phases.size(); ++i)
    {
        const float t = (float) i / srf / lengthSeconds;
        // Segments that have ended are passed for good; the end itself no longer belongs to a
        // segment.
        while (lock < locks.size() && ! (t < locks[lock].end))
            ++lock;
        const float extra = lock < locks.size() && locks[lock].start <= t ? locks[lock].rate : 0.0f;
        const float f = juce::jlimit (1.0f, maxHz, cursor.value (juce::jmin (1.0f, t)) + extra);

        phases[i] = phase;
        // Stored before this step, so phases[0] is startPhase. At 441 Hz and 44100 samples per
        // second each step adds 0.01.
        phase += (double) f / sampleRate;
        if (phase >= 1.0) // a step is below half a cycle: this is phase - floor (phase)
            phase -= 1.0;
    }

    return phases;
}
