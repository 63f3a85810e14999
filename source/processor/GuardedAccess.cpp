#include "processor/TamblorProcessor.h"

// What the window reads and writes of the sound's state outside the processor's own edits; a
// host thread may be saving or restoring that state at the same moment.
juce::String TamblorProcessor::getPresetName() const
{
    const juce::ScopedLock held (soundLock);
    return presetName;
}

bool TamblorProcessor::canUndo() const
{
    const juce::ScopedLock held (soundLock);
    return ! undoStack.empty();
}

bool TamblorProcessor::canRedo() const
{
    const juce::ScopedLock held (soundLock);
    return ! redoStack.empty();
}

size_t TamblorProcessor::getUndoDepth() const
{
    const juce::ScopedLock held (soundLock);
    return undoStack.size();
}

juce::var TamblorProcessor::getStateProperty (const juce::Identifier& name, const juce::var& fallback) const
{
    const juce::ScopedLock held (soundLock);
    return parameters.state.getProperty (name, fallback);
}

void TamblorProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock held (soundLock);
    parameters.state.setProperty (name, value, nullptr);
}
