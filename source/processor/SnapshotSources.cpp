/*
 * Resolves each snapshot parameter's ID to its raw value once, so that later reads index an array
 * by SnapshotParam.
 */
#include "processor/SnapshotSources.h"

namespace
{
// Parameter IDs in the order of SnapshotParam.
const char* const snapshotParamIds[] {
    "length", "pitchOffset", "keytrack", "velocity", "oscH2", "oscH3", "oscH4", "oscDrive", "oscGain", "oscPhase",
    "oscOn", "clickOn", "clickGain", "clickPitch", "clickStart", "clickLength", "clickHP", "clickLP",
    "attackGain", "punchGain", "bodyGain", "tailGain", "fxType", "fxNoise", "distAmt", "distGain", "distHP", "distLP",
    "eqShape", "masterHP", "masterLP", "masterHPSlope", "masterLPSlope", "outGain", "bendUp", "bendDown",
    "legato", "porta", "glide"
};

// Catches a missing or extra ID, but not two in the wrong order, which would silently swap values.
static_assert (std::size (snapshotParamIds) == (size_t) SnapshotParam::count);
} // namespace

SnapshotSources::SnapshotSources (const juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        // These point into the parameter state, which must outlive this object.
        values[i] = state.getRawParameterValue (snapshotParamIds[i]);
        jassert (values[i] != nullptr); // every ID names a parameter of the layout
    }
}
