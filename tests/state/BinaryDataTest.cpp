/*
 * Checks the resources built into the binary from both sides: the lookup table with its names,
 * order and sizes, and the bytes the lookup hands out. The first two tests pin what a good and a
 * failed lookup return. The last takes each click from its raw header bytes through JUCE's WAV
 * reader to decoded samples. The tests share no mutable state, so they can run in any order.
 */
#include "TestHelpers.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
// Compared by index, so the order counts: the names sort as text, which puts Click_10 and Click_11
// before Click_2.
const char* const expectedNames[] {
    "orvallewordmark_png", "Click_1_wav", "Click_10_wav", "Click_11_wav", "Click_2_wav",
    "Click_3_wav", "Click_4_wav", "Click_5_wav", "Click_6_wav", "Click_7_wav",
    "Click_8_wav", "Click_9_wav", "presets_zip"};

// Copying the bytes avoids an unaligned read, and the swap gives the same number on big-endian
// machines: bytes 34 00 00 00 (hex) read as 52.
juce::uint32 readLE32 (const char* p)
{
    juce::uint32 v = 0;
    std::memcpy (&v, p, 4);
    return juce::ByteOrder::swapIfBigEndian (v);
}
} // namespace

TEST (BinaryData, ListsTheThirteenResourcesInOrderWithTheirFileNames)
{
    // Stops the test on a mismatch, because the loops below index 13 entries and would run past a
    // shorter list.
    ASSERT_EQ (BinaryData::namedResourceListSize, 13);
    // Each name finds its own resource: no two of the thirteen hash alike.
    std::set<const char*> distinct;
    for (int i = 0; i < 13; ++i)
    {
        int size = 0;
        // A failed lookup would put a null pointer in the set and count as one entry, so null is
        // checked separately below.
        distinct.insert (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size));
    }
    EXPECT_EQ (distinct.size(), 13u);
    int clickSize = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("Click_11_wav", clickSize), BinaryData::Click_11_wav);
    EXPECT_EQ (clickSize, BinaryData::Click_11_wavSize);

    for (int i = 0; i < 13; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expectedNames[i]);
        int size = -1;
        EXPECT_NE (BinaryData::getNamedResource (expectedNames[i], size), nullptr) << expectedNames[i];
        EXPECT_GT (size, 0);
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Click_10_wav"), "Click 10.wav");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("orvallewordmark_png"), "orvalle-wordmark.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Click_12_wav"), nullptr);

    int clicks = 0;
    for (int i = 0; i < 13; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).endsWith (".wav"))
            ++clicks;
    EXPECT_EQ (clicks, 11);
}

TEST (BinaryData, LookupIsExactAndRejectsEmptyOrUnknownNames)
{
    int size = -1;
    const char* zip = BinaryData::getNamedResource ("presets_zip", size);
    ASSERT_NE (zip, nullptr);
    EXPECT_EQ (zip, BinaryData::presets_zip);
    EXPECT_EQ (size, BinaryData::presets_zipSize);
    EXPECT_EQ (std::memcmp (zip, "PK\x03\x04", 4), 0);

    for (const char* bad : {"Presets_zip", "", "presets_zi", "Click_0_wav"})
    {
        // Reset on each pass, so a 0 left by the previous name can't pass for this lookup's
        // answer.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (bad, size), nullptr) << bad;
        EXPECT_EQ (size, 0) << bad;
    }
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    int pngSize = 0;
    const char* png = BinaryData::getNamedResource ("orvallewordmark_png", pngSize);
    ASSERT_GT (pngSize, 8);
    EXPECT_EQ (std::memcmp (png, "\x89PNG", 4), 0);
    auto image = juce::ImageFileFormat::loadFrom (png, (size_t) pngSize);
    EXPECT_TRUE (image.isValid());
}

// Every factory click: 24-bit mono PCM at its rate, the 52-byte JUNK chunk before the format
// chunk, a short transient peaking just under full scale with no DC.
TEST (BinaryData, FactoryClicksAreShortCleanTransients)
{
    juce::WavAudioFormat wav;
    std::vector<std::vector<float>> all;

    for (int n = 1; n <= 11; ++n)
    {
        const auto resource = "Click_" + juce::String (n) + "_wav";
        SCOPED_TRACE (resource);
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        // RIFF header 12, JUNK chunk 8 + 52, format chunk 8 + 16, data header 8: more than 104
        // bytes means the fixed offsets read below lie inside the resource.
        ASSERT_GT (size, 12 + 60 + 24 + 8);
        EXPECT_EQ (std::memcmp (data, "RIFF", 4), 0);
        EXPECT_EQ (std::memcmp (data + 8, "WAVE", 4), 0);
        EXPECT_EQ (std::memcmp (data + 12, "JUNK", 4), 0);
        EXPECT_EQ (readLE32 (data + 16), 52u);
        EXPECT_EQ (std::memcmp (data + 12 + 8 + 52, "fmt ", 4), 0);

        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        ASSERT_NE (reader, nullptr);
        const bool is48k = n == 5 || n == 7 || n == 8 || n == 11;
        EXPECT_EQ (reader->sampleRate, is48k ? 48000.0 : 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_FALSE (reader->usesFloatingPointData);

        const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
        EXPECT_GE (seconds, 0.004);
        EXPECT_LE (seconds, 0.21);

        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, false));
        const float peak = testing_helpers::peak (audio);
        EXPECT_GT (peak, juce::Decibels::decibelsToGain (-1.0f));
        EXPECT_LT (peak, 1.0f);

        double sum = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += audio.getSample (0, i);
        EXPECT_LT (std::abs (sum / audio.getNumSamples()), 0.01);
        // Ending on exact zero means the click stops without a step.
        EXPECT_EQ (audio.getSample (0, audio.getNumSamples() - 1), 0.0f);

        // Copied out, because the buffer goes away at the end of the pass.
        all.emplace_back (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    }

    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            EXPECT_NE (all[a], all[b]) << "clicks " << a + 1 << " and " << b + 1;
}
