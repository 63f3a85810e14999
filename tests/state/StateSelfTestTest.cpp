/*
 * Runs runStateTest on kick recordings and reads its text report: one line per check, marked ok or
 * FAIL, and a verdict at the end. Good recordings must give the full list of lines in order, while
 * injected faults, bad inputs and name clashes must fail the run at the check concerned. Around
 * each run the tests look at the file system, since the self-test may neither change its input nor
 * leave work folders, presets or clicks behind. The fixtures give each test a temporary folder of
 * its own, which makes leftovers countable.
 */
#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"
#include "state/PresetFolders.h"
#include "state/SafeFiles.h"
#include "state/StateSelfTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sys/sysmacros.h>

namespace
{
// A juce::String built straight from a char pointer expects plain ASCII, so labels with accented
// letters have to be marked as UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Every line of a sound run, in order: the checks' labels up to their measured part, and the
// two information lines.
const juce::StringArray& expectedLines()
{
    // The entries are prefixes, compared with startsWith: a label with a measured part stops just
    // before the number. Order and repeats matter, as some labels occur more than once. A check
    // added to the run needs its entry at the same place here, or every later line is compared
    // with the wrong one.
    static const juce::StringArray lines {
        "  ok   import",
        "  ok   keytrack hersteld",
        "  ok   pitch hersteld",
        "  ok   geimporteerde top hersteld zonder bronbestand: ",
        "  ok   pitch-punten hersteld",
        "  ok   render na herstel identiek (max verschil ",
        "  state: ",
        "  ok   click-file laden",
        "  ok   preset opslaan",
        "  ok   preset laden",
        "  ok   click-file hersteld uit preset zonder bronbestand: myclick",
        "  ok   render na preset identiek (max verschil ",
        "  ok   factory click: geen audio in de state (",
        "  ok   factory click hersteld",
        "  ok   import voor split-test",
        "  ok   bron bewaard na import",
        "  ok   click blijft de top na resplit: ",
        "  ok   resplit op 1500 Hz verandert de render (sub/top-verdeling)",
        "  ok   pitch-curve opnieuw berekend",
        "  ok   bron hersteld uit de state",
        "  ok   render na herstel identiek (max verschil ",
        "  state met bron: ",
        "  ok   import SYNTHESIS",
        "  ok   SYNTHESIS: osc speelt alles, click-laag leeg",
        "  ok   SYNTHESIS render eindig",
        "  ok   SYNTHESIS: pitch per cyclus met locks (",
        "  ok   SYNTHESIS: modus + bron hersteld uit de state",
        "  ok   SYNTHESIS render na herstel identiek (max verschil ",
        "  ok   -> SAMPLE: top weer uit de crossover",
        "  ok   -> SYNTHESIS terug",
        "  ok   -> SYNTHESIS terug: identiek aan de eerste render (max verschil ",
        "  ok   flow: SAMPLE-import",
        "  ok   flow: CLICK LP-curve verandert de render (SAMPLE)",
        "  ok   flow: -> SYNTH",
        "  ok   flow: piek na -> SYNTH ",
        "  ok   flow: piek na LENGTH 350 ms ",
        "  ok   flow: piek na pitch-bewerking ",
        "  ok   flow: LP-curve hersteld uit de state",
        "  ok   flow: render met curve na herstel identiek (max verschil ",
        "  ok   draw: SYNTHESIS-import",
        utf8 ("  ok   draw: er is geluid in 1.25-3.75 ms vóór het tekenen ("),
        "  ok   draw: stroke toegepast",
        "  ok   draw: getekende stilte is exact stil (",
        "  ok   draw: render veranderd",
        "  ok   draw: click opgeslagen in de Clicks-map en geladen: __statetest-click",
        "  ok   draw: opgeslagen click klinkt gelijk (max verschil ",
        "  ok   draw: undo zet de click terug",
        "  ok   draw: stil met regio-gain + kick-LP (",
        "  ok   draw: stil met Fold-distortion (",
        "  ok   draw: ronde streek toegepast",
        "  ok   draw: zigzag getekend",
        "  ok   draw: gum toegepast",
        "  ok   draw: gum strijkt de zigzag glad en laat de buitenkant staan (",
        "  ok   draw: gum werkt ook na undo",
        "  ok   draw: terug bij het begin",
        "  ok   draw: fade-in toegepast",
        utf8 ("  ok   draw: fade-in: vóór en aan het begin van de streek stil, erna gelijk ("),
        "  ok   draw: fade-out toegepast",
        utf8 ("  ok   draw: fade-out: ervóór gelijk, eind van de streek en erna stil ("),
        "  ok   init: synthesis op C1 met click aan",
        "  ok   init: stroke toegepast",
        "  ok   init: getekende click klinkt",
        "  ok   keytrack: SYNTHESIS-import",
        "  ok   keytrack: zonder punt verandert ook het begin op een andere toets",
        utf8 ("  ok   keytrack vanaf punt: ervóór identiek op een andere toets ("),
        "  ok   keytrack vanaf punt: erna volgt de toets",
        "  ok   keytrack: punt komt terug uit de state",
        "  ok   reset: import SYNTHESIS",
        "  ok   reset: FX, HARM, BODY, SHAPE en LP staan weer op de beginstand (fx 0, harm 0.00, body 0.0, shape 0.00, lp ",
        "  ok   reset: import SAMPLE",
        "  ok   reset: FX, HARM, BODY, SHAPE en LP staan weer op de beginstand (fx 0, harm 0.00, body 0.0, shape 0.00, lp ",
        "  ok   kick-filter: SYNTHESIS-import",
        "  ok   kick-filter: nieuwe state heeft de vlag",
        "  ok   kick-filter: LP 200 Hz haalt de hoogte (> 1 kHz) uit de hele kick in SYNTHESIS (",
        "  ok   kick-filter: ook met de click uit",
        "  ok   kick-filter: zonder vlag (1.0.x-state) laat LP de osc met rust",
        "  ok   kick-filter: vlag en render komen terug uit de state",
        "  ok   sample-terug: SYNTHESIS-import",
        "  ok   sample-terug: stilte getekend op 1-4 ms",
        "  ok   sample-terug: -> SAMPLE",
        "  ok   sample-terug: SAMPLE klinkt als de synthesis (max verschil eerste 200 ms ",
        "  ok   sample-terug: undo geeft de synthesis-stand terug (max verschil ",
        "  ok   mono kick leest als 1 kanaal",
        "  ok   stereo import SAMPLE",
        "  ok   SAMPLE speelt stereo (side/mid ",
        "  ok   stereo render na herstel uit de state identiek",
        "  ok   export is stereo",
        "  ok   stereo import SYNTHESIS",
        "  ok   SYNTHESIS speelt stereo (side/mid ",
        "  ok   stereo render na herstel uit de state identiek",
        "  ok   export is stereo",
        "  ok   mono import",
        "  ok   mono kick blijft mono",
        "STATE TEST OK",
    };
    return lines;
}

juce::StringArray reportLines (const juce::String& report)
{
    // The final newline is checked on its own, because the next step trims it away to keep an
    // empty last line out of the list.
    EXPECT_TRUE (report.endsWith ("\n"));
    juce::StringArray lines;
    lines.addTokens (report.trimCharactersAtEnd ("\n"), "\n", {});
    return lines;
}

// The report line of the check whose label starts so (after its ok or FAIL prefix).
juce::String lineOf (const juce::String& report, const juce::String& label)
{
    // Both prefixes, "  ok   " and "  FAIL ", are 7 characters long, so the label starts at the
    // same place in either. The first match wins where a label occurs twice. No match gives an
    // empty string, which fails the callers' prefix checks and so does not pass as a result.
    for (const auto& line : reportLines (report))
        if (line.substring (7).startsWith (label))
            return line;
    return {};
}

juce::String lastLine (const juce::String& report)
{
    // The verdict is the last line. An empty report gives an empty string here, which equals
    // neither verdict.
    return reportLines (report).strings.getLast();
}

juce::File kick (const char* relative) { return testing_helpers::testDataDir().getChildFile (relative); }

// Work folders of the self-test left in this user's temporary folder.
int leftoverWorkFolders()
{
    // Looks at direct children alone, the level at which the run makes its folders.
    return getPrivateTempFolder().findChildFiles (juce::File::findDirectories, false, "statetest-*").size();
}

// A temporary folder of this test's own (TMPDIR, mode 0700), so that the work folders that test
// processes running at the same time make are told apart.
class OwnTemporaryFolder
{
public:
    OwnTemporaryFolder()
    {
        // createTempFile just picks a free name, so the folder has to be made here. The name was
        // picked when the member was initialised, before TMPDIR changes below, so the folder lies
        // in the temporary folder that was in force until then.
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        // Copied into a String before setenv, since the text that getenv points to may be
        // overwritten by it.
        if (const char* old = std::getenv ("TMPDIR"))
            previous = old;
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~OwnTemporaryFolder()
    {
        // With no previous value kept, the variable is removed and not set to an empty text.
        // Either way this comes before the folder is deleted, so TMPDIR does not name a folder
        // that is gone.
        if (previous.isEmpty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    const juce::File folder = juce::File::createTempFile ("selftest-tmp");
    juce::String previous;
};

// googletest builds a new fixture object for every test and every parameter, so each recording
// runs in a temporary folder of its own, removed when the object is destroyed.
class StateSelfTestOnEveryFormat : public ::testing::TestWithParam<const char*>
{
    OwnTemporaryFolder temporary;
};

class StateSelfTest : public ::testing::Test
{
    OwnTemporaryFolder temporary;
};
} // namespace

// One mono kick of each format the program reads, and kicks that once tripped the chain: a
// drawn silence over the attack left weak low-band cycles ahead of the body (kick03, rave_kick02),
// a 48 kHz kick sounds the same at any split (its top is the recording minus the sub), a 3 s kick.
juce::File kickOfFormat (const juce::String& format)
{
    const char* const files[][2] { { "wav", "formats/kick_distorted01_48k_float.wav" }, { "aiff", "formats/kick02_16bit.aiff" },
                                   { "flac", "formats/kick_long01.flac" }, { "ogg", "kicks/kick02.ogg" },
                                   { "mp3", "formats/kick_soft02.mp3" }, { "kick03", "kicks/kick03.ogg" },
                                   { "rave_kick02", "kicks/rave_kick02.ogg" }, { "kick_soft01", "kicks/kick_soft01.ogg" } };
    for (const auto& f : files)
        if (format == f[0])
            return kick (f[1]);
    // An unknown name gives an empty File. It does not exist as a file, so the test stops at its
    // first assertion.
    return {};
}

TEST_P (StateSelfTestOnEveryFormat, ASoundBuildPassesEveryCheckInOrder)
{
    const auto input = kickOfFormat (GetParam());
    ASSERT_TRUE (input.existsAsFile()) << input.getFullPathName();
    juce::MemoryBlock before, after;
    // Read before the run, to show afterwards that the recording was not altered, byte for byte.
    input.loadFileAsData (before);

    const auto report = runStateTest (input);
    const auto lines = reportLines (report);

    // Fatal, as the loop below indexes both lists together. The whole report is printed, because a
    // count alone does not show which line is extra or absent.
    ASSERT_EQ (lines.size(), expectedLines().size()) << report;
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE (lines[i].startsWith (expectedLines()[i])) << "line " << i << ": " << lines[i] << "\nwanted " << expectedLines()[i];

    // Numbers keep their decimals: a six-decimal difference, a kilobyte count, a three-decimal peak.
    EXPECT_TRUE (lineOf (report, "render na herstel identiek").endsWith ("(max verschil 0.000000)")) << report;
    EXPECT_TRUE (lines[6].fromFirstOccurrenceOf ("  state: ", false, false).upToFirstOccurrenceOf (" kB", false, false).containsOnly ("0123456789"));
    // Each question mark stands for exactly one character, so the line must end in a figure such
    // as 0.987, with nothing after it.
    EXPECT_TRUE (lineOf (report, "flow: piek na -> SYNTH ").matchesWildcard ("  ok   flow: piek na -> SYNTH ?.???", false)) << report;

    // The input is never changed; nothing is left behind, in the work folder or the user's folders.
    input.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (leftoverWorkFolders(), 0);
    // The fixed names under which the run saves its preset and its click in the user's own
    // folders. Those lie outside the temporary folder, so the fixture does not clear them away.
    EXPECT_FALSE (getUserPresetFolder().getChildFile ("__statetest.tbpreset").exists());
    EXPECT_FALSE (getClicksFolder().getChildFile ("__statetest-click.wav").exists());
}

// The names must match the keys in kickOfFormat, which maps them to files.
INSTANTIATE_TEST_SUITE_P (SharedKicks, StateSelfTestOnEveryFormat,
                          ::testing::Values ("wav", "aiff", "flac", "ogg", "mp3", "kick03", "rave_kick02", "kick_soft01"));

TEST_F (StateSelfTest, EachInjectedFaultFailsTheRunAndNamesItsCheck)
{
    const auto input = kick ("kicks/kick01.ogg");

    struct Fault
    {
        const char* what;
        // Three hooks, in this order: one is handed a processor after a restore, one is handed a
        // rendered buffer, and one stands in for the undo step. An empty hook leaves its step as
        // it is, so each fault below changes one thing.
        StateTestHooks hooks;
        const char* failingCheck;
    };
    // Counts calls of the render hook. Just one fault uses it, so the count starts at 0 for that
    // run; a second fault of the kind would need a counter of its own.
    int renders = 0;
    // The label expected for the NaN includes its figure: the report must show a difference of
    // 1000000000 there. A NaN kept as the difference would be false in every comparison and could
    // pass for a small one.
    const Fault faults[] {
        { "a restore that drops the click",
          { [] (TamblorProcessor& p) { p.resetClickToBuiltIn(); }, {}, {} },
          "geimporteerde top hersteld zonder bronbestand: " },
        // The second render is the restored processor's in the first group.
        { "a render with a NaN",
          { {}, [&renders] (juce::AudioBuffer<float>& b) { if (++renders == 2) b.setSample (0, 100, std::numeric_limits<float>::quiet_NaN()); }, {} },
          "render na herstel identiek (max verschil 1000000000.000000)" },
        { "a mono restore of a stereo click",
          { [] (TamblorProcessor& p)
            {
                // Mono clicks are left as they are, so the checks on mono recordings are not
                // disturbed and the fault shows in the stereo group.
                const auto click = std::atomic_load (&p.clickSample);
                if (click == nullptr || click->audio.getNumChannels() < 2)
                    return;
                // Works on a copy, because the installed sample is shared and others may be
                // reading it. Setting the size to one channel with the content kept leaves the
                // first channel and drops the rest.
                auto mono = std::make_shared<ClickSample> (*click);
                mono->audio.setSize (1, click->audio.getNumSamples(), true);
                p.setClickSample (mono, {});
            },
            {}, {} },
          "stereo render na herstel uit de state identiek" },
        { "an undo that forgets", { {}, {}, [] (TamblorProcessor&) {} }, "draw: undo zet de click terug" },
    };

    for (const auto& fault : faults)
    {
        const auto report = runStateTest (input, fault.hooks);
        EXPECT_EQ (lastLine (report), "STATE TEST FAILED") << fault.what << "\n" << report;
        // Asks for the named check among the failures and does not forbid others, as one fault may
        // upset later checks that build on the same sound.
        EXPECT_TRUE (report.contains ("  FAIL " + juce::String (fault.failingCheck))) << fault.what << "\n" << report;
        EXPECT_EQ (leftoverWorkFolders(), 0) << fault.what;
    }
}

TEST_F (StateSelfTest, BadInputIsReportedAndLeavesNothingBehind)
{
    const auto folder = juce::File::createTempFile ("bad-kicks");
    ASSERT_TRUE (folder.createDirectory());

    const auto writeKick = [&folder] (const char* name, int channels, int samples, float level)
    {
        // A sine of about 140 Hz (0.02 radians a sample at 44100 Hz) that falls to 1/e in 2000
        // samples, some 45 ms. Level 0 turns the same code into a silent recording.
        juce::AudioBuffer<float> audio (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                audio.setSample (ch, i, level * std::exp (-(float) i / 2000.0f) * std::sin (0.02f * (float) i));
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the file when it is destroyed at the end of the
        // lambda, so the file is whole before the caller uses it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                              (unsigned int) channels, 24, {}, 0));
        EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, samples)) << name;
        return file;
    };
    const auto unreadable = folder.getChildFile ("unreadable.wav");
    unreadable.replaceWithText ("RIFF but nothing after it");

    // Five kinds of bad input: silence, a kick of just 40 ms (1764 samples), eight channels, a
    // file that breaks off after its first word, and a path with no file. The order matters, as
    // the eight-channel file is picked by index further down.
    const juce::File inputs[] { writeKick ("silent.wav", 1, 44100, 0.0f), writeKick ("short.wav", 1, 1764, 0.9f),
                                writeKick ("eight.wav", 8, 22050, 0.9f), unreadable, folder.getChildFile ("missing.wav") };

    for (const auto& input : inputs)
    {
        const auto report = runStateTest (input);
        // A refusal must still end in a proper verdict: the run may not throw, stop halfway or
        // come out as OK.
        EXPECT_EQ (lastLine (report), "STATE TEST FAILED") << input.getFileName() << "\n" << report;
        EXPECT_EQ (leftoverWorkFolders(), 0) << input.getFileName();
        EXPECT_FALSE (getUserPresetFolder().getChildFile ("__statetest.tbpreset").exists()) << input.getFileName();
        EXPECT_FALSE (getClicksFolder().getChildFile ("__statetest-click.wav").exists()) << input.getFileName();
    }

    // What cannot be read fails its import and the mono read, by name.
    const auto report = runStateTest (unreadable);
    // The check is on the very start of the report, so the failed import must be its first line
    // and must carry no added detail.
    EXPECT_TRUE (report.startsWith ("  FAIL import\n")) << report;
    EXPECT_TRUE (report.contains ("  FAIL mono kick leest als 1 kanaal\n")) << report;
    EXPECT_TRUE (report.contains ("  FAIL mono import\n")) << report;

    // A stereo recording is no mono kick.
    EXPECT_TRUE (lineOf (runStateTest (inputs[2]), "mono kick leest als 1 kanaal").startsWith ("  FAIL ")) << report;
    folder.deleteRecursively();
}

TEST_F (StateSelfTest, AFifoNamedAsTheKickNeverBlocksTheRun)
{
    const auto folder = juce::File::createTempFile ("fifo-kick");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("kick.wav");
    // Opening a FIFO to read normally waits until somebody opens it to write. No one does here, so
    // a run that simply opens its input would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Should the run open the FIFO and wait, a writer that comes and goes lets it go on, and says so.
    std::atomic<bool> finished { false }, hadToUnblock { false };
    // The thread uses local variables by reference and has to be joined before they go. For that
    // reason no fatal assertion stands between here and the join: an early return would destroy a
    // running thread object and end the whole test program.
    std::thread watchdog ([&]
    {
        // Gives the run up to 15 seconds, 300 waits of 50 ms, to finish by itself before anything
        // touches the FIFO.
        for (int i = 0; i < 300 && ! finished; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        while (! finished)
        {
            // A non-blocking open for writing succeeds just when a reader has the FIFO open, and
            // fails at once otherwise. A valid descriptor is thus proof that the run had opened
            // it, and closing it again gives the reader an end of file. A run that is merely slow
            // is not blamed.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                hadToUnblock = true;
                ::close (fd);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    });

    const auto report = runStateTest (fifo);
    // Set before the join, since the watchdog's second loop ends on nothing else.
    finished = true;
    watchdog.join();

    EXPECT_FALSE (hadToUnblock) << "the run waited on the FIFO";
    EXPECT_TRUE (report.startsWith ("  FAIL import\n")) << report;
    EXPECT_EQ (lastLine (report), "STATE TEST FAILED");
    EXPECT_EQ (leftoverWorkFolders(), 0);
    folder.deleteRecursively();
}

TEST_F (StateSelfTest, TheUsersOwnFilesOfTheTestsNamesAreNeverWrittenOver)
{
    // The click also under the spelling the click library lists as the same name.
    for (const char* clickName : { "__statetest-click.wav", "__statetest-click.WAV" })
    {
        const auto preset = getUserPresetFolder().getChildFile ("__statetest.tbpreset");
        const auto click = getClicksFolder().getChildFile (clickName);
        // Both files are put there before the run, which must then fail these two saves and not
        // replace what it finds.
        ASSERT_TRUE (preset.replaceWithText ("the user's own preset"));
        ASSERT_TRUE (click.replaceWithText ("the user's own click"));

        const auto report = runStateTest (kick ("kicks/kick01.ogg"));
        EXPECT_TRUE (lineOf (report, "preset opslaan").startsWith ("  FAIL ")) << report;
        EXPECT_TRUE (lineOf (report, "draw: click opgeslagen in de Clicks-map").startsWith ("  FAIL ")) << clickName << "\n" << report;
        EXPECT_EQ (lastLine (report), "STATE TEST FAILED");
        EXPECT_EQ (preset.loadFileAsString(), "the user's own preset");
        EXPECT_EQ (click.loadFileAsString(), "the user's own click") << clickName;
        // Expects the user's click to be the one file in the folder: the run may not dodge the
        // clash by saving its own under another name. This needs a Clicks folder that was empty
        // before.
        EXPECT_EQ (getClicksFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1) << clickName;

        // Removed at the end of each round, so that the second spelling meets neither the first
        // file nor a count of two.
        preset.deleteFile();
        click.deleteFile();
    }
}

TEST_F (StateSelfTest, AProgressPathThatIsNoPlainFileIsLeftAsItWas)
{
    const auto folder = juce::File::createTempFile ("progress-targets");
    ASSERT_TRUE (folder.createDirectory());

    struct Target
    {
        const char* name;
        // The file type bits of st_mode, compared after the run to see that the entry is still of
        // the same kind.
        mode_t kind;
    };
    std::vector<Target> targets { { "empty-folder", S_IFDIR }, { "fifo", S_IFIFO } };
    ASSERT_TRUE (folder.getChildFile ("empty-folder").createDirectory());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo").getFullPathName().toRawUTF8(), 0600), 0);
    // A device node of our own (the null device's numbers) where the system lets us make one.
    if (::mknod (folder.getChildFile ("device").getFullPathName().toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0)
        targets.push_back ({ "device", S_IFCHR });

    for (const auto& target : targets)
    {
        const auto path = folder.getChildFile (target.name);
        // The variable names the file that receives the progress. The input is one that does not
        // exist, as the path is what matters here and not the checks.
        setenv ("BORVANE_STATETEST_PROGRESS", path.getFullPathName().toRawUTF8(), 1);
        const auto report = runStateTest (kick ("kicks/no-such-kick.wav"));
        // Cleared right after the run and before the assertions, because a fatal one would leave
        // the test and pass the setting on to those that follow.
        unsetenv ("BORVANE_STATETEST_PROGRESS");

        EXPECT_EQ (lastLine (report), "STATE TEST FAILED") << target.name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link put in place of the entry would be seen
        // as such and not as what it points to.
        ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &info), 0) << target.name << " was removed";
        EXPECT_EQ (info.st_mode & S_IFMT, target.kind) << target.name << " was replaced";
    }
    // Counts the entries as well, so that a helper file left beside a target does not go
    // unnoticed. The device is counted just when it could be made.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), (int) targets.size());
    folder.deleteRecursively();
}

TEST_F (StateSelfTest, TheProgressFileHoldsTheReportSoFarWithCrLf)
{
    const auto progress = juce::File::createTempFile ("statetest-progress.txt");
    // An old verdict is in the file at the start. It must be gone afterwards, or someone who reads
    // the file during a run could take it for the result of that run.
    ASSERT_TRUE (progress.replaceWithText ("STATE TEST OK\n")); // a previous run's
    setenv ("BORVANE_STATETEST_PROGRESS", progress.getFullPathName().toRawUTF8(), 1);

    // A run that cannot read its input still writes every check line as it goes.
    const auto report = runStateTest (kick ("kicks/no-such-kick.wav"));
    unsetenv ("BORVANE_STATETEST_PROGRESS");

    const auto written = progress.loadFileAsString();
    EXPECT_TRUE (written.startsWith ("  FAIL import\r\n")) << written;
    EXPECT_FALSE (written.contains ("STATE TEST"));
    // The file is the report without its verdict and with other line ends: "  FAIL import\n"
    // becomes "  FAIL import\r\n", and the text stops right before the last STATE TEST. Full
    // equality also shows that no line was lost or written twice.
    EXPECT_EQ (written, report.upToLastOccurrenceOf ("STATE TEST", false, false).replace ("\n", "\r\n"));
    // Deleted before the second run, so that a file found afterwards must have been written with
    // the variable unset.
    progress.deleteFile();

    // Unset, nothing is written.
    runStateTest (kick ("kicks/no-such-kick.wav"));
    EXPECT_FALSE (progress.exists());
}
