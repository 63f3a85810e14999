#include "EditorTestHelpers.h"

#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

using namespace editor_test;

// The window hands the curve editor its editing keys wherever the focus is: Delete and
// Backspace, and both undo keys; other keys stay the host's.
TEST (WindowKeys, EditingKeysReachTheCurveEditor)
{
    useTemporaryHome();
    TamblorProcessor processor;
    TamblorEditor editor (processor);
    auto& curves = editor.envelopeEditor;

    const auto pointsNow = [&] { return processor.getEnvelopeSet()->pitch.points.size(); };
    const size_t start = pointsNow();
    const auto middle = curves.getLocalBounds().getCentre().toFloat() + juce::Point<float> (0.0f, 30.0f);
    doubleClick (curves, middle);
    ASSERT_EQ (pointsNow(), start + 1);

    // The new point is selected: Delete removes it, through the window; undo brings it back.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (pointsNow(), start);
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (pointsNow(), start + 1);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('Z', ctrl.withFlags (juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_EQ (pointsNow(), start);

    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('c', ctrl, 0)));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}
