#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/EditorSettings.h"
#include "editor/RootEntry.h"
#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace editor_test;

namespace
{
struct HeaderActionsTest : ::testing::Test
{
    ~HeaderActionsTest() override { editor_test::freshSettings(); } // no settings left for the next test

    const juce::File settingsFile = freshSettings();
    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);

    void click (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier) { clickInOrder (*editor, c, button); }
    size_t steps() const { return processor->undoStack.size(); }
    float value (const char* id) const { return processor->getParameterValue (id); }
    float root() const { return processor->getEnvelopeSet()->getRootNote (processor->getParameterSnapshot()); }

    std::vector<juce::MidiMessage> queued()
    {
        std::vector<juce::MidiMessage> out;
        for (const auto m : processor->getQueuedGuiMidi())
            out.push_back (m.getMessage());
        const juce::ScopedLock lock (processor->guiMidiLock);
        processor->guiMidiQueue.clear(); // as a block takes it
        return out;
    }

    void tuneRootTo (float note)
    {
        processor->setParameterValue ("pitchOffset", 0.0f);
        processor->setParameterValue ("pitchOffset", note - root());
    }
};
} // namespace

TEST_F (HeaderActionsTest, PlaySoundsTheHomeKeyAndHoldsItOnlyWhileKeytracking)
{
    const auto home = processor->getKeyHome();
    click (editor->playButton);
    auto midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOn());
    EXPECT_EQ (midi[0].getNoteNumber(), home);
    EXPECT_EQ (midi[0].getVelocity(), 127);

    // Keytracking: the release lets the key go, so a later legato key does not glide back to it.
    processor->setParameterValue ("keytrack", 1.0f);
    // The key bar moves the home key to the one that suits the pitch curve on its own timer;
    // a user presses PLAY after that.
    testing_helpers::pumpMessages (150);
    const auto keytrackedHome = processor->getKeyHome();
    juce::Component& play = editor->playButton;
    const auto p = play.getLocalBounds().getCentre().toFloat();
    play.mouseDown (mouseEvent (play, p, p));
    editor->mouseDown (mouseEvent (play, p, p));
    editor->timerCallback(); // held: the key stays down
    midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOn());
    play.mouseUp (mouseEvent (play, p, p, {}));
    editor->mouseUp (mouseEvent (play, p, p, {}));
    midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOff());
    EXPECT_EQ (midi[0].getNoteNumber(), keytrackedHome);

    // Return on the focused button flashes it down for a moment, with no release to follow: the
    // key goes when the button comes up.
    static_cast<juce::Component&> (editor->playButton).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    testing_helpers::pumpMessages (20);
    midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOn());
    editor->playButton.createComponentSnapshot (editor->playButton.getLocalBounds()); // the flash is drawn
    testing_helpers::pumpMessages (250);
    editor->timerCallback();
    midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOff());

    // A hundred presses with nothing draining the queue stay within its bound, note-offs paired.
    for (int i = 0; i < 100; ++i)
        click (editor->playButton);
    midi = queued();
    EXPECT_LE ((int) midi.size(), TamblorProcessor::guiMidiQueueCapacity);
    int held = 0;
    for (const auto& m : midi)
        held += m.isNoteOn() ? 1 : (m.isNoteOff() ? -1 : 0);
    EXPECT_EQ (held, 0);

    // Closing the window while the key is held lets it go.
    play.mouseDown (mouseEvent (play, p, p));
    editor->mouseDown (mouseEvent (play, p, p));
    queued();
    editor.reset();
    midi = queued();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOff());
}

// Each header action by a click on its button: what it does to the sound and how many undo steps.
TEST_F (HeaderActionsTest, ActionsAndTheirUndoSteps)
{
    // Undo and redo arrows.
    processor->pushUndo (false);
    processor->setParameterValue ("oscDrive", 0.6f);
    auto before = steps();
    click (editor->undoButton);
    EXPECT_NEAR (value ("oscDrive"), 0.0f, 1e-4f);
    EXPECT_EQ (steps(), before - 1);
    click (editor->redoButton);
    EXPECT_NEAR (value ("oscDrive"), 0.6f, 1e-4f);

    // 0 CT: one step, halves away from zero; pressed again on a note it changes nothing.
    for (auto [from, to] : {std::pair {45.52f, 46.0f}, {45.47f, 45.0f}, {44.7f, 45.0f}})
    {
        tuneRootTo (from);
        before = steps();
        click (editor->zeroCentsButton);
        EXPECT_NEAR (root(), to, 0.011f) << from;
        EXPECT_EQ (steps(), before + 1) << from;
        click (editor->zeroCentsButton);
        EXPECT_EQ (steps(), before + 1) << from;
    }

    // Curve tabs: the view and the tab that is on; no undo step.
    before = steps();
    click (editor->ampTab);
    EXPECT_EQ (editor->envelopeEditor.getMode(), 1);
    EXPECT_TRUE (editor->ampTab.getToggleState());
    EXPECT_FALSE (editor->pitchTab.getToggleState());
    EXPECT_EQ (steps(), before);

    // A switch press: one step, and undo flips it back.
    const auto osc = value ("oscOn");
    click (editor->oscToggle);
    EXPECT_NE (value ("oscOn"), osc);
    EXPECT_EQ (steps(), before + 1);
    click (editor->undoButton);
    EXPECT_EQ (value ("oscOn"), osc);
}

TEST_F (HeaderActionsTest, FxTypeBoxIsOneStepOnlyWhenAChoiceWasMade)
{
    processor->setParameterValue ("fxType", 1.0f);
    const auto before = steps();

    // A press on the box's text lands on its label: still the box's press.
    auto* label = dynamic_cast<juce::Label*> (editor->fxTypeBox.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    const auto p = label->getLocalBounds().getCentre().toFloat();
    auto pressBox = [&]
    {
        juce::Component& box = editor->fxTypeBox;
        box.mouseDown (mouseEvent (*label, p, p));
        editor->mouseDown (mouseEvent (*label, p, p));
        box.mouseUp (mouseEvent (*label, p, p, {}));
        editor->mouseUp (mouseEvent (*label, p, p, {}));
    };

    // A right press opens no menu. The sound kept at such a press (or at a dismissed menu) must
    // not become the step of a later change from elsewhere: host automation on its own thread.
    {
        juce::Component& box = editor->fxTypeBox;
        const auto right = juce::ModifierKeys::rightButtonModifier;
        box.mouseDown (mouseEvent (*label, p, p, right));
        editor->mouseDown (mouseEvent (*label, p, p, right));
        box.mouseUp (mouseEvent (*label, p, p, {}));
        editor->mouseUp (mouseEvent (*label, p, p, {}));
        ASSERT_FALSE (editor->fxTypeBox.isPopupActive());
    }
    editor->timerCallback();
    editor->timerCallback();
    std::thread host ([this]
        { processor->setParameterValue ("fxType", 4.0f); });
    host.join();
    testing_helpers::pumpMessages(); // the box follows on the message thread
    ASSERT_EQ (editor->fxTypeBox.getSelectedId(), 5);
    EXPECT_EQ (steps(), before);
    processor->setParameterValue ("fxType", 1.0f);

    // Opened and dismissed: no step.
    pressBox();
    editor->fxTypeBox.hidePopup();
    EXPECT_EQ (steps(), before);

    // The menu's choice reaches the box a moment after the menu closed: a tick may come between.
    pressBox();
    editor->fxTypeBox.hidePopup();
    editor->timerCallback();
    editor->fxTypeBox.setSelectedId (4, juce::sendNotificationSync); // "Tube" chosen in the menu
    EXPECT_EQ (value ("fxType"), 3.0f);
    EXPECT_EQ (steps(), before + 1);
    processor->undo();
    EXPECT_EQ (value ("fxType"), 1.0f);

    // A host change afterwards is no step of the window's.
    const auto after = steps();
    processor->setParameterValue ("fxType", 2.0f);
    EXPECT_EQ (steps(), after);
}

TEST_F (HeaderActionsTest, InitAsksFirstAndCancelLeavesTheSound)
{
    processor->setParameterValue ("oscDrive", 0.6f);
    processor->pushUndo (false);

    click (editor->initButton);
    ASSERT_TRUE (editor->initNotice.isVisible());
    EXPECT_FALSE (editor->initNotice.toggle.getToggleState());
    EXPECT_EQ (editor->initNotice.primaryButton.getButtonText(), "RESET");
    click (editor->initNotice.secondButton);
    EXPECT_FALSE (editor->initNotice.isVisible());
    EXPECT_NEAR (value ("oscDrive"), 0.6f, 1e-4f);
    EXPECT_FALSE (processor->undoStack.empty());

    // Reset: the clean kick, no history left.
    click (editor->initButton);
    click (editor->initNotice.primaryButton);
    EXPECT_FALSE (editor->initNotice.isVisible());
    EXPECT_NEAR (value ("oscDrive"), 0.0f, 1e-4f);
    EXPECT_TRUE (processor->undoStack.empty());
    EXPECT_FALSE (EditorSettings::readBool ("initConfirmOff", false));

    // "Don't ask again" ticked: stored, and the next INIT resets at once.
    processor->setParameterValue ("oscDrive", 0.6f);
    click (editor->initButton);
    editor->initNotice.toggle.setToggleState (true, juce::dontSendNotification);
    click (editor->initNotice.primaryButton);
    EXPECT_TRUE (EditorSettings::readBool ("initConfirmOff", false));
    processor->setParameterValue ("oscDrive", 0.6f);
    editor = std::make_unique<TamblorEditor> (*processor);
    click (editor->initButton);
    EXPECT_FALSE (editor->initNotice.isVisible());
    EXPECT_NEAR (value ("oscDrive"), 0.0f, 1e-4f);
}

// The host restores a project while INIT asks; the window closes while it asks or shows a tip.
TEST_F (HeaderActionsTest, ConfirmationOverARestoredSoundOrAClosedWindow)
{
    processor->setParameterValue ("oscDrive", 0.6f);
    juce::MemoryBlock project;
    processor->getStateInformation (project);
    auto restoreProject = [&]
    {
        processor->setParameterValue ("oscDrive", 0.2f);
        processor->setStateInformation (project.getData(), (int) project.getSize());
        editor->timerCallback();
    };

    // CANCEL keeps the sound the host brought.
    click (editor->initButton);
    restoreProject();
    ASSERT_TRUE (editor->initNotice.isVisible());
    click (editor->initNotice.secondButton);
    EXPECT_NEAR (value ("oscDrive"), 0.6f, 1e-4f);

    // RESET resets what is there now.
    click (editor->initButton);
    restoreProject();
    click (editor->initNotice.primaryButton);
    EXPECT_NEAR (value ("oscDrive"), 0.0f, 1e-4f);

    // Closing the window while it asks and a tip is up changes nothing and leaves nothing open.
    processor->setParameterValue ("oscDrive", 0.4f);
    click (editor->initButton);
    ASSERT_NE (editor->helpTips, nullptr);
    editor->helpTips->displayTip ({20, 20}, "a tip");
    editor.reset();
    EXPECT_NEAR (value ("oscDrive"), 0.4f, 1e-4f);
    editor = std::make_unique<TamblorEditor> (*processor);
    EXPECT_FALSE (editor->initNotice.isVisible());
}

TEST (RootEntry, NotesAndFrequencies)
{
    const std::pair<const char*, float> notes[] = {
        {"A1", 45.0f},
        {"bb2", 58.0f},
        {"g#0", 32.0f},
        {"110 Hz", 45.0f},
        {"110", 45.0f},
        {"  a1 ", 45.0f},
        {"C", 24.0f},
        {"Db1", 37.0f},
        {"G8", 127.0f},
        {"C+1", 36.0f},
        {"c#-1", 13.0f},
        {"440hz", 69.0f},
    };
    for (auto [text, note] : notes)
    {
        const auto parsed = parseRootEntry (text);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_NEAR (*parsed, note, 1e-3f) << text;
    }

    for (const char* refused : {"", "H3", "C-2", "Cb2", "Fb1", "C major", "C9", "G#8", "8 Hz", "10", "A1x", "C--1", "hz", "-3"})
        EXPECT_FALSE (parseRootEntry (refused).has_value()) << refused;
}

TEST_F (HeaderActionsTest, TypedRootTunesTheKick)
{
    editor->rootValueLabel.showEditor();
    auto* field = editor->rootValueLabel.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    field->setText ("A1", false);
    editor->rootValueLabel.hideEditor (false);
    EXPECT_NEAR (root(), 45.0f, 0.011f);

    const auto offset = value ("pitchOffset");
    editor->rootValueLabel.showEditor();
    editor->rootValueLabel.getCurrentTextEditor()->setText ("Cb2", false);
    editor->rootValueLabel.hideEditor (false);
    EXPECT_EQ (value ("pitchOffset"), offset);
}

TEST_F (HeaderActionsTest, StageFaderRightPressTypesItsBoundary)
{
    const auto before = steps();
    click (editor->bodyFader.slider, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (steps(), before); // the press itself is no edit
    ASSERT_TRUE (editor->regionHzEditor.isVisible());
    EXPECT_EQ (editor->regionHzEditor.getText(), "262 Hz");
    const auto s = editor->bodyFader.slider.getBounds();
    EXPECT_EQ (editor->regionHzEditor.getBounds(), juce::Rectangle<int> (s.getX() + (s.getWidth() - 72) / 2, s.getY() + (s.getHeight() - 20) / 2, 72, 20));

    for (auto [typed, stored, added] : {std::tuple {"19", 4000.0, 0u}, {"4000 Hz", 4000.0, 0u}, {"15000", 10000.0, 1u}, {"abc", 10000.0, 0u}, {"10000", 10000.0, 0u}})
    {
        click (editor->punchFader.nameLabel, juce::ModifierKeys::rightButtonModifier);
        const auto at = steps();
        editor->regionHzEditor.setText (typed, false);
        editor->regionHzEditor.onReturnKey();
        EXPECT_FALSE (editor->regionHzEditor.isVisible());
        EXPECT_EQ (steps(), at + added) << typed;
        EXPECT_DOUBLE_EQ ((double) processor->parameters.state.getProperty ("hzAttack", 4000.0), stored) << typed;
    }
    EXPECT_DOUBLE_EQ ((double) processor->parameters.state.getProperty ("hzAttack"), 10000.0);
    EXPECT_DOUBLE_EQ ((double) processor->parameters.state.getProperty ("hzPunch", 262.0), 262.0);
}

TEST_F (HeaderActionsTest, ModeSwitchAndDrawFollowTheImportMode)
{
    EXPECT_EQ (editor->modeButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 SYNTH")));

    // DRAW outside SYNTHESIS stays off.
    editor->setDrawMode (true);
    EXPECT_FALSE (editor->envelopeEditor.isDrawMode());

    click (editor->modeButton);
    ASSERT_EQ (processor->importChoice.load(), 1) << editor->statusText;
    editor->timerCallback();
    EXPECT_TRUE (editor->drawButton.isVisible());
    EXPECT_EQ (editor->modeButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 SAMPLE")));

    click (editor->drawButton);
    EXPECT_TRUE (editor->envelopeEditor.isDrawMode());
    EXPECT_TRUE (editor->drawButton.getToggleState());

    // While drawing: PLAY needs no reminder, a knob press gets it once.
    click (editor->playButton);
    EXPECT_FALSE (editor->drawNotice.isVisible());
    click (editor->driveKnob.slider);
    EXPECT_TRUE (editor->drawNotice.isVisible());
    click (editor->drawNotice.primaryButton);
    EXPECT_FALSE (editor->drawNotice.isVisible());
    click (editor->driveKnob.slider);
    EXPECT_FALSE (editor->drawNotice.isVisible());

    // Back to SAMPLE leaves DRAW.
    click (editor->modeButton);
    EXPECT_EQ (processor->importChoice.load(), 0) << editor->statusText;
    EXPECT_FALSE (editor->envelopeEditor.isDrawMode());
}

TEST (HelpTipsTiming, ShownPerHoverAtTheWindowsPollingRate)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent, knobA, knobB;
    widgets::HelpTips tips (&parent);

    // The window asks every 123 ms while the mouse rests: one hover, its tip for 5.5 s.
    juce::uint32 t = 1000;
    EXPECT_TRUE (tips.hoverAllowsTip (knobA, t));
    for (; t < 1000 + 5500 - 123; t += 123)
        EXPECT_TRUE (tips.hoverAllowsTip (knobA, t + 123)) << t;
    EXPECT_TRUE (tips.hoverAllowsTip (knobA, 1000 + 5500));
    EXPECT_FALSE (tips.hoverAllowsTip (knobA, 1000 + 5500 + 100));
    EXPECT_FALSE (tips.hoverAllowsTip (knobA, 1000 + 5500 + 223));

    // Another control starts afresh; so does a return after the mouse left for longer than 300 ms.
    EXPECT_TRUE (tips.hoverAllowsTip (knobB, 7000));
    for (t = 7100; t <= 7100 + 5500; t += 100)
        EXPECT_TRUE (tips.hoverAllowsTip (knobA, t)) << t;
    t = 7100 + 5500 + 250;
    EXPECT_FALSE (tips.hoverAllowsTip (knobA, t)); // a short pause is the same hover
    EXPECT_TRUE (tips.hoverAllowsTip (knobA, t + 301));
}

