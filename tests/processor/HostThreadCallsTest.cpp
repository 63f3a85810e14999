#include "CallFromAnotherThread.h"
#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
// Once the message thread dispatches again every replaced payload is released, and the sound is
// still whole: it saves, and a fresh instance plays it.
void expectWholeAfterTheRace (TamblorProcessor& proc)
{
    testing_helpers::pumpMessages (200);
    EXPECT_EQ (proc.getNumRetiredPayloads(), 0u);

    juce::MemoryBlock saved;
    proc.getStateInformation (saved);
    TamblorProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::AudioBuffer<float> note;
    fresh.renderOffline (note, 36, 1.0f);
    EXPECT_TRUE (testing_helpers::allFinite (note));
    EXPECT_GT (testing_helpers::peak (note), 0.01f);
}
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

    expectWholeAfterTheRace (proc);
}

// The editor's own actions on the message thread (preset loads, undo and redo, imports and their
// re-split, click loads, stage edits, offline renders) change the same state a host thread saves
// and restores. Under ThreadSanitizer this shows that they never overlap.
TEST (HostThreadCalls, EditorActionsNeverOverlapAHostThreadsSaveOrRestore)
{
    const auto chunk = changedSoundChunk();

    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 256);
    const auto presets = proc.getPresetNames();
    ASSERT_GE (presets.size(), 2);

    // A short synthetic kick to import: a sine falling from 160 to 50 Hz, decaying.
    auto kick = std::make_shared<ClickSample>();
    kick->name = "Sweep";
    kick->audio.setSize (1, 13230);
    for (int i = 0; i < kick->audio.getNumSamples(); ++i)
    {
        const double t = i / 44100.0;
        const double phase = juce::MathConstants<double>::twoPi * (50.0 * t + 110.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        kick->audio.setSample (0, i, (float) (0.8 * std::exp (-t / 0.1) * std::sin (phase)));
    }

    std::atomic<bool> stop { false };
    std::atomic<int> hostRounds { 0 };
    std::thread host ([&] {
        while (! stop)
        {
            juce::MemoryBlock saved;
            proc.getStateInformation (saved);
            proc.setStateInformation (chunk.getData(), (int) chunk.getSize());
            proc.setStateInformation (saved.getData(), (int) saved.getSize());
            ++hostRounds;
        }
    });

    for (int round = 0; round < 4 || hostRounds < 4; ++round)
    {
        proc.loadPreset (presets[round % presets.size()]);
        proc.pushUndo (false);
        proc.setParameterValue ("length", round % 2 == 0 ? 350.0f : 480.0f);
        proc.undo();
        proc.redo();
        proc.setStageThreshold (1, round % 2 == 0 ? 240.0f : 300.0f);
        proc.loadFactoryClick (round % 2 == 0 ? "Click 2" : "Click 5");
        if (round < 2)
        {
            EXPECT_TRUE (proc.importSample (kick, 0, true).isEmpty());
            proc.setParameterValue ("importSplit", round == 0 ? 300.0f : 500.0f);
        }
        juce::AudioBuffer<float> note;
        proc.renderOffline (note, 48, 1.0f);
        EXPECT_TRUE (testing_helpers::allFinite (note));

        // What the window reads and writes of the same state on its refresh and its clicks.
        EXPECT_TRUE (proc.canUndo());
        juce::ignoreUnused (proc.getPresetName(), proc.getStateProperty ("hzPunch"));
        proc.setStateProperty ("drawNoticeOff", round % 2);
        testing_helpers::pumpMessages (2);
    }
    stop = true;
    host.join();

    expectWholeAfterTheRace (proc);
}
