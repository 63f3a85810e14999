/*
 * Checks the export button from file name to finished file: the WAV must match a fresh offline
 * render, and a failed export must leave the user's file as it was and say so in the status text.
 * The failures are provoked for real, with a file size limit for a full disk and with permissions
 * or the immutable flag for a locked folder. Both kinds of change reach beyond the code under
 * test, so each has to be undone before the cleanup. The last two tests cover dragging the file
 * out: the URL that is handed over and the distance at which a press becomes a drag.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace editor_test;

namespace
{
// Sets the file system's immutable flag on a folder while it lives (when asked and allowed).
struct ImmutableFolder
{
    ImmutableFolder (const juce::File& folder, bool wanted)
    {
        if (! wanted)
            return;
        fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags |= FS_IMMUTABLE_FL;
            // Setting this flag takes a privilege and a file system that supports it. A failure is
            // not reported; it just leaves set false, so the user of this struct has to find out
            // whether the folder is really locked.
            set = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        // Reads the flags again and clears one bit, so the folder's other flags survive.
        if (set && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        // The descriptor may be open although the flag could not be set, so closing it depends on
        // fd alone.
        if (fd >= 0)
            ::close (fd);
    }
    int fd = -1;
    bool set = false;
};

struct ExportTest : ::testing::Test
{
    ExportTest() { useTemporaryHome(); }
    ~ExportTest() override
    {
        // A test may leave read-only entries behind, so write permission is restored throughout
        // the tree before it is deleted.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }
    // The folder is created here and not in the constructor because ASSERT_TRUE returns from the
    // enclosing function, which a constructor does not allow.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    // Declared after the processor it refers to, so it is destroyed first.
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);
    // createTempFile() just picks an unused name; nothing exists on disk until SetUp().
    const juce::File folder = juce::File::createTempFile ("export");

    void placeOriginal (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("the user's own bytes")); }
};
} // namespace

TEST_F (ExportTest, WritesA24BitWavOfTheRenderAndAddsTheExtension)
{
    processor->setParameterValue ("pitchOffset", 5.0f);
    processor->setParameterValue ("distAmt", 0.7f);
    testing_helpers::pumpMessages (50);

    // "kick" has no extension and must become "kick.wav"; "Kick.WAV" already has one in another
    // case and must keep its name.
    for (auto* typed : {"kick", "Kick.WAV"})
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (editor->exportButton.exportTo (folder.getChildFile (typed)));
        const auto written = folder.getChildFile (juce::String (typed).endsWithIgnoreCase (".wav") ? typed : "kick.wav");
        ASSERT_TRUE (written.existsAsFile());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (written), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);

        juce::AudioBuffer<float> expected;
        processor->renderOffline (expected, -1, 1.0f);
        ASSERT_EQ ((int) reader->numChannels, expected.getNumChannels());
        ASSERT_EQ ((int) reader->lengthInSamples, expected.getNumSamples());
        // Two silent buffers would match perfectly, so the render has to contain sound for the
        // comparison to mean anything.
        ASSERT_GT (testing_helpers::peak (expected), 0.01f);

        juce::AudioBuffer<float> got ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&got, 0, got.getNumSamples(), 0, true, true);
        // The largest difference over all channels and samples. The render is limited to -1..1
        // first, because the file cannot hold more than full scale.
        float worst = 0.0f;
        for (int ch = 0; ch < got.getNumChannels(); ++ch)
            for (int i = 0; i < got.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (got.getSample (ch, i) - juce::jlimit (-1.0f, 1.0f, expected.getSample (ch, i))));
        // Full scale is 2^23 = 8388608 steps, so the limit is one and a half steps, which leaves
        // room for rounding.
        EXPECT_LT (worst, 1.5f / 8388608.0f); // one 24-bit step
    }
}

TEST_F (ExportTest, AFailedCopyKeepsTheUsersFile)
{
    const auto target = folder.getChildFile ("keep.wav");
    placeOriginal (target);
    const juce::File rendered (processor->exportTempWav (-1, 1.0f));
    // The render has to be clearly larger than the 4096 bytes allowed below, or the copy would
    // succeed.
    ASSERT_GT (rendered.getSize(), 8192);

    // A full disk: writes beyond 4 KB fail (this holds for root too).
    struct rlimit old {};
    ::getrlimit (RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error that the copy can handle.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again.
    small.rlim_cur = 4096;
    ::setrlimit (RLIMIT_FSIZE, &small);
    // The limit holds for the whole process, including the test's own output, so the result is
    // kept and checked after the limit is lifted.
    const bool copied = ExportButton::copyOver (rendered, target);
    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (copied);
    EXPECT_EQ (target.loadFileAsString(), "the user's own bytes");
    juce::Array<juce::File> left;
    folder.findChildFiles (left, juce::File::findFilesAndDirectories, false);
    EXPECT_EQ (left.size(), 1); // no half-written temporary file beside it
}

TEST_F (ExportTest, AnUnwritableTargetShowsAStatus)
{
    // The parent folder does not exist, so there is nowhere to write; the status names the file in
    // capitals.
    editor->exportButton.exportTo (folder.getChildFile ("missing folder").getChildFile ("kick.wav"));
    EXPECT_EQ (editor->statusText, "COULD NOT WRITE KICK.WAV");

    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    const auto target = locked.getChildFile ("keep.wav");
    placeOriginal (target);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    // Root writes into read-only folders; an immutable folder stops root too.
    const ImmutableFolder immutable (locked, ::access (locked.getFullPathName().toRawUTF8(), W_OK) == 0);
    const auto probe = locked.getChildFile ("probe");
    // Neither permissions nor the flag are sure to work for every user and file system, so an
    // actual write decides whether the test can go on.
    if (probe.create().wasOk())
    {
        probe.deleteFile();
        GTEST_SKIP() << "no way to make a folder unwritable for this user here";
    }

    // The first failure left a text behind; cleared, the check below sees the message of this
    // export alone.
    editor->statusText.clear();
    EXPECT_FALSE (editor->exportButton.exportTo (target));
    EXPECT_EQ (target.loadFileAsString(), "the user's own bytes");
    EXPECT_EQ (editor->statusText, "COULD NOT WRITE KEEP.WAV");
    juce::Array<juce::File> left;
    locked.findChildFiles (left, juce::File::findFilesAndDirectories, false);
    // Just the user's file: no temporary file stays beside it.
    EXPECT_EQ (left.size(), 1);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (ExportTest, TheDragOutListIsOneEncodedFileUrl)
{
    // The name holds the characters that matter in a URL: a blank, a "#" that would start a
    // fragment and a "%" that would start an escape. They become %20, %23 and %25.
    const juce::File f ("/tmp/Borvane folder/Borvane_C#1_100%.wav");
    const auto list = ExportButton::dragFileList (f);
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0], "file:///tmp/Borvane%20folder/Borvane_C%231_100%25.wav");
    // What a receiver (this framework's own, for one) makes of it is the path again.
    EXPECT_EQ (juce::URL::removeEscapeChars (list[0].replace ("+", "%2B").replace ("file://", {})), f.getFullPathName());
    EXPECT_EQ (juce::URL (list[0]).getLocalFile(), f);
}

TEST_F (ExportTest, ADragBeyondSevenPixelsIsNoClick)
{
    auto& button = editor->exportButton;
    button.setBounds (0, 0, 80, 24);
    const juce::Point<float> from {10.0f, 10.0f};
    button.mouseDown (mouseEvent (button, from, from));
    // Distances count from the press, not from the previous event, and the same press runs through
    // all four steps: (16, 13) is 6 across and 3 down, so the root of 45, about 6.7.
    for (auto [to, started] : {std::pair {juce::Point<float> {16.0f, 13.0f}, false}, // 6.7 px
             std::pair {juce::Point<float> {17.0f, 10.0f}, false},                    // 7 px
             std::pair {juce::Point<float> {17.4f, 10.0f}, false},                    // 7.4 px, rounded to 7
             std::pair {juce::Point<float> {17.6f, 10.0f}, true}})                    // 7.6 px, rounded to 8
    {
        button.mouseDrag (mouseEvent (button, to, from, juce::ModifierKeys::leftButtonModifier, 1, true));
        EXPECT_EQ (button.dragStarted, started) << to.toString();
    }
    // Not on screen here, so the platform's drag could not start and nothing stays refused.
    EXPECT_FALSE (button.isDragOutRunning());
    button.mouseUp (mouseEvent (button, {18.0f, 10.0f}, from, juce::ModifierKeys(), 1, true));
    EXPECT_FALSE (button.dragStarted);
    EXPECT_EQ (button.saveChooser, nullptr); // the release after a drag opens no dialog
}
