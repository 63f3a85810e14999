#include "EditorTestHelpers.h"

#include "../TestHelpers.h"

#include <cmath>

using namespace editor_testing;

namespace
{
const juce::ModifierKeys shiftLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier};
const juce::ModifierKeys cmdLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier};
const juce::ModifierKeys altLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier};

// Counts the host change gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};
} // namespace

class EditorMouse : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ed->setMode (EnvelopeEditor::amp);
    }

    // Presses point i, drags through the given positions and releases at the last one.
    void dragPoint (int i, std::initializer_list<juce::Point<float>> path, juce::ModifierKeys mods = leftButton)
    {
        press (probe().pointPos (i), mods);
        for (auto p : path)
            drag (p, mods);
        release (*(path.end() - 1));
    }

    const Envelope& publishedCurve (int mode)
    {
        const auto set = published();
        keep = set;
        switch (mode)
        {
            case EnvelopeEditor::pitch:
                return set->pitch;
            case EnvelopeEditor::amp:
                return set->amp;
            default:
                return set->clickAmp;
        }
    }

    std::shared_ptr<const EnvelopeSet> keep;
};

TEST_F (EditorMouse, DoubleClickAddsAPointWhereTheMappingSays)
{
    auto p = probe();
    const Envelope before = publishedCurve (EnvelopeEditor::amp);
    const size_t undoBefore = proc->undoStack.size();

    doubleClick ({300.0f, 300.0f});

    const auto& after = publishedCurve (EnvelopeEditor::amp);
    ASSERT_EQ (after.points.size(), before.points.size() + 1);
    const float t = p.xToTime (300.0f);
    EXPECT_NEAR (after.points[1].t, t, 1.0e-6f);
    EXPECT_NEAR (after.points[1].v, before.valueAt (t), 1.0e-5f);
    EXPECT_EQ (p.selection(), std::set<int> {1});
    EXPECT_EQ (proc->undoStack.size(), undoBefore + 1);

    // At the very left the point lands at t = 0.001, never before it.
    doubleClick ({52.5f, 300.0f});
    EXPECT_NEAR (publishedCurve (EnvelopeEditor::amp).points[1].t, 0.001f, 1.0e-6f);

    // Outside the plot nothing is added.
    const size_t count = publishedCurve (EnvelopeEditor::amp).points.size();
    doubleClick ({20.0f, 200.0f});
    EXPECT_EQ (publishedCurve (EnvelopeEditor::amp).points.size(), count);
}

TEST_F (EditorMouse, DragMovesAPointWithOneUndoStep)
{
    auto p = probe();
    const Envelope before = publishedCurve (EnvelopeEditor::amp);
    const size_t undoBefore = proc->undoStack.size();
    const int counterBefore = proc->changeCounter.load();

    dragPoint (1, {{560.0f, 150.0f}, {580.0f, 180.0f}, {600.0f, 200.0f}});

    const auto& after = publishedCurve (EnvelopeEditor::amp);
    ASSERT_EQ (after.points.size(), 3u);
    EXPECT_NEAR (after.points[1].t, p.xToTime (600.0f), 1.0e-5f);
    EXPECT_NEAR (after.points[1].v, p.yToValue (200.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (after.points[1].c, before.points[1].c);
    EXPECT_EQ (proc->undoStack.size(), undoBefore + 1);
    // Published as it is dragged: every drag event commits.
    EXPECT_GE (proc->changeCounter.load() - counterBefore, 3);

    proc->undo();
    ed->refreshFromProcessor();
    const auto& undone = publishedCurve (EnvelopeEditor::amp);
    EXPECT_FLOAT_EQ (undone.points[1].t, before.points[1].t);
    EXPECT_FLOAT_EQ (undone.points[1].v, before.points[1].v);
}

TEST_F (EditorMouse, DraggedPointFollowsThePointerOnEveryTimeAxis)
{
    const struct
    {
        bool log;
        float viewStart, span;
    } views[] {{false, 0.0f, 1.0f}, {true, 0.0f, 1.0f}, {false, 0.4f, 0.3f}, {true, 0.5f, 0.4f}};

    for (const auto& v : views)
    {
        TearDown();
        SetUp();
        ed->setLogTime (v.log);
        ed->setView (v.viewStart, v.span);
        const auto from = probe().pointPos (1);
        const juce::Point<float> to (from.x + 70.0f, from.y + 20.0f);
        dragPoint (1, {to});
        const auto& pt = publishedCurve (EnvelopeEditor::amp).points[1];
        EXPECT_NEAR (probe().timeToX (pt.t), to.x, 0.05f) << v.log << " " << v.viewStart;
        EXPECT_NEAR (probe().valueToY (pt.v), to.y, 0.01f) << v.log << " " << v.viewStart;
    }
}

TEST_F (EditorMouse, FineDragWithCmdMovesAFifth)
{
    auto p = probe();
    const auto start = p.pointPos (1);
    dragPoint (1, {start + juce::Point<float> (100.0f, 0.0f)}, cmdLeft);
    const float fineT = publishedCurve (EnvelopeEditor::amp).points[1].t;

    proc->undo();
    ed->refreshFromProcessor();
    dragPoint (1, {start + juce::Point<float> (20.0f, 0.0f)});
    EXPECT_NEAR (publishedCurve (EnvelopeEditor::amp).points[1].t, fineT, 1.0e-5f);
}

// Holding cmd or letting it go mid-drag goes on from where the point is: it never jumps.
TEST_F (EditorMouse, CmdChangedMidDragDoesNotThrowThePointBack)
{
    auto p = probe();
    const auto start = p.pointPos (1);
    const auto at = [&] (float dx, float dy) { return start + juce::Point<float> (dx, dy); };
    const auto shown = [&] { return juce::Point<float> (p.timeToX (p.curve().points[1].t), p.valueToY (p.curve().points[1].v)); };

    press (start);
    drag (at (100.0f, 40.0f));
    const auto moved = shown();
    EXPECT_NEAR (moved.x, start.x + 100.0f, 0.5f);
    EXPECT_NEAR (moved.y, start.y + 40.0f, 0.5f);

    drag (at (100.0f, 40.0f), cmdLeft); // cmd pressed without moving: the point stays
    EXPECT_NEAR (shown().x, moved.x, 0.5f);
    EXPECT_NEAR (shown().y, moved.y, 0.5f);
    drag (at (150.0f, 90.0f), cmdLeft); // 50 px with cmd: 10 px
    EXPECT_NEAR (shown().x, moved.x + 10.0f, 0.5f);
    EXPECT_NEAR (shown().y, moved.y + 10.0f, 0.5f);

    drag (at (150.0f, 90.0f)); // cmd let go: still where it was
    EXPECT_NEAR (shown().x, moved.x + 10.0f, 0.5f);
    EXPECT_NEAR (shown().y, moved.y + 10.0f, 0.5f);
    drag (at (160.0f, 90.0f));
    release (at (160.0f, 90.0f));
    EXPECT_NEAR (shown().x, moved.x + 20.0f, 0.5f);
    EXPECT_EQ (proc->undoStack.size(), 1u);

    // A bend: cmd pressed mid-drag keeps the bend reached, then bends a fifth as fast.
    const auto handle = p.bendHandle (0);
    press (handle);
    drag (handle + juce::Point<float> (0.0f, -15.0f));
    const float bent = p.curve().points[0].c;
    EXPECT_GT (bent, 0.0f);
    drag (handle + juce::Point<float> (0.0f, -15.0f), cmdLeft);
    EXPECT_NEAR (p.curve().points[0].c, bent, 1.0e-4f);
    drag (handle + juce::Point<float> (0.0f, -20.0f), cmdLeft);
    EXPECT_GT (p.curve().points[0].c, bent);
    release (handle);
}

TEST_F (EditorMouse, DragsPastTheEndsClamp)
{
    const struct
    {
        int mode, point;
        juce::Point<float> to;
        float wantT, wantV; // NAN: unchanged from before
    } cases[] {
        {EnvelopeEditor::amp, 1, {3000.0f, -900.0f}, 1.0f - 0.002f, 1.0f},
        {EnvelopeEditor::amp, 1, {-900.0f, 3000.0f}, 0.002f, 0.0f},
        {EnvelopeEditor::amp, 0, {700.0f, -900.0f}, 0.0f, 1.0f}, // the first point only moves vertically
        {EnvelopeEditor::amp, 2, {100.0f, 3000.0f}, 1.0f, 0.0f}, // the last one too, outside pitch
        {EnvelopeEditor::pitch, 2, {3000.0f, NAN}, 1.0f, NAN},   // the last pitch point reaches t = 1
        {EnvelopeEditor::pitch, 1, {3000.0f, NAN}, 0.22f - 0.002f, NAN},
        {EnvelopeEditor::pitch, 1, {NAN, -900.0f}, NAN, 4000.0f},
        {EnvelopeEditor::pitch, 1, {NAN, 3000.0f}, NAN, 20.0f},
    };

    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        ed->setMode (c.mode);
        const auto from = probe().pointPos (c.point);
        const auto before = probe().curve().points[(size_t) c.point];
        const juce::Point<float> to (std::isnan (c.to.x) ? from.x : c.to.x, std::isnan (c.to.y) ? from.y : c.to.y);
        dragPoint (c.point, {to});

        const auto& pt = publishedCurve (c.mode).points[(size_t) c.point];
        EXPECT_NEAR (pt.t, std::isnan (c.wantT) ? before.t : c.wantT, 1.0e-5f) << c.mode << "/" << c.point;
        const float wantV = std::isnan (c.wantV) ? before.v : c.wantV;
        EXPECT_NEAR (pt.v, wantV, 1.0e-4f * juce::jmax (1.0f, wantV)) << c.mode << "/" << c.point;
    }
}

TEST_F (EditorMouse, AltSnapsTheSoundingPitchToSemitones)
{
    proc->setParameterValue ("pitchOffset", 1.0f);
    ed->setMode (EnvelopeEditor::pitch);
    const auto from = probe().pointPos (1);
    dragPoint (1, {from + juce::Point<float> (0.0f, -37.0f)}, altLeft);

    const float stored = publishedCurve (EnvelopeEditor::pitch).points[1].v;
    const float sounding = stored * std::pow (2.0f, 1.0f / 12.0f);
    const float note = 12.0f * std::log2 (sounding / 440.0f) + 69.0f;
    EXPECT_NEAR (note, std::round (note), 1.0e-3f);
    EXPECT_GT (stored, 140.0f);
}

TEST_F (EditorMouse, BendDragBowsTheSegmentTowardsThePointer)
{
    // Segment 0 of the default amp curve is straight, 0.85 down to 0.72.
    const float tm = 0.5f * 0.55f;

    for (const float dy : {-15.0f, 15.0f})
    {
        TearDown();
        SetUp();
        const auto handle = probe().bendHandle (0);
        const float midBefore = probe().curve().valueAt (tm);
        press (handle);
        drag (handle + juce::Point<float> (0.0f, dy * 0.5f));
        drag (handle + juce::Point<float> (0.0f, dy));
        release (handle + juce::Point<float> (0.0f, dy));

        const auto& curve = publishedCurve (EnvelopeEditor::amp);
        // A positive bend bows towards higher values: dragging up gives c > 0.
        if (dy < 0.0f)
        {
            EXPECT_GT (curve.points[0].c, 0.0f);
            EXPECT_GT (curve.valueAt (tm), midBefore);
        }
        else
        {
            EXPECT_LT (curve.points[0].c, 0.0f);
            EXPECT_LT (curve.valueAt (tm), midBefore);
        }
        // The drag puts the midpoint under the pointer.
        EXPECT_NEAR (curve.valueAt (tm), probe().yToValue (handle.y + dy), 0.02f);
        EXPECT_EQ (proc->undoStack.size(), 1u);

        // A double-click on the handle straightens it again.
        doubleClick (probe().bendHandle (0));
        EXPECT_FLOAT_EQ (publishedCurve (EnvelopeEditor::amp).points[0].c, 0.0f);
        EXPECT_EQ (proc->undoStack.size(), 2u);
    }
}

TEST_F (EditorMouse, WheelAndPinchZoomAboutThePointer)
{
    auto p = probe();
    const float x = 52.0f + 0.25f * 912.0f;
    const auto at = mouseEvent (*ed, {x, 200.0f});

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    ed->mouseWheelMove (at, wheel);
    EXPECT_NEAR (p.viewEnd() - p.viewStart(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.viewStart(), 0.125f, 1.0e-6f); // the time under the pointer stays there
    EXPECT_NEAR (p.xToTime (x), 0.25f, 1.0e-6f);

    wheel.deltaY = -0.5f;
    ed->mouseWheelMove (at, wheel);
    EXPECT_NEAR (p.viewStart(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (p.viewEnd(), 1.0f, 1.0e-6f);

    // Pinch by 2 is the same zoom as one wheel step of 0.5, about the same place.
    for (const float pinch : {2.0f, 4.0f, 0.5f})
    {
        ed->setView (0.1f, 0.6f);
        ed->mouseMagnify (at, pinch);
        const float s1 = p.viewStart(), e1 = p.viewEnd();

        ed->setView (0.1f, 0.6f);
        wheel.deltaY = std::log2 (pinch) * 0.5f;
        ed->mouseWheelMove (at, wheel);
        EXPECT_NEAR (p.viewStart(), s1, 1.0e-6f) << pinch;
        EXPECT_NEAR (p.viewEnd(), e1, 1.0e-6f) << pinch;
    }

    // A pinch of zero or a non-finite one stays in bounds / changes nothing.
    ed->setView (0.1f, 0.6f);
    ed->mouseMagnify (at, 0.0f);
    EXPECT_GE (p.viewStart(), 0.0f);
    EXPECT_LE (p.viewEnd(), 1.0f);
    ed->setView (0.1f, 0.6f);
    ed->mouseMagnify (at, std::nanf (""));
    EXPECT_FLOAT_EQ (p.viewStart(), 0.1f);

    // Shift or a sideways wheel pans by half a span per unit.
    ed->setView (0.2f, 0.4f);
    wheel.deltaY = 0.25f;
    ed->mouseWheelMove (mouseEvent (*ed, {x, 200.0f}, juce::ModifierKeys::shiftModifier), wheel);
    EXPECT_NEAR (p.viewStart(), 0.2f - 0.25f * 0.4f * 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.viewEnd() - p.viewStart(), 0.4f, 1.0e-6f);
    wheel.deltaY = 0.0f;
    wheel.deltaX = -4.0f;
    ed->mouseWheelMove (at, wheel);
    EXPECT_NEAR (p.viewStart(), 0.6f, 1.0e-6f); // clamped at 1 - span
}

TEST_F (EditorMouse, ZoomBarDragsTheView)
{
    auto p = probe();
    ed->setView (0.125f, 0.5f);
    const auto thumb = p.zoomBarThumb();
    EXPECT_NEAR (thumb.getX(), 52.0f + 0.25f * 456.0f, 1.0e-3f);
    EXPECT_NEAR (thumb.getWidth(), 456.0f, 1.0e-3f);

    // Grabbed inside the thumb: the grab point stays under the pointer.
    const juce::Point<float> grab (thumb.getX() + 34.0f, thumb.getCentreY());
    press (grab);
    drag (grab + juce::Point<float> (100.0f, 0.0f));
    release (grab + juce::Point<float> (100.0f, 0.0f));
    EXPECT_NEAR (p.zoomBarThumb().getX(), thumb.getX() + 100.0f, 1.0e-3f);
    EXPECT_NEAR (p.viewEnd() - p.viewStart(), 0.5f, 1.0e-6f);

    // A press on the track beside the thumb centres the thumb there; past the end it clamps.
    ed->setView (0.0f, 0.5f);
    press ({700.0f, thumb.getCentreY()});
    release ({700.0f, thumb.getCentreY()});
    EXPECT_NEAR (p.zoomBarThumb().getCentreX(), 700.0f, 1.0e-3f);
    press ({960.0f, thumb.getCentreY() + 5.0f});
    release ({960.0f, thumb.getCentreY() + 5.0f});
    EXPECT_NEAR (p.viewStart(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.viewEnd(), 1.0f, 1.0e-6f);

    // A double-click below the bar resets the view.
    doubleClick ({400.0f, p.plotBottom() + 10.0f});
    EXPECT_FLOAT_EQ (p.viewStart(), 0.0f);
    EXPECT_FLOAT_EQ (p.viewEnd(), 1.0f);
    EXPECT_TRUE (proc->undoStack.empty());
}

TEST_F (EditorMouse, StageGainDragWithOneUndoStepInsideAHostGesture)
{
    auto p = probe();
    auto* tail = proc->parameters.getParameter ("tailGain");
    GestureCounter gestures;
    tail->addListener (&gestures);

    const juce::Point<float> at (850.0f, 20.0f);
    press (at);
    EXPECT_EQ (p.draggedStage(), 3);
    drag (at + juce::Point<float> (0.0f, -10.0f));
    EXPECT_NEAR (proc->getParameterValue ("tailGain"), 2.5f, 0.051f);
    drag (at + juce::Point<float> (0.0f, -40.0f));
    EXPECT_NEAR (proc->getParameterValue ("tailGain"), 8.0f, 1.0e-4f); // +10 clamped to +8
    release (at + juce::Point<float> (0.0f, -40.0f));

    EXPECT_EQ (proc->undoStack.size(), 1u);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (p.draggedStage(), -1);

    // Down by 200 px clamps at -24 dB.
    press (at);
    drag (at + juce::Point<float> (0.0f, 200.0f));
    release (at + juce::Point<float> (0.0f, 200.0f));
    EXPECT_NEAR (proc->getParameterValue ("tailGain"), -24.0f, 1.0e-4f);
    EXPECT_EQ (proc->undoStack.size(), 2u);

    // A double-click on the strip sets 0 dB, as one more undo step.
    press (at, leftButton, 2);
    release (at);
    EXPECT_NEAR (proc->getParameterValue ("tailGain"), 0.0f, 1.0e-4f);
    EXPECT_EQ (proc->undoStack.size(), 3u);

    // A press without movement is no edit.
    press (at);
    drag (at);
    release (at);
    EXPECT_EQ (proc->undoStack.size(), 3u);
    EXPECT_EQ (gestures.begins, gestures.ends);

    proc->undo();
    EXPECT_NEAR (proc->getParameterValue ("tailGain"), -24.0f, 1.0e-4f);

    // A gesture left open by a lost release, or by the editor going away, is ended.
    press (at);
    drag (at + juce::Point<float> (0.0f, -8.0f));
    press (at);
    EXPECT_EQ (gestures.begins, gestures.ends);
    drag (at + juce::Point<float> (0.0f, -16.0f));
    ed.reset();
    EXPECT_EQ (gestures.begins, gestures.ends);
    tail->removeListener (&gestures);
}

TEST_F (EditorMouse, RubberBandSelectsAndShiftOnlyAdds)
{
    auto p = probe();
    ed->setMode (EnvelopeEditor::pitch);
    const auto p1 = p.pointPos (1), p2 = p.pointPos (2);

    // A band around point 1 only.
    press (p1 + juce::Point<float> (-20.0f, -20.0f));
    drag (p1 + juce::Point<float> (20.0f, 20.0f));
    release (p1 + juce::Point<float> (20.0f, 20.0f));
    EXPECT_EQ (p.selection(), std::set<int> {1});

    // With shift a band around point 2 adds it; the band leaving point 1 does not remove it.
    press (p2 + juce::Point<float> (-15.0f, -15.0f), shiftLeft);
    drag (p2 + juce::Point<float> (15.0f, 15.0f), shiftLeft);
    release (p2 + juce::Point<float> (15.0f, 15.0f));
    EXPECT_EQ (p.selection(), (std::set<int> {1, 2}));

    // A plain press on empty space empties it.
    press ({700.0f, 100.0f});
    release ({700.0f, 100.0f});
    EXPECT_TRUE (p.selection().empty());
    EXPECT_TRUE (proc->undoStack.empty());
}

TEST_F (EditorMouse, DoubleClickDeletesAfterTheDelay)
{
    ed->setMode (EnvelopeEditor::pitch);
    doubleClick (probe().pointPos (1));
    EXPECT_EQ (publishedCurve (EnvelopeEditor::pitch).points.size(), 3u); // not yet
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (publishedCurve (EnvelopeEditor::pitch).points.size(), 2u);
    EXPECT_EQ (proc->undoStack.size(), 1u);

    // The first point is never deleted.
    doubleClick (probe().pointPos (0));
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (publishedCurve (EnvelopeEditor::pitch).points.size(), 2u);

    // Outside pitch the last point stays; a double-click on it does nothing.
    ed->setMode (EnvelopeEditor::amp);
    doubleClick (probe().pointPos (2));
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (publishedCurve (EnvelopeEditor::amp).points.size(), 3u);
    EXPECT_EQ (proc->undoStack.size(), 1u);
}

TEST_F (EditorMouse, MouseMoveHoversPointsAndHandles)
{
    auto p = probe();
    ed->mouseMove (mouseEvent (*ed, p.pointPos (1) + juce::Point<float> (3.0f, 3.0f)));
    EXPECT_EQ (p.hoveredPoint(), 1);
    EXPECT_EQ (p.hoveredBend(), -1);
    ed->mouseMove (mouseEvent (*ed, p.bendHandle (0)));
    EXPECT_EQ (p.hoveredPoint(), -1);
    EXPECT_EQ (p.hoveredBend(), 0);
    ed->mouseExit (mouseEvent (*ed, {0.0f, 0.0f}));
    EXPECT_EQ (p.hoveredBend(), -1);
}

TEST_F (EditorMouse, LinLogControlTogglesAndReports)
{
    int calls = 0;
    bool last = false;
    ed->onLogTimeChanged = [&] (bool on)
    { ++calls; last = on; };
    ed->setView (0.2f, 0.3f);
    press ({964.0f - 30.0f, 28.0f});
    EXPECT_TRUE (ed->isLogTime());
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (last);
    EXPECT_FLOAT_EQ (probe().viewStart(), 0.0f); // the time axis change resets the view

    ed->setLogTime (true); // unchanged: no callback
    EXPECT_EQ (calls, 1);
}
