#pragma once

#include "StateTestHelpers.h"

#include <cstdlib>
#include <unistd.h>

namespace preset_test
{
// Documents and the all-users data folder in a fresh folder of each test; the variables are put
// back afterwards. The process id keeps tests that ctest starts together out of each other's
// folders: a free name alone is taken by both and deleted under the other by the first to end.
class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("borvane-presets-" + juce::String ((int) getpid()), {}, false);
        documents = root.getChildFile ("Documents");
        common = root.getChildFile ("Common");
        documents.createDirectory();
        common.createDirectory();
        for (auto& [variable, folder] : {std::pair {"BORVANE_DOCUMENTS_DIR", &documents}, std::pair {"BORVANE_COMMON_DATA_DIR", &common}})
        {
            previous.emplace_back (variable, juce::SystemStats::getEnvironmentVariable (variable, {}));
            setenv (variable, folder->getFullPathName().toRawUTF8(), 1);
        }
    }

    void TearDown() override
    {
        for (const auto& [variable, value] : previous)
            setenv (variable.toRawUTF8(), value.toRawUTF8(), 1);
        root.setReadOnly (false, true);
        root.deleteRecursively();
    }

    juce::File userFolder() const { return documents.getChildFile ("Orvalle Audio").getChildFile ("Borvane"); }
    juce::File factoryFolder() const { return common.getChildFile ("Orvalle Audio").getChildFile ("Borvane"); }

    juce::File root, documents, common;
    std::vector<std::pair<juce::String, juce::String>> previous;
};

// The whole kick: one note through processBlock, 3.2 s at 44.1 kHz.
inline juce::AudioBuffer<float> renderKick (TamblorProcessor& p, double seconds = 3.2)
{
    return state_test::renderNote (p, (int) std::ceil (seconds * 44100.0 / 512.0));
}

} // namespace preset_test
