#include "ChainTestHelpers.h"
#include "SynthCoreTestHelpers.h"

#include "processor/ParameterLayout.h"
#include "synth/Lcg48.h"
#include "synth/StageGainReader.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace core_testing;

namespace
{
// The default note worked out sample by sample the plain way: the sine oscillator under its
// amp and pitch curves plus the built-in click under its clickAmp curve, then the output gain.
std::vector<float> defaultNoteByHand (const ClickSample& clickSample, const EnvelopeSet& env, float outGainDb,
    int samples, double rate = 44100.0)
{
    std::vector<float> out ((size_t) samples);
    const double length = 0.6;
    const float gain = std::pow (10.0f, outGainDb / 20.0f);
    const auto& click = clickSample.audio;
    double time = 0.0, phase = 0.0, clickPos = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        const double u = time / length;
        const float z = (float) std::min (u, 1.0);
        float o = 0.0f;
        if (u < 1.0)
        {
            const float hz = env.pitch.valueAt ((float) u);
            o = std::sin ((float) (2.0 * pi * phase)) * env.amp.valueAt ((float) u);
            phase += hz / rate;
            phase -= std::floor (phase);
        }
        float x = 0.0f;
        if (clickPos < click.getNumSamples())
        {
            const int k = (int) clickPos;
            const float x0 = click.getSample (0, k);
            const float x1 = click.getSample (0, std::min (k + 1, click.getNumSamples() - 1));
            x = x0 + (x1 - x0) * (float) (clickPos - k);
            clickPos += 44100.0 / rate;
        }
        out[(size_t) i] = (o + env.clickAmp.valueAt (z) * x) * gain;
        time += 1.0 / rate;
    }
    return out;
}

struct OfflineRig
{
    SynthCore core;
    ParameterSnapshot p;
    EnvelopeSet env;
    std::shared_ptr<ClickSample> click = makeBuiltInClick();

    explicit OfflineRig (double rate = 44100.0)
    {
        core.prepare (rate, 512);
        core.setClickSample (click);
    }

    juce::AudioBuffer<float> note (int key = 36, float velocity = 1.0f)
    {
        juce::AudioBuffer<float> out;
        core.renderNote (out, key, velocity, p, env);
        return out;
    }
};

// A shape of `count` cycles each 1/100 s long whose tables hold one constant value per cycle,
// so the output shows which cycle plays and where two are blended.
std::shared_ptr<OscShape> constantCycles (const std::vector<float>& values, bool legacy)
{
    auto shape = std::make_shared<OscShape>();
    for (size_t c = 0; c < values.size(); ++c)
    {
        shape->cycleStarts.push_back (0.01f * (float) c);
        shape->tables.insert (shape->tables.end(), (size_t) OscShape::tableLength, values[c]);
    }
    shape->legacy = legacy;
    return shape;
}
} // namespace

TEST (SynthCoreVoice, DefaultNoteIsTheSineOscillatorPlusTheBuiltInClick)
{
    // At 48 kHz the 44.1 kHz click is resampled: a step of the wrong rate ratio shows.
    for (const double rate : { 44100.0, 48000.0 })
    {
        OfflineRig rig (rate);
        rig.p.velocity = 0.0f;
        const auto out = rig.note();

        ASSERT_EQ (out.getNumChannels(), 1);
        ASSERT_EQ (out.getNumSamples(), (int) (0.65 * rate)); // 28665 at 44.1 kHz

        const auto expected = defaultNoteByHand (*rig.click, rig.env, rig.p.outGain, out.getNumSamples(), rate);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (0, i), expected[(size_t) i], 1.0e-6f) << rate << " Hz, sample " << i;

        // The oscillator has ended by 600 ms and the 40 ms click long before: the last 50 ms are silent.
        EXPECT_EQ (peakOf (out, (int) (0.6 * rate)), 0.0f);
        EXPECT_GT (peakOf (out), 0.5f);
    }
}

TEST (SynthCoreVoice, ClickPitchCurveStepsLikeTheKnob)
{
    // A flat click-pitch curve plays exactly like the knob at the same pitch, also where the
    // click's rate differs from the synthesiser's.
    for (const double rate : { 44100.0, 48000.0 })
        for (const float semitones : { 0.0f, 7.0f, -12.0f })
        {
            OfflineRig rig (rate);
            rig.p.oscOn = false;
            rig.p.clickPitch = semitones;
            const auto knob = rig.note();

            rig.p.clickPitch = 0.0f;
            rig.env.curves[4] = makeFlatEnvelope ((semitones + 24.0f) / 48.0f);
            rig.env.curveActive[4] = true;
            const auto curve = rig.note();
            ASSERT_GT (peakOf (knob), 0.3f);
            for (int i = 0; i < knob.getNumSamples(); ++i)
                ASSERT_NEAR (curve.getSample (0, i), knob.getSample (0, i), 1.0e-5f) << rate << " Hz, " << semitones << " st, " << i;
        }
}

TEST (SynthCoreVoice, VelocityScalesTheWholeVoice)
{
    const struct
    {
        int velocity;
        float amount, factor;
    } cases[] {
        {64, 1.0f, 64.0f / 127.0f},
        {64, 0.5f, 1.0f - 0.5f * 63.0f / 127.0f},
        {64, 0.0f, 1.0f},
        {127, 1.0f, 1.0f},
    };

    OfflineRig rig;
    rig.p.velocity = 0.0f;
    const auto full = rig.note();
    for (const auto& c : cases)
    {
        rig.p.velocity = c.amount;
        const auto out = rig.note (36, (float) c.velocity / 127.0f);
        for (int i = 0; i < out.getNumSamples(); i += 7)
            ASSERT_NEAR (out.getSample (0, i), full.getSample (0, i) * c.factor, 1.0e-6f) << c.velocity << " " << c.amount;
    }
}

TEST (SynthCoreVoice, VoiceKnobsMatchTheSoundTheyStandFor)
{
    // Each knob against a plain render that sounds as it should: a 100 Hz sine of 400 ms (or
    // the click alone), with the knob's effect written into the reference instead.
    const float db6 = std::pow (10.0f, -6.0f / 20.0f), db3 = std::pow (10.0f, 3.0f / 20.0f);
    const struct
    {
        const char* name;
        std::function<void (OfflineRig&)> knob, reference;
        float scale; // of the reference
        int from, to; // samples compared
    } cases[] {
        { "pitchOffset -7 st", [] (auto& r) { r.p.pitchOffset = -7.0f; },
          [] (auto& r) { r.env.pitch = flat (EnvelopeKind::pitch, 100.0f * std::exp2 (-7.0f / 12.0f)); }, 1.0f, 0, 17640 },
        { "oscGain -6 dB", [] (auto& r) { r.p.oscGain = -6.0f; }, [] (auto&) {}, db6, 0, 17640 },
        { "clickGain +3 dB", [] (auto& r) { r.p.oscOn = false; r.p.clickOn = true; r.p.clickGain = 3.0f; },
          [] (auto& r) { r.p.oscOn = false; r.p.clickOn = true; }, db3, 0, 1764 },
        { "a phase lock adds its rate inside its segment", [] (auto& r) { r.env.phaseLocks = { { 0.0f, 0.5f, 20.0f } }; },
          [] (auto& r) { r.env.pitch = flat (EnvelopeKind::pitch, 120.0f); }, 1.0f, 0, 8820 },
    };
    for (const auto& c : cases)
    {
        OfflineRig rig, reference;
        for (auto* r : { &rig, &reference })
        {
            plainSine (r->p, r->env, 100.0f, 400.0f);
            r->env.clickAmp = makeFlatEnvelope (1.0f);
        }
        c.knob (rig);
        c.reference (reference);
        const auto out = rig.note(), expected = reference.note();
        ASSERT_GT (peakOf (expected, c.from, c.to), 0.3f) << c.name;
        for (int i = c.from; i < c.to; ++i)
            ASSERT_NEAR (out.getSample (0, i), c.scale * expected.getSample (0, i), 2.0e-4f) << c.name << " at " << i;
    }

    // oscPhase starts the sine a quarter cycle on, at its top.
    OfflineRig shifted;
    plainSine (shifted.p, shifted.env, 100.0f, 400.0f);
    shifted.p.oscPhase = 0.25f;
    const auto top = shifted.note();
    for (int i = 0; i < 17640; i += 3)
        ASSERT_NEAR (top.getSample (0, i), std::sin (2.0 * pi * (0.25 + i * 100.0 / 44100.0)), 2.0e-4) << i;

    // After its segment the lock's rate is gone: 100 Hz again, 10 upward crossings in 0.25..0.35 s.
    OfflineRig locked;
    plainSine (locked.p, locked.env, 100.0f, 400.0f);
    locked.env.phaseLocks = { { 0.0f, 0.5f, 20.0f } };
    const auto out = locked.note();
    int crossings = 0;
    for (int i = 11025; i < 15435; ++i)
        crossings += out.getSample (0, i - 1) <= 0.0f && out.getSample (0, i) > 0.0f ? 1 : 0;
    EXPECT_NEAR (crossings, 10, 1);
}

TEST (SynthCoreVoice, FrequencyIsHeldBetween1HzAnd045OfTheRate)
{
    const struct
    {
        float curveHz, expectedHz;
    } cases[] {{30000.0f, 0.45f * 44100.0f}, {0.2f, 1.0f}, {440.0f, 440.0f}};

    for (const auto& c : cases)
    {
        SynthCore core;
        core.prepare (44100.0, 1);
        ParameterSnapshot p;
        EnvelopeSet env;
        plainSine (p, env, c.curveHz);
        env.pitch.points[0].v = env.pitch.points[1].v = c.curveHz; // below 1 Hz too
        play (core, p, env, 1, 1, {{0, on (36)}});
        EXPECT_NEAR (core.getCurrentVoice().phase * 44100.0, c.expectedHz, 1.0e-3 * c.expectedHz) << c.curveHz;
    }
}

TEST (SynthCoreVoice, HarmonicsAddTheirLevelsUnderTheHarmCurve)
{
    // Sample by sample: sin + H(u) * 0.6 * (h2 sin 2x + h3 sin 3x + h4 sin 4x), with H the harm
    // curve (falling over the note) and three distinct levels, from the knobs or a level curve.
    const struct
    {
        float h2, h3, h4;
        bool h3FromCurve;
    } cases[] { { 0.8f, 0.3f, 0.5f, false }, { 0.2f, 0.7f, 0.0f, false }, { 0.8f, 0.3f, 0.5f, true } };
    for (const auto& c : cases)
    {
        OfflineRig rig;
        plainSine (rig.p, rig.env, 100.0f, 100.0f);
        rig.env.harm.points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
        rig.p.oscH2 = c.h2;
        rig.p.oscH3 = c.h3FromCurve ? 0.9f : c.h3;
        rig.p.oscH4 = c.h4;
        if (c.h3FromCurve)
        {
            rig.env.curves[2] = makeFlatEnvelope (c.h3);
            rig.env.curveActive[2] = true;
        }
        const auto out = rig.note();

        double phase = 0.0;
        for (int i = 0; i < 4410; ++i)
        {
            const auto harmonic = [phase] (int k) { return std::sin (2.0 * pi * (k * phase - std::floor (k * phase))); };
            const double h = rig.env.harm.valueAt ((float) (i / 4410.0));
            const double expected = std::sin (2.0 * pi * phase) + h * 0.6 * (c.h2 * harmonic (2) + c.h3 * harmonic (3) + c.h4 * harmonic (4));
            ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-4) << c.h2 << " " << c.h3 << " " << c.h4 << " at " << i;
            phase += 100.0 / 44100.0;
            phase -= std::floor (phase);
        }
    }
}

TEST (SynthCoreVoice, FourthHarmonicIsLeftOutFromHalfTheRate)
{
    // Harmonic 4 alone at full level: a sine of peak 1 gains up to 0.6 while 4 F stays below
    // the Nyquist frequency, nothing once it reaches it.
    const struct
    {
        float hz;
        bool included;
    } cases[] {{5000.0f, true}, {5512.0f, true}, {5513.0f, false}, {6000.0f, false}};

    for (const auto& c : cases)
    {
        OfflineRig rig;
        plainSine (rig.p, rig.env, c.hz, 100.0f);
        rig.env.harm = makeFlatEnvelope (1.0f);
        rig.p.oscH2 = rig.p.oscH3 = 0.0f;
        rig.p.oscH4 = 1.0f;
        const auto out = rig.note();
        EXPECT_EQ (peakOf (out) > 1.05f, c.included) << c.hz << " Hz, peak " << peakOf (out);
        EXPECT_LE (peakOf (out), 1.6f);
    }
}

TEST (SynthCoreVoice, WithoutAClickSampleTheClickIsA30msNoiseBurst)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        OfflineRig rig (rate);
        rig.core.setClickSample (nullptr);
        rig.p.oscOn = false;
        rig.p.outGain = 0.0f;
        rig.p.velocity = 0.0f;
        rig.env.clickAmp = makeFlatEnvelope (1.0f);
        const auto out = rig.note();

        const int burst = (int) (0.03 * rate); // 1323 samples at 44.1 kHz
        std::uint64_t seed = 12345;
        for (int i = 0; i < burst; ++i)
        {
            const float q = (float) i / (float) burst;
            const float expected = (2.0f * nextLcg48Uniform (seed) - 1.0f) * (1.0f - q) * (1.0f - q);
            ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-6f) << rate << " " << i;
        }
        EXPECT_EQ (peakOf (out, burst), 0.0f);
        EXPECT_GT (peakOf (out, 0, 100), 0.5f);

        // The click layer switched off leaves the oscillator alone.
        rig.p.clickOn = false;
        EXPECT_EQ (peakOf (rig.note()), 0.0f);
    }
}

TEST (SynthCoreVoice, ClickFiltersShapeTheClickByKnobOrCurve)
{
    // The built-in click through a 12 dB high-pass at 2 kHz and low-pass at 8 kHz, worked out
    // with the same filter type; the knobs and flat curves at the same cutoffs sound alike.
    const auto click = makeBuiltInClick();
    juce::dsp::StateVariableTPTFilter<float> highPass, lowPass;
    for (auto* f : { &highPass, &lowPass })
        f->prepare ({ 44100.0, 512, 1 });
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    highPass.setCutoffFrequency (2000.0f);
    lowPass.setCutoffFrequency (8000.0f);
    std::vector<float> expected;
    for (int i = 0; i < click->audio.getNumSamples(); ++i)
        expected.push_back (lowPass.processSample (0, highPass.processSample (0, click->audio.getSample (0, i))));

    for (const bool viaCurves : { false, true })
    {
        OfflineRig rig;
        rig.p.oscOn = false;
        rig.p.outGain = 0.0f;
        rig.p.velocity = 0.0f;
        rig.env.clickAmp = makeFlatEnvelope (1.0f);
        if (viaCurves)
        {
            for (const auto& [index, hz] : { std::pair { 5, 2000.0f }, std::pair { 6, 8000.0f } })
            {
                rig.env.curves[(size_t) index] = makeFlatEnvelope (makeRangeForKind (index).convertTo0to1 (hz));
                rig.env.curveActive[(size_t) index] = true;
            }
        }
        else
        {
            rig.p.clickHP = 2000.0f;
            rig.p.clickLP = 8000.0f;
        }
        const auto out = rig.note();
        for (int i = 0; i < (int) expected.size(); ++i)
            ASSERT_NEAR (out.getSample (0, i), expected[(size_t) i], viaCurves ? 1.0e-4f : 1.0e-6f) << viaCurves << " " << i;
        EXPECT_EQ (peakOf (out, (int) expected.size()), 0.0f) << "the filters stop with the click";
    }
}

TEST (SynthCoreVoice, AVoicePastItsLengthRunsOnWhileItsClickLasts)
{
    // A 50 ms note with a 200 ms click: the click plays to its end with the oscillator silent.
    OfflineRig rig;
    auto longClick = makeClickSample();
    longClick->audio.setSize (1, 8820);
    for (int i = 0; i < 8820; ++i)
        longClick->audio.setSample (0, i, 0.25f);
    rig.core.setClickSample (longClick);
    rig.p.length = 50.0f;
    rig.p.outGain = 0.0f;
    rig.p.velocity = 0.0f;
    rig.env.clickAmp = makeFlatEnvelope (1.0f);
    rig.env.amp = makeFlatEnvelope (1.0f);

    juce::AudioBuffer<float> out (1, 12000);
    out.clear();
    juce::MidiBuffer midi;
    midi.addEvent (on (36), 0);
    rig.core.renderBlock (out, midi, rig.p, rig.env);
    const int d = rig.core.getDelayLength();

    EXPECT_GT (peakOf (out, d, d + 2205), 0.5f); // oscillator and click
    for (int i = d + 2300; i < d + 8820; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), 0.25f) << i; // the click alone
    EXPECT_EQ (peakOf (out, d + 8821), 0.0f);
    EXPECT_FALSE (rig.core.getCurrentVoice().active);
}

TEST (SynthCoreVoice, KeyFromFadesTheKeyOffsetInOver10ms)
{
    SynthCore core;
    const double rate = 44100.0;
    core.prepare (rate, 16);
    ParameterSnapshot p;
    EnvelopeSet env;
    plainSine (p, env, 100.0f, 1000.0f);
    p.keytrack = true;
    p.keyHome = 36;
    env.keyFromTime = 0.2f;

    std::vector<std::pair<double, double>> rates; // (note time, Hz)
    double before = 0.0;
    play (core, p, env, 20000, 16, {{0, on (48)}}, 1,
        [&] (int start)
        {
            const auto& v = core.getCurrentVoice();
            if (start > 0)
                rates.emplace_back ((start + 16) / rate, phaseRate (before, v.phase, 16, rate));
            before = v.phase;
        });

    for (const auto& [t, hz] : rates)
    {
        if (t < 0.2)
        {
            ASSERT_NEAR (hz, 100.0, 1.0e-3) << t; // the curve alone before the flagged point
        }
        else if (t > 0.2 + 0.01 + 16 / rate)
        {
            ASSERT_NEAR (hz, 200.0, 1.0e-3) << t; // the full octave 10 ms later
        }
    }
    // Half way through the fade, half of the octave in semitones.
    const auto mid = std::find_if (rates.begin(), rates.end(), [] (auto& r)
        { return r.first >= 0.205; });
    ASSERT_NE (mid, rates.end());
    EXPECT_NEAR (mid->second, 100.0 * std::sqrt (2.0), 3.0);
}

TEST (SynthCoreVoice, ClickMaskMutesTheOscillatorWhileTheClickPlays)
{
    OfflineRig rig;
    auto masked = copyClickSample (*rig.click);
    masked->mask.setSize (1, masked->audio.getNumSamples());
    for (int i = 0; i < masked->mask.getNumSamples(); ++i)
        masked->mask.setSample (0, i, 1.0f);
    rig.core.setClickSample (masked);
    const auto withMask = rig.note();

    rig.p.oscOn = false;
    rig.core.setClickSample (rig.click);
    const auto clickAlone = rig.note();

    for (int i = 0; i < 1764; ++i)
        ASSERT_FLOAT_EQ (withMask.getSample (0, i), clickAlone.getSample (0, i)) << i;
    EXPECT_GT (peakOf (withMask, 1800, 10000), 0.3f); // the oscillator is back after the click
}

TEST (SynthCoreVoice, SoftEdgesFadeAClickCutFromTheMiddleOfItsSample)
{
    // The edges are measured in the click's own samples: at 48 kHz the 44.1 kHz click is read
    // 0.91875 of a click sample per output sample, and the fades last as many click samples.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const double step = 44100.0 / rate;
        const auto at = [step] (double clickSamples) { return (int) std::lround (clickSamples / step); };
        OfflineRig rig (rate);
        auto steady = makeClickSample();
        steady->audio.setSize (1, 4410);
        for (int i = 0; i < 4410; ++i)
            steady->audio.setSample (0, i, 1.0f);
        rig.core.setClickSample (steady);
        rig.p.oscOn = false;
        rig.p.outGain = 0.0f;
        rig.p.velocity = 0.0f;
        rig.p.clickSoft = true;
        rig.p.clickStart = std::sqrt (0.5f); // squared with soft edges: starts half way
        rig.p.clickLength = 0.5f;
        rig.env.clickAmp = makeFlatEnvelope (1.0f);
        const auto out = rig.note();

        // Starts at 0, 3 ms fade-in (132 click samples), a plateau, then a fade-out of 10 % of its length.
        const double from = 4410.0 * 0.5f, end = (4410.0 - from) * 0.5 + from;
        const double fadeOut = std::max ((end - from) * 0.1, 0.005 * 44100.0);
        EXPECT_NEAR (out.getSample (0, 0), 0.0f, 1.0e-6f);
        EXPECT_NEAR (out.getSample (0, at (66)), 0.5f, 0.02f);
        EXPECT_FLOAT_EQ (out.getSample (0, at (500)), 1.0f);
        EXPECT_NEAR (out.getSample (0, at (end - from - fadeOut / 2)), 0.5f, 0.02f);
        EXPECT_EQ (peakOf (out, at (end - from) + 1), 0.0f);

        // Without soft edges the same range starts and ends at full level.
        rig.p.clickSoft = false;
        rig.p.clickStart = 0.5f;
        const auto hard = rig.note();
        EXPECT_FLOAT_EQ (hard.getSample (0, 0), 1.0f);
        EXPECT_FLOAT_EQ (hard.getSample (0, at (end - from) - 1), 1.0f);
    }
}

TEST (SynthCoreVoice, LegacyShapesPlayCyclesBackToBackOthersCrossfade)
{
    const std::vector<float> levels {0.2f, 0.4f, 0.6f, 0.8f};
    for (const bool legacy : {true, false})
    {
        OfflineRig rig;
        plainSine (rig.p, rig.env, 100.0f, 100.0f); // one cycle per table
        rig.core.setOscShape (constantCycles (levels, legacy));
        const auto out = rig.note();
        ASSERT_TRUE (allFinite (out));

        int blended = 0;
        for (int i = 0; i < 4 * 441; ++i)
        {
            const float x = out.getSample (0, i);
            const bool onLevel = std::any_of (levels.begin(), levels.end(), [x] (float l)
                { return std::abs (x - l) < 1.0e-6f; });
            blended += onLevel ? 0 : 1;
        }
        if (legacy)
            EXPECT_EQ (blended, 0);
        else
            EXPECT_GT (blended, 3 * 80); // the first 0.225 of each later cycle (about 99 samples)
    }
}

TEST (SynthCoreVoice, TheTailModelTakesOverAfterTheLastCycle)
{
    // Eight 100 Hz cycles of a fundamental with a 7th harmonic, which the tail model (harmonics
    // up to the 6th) leaves out: while the cycles play the 7th is there. The last cycle starts
    // at 77 ms, so the wrap at 80 ms still plays it and the tail takes over at the wrap at 90 ms,
    // the first after the last start plus half a period. A legacy shape plays its last cycle on.
    auto shapeOf = [] (bool legacy)
    {
        auto shape = std::make_shared<OscShape>();
        for (int c = 0; c < 8; ++c)
        {
            shape->cycleStarts.push_back (0.007f + 0.01f * (float) c);
            for (int k = 0; k < OscShape::tableLength; ++k)
            {
                const double ph = 2.0 * pi * k / OscShape::periodLength;
                shape->tables.push_back ((float) (0.8 * std::sin (ph) + 0.2 * std::sin (7.0 * ph)));
            }
        }
        shape->legacy = legacy;
        shape->buildTail();
        return shape;
    };
    const auto amplitude = [] (const juce::AudioBuffer<float>& out, double from, double to, double hz)
    {
        std::vector<float> x (out.getReadPointer (0) + (int) (from * 44100.0), out.getReadPointer (0) + (int) (to * 44100.0));
        return chain_testing::toneAmplitude (x, hz, 44100.0, to - from);
    };

    for (const bool legacy : { false, true })
    {
        SCOPED_TRACE (legacy ? "legacy" : "with tail");
        OfflineRig rig;
        plainSine (rig.p, rig.env, 100.0f, 300.0f);
        const auto shape = shapeOf (legacy);
        ASSERT_TRUE (shape->hasTail); // a legacy shape has one too, but never plays it
        rig.core.setOscShape (shape);
        const auto out = rig.note();

        EXPECT_NEAR (amplitude (out, 0.01, 0.09, 100.0), 0.8, 0.01);
        EXPECT_NEAR (amplitude (out, 0.01, 0.09, 700.0), 0.2, 0.01);
        // Sample by sample: the last cycle from 80 ms (after the 0.225-period crossfade from the
        // one before), the tail from 90 ms (likewise), or for a legacy shape the last cycle again.
        const auto phaseAt = [] (int i) { return std::fmod (i * 100.0 / 44100.0, 1.0); };
        for (int i = 3630; i < 3968; ++i)
            ASSERT_NEAR (out.getSample (0, i), shape->sample (7, phaseAt (i)), 2.0e-4f) << i;
        for (int i = 4070; i < 4400; ++i)
            ASSERT_NEAR (out.getSample (0, i), legacy ? shape->sample (7, phaseAt (i)) : shape->sampleTail (phaseAt (i)), 2.0e-4f) << i;

        const double fundamental = legacy ? 0.8 : shape->tailAmp;
        EXPECT_NEAR (amplitude (out, 0.1, 0.29, 100.0), fundamental, 0.01);
        EXPECT_NEAR (amplitude (out, 0.1, 0.29, 700.0), legacy ? 0.2 : 0.0, 0.01);
    }
}

TEST (SynthCoreVoice, WaveTablesFadeOutOverTheLast5ms)
{
    // A legacy shape has no end fade: it holds its level to the last sample.
    for (const bool legacy : { false, true })
    {
        OfflineRig rig;
        plainSine (rig.p, rig.env, 100.0f, 100.0f);
        rig.core.setOscShape (constantCycles ({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, legacy));
        const auto out = rig.note();
        const int end = 4410, fade = 220; // 5 ms
        EXPECT_NEAR (out.getSample (0, end - fade - 5), 0.5f, 1.0e-5f) << legacy;
        EXPECT_NEAR (out.getSample (0, end - fade / 2), legacy ? 0.5f : 0.25f, 0.01f) << legacy;
        EXPECT_NEAR (std::abs (out.getSample (0, end - 1)), legacy ? 0.5f : 0.0f, 1.0e-3f) << legacy;
    }
}

TEST (SynthCoreVoice, DriveShape)
{
    EXPECT_EQ (driveShape (0.7f, 0.0f, false, false), 0.7f);
    EXPECT_EQ (driveShape (0.7f, -1.0f, true, false), 0.7f);
    EXPECT_FLOAT_EQ (driveShape (0.5f, 0.5f, true, false), std::tanh (3.0f) / std::tanh (6.0f));
    EXPECT_FLOAT_EQ (driveShape (0.5f, 0.5f, false, false), std::tanh (3.5f) / std::tanh (7.0f));
    EXPECT_EQ (driveShape (0.5f, 0.00005f, true, false), 0.5f); // b = 0.0006: passes

    // With its curve active the hard drive eases in up to d = 0.02.
    const float full = std::tanh (1.12f * 0.5f) / std::tanh (1.12f);
    EXPECT_FLOAT_EQ (driveShape (0.5f, 0.01f, false, true), 0.5f + (full - 0.5f) * 0.5f);
    EXPECT_FLOAT_EQ (driveShape (0.5f, 0.01f, false, false), full);
}

TEST (SynthCoreVoice, OscillatorDriveFollowsItsKnobOrItsCurve)
{
    // Sample mode drives the sine itself: driveShape of sin(2 pi phase) at the knob's amount,
    // or at the drive curve's own value (the knob ignored), eased in below 0.02.
    const struct
    {
        float knob, curve; // curve < 0: not in use
        float amount;
        bool soft;
    } cases[] { { 0.5f, -1.0f, 0.5f, false }, { 0.2f, 0.5f, 0.5f, false }, { 0.2f, 0.01f, 0.01f, false }, { 0.3f, -1.0f, 0.3f, true } };
    for (const auto& c : cases)
    {
        OfflineRig rig;
        plainSine (rig.p, rig.env, 100.0f, 100.0f);
        rig.p.oscDrive = c.knob;
        rig.p.driveSoft = c.soft;
        if (c.curve >= 0.0f)
        {
            rig.env.curves[0] = makeFlatEnvelope (c.curve);
            rig.env.curveActive[0] = true;
        }
        const auto out = rig.note();
        for (int i = 0; i < 4410; i += 3)
        {
            const float x = (float) std::sin (2.0 * pi * std::fmod (i * 100.0 / 44100.0, 1.0));
            ASSERT_NEAR (out.getSample (0, i), driveShape (x, c.amount, c.soft, c.curve >= 0.0f), 2.0e-4f) << c.knob << " " << c.curve << " at " << i;
        }
    }
}

TEST (SynthCoreVoice, SynthesisModeDrivesOscillatorAndClickTogether)
{
    // In synthesis mode the drive shapes the finished sum of both layers, sample by sample; in
    // sample mode it shapes the oscillator's waveform alone, so a click heard alone is undriven.
    const struct
    {
        bool oscOn, clickOn;
    } layers[] { { false, true }, { true, false }, { true, true } };
    for (const auto& layer : layers)
        for (const bool soft : { false, true })
        {
            SCOPED_TRACE (juce::String (layer.oscOn ? "oscillator " : "") + (layer.clickOn ? "click " : "") + (soft ? "soft" : "hard"));
            OfflineRig rig;
            rig.p.velocity = 0.0f;
            rig.p.outGain = 0.0f;
            rig.p.oscOn = layer.oscOn;
            rig.p.clickOn = layer.clickOn;
            const auto clean = rig.note();
            ASSERT_GT (peakOf (clean), 0.3f);

            rig.p.oscDrive = 0.5f;
            rig.p.driveSoft = soft;
            const auto sampleMode = rig.note();
            EXPECT_EQ (testing_helpers::identicalAudio (sampleMode, clean), ! layer.oscOn);

            rig.p.synthesisMode = true;
            const auto driven = rig.note();
            for (int i = 0; i < driven.getNumSamples(); ++i)
                ASSERT_FLOAT_EQ (driven.getSample (0, i), driveShape (clean.getSample (0, i), 0.5f, soft, false)) << i;
        }
}

TEST (SynthCoreVoice, CurveKnobRangesAreTheParameterRanges)
{
    for (int kind = -1; kind <= 16; ++kind)
    {
        const auto expected = makeRangeForKind (kind);
        const auto& actual = curveKnobRange (kind);
        for (int i = 0; i <= 100; ++i)
        {
            const float v = (float) i / 100.0f;
            ASSERT_EQ (actual.convertFrom0to1 (v), expected.convertFrom0to1 (v)) << kind << " " << v;
        }
    }

    EnvelopeSet env;
    env.curves[4] = makeFlatEnvelope (0.75f);
    EXPECT_EQ (curveKnobValue (env, 4, 0.5f, 3.0f), 3.0f); // inactive: the knob
    env.curveActive[4] = true;
    EXPECT_FLOAT_EQ (curveKnobValue (env, 4, 0.5f, 3.0f), 12.0f);
    env.curves[4] = makeFlatEnvelope (1.5f);
    EXPECT_FLOAT_EQ (curveKnobValue (env, 4, 0.5f, 3.0f), 24.0f); // clamped to the range
}

TEST (SynthCoreVoice, StageGainReaderMatchesStageGainAt)
{
    const StageBoundaries boundaries[] {{0.0f, 0.0225f, 0.1422f}, {0.1f, 0.3f, 0.9f}, {0.0f, 0.0f, 1.0f}};
    const StageGains gains[] {{6.0f, -3.0f, 2.5f, -24.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {-24.0f, 8.0f, 8.0f, -1.0f}};
    for (const auto& b : boundaries)
        for (const auto& g : gains)
        {
            const StageGainReader reader (b, g);
            for (int i = -10; i <= 4010; ++i)
            {
                const float t = (float) i / 4000.0f;
                ASSERT_EQ (reader.at (t), stageGainAt (t, b, g)) << t;
            }
        }
}

TEST (SynthCoreVoice, StageGainsShapeTheVoice)
{
    OfflineRig rig;
    rig.p.velocity = 0.0f;
    const auto plain = rig.note();
    rig.p.stageGains.tail = -24.0f;
    const auto quietTail = rig.note();

    const auto bounds = rig.env.getStageBoundaries();
    const int tailStart = (int) ((bounds.bodyEnd + 0.15f) * 0.6f * 44100.0f);
    const float g = std::pow (10.0f, -24.0f / 20.0f);
    for (int i = tailStart; i < tailStart + 2000; ++i)
        ASSERT_NEAR (quietTail.getSample (0, i), plain.getSample (0, i) * g, 1.0e-6f) << i;
    EXPECT_EQ (quietTail.getSample (0, 0), plain.getSample (0, 0)); // the attack stage is untouched

    // Four distinct gains on a pitch curve whose thresholds put the stage ends at 0.2, 0.4 and
    // 0.7 of the note: each stage's middle plays at its own gain, so no two can be swapped.
    plainSine (rig.p, rig.env, 0.0f);
    rig.env.pitch.points = { { 0.0f, 1000.0f, 0.0f }, { 1.0f, 100.0f, 0.0f } }; // 1000 * 0.1^t Hz
    rig.env.hzAttack = 1000.0f * std::pow (0.1f, 0.2f);
    rig.env.hzPunch = 1000.0f * std::pow (0.1f, 0.4f);
    rig.env.hzBody = 1000.0f * std::pow (0.1f, 0.7f);
    rig.p.stageGains = {};
    const auto flatStages = rig.note();
    rig.p.stageGains = { 5.0f, -3.0f, 2.0f, -12.0f };
    const auto staged = rig.note();
    const struct
    {
        float from, to, db;
    } stages[] { { 0.02f, 0.18f, 5.0f }, { 0.22f, 0.33f, -3.0f }, { 0.47f, 0.6f, 2.0f }, { 0.8f, 0.98f, -12.0f } };
    for (const auto& st : stages)
    {
        const float gain = std::pow (10.0f, st.db / 20.0f);
        for (int i = (int) (st.from * 0.6f * 44100.0f); i < (int) (st.to * 0.6f * 44100.0f); ++i)
            ASSERT_NEAR (staged.getSample (0, i), flatStages.getSample (0, i) * gain, 1.0e-6f) << st.db << " dB at " << i;
    }
}

TEST (SynthCoreVoice, TransposedALaterHitStartsWhenTheRecordingsDoes)
{
    // Two hits of 100 Hz sine cycles with a stretch 60 dB down between them, as an analysed
    // recording that plays whole. Keytracked 5 semitones up the oscillator reaches the second hit
    // 0.7 of a cycle into one of its own; the hit must still start at its own time, in phase.
    auto shape = std::make_shared<OscShape>();
    for (int c = 0; c < 30; ++c)
    {
        shape->cycleStarts.push_back (0.01f * (float) c);
        const float level = c >= 10 && c < 20 ? 0.001f : 1.0f;
        for (int k = 0; k < OscShape::tableLength; ++k)
            shape->tables.push_back (level * (float) std::sin (2.0 * pi * k / OscShape::periodLength));
    }
    shape->playsWhole = true;
    shape->buildTail();

    OfflineRig rig;
    plainSine (rig.p, rig.env, 100.0f, 400.0f);
    rig.p.keytrack = true;
    rig.p.keyHome = 36;
    rig.env.findHitStarts (shape.get(), 0.4f);
    ASSERT_EQ (rig.env.hitStarts.size(), 1u);
    EXPECT_NEAR (rig.env.hitStarts[0], 0.2, 1.0e-6);
    rig.core.setOscShape (shape);

    const double hz = 100.0 * std::exp2 (5.0 / 12.0);
    const auto up = rig.note (41);
    ASSERT_TRUE (allFinite (up));
    const int from = 8820; // 0.2 s
    const float gain = peakOf (up, 0, 4410);
    ASSERT_GT (gain, 0.1f);
    for (int i = from + 1; i < from + 441; ++i)
        ASSERT_NEAR (up.getSample (0, i) / gain, std::sin (2.0 * pi * hz * (i - from) / 44100.0), 0.02) << i;

    // Which cycles count as a hit: a rise of 18 dB over the 30 ms ending 5 ms before it, to 10 %
    // of the loudest, 5 ms or more into the note; a shape analysed before whole kicks has none.
    struct Case
    {
        const char* name;
        float quiet;     // level of cycles 10..19
        float second;    // level of cycles 20..29
        bool playsWhole;
        size_t hits;
    };
    const Case cases[] {
        {"a rise of 60 dB", 0.001f, 1.0f, true, 1},
        {"a rise of 12 dB", 0.25f, 1.0f, true, 0},
        {"a second hit 26 dB down", 0.001f, 0.05f, true, 0},
        {"an earlier shape", 0.001f, 1.0f, false, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<float> levels (10, 1.0f);
        levels.insert (levels.end(), 10, c.quiet);
        levels.insert (levels.end(), 10, c.second);
        const auto s = constantCycles (levels, false);
        s->playsWhole = c.playsWhole;
        s->buildTail();
        EnvelopeSet env;
        env.amp = makeFlatEnvelope (1.0f);
        env.findHitStarts (s.get(), 0.4f);
        EXPECT_EQ (env.hitStarts.size(), c.hits) << c.name;
    }
}
