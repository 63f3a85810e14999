#include "processor/TamblorProcessor.h"

// Placeholder until the state settings exist.
void TamblorProcessor::applyStateSettings() {}
void TamblorProcessor::seedStateSettings() {}

ParameterSnapshot TamblorProcessor::getParameterSnapshot() const noexcept
{
    ParameterSnapshot s;
    if (auto* v = parameters.getRawParameterValue ("length"))
        s.length = v->load();
    return s;
}

float TamblorProcessor::getParameterValue (const juce::String& parameterID) const
{
    if (auto* v = parameters.getRawParameterValue (parameterID))
        return v->load();
    return 0.0f;
}

void TamblorProcessor::setParameterValue (const juce::String& parameterID, float plainValue)
{
    if (auto* p = parameters.getParameter (parameterID))
    {
        const auto& range = parameters.getParameterRange (parameterID);
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}
