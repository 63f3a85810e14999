// Compares a recording of the standalone's output with the offline render of the same sound:
//   borvane_recorded_kick_check <recording.wav> [<reference audio file>]
// Without a reference the processor starts on the sound a fresh standalone starts on (the same
// HOME gives the same "default" preset) and renders it offline at the recording's rate. The first
// kick in the recording (its onset is where it first rises above 1e-3) must match the first in
// the reference: peak within 1 dB (3 dB against a reference file: a resynthesised kick passes the
// output stage's gain), audible length (to the last sample within 60 dB of the peak) within
// 30 ms. Prints both; exits 0 on a match.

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

bool readAudio (juce::AudioFormatManager& formats, const char* path, juce::AudioBuffer<float>& out, double& rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path)));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > 60 * 192000 || reader->numChannels > 8)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return false;
    }
    rate = reader->sampleRate;
    out.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);
    return true;
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 2 && argc != 3)
    {
        std::fprintf (stderr, "usage: %s <recording.wav> [<reference audio file>]\n", argv[0]);
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> recording;
    double rate = 0.0;
    if (! readAudio (formats, argv[1], recording, rate))
        return 2;

    juce::AudioBuffer<float> reference;
    double referenceRate = rate;
    if (argc == 3)
    {
        if (! readAudio (formats, argv[2], reference, referenceRate))
            return 2;
    }
    else
    {
        TamblorProcessor processor;
        reference = renderHomeNote (processor, rate);
    }
    const int referenceOnset = std::max (0, onsetOf (reference));
    const auto expected = measure (reference, referenceOnset, reference.getNumSamples(), referenceRate);

    const int onset = onsetOf (recording);
    if (onset < 0)
    {
        std::printf ("recording: silent; reference: peak %.4f, length %.3f s\n", expected.peak, expected.lengthSeconds);
        return 1;
    }
    const int end = std::min (recording.getNumSamples(),
        onset + (int) ((reference.getNumSamples() - referenceOnset) * rate / referenceRate) + (int) (0.05 * rate));
    const auto got = measure (recording, onset, end, rate);

    const double peakDb = 20.0 * std::log10 (std::max (got.peak, 1.0e-9f) / std::max (expected.peak, 1.0e-9f));
    const double lengthMs = 1000.0 * (got.lengthSeconds - expected.lengthSeconds);
    std::printf ("recording: peak %.4f, length %.3f s at %.0f Hz; reference: peak %.4f, length %.3f s; difference %.2f dB, %.1f ms\n",
                 got.peak, got.lengthSeconds, rate, expected.peak, expected.lengthSeconds, peakDb, lengthMs);
    const double peakToleranceDb = argc == 3 ? 3.0 : 1.0;
    const bool match = got.finite && std::abs (peakDb) <= peakToleranceDb && std::abs (lengthMs) <= 30.0;
    return match ? 0 : 1;
}
