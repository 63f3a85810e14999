/*
 * Defines the parameters in one table and derives the plugin's layout, value ranges and display
 * texts from it. createParameterLayout walks the table in order and turns each row into a float,
 * bool or choice parameter. The ranges for per-knob curves come from the same rows, looked up by
 * ID, so a curve's 0..1 values and its knob use one mapping.
 */
#include "processor/ParameterLayout.h"

#include <cmath>
#include <cstring>
#include <iterator>

// The order is a contract: the position is the curve's slot and also the case number in
// makeRangeForKind, so moving an entry means changing that switch too.
const std::array<const char*, numParamCurves> paramCurveIds {
    "oscDrive", "oscH2", "oscH3", "oscH4", "clickPitch", "clickHP", "clickLP", "distAmt",
    "distGain", "distHP", "distLP", "eqShape", "outGain", "masterHP", "masterLP"
};

namespace
{
enum class Kind
{
    floating,
    boolean,
    choice
};

// How a knob's travel maps to values: evenly, with the geometric mean at the midpoint, or with 500
// at the midpoint.
enum class Skew
{
    linear,
    geometric,
    centre500
};

struct ParamSpec
{
    Kind kind;
    const char* id;
    const char* name;
    float start, end, step;
    Skew skew;
    float defaultValue; // plain value, 0/1 for booleans, the index for choices
    const char* label;
    const char* const* choices = nullptr;
    int numChoices = 0;
};

// The first five FX types repeat these in the same order, because the type link copies the index
// from one parameter to the other. "Analog" at index 5 has no partner here.
const char* const distTypes[] { "Off", "Soft", "Hard", "Tube", "Fold" };
const char* const fxTypes[] { "Off", "Soft", "Hard", "Tube", "Fold", "Analog" };
const char* const slopes[] { "12 dB", "18 dB", "24 dB", "30 dB", "36 dB" };

constexpr ParamSpec f (const char* id, const char* name, float s, float e, float step, Skew skew, float d, const char* label)
{
    return { Kind::floating, id, name, s, e, step, skew, d, label };
}

constexpr ParamSpec b (const char* id, const char* name, bool d)
{
    return { Kind::boolean, id, name, 0.0f, 1.0f, 1.0f, Skew::linear, d ? 1.0f : 0.0f, "" };
}

// N is deduced from the list, so the range follows its size: five slopes give 0..4. The default is
// the first entry.
template <size_t N>
constexpr ParamSpec c (const char* id, const char* name, const char* const (&choices)[N])
{
    return { Kind::choice, id, name, 0.0f, (float) (N - 1), 1.0f, Skew::linear, 0.0f, "", choices, (int) N };
}

constexpr auto lin = Skew::linear;
constexpr auto geo = Skew::geometric;

// A step of 0 leaves the value continuous. IDs are looked up as text elsewhere, for instance by
// the curve coupling and the snapshot, so renaming one here means renaming it there.
const ParamSpec params[] {
    f ("length", "Length", 50.0f, 3000.0f, 0.0f, Skew::centre500, 600.0f, "ms"),
    f ("pitchOffset", "Pitch Offset", -24.0f, 24.0f, 0.01f, lin, 0.0f, "st"),
    b ("keytrack", "Keytrack", false),
    f ("velocity", "Velocity Amt", 0.0f, 1.0f, 0.0f, lin, 0.5f, ""),
    b ("oscOn", "Osc On", true),
    f ("oscHarm", "Harmonics", 0.0f, 1.0f, 0.0f, lin, 0.0f, ""),
    f ("oscH2", "Harmonic 2", 0.0f, 1.0f, 0.0f, lin, 1.0f, ""),
    f ("oscH3", "Harmonic 3", 0.0f, 1.0f, 0.0f, lin, 0.0f, ""),
    f ("oscH4", "Harmonic 4", 0.0f, 1.0f, 0.0f, lin, 0.0f, ""),
    f ("oscDrive", "Osc Drive", 0.0f, 1.0f, 0.0f, lin, 0.0f, ""),
    f ("oscGain", "Osc Gain", -48.0f, 12.0f, 0.1f, lin, 0.0f, "dB"),
    f ("oscPhase", "Osc Phase", 0.0f, 1.0f, 0.0f, lin, 0.0f, ""),
    b ("clickOn", "Click On", true),
    f ("clickGain", "Click Gain", -48.0f, 12.0f, 0.1f, lin, 0.0f, "dB"),
    f ("clickPitch", "Click Pitch", -24.0f, 24.0f, 0.01f, lin, 0.0f, "st"),
    f ("clickStart", "Click Start", 0.0f, 0.99f, 0.0f, lin, 0.0f, ""),
    f ("clickLength", "Click Length", 0.01f, 1.0f, 0.0f, lin, 1.0f, ""),
    f ("clickHP", "Click HP", 20.0f, 20000.0f, 0.0f, geo, 20.0f, "Hz"),
    f ("clickLP", "Click LP", 20.0f, 20000.0f, 0.0f, geo, 20000.0f, "Hz"),
    f ("importSplit", "Import Split", 100.0f, 3000.0f, 0.0f, geo, 600.0f, "Hz"),
    f ("attackGain", "Attack", -24.0f, 8.0f, 0.1f, lin, 0.0f, "dB"),
    f ("punchGain", "Punch", -24.0f, 8.0f, 0.1f, lin, 0.0f, "dB"),
    f ("bodyGain", "Body", -24.0f, 8.0f, 0.1f, lin, 0.0f, "dB"),
    f ("tailGain", "Tail", -24.0f, 8.0f, 0.1f, lin, 0.0f, "dB"),
    c ("distType", "Dist Type", distTypes),
    c ("fxType", "FX Type", fxTypes),
    b ("fxNoise", "Analog Noise", true),
    f ("distAmt", "Dist Amount", 0.0f, 1.0f, 0.0f, lin, 0.3f, ""),
    f ("distMix", "Dist Mix", 0.0f, 1.0f, 0.0f, lin, 1.0f, ""),
    f ("distGain", "Dist Gain", -24.0f, 12.0f, 0.1f, lin, 0.0f, "dB"),
    f ("distHP", "Dist HP", 20.0f, 5000.0f, 0.0f, geo, 20.0f, "Hz"),
    f ("distLP", "Dist LP", 100.0f, 20000.0f, 0.0f, geo, 20000.0f, "Hz"),
    f ("outGain", "Output", -48.0f, 12.0f, 0.1f, lin, -2.0f, "dB"),
    f ("masterHP", "Low Cut", 20.0f, 10000.0f, 0.0f, geo, 20.0f, "Hz"),
    f ("masterLP", "High Cut", 80.0f, 17000.0f, 0.0f, geo, 17000.0f, "Hz"),
    c ("masterHPSlope", "Low Cut Slope", slopes),
    c ("masterLPSlope", "High Cut Slope", slopes),
    f ("eqShape", "Shape", -10.0f, 10.0f, 0.1f, lin, 0.0f, ""),
    f ("bendUp", "Bend Up", 0.0f, 24.0f, 1.0f, lin, 2.0f, "st"),
    f ("bendDown", "Bend Down", 0.0f, 24.0f, 1.0f, lin, 2.0f, "st"),
    b ("porta", "Portamento", false),
    b ("legato", "Legato", false),
    f ("glide", "Glide", 0.0f, 500.0f, 1.0f, lin, 50.0f, "ms"),
};

static_assert (std::size (params) == 43);

// Geometric rows ignore their step, since makeSkewedRange always builds a continuous range. For
// centre500, 500 lies at 450 / 2950 = 0.153 of the span, and the exponent log (0.5) / log (0.153),
// about 0.369, lifts that to 0.5. The ends 50 and 3000 are written out, so they must match the
// "length" row.
juce::NormalisableRange<float> rangeOf (const ParamSpec& p)
{
    switch (p.skew)
    {
        case Skew::geometric:
            return makeSkewedRange (p.start, p.end);
        case Skew::centre500:
            return { p.start, p.end, p.step,
                     (float) (std::log (0.5) / std::log ((500.0 - 50.0) / (3000.0 - 50.0))), false };
        case Skew::linear:
            break;
    }
    return { p.start, p.end, p.step, 1.0f, false };
}

// The unit alone decides the decimals, whatever the step; values without a listed unit get two.
int decimalsForLabel (const juce::String& label)
{
    if (label == "Hz" || label == "ms")
        return 0;
    if (label == "dB" || label == "st")
        return 1;
    return 2;
}

// Compares the text, not the pointers, as the IDs come from separate tables. The result points
// into the static table and is null for an unknown ID.
const ParamSpec* findSpec (const char* id)
{
    for (auto& p : params)
        if (std::strcmp (p.id, id) == 0)
            return &p;
    return nullptr;
}
} // namespace

// Needs 0 < start < end. The range raises a value's linear proportion to the skew, so the skew is
// chosen to turn the mean's proportion into 0.5. For 20..20000 the mean is about 632, its
// proportion 0.0307 and the skew about 0.199.
juce::NormalisableRange<float> makeSkewedRange (float start, float end)
{
    const double a = start, b = end;
    const double m = std::sqrt (a * b);
    const double p = (m - a) / (b - a);
    return { start, end, 0.0f, (float) (std::log (0.5) / std::log (p)), false };
}

juce::NormalisableRange<float> makeRangeForKind (int kind)
{
    if (kind >= 0 && kind < numParamCurves)
    {
        switch (kind)
        {
            // The slots left out, 0 to 3 and 7, are the drive, the harmonics and the distortion
            // amount, whose rows already run linearly from 0 to 1.
            case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
                if (auto* p = findSpec (paramCurveIds[(size_t) kind]))
                    return rangeOf (*p);
                break;
            default:
                break;
        }
    }
    return { 0.0f, 1.0f, 0.0f, 1.0f, false };
}

int paramCurveIndex (const juce::String& parameterID)
{
    for (int i = 0; i < numParamCurves; ++i)
        if (parameterID == paramCurveIds[(size_t) i])
            return i;
    return -1;
}

juce::String valueToText (float value, int decimals)
{
    // Anything that would round to zero becomes plain zero: at one decimal the limit is 0.05, so
    // -0.04 reads "0.0" and not "-0.0".
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0f;
    // With 0 decimals juce::String would print as many digits as it needs, so whole numbers go
    // through an integer.
    if (decimals == 0)
        return juce::String ((long long) std::nearbyint ((double) value));
    return juce::String (value, decimals);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto& p : params)
    {
        // The 1 is JUCE's version hint for the parameter, which matters to Audio Unit hosts.
        const juce::ParameterID id { p.id, 1 };

        switch (p.kind)
        {
            case Kind::floating:
            {
                // Captured by value below, because the text function outlives this loop.
                const int decimals = decimalsForLabel (p.label);
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, p.name, rangeOf (p), p.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withLabel (p.label)
                        .withStringFromValueFunction ([decimals] (float v, int) { return valueToText (v, decimals); })));
                break;
            }
            case Kind::boolean:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue > 0.5f));
                break;
            case Kind::choice:
            {
                juce::StringArray choices;
                for (int i = 0; i < p.numChoices; ++i)
                    choices.add (p.choices[i]);
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, p.name, choices, (int) p.defaultValue));
                break;
            }
        }
    }

    return layout;
}
