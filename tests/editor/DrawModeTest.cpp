#include "EditorTestHelpers.h"

#include "../envelope_editor/EditorTestHelpers.h"
#include "TestHelpers.h"
#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct DrawModeTest : ::testing::Test
{
    const juce::File settingsFile = editor_test::freshSettings();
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

    // On a LOG time axis the view's end is where 10 ms lies on that axis, not 1/60 of it.
    editor->setDrawMode (false);
    editor->envelopeEditor.setLogTime (true);
    editor->setDrawMode (true);
    EXPECT_EQ (curves.viewStart(), 0.0f);
    EXPECT_NEAR (curves.viewEnd(), std::log1p (40.0f / 60.0f) / std::log (41.0f), 1.0e-5f);
}

TEST_F (DrawModeTest, AStrokeShowsInTheWaveformAtTheNextTickAndMessagesInTheStatusStrip)
{
    processor->prepareToPlay (44100.0, 512);
    const auto kick = testing_helpers::testDataDir().getChildFile ("kicks/kick_hard01.ogg");
    ASSERT_EQ (processor->importSampleFile (kick, 1), "");
    editor->envelopeEditor.refreshFromProcessor();
    editor->setDrawMode (true);
    editor->timerCallback();

    auto& curveEditor = editor->envelopeEditor;
    const auto plot = juce::Rectangle<int> (52, 36, curveEditor.getWidth() - 68, curveEditor.getHeight() - 58);
    const auto before = curveEditor.createComponentSnapshot (plot);

    // From 30 % to 60 % of the plot, well above the zero line.
    const float y = 36.0f + (float) plot.getHeight() * 0.2f;
    const auto from = juce::Point<float> (52.0f + 0.3f * (float) plot.getWidth(), y);
    const auto to = juce::Point<float> (52.0f + 0.6f * (float) plot.getWidth(), y);
    editor_test::drag (curveEditor, from, to, 20);
    editor->timerCallback();
    const auto after = curveEditor.createComponentSnapshot (plot);

    const auto changedColumns = [&] (int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int py = 0; py < plot.getHeight(); ++py)
                if (before.getPixelAt (x, py) != after.getPixelAt (x, py))
                {
                    ++n;
                    break;
                }
        return n;
    };
    const int w = plot.getWidth();
    EXPECT_GT (changedColumns ((int) (0.32f * (float) w), (int) (0.58f * (float) w)), (int) (0.2f * (float) w));
    EXPECT_EQ (changedColumns (0, (int) (0.28f * (float) w)), 0);

    // A refusal of the back end reaches the status strip upper-cased.
    processor->setParameterValue ("clickOn", 0.0f);
    editor_test::drag (curveEditor, from, to, 20);
    EXPECT_EQ (editor->statusText, "TURN THE CLICK ON TO DRAW");
}
