#include "CallFromAnotherThread.h"
#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host may call prepare and the state calls from a thread of its own while its UI thread,
// which is our message thread, waits for that thread without dispatching anything.
namespace
{

// A sound unlike the start-up one, saved as a host chunk.
juce::MemoryBlock changedSoundChunk()
{
    TamblorProcessor source;
    source.setParameterValue ("length", 420.0f);
    source.setParameterValue ("oscHarm", 0.4f);
    source.setParameterValue ("distMix", 0.3f);
    testing_helpers::pumpMessages();
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    return chunk;
}

juce::MidiBuffer noteOnAtStart (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    return midi;
}

// Plays blocks on an audio thread of its own, a note every few blocks, until stopped.
struct AudioThread
{
    explicit AudioThread (TamblorProcessor& p) : proc (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> block (2, 256);
        for (int n = 0; ! stop; ++n)
        {
            auto midi = n % 8 == 0 ? noteOnAtStart (36 + n % 12) : juce::MidiBuffer {};
            proc.processBlock (block, midi);
            finite = finite && testing_helpers::allFinite (block);
            ++blocks;
            std::this_thread::yield();
        }
    }

    TamblorProcessor& proc;
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST (HostThreadCalls, EveryCallReturnsWhileTheMessageThreadWaitsForIt)
{
    const auto chunk = changedSoundChunk();

    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 256);
    // A coupling update is pending when the host saves: the save runs it on the host's thread.
    proc.setParameterValue ("length", 380.0f);

    juce::MemoryBlock saved;
    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] { proc.getStateInformation (saved); }));
    EXPECT_GT (saved.getSize(), 8u);
    const auto savedDoc = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedDoc, nullptr);
    EXPECT_NEAR (savedDoc->getChildByAttribute ("id", "length")->getDoubleAttribute ("value"), 380.0, 0.5);

    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] { proc.setStateInformation (chunk.getData(), (int) chunk.getSize()); }));
    EXPECT_NEAR (proc.getParameterValue ("length"), 420.0f, 0.5f);
    EXPECT_NEAR (proc.getParameterValue ("oscHarm"), 0.4f, 1.0e-3f);

    // A new rate re-commits the curves for it.
    EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] { proc.prepareToPlay (48000.0, 512); }));
    EXPECT_EQ (proc.getLatencySamples(), 72);
    EXPECT_DOUBLE_EQ (proc.currentSampleRate, 48000.0);

    // A restore while notes play on the audio thread, the message thread still waiting.
    {
        AudioThread audio (proc);
        while (audio.blocks < 16)
            std::this_thread::yield();
        EXPECT_TRUE (testing_helpers::returnsWhileThisThreadWaits ([&] {
            for (int i = 0; i < 3; ++i)
                proc.setStateInformation (i % 2 == 0 ? saved.getData() : chunk.getData(),
                                          (int) (i % 2 == 0 ? saved.getSize() : chunk.getSize()));
        }));
        const int after = audio.blocks;
        while (audio.blocks < after + 16)
            std::this_thread::yield();
        EXPECT_TRUE (audio.finite);
    }
    EXPECT_NEAR (proc.getParameterValue ("length"), 380.0f, 0.5f);

    // Once the message thread dispatches again, the coupling and the payload release catch up.
    testing_helpers::pumpMessages (200);
    EXPECT_EQ (proc.getNumRetiredPayloads(), 0u);
}

// Under ThreadSanitizer this is the proof that a host thread's saves, restores and prepares and
// the message thread's coupling and payload release never touch the sound's state at once.
TEST (HostThreadCalls, HostThreadWorkRacesCleanlyWithTheMessageThreadsCoupling)
{
    const auto chunk = changedSoundChunk();

    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 256);

    // Prepare never overlaps processing (the framework's rule), so the rounds with prepares run
    // without the audio thread and the rounds with it restore only.
    for (const bool withAudio : { false, true })
    {
        std::atomic<bool> hostDone { false };
        std::thread host ([&] {
            for (int i = 0; i < 10; ++i)
            {
                juce::MemoryBlock saved;
                proc.getStateInformation (saved);
                proc.setStateInformation (chunk.getData(), (int) chunk.getSize());
                if (! withAudio)
                    proc.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
                proc.setStateInformation (saved.getData(), (int) saved.getSize());
            }
            hostDone = true;
        });

        // Blocks that overlap the restores make retired payloads wait for the release timer.
        std::unique_ptr<AudioThread> audio;
        if (withAudio)
            audio = std::make_unique<AudioThread> (proc);

        // Knob turns on the message thread post coupling updates (re-timed curves, knobs carried
        // into their curves), which run while the host thread works.
        for (int turn = 0; ! hostDone; ++turn)
        {
            proc.setParameterValue ("length", turn % 2 == 0 ? 300.0f : 520.0f);
            proc.setParameterValue ("oscHarm", turn % 3 == 0 ? 0.25f : 0.6f);
            testing_helpers::pumpMessages (2);
        }
        host.join();
        if (audio != nullptr)
        {
            EXPECT_TRUE (audio->finite);
        }
    }

    testing_helpers::pumpMessages (200);
    EXPECT_EQ (proc.getNumRetiredPayloads(), 0u);

    // The sound is still whole: it saves, and a fresh instance plays it.
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    TamblorProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::AudioBuffer<float> note;
    fresh.renderOffline (note, 36, 1.0f);
    EXPECT_TRUE (testing_helpers::allFinite (note));
    EXPECT_GT (testing_helpers::peak (note), 0.01f);
}
