#include "TestHelpers.h"

#include "SoundTestHelpers.h"
#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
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
    p->setParameterValue ("length", 500.0f);
    p->setParameterValue ("attackGain", 3.0f);
    auto click = makeClickSample();
    click->audio.setSize (1, 6000);
    for (int i = 0; i < 6000; ++i)
        click->audio.setSample (0, i, 0.4f * std::sin (0.07f * (float) i) * std::exp (-0.0005f * (float) i));
    click->name = "Rich";
    p->setClickSample (click, {});
    // The length change re-times the curves asynchronously: let it land before anything renders.
    p->handleUpdateNowIfNeeded();
    return p;
}

} // namespace

TEST (SoundEdits, StageThresholdsAreLimitedAndUndone)
{
    const struct
    {
        int stage;
        float hz;
        const char* property;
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
        const auto set = p->getEnvelopeSet();
        EXPECT_FLOAT_EQ (c.stage == 0 ? set->hzAttack : c.stage == 1 ? set->hzPunch
                                                                     : set->hzBody,
            (float) c.stored);

        p->undo();
        EXPECT_FALSE (p->parameters.state.hasProperty (c.property));
        EXPECT_TRUE (testing_helpers::identicalAudio (render (*p), before));
    }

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
    const auto root = [&]
    { return p->getEnvelopeSet()->getRootNote (p->getParameterSnapshot()); };
    EXPECT_NEAR (root(), 31.35f, 0.005f);

    p->setRootNote (36.0f);
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), 4.65f, 1.0e-4f);
    EXPECT_EQ (p->undoStack.size(), 1u);

    p->setParameterValue ("pitchOffset", 0.0f);
    p->tuneToNearestNote();
    EXPECT_NEAR (p->getParameterValue ("pitchOffset"), -0.35f, 1.0e-4f);
    EXPECT_NEAR (root(), 31.0f, 0.01f);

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
    EXPECT_NEAR (set.getRootNote (ParameterSnapshot {}), 12.0f * std::log2 (1.0f / 440.0f) + 69.0f, 1.0e-4f);
}
