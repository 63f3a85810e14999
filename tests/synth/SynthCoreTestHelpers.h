#pragma once

#include "TestHelpers.h"
#include "synth/SynthCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

// Plays a SynthCore block by block with MIDI at given samples, as a host would.
namespace core_testing
{
constexpr double pi = 3.14159265358979323846;

struct TimedMidi
{
    int sample; // from the start of the render
    juce::MidiMessage message;
};

inline juce::MidiMessage on (int note, int velocity = 127)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
inline juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

// Renders total samples in blocks of blockSize; afterBlock (when given) sees the core after each
// block with the block's first sample.
inline juce::AudioBuffer<float> play (SynthCore& core, const ParameterSnapshot& p, const EnvelopeSet& env, int total,
    int blockSize, const std::vector<TimedMidi>& events, int channels = 1,
    const std::function<void (int)>& afterBlock = {})
{
    juce::AudioBuffer<float> out (channels, total);
    out.clear();
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);

        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), channels, start, n);
        core.renderBlock (block, midi, p, env);
        if (afterBlock)
            afterBlock (start);
    }
    return out;
}

inline Envelope flat (EnvelopeKind kind, float value)
{
    Envelope e = makeFlatEnvelope (value);
    e.kind = kind;
    return e;
}

// A plain test sound: a sine of the given pitch at full amplitude, no click, output at 0 dB and
// full velocity whatever the note velocity.
inline void plainSine (ParameterSnapshot& p, EnvelopeSet& env, float hz, float lengthMs = 600.0f)
{
    p.length = lengthMs;
    p.clickOn = false;
    p.outGain = 0.0f;
    p.velocity = 0.0f;
    env.pitch = flat (EnvelopeKind::pitch, hz);
    env.amp = flat (EnvelopeKind::amp, 1.0f);
}

using testing_helpers::allFinite;

inline float peakOf (const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
{
    if (to < 0)
        to = b.getNumSamples();
    float m = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            m = juce::jmax (m, std::abs (b.getSample (ch, i)));
    return m;
}

// Cycles per second of the current voice over the last block, from its phase (mod 1).
inline double phaseRate (double before, double after, int samples, double rate)
{
    double d = after - before;
    d -= std::floor (d);
    return d * rate / samples;
}
} // namespace core_testing
