#include "state/EmbeddedAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int embeddedBits = 24;
constexpr int flacDefaultQuality = 5; // "5 (Default)"

// Sources are read for at most 4 s and clicks are shorter, so a stream that claims more than
// about 3 minutes at 44.1 kHz is a corrupt header; it must not allocate what it claims.
constexpr juce::int64 maxEmbeddedSamples = 1 << 23;

// The writer's scale is the peak of real audio. A scale that is not finite, or one that would
// push the samples towards float overflow, can only come from a damaged document.
constexpr float maxEmbeddedScale = 1.0e6f;

// Reads a FLAC stream from memory with libFLAC itself. The framework's FLAC reader left-shifts
// negative samples, which the undefined-behaviour sanitizer stops at; this reader gives the
// same samples (up to the last bit of the 1 / 2^31 scaling) and bounds what a corrupt header
// can make it allocate.
class FlacMemoryDecoder
{
public:
    FlacMemoryDecoder (const void* data, size_t size)
        : bytes (static_cast<const FLAC__byte*> (data)), numBytes (size), decoder (FLAC__stream_decoder_new())
    {
    }

    ~FlacMemoryDecoder()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    FlacMemoryDecoder (const FlacMemoryDecoder&) = delete;
    FlacMemoryDecoder& operator= (const FlacMemoryDecoder&) = delete;

    // True for a stream with stream info, a sample rate and at least one sample.
    bool decode()
    {
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readCallback, nullptr, nullptr, nullptr, nullptr, writeCallback,
                   metadataCallback, errorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        FLAC__stream_decoder_process_until_end_of_stream (decoder);
        FLAC__stream_decoder_finish (decoder);

        if (! hasInfo || tooLong || ! (sampleRate > 0.0))
            return false;

        // The length the stream info declares; frames that could not be decoded read as silence.
        const auto length = declaredLength > 0 ? declaredLength : (juce::int64) channels[0].size();
        if (length <= 0 || length > maxEmbeddedSamples)
            return false;
        for (auto& c : channels)
            c.resize ((size_t) length, 0.0f);
        return true;
    }

    void moveInto (juce::AudioBuffer<float>& audio)
    {
        const int n = (int) channels[0].size();
        audio.setSize (numChannels, n);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (channels[(size_t) ch].begin(), channels[(size_t) ch].end(), audio.getWritePointer (ch));
    }

    double sampleRate = 0.0;

private:
    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count, void* self)
    {
        auto& d = *static_cast<FlacMemoryDecoder*> (self);
        const size_t n = std::min (*count, d.numBytes - d.position);
        std::memcpy (buffer, d.bytes + d.position, n);
        d.position += n;
        *count = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* self)
    {
        auto& d = *static_cast<FlacMemoryDecoder*> (self);
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO || d.hasInfo)
            return;
        const auto& info = m->data.stream_info;
        d.hasInfo = true;
        d.sampleRate = (double) info.sample_rate;
        d.bitsPerSample = (int) info.bits_per_sample;
        d.numChannels = (int) std::min (info.channels, 2u);
        d.declaredLength = (juce::int64) std::min (info.total_samples, (FLAC__uint64) maxEmbeddedSamples + 1);
        d.tooLong = d.declaredLength > maxEmbeddedSamples;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self)
    {
        auto& d = *static_cast<FlacMemoryDecoder*> (self);
        const auto& h = frame->header;
        if (! d.hasInfo || d.tooLong || (int) h.bits_per_sample != d.bitsPerSample || h.channels < 1)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        const size_t start = d.channels[0].size(), n = h.blocksize;
        if ((juce::int64) (start + n) > maxEmbeddedSamples)
        {
            d.tooLong = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Full scale of a signed integer of the stream's width.
        const float toFloat = 1.0f / (float) (1u << (d.bitsPerSample - 1));
        for (int ch = 0; ch < d.numChannels; ++ch)
        {
            const auto* src = buffer[std::min ((unsigned) ch, h.channels - 1)];
            auto& dest = d.channels[(size_t) ch];
            dest.resize (start + n);
            for (size_t i = 0; i < n; ++i)
                dest[start + i] = (float) src[i] * toFloat;
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    const FLAC__byte* bytes;
    size_t numBytes, position = 0;
    FLAC__StreamDecoder* decoder;
    bool hasInfo = false, tooLong = false;
    int bitsPerSample = 0, numChannels = 1;
    juce::int64 declaredLength = 0;
    std::array<std::vector<float>, 2> channels;
};
} // namespace

namespace
{
// The stored scale: the peak of audio louder than full scale, 1 otherwise.
float embeddedScale (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return std::isfinite (peak) ? juce::jmax (peak, 1.0f) : 1.0f;
}

// One sample on the 24-bit grid, rounded to the nearest step, so that a decoded sample encodes
// to the same number again (a truncating conversion would lose a step on every round trip).
constexpr float fullScale24 = 8388608.0f; // 2^23
juce::int32 toStored24 (float v)
{
    if (! std::isfinite (v))
        return 0;
    return (juce::int32) juce::jlimit (-fullScale24, fullScale24 - 1.0f, std::round (v * fullScale24));
}
} // namespace

void quantiseAsEmbedded (juce::AudioBuffer<float>& audio)
{
    const float scale = embeddedScale (audio);
    const float gain = 1.0f / scale;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* d = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // The same float steps as the writer (gain) and the reader (1 / 2^23, then scale).
            const float stored = (float) toStored24 (scale > 1.0f ? d[i] * gain : d[i]) * (1.0f / fullScale24);
            d[i] = scale > 1.0f ? stored * scale : stored;
        }
    }
}

juce::String encodeEmbeddedAudio (const ClickSample& click, float& scale)
{
    const auto& audio = click.audio;
    scale = embeddedScale (audio);
    const float gain = 1.0f / scale;

    // Left-justified 32-bit integers, as the framework's writer takes them.
    const int channels = audio.getNumChannels(), n = audio.getNumSamples();
    std::vector<std::vector<int>> ints ((size_t) channels, std::vector<int> ((size_t) n));
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* src = audio.getReadPointer (ch);
        auto& dest = ints[(size_t) ch];
        for (int i = 0; i < n; ++i)
            dest[(size_t) i] = toStored24 (scale > 1.0f ? src[i] * gain : src[i]) * 256;
        pointers[(size_t) ch] = dest.data();
    }

    juce::MemoryBlock flac;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (flac, false);
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), click.sampleRate,
            (unsigned int) channels, embeddedBits, {}, flacDefaultQuality));
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now

        if (! writer->write (pointers.data(), n))
            return {};
    } // the writer finishes the stream here

    return juce::Base64::toBase64 (flac.getData(), flac.getSize());
}

std::shared_ptr<ClickSample> decodeEmbeddedAudio (const juce::String& text, float scale, const juce::String& name)
{
    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, text) || bytes.getDataSize() == 0)
        return {};

    FlacMemoryDecoder decoder (bytes.getData(), bytes.getDataSize());
    if (! decoder.decode())
        return {};

    auto click = std::make_shared<ClickSample>();
    decoder.moveInto (click->audio);

    if (scale > 1.0f)
    {
        if (! (scale <= maxEmbeddedScale))
            return {};
        click->audio.applyGain (scale);
    }
    click->sampleRate = decoder.sampleRate;
    click->name = name;
    return click;
}
