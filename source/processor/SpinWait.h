#pragma once

#include <juce_core/juce_core.h>

#include <thread>

// Message thread only: takes the spin lock the way the audio thread's partner must, a few
// quick attempts and then yielding the time slice, so a busy audio thread is never starved.
inline void enterSpinLockWaiting (juce::SpinLock& lock) noexcept
{
    if (lock.tryEnter())
        return;

    for (int i = 0; i < 20; ++i)
        if (lock.tryEnter())
            return;

    while (! lock.tryEnter())
        std::this_thread::yield();
}

class ScopedSpinLockWaiting
{
public:
    explicit ScopedSpinLockWaiting (juce::SpinLock& l) noexcept : lock (l) { enterSpinLockWaiting (lock); }
    ~ScopedSpinLockWaiting() { lock.exit(); }

    ScopedSpinLockWaiting (const ScopedSpinLockWaiting&) = delete;
    ScopedSpinLockWaiting& operator= (const ScopedSpinLockWaiting&) = delete;

private:
    juce::SpinLock& lock;
};
