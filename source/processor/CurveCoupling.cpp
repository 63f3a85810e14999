#include "processor/TamblorProcessor.h"

#include "processor/SpinWait.h"

#include <cmath>

namespace
{
constexpr float offType = 0.0f;
constexpr float analogFxType = 5.0f; // fxType "Analog" has no distType counterpart

// Largest value of a curve, at least 0 (the knob that mirrors its peak).
float curvePeak (const Envelope& curve) noexcept
{
    float peak = 0.0f;
    for (const auto& p : curve.points)
        peak = juce::jmax (peak, p.v);
    return peak;
}

// A per-knob curve is in use when it has two points or more and does not stay at its first value.
bool isCurveActive (const Envelope& curve) noexcept
{
    if (curve.points.size() < 2)
        return false;

    const float first = curve.points.front().v;
    for (const auto& p : curve.points)
        if (std::abs (p.v - first) > 1.0e-4f)
            return true;
    return false;
}

// Any thread: snaps the plain value to the parameter's range and sets it with host notification.
// Takes a StringRef so that no string is built when this runs on the audio thread.
void setPlainNotifyingHost (juce::AudioProcessorValueTreeState& state, juce::StringRef id, float plainValue)
{
    if (auto* p = state.getParameter (id))
    {
        const auto& range = p->getNormalisableRange();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

float rawValue (const juce::AudioProcessorValueTreeState& state, juce::StringRef id) noexcept
{
    if (auto* v = state.getRawParameterValue (id))
        return v->load();
    return 0.0f;
}
} // namespace

//==============================================================================
void TamblorProcessor::setEnvelopeSet (EnvelopeSet set)
{
    commitEnvelopeSet (std::move (set));
    moveKnobsToCurves();
}

void TamblorProcessor::commitEnvelopeSet (EnvelopeSet set)
{
    static const juce::Identifier hzAttackId ("hzAttack"), hzPunchId ("hzPunch"), hzBodyId ("hzBody");

    const juce::ScopedLock held (soundLock);

    set.hzAttack = (float) (double) parameters.state.getProperty (hzAttackId, 4000.0);
    set.hzPunch = (float) (double) parameters.state.getProperty (hzPunchId, 262.0);
    set.hzBody = (float) (double) parameters.state.getProperty (hzBodyId, 65.0);

    // Phase locks depend on the note's length in seconds and on the rate the voice runs at.
    const float lengthSeconds = juce::jmax (getParameterSnapshot().length * 0.001f, 0.01f);
    set.pitch.computePhaseLocks (lengthSeconds, currentSampleRate, set.phaseLocks, nullptr);
    set.findHitStarts (std::atomic_load (&oscShape).get(), lengthSeconds);

    set.keyFromTime = -1.0f;
    for (const auto& p : set.pitch.points)
    {
        if (p.keyFrom)
        {
            set.keyFromTime = p.t;
            break;
        }
    }

    for (size_t i = 0; i < (size_t) numParamCurves; ++i)
        set.curveActive[i] = isCurveActive (set.curves[i]);

    publishEnvelopeSet (std::make_shared<const EnvelopeSet> (std::move (set)));
}

// Knobs follow the published curves. Each change reaches parameterChanged and posts one more
// update, which finds both sides equal and settles.
void TamblorProcessor::moveKnobsToCurves()
{
    const auto current = getEnvelopeSet();

    const struct
    {
        const char* id;
        float peak;
    } peakKnobs[] { { "oscHarm", curvePeak (current->harm) }, { "distMix", curvePeak (current->dist) } };

    for (const auto& knob : peakKnobs)
        if (std::abs (getParameterValue (knob.id) - knob.peak) > 1.0e-4f)
            setParameterValue (knob.id, knob.peak);

    for (int i = 0; i < numParamCurves; ++i)
    {
        const auto& curve = current->curves[(size_t) i];
        if (curve.points.size() < 2)
            continue;

        const float u = juce::jlimit (0.0f, 1.0f, curve.points.front().v);
        const float plain = makeRangeForKind (i).convertFrom0to1 (u);
        const char* id = paramCurveIds[(size_t) i];

        if (std::abs (getParameterValue (id) - plain) > juce::jmax (std::abs (plain), 1.0f) * 1.0e-4f)
            setParameterValue (id, plain);
    }
}

//==============================================================================
// Audio or message thread (host automation): reads and sets parameters and posts the update;
// never takes envelopeLock and never builds a curve set.
void TamblorProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    const char* linkedId = nullptr;
    float linkedValue = 0.0f;

    if (parameterID == "distType")
    {
        // Off leaves an "Analog" FX type in place.
        const float fx = rawValue (parameters, "fxType");
        if (std::abs (fx - newValue) > 0.5f && ! (newValue < 0.5f && fx > analogFxType - 0.5f))
        {
            linkedId = "fxType";
            linkedValue = newValue;
        }
    }
    else if (parameterID == "fxType" && ! restoring.load())
    {
        const float dist = newValue <= analogFxType - 0.5f ? newValue : offType;
        if (std::abs (rawValue (parameters, "distType") - dist) > 0.5f)
        {
            linkedId = "distType";
            linkedValue = dist;
        }
    }

    // The framework holds this parameter's listener lock while calling us, and setting the other
    // type takes that one's: two threads linking in opposite directions would deadlock. So only
    // one link runs at a time and one that finds another running is dropped (on the same thread
    // that is the link's own echo, which would change nothing).
    if (linkedId != nullptr)
    {
        const juce::SpinLock::ScopedTryLockType linkGuard (typeLinkLock);
        if (linkGuard.isLocked())
            setPlainNotifyingHost (parameters, linkedId, linkedValue);
        else
            typeLinkSkipped = true;
    }

    triggerAsyncUpdate();
}

//==============================================================================
// Any thread: a host's save runs the pending update on its own thread; the update takes soundLock
// like the message thread's, so the two never overlap on the state.
void TamblorProcessor::flushPendingCoupling()
{
    if (isUpdatePending())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
}

// A link skipped because the other one ran (see parameterChanged) can leave the two types out
// of step. fxType is what the synthesiser plays, so distType is moved to it. Pairs that no link
// skipped, such as a restored state's, stay as they are.
void TamblorProcessor::reconcileTypeLink()
{
    if (restoring.load() || ! typeLinkSkipped.exchange (false))
        return;

    const float fx = rawValue (parameters, "fxType");
    const float dist = fx <= analogFxType - 0.5f ? fx : offType;
    if (std::abs (rawValue (parameters, "distType") - dist) <= 0.5f)
        return;

    const juce::SpinLock::ScopedTryLockType linkGuard (typeLinkLock);
    if (linkGuard.isLocked())
        setPlainNotifyingHost (parameters, "distType", dist);
    else
    {
        typeLinkSkipped = true; // a link is running right now: look again afterwards
        triggerAsyncUpdate();
    }
}

void TamblorProcessor::handleAsyncUpdate()
{
    reconcileTypeLink();

    float splitBefore = 0.0f;
    bool resplit = false;
    {
        // The state work only: the knobs and the re-split below notify the host.
        const juce::ScopedLock held (soundLock);

        const float len = getParameterSnapshot().length;
        EnvelopeSet work = *getEnvelopeSet();

        // layoutLength only changes here (and where a whole sound is set), so each length change
        // re-times the curves exactly once.
        if (std::abs (len - layoutLength) > 0.01f)
        {
            rescaleEnvelopeTimes (work, layoutLength, len);
            layoutLength = len;
        }

        const struct
        {
            Envelope& curve;
            float knob;
        } peakCurves[] { { work.harm, getParameterValue ("oscHarm") }, { work.dist, getParameterValue ("distMix") } };

        for (const auto& c : peakCurves)
            if (std::abs (c.knob - curvePeak (c.curve)) > 1.0e-4f)
                c.curve.scalePeakTo (c.knob);

        // Per-knob curves keep their shape and move so that their first point equals the knob.
        for (int i = 0; i < numParamCurves; ++i)
        {
            auto& curve = work.curves[(size_t) i];
            if (curve.points.size() < 2)
                continue;

            const auto range = makeRangeForKind (i);
            const float knob = juce::jlimit (range.start, range.end, getParameterValue (paramCurveIds[(size_t) i]));
            const float d = range.convertTo0to1 (knob) - curve.points.front().v;

            if (std::abs (d) > 1.0e-4f)
                for (auto& p : curve.points)
                    p.v = juce::jlimit (0.0f, 1.0f, p.v + d);
        }

        commitEnvelopeSet (std::move (work));

        const float split = getParameterValue ("importSplit");
        if (std::abs (split - lastImportSplit) > 0.5f)
        {
            splitBefore = lastImportSplit;
            lastImportSplit = split;

            // SYNTHESIS does not use the crossover; the other modes cut the stored source again.
            resplit = ! isSynthesisMode();
        }
    }

    moveKnobsToCurves();

    if (resplit)
        reanalyseSource (false, nullptr, splitBefore);

    ++changeCounter;
}
