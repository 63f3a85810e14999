/*
 * Encodes a float buffer as WAV into the temporary file handed over by replaceFileSafely, with a
 * failure at any step returning false from the callback.
 */
#include "state/WavFileWriting.h"

#include "state/SafeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool writeWav24 (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int channels = audio.getNumChannels();
    if (channels < 1 || ! (sampleRate > 0.0))
        return false;

    return replaceFileSafely (target, [&] (const juce::File& temp)
        {
        auto stream = std::make_unique<juce::FileOutputStream> (temp, 16384);
        if (! stream->openedOk() || stream->getPosition() != 0)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
            juce::AudioChannelSet::canonicalChannelSet (channels), 24, {}, 0));
        if (writer == nullptr)
            return false;
        // Released only once a writer exists, so the early return above still frees the stream.
        auto* out = stream.release(); // the writer owns it now

        bool ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
        // Must come before the reset below, which deletes the stream that out points to.
        ok = ok && out->getStatus().wasOk();
        writer.reset(); // writes the final header and closes the file

        // The header and every sample reached the disk.
        const auto dataBytes = (juce::int64) audio.getNumSamples() * channels * 3;
        // For 1000 stereo samples the file must hold at least 1000 * 2 * 3 + 44 = 6044 bytes.
        return ok && temp.getSize() >= dataBytes + 44; });
}
