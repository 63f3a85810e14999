#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// Holds the framework's message thread for the scope, as juce::MessageManagerLock does, when
// there is one: without a message manager (a command-line tool or benchmark driving the engine)
// there is no thread to hold off, and the framework's lock would wait for ever.
class MessageThreadHold
{
public:
    MessageThreadHold()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

private:
    std::optional<juce::MessageManagerLock> lock;
};
