#include "ChainTestHelpers.h"

#include <gtest/gtest.h>

using namespace chain_testing;

namespace
{
// The EQ runs inside the oversampled distortion stage; the oversampler alone is the reference,
// so the figures below are the EQ's own response.
double eqGainDb (double rate, float d, bool tilt, double freq)
{
    ChainRig eq (rate, 512), reference (rate, 512);
    eq.p.eqShape = d;
    eq.p.shapeTilt = tilt;
    SynthCore::updateShapeEq (eq.chain, d, tilt);
    return toneGainDb (eq, Stage::distortion, freq) - toneGainDb (reference, Stage::distortion, freq);
}

// The response the EQ is meant to have: tilt = high shelf +10 d dB and low shelf -10 d dB at
// 800 Hz; otherwise a 5 kHz peak of +18 d^1.3 dB, or a 10 kHz high shelf of -16 |d|^1.3 dB with
// a shelf slope of 0.7. All at the doubled rate the stage runs at.
double intendedDb (float d, bool tilt, double freq, double rate)
{
    const double fs = 2.0 * rate;
    if (tilt)
        return biquadDb (Biquad::highShelf, freq, 800.0, 0.707, 10.0 * d, fs)
             + biquadDb (Biquad::lowShelf, freq, 800.0, 0.707, -10.0 * d, fs);
    if (d >= 0.0f)
        return biquadDb (Biquad::peak, freq, 5000.0, 0.6, 18.0 * std::pow (d, 1.3), fs);
    const double g = -16.0 * std::pow (-d, 1.3);
    const double a = std::pow (10.0, g / 40.0);
    return biquadDb (Biquad::highShelf, freq, 10000.0, 1.0 / std::sqrt ((a + 1.0 / a) * (1.0 / 0.7 - 1.0) + 2.0), g, fs);
}
} // namespace

// Measured responses follow the peak and shelf responses, with and without tilt, at +-10 and
// in between.
TEST (ShapeEq, MeasuredResponseMatchesPeakAndShelves)
{
    for (float d : { 1.0f, 0.5f, -0.5f, -1.0f })
        for (bool tilt : { false, true })
            for (double f : { 40.0, 200.0, 800.0, 2000.0, 5000.0, 10000.0, 16000.0 })
                EXPECT_NEAR (eqGainDb (44100.0, d, tilt, f), intendedDb (d, tilt, f, 44100.0), 0.05)
                    << "d " << d << (tilt ? " tilt" : "") << " at " << f << " Hz";
}

// The headline figures: +18 dB at 5 kHz, the -16 dB shelf's corner at -8 dB, and the tilt
// giving about +-10 dB at the ends of the spectrum.
TEST (ShapeEq, HeadlineFigures)
{
    EXPECT_NEAR (eqGainDb (44100.0, 1.0f, false, 5000.0), 18.0, 0.05);
    EXPECT_NEAR (eqGainDb (44100.0, -1.0f, false, 10000.0), -8.0, 0.05);
    EXPECT_NEAR (eqGainDb (44100.0, 1.0f, true, 40.0), -10.0, 0.1);
    EXPECT_NEAR (eqGainDb (44100.0, 1.0f, true, 800.0), 0.0, 0.05);
    EXPECT_NEAR (eqGainDb (44100.0, 1.0f, true, 16000.0), 10.0, 0.15);
    EXPECT_NEAR (eqGainDb (44100.0, -1.0f, true, 40.0), 10.0, 0.1);
    EXPECT_NEAR (eqGainDb (44100.0, -1.0f, true, 16000.0), -10.0, 0.15);
}

// The responses hold at the lowest and the highest sample rate.
TEST (ShapeEq, SameResponseAt22kAnd192k)
{
    for (double rate : { 22050.0, 192000.0 })
    {
        for (float d : { 1.0f, -1.0f })
            for (bool tilt : { false, true })
                for (double f : { 40.0, 800.0, 5000.0, 10000.0 })
                    EXPECT_NEAR (eqGainDb (rate, d, tilt, f), intendedDb (d, tilt, f, rate), 0.1)
                        << rate << " d " << d << (tilt ? " tilt" : "") << " at " << f << " Hz";
    }
}

// At 8 kHz the 10 kHz shelf lies above what the doubled rate carries: it stays a stable cut that
// darkens the top of the band and leaves the low end alone.
TEST (ShapeEq, DarkeningShelfStaysStableAt8k)
{
    for (float d : { -1.0f, -0.5f })
        for (double f : { 100.0, 1000.0, 3000.0 })
        {
            const double db = eqGainDb (8000.0, d, false, f);
            EXPECT_TRUE (std::isfinite (db)) << d << " at " << f << " Hz";
            EXPECT_LE (db, 0.05) << d << " at " << f << " Hz";
            EXPECT_GE (db, -16.05) << d << " at " << f << " Hz";
        }
    EXPECT_NEAR (eqGainDb (8000.0, -1.0f, false, 100.0), 0.0, 0.1);
}

// Within +-0.01 of the knob's centre the EQ is out of the path.
TEST (ShapeEq, CentreIsOutOfThePath)
{
    for (float d : { 0.0f, 0.001f, -0.001f })
    {
        VoiceChain chain;
        chain.prepare (44100.0, 64);
        SynthCore::updateShapeEq (chain, d, true);
        EXPECT_FALSE (chain.eqActive) << d;
    }
    VoiceChain chain;
    chain.prepare (44100.0, 64);
    SynthCore::updateShapeEq (chain, 0.002f, false);
    EXPECT_TRUE (chain.eqActive);
}

// eqShape -10 right after a reset still gets its coefficients (a cached -1 must not count as
// "already made").
TEST (ShapeEq, FullCutAfterResetIsApplied)
{
    EXPECT_NEAR (eqGainDb (44100.0, -1.0f, false, 10000.0), -8.0, 0.05);
}

// The kick filter band: the click's 12 dB high-pass and low-pass over the whole voice.
TEST (KickFilterBand, SecondOrderButterworthBand)
{
    for (double f : { 50.0, 100.0, 200.0, 400.0, 1000.0, 2000.0, 4000.0, 8000.0 })
    {
        ChainRig rig;
        rig.p.kickFilter = true;
        rig.p.clickHP = 200.0f;
        rig.p.clickLP = 2000.0f;
        const double expected = butterworthDb (f, 200.0, 2, true, rig.rate) + butterworthDb (f, 2000.0, 2, false, rig.rate);
        EXPECT_NEAR (toneGainDb (rig, Stage::band, f), expected, 0.05) << f;
    }
}

// At the ends of their ranges the band filters leave the signal alone.
TEST (KickFilterBand, OpenEndsPassTheSignal)
{
    ChainRig rig;
    rig.p.kickFilter = true;
    const auto in = sine (25.0, rig.rate, 0.1);
    EXPECT_EQ (rig.process (Stage::band, in), in);
}

// A jump of the band's high-pass glides over about 3 ms instead of stepping.
TEST (KickFilterBand, CutoffIsSmoothed)
{
    ChainRig rig;
    rig.p.clickHP = 100.0f;
    rig.process (Stage::band, std::vector<float> (256, 0.0f));
    rig.p.clickHP = 1000.0f;
    rig.process (Stage::band, std::vector<float> (132, 0.0f)); // 3 ms: one time constant
    const double moved = (rig.chain.bandHighPassCutoff.logHz - std::log (100.0)) / std::log (10.0);
    EXPECT_NEAR (moved, 1.0 - std::exp (-1.0), 0.01);
}

// Held band knobs: the band runs as the framework's 12 dB high-pass into its 12 dB low-pass,
// bit for bit across blocks; with the high-pass knob at its end only the low-pass is in.
TEST (KickFilterBand, HeldKnobsRunAsTheFrameworkFilters)
{
    for (const float highPassHz : { 300.0f, 20.0f })
    {
        ChainRig rig (44100.0, 100);
        rig.p.kickFilter = true;
        rig.p.clickHP = highPassHz;
        rig.p.clickLP = 5000.0f;

        const juce::dsp::ProcessSpec spec { rig.rate, 100, 1 };
        juce::dsp::StateVariableTPTFilter<float> highPass, lowPass;
        for (auto* f : { &highPass, &lowPass })
            f->prepare (spec);
        highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        highPass.setCutoffFrequency ((float) std::exp (std::log ((double) highPassHz)));
        lowPass.setCutoffFrequency ((float) std::exp (std::log (5000.0)));

        const auto in = sine (700.0, rig.rate, 0.05);
        const auto out = rig.process (Stage::band, in);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float y = lowPass.processSample (0, highPassHz > 21.0f ? highPass.processSample (0, in[i]) : in[i]);
            ASSERT_EQ (out[i], y) << highPassHz << " Hz, " << i;
        }
    }
}

// A curve on eqShape drives the EQ through the knob's range -10..10, whatever the knob says.
TEST (ShapeEq, CurveDrivesTheEq)
{
    for (float curveValue : { 1.0f, 0.0f, 0.75f }) // +10, -10 and +5 (inside the clamp)
    {
        ChainRig curve, reference;
        curve.env.curves[11] = makeFlatEnvelope (curveValue);
        curve.env.curveActive[11] = true;
        curve.inputs.shapeEqCurveOn = true;
        const double d = 2.0 * curveValue - 1.0; // the knob value / 10
        const double gain = toneGainDb (curve, Stage::chain, 5000.0) - toneGainDb (reference, Stage::distortion, 5000.0);
        EXPECT_NEAR (gain, intendedDb ((float) d, false, 5000.0, curve.rate), 0.05) << curveValue;
    }
}
