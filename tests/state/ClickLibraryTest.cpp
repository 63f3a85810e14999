#include "StateTestHelpers.h"

#include "state/ClickLibrary.h"
#include "state/LibraryFiles.h"
#include "state/WavFileWriting.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace state_test;

namespace
{
// A clean Clicks folder for each test (the test binary points Documents at a temp folder).
struct ClickLibraryTest : ::testing::Test
{
    // The folder is deleted before the processor is made, so files left by an aborted run can't
    // reach it.
    void SetUp() override
    {
        getClicksFolder().deleteRecursively();
        folder = getClicksFolder();
        p = makeProcessor();
    }

    void TearDown() override { getClicksFolder().deleteRecursively(); }

    // The path is relative to the Clicks folder, includes the extension and may name subfolders,
    // which are created. A failed write is reported but doesn't stop the test, and the file is
    // returned either way.
    juce::File writeClick (const juce::String& relative, int samples = 900, int channels = 1, double rate = 44100.0)
    {
        const auto file = folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        const auto c = makeTestClick (channels, samples, 0.5f, rate);
        EXPECT_TRUE (writeWav24 (file, c->audio, rate)) << relative;
        return file;
    }

    // Returns a shared pointer, so a sample kept by a test stays alive for comparison after the
    // processor has moved on to another click.
    std::shared_ptr<ClickSample> current() { return std::atomic_load (&p->clickSample); }

    // The kick of the current settings without its click layer, as a mask is baked against.
    juce::AudioBuffer<float> renderDryKick()
    {
        auto dryParams = p->getParameterSnapshot();
        dryParams.clickOn = false;
        juce::AudioBuffer<float> dry;
        p->offlineSynth.setOscShape (nullptr);
        p->offlineSynth.renderNote (dry, dryParams.keyHome, 1.0f, dryParams, *p->getEnvelopeSet());
        return dry;
    }

    // The new processor gets nothing but the XML, so whatever it shows came from the document, or
    // from files and resources the document names.
    std::unique_ptr<TamblorProcessor> roundTrip()
    {
        auto other = makeProcessor();
        other->restoreState (*p->createStateXml());
        return other;
    }

    juce::File folder;
    std::unique_ptr<TamblorProcessor> p;
};

// A shape mismatch is reported here, and the comparison then covers only the overlap. With no
// overlap the result is 0, so it is those two checks that catch an empty buffer.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    float m = 0.0f;
    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            m = juce::jmax (m, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return m;
}

// A hand-made WAV file, for headers no writer would make: PCM 16-bit or float 32-bit.
juce::MemoryBlock makeWav (int channels, juce::uint32 rate, int frames, bool asFloat, float value)
{
    juce::MemoryOutputStream out;
    const int bytes = asFloat ? 4 : 2;
    const auto dataSize = (juce::uint32) (frames * channels * bytes);
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. 1000 mono 16-bit frames give 2000 data bytes and 2036 here.
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // In the WAV format, tag 3 is IEEE float and tag 1 is integer PCM.
    out.writeShort ((short) (asFloat ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    // Multiplied as unsigned, so a rate of 4000000000 wraps around instead of overflowing a signed
    // int.
    out.writeInt ((int) (rate * (juce::uint32) (channels * bytes)));
    out.writeShort ((short) (channels * bytes));
    out.writeShort ((short) (bytes * 8));
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    for (int i = 0; i < frames * channels; ++i)
    {
        // For 16-bit output 0.5 becomes 16383.5, cut to 16383. NaN is usable only with asFloat,
        // since converting it to a short is undefined.
        if (asFloat)
            out.writeFloat (value);
        else
            out.writeShort ((short) (value * 32767.0f));
    }
    return out.getMemoryBlock();
}
} // namespace

//==============================================================================
TEST (ClickNames, FactoryClicksInNumericOrder)
{
    // The resource list has Click_10 straight after Click_1; the names shown to the user count up
    // from 1 to 11 instead.
    const auto names = getFactoryClickNames();
    ASSERT_EQ (names.size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (names[i], "Click " + juce::String (i + 1));
}

TEST (ClickNames, OrderByNumberThenText)
{
    // The last case guards against parsing into a fixed-width integer: both numbers exceed 64
    // bits, and plain text would order them the other way, as "1" sorts before "9". For 007 and 7
    // the numbers tie, and "0" sorts before "7".
    const struct
    {
        const char* a;
        const char* b;
        bool less;
    } cases[] {
        {"Click 2", "Click 10", true},
        {"Click 10", "Click 2", false},
        {"Kick", "Click 3", true}, // no digits counts as 0
        {"Click 3", "Kick", false},
        {"A 1", "B 1", true},                                      // same number: plain text
        {"Click 007", "Click 7", true},                            // same number, text decides
        {"x99999999999999999999", "x100000000000000000000", true}, // beyond 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ (clickNameLess (c.a, c.b), c.less) << c.a << " < " << c.b;
}

//==============================================================================
TEST_F (ClickLibraryTest, EachSourceInstallsAndSurvivesTheStateInItsForm)
{
    // Built-in: no click properties at all.
    p->resetClickToBuiltIn();
    // Compares pointers: the reset installs the shared built-in object itself, not a copy of it.
    EXPECT_EQ (current(), p->builtInClick);
    EXPECT_EQ (p->getClickName(), "Built-in click");
    // The state marks the built-in click by the absence of these properties, so one left behind
    // would bring another click back on restore.
    for (auto* id : {"clickSamplePath", "clickData", "clickScale", "clickName", "clickMask"})
        EXPECT_FALSE (p->parameters.state.hasProperty (id)) << id;

    // Factory: by name, nothing embedded; the restore reads the resource again.
    ASSERT_TRUE (p->loadFactoryClick ("Click 3"));
    // The prefix tells a resource from a file path, and the restore below depends on it to find
    // the audio, as none is embedded.
    EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), "factory:Click 3");
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickData"));
    EXPECT_EQ (p->getClickName(), "Click 3");
    {
        const auto factory = current();
        ASSERT_GT (factory->audio.getNumSamples(), 100);
        EXPECT_EQ (factory->audio.getNumChannels(), 1);
        auto other = roundTrip();
        EXPECT_EQ (other->getClickName(), "Click 3");
        EXPECT_TRUE (identicalAudio (std::atomic_load (&other->clickSample)->audio, factory->audio));
    }
    // Names must match exactly, including case, and a failed load leaves the current click in
    // place.
    EXPECT_FALSE (p->loadFactoryClick ("Click 12"));
    EXPECT_FALSE (p->loadFactoryClick ("click 3"));
    EXPECT_EQ (p->getClickName(), "Click 3");

    // User file: by its full path and embedded, so it still plays once the file is gone.
    const auto file = writeClick ("Snares/Tight.wav");
    ASSERT_TRUE (p->loadUserClick ("Snares/Tight"));
    EXPECT_EQ (p->getClickName(), "Snares/Tight");
    EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), file.getFullPathName());
    EXPECT_TRUE (p->parameters.state["clickData"].toString().isNotEmpty());
    const auto user = current();
    // Deleted before the round trip, so the audio can come only from clickData.
    file.deleteFile();
    {
        auto other = roundTrip();
        EXPECT_EQ (other->getClickName(), "Snares/Tight");
        EXPECT_LT (maxDifference (std::atomic_load (&other->clickSample)->audio, user->audio), 1.0e-6f);
    }

    // Silent: 0.2 s of zeros at the current rate, named " ", embedded.
    p->prepareToPlay (48000.0, 512);
    // Called after prepareToPlay because the length follows the current rate: 0.2 x 48000 = 9600
    // samples.
    p->setSilentClick();
    EXPECT_EQ (current()->audio.getNumSamples(), 9600);
    EXPECT_EQ (current()->sampleRate, 48000.0);
    EXPECT_EQ (current()->audio.getMagnitude (0, 0, 9600), 0.0f);
    // One space, not an empty string: the empty name is what a null click reports.
    EXPECT_EQ (p->getClickName(), " ");
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickSamplePath"));
    EXPECT_TRUE (p->parameters.state["clickData"].toString().isNotEmpty());
    EXPECT_EQ (roundTrip()->getClickName(), " ");
}

TEST_F (ClickLibraryTest, InstalledClicksPlay)
{
    // The factory click and the silent click give different kicks, and the click layer is heard.
    p->setParameterValue ("oscOn", 0.0f);
    // With the oscillator switched off, the rendered peaks below measure the click layer rather
    // than the body of the kick.
    ASSERT_TRUE (p->loadFactoryClick ("Click 1"));
    const auto withClick = renderNote (*p, 10);
    p->setSilentClick();
    const auto silent = renderNote (*p, 10);
    EXPECT_GT (testing_helpers::peak (withClick), 0.01f);
    EXPECT_LT (testing_helpers::peak (silent), 1.0e-4f);
}

TEST_F (ClickLibraryTest, DrawnClickKeepsItsMaskThroughTheState)
{
    // The mask has the click's length and steps from 1 to 0 at sample 250, so the probes at 10 and
    // 400 lie on either side of the edge.
    auto drawn = makeTestClick (1, 500, 0.7f);
    drawn->mask.setSize (1, 500);
    for (int i = 0; i < 500; ++i)
        drawn->mask.setSample (0, i, i < 250 ? 1.0f : 0.0f);
    p->setClickSample (drawn, {});
    EXPECT_TRUE (p->parameters.state["clickMask"].toString().isNotEmpty());
    // The temporary processor dies at the end of this statement; the shared pointer keeps its
    // sample alive.
    auto restored = std::atomic_load (&roundTrip()->clickSample);
    ASSERT_TRUE (restored->hasMask());
    EXPECT_EQ (restored->mask.getSample (0, 10), 1.0f);
    EXPECT_EQ (restored->mask.getSample (0, 400), 0.0f);

    // Null installs nothing and records nothing.
    p->setClickSample (nullptr, {});
    // Null differs from the built-in click: there is no sample at all, and the name is empty.
    EXPECT_EQ (current(), nullptr);
    EXPECT_EQ (p->getClickName(), "");
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickData"));
}

TEST_F (ClickLibraryTest, ListingFindsAnyCaseSortsAndResolvesToTheListedFile)
{
    writeClick ("KICK.WAV");
    writeClick ("Snap.Aiff.wav"); // the dot before the extension stays in the name
    writeClick ("b/Zed.flac.WAV");
    writeClick ("a/one.wav");
    folder.getChildFile ("notes.txt").replaceWithText ("not a click");

    // The order ignores letter case; by bytes, KICK would come before a/one. Only the final .wav,
    // in whatever case, is dropped from the name.
    EXPECT_EQ (p->getUserClickNames(), juce::StringArray ({"a/one", "b/Zed.flac", "KICK", "Snap.Aiff"}));
    ASSERT_TRUE (p->loadUserClick ("KICK"));
    EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), folder.getChildFile ("KICK.WAV").getFullPathName());
    // The extension may have any case, but the name itself must match the listed one exactly.
    EXPECT_FALSE (p->loadUserClick ("kick"));
    EXPECT_FALSE (p->loadUserClick ("notes"));

    // Two files with one name: listed once; the one whose path sorts first byte for byte loads.
    writeClick ("Dup.wav", 300);
    writeClick ("Dup.AIFF.wav", 10); // another name ("Dup.AIFF"), for contrast
    // The lengths show which file was loaded: 300 for Dup.wav, 700 for Dup.WAV. "W" (0x57) comes
    // before "w" (0x77).
    writeClick ("Dup.WAV", 700);
    const auto names = p->getUserClickNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), juce::String ("Dup")), 1);
    ASSERT_TRUE (p->loadUserClick ("Dup"));
    EXPECT_EQ (current()->audio.getNumSamples(), 700); // "Dup.WAV" < "Dup.wav"

    // A link cycle below the folder is not followed.
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), folder.getChildFile ("a/loop").getFullPathName().toRawUTF8()), 0);
    // The link leads back to the top folder. Following it would list KICK again as a/loop/KICK,
    // then again one level deeper, and so on.
    EXPECT_TRUE (p->getUserClickNames().contains ("a/one"));
    EXPECT_FALSE (p->getUserClickNames().contains ("a/loop/KICK"));

    // A Linux file name may hold a backslash: it is the name, not a folder.
    writeClick ("Back\\slash.wav", 420);
    // Listing keeps the backslash as a character of the name, while saving, as the next test
    // shows, turns a typed backslash into a folder separator.
    EXPECT_TRUE (p->getUserClickNames().contains ("Back\\slash"));
    ASSERT_TRUE (p->loadUserClick ("Back\\slash"));
    EXPECT_EQ (current()->audio.getNumSamples(), 420);
}

TEST_F (ClickLibraryTest, SavedClickIsListedLoadedAndLimitedTo0999)
{
    auto loud = makeTestClick (1, 800, 1.2f, 44100.0);
    p->setClickSample (loud, {});
    // The typed name is tidied first: outer spaces go and the backslash becomes a slash, giving
    // Folder/Name. The subfolder is created as needed.
    ASSERT_TRUE (p->saveClickToLibrary ("  Folder\\Name "));
    const auto file = folder.getChildFile ("Folder/Name.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (p->getUserClickNames().contains ("Folder/Name"));
    // Saving also installs the saved version, so the name, path and audio now all refer to the new
    // file.
    EXPECT_EQ (p->getClickName(), "Folder/Name");
    EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), file.getFullPathName());
    EXPECT_NEAR (testing_helpers::peak (current()->audio), 0.999f, 1.0e-5f);

    // No temporary file left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // One undo step brings the louder click back.
    p->undo();
    // Undo brings back the unscaled samples from before the save, bit for bit.
    EXPECT_TRUE (identicalAudio (current()->audio, loud->audio));

    // Moves away from the saved click first, so the load below has to read the file, which the
    // undo left on disk.
    p->resetClickToBuiltIn();
    ASSERT_TRUE (p->loadUserClick ("Folder/Name"));
    EXPECT_EQ (current()->audio.getNumSamples(), 800);
}

TEST_F (ClickLibraryTest, SavingANameLoadsWhatWasSavedAndListsItOnce)
{
    // Another file of the name is there already: an AIFF (not ours to write over) or a WAV in
    // another letter case (written over).
    const auto writeAiff = [this] (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto c = makeTestClick (1, 900, 0.5f, 44100.0);
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (c->audio, 0, 900));
    };
    const struct
    {
        const char* existing;
        int filesAfter;
    } cases[] {{"Kick.aiff", 2}, {"Kick.WAV", 1}};

    for (const auto& c : cases)
    {
        getClicksFolder().deleteRecursively();
        folder = getClicksFolder();
        if (juce::String (c.existing).endsWith (".aiff"))
            writeAiff (c.existing);
        else
            writeClick (c.existing);

        p->setClickSample (makeTestClick (1, 700, 0.4f, 44100.0), {});
        ASSERT_TRUE (p->saveClickToLibrary ("Kick")) << c.existing;

        p->resetClickToBuiltIn();
        ASSERT_TRUE (p->loadUserClick ("Kick")) << c.existing;
        EXPECT_EQ (current()->audio.getNumSamples(), 700) << c.existing;
        EXPECT_EQ (p->getUserClickNames(), juce::StringArray ("Kick")) << c.existing;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), c.filesAfter) << c.existing;
    }
}

TEST_F (ClickLibraryTest, SaveNeverWritesOutsideTheClicksFolder)
{
    // Lies one level above the Clicks folder, where "../victim" would land. Its text would change
    // if a save got through.
    const auto outside = folder.getParentDirectory().getChildFile ("victim.wav");
    outside.replaceWithText ("keep me");
    const auto elsewhere = juce::File::createTempFile ("borvane-victim");
    elsewhere.replaceWithText ("keep me too");
    // A link inside the folder that leads out of it. "up/victim" contains no dots, so checking the
    // text of the name alone would let it pass.
    ASSERT_EQ (::symlink (folder.getParentDirectory().getFullPathName().toRawUTF8(),
                   folder.getChildFile ("up").getFullPathName().toRawUTF8()),
        0);

    // A click that can be saved is installed first, so the refusals below are due to the names
    // alone.
    p->setClickSample (makeTestClick (1, 400, 0.5f), {});
    // Some of these, such as "./a" and "a//b", would still resolve inside the folder; they are
    // refused because empty and dot parts are not accepted as names.
    const juce::String refused[] {
        "",
        "   ",
        "../victim",
        "a/../../victim",
        elsewhere.getFullPathName().dropLastCharacters (4),
        "~/victim",
        "a//b",
        "./a",
        "a/./b",
        "up/victim",
        "..",
    };
    for (const auto& name : refused)
        EXPECT_FALSE (p->saveClickToLibrary (name)) << name;

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_EQ (elsewhere.loadFileAsString(), "keep me too");
    elsewhere.deleteFile();

    // No click, or a click of one sample: nothing to save.
    p->setClickSample (makeTestClick (1, 1, 0.5f), {});
    EXPECT_FALSE (p->saveClickToLibrary ("One"));
    p->setClickSample (nullptr, {});
    EXPECT_FALSE (p->saveClickToLibrary ("None"));
}

TEST_F (ClickLibraryTest, SavingADrawnClickBakesItsMask)
{
    // Unit gains and a flat click curve: the saved click is the click minus mask x the dry kick.
    p->prepareToPlay (44100.0, 512);
    auto set = *p->getEnvelopeSet();
    set.clickAmp = makeFlatEnvelope (1.0f);
    p->setEnvelopeSet (set);
    p->setParameterValue ("outGain", 0.0f);
    p->setParameterValue ("clickGain", 0.0f);

    auto drawn = makeTestClick (1, 2000, 0.3f, 44100.0);
    drawn->mask.setSize (1, 2000);
    for (int i = 0; i < 2000; ++i)
        drawn->mask.setSample (0, i, i >= 500 && i < 1500 ? 1.0f : (i >= 1500 ? 0.5f : 0.0f));
    p->setClickSample (drawn, {});

    const auto dry = renderDryKick();

    juce::AudioBuffer<float> expected (drawn->audio);
    for (int i = 0; i < 2000; ++i)
        expected.setSample (0, i, expected.getSample (0, i) - drawn->mask.getSample (0, i) * dry.getSample (0, i));
    const float peak = testing_helpers::peak (expected);
    if (peak > 0.999f)
        expected.applyGain (0.999f / peak);

    ASSERT_TRUE (p->saveClickToLibrary ("Drawn"));
    EXPECT_FALSE (current()->hasMask());
    EXPECT_LT (maxDifference (current()->audio, expected), 1.0e-5f);
    EXPECT_NEAR (current()->audio.getSample (0, 100), drawn->audio.getSample (0, 100), 1.0e-6f); // unmasked: as it was

    // One undo brings the drawn click back with its mask.
    p->undo();
    ASSERT_TRUE (current()->hasMask());
    EXPECT_TRUE (identicalAudio (current()->audio, drawn->audio));
}

// A shape drawn over the body of a real kick bakes into a click louder than a file may hold:
// turned down to 0.999 it would no longer cancel the oscillator, which came back through the
// drawn part (up to 0.28 here). The click gain makes up what the file lost.
TEST_F (ClickLibraryTest, ASavedClickDrawnOverTheBodySoundsAsDrawn)
{
    p->prepareToPlay (44100.0, 512);
    ASSERT_EQ (p->importSampleFile (testing_helpers::testDataDir().getChildFile ("kicks/kick_long01.ogg"), 1), "");
    std::vector<std::pair<float, float>> stroke;
    for (int i = 0; i <= 40; ++i)
        stroke.emplace_back (0.020f + (float) i * 0.010f / 40.0f, 0.3f);
    ASSERT_EQ (p->applyClickDrawing (stroke, 1, false), "");
    testing_helpers::pumpMessages();
    juce::AudioBuffer<float> drawn, saved, undone;
    p->renderOffline (drawn, -1, 1.0f);
    const float clickGain = p->getParameterValue ("clickGain");

    ASSERT_TRUE (p->saveClickToLibrary ("Body"));
    testing_helpers::pumpMessages();
    EXPECT_LE (testing_helpers::peak (current()->audio), 0.999f + 1.0e-5f);
    p->renderOffline (saved, -1, 1.0f);
    EXPECT_LT (maxDifference (drawn, saved), 0.01f);

    // One undo brings back the drawn click and its gain.
    p->undo();
    testing_helpers::pumpMessages();
    EXPECT_EQ (p->getParameterValue ("clickGain"), clickGain);
    p->renderOffline (undone, -1, 1.0f);
    EXPECT_EQ (maxDifference (drawn, undone), 0.0f);
}

TEST_F (ClickLibraryTest, BakingFollowsWhereAndHowLoudTheClickPlays)
{
    // An octave up, a soft start a fifth into the click, click and output gains and stage
    // gains: each masked sample j sounds at t = (j - 0.2^2 x 2000) / (2 x 44100) s, at gain
    // g = 0.5 x 10^(-6/20) x 10^(3/20) x 10^(4/20), and loses mask x dry[trunc (t x 44100)] / g.
    p->prepareToPlay (44100.0, 512);
    auto set = *p->getEnvelopeSet();
    set.clickAmp = makeFlatEnvelope (0.5f);
    p->setEnvelopeSet (set);
    const std::pair<const char*, float> settings[] {{"clickPitch", 12.0f}, {"clickStart", 0.2f},
        {"clickGain", -6.0f}, {"outGain", 3.0f}, {"attackGain", 4.0f}, {"punchGain", 4.0f},
        {"bodyGain", 4.0f}, {"tailGain", 4.0f}};
    for (const auto& [id, value] : settings)
        p->setParameterValue (id, value);
    p->parameters.state.setProperty ("clickSoft", 1, nullptr);

    auto drawn = makeTestClick (1, 2000, 0.3f, 44100.0);
    drawn->mask.setSize (1, 2000);
    for (int i = 0; i < 2000; ++i)
        drawn->mask.setSample (0, i, i >= 40 && i < 1500 ? 0.75f : 0.0f);
    p->setClickSample (drawn, {});

    const auto dry = renderDryKick();

    // The start as the parameter holds it (0.2 in single precision), squared for the soft edge.
    const float heldStart = p->getParameterSnapshot().clickStart;
    const double startIndex = (double) heldStart * (double) heldStart * 2000.0;
    ASSERT_NEAR (startIndex, 80.0, 1e-4);
    const double g = 0.5 * std::pow (10.0, -6.0 / 20.0) * std::pow (10.0, 3.0 / 20.0) * std::pow (10.0, 4.0 / 20.0);
    juce::AudioBuffer<float> expected (drawn->audio);
    int changed = 0;
    for (int j = 0; j < 2000; ++j)
    {
        const double t = (j - startIndex) / (2.0 * 44100.0);
        const auto k = (int) std::trunc (t * 44100.0);
        const float m = drawn->mask.getSample (0, j);
        if (m > 0.0f && t >= 0.0 && k < dry.getNumSamples())
        {
            expected.setSample (0, j, (float) (expected.getSample (0, j) - m * dry.getSample (0, k) / g));
            ++changed;
        }
    }
    ASSERT_GT (changed, 1000);
    // Masked samples 40 to 79 sound before the note starts: they keep their value.
    ASSERT_LT (changed, 1460);
    const float peak = testing_helpers::peak (expected);
    if (peak > 0.999f)
        expected.applyGain (0.999f / peak);

    ASSERT_TRUE (p->saveClickToLibrary ("Placed"));
    EXPECT_LT (maxDifference (current()->audio, expected), 2.0e-5f);
}

TEST_F (ClickLibraryTest, EachLoadedClickIsOneUndoStep)
{
    // Kept as pointers so that undo and redo can be checked for bringing back the same objects,
    // not equal copies.
    const auto builtIn = current();
    const auto file = writeClick ("Kick.wav", 640);

    // Every loader records its own step; a load that fails records none.
    ASSERT_TRUE (p->loadFactoryClick ("Click 5"));
    const auto factory = current();
    ASSERT_TRUE (p->loadClickFile (file));
    // The same file as the line before, reached by its library name. Loading it again still
    // counts, which makes three steps.
    ASSERT_TRUE (p->loadUserClick ("Kick"));
    EXPECT_EQ (p->undoStack.size(), 3u);
    EXPECT_FALSE (p->loadFactoryClick ("Click 12"));
    EXPECT_FALSE (p->loadUserClick ("Nothing"));
    EXPECT_FALSE (p->loadClickFile (folder.getChildFile ("gone.wav")));
    EXPECT_EQ (p->undoStack.size(), 3u);

    p->undo();
    p->undo();
    // Two undos take back both loads of Kick.wav and leave the factory click's own step on the
    // stack.
    EXPECT_EQ (current(), factory);
    EXPECT_EQ (p->getClickName(), "Click 5");
    p->undo();
    EXPECT_EQ (current(), builtIn);
    EXPECT_EQ (p->getClickName(), "Built-in click");
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickData")); // the built-in click again, by absence
    EXPECT_FALSE (p->parameters.state.hasProperty ("clickSamplePath"));

    p->redo();
    EXPECT_EQ (current(), factory);
    EXPECT_EQ (p->getClickName(), "Click 5");
    // Three undos put three entries here, and the redo took one back.
    EXPECT_EQ (p->redoStack.size(), 2u);
}

TEST_F (ClickLibraryTest, RestoringAClickRecordsNoStep)
{
    // A whole-state step whose document names a factory click: undoing it loads that click
    // without a step of its own, which would empty the redo stack.
    ASSERT_TRUE (p->loadFactoryClick ("Click 4"));
    // The stack now holds the factory load and this whole-state step; the file load below adds the
    // third.
    p->pushUndoSnapshot (p->makeUndoSnapshot (true, true));
    ASSERT_TRUE (p->loadClickFile (writeClick ("Kick.wav", 640)));
    ASSERT_EQ (p->undoStack.size(), 3u);

    p->undo();
    p->undo(); // the whole-state step
    EXPECT_EQ (p->getClickName(), "Click 4");
    EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), "factory:Click 4");
    EXPECT_EQ (p->undoStack.size(), 1u);
    // Two undos moved two steps across. Had the restore recorded one of its own, this stack would
    // be empty and the undo stack longer.
    EXPECT_EQ (p->redoStack.size(), 2u);

    auto other = makeProcessor();
    other->restoreState (*p->createStateXml());
    EXPECT_TRUE (other->undoStack.empty());
    EXPECT_EQ (other->getClickName(), "Click 4");
}

TEST_F (ClickLibraryTest, BadClickFilesChangeNothing)
{
    // The result isn't checked here, but the name check in the loop below would fail if this load
    // had.
    p->loadFactoryClick ("Click 2");
    const auto before = current();

    const auto bad = [&] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    const auto good = makeWav (1, 44100, 1000, false, 0.5f);
    // 30 bytes end inside the format chunk, whose body runs from byte 20 to 36.
    juce::MemoryBlock truncated (good.getData(), 30);

    // The hand-made WAVs differ from the good one in a single respect each, so a refusal points to
    // that value. 4000000000 also doesn't fit a signed 32-bit int.
    const juce::File files[] {
        bad ("empty.wav", {}),
        bad ("truncated.wav", truncated),
        bad ("text.wav", juce::MemoryBlock ("this is not audio at all, only text", 35)),
        bad ("rate0.wav", makeWav (1, 0, 1000, false, 0.5f)),
        bad ("rateHuge.wav", makeWav (1, 4000000000u, 1000, false, 0.5f)),
        bad ("rate500k.wav", makeWav (1, 500000, 1000, false, 0.5f)),
        bad ("noFrames.wav", makeWav (1, 44100, 0, false, 0.5f)),
        folder.getChildFile ("missing.wav"),
        folder,
    };
    for (const auto& f : files)
    {
        EXPECT_FALSE (p->loadClickFile (f)) << f.getFileName();
        // The pointer is unchanged, so a failed load doesn't even reinstall an equal click.
        EXPECT_EQ (current(), before) << f.getFileName();
        EXPECT_EQ (p->getClickName(), "Click 2");
    }

    // A FIFO would block on opening: refused without opening it.
    const auto fifo = folder.getChildFile ("fifo.wav");
    // Opening a FIFO to read waits for a writer, and there is none here: a loader that opened it
    // would hang the test rather than fail it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (p->loadClickFile (fifo));
    EXPECT_EQ (current(), before);
}

TEST_F (ClickLibraryTest, OddButReadableFilesAreLimited)
{
    // NaN samples become silence; 8 channels give two; a long file gives at most 4 s.
    const auto nan = folder.getChildFile ("nan.wav");
    const auto bn = makeWav (1, 44100, 500, true, std::numeric_limits<float>::quiet_NaN());
    nan.replaceWithData (bn.getData(), bn.getSize());
    ASSERT_TRUE (p->loadClickFile (nan));
    EXPECT_EQ (current()->audio.getNumSamples(), 500);
    EXPECT_TRUE (testing_helpers::allFinite (current()->audio));
    // Finite samples alone would allow other replacements for NaN, so this pins them to zero.
    EXPECT_EQ (current()->audio.getMagnitude (0, 0, 500), 0.0f);

    const auto eight = folder.getChildFile ("eight.wav");
    const auto b8 = makeWav (8, 48000, 256, false, 0.25f);
    eight.replaceWithData (b8.getData(), b8.getSize());
    ASSERT_TRUE (p->loadClickFile (eight));
    EXPECT_EQ (current()->audio.getNumChannels(), 2);
    EXPECT_EQ (current()->sampleRate, 48000.0);

    const auto longFile = folder.getChildFile ("long.wav");
    const auto bl = makeWav (1, 8000, 8000 * 6, false, 0.1f);
    longFile.replaceWithData (bl.getData(), bl.getSize());
    ASSERT_TRUE (p->loadClickFile (longFile));
    // The limit is in seconds, not samples: six seconds at 8000 Hz are 48000 frames, of which
    // 32000 are kept.
    EXPECT_EQ (current()->audio.getNumSamples(), 8000 * 4);
}

TEST_F (ClickLibraryTest, RestoredPathsOpenOnlyAbsoluteRegularFiles)
{
    const auto file = writeClick ("Kick.wav", 640);
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A path to an existing user file without clickData reads the file and embeds it from then on.
    auto xml = p->createStateXml();
    // The processor still has its built-in click, so the document carries no clickData and the
    // path alone decides.
    xml->setAttribute ("clickSamplePath", file.getFullPathName());
    p->restoreState (*xml);
    // 640 samples can only be the file, as the built-in click has 1764.
    EXPECT_EQ (current()->audio.getNumSamples(), 640);
    EXPECT_EQ (p->getClickName(), "Kick");
    EXPECT_TRUE (p->parameters.state["clickData"].toString().isNotEmpty());

    // Relative paths, FIFOs, folders and gone files: the built-in click.
    for (const auto& path : {juce::String ("Kick.wav"), fifo.getFullPathName(), folder.getFullPathName(),
             folder.getChildFile ("gone.wav").getFullPathName(), juce::String ("factory:Nope")})
    {
        auto doc = p->createStateXml();
        // After the restore above, the state embeds Kick.wav. Left in, that audio could stand in
        // for the path under test.
        doc->removeAttribute ("clickData");
        doc->setAttribute ("clickSamplePath", path);
        p->restoreState (*doc);
        // Kick.wav does exist in the Clicks folder, yet its bare name is refused: a restored path
        // isn't resolved against that folder.
        EXPECT_EQ (p->getClickName(), "Built-in click") << path;
        EXPECT_EQ (current()->audio.getNumSamples(), 1764) << path;
    }
}
