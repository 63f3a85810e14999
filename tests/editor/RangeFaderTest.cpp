/*
 * Drives the two-handle cut fader with hand-made mouse events and checks what reaches the
 * processor: cut frequencies, slopes, undo steps and the begin and end gestures a host would
 * receive. Tests set the parameters first, because the handles' positions follow from them, and
 * then press, drag or double-click at x positions worked out from the same log scale. The
 * processor's undo stack and the gesture counter are the two ledgers that most of the mouse tests
 * compare before and after. The last three tests call hit testing, caption text and painting
 * without any mouse input.
 */
#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/TamblorEditor.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace editor_test;

namespace
{
// The first colour must be fully opaque, so a pixel that was never painted can't pass for a dark
// colour. Each channel may differ by 2 to absorb rounding when translucent layers are blended.
bool closeColour (juce::Colour a, juce::Colour b)
{
    auto near = [] (juce::uint8 x, juce::uint8 y)
    { return std::abs ((int) x - (int) y) <= 2; };
    return a.getAlpha() == 255 && near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue());
}

const char* const cutIds[] {"masterHP", "masterLP", "masterHPSlope", "masterLPSlope"};

// Counts the host gestures of the four cut parameters, as a host sees them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (TamblorProcessor& p)
    {
        // The listener callback delivers only a parameter index, so the index is mapped to its id
        // here, before listening starts. Tests can then look up counts by id.
        for (auto* id : cutIds)
        {
            auto* parameter = p.parameters.getParameter (id);
            parameters.push_back (parameter);
            ids[parameter->getParameterIndex()] = id;
            parameter->addListener (this);
        }
    }
    // The processor holds plain pointers to its listeners, so the counter has to take itself off
    // before it goes.
    ~GestureCounter() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    // Indexing a map creates a zero entry for a missing id, so a cut that had no gesture reads as
    // 0 in the expectations.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[ids[index]]; }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::map<int, juce::String> ids;
    std::map<juce::String, int> begins, ends;
};

struct RangeFaderTest : ::testing::Test
{
    RangeFaderTest()
    {
        useTemporaryHome();
        processor->setParameterValue ("masterHP", 100.0f);
        processor->setParameterValue ("masterLP", 5000.0f);
    }

    float value (const char* id) { return processor->getParameterValue (id); }
    size_t undoSteps() const { return processor->undoStack.size(); }

    // The framework's order for a double-click: down, up, down with 2 clicks, up, double-click.
    void doubleClick (juce::Point<float> p)
    {
        auto& f = fader();
        f.mouseDown (mouseEvent (f, p, p));
        f.mouseUp (mouseEvent (f, p, p, juce::ModifierKeys()));
        f.mouseDown (mouseEvent (f, p, p, juce::ModifierKeys::leftButtonModifier, 2));
        f.mouseUp (mouseEvent (f, p, p, juce::ModifierKeys(), 2));
        f.mouseDoubleClick (mouseEvent (f, p, p, juce::ModifierKeys::leftButtonModifier, 2));
    }

    // Fetched anew on each call because the fader is a member of the editor and dies with it.
    widgets::RangeFader& fader() { return editor->rangeFader; }

    // The order of these three members matters: the editor and the counter both refer to the
    // processor. Destruction runs backwards, so the editor closes first while the counter still
    // listens, then the counter unregisters, and the processor goes last.
    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    GestureCounter gestures {*processor};
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);
};
} // namespace

TEST_F (RangeFaderTest, EachZoneDragsTheParameterItBelongsTo)
{
    // The window's fader is 150 px wide: 20 Hz at x 12, 17 kHz at x 138. Low cut 100 Hz sits at
    // x 42.06, high cut 5000 Hz at x 115.14.
    ASSERT_EQ (fader().getWidth(), 150);
    // A press on a handle keeps the distance between pointer and centre, while a press elsewhere
    // jumps to the pointer. From 42 to 62 the centre goes from 42.06 to 62.06, giving 100 x
    // 850^(20/126) = 291.7 Hz. A press at 20 gives 20 x 850^(8/126) = 30.69 Hz, where 850 is 17000
    // / 20 and 126 the track's length in px.
    const struct
    {
        const char* zone;
        float from, to;
        const char* moved;
        float hz;
    } cases[] {
        {"low handle itself, dragged 20 px right", 42.0f, 62.0f, "masterHP", 291.7f},
        {"left of the low handle: jumps there", 20.0f, 20.0f, "masterHP", 30.69f},
        {"band, nearer the low handle", 70.0f, 70.0f, "masterHP", 446.2f},
        {"band, nearer the high handle", 90.0f, 90.0f, "masterLP", 1301.6f},
        {"high handle itself, dragged 10 px left", 115.0f, 105.0f, "masterLP", 2927.4f},
        {"right of the high handle, to the OFF end", 140.0f, 140.0f, "masterLP", 17000.0f},
        {"low handle dragged out of the window to the left", 42.0f, -300.0f, "masterHP", 20.0f},
        {"high handle dragged out of the window to the right", 115.0f, 900.0f, "masterLP", 17000.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        processor->setParameterValue ("masterHP", 100.0f);
        processor->setParameterValue ("masterLP", 5000.0f);
        // The two slopes get different values, so a drag that wrote to a slope or mixed up the two
        // would show.
        processor->setParameterValue ("masterHPSlope", 1.0f);
        processor->setParameterValue ("masterLPSlope", 3.0f);
        // Counts add up over the rows, so they start from zero after the setup and before the
        // drag.
        gestures.begins.clear();
        gestures.ends.clear();
        const auto steps = undoSteps();

        drag (fader(), {c.from, 27.0f}, {c.to, 27.0f});

        const juce::String moved (c.moved), other (moved == "masterHP" ? "masterLP" : "masterHP");
        // The tolerance is relative because the scale is logarithmic: 0.2 % is about 0.04 px
        // anywhere on the track.
        EXPECT_NEAR (value (c.moved), c.hz, c.hz * 0.002f);
        EXPECT_FLOAT_EQ (value (other.toRawUTF8()), other == "masterHP" ? 100.0f : 5000.0f);
        EXPECT_FLOAT_EQ (value ("masterHPSlope"), 1.0f);
        EXPECT_FLOAT_EQ (value ("masterLPSlope"), 3.0f);
        EXPECT_EQ (undoSteps(), steps + 1);
        // Exactly one pair per drag: a host records automation between begin and end, so a missing
        // end would leave the parameter held.
        EXPECT_EQ (gestures.begins[moved], 1);
        EXPECT_EQ (gestures.ends[moved], 1);
        EXPECT_EQ (gestures.begins[other], 0);
        // -1 means that no handle is held after the release.
        EXPECT_EQ (fader().dragged, -1);

        // The step was taken before the value moved.
        processor->undo();
        // Had the step been stored after the jump or the first move, undo would bring back a value
        // from within the drag.
        EXPECT_NEAR (value (c.moved), moved == "masterHP" ? 100.0f : 5000.0f, 0.01f);
    }
}

TEST_F (RangeFaderTest, APressOnTheHandleItselfMovesNothingAndTakesNoStep)
{
    const auto steps = undoSteps();
    // The centre is at 42.06, so 44 is 1.94 px off and still counts as on the handle. Press and
    // release share one point, so the press alone has to leave the value as it is.
    drag (fader(), {44.0f, 27.0f}, {44.0f, 27.0f});
    EXPECT_FLOAT_EQ (value ("masterHP"), 100.0f) << "no jump to the pointer, 2 px off the handle's centre";
    EXPECT_EQ (undoSteps(), steps);
    // Only the balance is checked: a click may open and close a gesture or have none at all.
    EXPECT_EQ (gestures.begins["masterHP"], gestures.ends["masterHP"]);
    // The click shows the handle's own curve: the low cut's.
    EXPECT_EQ (editor->envelopeEditor.curveIndex, 13);

    drag (fader(), {115.0f, 27.0f}, {115.0f, 27.0f});
    // The two handles map to neighbouring curves, 13 for the low cut and 14 for the high cut.
    EXPECT_EQ (editor->envelopeEditor.curveIndex, 14);
    EXPECT_FLOAT_EQ (value ("masterLP"), 5000.0f);
}

TEST_F (RangeFaderTest, DraggedHandlesKeepASemitoneApart)
{
    // Each drag goes far past the other handle, so the result is the limit itself. A semitone is a
    // factor of 2^(1/12), about 1.0595, taken as 1.06. In the last row 20 x 1.06 = 21.2 Hz would
    // be allowed by the gap, but the high cut's own minimum of 80 Hz is higher and wins.
    const struct
    {
        float hp, lp, from, to;
        const char* moved;
        float limit;
    } cases[] {
        {100.0f, 1000.0f, 42.0f, 149.0f, "masterHP", 943.4f},     // 1000 / 1.06
        {10000.0f, 17000.0f, 138.0f, 0.0f, "masterLP", 10600.0f}, // 10000 x 1.06
        {20.0f, 90.0f, 138.0f, 0.0f, "masterLP", 80.0f},          // never below its own range
    };
    for (const auto& c : cases)
    {
        processor->setParameterValue ("masterLP", c.lp);
        processor->setParameterValue ("masterHP", c.hp);
        processor->setParameterValue ("masterLP", c.lp);
        drag (fader(), {c.from, 27.0f}, {c.to, 27.0f});
        EXPECT_NEAR (value (c.moved), c.limit, 0.1f) << c.moved << " from " << c.hp << " / " << c.lp;
    }
}

TEST_F (RangeFaderTest, DoubleClickSwitchesAHandleOffWithOneStep)
{
    // In the third row the first press moves the low cut from 100 Hz to about 261 Hz, as x 60 is
    // 48 px into the track. Undo must still return to 100 and not to 261, so the jump and the
    // switch-off have to share one step.
    for (const auto& [x, id, off] : {std::tuple<float, const char*, float> {42.0f, "masterHP", 20.0f},
             {115.0f, "masterLP", 17000.0f},
             // Off the handle the first click makes it jump: still one step for the whole double-click.
             {60.0f, "masterHP", 20.0f}})
    {
        SCOPED_TRACE (id);
        processor->setParameterValue ("masterHP", 100.0f);
        processor->setParameterValue ("masterLP", 5000.0f);
        const auto before = value (id);
        const auto steps = undoSteps();
        gestures.begins.clear();
        gestures.ends.clear();

        doubleClick ({x, 27.0f});

        EXPECT_FLOAT_EQ (value (id), off);
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (gestures.begins[id], gestures.ends[id]);
        // The number of gestures is left open, since the first click may have its own, but at
        // least one must surround the change.
        EXPECT_GE (gestures.begins[id], 1);
        processor->undo();
        EXPECT_NEAR (value (id), before, 0.01f) << "one undo brings back the sound before the double-click";
    }

    // Outside the component: nothing.
    const auto steps = undoSteps();
    // Valid x positions run from 0 to 149, so 150 is the first one outside. The low cut is still
    // at 100 Hz from the last undo above.
    fader().mouseDoubleClick (mouseEvent (fader(), {150.0f, 27.0f}, {150.0f, 27.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_FLOAT_EQ (value ("masterHP"), 100.0f);
}

TEST_F (RangeFaderTest, SlopeMenuPicksTheSlopeOfItsOwnHandle)
{
    processor->setParameterValue ("masterLPSlope", 2.0f);
    processor->setParameterValue ("masterHPSlope", 0.0f);

    // Handle 1 is the high cut. Its slope 2 and the low cut's slope 0 differ, so a tick taken from
    // the wrong handle would show up as item 1.
    const auto menu = fader().makeSlopeMenu (1);
    juce::StringArray texts;
    int ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        if (item.isTicked)
            ticked = item.itemID;
    }
    // The section header comes through the iterator like an item, so it is part of the expected
    // list.
    EXPECT_EQ (texts, juce::StringArray ({"HIGH CUT slope", "12 dB / oct", "18 dB / oct", "24 dB / oct", "30 dB / oct", "36 dB / oct"}));
    // Item ids are the slope index plus one, because a popup menu returns 0 when it is dismissed.
    // Slope 2 therefore ticks item 3.
    EXPECT_EQ (ticked, 3);

    // A right press opens the menu and moves nothing.
    const auto steps = undoSteps();
    const auto hp = value ("masterHP");
    // A left press at x 20 would jump the low cut to 30.69 Hz, so an unchanged value proves that
    // the right button takes another path.
    fader().mouseDown (mouseEvent (fader(), {20.0f, 27.0f}, {20.0f, 27.0f}, juce::ModifierKeys::rightButtonModifier));
    fader().mouseUp (mouseEvent (fader(), {20.0f, 27.0f}, {20.0f, 27.0f}, juce::ModifierKeys()));
    // Closes the menu that the press opened, so it can't stay active into later tests.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_FLOAT_EQ (value ("masterHP"), hp);
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (gestures.begins["masterHP"], 0);

    // The high-cut handle's choice moves the high cut's slope, never the low cut's.
    fader().applySlopeChoice (1, 5);
    // Result 5 is slope index 4, the 36 dB entry.
    EXPECT_FLOAT_EQ (value ("masterLPSlope"), 4.0f);
    EXPECT_FLOAT_EQ (value ("masterHPSlope"), 0.0f);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (gestures.begins["masterLPSlope"], 1);
    EXPECT_EQ (gestures.ends["masterLPSlope"], 1);

    fader().applySlopeChoice (0, 2);
    EXPECT_FLOAT_EQ (value ("masterHPSlope"), 1.0f);
    EXPECT_FLOAT_EQ (value ("masterLPSlope"), 4.0f);
    // The fader keeps its own copy of the slope, which has to follow the parameter without waiting
    // for a refresh.
    EXPECT_EQ (fader().hpSlope, 1);

    // Dismissed, or the slope it already has: no step.
    fader().applySlopeChoice (0, 0);
    fader().applySlopeChoice (0, 2);
    // Only the two choices that changed something count. An empty step would make the next undo
    // appear to do nothing.
    EXPECT_EQ (undoSteps(), steps + 2);
    processor->undo();
    EXPECT_FLOAT_EQ (value ("masterHPSlope"), 0.0f);
}

TEST_F (RangeFaderTest, ClosingOrHidingMidDragEndsTheHostGesture)
{
    auto& f = fader();
    // The events are sent one by one, without a release, so that the drag is still open when the
    // fader is hidden. In each event the first point is the current position and the second is
    // where the press was.
    f.mouseDown (mouseEvent (f, {42.0f, 27.0f}, {42.0f, 27.0f}));
    f.mouseDrag (mouseEvent (f, {70.0f, 27.0f}, {42.0f, 27.0f}, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (gestures.begins["masterHP"], 1);
    EXPECT_EQ (gestures.ends["masterHP"], 0);
    f.setVisible (false);
    EXPECT_EQ (gestures.ends["masterHP"], 1);
    // The release that arrives later ends nothing twice.
    f.mouseUp (mouseEvent (f, {70.0f, 27.0f}, {42.0f, 27.0f}, juce::ModifierKeys()));
    EXPECT_EQ (gestures.ends["masterHP"], 1);
    f.setVisible (true);

    f.mouseDown (mouseEvent (f, {115.0f, 27.0f}, {115.0f, 27.0f}));
    f.mouseDrag (mouseEvent (f, {100.0f, 27.0f}, {115.0f, 27.0f}, juce::ModifierKeys::leftButtonModifier, 1, true));
    // Destroys the fader in the middle of a drag, so its teardown has to close the gesture while
    // the processor still exists. The reference f dangles from here on and must not be used.
    editor.reset();
    EXPECT_EQ (gestures.begins["masterLP"], 1);
    EXPECT_EQ (gestures.ends["masterLP"], 1);
}

TEST_F (RangeFaderTest, AFaderWithoutATrackNeverSetsNaN)
{
    // The track is the width less 12 px at each side, so these widths give lengths of -24, -14 and
    // 0 px.
    for (const int width : {0, 10, 24})
    {
        auto& f = fader();
        f.setSize (width, 54);
        // 12 is where a 24 px fader's zero-length track lies: the division there is 0 / 0.
        for (const float x : {0.0f, 5.0f, 12.0f, 30.0f, -40.0f})
        {
            // Dragging both ways moves the pointer across the degenerate track from either side,
            // and a NaN would stay in the parameter once written.
            drag (f, {x, 27.0f}, {x + 17.0f, 27.0f});
            drag (f, {x + 17.0f, 27.0f}, {x, 27.0f});
            doubleClick ({x, 27.0f});
            EXPECT_TRUE (std::isfinite (f.xToFrequency (x))) << width << " px at x " << x;
        }
        EXPECT_TRUE (std::isfinite (value ("masterHP"))) << width;
        EXPECT_TRUE (std::isfinite (value ("masterLP"))) << width;
        EXPECT_EQ (gestures.begins["masterHP"], gestures.ends["masterHP"]);
        EXPECT_EQ (gestures.begins["masterLP"], gestures.ends["masterLP"]);
    }
    // The width is still 24 from the last round, so x 0 lies inside the component although it is
    // left of the track.
    EXPECT_EQ (fader().handleAt (0.0f), 0) << "a 24 px fader still has its handles";
    fader().setSize (0, 54);
    // With no width even x 0 is outside, so there is no handle to take.
    EXPECT_EQ (fader().handleAt (0.0f), -1);
}

TEST_F (RangeFaderTest, HandleAtTakesTheNearerHandleTiesToTheLowCut)
{
    // Handles at x 42.06 and 115.14: the midpoint 78.6.
    processor->setParameterValue ("masterHP", 100.0f);
    processor->setParameterValue ("masterLP", 5000.0f);
    // At 78 the distances are 35.94 and 37.14 px, so the low cut is nearer. At 79 they are 36.94
    // and 36.14, and the high cut is.
    EXPECT_EQ (fader().handleAt (78.0f), 0);
    EXPECT_EQ (fader().handleAt (79.0f), 1);
    EXPECT_EQ (fader().handleAt (-1.0f), -1);
    EXPECT_EQ (fader().handleAt (150.0f), -1);

    // Both handles on the same spot: the low cut.
    processor->setParameterValue ("masterHP", 1000.0f);
    processor->setParameterValue ("masterLP", 1000.0f);
    // 1000 Hz lies at x 85.08 for both handles, so neither is nearer and the tie rule decides.
    EXPECT_EQ (fader().handleAt (85.0f), 0);
}

TEST_F (RangeFaderTest, CaptionsReadTheCutAndItsSlope)
{
    // The slope reads as 12 + 6 x index dB. OFF covers a margin next to each end of the range: up
    // to 20.5 Hz for the low cut and from 16900 Hz for the high cut. The unit is chosen before
    // rounding, so 999.6 reads "1000 Hz" while 1000 reads "1.00 kHz".
    const struct
    {
        int handle;
        float hz;
        int slope;
        const char* text;
    } cases[] {
        {0, 80.0f, 0, "80 Hz / 12 dB"},
        {1, 1500.0f, 2, "1.50 kHz / 24 dB"},
        {0, 20.0f, 3, "OFF"},
        {0, 20.5f, 3, "OFF"},
        {0, 20.6f, 3, "21 Hz / 30 dB"},
        {0, 999.6f, 4, "1000 Hz / 36 dB"},
        {0, 1000.0f, 1, "1.00 kHz / 18 dB"},
        {1, 16899.0f, 1, "16.90 kHz / 18 dB"},
        {1, 16900.0f, 1, "OFF"},
    };
    for (const auto& c : cases)
    {
        processor->setParameterValue (c.handle == 0 ? "masterHP" : "masterLP", c.hz);
        processor->setParameterValue (c.handle == 0 ? "masterHPSlope" : "masterLPSlope", (float) c.slope);
        EXPECT_EQ (fader().captionText (c.handle), c.text) << c.hz;
    }
}

TEST_F (RangeFaderTest, PaintsTrackHandlesAndCaptionsWhereTheyBelong)
{
    // Low cut OFF at the very left: its caption box starts at x 0; the high cut's ends at the right edge.
    processor->setParameterValue ("masterHP", 20.0f);
    processor->setParameterValue ("masterLP", 16000.0f);
    // Set by hand, since the paint code reads this flag and no curve is in use here.
    fader().curveOn[1] = true;
    auto& f = fader();
    // At scale 1 one image pixel is one component unit, so the coordinates below are the fader's
    // own.
    const auto image = f.createComponentSnapshot (f.getLocalBounds(), true, 1.0f);

    // The track's top is at 24 (h 54), the pass band from 25 between the handles.
    EXPECT_TRUE (closeColour (image.getPixelAt (75, 24), juce::Colour (0xff1b1d20)));
    // The pass band is translucent, so the expected colour is blended over the track: for red, 27
    // + (76 - 27) x 140 / 255 is about 54.
    EXPECT_TRUE (closeColour (image.getPixelAt (75, 25), juce::Colour (0xff1b1d20).overlaidWith (juce::Colour (0x8c4cc4a6))));
    EXPECT_TRUE (closeColour (image.getPixelAt (30, 25), juce::Colour (0xff1b1d20).overlaidWith (juce::Colour (0x8c4cc4a6))));
    // An OFF handle is grey; one whose curve is in use is accent.
    EXPECT_TRUE (closeColour (image.getPixelAt (12, 20), juce::Colour (0xff8a8f96)));
    // 16 kHz lies at about x 136.87, so the nearest pixel column is 137.
    const auto xh = (int) std::lround (f.frequencyToX (16000.0f));
    EXPECT_TRUE (closeColour (image.getPixelAt (xh, 20), juce::Colour (0xff4cc4a6)));
    // Caption boxes: the low cut's below the track from x 0 (OFF colour), the high cut's above it
    // up to the right edge (accent).
    EXPECT_TRUE (closeColour (image.getPixelAt (1, 46), juce::Colour (0xff2e3136)));
    EXPECT_TRUE (closeColour (image.getPixelAt (148, 8), juce::Colour (0xff4cc4a6)));
    // The same left edge above the track must stay free of accent, which shows that the two
    // captions are on opposite sides.
    EXPECT_FALSE (closeColour (image.getPixelAt (1, 8), juce::Colour (0xff4cc4a6)));
}
