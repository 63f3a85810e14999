#pragma once

#include "synth/ParameterSnapshot.h"
#include "synth/ChainBlock.h"
#include "synth/ClickSample.h"
#include "synth/CurveKnob.h"
#include "synth/DriveShaper.h"
#include "synth/EnvelopeSet.h"
#include "synth/OscShape.h"
#include "synth/StageGains.h"
#include "synth/StateVariableFilter.h"
#include "synth/VoiceChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The kick synthesiser: turns MIDI and a parameter snapshot into audio. One kick sounds at a
// time in the current voice slot; a second slot holds the previous kick while it fades out, so a
// retrigger never clicks. Each slot renders into its own mono buffer and runs through its own
// chain; the sum passes the output gain and a short fixed delay that gives the look-ahead for
// hard-retrigger fades. A stereo click adds a side signal spread to left and right at the end.
//
// Not thread safe: one core is driven by one thread (the processor's live core by the audio
// thread, its offline core by the message thread). Nothing here allocates after prepare.
class SynthCore
{
public:
    using VoiceChain = ::VoiceChain;

    // One note's generator state.
    struct VoiceState
    {
        bool active = false;
        double time = 0.0;     // seconds since the note started
        double phase = 0.0;    // oscillator phase, cycles 0..1
        float velocity = 1.0f; // note-on velocity / 127
        int note = 36;
        double clickPos = 0.0;  // read position in the click sample, click samples
        double clickEnd = 0.0;  // read position at which the click ends
        double clickFrom = 0.0; // read position at which it began
        int cycle = -1;         // OscShape cycle being played, -1 none
        float cycleAmp = 0.0f;  // amp curve value taken when the cycle began
        float ampNow = 0.0f;    // oscillator amplitude of the current sample
        int prevCycle = -1;     // cycle being crossfaded out, -1 none
        float prevAmp = 0.0f;
        bool prevIsTail = false;                   // the crossfade runs from the last cycle into the tail model
        float tailOffset = 0.0f, tailScale = 1.0f; // match of the tail model to the last cycle
        bool inTail = false;
        int nextHit = 0;        // first of the shape's hit starts not yet reached
        float glideFrom = 0.0f, glideTo = 0.0f; // semitones relative to keyHome
        double glideStart = -1.0;               // voice time at which the glide began, -1 none
        double lastPhase = 0.0;
        double fadeTime = -1.0;      // seconds since the fade-out began, -1 when not fading
        std::uint64_t noiseSeed = 0; // 48-bit generator of the noise click
        StateVariableFilter clickHighPass, clickLowPass;
        float clickHighPassHz = -1.0f, clickLowPassHz = -1.0f; // cutoffs last given to them
    };

    SynthCore();

    // Message thread (allocates): sizes the buffers for blocks of up to blockSize samples and
    // the output delay for this rate, then resets.
    void prepare (double newSampleRate, int blockSize);

    // Returns everything to silence. Audio thread safe.
    void reset() noexcept;

    // The caller installs the payloads before each render; an empty pointer means no click sample
    // (a noise burst plays) or no wave tables (a sine plays). The previous one is released here.
    void setClickSample (std::shared_ptr<ClickSample> newClick) noexcept { click = std::move (newClick); }
    void setOscShape (std::shared_ptr<OscShape> newShape) noexcept { oscShape = std::move (newShape); }

    // Audio thread: renders every sample of out (1 or 2 channels) and follows midi. Blocks longer
    // than the prepared size are rendered in pieces of that size.
    void renderBlock (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, const ParameterSnapshot& p,
        const EnvelopeSet& env);

    // Message thread (allocates): one whole note of length + 50 ms, velocity 0..1, starting at
    // out's first sample (the output delay is skipped). Two channels when the click is stereo.
    // untilItEnds: longer when the voice is still sounding then (a click that outlasts the
    // note), up to where it ends, at most maxTailSeconds more.
    void renderNote (juce::AudioBuffer<float>& out, int note, float velocity, const ParameterSnapshot& p,
        const EnvelopeSet& env, bool untilItEnds = false);
    static constexpr double maxTailSeconds = 30.0;

    // Audio thread: starts the current slot at block position offset.
    void startVoice (int note, float velocity, const ParameterSnapshot& p, int offset) noexcept;

    // Audio thread: hands the current voice to the fading slot at block position offset.
    void moveToFading (int offset) noexcept;

    // The voice's key offset in semitones (relative to keyHome) at its current time.
    static float glideOffsetAt (const VoiceState& voice, const ParameterSnapshot& p) noexcept;
    static float glideOffsetAt (const VoiceState& voice, double time, const ParameterSnapshot& p) noexcept; // at that voice time

    // Audio thread: adds count samples of voice v into mono (and a stereo click's side signal into
    // side, when given); blockOffset is mono[0]'s position in the block. Clears v.active when the
    // voice has finished.
    void renderVoice (VoiceState& v, float* mono, float* side, int count, const ParameterSnapshot& p,
        const EnvelopeSet& env, int blockOffset) noexcept;

    int getDelayLength() const noexcept { return delayLength; }
    bool isPrepared() const noexcept { return prepared; } // before prepare it renders at 44.1 kHz
    double getSampleRate() const noexcept { return sampleRate; }
    const VoiceState& getCurrentVoice() const noexcept { return current; }
    const VoiceState& getFadingVoice() const noexcept { return fading; }

    // Written at the end of each block, read by the editor's key bar and bend wheel.
    std::atomic<float> publishedBend {0.0f}; // smoothed pitch-wheel position, -1..1
    std::atomic<int> soundingNote {-1};      // note of the current voice, -1 when silent

    // --- chain stage (filters and distortion) ---
    static constexpr int maxSplitPoints = ChainBlock::maxSplitPoints;

    // Audio thread: the chain over the first block.length samples of mono: distortion/FX stage
    // (with the shape EQ), kick filter band, master cuts. The current voice's chain restarts
    // each stage at the block's split points.
    static void processChain (VoiceChain& chain, juce::AudioBuffer<float>& mono, bool isCurrent, const ChainBlock& block);

    // Audio thread: samples start..end-1 of mono through one stage of chain.
    static void distortionStage (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
        const ParameterSnapshot& p, const EnvelopeSet& env);
    static void kickFilterBand (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
        const ParameterSnapshot& p, const EnvelopeSet& env);
    static void masterCut (VoiceChain& chain, juce::AudioBuffer<float>& mono, int start, int end,
        const ParameterSnapshot& p, const EnvelopeSet& env);

    // Audio thread: shape EQ coefficients for d = eqShape / 10 (-1..1), remade only on a change.
    static void updateShapeEq (VoiceChain& chain, float d, bool tilt);
    // --- end of chain stage ---

private:
    // Audio thread: samples start..start+n-1 of out (n at most the prepared size) with the MIDI
    // events from `event` on that fall into them (the last piece takes every remaining one).
    // Returns the samples rendered: fewer than n when a second hand-over ends the piece early.
    int renderChunk (juce::AudioBuffer<float>& out, int start, int n, juce::MidiBufferIterator& event,
        const juce::MidiBufferIterator& eventsEnd, bool lastChunk, const ParameterSnapshot& p,
        const EnvelopeSet& env) noexcept;
    void makeRetriggerFade();
    void handleEvent (const juce::MidiMessageMetadata& event, int e, const ParameterSnapshot& p) noexcept;
    // True when event moves the current voice to the fading slot.
    bool handsOver (const juce::MidiMessageMetadata& event, const ParameterSnapshot& p) const noexcept;
    // True when event starts a kick while the samples before it depend on the old note's
    // position (an output gain curve, or the active chain running on with curves or a moving mix).
    bool restartsNoteClock (const juce::MidiMessageMetadata& event, const ParameterSnapshot& p,
        const EnvelopeSet& env) const noexcept;
    void noteOn (int key, int velocity, int e, const ParameterSnapshot& p) noexcept;
    void noteOff (int key, int e, const ParameterSnapshot& p) noexcept;
    void renderSlots (int from, int to, const ParameterSnapshot& p, const EnvelopeSet& env) noexcept;
    void fadeBeforeRetrigger (int e) noexcept;
    void applyOutputGain (int n, const ParameterSnapshot& p, const EnvelopeSet& env) noexcept;
    bool delayAndCheck (int n, bool withSide) noexcept;
    const StageBoundaries& blockStageBoundaries (const EnvelopeSet& env) noexcept;

    ChainBlock chainBlock; // this block's inputs of the chains, filled by renderBlock

    float bendTarget = 0.0f;       // last pitch-wheel position, -1..1
    float smoothedBend = 0.0f;     // after this block's smoothing step
    float prevSmoothedBend = 0.0f; // at the start of this block
    float lastKeyOffset = 0.0f;    // note - keyHome of the last keytracked note-on (portamento source)
    bool hasLastKey = false;
    std::array<int, 16> heldNotes {}; // held keys while keytracking, oldest first
    int heldCount = 0;
    double sampleRate = 44100.0;
    bool prepared = false;
    VoiceState current, fading;
    std::shared_ptr<ClickSample> click;
    std::shared_ptr<OscShape> oscShape;
    juce::AudioBuffer<float> currentBuffer, fadingBuffer; // one channel each, the prepared size
    std::array<VoiceChain, 2> chains;
    VoiceChain* activeChain = &chains[0];
    VoiceChain* fadingChain = &chains[1];
    bool fadingActive = false;              // the fading slot is rendered in this block
    bool fadingChainRings = false;          // the fading voice has ended, its chain still sounds
    int fadingTailSamples = 0;              // samples the fading chain has run since its voice ended
    int delayLength = 64;                   // output delay, samples
    std::vector<float> delayMid, delaySide; // rings of the output delay, delayLength long
    int delayPos = 0;
    juce::AudioBuffer<float> sideBuffer; // stereo click's side signal of this block

    std::vector<float> retriggerFade; // hard-retrigger fade gains, delayLength long

    bool sideWritten = false;          // sideBuffer holds something in this block
    int sideSilentFor = 1 << 30;       // samples since the side signal last entered the delay
    bool stageBoundariesValid = false; // blockBoundaries belongs to this block
    StageBoundaries blockBoundaries;

    JUCE_DECLARE_NON_COPYABLE (SynthCore)
};
