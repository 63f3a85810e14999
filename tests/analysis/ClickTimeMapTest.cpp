#include "analysis/ClickTimeMap.h"

#include <gtest/gtest.h>

#include <cmath>

// Where a click sample sounds and how loud, worked out here from the settings by hand.
namespace
{
std::shared_ptr<ClickSample> clickOf (int samples, double rate)
{
    auto c = makeClickSample();
    c->audio.setSize (1, samples);
    c->audio.clear();
    c->sampleRate = rate;
    return c;
}

double db (double x)
{
    return std::pow (10.0, x / 20.0);
}
} // namespace

TEST (ClickTimeMap, PitchStartAndSoftEdgesPlaceEachSample)
{
    EnvelopeSet env;
    env.clickAmp = makeFlatEnvelope (1.0f);
    const auto click = clickOf (2000, 48000.0);

    const struct
    {
        float pitch, start;
        bool soft;
        double rate, startIndex;
    } cases[] {
        {0.0f, 0.0f, false, 48000.0, 0.0},
        {12.0f, 0.25f, false, 96000.0, 500.0}, // an octave up plays twice as many samples a second
        {12.0f, 0.25f, true, 96000.0, 125.0},  // soft edges square the start
        {-12.0f, 0.5f, true, 24000.0, 500.0},
        {7.0f, 0.1f, false, 48000.0 * 1.4983070768766815, 200.0},
    };
    for (const auto& c : cases)
    {
        ParameterSnapshot p;
        p.clickPitch = c.pitch;
        p.clickStart = c.start;
        p.clickSoft = c.soft;
        const ClickTimeMap map (p, env, *click);
        EXPECT_NEAR (map.rate, c.rate, 1e-6 * c.rate) << c.pitch << " " << c.start;
        EXPECT_NEAR (map.start, c.startIndex, 1e-4) << c.pitch << " " << c.start;
        // Index and time are inverse; the start index sounds at the note start.
        EXPECT_NEAR (map.timeOf (c.startIndex), 0.0, 1e-9);
        EXPECT_NEAR (map.timeOf (c.startIndex + c.rate * 0.01), 0.01, 1e-9);
        EXPECT_NEAR (map.indexOf (map.timeOf (1234.5)), 1234.5, 1e-9);
    }

    // A click without a usable rate plays at 44.1 kHz.
    for (double bad : {0.0, -1.0, std::nan ("")})
    {
        const ClickTimeMap map (ParameterSnapshot(), env, *clickOf (100, bad));
        EXPECT_DOUBLE_EQ (map.rate, 44100.0) << bad;
    }
}

TEST (ClickTimeMap, GainIsTheCurveTimesClickOutputAndStageGains)
{
    EnvelopeSet env;
    env.clickAmp = makeFlatEnvelope (0.5f);
    const auto click = clickOf (4410, 44100.0);

    ParameterSnapshot p;
    p.length = 400.0f;
    p.clickGain = -6.0f;
    p.outGain = 3.0f;
    {
        const ClickTimeMap map (p, env, *click);
        EXPECT_NEAR (map.gainAt (100.0), 0.5 * db (-6.0) * db (3.0), 1e-6);
    }

    // Equal stage gains lift the whole note; a tail gain alone lifts its end.
    p.stageGains = {4.0f, 4.0f, 4.0f, 4.0f};
    {
        const ClickTimeMap map (p, env, *click);
        for (double index : {0.0, 4000.0, 17640.0})
            EXPECT_NEAR (map.gainAt (index), 0.5 * db (-6.0) * db (3.0) * db (4.0), 1e-5) << index;
    }
    p.stageGains = {0.0f, 0.0f, 0.0f, -9.0f};
    {
        const ClickTimeMap map (p, env, *click);
        EXPECT_NEAR (map.gainAt (17640.0), 0.5 * db (-6.0) * db (3.0) * db (-9.0), 1e-5); // 400 ms: the end
        EXPECT_NEAR (map.gainAt (1.0e6), map.gainAt (17640.0), 1e-9) << "times past the note read its end";
    }

    // -100 dB is silence, a little above it is not.
    p.stageGains = {};
    for (const auto& [clickDb, outDb, silent] : {std::tuple {-100.0f, 0.0f, true}, std::tuple {0.0f, -100.0f, true},
             std::tuple {-99.9f, 0.0f, false}, std::tuple {0.0f, -99.9f, false}})
    {
        p.clickGain = clickDb;
        p.outGain = outDb;
        const ClickTimeMap map (p, env, *click);
        if (silent)
            EXPECT_EQ (map.gainAt (10.0), 0.0f) << clickDb << " " << outDb;
        else
            EXPECT_GT (map.gainAt (10.0), 0.0f) << clickDb << " " << outDb;
    }
}
