#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "TestSandbox.h"

// The framework's message manager exists for the whole run, as in the plug-in. Every processor
// made by a test keeps its Documents folder (presets, clicks) in a fresh temporary folder, never
// in the real home folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    const TestSandbox sandbox;
    return RUN_ALL_TESTS();
}
