/*
 * Checks how the processor keeps knobs, envelope curves and the two type parameters in step.
 * Turning distType or fxType links the other one inside the setter, while retiming and curve moves
 * wait for an async update, so the tests read types straight away but call pumpMessages before
 * they read curves. Publishing runs the other way: setEnvelopeSet moves knobs to the curves and
 * derives thresholds, the key start time and phase locks before it returns. Two tests turn
 * parameters on further threads, then pump once more and check that both sides agree.
 */
#include "processor/TamblorProcessor.h"

#include "TestHelpers.h"
#include "processor/CurveTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
using testing_helpers::pumpMessages;
using namespace curve_test_helpers;

// Indices into both EnvelopeSet::curves and paramCurveIds, so they must change together with the
// order of that table.
constexpr int clickHPCurve = 5;
constexpr int masterHPCurve = 13;
constexpr int masterLPCurve = 14;

float peakOf (const Envelope& e)
{
    // Starting at zero means an empty curve, or one with no positive value, reports a peak of 0.
    float peak = 0.0f;
    for (const auto& p : e.points)
        peak = std::max (peak, p.v);
    return peak;
}

void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // A size mismatch has to end the helper here, because the loop indexes both vectors by the
    // length of the first. ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << "index " << i;
}

float plainAt (int kind, float normalised)
{
    // Curve points are stored normalised but parameters are set in their own units, so this
    // applies the kind's skewed range: 0.5 for clickHPCurve becomes about 632 Hz.
    return makeRangeForKind (kind).convertFrom0to1 (normalised);
}
} // namespace

TEST (CurveCoupling, DistTypeAndFxTypeFollowEachOther)
{
    // Each row gives the starting pair, one turn and the pair it must end in. The numbers are
    // choice indices; 0 to 4 mean the same in both lists and only fxType has a 5.
    const struct
    {
        float dist, fx; // before
        const char* id; // the parameter turned
        float value;
        float expectDist, expectFx;
    } cases[] {
        { 0, 0, "distType", 1, 1, 1 }, // Soft selects the Soft FX type
        { 0, 0, "distType", 4, 4, 4 },
        { 2, 2, "distType", 0, 0, 0 },
        { 3, 5, "distType", 0, 0, 5 }, // Off leaves Analog in place
        { 0, 5, "distType", 2, 2, 2 },
        { 0, 0, "fxType", 5, 0, 5 },   // Analog has no distortion type: Off
        { 2, 2, "fxType", 5, 0, 5 },
        { 0, 0, "fxType", 3, 3, 3 },   // Tube selects Tube
        { 0, 5, "fxType", 1, 1, 1 },
        { 4, 4, "fxType", 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        TamblorProcessor proc;
        // A start such as 3/5 cannot be reached by ordinary turns, since setting fxType to 5 would
        // switch distType off. setTypes writes distType first, whose link still drags fxType
        // along, and then overwrites fxType with that link's counterpart held off.
        setTypes (proc, c.dist, c.fx);
        ASSERT_FLOAT_EQ (proc.getParameterValue ("distType"), c.dist);
        ASSERT_FLOAT_EQ (proc.getParameterValue ("fxType"), c.fx);

        // The results are read without pumping messages, so both links must finish inside this
        // call.
        proc.setParameterValue (c.id, c.value);
        EXPECT_FLOAT_EQ (proc.getParameterValue ("distType"), c.expectDist) << c.id << " " << c.value << " from " << c.dist << "/" << c.fx;
        EXPECT_FLOAT_EQ (proc.getParameterValue ("fxType"), c.expectFx) << c.id << " " << c.value << " from " << c.dist << "/" << c.fx;
    }
}

TEST (CurveCoupling, RestoringHoldsOffOnlyTheFxTypeLink)
{
    TamblorProcessor proc;
    setTypes (proc, 2, 2);

    proc.restoring = true;
    // With the link running this would turn distType to Off, as in the table of the test above.
    // Held off, the pair stays at 2/5, which the next turn of distType then pulls to 3/3.
    proc.setParameterValue ("fxType", 5);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("distType"), 2);
    proc.setParameterValue ("distType", 3);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("fxType"), 3) << "distType -> fxType still links";
    proc.restoring = false;
}

TEST (CurveCoupling, SeveralChangesInOneTurnMakeOneUpdate)
{
    TamblorProcessor proc;
    // Runs any update still pending from construction, so that it cannot be counted as one of this
    // test's own.
    pumpMessages();
    const int before = proc.changeCounter.load();

    // None of these moves a knob when the set is published, so no second update follows.
    proc.setParameterValue ("length", 400.0f);
    proc.setParameterValue ("pitchOffset", 3.0f);
    proc.setParameterValue ("clickOn", 0.0f);
    proc.setParameterValue ("masterHP", 100.0f);
    // Four changes have been made by now, yet the counter must not have moved: setting a parameter
    // only requests an update, and requests made before the loop turns merge into one.
    EXPECT_EQ (proc.changeCounter.load(), before) << "nothing runs before the message loop turns";

    pumpMessages();
    EXPECT_EQ (proc.changeCounter.load(), before + 1);
    EXPECT_FLOAT_EQ (proc.layoutLength, 400.0f);

    // Direct calls skip the merging, so these two runs add 2 to the single one from the message
    // loop, giving before + 3.
    proc.handleAsyncUpdate();
    proc.handleAsyncUpdate();
    EXPECT_EQ (proc.changeCounter.load(), before + 3) << "each run counts once";
}

TEST (CurveCoupling, LengthChangeRetimesTheCurvesOnce)
{
    TamblorProcessor proc;
    // Copies the whole set rather than keeping the handle, since the expected times are worked out
    // from the curves as they were before the change.
    const auto before = *proc.getEnvelopeSet();
    ASSERT_FLOAT_EQ (proc.layoutLength, 600.0f);

    proc.setParameterValue ("length", 300.0f);
    pumpMessages();

    // Points keep their absolute times: at half the length every time doubles.
    EnvelopeSet expected = before;
    rescaleEnvelopeTimes (expected, 600.0f, 300.0f);
    const auto after = proc.getEnvelopeSet();
    expectNear (timesOf (after->pitch), timesOf (expected.pitch), 1.0e-6f);
    // Written out so that the check does not rest on rescaleEnvelopeTimes alone: the second point
    // at 0.12 of 300 ms is 36 ms, the same moment as 0.06 of the former 600 ms, and the third
    // stays at 132 ms.
    expectNear (timesOf (after->pitch), { 0.0f, 0.12f, 0.44f }, 1.0e-5f);
    expectNear (timesOf (after->amp), timesOf (expected.amp), 1.0e-6f);
    EXPECT_FLOAT_EQ (proc.layoutLength, 300.0f);

    // Further updates (any listened change) find the layout current.
    proc.setParameterValue ("pitchOffset", 1.0f);
    pumpMessages();
    expectNear (timesOf (proc.getEnvelopeSet()->pitch), { 0.0f, 0.12f, 0.44f }, 1.0e-5f);

    // 0.005 ms is below the threshold.
    proc.setParameterValue ("length", 300.005f);
    pumpMessages();
    expectNear (timesOf (proc.getEnvelopeSet()->pitch), { 0.0f, 0.12f, 0.44f }, 1.0e-5f);
    // This is the check that shows the change was ignored. A rescale by 300/300.005 would move the
    // point at 0.44 by about 0.000007, which the tolerance above lets through, whereas a
    // layoutLength of 300.005 fails here.
    EXPECT_FLOAT_EQ (proc.layoutLength, 300.0f);
}

TEST (CurveCoupling, PeakCurvesScaleToTheirKnobs)
{
    const struct
    {
        const char* knob;
        // Member pointers let one loop body cover both curves that follow their knob by peak
        // instead of by first point.
        Envelope EnvelopeSet::*curve;
    } pairs[] { { "oscHarm", &EnvelopeSet::harm }, { "distMix", &EnvelopeSet::dist } };

    for (const auto& pair : pairs)
    {
        TamblorProcessor proc;

        EnvelopeSet set;
        set.*pair.curve = curveOf ({ 1.0f, 0.4f, 0.2f });
        proc.setEnvelopeSet (std::move (set));
        EXPECT_FLOAT_EQ (proc.getParameterValue (pair.knob), 1.0f) << pair.knob;
        // Lets the update that the publication may have requested run first, so that the knob turn
        // below is handled by an update of its own.
        pumpMessages();

        proc.setParameterValue (pair.knob, 0.5f);
        pumpMessages();
        // The whole curve is multiplied by knob over old peak, here 0.5 / 1.0, so its shape
        // survives: 0.4 becomes 0.2 and 0.2 becomes 0.1.
        expectNear (valuesOf ((*proc.getEnvelopeSet()).*pair.curve), { 0.5f, 0.2f, 0.1f }, 1.0e-6f);
        EXPECT_FLOAT_EQ (proc.getParameterValue (pair.knob), 0.5f) << pair.knob;

        // A curve without a peak becomes flat at the knob.
        EnvelopeSet silent;
        // The peak of 0.00005 counts as none. Scaling it to the knob would need a factor of 10000
        // and give 0, 0.5, 0 instead of a flat line.
        silent.*pair.curve = curveOf ({ 0.0f, 0.00005f, 0.0f });
        proc.setEnvelopeSet (std::move (silent));
        pumpMessages();
        proc.setParameterValue (pair.knob, 0.5f);
        pumpMessages();
        expectNear (valuesOf ((*proc.getEnvelopeSet()).*pair.curve), { 0.5f, 0.5f, 0.5f }, 1.0e-6f);
    }
}

TEST (CurveCoupling, PerKnobCurvesMoveWithTheirKnobAndClamp)
{
    // These curves shift by knob minus first point, and each point is then limited to 0..1. In the
    // first row the shift is 0.4 - 0.2 = 0.2; in the second it is 0.3, which would take 0.9 to
    // 1.2; in the third it is -0.2, which would take 0.1 to -0.1.
    const struct
    {
        std::initializer_list<float> before;
        float knob; // normalised
        std::initializer_list<float> after;
    } cases[] {
        { { 0.2f, 0.5f, 0.3f }, 0.4f, { 0.4f, 0.7f, 0.5f } },
        { { 0.5f, 0.9f, 0.6f }, 0.8f, { 0.8f, 1.0f, 0.9f } }, // clamped at 1
        { { 0.3f, 0.1f, 0.6f }, 0.1f, { 0.1f, 0.0f, 0.4f } }, // clamped at 0
    };

    // Skewed, linear and 0..1 knobs, each with a curve of its own while the others have none.
    // The knobs the processor does not listen to (distGain, oscH3) move their curves at the next
    // update that anything else triggers.
    for (const int kind : { masterHPCurve, 6, 8, 2 })
        for (const auto& c : cases)
        {
            const char* id = paramCurveIds[(size_t) kind];
            SCOPED_TRACE (id);
            TamblorProcessor proc;
            EnvelopeSet set;
            set.curves[(size_t) kind] = curveOf (c.before);
            proc.setEnvelopeSet (std::move (set));
            pumpMessages();
            // Publishing has set the knob from the first point, so the update that follows must
            // find no difference and leave the curve alone, even though the value has been through
            // the knob's own range and back.
            expectNear (valuesOf (proc.getEnvelopeSet()->curves[(size_t) kind]), c.before, 1.0e-5f);

            proc.setParameterValue (id, plainAt (kind, c.knob));
            pumpMessages();
            if (kind == masterHPCurve || kind == 6) // listened: the knob's own update moves it
                expectNear (valuesOf (proc.getEnvelopeSet()->curves[(size_t) kind]), c.after, 1.0e-5f);
            // Makes the unlistened knobs take effect. For the listened ones it is a second run
            // with nothing new to do, so a shift applied twice would show up in the next check.
            proc.handleAsyncUpdate();
            const auto moved = proc.getEnvelopeSet();
            expectNear (valuesOf (moved->curves[(size_t) kind]), c.after, 1.0e-5f);
            EXPECT_NEAR (proc.getParameterValue (id), plainAt (kind, c.knob), 1.0e-2f);
            // Turning a knob must not create curves: every kind other than the one under test
            // still has no points.
            for (size_t other = 0; other < moved->curves.size(); ++other)
                EXPECT_TRUE (other == (size_t) kind || moved->curves[other].points.empty()) << other;
        }
}

TEST (CurveCoupling, PublishingMovesKnobsToCurves)
{
    TamblorProcessor proc;
    // Taken before publishing, because the one-point masterHP curve below must leave this value as
    // it is.
    const float masterHPBefore = proc.getParameterValue ("masterHP");

    EnvelopeSet set;
    set.harm = curveOf ({ 0.2f, 0.7f, 0.0f });
    set.dist = curveOf ({ 0.3f, 0.6f });
    set.curves[clickHPCurve] = curveOf ({ 0.5f, 0.8f });
    set.curves[masterLPCurve] = curveOf ({ 0.5f, 0.5f }); // inactive but still the knob's value
    set.curves[masterHPCurve] = curveOf ({ 0.9f });        // one point: no curve, knob stays
    proc.setEnvelopeSet (std::move (set));

    // Read before any message is pumped, so the knobs must have moved inside setEnvelopeSet.
    // Harmonics and mix take the curve's peak, 0.7 and 0.6, although neither curve starts there.
    EXPECT_FLOAT_EQ (proc.getParameterValue ("oscHarm"), 0.7f);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("distMix"), 0.6f);
    // Per-knob curves give the knob their first point, not their peak: 0.5 is the middle of the
    // skewed 20..20000 Hz range, sqrt(20 * 20000) = 632.456.
    EXPECT_NEAR (proc.getParameterValue ("clickHP"), 632.456f, 0.05f);
    EXPECT_NEAR (proc.getParameterValue ("masterLP"), std::sqrt (80.0f * 17000.0f), 0.05f);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("masterHP"), masterHPBefore);

    const auto published = proc.getEnvelopeSet();
    // A curve is active when its values differ. The flat masterLP curve and the single masterHP
    // point are both inactive, yet only the flat one has moved its knob.
    EXPECT_TRUE (published->curveActive[clickHPCurve]);
    EXPECT_FALSE (published->curveActive[masterLPCurve]);
    EXPECT_FALSE (published->curveActive[masterHPCurve]);

    // Once settled, the coupling leaves the published curves as they were.
    pumpMessages();
    const auto settled = proc.getEnvelopeSet();
    expectNear (valuesOf (settled->harm), { 0.2f, 0.7f, 0.0f }, 1.0e-6f);
    expectNear (valuesOf (settled->curves[clickHPCurve]), { 0.5f, 0.8f }, 1.0e-4f);
    expectNear (valuesOf (settled->curves[masterLPCurve]), { 0.5f, 0.5f }, 1.0e-4f);
}

TEST (CurveCoupling, PublishingDerivesThresholdsKeytrackAndPhaseLocks)
{
    TamblorProcessor proc;

    // Each threshold set alone: it is taken, and the other two fall back to their own defaults.
    const char* const thresholdIds[] { "hzAttack", "hzPunch", "hzBody" };
    const float fallbacks[] { 4000.0f, 262.0f, 65.0f };
    const float stored[] { 3000.0f, 300.0f, 80.0f };
    // The pass with alone at -1 stores no threshold at all, so all three must fall back.
    for (int alone = -1; alone < 3; ++alone)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The processor and its state live on through the passes, so whatever the previous
            // pass stored has to be cleared first.
            proc.parameters.state.removeProperty (thresholdIds[i], nullptr);
            if (i == alone)
                proc.parameters.state.setProperty (thresholdIds[i], (double) stored[i], nullptr);
        }
        // Thresholds are read from the state when a set is published, so changing the properties
        // has no effect on a set that is already out; every pass publishes again.
        proc.setEnvelopeSet (EnvelopeSet());
        const auto set = proc.getEnvelopeSet();
        const float got[] { set->hzAttack, set->hzPunch, set->hzBody };
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (got[i], i == alone ? stored[i] : fallbacks[i]) << thresholdIds[i] << ", set alone: " << alone;
    }

    // The last pass left only hzBody stored. From here hzAttack is absent and the other two are
    // set, which tests a mix of stored and fallback values.
    proc.parameters.state.removeProperty ("hzAttack", nullptr);
    proc.parameters.state.setProperty ("hzPunch", 300.0, nullptr);
    proc.parameters.state.setProperty ("hzBody", 80.0, nullptr);

    EnvelopeSet set;
    set.pitch.points[1].lock = true;
    set.pitch.points[1].lockPhase = 0.25f;
    set.pitch.points[1].keyFrom = true;
    set.pitch.points[2].keyFrom = true;
    // The expected locks come from a separate copy of the pitch curve, so nothing the processor
    // derives for its own set can leak into them.
    auto expectedLocks = set.pitch;
    proc.setEnvelopeSet (set);

    const auto published = proc.getEnvelopeSet();
    EXPECT_FLOAT_EQ (published->hzAttack, 4000.0f);
    EXPECT_FLOAT_EQ (published->hzPunch, 300.0f);
    EXPECT_FLOAT_EQ (published->hzBody, 80.0f);
    EXPECT_FLOAT_EQ (published->keyFromTime, set.pitch.points[1].t) << "the first keyFrom point";

    std::vector<PhaseLockSegment> locks;
    // Computed with the length in seconds and at 44100 Hz, the rate the processor has to assume
    // here because prepareToPlay was never called.
    expectedLocks.computePhaseLocks (proc.getParameterSnapshot().length * 0.001f, 44100.0, locks);
    ASSERT_EQ (published->phaseLocks.size(), 1u);
    EXPECT_FLOAT_EQ (published->phaseLocks[0].rate, locks[0].rate);

    EnvelopeSet plain;
    proc.setEnvelopeSet (plain);
    // -1 marks a curve without a keyFrom point; 0 could not, as it is a valid point time. Neither
    // this nor the locks may carry over from the set published before.
    EXPECT_FLOAT_EQ (proc.getEnvelopeSet()->keyFromTime, -1.0f);
    EXPECT_TRUE (proc.getEnvelopeSet()->phaseLocks.empty());
}

TEST (CurveCoupling, RateChangeRecommitsThePhaseLocks)
{
    TamblorProcessor proc;
    EnvelopeSet set;
    set.pitch.points[1].lock = true;
    set.pitch.points[1].lockPhase = 0.5f;
    proc.setEnvelopeSet (set);

    const auto first = proc.getEnvelopeSet();
    proc.prepareToPlay (44100.0, 256);
    // Compares the pointers, not the contents. The locks were already computed for 44100 Hz, so
    // preparing at that rate must leave the published set in place.
    EXPECT_EQ (proc.getEnvelopeSet(), first) << "same rate: no new commit";

    proc.prepareToPlay (48000.0, 256);
    const auto recommitted = proc.getEnvelopeSet();
    EXPECT_NE (recommitted, first);

    std::vector<PhaseLockSegment> locks;
    set.pitch.computePhaseLocks (proc.getParameterSnapshot().length * 0.001f, 48000.0, locks);
    ASSERT_EQ (recommitted->phaseLocks.size(), 1u);
    EXPECT_FLOAT_EQ (recommitted->phaseLocks[0].rate, locks[0].rate);
    // Guards against a new commit that merely copies the old locks: the rate depends on the sample
    // rate, so the two must differ.
    EXPECT_NE (recommitted->phaseLocks[0].rate, first->phaseLocks[0].rate);
}

TEST (CurveCoupling, ImportSplitFollowsOnlyRealMoves)
{
    // Both stored import choices have to behave alike as far as tracking the split is concerned.
    for (int choice : { 0, 1 })
    {
        TamblorProcessor proc;
        proc.parameters.state.setProperty ("importChoice", choice, nullptr);
        ASSERT_FLOAT_EQ (proc.lastImportSplit, 600.0f);

        proc.setParameterValue ("importSplit", 600.4f);
        pumpMessages();
        EXPECT_FLOAT_EQ (proc.lastImportSplit, 600.0f) << "0.4 Hz is no move";

        // The ignored 600.4 was not remembered, so this move is measured from 600 and counts as a
        // full 1 Hz.
        proc.setParameterValue ("importSplit", 601.0f);
        pumpMessages();
        EXPECT_NEAR (proc.lastImportSplit, 601.0f, 1.0e-3f);
    }
}

// Host automation arrives on the audio thread while the message thread publishes curve sets and
// runs the coupling: nothing blocks, nothing races, and the two sides end up in step.
TEST (CurveCoupling, AutomationOnTheAudioThreadWhileCurvesArePublished)
{
    TamblorProcessor proc;
    proc.prepareToPlay (44100.0, 64);

    const char* automated[] { "length", "distType", "fxType", "oscHarm", "distMix", "clickHP",
                              "masterLP", "pitchOffset", "clickOn", "masterHP" };
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        // The fixed seed repeats the same sequence of turns on every run; how the threads
        // interleave still varies.
        juce::Random random (42);
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 3000; ++i)
        {
            for (auto* id : automated)
                if (random.nextInt (4) == 0)
                    proc.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());

            juce::MidiBuffer midi;
            // Starts a note in every 200th block, 15 in all, so that sound is being rendered while
            // the curves are swapped.
            if (i % 200 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            proc.processBlock (buffer, midi);
        }
        done = true;
    });

    int commits = 0;
    while (! done)
    {
        EnvelopeSet set;
        // The middle value cycles through 0 to 0.9, so the peak, and with it oscHarm, changes from
        // commit to commit. The 0.1 in front keeps the peak above zero when the middle is 0.
        set.harm = curveOf ({ 0.1f, (float) (commits % 10) * 0.1f, 0.0f });
        set.curves[masterHPCurve] = curveOf ({ 0.2f, 0.6f, (float) (commits % 7) / 7.0f });
        set.pitch.points[1].lock = true;
        proc.setEnvelopeSet (std::move (set));
        // The coupling runs on this thread and only when messages are pumped, so each round
        // publishes and then gives pending updates a chance.
        pumpMessages (1);
        ++commits;
    }
    // Joining before the last pump matters: no further automation can arrive, so the update that
    // runs now sees the final values and can settle them.
    audio.join();
    pumpMessages (100);
    EXPECT_GT (commits, 0);

    const auto published = proc.getEnvelopeSet();
    EXPECT_NEAR (proc.getParameterValue ("oscHarm"), peakOf (published->harm), 1.0e-4f);
    const auto hp = valuesOf (published->curves[masterHPCurve]);
    EXPECT_NEAR (makeRangeForKind (masterHPCurve).convertTo0to1 (proc.getParameterValue ("masterHP")), hp[0], 1.0e-4f);
    // The tolerance leaves room for length changes too small to retime the curves.
    EXPECT_NEAR (proc.layoutLength, proc.getParameterValue ("length"), 0.01f);

    // Only the audio thread turned the types, so their link held every time.
    const float dist = proc.getParameterValue ("distType");
    const float fx = proc.getParameterValue ("fxType");
    EXPECT_TRUE (dist == fx || (dist == 0.0f && fx == 5.0f)) << dist << " / " << fx;
}

// distType turned on one thread while fxType is turned on another: each link sets the other
// parameter from inside the framework's listener call, in opposite orders. Both must finish.
TEST (CurveCoupling, OppositeTypeLinksOnTwoThreadsDoNotDeadlock)
{
    TamblorProcessor proc;
    auto turn = [&proc] (const char* id, int seed) {
        juce::Random random (seed);
        auto* p = proc.parameters.getParameter (id);
        // Steps of 0.2 hit each of the six FX types. For the five distortion types they land on 0,
        // 0.8, 1.6, 2.4, 3.2 and 4, which snap to 0, 1, 2, 2, 3 and 4.
        for (int i = 0; i < 20000; ++i)
            p->setValueNotifyingHost ((float) random.nextInt (6) / 5.0f);
    };

    // The async policy is needed for a real second thread. With the default policy the task may be
    // deferred, and wait_for would then never report ready.
    auto audio = std::async (std::launch::async, turn, "distType", 1);
    auto other = std::async (std::launch::async, turn, "fxType", 2);
    for (auto* f : { &audio, &other })
    {
        // A future made by std::async waits for its task when destroyed, so leaving through a
        // failed assertion would hang instead of reporting.
        if (f->wait_for (std::chrono::seconds (60)) != std::future_status::ready)
        {
            // The threads cannot be joined any more: stop the run with a clear message.
            std::fprintf (stderr, "OppositeTypeLinksOnTwoThreadsDoNotDeadlock: deadlocked\n");
            std::abort();
        }
    }
    pumpMessages();

    // Links dropped while the other ran may have left them apart: the update brought them back.
    const float dist = proc.getParameterValue ("distType");
    const float fx = proc.getParameterValue ("fxType");
    EXPECT_TRUE (dist == fx || (dist == 0.0f && fx == 5.0f)) << dist << " / " << fx;
}

// Turns fxType once from inside the distType -> fxType link, so that its own link is skipped.
struct FxTypeTurnedDuringTheLink : juce::AudioProcessorValueTreeState::Listener
{
    TamblorProcessor& proc;
    float fx;
    // Cleared on the first call, so the listener acts once.
    bool armed = true;

    FxTypeTurnedDuringTheLink (TamblorProcessor& p, float f) : proc (p), fx (f) {}
    void parameterChanged (const juce::String&, float) override
    {
        // Disarms before turning the parameter, because that turn calls this same listener again
        // and would otherwise recurse.
        if (std::exchange (armed, false))
            proc.setParameterValue ("fxType", fx);
    }
};

TEST (CurveCoupling, TheNextUpdateBringsTypesASkippedLinkLeftApartBackInStep)
{
    // fxType is what plays, so distType follows it.
    const struct
    {
        // The pair after the skipped link, and the distType the next update must choose. Analog
        // has no counterpart, so 2/5 ends with distType at Off.
        float dist, fx, expectDist;
    } cases[] { { 2, 3, 3 }, { 1, 4, 4 }, { 3, 0, 0 }, { 2, 5, 0 } };

    for (const auto& c : cases)
    {
        TamblorProcessor proc;
        FxTypeTurnedDuringTheLink turn (proc, c.fx);
        proc.parameters.addParameterListener ("fxType", &turn);
        // Turning distType makes its link set fxType, which calls the listener, which turns fxType
        // again while the first link is still running. That inner turn does not reach back to
        // distType.
        proc.setParameterValue ("distType", c.dist);
        // The listener is destroyed before the processor, so it must be unregistered or the
        // processor would keep a dangling pointer.
        proc.parameters.removeParameterListener ("fxType", &turn);
        ASSERT_FLOAT_EQ (proc.getParameterValue ("distType"), c.dist) << "the fxType link was skipped";
        ASSERT_FLOAT_EQ (proc.getParameterValue ("fxType"), c.fx);

        pumpMessages();
        EXPECT_FLOAT_EQ (proc.getParameterValue ("fxType"), c.fx) << "what plays stays";
        EXPECT_FLOAT_EQ (proc.getParameterValue ("distType"), c.expectDist) << c.dist << " / " << c.fx;
    }

    // A pair no link skipped (as a restored state holds it) is left alone.
    TamblorProcessor proc;
    proc.setParameterValue ("distType", 3.0f);
    proc.restoring = true;
    proc.setParameterValue ("fxType", 5.0f);
    proc.restoring = false;
    pumpMessages();
    // 3/5 is just as mismatched as the 2/5 row above, which was corrected. The update therefore
    // has to act on a skipped link, not on the values alone, or restored states would be altered.
    EXPECT_FLOAT_EQ (proc.getParameterValue ("distType"), 3.0f);
    EXPECT_FLOAT_EQ (proc.getParameterValue ("fxType"), 5.0f);
}
