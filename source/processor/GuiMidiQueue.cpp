#include "processor/TamblorProcessor.h"

#include <cmath>

int TamblorProcessor::pitchBendValue (float position) noexcept
{
    position = juce::jlimit (-1.0f, 1.0f, position);
    return juce::jlimit (0, 16383, (int) std::lround (position * 8191.0f) + 8192);
}

void TamblorProcessor::queueGuiMidi (const juce::MidiMessage& message)
{
    const juce::ScopedLock lock (guiMidiLock);

    // While nothing drains the queue (no audio device, processing suspended) the oldest half of
    // it gives way, oldest first, so a note-off never outlives its note-on: the queue always
    // fits the block's MIDI reserve and the next block takes all of it.
    if (guiMidiQueue.getNumEvents() >= guiMidiQueueCapacity)
    {
        juce::MidiBuffer newer;
        int skip = guiMidiQueueCapacity / 2;
        for (const auto m : guiMidiQueue)
            if (skip-- <= 0)
                newer.addEvent (m.data, m.numBytes, 0);
        guiMidiQueue.swapWith (newer);
    }
    guiMidiQueue.addEvent (message, 0);
}

void TamblorProcessor::sendNoteOn (int note, float velocity)
{
    const int v = juce::jlimit (0, 127, (int) std::lround (velocity * 127.0f));
    queueGuiMidi (juce::MidiMessage (0x90, note & 0x7f, v));
}

void TamblorProcessor::sendNoteOff (int note)
{
    queueGuiMidi (juce::MidiMessage (0x80, note & 0x7f, 0));
}

void TamblorProcessor::sendPitchBend (float position)
{
    // Only where the wheel is matters, not the way it went there: the newest bend replaces a
    // waiting one.
    const juce::ScopedLock lock (guiMidiLock);
    guiPendingBend = pitchBendValue (position);
}

juce::MidiBuffer TamblorProcessor::getQueuedGuiMidi()
{
    const juce::ScopedLock lock (guiMidiLock);
    auto queued = guiMidiQueue;
    appendPendingBend (queued);
    return queued;
}

void TamblorProcessor::clearQueuedGuiMidi()
{
    const juce::ScopedLock lock (guiMidiLock);
    guiMidiQueue.clear();
    guiPendingBend = -1;
}

void TamblorProcessor::appendPendingBend (juce::MidiBuffer& midi) const
{
    if (guiPendingBend < 0)
        return;
    const juce::uint8 bend[3] {0xe0, (juce::uint8) (guiPendingBend & 0x7f), (juce::uint8) ((guiPendingBend >> 7) & 0x7f)};
    midi.addEvent (bend, 3, 0);
}
