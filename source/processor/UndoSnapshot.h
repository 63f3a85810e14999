#pragma once

#include "synth/ClickSample.h"
#include "synth/EnvelopeSet.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// One parameter's value as the parameter reports it (normalised 0..1).
struct ParamValue
{
    juce::String paramID;
    float value = 0.0f;
};

// The sound at one moment, kept in the undo and redo stacks: the curves and every parameter,
// the click when the edit changes it, the whole state document for imports.
struct UndoSnapshot
{
    EnvelopeSet envelopes;
    float length = 600.0f;                       // ms
    float pitchOffset = 0.0f;                    // semitones
    std::shared_ptr<ClickSample> click;          // empty unless taken with the click
    std::vector<ParamValue> params;              // every ranged parameter, in the processor's order
    std::shared_ptr<juce::XmlElement> fullState; // empty unless taken as a full snapshot
};
