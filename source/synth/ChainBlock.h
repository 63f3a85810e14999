#pragma once

#include "synth/EnvelopeSet.h"
#include "synth/ParameterSnapshot.h"

// The per-block inputs of the chain stage (SynthCore::processChain): SynthCore::renderBlock
// fills its own before it runs the voices' chains.
struct ChainBlock
{
    static constexpr int maxSplitPoints = 8;

    int length = 0;                     // samples in the current block
    int splitPoints[maxSplitPoints] {}; // block positions of hard retriggers, in order
    int numSplitPoints = 0;
    const ParameterSnapshot* params = nullptr; // this block's snapshot
    const EnvelopeSet* envelopes = nullptr;    // this block's curves
    bool shapeEqCurveOn = false;               // the eqShape curve is active
    bool kickBandOn = false;                   // kickFilter on with a click filter off its end or following a curve
    bool masterCutOn = false;                  // a master cut knob off its end or following a curve
};
