/*
 * Pins down the text forms in which click masks, oscillator shapes and click audio are stored, by
 * encoding known values, comparing the text and decoding it back. Masks and shapes travel as float
 * or byte blocks in the framework's counted base-64 form, audio as a FLAC stream in standard
 * base-64 with a separate scale. Some expected texts are worked by hand, so an encoder and decoder
 * that share a mistake cannot pass by agreeing with each other. The malformed cases mostly start
 * from a valid block and damage one thing, and a refusal shows as false or a null pointer.
 * Oscillator shapes have a float form and a compact form, and the compact one needs
 * quantiseForStorage to run before encodeOscShape.
 */
#include "state/BlockBase64.h"
#include "state/EmbeddedAudio.h"
#include "state/MaskEncoding.h"
#include "state/WaveTableEncoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The framework's own comparison hands null to memcmp for empty blocks.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

// writeFloat puts out four little-endian bytes per value whatever the host, so 1.0f gives 00 00 80
// 3f and the expected texts hold on any machine.
juce::MemoryBlock floatBlock (const std::vector<float>& floats)
{
    juce::MemoryOutputStream out;
    for (auto f : floats)
        out.writeFloat (f);
    return out.getMemoryBlock();
}

// Builds the float layout by hand: count, stride, one start per cycle, then the tables, 2 + cycles
// + cycles * stride floats in all. Two cycles at stride 1281 give 2566 floats, with starts 0 and
// 0.01 and the first table at index 4. The stride is written as given, so refused strides can be
// built too.
std::vector<float> shapeFloats (int cycles, int stride, float startStep = 0.01f)
{
    std::vector<float> f { (float) cycles, (float) stride };
    for (int i = 0; i < cycles; ++i)
        f.push_back ((float) i * startStep);
    for (int i = 0; i < cycles; ++i)
        for (int k = 0; k < stride; ++k)
            f.push_back (0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * k / 1024.0));
    return f;
}

// The channels differ in phase and level, so swapped channels would show up in a comparison. Needs
// at least one channel and one sample, because the middle sample of channel 0 is written
// unconditionally.
ClickSample makeClick (int channels, int samples, float peak, double rate = 48000.0)
{
    ClickSample c;
    c.sampleRate = rate;
    c.name = "test";
    c.audio.setSize (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            c.audio.setSample (ch, i, peak * (float) std::sin (0.05 * i + ch) * (ch == 0 ? 1.0f : 0.5f));
    // Sampled sines rarely land on their crest, so one sample is set to the exact peak. It is
    // negative, which means a scale taken from the largest positive sample would come out wrong.
    c.audio.setSample (0, samples / 2, -peak);
    return c;
}
} // namespace

//==============================================================================
// The framework's base-64 form, worked by hand: bits are taken least significant first, six per
// character from ".ABC...xyz0123456789+".
TEST (BlockBase64, HandComputedExamples)
{
    // Tracing { 0, 128, 255 }: bits 0 to 14 are clear and 15 to 23 are set. The groups of six are
    // 0, 0, 8 + 16 + 32 = 56 and 63, which the alphabet spells "..3+".
    const struct
    {
        std::vector<juce::uint8> bytes;
        const char* text;
    } cases[] {
        { {}, "0." },
        { { 0x01 }, "1.A." },                 // bit 0 -> value 1 ("A"), then two zero bits
        { { 0xff, 0xff }, "2.++O" },          // 6 + 6 + 4 set bits: 63, 63, 15
        { { 0, 128, 255 }, "3...3+" },        // a mask of 0, 0.5, 1
        { { 0x00, 0x00, 0x80, 0x3f, 0x00, 0x20, 0xa0, 0x44 }, "8....f+..HfRD" }, // floats 1, 1281
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (block.toBase64Encoding(), c.text);

        juce::MemoryBlock decoded;
        ASSERT_TRUE (decodeBlockBase64 (c.text, decoded));
        EXPECT_TRUE (sameBytes (decoded, block));
    }
}

TEST (BlockBase64, RefusesCountsTheTextCannotHold)
{
    juce::MemoryBlock out;
    // "4.AAA" offers 18 bits where four bytes need 32. " 3.AAAA" does hold the 24 bits it
    // promises, so the blank before the count is what refuses it. "1e3.AAAA" would pass as a count
    // of 1 if reading stopped at the first non-digit, and 4294967295 turns into -1 in a signed
    // 32-bit integer.
    for (auto* text : { "", "no dot", ".AAA", "-5.AAAA", "4.AAA", "99999999999.A", "4294967295.AAAA", "1e3.AAAA", " 3.AAAA" })
        EXPECT_FALSE (decodeBlockBase64 (text, out)) << text;

    // As in the framework, characters outside the coded span (line breaks, blanks) are skipped
    // and bits past the count are ignored.
    ASSERT_TRUE (decodeBlockBase64 ("3...\n 3+++++", out));
    // After the line break and blank are skipped, the first four coded characters "..3+" fill the
    // three bytes and the last four "+" are left over. The length is passed explicitly because the
    // expected data begins with a zero byte.
    EXPECT_TRUE (sameBytes (out, juce::MemoryBlock ("\x00\x80\xff", 3)));
}

TEST (BlockBase64, MatchesTheFrameworkOnRandomBlocks)
{
    // The fixed seed repeats the same blocks on each run, so a failure can be reproduced.
    juce::Random random (1234);
    for (int n = 0; n < 200; ++n)
    {
        // Sizes run from 0 to 299, which takes in lengths whose last character is only partly
        // used.
        juce::MemoryBlock block ((size_t) random.nextInt (300));
        random.fillBitsRandomly (block.getData(), block.getSize());
        const auto text = block.toBase64Encoding();

        juce::MemoryBlock mine, framework;
        ASSERT_TRUE (decodeBlockBase64 (text, mine));
        ASSERT_TRUE (framework.fromBase64Encoding (text));
        EXPECT_TRUE (sameBytes (mine, framework));
        // Compared with the source as well, so agreement between the two decoders is not enough on
        // its own.
        EXPECT_TRUE (sameBytes (mine, block));
    }
}

//==============================================================================
TEST (MaskEncoding, BytesRoundHalvesToEven)
{
    // The audio is given the same length as the mask because encodeClickMask writes nothing when
    // the two differ.
    ClickSample click;
    click.audio.setSize (1, 6);
    click.mask.setSize (1, 6);
    // The values outside 0 to 1 are clamped before they become bytes; a plain conversion of -0.3 *
    // 255 or 2 * 255 would not fit a byte.
    const float values[] { 0.0f, 0.5f, 1.0f, -0.3f, 2.0f, 0.25f }; // 0, 127.5 -> 128, 255, 0, 255, 63.75 -> 64
    for (int i = 0; i < 6; ++i)
        click.mask.setSample (0, i, values[i]);

    const auto text = encodeClickMask (click);
    juce::MemoryBlock expected ("\x00\x80\xff\x00\xff\x40", 6);
    EXPECT_EQ (text, expected.toBase64Encoding());
    EXPECT_TRUE (text.startsWith ("6...3+."));

    juce::AudioBuffer<float> mask;
    ASSERT_TRUE (decodeClickMask (text, 6, mask));
    ASSERT_EQ (mask.getNumChannels(), 1);
    // Decoding divides by 255, so 0.5 comes back as 128 / 255, about 0.502. The ends 0 and 1
    // survive exactly.
    EXPECT_FLOAT_EQ (mask.getSample (0, 1), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ (mask.getSample (0, 2), 1.0f);
    EXPECT_FLOAT_EQ (mask.getSample (0, 5), 64.0f / 255.0f);
}

TEST (MaskEncoding, OnlyAMaskOfTheClicksLength)
{
    ClickSample click;
    click.audio.setSize (1, 10);
    EXPECT_TRUE (encodeClickMask (click).isEmpty()); // no mask
    click.mask.setSize (1, 9);
    EXPECT_TRUE (encodeClickMask (click).isEmpty()); // wrong length
    // Here the lengths agree, at zero, and the result must still be empty text rather than the
    // encoded empty block "0.".
    click.audio.setSize (1, 0);
    click.mask.setSize (1, 0);
    EXPECT_TRUE (encodeClickMask (click).isEmpty()); // no samples

    juce::AudioBuffer<float> mask;
    // A valid mask of three bytes. The expected length must match exactly: a longer mask is not
    // trimmed for 2 samples, nor a shorter one padded for 4.
    const auto threeBytes = juce::String ("3...3+");
    EXPECT_FALSE (decodeClickMask (threeBytes, 4, mask));
    EXPECT_FALSE (decodeClickMask (threeBytes, 2, mask));
    EXPECT_FALSE (decodeClickMask ("garbage", 3, mask));
    // None of the refused texts may leave samples behind in the output buffer.
    EXPECT_EQ (mask.getNumSamples(), 0);
}

//==============================================================================
TEST (WaveTableEncoding, LayoutIsCountStrideStartsTables)
{
    OscShape shape;
    // The ramp gives neighbouring positions different values, so shifted or swapped tables would
    // be noticed. It runs from -1 to about 1.56, inside the limit of 4 that decoding enforces.
    shape.cycleStarts = { 0.0f, 0.0125f };
    for (int i = 0; i < 2 * OscShape::tableLength; ++i)
        shape.tables.push_back ((float) i * 0.001f - 1.0f);

    const auto text = encodeOscShape (shape);
    std::vector<float> expected { 2.0f, 1281.0f, 0.0f, 0.0125f };
    expected.insert (expected.end(), shape.tables.begin(), shape.tables.end());
    EXPECT_EQ (text, floatBlock (expected).toBase64Encoding());
    EXPECT_TRUE (text.startsWith ("10264.")) << text.substring (0, 20); // (2 + 2 + 2562) * 4 bytes

    const auto back = decodeOscShape (text);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->cycleStarts, shape.cycleStarts);
    EXPECT_EQ (back->tables, shape.tables);
    // A stride of 1281 is the current layout; the shorter strides 1024 and 1025 are the ones that
    // decode as legacy.
    EXPECT_FALSE (back->legacy);
}

TEST (WaveTableEncoding, HeaderBytesByHand)
{
    // n = 1.0f (00 00 80 3f), s = 1281.0f (00 20 a0 44): the first ten characters hold them.
    OscShape shape;
    // The eight header bytes are 64 bits, so the eleventh character also takes the first two bits
    // of this start. They are zero for 0.0f, which keeps the expected text independent of anything
    // else in the shape.
    shape.cycleStarts = { 0.0f };
    shape.tables.assign ((size_t) OscShape::tableLength, 0.0f);
    EXPECT_TRUE (encodeOscShape (shape).startsWith ("5136....f+..HfRD")); // (2 + 1 + 1281) * 4 bytes
}

TEST (WaveTableEncoding, WritesOnlyConsistentShapes)
{
    OscShape shape;
    EXPECT_TRUE (encodeOscShape (shape).isEmpty());
    shape.cycleStarts = { 0.0f };
    // One value short of a full table: the encoder must check the table size against the number of
    // cycles, not just that both are filled.
    shape.tables.assign ((size_t) OscShape::tableLength - 1, 0.0f);
    EXPECT_TRUE (encodeOscShape (shape).isEmpty());
}

TEST (WaveTableEncoding, ReadsStridesAndRefusesMalformedBlocks)
{
    const auto encode = [] (const std::vector<float>& f) { return floatBlock (f).toBase64Encoding(); };

    // Both older strides are widened to tableLength on reading, with the missing tail taken from
    // the beginning of the same cycle.
    for (int stride : { 1024, 1025 })
    {
        SCOPED_TRACE (stride);
        auto floats = shapeFloats (3, stride);
        // Mark the values the conversion repeats: position 1024 and the guard after it.
        floats[2 + 3 + 1] = 0.123f;
        // With stride 1025 this index is the last value of the first cycle. With stride 1024 it
        // would already be the first value of the second.
        if (stride == 1025)
            floats[2 + 3 + 1024] = 0.456f;
        const auto shape = decodeOscShape (encode (floats));
        ASSERT_NE (shape, nullptr);
        EXPECT_TRUE (shape->legacy);
        EXPECT_FALSE (shape->isEmpty());
        ASSERT_EQ (shape->cycleStarts.size(), 3u);
        ASSERT_EQ (shape->tables.size(), 3u * (size_t) OscShape::tableLength);
        // At stride 1025 position 1024 is stored and must be kept, at 1024 it has to repeat
        // position 0. Position 1025 repeats position 1 in both cases, hence the 0.123 marked
        // there.
        EXPECT_FLOAT_EQ (shape->tables[1024], stride == 1025 ? 0.456f : floats[2 + 3]);
        EXPECT_FLOAT_EQ (shape->tables[1025], 0.123f);
    }

    auto tooLong = shapeFloats (2, 1281);
    tooLong.push_back (0.0f);
    auto nan = shapeFloats (2, 1281);
    nan[2 + 2 + 100] = std::numeric_limits<float>::quiet_NaN();
    // Analysed tables peak near 1: values up to 4 still load, anything past it is damage.
    auto loud = shapeFloats (2, 1281);
    loud[2 + 2 + 7] = 4.01f;
    auto loudNegative = shapeFloats (2, 1281);
    // Value 3 of the second table, so the check must cover the negative side and go beyond the
    // first cycle.
    loudNegative[2 + 2 + 1281 + 3] = -4.01f;
    for (float edge : { 3.99f, -3.99f })
    {
        auto inside = shapeFloats (2, 1281);
        inside[2 + 2 + 7] = edge;
        const auto shape = decodeOscShape (encode (inside));
        ASSERT_NE (shape, nullptr) << edge;
        EXPECT_FLOAT_EQ (shape->tables[7], edge);
    }
    auto infStart = shapeFloats (2, 1281);
    // Index 3 is the second start, after the two header floats and the first start.
    infStart[3] = std::numeric_limits<float>::infinity();
    auto hugeCount = shapeFloats (2, 1281);
    // Too large for a 64-bit integer, so it has to be refused while still a float: converting it
    // would be undefined behaviour.
    hugeCount[0] = 1.0e30f;
    auto nanCount = shapeFloats (2, 1281);
    // NaN compares false with every bound, so a range check that only looks for values outside the
    // range lets it through.
    nanCount[0] = std::numeric_limits<float>::quiet_NaN();
    auto shortByOne = shapeFloats (2, 1281);
    shortByOne.pop_back();
    // (n x 1282 + 2) x 4 bytes wraps to this block's 264 bytes in 32-bit arithmetic.
    std::vector<float> wrappingCount (66, 0.0f);
    // 214413344 * 1282 is 64 * 2^32 + 64, which leaves 64 in 32 bits; adding 2 gives the 66 floats
    // that are really there. The count is a multiple of 16, so a float holds it exactly.
    wrappingCount[0] = 214413344.0f;
    wrappingCount[1] = 1281.0f;

    const struct
    {
        const char* name;
        std::vector<float> floats;
    } bad[] {
        { "stride 1280", shapeFloats (2, 1280) },
        { "no cycles", shapeFloats (0, 1281) },
        { "one float too many", tooLong },
        { "one float too few", shortByOne },
        { "a table value not a number", nan },
        { "a table value past 4", loud },
        { "a table value past -4 in the second cycle", loudNegative },
        { "an infinite start", infStart },
        { "a huge count", hugeCount },
        { "a count not a number", nanCount },
        { "a count whose size wraps", wrappingCount },
        { "header only", { 1.0f } },
    };
    for (const auto& b : bad)
        EXPECT_EQ (decodeOscShape (encode (b.floats)), nullptr) << b.name;

    EXPECT_EQ (decodeOscShape (""), nullptr);
    EXPECT_EQ (decodeOscShape ("5136.garbage"), nullptr);
}

// A shape that plays whole: a smooth period with a few harmonics, a noisy one, a silent one and
// one whose guard runs past the period's peak.
OscShape wholeShape()
{
    OscShape shape;
    shape.playsWhole = true;
    shape.cycleStarts = { 0.0f, 0.011f, 0.023f, 0.036f };
    // The fixed seed gives each caller the same noise, in the range -0.8 to 0.8.
    juce::Random random (7);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < OscShape::tableLength; ++i)
        {
            // x runs past two pi in the guard, so the first table continues its own period
            // smoothly there. The last table jumps to 1.4 times the level instead, so a step
            // chosen from the period alone would not account for its guard.
            const double x = juce::MathConstants<double>::twoPi * i / OscShape::periodLength;
            const double smooth = 0.9 * std::sin (x) + 0.1 * std::sin (3.0 * x + 0.4);
            const float v = c == 0   ? (float) smooth
                            : c == 1 ? random.nextFloat() * 1.6f - 0.8f
                            : c == 2 ? 0.0f
                                     : (float) (smooth * (i < OscShape::periodLength ? 1.0 : 1.4));
            shape.tables.push_back (v);
        }
    return shape;
}

// Points into the shape's own vector, so it holds only while that shape lives and its tables are
// not resized. The cycle is not checked.
const float* table (const OscShape& shape, int cycle) { return shape.tables.data() + cycle * OscShape::tableLength; }

float largestError (const OscShape& a, const OscShape& b, int cycle)
{
    float e = 0.0f;
    for (int i = 0; i < OscShape::tableLength; ++i)
        e = std::max (e, std::abs (table (a, cycle)[i] - table (b, cycle)[i]));
    return e;
}

// Uses EXPECT because the ASSERT macros return without a value and so only compile in void
// functions. After a failed decode the test carries on with whatever the block then holds.
juce::MemoryBlock blockOf (const juce::String& text)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (decodeBlockBase64 (text, block));
    return block;
}

TEST (WaveTableEncoding, WholeShapesAreRoundedOnceAndRestoreExactlyInLittleSpace)
{
    const auto analysed = wholeShape();
    // quantiseForStorage works in place, so the analysed shape is kept apart to measure the error
    // against.
    auto rounded = analysed;
    quantiseForStorage (rounded);

    // Within half a step of 2^-16 of the peak for a smooth table; a noisy one is rounded well
    // below its own sample-to-sample wiggle (about 0.8 here), and silence stays silent.
    EXPECT_LE (largestError (analysed, rounded, 0), 1.0f / 131072.0f);
    // The noise must really change: together with the next bound of 0.8 / 32 = 0.025 this shows
    // that it is rounded, but not too coarsely.
    EXPECT_GT (largestError (analysed, rounded, 1), 0.0f);
    EXPECT_LE (largestError (analysed, rounded, 1), 0.8f / 32.0f);
    EXPECT_EQ (largestError (analysed, rounded, 2), 0.0f);
    // Half a step of 2^-16 is 1 / 131072; the bound grows by 1.4 because the guard of this table
    // is that much louder.
    EXPECT_LE (largestError (analysed, rounded, 3), 1.4f / 131072.0f);

    // Rounding again must change nothing, otherwise a shape would drift a little with each save
    // and load.
    auto twice = rounded;
    quantiseForStorage (twice);
    EXPECT_EQ (twice.tables, rounded.tables);

    const auto text = encodeOscShape (rounded);
    const auto back = decodeOscShape (text);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->cycleStarts, rounded.cycleStarts);
    // Compared for equality, not closeness: after the rounding, storing loses nothing more.
    EXPECT_EQ (back->tables, rounded.tables);
    EXPECT_FALSE (back->legacy);

    // Clearing playsWhole selects the float form for the same numbers, so the two lengths differ
    // by encoding alone.
    auto asFloats = rounded;
    asFloats.playsWhole = false;
    EXPECT_LT (text.length() * 3, encodeOscShape (asFloats).length()) << "the compact form holds a third or less";
    const auto marker = blockOf (text);
    // Guards the read below; eight bytes are the marker and the cycle count.
    ASSERT_GE (marker.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (marker.getData()), 0xbf800000u); // -1.0f: earlier readers refuse it

    // Tables that were not rounded are written in floats, and so still restore as they are.
    auto analysedAsFloats = analysed;
    analysedAsFloats.playsWhole = false;
    // playsWhole alone does not select the compact form: the encoder falls back to floats when the
    // tables have not been rounded, since compact steps could not restore them exactly.
    EXPECT_EQ (encodeOscShape (analysed), encodeOscShape (analysedAsFloats));
    const auto unrounded = decodeOscShape (encodeOscShape (analysed));
    ASSERT_NE (unrounded, nullptr);
    EXPECT_EQ (unrounded->tables, analysed.tables);
}

TEST (WaveTableEncoding, RefusesDamagedCompactBlocks)
{
    auto rounded = wholeShape();
    quantiseForStorage (rounded);
    const auto good = blockOf (encodeOscShape (rounded));
    // The undamaged block must decode, or the refusals below would prove nothing about the damage.
    ASSERT_NE (decodeOscShape (good.toBase64Encoding()), nullptr);

    const size_t n = 4;
    // Marker and count take 8 bytes and the starts 4 per cycle, followed by one byte per cycle
    // each for step exponent, predictor order and code parameter. With four cycles these begin at
    // 24, 28 and 32.
    const size_t exponentAt = 8 + 4 * n, orderAt = exponentAt + n, kAt = orderAt + n;
    const auto with = [&] (size_t at, juce::uint8 value)
    {
        auto b = good;
        static_cast<juce::uint8*> (b.getData())[at] = value;
        return b;
    };
    // A changed count also moves the fields behind it: with 40 cycles the exponents would be
    // looked for at 8 + 160 = 168 instead of 24.
    const auto withCount = [&] (juce::uint32 count)
    {
        auto b = good;
        const auto le = juce::ByteOrder::swapIfBigEndian (count);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &le, 4);
        return b;
    };
    auto truncated = good;
    truncated.setSize (good.getSize() - 1);
    auto longer = good;
    longer.append ("\0", 1);
    auto infiniteStart = good;
    const float inf = std::numeric_limits<float>::infinity();
    // Offset 12 is the start of the second cycle.
    std::memcpy (static_cast<char*> (infiniteStart.getData()) + 8 + 4, &inf, 4);

    // Exponents are signed bytes, so -41 is stored as 0xd7. The values -41 and -9 fail the range
    // check itself, while -10 is a permitted exponent that fails later, because numbers stored for
    // a much finer step grow past 4 when multiplied by 2^-10.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } bad[] {
        { "no cycles", withCount (0) },
        { "more cycles than the form holds", withCount (8193) },
        { "more cycles than the block holds", withCount (40) },
        { "the stream cut short", truncated },
        { "a byte past the stream", longer },
        { "an infinite start", infiniteStart },
        { "a step exponent below the range", with (exponentAt, (juce::uint8) (juce::int8) -41) },
        { "a step exponent above the range", with (exponentAt + 1, (juce::uint8) (juce::int8) -9) },
        { "steps of 2^-10: values past 4", with (exponentAt, (juce::uint8) (juce::int8) -10) },
        { "a third-order predictor", with (orderAt + 1, 3) },
        { "a code parameter past 23", with (kAt, 24) },
        { "the header alone", [] { juce::MemoryBlock b; b.append ("\0\0\x80\xbf\1\0\0\0", 8); return b; }() },
    };
    for (const auto& b : bad)
        EXPECT_EQ (decodeOscShape (b.block.toBase64Encoding()), nullptr) << b.name;
}

//==============================================================================
TEST (EmbeddedAudio, FlacStreamInStandardBase64)
{
    float scale = 0.0f;
    const auto text = encodeEmbeddedAudio (makeClick (1, 500, 0.7f), scale);
    EXPECT_EQ (scale, 1.0f);
    // Five characters carry 30 bits: the first three letters and the top six bits of "C". A sixth
    // would already depend on the byte after the marker.
    EXPECT_TRUE (text.startsWith ("ZkxhQ")) << text.substring (0, 12); // "fLaC"

    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, text));
    EXPECT_EQ (juce::Base64::toBase64 (bytes.getData(), bytes.getDataSize()), text);

    juce::FlacAudioFormat flac;
    // The memory stream does not copy its data, so bytes must outlive the reader, which its
    // earlier declaration ensures. The reader takes over the stream; the last argument has it
    // deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (
        new juce::MemoryInputStream (bytes.getData(), bytes.getDataSize(), false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, 500);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST (EmbeddedAudio, ScaleRuleAndRoundTrip)
{
    // FLAC holds integers up to full scale, so a peak above 1 is divided out and returned as the
    // scale. At or below 1 the audio is stored as it is with scale 1, which is why 0.99 gives 1
    // and 1.01 gives 1.01.
    const struct
    {
        int channels;
        float peak;
        float expectedScale;
    } cases[] { { 1, 0.5f, 1.0f }, { 2, 0.5f, 1.0f }, { 1, 2.0f, 2.0f }, { 2, 3.5f, 3.5f }, { 1, 1.0f, 1.0f },
                  { 1, 1.01f, 1.01f }, { 1, 0.99f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, peak " + juce::String (c.peak));
        const auto click = makeClick (c.channels, 777, c.peak, 44100.0);
        float scale = 0.0f;
        const auto text = encodeEmbeddedAudio (click, scale);
        EXPECT_FLOAT_EQ (scale, c.expectedScale);

        // The decoded name comes from this argument, not from the click, which is called "test".
        const auto back = decodeEmbeddedAudio (text, scale, "named");
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->name, "named");
        EXPECT_EQ (back->sampleRate, 44100.0);
        ASSERT_EQ (back->audio.getNumChannels(), c.channels);
        ASSERT_EQ (back->audio.getNumSamples(), 777);

        // 24-bit quantisation of the scaled audio, brought back to its level.
        const float tolerance = scale * 1.5f / 8388608.0f;
        // The rounding error is multiplied by the scale on decoding, so the tolerance grows with
        // it: about 1.8e-7 at scale 1 and 6.3e-7 at 3.5.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 777; ++i)
                ASSERT_NEAR (back->audio.getSample (ch, i), click.audio.getSample (ch, i), tolerance) << ch << " " << i;
    }
}

TEST (EmbeddedAudio, ReadsAtMostTwoChannels)
{
    float scale = 0.0f;
    // The encoder accepts three channels; it is the decoder that stops at two.
    const auto text = encodeEmbeddedAudio (makeClick (3, 100, 0.5f), scale);
    const auto back = decodeEmbeddedAudio (text, scale, {});
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->audio.getNumChannels(), 2);
}

TEST (EmbeddedAudio, FailuresGiveNoSample)
{
    float scale = 0.0f;
    const auto good = encodeEmbeddedAudio (makeClick (1, 300, 0.5f), scale);

    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, good);
    auto corruptedMagic = juce::MemoryBlock (bytes.getData(), bytes.getDataSize());
    static_cast<char*> (corruptedMagic.getData())[0] = 'X';

    // The texts fail at different depths: some are not complete base-64, "QUJD" decodes but is no
    // FLAC stream, and the last is a whole stream with one wrong byte in its marker.
    for (const auto& text : { juce::String(), juce::String ("!!!!"), juce::String ("QUJD"), // "ABC", not FLAC
                              good.substring (0, 3), juce::Base64::toBase64 (corruptedMagic.getData(), corruptedMagic.getSize()) })
        EXPECT_EQ (decodeEmbeddedAudio (text, 1.0f, {}), nullptr) << text.substring (0, 20);

    // A scale above 1 is applied; one no writer could have stored is refused. Scales at or
    // below 1 are not applied at all.
    EXPECT_EQ (decodeEmbeddedAudio (good, std::numeric_limits<float>::infinity(), {}), nullptr);
    EXPECT_EQ (decodeEmbeddedAudio (good, 1.0e30f, {}), nullptr);
    // NaN is not greater than 1, so it counts as no scale, and the peak of 0.5 must come back
    // unchanged in each case.
    for (float s : { std::numeric_limits<float>::quiet_NaN(), -1.0e30f, 0.0f, 0.9f, 1.0f })
    {
        const auto back = decodeEmbeddedAudio (good, s, {});
        ASSERT_NE (back, nullptr) << s;
        EXPECT_NEAR (back->audio.getMagnitude (0, 0, back->audio.getNumSamples()), 0.5f, 1.0e-4f);
    }

    ClickSample empty;
    EXPECT_TRUE (encodeEmbeddedAudio (empty, scale).isEmpty()); // no channels: no writer
}

TEST (EmbeddedAudio, DeclaredLengthBeyondTheLimitIsRefusedBeforeReading)
{
    float scale = 0.0f;
    const auto good = encodeEmbeddedAudio (makeClick (1, 300, 0.5f), scale);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, good));
    juce::MemoryBlock block (bytes.getData(), bytes.getDataSize());
    auto* b = static_cast<juce::uint8*> (block.getData());
    // Byte 4 follows the four marker bytes. Its top bit flags the last metadata block, so it is
    // masked off, and type 0 is the stream info that the offsets below rely on.
    ASSERT_EQ (b[4] & 0x7f, 0); // the stream info comes first

    // The 36-bit total sample count ends the 64 bits after the block sizes and frame sizes.
    const auto declare = [&] (juce::uint64 total)
    {
        // The total's top four bits share this byte with the end of the sample size, so the upper
        // half must be kept. The other 32 bits fill bytes 22 to 25, highest first. Each call
        // overwrites the whole total, so calls do not build on each other.
        b[21] = (juce::uint8) ((b[21] & 0xf0) | ((total >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            b[22 + i] = (juce::uint8) (total >> (24 - 8 * i));
        return decodeEmbeddedAudio (juce::Base64::toBase64 (block.getData(), block.getSize()), scale, {});
    };

    // Writing the true length back must still decode, which shows that the patch hits the right
    // bits and that the refusals below come from the length.
    const auto same = declare (300);
    ASSERT_NE (same, nullptr);
    EXPECT_EQ (same->audio.getNumSamples(), 300);
    // The first count past 2^23, and the largest that 36 bits hold, whose low 32 bits read as -1
    // in a signed integer.
    for (const juce::uint64 total : { (juce::uint64) (1 << 23) + 1, (juce::uint64) 0xfffffffffULL })
        EXPECT_EQ (declare (total), nullptr) << total;
}
