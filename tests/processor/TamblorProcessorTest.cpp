/*
 * Drives the processor the way a host and an editor would and checks what comes back: audio,
 * latency, bus layouts, state and the MIDI that the editor queues. Most tests call prepareToPlay
 * first, then push blocks through processBlock and read the buffer or the processor's public
 * fields. Editor messages wait in a queue behind guiMidiLock until a block takes them, and
 * drainGuiQueue captures them just before running such a block. Later tests cover the awkward
 * cases: a busy lock, a crowded block, reset and bypass in mid-note, and blocks of unexpected
 * size.
 */
#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Runs one block and returns the editor's queued messages it took (the queue empties once they
// are delivered); nothing when the queue could not be read or was not taken.
std::vector<juce::MidiMessage> drainGuiQueue (TamblorProcessor& proc)
{
    std::vector<juce::MidiMessage> queued;
    {
        // The messages are copied out before the block runs, because delivery empties the queue.
        // The inner scope releases the lock before processBlock needs it.
        const juce::ScopedTryLock lock (proc.guiMidiLock);
        if (! lock.isLocked())
            return {};
        for (const auto m : proc.getQueuedGuiMidi())
        {
            // Editor messages carry no timing of their own, so they sit at the first sample of the
            // block.
            EXPECT_EQ (m.samplePosition, 0);
            queued.push_back (m.getMessage());
        }
    }

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    proc.processBlock (buffer, midi);
    // The buffer went in empty, so an event here would mean that editor messages had been merged
    // into the host's own buffer.
    EXPECT_TRUE (midi.isEmpty()) << "the host's buffer is left as it was";

    // The queue is looked at again after the block. If messages are still there they were not
    // delivered, and the caller gets an empty list, the same answer as for a queue that held
    // nothing.
    const juce::ScopedTryLock lock (proc.guiMidiLock);
    if (! lock.isLocked() || ! proc.getQueuedGuiMidi().isEmpty())
        return {};
    return queued;
}
} // namespace

TEST (TamblorProcessor, Identity)
{
    TamblorProcessor proc;
    EXPECT_EQ (proc.getName(), "Borvane");
    EXPECT_TRUE (proc.acceptsMidi());
    EXPECT_FALSE (proc.producesMidi());
    EXPECT_FALSE (proc.isMidiEffect());
    EXPECT_DOUBLE_EQ (proc.getTailLengthSeconds(), 3.0);
    EXPECT_EQ (proc.getNumPrograms(), 1);
    EXPECT_EQ (proc.getProgramName (0), "Default");
    // An index past the single program gives the same name rather than an empty one.
    EXPECT_EQ (proc.getProgramName (5), "Default");
    EXPECT_TRUE (proc.hasEditor());
    ASSERT_EQ (proc.getBusCount (false), 1);
    EXPECT_EQ (proc.getBusCount (true), 0);
    EXPECT_EQ (proc.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (proc.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ ((int) proc.parameters.state.getProperty ("cutVer"), 2);
    EXPECT_EQ (proc.parameters.state.getType().toString(), "TamblorState");
}

TEST (TamblorProcessor, GuiMidiQueueMessages)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);

    // One send call and the three raw bytes it must queue. Note numbers wrap at 128, so 164
    // becomes 36. Velocity is held to 0..1 and scaled by 127, so 0.5 gives 63.5, rounded to 64;
    // zero keeps the note-on status 0x90. The bends fit 8192 + 8191 x value held to 14 bits: 0
    // gives 8192, 2 is held at 16383, and -1 gives 1, not 0.
    const struct
    {
        std::function<void (TamblorProcessor&)> send;
        int b0, b1, b2;
    } cases[] {
        { [] (auto& p) { p.sendNoteOn (36, 1.0f); }, 0x90, 36, 127 },
        { [] (auto& p) { p.sendNoteOn (36 + 128, 1.2f); }, 0x90, 36, 127 },
        { [] (auto& p) { p.sendNoteOn (60, 0.5f); }, 0x90, 60, 64 },
        { [] (auto& p) { p.sendNoteOn (60, 0.0f); }, 0x90, 60, 0 },
        { [] (auto& p) { p.sendNoteOn (60, -1.0f); }, 0x90, 60, 0 },
        { [] (auto& p) { p.sendNoteOff (61); }, 0x80, 61, 0 },
        { [] (auto& p) { p.sendPitchBend (0.0f); }, 0xE0, 8192 & 0x7f, 8192 >> 7 },
        { [] (auto& p) { p.sendPitchBend (2.0f); }, 0xE0, 16383 & 0x7f, 16383 >> 7 },
        { [] (auto& p) { p.sendPitchBend (-1.0f); }, 0xE0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        c.send (proc);
        const auto messages = drainGuiQueue (proc);
        // Fatal on purpose, since messages[0] is read next.
        ASSERT_EQ (messages.size(), 1u);
        const auto* raw = messages[0].getRawData();
        EXPECT_EQ (raw[0], c.b0);
        EXPECT_EQ (raw[1], c.b1);
        EXPECT_EQ (raw[2], c.b2);
        EXPECT_TRUE (drainGuiQueue (proc).empty()) << "queue is cleared once delivered";
    }
}

TEST (TamblorProcessor, NoteOnStampsTheTriggerTimeButVelocityZeroDoesNot)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);

    // By MIDI convention a note-on of velocity 0 is a note-off, so it must not count as a trigger.
    // A block is run before each check, so the result holds whether the stamp is made on sending
    // or on delivery.
    proc.sendNoteOn (40, 0.0f);
    drainGuiQueue (proc);
    EXPECT_EQ (proc.lastNoteOnTime.load(), 0u);

    proc.sendNoteOn (40, 0.8f);
    drainGuiQueue (proc);
    EXPECT_NE (proc.lastNoteOnTime.load(), 0u);
}

TEST (TamblorProcessor, BusyQueueLockKeepsMessagesForALaterBlock)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);
    proc.sendNoteOn (40, 1.0f);
    {
        // The lock is re-entrant: a try from this same thread would succeed. The block therefore
        // has to run on a second thread to find the lock taken.
        const juce::ScopedLock held (proc.guiMidiLock);
        // A real host thread would block here on a waiting lock; ours only tries it.
        std::thread audio ([&] { EXPECT_TRUE (drainGuiQueue (proc).empty()); });
        // Joined inside the scope, so the lock stays held for the whole of the other thread's
        // block.
        audio.join();
    }
    // Exactly one: the missed block neither lost the message nor doubled it.
    EXPECT_EQ (drainGuiQueue (proc).size(), 1u);
}

TEST (TamblorProcessor, LatencyFollowsTheSampleRate)
{
    TamblorProcessor proc;
    // The latency is 1.5 ms in samples, rounded, and at least 16: 44100 x 0.0015 = 66.15 gives 66,
    // while 8000 gives 12, which is raised to 16. One processor goes through all the rates, and
    // the repeated 44100 at the end shows that nothing lingers from the rates before it.
    const struct
    {
        double rate;
        int latency;
    } cases[] {
        { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 8000.0, 16 },
        { 37800.0, 57 },  // 56.7 rounds up
        { 11025.0, 17 },  // 16.54 rounds up past the floor of 16
        { 88200.0, 132 }, // 132.3 rounds down
        { 44100.0, 66 },
    };

    for (const auto& c : cases)
    {
        proc.prepareToPlay (c.rate, 512);
        EXPECT_EQ (proc.getLatencySamples(), c.latency) << c.rate;
        EXPECT_DOUBLE_EQ (proc.currentSampleRate, c.rate);
    }
}

TEST (TamblorProcessor, AcceptsMonoAndStereoOutputOnly)
{
    TamblorProcessor proc;
    const struct
    {
        juce::AudioChannelSet set;
        bool ok;
    } cases[] {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        // The input list stays empty, matching a processor without input buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (proc.isBusesLayoutSupported (layout), c.ok) << c.set.getDescription();
    }
}

TEST (TamblorProcessor, ProcessBeforePrepareIsSilent)
{
    TamblorProcessor proc;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // A leftover sample in the buffer and a note at its start: silence here means that the block
    // was actively cleared and the note was not played.
    buffer.setSample (0, 3, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    proc.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST (TamblorProcessor, TwoProcessorsInARowAreBothUsable)
{
    // Both exist before either is used, so state wrongly shared between instances has a chance to
    // show.
    auto a = makeProcessor();
    auto b = makeProcessor();
    for (auto* p : { a.get(), b.get() })
    {
        p->prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        EXPECT_EQ (p->getLatencySamples(), 72);
    }
}

TEST (TamblorProcessor, UnknownParameterIdChangesNothing)
{
    TamblorProcessor proc;
    // The whole state is compared as text, so a stray property or child would be noticed as well
    // as a changed value.
    const auto before = proc.parameters.copyState().toXmlString();
    proc.setParameterValue ("noSuchParameter", 5.0f);
    EXPECT_EQ (proc.parameters.copyState().toXmlString(), before);
}

TEST (TamblorProcessor, TinyOutputIsFlushedToExactZero)
{
    // An oscillator held at a tiny level: far below 1e-25 it must come out as exact zeros, while
    // a level above the threshold still reaches the output (so the check can see the flush).
    const struct
    {
        float level;
        bool expectSound;
    } cases[] { { 1.0e-28f, false }, { 1.0e-20f, true } };

    for (const auto& c : cases)
    {
        TamblorProcessor proc;
        proc.prepareToPlay (44100.0, 512);
        // Without the click, the amp curve below sets the level of all that is heard.
        proc.setParameterValue ("clickOn", 0.0f);

        EnvelopeSet set = *proc.getEnvelopeSet();
        // Two points of equal level make a flat curve. Both levels are ordinary floats, far above
        // the smallest normal one (about 1.2e-38), so 1e-28 would not vanish by underflow alone.
        set.amp.points = { EnvelopePoint { 0.0f, c.level }, EnvelopePoint { 1.0f, c.level } };
        proc.setEnvelopeSet (set);

        float largest = 0.0f;
        bool anyNonZero = false;
        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            proc.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = std::abs (buffer.getSample (ch, i));
                    largest = juce::jmax (largest, v);
                    // Compared with exact zero, because a tolerance would hide the very values
                    // that must be flushed.
                    anyNonZero = anyNonZero || v != 0.0f;
                }
        }

        EXPECT_EQ (anyNonZero, c.expectSound) << c.level;
        if (! c.expectSound)
        {
            EXPECT_EQ (largest, 0.0f);
        }
    }
}

TEST (TamblorProcessor, EditorNotesJoinTheHostsAndWaitWhenItsBlockIsFull)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);

    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    proc.sendNoteOn (48, 1.0f);
    proc.processBlock (buffer, host);
    EXPECT_EQ (proc.liveSynth.soundingNote.load(), 48);
    EXPECT_EQ (host.getNumEvents(), 1) << "the host's buffer keeps only its own events";

    // A block whose host MIDI fills the reserve: the editor's note is played one block later.
    juce::MidiBuffer crowded;
    // Positions cycle through 0 to 63, so all 5000 events lie inside the 64-sample block.
    for (int i = 0; i < 5000; ++i)
        crowded.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i % 64);
    proc.sendNoteOn (50, 1.0f);
    proc.processBlock (buffer, crowded);
    // Still the earlier note: the new one was held back, not dropped, as the next block shows.
    EXPECT_EQ (proc.liveSynth.soundingNote.load(), 48);

    juce::MidiBuffer empty;
    proc.processBlock (buffer, empty);
    EXPECT_EQ (proc.liveSynth.soundingNote.load(), 50);
}

TEST (TamblorProcessor, AHostResetOrBypassDropsTheSoundingKick)
{
    // A host resets when it stops processing; bypass drops the MIDI of its blocks, note-offs
    // too. Either way a kick must not carry on from where it stood once processing resumes.
    for (const bool bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypass" : "reset");
        TamblorProcessor proc;
        // At 3000 ms the kick is far from over after these few blocks of about 12 ms each, so
        // silence at the end can't be its natural decay.
        proc.setParameterValue ("length", 3000.0f);
        proc.setParameterValue ("keytrack", 1.0f);
        proc.prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        proc.processBlock (buffer, midi);
        midi.clear();
        proc.processBlock (buffer, midi);
        ASSERT_GT (buffer.getMagnitude (0, 0, 512), 0.01f);

        if (bypass)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
            proc.processBlockBypassed (buffer, midi);
            EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
            // The note-off is removed so that the next block can't owe its silence to it.
            midi.clear();
        }
        else
        {
            proc.reset();
        }

        // After a reset the buffer still holds the kick from the block before, so zeros also prove
        // that it was overwritten.
        proc.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.0f);
    }
}

TEST (TamblorProcessor, UnusualBlocksFromAHost)
{
    TamblorProcessor proc;
    proc.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    // No samples, with a note in it; then four times the announced block size.
    juce::AudioBuffer<float> empty (2, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    proc.processBlock (empty, midi);
    midi.clear();
    juce::AudioBuffer<float> big (2, 256);
    // Sample 100 lies beyond the announced 64 samples but inside this block, so the note must
    // still be found and started there.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 100);
    proc.processBlock (big, midi);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (big.getSample (0, i)));
    EXPECT_GT (big.getMagnitude (0, 0, 256), 0.01f);

    // A note-off ahead of its note-on in one block leaves the note playing under keytracking.
    proc.setParameterValue ("keytrack", 1.0f);
    // Drops the kick started above, leaving the new note as the only possible source of sound.
    proc.reset();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 5);
    juce::AudioBuffer<float> block (2, 64);
    proc.processBlock (block, midi);
    midi.clear();
    // Only the last of these 20 blocks is measured, about 27 ms on, so a kick that starts and is
    // then cut short would be caught.
    for (int b = 0; b < 20; ++b)
        proc.processBlock (block, midi);
    EXPECT_GT (block.getMagnitude (0, 0, 64), 0.01f);
}
