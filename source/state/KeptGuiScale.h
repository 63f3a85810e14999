#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Keeps the state's interface scale through a restore: the open window does not change size
// when a preset or an older full-state undo step replaces the sound. Message thread.
class KeptGuiScale
{
public:
    // state: the processor's state member itself; a restore may replace the tree it holds.
    explicit KeptGuiScale (juce::ValueTree& stateToKeep)
        : state (stateToKeep), value (state.getProperty (id)), had (state.hasProperty (id)) {}

    ~KeptGuiScale()
    {
        if (had)
            state.setProperty (id, value, nullptr);
        else
            state.removeProperty (id, nullptr);
    }

private:
    const juce::Identifier id {"guiScale"};
    juce::ValueTree& state;
    const juce::var value;
    const bool had;

    JUCE_DECLARE_NON_COPYABLE (KeptGuiScale)
};
