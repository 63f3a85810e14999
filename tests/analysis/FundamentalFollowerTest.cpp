#include "ImportTestHelpers.h"

#include "analysis/SampleAnalyser.h"

using namespace import_test;

namespace
{
// makeKick's sine falling from 180 to 50 Hz, with a burst of noise at `from` seconds, `level`
// times the kick's peak.
juce::AudioBuffer<float> kickWithNoise (double rate, double from, float level)
{
    auto kick = makeKick (1, rate, 0.8);
    juce::Random random (7);
    for (int i = (int) (from * rate); i < (int) ((from + 0.02) * rate); ++i)
        kick.addSample (0, i, 0.8f * level * (random.nextFloat() * 2.0f - 1.0f));
    return kick;
}

// The kick's fundamental at t seconds (makeKick's law).
double fundamentalAt (double t)
{
    return 50.0 + 130.0 * std::exp (-t / 0.04);
}
} // namespace

// Past a burst of noise the pitch curve keeps to the kick's fundamental to the end: loud noise
// in the body, which the cycle scan takes for cycles, or faint noise in the tail, where the scan
// stops and the fundamental is followed from there.
TEST (FundamentalFollower, PitchFollowsTheKickPastNoise)
{
    struct Case
    {
        double rate, from;
        float level;
    };
    for (const auto& c : {Case {44100.0, 0.12, 0.3f}, Case {48000.0, 0.12, 0.3f}, Case {44100.0, 0.4, 0.06f},
             Case {22050.0, 0.4, 0.06f}})
    {
        const double rate = c.rate;
        const auto kick = kickWithNoise (rate, c.from, c.level);
        AnalyserSettings settings;
        settings.precise = true;
        AnalysisResult r;
        analyseSample (r, kick, rate, settings);
        ASSERT_TRUE (r.ok) << r.error;

        const auto& points = r.pitch.points;
        const double length = r.lengthMs * 0.001;
        EXPECT_GT (points.back().t * length, 0.6) << rate;
        for (const auto& p : points)
        {
            const double t = p.t * length;
            if (p.lock && t > c.from + 0.05)
            {
                EXPECT_NEAR (p.v, fundamentalAt (t), 0.05 * fundamentalAt (t)) << t;
            }
        }
    }
}

// Absurd sample rates (a damaged header) give a result or a message, with finite curves.
TEST (FundamentalFollower, AbsurdRatesGiveAResultOrAMessage)
{
    const auto kick = kickWithNoise (44100.0, 0.4, 0.06f);
    for (double rate : {5.0, 50.0, 1.0e7, 1.0e10})
    {
        AnalyserSettings settings;
        settings.precise = true;
        AnalysisResult r;
        analyseSample (r, kick, rate, settings);
        if (! r.ok)
        {
            EXPECT_TRUE (r.error.isNotEmpty()) << rate;
            continue;
        }
        for (const auto& p : r.pitch.points)
            EXPECT_TRUE (std::isfinite (p.v) && std::isfinite (p.t)) << rate;
        EXPECT_TRUE (std::isfinite (r.lengthMs)) << rate;
    }
}

// A recording of several hits: each later hit is scanned as the first was, so that the pitch
// curve climbs back to each hit's own sweep instead of following the tail's pitch into it.
TEST (FundamentalFollower, LaterHitsKeepTheirOwnSweep)
{
    const double rate = 44100.0, spacing = 0.4;
    juce::AudioBuffer<float> hits (1, (int) (3 * spacing * rate));
    double phase = 0.0;
    for (int i = 0; i < hits.getNumSamples(); ++i)
    {
        const double t = std::fmod (i / rate, spacing);
        if (t < 1.0 / rate)
            phase = 0.0;
        hits.setSample (0, i, 0.8f * (float) (std::exp (-t / 0.05) * std::sin (juce::MathConstants<double>::twoPi * phase)));
        phase += fundamentalAt (t) / rate;
    }

    AnalyserSettings settings;
    settings.precise = true;
    AnalysisResult r;
    analyseSample (r, hits, rate, settings);
    ASSERT_TRUE (r.ok) << r.error;
    const double length = r.lengthMs * 0.001;
    for (int hit = 0; hit < 3; ++hit)
    {
        int checked = 0;
        for (const auto& p : r.pitch.points)
        {
            const double t = p.t * length - hit * spacing;
            if (p.lock && t > 0.005 && t < 0.1)
            {
                EXPECT_NEAR (p.v, fundamentalAt (t), 0.05 * fundamentalAt (t)) << "hit " << hit << " at " << t;
                ++checked;
            }
        }
        EXPECT_GT (checked, 8) << "hit " << hit;
    }
}
