#include "synth/ClickSample.h"
#include "synth/Shapers.h"
#include "synth/SynthCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The voice chain at 44.1 kHz, timed per output sample: the full chain (Analog FX serial with
// both distortion filters, tilt EQ, both master cuts at 36 dB, kick filter band), and as a
// baseline in the same run a plain chain of the same blocks with std::tanh and fixed
// coefficients. (The default sound has no stage in the path: processChain does nothing for it.)
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void fullChain (ParameterSnapshot& p)
{
    p.fxSerial = true;
    p.fxType = fxAnalog;
    p.distAmt = 0.5f;
    p.distHP = 120.0f;
    p.distLP = 6000.0f;
    p.eqShape = 0.4f;
    p.shapeTilt = true;
    p.masterHP = 35.0f;
    p.masterLP = 9000.0f;
    p.masterHPSlope = 4;
    p.masterLPSlope = 4;
    p.kickFilter = true;
    p.clickHP = 30.0f;
    p.clickLP = 14000.0f;
}

// One second of a falling sine, the dry voice the chain gets.
juce::AudioBuffer<float> dryKick()
{
    juce::AudioBuffer<float> kick (1, (int) rate);
    double phase = 0.0;
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        const double t = i / rate;
        phase += (50.0 + 900.0 * std::exp (-t * 35.0)) / rate;
        kick.setSample (0, i, (float) (0.9 * std::exp (-t * 3.0) * std::sin (twoPi * phase)));
    }
    return kick;
}

void reportPerSample (benchmark::State& state, int64_t samplesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    // Inverted rate of samples * 1e-9: nanoseconds per output sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) (state.iterations() * samplesPerIteration) * 1.0e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// processChain alone over a one-second kick, block by block; distortionOnly keeps the kick
// filter band and the master cuts out, so that the oversampled distortion stage is timed alone.
void runChain (benchmark::State& state, bool full, bool distortionOnly = false)
{
    juce::ScopedNoDenormals noDenormals;
    const auto kick = dryKick();
    ChainBlock block;
    VoiceChain chain;
    chain.prepare (rate, blockSize);
    ParameterSnapshot p;
    if (full)
        fullChain (p);
    EnvelopeSet env;
    juce::AudioBuffer<float> buffer (1, blockSize);
    block.params = &p;
    block.envelopes = &env;
    block.kickBandOn = full && ! distortionOnly;
    block.masterCutOn = full && ! distortionOnly;

    for (auto _ : state)
    {
        chain.reset();
        chain.time = 0.0;
        for (int pos = 0; pos + blockSize <= kick.getNumSamples(); pos += blockSize)
        {
            buffer.copyFrom (0, 0, kick, 0, pos, blockSize);
            block.length = blockSize;
            SynthCore::processChain (chain, buffer, true, block);
            chain.time += blockSize / rate;
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
        }
    }
    reportPerSample (state, (kick.getNumSamples() / blockSize) * blockSize);
}

void BM_ChainFull (benchmark::State& state) { runChain (state, true); }
// The full chain's distortion stage alone: serial Analog, both dist filters, tilt EQ.
void BM_ChainDistortionStage (benchmark::State& state) { runChain (state, true, true); }

// The same blocks with fixed coefficients and std::tanh: oversampler, tanh shaper, two filters
// and two EQ biquads at the doubled rate, then two band and six cut sections.
void BM_ChainPlainTanhBaseline (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto kick = dryKick();
    juce::dsp::Oversampling<float> oversampler (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing (blockSize);
    const juce::dsp::ProcessSpec spec { rate, blockSize, 1 }, spec2 { 2.0 * rate, 2 * blockSize, 1 };
    using Svf = juce::dsp::StateVariableTPTFilter<float>;
    Svf dist[2], band[2], cuts[6];
    juce::dsp::IIR::Filter<float> eq[2];
    for (auto* f : { &dist[0], &dist[1] })
        f->prepare (spec2);
    for (auto* f : { &band[0], &band[1], &cuts[0], &cuts[1], &cuts[2], &cuts[3], &cuts[4], &cuts[5] })
        f->prepare (spec);
    eq[0].coefficients = juce::dsp::IIR::Coefficients<float>::makeHighShelf (2.0 * rate, 800.0f, 0.707f, 1.6f);
    eq[1].coefficients = juce::dsp::IIR::Coefficients<float>::makeLowShelf (2.0 * rate, 800.0f, 0.707f, 0.6f);
    for (auto& f : eq)
        f.prepare (spec2);
    juce::AudioBuffer<float> buffer (1, blockSize);

    for (auto _ : state)
    {
        for (int pos = 0; pos + blockSize <= kick.getNumSamples(); pos += blockSize)
        {
            buffer.copyFrom (0, 0, kick, 0, pos, blockSize);
            float* data = buffer.getWritePointer (0);
            juce::dsp::AudioBlock<float> block (&data, 1, blockSize);
            auto up = oversampler.processSamplesUp (block);
            float* x2 = up.getChannelPointer (0);
            for (size_t k = 0; k < up.getNumSamples(); ++k)
            {
                float y = std::tanh (7.0f * x2[k] + 0.3f) - 0.2913f;
                y = dist[1].processSample (0, dist[0].processSample (0, y));
                x2[k] = eq[1].processSample (eq[0].processSample (y));
            }
            oversampler.processSamplesDown (block);
            for (int i = 0; i < blockSize; ++i)
            {
                float x = band[1].processSample (0, band[0].processSample (0, data[i]));
                for (auto& c : cuts)
                    x = c.processSample (0, x);
                data[i] = x;
            }
            benchmark::DoNotOptimize (data[blockSize - 1]);
        }
    }
    reportPerSample (state, (kick.getNumSamples() / blockSize) * blockSize);
}

// Whole notes through SynthCore::renderBlock with the built-in click, one note-on per note.
void runRender (benchmark::State& state, bool full)
{
    juce::ScopedNoDenormals noDenormals;
    SynthCore core;
    core.prepare (rate, blockSize);
    core.setClickSample (makeBuiltInClick());
    ParameterSnapshot p;
    if (full)
        fullChain (p);
    EnvelopeSet env;
    juce::AudioBuffer<float> out (1, blockSize);
    juce::MidiBuffer noteOn, none;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
    const int blocksPerNote = (int) ((p.length / 1000.0 + 0.05) * rate) / blockSize;

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerNote; ++b)
        {
            core.renderBlock (out, b == 0 ? noteOn : none, p, env);
            benchmark::DoNotOptimize (out.getReadPointer (0)[blockSize - 1]);
        }
    }
    reportPerSample (state, (int64_t) blocksPerNote * blockSize);
}

void BM_RenderDefaultSound (benchmark::State& state) { runRender (state, false); }
void BM_RenderFullChain (benchmark::State& state) { runRender (state, true); }
// One shaper alone per upsampled sample (the argument is the FX type), on a kick-like input.
void BM_Shaper (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const auto kick = dryKick();
    const float* x = kick.getReadPointer (0);
    VoiceChain chain;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += applyShaper (type, x[i], 0.5f, chain, true);
        benchmark::DoNotOptimize (sum);
    }
    reportPerSample (state, blockSize);
}
} // namespace

BENCHMARK (BM_Shaper)->DenseRange (fxSoft, fxAnalog);
BENCHMARK (BM_ChainFull);
BENCHMARK (BM_ChainDistortionStage);
BENCHMARK (BM_ChainPlainTanhBaseline);
BENCHMARK (BM_RenderDefaultSound);
BENCHMARK (BM_RenderFullChain);

// The kick filter band and both master cuts alone over the same kick: the knobs held (the
// cutoffs at rest, their sections block-wise), or both cuts following falling curves (smoothed
// and retuned per sample).
namespace
{
void runBandAndCuts (benchmark::State& state, bool curves)
{
    juce::ScopedNoDenormals noDenormals;
    const auto kick = dryKick();
    VoiceChain chain;
    chain.prepare (rate, blockSize);
    ParameterSnapshot p;
    fullChain (p);
    EnvelopeSet env;
    if (curves)
        for (const int curve : {13, 14})
        {
            Envelope e;
            EnvelopePoint point;
            point.v = 0.7f;
            e.points.push_back (point);
            point.t = 1.0f;
            point.v = 0.3f;
            e.points.push_back (point);
            env.curves[(size_t) curve] = e;
            env.curveActive[(size_t) curve] = true;
        }
    juce::AudioBuffer<float> buffer (1, blockSize);

    for (auto _ : state)
    {
        chain.reset();
        chain.time = 0.0;
        for (int pos = 0; pos + blockSize <= kick.getNumSamples(); pos += blockSize)
        {
            buffer.copyFrom (0, 0, kick, 0, pos, blockSize);
            SynthCore::kickFilterBand (chain, buffer, 0, blockSize, p, env);
            SynthCore::masterCut (chain, buffer, 0, blockSize, p, env);
            chain.time += blockSize / rate;
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
        }
    }
    reportPerSample (state, (kick.getNumSamples() / blockSize) * blockSize);
}

void BM_BandAndCutsHeld (benchmark::State& state) { runBandAndCuts (state, false); }
void BM_BandAndCutsCurves (benchmark::State& state) { runBandAndCuts (state, true); }
} // namespace

BENCHMARK (BM_BandAndCutsHeld);
BENCHMARK (BM_BandAndCutsCurves);
