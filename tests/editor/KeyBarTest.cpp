#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/TamblorEditor.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace editor_test;

namespace
{
using Message = std::array<int, 3>; // status, data 1, data 2

Message noteOn (int note, int velocity)
{
    return {0x90, note, velocity};
}
Message noteOff (int note)
{
    return {0x80, note, 0};
}
Message bend (int value)
{
    return {0xe0, value & 0x7f, value >> 7};
}

struct KeyBarTest : ::testing::Test
{
    KeyBarTest()
    {
        useTemporaryHome();
        processor->prepareToPlay (44100.0, 256);
        bar->setSize (980, 62);
        bar->setVisible (true);
    }

    // The editor's queue, emptied.
    std::vector<Message> takeQueue()
    {
        std::vector<Message> out;
        for (const auto m : processor->getQueuedGuiMidi())
            out.push_back ({m.data[0], m.data[1], m.data[2]});
        const juce::ScopedLock lock (processor->guiMidiLock);
        processor->guiMidiQueue.clear();
        processor->guiPendingBend = -1;
        return out;
    }

    void runBlocks (int n)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < n; ++i)
        {
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
    }

    void press (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (mouseEvent (c, p, p, mods));
        pressedAt = p;
    }
    void dragTo (juce::Component& c, juce::Point<float> p)
    {
        c.mouseDrag (mouseEvent (c, p, pressedAt, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    void release (juce::Component& c, juce::Point<float> p) { c.mouseUp (mouseEvent (c, p, pressedAt, juce::ModifierKeys())); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<widgets::KeyBar> bar = std::make_unique<widgets::KeyBar> (*processor);
    widgets::Keyboard& keys = bar->keyboard;
    widgets::BendWidget& wheel = bar->bendWidget;
    juce::Point<float> pressedAt;
};

// 29 white keys over 640 px: 22.07 px each.
constexpr float kw = 640.0f / 29.0f;
} // namespace

TEST_F (KeyBarTest, LaysItsPartsOutFromTheBottom)
{
    const std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> table[] = {
        {"wheel", {wheel.getBounds(), {19, 9, 54, 44}}},
        {"keyboard", {keys.getBounds(), {84, 8, 640, 46}}},
        {"legato", {bar->legatoSwitch.getBounds(), {746, 13, 92, 16}}},
        {"always", {bar->alwaysSwitch.getBounds(), {746, 33, 92, 16}}},
        {"glide knob", {bar->glideSlider.getBounds(), {866, 7, 26, 26}}},
        {"glide value", {bar->glideValueLabel.getBounds(), {852, 34, 54, 11}}},
        {"glide caption", {bar->glideLabel.getBounds(), {852, 45, 54, 11}}},
    };
    for (const auto& [what, rects] : table)
        EXPECT_EQ (rects.first, rects.second) << what;

    // Half open, everything sits 31 px higher up and the keyboard keeps its size.
    bar->setSize (980, 31);
    EXPECT_EQ (keys.getBounds(), juce::Rectangle<int> (84, -23, 640, 46));
    EXPECT_EQ (bar->glideValueLabel.getText(), "50 ms");
    EXPECT_EQ (bar->glideLabel.getText(), "GLIDE");
}

TEST_F (KeyBarTest, KeyAtFindsBlackKeysAboveAndWhiteKeysBelow)
{
    const struct
    {
        int x, y, note;
    } cases[] {
        {22, 0, 37},              // top of the C / D boundary: C#
        {21, 45, 36},             // bottom, left of it: C
        {23, 45, 38},             // bottom, right of it: D
        {23, 28, 38},             // just below the black keys' 60 % (27.6)
        {0, 0, 36},               // the first key's corner
        {639, 45, 84},            // the last key
        {(int) (27 * kw), 0, 82}, // A# before the last B
        {640, 10, -1},            // x = width
        {100, 46, -1},            // y = height
        {-1, 10, -1},
    };
    keys.setSize (640, 46);
    for (const auto& c : cases)
        EXPECT_EQ (keys.keyAt ({c.x, c.y}), c.note) << c.x << ", " << c.y;

    EXPECT_EQ (widgets::Keyboard::noteName (60), "C3");
    EXPECT_EQ (widgets::Keyboard::noteName (37), "C#1");
    EXPECT_EQ (widgets::Keyboard::noteName (84), "C5");
}

TEST_F (KeyBarTest, KeysQueueTheirNotesWithVelocityByHeight)
{
    const struct
    {
        float x, y;
        std::vector<Message> messages;
    } cases[] {
        {2.0f, 45.0f, {noteOn (36, 127), noteOff (36)}},            // the lowest key, lower sixth: full
        {638.0f, 45.0f, {noteOn (84, 127), noteOff (84)}},          // the highest key
        {2.0f, 0.0f, {noteOn (36, 25), noteOff (36)}},              // very top: 0.2
        {3.0f * kw + 2.0f, 23.0f, {noteOn (41, 76), noteOff (41)}}, // F, halfway down: 0.6
        {640.0f, 10.0f, {}},                                        // off the keys: nothing
    };
    for (const auto& c : cases)
    {
        press (keys, {c.x, c.y});
        release (keys, {c.x, c.y});
        EXPECT_EQ (takeQueue(), c.messages) << c.x << ", " << c.y;
    }
}

TEST_F (KeyBarTest, DraggingAcrossKeysSendsTheNewNoteBeforeTheOldOff)
{
    press (keys, {2.0f, 40.0f});
    dragTo (keys, {kw + 2.0f, 40.0f}); // D
    dragTo (keys, {kw + 5.0f, 40.0f}); // still D: nothing
    dragTo (keys, {900.0f, 40.0f});    // off the keys: D keeps sounding
    EXPECT_EQ (keys.pressedNote, 38);
    release (keys, {900.0f, 40.0f});

    const std::vector<Message> expected {noteOn (36, 127), noteOn (38, 114), noteOff (36), noteOff (38)};
    EXPECT_EQ (takeQueue(), expected);
    EXPECT_EQ (keys.pressedNote, -1);
}

TEST_F (KeyBarTest, KeysBendsLegatoAndGlideReachTheSynth)
{
    processor->setParameterValue ("keytrack", 1.0f);
    processor->setKeyHome (60);

    // LEGATO by a click: one undo step first, then the parameter.
    const auto steps = processor->undoStack.size();
    bar->legatoSwitch.triggerClick();
    testing_helpers::pumpMessages (30);
    EXPECT_TRUE (bar->legatoSwitch.getToggleState());
    EXPECT_TRUE (processor->getParameterSnapshot().legato);
    EXPECT_EQ (processor->undoStack.size(), steps + 1);

    bar->glideSlider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor->getParameterSnapshot().glide, 120.0f, 0.5f);
    EXPECT_EQ (bar->glideValueLabel.getText(), "120 ms");

    // A key held, the next one pressed while it sounds: under legato the same voice glides there.
    press (keys, {2.0f, 40.0f});
    runBlocks (1);
    EXPECT_EQ (processor->liveSynth.soundingNote.load(), 36);
    dragTo (keys, {4.0f * kw + 2.0f, 40.0f}); // G
    runBlocks (1);
    EXPECT_EQ (processor->liveSynth.soundingNote.load(), 43);

    // The wheel all the way up: the synth's bend follows it.
    press (wheel, {7.0f, 0.0f});
    runBlocks (20);
    EXPECT_NEAR (processor->liveSynth.publishedBend.load(), 1.0f, 0.01f);
    release (wheel, {7.0f, 0.0f});
    runBlocks (20);
    EXPECT_NEAR (processor->liveSynth.publishedBend.load(), 0.0f, 0.01f) << "the wheel springs back";
    release (keys, {4.0f * kw + 2.0f, 40.0f});
}

TEST_F (KeyBarTest, LegatoAndAlwaysUndoAndFollowTheHost)
{
    for (auto* sw : {&bar->legatoSwitch, &bar->alwaysSwitch})
    {
        const auto* id = sw == &bar->legatoSwitch ? "legato" : "porta";
        const auto steps = processor->undoStack.size();
        sw->triggerClick();
        testing_helpers::pumpMessages (30);
        EXPECT_FLOAT_EQ (processor->getParameterValue (id), 1.0f) << id;
        EXPECT_EQ (processor->undoStack.size(), steps + 1) << id;
        processor->undo();
        EXPECT_FLOAT_EQ (processor->getParameterValue (id), 0.0f) << id;
        EXPECT_FALSE (sw->getToggleState()) << id;

        // Automation moves the switch and records nothing.
        processor->setParameterValue (id, 1.0f);
        EXPECT_TRUE (sw->getToggleState()) << id;
        EXPECT_EQ (processor->undoStack.size(), steps) << id;
    }
}

TEST_F (KeyBarTest, PillSwitchesShowTheirStateOnTheKnobSide)
{
    // 92 x 16: the 22 x 12 pill from (0, 2); its 7 px knob centred 6.5 px from the end it is at.
    auto& sw = bar->legatoSwitch;
    const struct
    {
        bool on;
        int knobX, otherX;
        juce::Colour knob, pill;
    } cases[] {
        {false, 6, 16, juce::Colour (0xffb8bcc2), juce::Colour (0xff1b1d20)},
        {true, 15, 5, juce::Colour (0xff10231c), juce::Colour (0xe64cc4a6)},
    };
    for (const auto& c : cases)
    {
        sw.setToggleState (c.on, juce::dontSendNotification);
        const auto image = sw.createComponentSnapshot (sw.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (c.knobX, 8), c.knob) << c.on;
        const auto pill = image.getPixelAt (c.otherX, 8);
        EXPECT_EQ (pill.getAlpha(), c.pill.getAlpha()) << c.on;
        EXPECT_NEAR (pill.getGreen(), c.pill.getGreen(), 2) << c.on;
    }
}

TEST_F (KeyBarTest, WheelSendsOnlyWhenItsValueChanges)
{
    // 44 px high: the centre at y 22, full scale 15 px above and below it.
    wheel.setSize (54, 44);
    const struct
    {
        float y, position;
    } cases[] {{22.0f, 0.0f}, {7.0f, 1.0f}, {37.0f, -1.0f}, {-50.0f, 1.0f}, {90.0f, -1.0f}, {14.5f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (wheel.positionAt (c.y), c.position) << c.y;

    press (wheel, {7.0f, 17.0f}); // a third up
    EXPECT_EQ (takeQueue(), std::vector<Message> {bend (10922)});
    dragTo (wheel, {7.0f, 17.0f});
    dragTo (wheel, {8.0f, 17.0f});
    EXPECT_TRUE (takeQueue().empty()) << "the same 14-bit value is not sent again";
    dragTo (wheel, {7.0f, 7.0f});
    EXPECT_EQ (takeQueue(), std::vector<Message> {bend (16383)});
    release (wheel, {7.0f, 7.0f});
    EXPECT_EQ (takeQueue(), std::vector<Message> {bend (8192)});
    EXPECT_FLOAT_EQ (wheel.wheelPosition, 0.0f);

    // Right of the strip, or with the right button, a press bends nothing.
    press (wheel, {30.0f, 7.0f});
    press (wheel, {7.0f, 7.0f}, juce::ModifierKeys::rightButtonModifier);
    release (wheel, {7.0f, 7.0f});
    EXPECT_TRUE (takeQueue().empty());
}

TEST_F (KeyBarTest, WheelShowsAHostsPitchWheel)
{
    // The host's wheel all the way up: the drawn wheel follows the synth's smoothed bend.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    juce::AudioBuffer<float> buffer (2, 256);
    processor->processBlock (buffer, midi);
    runBlocks (20);
    ASSERT_NEAR (processor->liveSynth.publishedBend.load(), 1.0f, 0.01f);
    testing_helpers::pumpMessages (120);
    EXPECT_NEAR (wheel.wheelPosition, 1.0f, 0.01f);

    // 44 px high: the thumb sits 15 px above the centre (y 22), lit while off centre.
    const auto image = wheel.createComponentSnapshot (wheel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (7, 7), Theme::accent());
    EXPECT_NE (image.getPixelAt (7, 22), juce::Colour (0xffb8bcc2));

    // While the mouse holds the wheel it shows the mouse, not the synth.
    press (wheel, {7.0f, 22.0f});
    testing_helpers::pumpMessages (120);
    EXPECT_FLOAT_EQ (wheel.wheelPosition, 0.0f);
    release (wheel, {7.0f, 22.0f});
}

TEST_F (KeyBarTest, LongWheelDragWithoutProcessingLeavesTheQueueUsable)
{
    // No audio device: nothing drains the queue during a long drag.
    press (wheel, {7.0f, 22.0f});
    for (int i = 0; i < 5000; ++i)
        dragTo (wheel, {7.0f, 7.0f + (float) (i % 31)});
    dragTo (wheel, {7.0f, 17.0f}); // a third up

    press (keys, {2.0f, 45.0f});
    std::vector<Message> waiting;
    for (const auto m : processor->getQueuedGuiMidi())
        waiting.push_back ({m.data[0], m.data[1], m.data[2]});
    EXPECT_EQ (waiting, (std::vector<Message> {noteOn (36, 127), bend (10922)}));

    processor->setParameterValue ("keytrack", 1.0f);
    runBlocks (20);
    EXPECT_EQ (processor->liveSynth.soundingNote.load(), 36);
    EXPECT_NEAR (processor->liveSynth.publishedBend.load(), 1.0f / 3.0f, 0.01f) << "the last bend arrived";
    release (keys, {2.0f, 45.0f});
    release (wheel, {7.0f, 17.0f});
}

TEST_F (KeyBarTest, HidingOrClosingLetsGoOfTheKeyAndTheWheel)
{
    press (keys, {2.0f, 45.0f});
    press (wheel, {7.0f, 7.0f});
    takeQueue();

    bar->setVisible (false);
    EXPECT_EQ (takeQueue(), (std::vector<Message> {noteOff (36), bend (8192)}));
    // The releases that arrive later send nothing more.
    release (keys, {2.0f, 45.0f});
    release (wheel, {7.0f, 7.0f});
    dragTo (keys, {300.0f, 45.0f});
    EXPECT_TRUE (takeQueue().empty());

    bar->setVisible (true);
    press (keys, {kw + 2.0f, 45.0f});
    press (wheel, {7.0f, 37.0f});
    takeQueue();
    bar.reset();
    EXPECT_EQ (takeQueue(), (std::vector<Message> {noteOff (38), bend (8192)}));
}

TEST_F (KeyBarTest, ClosingMidGlideDragEndsTheHostGesture)
{
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        int begins = 0, ends = 0;
    } gestures;
    auto* glide = processor->parameters.getParameter ("glide");
    glide->addListener (&gestures);

    auto& knob = bar->glideSlider;
    knob.mouseDown (mouseEvent (knob, {13.0f, 13.0f}, {13.0f, 13.0f}));
    knob.mouseDrag (mouseEvent (knob, {13.0f, 0.0f}, {13.0f, 13.0f}, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0);
    bar.reset();
    EXPECT_EQ (gestures.ends, 1);
    glide->removeListener (&gestures);
}

TEST_F (KeyBarTest, TypedBendRangesAreClampedAndUndoable)
{
    wheel.setSize (54, 44);
    const struct
    {
        float y;
        const char* typed;
        const char* id;
        float stored;
    } cases[] {{5.0f, "99", "bendUp", 24.0f}, {30.0f, "7", "bendDown", 7.0f}, {5.0f, "", "bendUp", 0.0f}};
    for (const auto& c : cases)
    {
        const auto steps = processor->undoStack.size();
        wheel.mouseDoubleClick (mouseEvent (wheel, {30.0f, c.y}, {30.0f, c.y}, juce::ModifierKeys::leftButtonModifier, 2));
        ASSERT_TRUE (wheel.rangeEditor.isVisible());
        EXPECT_EQ (wheel.rangeEditor.getY(), c.y < 22.0f ? 1 : 22);
        wheel.rangeEditor.setText (c.typed, false);
        wheel.applyRangeText();
        EXPECT_FLOAT_EQ (processor->getParameterValue (c.id), c.stored) << c.typed;
        EXPECT_EQ (processor->undoStack.size(), steps + 1) << c.typed;
        EXPECT_FALSE (wheel.rangeEditor.isVisible());
        EXPECT_EQ (wheel.editingRange, -1);
    }

    // Escape: nothing changes.
    processor->setParameterValue ("bendDown", 2.0f);
    wheel.mouseDoubleClick (mouseEvent (wheel, {30.0f, 30.0f}, {30.0f, 30.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (wheel.rangeEditor.getText(), "2");
    wheel.rangeEditor.setText ("12", false);
    wheel.rangeEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    testing_helpers::pumpMessages (30);
    EXPECT_FALSE (wheel.rangeEditor.isVisible());
    wheel.applyRangeText();
    EXPECT_FLOAT_EQ (processor->getParameterValue ("bendDown"), 2.0f);
}

TEST_F (KeyBarTest, KeyboardShowsTheSoundingAndHomeKeys)
{
    // With keytracking on the processor's home key follows the pitch curve's natural key.
    processor->setParameterValue ("keytrack", 1.0f);
    processor->setKeyHome (36);
    bar->refreshKeys();
    EXPECT_EQ (processor->getKeyHome(), processor->getNaturalKey());
    EXPECT_EQ (keys.homeKey, processor->getNaturalKey());

    press (keys, {kw * 2.0f + 2.0f, 45.0f}); // E1
    bar->refreshKeys();
    EXPECT_EQ (keys.soundingNote, 40);
    const auto image = keys.createComponentSnapshot (keys.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt ((int) (kw * 2.5f), 35), Theme::accent()) << "the held key is lit";
    EXPECT_EQ (image.getPixelAt ((int) (kw * 3.5f), 35), juce::Colour (0xffe8eaed)) << "the next one is not";
    release (keys, {kw * 2.0f + 2.0f, 45.0f});

    // A black home key gets a dot, 2 px left of its centre and 6 px above the black keys' bottom.
    keys.homeKey = 61;
    keys.soundingNote = -1;
    const auto dotted = keys.createComponentSnapshot (keys.getLocalBounds(), true, 1.0f);
    const auto centre = (int) (15.0f * kw); // C#3 sits on the boundary before D3, the 16th white key
    EXPECT_EQ (dotted.getPixelAt (centre, (int) (0.6f * 46.0f) - 4), Theme::accent());
    EXPECT_EQ (dotted.getPixelAt (centre, (int) (0.6f * 46.0f) - 10), juce::Colour (0xff1b1d20));
}

TEST (KeyBarSwitch, KeytrackSwitchedOnStartsFromTheNaturalHomeKey)
{
    useTemporaryHome();
    TamblorProcessor processor;
    {
        TamblorEditor editor (processor);
        processor.setKeyHome (36); // no pitch curve ends there: the natural key is 55..66
        ASSERT_NE (processor.getNaturalKey(), 36);

        clickInOrder (editor, editor.keytrackToggle);
        ASSERT_TRUE (editor.keytrackToggle.getToggleState());
        EXPECT_EQ (processor.getKeyHome(), processor.getNaturalKey()) << "at the click, before any timer ran";
    }
    freshSettings(); // no settings file left for the next test
}

TEST (KeyBarSlide, OpensClosesAndTurnsBackWithoutAJump)
{
    useTemporaryHome();
    TamblorProcessor processor;
    {
        TamblorEditor editor (processor);
        // The key bar's height as the slide runs, polled every few ms until done or 3 s passed.
        const auto follow = [&editor] (const std::function<bool()>& done)
        {
            std::vector<int> seen;
            for (const auto start = juce::Time::getMillisecondCounter();
                 ! done() && juce::Time::getMillisecondCounter() - start < 3000;)
            {
                testing_helpers::pumpMessages (4);
                seen.push_back (editor.keyBarHeight);
            }
            return seen;
        };

        processor.setParameterValue ("keytrack", 1.0f);
        editor.updateKeyBar();
        EXPECT_TRUE (editor.keyBar.isVisible()) << "shown at once, still 0 px high";
        const auto opening = follow ([&] { return editor.keyBarHeight >= 31; });
        const auto turnedAt = editor.keyBarHeight;
        ASSERT_LT (turnedAt, 62) << "caught half open";

        // Off while it opens: it turns back from where it is.
        processor.setParameterValue ("keytrack", 0.0f);
        editor.updateKeyBar();
        const auto closing = follow ([&] { return ! editor.keyBar.isVisible(); });
        // Only down, starting near where it turned (a slow machine may show a later first step).
        ASSERT_FALSE (closing.empty());
        EXPECT_TRUE (std::is_sorted (closing.rbegin(), closing.rend()));
        const auto firstStep = std::find_if (closing.begin(), closing.end(), [turnedAt] (int h) { return h != turnedAt; });
        ASSERT_NE (firstStep, closing.end());
        EXPECT_LT (*firstStep, turnedAt);
        EXPECT_GE (*firstStep, turnedAt / 3);
        EXPECT_EQ (editor.keyBarHeight, 0);
        EXPECT_EQ (editor.getHeight(), 724);

        processor.setParameterValue ("keytrack", 1.0f);
        const auto reopening = follow ([&] { return editor.keyBarHeight == 62; });
        EXPECT_TRUE (std::is_sorted (reopening.begin(), reopening.end())) << "only up";
        EXPECT_EQ (editor.getHeight(), 786);
        EXPECT_TRUE (editor.keyBar.isVisible());
        EXPECT_FALSE (opening.empty());
    }
    freshSettings();
}

// Captions and tips of the key bar, written out.
TEST_F (KeyBarTest, EveryPartKeepsItsOwnCaptionAndTip)
{
    const std::pair<juce::String, const char*> texts[] = {
        {bar->glideSlider.getTooltip(),
            "GLIDE: the time (ms) the pitch slides to a new key (LEGATO: while a note is still held; ALWAYS: every new note)."},
        {bar->legatoSwitch.getTooltip(),
            "LEGATO: a new key while a note is still held slides the pitch instead of restarting the kick."},
        {bar->alwaysSwitch.getTooltip(),
            "ALWAYS: glide on every note (portamento), not only on overlapping notes. Every new note starts on the previous key and slides to it in GLIDE ms (808 style)."},
        {keys.getTooltip(), "Keyboard: click to play the kick on a key (C3 = as designed). Drag to another key; release to stop."},
        {wheel.getTooltip(),
            "PITCH BEND: drag the wheel (it springs back) or use your MIDI pitch wheel. Double-click the numbers to set the range up / down (semitones)."},
        {bar->legatoSwitch.getButtonText(), "LEGATO"},
        {bar->alwaysSwitch.getButtonText(), "ALWAYS"},
        {bar->glideLabel.getText(), "GLIDE"},
    };
    for (const auto& [actual, expected] : texts)
        EXPECT_EQ (actual, juce::String (expected));
}
