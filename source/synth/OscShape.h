#pragma once

#include <vector>

// The waveform of an analysed kick, cycle by cycle: for every oscillator cycle its start time and
// one period resampled to 1024 points, followed by 257 guard values that carry the waveform on
// into its next period (a lookup at phase 1..1.25 reads the cycle continued). Also a tail model
// that the voice plays after the last cycle. Built by the analyser or the state reader, cleaned
// on the message thread, then published as an immutable shared payload.
class OscShape
{
public:
    static constexpr int periodLength = 1024;                      // values per period
    static constexpr int guardLength = 257;                        // values past the period
    static constexpr int tableLength = periodLength + guardLength; // 1281 values per cycle

    OscShape() = default;

    // Converts tables stored `stride` values per cycle (an older layout, 1024 or 1025) to
    // tableLength values per cycle and marks the shape legacy, then builds the tail model.
    // Cycles are converted while flatTables holds a whole stride for them; a stride below
    // periodLength converts nothing (the shape is then inconsistent, so empty).
    OscShape (const std::vector<float>& cycleStarts, const std::vector<float>& flatTables, int stride);

    // True when there is no cycle or tables does not hold exactly tableLength values per cycle.
    // Audio thread safe.
    bool isEmpty() const noexcept;

    // Audio thread: cycle's table at phase (0..1 is one period, up to 1.25 reads the guard),
    // linearly interpolated, or through a cubic curve for a shape that plays whole (earlier
    // documents keep their sound); phase * 1024 is clamped to 0..1279.999999 (NaN reads position 0).
    // The caller guarantees a valid cycle of a non-empty shape.
    float sample (int cycle, double phase) const noexcept;

    // Audio thread: the tail model at phase; tailWave when it holds a full table, otherwise
    // tailAmp * sin (2 pi phase + tailPhase). The fundamental has amplitude tailAmp either way.
    float sampleTail (double phase) const noexcept;

    // Audio thread: the cycle that plays at `seconds` after the note start, -1 before the first
    // cycle (more than 1 ms ahead of its start) or without cycles. Switches to the next cycle
    // once `seconds` is strictly nearer to its start than to the current one's.
    int cycleIndexAt (double seconds) const noexcept;

    // First DFT bin of the cycle's period: x_k ~ amp * sin (2 pi k / 1024 + phase).
    // Writes amp and phase (radians) where the pointers are not null and returns the phase.
    // A cycle outside the tables fits with amp 0 and phase 0.
    double fitSine (int cycle, float* amp, float* phase) const;

    // fitSine, plus residualDb = 10 log10 (energy left after removing the fitted sine / energy):
    // 0 dB = nothing sine-like, large negative = a clean sine. Null pointers are skipped.
    void cycleResidualDb (int cycle, float* amp, float* phase, float* residualDb) const;

    // Removes weak, collapsing, jumping or noisy cycles from the end of a consistent shape.
    // Message thread; run on a copy of a shape that does not play whole before it is published.
    void trimBadCycles();

    // Fits the tail model (tailAmp, tailPhase, hasTail, tailWave) from the last cycles and
    // measures every cycle's peak (cyclePeaks). Message thread.
    void buildTail();

    std::vector<float> cycleStarts; // seconds from the note start, ascending
    std::vector<float> tables;      // tableLength values per cycle, cycle after cycle
    bool legacy = false;            // converted from another layout: played without crossfades, tail or end fade
    bool playsWhole = false;        // analysed to the kick's audible end: played as analysed, never trimmed
    float tailAmp = 0.0f;           // amplitude of the tail model's fundamental
    float tailPhase = 0.0f;         // phase of the tail model's fundamental, radians
    bool hasTail = false;           // a tail model exists (tailAmp > 1e-4)
    std::vector<float> tailWave;    // one period of the tail in tableLength values, peak 1, or empty
    std::vector<float> cyclePeaks;  // largest |value| of each cycle's period

private:
    const float* cycleTable (int cycle) const noexcept; // null outside tables
    void keepCycles (int count);                        // drops every cycle from count on
};
