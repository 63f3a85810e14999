// Compares a recording of the standalone's output with the offline render of the same sound:
//   borvane_recorded_kick_check <recording.wav>
// The processor starts on the sound a fresh standalone starts on (the same HOME gives the same
// "default" preset). The first kick in the recording (its onset is where it first rises above
// 1e-3) must match the offline render at the recording's rate: peak within 1 dB, audible length
// (to the last sample within 60 dB of the peak) within 30 ms. Prints both; exits 0 on a match.

#include "RenderNote.h"

#include <cmath>
#include <cstdio>

namespace
{
struct KickMeasure
{
    float peak = 0.0f;
    double lengthSeconds = 0.0;
    bool finite = true;
};

KickMeasure measure (const juce::AudioBuffer<float>& buffer, int from, int to, double rate)
{
    KickMeasure m;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
        {
            const float v = buffer.getSample (ch, i);
            m.finite = m.finite && std::isfinite (v);
            m.peak = std::max (m.peak, std::abs (v));
        }
    const float floor = m.peak * 0.001f;
    int last = from;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            if (std::abs (buffer.getSample (ch, i)) >= floor)
                last = std::max (last, i);
    m.lengthSeconds = (last - from + 1) / rate;
    return m;
}

int onsetOf (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (std::abs (buffer.getSample (ch, i)) > 1.0e-3f)
                return i;
    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <recording.wav>\n", argv[0]);
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > 60 * 192000)
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> recording ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&recording, 0, recording.getNumSamples(), 0, true, true);

    TamblorProcessor processor;
    const auto reference = renderHomeNote (processor, rate);
    const auto expected = measure (reference, 0, reference.getNumSamples(), rate);

    const int onset = onsetOf (recording);
    if (onset < 0)
    {
        std::printf ("recording: silent; offline render: peak %.4f, length %.3f s\n", expected.peak, expected.lengthSeconds);
        return 1;
    }
    const int end = std::min (recording.getNumSamples(), onset + reference.getNumSamples() + (int) (0.05 * rate));
    const auto got = measure (recording, onset, end, rate);

    const double peakDb = 20.0 * std::log10 (std::max (got.peak, 1.0e-9f) / std::max (expected.peak, 1.0e-9f));
    const double lengthMs = 1000.0 * (got.lengthSeconds - expected.lengthSeconds);
    std::printf ("recording: peak %.4f, length %.3f s at %.0f Hz; offline render: peak %.4f, length %.3f s; difference %.2f dB, %.1f ms\n",
                 got.peak, got.lengthSeconds, rate, expected.peak, expected.lengthSeconds, peakDb, lengthMs);
    const bool match = got.finite && std::abs (peakDb) <= 1.0 && std::abs (lengthMs) <= 30.0;
    return match ? 0 : 1;
}
