/*
 * Checks revealFolder() by putting a small script named xdg-open first on PATH and reading back
 * the arguments it received. The script runs as a process of its own, so the tests wait for the
 * file it leaves behind. PATH belongs to the whole process; the fixture saves it at the start and
 * restores it at the end.
 */
#include "editor/FolderReveal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
// A stand-in "xdg-open" first on PATH, writing the arguments it got one per line.
struct FolderRevealTest : ::testing::Test
{
    const juce::File root = juce::File::createTempFile ("reveal");
    const juce::File bin = root.getChildFile ("bin");
    const juce::File argsFile = root.getChildFile ("args");
    const juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    void SetUp() override
    {
        ASSERT_TRUE (bin.createDirectory());
        const auto opener = bin.getChildFile ("xdg-open");
        // The script writes to a ".part" file and then renames it, so once the args file exists it
        // is complete. The explicit "\n" keeps Unix line ends, which the "#!" line depends on.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + argsFile.getFullPathName() + ".part\"\nmv \""
                                             + argsFile.getFullPathName() + ".part\" \"" + argsFile.getFullPathName() + "\"\n",
            false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
    }
    ~FolderRevealTest() override
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    void usePath (const juce::String& path) { ::setenv ("PATH", path.toRawUTF8(), 1); }

    juce::String argumentsSeen()
    {
        // Waits up to 250 x 20 ms = 5 s. If the script never ran, the missing file loads as an
        // empty string and the comparison fails instead of hanging.
        for (int i = 0; i < 250 && ! argsFile.existsAsFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        return argsFile.loadFileAsString();
    }
};
} // namespace

TEST_F (FolderRevealTest, TheOpenerGetsTheFolderAsOneArgumentUntouched)
{
    // What a shell would expand or split: variables, command substitution, quotes, blanks.
    const auto folder = root.getChildFile ("it's \"$HOME\" `id -u` $(id) ; x");
    ASSERT_TRUE (folder.createDirectory());
    usePath (bin.getFullPathName() + ":/usr/bin:/bin");

    EXPECT_TRUE (revealFolder (folder));
    // The script prints one argument per line, so a path split at its blanks would show up as
    // several lines.
    EXPECT_EQ (argumentsSeen(), folder.getFullPathName() + "\n");
}

TEST_F (FolderRevealTest, NothingOpensWithoutAnOpenerOrAFolder)
{
    usePath (bin.getFullPathName() + ":/usr/bin:/bin");
    // The opener is available here, so the refusal is due to the missing folder.
    EXPECT_FALSE (revealFolder (root.getChildFile ("missing")));

    // No xdg-open on PATH: said so, and no web browser is tried instead.
    ASSERT_TRUE (bin.getChildFile ("xdg-open").deleteFile());
    // Without the system folders, an installed xdg-open cannot be found either.
    usePath (bin.getFullPathName());
    EXPECT_FALSE (revealFolder (root));
}
