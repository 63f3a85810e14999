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

    // The plug-in's window in a window of the host's, shown and attached to the host's run loop
    // (from then on this thread is the plug-in's message thread).
    struct Window
    {
        explicit Window (juce::AudioPluginInstance& plugin)
            : editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            frame.setContentNonOwned (editor.get(), true);
            frame.setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        }

        ~Window() { frame.clearContentComponent(); }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::DocumentWindow frame {"Borvane", juce::Colours::black, 0};
    };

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
