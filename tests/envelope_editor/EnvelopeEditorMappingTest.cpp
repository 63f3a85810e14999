/*
 * Checks how the editor converts between pixels and curve times or values, and how the visible
 * time range behaves under zooming. Conversions are tested against fixed positions at the
 * fixture's window size and by going there and back; the pitch and knob axes also depend on
 * processor parameters, which the tests set directly. No mouse events are involved: the probe
 * calls the private mapping functions, while mode, view and curve index are set on the editor.
 */
#include "EditorTestHelpers.h"

#include "processor/ParameterLayout.h"

#include <cmath>

using namespace editor_testing;

class EditorMapping : public EditorFixture
{
};

// The width is 980 - 52 - 16 = 912 and the height 420 - 58 = 362. Other tests rely on these
// numbers for their pixel positions, so changed margins mean changes there too.
TEST_F (EditorMapping, PlotGeometryAtWindowSize)
{
    auto p = probe();
    EXPECT_FLOAT_EQ (p.plotWidth(), 912.0f);
    EXPECT_FLOAT_EQ (p.plotHeight(), 362.0f);
    EXPECT_FLOAT_EQ (p.timeToX (0.0f), 52.0f);
    EXPECT_FLOAT_EQ (p.timeToX (1.0f), 964.0f);
}

// The last pass leaves LOG switched on, and the final check depends on it: t = 0.5 lands at about
// 0.82 of the width, near x = 800.
TEST_F (EditorMapping, TimeAxisBothWaysLinearAndLog)
{
    auto p = probe();
    for (const bool log : {false, true})
    {
        ed->setLogTime (log);
        // 912 px in steps of 19 gives 48 steps, so both ends of the plot are included.
        for (float x = 52.0f; x <= 964.0f; x += 19.0f)
            EXPECT_NEAR (p.timeToX (p.xToTime (x)), x, 0.01f) << "log " << log << " x " << x;
        // Outside the plot the time clamps to the ends.
        EXPECT_FLOAT_EQ (p.xToTime (0.0f), 0.0f);
        EXPECT_FLOAT_EQ (p.xToTime (2000.0f), 1.0f);
    }

    // LOG enlarges the attack: t = 0.5 sits at log1p(20) / log1p(40) of the width.
    EXPECT_NEAR ((p.timeToX (0.5f) - 52.0f) / 912.0f, std::log1p (20.0f) / std::log1p (40.0f), 1.0e-5f);
}

TEST_F (EditorMapping, PitchAxisFollowsThePitchOffset)
{
    auto p = probe();
    ed->setMode (EnvelopeEditor::pitch);

    const struct
    {
        // An offset in semitones multiplies the drawn pitch by 2^(offset / 12): 100 Hz at +12 is
        // drawn where 200 Hz sits without an offset, and 400 Hz at -12 sits there too.
        float offset, value, drawnAs;
    } cases[] {
        {0.0f, 20.0f, 20.0f},
        {0.0f, 4000.0f, 4000.0f},
        {0.0f, 440.0f, 440.0f},
        {12.0f, 100.0f, 200.0f},
        {-12.0f, 400.0f, 200.0f},
        {24.0f, 50.0f, 200.0f},
        {7.0f, 100.0f, 100.0f * std::pow (2.0f, 7.0f / 12.0f)},
    };

    for (const auto& c : cases)
    {
        proc->setParameterValue ("pitchOffset", c.offset);
        // Measured with the offset on; the expected height is taken after it has been set back to
        // 0, so the axis serves as its own reference.
        const float y = p.valueToY (c.value);
        proc->setParameterValue ("pitchOffset", 0.0f);
        const float expected = p.valueToY (c.drawnAs);
        EXPECT_NEAR (y, expected, 0.01f) << c.offset << " st, " << c.value << " Hz";

        // The offset has to be back on before the inverse, which must return the stored value and
        // not the sounding one.
        proc->setParameterValue ("pitchOffset", c.offset);
        EXPECT_NEAR (p.yToValue (y), c.value, c.value * 1.0e-4f) << c.offset << " st, " << c.value << " Hz";
    }

    // Bottom and top of the plot are 20 Hz and 4000 Hz sounding; beyond them the edges.
    proc->setParameterValue ("pitchOffset", 0.0f);
    EXPECT_FLOAT_EQ (p.valueToY (20.0f), p.plotBottom());
    EXPECT_FLOAT_EQ (p.valueToY (4000.0f), 36.0f);
    EXPECT_FLOAT_EQ (p.valueToY (9000.0f), 36.0f);
    // 0 Hz and NaN have no logarithm to place them, so both go to the bottom edge and painting
    // still gets a usable coordinate.
    EXPECT_FLOAT_EQ (p.valueToY (0.0f), p.plotBottom());
    EXPECT_FLOAT_EQ (p.valueToY (std::nanf ("")), p.plotBottom());
}

TEST_F (EditorMapping, UnitAxesBothWays)
{
    auto p = probe();
    for (const int mode : {EnvelopeEditor::amp, EnvelopeEditor::clickAmp, EnvelopeEditor::dist, EnvelopeEditor::harm,
             EnvelopeEditor::knob})
    {
        ed->setMode (mode);
        EXPECT_FLOAT_EQ (p.valueToY (0.0f), p.plotBottom()) << mode;
        EXPECT_FLOAT_EQ (p.valueToY (1.0f), 36.0f) << mode;
        EXPECT_FLOAT_EQ (p.valueToY (1.7f), 36.0f) << mode;
        EXPECT_FLOAT_EQ (p.valueToY (-0.2f), p.plotBottom()) << mode;
        // 0.125 is exact in binary, so the loop reaches 1.0 without drift. Only values inside 0..1
        // can make the round trip, as the others are clamped.
        for (float v = 0.0f; v <= 1.0f; v += 0.125f)
            EXPECT_NEAR (p.yToValue (p.valueToY (v)), v, 1.0e-5f) << mode;
    }
}

TEST_F (EditorMapping, KnobAxisUsesTheKnobsOwnTexts)
{
    auto p = probe();
    for (const int index : {0, 5, 12, 13, 14})
    {
        ed->curveIndex = index;
        ed->setMode (EnvelopeEditor::knob);
        auto* param = proc->parameters.getParameter (paramCurveIds[(size_t) index]);
        ASSERT_NE (param, nullptr);
        for (const float v : {0.0f, 0.25f, 1.0f})
        {
            // The parameter's own text is the reference, with the unit after a space only if it
            // has one; a knob without a unit must not end in a blank.
            auto expected = param->getText (v, 64);
            if (param->getLabel().isNotEmpty())
                expected << " " << param->getLabel();
            EXPECT_EQ (p.knobValueText (v), expected) << index;
        }
        // Out of range clamps to the knob's ends.
        EXPECT_EQ (p.knobValueText (1.5f), p.knobValueText (1.0f));
    }
    // The loop leaves curveIndex at 14, so this looks at the last knob.
    EXPECT_TRUE (p.knobValueText (1.0f).endsWith ("Hz"));

    // An out-of-range index shows the first or last knob.
    ed->curveIndex = 0;
    const auto first = p.knobValueText (0.5f);
    ed->curveIndex = -3;
    EXPECT_EQ (p.knobValueText (0.5f), first);
    ed->curveIndex = 14;
    const auto last = p.knobValueText (0.5f);
    ed->curveIndex = 99;
    EXPECT_EQ (p.knobValueText (0.5f), last);
}

TEST_F (EditorMapping, KnobCurveNotInUseShowsTheKnobWithoutPublishing)
{
    // Read before the knob is set, so the final comparison covers the parameter change as well as
    // the switch to knob mode.
    const int counter = proc->changeCounter.load();
    proc->setParameterValue ("outGain", 0.0f);
    ed->curveIndex = 12;
    ed->setMode (EnvelopeEditor::knob);

    const auto& shown = probe().curve();
    ASSERT_EQ (shown.points.size(), 2u);
    // getValue() is the normalised 0..1 position, the same scale as a knob curve's points, and not
    // a level in dB.
    const float expected = proc->parameters.getParameter ("outGain")->getValue();
    EXPECT_FLOAT_EQ (shown.points[0].v, expected);
    EXPECT_FLOAT_EQ (shown.points[1].v, expected);
    // Fewer than two points means the curve is not in use. The flat two-point line exists only in
    // the editor and must not be published by being shown.
    EXPECT_LT (published()->curves[12].points.size(), 2u);
    EXPECT_EQ (proc->changeCounter.load(), counter);
}

TEST_F (EditorMapping, ViewOperationsKeepTheirInvariant)
{
    auto p = probe();

    const struct
    {
        // The end is start + span before the start is clamped, so -0.5 with 0.6 shows 0..0.1 and
        // not 0..0.6. At the other side 0.9 + 0.5 stops at 1, and a span of 0 is widened to
        // 0.0001.
        float start, span, wantStart, wantEnd;
    } views[] {
        {-0.5f, 0.6f, 0.0f, 0.1f},
        {0.2f, 0.3f, 0.2f, 0.5f},
        {0.9f, 0.5f, 0.9f, 1.0f},
        {0.3f, 0.0f, 0.3f, 0.3001f},
    };
    for (const auto& v : views)
    {
        ed->setView (v.start, v.span);
        EXPECT_NEAR (p.viewStart(), v.wantStart, 1.0e-6f);
        EXPECT_NEAR (p.viewEnd(), v.wantEnd, 1.0e-6f);
    }

    // A start at or past the end still leaves a valid view inside 0..1.
    for (const float start : {0.99995f, 1.0f, 3.0f})
    {
        ed->setView (start, 0.5f);
        EXPECT_GE (p.viewStart(), 0.0f);
        EXPECT_LT (p.viewStart(), p.viewEnd());
        EXPECT_LE (p.viewEnd(), 1.0f) << start;
    }

    // Non-finite input changes nothing.
    ed->setView (0.2f, 0.3f);
    ed->setView (std::nanf (""), 0.3f);
    EXPECT_FLOAT_EQ (p.viewStart(), 0.2f);
}

TEST_F (EditorMapping, ZoomHasAFloorOfHalfAMillisecond)
{
    auto p = probe();
    const struct
    {
        // Half a millisecond as a share of the length: 0.5 / 50 is 0.01. At 3000 ms it would be
        // about 0.00017, so a second floor of 0.0002 applies.
        float lengthMs, minSpan;
    } cases[] {{600.0f, 0.0005f / 0.6f}, {50.0f, 0.01f}, {3000.0f, 0.0002f}};

    for (const auto& c : cases)
    {
        proc->setParameterValue ("length", c.lengthMs);
        ed->setView (0.0f, 1.0f);
        // Forty halvings would shrink the span to about 1e-12, far below each floor, so the loop
        // surely reaches it. The forty doublings below overshoot the full range in the same way.
        for (int i = 0; i < 40; ++i)
            p.zoomAround (0.3f, 0.5f);
        EXPECT_NEAR (p.viewEnd() - p.viewStart(), c.minSpan, c.minSpan * 1.0e-3f) << c.lengthMs;

        for (int i = 0; i < 40; ++i)
            p.zoomAround (0.3f, 2.0f);
        EXPECT_FLOAT_EQ (p.viewStart(), 0.0f);
        EXPECT_FLOAT_EQ (p.viewEnd(), 1.0f);
    }
}

TEST_F (EditorMapping, ZeroSizedPlotGivesFiniteMappings)
{
    auto p = probe();
    // 40 by 30 is smaller than the margins both ways, while 980 by 50 has width but no height, so
    // each axis meets a plot without extent.
    for (const auto size : {juce::Point<int> (0, 0), juce::Point<int> (40, 30), juce::Point<int> (980, 50)})
    {
        ed->setSize (size.x, size.y);
        for (const int mode : {EnvelopeEditor::pitch, EnvelopeEditor::amp})
        {
            ed->setMode (mode);
            // The same numbers serve as pixels, times and values. For the pitch axis -10 and 0 are
            // the hard ones, as neither has a logarithm.
            for (const float x : {-10.0f, 0.0f, 36.0f, 52.0f, 500.0f})
            {
                EXPECT_TRUE (std::isfinite (p.xToTime (x)));
                EXPECT_TRUE (std::isfinite (p.yToValue (x)));
                EXPECT_TRUE (std::isfinite (p.yToWave (x)));
                EXPECT_TRUE (std::isfinite (p.valueToY (x)));
                EXPECT_TRUE (std::isfinite (p.timeToX (x)));
            }
        }
    }
}
