#include "ImportTestHelpers.h"

#include "state/SafeFiles.h"

#include <cstdlib>

using namespace import_test;

namespace
{
// The system's temporary folder is a fresh one for each test, so that what the conversions leave
// (or do not leave) there can be seen.
struct ConversionTest : ::testing::Test
{
    void SetUp() override
    {
        if (const char* old = std::getenv ("TMPDIR"))
            previous = old;
        ::setenv ("TMPDIR", temp.folder.getFullPathName().toRawUTF8(), 1);
        folder = getPrivateTempFolder();
        ASSERT_NE (folder, juce::File());
    }

    void TearDown() override
    {
        if (previous.isNotEmpty())
            ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("TMPDIR");
    }

    juce::Array<juce::File> leftovers() const { return folder.findChildFiles (juce::File::findFiles, false, "*"); }

    TempFolder temp;
    juce::String previous;
    juce::File folder;
    TamblorProcessor p;
};
} // namespace

TEST_F (ConversionTest, ADesignedKickBecomesAnImportedOne)
{
    const struct
    {
        bool synthesis;
        const char* prefix;
    } cases[] {{true, "Borvane_synth_"}, {false, "Borvane_sample_"}};

    for (const auto& c : cases)
    {
        TamblorProcessor q;
        EXPECT_EQ (c.synthesis ? q.convertToSynthesis() : q.convertToSample(), "") << c.prefix;
        ASSERT_TRUE (q.hasSourceSample());
        EXPECT_TRUE (source (q)->name.startsWith (c.prefix)) << source (q)->name;
        EXPECT_EQ (q.parameters.state["sourceName"].toString(), source (q)->name);
        EXPECT_EQ ((int) q.parameters.state["fromRender"], 1);
        EXPECT_EQ (q.isSynthesisMode(), c.synthesis);
        EXPECT_EQ (shape (q) != nullptr, c.synthesis);
        EXPECT_EQ (q.undoStack.size(), 1u);
        EXPECT_TRUE (leftovers().isEmpty()) << leftovers()[0].getFullPathName();

        // The one step brings back the designed kick.
        q.undo();
        EXPECT_FALSE (q.hasSourceSample());
        EXPECT_EQ (shape (q), nullptr);
    }
}

TEST_F (ConversionTest, ASilentKickFailsAndChangesNothing)
{
    p.setParameterValue ("oscOn", 0.0f);
    p.setParameterValue ("clickOn", 0.0f);
    pumpMessages();
    const auto text = soundText (p);
    const auto c = click (p);
    const size_t steps = p.undoStack.size();

    EXPECT_EQ (p.convertToSynthesis(), "Sample is silent");
    EXPECT_EQ (p.convertToSample(), "Sample is silent");
    EXPECT_EQ (soundText (p), text);
    EXPECT_EQ (click (p), c);
    EXPECT_FALSE (p.hasSourceSample());
    EXPECT_EQ (p.undoStack.size(), steps);
    EXPECT_TRUE (leftovers().isEmpty());
}

TEST_F (ConversionTest, LeftoversOfTheSameNameAreNeitherReusedNorTouched)
{
    // Silent files under every name the next half second could give: importing one of them
    // would fail with "Sample is silent".
    juce::AudioBuffer<float> silence (1, 4410);
    silence.clear();
    const auto now = juce::Time::currentTimeMillis();
    for (int k = 0; k < 500; ++k)
        ASSERT_TRUE (writeWav (folder.getChildFile ("Borvane_synth_" + juce::String ((now + k) % 100000) + ".wav"),
            silence, 44100.0, 16));
    const int planted = leftovers().size();

    EXPECT_EQ (p.convertToSynthesis(), "");
    EXPECT_EQ (p.convertToSynthesis(), ""); // twice within the same moment
    EXPECT_EQ (leftovers().size(), planted);
    for (const auto& f : leftovers())
        EXPECT_EQ (f.getSize(), leftovers()[0].getSize());
}

TEST_F (ConversionTest, NoUsableTemporaryFolderMeansNoConversion)
{
    // The temporary folder is a plain file: there is nowhere to write the render.
    const auto notAFolder = temp.file ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    ::setenv ("TMPDIR", notAFolder.getFullPathName().toRawUTF8(), 1);

    const auto text = soundText (p);
    EXPECT_EQ (p.convertToSample(), "Cannot write the kick");
    EXPECT_EQ (soundText (p), text);
    EXPECT_TRUE (p.undoStack.empty());
}

// A SYNTHESIS kick with silence drawn over 1 to 4 ms converts to SAMPLE and sounds as before:
// the silence leaves weak low-band cycles of no real pitch ahead of the body, and (kick_hard01)
// takes away the loudest part, which the import would bring back up to its one level.
TEST_F (ConversionTest, AKickWithItsAttackDrawnSilentConvertsToSample)
{
    std::vector<std::pair<float, float>> silence;
    for (int i = 0; i <= 30; ++i)
        silence.emplace_back (0.001f + (float) i * 0.003f / 30.0f, 0.0f);

    for (const char* name : {"kicks/kick03.ogg", "kicks/rave_kick02.ogg", "kicks/kick_hard01.ogg"})
    {
        TamblorProcessor q;
        q.prepareToPlay (44100.0, 512);
        ASSERT_EQ (q.importSampleFile (testDataDir().getChildFile (name), 1), "") << name;
        ASSERT_EQ (q.applyClickDrawing (silence, 0, false), "") << name;
        pumpMessages();
        juce::AudioBuffer<float> before, after;
        q.renderOffline (before, 36, 1.0f);

        EXPECT_EQ (q.convertToSample(), "") << name;
        EXPECT_FALSE (q.isSynthesisMode()) << name;
        pumpMessages();
        q.renderOffline (after, 36, 1.0f);
        const int n = juce::jmin (before.getNumSamples(), after.getNumSamples(), 8820);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
            worst = juce::jmax (worst, std::abs (before.getSample (0, i) - after.getSample (0, i)));
        EXPECT_LT (worst, 0.05f) << name;
    }
}

// At a host rate other than 44.1 kHz the render, its file and the source sample all keep that
// rate, so the converted kick is not retuned by the ratio of two rates.
TEST_F (ConversionTest, AConversionAtAnotherHostRateKeepsThatRate)
{
    for (bool synthesis : {true, false})
    {
        SCOPED_TRACE (synthesis ? "synthesis" : "sample");
        TamblorProcessor q;
        q.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> render;
        q.renderOffline (render, -1, 1.0f);
        const auto rootBefore = q.getEnvelopeSet()->getRootNote (q.getParameterSnapshot());

        ASSERT_EQ (synthesis ? q.convertToSynthesis() : q.convertToSample(), "");
        ASSERT_TRUE (q.hasSourceSample());
        EXPECT_EQ (source (q)->sampleRate, 48000.0);
        EXPECT_EQ (source (q)->audio.getNumSamples(), render.getNumSamples());
        // The analysed pitch ends where the designed one did: a sample read at 44.1 kHz would end
        // about 1.5 semitones lower.
        EXPECT_NEAR (q.getEnvelopeSet()->getRootNote (q.getParameterSnapshot()), rootBefore, 0.5f);
    }
}
