#include "analysis/Mp3EncoderDelay.h"

#include <cstring>

namespace
{
// The framework's MP3 decoder starts its output this many samples late (as other layer III
// decoders do); measured against the same kick stored losslessly.
constexpr juce::int64 decoderDelay = 529;
constexpr juce::int64 samplesPerFrame = 1152;
constexpr int headBytes = 4096;

int findTag (const juce::MemoryBlock& block, size_t from, size_t to, const char* tag)
{
    const auto* d = static_cast<const char*> (block.getData());
    for (size_t i = from; i + 4 <= to && i + 4 <= block.getSize(); ++i)
        if (std::memcmp (d + i, tag, 4) == 0)
            return (int) i;
    return -1;
}

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}
} // namespace

Mp3AudioSpan findMp3AudioSpan (const juce::File& file)
{
    Mp3AudioSpan span;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return span;

    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, headBytes);
    const auto* bytes = static_cast<const juce::uint8*> (head.getData());
    size_t pos = 0;

    // An ID3v2 tag in front: ten bytes of header, then a size in 7-bit bytes.
    if (head.getSize() >= 10 && std::memcmp (bytes, "ID3", 3) == 0)
    {
        pos = 10 + (((size_t) (bytes[6] & 0x7f) << 21) | ((size_t) (bytes[7] & 0x7f) << 14) | ((size_t) (bytes[8] & 0x7f) << 7) | (size_t) (bytes[9] & 0x7f));
        if (pos + headBytes > head.getSize())
        {
            in.setPosition ((juce::int64) pos);
            head.reset();
            in.readIntoMemoryBlock (head, headBytes);
            bytes = static_cast<const juce::uint8*> (head.getData());
            pos = 0;
        }
    }

    // The info frame is the first frame: "Xing" or "Info" a few dozen bytes in, its encoder tag
    // ("LAME", or the same layout written by other encoders) after the seek table.
    if (head.getSize() < pos + 4 || bytes[pos] != 0xff || (bytes[pos + 1] & 0xe0) != 0xe0)
        return span;
    int info = findTag (head, pos, pos + 64, "Xing");
    if (info < 0)
        info = findTag (head, pos, pos + 64, "Info");
    if (info < 0 || (size_t) info + 8 > head.getSize())
        return span;

    const auto flags = bigEndian32 (bytes + info + 4);
    size_t field = (size_t) info + 8;
    juce::int64 frames = -1;
    if ((flags & 1) != 0 && field + 4 <= head.getSize())
    {
        frames = bigEndian32 (bytes + field);
        field += 4;
    }
    if ((flags & 2) != 0)
        field += 4;
    if ((flags & 4) != 0)
        field += 100;
    if ((flags & 8) != 0)
        field += 4;

    // Encoder tag: 9 bytes of version, then 12 bytes of other fields, then delay and padding as
    // two 12-bit numbers.
    if (field + 24 > head.getSize())
        return span;
    const auto* tag = bytes + field;
    const juce::int64 delay = ((juce::int64) tag[21] << 4) | (tag[22] >> 4);
    const juce::int64 padding = ((juce::int64) (tag[22] & 0x0f) << 8) | tag[23];
    const bool knownEncoder = std::memcmp (tag, "LAME", 4) == 0 || std::memcmp (tag, "Lavc", 4) == 0 || std::memcmp (tag, "Lavf", 4) == 0 || std::memcmp (tag, "L3.9", 4) == 0;
    if (! knownEncoder)
        return span;

    span.start = delay + decoderDelay;
    if (frames > 0)
        span.length = juce::jmax ((juce::int64) 0, frames * samplesPerFrame - delay - padding);
    return span;
}
