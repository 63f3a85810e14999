#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// The framework's message manager exists for the whole run, as in the plug-in. Every processor
// made by a test keeps its Documents folder (presets, clicks) in a fresh temporary folder, never
// in the real home folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto documents = juce::File::createTempFile ("borvane-documents");
    documents.createDirectory();
    ::setenv ("BORVANE_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    const int result = RUN_ALL_TESTS();
    documents.deleteRecursively();
    return result;
}
