#include "ImportTestHelpers.h"

using namespace import_test;

// A header's sample rate decides sizes before any sample is read: only rates a real file can
// have are accepted.
TEST (ReadAudioFile, HeaderRatesOutsideWhatFilesHaveAreRefused)
{
    TempFolder temp;
    TamblorProcessor p;
    const auto kick = makeKick (1, 44100.0, 0.2);

    const struct
    {
        juce::int64 rate;
        bool readable;
    } cases[] {{8000, true}, {384000, true}, {384001, false}, {1000000000, false}, {0, false}};

    for (const auto& c : cases)
    {
        const auto file = temp.file ("rate.wav");
        const auto bytes = makeWavBytes (kick, 44100.0, -1, 0, c.rate);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        EXPECT_EQ (p.readAudioFile (file, audio, rate, name), c.readable) << c.rate;
        if (c.readable)
        {
            EXPECT_EQ (rate, (double) c.rate);
            EXPECT_EQ (audio.getNumSamples(), kick.getNumSamples());
        }
    }
}
