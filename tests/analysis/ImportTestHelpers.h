#pragma once

#include "processor/TamblorProcessor.h"

#include "../../tools/RenderNote.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace import_test
{
using namespace testing_helpers;

// A synthetic kick: a sine falling from 180 to 50 Hz with an exponential decay, `silenceBefore`
// seconds of silence in front. Channel 1 (when stereo) adds a short 2 kHz burst at the onset
// and channel 0 subtracts it, so the mix is the kick and the side is the burst.
inline juce::AudioBuffer<float> makeKick (int channels, double rate, double seconds = 0.6, double silenceBefore = 0.0,
    float gain = 0.8f)
{
    const int n = (int) (seconds * rate);
    const int start = (int) (silenceBefore * rate);
    juce::AudioBuffer<float> b (channels, n);
    b.clear();
    double phase = 0.0;
    for (int i = start; i < n; ++i)
    {
        const double t = (i - start) / rate;
        const double f = 50.0 + 130.0 * std::exp (-t / 0.04);
        const float kick = gain * (float) (std::exp (-t / 0.18) * std::sin (juce::MathConstants<double>::twoPi * phase));
        phase += f / rate;
        const float side = t < 0.01 ? 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 2000.0 * t) : 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, kick + (channels > 1 ? (ch == 0 ? -side : side) : 0.0f));
    }
    return b;
}

// A 32-bit integer PCM WAV file's bytes; the header may claim another rate, channel count or
// data size than the samples it holds (for damaged files).
inline juce::MemoryBlock makeWavBytes (const juce::AudioBuffer<float>& audio, double rate, int claimedChannels = -1,
    juce::uint32 claimedDataBytes = 0, juce::int64 claimedRate = -1)
{
    const int channels = audio.getNumChannels();
    const auto dataSize = (juce::uint32) (audio.getNumSamples() * channels * 4);
    const int headerChannels = claimedChannels > 0 ? claimedChannels : channels;
    const auto headerRate = (juce::uint32) (claimedRate >= 0 ? claimedRate : (juce::int64) rate);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) headerChannels);
    out.writeInt ((int) headerRate);
    out.writeInt ((int) (headerRate * (juce::uint32) headerChannels * 4));
    out.writeShort ((short) (headerChannels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) (claimedDataBytes > 0 ? claimedDataBytes : dataSize));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeInt ((int) std::lround (juce::jlimit (-1.0, 1.0, (double) audio.getSample (ch, i)) * 2147483647.0));
    return out.getMemoryBlock();
}

// Writes a WAV file: 16 or 24-bit integer and 32-bit float with the framework's writer (its
// 32 bits are float), 32-bit integer by hand.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 24,
    bool asFloat = true)
{
    file.deleteFile();
    if (bits == 32 && ! asFloat)
    {
        const auto bytes = makeWavBytes (audio, rate);
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A folder of its own for each test's files.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::createTempFile ("borvane-import");
};

inline juce::AudioBuffer<float> renderNote (TamblorProcessor& p, double rate = 44100.0)
{
    return renderHomeNote (p, rate);
}

inline std::shared_ptr<ClickSample> click (TamblorProcessor& p)
{
    return std::atomic_load (&p.clickSample);
}
inline std::shared_ptr<ClickSample> source (TamblorProcessor& p)
{
    return std::atomic_load (&p.sourceSample);
}
inline std::shared_ptr<OscShape> shape (TamblorProcessor& p)
{
    return std::atomic_load (&p.oscShape);
}

// The sound as a document, without what only says where it came from.
inline juce::String soundText (TamblorProcessor& p)
{
    auto xml = p.createStateXml();
    return xml != nullptr ? xml->toString() : juce::String();
}
} // namespace import_test
