#include "synth/SynthCore.h"

#include "synth/EnvelopeCursor.h"
#include "synth/Lcg48.h"
#include "synth/StageGainReader.h"
#include "synth/SynthCoreMaths.h"

#include <algorithm>
#include <cmath>

using namespace synth_core;

namespace
{
constexpr int runLength = 64; // samples per run of passes

// x at a fractional position, linearly interpolated, indices clamped to 0..n-1 (n > 1).
inline float readAt (const float* x, int n, double pos) noexcept
{
    if (! (pos > 0.0))
        return x[0];
    if (pos >= (double) (n - 1))
        return x[n - 1];
    const int i = (int) pos;
    const float x0 = x[i];
    return x0 + (x[i + 1] - x0) * (float) (pos - i);
}

// frac (x) for 0 <= x < 4 (k times a phase 0..1), exactly x - floor (x); NaN stays NaN.
inline double fracBelow4 (double x) noexcept
{
    if (x >= 2.0)
        return x - (x >= 3.0 ? 3.0 : 2.0);
    return x >= 1.0 ? x - 1.0 : x;
}

// A curve that reads exactly 0 everywhere (no points, or every point at 0).
bool isSilentCurve (const Envelope& e) noexcept
{
    return std::all_of (e.points.begin(), e.points.end(), [] (const EnvelopePoint& pt)
        { return pt.v == 0.0f; });
}

// Cutoff given to a click filter: 20 Hz floor, 0.45 of the rate at the top.
inline float clickCutoff (float hz, float top) noexcept
{
    return hz < 20.0f ? 20.0f : std::min (hz, top);
}

// Retunes a click filter that follows its curve once the cutoff moved by more than 0.3 %.
inline void followClickCurve (StateVariableFilter& filter, float& tunedHz, float hz, float top) noexcept
{
    const float cutoff = clickCutoff (hz, top);
    if (std::abs (cutoff - tunedHz) > 0.003f * tunedHz)
    {
        filter.setCutoffFrequency (cutoff);
        tunedHz = cutoff;
    }
}

// Sets a click filter from its knob when the knob moved.
inline void setClickKnob (StateVariableFilter& filter, float& tunedHz, float hz, float top) noexcept
{
    const float cutoff = clickCutoff (hz, top);
    if (cutoff != tunedHz)
    {
        filter.setCutoffFrequency (cutoff);
        tunedHz = cutoff;
    }
}

struct OscSample
{
    float s, a; // waveform value and its amplitude
};

// Audio thread: one sample of wave-table playback at the voice's phase, choosing the cycle by the
// note time at every phase wrap, crossfading out of the previous cycle over the first 0.225 of
// the new one and handing over to the tail model after the last cycle. Transposed, a later hit
// restarts the cycle at its own start.
OscSample playWaveTable (SynthCore::VoiceState& v, const OscShape& shape, double rate, EnvelopeCursor& ampCurve,
    float u, bool transposed, const std::vector<double>& hitStarts) noexcept
{
    const auto& starts = shape.cycleStarts;
    const int c = (int) starts.size();

    float ampAtU = 0.0f;
    bool haveAmp = false;
    auto amp = [&]
    {
        if (! haveAmp)
        {
            ampAtU = ampCurve.value (u);
            haveAmp = true;
        }
        return ampAtU;
    };

    if (transposed && v.cycle >= 0)
    {
        // Away from the analysed pitch the oscillator reaches a later hit at any phase, which
        // would move the hit's attack by up to a cycle: the hit's cycle starts when the
        // recording's does (the quiet end of the hit before hides the jump).
        while (v.nextHit < (int) hitStarts.size() && hitStarts[(size_t) v.nextHit] <= v.time)
        {
            ++v.nextHit;
            const int hit = shape.cycleIndexAt (v.time);
            if (hit >= 0 && (hit != v.cycle || v.phase > 0.02) && std::abs (v.time - starts[(size_t) hit]) < 1.5 / rate)
            {
                v.phase = v.lastPhase = 0.0;
                v.cycle = hit;
                v.prevCycle = -1;
                v.cycleAmp = amp();
            }
        }
    }

    if ((v.cycle < 0 && ! v.inTail) || v.phase < v.lastPhase)
    {
        int l = shape.cycleIndexAt (v.time);
        bool enteringTail = false;
        if (l >= 0 && ! shape.legacy && shape.hasTail && c > 1)
        {
            const double last = starts[(size_t) c - 1], before = starts[(size_t) c - 2];
            if (v.time > last + 0.5 * (last - before))
            {
                l = -1;
                enteringTail = true;
                v.inTail = true;
            }
        }

        bool tooClose = false;
        if (l >= 0)
        {
            const double period = l > 0 ? (double) starts[(size_t) l] - starts[(size_t) l - 1] : 0.0;
            tooClose = period * rate < 64.0 && std::abs (v.time - starts[(size_t) l]) < 0.6 / rate;
        }

        const int old = v.cycle;
        if (old < 0 || (l < 0 && ! enteringTail) || tooClose || shape.legacy)
        {
            v.prevCycle = -1;
        }
        else
        {
            v.prevAmp = v.cycleAmp;
            v.prevCycle = old;
            v.prevIsTail = enteringTail;
            if (enteringTail)
            {
                // Match the tail's level and offset to where the last cycle left off.
                const double phi0 = v.lastPhase;
                const float y = shape.sample (old, phi0);
                const float yBefore = shape.sample (old, std::max (phi0 - 1.0 / 64.0, 0.0));
                if (shape.tailAmp > 1.0e-6f)
                {
                    const float slope = (y - yBefore) * 64.0f / (float) twoPi;
                    v.tailScale = juce::jlimit (0.0f, 1.0f, std::sqrt (slope * slope + y * y) / shape.tailAmp);
                }
                else
                {
                    v.tailScale = 1.0f;
                }
                v.tailOffset = y - shape.sampleTail (phi0) * v.tailScale;
            }
        }

        v.cycle = l;
        v.cycleAmp = amp(); // one amplitude per cycle
    }

    OscSample o;
    if (v.cycle >= 0)
    {
        o.s = shape.sample (v.cycle, v.phase);
        o.a = v.cycleAmp;
    }
    else
    {
        o.s = v.inTail ? shape.sampleTail (v.phase) : std::sin ((float) (twoPi * v.phase));
        o.a = amp();
    }

    if (v.prevCycle >= 0)
    {
        const double x = v.phase / 0.225;
        if (x >= 1.0)
        {
            v.prevCycle = -1;
        }
        else
        {
            const float w = (float) riseCos (x);
            const float old = v.prevIsTail ? o.s * v.tailScale + v.tailOffset : shape.sample (v.prevCycle, v.phase + 1.0);
            const float blended = v.prevAmp + (o.a - v.prevAmp) * w;
            if (blended > 1.0e-12f)
            {
                o.s = (old * v.prevAmp * (1.0f - w) + o.s * o.a * w) / blended;
                o.a = blended;
            }
            if (o.a <= 1.0e-9f)
                v.prevCycle = -1;
        }
    }

    v.lastPhase = v.phase;
    v.ampNow = o.a;
    return o;
}
} // namespace

void SynthCore::renderVoice (VoiceState& v, float* mono, float* side, int count, const ParameterSnapshot& p,
    const EnvelopeSet& env, int blockOffset) noexcept
{
    if (! v.active || count <= 0)
        return;

    // Everything below the loop stays fixed for this call's samples.
    const double rate = sampleRate;
    const double step = 1.0 / rate;
    const double length = std::max (0.01, p.length / 1000.0); // seconds; NaN gives the floor
    const float nyquist = (float) (0.5 * rate);
    const float topHz = (float) (0.45 * rate);

    // Pitch: a fixed ratio unless keytracking glides, bends or fades its key offset in.
    const bool keytrack = p.keytrack;
    const bool gliding = keytrack && v.glideStart >= 0.0 && p.glide > 0.0f;
    const bool bending = keytrack && (p.bendUp > 0.0f || p.bendDown > 0.0f) && (smoothedBend != 0.0f || prevSmoothedBend != 0.0f);
    const float key = keytrack ? v.glideTo : 0.0f;
    const double keyFromTime = env.keyFromTime;
    const bool keyFrom = keyFromTime >= 0.0;
    const bool pitchPerSample = keytrack && (gliding || bending || (keyFrom && key != 0.0f));
    const float offsetRatio = std::exp2 (p.pitchOffset / 12.0f);
    const float fixedRatio = std::exp2 ((p.pitchOffset + key) / 12.0f);
    const double keyFromWidth = 0.01 / length; // the key offset fades in over 10 ms
    const float bendFrom = prevSmoothedBend, bendSpan = smoothedBend - prevSmoothedBend;
    const float bendSteps = (float) std::max (chainBlock.length, 1);

    const float oscGain = p.oscOn ? gainFromDb (p.oscGain) : 0.0f;
    const float clickGain = p.clickOn ? gainFromDb (p.clickGain) : 0.0f;
    const float velocityGain = 1.0f - (1.0f - v.velocity) * p.velocity;

    const auto& sg = p.stageGains;
    const bool staged = sg.attack != 0.0f || sg.punch != 0.0f || sg.body != 0.0f || sg.tail != 0.0f;
    StageGainReader stages;
    if (staged)
        stages = StageGainReader (blockStageBoundaries (env), sg);

    EnvelopeCursor pitchCurve (env.pitch), ampCurve (env.amp), clickAmpCurve (env.clickAmp), harmCurve (env.harm);
    CurveKnobReader driveKnob (env, 0, p.oscDrive), h2 (env, 1, p.oscH2), h3 (env, 2, p.oscH3), h4 (env, 3, p.oscH4),
        clickPitchKnob (env, 4, p.clickPitch), highPassKnob (env, 5, p.clickHP), lowPassKnob (env, 6, p.clickLP);

    // Harmonics add nothing while the harm curve is silent or every level is 0.
    const bool harmonics = ! isSilentCurve (env.harm) && (h2.active || h3.active || h4.active || p.oscH2 > 0.0f || p.oscH3 > 0.0f || p.oscH4 > 0.0f);

    DriveShaper drive;
    drive.set (p.oscDrive, p.driveSoft, driveKnob.active);

    const PhaseLockSegment* locks = env.phaseLocks.data();
    const size_t numLocks = env.phaseLocks.size();
    size_t lock = 0;

    const OscShape* shape = oscShape != nullptr && ! oscShape->isEmpty() ? oscShape.get() : nullptr;
    // A kick analysed whole, played away from the pitch it was analysed at.
    const bool transposed = shape != nullptr && shape->playsWhole && (pitchPerSample || fixedRatio != 1.0f);
    if (shape != nullptr)
    {
        // A shape replaced during the note may have fewer cycles: choose again.
        const int numCycles = (int) shape->cycleStarts.size();
        if (v.cycle >= numCycles)
            v.cycle = -1;
        if (v.prevCycle >= numCycles)
            v.prevCycle = -1;
    }

    // Click source: the resampled click sample (N > 1), otherwise the noise burst.
    const ClickSample* cs = click.get();
    const int clickSize = cs != nullptr && cs->audio.getNumChannels() > 0 ? cs->audio.getNumSamples() : 0;
    const bool fromSample = clickSize > 1;
    const float* clickLeft = nullptr;
    const float* clickRight = nullptr;
    const float* mask = nullptr;
    double clickRate = rate, fixedClickStep = 1.0;
    if (fromSample)
    {
        clickLeft = cs->audio.getReadPointer (0);
        if (cs->audio.getNumChannels() > 1 && side != nullptr)
            clickRight = cs->audio.getReadPointer (1);
        if (cs->sampleRate > 0.0 && std::isfinite (cs->sampleRate))
            clickRate = cs->sampleRate;
        fixedClickStep = std::exp2 ((double) p.clickPitch / 12.0) * (clickRate / rate);
        v.clickEnd = std::min (v.clickEnd, (double) clickSize);
        if (cs->hasMask())
            mask = cs->mask.getReadPointer (0);
    }
    const double clickRateRatio = clickRate / rate;

    // Soft edges of a click cut out of its sample (positions in click samples).
    const bool softEdges = fromSample && p.clickSoft;
    const double fadeIn = softEdges ? std::min (v.clickFrom, 0.003 * clickRate) : 0.0;
    const double fadeOut = softEdges ? std::min (std::max ((v.clickEnd - v.clickFrom) * 0.1, 0.005 * clickRate),
                                           clickSize - v.clickEnd)
                                     : 0.0;

    // The click filters act here only while the kick filter band does not take them over.
    const bool clickFilters = clickGain > 0.0f && ! p.kickFilter;
    if (clickFilters)
    {
        if (! highPassKnob.active)
            setClickKnob (v.clickHighPass, v.clickHighPassHz, p.clickHP, topHz);
        if (! lowPassKnob.active)
            setClickKnob (v.clickLowPass, v.clickLowPassHz, p.clickLP, topHz);
    }

    // The samples go in runs, each through a few passes: the note clock first, then the click
    // (which decides where the voice stops), the oscillator's pitch, phase and waveform, and the
    // gains last. Each pass keeps its loop small and its samples independent, so the processor
    // overlaps them; the values are exactly those of taking every sample through all steps in turn.
    const bool fadingOut = v.fadeTime >= 0.0;
    const bool sineMode = shape == nullptr;

    // The note clock of this run and of the next: the sine's phase loop advances the next run's
    // clock alongside, so that the two serial sums overlap.
    double clockA[runLength + 1], clockB[runLength + 1];
    double* time = clockA;
    double* nextTime = clockB;
    bool clockReady = false; // time holds this run's clock
    for (int done = 0; done < count; done += runLength)
    {
        const int run = std::min (runLength, count - done);
        float* runMono = mono + done;
        float* runSide = side != nullptr ? side + done : nullptr;
        const int runOffset = blockOffset + done;
        int n = run; // samples the voice adds in this run
        bool ends = false;

        // Note clock: u is the note position, z the same held at 1 past the note's end. u (and
        // uf) rise with the clock, so the samples inside the note are the first inNote of the run.
        double u[runLength];
        float uf[runLength], z[runLength];
        int inNote;
        {
            if (! clockReady)
            {
                double t = v.time;
                for (int j = 0; j < run; ++j)
                {
                    time[j] = t;
                    t += step;
                }
                time[run] = t;
            }
            clockReady = false;
            for (int j = 0; j < run; ++j)
                u[j] = time[j] / length;
            for (int j = 0; j < run; ++j)
                uf[j] = (float) u[j];
            for (int j = 0; j < run; ++j)
                z[j] = uf[j] <= 1.0f ? uf[j] : 1.0f; // as u < 1 ? uf : 1, rounding keeps the order
            inNote = (int) (std::partition_point (u, u + run, [] (double x)
                                { return x < 1.0; }) -
                            u);
        }

        // A voice handed over or released fades out over 12 ms and then ends (adding nothing).
        double fadeAt[runLength + 1];
        float fadeGain[runLength];
        if (fadingOut)
        {
            double f = v.fadeTime;
            for (int j = 0; j < run; ++j)
            {
                fadeAt[j] = f;
                if (f >= 0.012)
                {
                    n = j;
                    ends = true;
                    break;
                }
                fadeGain[j] = (float) (0.5 + 0.5 * std::cos (pi * f / 0.012));
                f += step;
            }
            fadeAt[n] = f;
        }

        // Click, and the stop: past the note's length once the click has ended.
        float m[runLength], clickOut[runLength], clickSide[runLength];
        const bool clickPlaying = v.clickPos < v.clickEnd;
        const bool clickInRun = clickGain > 0.0f && clickPlaying;
        const bool maskInRun = clickInRun && mask != nullptr;
        if (! clickPlaying)
        {
            // The click is over: it only decides where the voice stops.
            if (inNote < n)
            {
                n = inNote;
                ends = true;
            }
            if (n > 0 && ! (clickGain > 0.0f))
                v.clickPos = v.clickEnd;
        }
        for (int j = 0; clickPlaying && j < n; ++j)
        {
            const bool playing = v.clickPos < v.clickEnd;
            if (u[j] >= 1.0 && ! playing)
            {
                n = j;
                ends = true;
                break;
            }

            m[j] = 0.0f;
            clickOut[j] = -0.0f; // adds nothing to the oscillator, not even a sign
            clickSide[j] = 0.0f;
            if (! (clickGain > 0.0f))
            {
                v.clickPos = v.clickEnd; // no click layer: it is over
                continue;
            }
            if (! playing)
                continue;

            if (mask != nullptr)
                m[j] = juce::jlimit (0.0f, 1.0f, readAt (mask, clickSize, v.clickPos));

            float x, sideValue = 0.0f;
            if (fromSample)
            {
                x = readAt (clickLeft, clickSize, v.clickPos);
                if (clickRight != nullptr)
                {
                    const float y = readAt (clickRight, clickSize, v.clickPos);
                    sideValue = (y - x) / 2.0f;
                    x = (x + y) / 2.0f;
                }
                if (softEdges)
                {
                    double g = 1.0;
                    if (fadeIn > 1.0 && v.clickPos < v.clickFrom + fadeIn)
                        g = riseCos ((v.clickPos - v.clickFrom) / fadeIn);
                    if (fadeOut > 1.0 && v.clickPos > v.clickEnd - fadeOut)
                        g *= riseCos ((v.clickEnd - v.clickPos) / fadeOut);
                    x *= (float) g;
                    sideValue *= (float) g;
                }
                v.clickPos += clickPitchKnob.active ? std::exp2 ((double) clickPitchKnob.value (z[j]) / 12.0) * clickRateRatio
                                                    : fixedClickStep;
            }
            else
            {
                // Noise falling as the square of the burst's remaining fraction.
                const float q = (float) (v.clickPos / v.clickEnd);
                const float r = nextLcg48Uniform (v.noiseSeed);
                x = (2.0f * r - 1.0f) * (1.0f - q) * (1.0f - q);
                v.clickPos += 1.0;
            }

            if (clickFilters)
            {
                const float hp = highPassKnob.value (z[j]);
                if (highPassKnob.active)
                    followClickCurve (v.clickHighPass, v.clickHighPassHz, hp, topHz);
                if (hp > 21.0f)
                    x = v.clickHighPass.processSample (0, x);

                const float lp = lowPassKnob.value (z[j]);
                if (lowPassKnob.active)
                    followClickCurve (v.clickLowPass, v.clickLowPassHz, lp, topHz);
                if (lp < 19900.0f)
                    x = v.clickLowPass.processSample (0, x);
            }

            const float level = clickAmpCurve.value (z[j]) * clickGain;
            clickOut[j] = level * x;
            clickSide[j] = sideValue * level;
        }

        // Oscillator, while the note lasts.
        const int numOsc = std::min (inNote, n);

        // Pitch ratio per sample: the key offset (gliding, bent, faded in from the keyFrom point).
        float ratio[runLength];
        if (pitchPerSample)
        {
            float e[runLength];
            for (int j = 0; j < numOsc; ++j)
                e[j] = gliding ? glideOffsetAt (v, time[j], p) : key;
            if (bending)
            {
                for (int j = 0; j < numOsc; ++j)
                {
                    const float b = bendFrom + bendSpan * (float) (runOffset + j) / bendSteps;
                    e[j] += b * (b >= 0.0f ? p.bendUp : p.bendDown);
                }
            }
            if (keyFrom)
                for (int j = 0; j < numOsc; ++j)
                    e[j] *= (float) riseCos ((u[j] - keyFromTime) / keyFromWidth);
            for (int j = 0; j < numOsc; ++j)
                ratio[j] = std::exp2 (e[j] / 12.0f) * offsetRatio;
        }

        float hz[runLength];
        double phaseStep[runLength];                                  // apart from the accumulation, so that the divisions vectorise
        const bool fixedPitch = lock >= numLocks && ! pitchPerSample; // no phase lock left, a fixed ratio
        if (fixedPitch && numOsc > 0 && pitchCurve.holdsFrom (uf[0]))
        {
            // Past the pitch curve's end: one frequency and one phase step for the whole run.
            const float f = (0.0f + pitchCurve.value (uf[0])) * fixedRatio;
            const float steady = f < 1.0f ? 1.0f : (f > topHz ? topHz : f);
            std::fill (hz, hz + numOsc, steady);
            std::fill (phaseStep, phaseStep + numOsc, steady / rate);
        }
        else
        {
            float curveHz[runLength];
            pitchCurve.valuesRising (uf, curveHz, numOsc);
            if (fixedPitch)
            {
                for (int j = 0; j < numOsc; ++j)
                {
                    const float f = (0.0f + curveHz[j]) * fixedRatio;
                    hz[j] = f < 1.0f ? 1.0f : (f > topHz ? topHz : f);
                }
            }
            else
            {
                for (int j = 0; j < numOsc; ++j)
                {
                    while (lock < numLocks && ! (u[j] < locks[lock].end))
                        ++lock;
                    const float r = lock < numLocks && locks[lock].start <= u[j] ? locks[lock].rate : 0.0f;
                    const float f = (r + curveHz[j]) * (pitchPerSample ? ratio[j] : fixedRatio);
                    hz[j] = f < 1.0f ? 1.0f : (f > topHz ? topHz : f);
                }
            }

            // A pitch held by the curve or the locks divides once.
            int changes = 0;
            for (int j = 1; j < numOsc; ++j)
                changes |= hz[j] != hz[0];
            if (numOsc > 0 && changes == 0)
                std::fill (phaseStep, phaseStep + numOsc, hz[0] / rate);
            else
                for (int j = 0; j < numOsc; ++j)
                    phaseStep[j] = hz[j] / rate;
        }

        double phase[runLength];
        float s[runLength], a[runLength];
        bool tableInUse[runLength];
        if (sineMode)
        {
            const int nextRun = std::min (runLength, count - done - runLength);
            if (numOsc == run && nextRun == run)
            {
                // The oscillator runs to the end of the run, so the voice goes on: the next run
                // starts at time[run].
                double t = time[run];
                for (int j = 0; j < numOsc; ++j)
                {
                    phase[j] = v.phase;
                    v.phase += phaseStep[j];
                    if (v.phase >= 1.0)
                        v.phase -= 1.0;
                    nextTime[j] = t;
                    t += step;
                }
                nextTime[nextRun] = t;
                clockReady = true;
            }
            else
            {
                for (int j = 0; j < numOsc; ++j)
                {
                    phase[j] = v.phase;
                    v.phase += phaseStep[j];
                    if (v.phase >= 1.0)
                        v.phase -= 1.0;
                }
            }
            float angle[runLength];
            for (int j = 0; j < numOsc; ++j)
                angle[j] = (float) (twoPi * phase[j]);
            for (int j = 0; j < numOsc; ++j)
                s[j] = std::sin (angle[j]);
            if (v.cycle >= 0)
                std::fill (a, a + numOsc, v.cycleAmp); // a cycle left by a removed shape
            else
                ampCurve.valuesRising (uf, a, numOsc);
            if (numOsc > 0)
            {
                v.lastPhase = phase[numOsc - 1];
                v.ampNow = a[numOsc - 1];
            }
        }
        else
        {
            for (int j = 0; j < numOsc; ++j)
            {
                v.time = time[j];
                const bool away = transposed && (! pitchPerSample || ratio[j] != 1.0f);
                const auto w = playWaveTable (v, *shape, rate, ampCurve, uf[j], away, env.hitStarts);
                phase[j] = v.phase;
                s[j] = w.s;
                a[j] = w.a;
                tableInUse[j] = v.cycle >= 0 || v.inTail;
                v.phase += phaseStep[j];
                if (v.phase >= 1.0)
                    v.phase -= 1.0;
            }
        }

        if (harmonics)
        {
            // Levels and phases first, then every sine of the run in one loop, then the sums in
            // the same order as taken sample by sample.
            float amount[runLength], levels[3][runLength], args[3 * runLength], sines[3 * runLength];
            int numArgs = 0;
            for (int j = 0; j < numOsc; ++j)
            {
                amount[j] = harmCurve.value (z[j]);
                if (! (amount[j] > 0.0f))
                    continue;
                levels[0][j] = h2.value (z[j]);
                levels[1][j] = h3.value (z[j]);
                levels[2][j] = h4.value (z[j]);
                for (int k = 2; k <= 4; ++k)
                    if (levels[k - 2][j] > 0.0f && (float) k * hz[j] < nyquist)
                        args[numArgs++] = (float) (twoPi * fracBelow4 (k * phase[j]));
            }
            for (int i = 0; i < numArgs; ++i)
                sines[i] = std::sin (args[i]);
            for (int j = 0, i = 0; j < numOsc; ++j)
            {
                if (! (amount[j] > 0.0f))
                    continue;
                float sum = 0.0f;
                for (int k = 2; k <= 4; ++k)
                    if (levels[k - 2][j] > 0.0f && (float) k * hz[j] < nyquist)
                        sum += levels[k - 2][j] * sines[i++];
                s[j] += amount[j] * 0.6f * sum;
            }
        }

        // Drive in sample mode, on the oscillator alone.
        const bool oscDriven = ! p.synthesisMode && (driveKnob.active || drive.isOn());
        if (oscDriven)
        {
            if (driveKnob.active)
            {
                for (int j = 0; j < numOsc; ++j)
                {
                    const float d = driveKnob.value (z[j]);
                    if (! (d == drive.amount))
                        drive.set (d, p.driveSoft, true);
                    s[j] = drive (s[j]);
                }
            }
            else
            {
                for (int j = 0; j < numOsc; ++j)
                    s[j] = drive (s[j]);
            }
        }

        float o[runLength];
        if (sineMode && ! maskInRun)
        {
            for (int j = 0; j < numOsc; ++j)
                o[j] = s[j] * a[j] * oscGain; // times (1 - m) = 1 without a mask
        }
        else
        {
            for (int j = 0; j < numOsc; ++j)
            {
                float level = a[j];
                if (! sineMode && tableInUse[j] && ! shape->legacy)
                {
                    // Wave tables fade out over the note's last 5 ms.
                    const double left = (1.0 - u[j]) * length;
                    if (left < 0.005)
                        level *= (float) riseCos (left / 0.005);
                }
                o[j] = s[j] * level * oscGain * (maskInRun ? 1.0f - m[j] : 1.0f);
            }
        }
        for (int j = numOsc; j < n; ++j)
            o[j] = 0.0f;

        // Gains and output.
        if (! clickInRun && ! p.synthesisMode && ! staged && ! fadingOut)
        {
            for (int j = 0; j < n; ++j)
                runMono[j] += velocityGain * o[j];
        }
        for (int j = 0; (clickInRun || p.synthesisMode || staged || fadingOut) && j < n; ++j)
        {
            float out = clickInRun ? o[j] + clickOut[j] : o[j];
            if (p.synthesisMode)
            {
                // The drive acts on oscillator and click together.
                if (driveKnob.active)
                {
                    const float d = driveKnob.value (z[j]);
                    if (! (d == drive.amount))
                        drive.set (d, p.driveSoft, true);
                }
                out = drive (out);
            }

            float g = staged ? stages.at (z[j]) * velocityGain : velocityGain;
            if (fadingOut)
                g *= fadeGain[j];

            runMono[j] += g * out;
            if (clickInRun && runSide != nullptr && clickSide[j] != 0.0f)
            {
                runSide[j] += g * clickSide[j];
                sideWritten = true;
            }
        }

        v.time = time[n];
        if (fadingOut)
            v.fadeTime = fadeAt[n];
        if (ends)
        {
            v.active = false;
            return;
        }
        if (clockReady)
            std::swap (time, nextTime);
    }
}
