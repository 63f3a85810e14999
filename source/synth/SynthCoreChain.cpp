#include "synth/SynthCore.h"

// Placeholder until the filters and the distortion stage exist: the chain passes the signal through.
void SynthCore::processChain (VoiceChain&, juce::AudioBuffer<float>&, bool) {}
