/*
 * Tests the helpers that keep file access inside a folder and replace files whole: resolving a
 * name below a folder, writing a WAV, swapping in new content through a temporary file, and
 * telling regular files from the rest. Each test works on real files, links and FIFOs in a scratch
 * folder of its own. The rule behind the write tests is that a target ends up with the complete
 * new content or keeps what it had, with no temporary file left.
 */
#include "TestHelpers.h"

#include "state/SafeFiles.h"
#include "state/WavFileWriting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A folder that lives as long as the test body; the destructor also runs when an ASSERT returns
// early.
struct ScratchFolder
{
    // createTempFile merely picks an unused name, so the folder has to be made here.
    ScratchFolder() { folder.createDirectory(); }
    // By default JUCE deletes a symbolic link without following it. That matters here, as one test
    // puts a link to the root directory in this folder.
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("borvane-safe");
};

// One channel rising from -0.5 to just under 0.5: ramp (10) runs from -0.5 to 0.4 in steps of 0.1.
juce::AudioBuffer<float> ramp (int n)
{
    juce::AudioBuffer<float> b (1, n);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, (float) i / (float) n - 0.5f);
    return b;
}
} // namespace

TEST (SafeFiles, ChildFileInsideRefusesWaysOut)
{
    const ScratchFolder s;
    s.folder.getChildFile ("real").createDirectory();
    ASSERT_EQ (::symlink ("/", s.folder.getChildFile ("link").getFullPathName().toRawUTF8()), 0);

    // An ordinary folder such as "real" passes and so does "...", since just "." and ".." are
    // special. "link/etc/passwd" has no suspicious part in its text, so the link itself must be
    // looked at on disk.
    const struct
    {
        const char* name;
        bool ok;
    } cases[] {
        {"Name", true},
        {"Folder/Name", true},
        {"a.b/c", true},
        {"real/x", true},
        {"...", true},
        {"", false},
        {"/etc/passwd", false},
        {"~/x", false},
        {"~x", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"./a", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"link/etc/passwd", false},
    };
    for (const auto& c : cases)
    {
        const auto f = childFileInside (s.folder, c.name);
        // An empty File is the sign of refusal.
        EXPECT_EQ (f != juce::File(), c.ok) << c.name;
        if (f != juce::File())
        {
            EXPECT_TRUE (f.isAChildOf (s.folder)) << c.name;
        }
    }
}

TEST (SafeFiles, WavReplacesLeftoversAndLinksWithoutWritingThroughThem)
{
    const ScratchFolder s;
    const auto target = s.folder.getChildFile ("out.wav");
    const auto victim = s.folder.getChildFile ("victim.txt");
    victim.replaceWithText ("keep me");

    // A longer leftover: replaced whole, not appended to.
    juce::MemoryBlock junk (100000, true);
    target.replaceWithData (junk.getData(), junk.getSize());
    ASSERT_TRUE (writeWav24 (target, ramp (1000), 44100.0));
    // 1000 mono samples of 3 bytes make 3000 bytes plus the header; appending would give more than
    // 100000.
    EXPECT_LT (target.getSize(), 4000);

    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, hence the release().
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);

    // A link planted at the target is replaced by the file; what it pointed to is untouched.
    target.deleteFile();
    // symlink fails if the path exists, so the target was deleted first.
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (writeWav24 (target, ramp (10), 44100.0));
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "keep me");

    // Failures leave nothing behind: a folder in the way, no channels.
    const auto blocked = s.folder.getChildFile ("dir.wav");
    blocked.createDirectory();
    EXPECT_FALSE (writeWav24 (blocked, ramp (10), 44100.0));
    EXPECT_FALSE (writeWav24 (s.folder.getChildFile ("none.wav"), juce::AudioBuffer<float>(), 44100.0));
    // The writer does not make a missing parent folder.
    EXPECT_FALSE (writeWav24 (s.folder.getChildFile ("missing/x.wav"), ramp (10), 44100.0));
    EXPECT_EQ (s.folder.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0);
    // The two are out.wav and victim.txt; dir.wav is a folder and is not counted.
    EXPECT_EQ (s.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 2);
}

TEST (SafeFiles, AWriteThatFailsHalfwayLeavesTheTargetAndNoTemporaryFile)
{
    const ScratchFolder s;
    const auto target = s.folder.getChildFile ("kick.wav");
    target.replaceWithText ("the user's click");

    juce::File seen;
    // The callback fills the temporary file and its result decides: false discards that file, true
    // puts it in the target's place.
    EXPECT_FALSE (replaceFileSafely (target, [&] (const juce::File& temp)
        {
        seen = temp;
        temp.replaceWithText ("half a file");
        return false; }));
    EXPECT_NE (seen, target);
    // In the same folder the temporary file shares the target's file system, so a plain rename can
    // swap it in.
    EXPECT_EQ (seen.getParentDirectory(), s.folder);
    EXPECT_FALSE (seen.exists());
    EXPECT_EQ (target.loadFileAsString(), "the user's click");
    // Hidden files count here too, so a leftover with a leading dot would show.
    EXPECT_EQ (s.folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // Success replaces the target whole.
    EXPECT_TRUE (replaceFileSafely (target, [] (const juce::File& temp)
        { return temp.replaceWithText ("new"); }));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (s.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (SafeFiles, RegularFilesOnly)
{
    const ScratchFolder s;
    const auto file = s.folder.getChildFile ("a.wav");
    file.replaceWithText ("x");
    const auto fifo = s.folder.getChildFile ("fifo");
    // Its owner may read the FIFO, so the refusal below rests on its type and not on permissions.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_TRUE (isReadableRegularFile (file));
    EXPECT_FALSE (isReadableRegularFile (fifo));
    EXPECT_FALSE (isReadableRegularFile (s.folder));
    // A bare name is no absolute path and is refused, though the scratch folder holds a file
    // called that.
    EXPECT_FALSE (isReadableRegularFile (juce::String ("a.wav")));
    EXPECT_FALSE (isReadableRegularFile (juce::String()));
    EXPECT_FALSE (isReadableRegularFile (s.folder.getChildFile ("gone")));
}
