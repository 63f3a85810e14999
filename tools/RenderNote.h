#pragma once

#include "processor/TamblorProcessor.h"

// One whole note of the processor's current sound at its home key and full velocity, rendered
// offline at sampleRate (the offline render already leaves out the synthesiser's fixed delay).
inline juce::AudioBuffer<float> renderHomeNote (TamblorProcessor& processor, double sampleRate = 44100.0)
{
    if (std::abs (processor.currentSampleRate - sampleRate) > 0.5 || ! processor.liveSynth.isPrepared())
        processor.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> out;
    processor.renderOffline (out, -1, 1.0f);
    return out;
}
