#pragma once

#include "processor/TamblorProcessor.h"

// One note of the processor's current sound at its home key, through processBlock in 512-sample
// blocks, `seconds` long (by default the whole note and 250 ms more). The output keeps the
// synthesiser's fixed delay at its start (the fidelity figures align onsets anyway).
inline juce::AudioBuffer<float> renderHomeNote (TamblorProcessor& processor, double sampleRate = 44100.0,
    double seconds = -1.0)
{
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);

    if (seconds < 0.0)
        seconds = processor.getParameterSnapshot().length * 0.001 + 0.25;
    const int total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int pos = 0; pos < total; pos += blockSize)
    {
        juce::MidiBuffer midi;
        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, processor.getKeyHome(), 1.0f), 0);
        processor.processBlock (block, midi);
        const int n = juce::jmin (blockSize, total - pos);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, block, ch, 0, n);
    }
    return out;
}
