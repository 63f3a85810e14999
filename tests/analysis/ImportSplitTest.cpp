#include "ImportTestHelpers.h"

using namespace import_test;

// A split knob moved just before an import is the split the import cuts at: the update that
// follows must not cut the fresh import again as if the knob had moved since.
TEST (ImportSplit, AKnobMoveJustBeforeAnImportStartsNoSecondCut)
{
    TempFolder temp;
    TamblorProcessor p;
    const auto file = temp.file ("Kick.wav");
    ASSERT_TRUE (writeWav (file, makeKick (1, 44100.0), 44100.0, 24));

    p.setParameterValue ("importSplit", 400.0f);
    ASSERT_EQ (p.importSampleFile (file, 0), "");
    EXPECT_FLOAT_EQ (p.lastImportSplit, 400.0f);
    const auto imported = click (p);

    pumpMessages();
    EXPECT_EQ (click (p), imported);
    EXPECT_EQ (p.undoStack.size(), 1u);
    EXPECT_NEAR ((double) p.parameters.state["importLP"], 400.0, 0.01);
}

// The import panel sets the split it shows and then imports: over a SAMPLE sound that split
// change must not first re-cut the sound being replaced. That cut was a step of its own, and
// the import's step then held a sound nobody had heard.
TEST (ImportSplit, AnImportAtAMovedSplitOverASampleSoundIsOneUndoStep)
{
    TempFolder temp;
    const auto first = temp.file ("First.wav"), second = temp.file ("Second.wav");
    ASSERT_TRUE (writeWav (first, makeKick (1, 44100.0), 44100.0, 24));
    ASSERT_TRUE (writeWav (second, makeKick (2, 44100.0, 0.5, 0.01, 0.6f), 44100.0, 24));

    const struct
    {
        const char* what;
        std::function<juce::String (TamblorProcessor&)> import;
    } cases[] {
        { "re-analysed as SAMPLE", [] (TamblorProcessor& p) { return p.switchImportChoice (0); } },
        { "another file as SAMPLE", [&] (TamblorProcessor& p) { return p.importSampleFile (second, 0); } },
        { "another file as SYNTHESIS", [&] (TamblorProcessor& p) { return p.importSampleFile (second, 1); } },
    };

    for (const auto& c : cases)
    {
        TamblorProcessor p;
        ASSERT_EQ (p.importSampleFile (first, 0), "") << c.what;
        pumpMessages();
        const auto before = soundText (p);
        const auto heard = renderNote (p);
        const float splitBefore = p.getParameterValue ("importSplit");
        const size_t steps = p.undoStack.size();

        p.lastResplitTime = juce::Time::getMillisecondCounter() - 2000; // a re-split now would be a new step
        p.setParameterValue ("importSplit", 300.0f);
        ASSERT_EQ (c.import (p), "") << c.what;
        pumpMessages();
        EXPECT_NEAR ((double) p.parameters.state["importLP"], 300.0, 0.01) << c.what;
        const auto after = soundText (p);
        const auto imported = renderNote (p);
        EXPECT_EQ (p.undoStack.size(), steps + 1) << c.what;

        p.undo();
        pumpMessages();
        EXPECT_EQ (soundText (p), before) << c.what;
        EXPECT_TRUE (identicalAudio (renderNote (p), heard)) << c.what;
        EXPECT_FLOAT_EQ (p.getParameterValue ("importSplit"), splitBefore) << c.what;

        p.redo();
        pumpMessages();
        EXPECT_EQ (soundText (p), after) << c.what;
        EXPECT_TRUE (identicalAudio (renderNote (p), imported)) << c.what;
    }
}

// A failed import at a moved split, the split then put back as the import panel does, leaves the
// SAMPLE sound as it was: no re-cut and no step.
TEST (ImportSplit, AFailedImportAtAMovedSplitLeavesTheSampleSound)
{
    TempFolder temp;
    const auto file = temp.file ("Kick.wav");
    ASSERT_TRUE (writeWav (file, makeKick (1, 44100.0), 44100.0, 24));
    TamblorProcessor p;
    ASSERT_EQ (p.importSampleFile (file, 0), "");
    pumpMessages();
    const auto before = soundText (p);
    const float splitBefore = p.getParameterValue ("importSplit");
    p.lastResplitTime = juce::Time::getMillisecondCounter() - 2000;

    auto silent = makeClickSample();
    silent->audio.setSize (1, 20000);
    silent->audio.clear();
    p.setParameterValue ("importSplit", 300.0f);
    EXPECT_EQ (p.importSample (silent, 0, true), "Sample is silent");
    p.setParameterValue ("importSplit", splitBefore);
    pumpMessages();
    EXPECT_EQ (soundText (p), before);
    EXPECT_EQ (p.undoStack.size(), 1u);
}
