#include "analysis/OscillatorPhase.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>

// The cursor and the moving lock index give exactly the phases of per-sample valueAt and a
// search of the lock list from its start.
TEST (OscillatorPhase, MatchesThePlainPerSampleReading)
{
    juce::Random random (21);
    Envelope pitch;
    pitch.kind = EnvelopeKind::pitch;
    for (int i = 0; i < 80; ++i)
    {
        EnvelopePoint p;
        p.t = i == 0 ? 0.0f : (float) i / 70.0f; // the last ten lie beyond the note's end
        p.v = 40.0f + 400.0f * random.nextFloat();
        p.c = i % 3 == 0 ? 0.4f : 0.0f;
        p.lock = i > 0 && i % 2 == 0;
        p.lockPhase = random.nextFloat();
        pitch.points.push_back (p);
    }

    const float length = 0.6f;
    const double rate = 44100.0;
    const int n = (int) (0.7 * rate);
    const float start = 0.3f;
    const auto phases = trackOscillatorPhase (pitch, length, rate, n, start);

    std::vector<PhaseLockSegment> locks;
    pitch.computePhaseLocks (length, rate, locks);
    ASSERT_GT (locks.size(), 10u);

    ASSERT_EQ (phases.size(), (size_t) n);
    double phase = start;
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / (float) rate / length;
        float extra = 0.0f;
        for (const auto& s : locks)
            if (s.start <= t && t < s.end)
            {
                extra = s.rate;
                break;
            }
        const float f = juce::jlimit (1.0f, (float) (0.45 * rate), pitch.valueAt (std::min (1.0f, t)) + extra);
        ASSERT_EQ (phases[(size_t) i], phase) << i;
        phase += (double) f / rate;
        phase -= std::floor (phase);
    }

    EXPECT_TRUE (trackOscillatorPhase (pitch, length, rate, 0, start).empty());
}
