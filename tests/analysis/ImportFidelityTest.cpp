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

// SAMPLE adds the oscillator and the residual cut against it back up to the recording; the
// sampler plays the recording itself.
TEST (ImportFidelity, SampleAndSamplerReproduceEveryKickTheyTake)
{
    for (const char* folder : {"kicks", "formats"})
    {
        auto files = testDataDir().getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*");
        files.sort();
        for (const auto& file : files)
            for (int choice : {0, 2})
            {
                TamblorProcessor p;
                juce::AudioBuffer<float> audio;
                double rate = 0.0;
                juce::String name;
                ASSERT_TRUE (p.readAudioFile (file, audio, rate, name));
                if (p.importSampleFile (file, choice).isNotEmpty())
                    continue;
                const double seconds = p.getParameterSnapshot().length * 0.001;
                const auto f = fidelity::compare (fidelity::monoOf (audio), fidelity::monoOf (renderNote (p, rate)), rate, seconds);
                const auto what = file.getFileName() + " as " + juce::String (choice);
                EXPECT_LT (f.envelopeErrorDb, 0.1) << what;
                EXPECT_LT (f.spectralDistanceDb, 0.5) << what;
                EXPECT_LT (f.pitchErrorCents, 1.0) << what;
            }
    }
}

// A kick shorter than the shortest note (50 ms) keeps its curves' absolute times, so that the
// SAMPLE import, oscillator plus the residual cut against it, still adds up to the recording.
TEST (ImportFidelity, AKickShorterThanTheShortestNotePlaysAsAnalysed)
{
    TempFolder temp;
    const auto file = temp.file ("Short.wav");
    juce::AudioBuffer<float> kick (1, 4410);
    kick.clear();
    for (int i = 0; i < 1200; ++i)
        kick.setSample (0, i, 0.8f * std::exp (-(float) i / 300.0f) * std::sin (juce::MathConstants<float>::twoPi * 300.0f * (float) i / 44100.0f));
    ASSERT_TRUE (writeWav (file, kick, 44100.0, 24));

    TamblorProcessor p;
    ASSERT_EQ (p.importSampleFile (file, 0), "");
    ASSERT_FLOAT_EQ (p.getParameterSnapshot().length, 50.0f);
    const auto f = fidelity::compare (fidelity::monoOf (kick), fidelity::monoOf (renderNote (p)), 44100.0, 0.05);
    EXPECT_LT (f.envelopeErrorDb, 0.1);
    EXPECT_LT (f.pitchErrorCents, 5.0);
}
