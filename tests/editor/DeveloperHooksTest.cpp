/*
 * Feeds the developer hooks their settings from a map and checks what they then do to a processor,
 * its editor and files on disk. A test fills the map, calls run() and inspects parameters,
 * envelope points, the editor's view or the written files. Processor, editor and map outlive a
 * run, so a second run in the same test starts from what the first one left and sees its settings
 * again unless they are overwritten. Files go to a scratch folder that comes into being only when
 * a test first asks for a path in it.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"
#include "envelope_editor/EditorTestHelpers.h"

#include "editor/DeveloperHooks.h"
#include "editor/TamblorEditor.h"
#include "processor/ParameterLayout.h"
#include "state/SafeFiles.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace editor_test;

namespace
{
// The processor is declared before the editor because the editor holds a reference to it: members
// are destroyed in reverse order, so the editor goes first.
struct HooksTest : ::testing::Test
{
    HooksTest() { useTemporaryHome(); }
    ~HooksTest() override { scratch.deleteRecursively(); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);
    std::map<std::string, juce::String> vars;
    // Only picks a free name, with the process ID in it, and creates nothing. The test with no
    // settings relies on that when it checks that the folder does not exist.
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getNonexistentChildFile ("borvane-hooks-" + juce::String ((int) getpid()), {}, false);

    // Builds new hooks for the current map. The screenshot comes last, so the picture shows what
    // the other hooks left behind. A name missing from the map yields an empty string, which means
    // that assigning {} to a setting has the same effect as never setting it.
    void run()
    {
        DeveloperHooks hooks (*editor, [this] (const char* name)
            {
                const auto it = vars.find (name);
                return it != vars.end() ? it->second : juce::String();
            });
        hooks.runAll();
        hooks.runScreenshot();
    }

    float value (const char* id) const { return processor->getParameterValue (id); }
    juce::String stateText() { return processor->createStateXml()->toString(); }
    // Creates the scratch folder but not the named file, so a test can still put a folder, FIFO or
    // link at that path, or leave it missing.
    juce::File file (const juce::String& name) const
    {
        scratch.createDirectory();
        return scratch.getChildFile (name);
    }
};

// Returns an empty buffer when no reader can be made, and then leaves *bits as it was; callers
// catch this through their checks on size or level.
juce::AudioBuffer<float> readWav (const juce::File& f, int* bits = nullptr)
{
    juce::WavAudioFormat wav;
    // release() hands the stream over to the reader; the true makes createReaderFor delete it if
    // the file turns out not to be a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    juce::AudioBuffer<float> out ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);
    return out;
}
} // namespace

TEST_F (HooksTest, WithNothingSetNothingChangesAndNothingIsWritten)
{
    const auto before = stateText();
    run();
    EXPECT_EQ (stateText(), before);
    EXPECT_FALSE (scratch.exists());
}

TEST_F (HooksTest, ParameterListsReadTheirNumbersAndSkipWhatIsNotUsable)
{
    // Stage indices below 0 are the attack, above 2 the tail; unknown IDs and non-finite values
    // change nothing; pieces without ':' are passed over.
    vars["BORVANE_REGION"] = "-1:3,7:-6,2:nan,junk";
    // The usable piece, oscGain:-3, must take effect although the pieces after it are a
    // non-number, an unknown ID and one without a value.
    vars["BORVANE_PARAM"] = "oscGain:-3,oscDrive:nan,noSuchId:2,clickGain";
    vars["BORVANE_PITCH"] = "inf";
    const float driveBefore = value ("oscDrive");
    const float bodyBefore = value ("bodyGain");
    const float pitchBefore = value ("pitchOffset");
    run();
    EXPECT_FLOAT_EQ (value ("attackGain"), 3.0f);
    EXPECT_FLOAT_EQ (value ("tailGain"), -6.0f);
    EXPECT_FLOAT_EQ (value ("bodyGain"), bodyBefore);
    EXPECT_FLOAT_EQ (value ("oscGain"), -3.0f);
    EXPECT_FLOAT_EQ (value ("oscDrive"), driveBefore);
    EXPECT_FLOAT_EQ (value ("pitchOffset"), pitchBefore);
}

TEST_F (HooksTest, LengthStepsWalkToTheirEnd)
{
    struct Case
    {
        const char* text;
        float wantMs;
    };
    const float minimumMs = processor->parameters.getParameterRange ("length").start;
    // The cases share one processor, so none can pass on a leftover value: length stands at 900
    // before the second case and at 700 before the third, where a lone number has to bring it down
    // to the start of its range.
    for (const auto& c : {Case {"300:900:3", 900.0f}, Case {"300:700", 700.0f}, Case {"300", minimumMs}})
    {
        vars["BORVANE_LENGTHSTEPS"] = c.text;
        run();
        EXPECT_NEAR (value ("length"), c.wantMs, 0.5f) << c.text;
    }
}

TEST_F (HooksTest, AmpTailIsClampedAndANonNumberChangesNothing)
{
    // 5 is clamped to 1, which becomes the value of the last point but one, at t = 0.4; the curve
    // then falls to 0 at t = 1.
    vars["BORVANE_AMPTAIL"] = "5";
    run();
    const auto& amp = processor->getEnvelopeSet()->amp.points;
    ASSERT_GE (amp.size(), 2u);
    EXPECT_FLOAT_EQ (amp[amp.size() - 2].t, 0.4f);
    EXPECT_FLOAT_EQ (amp[amp.size() - 2].v, 1.0f);
    EXPECT_FLOAT_EQ (amp.back().t, 1.0f);
    EXPECT_FLOAT_EQ (amp.back().v, 0.0f);

    // Taken after the first run, so the non-number is compared with the already shaped tail and
    // not with the default one.
    const auto before = stateText();
    vars["BORVANE_AMPTAIL"] = "nan";
    run();
    EXPECT_EQ (stateText(), before);
}

TEST_F (HooksTest, TabCurveAndZoomShowWhatTheyName)
{
    vars["BORVANE_TAB"] = "AMP";
    run();
    EXPECT_EQ (editor->envelopeEditor.getMode(), 1);

    // Mode 1 is still set from the run before, so an ignored name shows as no change.
    vars["BORVANE_TAB"] = "pitch"; // tab 0 is not reachable this way
    run();
    EXPECT_EQ (editor->envelopeEditor.getMode(), 1);

    const int drive = paramCurveIndex ("oscDrive");
    // Emptied so that the following runs do not select a tab again.
    vars["BORVANE_TAB"] = {};
    // Sorted and clamped, the points become (0, 0.2), (0.5, 1) and (1, 0.8): the 7 ends up as 1
    // and the first one given comes last.
    vars["BORVANE_CURVE"] = "oscDrive:1,0.8;0,0.2;0.5,7";
    run();
    const auto& points = processor->getEnvelopeSet()->curves[(size_t) drive].points;
    ASSERT_EQ (points.size(), 3u);
    EXPECT_FLOAT_EQ (points[0].t, 0.0f); // put in time order
    EXPECT_FLOAT_EQ (points[1].v, 1.0f); // clamped to the knob range
    EXPECT_TRUE (processor->getEnvelopeSet()->curveActive[(size_t) drive]);

    // An ID with nothing after the colon removes the points and also switches the curve off.
    vars["BORVANE_CURVE"] = "oscDrive:";
    run();
    EXPECT_TRUE (processor->getEnvelopeSet()->curves[(size_t) drive].points.empty());
    EXPECT_FALSE (processor->getEnvelopeSet()->curveActive[(size_t) drive]);

    struct Zoom
    {
        const char* text;
        float start, end;
    };
    vars["BORVANE_CURVE"] = {};
    // A factor of 4 shows a quarter of the note around the place after the @. Around 0.1 that
    // would be -0.025 to 0.225, so the view is shifted, not shortened, to 0 to 0.25; around 0.95
    // it is pushed back to 0.75 to 1. Without an @ the view starts at 0.
    for (const auto& z : {Zoom {"4@0.1", 0.0f, 0.25f}, Zoom {"4@0.95", 0.75f, 1.0f}, Zoom {"2", 0.0f, 0.5f}})
    {
        vars["BORVANE_ZOOM"] = z.text;
        run();
        EnvelopeEditorProbe probe {editor->envelopeEditor};
        EXPECT_NEAR (probe.viewStart(), z.start, 1.0e-5f) << z.text;
        EXPECT_NEAR (probe.viewEnd(), z.end, 1.0e-5f) << z.text;
    }
}

TEST_F (HooksTest, DumpWavWritesTheOfflineRenderAt24Bits)
{
    const auto target = file ("kick.wav");
    vars["BORVANE_DUMPWAV"] = target.getFullPathName();
    run();

    // Rendered again after the run with the same state, so the comparison also needs two offline
    // renders to give the same samples.
    juce::AudioBuffer<float> expected;
    processor->renderOffline (expected, -1, 1.0f);
    int bits = 0;
    const auto got = readWav (target, &bits);
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
    ASSERT_EQ (got.getNumChannels(), expected.getNumChannels());
    float worst = 0.0f;
    for (int ch = 0; ch < got.getNumChannels(); ++ch)
        for (int i = 0; i < got.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (got.getSample (ch, i) - expected.getSample (ch, i)));
    // One 24-bit step is about 1.2e-7, so this allows for rounding, while 16-bit steps of about
    // 3e-5 would exceed it.
    EXPECT_LT (worst, 1.0e-6f);
}

TEST_F (HooksTest, PathsThatAreNotPlainFilesAreLeftAlone)
{
    // A folder named where a file is written keeps its contents; relative paths write nothing.
    const auto folder = file ("shot.png");
    folder.createDirectory();
    folder.getChildFile ("keep.txt").replaceWithText ("mine");
    vars["BORVANE_SCREENSHOT"] = folder.getFullPathName();
    vars["BORVANE_DUMPWAV"] = folder.getFullPathName();
    vars["BORVANE_DUMPSTATE"] = "relative/state.xml";
    run();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("keep.txt").loadFileAsString(), "mine");
    // Looks for the parent folder, so even creating the directory without the file would fail.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
}

TEST_F (HooksTest, FifosDevicesAndLinksAreNeitherWrittenThroughNorBlockOn)
{
    // A FIFO opened for writing would wait for a reader for ever; a link must not carry the
    // write to the user's file it points at.
    const auto fifo = file ("dump.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto users = file ("users-notes.txt");
    users.replaceWithText ("mine");
    const auto link = file ("state.xml");
    ASSERT_TRUE (users.createSymbolicLink (link, true));

    vars["BORVANE_DUMPWAV"] = fifo.getFullPathName();
    vars["BORVANE_SCREENSHOT"] = "/dev/null";
    vars["BORVANE_DUMPSTATE"] = link.getFullPathName();
    run();

    EXPECT_EQ (users.loadFileAsString(), "mine");
    EXPECT_TRUE (juce::File ("/dev/null").exists());
    // stat() examines the FIFO without opening it, since opening it to read would itself block.
    // The type check also catches a write that replaced the FIFO with a regular file.
    struct stat info {};
    ASSERT_EQ (stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

TEST_F (HooksTest, ScreenshotAndStateDumpAreWritten)
{
    const auto shot = file ("window.png");
    const auto dump = file ("state.xml");
    shot.replaceWithText ("old");
    vars["BORVANE_SCREENSHOT"] = shot.getFullPathName();
    vars["BORVANE_DUMPSTATE"] = dump.getFullPathName();
    run();

    const auto image = juce::ImageFileFormat::loadFrom (shot);
    // The picture is taken at twice the editor's size.
    EXPECT_EQ (image.getWidth(), 2 * editor->getWidth());
    EXPECT_EQ (image.getHeight(), 2 * editor->getHeight());
    const auto text = dump.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TamblorState"));
}

TEST_F (HooksTest, BatchRendersEveryPresetToItsOwnFileAndMarksDoneLast)
{
    const auto presets = file ("presets");
    const auto out = file ("out");
    out.createDirectory();
    out.getChildFile ("done.txt").replaceWithText ("ok"); // a previous run's marker
    const auto state = processor->createStateXml()->toString();
    presets.getChildFile ("A").createDirectory();
    // A/B and A_B would get the same name if the folder separator simply became an underscore, and
    // one render would overwrite the other; hence the check for two files.
    presets.getChildFile ("A/B.tbpreset").replaceWithText (state);
    presets.getChildFile ("A_B.tbpreset").replaceWithText (state);
    // Well-formed XML with a foreign root tag, so it is the preset that fails and not the XML
    // parsing.
    presets.getChildFile ("broken.tbpreset").replaceWithText ("<notAState/>");

    vars["BORVANE_BATCH"] = presets.getFullPathName();
    vars["BORVANE_BATCH_OUT"] = out.getFullPathName();
    run();

    const auto wavs = out.findChildFiles (juce::File::findFiles, false, "*.wav");
    EXPECT_EQ (wavs.size(), 2);
    for (const auto& w : wavs)
        EXPECT_GT (readWav (w).getMagnitude (0, readWav (w).getNumSamples()), 0.01f) << w.getFileName();
    const auto done = out.getChildFile ("done.txt").loadFileAsString();
    EXPECT_NE (done.trim(), "ok"); // one preset failed
    EXPECT_TRUE (done.contains ("broken.tbpreset"));

    // With the broken preset gone the same batch has to end in exactly "ok", which shows that the
    // earlier failure is not carried over.
    presets.getChildFile ("broken.tbpreset").deleteFile();
    run();
    EXPECT_EQ (out.getChildFile ("done.txt").loadFileAsString(), "ok");
}

TEST_F (HooksTest, BatchDoesNotWalkIntoLinkedFolders)
{
    // A link back to its own folder: followed, the walk renders the preset once per level until
    // the system's link limit (two such links make it endless).
    const auto presets = file ("linked-presets");
    // Not created here, unlike in the test above: the batch has to make its own output folder.
    const auto out = file ("linked-out");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (presets.getChildFile ("Kick.tbpreset").replaceWithText (processor->createStateXml()->toString()));
    // A relative link target is resolved from the folder that holds the link, so "." leads back to
    // the presets folder itself.
    ASSERT_EQ (::symlink (".", presets.getChildFile ("again").getFullPathName().toRawUTF8()), 0);

    vars["BORVANE_BATCH"] = presets.getFullPathName();
    vars["BORVANE_BATCH_OUT"] = out.getFullPathName();
    run();

    const auto wavs = out.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (wavs.size(), 1);
    EXPECT_EQ (wavs[0].getFileName(), "Kick.tbpreset.wav");
    EXPECT_EQ (out.getChildFile ("done.txt").loadFileAsString(), "ok");
}

TEST_F (HooksTest, LiveComparisonPlaysTwoEqualNotesWithoutADevice)
{
    ASSERT_FALSE (processor->liveSynth.isPrepared());
    // If this waiting note sounded in the recording, the first note would differ from the second
    // and the zero difference expected below would fail.
    processor->sendNoteOn (40, 1.0f); // left over from a device that never ran
    const auto target = file ("live.wav");
    vars["BORVANE_LIVEWAV"] = target.getFullPathName();
    testing::internal::CaptureStderr();
    run();
    const auto err = testing::internal::GetCapturedStderr();

    // The difference is printed with six decimals, so the two notes must agree to within about
    // half a millionth.
    EXPECT_NE (err.find ("LIVEWAV: sr 44100, verschil noot 1 vs noot 2: max 0.000000"), std::string::npos) << err;
    EXPECT_EQ (err.find ("FAILED"), std::string::npos) << err;
    const auto got = readWav (target);
    EXPECT_EQ (got.getNumChannels(), 1);
    // 2.6 seconds at 44100 Hz.
    EXPECT_EQ (got.getNumSamples(), 114660);
    EXPECT_GT (got.getMagnitude (0, got.getNumSamples()), 0.1f);
    // The comparison must not leave the processor suspended, or it would stay silent afterwards.
    EXPECT_FALSE (processor->isSuspended());
}

TEST_F (HooksTest, ImportTakesItsChoiceAndRefusesOneThatDoesNotExist)
{
    const auto kick = juce::File (BORVANE_TESTDATA_DIR).getChildFile ("kicks/kick01.ogg");
    ASSERT_TRUE (kick.existsAsFile());
    vars["BORVANE_IMPORT"] = kick.getFullPathName();
    // No such choice exists, so the import must leave the whole state as it was; the second run
    // uses the same file with a valid choice, which shows that the file was not the reason.
    vars["BORVANE_CHOICE"] = "7";
    const auto before = stateText();
    run();
    EXPECT_EQ (stateText(), before);

    vars["BORVANE_CHOICE"] = "1";
    run();
    EXPECT_TRUE (processor->isSynthesisMode());
}

TEST_F (HooksTest, StrokeOnAKickThatIsNotSynthesisSaysWhy)
{
    vars["BORVANE_STROKE"] = "0:0,0.5;20,0.5";
    testing::internal::CaptureStdout();
    run();
    const auto out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, so this tests for a prefix: nothing
    // may be printed before the message.
    EXPECT_EQ (out.rfind ("STROKE: ", 0), 0u) << out;
}

TEST (HooksScope, OnlyOutsideAPlugInHost)
{
    editor_test::useTemporaryHome();
    // The type applies to processors constructed after this call, so it is set just before the
    // plug-in one and put back straight after; otherwise the standalone processor below would also
    // count as VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto plugin = std::make_unique<TamblorProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    TamblorEditor pluginWindow (*plugin);
    EXPECT_FALSE (DeveloperHooks::enabledFor (pluginWindow));

    auto standalone = std::make_unique<TamblorProcessor>();
    TamblorEditor window (*standalone);
    EXPECT_TRUE (DeveloperHooks::enabledFor (window));
}

TEST_F (HooksTest, StateTestReplacesItsReportWhole)
{
    const auto report = file ("report.txt");
    report.replaceWithText ("STATE TEST OK\n"); // the last run's
    // This file is never created, so the state test has to fail, and a report left untouched would
    // still end in OK.
    vars["BORVANE_STATETEST"] = file ("missing.wav").getFullPathName();
    vars["BORVANE_STATETEST_OUT"] = report.getFullPathName();
    run();
    const auto text = report.loadFileAsString();
    EXPECT_TRUE (text.trimEnd().endsWith ("STATE TEST FAILED")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));
}
