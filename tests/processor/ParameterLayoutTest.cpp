/*
 * Pins what a host and saved projects see of the parameters: ids, names, order, units, defaults,
 * ranges, steps and value texts. One table holds the expected layout and is compared by index with
 * what a fresh processor declares; further tests cover knob skew, snapping, number formatting and
 * the ranges used for curves. Those curve ranges must match the parameters' own, because the
 * coupling between knobs and curves converts through them.
 */
#include "processor/ParameterLayout.h"
#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// One row per parameter. Either midpointText or choiceTexts is null, and the main test picks its
// check by that.
struct Expected
{
    const char* id;
    const char* name;
    const char* label;
    const char* defaultText;
    // In plain units, not normalised. A step of 0 means the value is continuous.
    float start, end, step;
    const char* midpointText; // floats: the text at the knob's midpoint, which pins the skew
    const char* choiceTexts;  // booleans and choices: the text of every value, "|" between
};

// The host-visible identity and range of every parameter, in declaration order.
const Expected expectedParams[] {
    { "length", "Length", "ms", "600", 50.0f, 3000.0f, 0.0f, "500", nullptr },
    { "pitchOffset", "Pitch Offset", "st", "0.0", -24.0f, 24.0f, 0.01f, "0.0", nullptr },
    { "keytrack", "Keytrack", "", "Off", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "velocity", "Velocity Amt", "", "0.50", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscOn", "Osc On", "", "On", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "oscHarm", "Harmonics", "", "0.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscH2", "Harmonic 2", "", "1.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscH3", "Harmonic 3", "", "0.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscH4", "Harmonic 4", "", "0.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscDrive", "Osc Drive", "", "0.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "oscGain", "Osc Gain", "dB", "0.0", -48.0f, 12.0f, 0.1f, "-18.0", nullptr },
    { "oscPhase", "Osc Phase", "", "0.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "clickOn", "Click On", "", "On", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "clickGain", "Click Gain", "dB", "0.0", -48.0f, 12.0f, 0.1f, "-18.0", nullptr },
    { "clickPitch", "Click Pitch", "st", "0.0", -24.0f, 24.0f, 0.01f, "0.0", nullptr },
    { "clickStart", "Click Start", "", "0.00", 0.0f, 0.99f, 0.0f, "0.50", nullptr },
    { "clickLength", "Click Length", "", "1.00", 0.01f, 1.0f, 0.0f, "0.50", nullptr },
    { "clickHP", "Click HP", "Hz", "20", 20.0f, 20000.0f, 0.0f, "632", nullptr },
    { "clickLP", "Click LP", "Hz", "20000", 20.0f, 20000.0f, 0.0f, "632", nullptr },
    { "importSplit", "Import Split", "Hz", "600", 100.0f, 3000.0f, 0.0f, "548", nullptr },
    { "attackGain", "Attack", "dB", "0.0", -24.0f, 8.0f, 0.1f, "-8.0", nullptr },
    { "punchGain", "Punch", "dB", "0.0", -24.0f, 8.0f, 0.1f, "-8.0", nullptr },
    { "bodyGain", "Body", "dB", "0.0", -24.0f, 8.0f, 0.1f, "-8.0", nullptr },
    { "tailGain", "Tail", "dB", "0.0", -24.0f, 8.0f, 0.1f, "-8.0", nullptr },
    { "distType", "Dist Type", "", "Off", 0.0f, 4.0f, 1.0f, nullptr, "Off|Soft|Hard|Tube|Fold" },
    { "fxType", "FX Type", "", "Off", 0.0f, 5.0f, 1.0f, nullptr, "Off|Soft|Hard|Tube|Fold|Analog" },
    { "fxNoise", "Analog Noise", "", "On", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "distAmt", "Dist Amount", "", "0.30", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "distMix", "Dist Mix", "", "1.00", 0.0f, 1.0f, 0.0f, "0.50", nullptr },
    { "distGain", "Dist Gain", "dB", "0.0", -24.0f, 12.0f, 0.1f, "-6.0", nullptr },
    { "distHP", "Dist HP", "Hz", "20", 20.0f, 5000.0f, 0.0f, "316", nullptr },
    { "distLP", "Dist LP", "Hz", "20000", 100.0f, 20000.0f, 0.0f, "1414", nullptr },
    { "outGain", "Output", "dB", "-2.0", -48.0f, 12.0f, 0.1f, "-18.0", nullptr },
    { "masterHP", "Low Cut", "Hz", "20", 20.0f, 10000.0f, 0.0f, "447", nullptr },
    { "masterLP", "High Cut", "Hz", "17000", 80.0f, 17000.0f, 0.0f, "1166", nullptr },
    { "masterHPSlope", "Low Cut Slope", "", "12 dB", 0.0f, 4.0f, 1.0f, nullptr, "12 dB|18 dB|24 dB|30 dB|36 dB" },
    { "masterLPSlope", "High Cut Slope", "", "12 dB", 0.0f, 4.0f, 1.0f, nullptr, "12 dB|18 dB|24 dB|30 dB|36 dB" },
    { "eqShape", "Shape", "", "0.00", -10.0f, 10.0f, 0.1f, "0.00", nullptr },
    { "bendUp", "Bend Up", "st", "2.0", 0.0f, 24.0f, 1.0f, "12.0", nullptr },
    { "bendDown", "Bend Down", "st", "2.0", 0.0f, 24.0f, 1.0f, "12.0", nullptr },
    { "porta", "Portamento", "", "Off", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "legato", "Legato", "", "Off", 0.0f, 1.0f, 1.0f, nullptr, "Off|On" },
    { "glide", "Glide", "ms", "50", 0.0f, 500.0f, 1.0f, "250", nullptr },
};
} // namespace

TEST (ParameterLayout, DeclaresTheFortyThreeParametersInOrder)
{
    TamblorProcessor proc;
    const auto& params = proc.getParameters();
    // Must stop the test on a mismatch, since the loop uses the same index for the table and would
    // run past its end.
    ASSERT_EQ (params.size(), 43);

    std::set<juce::String> ids;
    for (int i = 0; i < params.size(); ++i)
    {
        // The range and the id are available only from the ranged type, so a parameter of another
        // kind has to end the test here.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        const auto& e = expectedParams[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        // Audio Unit builds use this hint when ordering parameters, so changing it on an existing
        // one can disturb the order hosts rely on.
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.step);
        if (e.midpointText != nullptr)
        {
            // The midpoint text reveals the skew: a linear Length would read 1525 halfway between
            // 50 and 3000, but 500 is expected. For the linear Osc Gain it is simply (-48 + 12) /
            // 2 = -18.
            EXPECT_EQ (p->getText (0.5f, 100), juce::String (e.midpointText));
            EXPECT_FALSE (range.symmetricSkew);
        }
        else
        {
            juce::StringArray texts;
            // Walks through every value in whole steps. Small whole numbers are exact in a float,
            // so the last choice is included, and each is normalised first because getText expects
            // 0..1: choice 3 of 0..4 is passed as 0.75.
            for (float v = range.start; v <= range.end; v += 1.0f)
                texts.add (p->getText (range.convertTo0to1 (v), 100));
            EXPECT_EQ (texts.joinIntoString ("|"), juce::String (e.choiceTexts));
        }
        ids.insert (p->getParameterID());
    }
    // A set drops duplicates, so a repeated id would make this fall short of the parameter count.
    EXPECT_EQ (ids.size(), 43u);
}

TEST (ParameterLayout, SkewsPutTheKnobMidpointWhereIntended)
{
    TamblorProcessor proc;
    // For the frequency knobs the midpoint is the geometric mean of the ends, for example sqrt(20
    // * 5000) = 316.228 for distHP, which gives equal ratios on either side. Length differs: its
    // middle is 500, while sqrt(50 * 3000) would be about 387.
    const struct
    {
        const char* id;
        float midpoint;
        float tolerance;
    } cases[] {
        { "length", 500.0f, 0.01f },
        { "clickHP", 632.456f, 0.05f },
        { "importSplit", 547.723f, 0.05f },
        { "masterHP", 447.214f, 0.05f },
        { "masterLP", 1166.19f, 0.1f },
        { "distHP", 316.228f, 0.05f },
        { "distLP", 1414.21f, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_NEAR (proc.parameters.getParameterRange (c.id).convertFrom0to1 (0.5f), c.midpoint, c.tolerance);
    }

    // The skew follows from the midpoint as log(0.5) / log((mid - start) / (end - start)). For
    // 20..20000 that is log(0.5) / log(612.456 / 19980), about 0.19889.
    EXPECT_NEAR (makeSkewedRange (20.0f, 20000.0f).skew, 0.19889f, 1.0e-4f);
    EXPECT_NEAR (makeSkewedRange (100.0f, 3000.0f).skew, 0.37101f, 1.0e-4f);
}

TEST (ParameterLayout, StepsSnapValues)
{
    TamblorProcessor proc;
    // Snapping counts whole steps from the start of the range and also limits to its ends. For
    // oscGain, -3.04 lies 449.6 steps above -48, which rounds to 450 and gives -3.0. Length has no
    // step, so 9999 is merely limited to 3000.
    const struct
    {
        const char* id;
        float in, out;
    } cases[] {
        { "bendUp", 3.4f, 3.0f },
        { "glide", 12.345f, 12.0f },
        { "pitchOffset", 1.2345f, 1.23f },
        { "length", 9999.0f, 3000.0f },
        { "oscGain", -3.04f, -3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_NEAR (proc.parameters.getParameterRange (c.id).snapToLegalValue (c.in), c.out, 1.0e-4f);
    }
}

TEST (ParameterLayout, ValueToText)
{
    // Two rules are easy to break here. A negative value that rounds to zero loses its sign, so
    // -0.02 reads 0.0 and not -0.0, and an exact tie goes to the even digit, so 2.5 without
    // decimals reads 2.
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } cases[] {
        { -2.0f, 1, "-2.0" },
        { -0.02f, 1, "0.0" },
        { 0.5f, 2, "0.50" },
        { 600.0f, 0, "600" },
        { 19999.6f, 0, "20000" },
        { 0.3f, 2, "0.30" },
        { -0.004f, 2, "0.00" },
        { 2.5f, 0, "2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (valueToText (c.value, c.decimals), c.text) << c.value;
}

TEST (ParameterLayout, CurveKindsAndTheirRanges)
{
    EXPECT_EQ (paramCurveIndex ("masterLP"), 14);
    EXPECT_EQ (paramCurveIndex ("oscDrive"), 0);
    // oscHarm has no index because its curve is the separate harm member of EnvelopeSet. The
    // lookup is also case-sensitive, as the next check shows.
    EXPECT_EQ (paramCurveIndex ("oscHarm"), -1);
    EXPECT_EQ (paramCurveIndex ("MasterLP"), -1);

    TamblorProcessor proc;
    for (int kind = 0; kind < numParamCurves; ++kind)
    {
        SCOPED_TRACE (paramCurveIds[(size_t) kind]);
        // Curve points are turned into knob values, and back, through this range. If it differed
        // from the parameter's own in any of the four fields, publishing a curve would put the
        // knob in the wrong place and the next update could shift the curve.
        const auto a = makeRangeForKind (kind);
        const auto b = proc.parameters.getParameterRange (paramCurveIds[(size_t) kind]);
        EXPECT_FLOAT_EQ (a.start, b.start);
        EXPECT_FLOAT_EQ (a.end, b.end);
        EXPECT_FLOAT_EQ (a.skew, b.skew);
        EXPECT_FLOAT_EQ (a.interval, b.interval);
    }

    // Kind 7 is a real curve whose parameter runs plainly from 0 to 1, as the loop above also
    // confirms. 99 and -1 name no curve and must fall back to that same linear range without
    // reading outside the table.
    for (int kind : { 7, 99, -1 })
    {
        const auto r = makeRangeForKind (kind);
        EXPECT_EQ (r.start, 0.0f);
        EXPECT_EQ (r.end, 1.0f);
        EXPECT_EQ (r.skew, 1.0f);
    }
}
