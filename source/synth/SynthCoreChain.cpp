#include "synth/SynthCore.h"

#include "synth/CurveKnob.h"
#include "synth/EnvelopeCursor.h"
#include "synth/Shapers.h"

#include <algorithm>
#include <cmath>

namespace
{
using Svf = StateVariableFilter;

// Slots of EnvelopeSet::curves (the order of paramCurveIds) that the chain reads.
enum ChainCurve : int
{
    curveClickHP = 5,
    curveClickLP = 6,
    curveDistAmt = 7,
    curveDistGain = 8,
    curveDistHP = 9,
    curveDistLP = 10,
    curveEqShape = 11,
    curveMasterHP = 13,
    curveMasterLP = 14
};

// Retune thresholds on logs: the cutoff moved by more than 0.1 % of the applied one.
const double retuneUp = std::log1p (0.001);
const double retuneDown = std::log1p (-0.001);

// The band filters are in the path above 21 Hz and below 19900 Hz (ln Hz of the smoothed knob).
const double bandHighPassFrom = std::log (21.0);
const double bandLowPassFrom = std::log (19900.0);

// The high cut stays at least 1.06 times above the low cut (ln).
const double cutGap = std::log (1.06);

// ln Hz, safe for anything a snapshot or curve may hold (NaN and values below 1 Hz give 0).
inline double logHz (double hz) noexcept { return std::log (juce::jmax (1.0, hz)); }

// Pole of a one-pole smoother with a 3 ms time constant at this rate.
inline double smoothingPole (double rate) noexcept { return std::exp (-1.0 / (0.003 * rate)); }

// Smoothstep (3 - 2r) r^2 of r clamped to 0..1, the blend law of every section switch.
inline double smoothstep (double r) noexcept
{
    r = juce::jlimit (0.0, 1.0, r);
    return (3.0 - 2.0 * r) * r * r;
}

inline float dbToGain (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f; }

// Note position 0..1 of a sample at seconds since the note began.
struct NotePosition
{
    double origin = 0.0; // position of sample 0 of the span
    double step = 0.0;   // per sample

    NotePosition (const VoiceChain& chain, const ParameterSnapshot& p, int start, double samplesPerSecond) noexcept
    {
        const double invLength = 1.0 / juce::jmax ((double) p.length / 1000.0, 0.01);
        origin = ((double) start / chain.sampleRate + chain.time) * invLength;
        step = invLength / samplesPerSecond;
    }

    float at (int k) const noexcept { return (float) juce::jlimit (0.0, 1.0, origin + (double) k * step); }
};

// A cutoff given by the knob, or by its curve per sample, in ln Hz.
class LogCutoff
{
public:
    LogCutoff (const EnvelopeSet& env, int index, float knobValue) noexcept
        : curve (env, index, knobValue), knobLog (logHz (knobValue)) {}

    double at (float t) noexcept { return curve.active ? logHz (curve.value (t)) : knobLog; }
    bool active() const noexcept { return curve.active; }

private:
    CurveKnobReader curve;
    const double knobLog;
};

// Distortion filter tuning: the cutoff's 10 Hz floor and ceiling, the value cached as given.
void tuneDistFilter (Svf& filter, float& cachedHz, SmoothedCutoff& cutoff, double hz, float ceiling) noexcept
{
    filter.setCutoffFrequency (juce::jlimit (10.0f, ceiling, (float) hz));
    cachedHz = (float) hz;
    cutoff.markTuned (logHz (hz));
}

// Parallel routing with a dist filter curve: retune when the curve moved by more than 0.3 %.
void followDistCurve (Svf& filter, float& cachedHz, SmoothedCutoff& cutoff, float hz, float ceiling) noexcept
{
    if (std::abs (hz - cachedHz) > 0.003f * cachedHz)
        tuneDistFilter (filter, cachedHz, cutoff, hz, ceiling);
}

// Serial routing: one of the dist filters after the shaper, its cutoff smoothed, switched in
// and out near the open end of its knob with a smoothstep blend.
struct DistFilterShape
{
    bool highPass;
    double logOut;     // out of the path beyond this (ln 20.02 / ln 19980)
    double logFull;    // fully filtered from here on (ln 24 / ln 17000)
    double logOpen;    // blend position 0 here (ln 20 / ln 20000)
    double blendScale; // 1 / ln 1.2, 1 / ln (20000 / 17000)
};

const DistFilterShape distHighPassShape { true, std::log (20.02), std::log (24.0), std::log (20.0), 1.0 / std::log (1.2) };
const DistFilterShape distLowPassShape { false, std::log (19980.0), std::log (17000.0), std::log (20000.0), 1.0 / std::log (20000.0 / 17000.0) };

float serialDistFilter (const DistFilterShape& shape, Svf& filter, float& cachedHz, SmoothedCutoff& cutoff, bool& on,
    bool curveActive, double logTarget, double pole, float ceiling, float y) noexcept
{
    const double lf = cutoff.smooth (logTarget, pole);
    const double outside = shape.highPass ? shape.logOut - lf : lf - shape.logOut; // >= 0: out of the path

    if (! curveActive && outside >= 0.0)
    {
        on = false;
        return y;
    }
    if (! on)
    {
        filter.reset();
        cutoff.tuned = false;
        cachedHz = -1.0f;
        on = true;
    }
    if (cutoff.moved (lf, retuneUp, retuneDown))
    {
        cachedHz = (float) std::exp (lf);
        filter.setCutoffFrequency (juce::jlimit (10.0f, ceiling, cachedHz));
        cutoff.markTuned (lf);
    }

    const float filtered = filter.processSample (0, y);
    const double toFull = shape.highPass ? shape.logFull - lf : lf - shape.logFull; // > 0: blending
    if (toFull <= 0.0)
        return filtered;
    const double r = juce::jmax (0.0, shape.highPass ? lf - shape.logOpen : shape.logOpen - lf) * shape.blendScale;
    return y + (float) smoothstep (r) * (filtered - y);
}

// The master cut sections: Butterworth filters of order 2..6 and the Q of each state-variable
// section per slope index ("12 dB" .. "36 dB").
constexpr int maxCutSlope = 4;
constexpr float cutResonances[maxCutSlope + 1][3] = {
    { 0.70710677f, 0.0f, 0.0f },
    { 1.0f, 0.0f, 0.0f },
    { 0.5411961f, 1.3065629f, 0.0f },
    { 0.618034f, 1.618034f, 0.0f },
    { 0.5176381f, 0.70710677f, 1.9318516f },
};

// How one master cut section leaves the path at its open end. Everything is measured by
// e = ln distance of the smoothed knob value from the open end (20 Hz up for the low cut,
// 17000 Hz down for the high cut).
struct CutShape
{
    bool highPass;
    double logOpen;     // ln of the open end of the knob
    double outWithin;   // out of the path while e <= this (without a curve)
    double fadeWidth;   // the section fades in over e = 0..fadeWidth
    double glideFrom;   // e at which the filter cutoff starts to glide from its open value
    double glideTo;     // e at which it reaches the knob value
    double logGlideStart; // ln of the filter cutoff up to glideFrom (3 Hz / 0.45 * rate)
    double logGlideEnd;   // ln of the filter cutoff at glideTo (24 Hz / 15000 Hz)
    float minHz, maxHz; // limits of the filter cutoff
};

CutShape lowCutShape (double rate) noexcept
{
    return { true, std::log (20.0), std::log (20.02 / 20.0), std::log (1.05),
        std::log (21.0 / 20.0), std::log (24.0 / 20.0), std::log (3.0), std::log (24.0),
        3.0f, (float) (0.45 * rate) };
}

CutShape highCutShape (double rate) noexcept
{
    const double ceiling = 0.45 * rate;
    return { false, std::log (17000.0), std::log (17000.0 / 16983.0), std::log (17000.0 / 16500.0),
        std::log (17000.0 / 16500.0), std::log (17000.0 / 15000.0), std::log (ceiling), std::log (15000.0),
        20.0f, (float) ceiling };
}

// One sample through a master cut section; lf is its smoothed knob value in ln Hz.
float runCut (CutSection& c, const CutShape& s, int slope, bool curveActive, double lf, float x) noexcept
{
    const double e = s.highPass ? lf - s.logOpen : s.logOpen - lf;
    if (! curveActive && e <= s.outWithin)
    {
        c.on = false;
        return x;
    }

    const bool slopeChanged = slope != c.slope;
    if (! c.on || slopeChanged)
    {
        c.firstOrder.reset();
        for (auto& f : c.sections)
            f.reset();
        c.cutoff.tuned = false;
        c.on = true;
    }

    const int order = slope + 2;
    const int numSections = order / 2;
    const bool odd = (order & 1) != 0;

    if (slopeChanged || c.cutoff.moved (lf, retuneUp, retuneDown))
    {
        double logFc = lf;
        if (e < s.glideTo)
            logFc = s.logGlideStart + smoothstep ((e - s.glideFrom) / (s.glideTo - s.glideFrom)) * (s.logGlideEnd - s.logGlideStart);
        const float fc = juce::jlimit (s.minHz, s.maxHz, (float) std::exp (logFc));

        if (odd)
            c.firstOrder.setCutoffFrequency (fc);
        for (int i = 0; i < numSections; ++i)
        {
            if (slopeChanged)
                c.sections[(size_t) i].setResonance (cutResonances[slope][i]);
            c.sections[(size_t) i].setCutoffFrequency (fc);
        }
        c.slope = slope;
        c.cutoff.markTuned (lf);
    }

    float y = odd ? c.firstOrder.processSample (0, x) : x;
    for (int i = 0; i < numSections; ++i)
        y = c.sections[(size_t) i].processSample (0, y);

    if (e < s.fadeWidth)
        y = x + (float) smoothstep (e / s.fadeWidth) * (y - x);
    return y;
}

// Limits a stage's span to the buffer; false when nothing is left.
bool clampSpan (const juce::AudioBuffer<float>& mono, int& start, int& end) noexcept
{
    start = juce::jmax (0, start);
    end = juce::jmin (end, mono.getNumSamples());
    return end > start && mono.getNumChannels() > 0;
}

// Runs stage over 0..n of a block, restarting it at each split point (sorted, within the block).
template <typename Stage, typename Restart>
void runInSpans (int n, const int* points, int numPoints, Stage&& stage, Restart&& restart)
{
    int from = 0;
    for (int i = 0; i < numPoints; ++i)
    {
        const int at = juce::jlimit (from, n, points[i]);
        stage (from, at);
        restart();
        from = at;
    }
    stage (from, n);
}
} // namespace

void SynthCore::processChain (VoiceChain& chain, juce::AudioBuffer<float>& mono, bool isCurrent, const ChainBlock& block)
{
    if (block.params == nullptr || block.envelopes == nullptr || mono.getNumChannels() < 1)
        return;

    const auto& p = *block.params;
    const auto& env = *block.envelopes;
    const int n = juce::jlimit (0, mono.getNumSamples(), block.length);
    const int numSplits = isCurrent ? juce::jlimit (0, maxSplitPoints, block.numSplitPoints) : 0;

    // With its curve active the EQ is retuned per sample inside the stage, before any use.
    if (! block.shapeEqCurveOn)
        updateShapeEq (chain, p.eqShape, p.shapeTilt);

    // Serial routing keeps the stage running while a type is set or a morph to Off runs, so
    // that a change of type is seen and blended.
    const bool serialBusy = p.fxSerial && (chain.fxTypeNow > 0 || chain.fxMorph < 1.0f);
    if (p.fxType > 0 || chain.eqActive || block.shapeEqCurveOn || serialBusy)
        runInSpans (n, block.splitPoints, numSplits,
            [&] (int a, int b) { distortionStage (chain, mono, a, b, p, env); },
            [&] { chain.resetDistortion(); });

    if (block.kickBandOn)
        runInSpans (n, block.splitPoints, numSplits,
            [&] (int a, int b) { kickFilterBand (chain, mono, a, b, p, env); },
            [&] { chain.resetBand(); });

    if (block.masterCutOn || chain.lowCut.on || chain.highCut.on)
        runInSpans (n, block.splitPoints, numSplits,
            [&] (int a, int b) { masterCut (chain, mono, a, b, p, env); },
            [&] { chain.resetCuts(); });
}

void SynthCore::distortionStage (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
    const ParameterSnapshot& p, const EnvelopeSet& env)
{
    if (! clampSpan (mono, start, end) || chain.maxBlockSize <= 0)
        return;

    // The oversampler holds at most the prepared block size.
    if (end - start > chain.maxBlockSize)
    {
        for (int from = start; from < end; from += chain.maxBlockSize)
            distortionStage (chain, mono, from, juce::jmin (end, from + chain.maxBlockSize), p, env);
        return;
    }

    const double rate2 = 2.0 * chain.sampleRate;
    const float ceiling = (float) (0.9 * chain.sampleRate); // 0.45 of the doubled rate
    const bool serial = p.fxSerial;

    CurveKnobReader hpCurve (env, curveDistHP, p.distHP);
    CurveKnobReader lpCurve (env, curveDistLP, p.distLP);

    // Fixed cutoffs of the parallel band filters (serial routing tunes its own per sample).
    if (! serial)
    {
        if (! hpCurve.active && p.distHP != chain.distHighPassHz)
            tuneDistFilter (chain.distHighPass, chain.distHighPassHz, chain.distHighPassCutoff, p.distHP, ceiling);
        if (! lpCurve.active && p.distLP != chain.distLowPassHz)
            tuneDistFilter (chain.distLowPass, chain.distLowPassHz, chain.distLowPassCutoff, p.distLP, ceiling);
    }

    const float knobGain = dbToGain (p.distGain);

    float* data = mono.getWritePointer (0) + start;
    juce::dsp::AudioBlock<float> block (&data, 1, (size_t) (end - start));
    auto up = chain.oversampler.processSamplesUp (block);
    float* x2 = up.getChannelPointer (0);
    const int n2 = (int) up.getNumSamples();

    if (serial && p.fxType != chain.fxTypeNow)
    {
        chain.fxTypePrev = chain.fxTypeNow;
        chain.fxTypeNow = p.fxType;
        chain.fxMorph = chain.fxTypePrev < 0 ? 1.0f : 0.0f; // no morph on first use after a reset
    }

    const NotePosition position (chain, p, start, rate2);
    EnvelopeCursor mix (env.dist);
    CurveKnobReader amount (env, curveDistAmt, p.distAmt);
    CurveKnobReader gainCurve (env, curveDistGain, p.distGain);
    CurveKnobReader eqCurve (env, curveEqShape, p.eqShape * 10.0f);
    const double pole = smoothingPole (rate2);
    const double logHpKnob = logHz (p.distHP), logLpKnob = logHz (p.distLP);
    const float morphStep = (float) (1.0 / (0.01 * rate2));

    for (int k = 0; k < n2; ++k)
    {
        float x = x2[k];
        const float m = position.at (k);

        if (p.fxType > 0 || (serial && chain.fxMorph < 1.0f && chain.fxTypePrev > 0))
        {
            float t = mix.value (m);
            const float w = x;
            float s = x;

            if (! serial)
            {
                float hp = p.distHP;
                if (hpCurve.active)
                {
                    hp = hpCurve.value (m);
                    followDistCurve (chain.distHighPass, chain.distHighPassHz, chain.distHighPassCutoff, hp, ceiling);
                }
                if (hp > 21.0f)
                    s = chain.distHighPass.processSample (0, s);

                float lp = p.distLP;
                if (lpCurve.active)
                {
                    lp = lpCurve.value (m);
                    followDistCurve (chain.distLowPass, chain.distLowPassHz, chain.distLowPassCutoff, lp, ceiling);
                }
                if (lp < 19900.0f)
                    s = chain.distLowPass.processSample (0, s);
            }

            const float a = amount.value (m);
            const float g = gainCurve.active ? dbToGain (gainCurve.value (m)) : knobGain;

            float y;
            if (serial && chain.fxMorph < 1.0f)
            {
                const float before = chain.fxMorph;
                chain.fxMorph = juce::jmin (1.0f, before + morphStep);
                if (chain.fxTypePrev == fxOff)
                {
                    y = applyShaper (chain.fxTypeNow, s, a, chain, p.fxNoise);
                    t *= before;
                }
                else if (chain.fxTypeNow == fxOff)
                {
                    y = applyShaper (chain.fxTypePrev, s, a, chain, p.fxNoise);
                    t *= 1.0f - chain.fxMorph;
                }
                else
                {
                    const float from = applyShaper (chain.fxTypePrev, s, a, chain, p.fxNoise);
                    const float to = applyShaper (chain.fxTypeNow, s, a, chain, p.fxNoise);
                    y = from + (to - from) * chain.fxMorph;
                }
            }
            else
            {
                y = applyShaper (p.fxType, s, a, chain, p.fxNoise);
            }

            y *= g;

            if (serial)
            {
                // A filter out of the path with its knob at rest (smoothing arrived) has nothing to do.
                if (chain.distHighPassOn || hpCurve.active || ! chain.distHighPassCutoff.settledAt (logHpKnob))
                    y = serialDistFilter (distHighPassShape, chain.distHighPass, chain.distHighPassHz, chain.distHighPassCutoff,
                        chain.distHighPassOn, hpCurve.active, hpCurve.active ? logHz (hpCurve.value (m)) : logHpKnob, pole, ceiling, y);
                if (chain.distLowPassOn || lpCurve.active || ! chain.distLowPassCutoff.settledAt (logLpKnob))
                    y = serialDistFilter (distLowPassShape, chain.distLowPass, chain.distLowPassHz, chain.distLowPassCutoff,
                        chain.distLowPassOn, lpCurve.active, lpCurve.active ? logHz (lpCurve.value (m)) : logLpKnob, pole, ceiling, y);
                y -= w;
            }
            else
            {
                y -= s;
            }

            x = w + t * y;
        }

        // The EQ follows its curve per sample; with fixed coefficients it runs after the loop.
        if (eqCurve.active)
        {
            updateShapeEq (chain, eqCurve.value (m) / 10.0f, p.shapeTilt);
            if (chain.eqActive)
            {
                x = chain.shapeEq[0].processSample (x);
                if (p.shapeTilt)
                    x = chain.shapeEq[1].processSample (x);
            }
        }

        x2[k] = x;
    }

    if (! eqCurve.active && chain.eqActive)
    {
        juce::dsp::ProcessContextReplacing<float> context (up);
        chain.shapeEq[0].process (context);
        if (p.shapeTilt)
            chain.shapeEq[1].process (context);
    }

    chain.oversampler.processSamplesDown (block);

    chain.distHighPass.snapToZero();
    chain.distLowPass.snapToZero();
    for (auto& f : chain.shapeEq)
        f.snapToZero();
}

void SynthCore::updateShapeEq (VoiceChain& chain, float d, bool tilt)
{
    d = juce::jlimit (-1.0f, 1.0f, d);
    chain.eqActive = std::abs (d) > 0.001f;
    if (! chain.eqActive
        || (chain.shapeEqValid && std::abs (d - chain.shapeEqValue) <= 1.0e-4f && tilt == chain.shapeEqTilt))
        return;

    chain.shapeEqValue = d;
    chain.shapeEqTilt = tilt;
    chain.shapeEqValid = true;

    // Coefficients in double for the doubled rate, stored normalised into the filters' own
    // coefficient arrays (no allocation).
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;
    const double rate2 = 2.0 * chain.sampleRate;
    const auto gain = [] (double db) { return std::pow (10.0, db / 20.0); };
    const auto install = [] (juce::dsp::IIR::Filter<float>& f, const std::array<double, 6>& c) {
        const double a0 = c[3];
        *f.coefficients = std::array<float, 6> { (float) (c[0] / a0), (float) (c[1] / a0), (float) (c[2] / a0),
            1.0f, (float) (c[4] / a0), (float) (c[5] / a0) };
    };

    if (tilt)
    {
        // Tilt around 800 Hz: up to +-10 dB above and the opposite below.
        install (chain.shapeEq[0], Design::makeHighShelf (rate2, 800.0, 0.707, gain (10.0 * d)));
        install (chain.shapeEq[1], Design::makeLowShelf (rate2, 800.0, 0.707, gain (-10.0 * d)));
    }
    else if (d >= 0.0f)
    {
        // Presence: a peak at 5 kHz of up to +18 dB.
        install (chain.shapeEq[0], Design::makePeakFilter (rate2, 5000.0, 0.6, gain (18.0 * std::pow ((double) d, 1.3))));
    }
    else
    {
        // Darken: a high shelf at 10 kHz of up to -16 dB, Q for a shelf slope of 0.7.
        const double g = -16.0 * std::pow (-(double) d, 1.3);
        const double A = std::pow (10.0, g / 40.0);
        const double q = 1.0 / std::sqrt ((A + 1.0 / A) * (1.0 / 0.7 - 1.0) + 2.0);
        install (chain.shapeEq[0], Design::makeHighShelf (rate2, 10000.0, q, gain (g)));
    }
}

void SynthCore::kickFilterBand (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
    const ParameterSnapshot& p, const EnvelopeSet& env)
{
    if (! clampSpan (mono, start, end))
        return;

    const double rate = chain.sampleRate;
    const double pole = smoothingPole (rate);
    const float ceiling = (float) (0.45 * rate);

    const NotePosition position (chain, p, start, rate);
    LogCutoff hp (env, curveClickHP, p.clickHP), lp (env, curveClickLP, p.clickLP);
    float* x = mono.getWritePointer (0) + start;

    const auto retune = [&] (Svf& filter, SmoothedCutoff& c, double lf) {
        if (c.moved (lf, retuneUp, retuneDown))
        {
            filter.setCutoffFrequency (juce::jlimit (20.0f, ceiling, (float) std::exp (lf)));
            c.markTuned (lf);
        }
    };

    for (int i = 0; i < end - start; ++i)
    {
        const float u = position.at (i);
        const double lhp = chain.bandHighPassCutoff.smooth (hp.at (u), pole);
        const double llp = chain.bandLowPassCutoff.smooth (lp.at (u), pole);
        retune (chain.bandHighPass, chain.bandHighPassCutoff, lhp);
        retune (chain.bandLowPass, chain.bandLowPassCutoff, llp);

        if (lhp > bandHighPassFrom)
            x[i] = chain.bandHighPass.processSample (0, x[i]);
        if (llp < bandLowPassFrom)
            x[i] = chain.bandLowPass.processSample (0, x[i]);
    }

    chain.bandHighPass.snapToZero();
    chain.bandLowPass.snapToZero();
}

void SynthCore::masterCut (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
    const ParameterSnapshot& p, const EnvelopeSet& env)
{
    if (! clampSpan (mono, start, end))
        return;

    const double rate = chain.sampleRate;
    const double pole = smoothingPole (rate);
    const int slopeHP = juce::jlimit (0, maxCutSlope, p.masterHPSlope);
    const int slopeLP = juce::jlimit (0, maxCutSlope, p.masterLPSlope);
    const CutShape lowShape = lowCutShape (rate), highShape = highCutShape (rate);

    const NotePosition position (chain, p, start, rate);
    LogCutoff hp (env, curveMasterHP, p.masterHP), lp (env, curveMasterLP, p.masterLP);
    float* x = mono.getWritePointer (0) + start;

    for (int i = 0; i < end - start; ++i)
    {
        const float u = position.at (i);
        const double lhp = chain.lowCut.cutoff.smooth (hp.at (u), pole);
        double llp = chain.highCut.cutoff.smooth (lp.at (u), pole);
        if (llp < lhp + cutGap)
            llp = chain.highCut.cutoff.logHz = lhp + cutGap;

        float y = runCut (chain.lowCut, lowShape, slopeHP, hp.active(), lhp, x[i]);
        x[i] = runCut (chain.highCut, highShape, slopeLP, lp.active(), llp, y);
    }

    chain.lowCut.snapToZero();
    chain.highCut.snapToZero();
}
