#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Brings a state document of an older version up to date, in place, before anything of it is
// applied: the cut filters (masterHP, masterLP, their slopes and per-knob curves) of documents
// with cutVer below 2 used 20..12000 Hz for both cutoffs. Message thread.
void migrateState (juce::ValueTree& state);

// The first child whose "id" property equals parameterID; an invalid tree when there is none.
juce::ValueTree findParamChild (const juce::ValueTree& state, const char* parameterID);
