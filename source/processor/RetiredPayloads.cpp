#include "processor/RetiredPayloads.h"

#include <algorithm>

RetiredPayloads::~RetiredPayloads()
{
    stopTimer();
}

void RetiredPayloads::retire (std::shared_ptr<const void> payload)
{
    const juce::ScopedLock held (lock);
    if (payload != nullptr)
        entries.push_back ({std::move (payload), blockCounter.load()});
    release();
}

void RetiredPayloads::release()
{
    const juce::ScopedLock held (lock);

    // Sequentially consistent with beginBlock: a block that starts after this load reads the
    // replacement, so an even count (no block running) frees at once, an odd one once it moved.
    const auto now = blockCounter.load();
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                       [now] (const Entry& e)
                       { return (e.counterAtRetire & 1) == 0 || now > e.counterAtRetire; }),
        entries.end());

    if (entries.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (50);
}

void RetiredPayloads::timerCallback()
{
    release();
}

size_t RetiredPayloads::size() const
{
    const juce::ScopedLock held (lock);
    return entries.size();
}
