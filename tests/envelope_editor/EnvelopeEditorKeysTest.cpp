#include "EditorTestHelpers.h"

#include "../TestHelpers.h"

#include <cmath>

using namespace editor_testing;

namespace
{
const juce::ModifierKeys ctrl {juce::ModifierKeys::ctrlModifier};
const juce::ModifierKeys ctrlShift {juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier};
const juce::ModifierKeys shift {juce::ModifierKeys::shiftModifier};

juce::KeyPress key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
{
    return juce::KeyPress (code, mods, text);
}

bool allFinite (const Envelope& e)
{
    for (const auto& p : e.points)
        if (! std::isfinite (p.t) || ! std::isfinite (p.v) || ! std::isfinite (p.c) || ! std::isfinite (p.lockPhase))
            return false;
    return true;
}
} // namespace

class EditorKeys : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ed->onMessage = [this] (const juce::String& m) { messages.add (m); };
    }

    void hover (juce::Point<float> p) { ed->mouseMove (mouseEvent (*ed, p)); }
    void leave() { ed->mouseExit (mouseEvent (*ed, {-10.0f, -10.0f})); }
    bool press (const juce::KeyPress& k) { return ed->keyPressed (k); }
    using EditorFixture::press;

    size_t undos() const { return proc->undoStack.size(); }
    const std::vector<EnvelopePoint>& pitchPoints() { return (keep = published())->pitch.points; }
    const std::vector<EnvelopePoint>& ampPoints() { return (keep = published())->amp.points; }

    EnvelopeSet fivePoints()
    {
        EnvelopeSet set;
        set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.1f, 400.0f}, {0.3f, 120.0f}, {0.6f, 60.0f}, {1.0f, 45.0f}});
        set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.2f, 0.8f}, {0.4f, 0.5f}, {0.7f, 0.2f}, {1.0f, 0.0f}});
        return set;
    }

    juce::StringArray messages;
    std::shared_ptr<const EnvelopeSet> keep;
    EnvelopeEditorProbe::PrivateClipboard clipboard;
};

TEST_F (EditorKeys, DeleteKeysAndTheirUndoSteps)
{
    publish (fivePoints());

    // Backspace with nothing selected deletes the hovered point: one step.
    ed->setMode (EnvelopeEditor::amp);
    hover (probe().pointPos (2));
    EXPECT_TRUE (press (key (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (ampPoints().size(), 4u);
    EXPECT_FLOAT_EQ (ampPoints()[2].t, 0.7f);
    EXPECT_EQ (undos(), 1u);

    // Over the first point, or the last outside PITCH: nothing, and no step.
    for (int i : {0, 3})
    {
        hover (probe().pointPos (i));
        EXPECT_TRUE (press (key (juce::KeyPress::deleteKey))) << i;
        EXPECT_EQ (ampPoints().size(), 4u) << i;
    }
    // Only protected points selected: no step either.
    probe().selection() = {0, 3};
    EXPECT_TRUE (press (key (juce::KeyPress::deleteKey)));
    EXPECT_EQ (ampPoints().size(), 4u);
    EXPECT_EQ (undos(), 1u);

    // In PITCH the last point may go, but a curve keeps two points.
    ed->setMode (EnvelopeEditor::pitch);
    probe().selection() = {1, 2, 3, 4};
    EXPECT_TRUE (press (key (juce::KeyPress::deleteKey)));
    ASSERT_EQ (pitchPoints().size(), 2u);
    EXPECT_FLOAT_EQ (pitchPoints()[0].t, 0.0f);
    EXPECT_EQ (undos(), 2u);
    probe().selection() = {1};
    press (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (pitchPoints().size(), 2u);
    EXPECT_EQ (undos(), 2u);

    // A double-click on it neither.
    doubleClick (probe().pointPos (1));
    testing_helpers::pumpMessages (450);
    EXPECT_EQ (pitchPoints().size(), 2u);
    EXPECT_EQ (undos(), 2u);

    // With a modifier Delete is not ours.
    EXPECT_FALSE (press (key (juce::KeyPress::deleteKey, shift)));
}

TEST_F (EditorKeys, SelectionViewAndUndoKeys)
{
    publish (fivePoints());
    ed->setMode (EnvelopeEditor::amp);
    auto p = probe();

    EXPECT_TRUE (press (key ('a', ctrl))); // letters in either case
    EXPECT_EQ (p.selection(), (std::set<int> {1, 2, 3}));
    EXPECT_TRUE (press (key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (p.selection().empty());
    EXPECT_TRUE (press (key ('A', ctrl)));
    EXPECT_EQ (p.selection().size(), 3u);

    EnvelopeSet two;
    two.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    publish (two);
    press (key ('a', ctrl));
    EXPECT_TRUE (p.selection().empty());

    // Zoom and pan: "+" and "_" as typed, whatever key makes them.
    struct ViewCase
    {
        const char* what;
        juce::KeyPress k;
        float span;
    };
    const ViewCase views[] {
        {"+ typed with shift", key ('=', shift, '+'), 0.5f},
        {"=", key ('=', {}, '='), 0.25f},
        {"up arrow", key (juce::KeyPress::upKey), 0.125f},
        {"_ typed with shift", key ('-', shift, '_'), 0.25f},
        {"-", key ('-', {}, '-'), 0.5f},
        {"down arrow", key (juce::KeyPress::downKey), 1.0f},
    };
    for (const auto& v : views)
    {
        EXPECT_TRUE (press (v.k)) << v.what;
        EXPECT_NEAR (p.viewEnd() - p.viewStart(), v.span, 1.0e-6f) << v.what;
    }

    ed->setView (0.4f, 0.2f);
    EXPECT_TRUE (press (key (juce::KeyPress::rightKey)));
    EXPECT_NEAR (p.viewStart(), 0.42f, 1.0e-6f);
    EXPECT_TRUE (press (key (juce::KeyPress::leftKey)));
    EXPECT_NEAR (p.viewStart(), 0.4f, 1.0e-6f);
    EXPECT_FALSE (press (key (juce::KeyPress::leftKey, shift))); // reaches the parent
    EXPECT_NEAR (p.viewStart(), 0.4f, 1.0e-6f);
    EXPECT_TRUE (press (key ('0', {}, '0')));
    EXPECT_FLOAT_EQ (p.viewEnd() - p.viewStart(), 1.0f);

    // Ctrl+Z undoes, Ctrl+Shift+Z redoes, and the curve shown follows.
    doubleClick ({300.0f, 300.0f});
    ASSERT_EQ (p.curve().points.size(), 3u);
    EXPECT_TRUE (press (key ('z', ctrl)));
    EXPECT_EQ (p.curve().points.size(), 2u);
    EXPECT_TRUE (press (key ('Z', ctrlShift)));
    EXPECT_EQ (p.curve().points.size(), 3u);
    EXPECT_FALSE (press (key ('x')));
}

// Undo under a held button would pop the gesture's own step or replace the curve it edits: the
// keys, repeated as a held key repeats, wait for the release.
TEST_F (EditorKeys, UndoKeysWaitForTheGestureToEnd)
{
    ed->setMode (EnvelopeEditor::amp);
    const struct
    {
        const char* what;
        std::function<juce::Point<float>()> from;
        juce::Point<float> by;
        size_t ownSteps;
    } gestures[] {
        {"point drag", [this] { return probe().pointPos (1); }, {10.0f, 20.0f}, 1},
        {"bend drag", [this] { return probe().bendHandle (0); }, {0.0f, -40.0f}, 1},
        {"rubber band", [] { return juce::Point<float> (700.0f, 60.0f); }, {40.0f, 30.0f}, 0},
        {"zoom bar", [this] { return juce::Point<float> (probe().zoomBarThumb().getCentreX(), probe().plotBottom() + 3.0f); }, {100.0f, 0.0f}, 0},
        {"stage strip", [] { return juce::Point<float> (300.0f, 20.0f); }, {0.0f, -20.0f}, 1},
    };

    for (const auto& g : gestures)
    {
        SCOPED_TRACE (g.what);
        EnvelopeSet set;
        set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}});
        publish (set);
        proc->undoStack.clear();
        ed->setView (0.0f, 1.0f);
        doubleClick ({probe().timeToX (0.8f), 120.0f}); // an edit the keys could undo
        ASSERT_EQ (probe().curve().points.size(), 4u);
        ed->setView (0.0f, 0.9f);

        const auto at = g.from();
        press (at);
        drag (at + g.by);
        const auto during = probe().curve().points;
        ASSERT_EQ (undos(), 1u + g.ownSteps);

        for (int repeat = 0; repeat < 3; ++repeat)
        {
            EXPECT_TRUE (press (key ('z', ctrl)));
            EXPECT_TRUE (press (key ('Z', ctrlShift)));
            EXPECT_TRUE (press (key ('z', ctrl)));
        }
        EXPECT_EQ (undos(), 1u + g.ownSteps);
        ASSERT_EQ (probe().curve().points.size(), during.size());
        for (size_t i = 0; i < during.size(); ++i)
        {
            EXPECT_EQ (probe().curve().points[i].t, during[i].t) << i;
            EXPECT_EQ (probe().curve().points[i].v, during[i].v) << i;
            EXPECT_EQ (probe().curve().points[i].c, during[i].c) << i;
        }
        release (at + g.by);

        press (key ('z', ctrl));
        EXPECT_EQ (undos(), g.ownSteps);
    }
}

TEST_F (EditorKeys, CopyAndPasteAcrossCurvesAndInstances)
{
    publish (fivePoints());
    proc->setParameterValue ("pitchOffset", 12.0f);
    ed->setMode (EnvelopeEditor::pitch);
    auto p = probe();

    // Nothing selected: nothing copied, and nothing to paste after it.
    EXPECT_TRUE (press (key ('c', ctrl)));
    EXPECT_EQ (messages.strings.getLast(), "SELECT POINTS TO COPY");
    press (key ('v', ctrl));
    EXPECT_EQ (messages.strings.getLast(), "NOTHING TO PASTE");
    EXPECT_EQ (undos(), 0u);

    // Pitch points 400 Hz and 120 Hz into AMP land clamped to 0..1, at their copied times with the
    // mouse outside the plot, never locked.
    auto set = fivePoints();
    set.pitch.points[1].lock = true;
    set.pitch.points[2].keyFrom = true;
    publish (set);
    p.selection() = {1, 2};
    press (key ('c', ctrl));
    EXPECT_EQ (messages.strings.getLast(), "2 POINTS COPIED");

    ed->setMode (EnvelopeEditor::amp);
    press (key ('v', ctrl));
    EXPECT_EQ (messages.strings.getLast(), "2 POINTS PASTED");
    ASSERT_EQ (ampPoints().size(), 7u);
    EXPECT_EQ (undos(), 1u);
    for (float t : {0.1f, 0.3f})
    {
        const auto it = std::find_if (ampPoints().begin(), ampPoints().end(), [t] (const auto& q) { return std::abs (q.t - t) < 1.0e-6f; });
        ASSERT_NE (it, ampPoints().end()) << t;
        EXPECT_FLOAT_EQ (it->v, 1.0f) << t;
        EXPECT_FALSE (it->lock || it->keyFrom) << t;
    }
    EXPECT_EQ (p.selection(), (std::set<int> {1, 3}));

    // Unit values into PITCH of another editor on another processor: clamped to the sounding
    // range, 20 Hz sounding (10 Hz stored with +12 semitones).
    p.selection() = {1, 2};
    press (key ('c', ctrl));
    TamblorProcessor otherProc;
    otherProc.setParameterValue ("pitchOffset", 12.0f);
    EnvelopeEditor other (otherProc);
    other.setSize (980, 420);
    EnvelopeEditorProbe op {other};
    // With the mouse over the plot the earliest point lands under it, the others keep their spacing.
    other.mouseMove (mouseEvent (other, {52.0f + 0.5f * 912.0f, 200.0f}));
    ASSERT_TRUE (other.keyPressed (key ('v', ctrl)));
    const auto& pts = op.curve().points;
    ASSERT_EQ (pts.size(), 5u);
    ASSERT_EQ (op.selection().size(), 2u);
    const auto first = pts[(size_t) *op.selection().begin()], second = pts[(size_t) *op.selection().rbegin()];
    EXPECT_NEAR (first.t, 0.5f, 1.0e-4f);
    EXPECT_NEAR (second.t - first.t, 0.1f, 1.0e-4f);
    EXPECT_NEAR (first.v, 10.0f, 1.0e-3f);
    EXPECT_NEAR (second.v, 10.0f, 1.0e-3f);

    // In AMP a point at or after the last point's time is dropped; 0 pasted makes no step.
    ed->setMode (EnvelopeEditor::amp);
    p.selection() = {(int) p.curve().points.size() - 1};
    press (key ('c', ctrl));
    const size_t before = undos();
    press (key ('v', ctrl));
    EXPECT_EQ (messages.strings.getLast(), "0 POINTS PASTED");
    EXPECT_EQ (undos(), before);
}

TEST_F (EditorKeys, HostileClipboardTextLeavesTheCurveSound)
{
    publish (fivePoints());
    ed->setMode (EnvelopeEditor::amp);
    const auto before = probe().curve().points;

    juce::String tenThousand ("<BorvanePoints kind=\"unit\">");
    for (int i = 0; i < 10000; ++i)
        tenThousand << "<pt t=\"" << (0.0001 * i) << "\" v=\"0.5\"/>";
    tenThousand << "</BorvanePoints>";

    struct Case
    {
        const char* what;
        juce::String text;
        size_t added;
    };
    const Case cases[] {
        {"empty", "", 0},
        {"10 MB", juce::String::repeatedString ("x", 10 * 1024 * 1024), 0},
        {"another program's text", "Hello <b>world</b> 0.5 0.25", 0},
        {"nan and inf", "<BorvanePoints kind=\"pitch\"><pt t=\"nan\" v=\"0.5\"/><pt t=\"0.5\" v=\"inf\"/><pt t=\"0.55\" v=\"nan\"/></BorvanePoints>", 0},
        {"1e30", "<BorvanePoints kind=\"unit\"><pt t=\"0.5\" v=\"1e30\" c=\"1e30\" lp=\"1e30\"/><pt t=\"1e30\" v=\"0.5\"/></BorvanePoints>", 1},
        {"10 000 points", tenThousand, 0},
        {"broken XML", "<BorvanePoints kind=\"unit\"><pt t=\"0.5\" v=", 0},
    };

    EXPECT_TRUE (press (key ('c', ctrl))); // empties the in-process clipboard too
    for (const auto& c : cases)
    {
        clipboard.text = c.text; // what another program left there
        publish (fivePoints());
        const size_t undoBefore = undos();
        EXPECT_TRUE (press (key ('v', ctrl))) << c.what;
        const auto& pts = probe().curve().points;
        EXPECT_EQ (pts.size(), before.size() + c.added) << c.what;
        EXPECT_TRUE (allFinite (probe().curve())) << c.what;
        for (const auto& q : pts)
        {
            EXPECT_TRUE (q.v >= 0.0f && q.v <= 1.0f && q.c >= -1.0f && q.c <= 1.0f) << c.what;
        }
        EXPECT_EQ (undos(), undoBefore + (c.added > 0 ? 1 : 0)) << c.what;
    }
}

//==============================================================================
TEST_F (EditorKeys, PointMenuItemsByModeAndPoint)
{
    auto set = fivePoints();
    set.pitch.points[2].lock = true;
    set.pitch.points[3].keyFrom = true;
    set.curves[14] = makeCurve (EnvelopeKind::amp, {{0.0f, 0.5f}, {0.5f, 0.7f}, {1.0f, 0.2f}});
    publish (set);
    proc->setParameterValue ("masterLPSlope", 2.0f);

    struct Item
    {
        bool enabled, ticked;
    };
    const auto items = [] (const juce::PopupMenu& m)
    {
        std::map<int, Item> out;
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& i = it.getItem();
            if (i.itemID != 0)
                out[i.itemID] = {i.isEnabled, i.isTicked};
        }
        return out;
    };

    struct Row
    {
        const char* what;
        int mode, curve, point;
        std::set<int> selection;
        std::map<int, std::pair<bool, bool>> expected; // id -> (enabled, ticked)
        juce::String deleteText;
    };
    const Row rows[] {
        {"pitch, first point", EnvelopeEditor::pitch, 0, 0, {}, {{1, {false, false}}, {3, {false, false}}, {4, {true, false}}, {5, {true, false}}, {2, {false, false}}}, "Delete"},
        {"pitch, locked point", EnvelopeEditor::pitch, 0, 2, {2}, {{1, {true, true}}, {3, {true, false}}, {4, {true, false}}, {5, {true, false}}, {2, {true, false}}}, "Delete"},
        {"pitch, keytrack point", EnvelopeEditor::pitch, 0, 3, {}, {{1, {true, false}}, {3, {true, true}}, {4, {true, false}}, {5, {true, false}}, {2, {true, false}}}, "Delete"},
        {"pitch, last point", EnvelopeEditor::pitch, 0, 4, {}, {{1, {true, false}}, {3, {true, false}}, {4, {true, false}}, {5, {true, false}}, {2, {true, false}}}, "Delete"},
        {"pitch, no point, two selected", EnvelopeEditor::pitch, 0, -1, {1, 2}, {{1, {false, false}}, {3, {false, false}}, {4, {false, false}}, {5, {true, false}}, {2, {true, false}}}, "Delete 2 points"},
        {"amp, last point", EnvelopeEditor::amp, 0, 4, {}, {{5, {true, false}}, {2, {false, false}}}, "Delete"},
        {"amp, middle point", EnvelopeEditor::amp, 0, 2, {}, {{5, {true, false}}, {2, {true, false}}}, "Delete"},
        {"HIGH CUT curve, 3 points", EnvelopeEditor::knob, 14, 1, {}, {{5, {false, false}}, {20, {true, false}}, {21, {true, false}}, {22, {true, true}}, {23, {true, false}}, {24, {true, false}}, {2, {true, false}}}, "Delete"},
        {"DRIVE curve: no slopes", EnvelopeEditor::knob, 0, 0, {}, {{5, {false, false}}, {2, {false, false}}}, "Delete"},
    };

    for (const auto& r : rows)
    {
        ed->curveIndex = r.curve;
        ed->setMode (r.mode);
        probe().selection() = r.selection;
        const auto menu = probe().buildPointMenu (r.point);
        const auto got = items (menu);
        EXPECT_EQ (got.size(), r.expected.size()) << r.what;
        for (const auto& [id, want] : r.expected)
        {
            ASSERT_EQ (got.count (id), 1u) << r.what << " item " << id;
            EXPECT_EQ (got.at (id).enabled, want.first) << r.what << " item " << id;
            EXPECT_EQ (got.at (id).ticked, want.second) << r.what << " item " << id;
        }
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().itemID == 2)
            {
                EXPECT_EQ (it.getItem().text, r.deleteText) << r.what;
            }
            else if (it.getItem().itemID == 22)
            {
                EXPECT_EQ (it.getItem().text, "Slope 24 dB / oct");
            }
        }
    }
}

// The slope items set the LOW CUT curve's slope from its menu and the HIGH CUT's from its own,
// one step per change; elsewhere, or to the slope already set, they do nothing.
TEST_F (EditorKeys, SlopeItemsSetTheSlopeOfTheirOwnFilter)
{
    auto set = fivePoints();
    set.curves[13] = makeCurve (EnvelopeKind::amp, {{0.0f, 0.2f}, {1.0f, 0.4f}});
    set.curves[14] = makeCurve (EnvelopeKind::amp, {{0.0f, 0.5f}, {1.0f, 0.7f}});
    publish (set);
    proc->setParameterValue ("masterHPSlope", 0.0f);
    proc->setParameterValue ("masterLPSlope", 0.0f);
    const auto slopes = [this] { return std::make_pair (proc->getParameterValue ("masterHPSlope"), proc->getParameterValue ("masterLPSlope")); };

    const struct
    {
        const char* what;
        int mode, curve, result;
        std::pair<float, float> expected; // (low cut, high cut) choice index
        size_t steps;
    } rows[] {
        {"LOW CUT, 30 dB", EnvelopeEditor::knob, 13, 23, {3.0f, 0.0f}, 1},
        {"LOW CUT, 30 dB again", EnvelopeEditor::knob, 13, 23, {3.0f, 0.0f}, 1},
        {"HIGH CUT, 36 dB", EnvelopeEditor::knob, 14, 24, {3.0f, 4.0f}, 2},
        {"HIGH CUT, 12 dB", EnvelopeEditor::knob, 14, 20, {3.0f, 0.0f}, 3},
        {"DRIVE curve", EnvelopeEditor::knob, 0, 21, {3.0f, 0.0f}, 3},
        {"PITCH", EnvelopeEditor::pitch, 14, 22, {3.0f, 0.0f}, 3},
    };
    for (const auto& r : rows)
    {
        ed->curveIndex = r.curve;
        ed->setMode (r.mode);
        probe().openMenuFor (-1) (r.result);
        EXPECT_EQ (slopes(), r.expected) << r.what;
        EXPECT_EQ (undos(), r.steps) << r.what;
    }

    // The LOW CUT menu ticks its own slope.
    ed->curveIndex = 13;
    ed->setMode (EnvelopeEditor::knob);
    int ticked = -1;
    const auto menu = probe().buildPointMenu (-1); // the iterator keeps a reference to it
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, 23);
}

TEST_F (EditorKeys, PointMenuActsOnlyOnWhatItWasOpenedFor)
{
    publish (fivePoints());
    ed->setMode (EnvelopeEditor::pitch);

    // Phase lock on and off, Delete with nothing selected: the menu's point. One step each.
    probe().openMenuFor (2) (1);
    EXPECT_TRUE (pitchPoints()[2].lock);
    probe().openMenuFor (2) (1);
    EXPECT_FALSE (pitchPoints()[2].lock);
    probe().openMenuFor (2) (2);
    ASSERT_EQ (pitchPoints().size(), 4u);
    EXPECT_FLOAT_EQ (pitchPoints()[2].t, 0.6f);
    EXPECT_EQ (undos(), 3u);
    proc->undoStack.clear();
    publish (fivePoints());

    // Phase lock and keytrack: one step each.
    probe().openMenuFor (2) (1);
    EXPECT_TRUE (pitchPoints()[2].lock);
    probe().openMenuFor (3) (3);
    EXPECT_TRUE (pitchPoints()[3].keyFrom);
    EXPECT_EQ (undos(), 2u);

    // Dismissed: nothing, no step.
    probe().openMenuFor (1) (0);
    EXPECT_EQ (undos(), 2u);

    // The point deleted by Backspace while the menu was open: its lock item does nothing.
    auto lockOne = probe().openMenuFor (1);
    probe().selection() = {1};
    press (key (juce::KeyPress::backspaceKey));
    EXPECT_EQ (undos(), 3u);
    lockOne (1);
    EXPECT_EQ (undos(), 3u);
    EXPECT_TRUE (pitchPoints()[1].lock); // the locked point that moved up to index 1 keeps it

    // Another tab meanwhile: nothing on that curve.
    auto deleteOne = probe().openMenuFor (1);
    ed->setMode (EnvelopeEditor::amp);
    deleteOne (2);
    EXPECT_EQ (ampPoints().size(), 5u);
    EXPECT_EQ (undos(), 3u);

    // The host replaced the curve: index 1 is another point now, the menu's point is gone.
    ed->setMode (EnvelopeEditor::pitch);
    auto keyOne = probe().openMenuFor (1);
    publish (fivePoints());
    keyOne (3);
    EXPECT_FALSE (pitchPoints()[1].keyFrom);
    EXPECT_EQ (undos(), 3u);

    // "Delete 2 points" opened over a selection the host then replaced: none of the new curve's
    // points go. Over the same curve it deletes what it said.
    probe().selection() = {2, 3};
    auto deleteTwo = probe().openMenuFor (2);
    auto other = fivePoints();
    for (auto& q : other.pitch.points)
        q.v *= 0.9f;
    publish (other);
    deleteTwo (2);
    EXPECT_EQ (pitchPoints().size(), 5u);
    EXPECT_EQ (undos(), 3u);
    probe().selection() = {2, 3};
    probe().openMenuFor (-1) (2);
    ASSERT_EQ (pitchPoints().size(), 3u);
    EXPECT_FLOAT_EQ (pitchPoints()[2].t, 1.0f);
    EXPECT_EQ (undos(), 4u);

    // Set value... opens the entry; the typed value is the one step.
    probe().openMenuFor (2) (4);
    EXPECT_EQ (probe().editingPoint(), 2);
    probe().applyTypedValue ("A1");
    EXPECT_NEAR (pitchPoints()[2].v, 110.0f, 0.01f);
    EXPECT_EQ (undos(), 5u);
}

TEST_F (EditorKeys, SimplifyKeepsFlaggedPointsAndRecordsOnlyChanges)
{
    EnvelopeSet set;
    std::initializer_list<std::pair<float, float>> line {{0.0f, 1.0f}, {0.1f, 0.9f}, {0.2f, 0.8f}, {0.3f, 0.7f}, {0.4f, 0.6f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
    set.amp = makeCurve (EnvelopeKind::amp, line);
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 800.0f}, {0.1f, 400.0f}, {0.2f, 200.0f}, {0.3f, 100.0f}, {0.4f, 50.0f}, {1.0f, 50.0f}});
    set.pitch.points[2].lock = true;
    set.pitch.points[3].keyFrom = true;
    set.pitch.points[1].c = 0.3f;
    publish (set);

    // A straight line: the middle points go.
    ed->setMode (EnvelopeEditor::amp);
    probe().openMenuFor (-1) (5);
    EXPECT_EQ (ampPoints().size(), 2u);
    EXPECT_EQ (undos(), 1u);

    // Nothing left to take away: no step.
    probe().openMenuFor (-1) (5);
    EXPECT_EQ (undos(), 1u);

    // The pitch curve halves per step (a straight line in octaves) up to 0.4: only the lock and
    // the key stay on that line.
    ed->setMode (EnvelopeEditor::pitch);
    probe().openMenuFor (-1) (5);
    const auto& pts = pitchPoints();
    ASSERT_EQ (pts.size(), 5u); // 0, the lock, the key, the corner at 0.4 and the end
    EXPECT_FLOAT_EQ (pts[1].t, 0.2f);
    EXPECT_TRUE (pts[1].lock);
    EXPECT_FLOAT_EQ (pts[2].t, 0.3f);
    EXPECT_TRUE (pts[2].keyFrom);
    EXPECT_EQ (undos(), 2u);
}

//==============================================================================
TEST_F (EditorKeys, TypedValues)
{
    struct Case
    {
        juce::String typed;
        int mode;
        float offset, from, expected; // expected < 0: no change
    };
    const float none = -1.0f, same = -2.0f; // same: the value it had, so no undo step
    const Case cases[] {
        {"A1", EnvelopeEditor::pitch, 0.0f, 200.0f, 110.0f},
        {"a1", EnvelopeEditor::pitch, 0.0f, 200.0f, 110.0f},
        {"A1", EnvelopeEditor::pitch, 12.0f, 200.0f, 55.0f},
        {"100", EnvelopeEditor::pitch, 0.0f, 200.0f, 100.0f},
        {"100hz", EnvelopeEditor::pitch, 0.0f, 200.0f, 100.0f},
        {"100 Hz", EnvelopeEditor::pitch, 0.0f, 200.0f, 100.0f},
        {"5000", EnvelopeEditor::pitch, 0.0f, 200.0f, 4000.0f},
        {"5000", EnvelopeEditor::pitch, 12.0f, 200.0f, 2000.0f},
        {"10", EnvelopeEditor::pitch, 0.0f, 200.0f, 20.0f},
        {"1", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"+25", EnvelopeEditor::pitch, 0.0f, 110.0f, 110.0f * std::pow (2.0f, 0.25f / 12.0f)},
        {"+25 ct", EnvelopeEditor::pitch, 0.0f, 112.0f, 110.0f * std::pow (2.0f, 0.25f / 12.0f)},
        {"+0", EnvelopeEditor::pitch, 0.0f, 112.0f, 110.0f},
        {"-50 cents", EnvelopeEditor::pitch, 0.0f, 110.0f, 110.0f * std::pow (2.0f, -0.5f / 12.0f)},
        {"C3", EnvelopeEditor::pitch, 0.0f, 200.0f, 261.6256f},
        {"A4", EnvelopeEditor::pitch, 0.0f, 200.0f, 880.0f},
        {"Bb1", EnvelopeEditor::pitch, 0.0f, 200.0f, 116.5409f},
        {"C#2 +12", EnvelopeEditor::pitch, 0.0f, 200.0f, 138.5913f * std::pow (2.0f, 0.12f / 12.0f)},
        {"A-1", EnvelopeEditor::pitch, 0.0f, 200.0f, 27.5f},
        {"A-2", EnvelopeEditor::pitch, 0.0f, 200.0f, 20.0f}, // 13.75 Hz, clamped
        {"Cb2", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"H2", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"A", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"nan", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"inf", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"+nan", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"+inf", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"+1e400", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"C99999999999", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"C9", EnvelopeEditor::pitch, 0.0f, 200.0f, none}, // MIDI 132 is no note
        {"A1 nan", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"", EnvelopeEditor::pitch, 0.0f, 200.0f, none},
        {"50", EnvelopeEditor::amp, 0.0f, 0.2f, 0.5f},
        {"50 %", EnvelopeEditor::amp, 0.0f, 0.2f, 0.5f},
        {"150", EnvelopeEditor::amp, 0.0f, 0.2f, 1.0f},
        {"-20", EnvelopeEditor::amp, 0.0f, 0.2f, 0.0f},
        {"12.5", EnvelopeEditor::dist, 0.0f, 0.2f, 0.125f},
        {"abc", EnvelopeEditor::amp, 0.0f, 0.2f, 0.0f}, // no digits: 0
        {"nan", EnvelopeEditor::amp, 0.0f, 0.2f, 0.0f},
        {"1e400", EnvelopeEditor::amp, 0.0f, 0.2f, 1.0f}, // read as 1400 %
        {juce::String::repeatedString ("9", 400), EnvelopeEditor::amp, 0.0f, 0.2f, none}, // beyond a float
        {"20", EnvelopeEditor::amp, 0.0f, 0.2f, same},
        {"A2", EnvelopeEditor::pitch, 0.0f, 220.0f, same},
        {"+0", EnvelopeEditor::pitch, 0.0f, 220.0f, same},
    };

    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        proc->setParameterValue ("pitchOffset", c.offset);
        EnvelopeSet set;
        set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.3f, c.from}, {1.0f, 40.0f}});
        set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.3f, c.from}, {1.0f, 0.0f}});
        set.dist = set.amp;
        publish (set);
        ed->setMode (c.mode);
        probe().openValueEntry (1);
        ASSERT_EQ (probe().editingPoint(), 1);
        probe().applyTypedValue (c.typed);

        const auto& v = probe().curve().points[1].v;
        EXPECT_TRUE (std::isfinite (v)) << c.typed;
        if (c.expected == same)
        {
            EXPECT_FLOAT_EQ (v, c.from) << c.typed;
            EXPECT_EQ (undos(), 0u) << c.typed;
        }
        else if (c.expected < 0.0f)
        {
            EXPECT_FLOAT_EQ (v, c.from) << c.typed << " offset " << c.offset;
            EXPECT_EQ (undos(), 0u) << c.typed;
        }
        else
        {
            EXPECT_NEAR (v, c.expected, 1.0e-3f * juce::jmax (1.0f, c.expected)) << c.typed << " offset " << c.offset;
            EXPECT_EQ (undos(), 1u) << c.typed;
        }
    }
}

// The entry opens beside its point, 104 x 20 px, kept inside the plot; Return applies the text,
// Escape and a lost focus close it without applying anything.
TEST_F (EditorKeys, ValueEntryOpensBesideThePointAndClosesByItsKeys)
{
    EnvelopeSet set;
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.3f, 0.5f}, {0.6f, 0.02f}, {1.0f, 0.0f}});
    publish (set);
    ed->setMode (EnvelopeEditor::amp);
    auto p = probe();
    const auto at = [&] (int i) { return p.pointPos (i); };
    // The text box answers its keys through a posted message, as it does in the window.
    const auto type = [&] (int keyCode)
    {
        p.valueEditor().keyPressed (juce::KeyPress (keyCode));
        testing_helpers::pumpMessages (10);
    };

    const struct
    {
        const char* what;
        int point;
        float viewStart, viewSpan;
        std::function<juce::Rectangle<int>()> expected;
    } cases[] {
        {"first point, at the top", 0, 0.0f, 1.0f, [&] { return juce::Rectangle<int> ((int) (at (0).x + 10.0f), 36, 104, 20); }},
        {"middle point", 1, 0.0f, 1.0f, [&] { return juce::Rectangle<int> ((int) (at (1).x + 10.0f), (int) (at (1).y - 30.0f), 104, 20); }},
        {"last point, at the right edge", 3, 0.0f, 1.0f, [&] { return juce::Rectangle<int> (964 - 104, (int) (at (3).y - 30.0f), 104, 20); }},
        {"point left of a zoomed view", 1, 0.5f, 0.4f, [&] { return juce::Rectangle<int> (52, (int) (at (1).y - 30.0f), 104, 20); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ed->setView (c.viewStart, c.viewSpan);
        p.openValueEntry (c.point);
        EXPECT_EQ (p.valueEditor().getBounds(), c.expected());
        EXPECT_TRUE (p.valueEditor().isVisible());
        type (juce::KeyPress::escapeKey);
        EXPECT_FALSE (p.valueEditor().isVisible());
        EXPECT_EQ (p.editingPoint(), -1);
    }
    ed->setView (0.0f, 1.0f);
    EXPECT_EQ (undos(), 0u);

    // Shown as a percentage; typed and Return: applied, one step.
    p.openValueEntry (1);
    EXPECT_EQ (p.valueEditor().getText(), "50 %");
    p.valueEditor().setText ("25", juce::dontSendNotification);
    type (juce::KeyPress::returnKey);
    EXPECT_FALSE (p.valueEditor().isVisible());
    EXPECT_FLOAT_EQ (ampPoints()[1].v, 0.25f);
    EXPECT_EQ (undos(), 1u);

    // Typed, then Escape or the focus lost: nothing.
    for (const bool escape : {true, false})
    {
        p.openValueEntry (1);
        p.valueEditor().setText ("90", juce::dontSendNotification);
        if (escape)
            type (juce::KeyPress::escapeKey);
        else
            p.valueEditor().onFocusLost();
        EXPECT_FALSE (p.valueEditor().isVisible()) << escape;
        EXPECT_FLOAT_EQ (ampPoints()[1].v, 0.25f) << escape;
    }
    EXPECT_EQ (undos(), 1u);

    // The host replaced the curve while the entry was open: the text is not applied to the
    // point now at that place.
    p.openValueEntry (1);
    p.valueEditor().setText ("90", juce::dontSendNotification);
    set.amp.points[1].v = 0.4f;
    publish (set);
    ASSERT_TRUE (p.valueEditor().isVisible());
    type (juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (ampPoints()[1].v, 0.4f);
    EXPECT_EQ (undos(), 1u);
}

// The entry opened on the point under the mouse stands where that point's read-out would: no part
// of the read-out's box sticks out beside or below it.
TEST_F (EditorKeys, TheEntryHidesThePointsReadout)
{
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.3f, 49.0f}, {1.0f, 40.0f}});
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    auto p = probe();
    const auto at = p.pointPos (1);
    hover (at);
    ASSERT_EQ (p.hoveredPoint(), 1);

    // The read-out (at x + 12, y - 24, 16 px high, wider than the entry) in the panel grey 0xff2e3136.
    const auto readoutPixels = [&]
    {
        const auto image = ed->createComponentSnapshot (ed->getLocalBounds());
        const auto entry = p.valueEditor().isVisible() ? p.valueEditor().getBounds() : juce::Rectangle<int>();
        int n = 0;
        for (int y = (int) at.y - 24; y < (int) at.y - 8; ++y)
            for (int x = (int) at.x + 12; x < (int) at.x + 200; ++x)
                if (! entry.contains (x, y) && image.getPixelAt (x, y).getARGB() == 0xff2e3136)
                    ++n;
        return n;
    };
    EXPECT_GT (readoutPixels(), 100);

    p.openValueEntry (1);
    ASSERT_TRUE (p.valueEditor().isVisible());
    EXPECT_EQ (readoutPixels(), 0);
}

TEST_F (EditorKeys, TypedNoteMovesTheUnlockedSelectionAndKnobTexts)
{
    // Two selected points move by the same interval; a locked one stays; the clamp is the
    // sounding range: with +12 a 35 Hz point may go down to 10 Hz stored.
    proc->setParameterValue ("pitchOffset", 12.0f);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 1000.0f}, {0.3f, 100.0f}, {0.5f, 35.0f}, {0.7f, 30.0f}, {1.0f, 25.0f}});
    set.pitch.points[3].lock = true;
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    probe().selection() = {1, 2, 3};
    probe().openValueEntry (1);
    probe().applyTypedValue ("50"); // 50 Hz sounding = 25 Hz stored: a quarter
    const auto& pts = probe().curve().points;
    EXPECT_NEAR (pts[1].v, 25.0f, 1.0e-3f);
    EXPECT_NEAR (pts[2].v, 10.0f, 1.0e-3f); // 8.75 stored would sound below 20 Hz
    EXPECT_FLOAT_EQ (pts[3].v, 30.0f);
    EXPECT_FLOAT_EQ (pts[4].v, 25.0f);

    // Shown values.
    EXPECT_EQ (probe().formatPointValue (EnvelopePoint {0.0f, 27.5f}), "A0"); // 55 Hz sounding
    ed->setMode (EnvelopeEditor::amp);
    EXPECT_EQ (probe().formatPointValue (EnvelopePoint {0.0f, 0.456f}), "46 %");

    // A knob curve takes the knob's own texts.
    ed->curveIndex = 12; // OUTPUT
    ed->setMode (EnvelopeEditor::knob);
    auto* param = proc->parameters.getParameter (paramCurveIds[12]);
    ASSERT_NE (param, nullptr);
    probe().openValueEntry (0);
    const auto shown = probe().valueEditor().getText();
    EXPECT_EQ (shown, probe().knobValueText (probe().curve().points[0].v));
    const float target = 0.25f;
    const auto text = param->getText (target, 64) + " " + param->getLabel();
    probe().applyTypedValue (text);
    EXPECT_NEAR (probe().curve().points[0].v, target, 0.01f);
    const size_t steps = undos();
    probe().openValueEntry (0);
    probe().applyTypedValue ("nan");
    EXPECT_NEAR (probe().curve().points[0].v, target, 0.01f);
    EXPECT_EQ (undos(), steps);
}
