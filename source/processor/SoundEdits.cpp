#include "processor/TamblorProcessor.h"

#include <cmath>
#include <optional>

namespace
{
constexpr float initPitchHz = 65.406f; // MIDI note 36

// Two equal points at the ends, since a curve with fewer than two counts as unused in the
// coupling.
Envelope flatCurve (EnvelopeKind kind, float value)
{
    Envelope e;
    e.kind = kind;
    EnvelopePoint a, b;
    a.t = 0.0f;
    b.t = 1.0f;
    a.v = b.v = value;
    e.points = {a, b};
    return e;
}

// Removes the normalised span from..to from one curve: points inside it go, later ones move back.
void cutCurve (Envelope& curve, float from, float to)
{
    if (curve.points.size() <= 1)
        return;

    const float cut = to - from;
    std::vector<EnvelopePoint> kept;
    kept.reserve (curve.points.size());
    std::optional<EnvelopePoint> lastDropped;
    bool keptAfterCut = false;
    for (auto point : curve.points)
    {
        if (point.t > from + 1.0e-6f && point.t < to - 1.0e-6f)
        {
            if (! lastDropped || point.t >= lastDropped->t)
                lastDropped = point;
            continue;
        }
        if (point.t >= to - 1.0e-6f)
        {
            point.t = std::max (point.t - cut, from + 1.0e-4f);
            keptAfterCut = true;
        }
        kept.push_back (point);
    }

    // A cut through the curve's last point: after `to` the curve held that point's value, so the
    // kick after the cut holds it too, instead of the value of the last point before the cut.
    if (lastDropped && ! keptAfterCut)
    {
        lastDropped->t = from + 1.0e-4f;
        kept.push_back (*lastDropped);
    }
    std::stable_sort (kept.begin(), kept.end(), [] (const EnvelopePoint& x, const EnvelopePoint& y)
        { return x.t < y.t; });
    curve.points = std::move (kept);
}

// The wave tables with the cycles of the cut span dropped and the later ones moved back; no tail.
OscShape cutShape (const OscShape& shape, float from, float to, double lengthSeconds)
{
    OscShape result;
    result.legacy = shape.legacy;
    result.playsWhole = shape.playsWhole;
    const double cut = to - from;
    for (size_t i = 0; i < shape.cycleStarts.size(); ++i)
    {
        const double s = shape.cycleStarts[i];
        const double u = s / lengthSeconds;
        if (u > from + 1.0e-6 && u < to - 1.0e-6)
            continue;
        result.cycleStarts.push_back ((float) (u >= to - 1.0e-6 ? s - lengthSeconds * cut : s));
        const auto first = shape.tables.begin() + (std::ptrdiff_t) (i * (size_t) OscShape::tableLength);
        result.tables.insert (result.tables.end(), first, first + OscShape::tableLength);
    }
    return result;
}

// Rounds halves away from zero.
juce::int64 roundAway (double x)
{
    return (juce::int64) std::llround (x);
}
} // namespace

void TamblorProcessor::initPatch()
{
    const juce::ScopedLock held (soundLock);

    undoStack.clear();
    redoStack.clear();
    layoutLength = 600.0f;

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    EnvelopeSet set;
    set.pitch = flatCurve (EnvelopeKind::pitch, initPitchHz);
    set.clickAmp = flatCurve (EnvelopeKind::amp, 1.0f);
    setEnvelopeSet (std::move (set));

    setSourceSample (nullptr);
    setOscShape (OscShape());
    seedStateSettings();

    auto& state = parameters.state;
    state.removeProperty ("synthMemory", nullptr);
    state.removeProperty ("importedTop", nullptr);
    state.setProperty ("importChoice", 1, nullptr); // a clean sound is a SYNTHESIS sound: DRAW works on it

    setSilentClick();
    setParameterValue ("clickOn", 1.0f);
    presetName = {};
    ++changeCounter;
}

void TamblorProcessor::glueRange (float from, float to)
{
    const juce::ScopedLock held (soundLock);

    if (! (to > from + 1.0e-5f) || ! (from >= 0.0f) || ! (to <= 1.0f))
        return;

    // The whole state: a glue cuts the wave tables too, which a click-and-curves step cannot hold.
    pushUndoSnapshot (makeUndoSnapshot (true, true));

    auto set = *getEnvelopeSet();
    for (auto* curve : {&set.pitch, &set.amp, &set.clickAmp, &set.dist, &set.harm})
        cutCurve (*curve, from, to);
    for (auto& curve : set.curves)
        cutCurve (curve, from, to);

    const auto snapshot = getParameterSnapshot();
    const double lengthSeconds = std::max (snapshot.length * 0.001, 0.01);

    if (const auto shape = std::atomic_load (&oscShape); shape != nullptr && ! shape->isEmpty())
        setOscShape (cutShape (*shape, from, to, lengthSeconds));

    if (const auto click = std::atomic_load (&clickSample); click != nullptr && click->audio.getNumSamples() > 2)
        glueClick (*click, from, to, lengthSeconds, snapshot);

    setEnvelopeSet (std::move (set));
    ++changeCounter;
}

void TamblorProcessor::glueClick (const ClickSample& src, float from, float to, double lengthSeconds,
    const ParameterSnapshot& snapshot)
{
    const int n = src.audio.getNumSamples();
    const double clickRate = src.sampleRate > 0.0 ? src.sampleRate : 44100.0;
    // Source frames per second of the note: 12 semitones up doubles it, so the same span covers
    // twice as many frames.
    const double rate = std::exp2 (snapshot.clickPitch / 12.0) * clickRate;
    const double startFraction = snapshot.clickSoft ? (double) snapshot.clickStart * snapshot.clickStart
                                                    : (double) snapshot.clickStart;
    const double offset = n * startFraction;

    // At 44100 Hz, unpitched and from the click's start, 0.2..0.5 of 0.6 s is frames 5292 to
    // 13230, so 7938 go.
    const auto a = juce::jlimit ((juce::int64) 0, (juce::int64) n, roundAway (from * lengthSeconds * rate + offset));
    auto b = std::min (roundAway (to * lengthSeconds * rate + offset), (juce::int64) n);
    if (b <= a)
        return; // the span lies past the end of the click

    const int removed = (int) (b - a), remaining = n - removed;
    if (remaining < 2)
    {
        setSilentClick(); // nothing playable would be left
        return;
    }

    auto copy = copyClickSample (src);
    // About 0.5 ms, 22 frames at 44100 Hz. It is no longer than the cut, so the fading-out side
    // reads only removed frames.
    const int fade = std::min (std::max ((int) (0.0005 * clickRate), 1), removed);
    for (int ch = 0; ch < copy->audio.getNumChannels(); ++ch)
    {
        const float* in = src.audio.getReadPointer (ch);
        float* out = copy->audio.getWritePointer (ch);
        // As b is a + removed, stopping at remaining also keeps b + k below n.
        for (int k = 0; a + k < remaining; ++k)
        {
            // A raised cosine blends from the audio that followed a into the audio from b, so the
            // join does not jump.
            const double d = k < fade ? 0.5 - 0.5 * std::cos ((k + 1) * juce::MathConstants<double>::pi / (fade + 1)) : 1.0;
            out[a + k] = (float) (d * in[b + k] + (1.0 - d) * in[a + k]);
        }
    }
    copy->audio.setSize (copy->audio.getNumChannels(), remaining, true);

    // The mask is cut at the same frames, without a fade, to stay in step with the audio.
    if (src.hasMask())
    {
        const float* in = src.mask.getReadPointer (0);
        float* out = copy->mask.getWritePointer (0);
        for (int k = 0; a + k < remaining; ++k)
            out[a + k] = in[b + k];
        copy->mask.setSize (copy->mask.getNumChannels(), remaining, true);
    }

    setClickSample (std::move (copy), {});
}

void TamblorProcessor::setStageThreshold (int stage, float hz)
{
    const juce::ScopedLock held (soundLock);

    static const char* const properties[] {"hzAttack", "hzPunch", "hzBody"};
    if (stage < 0 || stage > 2 || ! std::isfinite (hz))
        return;

    // The thresholds live in the state, not in the curves or parameters: only a whole-state
    // step brings them back (with the click payload, which the document holds only to 24 bits).
    pushUndoSnapshot (makeUndoSnapshot (true, true));
    parameters.state.setProperty (properties[stage], (double) juce::jlimit (20.0f, 10000.0f, hz), nullptr);
    setEnvelopeSet (*getEnvelopeSet()); // reads the thresholds again
    ++changeCounter;
}

void TamblorProcessor::setRootNote (float midiNote)
{
    const juce::ScopedLock held (soundLock);

    if (! std::isfinite (midiNote))
        return;

    const auto set = getEnvelopeSet();
    const auto snapshot = getParameterSnapshot();
    const float current = set->getRootNote (snapshot);
    const float offset = std::round (juce::jlimit (-24.0f, 24.0f, midiNote - current + snapshot.pitchOffset) * 100.0f) / 100.0f;

    // The root is there already: no edit, so no undo step.
    if (std::abs (offset - snapshot.pitchOffset) < 0.005f)
        return;
    pushUndo (false);
    setParameterValue ("pitchOffset", offset);
}

void TamblorProcessor::tuneToNearestNote()
{
    const juce::ScopedLock held (soundLock);

    setRootNote ((float) roundAway (getEnvelopeSet()->getRootNote (getParameterSnapshot())));
}
