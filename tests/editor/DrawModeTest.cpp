#include "EditorTestHelpers.h"

#include "../envelope_editor/EditorTestHelpers.h"
#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

namespace
{
struct DrawModeTest : ::testing::Test
{
    DrawModeTest() { editor_test::useTemporaryHome(); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);
    EnvelopeEditorProbe curves {editor->envelopeEditor};
};
} // namespace

TEST_F (DrawModeTest, EnteringDrawZoomsToTheFirstMillisecondsOnlyWhenItMust)
{
    processor->setParameterValue ("length", 600.0f);

    // A SAMPLE kick has no DRAW mode.
    processor->importChoice = 0;
    editor->setDrawMode (true);
    EXPECT_FALSE (editor->envelopeEditor.isDrawMode());
    EXPECT_EQ (curves.viewEnd(), 1.0f);

    // On a SYNTHESIS kick the first 10 ms of 600 fill the plot.
    processor->importChoice = 1;
    editor->setDrawMode (true);
    EXPECT_TRUE (editor->envelopeEditor.isDrawMode());
    EXPECT_EQ (curves.viewStart(), 0.0f);
    EXPECT_NEAR (curves.viewEnd(), 1.0f / 60.0f, 1.0e-6f);

    // Leaving shows the whole note again; a view that already allows drawing is kept.
    editor->setDrawMode (false);
    EXPECT_EQ (curves.viewEnd(), 1.0f);
    editor->envelopeEditor.setView (0.5f, 0.02f); // 12 ms
    editor->setDrawMode (true);
    EXPECT_EQ (curves.viewStart(), 0.5f);
    EXPECT_NEAR (curves.viewEnd(), 0.52f, 1.0e-6f);
}
