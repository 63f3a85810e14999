#pragma once

#include "synth/SynthCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

// Drives one VoiceChain stage directly, block by block, and measures what it does to tones.
namespace chain_testing
{
constexpr double pi = 3.14159265358979323846;

enum class Stage
{
    distortion,
    band,
    cuts,
    chain // SynthCore::processChain with the given block inputs
};

struct ChainRig
{
    double rate = 44100.0;
    int blockSize = 256;
    VoiceChain chain;
    ChainBlock inputs; // the chain stage's inputs (its flags and split points)
    ParameterSnapshot p;
    EnvelopeSet env;
    juce::AudioBuffer<float> buffer;

    explicit ChainRig (double sampleRate = 44100.0, int block = 256)
        : rate (sampleRate), blockSize (block), buffer (1, block)
    {
        chain.prepare (rate, blockSize);
        chain.time = 0.0;
        p.length = 3000.0f;
    }

    // Runs one stage over a block of n samples held in buffer.
    void runBlock (Stage stage, int n)
    {
        switch (stage)
        {
            case Stage::distortion: SynthCore::distortionStage (chain, buffer, 0, n, p, env); break;
            case Stage::band: SynthCore::kickFilterBand (chain, buffer, 0, n, p, env); break;
            case Stage::cuts: SynthCore::masterCut (chain, buffer, 0, n, p, env); break;
            case Stage::chain:
                inputs.length = n;
                inputs.params = &p;
                inputs.envelopes = &env;
                SynthCore::processChain (chain, buffer, true, inputs);
                break;
        }
        chain.time += n / rate;
    }

    // Processes input through the stage in blocks; afterChange (block index) may alter p.
    std::vector<float> process (Stage stage, const std::vector<float>& input,
        const std::function<void (int)>& beforeBlock = {})
    {
        std::vector<float> out (input.size());
        int blockIndex = 0;
        for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize, ++blockIndex)
        {
            const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
            if (beforeBlock)
                beforeBlock (blockIndex);
            std::copy (input.begin() + (long) pos, input.begin() + (long) pos + n, buffer.getWritePointer (0));
            runBlock (stage, n);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) pos);
        }
        return out;
    }
};

inline std::vector<float> sine (double freq, double rate, double seconds, double amplitude = 0.5)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * freq * (double) i / rate));
    return x;
}

// Amplitude of the component at freq over the last `seconds` of x (a whole number of periods).
inline double toneAmplitude (const std::vector<float>& x, double freq, double rate, double seconds = 0.25)
{
    const double period = rate / freq;
    const size_t count = (size_t) std::lround (std::max (1.0, std::round (seconds * rate / period)) * period);
    const size_t first = x.size() - std::min (count, x.size());
    std::complex<double> sum;
    for (size_t i = first; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * pi * freq * (double) i / rate);
    return 2.0 * std::abs (sum) / (double) (x.size() - first);
}

// Gain in dB that a fresh rig's stage gives a steady tone at freq.
inline double toneGainDb (ChainRig& rig, Stage stage, double freq, double seconds = 1.0)
{
    const auto in = sine (freq, rig.rate, seconds);
    const auto out = rig.process (stage, in);
    return 20.0 * std::log10 (toneAmplitude (out, freq, rig.rate) / toneAmplitude (in, freq, rig.rate));
}

// Magnitude in dB of a bilinear-transform Butterworth filter of this order, prewarped at fc.
inline double butterworthDb (double freq, double fc, int order, bool highPass, double rate)
{
    const double ratio = std::tan (pi * freq / rate) / std::tan (pi * fc / rate);
    const double x = highPass ? 1.0 / ratio : ratio;
    return -10.0 * std::log10 (1.0 + std::pow (x, 2.0 * order));
}

// Magnitudes in dB of the bilinear-transform forms of the analog shelf and peak prototypes
// (the cookbook biquads), prewarped at f0.
enum class Biquad
{
    highShelf,
    lowShelf,
    peak
};

inline double biquadDb (Biquad type, double freq, double f0, double q, double gainDb, double rate)
{
    const std::complex<double> s (0.0, std::tan (pi * freq / rate) / std::tan (pi * f0 / rate));
    const double a = std::pow (10.0, gainDb / 40.0);
    const double k = std::sqrt (a) / q;
    std::complex<double> h;
    switch (type)
    {
        case Biquad::highShelf: h = a * (a * s * s + k * s + 1.0) / (s * s + k * s + a); break;
        case Biquad::lowShelf: h = a * (s * s + k * s + a) / (a * s * s + k * s + 1.0); break;
        case Biquad::peak: h = (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0); break;
    }
    return 20.0 * std::log10 (std::abs (h));
}

inline float smoothstep (double r)
{
    r = std::clamp (r, 0.0, 1.0);
    return (float) ((3.0 - 2.0 * r) * r * r);
}

inline float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace chain_testing
