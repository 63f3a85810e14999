#pragma once

#include "synth/ParameterSnapshot.h"
#include "synth/ClickSample.h"
#include "synth/EnvelopeSet.h"

// Where each sample of a click sounds in the note and at what gain, as the synthesiser plays
// it: index i sounds at (i - start) / rate seconds, rate being click samples per second of
// playback. Used to paint into the click and to bake its mask. Message thread.
class ClickTimeMap
{
public:
    ClickTimeMap (const ParameterSnapshot& p, const EnvelopeSet& env, const ClickSample& click);

    double timeOf (double index) const noexcept { return (index - start) / rate; }
    double indexOf (double seconds) const noexcept { return seconds * rate + start; }

    // The click's gain at index: its curve, clickGain, outGain and the stage gains.
    float gainAt (double index) const noexcept;

    double rate = 1.0;  // click samples per second of playback
    double start = 0.0; // click index at the note start

private:
    const EnvelopeSet& envelopes;
    StageBoundaries boundaries;
    StageGains stageGains;
    bool useStages = false;
    float gain = 1.0f;
    double lengthSeconds = 0.6;
};
