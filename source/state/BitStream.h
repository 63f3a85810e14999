#pragma once

#include <juce_core/juce_core.h>

// A stream of bits, most significant bit of each byte first, as the compact wave-table form
// writes its codes: written into a stream, the last byte padded with zeros; read from a block,
// with every read checked against its end. Message thread.
class BitWriter
{
public:
    explicit BitWriter (juce::MemoryOutputStream& o) : out (o) {}

    // The count (<= 32) low bits of value.
    void write (juce::uint32 value, int count)
    {
        accumulator = (accumulator << count) | ((juce::uint64) value & ((1ull << count) - 1));
        held += count;
        while (held >= 8)
        {
            held -= 8;
            out.writeByte ((char) (juce::uint8) (accumulator >> held));
        }
    }

    // count one bits.
    void ones (juce::uint32 count)
    {
        for (; count >= 16; count -= 16)
            write (0xffffu, 16);
        write ((1u << count) - 1u, (int) count);
    }

    // Pads the last byte with zeros and writes it.
    void flush()
    {
        if (held > 0)
            out.writeByte ((char) (juce::uint8) (accumulator << (8 - held)));
        held = 0;
    }

private:
    juce::MemoryOutputStream& out;
    juce::uint64 accumulator = 0; // the low `held` bits are not written yet
    int held = 0;
};

class BitReader
{
public:
    BitReader (const juce::uint8* d, size_t size) : data (d), totalBits (size * 8) {}

    // count <= 32 bits into value; false, reading nothing, where the block has fewer left.
    bool read (int count, juce::uint32& value)
    {
        if (position + (size_t) count > totalBits)
            return false;
        value = 0;
        for (int b = 0; b < count; ++b, ++position)
            value = (value << 1) | ((data[position >> 3] >> (7 - (position & 7))) & 1u);
        return true;
    }

    // True when what is left is the zero padding of the last byte.
    bool atPaddedEnd() const
    {
        if (totalBits - position >= 8)
            return false;
        for (size_t p = position; p < totalBits; ++p)
            if (((data[p >> 3] >> (7 - (p & 7))) & 1u) != 0)
                return false;
        return true;
    }

private:
    const juce::uint8* data;
    size_t totalBits, position = 0;
};
