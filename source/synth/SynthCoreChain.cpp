#include "synth/SynthCore.h"

#include "synth/CurveKnob.h"
#include "synth/EnvelopeCursor.h"
#include "synth/ChainMaths.h"
#include "synth/Shapers.h"

#include <algorithm>
#include <cmath>

using namespace chain_maths;

namespace
{
using Svf = StateVariableFilter;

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

forcedinline float serialDistFilter (const DistFilterShape& shape, Svf& filter, float& cachedHz, SmoothedCutoff& cutoff, bool& on,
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

// A distortion filter's members, copied for one span so that the per-sample work keeps them in
// registers, and written back after it.
class DistFilterSpan
{
public:
    DistFilterSpan (Svf& f, float& hz, SmoothedCutoff& c, bool& isOn) noexcept
        : filter (f), cachedHz (hz), cutoff (c), on (isOn), homeFilter (f), homeHz (hz), homeCutoff (c), homeOn (isOn)
    {
    }

    void save() const noexcept
    {
        homeFilter = filter;
        homeHz = cachedHz;
        homeCutoff = cutoff;
        homeOn = on;
    }

    Svf filter;
    float cachedHz;
    SmoothedCutoff cutoff;
    bool on;

private:
    Svf& homeFilter;
    float& homeHz;
    SmoothedCutoff& homeCutoff;
    bool& homeOn;
};

// What a serial dist filter does for every sample of a span once its knob has settled (no
// curve): the first sample's decisions hold for all of them.
enum class SerialPath
{
    perSample, // still smoothing or following a curve
    out,       // out of the path
    full,      // filtered
    blended    // switching in: blended with the unfiltered signal by a fixed smoothstep
};

// serialDistFilter's decisions for its first sample, taken once for a span in which every sample
// runs it with the same settled cutoff.
SerialPath settleSerialDistFilter (const DistFilterShape& shape, DistFilterSpan& f, bool curveActive, double logKnob,
    double pole, float ceiling, float& blend) noexcept
{
    // Settled at a finite value, a smoothing step returns it unchanged.
    if (curveActive || ! std::isfinite (logKnob) || ! f.cutoff.settledAt (logKnob))
        return SerialPath::perSample;
    if (! f.on)
        return SerialPath::out;

    const double lf = f.cutoff.smooth (logKnob, pole);
    const double outside = shape.highPass ? shape.logOut - lf : lf - shape.logOut;
    if (outside >= 0.0)
    {
        f.on = false;
        return SerialPath::out;
    }
    if (f.cutoff.moved (lf, retuneUp, retuneDown))
    {
        f.cachedHz = (float) std::exp (lf);
        f.filter.setCutoffFrequency (juce::jlimit (10.0f, ceiling, f.cachedHz));
        f.cutoff.markTuned (lf);
    }

    const double toFull = shape.highPass ? shape.logFull - lf : lf - shape.logFull;
    if (toFull <= 0.0)
        return SerialPath::full;
    const double r = juce::jmax (0.0, shape.highPass ? lf - shape.logOpen : shape.logOpen - lf) * shape.blendScale;
    blend = (float) smoothstep (r);
    return SerialPath::blended;
}

// A settled serial dist filter on one sample (perSample is not handled here).
inline float runSettledDistFilter (SerialPath path, Svf& filter, float blend, float y) noexcept
{
    switch (path)
    {
        case SerialPath::full:
            return filter.processSample (0, y);
        case SerialPath::blended:
            return y + blend * (filter.processSample (0, y) - y);
        case SerialPath::out:
        case SerialPath::perSample:
        default:
            return y;
    }
}

// True when envelope reads as value at every time: every point holds the same finite value (and
// not -0, which the in-between segments would read as +0) at a finite time, with a bend small
// enough for its shape to stay finite; the segments then add 0 to it.
bool isConstantEnvelope (const Envelope& envelope, float& value) noexcept
{
    if (envelope.points.empty() || envelope.kind == EnvelopeKind::pitch)
        return false;
    value = envelope.points.front().v;
    if (! std::isfinite (value) || (value == 0.0f && std::signbit (value)))
        return false;
    for (const auto& point : envelope.points)
    {
        const bool sameValue = point.v == value && std::signbit (point.v) == std::signbit (value);
        if (! sameValue || ! std::isfinite (point.t) || ! (std::abs (point.c) <= 10.0f))
            return false;
    }
    return true;
}

// The per-sample work of one span of the distortion stage at the doubled rate: the shaper with
// its filters and mix, then the shape EQ. Templated on the type (-1: read per sample, which a
// type morph needs) and the routing, so that their per-sample branches drop out.
struct DistortionSpan
{
    VoiceChain& chain;
    const ParameterSnapshot& p;
    const EnvelopeSet& env;
    CurveKnobReader& hpCurve;
    CurveKnobReader& lpCurve;
    float* x2;
    int n2;
    double rate2;
    int start;
    float ceiling;
    float knobGain;

    template <int fixedType, bool serial>
    void run() noexcept;
};

template <int fixedType, bool serial>
void DistortionSpan::run() noexcept
{
    const NotePosition position (chain, p, start, rate2);
    EnvelopeCursor mix (env.dist);
    float constantMix = 0.0f;
    const bool mixIsConstant = isConstantEnvelope (env.dist, constantMix);
    const auto mixAt = [&] (float m) { return mixIsConstant ? constantMix : mix.value (m); };
    CurveKnobReader amount (env, curveDistAmt, p.distAmt);
    CurveKnobReader gainCurve (env, curveDistGain, p.distGain);
    CurveKnobReader eqCurve (env, curveEqShape, p.eqShape * 10.0f);
    const double pole = smoothingPole (rate2);
    const double logHpKnob = logHz (p.distHP), logLpKnob = logHz (p.distLP);
    const float morphStep = (float) (1.0 / (0.01 * rate2));
    const bool noise = p.fxNoise;
    const bool tilt = p.shapeTilt;

    ShaperRun shaper (chain);
    DistFilterSpan hp (chain.distHighPass, chain.distHighPassHz, chain.distHighPassCutoff, chain.distHighPassOn);
    DistFilterSpan lp (chain.distLowPass, chain.distLowPassHz, chain.distLowPassCutoff, chain.distLowPassOn);
    ShapeEqSection eq0 = chain.shapeEq[0], eq1 = chain.shapeEq[1];
    float morph = chain.fxMorph;
    const int typeNow = chain.fxTypeNow, typePrev = chain.fxTypePrev;

    // With a fixed type every sample runs the serial filters.
    auto hpPath = SerialPath::perSample, lpPath = SerialPath::perSample;
    float hpBlend = 0.0f, lpBlend = 0.0f;
    if constexpr (serial && fixedType > 0)
    {
        hpPath = settleSerialDistFilter (distHighPassShape, hp, hpCurve.active, logHpKnob, pole, ceiling, hpBlend);
        lpPath = settleSerialDistFilter (distLowPassShape, lp, lpCurve.active, logLpKnob, pole, ceiling, lpBlend);
    }
    // With a fixed type every sample reads an active filter curve once, so its logs run ahead.
    constexpr bool shapeAhead = serial && fixedType > 0;
    constexpr int chunk = 128;
    double hpLogs[shapeAhead ? chunk : 1], lpLogs[shapeAhead ? chunk : 1];
    const auto runSerial = [&] (SerialPath path, const DistFilterShape& shape, DistFilterSpan& f, CurveKnobReader& curve,
                               double logKnob, const double* logsAhead, float blend, float m, float y)
    {
        if (path != SerialPath::perSample)
            return runSettledDistFilter (path, f.filter, blend, y);
        // A filter out of the path with its knob at rest (smoothing arrived) has nothing to do.
        if (f.on || curve.active || ! f.cutoff.settledAt (logKnob))
            return serialDistFilter (shape, f.filter, f.cachedHz, f.cutoff, f.on, curve.active,
                ! curve.active ? logKnob : shapeAhead ? *logsAhead : logHz (curve.value (m)), pole, ceiling, y);
        return y;
    };

    // Fixed EQ coefficients: the EQ runs on each sample as it leaves the shaper (the same values
    // as a pass over the block after it: the sections keep no state of each other's).
    const bool eqFixed = ! eqCurve.active && chain.eqActive;
    const auto runFixedEq = [&] (float x)
    {
        x = eq0.processSample (x);
        return tilt ? eq1.processSample (x) : x;
    };

    // Serial routing with a fixed type: the shaper and its gain see the oversampled input and the
    // note position only, so they run ahead over a chunk, apart from the filters' recurrences
    // (the shaper's double libm calls clobber every register the filters would keep).
    float aheadY[shapeAhead ? chunk : 1], aheadMix[shapeAhead ? chunk : 1];
    float aheadM[shapeAhead ? chunk : 1], aheadA[shapeAhead ? chunk : 1], aheadG[shapeAhead ? chunk : 1];
    // With both filters settled and no EQ curve, what is left after that calls nothing, so the
    // filters keep their states in registers.
    const bool settledRun = shapeAhead && hpPath != SerialPath::perSample && lpPath != SerialPath::perSample
                            && ! eqCurve.active;

    for (int first = 0; first < n2; first += chunk)
    {
        const int last = std::min (n2, first + chunk);
        if constexpr (shapeAhead)
        {
            // The curves see the note position only: each is read over the chunk in one batch.
            const int len = last - first;
            for (int i = 0; i < len; ++i)
                aheadM[i] = position.at (first + i);
            amount.values (aheadM, aheadA, len);
            if (gainCurve.active)
            {
                gainCurve.values (aheadM, aheadG, len);
                dbToGainValues (aheadG, len);
            }
            else
            {
                std::fill (aheadG, aheadG + len, knobGain);
            }
            if (mixIsConstant)
                std::fill (aheadMix, aheadMix + len, constantMix);
            else
                mix.values (aheadM, aheadMix, len);
            for (int i = 0; i < len; ++i)
                aheadY[i] = shaper.shape<fixedType> (x2[first + i], aheadA[i], noise) * aheadG[i];

            // The filter curves' cutoffs in ln Hz (aheadA and aheadG are free again).
            if (hpCurve.active && hpPath == SerialPath::perSample)
            {
                hpCurve.values (aheadM, aheadA, len);
                logHzValues (aheadA, hpLogs, len);
            }
            if (lpCurve.active && lpPath == SerialPath::perSample)
            {
                lpCurve.values (aheadM, aheadG, len);
                logHzValues (aheadG, lpLogs, len);
            }
        }

        if (settledRun)
        {
            for (int k = first; k < last; ++k)
            {
                const float w = x2[k];
                float y = runSettledDistFilter (hpPath, hp.filter, hpBlend, aheadY[k - first]);
                y = runSettledDistFilter (lpPath, lp.filter, lpBlend, y) - w;
                const float x = w + aheadMix[k - first] * y;
                x2[k] = eqFixed ? runFixedEq (x) : x;
            }
            continue;
        }

        for (int k = first; k < last; ++k)
        {
            float x = x2[k];
            const float m = position.at (k);

            bool shaped = fixedType > 0;
            if constexpr (fixedType < 0)
                shaped = p.fxType > 0 || (serial && morph < 1.0f && typePrev > 0);

            if (shaped)
            {
                float t = shapeAhead ? aheadMix[k - first] : mixAt (m);
                const float w = x;
                float s = x;

                if constexpr (! serial)
                {
                    float hpHz = p.distHP;
                    if (hpCurve.active)
                    {
                        hpHz = hpCurve.value (m);
                        followDistCurve (hp.filter, hp.cachedHz, hp.cutoff, hpHz, ceiling);
                    }
                    if (hpHz > 21.0f)
                        s = hp.filter.processSample (0, s);

                    float lpHz = p.distLP;
                    if (lpCurve.active)
                    {
                        lpHz = lpCurve.value (m);
                        followDistCurve (lp.filter, lp.cachedHz, lp.cutoff, lpHz, ceiling);
                    }
                    if (lpHz < 19900.0f)
                        s = lp.filter.processSample (0, s);
                }

                float y;
                if constexpr (shapeAhead)
                {
                    y = aheadY[k - first];
                }
                else
                {
                    const float a = amount.value (m);
                    const float g = gainCurve.active ? synth_core::gainFromDb (gainCurve.value (m)) : knobGain;
                    if constexpr (fixedType >= 0)
                    {
                        y = shaper.shape<fixedType> (s, a, noise);
                    }
                    else if (serial && morph < 1.0f)
                    {
                        const float before = morph;
                        morph = juce::jmin (1.0f, before + morphStep);
                        if (typePrev == fxOff)
                        {
                            y = shaper.shape (typeNow, s, a, noise);
                            t *= before;
                        }
                        else if (typeNow == fxOff)
                        {
                            y = shaper.shape (typePrev, s, a, noise);
                            t *= 1.0f - morph;
                        }
                        else
                        {
                            const float from = shaper.shape (typePrev, s, a, noise);
                            const float to = shaper.shape (typeNow, s, a, noise);
                            y = from + (to - from) * morph;
                        }
                    }
                    else
                    {
                        y = shaper.shape (p.fxType, s, a, noise);
                    }
                    y *= g;
                }

                if constexpr (serial)
                {
                    y = runSerial (hpPath, distHighPassShape, hp, hpCurve, logHpKnob, hpLogs + (k - first), hpBlend, m, y);
                    y = runSerial (lpPath, distLowPassShape, lp, lpCurve, logLpKnob, lpLogs + (k - first), lpBlend, m, y);
                    y -= w;
                }
                else
                {
                    y -= s;
                }

                x = w + t * y;
            }

            // The EQ follows its curve per sample.
            if (eqFixed)
            {
                x = runFixedEq (x);
            }
            else if (eqCurve.active)
            {
                SynthCore::updateShapeEq (chain, eqCurve.value (m) / 10.0f, tilt);
                if (chain.eqActive)
                {
                    eq0.copyCoefficients (chain.shapeEq[0]);
                    x = eq0.processSample (x);
                    if (tilt)
                    {
                        eq1.copyCoefficients (chain.shapeEq[1]);
                        x = eq1.processSample (x);
                    }
                }
            }

            x2[k] = x;
        }
    }

    shaper.save (chain);
    hp.save();
    lp.save();
    chain.shapeEq[0] = eq0;
    chain.shapeEq[1] = eq1;
    chain.fxMorph = morph;
}

template <bool serial>
void runDistortionSpan (DistortionSpan& span, int type) noexcept
{
    switch (type)
    {
        case fxOff:
            span.run<fxOff, serial>();
            break;
        case fxSoft:
            span.run<fxSoft, serial>();
            break;
        case fxHard:
            span.run<fxHard, serial>();
            break;
        case fxTube:
            span.run<fxTube, serial>();
            break;
        case fxFold:
            span.run<fxFold, serial>();
            break;
        case fxAnalog:
            span.run<fxAnalog, serial>();
            break;
        default:
            span.run<-1, serial>();
            break;
    }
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

    const float knobGain = synth_core::gainFromDb (p.distGain);

    float* data = mono.getWritePointer (0) + start;
    float* up = chain.oversampler.processSamplesUp (data, end - start);

    if (serial && p.fxType != chain.fxTypeNow)
    {
        chain.fxTypePrev = chain.fxTypeNow;
        chain.fxTypeNow = p.fxType;
        chain.fxMorph = chain.fxTypePrev < 0 ? 1.0f : 0.0f; // no morph on first use after a reset
    }

    DistortionSpan span { chain, p, env, hpCurve, lpCurve, up, 2 * (end - start), rate2, start, ceiling, knobGain };
    if (! serial)
        runDistortionSpan<false> (span, p.fxType);
    else if (chain.fxMorph < 1.0f)
        span.run<-1, true>();
    else
        runDistortionSpan<true> (span, p.fxType);

    chain.oversampler.processSamplesDown (data, end - start);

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

    // Coefficients in double for the doubled rate, stored normalised.
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;
    const double rate2 = 2.0 * chain.sampleRate;
    const auto gain = [] (double db) { return std::pow (10.0, db / 20.0); };
    // A corner at or above the doubled rate's Nyquist (the 10 kHz shelf below 10 kHz) would turn
    // the biquad unstable; just under it the shelf still darkens what the rate carries.
    const auto corner = [rate2] (double hz) { return std::min (hz, 0.49 * rate2); };
    const auto install = [] (ShapeEqSection& f, const std::array<double, 6>& c) {
        const double a0 = c[3];
        f.b0 = (float) (c[0] / a0);
        f.b1 = (float) (c[1] / a0);
        f.b2 = (float) (c[2] / a0);
        f.a1 = (float) (c[4] / a0);
        f.a2 = (float) (c[5] / a0);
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
        install (chain.shapeEq[0], Design::makePeakFilter (rate2, corner (5000.0), 0.6, gain (18.0 * std::pow ((double) d, 1.3))));
    }
    else
    {
        // Darken: a high shelf at 10 kHz of up to -16 dB, Q for a shelf slope of 0.7.
        const double g = -16.0 * std::pow (-(double) d, 1.3);
        const double A = std::pow (10.0, g / 40.0);
        const double q = 1.0 / std::sqrt ((A + 1.0 / A) * (1.0 / 0.7 - 1.0) + 2.0);
        install (chain.shapeEq[0], Design::makeHighShelf (rate2, corner (10000.0), q, gain (g)));
    }
}

