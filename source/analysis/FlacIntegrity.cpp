#include "analysis/FlacIntegrity.h"

namespace
{
// The smallest frame a FLAC stream can hold: a 6-byte header (sync, sizes, frame number, CRC-8)
// and the CRC-16 at its end, before any subframe.
constexpr juce::int64 smallestFrameBytes = 8;

juce::int64 bigEndian (const juce::uint8* p, int bytes)
{
    juce::int64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

int crc8 (const juce::uint8* p, size_t n)
{
    int crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1) & 0xff;
    }
    return crc;
}

int crc16 (const juce::uint8* p, size_t n)
{
    int crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i] << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1) & 0xffff;
    }
    return crc;
}

// A frame header at p (at most n bytes to its end), checked by its CRC-8: the stream position of
// its first sample and its length in samples. False for anything that is no frame header.
bool readFrameHeader (const juce::uint8* p, size_t n, juce::int64 fixedBlock, juce::int64& firstSample,
    juce::int64& blockSize)
{
    if (n < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
        return false;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 0x0f, channelCode = p[3] >> 4, bitsCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (p[3] & 1) != 0)
        return false;

    // The frame (or, with variable blocks, sample) number in the UTF-8 manner.
    size_t at = 4;
    int extra = 0;
    juce::int64 number = p[at];
    if (p[at] >= 0x80)
    {
        if (p[at] == 0xff || p[at] < 0xc0)
            return false;
        while (extra < 6 && (p[at] & (0x40 >> extra)) != 0)
            ++extra;
        number = p[at] & (0x3f >> extra);
    }
    ++at;
    for (int i = 0; i < extra; ++i, ++at)
    {
        if (at >= n || (p[at] & 0xc0) != 0x80)
            return false;
        number = (number << 6) | (p[at] & 0x3f);
    }

    if (blockCode == 1)
        blockSize = 192;
    else if (blockCode <= 5)
        blockSize = (juce::int64) 576 << (blockCode - 2);
    else if (blockCode >= 8)
        blockSize = (juce::int64) 256 << (blockCode - 8);
    const auto blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    const auto rateBytes = rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (at + (size_t) (blockBytes + rateBytes) >= n)
        return false;
    if (blockBytes > 0)
        blockSize = bigEndian (p + at, blockBytes) + 1;
    at += (size_t) (blockBytes + rateBytes);
    if (crc8 (p, at) != p[at])
        return false;

    firstSample = (p[1] & 1) != 0 ? number : number * fixedBlock;
    return true;
}

// Whether the frames in data end, at end, with a whole frame that holds the stream's last sample:
// a header found backwards from the end whose frame, to the end, carries a matching CRC-16. A
// file cut anywhere in its frames has none, however many bytes are left.
bool endsWithItsLastFrame (const juce::uint8* data, size_t end, juce::int64 fixedBlock, juce::int64 numSamples)
{
    if (end < (size_t) smallestFrameBytes)
        return false;
    // A few headers that the bytes of the last frame only look like may come first.
    int headersTried = 0;
    for (size_t at = end - (size_t) smallestFrameBytes + 1; at-- > 0 && headersTried < 8;)
    {
        juce::int64 first = 0, block = 0;
        if (! readFrameHeader (data + at, end - at, fixedBlock, first, block))
            continue;
        if (crc16 (data + at, end - at - 2) == (int) bigEndian (data + end - 2, 2))
            return first + block >= numSamples;
        ++headersTried;
    }
    return false;
}
} // namespace

bool flacHoldsItsFrames (const juce::File& file, juce::int64 numSamples)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    juce::uint8 head[4 + 4 + 34] {};
    if (in.read (head, (int) sizeof (head)) != (int) sizeof (head))
        return std::memcmp (head, "fLaC", 4) != 0;
    if (std::memcmp (head, "fLaC", 4) != 0)
        return true;

    // STREAMINFO comes first: block sizes in samples, frame sizes in bytes (0: not known).
    const auto* info = head + 8;
    const auto maxBlock = juce::jmax ((juce::int64) 16, bigEndian (info + 2, 2));
    const auto minFrame = bigEndian (info + 4, 3);

    // Walk the metadata blocks to where the frames start; a block running past the end of the
    // file is a cut file.
    const auto fileSize = in.getTotalLength();
    juce::int64 pos = 4;
    for (;;)
    {
        juce::uint8 blockHeader[4];
        if (! in.setPosition (pos) || in.read (blockHeader, 4) != 4)
            return false;
        pos += 4 + bigEndian (blockHeader + 1, 3);
        if (pos > fileSize)
            return false;
        if ((blockHeader[0] & 0x80) != 0)
            break;
    }

    const auto frames = (juce::jmax ((juce::int64) 0, numSamples) + maxBlock - 1) / maxBlock;
    if (fileSize - pos < frames * juce::jmax (minFrame, smallestFrameBytes))
        return false;

    // The last frame lies within the file's tail, after the metadata: at most the largest frame
    // the header announces (1 MB when it announces none), an ID3v1 tag and a little slack.
    const auto maxFrame = bigEndian (info + 7, 3);
    const auto tailBytes = juce::jmin (fileSize - pos, (maxFrame > 0 ? maxFrame : (juce::int64) 1 << 20) + 64 + 128);
    juce::HeapBlock<juce::uint8> tail ((size_t) tailBytes);
    if (! in.setPosition (fileSize - tailBytes) || in.read (tail.get(), (int) tailBytes) != (int) tailBytes)
        return false;

    // An ID3v1 tag some tools add after the frames is no part of the stream.
    const auto end = (size_t) tailBytes;
    if (endsWithItsLastFrame (tail.get(), end, maxBlock, numSamples))
        return true;
    return end >= 128 && std::memcmp (tail.get() + end - 128, "TAG", 3) == 0
           && endsWithItsLastFrame (tail.get(), end - 128, maxBlock, numSamples);
}
