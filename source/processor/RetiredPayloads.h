#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Keeps replaced payloads alive until no audio block can still be reading them, so the audio
// thread never drops the last reference to one (which would free memory inside processBlock).
//
// The audio thread brackets every block that reads published payloads with beginBlock and
// endBlock and reads only raw pointers published before it began. A payload retired while no
// block runs is released at once; one retired during a block is released once that block has
// ended, on the next retire or from a short timer. A host thread that restores a state retires
// payloads too, so the list has a lock of its own (never taken by the audio thread).
class RetiredPayloads : private juce::Timer
{
public:
    RetiredPayloads() = default;
    ~RetiredPayloads() override;

    // Audio thread.
    void beginBlock() noexcept { blockCounter.fetch_add (1); }
    void endBlock() noexcept { blockCounter.fetch_add (1); }

    // Message thread or a host thread: call after the replacement has been published.
    void retire (std::shared_ptr<const void> payload);

    // Drops every payload no block can be reading any more.
    void release();

    size_t size() const;

private:
    void timerCallback() override;

    struct Entry
    {
        std::shared_ptr<const void> payload;
        std::uint64_t counterAtRetire;
    };

    juce::CriticalSection lock; // guards entries
    std::vector<Entry> entries;
    std::atomic<std::uint64_t> blockCounter {0}; // odd while a block runs

    JUCE_DECLARE_NON_COPYABLE (RetiredPayloads)
};
