#include "ChainTestHelpers.h"

#include "synth/Shapers.h"

#include <gtest/gtest.h>

#include <random>

using namespace chain_testing;

namespace
{
// A decaying kick-like test signal: a falling sine with a noisy attack.
std::vector<float> kickLike (double rate, double seconds, float amplitude = 0.9f, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x ((size_t) (seconds * rate));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        phase += (50.0 + 1000.0 * std::exp (-t * 40.0)) / rate;
        const double env = std::exp (-t * 4.0);
        x[i] = amplitude * (float) (env * std::sin (2.0 * pi * phase) + (t < 0.01 ? 0.3 * noise (rng) : 0.0));
    }
    return x;
}

// Every stage of the chain on.
void fullChain (ChainRig& rig)
{
    rig.p.fxSerial = true;
    rig.p.fxType = fxAnalog;
    rig.p.fxNoise = false;
    rig.p.distAmt = 0.6f;
    rig.p.eqShape = 0.5f;
    rig.p.shapeTilt = true;
    rig.p.kickFilter = true;
    rig.p.clickHP = 40.0f;
    rig.p.clickLP = 12000.0f;
    rig.p.masterHP = 30.0f;
    rig.p.masterLP = 9000.0f;
    rig.p.masterHPSlope = 4;
    rig.p.masterLPSlope = 4;
    rig.inputs.kickBandOn = true;
    rig.inputs.masterCutOn = true;
}

// A per-knob curve that jumps between the ends of its range every 5 % of the note.
Envelope jumpingCurve()
{
    Envelope e;
    for (int i = 0; i <= 20; ++i)
    {
        const float t = (float) i / 20.0f;
        e.points.push_back ({ t, 0.0f, 0.0f });
        e.points.push_back ({ t + 0.0001f, 1.0f, 0.0f });
    }
    return e;
}
} // namespace

// With every default setting the chain is out of the path: the output is the dry voice.
TEST (ProcessChain, DefaultsLeaveTheDryVoice)
{
    ChainRig rig;
    const auto in = kickLike (rig.rate, 0.3);
    EXPECT_EQ (rig.process (Stage::chain, in), in);
}

// The master cuts come after the distortion stage: a hard-clipped 200 Hz sine keeps the
// clipper's harmonics above a steep 2 kHz low cut, while its fundamental is cut. With the cut
// first the clipper would see almost nothing and make no harmonics.
TEST (ProcessChain, MasterCutsFollowTheDistortion)
{
    ChainRig rig;
    rig.p.fxSerial = true;
    rig.p.fxType = fxHard;
    rig.p.distAmt = 1.0f; // a square wave of +-1/3
    rig.p.masterHP = 2000.0f;
    rig.p.masterHPSlope = 4;
    rig.inputs.masterCutOn = true;
    const auto out = rig.process (Stage::chain, sine (200.0, rig.rate, 0.5));

    const double harmonic11 = 4.0 / (3.0 * pi * 11.0); // 2200 Hz, about 1 dB into the cut
    EXPECT_NEAR (toneAmplitude (out, 2200.0, rig.rate), harmonic11 * std::pow (10.0, butterworthDb (2200.0, 2000.0, 6, true, rig.rate) / 20.0),
        0.1 * harmonic11);
    EXPECT_GT (toneAmplitude (out, 3000.0, rig.rate), 0.5 * 4.0 / (3.0 * pi * 15.0));
    EXPECT_LT (toneAmplitude (out, 200.0, rig.rate), 1.0e-3);
}

// At a hard retrigger the current chain restarts every stage: from the split point on, the
// output is what a fresh chain gives for the samples from there. The fading chain ignores them.
TEST (ProcessChain, RestartsAtSplitPoints)
{
    const int n = 512, split = 200;
    const auto in = kickLike (44100.0, (double) n / 44100.0);

    ChainRig rig (44100.0, n);
    fullChain (rig);
    rig.inputs.splitPoints[0] = split;
    rig.inputs.numSplitPoints = 1;
    const auto out = rig.process (Stage::chain, in);

    ChainRig fresh (44100.0, n);
    fullChain (fresh);
    fresh.chain.time = (double) split / fresh.rate;
    const std::vector<float> tail (in.begin() + split, in.end());
    const auto freshOut = fresh.process (Stage::chain, tail);
    for (int i = 0; i < n - split; ++i)
        ASSERT_NEAR (out[(size_t) (split + i)], freshOut[(size_t) i], 1.0e-6f) << i;

    // Without split points (or as the fading chain) the stage runs on across the point.
    ChainRig fading (44100.0, n);
    fullChain (fading);
    fading.inputs.splitPoints[0] = split;
    fading.inputs.numSplitPoints = 1;
    fading.inputs.length = n;
    std::copy (in.begin(), in.end(), fading.buffer.getWritePointer (0));
    fading.inputs.params = &fading.p;
    fading.inputs.envelopes = &fading.env;
    SynthCore::processChain (fading.chain, fading.buffer, false, fading.inputs);
    EXPECT_GT (std::abs (fading.buffer.getSample (0, split + 5) - out[(size_t) split + 5]), 1.0e-5f);
}

// The master cuts keep running after their knobs return to the open ends, until the sections
// have switched themselves off.
TEST (ProcessChain, CutsRunOnUntilSwitchedOff)
{
    ChainRig rig;
    rig.p.masterHP = 200.0f;
    rig.inputs.masterCutOn = true;
    rig.process (Stage::chain, kickLike (rig.rate, 0.05));
    ASSERT_TRUE (rig.chain.lowCut.on);

    rig.p.masterHP = 20.0f;
    rig.inputs.masterCutOn = false;
    rig.process (Stage::chain, kickLike (rig.rate, 0.01));
    EXPECT_TRUE (rig.chain.lowCut.on); // still gliding down
    rig.process (Stage::chain, kickLike (rig.rate, 0.2));
    EXPECT_FALSE (rig.chain.lowCut.on);
}

// Cutoffs at the ends of their ranges, curves jumping between the ends, and the FX type and
// routing changed every block, at 22.05 kHz to 192 kHz: finite, and silent again after the input
// stops (no filter blows up).
TEST (ProcessChain, ExtremeSettingsStayFiniteAndStable)
{
    enum Setting
    {
        highEnds,
        lowEnds,
        jumpingCurves,
        typeEveryBlock
    };
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int setting : { highEnds, lowEnds, jumpingCurves, typeEveryBlock })
        {
            ChainRig rig (rate, 128);
            fullChain (rig);
            rig.p.length = 300.0f;
            rig.inputs.shapeEqCurveOn = setting == jumpingCurves;

            switch (setting)
            {
                case highEnds:
                    rig.p.masterHP = 10000.0f;
                    rig.p.masterLP = 80.0f;
                    rig.p.clickHP = 20000.0f;
                    rig.p.clickLP = 20.0f;
                    rig.p.distHP = 5000.0f;
                    rig.p.distLP = 100.0f;
                    rig.p.distGain = 12.0f;
                    rig.p.distAmt = 1.0f;
                    rig.p.eqShape = 1.0f;
                    break;
                case lowEnds:
                    rig.p.masterHP = 20.01f;
                    rig.p.masterLP = 16990.0f;
                    rig.p.masterHPSlope = 1;
                    rig.p.masterLPSlope = 3;
                    rig.p.clickHP = 21.5f;
                    rig.p.clickLP = 19899.0f;
                    rig.p.distHP = 20.5f;
                    rig.p.distLP = 19990.0f;
                    rig.p.eqShape = -1.0f;
                    rig.p.shapeTilt = false;
                    rig.p.fxSerial = false;
                    rig.p.fxType = fxFold;
                    break;
                case jumpingCurves:
                    for (int i : { 5, 6, 7, 8, 9, 10, 11, 13, 14 })
                    {
                        rig.env.curves[(size_t) i] = jumpingCurve();
                        rig.env.curveActive[(size_t) i] = true;
                    }
                    rig.env.dist = jumpingCurve();
                    break;
                default:
                    break;
            }

            auto in = kickLike (rate, 0.4, 1.0f, (unsigned) rate);
            in.resize ((size_t) (rate * 1.0), 0.0f); // then 0.6 s of silence
            const auto out = rig.process (Stage::chain, in, [&] (int block) {
                if (setting == typeEveryBlock)
                {
                    rig.p.fxType = block % 6;
                    rig.p.fxSerial = (block / 7) % 2 == 0;
                }
            });

            ASSERT_TRUE (allFinite (out)) << rate << " setting " << setting;
            EXPECT_LT (peakOf (out), 20.0f) << rate << " setting " << setting;
            EXPECT_LT (peakOf (out, out.size() - (size_t) (0.1 * rate)), 1.0e-3f) << rate << " setting " << setting;
        }
}

// Absurd input levels stay finite through every shaper and routing.
TEST (ProcessChain, HugeInputStaysFinite)
{
    for (int type = fxSoft; type <= fxAnalog; ++type)
        for (bool serial : { true, false })
        {
            ChainRig rig;
            fullChain (rig);
            rig.p.fxType = type;
            rig.p.fxSerial = serial;
            rig.p.fxNoise = true;
            const auto in = kickLike (rig.rate, 0.1, 1.0e5f);
            const auto out = rig.process (Stage::chain, in);
            EXPECT_TRUE (allFinite (out)) << type << " " << serial;
        }
}
