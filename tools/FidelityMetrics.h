#pragma once

// How close a played kick is to the recording it was imported from. Shared by the fidelity tool
// and the tests that hold the resynthesis to it. Both signals are mono, at the same rate.

#include "analysis/ButterworthZeroPhase.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fidelity
{
struct Figures
{
    double envelopeErrorDb = 0.0;    // mean |level difference| of 5 ms RMS frames, each signal relative to its loudest frame
    double spectralDistanceDb = 0.0; // mean log-spectral distance over the same frames
    double pitchErrorCents = 0.0;    // mean |fundamental difference| over the compared length
    double levelDb = 0.0;            // loudest frame of the render relative to the recording's
    int frames = 0;                  // frames within 40 dB of the recording's loudest
};

// The first sample at 2 % of the peak, 0.5 ms earlier: where the kick starts, as the analyser sees it.
inline int findOnset (const std::vector<float>& x, double sampleRate)
{
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) >= 0.02f * peak)
            return std::max (0, (int) i - (int) (0.0005 * sampleRate));
    return 0;
}

inline std::vector<float> fromOnset (const std::vector<float>& x, double sampleRate)
{
    return {x.begin() + findOnset (x, sampleRate), x.end()};
}

inline std::vector<double> frameLevelsDb (const std::vector<float>& x, int frameLength, int numFrames)
{
    std::vector<double> db ((size_t) numFrames, -200.0);
    for (int f = 0; f < numFrames; ++f)
    {
        double sum = 0.0;
        for (int i = f * frameLength; i < (f + 1) * frameLength && i < (int) x.size(); ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        const double rms = std::sqrt (sum / frameLength);
        db[(size_t) f] = rms > 1.0e-10 ? 20.0 * std::log10 (rms) : -200.0;
    }
    return db;
}

// Hann-windowed magnitude spectrum (dB) of 1024 samples centred on the frame's middle.
inline std::vector<double> spectrumDb (const std::vector<float>& x, int centre)
{
    constexpr int order = 10, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> buffer (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const int j = centre - size / 2 + i;
        const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
        buffer[(size_t) i] = j >= 0 && j < (int) x.size() ? x[(size_t) j] * w : 0.0f;
    }
    fft.performFrequencyOnlyForwardTransform (buffer.data());
    std::vector<double> db (size / 2 + 1);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = 20.0 * std::log10 (std::max (1.0e-7, (double) buffer[k]));
    return db;
}

// Fundamental frequency at the middle of every cycle: upward zero crossings of the signal
// low-passed at cutoffHz (zero phase, so no crossing moves).
inline std::vector<std::pair<double, double>> fundamentalTrack (std::vector<float> x, double sampleRate, double seconds,
    float cutoffHz = 600.0f)
{
    const int n = std::min ((int) x.size(), (int) (seconds * sampleRate));
    x.resize ((size_t) std::max (n, 0));
    butterworthZeroPhase (x.data(), (int) x.size(), sampleRate, cutoffHz, false);

    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));

    std::vector<std::pair<double, double>> track; // (seconds, Hz)
    double last = -1.0;
    float cyclePeak = 0.0f;
    for (int i = 1; i < (int) x.size(); ++i)
    {
        cyclePeak = std::max (cyclePeak, std::abs (x[(size_t) i]));
        if (x[(size_t) i - 1] <= 0.0f && x[(size_t) i] > 0.0f)
        {
            const double c = (i - 1) - x[(size_t) i - 1] / (x[(size_t) i] - x[(size_t) i - 1]);
            // Only cycles loud enough to carry a pitch (within about 30 dB of the peak).
            if (last >= 0.0 && c > last && cyclePeak > 0.03f * peak)
                track.emplace_back (0.5 * (c + last) / sampleRate, sampleRate / (c - last));
            last = c;
            cyclePeak = 0.0f;
        }
    }
    return track;
}

inline double trackAt (const std::vector<std::pair<double, double>>& track, double t)
{
    if (track.empty())
        return 0.0;
    if (t <= track.front().first)
        return track.front().second;
    for (size_t i = 1; i < track.size(); ++i)
        if (t <= track[i].first)
        {
            const double a = (t - track[i - 1].first) / (track[i].first - track[i - 1].first);
            return track[i - 1].second + a * (track[i].second - track[i - 1].second);
        }
    return track.back().second;
}

// How long the recording is audible after its onset: up to 20 ms after its last sample at 0.1 %
// of the peak or more, at most 3 s (the stretch an import analyses).
inline double audibleSeconds (const std::vector<float>& x, double sampleRate)
{
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    const int onset = findOnset (x, sampleRate);
    int last = (int) x.size() - 1;
    while (last > onset && std::abs (x[(size_t) last]) < 0.001f * peak)
        --last;
    const auto end = std::min ({(juce::int64) x.size(), (juce::int64) last + (juce::int64) (0.02 * sampleRate) + 1,
        (juce::int64) onset + (juce::int64) (3.0 * sampleRate)});
    return (double) std::max ((juce::int64) 0, end - onset) / sampleRate;
}

// Mean |render's fundamental - recording's times ratio| in cents, over the recording's cycles in
// the first `seconds` after each one's onset; 0 when the recording has no pitch to follow. The
// render's track is low-passed `ratio` times higher, so that a transposed kick loses no cycles
// the recording keeps.
inline double pitchErrorCents (const std::vector<float>& recording, const std::vector<float>& render,
    double sampleRate, double seconds, double ratio = 1.0)
{
    const auto ta = fundamentalTrack (fromOnset (recording, sampleRate), sampleRate, seconds);
    const auto tb = fundamentalTrack (fromOnset (render, sampleRate), sampleRate, seconds, (float) (600.0 * ratio));

    // Only where the recording has one fundamental to speak of: a cycle within 25 % of both its
    // neighbours. Where two partials overlap (an attack's burst meeting the body) or a swing dies
    // away, crossings come and go with the partials' phases, which a transposed table need not keep.
    // The first cycle is left out too: the zero-phase low-pass rings ahead of the abrupt onset and
    // moves its first crossing, by a different amount at another key.
    const auto steady = [&ta] (size_t i)
    {
        const auto near = [] (double a, double b) { return std::abs (a / b - 1.0) <= 0.25; };
        return (i == 0 || near (ta[i].second, ta[i - 1].second))
               && (i + 1 == ta.size() || near (ta[i].second, ta[i + 1].second));
    };
    double centsSum = 0.0;
    int count = 0;
    for (size_t i = 0; i < ta.size(); ++i)
    {
        const auto [t, hz] = ta[i];
        const double other = trackAt (tb, t);
        if (other > 0.0 && hz > 0.0 && i > 0 && steady (i))
        {
            centsSum += std::abs (1200.0 * std::log2 (other / (hz * ratio)));
            ++count;
        }
    }
    return count > 0 ? centsSum / count : 0.0;
}

// Compares the first `seconds` of the render with the recording, each taken from its own onset
// (which also removes the synthesiser's fixed output delay). Frames the render no longer reaches
// count as silence, so a kick cut short shows in the envelope and the spectrum.
inline Figures compare (const std::vector<float>& recordingIn, const std::vector<float>& renderIn, double sampleRate,
    double seconds)
{
    auto recording = fromOnset (recordingIn, sampleRate);
    auto render = fromOnset (renderIn, sampleRate);
    const auto compared = (size_t) (seconds * sampleRate);
    recording.resize (std::min (recording.size(), compared));
    render.resize (std::min (render.size(), compared));

    Figures f;
    const int frameLength = std::max (1, (int) std::lround (0.005 * sampleRate));
    const int numFrames = (int) recording.size() / frameLength;
    const auto a = frameLevelsDb (recording, frameLength, numFrames);
    const auto b = frameLevelsDb (render, frameLength, numFrames);
    const double peakA = *std::max_element (a.begin(), a.end());
    const double peakB = *std::max_element (b.begin(), b.end());
    f.levelDb = peakB - peakA;

    double envelopeSum = 0.0, spectralSum = 0.0;
    for (int i = 0; i < numFrames; ++i)
    {
        if (a[(size_t) i] < peakA - 40.0)
            continue;
        ++f.frames;
        envelopeSum += std::abs ((a[(size_t) i] - peakA) - std::max (b[(size_t) i] - peakB, -200.0));

        // Spectra relative to each signal's loudest frame, so that level does not count twice;
        // bins below the floor (the recording's noise, a silent bin) count as the floor.
        constexpr double spectrumFloorDb = -60.0;
        const int centre = i * frameLength + frameLength / 2;
        const auto sa = spectrumDb (recording, centre);
        const auto sb = spectrumDb (render, centre);
        double sq = 0.0;
        for (size_t k = 1; k < sa.size(); ++k)
        {
            const double d = std::max (sa[k] - peakA, spectrumFloorDb) - std::max (sb[k] - peakB, spectrumFloorDb);
            sq += d * d;
        }
        spectralSum += std::sqrt (sq / (double) (sa.size() - 1));
    }
    if (f.frames > 0)
    {
        f.envelopeErrorDb = envelopeSum / f.frames;
        f.spectralDistanceDb = spectralSum / f.frames;
    }

    f.pitchErrorCents = pitchErrorCents (recordingIn, renderIn, sampleRate, seconds);
    return f;
}

inline std::vector<float> monoOf (const juce::AudioBuffer<float>& b)
{
    std::vector<float> m ((size_t) b.getNumSamples(), 0.0f);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            m[(size_t) i] += b.getSample (ch, i) / (float) b.getNumChannels();
    return m;
}
} // namespace fidelity
