#include "ChainTestHelpers.h"

#include "processor/ParameterLayout.h"
#include "synth/Shapers.h"

#include <gtest/gtest.h>

using namespace chain_testing;

namespace
{
// A constant input: the oversampler passes it unchanged once settled, so the stage's output
// settles at the shaped value and every step shows how the shaping changes.
std::vector<float> constant (double rate, double seconds, float value = 0.5f)
{
    return std::vector<float> ((size_t) (seconds * rate), value);
}

float shaped (int type, float x, float amount)
{
    VoiceChain scratch;
    return applyShaper (type, x, amount, scratch, false);
}

ChainRig& serialRig (ChainRig& rig, int type)
{
    rig.p.fxSerial = true;
    rig.p.fxType = type;
    rig.p.fxNoise = false;
    return rig;
}
} // namespace

// Serial routing: a change of type blends the two shapers over 10 ms of note time.
TEST (DistortionStage, SerialTypeChangeMorphsOver10Ms)
{
    ChainRig rig (48000.0, 48); // 1 ms blocks
    serialRig (rig, fxSoft);
    const int switchBlock = 100;
    const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.2), [&] (int block) {
        if (block == switchBlock)
            rig.p.fxType = fxTube;
    });

    const float soft = shaped (fxSoft, 0.5f, 0.3f), tube = shaped (fxTube, 0.5f, 0.3f);
    ASSERT_GT (std::abs (soft - tube), 0.02f);
    const auto at = [&] (double ms) { return out[(size_t) (switchBlock * 48 + ms * 48.0)]; };
    EXPECT_NEAR (at (-1.0), soft, 1.0e-4f);
    EXPECT_NEAR (at (5.0), 0.5f * (soft + tube), 2.0e-3f);    // half way
    EXPECT_GT (std::abs (at (9.0) - tube), 0.05f * std::abs (soft - tube)); // not yet there
    EXPECT_NEAR (at (10.5), tube, 1.0e-4f);
    EXPECT_EQ (rig.chain.fxMorph, 1.0f);
}

// Switching to Off in serial routing fades the wet part out over 10 ms; in parallel routing a
// type change takes effect at once.
TEST (DistortionStage, SwitchToOffFadesInSerialAndIsImmediateInParallel)
{
    for (bool serial : { true, false })
    {
        ChainRig rig (48000.0, 48);
        serialRig (rig, fxHard).p.fxSerial = serial;
        rig.p.distAmt = 0.6f;
        const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.2), [&] (int block) {
            if (block == 100)
                rig.p.fxType = fxOff;
        });
        const float wet = shaped (fxHard, 0.5f, 0.6f);
        // Parallel routing adds the shaper's own contribution, shape(s) - s, on top of the dry signal.
        const float before = serial ? wet : 0.5f + (wet - 0.5f);
        const auto at = [&] (double ms) { return out[(size_t) (100 * 48 + ms * 48.0)]; };
        EXPECT_NEAR (at (-1.0), before, 1.0e-4f) << serial;
        if (serial)
        {
            EXPECT_NEAR (at (5.0), 0.5f * (wet + 0.5f), 2.0e-3f);
            EXPECT_NEAR (at (10.5), 0.5f, 1.0e-4f);
        }
        else
        {
            EXPECT_NEAR (at (2.0), 0.5f, 1.0e-4f); // only the oversampler's own settling
        }
    }
}

// The first type after a reset starts without a morph.
TEST (DistortionStage, NoMorphOnFirstUse)
{
    ChainRig rig (48000.0, 48);
    serialRig (rig, fxSoft);
    const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.05));
    EXPECT_NEAR (out[240], shaped (fxSoft, 0.5f, 0.3f), 1.0e-4f);
}

// With the dist curve at 0 both routings pass the dry signal (apart from the oversampler).
TEST (DistortionStage, DistCurveAtZeroPassesDry)
{
    for (bool serial : { true, false })
    {
        ChainRig rig, reference;
        serialRig (rig, fxFold).p.fxSerial = serial;
        rig.p.distAmt = 1.0f;
        rig.env.dist = makeFlatEnvelope (0.0f);
        const auto in = sine (440.0, rig.rate, 0.1, 0.9);
        const auto out = rig.process (Stage::distortion, in);
        const auto dry = reference.process (Stage::distortion, in); // type Off: oversampler only
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (out[i], dry[i], 1.0e-6f) << serial << " " << i;
    }
}

// Serial distHP: 20 Hz leaves the high-pass out, 22 Hz blends it in by S(ln 1.1 / ln 1.2),
// 24 Hz and above filters fully. Constant input: the high-pass removes it completely.
TEST (DistortionStage, SerialHighPassBlendNearItsOpenEnd)
{
    const float wet = shaped (fxSoft, 0.5f, 0.3f);
    const struct
    {
        float hz;
        float expected;
    } cases[] = {
        { 20.0f, wet },
        { 22.0f, wet * (1.0f - smoothstep (std::log (1.1) / std::log (1.2))) },
        { 24.0f, 0.0f },
        { 100.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        ChainRig rig (44100.0, 512);
        serialRig (rig, fxSoft).p.distHP = c.hz;
        const auto out = rig.process (Stage::distortion, constant (rig.rate, 2.0));
        EXPECT_NEAR (out.back(), c.expected, 2.0e-3f) << c.hz;
        EXPECT_EQ (rig.chain.distHighPassOn, c.hz > 20.02f) << c.hz;
    }
}

// Serial routing smooths its filter cutoffs with a 3 ms time constant of note time, at either
// rate: one time constant after a jump from 100 to 1000 Hz the cutoff is 1 - 1/e of the way there.
TEST (DistortionStage, SerialCutoffsGlideOver3Ms)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        ChainRig rig (rate, 512);
        serialRig (rig, fxSoft).p.distHP = 100.0f;
        rig.process (Stage::distortion, constant (rate, 0.02));
        rig.p.distHP = 1000.0f;
        rig.process (Stage::distortion, constant (rate, 0.003));
        const double moved = (rig.chain.distHighPassCutoff.logHz - std::log (100.0)) / std::log (10.0);
        EXPECT_NEAR (moved, 1.0 - std::exp (-1.0), 0.01) << rate;
    }
}

// Serial distLP below 17 kHz filters the shaped signal; parallel routing band-limits what
// the shaper sees instead.
TEST (DistortionStage, LowPassAfterTheShaperInSerial)
{
    for (const bool viaCurve : { false, true })
    {
        ChainRig rig (44100.0, 512);
        serialRig (rig, fxHard).p.distAmt = 0.0f;
        if (viaCurve)
        {
            rig.env.curves[10] = makeFlatEnvelope (makeRangeForKind (10).convertTo0to1 (1000.0f));
            rig.env.curveActive[10] = true;
        }
        else
        {
            rig.p.distLP = 1000.0f;
        }
        const double gain = toneGainDb (rig, Stage::distortion, 4000.0, 0.5);
        EXPECT_NEAR (gain, butterworthDb (4000.0, 1000.0, 2, false, 2.0 * rig.rate), 0.2) << viaCurve;
    }
}

// The amount and gain curves take over from their knobs: amount as its raw 0..1 value, gain
// through the knob's range -24..12 dB.
TEST (DistortionStage, AmountAndGainCurvesTakeOverFromTheirKnobs)
{
    const struct
    {
        float amountCurve, gainCurve; // < 0: curve not in use
        float amount, db;             // what the stage must use
    } cases[] {
        { 0.6f, -1.0f, 0.6f, 0.0f },
        { -1.0f, 0.5f, 0.3f, -6.0f },
        { 0.9f, 0.75f, 0.9f, 3.0f },
    };
    for (const auto& c : cases)
    {
        ChainRig rig;
        serialRig (rig, fxSoft).p.distAmt = 0.3f;
        rig.p.distGain = 6.0f; // overridden whenever the gain curve is in use
        for (const auto& [index, value] : { std::pair { 7, c.amountCurve }, std::pair { 8, c.gainCurve } })
            if (value >= 0.0f)
            {
                rig.env.curves[(size_t) index] = makeFlatEnvelope (value);
                rig.env.curveActive[(size_t) index] = true;
            }
        const float db = c.gainCurve >= 0.0f ? c.db : 6.0f;
        const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.1));
        EXPECT_NEAR (out.back(), std::pow (10.0f, db / 20.0f) * shaped (fxSoft, 0.5f, c.amount), 1.0e-4f) << c.amountCurve << " " << c.gainCurve;
    }
}

// Parallel routing shapes only the band between distHP and distLP: a low and a high tone go
// in together; the one inside the band gains harmonics, the other passes as it came in.
TEST (DistortionStage, ParallelRoutingShapesOnlyItsBand)
{
    const struct
    {
        float hp, lp;
        double shapedHz, passedHz, passedAmplitude;
    } cases[] {
        { 1500.0f, 20000.0f, 3000.0, 100.0, 0.5 },
        { 20.0f, 400.0f, 100.0, 3000.0, 0.1 },
    };
    for (const bool viaCurves : { false, true })
        for (const auto& c : cases)
        {
            ChainRig rig;
            rig.p.fxType = fxHard;
            rig.p.distAmt = 1.0f;
            if (viaCurves) // flat curves at the same cutoffs, the knobs left open
            {
                for (const auto& [index, hz] : { std::pair { 9, c.hp }, std::pair { 10, c.lp } })
                {
                    rig.env.curves[(size_t) index] = makeFlatEnvelope (makeRangeForKind (index).convertTo0to1 (hz));
                    rig.env.curveActive[(size_t) index] = true;
                }
            }
            else
            {
                rig.p.distHP = c.hp;
                rig.p.distLP = c.lp;
            }
            auto in = sine (100.0, rig.rate, 0.5, 0.5);
            const auto high = sine (3000.0, rig.rate, 0.5, 0.1);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] += high[i];
            const auto out = rig.process (Stage::distortion, in);

            // Third harmonics: about 4 / (9 pi) = 0.14 for the clipped tone, next to none for the other.
            SCOPED_TRACE (juce::String (c.hp) + " .. " + juce::String (c.lp) + " Hz" + (viaCurves ? " by curves" : ""));
            EXPECT_GT (toneAmplitude (out, 3.0 * c.shapedHz, rig.rate), 0.05);
            EXPECT_LT (toneAmplitude (out, 3.0 * c.passedHz, rig.rate), 0.01);
            EXPECT_NEAR (toneAmplitude (out, c.passedHz, rig.rate), c.passedAmplitude, 0.05 * c.passedAmplitude);
        }
}

// Analog in serial routing at amount 0 with a constant input is the curve's value.
TEST (DistortionStage, AnalogSerialConstant)
{
    ChainRig rig;
    serialRig (rig, fxAnalog).p.distAmt = 0.0f;
    const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.1, 0.25f));
    const double expected = (std::tanh (0.25 + 0.3) - std::tanh (0.3)) / (1.0 - std::tanh (0.3));
    EXPECT_NEAR (out.back(), expected, 1.0e-5);
}

// The distGain knob scales the shaped signal; -100 dB and below mutes it.
TEST (DistortionStage, GainScalesTheWetSignal)
{
    for (float db : { -6.0f, 6.0f, -100.0f })
    {
        ChainRig rig;
        serialRig (rig, fxSoft).p.distGain = db;
        const auto out = rig.process (Stage::distortion, constant (rig.rate, 0.1));
        const float g = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
        EXPECT_NEAR (out.back(), g * shaped (fxSoft, 0.5f, 0.3f), 1.0e-4f) << db;
    }
}

// A span longer than the prepared block is taken in pieces the oversampler can hold.
TEST (DistortionStage, SpanLongerThanThePreparedBlock)
{
    ChainRig whole (44100.0, 256), pieces (44100.0, 256);
    for (auto* rig : { &whole, &pieces })
        serialRig (*rig, fxTube).p.eqShape = 0.5f;
    const auto in = sine (300.0, 44100.0, 1024.0 / 44100.0, 0.8);

    juce::AudioBuffer<float> big (1, 1024);
    std::copy (in.begin(), in.end(), big.getWritePointer (0));
    SynthCore::updateShapeEq (whole.chain, 0.5f, false);
    SynthCore::distortionStage (whole.chain, big, 0, 1024, whole.p, whole.env);

    SynthCore::updateShapeEq (pieces.chain, 0.5f, false);
    const auto out = pieces.process (Stage::distortion, in);
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (big.getSample (0, i), out[(size_t) i]) << i;
}

// A serial type morph reads the dist filter curves per sample (a fixed type reads them ahead):
// both low-pass the shaped signal at the curve's cutoff.
TEST (DistortionStage, SerialMorphFollowsTheDistFilterCurves)
{
    for (const bool morph : { false, true })
    {
        ChainRig rig (44100.0, 64);
        serialRig (rig, fxHard).p.distAmt = 0.0f;
        rig.env.curves[10] = makeFlatEnvelope (makeRangeForKind (10).convertTo0to1 (1000.0f));
        rig.env.curveActive[10] = true;
        rig.env.curves[9] = makeFlatEnvelope (0.0f); // 20 Hz: no more than a touch of high-pass
        rig.env.curveActive[9] = true;

        const int switchBlock = 50;
        const auto in = sine (4000.0, rig.rate, 0.2, 0.5);
        const auto out = rig.process (Stage::distortion, in, [&] (int block) {
            if (morph && block == switchBlock)
                rig.p.fxType = fxSoft;
        });

        // The 10 ms of the morph (or the same samples without one).
        double inPower = 0.0, outPower = 0.0;
        for (size_t i = switchBlock * 64; i < switchBlock * 64 + 441; ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << i;
            inPower += (double) in[i] * in[i];
            outPower += (double) out[i] * out[i];
        }
        const double gainDb = 10.0 * std::log10 (outPower / inPower);
        EXPECT_LT (gainDb, -15.0) << morph;
        EXPECT_GT (gainDb, -40.0) << morph;
    }
}
