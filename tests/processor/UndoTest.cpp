/*
 * Checks that undo and redo bring back the sound exactly: parameters, curves, the click and, for
 * some steps, the whole state. A step is a snapshot taken before an edit; undo applies the newest
 * one and puts the present state on the redo stack, and redo does the reverse. Some effects of a
 * parameter change, such as re-timing the curves after a length change, arrive only with the
 * message loop, so tests call pumpMessages before comparing sounds. Where a check comes before the
 * pump, it covers what must already hold when the call returns.
 */
#include "processor/TamblorProcessor.h"

#include "TestHelpers.h"
#include "processor/CurveTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::pumpMessages;
using namespace curve_test_helpers;

// Index into EnvelopeSet::curves of the slot that the two-step undo test fills.
constexpr int masterHPCurve = 13;

// Everything a curves-and-parameters snapshot covers, as plain numbers.
struct Sound
{
    std::vector<float> params; // normalised, in the processor's order
    std::vector<float> curves; // t, v, c of every point of every curve
};

Sound soundOf (TamblorProcessor& proc)
{
    Sound s;
    for (auto* p : proc.getParameters())
        s.params.push_back (p->getValue());

    const auto set = proc.getEnvelopeSet();
    auto add = [&s] (const Envelope& e) {
        // The point count goes in front of each curve's values, so an empty curve still leaves a 0
        // and points can't slide unnoticed from one curve into the next. A curve of two points
        // takes 1 + 2 x 3 = 7 entries.
        s.curves.push_back ((float) e.points.size());
        for (const auto& p : e.points)
            s.curves.insert (s.curves.end(), { p.t, p.v, p.c });
    };
    for (const auto* e : { &set->pitch, &set->amp, &set->clickAmp, &set->dist, &set->harm })
        add (*e);
    for (const auto& e : set->curves)
        add (e);
    return s;
}

void expectSameSound (const Sound& actual, const Sound& expected, const char* what)
{
    // A size mismatch ends only this helper, which keeps the loop from reading past the end; the
    // calling test is marked failed but runs on.
    ASSERT_EQ (actual.params.size(), expected.params.size()) << what;
    for (size_t i = 0; i < actual.params.size(); ++i)
        EXPECT_NEAR (actual.params[i], expected.params[i], 1.0e-6f) << what << ": parameter " << i;

    ASSERT_EQ (actual.curves.size(), expected.curves.size()) << what;
    for (size_t i = 0; i < actual.curves.size(); ++i)
        EXPECT_NEAR (actual.curves[i], expected.curves[i], 1.0e-6f) << what << ": curve value " << i;
}

float storedPlain (TamblorProcessor& proc, const UndoSnapshot& snap, const juce::String& id)
{
    // Snapshots store normalised values, so the parameter's own range turns them back into plain
    // units; for glide, 0.5 becomes 250. An id that is absent fails the test and yields 0.
    for (const auto& pv : snap.params)
        if (pv.paramID == id)
            return proc.parameters.getParameter (id)->convertFrom0to1 (pv.value);
    ADD_FAILURE() << "no " << id << " in the snapshot";
    return 0.0f;
}
} // namespace

TEST (Undo, SnapshotHoldsCurvesAndEveryRangedParameter)
{
    TamblorProcessor proc;
    // Every parameter at a value of its own, so that no two can be mixed up unseen.
    const auto spread = [&proc] (float offset) {
        // Steps of 0.0213 wrap at 1 to stay in the normalised range: with offset 0.05, parameter
        // 10 gets 0.263 and parameter 45 gets 1.0085, which wraps to 0.0085.
        const auto& params = proc.getParameters();
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValueNotifyingHost (std::fmod (offset + 0.0213f * (float) i, 1.0f));
    };
    spread (0.05f);
    pumpMessages(); // the coupling carries oscHarm and distMix into their curves' peaks
    proc.setParameterValue ("length", 750.0f);
    proc.setParameterValue ("pitchOffset", -3.5f);

    // The first flag asks for the click and the second for the whole state document; what isn't
    // asked for stays null.
    const auto snap = proc.makeUndoSnapshot (false, false);
    EXPECT_FLOAT_EQ (snap.length, 750.0f);
    EXPECT_FLOAT_EQ (snap.pitchOffset, -3.5f);
    EXPECT_EQ (snap.click, nullptr);
    EXPECT_EQ (snap.fullState, nullptr);

    const auto& all = proc.getParameters();
    // Fatal, because the loop indexes both lists together and relies on their having the same
    // order.
    ASSERT_EQ (snap.params.size(), (size_t) all.size());
    for (int i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (snap.params[(size_t) i].paramID, dynamic_cast<juce::RangedAudioParameter*> (all[i])->paramID);
        EXPECT_FLOAT_EQ (snap.params[(size_t) i].value, all[i]->getValue());
    }
    EXPECT_EQ (snap.envelopes.pitch.points.size(), proc.getEnvelopeSet()->pitch.points.size());

    const auto withClick = proc.makeUndoSnapshot (true, false);
    // The same pointer, not just equal audio: the snapshot shares the click with the processor.
    EXPECT_EQ (withClick.click, std::atomic_load (&proc.clickSample));

    // Applied over other values, it brings each parameter back to its own value.
    spread (0.5f);
    // No messages are pumped before the check, so the values must be back by the time this
    // returns.
    proc.applyUndoSnapshot (snap);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_FLOAT_EQ (all[i]->getValue(), snap.params[(size_t) i].value) << snap.params[(size_t) i].paramID;
}

TEST (Undo, HistoryKeepsTheNewest64Steps)
{
    TamblorProcessor proc;
    for (int i = 0; i < 70; ++i)
    {
        // Set before the push, so step i holds glide i, and the value 70 set after the loop is in
        // no step yet.
        proc.setParameterValue ("glide", (float) i);
        proc.pushUndo (false);
    }
    proc.setParameterValue ("glide", 70.0f);

    ASSERT_EQ (proc.undoStack.size(), TamblorProcessor::maxUndoSteps);
    // 70 pushes less the 64 kept drop steps 0 to 5, which leaves 6 at the front.
    EXPECT_FLOAT_EQ (storedPlain (proc, proc.undoStack.front(), "glide"), 6.0f) << "the oldest 6 are gone";
    EXPECT_FLOAT_EQ (storedPlain (proc, proc.undoStack.back(), "glide"), 69.0f);
    EXPECT_TRUE (proc.redoStack.empty());

    proc.undo();
    // The newest step, 69, was taken off and applied, and the present 70 moved to the redo stack.
    EXPECT_EQ (proc.undoStack.size(), 63u);
    EXPECT_EQ (proc.redoStack.size(), 1u);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("glide"), 69.0f);
    EXPECT_FLOAT_EQ (storedPlain (proc, proc.redoStack.back(), "glide"), 70.0f);

    proc.pushUndo (false);
    EXPECT_TRUE (proc.redoStack.empty()) << "a new edit drops the redo history";
    EXPECT_EQ (proc.undoStack.size(), 64u);
}

TEST (Undo, EmptyStacksChangeNothing)
{
    TamblorProcessor proc;
    const auto before = soundOf (proc);
    const int counter = proc.changeCounter.load();

    proc.undo();
    proc.redo();
    // An undo with nothing to undo must not announce a change either.
    EXPECT_EQ (proc.changeCounter.load(), counter);
    EXPECT_TRUE (proc.undoStack.empty());
    EXPECT_TRUE (proc.redoStack.empty());
    expectSameSound (soundOf (proc), before, "after undo and redo on empty stacks");
}

TEST (Undo, UndoTwiceThenRedoTwiceReturnsToTheLatestSound)
{
    TamblorProcessor proc;
    // Work still pending from construction is settled first; otherwise it could land later and
    // look like a difference from a.
    pumpMessages();
    const auto a = soundOf (proc);

    proc.pushUndo (false);
    proc.setParameterValue ("glide", 120.0f);
    proc.setParameterValue ("oscHarm", 0.3f);
    EnvelopeSet withCurve = *proc.getEnvelopeSet();
    withCurve.curves[masterHPCurve] = curveOf ({ 0.3f, 0.6f, 0.1f });
    proc.setEnvelopeSet (std::move (withCurve));
    pumpMessages();
    const auto b = soundOf (proc);

    // Each push comes before its edits, so the stack now holds a, b while c is being made. The
    // first undo applies b and stores c for redo, the second applies a and stores b; the redos
    // then walk back through b to c.
    proc.pushUndo (false);
    proc.setParameterValue ("length", 900.0f);
    proc.setParameterValue ("distType", 3.0f);
    proc.setParameterValue ("masterHP", 400.0f);
    pumpMessages();
    const auto c = soundOf (proc);

    const int counter = proc.changeCounter.load();
    proc.undo();
    // A lower bound, since one undo may count several changes.
    EXPECT_GE (proc.changeCounter.load(), counter + 1);
    pumpMessages();
    expectSameSound (soundOf (proc), b, "first undo");

    proc.undo();
    pumpMessages();
    expectSameSound (soundOf (proc), a, "second undo");
    EXPECT_TRUE (proc.undoStack.empty());
    EXPECT_EQ (proc.redoStack.size(), 2u);

    proc.redo();
    pumpMessages();
    expectSameSound (soundOf (proc), b, "first redo");

    proc.redo();
    pumpMessages();
    expectSameSound (soundOf (proc), c, "second redo");
    EXPECT_EQ (proc.undoStack.size(), 2u);
    EXPECT_TRUE (proc.redoStack.empty());
}

TEST (Undo, ApplyingKeepsTheStoredTypePair)
{
    // distType and fxType are linked, so setting one can move the other. Applying a step must
    // restore both exactly as stored, even where the links would never produce that pair.
    const struct
    {
        float storedDist, storedFx, presentDist, presentFx;
    } cases[] {
        { 0, 5, 1, 1 }, // Analog with Off: the fxType link must not touch distType
        { 3, 5, 1, 1 }, // a pair the links would not make, from an older state
        { 2, 2, 0, 5 },
        { 0, 0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        TamblorProcessor proc;
        setTypes (proc, c.storedDist, c.storedFx);
        const auto snap = proc.makeUndoSnapshot (false, false);
        // In every case both present values differ from the stored ones, so neither check can pass
        // just because nothing happened.
        setTypes (proc, c.presentDist, c.presentFx);

        proc.applyUndoSnapshot (snap);
        // The flag must not outlast the call.
        EXPECT_FALSE (proc.restoring.load());
        EXPECT_FLOAT_EQ (proc.getParameterValue ("distType"), c.storedDist) << c.storedDist << "/" << c.storedFx;
        EXPECT_FLOAT_EQ (proc.getParameterValue ("fxType"), c.storedFx) << c.storedDist << "/" << c.storedFx;
    }
}

TEST (Undo, ASnapshotTakenWhileALengthChangeIsPendingHoldsTheCurvesThatPlay)
{
    TamblorProcessor proc;
    pumpMessages();
    proc.setParameterValue ("length", 300.0f); // its re-timing of the curves is still pending
    // Taken on purpose before the pump: the parameter already says 300 while the curves have not
    // followed yet. The snapshot has to pair the new length with curves laid out for it.
    const auto snap = proc.makeUndoSnapshot (false, false);
    pumpMessages();

    EXPECT_FLOAT_EQ (snap.length, 300.0f);
    EXPECT_NEAR (snap.envelopes.pitch.points[1].t, 0.12f, 1.0e-6f) << "laid out for 300 ms";
    // The processor's curves have been re-timed by now, and the snapshot had arrived at the same
    // layout ahead of them.
    EXPECT_NEAR (snap.envelopes.pitch.points[1].t, proc.getEnvelopeSet()->pitch.points[1].t, 1.0e-6f);

    // Applied after other edits, the step brings back exactly what played when it was taken.
    const auto playing = soundOf (proc);
    proc.setParameterValue ("length", 800.0f);
    pumpMessages();
    proc.applyUndoSnapshot (snap);
    pumpMessages();
    expectSameSound (soundOf (proc), playing, "the pending length's sound");
}

TEST (Undo, ApplyingAnotherLengthRetimesNoCurve)
{
    TamblorProcessor proc;
    pumpMessages();
    const auto a = soundOf (proc);
    proc.pushUndo (false);

    proc.setParameterValue ("length", 300.0f);
    pumpMessages();
    // Fatal, because the undo below proves nothing unless the edit really moved the point.
    ASSERT_FLOAT_EQ (proc.getEnvelopeSet()->pitch.points[1].t, 0.12f) << "the edit itself re-times";

    proc.undo();
    // Checked before the pump. layoutLength has to return together with the curves: a leftover 300
    // would look like a change from 300 to 600 still to be carried out, and the restored curves
    // would be re-timed once more.
    EXPECT_FLOAT_EQ (proc.layoutLength, 600.0f);
    pumpMessages();
    EXPECT_FLOAT_EQ (proc.getParameterValue ("length"), 600.0f);
    EXPECT_FLOAT_EQ (proc.layoutLength, 600.0f);
    expectSameSound (soundOf (proc), a, "undo of a length change");

    proc.redo();
    pumpMessages();
    EXPECT_FLOAT_EQ (proc.layoutLength, 300.0f);
    EXPECT_NEAR (proc.getEnvelopeSet()->pitch.points[1].t, 0.12f, 1.0e-6f);
}

TEST (Undo, UnknownStoredParameterIsSkipped)
{
    TamblorProcessor proc;
    auto snap = proc.makeUndoSnapshot (false, false);
    // Placed first, so that giving up at the unknown id would leave glide unrestored and fail the
    // check below.
    snap.params.insert (snap.params.begin(), { "noSuchParameter", 0.5f });
    for (auto& pv : snap.params)
        if (pv.paramID == "glide")
            pv.value = 0.5f;

    proc.applyUndoSnapshot (snap);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("glide"), 250.0f);
}

TEST (Undo, TheRedoEntryHasTheKindOfTheUndoneOne)
{
    TamblorProcessor proc;
    auto first = makeClickSample();
    proc.publishClickSample (first);

    proc.pushUndo (true);
    // The step holds the first click; the second one is published after it, so undo has a
    // different click to put aside.
    ASSERT_EQ (proc.undoStack.back().click, first);

    auto second = makeClickSample();
    proc.publishClickSample (second);
    proc.undo();
    ASSERT_EQ (proc.redoStack.size(), 1u);
    EXPECT_EQ (proc.redoStack.back().click, second) << "the redo entry keeps the click it replaced";
    EXPECT_EQ (proc.redoStack.back().fullState, nullptr);

    // This push empties the redo stack, so the entry checked below can only come from the
    // following undo. That undo copies the kind of the step it takes, and this one holds no click.
    proc.pushUndo (false);
    proc.undo();
    EXPECT_EQ (proc.redoStack.back().click, nullptr) << "curves and parameters only";
}

TEST (Undo, FullSnapshotRestoresTheWholeStateAndResetsTheSynth)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);
    proc.setParameterValue ("glide", 80.0f);
    // Set as a property on the state tree and not through a parameter, so its return shows that
    // the state document itself was restored.
    proc.parameters.state.setProperty ("hzBody", 70.0, nullptr);
    pumpMessages();

    // Pushed by hand because the flag of pushUndo chooses only whether the click is included,
    // while this step needs the full state too.
    proc.undoStack.push_back (proc.makeUndoSnapshot (true, true));
    ASSERT_NE (proc.undoStack.back().fullState, nullptr);

    proc.setParameterValue ("glide", 300.0f);
    proc.parameters.state.setProperty ("hzBody", 90.0, nullptr);
    // Cleared right before the undo, so that a true value afterwards can only come from it.
    proc.resetRequest = false;

    proc.undo();
    EXPECT_TRUE (proc.resetRequest.load());
    EXPECT_FLOAT_EQ (proc.getParameterValue ("glide"), 80.0f);
    EXPECT_DOUBLE_EQ ((double) proc.parameters.state.getProperty ("hzBody"), 70.0);
    ASSERT_EQ (proc.redoStack.size(), 1u);
    EXPECT_NE (proc.redoStack.back().fullState, nullptr) << "the redo entry is a full snapshot again";
    EXPECT_NE (proc.redoStack.back().click, nullptr);

    proc.redo();
    EXPECT_FLOAT_EQ (proc.getParameterValue ("glide"), 300.0f);
    EXPECT_DOUBLE_EQ ((double) proc.parameters.state.getProperty ("hzBody"), 90.0);
}

// The state document keeps no curve of a single point (reading one gives the default curve), so
// a whole-state step brings the curves back from the snapshot itself.
TEST (Undo, AWholeStateStepBringsBackACurveOfOnePoint)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 512);
    auto set = *proc.getEnvelopeSet();
    // Cuts the pitch curve to the one-point form that the state document can't carry.
    set.pitch.points.resize (1);
    set.pitch.points[0].v = 80.0f;
    proc.setEnvelopeSet (set);
    pumpMessages();
    const auto before = soundOf (proc);
    juce::AudioBuffer<float> heard, again;
    // Rendered before the edit as the reference; the render after the undo must be identical to
    // it, not merely close.
    proc.renderOffline (heard, -1, 1.0f);

    proc.setStageThreshold (0, 900.0f); // an edit whose step holds the whole state
    ASSERT_NE (proc.undoStack.back().fullState, nullptr);
    proc.undo();
    pumpMessages();
    expectSameSound (soundOf (proc), before, "undo");
    proc.renderOffline (again, -1, 1.0f);
    EXPECT_TRUE (testing_helpers::identicalAudio (again, heard));

    // The second undo uses the step that redo built, not the original one, so that step must carry
    // the one-point curve as well.
    proc.redo();
    proc.undo();
    pumpMessages();
    expectSameSound (soundOf (proc), before, "undo after redo");
}
