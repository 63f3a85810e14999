#include "synth/SynthCore.h"

#include "synth/ChainMaths.h"

#include <algorithm>
#include <cmath>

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
