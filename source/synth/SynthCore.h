#pragma once

#include "processor/ParameterSnapshot.h"
#include "synth/ClickSample.h"
#include "synth/EnvelopeSet.h"
#include "synth/OscShape.h"
#include "synth/VoiceChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Placeholder until the synthesiser exists: renders silence.
class SynthCore
{
public:
    using VoiceChain = ::VoiceChain;

    void prepare (double newSampleRate, int /*blockSize*/)
    {
        sampleRate = newSampleRate;
        delayLength = juce::jmax (16, (int) std::lround (0.0015 * sampleRate));
    }
    void reset() {}
    void setClickSample (std::shared_ptr<ClickSample> c) { click = std::move (c); }
    void setOscShape (std::shared_ptr<OscShape> s) { oscShape = std::move (s); }
    void renderBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, const ParameterSnapshot&, const EnvelopeSet&) {}

    int getDelayLength() const noexcept { return delayLength; }

    // --- chain stage (filters and distortion) ---
    void processChain (VoiceChain& chain, juce::AudioBuffer<float>& mono, bool isCurrent);
    // --- end of chain stage ---

private:
    double sampleRate = 44100.0;
    int delayLength = 64;
    std::shared_ptr<ClickSample> click;
    std::shared_ptr<OscShape> oscShape;
};
