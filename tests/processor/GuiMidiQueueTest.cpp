#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

namespace
{
// What the editor's queue holds now, oldest first, as (status, data 1, data 2).
std::vector<std::array<int, 3>> queued (TamblorProcessor& proc)
{
    std::vector<std::array<int, 3>> out;
    for (const auto m : proc.getQueuedGuiMidi())
        out.push_back ({m.data[0], m.data[1], m.data[2]});
    return out;
}

void runBlock (TamblorProcessor& proc)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    proc.processBlock (buffer, midi);
}
} // namespace

TEST (GuiMidiQueue, KeepsOnlyTheNewestBendAfterEveryNoteInOrder)
{
    TamblorProcessor proc;
    proc.sendPitchBend (0.5f);
    proc.sendNoteOn (40, 1.0f);
    proc.sendPitchBend (-1.0f);
    proc.sendNoteOff (40);
    proc.sendPitchBend (1.0f);

    const std::vector<std::array<int, 3>> expected {{0x90, 40, 127}, {0x80, 40, 0}, {0xe0, 127, 127}};
    EXPECT_EQ (queued (proc), expected);
}

TEST (GuiMidiQueue, UndrainedQueueStaysBoundedAndTheNextBlockTakesItAll)
{
    // No audio device: nothing calls processBlock while the editor keeps sending.
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 256);
    proc.sendPitchBend (0.25f);
    for (int i = 0; i < 5000; ++i)
    {
        proc.sendNoteOn (36 + i % 49, 1.0f);
        proc.sendNoteOff (36 + i % 49);
    }
    proc.sendNoteOn (52, 1.0f);

    const auto waiting = queued (proc);
    ASSERT_GT (waiting.size(), 100u);
    ASSERT_LT (waiting.size(), 300u);
    // The oldest notes gave way, a note-off never without its note-on; the newest note and the
    // waiting bend (0.25: 8192 + 2048) stayed.
    EXPECT_EQ (waiting.front()[0], 0x90);
    EXPECT_EQ (waiting[waiting.size() - 2], (std::array<int, 3> {0x90, 52, 127}));
    EXPECT_EQ (waiting.back(), (std::array<int, 3> {0xe0, 10240 & 0x7f, 10240 >> 7}));

    runBlock (proc);
    EXPECT_TRUE (queued (proc).empty()) << "the whole queue fits one block";
    EXPECT_EQ (proc.liveSynth.soundingNote.load(), 52);
    runBlock (proc); // the bend is smoothed from the block after it arrived
    EXPECT_GT (proc.liveSynth.publishedBend.load(), 0.05f) << "the bend arrived";
}

TEST (GuiMidiQueue, BendValueIsTheFourteenBitWheelPosition)
{
    const struct
    {
        float position;
        int value;
    } cases[] {{0.0f, 8192}, {1.0f, 16383}, {-1.0f, 1}, {5.0f, 16383}, {-5.0f, 1}, {0.5f, 12288}, {0.00006f, 8192}, {0.00007f, 8193}};
    for (const auto& c : cases)
        EXPECT_EQ (TamblorProcessor::pitchBendValue (c.position), c.value) << c.position;
}
