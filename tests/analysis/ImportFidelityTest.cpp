#include "ImportTestHelpers.h"

#include "../../tools/FidelityMetrics.h"

using namespace import_test;

// The played kick stays close to the recording it was imported from: level over time within
// 2 dB on average, the fundamental within 50 cents over its first 300 ms.
TEST (ImportFidelity, SynthesisFollowsRealKicks)
{
    for (const char* name : {"kicks/kick02.ogg", "kicks/kick04.ogg", "kicks/kick_hiphop01.ogg", "kicks/kick_soft01.ogg",
             "formats/kick_long01.flac", "formats/kick_distorted01_48k_float.wav"})
    {
        TamblorProcessor p;
        const auto file = testDataDir().getChildFile (name);
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String sourceName;
        ASSERT_TRUE (p.readAudioFile (file, audio, rate, sourceName)) << name;
        ASSERT_EQ (p.importSampleFile (file, 1), "") << name;

        const double seconds = p.getParameterSnapshot().length * 0.001;
        const auto render = fidelity::monoOf (renderNote (p, rate));
        const auto f = fidelity::compare (fidelity::monoOf (audio), render, rate, seconds);
        EXPECT_GT (f.frames, 10) << name;
        EXPECT_LT (f.envelopeErrorDb, 2.0) << name;
        EXPECT_LT (f.pitchErrorCents, 50.0) << name;
    }
}
