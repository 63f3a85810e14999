/*
 * Finds the plug-in description by scanning the built bundle, then creates an instance from it for
 * tests that need the real binary.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// Loads the built Borvane.vst3 from the build tree the way a host does.
struct HostedPlugin
{
    static juce::File bundle() { return juce::File (BORVANE_VST3_PATH); }

    static juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return {};
        // Returns a copy, since the array deletes its descriptions on return.
        return *found[0];
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int block = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), rate, block, error);
        // A failed load is reported but does not stop the test, so callers must check for null.
        EXPECT_TRUE (instance != nullptr) << error;
        return instance;
    }
};
