#include "synth/SynthCore.h"

#include "synth/SynthCoreMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace synth_core;

namespace
{
// Block size and delay of a core that has not been prepared yet, so that it renders safely.
constexpr int unpreparedBlockSize = 512;
constexpr int unpreparedDelay = 64;

// The output delay for a rate: 1.5 ms, at least 16 samples.
int delayForRate (double rate) noexcept
{
    return juce::jmax (16, (int) std::lround (0.0015 * rate));
}

// MIDI status bytes (channel bits stripped) and the two all-notes-off controllers.
constexpr int statusNoteOff = 0x80, statusNoteOn = 0x90, statusController = 0xB0, statusPitchWheel = 0xE0;
constexpr int allSoundOff = 120, allNotesOff = 123;

// Audio thread: 1 for an infinity or NaN (every exponent bit set), else 0. On the bit pattern,
// so that loops of it vectorise.
inline std::uint32_t nonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
}

// Audio thread: exchanges x[0..n-1] with ring[0..n-1]; non-zero when what leaves the ring is not
// all finite.
std::uint32_t swapAndCheck (float* x, float* ring, int n) noexcept
{
    std::uint32_t bad = 0;
    for (int k = 0; k < n; ++k)
    {
        const float out = ring[k];
        ring[k] = x[k];
        x[k] = out;
        bad |= nonFinite (out);
    }
    return bad;
}
} // namespace

SynthCore::SynthCore()
{
    // Ready to render before prepare (a host may call process first): 44.1 kHz, 512-sample
    // pieces, the 64-sample delay.
    for (auto* b : {&currentBuffer, &fadingBuffer, &sideBuffer})
    {
        b->setSize (1, unpreparedBlockSize);
        b->clear(); // new buffers hold whatever the allocator left
    }

    const juce::dsp::ProcessSpec spec {sampleRate, (juce::uint32) unpreparedBlockSize, 1};
    for (auto* v : {&current, &fading})
    {
        v->clickHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        v->clickHighPass.prepare (spec);
        v->clickLowPass.prepare (spec);
    }
    for (auto& c : chains)
        c.prepare (sampleRate, unpreparedBlockSize);

    delayLength = unpreparedDelay;
    delayMid.assign ((size_t) delayLength, 0.0f);
    delaySide.assign ((size_t) delayLength, 0.0f);
    makeRetriggerFade();
    reset();
}

void SynthCore::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    prepared = true;
    blockSize = juce::jmax (1, blockSize);

    for (auto* b : {&currentBuffer, &fadingBuffer, &sideBuffer})
    {
        if (b->getNumSamples() != blockSize || b->getNumChannels() != 1)
            b->setSize (1, blockSize);
        b->clear();
    }

    // Both slots' click filters, so that handing a voice over copies into a sized filter.
    const juce::dsp::ProcessSpec spec {sampleRate, (juce::uint32) blockSize, 1};
    for (auto* v : {&current, &fading})
    {
        v->clickHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        v->clickHighPass.prepare (spec);
        v->clickLowPass.prepare (spec);
        v->clickHighPassHz = v->clickLowPassHz = -1.0f; // retune at the new rate
    }

    for (auto& c : chains)
    {
        c.prepare (sampleRate, blockSize);
        c.reset();
    }

    delayLength = delayForRate (sampleRate);
    delayMid.assign ((size_t) delayLength, 0.0f);
    delaySide.assign ((size_t) delayLength, 0.0f);
    makeRetriggerFade();
    reset();
}

void SynthCore::makeRetriggerFade()
{
    // Gain of the sample i + 1 positions before a hard retrigger: a raised cosine from exactly 0
    // right before the new note up to 1 delayLength samples earlier.
    retriggerFade.resize ((size_t) delayLength);
    for (int i = 0; i < delayLength; ++i)
        retriggerFade[(size_t) i] = (float) (0.5 - 0.5 * std::cos (pi * i / (delayLength - 1)));
}

void SynthCore::reset() noexcept
{
    current.active = false;
    current.time = 0.0;
    current.phase = 0.0;
    fading.active = false;
    fading.fadeTime = -1.0;
    fadingActive = false;
    fadingChainRings = false;

    for (auto& c : chains)
        c.reset();

    std::fill (delayMid.begin(), delayMid.end(), 0.0f);
    std::fill (delaySide.begin(), delaySide.end(), 0.0f);
    delayPos = 0;
    sideSilentFor = delayLength;

    heldCount = 0;
    hasLastKey = false;
    bendTarget = smoothedBend = prevSmoothedBend = 0.0f;
}

//==============================================================================
void SynthCore::renderBlock (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, const ParameterSnapshot& p,
    const EnvelopeSet& env)
{
    const int total = out.getNumSamples();
    const int capacity = juce::jmax (1, currentBuffer.getNumSamples());

    auto event = midi.cbegin();
    const auto eventsEnd = midi.cend();
    int done = 0;
    do
    {
        const int n = juce::jmin (capacity, total - done);
        done += renderChunk (out, done, n, event, eventsEnd, done + n >= total, p, env);
    } while (done < total);
}

int SynthCore::renderChunk (juce::AudioBuffer<float>& out, int start, int n, juce::MidiBufferIterator& event,
    const juce::MidiBufferIterator& eventsEnd, bool lastChunk, const ParameterSnapshot& p,
    const EnvelopeSet& env) noexcept
{
    // 1. Fresh buffers for this piece.
    currentBuffer.clear (0, n);
    fadingBuffer.clear (0, n);
    if (sideWritten)
        sideBuffer.clear();
    sideWritten = false;
    chainBlock.numSplitPoints = 0;
    fadingActive = fading.active || fadingChainRings;
    chainBlock.length = n;
    chainBlock.params = &p;
    chainBlock.envelopes = &env;
    stageBoundariesValid = false;

    // 2. Bend smoothing, once per block; the voices interpolate inside it.
    prevSmoothedBend = smoothedBend;
    smoothedBend += (bendTarget - smoothedBend) * juce::jmin ((float) n / (float) (0.02 * sampleRate), 1.0f);
    publishedBend.store (smoothedBend);

    // 3. The events in order, each after the samples before it; early ones count from 0, late
    // ones (only in the last piece) at its end.
    int rendered = 0;
    for (; event != eventsEnd; ++event)
    {
        const auto metadata = *event;
        if (! lastChunk && metadata.samplePosition >= start + n)
            break;

        const int e = juce::jlimit (0, n, metadata.samplePosition - start);

        renderSlots (rendered, e, p, env);
        rendered = e;

        // The fading slot holds one voice's samples per piece, and the active chain one note
        // clock: a second hand-over, or a new kick while the old one's samples still follow its
        // note position, ends the piece here, as a host's shorter blocks would.
        if (e > 0 && e < n && ((fadingActive && handsOver (metadata, p)) || restartsNoteClock (metadata, p, env)))
        {
            n = e;
            break;
        }
        handleEvent (metadata, e, p);
    }

    // 4. The rest of the piece.
    renderSlots (rendered, n, p, env);
    chainBlock.length = n;

    // 5. Each slot through its own chain; the side signal bypasses both.
    chainBlock.shapeEqCurveOn = env.curveActive[11];
    chainBlock.kickBandOn = p.kickFilter && (p.clickHP > 21.0f || p.clickLP < 19900.0f || env.curveActive[5] || env.curveActive[6]);
    chainBlock.masterCutOn = p.masterHP > 20.02f || p.masterLP < 16983.0f || env.curveActive[13] || env.curveActive[14];

    processChain (*activeChain, currentBuffer, true, chainBlock);
    if (fadingActive)
    {
        processChain (*fadingChain, fadingBuffer, false, chainBlock);
        currentBuffer.addFrom (0, 0, fadingBuffer, 0, 0, n);

        // After its voice has ended the fading chain rings on (filters, oversampler) until it
        // has fallen silent, at most 0.5 s: stopping it at once would cut its tail with a step.
        if (fading.active)
            fadingTailSamples = 0;
        else
            fadingTailSamples += n;
        fadingChainRings = fadingBuffer.getMagnitude (0, 0, n) > 1.0e-6f && fadingTailSamples < 0.5 * sampleRate;
    }

    // 6. Output gain, 7. the chains' note clocks.
    applyOutputGain (n, p, env);
    for (auto& c : chains)
        c.time += n / sampleRate;

    // 8. Look-ahead delay, 9. the guard against anything non-finite.
    const bool withSide = sideWritten || sideSilentFor < delayLength;
    if (! delayAndCheck (n, withSide))
    {
        reset();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.clear (ch, start, n);
        soundingNote.store (-1);
        return n;
    }

    // 10. Mid to every channel; a side signal spreads left (mid - side) and right (mid + side).
    const float* mid = currentBuffer.getReadPointer (0);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        juce::FloatVectorOperations::copy (out.getWritePointer (ch, start), mid, n);
    if (withSide && out.getNumChannels() >= 2)
    {
        const float* side = sideBuffer.getReadPointer (0);
        juce::FloatVectorOperations::subtract (out.getWritePointer (0, start), side, n);
        juce::FloatVectorOperations::add (out.getWritePointer (1, start), side, n);
    }

    soundingNote.store (current.active ? current.note : -1);
    return n;
}

bool SynthCore::restartsNoteClock (const juce::MidiMessageMetadata& event, const ParameterSnapshot& p,
    const EnvelopeSet& env) const noexcept
{
    const bool noteOnEvent = event.numBytes > 2 && event.data[0] < 0xf0 && (event.data[0] & 0xf0) == statusNoteOn
                             && (event.data[2] & 0x7f) > 0;
    if (! noteOnEvent || (p.keytrack && p.legato && current.active && current.fadeTime < 0.0))
        return false;

    // The output gain follows the current note over everything the core puts out.
    if (env.curveActive[12])
        return true;

    // A soft retrigger hands a sounding kick over with its own chain; otherwise the active chain
    // runs on over the samples before the note (the old kick, or its chain's tail), and its
    // curves would read the new note's position there.
    if (p.softRetrigger && current.active)
        return false;
    for (int i = 5; i < EnvelopeSet::numCurves; ++i)
        if (env.curveActive[(size_t) i])
            return true;
    const auto& mix = env.dist.points;
    const bool mixMoves = std::adjacent_find (mix.begin(), mix.end(), [] (const EnvelopePoint& a, const EnvelopePoint& b)
                              { return ! (a.v == b.v); }) != mix.end();
    return mixMoves && (p.fxType > 0 || activeChain->fxMorph < 1.0f);
}

bool SynthCore::handsOver (const juce::MidiMessageMetadata& event, const ParameterSnapshot& p) const noexcept
{
    // The same decisions as noteOn and noteOff, without acting on them.
    if (event.numBytes < 1 || event.data[0] >= 0xf0 || ! current.active)
        return false;
    const int status = event.data[0] & 0xf0;
    const int key = event.numBytes > 1 ? (event.data[1] & 0x7f) : 0;
    const bool noteOnEvent = status == statusNoteOn && event.numBytes > 2 && (event.data[2] & 0x7f) > 0;
    const bool noteOffEvent = status == statusNoteOff || (status == statusNoteOn && ! noteOnEvent);

    if (noteOnEvent)
        return p.softRetrigger && ! (p.keytrack && p.legato && current.fadeTime < 0.0);

    if (! noteOffEvent || ! p.keytrack || current.note != key)
        return false;
    const auto held = heldNotes.begin();
    const int stillHeld = heldCount - (std::find (held, held + heldCount, key) != held + heldCount ? 1 : 0);
    return ! (p.legato && stillHeld > 0);
}

void SynthCore::renderSlots (int from, int to, const ParameterSnapshot& p, const EnvelopeSet& env) noexcept
{
    if (to <= from)
        return;

    float* side = sideBuffer.getWritePointer (0) + from;
    if (current.active)
        renderVoice (current, currentBuffer.getWritePointer (0) + from, side, to - from, p, env, from);
    if (fading.active)
        renderVoice (fading, fadingBuffer.getWritePointer (0) + from, side, to - from, p, env, from);
}

void SynthCore::handleEvent (const juce::MidiMessageMetadata& event, int e, const ParameterSnapshot& p) noexcept
{
    // Raw bytes: building a MidiMessage could allocate for long messages.
    if (event.numBytes < 1)
        return;
    const juce::uint8* d = event.data;
    const int status = d[0] & 0xf0;
    const int d1 = event.numBytes > 1 ? (d[1] & 0x7f) : 0;
    const int d2 = event.numBytes > 2 ? (d[2] & 0x7f) : 0;

    if (d[0] >= 0xf0)
        return; // system messages

    switch (status)
    {
        case statusPitchWheel:
            bendTarget = (float) ((d2 * 128 + d1) - 8192) / 8192.0f;
            break;
        case statusController:
            if (d1 == allNotesOff || d1 == allSoundOff)
                heldCount = 0;
            break;
        case statusNoteOff:
            noteOff (d1, e, p);
            break;
        case statusNoteOn:
            if (d2 == 0)
                noteOff (d1, e, p);
            else
                noteOn (d1, d2, e, p);
            break;
        default:
            break;
    }
}

void SynthCore::noteOff (int key, int e, const ParameterSnapshot& p) noexcept
{
    // Without keytracking every kick plays its full length.
    if (! p.keytrack)
        return;

    const auto held = heldNotes.begin();
    const auto found = std::find (held, held + heldCount, key);
    if (found != held + heldCount)
    {
        std::copy (found + 1, held + heldCount, found);
        --heldCount;
    }

    if (! current.active || current.note != key)
        return;

    if (p.legato && heldCount > 0)
    {
        const int back = heldNotes[(size_t) heldCount - 1];
        current.glideFrom = glideOffsetAt (current, p);
        current.glideTo = (float) (back - p.keyHome);
        current.glideStart = current.time;
        current.note = back;
    }
    else
    {
        moveToFading (e);
    }
}

void SynthCore::noteOn (int key, int velocity, int e, const ParameterSnapshot& p) noexcept
{
    if (p.keytrack)
    {
        const auto held = heldNotes.begin();
        if (heldCount < (int) heldNotes.size() && std::find (held, held + heldCount, key) == held + heldCount)
            heldNotes[(size_t) heldCount++] = key;

        // Legato: the sounding voice glides to the new key instead of restarting.
        if (p.legato && current.active && current.fadeTime < 0.0)
        {
            current.glideFrom = glideOffsetAt (current, p);
            current.glideTo = (float) (key - p.keyHome);
            current.glideStart = current.time;
            current.note = key;
            return;
        }
    }

    if (current.active)
    {
        if (p.softRetrigger)
            moveToFading (e);
        else
            fadeBeforeRetrigger (e);
    }

    startVoice (key, (float) velocity / 127.0f, p, e);

    // A hard retrigger restarts the current chain's filters exactly here.
    if (! p.softRetrigger && chainBlock.numSplitPoints < maxSplitPoints)
        chainBlock.splitPoints[chainBlock.numSplitPoints++] = e;

    if (p.keytrack)
    {
        if (p.porta && hasLastKey && p.glide > 0.0f)
        {
            current.glideFrom = lastKeyOffset;
            current.glideStart = 0.0;
        }
        lastKeyOffset = (float) (key - p.keyHome);
        hasLastKey = true;
    }
}

void SynthCore::fadeBeforeRetrigger (int e) noexcept
{
    // The delayLength samples before the event fade to exactly 0; those before this block are
    // still in the delay ring, not yet sent out. Only the mid signal is faded.
    float* mid = currentBuffer.getWritePointer (0);
    for (int i = 1; i <= delayLength; ++i)
    {
        const float g = retriggerFade[(size_t) i - 1];
        const int pos = e - i;
        if (pos >= 0)
            mid[pos] *= g;
        else
            delayMid[(size_t) ((delayPos + pos + delayLength) % delayLength)] *= g;
    }
}

void SynthCore::startVoice (int note, float velocity, const ParameterSnapshot& p, int offset) noexcept
{
    if (! current.active)
    {
        if (p.fxSerial)
            activeChain->reset();
        activeChain->resetCuts();
    }
    activeChain->time = -offset / sampleRate; // 0 at the note's first sample

    auto& v = current;
    const double startPhase = std::isfinite (p.oscPhase) ? p.oscPhase - std::floor ((double) p.oscPhase) : 0.0;
    v.active = true;
    v.time = 0.0;
    v.phase = v.lastPhase = startPhase;
    v.cycle = v.prevCycle = -1;
    v.nextHit = 0;
    v.inTail = v.prevIsTail = false;
    v.fadeTime = -1.0;
    v.velocity = velocity;
    v.note = note;
    v.clickHighPass.reset();
    v.clickLowPass.reset();
    v.noiseSeed = 12345;
    v.glideStart = -1.0;
    v.glideFrom = v.glideTo = (float) (note - p.keyHome);

    // The click's range; without a click sample, the 30 ms noise burst.
    const int n = click != nullptr && click->audio.getNumChannels() > 0 ? click->audio.getNumSamples() : 0;
    if (n > 0)
    {
        const double s = p.clickSoft ? (double) p.clickStart * p.clickStart : (double) p.clickStart;
        v.clickFrom = v.clickPos = n * s;
        v.clickEnd = (n - n * s) * p.clickLength + n * s;
    }
    else
    {
        v.clickFrom = v.clickPos = 0.0;
        v.clickEnd = 0.03 * sampleRate;
    }
}

void SynthCore::moveToFading (int offset) noexcept
{
    if (! current.active)
        return;

    // A voice still fading is dropped with its samples of this block; the chains swap and the
    // one that becomes active starts clean.
    fading.active = false;
    std::swap (activeChain, fadingChain);
    activeChain->reset();

    float* mid = currentBuffer.getWritePointer (0);
    float* faded = fadingBuffer.getWritePointer (0);
    fadingBuffer.clear (0, chainBlock.length);
    if (offset > 0)
    {
        juce::FloatVectorOperations::copy (faded, mid, offset);
        juce::FloatVectorOperations::clear (mid, offset);
    }

    fading = current;
    fading.fadeTime = 0.0;
    current.active = false;
    fadingActive = true;
}

float SynthCore::glideOffsetAt (const VoiceState& voice, const ParameterSnapshot& p) noexcept
{
    return glideOffsetAt (voice, voice.time, p);
}

float SynthCore::glideOffsetAt (const VoiceState& voice, double time, const ParameterSnapshot& p) noexcept
{
    if (voice.glideStart < 0.0 || ! (p.glide > 0.0f))
        return voice.glideTo;
    const double u = (time - voice.glideStart) / (p.glide / 1000.0);
    return voice.glideFrom + (voice.glideTo - voice.glideFrom) * (float) riseCos (u);
}

//==============================================================================
void SynthCore::applyOutputGain (int n, const ParameterSnapshot& p, const EnvelopeSet& env) noexcept
{
    float* mid = currentBuffer.getWritePointer (0);
    float* side = sideWritten ? sideBuffer.getWritePointer (0) : nullptr;

    if (! env.curveActive[12])
    {
        const float g = gainFromDb (p.outGain);
        juce::FloatVectorOperations::multiply (mid, g, n);
        if (side != nullptr)
            juce::FloatVectorOperations::multiply (side, g, n);
        return;
    }

    // Following its curve over the note of the active chain.
    CurveKnobReader outGain (env, 12, p.outGain);
    const double length = std::max (0.01, p.length / 1000.0);
    const double origin = activeChain->time;
    for (int i = 0; i < n; ++i)
    {
        const double t = juce::jlimit (0.0, 1.0, (i / sampleRate + origin) / length);
        const float g = gainFromDb (outGain.value ((float) t));
        mid[i] *= g;
        if (side != nullptr)
            side[i] *= g;
    }
}

bool SynthCore::delayAndCheck (int n, bool withSide) noexcept
{
    // Every sample leaves exactly delayLength samples late: exchanged with the ring, in spans
    // up to the ring's end.
    // What leaves the ring is checked on the way out.
    float* mid = currentBuffer.getWritePointer (0);
    float* side = sideBuffer.getWritePointer (0);
    std::uint32_t bad = 0;
    for (int i = 0; i < n;)
    {
        const int span = juce::jmin (n - i, delayLength - delayPos);
        bad |= swapAndCheck (mid + i, delayMid.data() + delayPos, span);
        if (withSide)
            bad |= swapAndCheck (side + i, delaySide.data() + delayPos, span);
        i += span;
        delayPos += span;
        if (delayPos >= delayLength)
            delayPos = 0;
    }

    // The side ring is known to hold only zeros once delayLength silent samples went in.
    sideSilentFor = sideWritten ? 0 : juce::jmin (sideSilentFor + n, delayLength);
    if (withSide)
        sideWritten = true; // the delayed side samples are this block's output

    return bad == 0;
}

//==============================================================================
void SynthCore::renderNote (juce::AudioBuffer<float>& out, int note, float velocity, const ParameterSnapshot& p,
    const EnvelopeSet& env, bool untilItEnds)
{
    reset();

    const int length = juce::jmax (0, (int) ((p.length / 1000.0 + 0.05) * sampleRate));
    const int channels = click != nullptr && click->audio.getNumChannels() > 1 ? 2 : 1;

    int wanted = length + delayLength;
    juce::AudioBuffer<float> work (channels, wanted);
    work.clear();

    juce::MidiBuffer midi;
    const float v = juce::jlimit (0.0f, 1.0f, std::isfinite (velocity) ? velocity : 0.0f);
    midi.addEvent (juce::MidiMessage::noteOn (1, note & 0x7f, (juce::uint8) juce::jlimit (0, 127, (int) std::lround (v * 127.0f))), 0);

    // In pieces of the prepared size; only the first one sees the note-on.
    juce::MidiBuffer none;
    const int chunk = juce::jmax (1, currentBuffer.getNumSamples());
    const auto renderUpTo = [&] (int done, int end)
    {
        if (work.getNumSamples() < end) // grows by doubling: a long tail is not copied over and over
            work.setSize (channels, juce::jmax (end, 2 * work.getNumSamples()), true, true, true);
        for (; done < end; done += chunk)
        {
            const int n = juce::jmin (chunk, end - done);
            juce::AudioBuffer<float> piece (work.getArrayOfWritePointers(), channels, done, n);
            renderBlock (piece, done == 0 ? midi : none, p, env);
        }
    };
    renderUpTo (0, wanted);

    // A click that outlasts the note plays on after it, live as here: such a render goes on until
    // the voice has ended and its last samples have passed the output delay.
    if (untilItEnds && (current.active || fading.active))
    {
        const int limit = length + delayLength + (int) (maxTailSeconds * sampleRate);
        while ((current.active || fading.active) && wanted < limit)
        {
            const int end = juce::jmin (wanted + chunk, limit);
            renderUpTo (wanted, end);
            wanted = end;
        }
        const int end = juce::jmin (wanted + delayLength, limit);
        renderUpTo (wanted, end);
        wanted = end;
    }

    const int outLength = wanted - delayLength;
    if (out.getNumChannels() != channels || out.getNumSamples() != outLength)
        out.setSize (channels, outLength);
    for (int ch = 0; ch < channels; ++ch)
        out.copyFrom (ch, 0, work, ch, delayLength, outLength);

    reset();
}

const StageBoundaries& SynthCore::blockStageBoundaries (const EnvelopeSet& env) noexcept
{
    // The curve set is fixed for a block: its stage boundaries are searched once.
    if (! stageBoundariesValid)
    {
        blockBoundaries = env.getStageBoundaries();
        stageBoundariesValid = true;
    }
    return blockBoundaries;
}
