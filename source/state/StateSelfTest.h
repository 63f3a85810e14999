#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class TamblorProcessor;

// Seams through which tests put one fault at a time into the self-test's own steps, to show that
// its checks can fail. Empty hooks leave the run as it is.
struct StateTestHooks
{
    // Runs on every processor the test restores from a host chunk, right after the restore.
    std::function<void (TamblorProcessor&)> afterRestore;
    // Runs on every offline render the test takes, before it is measured.
    std::function<void (juce::AudioBuffer<float>&)> afterRender;
    // Takes the place of TamblorProcessor::undo for every undo step of the test.
    std::function<void (TamblorProcessor&)> undo;
};

// The developer check of the whole sound-keeping chain: imports the kick recording into fresh
// processors in every import way, edits, saves and restores states and presets, draws on the
// click and compares offline renders. Returns the report, one line per check, ending with
// "STATE TEST OK" or "STATE TEST FAILED". kickSample is never changed; the run works in a
// folder of its own inside this user's temporary folder and leaves nothing behind. Message
// thread.
juce::String runStateTest (const juce::File& kickSample, const StateTestHooks& hooks = {});

// Writes a developer report through a temporary file and a rename, so that a reader polling for
// it never sees half of it. A run removes its old report when it starts (the progress file of
// the self-test is removed by runStateTest itself).
bool writeDeveloperReport (const juce::File& target, const juce::String& text);
