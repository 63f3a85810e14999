#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/Knob.h"
#include "editor/PressHook.h"
#include "editor/RegionFader.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
// A few knob groups bound to a real processor, as the window holds them.
struct KnobPanel : juce::Component
{
    explicit KnobPanel (TamblorProcessor& p)
        : gain (p.parameters, "oscGain", "GAIN", *this),
          drive (p.parameters, "oscDrive", "DRIVE", *this),
          length (p.parameters, "length", "LENGTH", *this),
          velocity (p.parameters, "velocity", "VELO", *this),
          ghost (p.parameters, "noSuchParameter", "GHOST", *this),
          punch (p.parameters, "punchGain", "PUNCH", *this)
    {
        // The look comes from a shared object that the panel keeps alive through its own member.
        setLookAndFeel (&look->get());
        // The lambdas keep pointers into this panel, so the hooks are valid just as long as the
        // panel stays where it is; it must not be copied or moved.
        for (auto* k : {&gain, &drive, &length, &velocity, &ghost})
            setPressHook (k->slider, p, [this, k]
                { switches.add (k->nameLabel.getText()); });
        setPressHook (punch.slider, p, [this]
            { switches.add ("AMP"); });
        setSize (304, 200);
        widgets::layoutKnobRow ({0, 0, 304, 96}, {&gain, &drive, &length, &velocity});
        widgets::layoutKnobRow ({0, 96, 304, 96}, {&ghost});
        punch.setGroupBounds ({250, 100, 46, 58});
    }
    // A component must let go of its look before that look is destroyed. This body runs before the
    // members are torn down, so the shared look still exists here.
    ~KnobPanel() override { setLookAndFeel (nullptr); }

    juce::SharedResourcePointer<SharedDefaultLook> look;
    widgets::Knob gain, drive, length, velocity, ghost;
    widgets::RegionFader punch;
    juce::StringArray switches;
};

struct KnobGroupTest : ::testing::Test
{
    KnobGroupTest() { useTemporaryHome(); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    // Declared after the processor and therefore destroyed before it: the knobs are bound to the
    // processor's parameters and must be gone first.
    KnobPanel panel {*processor};

    float value (const char* id) { return processor->getParameterValue (id); }
};
} // namespace

TEST_F (KnobGroupTest, DragIsOneUndoStepAndMovesTheParameter)
{
    const auto before = processor->undoStack.size();
    const auto gainBefore = value ("oscGain");

    // Twelve drag events over 90 px upwards; the undo stack may still grow by one entry only,
    // because the step belongs to the press and not to the value changes.
    drag (panel.gain.slider, {30.0f, 30.0f}, {30.0f, -60.0f}, 12);

    EXPECT_EQ (processor->undoStack.size(), before + 1);
    EXPECT_GT (value ("oscGain"), gainBefore + 1.0f);
    EXPECT_EQ (panel.switches, juce::StringArray ("GAIN"));

    // The step taken at the press holds the value from before the drag.
    processor->undo();
    // Compared with a small tolerance, since the value has made a round trip through the stored
    // state.
    EXPECT_NEAR (value ("oscGain"), gainBefore, 1e-4f);
}

TEST_F (KnobGroupTest, PressWithoutMovingStillTakesOneStepAndSwitchesTheView)
{
    const auto before = processor->undoStack.size();
    const auto driveBefore = value ("oscDrive");
    // Equal start and end points give a press and a release without drag events, so the step and
    // the view switch can only come from the press.
    drag (panel.drive.slider, {30.0f, 30.0f}, {30.0f, 30.0f});

    EXPECT_EQ (processor->undoStack.size(), before + 1);
    EXPECT_FLOAT_EQ (value ("oscDrive"), driveBefore);
    EXPECT_EQ (panel.switches, juce::StringArray ("DRIVE"));

    // A stage fader takes its step the same way.
    drag (panel.punch.slider, {23.0f, 20.0f}, {23.0f, 0.0f});
    // The count still starts from the size before the knob was pressed: one step for DRIVE plus
    // one for this fader.
    EXPECT_EQ (processor->undoStack.size(), before + 2);
    EXPECT_EQ (panel.switches[1], "AMP");
    EXPECT_GT (value ("punchGain"), 0.0f);
}

TEST_F (KnobGroupTest, DoubleClickIsOneStepInTheFrameworksOwnEventOrder)
{
    auto& s = panel.punch.slider;
    const juce::Point<float> p (23.0f, 20.0f);

    // The fader returns to 0 dB; one undo takes it back to where the double-click found it.
    processor->setParameterValue ("punchGain", 4.0f);
    const auto before = processor->undoStack.size();
    doubleClick (s, p);
    EXPECT_NEAR (value ("punchGain"), 0.0f, 1e-4f);
    EXPECT_EQ (processor->undoStack.size(), before + 1);
    processor->undo();
    EXPECT_NEAR (value ("punchGain"), 4.0f, 1e-4f);

    // Alt-click resets within one press: one step too.
    const auto beforeAlt = processor->undoStack.size();
    s.mouseDown (mouseEvent (s, p, p, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    s.mouseUp (mouseEvent (s, p, p, juce::ModifierKeys::altModifier));
    EXPECT_NEAR (value ("punchGain"), 0.0f, 1e-4f);
    EXPECT_EQ (processor->undoStack.size(), beforeAlt + 1);

    // After the gesture, a press and a wheel turn are steps of their own.
    drag (s, p, p);
    EXPECT_EQ (processor->undoStack.size(), beforeAlt + 2);
    juce::MouseWheelDetails wheel {0.0f, 0.5f, false, false, false};
    s.mouseWheelMove (mouseEvent (s, p, p, juce::ModifierKeys()), wheel);
    EXPECT_EQ (processor->undoStack.size(), beforeAlt + 3);
}

TEST_F (KnobGroupTest, ValueLineShowsTheParameterTextAndUnit)
{
    EXPECT_EQ (panel.length.valueLabel.getText(), "600 ms");
    EXPECT_EQ (panel.gain.valueLabel.getText(), "0.0 dB");

    // A stepped parameter never shows a value between two steps.
    panel.gain.slider.setValue (1.2345, juce::sendNotificationSync);
    // The synchronous notification updates the label inside the call, so no message loop has to
    // run before this check.
    EXPECT_EQ (panel.gain.valueLabel.getText(), "1.2 dB");

    // No unit label: no trailing blank.
    const auto velo = panel.velocity.valueLabel.getText();
    EXPECT_FALSE (velo.endsWith (" "));
    EXPECT_EQ (velo, panel.velocity.parameter->getCurrentValueAsText());

    // Host automation reaches the value line through the attachment.
    processor->setParameterValue ("length", 1200.0f);
    // Lets the message loop run, so that the check also holds if the new value reaches the slider
    // by a posted message.
    testing_helpers::pumpMessages (50);
    EXPECT_EQ (panel.length.valueLabel.getText(), "1200 ms");
}

TEST_F (KnobGroupTest, UnknownParameterBindsNothing)
{
    // An ID without a parameter leaves both pointers null, so the code that uses them has to test
    // for that.
    EXPECT_EQ (panel.ghost.parameter, nullptr);
    EXPECT_EQ (panel.ghost.attachment, nullptr);
    EXPECT_TRUE (panel.ghost.valueLabel.getText().isEmpty());

    const auto before = processor->undoStack.size();
    drag (panel.ghost.slider, {30.0f, 30.0f}, {30.0f, -30.0f});
    // Called directly as well, to show that refreshing the text copes with a null parameter and
    // leaves the line empty.
    panel.ghost.updateValueLabel();
    EXPECT_TRUE (panel.ghost.valueLabel.getText().isEmpty());
    // The press hook still runs; nothing else of the sound moves.
    EXPECT_EQ (processor->undoStack.size(), before + 1);

    widgets::RegionFader none (processor->parameters, "noSuchFader", "NONE", panel);
    EXPECT_EQ (none.attachment, nullptr);
}

TEST_F (KnobGroupTest, RowsSplitTheColumnIntoEqualCells)
{
    // Four knobs in 304 px: 76-px cells; a 96-px row gives a 66-px square.
    EXPECT_EQ (panel.drive.slider.getBounds(), juce::Rectangle<int> (76 + 5, 0, 66, 66));
    // The lines are taken from the bottom of the 96-px row: 14 for the caption, 16 for the value,
    // which leaves 66 for the knob. The square is centred in its 76-px cell, with 5 px on either
    // side.
    EXPECT_EQ (panel.drive.valueLabel.getBounds(), juce::Rectangle<int> (76, 66, 76, 16));
    EXPECT_EQ (panel.drive.nameLabel.getBounds(), juce::Rectangle<int> (76, 82, 76, 14));

    // Three knobs: 101-px cells, the remainder of one pixel left empty.
    widgets::layoutKnobRow ({0, 0, 304, 96}, {&panel.gain, &panel.drive, &panel.length});
    EXPECT_EQ (panel.gain.nameLabel.getBounds().getWidth(), 101);
    // 304 / 3 is 101 in whole pixels, so the third cell starts at 202 and ends at 303.
    EXPECT_EQ (panel.length.nameLabel.getBounds(), juce::Rectangle<int> (202, 82, 101, 14));

    // A cell too small for its lines keeps every size at zero or above.
    panel.gain.setGroupBounds ({0, 0, 20, 10});
    // The caption is served first and takes all 10 px instead of its usual 14. Nothing is left for
    // the value line, and the square knob shrinks to zero in both directions.
    EXPECT_EQ (panel.gain.nameLabel.getHeight(), 10);
    EXPECT_EQ (panel.gain.valueLabel.getHeight(), 0);
    EXPECT_EQ (panel.gain.slider.getWidth(), 0);

    panel.punch.setGroupBounds ({0, 52, 46, 58});
    // A fader has no value line in its stack: the 58 px are a 46-px square and a 12-px caption.
    EXPECT_EQ (panel.punch.slider.getBounds(), juce::Rectangle<int> (0, 52, 46, 46));
    EXPECT_EQ (panel.punch.nameLabel.getBounds(), juce::Rectangle<int> (0, 98, 46, 12));
}

TEST_F (KnobGroupTest, CaptionTurnsAccentOnlyWhileTheCurveIsInUse)
{
    auto caption = [this]
    { return panel.drive.nameLabel.findColour (juce::Label::textColourId); };
    EXPECT_EQ (caption(), Theme::textDim());
    panel.drive.setActive (true);
    EXPECT_EQ (caption(), Theme::accent());
    panel.drive.setActive (false);
    // Switching off has to restore the dim colour, not just stop setting the accent.
    EXPECT_EQ (caption(), Theme::textDim());
}

TEST_F (KnobGroupTest, GroupDrawsItsValueAndCaption)
{
    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // Rows 66 to 95 hold the value lines and captions of the first row of knobs. The alpha test
    // leaves out pixels on which nothing was drawn.
    int light = 0;
    for (int y = 66; y < 96; ++y)
        for (int x = 0; x < 304; ++x)
        {
            auto c = image.getPixelAt (x, y);
            light += (c.getAlpha() > 0 && c.getBrightness() > 0.55f) ? 1 : 0;
        }
    EXPECT_GT (light, 80) << "value lines and captions are drawn";
}
