#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Writes the parameters' values into their state tree on the message thread, as the framework's
// parameter state does from a timer of its own, but only while the processor's sound lock is
// free (tried, never waited on). A host thread that saves or restores holds that lock for the
// whole call, so the two never work on the tree at once; a save flushes the values itself.
class StateTreeFlush : private juce::Timer
{
public:
    StateTreeFlush (juce::AudioProcessorValueTreeState& stateToFlush, juce::CriticalSection& soundLockToTry)
        : state (stateToFlush), soundLock (soundLockToTry)
    {
        // The framework's own flush would run unguarded beside a host thread's restore: this
        // one replaces it. Its timer is a private base, reached by the explicit cast the
        // language allows for that.
        ((juce::Timer&) state).stopTimer(); // NOLINT: cast to an inaccessible base
        startTimerHz (10);
    }

    ~StateTreeFlush() override { stopTimer(); }

    StateTreeFlush (const StateTreeFlush&) = delete;
    StateTreeFlush& operator= (const StateTreeFlush&) = delete;

private:
    void timerCallback() override
    {
        const juce::ScopedTryLock held (soundLock);
        if (held.isLocked())
            state.copyState(); // flushes every changed value under the state's own lock
    }

    juce::AudioProcessorValueTreeState& state;
    juce::CriticalSection& soundLock;
};
