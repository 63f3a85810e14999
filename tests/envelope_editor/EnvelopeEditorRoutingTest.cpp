#include "EditorTestHelpers.h"

#include "../TestHelpers.h"

#include <cmath>
#include <functional>

using namespace editor_testing;

namespace
{
const juce::ModifierKeys shiftLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier};
const juce::ModifierKeys cmdLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier};
const juce::ModifierKeys altLeft {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier};

float semitoneError (float storedHz, float pitchFactor)
{
    const float note = 12.0f * std::log2 (storedHz * pitchFactor / 440.0f) + 69.0f;
    return std::abs (note - std::round (note));
}
} // namespace

class EditorRouting : public EditorFixture
{
protected:
    // The framework's order for a double-click: down, up, down with 2 clicks, up, then the
    // double-click event.
    void realDoubleClick (juce::Point<float> p)
    {
        press (p, leftButton, 1);
        release (p);
        press (p, leftButton, 2);
        release (p);
        doubleClick (p);
    }
};

// 980 x 420: the plot is 912 x 362 px from (52, 36), so (0.25, 0.5) of a unit curve lies at
// (280, 217) exactly and distances below are exact.
TEST_F (EditorRouting, HitTestTable)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.75f, 0.5f}, {1.0f, 0.0f}});
    publish (set);
    auto p = probe();
    ASSERT_EQ (p.pointPos (1), juce::Point<float> (280.0f, 217.0f));
    ASSERT_EQ (p.bendHandle (1), juce::Point<float> (508.0f, 217.0f));

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int point, bend;
    };
    const Case cases[] {
        {"on the point", {280.0f, 217.0f}, 1, -1},
        {"8.9 px above the point", {280.0f, 208.1f}, 1, -1},
        {"9.0 px above the point", {280.0f, 208.0f}, -1, -1},
        {"8.9 px right of the point", {288.9f, 217.0f}, 1, -1},
        {"on the handle", {508.0f, 217.0f}, -1, 1},
        {"6.9 px below the handle", {508.0f, 223.9f}, -1, 1},
        {"7.0 px below the handle", {508.0f, 224.0f}, -1, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (p.hitTestPoint (c.at), c.point) << c.what;
        EXPECT_EQ (p.hitTestBend (c.at), c.bend) << c.what;
    }

    // Two points at one spot: the later index is the one picked up.
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.25f, 0.5f}, {1.0f, 0.0f}});
    publish (set);
    EXPECT_EQ (p.hitTestPoint ({280.0f, 217.0f}), 2);

    // Zoomed to 0..0.2, points count as in view up to t = 0.2005: one just past it is not hit,
    // even where it is drawn.
    ed->setView (0.0f, 0.2f);
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.1f, 0.5f}, {0.2006f, 0.5f}, {1.0f, 0.0f}});
    publish (set);
    EXPECT_EQ (p.hitTestPoint (p.pointPos (2)), -1);
    set.amp.points[2].t = 0.2004f;
    publish (set);
    EXPECT_EQ (p.hitTestPoint (p.pointPos (2)), 2);
}

TEST_F (EditorRouting, StageStripByPositionAndLabel)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    // A short attack (above 4000 Hz for 0.5 % of the note), then punch, body and tail.
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 6000.0f}, {0.005f, 4000.0f}, {0.2f, 262.0f}, {0.5f, 65.0f}, {1.0f, 40.0f}});
    publish (set);
    auto p = probe();
    const auto sb = p.stageBoundaries();
    const float a = p.timeToX (sb.attackEnd), b = p.timeToX (sb.punchEnd), c = p.timeToX (sb.bodyEnd);
    ASSERT_LT (a - 52.0f, 14.0f);

    struct Case
    {
        const char* what;
        float x;
        int stage;
    };
    const Case cases[] {
        {"plot's left edge", 52.0f, 0},
        {"attack handle zone, past the attack's end", 65.9f, 0},
        {"just past the attack zone", 66.0f, 1},
        {"just before the body", b - 0.1f, 1},
        {"body handle zone", b + 13.9f, 2},
        {"middle of the body", 0.5f * (b + c), 2},
        {"just before the tail", c - 0.1f, 2},
        {"tail", c + 20.0f, 3},
        {"plot's right edge", 963.0f, 3},
    };
    for (const auto& k : cases)
        EXPECT_EQ (p.stageAt (k.x), k.stage) << k.what;
    EXPECT_GT (a, 52.0f);

    // The label shows the gain once it is more than 0.05 dB away from 0.
    const struct
    {
        float dB;
        const char* label;
    } labels[] {{0.0f, "TAIL"}, {0.04f, "TAIL"}, {-0.04f, "TAIL"}, {0.06f, "TAIL  +0.1 dB"}, {-0.06f, "TAIL  -0.1 dB"}, {2.5f, "TAIL  +2.5 dB"}};
    for (const auto& l : labels)
    {
        proc->setParameterValue ("tailGain", l.dB); // the parameter keeps a tenth of a dB
        EXPECT_EQ (p.stageLabel (3), l.label) << l.dB;
    }
    EXPECT_EQ (p.stageLabel (0), ""); // narrower than a label
    EXPECT_EQ (p.stageLabel (1), "PUNCH");

    // A zero-length attack: the second stage carries the name ATTACK, the first shows nothing,
    // and a press at the left edge takes the second stage.
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 3000.0f}, {0.2f, 262.0f}, {0.5f, 65.0f}, {1.0f, 40.0f}});
    publish (set);
    EXPECT_EQ (p.stageBoundaries().attackEnd, 0.0f);
    EXPECT_EQ (p.stageLabel (0), "");
    EXPECT_EQ (p.stageLabel (1), "ATTACK");
    EXPECT_EQ (p.stageAt (52.0f), 1);
}

// What a press or drag does, by modifier and mode.
TEST_F (EditorRouting, ModifierAndModeRouting)
{
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };

    const Row rows[] {
        {"shift drags a point vertically only", [this]
            {
                ed->setMode (EnvelopeEditor::amp);
                const auto before = probe().curve().points[1];
                const auto from = probe().pointPos (1);
                press (from, shiftLeft);
                drag (from + juce::Point<float> (60.0f, 36.2f), shiftLeft);
                release (from);
                const auto& after = published()->amp.points[1];
                EXPECT_FLOAT_EQ (after.t, before.t);
                EXPECT_NEAR (after.v, before.v - 0.1f, 1.0e-4f);
            }},
        {"a shift press on a selected point deselects it", [this]
            {
                ed->setMode (EnvelopeEditor::pitch);
                probe().selection() = {1, 2};
                press (probe().pointPos (1), shiftLeft);
                release (probe().pointPos (1));
                EXPECT_EQ (probe().selection(), std::set<int> {2});
                EXPECT_EQ (proc->undoStack.size(), 0u);
            }},
        {"cmd bends a fifth as far", [this]
            {
                ed->setMode (EnvelopeEditor::amp);
                const auto handle = probe().bendHandle (0);
                const float c0 = probe().curve().points[0].c;
                press (handle, leftButton);
                drag (handle + juce::Point<float> (0.0f, 40.0f), leftButton);
                release (handle);
                const float full = published()->amp.points[0].c - c0;
                proc->undo();
                ed->refreshFromProcessor();
                ASSERT_FLOAT_EQ (probe().curve().points[0].c, c0);

                press (handle, cmdLeft);
                drag (handle + juce::Point<float> (0.0f, 40.0f), cmdLeft);
                release (handle);
                const float fine = published()->amp.points[0].c - c0;
                EXPECT_GT (std::abs (full), 0.05f);
                EXPECT_NEAR (fine, 0.2f * full, 1.0e-4f);
            }},
        {"a pitch bend puts the segment's midpoint under the pointer", [this]
            {
                ed->setMode (EnvelopeEditor::pitch);
                EnvelopeSet set;
                set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.4f, 100.0f}, {1.0f, 50.0f}});
                publish (set);
                const auto handle = probe().bendHandle (0);
                press (handle, leftButton);
                drag (handle + juce::Point<float> (0.0f, 50.0f), leftButton);
                release (handle);
                EXPECT_NEAR (probe().bendHandle (0).y, handle.y + 50.0f, 0.5f);
                EXPECT_NE (published()->pitch.points[0].c, 0.0f);
            }},
        {"alt snaps every selected pitch point to a semitone", [this]
            {
                proc->setParameterValue ("pitchOffset", 1.0f);
                ed->setMode (EnvelopeEditor::pitch);
                EnvelopeSet set;
                set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.1f, 333.0f}, {0.3f, 123.0f}, {1.0f, 47.0f}});
                publish (set);
                probe().selection() = {1, 2, 3};
                const auto from = probe().pointPos (2);
                press (from, altLeft);
                drag (from + juce::Point<float> (0.0f, -13.0f), altLeft);
                release (from);
                const float pf = std::pow (2.0f, 1.0f / 12.0f);
                const auto& pts = published()->pitch.points;
                for (int i : {1, 2, 3})
                    EXPECT_LT (semitoneError (pts[(size_t) i].v, pf), 1.0e-3f) << i;
                EXPECT_FLOAT_EQ (pts[0].v, 1000.0f); // not selected
            }},
        {"a strip press in DRAW mode does nothing", [this]
            {
                ed->setMode (EnvelopeEditor::pitch);
                ed->setDrawMode (true);
                const juce::Point<float> at (700.0f, 20.0f);
                press (at, leftButton);
                drag (at + juce::Point<float> (0.0f, -40.0f), leftButton);
                release (at);
                EXPECT_EQ (probe().draggedStage(), -1);
                EXPECT_FLOAT_EQ (proc->getParameterValue ("tailGain"), 0.0f);
                EXPECT_FLOAT_EQ (proc->getParameterValue ("bodyGain"), 0.0f);
                EXPECT_EQ (proc->undoStack.size(), 0u);
            }},
        {"a LIN/LOG press in DRAW mode leaves the time axis", [this]
            {
                ed->setMode (EnvelopeEditor::pitch);
                ed->setDrawMode (true);
                const juce::Point<float> at (964.0f - 30.0f, 28.0f);
                press (at, leftButton);
                release (at);
                EXPECT_FALSE (ed->isLogTime());
                ed->setDrawMode (false);
                press (at, leftButton);
                release (at);
                EXPECT_TRUE (ed->isLogTime()); // the same press outside DRAW mode switches it
            }},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TearDown();
        SetUp();
        row.run();
    }
}

// A group drag clamps each value on its own and keeps the group's spacing in time.
TEST_F (EditorRouting, GroupDragClampsEachValue)
{
    ed->setMode (EnvelopeEditor::amp);
    const auto before = probe().curve().points;
    ASSERT_EQ (before.size(), 3u);
    probe().selection() = {0, 1, 2};

    const auto from = probe().pointPos (1);
    press (from);
    drag (from + juce::Point<float> (0.0f, 100.0f));
    release (from);

    const auto& pts = published()->amp.points;
    EXPECT_EQ (proc->undoStack.size(), 1u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (pts[i].v, std::max (0.0f, before[i].v - 100.0f / 362.0f), 1.0e-5f) << i;
        EXPECT_FLOAT_EQ (pts[i].t, before[i].t) << i;
    }
    EXPECT_GT (pts[0].v, 0.0f);
}

TEST_F (EditorRouting, GroupTimeOffsetIsNotHeldByAFixedPressedPoint)
{
    ed->setMode (EnvelopeEditor::pitch);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.3f, 200.0f}, {0.6f, 50.0f}});
    publish (set);
    probe().selection() = {0, 1};

    // Point 0 never moves in time; pressing it still moves point 1 by the pointer's offset.
    const auto from = probe().pointPos (0);
    press (from);
    drag (from + juce::Point<float> (-91.2f, 0.0f));
    drag (from + juce::Point<float> (-91.2f, 0.0f));
    release (from);

    const auto& pts = published()->pitch.points;
    EXPECT_FLOAT_EQ (pts[0].t, 0.0f);
    EXPECT_NEAR (pts[1].t, 0.2f, 1.0e-4f);

    // Rightwards the group stops 0.002 before point 2.
    probe().selection() = {0, 1};
    press (probe().pointPos (0));
    drag (probe().pointPos (0) + juce::Point<float> (800.0f, 0.0f));
    release (probe().pointPos (0));
    EXPECT_NEAR (published()->pitch.points[1].t, 0.598f, 1.0e-5f);
}

// A double-click on the strip or the zoom bar acts only there, in the framework's real order.
TEST_F (EditorRouting, DoubleClickOnTheStripOrZoomBarActsOnlyThere)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.7f, 0.0f}, {1.0f, 0.0f}});
    publish (set);
    proc->setParameterValue ("bodyGain", 3.0f);

    // The strip 7 px above the point at v = 1.
    const auto point = probe().pointPos (1);
    const juce::Point<float> onStrip (point.x, 29.0f);
    ASSERT_EQ (probe().hitTestPoint (onStrip), 1);
    const int stage = probe().stageAt (onStrip.x);
    const juce::String gainId = juce::StringArray {"attackGain", "punchGain", "bodyGain", "tailGain"}[stage];
    proc->setParameterValue (gainId, 3.0f);
    const size_t undoBefore = proc->undoStack.size();

    realDoubleClick (onStrip);
    testing_helpers::pumpMessages (450);
    EXPECT_FLOAT_EQ (proc->getParameterValue (gainId), 0.0f);
    EXPECT_EQ (published()->amp.points.size(), 4u);
    EXPECT_EQ (proc->undoStack.size(), undoBefore + 1);

    // Zoomed: empty plot space 2 px above the bottom lies in the zoom bar's grab zone.
    ed->setView (0.2f, 0.5f);
    const juce::Point<float> onBar (300.0f, probe().plotBottom() - 2.0f);
    ASSERT_EQ (probe().hitTestPoint (onBar), -1);
    ASSERT_EQ (probe().hitTestBend (onBar), -1);
    realDoubleClick (onBar);
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (published()->amp.points.size(), 4u);
    EXPECT_EQ (proc->undoStack.size(), undoBefore + 1);

    // The same double-click unzoomed adds a point there.
    ed->setView (0.0f, 1.0f);
    realDoubleClick (onBar);
    EXPECT_EQ (published()->amp.points.size(), 5u);
}

// The curve's own double-click actions, in the framework's real order: the two presses before
// the double-click select or start a rubber band but add no undo step of their own.
TEST_F (EditorRouting, DoubleClickActionsAreOneStepInTheRealOrder)
{
    enum Where
    {
        emptySpace,
        point,
        bendHandle
    };
    const struct
    {
        const char* what;
        Where where;
        int index;
        size_t pointsAfter, steps;
    } cases[] {
        {"empty plot space adds a point", emptySpace, 0, 5u, 1u},
        {"a middle point is deleted", point, 1, 3u, 1u},
        {"the first point stays", point, 0, 4u, 0u},
        {"a bent segment is straightened", bendHandle, 1, 4u, 1u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        ed->setMode (EnvelopeEditor::amp);
        EnvelopeSet set;
        set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.25f, 0.6f}, {0.6f, 0.3f}, {1.0f, 0.0f}});
        set.amp.points[1].c = 0.5f;
        publish (set);

        const auto at = c.where == point ? probe().pointPos (c.index)
                        : c.where == bendHandle ? probe().bendHandle (c.index)
                                                : juce::Point<float> (700.0f, 330.0f);
        realDoubleClick (at);
        testing_helpers::pumpMessages (450);
        EXPECT_EQ (published()->amp.points.size(), c.pointsAfter);
        EXPECT_EQ (proc->undoStack.size(), c.steps);
        if (c.where == bendHandle)
        {
            EXPECT_FLOAT_EQ (published()->amp.points[1].c, 0.0f);
        }

        // One undo brings the curve back as it was before the first press.
        if (c.steps > 0)
        {
            proc->undo();
            ed->refreshFromProcessor();
            EXPECT_EQ (published()->amp.points.size(), 4u);
            EXPECT_FLOAT_EQ (published()->amp.points[1].c, 0.5f);
        }
    }
}
