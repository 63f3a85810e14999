#include "processor/TamblorProcessor.h"

#include "analysis/FlacIntegrity.h"
#include "analysis/Mp3EncoderDelay.h"
#include "state/SafeFiles.h"

#include <cmath>

namespace
{
constexpr double maxFileSeconds = 4.0;
constexpr double maxFileRate = 384000.0; // Hz; a header claiming more is damaged
constexpr float maxFileSample = 1000.0f; // 60 dB over full scale: beyond this a float file holds garbage

// The framework's readers decode a few kilobytes at a time and loop until a block has been read:
// a frame wider than their block reads no frames and the loop never ends. No real recording comes
// near these (64 channels of 64-bit samples is 512 bytes a frame).
constexpr unsigned int maxFileChannels = 64;
constexpr unsigned int maxFileSampleBits = 64;

// Not-a-number or infinite samples (a float file can hold them) would reach the output: they
// become silence. False for a sample beyond maxFileSample: damaged float data reads as values up
// to 1e38, which played as a click would come out some 120 dB over full scale.
bool cleanSamples (juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* d = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
            else if (std::abs (d[i]) > maxFileSample)
                return false;
        }
    }
    return true;
}
} // namespace

bool TamblorProcessor::readAudioFile (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
    juce::String& name)
{
    if (! isReadableRegularFile (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return false;

    const double rate = reader->sampleRate;
    if (! (rate > 0.0 && rate <= maxFileRate) || reader->numChannels < 1 || reader->lengthInSamples <= 0)
        return false;
    if (reader->numChannels > maxFileChannels || reader->bitsPerSample > maxFileSampleBits)
        return false;

    // A cut FLAC file reads as silence where its frames are missing: it is unreadable, not silent.
    if (reader->getFormatName().containsIgnoreCase ("FLAC") && ! flacHoldsItsFrames (file, reader->lengthInSamples))
        return false;

    // An MP3 file decodes with the encoder's and the decoder's delay in front: the kick starts
    // where the file's own info frame says, as it does in the file the MP3 was made from.
    juce::int64 start = 0, available = reader->lengthInSamples;
    if (reader->getFormatName().containsIgnoreCase ("MP3"))
    {
        const auto span = findMp3AudioSpan (file);
        start = juce::jlimit ((juce::int64) 0, available, span.start);
        available -= start;
        if (span.length >= 0)
            available = juce::jmin (available, span.length);
    }

    // Sizes in 64 bits: the header's length and rate are not trusted.
    const auto limit = (juce::int64) (maxFileSeconds * rate);
    const int numSamples = (int) juce::jmin (available, limit);
    if (numSamples <= 0)
        return false;

    // Only the channels the sound uses are read: the first, or the first two.
    const int channels = reader->numChannels > 1 ? 2 : 1;
    juce::AudioBuffer<float> audio (channels, numSamples);
    audio.clear();
    if (! reader->read (&audio, 0, numSamples, start, true, channels > 1))
        return false;

    if (! cleanSamples (audio))
        return false;

    out = std::move (audio);
    sampleRate = rate;
    name = file.getFileNameWithoutExtension();
    return true;
}
