#include "ImportTestHelpers.h"

#include "../../tools/FidelityMetrics.h"
#include "state/WaveTableEncoding.h"

#include <map>

using namespace import_test;

namespace
{
const char* const analyserMessages[] {"Sample too short", "Sample is silent", "No transient found",
    "No pitch found (try a higher split frequency)", "Too few cycles found"};

bool isAnalyserMessage (const juce::String& message)
{
    for (const char* m : analyserMessages)
        if (message == m)
            return true;
    return false;
}

size_t stateBytes (TamblorProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state.getSize();
}

// A SYNTHESIS document's size in kB as the build before whole kicks saved it, which the whole kick
// may at most double.
const std::map<juce::String, double> earlierSynthesisKb {
    {"kick01.ogg", 160.8}, {"kick02.ogg", 541.3}, {"kick03.ogg", 188.7}, {"kick04.ogg", 310.8},
    {"kick_distorted01.ogg", 214.8}, {"kick_hard01.ogg", 348.4}, {"kick_hardcore01.ogg", 375.3},
    {"kick_hiphop01.ogg", 136.4}, {"kick_long01.ogg", 1062.3}, {"kick_soft01.ogg", 1006.9},
    {"kick_soft02.ogg", 118.9}, {"rave_kick01.ogg", 325.9}, {"rave_kick02.ogg", 275.1},
    {"kick02_16bit.aiff", 458.6}, {"kick_distorted01_48k_float.wav", 219.2},
    {"kick_hard01_stereo_24bit.wav", 314.0}, {"kick_long01.flac", 1035.9}, {"kick_soft02.mp3", 125.4}};
} // namespace

// Every shared kick, imported as SYNTHESIS and as SAMPLE, plays for as long as the recording is
// audible and sounds like it over that whole length: level over time within 1 dB, spectrum
// within 3 dB, fundamental within 10 cents; a SYNTHESIS kick keytracked 5 semitones up follows
// the recording's pitch track transposed. Its document is at most twice the size it was before
// kicks played whole, and restores the very tables that play.
TEST (WholeKickImport, EverySharedKickPlaysWholeAndLikeTheRecording)
{
    for (const char* folder : {"kicks", "formats"})
    {
        auto files = testDataDir().getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*");
        files.sort();
        for (const auto& file : files)
            for (int choice : {0, 1})
            {
                const auto what = file.getFileName() + (choice == 1 ? " as SYNTHESIS" : " as SAMPLE");
                TamblorProcessor p;
                juce::AudioBuffer<float> audio;
                double rate = 0.0;
                juce::String name;
                ASSERT_TRUE (p.readAudioFile (file, audio, rate, name)) << what;
                const auto message = p.importSampleFile (file, choice);
                EXPECT_EQ (message, "") << what;
                if (message.isNotEmpty())
                    continue;

                const auto recording = fidelity::monoOf (audio);
                const double audible = fidelity::audibleSeconds (recording, rate);
                EXPECT_NEAR (p.getParameterSnapshot().length * 0.001, audible, 0.03) << what;

                const auto render = fidelity::monoOf (renderNote (p, rate));
                const auto f = fidelity::compare (recording, render, rate, audible);
                EXPECT_LT (f.envelopeErrorDb, 1.0) << what;
                EXPECT_LT (f.pitchErrorCents, 10.0) << what;
                EXPECT_LT (f.spectralDistanceDb, 3.0) << what;

                if (choice == 1)
                {
                    p.setParameterValue ("keytrack", 1.0f);
                    juce::AudioBuffer<float> up;
                    p.renderOffline (up, p.getKeyHome() + 5, 1.0f);
                    const double cents = fidelity::pitchErrorCents (recording, fidelity::monoOf (up), rate, audible,
                        std::exp2 (5.0 / 12.0));
                    EXPECT_LT (cents, 20.0) << what;

                    const auto earlier = earlierSynthesisKb.find (file.getFileName());
                    ASSERT_NE (earlier, earlierSynthesisKb.end()) << what;
                    EXPECT_LE ((double) stateBytes (p) / 1024.0, 2.0 * earlier->second) << what;

                    const auto xml = p.createStateXml();
                    ASSERT_NE (xml, nullptr);
                    TamblorProcessor restored;
                    restored.restoreState (*xml);
                    ASSERT_NE (shape (restored), nullptr) << what;
                    EXPECT_EQ (shape (restored)->cycleStarts, shape (p)->cycleStarts) << what;
                    EXPECT_TRUE (shape (restored)->tables == shape (p)->tables) << what;

                    // Transposed, a restored kick plays as it did before it was saved: the same
                    // later hits restart it at the same times.
                    EXPECT_EQ (restored.getEnvelopeSet()->hitStarts, p.getEnvelopeSet()->hitStarts) << what;
                    if (file.getFileName().startsWith ("rave_kick"))
                    {
                        EXPECT_GE (p.getEnvelopeSet()->hitStarts.size(), 5u) << what;
                    }
                    restored.setParameterValue ("keytrack", 1.0f);
                    if (restored.currentSampleRate != p.currentSampleRate)
                        restored.prepareToPlay (p.currentSampleRate, 512);
                    juce::AudioBuffer<float> restoredUp;
                    restored.renderOffline (restoredUp, restored.getKeyHome() + 5, 1.0f);
                    ASSERT_EQ (restoredUp.getNumSamples(), up.getNumSamples()) << what;
                    float worst = 0.0f;
                    for (int ch = 0; ch < up.getNumChannels(); ++ch)
                        for (int i = 0; i < up.getNumSamples(); ++i)
                            worst = std::max (worst, std::abs (restoredUp.getSample (ch, i) - up.getSample (ch, i)));
                    EXPECT_EQ (worst, 0.0f) << what;
                }
            }
    }
}

// Recordings that are no single clean kick: a kick or one of the analyser's messages, a finite
// note, and a saved sound of a practical size.
TEST (WholeKickImport, AwkwardRecordingsGiveAKickOrAMessage)
{
    struct Case
    {
        const char* name;
        double rate;
        std::function<float (int, double)> sample; // index, rate
        double seconds;
    };
    juce::Random random (31);
    const auto kickAt = [] (double t) {
        if (t < 0.0)
            return 0.0f;
        const double phase = 50.0 * t + 130.0 * 0.04 * (1.0 - std::exp (-t / 0.04));
        return 0.8f * (float) (std::exp (-t / 0.18) * std::sin (juce::MathConstants<double>::twoPi * phase));
    };
    const Case cases[] {
        {"several hits", 44100.0, [&] (int i, double r) { return kickAt (std::fmod (i / r, 0.35)); }, 2.5},
        {"silent lead-in", 44100.0, [&] (int i, double r) { return kickAt (i / r - 2.5); }, 3.4},
        {"pure noise", 44100.0, [&] (int, double) { return random.nextFloat() * 1.6f - 0.8f; }, 3.0},
        {"15 Hz sine", 44100.0, [] (int i, double r) { return 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 15.0 * i / r); }, 3.0},
        {"kick at 8 kHz", 8000.0, [&] (int i, double r) { return kickAt (i / r); }, 0.8},
        {"kick at 384 kHz", 384000.0, [&] (int i, double r) { return kickAt (i / r); }, 0.8},
        {"3 s of a 1 kHz sine", 44100.0, [] (int i, double r) { return 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / r); }, 3.0},
        {"3 s of a 4 kHz sine", 44100.0, [] (int i, double r) { return 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 4000.0 * i / r); }, 3.0},
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (1, (int) (c.seconds * c.rate));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, c.sample (i, c.rate));
        const auto file = temp.file ("awkward.wav");
        ASSERT_TRUE (writeWav (file, audio, c.rate, 24)) << c.name;

        for (int choice : {0, 1})
        {
            const auto what = juce::String (c.name) + (choice == 1 ? " as SYNTHESIS" : " as SAMPLE");
            TamblorProcessor p;
            const auto message = p.importSampleFile (file, choice);
            if (message.isNotEmpty())
            {
                EXPECT_TRUE (isAnalyserMessage (message)) << what << ": " << message;
                continue;
            }
            const auto render = renderNote (p, 44100.0);
            EXPECT_TRUE (allFinite (render)) << what;
            EXPECT_GT (peak (render), 0.01f) << what;
            EXPECT_LT (stateBytes (p), (size_t) 8 << 20) << what;
        }
    }
}

// A shape from the analysis plays every table it has, and says so in the state; the same tables
// in a document without that mark play trimmed, as documents of earlier versions always did.
TEST (WholeKickImport, AnalysedShapesPlayUntrimmedEarlierOnesTrimmed)
{
    TamblorProcessor p;
    ASSERT_EQ (p.importSampleFile (testDataDir().getChildFile ("kicks/kick_hardcore01.ogg"), 1), "");
    auto xml = p.createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("oscShapeWhole"), 1);
    const auto stored = decodeOscShape (xml->getStringAttribute ("oscShape"));
    ASSERT_NE (stored, nullptr);
    ASSERT_NE (shape (p), nullptr);
    EXPECT_EQ (shape (p)->cycleStarts.size(), stored->cycleStarts.size());

    TamblorProcessor restored;
    restored.restoreState (*xml);
    EXPECT_EQ (shape (restored)->cycleStarts.size(), stored->cycleStarts.size());
    EXPECT_TRUE (identicalAudio (renderNote (restored), renderNote (p)));

    xml->removeAttribute ("oscShapeWhole");
    TamblorProcessor earlier;
    earlier.restoreState (*xml);
    ASSERT_NE (shape (earlier), nullptr);
    EXPECT_LT (shape (earlier)->cycleStarts.size(), stored->cycleStarts.size());
    EXPECT_FALSE (earlier.createStateXml()->hasAttribute ("oscShapeWhole"));
}
