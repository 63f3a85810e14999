#include "TestHelpers.h"

#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Stroke = std::vector<std::pair<float, float>>;

// Also the expected answer for a synthesis sound with no click or with a click of a single sample.
const juce::String notSynthesis ("Draw works on the click of a SYNTHESIS kick");
const juce::String zoomIn ("Zoom in on the click to draw");

// A SYNTHESIS sound at 44.1 kHz whose click plays at unit gain: flat click curve, click and
// output gain 0 dB, so a stroke amplitude lands in the click as it is.
struct ClickDrawingTest : ::testing::Test
{
    // Tests also call this themselves for a fresh start: the old processor goes, and with it its
    // parameters, mask and undo steps, while payloads a test still holds live on through their
    // shared pointers.
    void SetUp() override
    {
        p = makeProcessor();
        p->prepareToPlay (44100.0, 512);
        p->parameters.state.setProperty ("importChoice", 1, nullptr);
        p->setParameterValue ("outGain", 0.0f);
        p->setParameterValue ("clickGain", 0.0f);
        auto set = *p->getEnvelopeSet();
        set.clickAmp = makeFlatEnvelope (1.0f);
        p->setEnvelopeSet (set);
        install (1, 4410); // 100 ms
    }

    // The sine has a period of 2 pi / 0.05, about 126 samples, and an amplitude of 0.1, well under
    // the strokes of 0.5 drawn over it. The channels are one radian apart, so they differ until a
    // stroke makes them equal.
    void install (int channels, int samples)
    {
        auto c = makeClickSample();
        c->audio.setSize (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                c->audio.setSample (ch, i, 0.1f * std::sin (0.05f * (float) i + (float) ch));
        c->name = "Drawn";
        p->setClickSample (c, {});
    }

    // Holding the result keeps the payload alive, so an equal pointer later means the same payload
    // and not a new one at a reused address.
    std::shared_ptr<ClickSample> current() { return std::atomic_load (&p->clickSample); }

    std::unique_ptr<TamblorProcessor> p;
};

Stroke constant (float from, float to, float amp)
{
    return {{from, amp}, {to, amp}};
}
} // namespace

TEST_F (ClickDrawingTest, RefusalsChangeNothing)
{
    const struct
    {
        const char* what;
        std::function<void (TamblorProcessor&)> setUp;
        // The last case spans 0.010001 to 0.010002 s, which is 441.04 to 441.09 samples at 44.1
        // kHz, so no whole sample index lies inside.
        Stroke stroke;
        int tool;
        // For a single point, or points that each have a NaN or infinite coordinate, the message
        // is empty and still nothing may change.
        juce::String message;
    } cases[] {
        {"SAMPLE kick", [] (TamblorProcessor& q)
            { q.parameters.state.setProperty ("importChoice", 0, nullptr); },
            constant (0.01f, 0.02f, 0.5f), 0, notSynthesis},
        {"no click", [] (TamblorProcessor& q)
            { q.setClickSample (nullptr, {}); },
            constant (0.01f, 0.02f, 0.5f), 0, notSynthesis},
        {"one-sample click", [] (TamblorProcessor& q)
            {
                auto c = makeClickSample();
                c->audio.setSize (1, 1);
                c->audio.clear();
                q.setClickSample (c, {});
            },
            constant (0.01f, 0.02f, 0.5f), 0, notSynthesis},
        {"one point", [] (TamblorProcessor&) {}, Stroke {{0.01f, 0.5f}}, 0, ""},
        {"NaN points only", [] (TamblorProcessor&) {}, Stroke {{NAN, 0.5f}, {0.01f, NAN}, {INFINITY, 0.2f}}, 0, ""},
        {"click off", [] (TamblorProcessor& q)
            { q.setParameterValue ("clickOn", 0.0f); },
            constant (0.01f, 0.02f, 0.5f), 0, "Turn the click on to draw"},
        {"before the click", [] (TamblorProcessor&) {}, constant (-1.0f, -0.5f, 0.5f), 0, zoomIn},
        {"far after, click cut short", [] (TamblorProcessor& q)
            { q.setParameterValue ("clickLength", 0.5f); },
            constant (1.0e6f, 2.0e6f, 0.5f), 0, zoomIn},
        {"far after, beyond 4 s", [] (TamblorProcessor&) {}, constant (10.0f, 11.0f, 0.5f), 0, zoomIn},
        {"silent click curve", [] (TamblorProcessor& q)
            {
                auto set = *q.getEnvelopeSet();
                set.clickAmp = makeFlatEnvelope (0.0f);
                q.setEnvelopeSet (set);
            },
            constant (0.01f, 0.02f, 0.5f), 0, zoomIn},
        {"between two samples", [] (TamblorProcessor&) {}, constant (0.010001f, 0.010002f, 0.5f), 2, zoomIn},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SetUp();
        c.setUp (*p);
        const auto before = current();
        const auto undoSteps = p->undoStack.size();
        EXPECT_EQ (p->applyClickDrawing (c.stroke, c.tool, false), c.message);
        EXPECT_EQ (current(), before);
        EXPECT_EQ (p->undoStack.size(), undoSteps);
    }
}

TEST_F (ClickDrawingTest, ConstantStrokeWithRampsAndMaskAndOneUndoStep)
{
    const auto before = current();
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, 0.5f), 0, false), "");
    const auto drawn = current();
    ASSERT_NE (drawn, before);
    ASSERT_TRUE (drawn->hasMask());
    EXPECT_EQ (drawn->audio.getNumSamples(), 4410);

    const double a = (double) 0.02f * 44100.0, b = (double) 0.06f * 44100.0, w = 0.00025 * 44100.0; // complex: W = 11 samples
    for (int i = 0; i < 4410; ++i)
    {
        const float v = drawn->audio.getSample (0, i), m = drawn->mask.getSample (0, i);
        if (i < a || i > b)
        {
            EXPECT_EQ (v, before->audio.getSample (0, i)) << i;
            EXPECT_EQ (m, 0.0f) << i;
        }
        else if (i > a + w && i < b - w)
        {
            EXPECT_NEAR (v, 0.5f, 1.0e-6f) << i;
            EXPECT_EQ (m, 1.0f) << i;
        }
        else
        {
            // The ramp: between the old value and the stroke, the mask rising with it in its
            // 256 stored steps (a sample next to the full part may reach the top one).
            EXPECT_GE (m, 0.0f) << i;
            EXPECT_LE (m, 1.0f) << i;
            EXPECT_EQ (std::nearbyint (m * 255.0f) / 255.0f, m) << i;
            const float old = before->audio.getSample (0, i);
            EXPECT_NEAR (v, old + (0.5f - old) * m, 1.0e-6f) << i;
        }
    }
    EXPECT_TRUE (p->parameters.state["clickMask"].toString().isNotEmpty());

    // The live payload was never edited; one undo brings it back bit for bit.
    EXPECT_EQ (before->audio.getSample (0, 1500), 0.1f * std::sin (0.05f * 1500.0f));
    p->undo();
    EXPECT_TRUE (testing_helpers::identicalAudio (current()->audio, before->audio));
    EXPECT_FALSE (current()->hasMask());
    p->redo();
    EXPECT_TRUE (testing_helpers::identicalAudio (current()->audio, drawn->audio));
}

TEST_F (ClickDrawingTest, GainAndLimits)
{
    // At -40 dB a stroke of 0.5 asks for 50 in the click: limited to 4.
    p->setParameterValue ("clickGain", -40.0f);
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, 0.5f), 0, false), "");
    EXPECT_FLOAT_EQ (current()->audio.getSample (0, 1800), 4.0f);

    // At +6 dB the click holds the stroke divided by the gain.
    SetUp();
    p->setParameterValue ("clickGain", 6.0f);
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, -0.5f), 1, false), "");
    // 6 dB is a factor of about 1.995, so the click holds about -0.2506; the sign of the stroke is
    // kept.
    EXPECT_NEAR (current()->audio.getSample (0, 1800), -0.5f / std::pow (10.0f, 6.0f / 20.0f), 1.0e-5f);
}

TEST_F (ClickDrawingTest, LengthensOnlyAClickThatPlaysToItsEnd)
{
    ASSERT_EQ (p->applyClickDrawing (constant (0.09f, 0.15f, 0.3f), 0, false), "");
    // 0.15f is slightly above 0.15, so the end falls just past sample 6615, rounds up to 6616 and
    // gives 6618 samples.
    EXPECT_EQ (current()->audio.getNumSamples(), (int) std::ceil ((double) 0.15f * 44100.0) + 2);
    EXPECT_EQ (current()->mask.getNumSamples(), current()->audio.getNumSamples());
    EXPECT_NEAR (current()->audio.getSample (0, 5000), 0.3f, 1.0e-6f);

    SetUp();
    // With the click cut short by its length setting, the stroke may write up to the existing end
    // but not add samples.
    p->setParameterValue ("clickLength", 0.5f);
    ASSERT_EQ (p->applyClickDrawing (constant (0.09f, 0.15f, 0.3f), 0, false), "");
    EXPECT_EQ (current()->audio.getNumSamples(), 4410);
    EXPECT_NEAR (current()->audio.getSample (0, 4409), 0.3f, 1.0e-6f);
}

TEST_F (ClickDrawingTest, EraserSmoothsWithoutTouchingTheMaskOrReadingAmplitudes)
{
    ASSERT_EQ (p->applyClickDrawing (constant (0.03f, 0.04f, 0.5f), 0, false), "");
    const auto masked = current();

    ASSERT_EQ (p->applyClickDrawing (constant (0.01f, 0.08f, 0.0f), 2, false), "");
    const auto erased = current();
    SetUp();
    ASSERT_EQ (p->applyClickDrawing (constant (0.03f, 0.04f, 0.5f), 0, false), "");
    // Same start and span as the first run, with amplitude 0.9 in place of 0, so a difference
    // could come only from the amplitude.
    ASSERT_EQ (p->applyClickDrawing (constant (0.01f, 0.08f, 0.9f), 2, false), "");

    EXPECT_TRUE (testing_helpers::identicalAudio (current()->audio, erased->audio));
    EXPECT_TRUE (testing_helpers::identicalAudio (erased->mask, masked->mask));
    // Smoothed: the sine (period about 126 samples) is flattened in the middle of the span.
    EXPECT_LT (std::abs (erased->audio.getSample (0, 2000)), std::abs (masked->audio.getSample (0, 2000)) + 1.0e-6f);
    // Samples 500 to 899 lie inside the erased span (441 to 3528) and before the drawn part at
    // 1323, so this measures the original sine alone.
    EXPECT_LT (erased->audio.getRMSLevel (0, 500, 400), 0.5f * masked->audio.getRMSLevel (0, 500, 400));
}

TEST_F (ClickDrawingTest, FadeInSilencesBeforeAndBlendsTheDryKickIn)
{
    const auto before = current();
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.05f, 0.0f), 3, false), "");
    const auto faded = current();
    for (int i = 0; i < 882; ++i)
    {
        EXPECT_EQ (faded->audio.getSample (0, i), 0.0f) << i;
        EXPECT_EQ (faded->mask.getSample (0, i), 1.0f) << i;
    }
    // 0.05f is slightly above 0.05, so sample 2205 still belongs to the stroke and 2206 is the
    // first beyond it.
    for (int i = 2206; i < 4410; i += 50)
        EXPECT_EQ (faded->audio.getSample (0, i), before->audio.getSample (0, i)) << i;

    // Along the stroke: the dry kick (no click, no colouring effects) weighted by the fade.
    auto dryParams = p->getParameterSnapshot();
    juce::AudioBuffer<float> dry;
    p->offlineSynth.setClickSample (before);
    p->offlineSynth.renderNote (dry, dryParams.keyHome, 1.0f, dryParams, *p->getEnvelopeSet());
    for (int i : {1000, 1500, 2000})
    {
        // Raised cosine from 0 at sample 882 to 1 at 2205: about 0.02 at 1000, 0.45 at 1500 and
        // 0.94 at 2000.
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i - 882.0) / (2205.0 - 882.0));
        EXPECT_NEAR (faded->audio.getSample (0, i), w * dry.getSample (0, i), 2.0e-3) << i;
        EXPECT_EQ (faded->mask.getSample (0, i), 1.0f);
    }

    // Fade out: the end of the click becomes silent, the start stays.
    SetUp();
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.05f, 0.0f), 3, true), "");
    EXPECT_EQ (current()->audio.getSample (0, 4000), 0.0f);
    EXPECT_EQ (current()->audio.getSample (0, 100), before->audio.getSample (0, 100));
}

TEST_F (ClickDrawingTest, StereoChannelsFollow)
{
    install (2, 4410);
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, 0.5f), 0, false), "");
    for (int i : {900, 1500, 2600})
        EXPECT_EQ (current()->audio.getSample (1, i), current()->audio.getSample (0, i)) << i;
}

TEST_F (ClickDrawingTest, BadStrokesStayFiniteAndBounded)
{
    Stroke many;
    juce::Random r (3);
    for (int i = 0; i < 5000; ++i)
        many.push_back ({r.nextFloat() * 0.2f, r.nextFloat() * 4.0f - 2.0f}); // unsorted, past the end
    many.push_back ({NAN, 1.0f});
    many.push_back ({0.05f, INFINITY});

    const Stroke huge {{0.0f, 1.0f}, {3.9f, 1.0e30f}};
    const Stroke tooLong {{0.0f, 1.0f}, {1.0e30f, 1.0f}};
    for (const Stroke* s : {(const Stroke*) &many, &huge, &tooLong})
    {
        for (int tool : {0, 1, 2, 3, 4, -7})
        {
            // Each combination starts from the 100 ms click, or a stroke that lengthened it would
            // carry into the next.
            SetUp();
            // The message is not checked: a refusal is fine here, as the click in place must meet
            // the limits either way.
            p->applyClickDrawing (*s, tool, tool == 3);
            const auto c = current();
            EXPECT_TRUE (testing_helpers::allFinite (c->audio)) << tool;
            EXPECT_LE (c->audio.getNumSamples(), 4 * 44100 + 2) << tool;
            EXPECT_LE (testing_helpers::peak (c->audio), 4.0f) << tool;
        }
    }
}

// A second stroke over the first keeps the first one's mask: the mask only grows, so the ramp
// at the start of the second stroke, inside the first, stays fully drawn.
TEST_F (ClickDrawingTest, ASecondStrokeKeepsTheMaskOfTheFirst)
{
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, 0.5f), 0, false), "");
    ASSERT_EQ (p->applyClickDrawing (constant (0.05f, 0.08f, 0.3f), 0, false), "");
    const auto twice = current();

    // First stroke 882..2646, second 2205..3528, ramps of 11 samples at each end.
    for (int i = 895; i < 3516; ++i)
        EXPECT_EQ (twice->mask.getSample (0, i), 1.0f) << i;
    // Under the second stroke's ramp the sound moves from the first stroke towards the second.
    for (int i = 2206; i < 2216; ++i)
    {
        const float v = twice->audio.getSample (0, i);
        EXPECT_LT (v, 0.5f) << i;
        EXPECT_GT (v, 0.3f) << i;
    }
    EXPECT_NEAR (twice->audio.getSample (0, 2000), 0.5f, 1.0e-6f);
    EXPECT_NEAR (twice->audio.getSample (0, 3000), 0.3f, 1.0e-6f);
}

// Strokes land where the click sample sounds, not where it sits, once the click is transposed
// or the host runs at another rate.
TEST_F (ClickDrawingTest, StrokesLandWhereTheClickSoundsAtOtherPitchesAndRates)
{
    // An octave down: 22050 click samples a second, so 0.02..0.06 s is samples 441..1323.
    p->prepareToPlay (48000.0, 512);
    p->setParameterValue ("clickPitch", -12.0f);
    const auto before = current();
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.06f, 0.5f), 0, false), "");
    const auto drawn = current();
    for (int i : {0, 300, 440, 1324, 2000, 4000})
    {
        EXPECT_EQ (drawn->audio.getSample (0, i), before->audio.getSample (0, i)) << i;
        EXPECT_EQ (drawn->mask.getSample (0, i), 0.0f) << i;
    }
    for (int i : {460, 900, 1300})
    {
        EXPECT_NEAR (drawn->audio.getSample (0, i), 0.5f, 1.0e-6f) << i;
        EXPECT_EQ (drawn->mask.getSample (0, i), 1.0f) << i;
    }

    // The fade reads the dry kick at the host's rate: click sample i (44.1 kHz, no transposition)
    // sounds at i / 44100 s, which is dry sample i x 48000 / 44100.
    SetUp();
    p->prepareToPlay (48000.0, 512);
    const auto unfaded = current();
    ASSERT_EQ (p->applyClickDrawing (constant (0.02f, 0.05f, 0.0f), 3, false), "");
    const auto faded = current();
    auto dryParams = p->getParameterSnapshot();
    juce::AudioBuffer<float> dry;
    p->offlineSynth.setClickSample (unfaded);
    p->offlineSynth.renderNote (dry, dryParams.keyHome, 1.0f, dryParams, *p->getEnvelopeSet());
    for (int i : {1000, 1500, 2000})
    {
        const double x = i * 48000.0 / 44100.0;
        const int k = (int) x;
        const double d = dry.getSample (0, k) + (x - k) * (dry.getSample (0, k + 1) - dry.getSample (0, k));
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i - 882.0) / (2205.0 - 882.0));
        EXPECT_NEAR (faded->audio.getSample (0, i), w * d, 2.0e-3) << i;
        // Read at the click's own rate it would be another part of the kick.
        EXPECT_GT (std::abs (w * dry.getSample (0, i) - w * d), 1.0e-2) << "the check tells the two apart at " << i;
    }
}

// The ramps at a stroke's edges give the mask levels between 0 and 1, which the state holds in
// 256 steps: a host's saved state reopens the drawn sound as it played when it was saved.
TEST_F (ClickDrawingTest, DrawnSoundReopensFromTheHostStateAsItPlayed)
{
    for (int tool : {0, 1})
        ASSERT_EQ (p->applyClickDrawing ({{0.01f + 0.03f * (float) tool, 0.3f}, {0.035f + 0.03f * (float) tool, -0.4f}}, tool, false), "");
    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);

    auto reopened = makeProcessor();
    reopened->prepareToPlay (44100.0, 512);
    reopened->setStateInformation (chunk.getData(), (int) chunk.getSize());

    const auto before = current(), after = std::atomic_load (&reopened->clickSample);
    ASSERT_TRUE (before->hasMask() && after->hasMask());
    int ramp = 0;
    for (int i = 0; i < before->mask.getNumSamples(); ++i)
    {
        const float m = before->mask.getSample (0, i);
        ramp += m > 0.0f && m < 1.0f;
        ASSERT_EQ (after->mask.getSample (0, i), m) << i;
        ASSERT_NEAR (after->audio.getSample (0, i), before->audio.getSample (0, i), 1.5e-7f) << i; // 24-bit steps
    }
    EXPECT_GT (ramp, 20);

    juce::AudioBuffer<float> played, replayed;
    p->renderOffline (played, -1, 1.0f);
    reopened->renderOffline (replayed, -1, 1.0f);
    ASSERT_EQ (played.getNumSamples(), replayed.getNumSamples());
    EXPECT_GT (testing_helpers::peak (played), 0.05f);
    float worst = 0.0f;
    for (int ch = 0; ch < played.getNumChannels(); ++ch)
        for (int i = 0; i < played.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (played.getSample (ch, i) - replayed.getSample (ch, i)));
    EXPECT_LT (worst, 1.0e-5f);
}
