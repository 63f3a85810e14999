#include "processor/TamblorProcessor.h"

#include <cmath>

namespace
{
// Rounds halves away from zero.
juce::int64 roundAway (double x)
{
    return (juce::int64) std::llround (x);
}
} // namespace

void TamblorProcessor::setStageThreshold (int stage, float hz)
{
    static const char* const properties[] {"hzAttack", "hzPunch", "hzBody"};
    if (stage < 0 || stage > 2 || ! std::isfinite (hz))
        return;

    // The thresholds live in the state, not in the curves or parameters: only a whole-state
    // step brings them back (with the click payload, which the document holds only to 24 bits).
    pushUndoSnapshot (makeUndoSnapshot (true, true));
    parameters.state.setProperty (properties[stage], (double) juce::jlimit (20.0f, 10000.0f, hz), nullptr);
    setEnvelopeSet (*getEnvelopeSet()); // reads the thresholds again
    ++changeCounter;
}

void TamblorProcessor::setRootNote (float midiNote)
{
    if (! std::isfinite (midiNote))
        return;

    const auto set = getEnvelopeSet();
    const auto snapshot = getParameterSnapshot();
    pushUndo (false);

    const float current = set->getRootNote (snapshot);
    const float offset = juce::jlimit (-24.0f, 24.0f, midiNote - current + snapshot.pitchOffset);
    setParameterValue ("pitchOffset", std::round (offset * 100.0f) / 100.0f);
}

void TamblorProcessor::tuneToNearestNote()
{
    setRootNote ((float) roundAway (getEnvelopeSet()->getRootNote (getParameterSnapshot())));
}
