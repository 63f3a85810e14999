#pragma once

// Placeholder until the filters and the distortion stage exist: one voice's processing after
// the generator. Exposed as SynthCore::VoiceChain.
struct VoiceChain
{
    double time = 1.0e9; // seconds since its note began

    void prepare (double /*sampleRate*/, int /*blockSize*/) {}
    void reset() {}
    void resetCuts() {}
};
