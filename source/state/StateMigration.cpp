#include "state/StateMigration.h"

#include "processor/ParameterLayout.h"

#include <cmath>

namespace
{
// Cut-filter layout version written by this build.
constexpr int currentCutVersion = 2;

// Documents before version 2 opened masterLP fully at its top, 12000 Hz; anything this close
// to it meant "open", which is now 17000 Hz.
constexpr double oldLowPassOpenHz = 11900.0;

const juce::Identifier& cutVerId()
{
    static const juce::Identifier id ("cutVer");
    return id;
}

const juce::Identifier& valueId()
{
    static const juce::Identifier id ("value");
    return id;
}

// jlimit that also maps NaN to the lower bound, so that garbage never survives a migration.
double limitFinite (double lower, double upper, double v)
{
    if (std::isnan (v))
        return lower;
    return juce::jlimit (lower, upper, v);
}

// The cutVer property as an integer, 0 when absent; read through double so that no text
// can overflow an int.
int readCutVersion (const juce::ValueTree& state)
{
    const auto* v = state.getPropertyPointer (cutVerId());
    if (v == nullptr)
        return 0;
    const double d = (double) *v;
    if (! std::isfinite (d))
        return d > 0.0 ? currentCutVersion : 0;
    return (int) juce::jlimit (-1.0e9, 1.0e9, d);
}

void migrateParameterValues (juce::ValueTree& state)
{
    if (auto lp = findParamChild (state, "masterLP"); lp.hasProperty (valueId()))
    {
        const double v = lp[valueId()];
        // NaN stays as it is: the restore gives any non-finite value the parameter's default.
        if (! std::isnan (v))
            lp.setProperty (valueId(), v >= oldLowPassOpenHz ? 17000.0 : juce::jlimit (80.0, 17000.0, v), nullptr);
    }

    if (auto hp = findParamChild (state, "masterHP"); hp.hasProperty (valueId()))
    {
        const double v = hp[valueId()];
        if (! std::isnan (v))
            hp.setProperty (valueId(), juce::jlimit (20.0, 10000.0, v), nullptr);
    }

    // The earlier slopes were 12 and 24 dB; the present choices are 12, 18, 24, 30, 36 dB.
    for (auto* id : { "masterHPSlope", "masterLPSlope" })
    {
        if (auto slope = findParamChild (state, id); slope.hasProperty (valueId()))
        {
            // Truncating to an integer and testing for < 2 is the same as testing the float
            // against 2, without converting NaN or huge values to int.
            const float f = (float) (double) slope[valueId()];
            slope.setProperty (valueId(), f >= 2.0f ? 2.0 : 0.0, nullptr);
        }
    }
}

void migrateCutCurves (juce::ValueTree& state)
{
    static const juce::Identifier envelopesId ("envelopes"), curveId ("curve"), idId ("id"), vId ("v");
    const auto oldRange = makeSkewedRange (20.0f, 12000.0f);

    auto envelopes = state.getChildWithName (envelopesId);
    for (auto curve : envelopes)
    {
        if (! curve.hasType (curveId))
            continue;

        const auto id = curve[idId].toString();
        const bool isLowPass = id == "masterLP";
        if (! isLowPass && id != "masterHP")
            continue;

        const auto newRange = makeRangeForKind (paramCurveIndex (id));
        for (auto point : curve)
        {
            if (! point.hasProperty (vId))
                continue;

            const double oldV = limitFinite (0.0, 1.0, point[vId]);
            const double hz = oldRange.convertFrom0to1 ((float) oldV);
            double newV = 1.0;
            if (! (isLowPass && hz >= oldLowPassOpenHz))
            {
                const double limited = juce::jlimit ((double) newRange.start, (double) newRange.end, hz);
                newV = limitFinite (0.0, 1.0, newRange.convertTo0to1 ((float) limited));
            }
            point.setProperty (vId, newV, nullptr);
        }
    }
}
} // namespace

juce::ValueTree findParamChild (const juce::ValueTree& state, const char* parameterID)
{
    static const juce::Identifier idId ("id");
    for (const auto& child : state)
        if (child[idId].toString() == parameterID)
            return child;
    return {};
}

void migrateState (juce::ValueTree& state)
{
    if (readCutVersion (state) >= currentCutVersion)
        return;

    state.setProperty (cutVerId(), currentCutVersion, nullptr);
    migrateParameterValues (state);
    migrateCutCurves (state);
}
