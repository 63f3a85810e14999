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
    return fileSize - pos >= frames * juce::jmax (minFrame, smallestFrameBytes);
}
