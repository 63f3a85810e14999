#include "synth/SynthCore.h"

#include "synth/ChainMaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace chain_maths;

namespace
{
using Svf = StateVariableFilter;

// The band filters are in the path above 21 Hz and below 19900 Hz (ln Hz of the smoothed knob).
const double bandHighPassFrom = std::log (21.0);
const double bandLowPassFrom = std::log (19900.0);

// The high cut stays at least 1.06 times above the low cut (ln).
const double cutGap = std::log (1.06);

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

// One sample through a master cut section at this slope; lf is its smoothed knob value in ln Hz.
template <int slope>
forcedinline float runCutAt (CutSection& c, const CutShape& s, bool curveActive, double lf, float x) noexcept
{
    constexpr int order = slope + 2;
    constexpr int numSections = order / 2;
    constexpr bool odd = (order & 1) != 0;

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

    if (slopeChanged || c.cutoff.moved (lf, retuneUp, retuneDown))
    {
        double logFc = lf;
        if (e < s.glideTo)
            logFc = s.logGlideStart + smoothstep ((e - s.glideFrom) / (s.glideTo - s.glideFrom)) * (s.logGlideEnd - s.logGlideStart);
        const float fc = juce::jlimit (s.minHz, s.maxHz, (float) std::exp (logFc));

        if constexpr (odd)
            c.firstOrder.setCutoffFrequency (fc);
        for (int i = 0; i < numSections; ++i)
        {
            auto& f = c.sections[(size_t) i];
            if (slopeChanged)
                f.setResonance (cutResonances[slope][i]);
            if (i == 0)
                f.setCutoffFrequency (fc);
            else
                f.setCutoffFrequencyLike (fc, c.sections[0]);
        }
        c.slope = slope;
        c.cutoff.markTuned (lf);
    }

    float y = x;
    if constexpr (odd)
        y = c.firstOrder.processSample (0, x);
    for (int i = 0; i < numSections; ++i)
        y = c.sections[(size_t) i].processSample (0, y);

    if (e < s.fadeWidth)
        y = x + (float) smoothstep (e / s.fadeWidth) * (y - x);
    return y;
}

// runCutAt for a slope index 0..maxCutSlope.
forcedinline float runCut (CutSection& c, const CutShape& s, int slope, bool curveActive, double lf, float x) noexcept
{
    switch (slope)
    {
        case 0:
            return runCutAt<0> (c, s, curveActive, lf, x);
        case 1:
            return runCutAt<1> (c, s, curveActive, lf, x);
        case 2:
            return runCutAt<2> (c, s, curveActive, lf, x);
        case 3:
            return runCutAt<3> (c, s, curveActive, lf, x);
        default:
            return runCutAt<4> (c, s, curveActive, lf, x);
    }
}

// A cut whose cutoff and slope hold: out of the path (slope -1) or in it at its slope, faded
// in by blend when it lies near its open end.
struct SettledCutPlan
{
    int slope = -1;
    bool fades = false;
    float blend = 1.0f;
};

// True, with the plan, when runCut at this lf (no curve) would leave the section exactly as it
// is, so that every later sample at the same lf runs the same way.
bool settledCut (const CutSection& c, const CutShape& s, int slope, double lf, SettledCutPlan& plan) noexcept
{
    const double e = s.highPass ? lf - s.logOpen : s.logOpen - lf;
    if (e <= s.outWithin)
    {
        plan = {};
        return true;
    }

    const auto svfType = s.highPass ? Svf::Type::highpass : Svf::Type::lowpass;
    const auto firstType = s.highPass ? FirstOrderFilter::Type::highpass : FirstOrderFilter::Type::lowpass;
    if (! c.on || slope != c.slope || c.cutoff.moved (lf, retuneUp, retuneDown) || c.firstOrder.getType() != firstType)
        return false;
    for (const auto& f : c.sections)
        if (f.getType() != svfType)
            return false;

    plan.slope = slope;
    plan.fades = e < s.fadeWidth;
    plan.blend = plan.fades ? (float) smoothstep (e / s.fadeWidth) : 1.0f;
    return true;
}

// runCut's filtering for a settled section, on local copies of its filters so that their state
// stays in registers.
template <int slope, bool highPass>
struct SettledCut
{
    static constexpr int numSections = (slope + 2) / 2;
    static constexpr bool odd = ((slope + 2) & 1) != 0;
    static constexpr auto svfType = highPass ? Svf::Type::highpass : Svf::Type::lowpass;
    static constexpr auto firstType = highPass ? FirstOrderFilter::Type::highpass : FirstOrderFilter::Type::lowpass;

    SettledCut (const CutSection& c, const SettledCutPlan& plan) noexcept
        : firstOrder (c.firstOrder), fades (plan.fades), blend (plan.blend)
    {
        for (int k = 0; k < numSections; ++k)
            sections[(size_t) k] = c.sections[(size_t) k];
    }

    float run (float x) noexcept
    {
        float y = x;
        if constexpr (odd)
            y = firstOrder.template process<firstType> (x);
        for (auto& f : sections)
            y = f.template process<svfType> (y);
        if (fades)
            y = x + blend * (y - x);
        return y;
    }

    void store (CutSection& c) const noexcept
    {
        if constexpr (odd)
            c.firstOrder = firstOrder;
        for (int k = 0; k < numSections; ++k)
            c.sections[(size_t) k] = sections[(size_t) k];
    }

    FirstOrderFilter firstOrder;
    std::array<Svf, (size_t) numSections> sections;
    const bool fades;
    const float blend;
};

// A section out of the path.
template <bool highPass>
struct SettledCut<-1, highPass>
{
    SettledCut (const CutSection&, const SettledCutPlan&) noexcept {}
    float run (float x) const noexcept { return x; }
    void store (CutSection& c) const noexcept { c.on = false; }
};

// Both settled cuts over n samples, the low cut before the high cut per sample.
template <int lowSlope, int highSlope>
void runSettledCuts (CutSection& low, CutSection& high, const SettledCutPlan& lowPlan,
    const SettledCutPlan& highPlan, float* x, int n) noexcept
{
    SettledCut<lowSlope, true> a (low, lowPlan);
    SettledCut<highSlope, false> b (high, highPlan);
    for (int i = 0; i < n; ++i)
        x[i] = b.run (a.run (x[i]));
    a.store (low);
    b.store (high);
}

using SettledCutsRun = void (*) (CutSection&, CutSection&, const SettledCutPlan&, const SettledCutPlan&, float*, int);

// runSettledCuts for every pair of plan slopes (-1..maxCutSlope), at (low + 1) * numPlanSlopes + high + 1.
constexpr int numPlanSlopes = maxCutSlope + 2;
template <int... k>
constexpr std::array<SettledCutsRun, sizeof...(k)> makeSettledCutsRuns (std::integer_sequence<int, k...>) noexcept
{
    return {{&runSettledCuts<k / numPlanSlopes - 1, k % numPlanSlopes - 1>...}};
}
constexpr auto settledCutsRuns = makeSettledCutsRuns (std::make_integer_sequence<int, numPlanSlopes * numPlanSlopes> {});

// The smoothed cutoffs of both cuts when the next smoothing step (and the high cut's hold
// above the low cut) leaves them as they are: knobs without curves, each smoothing at rest,
// the high cut held at the gap above the low cut or clear of it.
bool settledCutoffs (const CutSection& lowCut, const CutSection& highCut, const LogCutoff& hp, const LogCutoff& lp,
    double pole, double& lhp, double& llp) noexcept
{
    if (hp.active() || lp.active() || ! std::isfinite (pole))
        return false;
    const double lowTarget = hp.knob(), highTarget = lp.knob();
    const auto& low = lowCut.cutoff;
    const auto& high = highCut.cutoff;
    if (! std::isfinite (lowTarget) || ! std::isfinite (highTarget) || ! low.restsAt (lowTarget, pole) || ! high.started)
        return false;

    lhp = low.logHz;
    const double floor = lhp + cutGap;
    const double next = highTarget + pole * (high.logHz - highTarget);
    if (next == high.logHz && ! (next < floor))
    {
        llp = next;
        return true;
    }
    if (high.logHz == floor && next < floor)
    {
        llp = floor;
        return true;
    }
    return false;
}

// The band filters over n samples with their cutoffs settled, each filter in the path or not.
template <bool highPassOn, bool lowPassOn>
void runSettledBand (VoiceChain& chain, float* x, int n) noexcept
{
    Svf hp = chain.bandHighPass, lp = chain.bandLowPass;
    for (int i = 0; i < n; ++i)
    {
        float y = x[i];
        if constexpr (highPassOn)
            y = hp.process<Svf::Type::highpass> (y);
        if constexpr (lowPassOn)
            y = lp.process<Svf::Type::lowpass> (y);
        x[i] = y;
    }
    chain.bandHighPass = hp;
    chain.bandLowPass = lp;
}

// True when the next band step would leave both smoothed cutoffs and both filters' tuning as
// they are (knobs without curves, smoothing at rest, no retune due).
bool settledBand (const VoiceChain& chain, const LogCutoff& hp, const LogCutoff& lp, double pole) noexcept
{
    const auto& hc = chain.bandHighPassCutoff;
    const auto& lc = chain.bandLowPassCutoff;
    return ! hp.active() && ! lp.active() && std::isfinite (pole)
        && std::isfinite (hp.knob()) && std::isfinite (lp.knob())
        && hc.restsAt (hp.knob(), pole) && lc.restsAt (lp.knob(), pole)
        && ! hc.moved (hc.logHz, retuneUp, retuneDown) && ! lc.moved (lc.logHz, retuneUp, retuneDown)
        && chain.bandHighPass.getType() == Svf::Type::highpass && chain.bandLowPass.getType() == Svf::Type::lowpass;
}

void runSettledBand (VoiceChain& chain, float* x, int n) noexcept
{
    const bool highPassOn = chain.bandHighPassCutoff.logHz > bandHighPassFrom;
    const bool lowPassOn = chain.bandLowPassCutoff.logHz < bandLowPassFrom;
    if (highPassOn && lowPassOn)
        runSettledBand<true, true> (chain, x, n);
    else if (highPassOn)
        runSettledBand<true, false> (chain, x, n);
    else if (lowPassOn)
        runSettledBand<false, true> (chain, x, n);
}

} // namespace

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

    const int n = end - start;
    for (int i = 0; i < n; ++i)
    {
        if (settledBand (chain, hp, lp, pole))
        {
            runSettledBand (chain, x + i, n - i);
            break;
        }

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

    // The sections run as copies, which the samples cannot alias (their state stays out of memory).
    CutSection low = chain.lowCut, high = chain.highCut;
    const int n = end - start;
    const auto step = [&] (double lowTarget, double highTarget, float& sample) __attribute__ ((always_inline)) {
        const double lhp = low.cutoff.smooth (lowTarget, pole);
        double llp = high.cutoff.smooth (highTarget, pole);
        if (llp < lhp + cutGap)
            llp = high.cutoff.logHz = lhp + cutGap;

        float y = runCut (low, lowShape, slopeHP, hp.active(), lhp, sample);
        sample = runCut (high, highShape, slopeLP, lp.active(), llp, y);
    };

    // A curve never lets the cutoffs settle; the targets see the note position only, so they
    // are read a chunk ahead.
    if (hp.active() || lp.active())
    {
        constexpr int chunk = 128;
        float u[chunk];
        double lowTargets[chunk], highTargets[chunk];
        for (int first = 0; first < n; first += chunk)
        {
            const int len = std::min (chunk, n - first);
            for (int i = 0; i < len; ++i)
                u[i] = position.at (first + i);
            hp.values (u, lowTargets, len);
            lp.values (u, highTargets, len);
            for (int i = 0; i < len; ++i)
                step (lowTargets[i], highTargets[i], x[first + i]);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            double settledLow = 0.0, settledHigh = 0.0;
            SettledCutPlan lowPlan, highPlan;
            if (settledCutoffs (low, high, hp, lp, pole, settledLow, settledHigh)
                && settledCut (low, lowShape, slopeHP, settledLow, lowPlan)
                && settledCut (high, highShape, slopeLP, settledHigh, highPlan))
            {
                settledCutsRuns[(size_t) ((lowPlan.slope + 1) * numPlanSlopes + highPlan.slope + 1)](
                    low, high, lowPlan, highPlan, x + i, n - i);
                break;
            }

            const float u = position.at (i);
            step (hp.at (u), lp.at (u), x[i]);
        }
    }

    low.snapToZero();
    high.snapToZero();
    chain.lowCut = low;
    chain.highCut = high;
}
