#include "ChainTestHelpers.h"

#include <gtest/gtest.h>

#include <array>

using namespace chain_testing;

namespace
{
struct SlopeCase
{
    int slope;
    int order;
};

const SlopeCase slopes[] = { { 0, 2 }, { 1, 3 }, { 2, 4 }, { 3, 5 }, { 4, 6 } };
} // namespace

// Each slope is a Butterworth filter of order slope + 2, for the low cut and the high cut.
TEST (MasterCut, EverySlopeIsButterworth)
{
    for (bool highPass : { true, false })
        for (const auto& s : slopes)
            for (double ratio : { 0.5, 0.8, 1.0, 1.25, 2.0 })
            {
                ChainRig rig;
                const double fc = 1000.0;
                if (highPass)
                {
                    rig.p.masterHP = (float) fc;
                    rig.p.masterHPSlope = s.slope;
                }
                else
                {
                    rig.p.masterLP = (float) fc;
                    rig.p.masterLPSlope = s.slope;
                }
                const double f = fc * ratio;
                const double expected = butterworthDb (f, fc, s.order, highPass, rig.rate);
                EXPECT_NEAR (toneGainDb (rig, Stage::cuts, f), expected, 0.05)
                    << (highPass ? "low cut" : "high cut") << " slope " << s.slope << " at " << f << " Hz";
            }
}

// The 36 dB low cut at 100 Hz is a 6th-order Butterworth high-pass at 100 Hz, also at 192 kHz.
TEST (MasterCut, SixthOrderLowCutAt100Hz)
{
    for (double rate : { 44100.0, 192000.0 })
        for (double f : { 25.0, 50.0, 100.0, 200.0, 1000.0 })
        {
            ChainRig rig (rate, 512);
            rig.p.masterHP = 100.0f;
            rig.p.masterHPSlope = 4;
            EXPECT_NEAR (toneGainDb (rig, Stage::cuts, f, 2.0), butterworthDb (f, 100.0, 6, true, rate), 0.1)
                << rate << " Hz, " << f << " Hz";
        }
}

// At their defaults both cuts are out of the path: the signal passes bit for bit.
TEST (MasterCut, DefaultsLeaveTheSignalUntouched)
{
    for (float lp : { 17000.0f, 20000.0f })
    {
        ChainRig rig;
        rig.p.masterHP = 20.0f;
        rig.p.masterLP = lp;
        const auto in = sine (30.0, rig.rate, 0.2);
        EXPECT_EQ (rig.process (Stage::cuts, in), in);
        EXPECT_FALSE (rig.chain.lowCut.on);
        EXPECT_FALSE (rig.chain.highCut.on);
    }
}

// Near the open ends the filter cutoff glides instead of jumping to the knob value.
TEST (MasterCut, CutoffGlidesNearTheEndsOfTheRanges)
{
    const auto filterCutoffAfter = [] (float hp, float lp, bool low, double rate = 44100.0) {
        ChainRig rig (rate);
        rig.p.masterHP = hp;
        rig.p.masterLP = lp;
        rig.process (Stage::cuts, std::vector<float> (64, 0.0f));
        return low ? rig.chain.lowCut.sections[0].getCutoffFrequency() : rig.chain.highCut.sections[0].getCutoffFrequency();
    };

    // Low cut at 22 Hz: 3 * 8^S(r) with r = ln(22/21) / ln(24/21).
    const double r = std::log (22.0 / 21.0) / std::log (24.0 / 21.0);
    EXPECT_NEAR (filterCutoffAfter (22.0f, 17000.0f, true), 3.0 * std::pow (8.0, smoothstep (r)), 1.0e-3);
    EXPECT_NEAR (filterCutoffAfter (20.5f, 17000.0f, true), 3.0, 1.0e-4);
    EXPECT_NEAR (filterCutoffAfter (24.0f, 17000.0f, true), 24.0, 1.0e-3);
    EXPECT_NEAR (filterCutoffAfter (100.0f, 17000.0f, true), 100.0, 1.0e-3);

    // High cut at 16000 Hz: between 15000 Hz and 0.45 * rate (at two rates); at 1000 Hz exactly 1000 Hz.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const double ceiling = 0.45 * rate;
        const double rHigh = std::log (16500.0 / 16000.0) / std::log (1.1);
        const double expected = ceiling * std::pow (15000.0 / ceiling, smoothstep (rHigh));
        const float at16k = filterCutoffAfter (20.0f, 16000.0f, false, rate);
        EXPECT_NEAR (at16k, expected, 0.05) << rate;
        EXPECT_GT (at16k, 15000.0f);
        EXPECT_LT (at16k, ceiling);
    }
    EXPECT_NEAR (filterCutoffAfter (20.0f, 1000.0f, false), 1000.0, 1.0e-2);

    // The high cut stays at least 1.06 times above the low cut.
    EXPECT_NEAR (filterCutoffAfter (1000.0f, 1000.0f, false), 1060.0, 0.05);
}

// Just inside the open end a section blends in: 20.5 Hz is a partial low cut, and the output
// is the blend x + S(r)(y - x) of the dry and the filtered signal.
TEST (MasterCut, SectionFadesInBetween20And21Hz)
{
    ChainRig blended, full;
    blended.p.masterHP = 20.5f;
    full.p.masterHP = 21.0f; // same 3 Hz filter cutoff, fully in the path
    const std::vector<float> dc (4410, 1.0f);
    const auto a = blended.process (Stage::cuts, dc);
    const auto b = full.process (Stage::cuts, dc);
    const float s = smoothstep (std::log (20.5 / 20.0) / std::log (1.05));
    for (size_t i = 0; i < dc.size(); i += 441)
        EXPECT_NEAR (a[i], 1.0f + s * (b[i] - 1.0f), 1.0e-5f) << i;
}

// A jump of the low cut from 50 to 500 Hz reaches 99.99 % of the way (in ln Hz) within about
// 28 ms, and the output has no click.
TEST (MasterCut, LowCutJumpSettlesIn28MsWithoutClick)
{
    ChainRig rig (44100.0, 64);
    rig.p.masterHP = 50.0f;
    rig.p.masterHPSlope = 4;
    const auto in = sine (3000.0, rig.rate, 0.3);
    const int jumpBlock = 100;
    std::vector<double> cutoffAtBlock;
    const auto out = rig.process (Stage::cuts, in, [&] (int block) {
        if (block == jumpBlock)
            rig.p.masterHP = 500.0f;
        cutoffAtBlock.push_back (rig.chain.lowCut.cutoff.logHz);
    });

    const double target = std::log (500.0), from = std::log (50.0);
    int settledBlock = -1;
    for (int b = jumpBlock; b < (int) cutoffAtBlock.size(); ++b)
        if ((cutoffAtBlock[(size_t) b] - from) / (target - from) >= 0.9999)
        {
            settledBlock = b;
            break;
        }
    ASSERT_GT (settledBlock, 0);
    const double settleMs = (settledBlock - jumpBlock) * 64 * 1000.0 / rig.rate;
    EXPECT_GT (settleMs, 26.0); // 0.003 s * ln 1e4 = 27.6 ms, measured in 1.45 ms blocks
    EXPECT_LT (settleMs, 29.5);

    // The 3 kHz tone passes both settings almost unchanged; a click would show as a step far
    // above the tone's own largest sample-to-sample change.
    const double toneStep = 2.0 * 0.5 * std::sin (pi * 3000.0 / rig.rate);
    float worst = 0.0f;
    for (size_t i = (size_t) (jumpBlock - 10) * 64; i < (size_t) (jumpBlock + 30) * 64; ++i)
        worst = std::max (worst, std::abs (out[i] - out[i - 1]));
    EXPECT_LT (worst, 1.05 * toneStep);
}

// A cut curve drives its own cutoff: a flat curve at 0.5 is the knob range's geometric
// midpoint, sqrt(20 * 10000) Hz for the low cut and sqrt(80 * 17000) Hz for the high cut; the
// other section stays out of the path.
TEST (MasterCut, CurveDrivesTheCutoff)
{
    for (const bool low : { true, false })
    {
        ChainRig rig;
        const int index = low ? 13 : 14;
        rig.env.curves[(size_t) index] = makeFlatEnvelope (0.5f);
        rig.env.curveActive[(size_t) index] = true;
        rig.process (Stage::cuts, std::vector<float> (64, 0.0f));
        const auto& on = low ? rig.chain.lowCut : rig.chain.highCut;
        const auto& off = low ? rig.chain.highCut : rig.chain.lowCut;
        EXPECT_TRUE (on.on) << low;
        EXPECT_FALSE (off.on) << low;
        EXPECT_NEAR (on.sections[0].getCutoffFrequency(), low ? std::sqrt (20.0 * 10000.0) : std::sqrt (80.0 * 17000.0), 0.5) << low;
    }
}

// Held knobs: from the second sample on both cuts run as the framework's own filters would, a
// 36 dB high-pass (three state-variable sections) into a 30 dB low-pass (a first-order section
// and two state-variable sections), bit for bit and across block boundaries.
TEST (MasterCut, HeldKnobsRunAsTheFrameworkFilters)
{
    ChainRig rig (44100.0, 100);
    rig.p.masterHP = 300.0f;
    rig.p.masterHPSlope = 4;
    rig.p.masterLP = 3000.0f;
    rig.p.masterLPSlope = 3;

    const juce::dsp::ProcessSpec spec { rig.rate, 100, 1 };
    const float lowFc = (float) std::exp (std::log (300.0)), highFc = (float) std::exp (std::log (3000.0));
    std::array<juce::dsp::StateVariableTPTFilter<float>, 5> svf;
    const float resonances[] { 0.5176381f, 0.70710677f, 1.9318516f, 0.618034f, 1.618034f };
    for (size_t k = 0; k < svf.size(); ++k)
    {
        svf[k].prepare (spec);
        svf[k].setType (k < 3 ? juce::dsp::StateVariableTPTFilterType::highpass : juce::dsp::StateVariableTPTFilterType::lowpass);
        svf[k].setResonance (resonances[k]);
        svf[k].setCutoffFrequency (k < 3 ? lowFc : highFc);
    }
    juce::dsp::FirstOrderTPTFilter<float> first;
    first.prepare (spec);
    first.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    first.setCutoffFrequency (highFc);

    const auto in = sine (700.0, rig.rate, 0.05);
    const auto out = rig.process (Stage::cuts, in);
    for (size_t i = 0; i < in.size(); ++i)
    {
        float y = in[i];
        for (size_t k = 0; k < 3; ++k)
            y = svf[k].processSample (0, y);
        y = first.processSample (0, y);
        for (size_t k = 3; k < 5; ++k)
            y = svf[k].processSample (0, y);
        ASSERT_EQ (out[i], y) << i;
    }
}

// A knob jump glides and comes to rest: the cut then runs on without the per-sample smoothing
// and keeps the tone it had while gliding (no step where the smoothing stops changing).
TEST (MasterCut, GlideComingToRestKeepsTheFilterRunning)
{
    ChainRig rig (44100.0, 50);
    rig.p.masterHP = 60.0f;
    rig.p.masterHPSlope = 2;
    const auto in = sine (2000.0, rig.rate, 0.5);
    const auto out = rig.process (Stage::cuts, in, [&] (int block) {
        if (block == 20)
            rig.p.masterHP = 80.0f;
    });
    const double restsAt = rig.chain.lowCut.cutoff.logHz;
    EXPECT_NEAR (restsAt, std::log (80.0), 1.0e-12);
    EXPECT_TRUE (rig.chain.lowCut.cutoff.restsAt (std::log (80.0), std::exp (-1.0 / (0.003 * rig.rate))));

    // 2 kHz passes a 4th-order high-pass at 80 Hz unchanged to within a small fraction of a dB.
    const double toneStep = 2.0 * 0.5 * std::sin (pi * 2000.0 / rig.rate);
    for (size_t i = 2000; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 1.01 * toneStep) << i;
    EXPECT_NEAR (toneAmplitude (out, 2000.0, rig.rate), 0.5, 0.005);
}
