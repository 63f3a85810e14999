#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/PresetMenuOrder.h"
#include "editor/RootNoteText.h"
#include "editor/TamblorEditor.h"
#include "look/LookTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editor_test;

namespace
{
struct RefreshTimerTest : ::testing::Test
{
    ~RefreshTimerTest() override { editor_test::freshSettings(); } // no settings left for the next test

    const juce::File settingsFile = freshSettings();
    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);

    // The timer is driven by hand: one call is one 50 ms tick.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    void useCurve (int index, bool inUse)
    {
        auto set = *processor->getEnvelopeSet();
        set.curves[(size_t) index].points = {{0.0f, 0.3f}, {1.0f, inUse ? 0.9f : 0.3f}};
        processor->setEnvelopeSet (set);
        ++processor->changeCounter; // as the curve editor commits
    }

    juce::Image curveView() { return editor->envelopeEditor.createComponentSnapshot (editor->envelopeEditor.getLocalBounds(), true, 1.0f); }
};
} // namespace

TEST_F (RefreshTimerTest, ChangedSoundReachesLabelsAndCurveFlagsOnTheNextTick)
{
    tick();
    ASSERT_EQ (editor->lastChangeCount, processor->changeCounter.load());
    editor->driveKnob.valueLabel.setText ("stale", juce::dontSendNotification);

    // Nothing changed: the tick leaves the labels alone.
    tick();
    EXPECT_EQ (editor->driveKnob.valueLabel.getText(), "stale");

    useCurve (0, true);         // DRIVE's curve in use
    useCurve (13, true);        // the low cut's curve
    editor->selectCurveTab (2); // a tab change in the same 50 ms must not swallow the change
    tick();
    EXPECT_NE (editor->driveKnob.valueLabel.getText(), "stale");
    EXPECT_EQ (editor->driveKnob.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff4cc4a6));
    EXPECT_EQ (editor->h2Knob.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff9aa0a6));
    EXPECT_TRUE (editor->rangeFader.curveOn[0]);
    EXPECT_FALSE (editor->rangeFader.curveOn[1]);

    useCurve (0, false);
    editor->selectKnobCurve (3);
    tick();
    EXPECT_EQ (editor->driveKnob.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff9aa0a6));
}

TEST_F (RefreshTimerTest, UndoButtonsFollowTheHistory)
{
    processor->undoStack.clear();
    processor->redoStack.clear();
    tick();
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_FALSE (editor->redoButton.isEnabled());

    processor->pushUndo (false);
    processor->setParameterValue ("oscDrive", 0.7f);
    tick();
    EXPECT_TRUE (editor->undoButton.isEnabled());
    EXPECT_FALSE (editor->redoButton.isEnabled());

    processor->undo();
    tick();
    EXPECT_FALSE (editor->undoButton.isEnabled());
    EXPECT_TRUE (editor->redoButton.isEnabled());
}

TEST_F (RefreshTimerTest, NoteFlashFadesAndEndsAt600ms)
{
    tick();
    const auto dark = curveView();

    // Well inside and past the 600 ms: the clock runs on between setting the time and the tick
    // (slow under the sanitizers).
    for (auto [ago, flashes] : {std::pair {10u, true}, {450u, true}, {600u, false}, {5000u, false}})
    {
        processor->lastNoteOnTime = juce::Time::getMillisecondCounter() - ago;
        tick();
        EXPECT_EQ (! look_test::sameImage (curveView(), dark), flashes) << ago;
    }

    // 0 means no note yet, even when the counter is near 0 or has wrapped.
    processor->lastNoteOnTime = 0;
    tick();
    EXPECT_TRUE (look_test::sameImage (curveView(), dark));
    processor->lastNoteOnTime = juce::Time::getMillisecondCounter() - 10;
    tick();
    EXPECT_FALSE (look_test::sameImage (curveView(), dark));
}

TEST_F (RefreshTimerTest, StatusMessageClearsAtItsTime)
{
    editor->showStatus ("SAMPLE TOO SHORT");
    tick();
    EXPECT_EQ (editor->statusText, "SAMPLE TOO SHORT");
    const auto expiry = editor->statusExpiryMs;
    EXPECT_NEAR ((double) (expiry - juce::Time::currentTimeMillis()), 4000.0, 200.0);

    editor->statusExpiryMs = juce::Time::currentTimeMillis() + 50;
    tick();
    EXPECT_EQ (editor->statusText, "SAMPLE TOO SHORT");
    editor->statusExpiryMs = juce::Time::currentTimeMillis();
    tick();
    EXPECT_TRUE (editor->statusText.isEmpty());
}

TEST_F (RefreshTimerTest, BoxesNameTheLoadedPresetAndClick)
{
    editor->presetNames = {"Alpha", "Beta", "Kicks/Gamma"};
    editor->presetBox.clear (juce::dontSendNotification);
    editor->presetBox.addItemList ({"Alpha", "Beta", "Gamma"}, 1);

    const std::pair<const char*, int> presets[] = {{"Beta", 2}, {"Kicks/Gamma", 3}, {"beta", 0}, {"Elsewhere/Delta", 0}};
    for (auto [name, id] : presets)
    {
        processor->presetName = name;
        tick();
        EXPECT_EQ (editor->presetBox.getSelectedId(), id) << name;
        EXPECT_EQ (editor->presetBox.getText(), juce::String (name).fromLastOccurrenceOf ("/", false, false)) << name;
    }

    // A click from elsewhere: no item, its name after the last "/".
    processor->clickName = "Folder/My Click";
    tick();
    EXPECT_EQ (editor->clickBox.getSelectedId(), 0);
    EXPECT_EQ (editor->clickBox.getText(), "My Click");
}

// An open menu keeps its items and its selection: the rebuild and the re-selection wait.
TEST_F (RefreshTimerTest, NothingMovesUnderAnOpenMenu)
{
    editor->presetNames = {"Alpha", "Beta"};
    editor->presetBox.clear (juce::dontSendNotification);
    editor->presetBox.addItemList (editor->presetNames, 1);
    processor->presetName = "Alpha";
    tick();
    ASSERT_EQ (editor->presetBox.getSelectedId(), 1);

    // A press opens the menu (shown on the next message round, which the test never runs).
    editor->presetBox.mouseDown (mouseEvent (editor->presetBox, {10.0f, 10.0f}, {10.0f, 10.0f}));
    ASSERT_TRUE (editor->presetBox.isPopupActive());
    processor->presetName = "Beta";
    const auto stale = editor->presetNames;
    tick (80); // two rounds of re-listing
    EXPECT_EQ (editor->presetBox.getSelectedId(), 1);
    EXPECT_EQ (editor->presetNames, stale);
    editor->presetBox.hidePopup();

    tick();
    EXPECT_EQ (editor->presetBox.getSelectedId(), 2);
}

// Every 2 s the lists on disk are read again. A box is rebuilt only when its list changed, as
// compared in the order it shows (names in a folder after the others), and not under either
// open menu: the menu's ids belong to the list it was opened with.
TEST_F (RefreshTimerTest, RelistRebuildsOnlyForANewListAndNotUnderAnOpenMenu)
{
    ASSERT_TRUE (processor->savePreset ("Zeta"));
    ASSERT_TRUE (processor->savePreset ("Aaa/Beat"));
    editor->rebuildPresetMenu();
    editor->rebuildClickMenu();
    // A mark on the first item shows whether a box was rebuilt.
    auto mark = [this]
    {
        editor->presetBox.changeItemText (editor->presetBox.getItemId (0), "mark");
        editor->clickBox.changeItemText (1, "mark");
    };
    mark();
    tick (80);
    EXPECT_EQ (editor->presetBox.getItemText (0), "mark");
    EXPECT_EQ (editor->clickBox.getItemText (0), "mark");

    // New on disk, but the click box's menu is open: neither box changes.
    ASSERT_TRUE (processor->savePreset ("Newer"));
    ASSERT_TRUE (processor->saveClickToLibrary ("Snap"));
    editor->clickBox.mouseDown (mouseEvent (editor->clickBox, {10.0f, 10.0f}, {10.0f, 10.0f}));
    ASSERT_TRUE (editor->clickBox.isPopupActive());
    tick (80);
    EXPECT_EQ (editor->presetBox.getItemText (0), "mark");
    EXPECT_FALSE (editor->presetNames.contains ("Newer"));
    EXPECT_FALSE (editor->userClickNames.contains ("Snap"));
    editor->clickBox.hidePopup();

    tick (40);
    EXPECT_TRUE (editor->presetNames.contains ("Newer"));
    EXPECT_TRUE (editor->userClickNames.contains ("Snap"));
    EXPECT_NE (editor->presetBox.getItemText (0), "mark");
}

TEST_F (RefreshTimerTest, LoadedPresetIsNamedInTheBox)
{
    ASSERT_TRUE (processor->savePreset ("Aaa/Beat"));
    editor->rebuildPresetMenu();
    ASSERT_TRUE (processor->loadPreset ("Aaa/Beat"));
    tick();
    EXPECT_EQ (editor->presetBox.getSelectedId(), editor->presetNames.indexOf ("Aaa/Beat") + 1);
    EXPECT_EQ (editor->presetBox.getText(), "Beat");
}

TEST (PresetMenuOrder, NamesWithoutAFolderComeFirstInTheirOwnOrder)
{
    EXPECT_EQ (presetMenuOrder ({"Alpha", "Drums/Hard", "beta", "Drums/Soft", "Gamma", "A/B/C"}),
        juce::StringArray ({"Alpha", "beta", "Gamma", "Drums/Hard", "Drums/Soft", "A/B/C"}));
    EXPECT_EQ (presetMenuOrder ({}), juce::StringArray());
}

TEST_F (RefreshTimerTest, NoiseSwitchShowsOnlyForAnalog)
{
    for (auto [type, visible] : {std::pair {5.0f, true}, {3.0f, false}, {5.0f, true}, {0.0f, false}})
    {
        processor->setParameterValue ("fxType", type);
        tick();
        EXPECT_EQ (editor->noiseToggle.isVisible(), visible) << type;
    }
}

// Shown with halves away from zero, the rule "0 CT" tunes by: the note shown is the one it goes to.
TEST (RootNoteText, NoteNameAndCents)
{
    const std::pair<double, const char*> cases[] = {
        {60.0, "C3"},
        {45.23, "A1  +23 ct"},
        {44.8, "A1  -20 ct"},
        {44.5, "A1  -50 ct"},
        {44.49, "G#1  +49 ct"},
        {45.004, "A1"},
        {44.996, "A1"},
        {44.995, "A1  -1 ct"},
        {31.35, "G0  +35 ct"},
        {0.0, "C-2"},
        {-0.4, "C-2  -40 ct"},
        {-0.5, ""},
        {-0.6, ""},
        {127.4, "G8  +40 ct"},
        {127.5, ""},
        {std::nan (""), ""},
        {HUGE_VAL, ""},
    };
    for (auto [note, text] : cases)
        EXPECT_EQ (rootNoteText (note), juce::String (text)) << note;
}

TEST_F (RefreshTimerTest, RootFieldFollowsTheSoundButNotWhileTyped)
{
    processor->setParameterValue ("pitchOffset", 5.0f);
    tick();
    const auto shown = rootNoteText (processor->getEnvelopeSet()->getRootNote (processor->getParameterSnapshot()));
    EXPECT_EQ (editor->rootValueLabel.getText(), shown);
    EXPECT_TRUE (shown.startsWith ("C1")); // 31.35 + 5

    editor->rootValueLabel.showEditor();
    ASSERT_TRUE (editor->rootValueLabel.isBeingEdited());
    processor->setParameterValue ("pitchOffset", 7.0f);
    tick();
    EXPECT_EQ (editor->rootValueLabel.getText(), shown);
    editor->rootValueLabel.hideEditor (true);
    tick();
    EXPECT_NE (editor->rootValueLabel.getText(), shown);
}

TEST_F (RefreshTimerTest, KeytrackOffByAHostKeepsTheKeyBarSettings)
{
    processor->setParameterValue ("keytrack", 1.0f);
    tick();
    processor->setParameterValue ("legato", 1.0f);
    processor->setParameterValue ("glide", 200.0f);

    // Automation, a project or an undo switches keytracking off: the values it brought stay.
    processor->setParameterValue ("keytrack", 0.0f);
    tick (3);
    EXPECT_EQ (processor->getParameterValue ("legato"), 1.0f);
    EXPECT_EQ (processor->getParameterValue ("glide"), 200.0f);

    // The user's own click on the switch resets them.
    clickInOrder (*editor, editor->keytrackToggle); // on
    ASSERT_TRUE (editor->keytrackToggle.getToggleState());
    EXPECT_EQ (processor->getParameterValue ("legato"), 1.0f);
    clickInOrder (*editor, editor->keytrackToggle); // off
    ASSERT_FALSE (editor->keytrackToggle.getToggleState());
    EXPECT_EQ (processor->getParameterValue ("legato"), 0.0f);
    EXPECT_EQ (processor->getParameterValue ("glide"), 50.0f);
    EXPECT_EQ (processor->getParameterValue ("bendUp"), 2.0f);
}

TEST_F (RefreshTimerTest, EscapeClosesTheImportPanelOnlyWithoutModifiers)
{
    editor->importPanel.setVisible (true);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (editor->importPanel.isVisible());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->importPanel.isVisible());
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}
