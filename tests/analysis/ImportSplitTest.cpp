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
