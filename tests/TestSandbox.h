#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <utility>

// Tests never touch the real home folder: Documents, the all-users data folder and the per-user
// configuration folder (the window's settings) point into a fresh folder of this run, removed when
// the run ends.
class TestSandbox
{
public:
    TestSandbox()
    {
        for (const auto& [variable, sub] : {std::pair {"BORVANE_DOCUMENTS_DIR", "Documents"},
                 std::pair {"BORVANE_COMMON_DATA_DIR", "CommonData"}, std::pair {"XDG_CONFIG_HOME", "Config"}})
        {
            const auto folder = root.getChildFile (sub);
            folder.createDirectory();
            setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }
    }

    ~TestSandbox() { root.deleteRecursively(); }

    // The process id keeps test processes started together (ctest -j) out of each other's
    // folders: a free name alone is taken by whichever creates it first.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("borvane-tests-" + juce::String ((int) getpid()), {}, false);
};
