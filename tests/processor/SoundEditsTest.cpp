/*
 * Checks edits that change a whole sound: stage thresholds, root note and tuning, init, and glue,
 * which cuts a span of time out of the curves, the click and the wave tables. Each test builds a
 * processor, applies an edit and reads back what the processor then publishes: the envelope set,
 * the click sample, the cycle shape, the state tree and the undo stack. Where undo is covered, a
 * render taken before the edit is compared with one taken after undoing it. Times passed to glue
 * are fractions of the note length, so with the usual 500 ms note 0.1 means 50 ms.
 */
#include "TestHelpers.h"

#include "SoundTestHelpers.h"
#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Both sides of a before and after comparison come through here with the same arguments, so a
// difference can only come from the processor's state.
juce::AudioBuffer<float> render (TamblorProcessor& p)
{
    juce::AudioBuffer<float> out;
    p.renderOffline (out, -1, 1.0f);
    return out;
}

// A sound with something in every part an edit touches.
std::unique_ptr<TamblorProcessor> makeRichSound()
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    // At 500 ms and 44.1 kHz the note is 22050 samples long, the figure behind the sample
    // positions in the glue tests: 0.1 is sample 2205, 0.2 is sample 4410.
    p->setParameterValue ("length", 500.0f);
    p->setParameterValue ("attackGain", 3.0f);
    auto click = makeClickSample();
    click->audio.setSize (1, 6000);
    // A decaying sine, still about 0.02 high at its end, so samples copied from the wrong offset
    // show up as different values.
    for (int i = 0; i < 6000; ++i)
        click->audio.setSample (0, i, 0.4f * std::sin (0.07f * (float) i) * std::exp (-0.0005f * (float) i));
    click->name = "Rich";
    p->setClickSample (click, {});
    p->handleUpdateNowIfNeeded(); // the new length re-times the curves now, not in the middle of an edit
    return p;
}

// An analysed-looking shape: a cycle every 12 ms from 2 ms on.
OscShape makeTestShapeForEdits (int cycles)
{
    OscShape s;
    for (int i = 0; i < cycles; ++i)
    {
        s.cycleStarts.push_back (0.002f + 0.012f * (float) i);
        // Each cycle's table is 0.01 quieter than the one before, so tables that slipped against
        // their cycle starts would change the sound. With 40 cycles the last level is still 0.51.
        for (int k = 0; k < OscShape::tableLength; ++k)
            s.tables.push_back ((0.9f - 0.01f * (float) i) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * k / 1024.0));
    }
    return s;
}

// An amp curve with points at the given times (values 0.5).
Envelope makeCurveForEdits (std::initializer_list<float> times)
{
    Envelope e;
    e.kind = EnvelopeKind::amp;
    for (const float t : times)
    {
        EnvelopePoint point;
        point.t = t;
        point.v = 0.5f;
        e.points.push_back (point);
    }
    return e;
}
} // namespace

// Every case starts from a new sound, so the single undo step counted belongs to that one edit.
TEST (SoundEdits, StageThresholdsAreLimitedAndUndone)
{
    const struct
    {
        int stage;
        float hz;
        const char* property;
        // What the state tree holds afterwards: 20000 Hz is held to 10000, 5 Hz is raised to 20,
        // and 70 Hz lies inside the limits and passes unchanged.
        double stored;
    } cases[] {
        {0, 20000.0f, "hzAttack", 10000.0},
        {1, 5.0f, "hzPunch", 20.0},
        {2, 70.0f, "hzBody", 70.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.property);
        auto p = makeRichSound();
        const auto before = render (*p);
        p->setStageThreshold (c.stage, c.hz);
        EXPECT_EQ ((double) p->parameters.state[c.property], c.stored);
        EXPECT_EQ (p->undoStack.size(), 1u);
        // The threshold has to arrive in the published set as well as in the tree.
        const auto set = p->getEnvelopeSet();
        EXPECT_FLOAT_EQ (c.stage == 0 ? set->hzAttack : c.stage == 1 ? set->hzPunch
                                                                     : set->hzBody,
            (float) c.stored);

        p->undo();
        // The property did not exist before the edit, so undo has to remove it, not write some
        // default in its place.
        EXPECT_FALSE (p->parameters.state.hasProperty (c.property));
        EXPECT_TRUE (testing_helpers::identicalAudio (render (*p), before));
    }

    // A stage outside 0 to 2 or a threshold that is not a number is refused before an undo step is
    // pushed, so the user gets no step that undoes nothing.
    auto p = makeRichSound();
    for (const int stage : {-1, 3})
        p->setStageThreshold (stage, 100.0f);
    p->setStageThreshold (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (p->undoStack.empty());
}

TEST (SoundEdits, RootNoteAndTuning)
{
    auto p = makeProcessor();
    sound_test::setPitchEnd (*p, 50.0f);
    // Fetches the set and the snapshot anew on each call, because both may have been replaced
    // since the last one.
    const auto root = [&]
    { return p->getEnvelopeSet()->getRootNote (p->getParameterSnapshot()); };
    // 69 + 12 * log2 (50 / 440) = 31.35. The root is a fractional MIDI note taken from the end of
    // the pitch curve.
    EXPECT_NEAR (root(), 31.35f, 0.005f);

    const auto before = render (*p);
    // The curve stays as it is and the offset makes up the difference: 36 - 31.35 = 4.65
    // semitones.
    p->setRootNote (36.0f);
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), 4.65f, 1.0e-4f);
    EXPECT_EQ (p->undoStack.size(), 1u);
    p->undo();
    EXPECT_TRUE (testing_helpers::identicalAudio (render (*p), before));
    p->redo();
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), 4.65f, 1.0e-4f);

    p->setParameterValue ("pitchOffset", 0.0f);
    // From 31.35 the nearest whole note is 31, which takes an offset of -0.35.
    p->tuneToNearestNote();
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), -0.35f, 1.0e-4f);
    EXPECT_NEAR (root(), 31.0f, 0.01f);

    // With an offset already applied the root moves from where it sounds now: 31.35 + 3 = 34.35,
    // so 36 needs 4.65 in all; tuning from 31.35 + 2.2 = 33.55 goes up to 34, not down to 33.
    p->setParameterValue ("pitchOffset", 3.0f);
    p->setRootNote (36.0f);
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), 4.65f, 1.0e-4f);
    p->setParameterValue ("pitchOffset", 2.2f);
    p->tuneToNearestNote();
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), 2.65f, 1.0e-4f);
    p->setParameterValue ("pitchOffset", -0.35f);

    // Beyond two octaves the offset stops at 24 semitones.
    p->setRootNote (100.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("pitchOffset"), 24.0f);
    p->undo();
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), -0.35f, 1.0e-4f);

    // An empty pitch curve counts as 50 Hz; 0 Hz as 1 Hz.
    EnvelopeSet set;
    set.pitch.points.clear();
    EXPECT_NEAR (set.getRootNote (ParameterSnapshot {}), 31.35f, 0.005f);
    set = EnvelopeSet {};
    set.pitch.points.back().v = 0.0f;
    // 1 Hz is about MIDI -36.4. The floor keeps the logarithm finite, since log2 of 0 is minus
    // infinity.
    EXPECT_NEAR (set.getRootNote (ParameterSnapshot {}), 12.0f * std::log2 (1.0f / 440.0f) + 69.0f, 1.0e-4f);
}

TEST (SoundEdits, InitGivesTheCleanSynthesisSound)
{
    auto p = makeRichSound();
    // A push that is undone leaves a step to redo, so the check for an empty redo stack below has
    // something to prove.
    p->pushUndo (true);
    p->undo();
    p->presetName = "Some preset";
    p->parameters.state.setProperty ("synthMemory", "<TamblorState/>", nullptr);
    p->parameters.state.setProperty ("importedTop", "/nowhere/kick.wav", nullptr);
    p->parameters.state.setProperty ("importChoice", 0, nullptr);
    // Moved off its default, like the length and attack gain of the rich sound, so the loop over
    // the parameters can catch a reset that skips some.
    p->setParameterValue ("clickOn", 0.0f);
    p->setOscShape (makeTestShapeForEdits (4));

    p->initPatch();
    EXPECT_TRUE (p->undoStack.empty());
    EXPECT_TRUE (p->redoStack.empty());
    for (auto* param : p->getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            // Both are normalised 0 to 1 values and are compared exactly: init has to restore the
            // default itself, not something close to it.
            EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
        }
    }

    const auto set = p->getEnvelopeSet();
    ASSERT_EQ (set->pitch.points.size(), 2u);
    // A flat curve at 65.406 Hz, which is C2 or MIDI 36, so the sound has no pitch sweep.
    for (const auto& pt : set->pitch.points)
        EXPECT_FLOAT_EQ (pt.v, 65.406f);
    ASSERT_EQ (set->clickAmp.points.size(), 2u);
    EXPECT_FLOAT_EQ (set->clickAmp.points[0].v, 1.0f);
    EXPECT_FLOAT_EQ (set->clickAmp.points[1].v, 1.0f);

    const auto& state = p->parameters.state;
    // A choice of 1 is what puts the processor in synthesis mode.
    EXPECT_EQ ((int) state["importChoice"], 1);
    EXPECT_FALSE (state.hasProperty ("synthMemory"));
    EXPECT_FALSE (state.hasProperty ("importedTop"));
    EXPECT_FALSE (state.hasProperty ("oscShape"));
    EXPECT_FALSE (state.hasProperty ("sourceData"));
    EXPECT_EQ (std::atomic_load (&p->oscShape), nullptr);
    EXPECT_FALSE (p->hasSourceSample());
    // A single space is the name of the silent click, the same 8820-sample one that remains when
    // glue cuts a click away entirely.
    EXPECT_EQ (p->getClickName(), " ");
    EXPECT_EQ (std::atomic_load (&p->clickSample)->audio.getNumSamples(), 8820);
    EXPECT_EQ (p->presetName, "");
    EXPECT_EQ (p->getParameterValue ("clickOn"), 1.0f);
    EXPECT_EQ ((int) state["keyHome"], 60); // seeded settings
}

TEST (SoundEdits, GlueCutsCurves)
{
    auto p = makeRichSound();
    // Works on a copy: the published set is replaced as a whole through setEnvelopeSet and not
    // changed in place.
    auto set = *p->getEnvelopeSet();
    set.amp = makeCurveForEdits ({0.0f, 0.2f, 0.25f, 0.30005f, 0.5f, 1.0f});
    p->setEnvelopeSet (set);

    p->glueRange (0.2f, 0.3f);
    const auto& points = p->getEnvelopeSet()->amp.points;
    // The cut removes 0.1 of the note. The point at 0.25 falls inside and goes, 0.5 and 1.0 move
    // to 0.4 and 0.9. The point at 0.30005 would land at 0.20005 but is put at 0.2001, a clear
    // 0.0001 after the point at the cut.
    const float expected[] {0.0f, 0.2f, 0.2001f, 0.4f, 0.9f};
    ASSERT_EQ (points.size(), std::size (expected));
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR (points[i].t, expected[i], 1.0e-6f) << i;
    EXPECT_EQ (p->undoStack.size(), 1u);

    // Outside its preconditions a glue does nothing at all.
    const struct
    {
        // In order: an empty span, one of only 0.000005, a start before the note, an end after it,
        // and a start that is not a number.
        float from, to;
    } refused[] {{0.3f, 0.3f}, {0.3f, 0.300005f}, {-0.1f, 0.2f}, {0.5f, 1.1f}, {NAN, 0.5f}};
    for (const auto& r : refused)
        p->glueRange (r.from, r.to);
    EXPECT_EQ (p->undoStack.size(), 1u);
}

// A cut that reaches past a curve's last point keeps the value the curve ends on: the kick after
// the cut is the kick after `to`, which held that value.
TEST (SoundEdits, GlueThroughTheLastPointKeepsWhereTheCurveEnds)
{
    auto p = makeRichSound();
    auto set = *p->getEnvelopeSet();
    set.pitch.points.resize (3);
    // The last point at 0.22 lies inside the cut from 0.1 to 0.5, so the 50 Hz ending would be
    // lost if points were simply dropped.
    const float pitchTimes[] {0.0f, 0.06f, 0.22f}, pitchValues[] {1200.0f, 140.0f, 50.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        set.pitch.points[i] = EnvelopePoint();
        set.pitch.points[i].t = pitchTimes[i];
        set.pitch.points[i].v = pitchValues[i];
    }
    set.dist = makeCurveForEdits ({0.0f, 0.3f});
    set.dist.points[1].v = 0.2f;
    p->setEnvelopeSet (set);
    const float rootBefore = p->getEnvelopeSet()->getRootNote (p->getParameterSnapshot());
    // Estimates a frequency from sign changes. A cycle has two of them, so 15 changes in 0.15 s
    // give 15 / 2 / 0.15 = 50 Hz.
    const auto crossingRate = [] (const juce::AudioBuffer<float>& out, double fromSeconds, double toSeconds)
    {
        int crossings = 0;
        for (int i = (int) (fromSeconds * 44100.0) + 1; i < (int) (toSeconds * 44100.0); ++i)
            crossings += (out.getSample (0, i - 1) < 0.0f) != (out.getSample (0, i) < 0.0f);
        return crossings / 2.0 / (toSeconds - fromSeconds);
    };
    // The cut takes out 0.2 s, so this stretch from 0.3 to 0.45 s is what plays from 0.1 to 0.25 s
    // afterwards.
    const double endPitch = crossingRate (render (*p), 0.3, 0.45);

    p->glueRange (0.1f, 0.5f);
    const auto glued = p->getEnvelopeSet();
    const struct
    {
        // Refers into the glued set, which the shared pointer above keeps alive while the table is
        // in use.
        const Envelope& curve;
        std::vector<std::pair<float, float>> points;
    } expected[] {
        {glued->pitch, {{0.0f, 1200.0f}, {0.06f, 140.0f}, {0.1001f, 50.0f}}},
        {glued->dist, {{0.0f, 0.5f}, {0.1001f, 0.2f}}},
    };
    for (const auto& e : expected)
    {
        ASSERT_EQ (e.curve.points.size(), e.points.size());
        for (size_t i = 0; i < e.points.size(); ++i)
        {
            EXPECT_NEAR (e.curve.points[i].t, e.points[i].first, 1.0e-6f) << i;
            EXPECT_FLOAT_EQ (e.curve.points[i].v, e.points[i].second) << i;
        }
    }
    EXPECT_NEAR (glued->getRootNote (p->getParameterSnapshot()), rootBefore, 1.0e-4f);

    // What sounds after the cut is the end of the kick, not the 140 Hz of its last point before.
    EXPECT_NEAR (crossingRate (render (*p), 0.1, 0.25), endPitch, endPitch * 0.05);
}

TEST (SoundEdits, GlueCutsTheClickWithACrossfadeAndIsUndoneExactly)
{
    auto p = makeRichSound(); // 500 ms, a 6000-sample click at 44.1 kHz
    // The mask goes onto a copy because the original is already published.
    auto masked = copyClickSample (*std::atomic_load (&p->clickSample));
    masked->mask.setSize (1, 6000);
    for (int i = 0; i < 6000; ++i)
        masked->mask.setSample (0, i, (float) (i % 100) / 100.0f);
    p->setClickSample (masked, {});
    p->setOscShape (makeTestShapeForEdits (40)); // cycles every 12 ms
    const auto before = render (*p);
    const auto shapeBefore = std::atomic_load (&p->oscShape);

    p->glueRange (0.1f, 0.2f);
    const auto glued = std::atomic_load (&p->clickSample);
    // The fade overlaps the two sides and adds no length, so exactly the 4410 - 2205 cut samples
    // are missing.
    ASSERT_EQ (glued->audio.getNumSamples(), 6000 - 2205);
    const auto* src = masked->audio.getReadPointer (0);
    const auto* out = glued->audio.getReadPointer (0);
    for (int i = 0; i < 2205; i += 7)
        EXPECT_EQ (out[i], src[i]) << i;
    for (int k = 0; k < 22; ++k)
    {
        // Raised cosine over 22 samples, about half a millisecond. The weight of the later audio
        // climbs from 0.005 to 0.995 and both weights add up to 1.
        const double d = 0.5 - 0.5 * std::cos ((k + 1) * juce::MathConstants<double>::pi / 23.0);
        EXPECT_NEAR (out[2205 + k], d * src[4410 + k] + (1.0 - d) * src[2205 + k], 1.0e-6) << k;
    }
    for (int k = 22; 2205 + k < glued->audio.getNumSamples(); k += 5)
        EXPECT_EQ (out[2205 + k], src[4410 + k]) << k;
    ASSERT_TRUE (glued->hasMask());
    // The mask jumps straight to its value after the cut and is not crossfaded like the audio.
    EXPECT_EQ (glued->mask.getSample (0, 2205), masked->mask.getSample (0, 4410));

    // Cycles inside 50..100 ms are gone, later ones start 50 ms earlier.
    const auto shape = std::atomic_load (&p->oscShape);
    ASSERT_NE (shape, nullptr);
    for (size_t i = 0, j = 0; i < shapeBefore->cycleStarts.size(); ++i)
    {
        const float s = shapeBefore->cycleStarts[i];
        // The fifth cycle starts at 50 ms, right on the cut, and is kept; the tolerance stops
        // rounding from deciding that. Those at 62, 74, 86 and 98 ms are dropped, and the one at
        // 110 ms moves to 60.
        if (s / 0.5f > 0.1f + 1.0e-6f && s / 0.5f < 0.2f - 1.0e-6f)
            continue;
        ASSERT_LT (j, shape->cycleStarts.size());
        EXPECT_NEAR (shape->cycleStarts[j++], s / 0.5f >= 0.2f - 1.0e-6f ? s - 0.05f : s, 1.0e-6f);
    }

    // One undo: the sound as it was, wave tables and click included, bit for bit.
    p->undo();
    EXPECT_TRUE (testing_helpers::identicalAudio (render (*p), before));
    EXPECT_EQ (std::atomic_load (&p->clickSample)->audio.getNumSamples(), 6000);
}

TEST (SoundEdits, GlueOfTheWholeClickLeavesTheSilentClick)
{
    auto p = makeRichSound(); // the 6000-sample click spans 0..272 ms of the 500 ms note
    // 0.9 of the note is sample 19845, well past the click's 6000 samples, so nothing of it is
    // left.
    p->glueRange (0.0f, 0.9f);
    EXPECT_EQ (p->getClickName(), " ");
    EXPECT_EQ (std::atomic_load (&p->clickSample)->audio.getMagnitude (0, 0, 8820), 0.0f);

    // One sample left is no click either.
    auto one = makeRichSound();
    // 1 / 22050 of the note is one sample, so the cut begins right after the first sample of the
    // click.
    one->glueRange (1.0f / 22050.0f, 0.9f);
    EXPECT_EQ (one->getClickName(), " ");
    EXPECT_GE (std::atomic_load (&one->clickSample)->audio.getNumSamples(), 2);

    // A span past the end of the click leaves the click alone.
    auto q = makeRichSound();
    const auto click = std::atomic_load (&q->clickSample);
    q->glueRange (0.8f, 0.9f);
    // Compares pointers: an untouched click stays the same object and is not republished as an
    // equal copy.
    EXPECT_EQ (std::atomic_load (&q->clickSample), click);
}

// Glue finds the click span where the click sounds: at its own rate, transposed, from its start
// point (squared with soft edges), to the nearest sample with halves away from zero.
TEST (SoundEdits, GlueCutsTheClickWhereItSoundsAtOtherRatesPitchesAndStarts)
{
    const struct
    {
        const char* what;
        double clickRate;
        float pitch, start;
        bool soft;
        float from, to;
        // First sample removed, first sample kept after the cut, and fade length. The fade follows
        // the click's stored rate and not its transposed speed, so the octave up still has 24
        // samples at 48 kHz.
        int a, b, fade;
    } cases[] {
        // 96000 click samples a second from sample 600: 1564.8 -> 1565, 3000.
        {"48 kHz an octave up from 0.1", 48000.0, 12.0f, 0.1f, false, 0.0201f, 0.05f, 1565, 3000, 24},
        // 22050 a second from 6000 x 0.5^2 = 1500: 1721.6 -> 1722, 2172.5 -> 2173.
        {"44.1 kHz an octave down from 0.5 soft", 44100.0, -12.0f, 0.5f, true, 0.0201f, 0.061f, 1722, 2173, 22},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeRichSound();
        auto click = makeClickSample();
        click->audio.setSize (1, 6000);
        for (int i = 0; i < 6000; ++i)
            click->audio.setSample (0, i, 0.4f * std::sin (0.07f * (float) i));
        // The rate has to be on the sample before it is handed over, as glue turns note time into
        // click samples with it.
        click->sampleRate = c.clickRate;
        click->name = "Elsewhere";
        p->setClickSample (click, {});
        p->setParameterValue ("clickPitch", c.pitch);
        p->setParameterValue ("clickStart", c.start);
        p->setStateProperty ("clickSoft", c.soft ? 1 : 0);

        p->glueRange (c.from, c.to);
        const auto glued = std::atomic_load (&p->clickSample);
        // 6000 - (3000 - 1565) = 4565 samples in the first case and 6000 - (2173 - 1722) = 5549 in
        // the second.
        ASSERT_EQ (glued->audio.getNumSamples(), 6000 - (c.b - c.a));
        const auto* src = click->audio.getReadPointer (0);
        const auto* out = glued->audio.getReadPointer (0);
        // The last sample before the cut and the first after the fade must be exact copies, which
        // fixes both edges to the sample.
        EXPECT_EQ (out[c.a - 1], src[c.a - 1]);
        for (int k = 0; k < c.fade; ++k)
        {
            const double d = 0.5 - 0.5 * std::cos ((k + 1) * juce::MathConstants<double>::pi / (c.fade + 1));
            EXPECT_NEAR (out[c.a + k], d * src[c.b + k] + (1.0 - d) * src[c.a + k], 1.0e-6) << k;
        }
        EXPECT_EQ (out[c.a + c.fade], src[c.b + c.fade]);
        EXPECT_EQ (out[c.a + 1000], src[c.b + 1000]);
    }
}
