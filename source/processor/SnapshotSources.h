#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The parameters a ParameterSnapshot reads, in the snapshot's order.
enum class SnapshotParam
{
    length, pitchOffset, keytrack, velocity, oscH2, oscH3, oscH4, oscDrive, oscGain, oscPhase,
    oscOn, clickOn, clickGain, clickPitch, clickStart, clickLength, clickHP, clickLP,
    attackGain, punchGain, bodyGain, tailGain, fxType, fxNoise, distAmt, distGain, distHP, distLP,
    eqShape, masterHP, masterLP, masterHPSlope, masterLPSlope, outGain, bendUp, bendDown,
    legato, porta, glide, count
};

// The raw plain values behind a snapshot, looked up once: a lookup by ID walks a map of
// strings, far too slow for every audio block. Reading is lock-free (any thread).
class SnapshotSources
{
public:
    explicit SnapshotSources (const juce::AudioProcessorValueTreeState& state);

    float read (SnapshotParam p, float fallback) const noexcept
    {
        const auto* v = values[(size_t) p];
        return v != nullptr ? v->load (std::memory_order_relaxed) : fallback;
    }

private:
    std::array<std::atomic<float>*, (size_t) SnapshotParam::count> values {};
};
