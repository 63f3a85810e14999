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
