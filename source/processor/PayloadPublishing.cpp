#include "processor/TamblorProcessor.h"

#include "processor/SpinWait.h"

void TamblorProcessor::publishClickSample (std::shared_ptr<ClickSample> click)
{
    const juce::ScopedLock held (soundLock);

    liveClick.store (click.get());
    retiredPayloads.retire (std::atomic_exchange (&clickSample, std::move (click)));
}

void TamblorProcessor::publishSourceSample (std::shared_ptr<ClickSample> source)
{
    const juce::ScopedLock held (soundLock);

    // Not read by the audio thread, but replaced the same way so that every payload is.
    retiredPayloads.retire (std::atomic_exchange (&sourceSample, std::move (source)));
}

void TamblorProcessor::publishOscShape (std::shared_ptr<OscShape> shape)
{
    const juce::ScopedLock held (soundLock);

    liveShape.store (shape.get());
    retiredPayloads.retire (std::atomic_exchange (&oscShape, std::move (shape)));

    // The curves' hit starts come from the shape's cycles.
    if (const auto set = getEnvelopeSet())
        commitEnvelopeSet (*set);
}

void TamblorProcessor::publishEnvelopeSet (std::shared_ptr<const EnvelopeSet> set)
{
    jassert (set != nullptr);
    {
        const ScopedSpinLockWaiting lock (envelopeLock);
        liveEnvelopes.store (set.get());
        std::swap (currentEnvelopes, set);
    }
    // After the swap this holds the old set, retired outside the lock.
    retiredPayloads.retire (std::move (set));
}
