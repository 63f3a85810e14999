/*
 * Checks the offline render of one note in two forms, a buffer and a temporary WAV file, against
 * each other and against live playback. The tests that export point TMPDIR at a scratch folder
 * before the first export, so files land where ownership and mode bits can be inspected. From
 * there an export yields a path, a format reader opens it, and its samples are compared with a
 * fresh render or with the output of processBlock. The remaining tests cover file naming, refusal
 * of unsuitable folders, and filters that must leave the signal untouched at their open ends.
 */
#include "TestHelpers.h"

#include "processor/OfflineRender.h"
#include "SoundTestHelpers.h"
#include "processor/TamblorProcessor.h"
#include "state/SafeFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Points the system temporary folder (TMPDIR) at a fresh shared-looking folder for one test.
struct TempDirOverride
{
    // The environment belongs to the whole process, so the override reaches all code that looks up
    // TMPDIR while this object lives.
    TempDirOverride()
    {
        const char* old = std::getenv ("TMPDIR");
        // Kept apart from the text, because an unset variable and one set to an empty string must
        // be restored differently. The text itself is copied before setenv, which may invalidate
        // the pointer from getenv.
        hadOld = old != nullptr;
        if (hadOld)
            oldValue = old;
        // Picked while TMPDIR still has its old value, so the scratch folder lies in the real
        // temporary folder. The call only finds an unused name; the folder has to be created
        // separately.
        base = juce::File::createTempFile ("borvane-tmp");
        // The chmod that follows sets the exact bits whatever the umask: 01777 lets everyone
        // create entries, and the sticky bit keeps users from deleting each other's.
        base.createDirectory();
        ::chmod (base.getFullPathName().toRawUTF8(), 01777);
        ::setenv ("TMPDIR", base.getFullPathName().toRawUTF8(), 1);
    }

    ~TempDirOverride()
    {
        if (hadOld)
            ::setenv ("TMPDIR", oldValue.toRawUTF8(), 1);
        else
            ::unsetenv ("TMPDIR");
        base.deleteRecursively();
    }

    // Only builds the path and creates nothing, so a test can plant something there first. The
    // user id in the name applies while the base folder is shared; a private base uses a plain
    // name instead.
    juce::File ownFolder() const { return base.getChildFile ("Borvane-" + juce::String ((int) ::geteuid())); }

    juce::File base;
    juce::String oldValue;
    bool hadOld = false;
};

} // namespace

TEST (OfflineRender, HomeKeyAndDeterminism)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 256);
    p->setParameterValue ("keytrack", 1.0f); // so that another key sounds another pitch
    juce::AudioBuffer<float> a, b, c;
    // Key -1 must mean the home key: this render has to match the one that names that key
    // explicitly.
    p->renderOffline (a, -1, 0.8f);
    p->renderOffline (c, p->getKeyHome() + 7, 0.8f);
    p->renderOffline (b, p->getKeyHome(), 0.8f);
    // The note's length plus 50 ms: a length of 200 ms would give 0.25 s, or 12000 samples at 48
    // kHz.
    EXPECT_EQ (a.getNumSamples(), (int) ((p->getParameterSnapshot().length / 1000.0 + 0.05) * 48000.0));
    EXPECT_TRUE (testing_helpers::identicalAudio (a, b));
    EXPECT_FALSE (testing_helpers::identicalAudio (a, c));
    EXPECT_TRUE (testing_helpers::allFinite (a));
    EXPECT_GT (testing_helpers::peak (a), 0.05f);
}

TEST (OfflineRender, NoteNames)
{
    const struct
    {
        // The octave is note / 12 - 2, so 32 gives octave 0 with 8 semitones left over, G#0.
        // Numbers outside 0 to 127 give an empty name.
        int note;
        const char* name;
    } cases[] {
        {0, "C-2"},
        {1, "C#-2"},
        {23, "B-1"},
        {24, "C0"},
        {32, "G#0"},
        {33, "A0"},
        {36, "C1"},
        {59, "B2"},
        {60, "C3"},
        {69, "A3"},
        {127, "G8"},
        {128, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (exportNoteName (c.note), c.name) << c.note;

    // The suffix is the last five digits of the second argument without zero padding:
    // 1700000000907 ends in 00907 and gives 907. A note without a name leaves its place empty,
    // hence the double underscore.
    EXPECT_EQ (exportFileName (36, 1700000048213), "Borvane_C1_48213.wav");
    EXPECT_EQ (exportFileName (32, 1700000000907), "Borvane_G#0_907.wav");
    EXPECT_EQ (exportFileName (130, 1700000000907), "Borvane__907.wav");
}

TEST (OfflineRender, ExportWritesThe24BitRenderNamedAfterTheRoot)
{
    // Declared first so that it is destroyed last, after the processor and the readers that have
    // files open in the folder.
    const TempDirOverride tmp;
    auto p = makeProcessor();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        p->prepareToPlay (rate, 512);
        // 55 Hz is three octaves below 440 Hz, so note 69 - 36 = 33, which the naming scheme calls
        // A0.
        sound_test::setPitchEnd (*p, 55.0f); // A0 whichever key plays
        const auto path = p->exportTempWav (-1, 1.0f);
        ASSERT_TRUE (path.isNotEmpty());
        const juce::File file (path);
        EXPECT_TRUE (file.isAChildOf (tmp.ownFolder()));
        EXPECT_TRUE (file.getFileName().startsWith ("Borvane_A0_")) << file.getFileName();

        juce::AudioBuffer<float> expected;
        p->renderOffline (expected, -1, 1.0f);

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, rate);
        EXPECT_EQ ((int) reader->numChannels, expected.getNumChannels());
        // Asserted rather than expected, since the loop below indexes both buffers with one
        // length.
        ASSERT_EQ (reader->lengthInSamples, expected.getNumSamples());
        juce::AudioBuffer<float> back ((int) reader->numChannels, expected.getNumSamples());
        reader->read (&back, 0, back.getNumSamples(), 0, true, true);
        float worst = 0.0f;
        // The file cannot hold values beyond full scale, so the render is clamped before it is
        // compared.
        for (int i = 0; i < back.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (back.getSample (0, i) - juce::jlimit (-1.0f, 1.0f, expected.getSample (0, i))));
        // One step of a 24-bit sample is 1 / 8388608, so the file may differ from the render by at
        // most a step and a half.
        EXPECT_LT (worst, 1.5f / 8388608.0f);

        // The folder is this user's own and closed to others.
        struct stat info
        {
        };
        // lstat describes the entry itself, so a link planted here would not pass on the strength
        // of its target. The mask drops the file type bits and leaves the permissions.
        ASSERT_EQ (::lstat (tmp.ownFolder().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }

    // A stereo click gives a two-channel file.
    auto stereo = makeClickSample();
    stereo->audio.setSize (2, 2000);
    for (int i = 0; i < 2000; ++i)
    {
        // The channels are exact opposites, so mixing them down to one would cancel the click.
        stereo->audio.setSample (0, i, 0.5f * std::sin (0.1f * (float) i));
        stereo->audio.setSample (1, i, -0.5f * std::sin (0.1f * (float) i));
    }
    p->setClickSample (stereo, {});
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (p->exportTempWav (40, 1.0f))));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
}

// The live note, delay-compensated: `samples` samples from its first one.
juce::AudioBuffer<float> playLive (TamblorProcessor& p, int samples)
{
    // The block size must not exceed what the caller passed to prepareToPlay. The extra block in
    // the buffer takes the overshoot of the last one: 1000 samples with a delay of 100 run to
    // 1536, within the 1612 allocated.
    const int delay = p.getLatencySamples(), block = 512;
    juce::AudioBuffer<float> all (2, samples + delay + block);
    all.clear();
    for (int pos = 0; pos < samples + delay; pos += block)
    {
        juce::AudioBuffer<float> b (2, block);
        b.clear();
        juce::MidiBuffer m;
        // Velocity 127 is full scale and matches the 1.0 given to the export. No note-off follows.
        if (pos == 0)
            m.addEvent (juce::MidiMessage::noteOn (1, p.getKeyHome(), (juce::uint8) 127), 0);
        p.processBlock (b, m);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, pos, b, ch, 0, block);
    }
    // Dropping the first delay samples puts the note's start at index 0, in line with the file.
    juce::AudioBuffer<float> out (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, 0, all, ch, delay, samples);
    return out;
}

// A click longer than the note plays on after the note's length; the file holds it to its end,
// as the note sounds live, instead of stopping 50 ms after the length in the middle of it.
TEST (OfflineRender, ExportHoldsAClickThatOutlastsTheNote)
{
    const TempDirOverride tmp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        auto p = makeProcessor();
        p->prepareToPlay (rate, 512);
        p->setParameterValue ("length", 200.0f);
        auto click = makeClickSample();
        click->audio.setSize (1, 44100); // 1 s at 44.1 kHz, fading to silence
        for (int i = 0; i < 44100; ++i)
            click->audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i) * (1.0f - (float) i / 44100.0f));
        p->setClickSample (click, {});
        p->setParameterValue ("clickStart", 0.0f);
        p->setParameterValue ("clickLength", 1.0f);
        p->setParameterValue ("clickPitch", 0.0f);
        // A copy is edited and then handed back. With the click's amplitude points all at 1, the
        // fade written into the sample is what shapes its level.
        auto set = *p->getEnvelopeSet();
        for (auto& point : set.clickAmp.points)
            point.v = 1.0f;
        p->setEnvelopeSet (set);
        testing_helpers::pumpMessages();

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (p->exportTempWav (-1, 1.0f))));
        ASSERT_NE (reader, nullptr);
        const int n = (int) reader->lengthInSamples;
        EXPECT_GE (n, (int) (0.95 * rate)) << "the click lasts about 1 s";
        EXPECT_LE (n, (int) (1.1 * rate));
        juce::AudioBuffer<float> file (1, n);
        reader->read (&file, 0, n, 0, true, false);

        // One second more than the file holds, which gives the silence check below something to
        // measure.
        const auto live = playLive (*p, n + (int) rate);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
            worst = juce::jmax (worst, std::abs (file.getSample (0, i) - live.getSample (0, i)));
        EXPECT_LT (worst, 1.5f / 8388608.0f);
        // Between 0.5 and 0.6 s the click's own fade still leaves peaks of about 0.25 down to 0.2,
        // well above the limit.
        EXPECT_GT (file.getMagnitude (0, (int) (0.5 * rate), (int) (0.1 * rate)), 0.1f) << "well past the note's 250 ms";
        EXPECT_LT (live.getMagnitude (0, n, live.getNumSamples() - n), 1.0e-6f) << "nothing sounds after the file's end";
        EXPECT_LT (file.getMagnitude (0, n - (int) (0.005 * rate), (int) (0.005 * rate)), 0.01f) << "it ends quietly";

        // The render for the waveform keeps the note's own length.
        juce::AudioBuffer<float> shown;
        p->renderOffline (shown, -1, 1.0f);
        EXPECT_NEAR (shown.getNumSamples(), 0.25 * rate, 1.0);
    }
}

TEST (OfflineRender, ExportRefusesAFolderItDoesNotOwnAlone)
{
    // Each entry occupies the export folder's path before the processor looks at it, and each is
    // unsuitable for a different reason.
    const std::function<void (const juce::File&)> plants[] {
        [] (const juce::File& f) { // a link to a folder someone else chose
            const auto target = f.getSiblingFile ("elsewhere");
            target.createDirectory();
            ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0);
        },
        [] (const juce::File& f) { // another user's folder
            // The mode is the accepted 0700, so ownership alone must cause the refusal. Giving a
            // folder to another user needs the privilege to change owners.
            f.createDirectory();
            ::chmod (f.getFullPathName().toRawUTF8(), 0700);
            ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        },
        [] (const juce::File& f) { // ours, but open to everyone
            // The reverse case: the owner is right and only the mode is wrong.
            f.createDirectory();
            ::chmod (f.getFullPathName().toRawUTF8(), 0777);
        },
        [] (const juce::File& f)
        { f.replaceWithText ("a file, not a folder"); },
    };

    for (size_t i = 0; i < std::size (plants); ++i)
    {
        SCOPED_TRACE (i);
        const TempDirOverride tmp;
        plants[i](tmp.ownFolder());
        auto p = makeProcessor();
        EXPECT_EQ (p->exportTempWav (-1, 1.0f), "");
        EXPECT_EQ (getPrivateTempFolder(), juce::File());
        // Nothing may have been written through the link. In the other cases this folder does not
        // exist and the count is 0.
        EXPECT_EQ (tmp.base.getChildFile ("elsewhere").getNumberOfChildFiles (juce::File::findFiles), 0);
        // The planted plain file is skipped here, as it has no children to count.
        if (tmp.ownFolder().isDirectory())
        {
            EXPECT_EQ (tmp.ownFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
        }
    }
}

TEST (OfflineRender, ClickNameAfterConstruction)
{
    EXPECT_EQ (makeProcessor()->getClickName(), "Built-in click");
}

TEST (OfflineRender, APrivateSystemTemporaryFolderHoldsBorvaneItself)
{
    const TempDirOverride tmp;
    ::chmod (tmp.base.getFullPathName().toRawUTF8(), 0700);
    // The chmod above has to come first: it closes the base to other users, and the folder name
    // then carries no user id.
    const auto folder = getPrivateTempFolder();
    EXPECT_EQ (folder, tmp.base.getChildFile ("Borvane"));
    EXPECT_TRUE (juce::File (makeProcessor()->exportTempWav (-1, 1.0f)).isAChildOf (folder));
}

// The master cuts and the click band stay out of the path at their open ends and come in just
// past them: a render a hair inside the open end is the open render bit for bit, one just past
// it is not.
TEST (OfflineRender, CutsComeInOnlyPastTheirOpenEnds)
{
    const auto renderWith = [] (const char* id, float value, int kickFilter = 1)
    {
        // A new processor for each render, so nothing carries over and two renders of a case
        // differ only in the value under test.
        auto p = makeProcessor();
        p->setStateProperty ("kickFilter", kickFilter);
        p->setParameterValue (id, value);
        juce::AudioBuffer<float> out;
        p->renderOffline (out, -1, 1.0f);
        return out;
    };
    // With the kick filter the click filters shape the whole voice, without it the click alone.
    const struct
    {
        const char* id;
        int kickFilter;
        // High-pass filters are open at their lowest value and low-pass filters at their highest,
        // so past lies above open for the first kind and below it for the second.
        float open, inside, past;
    } cases[] {
        {"masterHP", 1, 20.0f, 20.01f, 20.05f},
        {"masterLP", 1, 17000.0f, 16995.0f, 16960.0f},
        {"clickHP", 1, 20.0f, 20.9f, 21.2f},
        {"clickLP", 1, 20000.0f, 19950.0f, 19850.0f},
        {"clickHP", 0, 20.0f, 20.9f, 21.2f},
        {"clickLP", 0, 20000.0f, 19950.0f, 19850.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.kickFilter != 0 ? ", kick filter" : ", click only"));
        // Rendered anew for each case, because the reference must share the case's kickFilter
        // setting.
        const auto open = renderWith (c.id, c.open, c.kickFilter);
        EXPECT_TRUE (testing_helpers::identicalAudio (renderWith (c.id, c.inside, c.kickFilter), open));
        EXPECT_FALSE (testing_helpers::identicalAudio (renderWith (c.id, c.past, c.kickFilter), open));
    }
}
