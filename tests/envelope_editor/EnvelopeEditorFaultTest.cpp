/*
 * Drives the envelope editor with synthetic mouse, key and refresh events, then checks what the
 * processor has published and what its undo and redo stacks hold. The tests share one pattern: put
 * a known set of curves in place, read a point's screen position through the probe, press there,
 * drag by a pixel offset and release. Several of them change the curve or the mode between two
 * steps of a gesture, and expect the gesture to end without writing to the curve that took its
 * place. Positions depend on the mode, view and curve, so they are read after those are set.
 */
#include "EditorTestHelpers.h"

#include "../TestHelpers.h"

#include <cmath>

using namespace editor_testing;

// Gestures that outlive their curve, stale indices, group moves and undo bookkeeping.
class EditorFaults : public EditorFixture
{
protected:
    // Stops at the first time, value or curvature that is NaN or infinite. An empty curve passes,
    // so a caller learns nothing from it about the number of points.
    bool allFinite (const Envelope& e)
    {
        for (const auto& p : e.points)
            if (! std::isfinite (p.t) || ! std::isfinite (p.v) || ! std::isfinite (p.c))
                return false;
        return true;
    }
};

TEST_F (EditorFaults, UndoMidDragEndsTheGestureWithoutOverwriting)
{
    ed->setMode (EnvelopeEditor::amp);
    // A point added first, so that undoing it changes the point count under the drag.
    doubleClick ({300.0f, 300.0f});
    ASSERT_EQ (published()->amp.points.size(), 4u);

    // The first pass undoes just the drag and leaves four points; the second also undoes the added
    // point and leaves three. The first catches a drag whose indices still fit the curve, the
    // second one whose point count is out of date.
    for (const bool addedPointUndone : {false, true})
    {
        const auto from = probe().pointPos (2);
        press (from);
        drag (from + juce::Point<float> (30.0f, 40.0f));
        // One step comes from the added point and one from this drag. The second pass sees two
        // again, because the first pass took its own drag step off.
        ASSERT_EQ (proc->undoStack.size(), 2u);

        // While the button is down the editor swallows undo and redo.
        const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
        const size_t stackBefore = proc->undoStack.size();
        EXPECT_TRUE (ed->keyPressed (undoKey));
        EXPECT_EQ (proc->undoStack.size(), stackBefore);

        // An undo from elsewhere (the window's button, the host) and the refresh that follows.
        proc->undo();
        if (addedPointUndone)
            proc->undo();
        ed->refreshFromProcessor();
        // The result is used through a pointer, so the comparison after the release is by
        // identity: publishing a fresh copy would fail, even with equal values.
        const auto undone = published();

        drag (from + juce::Point<float> (60.0f, 80.0f));
        drag (from + juce::Point<float> (90.0f, -80.0f));
        release (from + juce::Point<float> (90.0f, -80.0f));

        EXPECT_EQ (published(), undone) << "the drag wrote over the undone sound";
        EXPECT_EQ (probe().draggedPoint(), -1);
    }
    EXPECT_EQ (published()->amp.points.size(), 3u);
}

TEST_F (EditorFaults, CurveReplacedByTheHostMidDrag)
{
    ed->setMode (EnvelopeEditor::pitch);
    probe().selection() = {1, 2};
    const auto from = probe().pointPos (2);
    press (from);
    drag (from + juce::Point<float> (20.0f, 0.0f));

    // A preset loaded by the host: fewer points, then more points, than the drag knew.
    for (const size_t count : {2u, 6u})
    {
        EnvelopeSet loaded;
        loaded.pitch.points.resize (count);
        for (size_t i = 0; i < count; ++i)
        {
            // Each point gets a distinct time and value to recognise it by. Point 1 is at 1/2 or
            // 1/6 with value 300 - 40 = 260, which are the numbers checked after the stale drag.
            loaded.pitch.points[i].t = (float) i / (float) count;
            loaded.pitch.points[i].v = 300.0f - 40.0f * (float) i;
        }
        publish (loaded);
        for (const int i : probe().selection())
            EXPECT_LT (i, (int) count);

        drag (from + juce::Point<float> (200.0f, 50.0f));
        EXPECT_EQ (published()->pitch.points.size(), count);
        EXPECT_FLOAT_EQ (published()->pitch.points[1].v, 260.0f);
        EXPECT_FLOAT_EQ (published()->pitch.points[1].t, 1.0f / (float) count);
    }
    release (from);
}

TEST_F (EditorFaults, SameTimesOtherValuesFromTheHostEndTheDrag)
{
    // Flat curves share their times: a loaded sound differs only in its values.
    ed->setMode (EnvelopeEditor::dist);
    const auto from = probe().pointPos (1);
    press (from);
    drag (from + juce::Point<float> (0.0f, 30.0f));

    EnvelopeSet loaded;
    // Point count and times match the curve being dragged, so the values are the one thing that
    // shows the replacement. Point 1 must still read 0.25 after the second drag.
    loaded.dist = makeFlatEnvelope (0.25f);
    publish (loaded);
    drag (from + juce::Point<float> (0.0f, 60.0f));
    release (from);
    EXPECT_FLOAT_EQ (published()->dist.points[1].v, 0.25f);

    // The knob coupling's own rounding does not end a drag of a knob curve's first point.
    ed->curveIndex = 12; // output gain, 0.1 dB steps
    ed->setMode (EnvelopeEditor::knob);
    const auto first = probe().pointPos (0);
    press (first);
    // The steps of 7.3 pixels give offsets of -7.3, -14.6, -21.9 and -29.2. After each one the
    // message loop runs and the editor refreshes, so a value that comes back rounded is compared
    // with the drag's own while the button is still down.
    for (int i = 1; i <= 4; ++i)
    {
        drag (first + juce::Point<float> (0.0f, -7.3f * (float) i));
        testing_helpers::pumpMessages (5);
        ed->refreshFromProcessor();
    }
    EXPECT_EQ (probe().draggedPoint(), 0);
    release (first);
}

TEST_F (EditorFaults, RefreshDropsStaleIndices)
{
    ed->setMode (EnvelopeEditor::pitch);
    probe().selection() = {0, 1, 2};
    ed->mouseMove (mouseEvent (*ed, probe().pointPos (2)));
    ASSERT_EQ (probe().hoveredPoint(), 2);

    // The middle point goes (an undo of its adding): the first stays selected, and the last,
    // which now has the middle one's index, does not become selected in its place.
    probe().selection() = {0, 1};
    EnvelopeSet shorter;
    // Index 1 now holds the point at 0.22, and index 2 no longer exists. A selection merely
    // trimmed to the new size would keep {0, 1}, and the hover on 2 would point past the end.
    shorter.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1200.0f}, {0.22f, 50.0f}});
    publish (shorter);

    EXPECT_EQ (probe().selection(), (std::set<int> {0}));
    EXPECT_EQ (probe().hoveredPoint(), -1);
    EXPECT_EQ (probe().hoveredBend(), -1);

    // A curve whose points all moved (another preset) leaves nothing selected, so that no point
    // shows as selected that the user never picked.
    probe().selection() = {0, 1};
    EnvelopeSet other;
    // The first point keeps time 0 but goes from 1200 to 500, so an equal index and time are not
    // enough to keep it selected.
    other.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 500.0f}, {0.5f, 60.0f}});
    publish (other);
    EXPECT_TRUE (probe().selection().empty());

    // Our own commits during a drag do not end it.
    const auto from = probe().pointPos (1);
    press (from);
    drag (from + juce::Point<float> (10.0f, 10.0f));
    // This refresh sees the curve that the drag itself has just published. If it were taken for a
    // foreign change, the dragged point would be -1 after the next move.
    ed->refreshFromProcessor();
    drag (from + juce::Point<float> (20.0f, 20.0f));
    EXPECT_EQ (probe().draggedPoint(), 1);
    release (from);
}

TEST_F (EditorFaults, OffScreenSelectionMovesByTheSameOffset)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.1f, 0.9f}, {0.4f, 0.6f}, {0.8f, 0.3f}, {1.0f, 0.0f}});
    publish (set);

    // Zoomed to 0.3..0.6: point 1 lies left of the view, point 3 right of it.
    ed->setView (0.3f, 0.3f);
    probe().selection() = {1, 2, 3};
    const auto from = probe().pointPos (2);
    press (from);
    EXPECT_EQ (probe().selection(), (std::set<int> {1, 2, 3})); // pressing a selected point keeps the group
    // A view 0.3 wide spans 912 pixels, so a move of 0.05 is 0.05 / 0.3 * 912 = 152 pixels. The
    // times go from 0.1, 0.4 and 0.8 to about 0.15, 0.45 and 0.85, short of the last point at 1.0,
    // so no neighbour limits the move.
    drag (from + juce::Point<float> (0.05f / 0.3f * 912.0f, -36.2f));
    release (from);

    const auto& pts = published()->amp.points;
    // The offset is taken from the dragged point as it landed, so the other two are compared with
    // the real move and not with the pixel rounding. In value, point 1 can rise just 0.1 from 0.9
    // to 1.0, so the whole group rises by 0.1.
    const float dt = pts[2].t - 0.4f;
    EXPECT_NEAR (dt, 0.05f, 1.0e-4f);
    EXPECT_NEAR (pts[1].t, 0.1f + dt, 1.0e-5f);
    EXPECT_NEAR (pts[3].t, 0.8f + dt, 1.0e-5f);
    EXPECT_NEAR (pts[1].v, 1.0f, 1.0e-5f); // limited by the point that reached the top
    EXPECT_NEAR (pts[2].v, 0.7f, 1.0e-5f);
    EXPECT_NEAR (pts[3].v, 0.4f, 1.0e-5f);
}

TEST_F (EditorFaults, HorizontalDragKeepsPitchesAboveTheAxis)
{
    ed->setMode (EnvelopeEditor::pitch);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 6000.0f}, {0.05f, 5000.0f}, {0.1f, 300.0f}, {0.5f, 45.0f}});
    publish (set);

    probe().selection() = {1, 2};
    const auto from = probe().pointPos (2);
    press (from);
    // With no vertical movement the values must come through exactly. A group move that recomputed
    // them from clamped screen positions would alter 5000 if it lies beyond the top of the axis.
    drag (from + juce::Point<float> (30.0f, 0.0f));
    release (from);

    const auto& pts = published()->pitch.points;
    EXPECT_FLOAT_EQ (pts[1].v, 5000.0f);
    EXPECT_FLOAT_EQ (pts[2].v, 300.0f);
    // Shows that the drag did take effect; without this, a gesture that did nothing would pass the
    // two value checks.
    EXPECT_GT (pts[1].t, 0.05f);
}

TEST_F (EditorFaults, ClampedGroupKeepsSpacingAndAttributes)
{
    ed->setMode (EnvelopeEditor::pitch);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.1f, 400.0f}, {0.12f, 300.0f}, {0.3f, 100.0f}, {0.6f, 50.0f}});
    // The two moving points get different attributes, so the checks below catch both a lost
    // attribute and one that ended up on the wrong point.
    set.pitch.points[1].c = -0.4f;
    set.pitch.points[1].lock = true;
    set.pitch.points[1].lockPhase = 0.25f;
    set.pitch.points[2].c = 0.7f;
    set.pitch.points[2].keyFrom = true;
    publish (set);

    // Both dragged hard right and down: they stop together against point 3, each at the axis bottom.
    probe().selection() = {1, 2};
    const auto from = probe().pointPos (1);
    press (from);
    // Far more than the curve has room for. Point 2 stops 0.002 before its neighbour, at 0.298,
    // and point 1 keeps its distance of 0.02 and stops at 0.278. Had each time been clamped
    // separately, the spacing would have collapsed.
    drag (from + juce::Point<float> (2000.0f, 2000.0f));
    release (from);

    const auto& pts = published()->pitch.points;
    ASSERT_EQ (pts.size(), 5u);
    EXPECT_NEAR (pts[2].t, 0.3f - 0.002f, 1.0e-5f);
    EXPECT_NEAR (pts[2].t - pts[1].t, 0.02f, 1.0e-5f);
    EXPECT_NEAR (pts[2].v, 20.0f, 1.0e-3f);
    EXPECT_NEAR (pts[1].v, 20.0f, 1.0e-3f); // each value clamps on its own
    EXPECT_FLOAT_EQ (pts[1].c, -0.4f);
    EXPECT_TRUE (pts[1].lock);
    EXPECT_FLOAT_EQ (pts[1].lockPhase, 0.25f);
    EXPECT_FALSE (pts[1].keyFrom);
    EXPECT_FLOAT_EQ (pts[2].c, 0.7f);
    EXPECT_FALSE (pts[2].lock);
    EXPECT_TRUE (pts[2].keyFrom);
}

TEST_F (EditorFaults, SelectOnlyClickKeepsRedo)
{
    ed->setMode (EnvelopeEditor::amp);
    // Adding a point and undoing it leaves one redo step and an empty undo stack. Recording an
    // undo step clears redo, so a snapshot taken as early as the button press would show up in
    // both stacks.
    doubleClick ({300.0f, 300.0f});
    proc->undo();
    ed->refreshFromProcessor();
    ASSERT_EQ (proc->redoStack.size(), 1u);

    // Pressing and releasing a point, or a handle, or pressing and "dragging" by nothing.
    const auto at = probe().pointPos (1);
    press (at);
    release (at);
    press (at);
    drag (at);
    release (at);
    const auto handle = probe().bendHandle (0);
    press (handle);
    release (handle);
    EXPECT_EQ (probe().selection(), std::set<int> {1});
    EXPECT_EQ (proc->redoStack.size(), 1u);
    EXPECT_EQ (proc->undoStack.size(), 0u);

    // The first real move pushes the one undo step.
    press (at);
    drag (at + juce::Point<float> (0.0f, 5.0f));
    release (at);
    EXPECT_EQ (proc->undoStack.size(), 1u);
    EXPECT_TRUE (proc->redoStack.empty());
}

TEST_F (EditorFaults, DeferredDeletionChecksTheCurveItWasFor)
{
    ed->setMode (EnvelopeEditor::pitch);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.1f, 400.0f}, {0.3f, 100.0f}, {0.6f, 50.0f}});
    publish (set);
    const auto at = probe().pointPos (1);

    // Each change runs between the double click and the delayed deletion it scheduled. Point index
    // 1 stays valid after all three, so the deletion has to recognise the curve and the point, not
    // just check the index.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] {
        {"mode changed", [this]
            { ed->setMode (EnvelopeEditor::amp); }},
        {"curve replaced", [this]
            {
                EnvelopeSet other;
                // Four points again, as in the curve that was clicked, so an equal point count
                // does not reveal the replacement.
                other.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 900.0f}, {0.2f, 200.0f}, {0.4f, 80.0f}, {0.6f, 40.0f}});
                publish (other);
            }},
        {"point moved", [this]
            {
                EnvelopeSet moved = *published();
                moved.pitch.points[1].v = 410.0f;
                publish (moved);
            }},
    };

    for (const auto& c : changes)
    {
        publish (set);
        ed->setMode (EnvelopeEditor::pitch);
        // A copy by value, taken before the click, gives the amp count to compare with. It matters
        // for the mode change, where a late deletion could hit the amp curve instead.
        const auto before = *published();
        doubleClick (at);
        c.change();
        const auto changed = *published();
        testing_helpers::pumpMessages (450);
        EXPECT_EQ (published()->pitch.points.size(), changed.pitch.points.size()) << c.what;
        EXPECT_EQ (published()->amp.points.size(), before.amp.points.size()) << c.what;
    }
    EXPECT_TRUE (proc->undoStack.empty());

    // The editor gone before the delay: nothing happens.
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    doubleClick (at);
    // Destroys the editor while the deletion is still pending, so the callback must not reach into
    // it. The processor outlives it and can still be asked for the four points.
    ed.reset();
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (published()->pitch.points.size(), 4u);
}

TEST_F (EditorFaults, BadCurvesAreEditedWithoutNonFiniteValues)
{
    // In order: a lone point away from time 0, no points at all, three points sharing time 0.4, a
    // curve that ends at full level, and doubled times at both ends. Equal times give segments of
    // zero length, where a division by the duration would not be finite.
    const std::vector<Envelope> curves {
        makeCurve (EnvelopeKind::amp, {{0.5f, 0.5f}}),
        makeCurve (EnvelopeKind::amp, {}),
        makeCurve (EnvelopeKind::amp, {{0.0f, 0.2f}, {0.4f, 0.7f}, {0.4f, 0.1f}, {0.4f, 0.9f}, {1.0f, 0.0f}}),
        makeCurve (EnvelopeKind::amp, {{0.0f, 0.0f}, {1.0f, 1.0f}}),
        makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}),
    };

    for (const int mode : {EnvelopeEditor::amp, EnvelopeEditor::pitch})
    {
        for (const auto& curve : curves)
        {
            EnvelopeSet set;
            (mode == EnvelopeEditor::amp ? set.amp : set.pitch) = curve;
            if (mode == EnvelopeEditor::pitch)
            {
                set.pitch.kind = EnvelopeKind::pitch;
                for (auto& p : set.pitch.points)
                    p.v *= 500.0f; // includes 0 Hz points
            }
            publish (set);
            ed->setMode (mode);

            // The size is read again on each turn, as the gestures act on the live curve. If it is
            // empty the loop is skipped, and the double click below is still tried.
            const auto& pts = probe().curve().points;
            for (int i = 0; i < (int) pts.size(); ++i)
            {
                const auto at = probe().pointPos (i);
                ed->mouseMove (mouseEvent (*ed, at));
                ed->createComponentSnapshot (ed->getLocalBounds());
                // Selecting both ends makes the drags group moves that include the outermost
                // points. With a single point both indices are 0 and the set holds one entry.
                probe().selection() = {0, (int) pts.size() - 1};
                press (at);
                drag (at + juce::Point<float> (40.0f, -30.0f));
                // Goes far past the left and bottom edges to force the clamping, after a small
                // move that had already started the drag.
                drag (at + juce::Point<float> (-4000.0f, 4000.0f));
                release (at);
            }
            if (pts.size() >= 2)
            {
                const auto mid = probe().bendHandle (0);
                press (mid);
                drag (mid + juce::Point<float> (0.0f, -50.0f));
                release (mid);
            }
            doubleClick ({500.0f, 200.0f});
            ed->createComponentSnapshot (ed->getLocalBounds());

            const auto& now = mode == EnvelopeEditor::amp ? published()->amp : published()->pitch;
            EXPECT_TRUE (allFinite (now)) << mode;
            // Equal neighbours are allowed, since some of the curves start out with them; the
            // points just must not run backwards in time. Starting at 1 also keeps the index from
            // wrapping on an empty curve.
            for (size_t i = 1; i < now.points.size(); ++i)
                EXPECT_LE (now.points[i - 1].t, now.points[i].t);
        }
    }
}

TEST_F (EditorFaults, ZeroSizedEditorDoesNothing)
{
    // Zero in both directions, small in both, and wide but very low, so that a check of the width
    // alone would not be enough.
    for (const auto size : {juce::Point<int> (0, 0), juce::Point<int> (60, 50), juce::Point<int> (980, 40)})
    {
        ed->setSize (size.x, size.y);
        const auto before = published();
        const juce::Point<float> at (30.0f, 20.0f);
        press (at);
        drag (at + juce::Point<float> (5.0f, 5.0f));
        release (at);
        doubleClick (at);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.5f;
        ed->mouseWheelMove (mouseEvent (*ed, at), wheel);
        ed->mouseMagnify (mouseEvent (*ed, at), 3.0f);
        ed->mouseMove (mouseEvent (*ed, at));

        juce::Image image (juce::Image::ARGB, 8, 8, true);
        // Paints straight into a separate small image, so that the paint code runs even when the
        // component has no area to take a snapshot of.
        juce::Graphics g (image);
        ed->paint (g);

        EXPECT_EQ (published(), before);
        // Zooming and scrolling convert pixels to time; a division by a plot width of zero would
        // leave infinity or NaN in the view limits, which would outlast the gesture.
        EXPECT_TRUE (std::isfinite (probe().viewStart()));
        EXPECT_TRUE (std::isfinite (probe().viewEnd()));
        EXPECT_TRUE (proc->undoStack.empty());
    }
}
