/*
 * Carries the sound's settings from the state tree and the parameters to the synthesiser. Writes
 * go into the tree, whose listener callbacks run applyStateSettings, which checks each property
 * and stores it in an atomic. getParameterSnapshot then combines those atomics with the current
 * parameter values into one plain struct, so rendering never touches the tree. The remaining
 * functions read or set single values for callers such as the editor, and work out a home key from
 * the pitch curve.
 */
#include "processor/TamblorProcessor.h"

#include "processor/SpinWait.h"

#include <cmath>
#include <limits>

static_assert (EnvelopeSet::numCurves == numParamCurves, "one per-knob curve per curve parameter");

namespace
{
struct SettingIds
{
    juce::Identifier driveScale { "driveScale" }, shapeTilt { "shapeTilt" }, keyHome { "keyHome" },
        kickFilter { "kickFilter" }, driveSoft { "driveSoft" }, softRetrigger { "softRetrigger" },
        fxSerial { "fxSerial" }, clickSoft { "clickSoft" }, importChoice { "importChoice" };
};

const SettingIds& settingIds()
{
    // Built on the first call and shared afterwards, so the names are not turned into identifiers
    // again on every tree change.
    static const SettingIds ids;
    return ids;
}
} // namespace

void TamblorProcessor::applyStateSettings()
{
    const auto& ids = settingIds();
    const auto& tree = parameters.state;

    // A missing property plays as the versions before it did; a damaged one (not a number, or
    // beyond what an int holds) too.
    const auto readInt = [&tree] (const juce::Identifier& id, int missing) {
        // Read as a double first, because casting an out-of-range double to int is undefined. 3e9
        // gives the missing value, and so does NaN, which fails both comparisons.
        const double d = tree.getProperty (id, missing);
        return d >= (double) std::numeric_limits<int>::min() && d <= (double) std::numeric_limits<int>::max() ? (int) d : missing;
    };

    // Beyond an f32 the scaled drive would turn its input into NaN; far inside that, any larger
    // scale only squares the wave further.
    const double scale = tree.getProperty (ids.driveScale, 1.0);
    // The finite test is made on the float, since 1e39 is a valid double but not a valid float: it
    // falls back to 1, while 1e7 is limited to 1e6.
    driveScale.store (std::isfinite ((float) scale) ? (float) juce::jlimit (-1.0e6, 1.0e6, scale) : 1.0f);
    shapeTilt.store (readInt (ids.shapeTilt, 0));
    keyHome.store (juce::jlimit (0, 127, readInt (ids.keyHome, 36))); // a MIDI key: note - keyHome cannot overflow
    kickFilter.store (readInt (ids.kickFilter, 0));
    driveSoft.store (readInt (ids.driveSoft, 0));
    // The one switch that counts as on when its property is missing.
    softRetrigger.store (readInt (ids.softRetrigger, 1));
    fxSerial.store (readInt (ids.fxSerial, 0));
    clickSoft.store (readInt (ids.clickSoft, 0));
    importChoice.store (readInt (ids.importChoice, 0));
}

void TamblorProcessor::seedStateSettings()
{
    const auto& ids = settingIds();
    auto& tree = parameters.state;

    // These values differ from the fallbacks in applyStateSettings, so a seeded state and one
    // without the properties sound different. importChoice is not touched. Each write that changes
    // a value calls the tree listener, which refreshes the atomics.
    for (auto* id : { &ids.shapeTilt, &ids.kickFilter, &ids.driveSoft, &ids.softRetrigger, &ids.fxSerial, &ids.clickSoft })
        tree.setProperty (*id, 1, nullptr);
    tree.setProperty (ids.driveScale, 0.5, nullptr);
    tree.setProperty (ids.keyHome, 60, nullptr);
}

ParameterSnapshot TamblorProcessor::getParameterSnapshot() const noexcept
{
    using P = SnapshotParam;
    ParameterSnapshot s;
    const auto& src = snapshotSources;
    // Switches are held as floats: above 0.5 is on, and the struct's default is passed as 1 or 0.
    const auto on = [&src] (P p, bool fallback) { return src.read (p, fallback ? 1.0f : 0.0f) > 0.5f; };

    s.length = src.read (P::length, s.length);
    s.pitchOffset = src.read (P::pitchOffset, s.pitchOffset);
    s.keytrack = on (P::keytrack, s.keytrack);
    s.keyHome = keyHome.load();
    s.velocity = src.read (P::velocity, s.velocity);
    s.oscH2 = src.read (P::oscH2, s.oscH2);
    s.oscH3 = src.read (P::oscH3, s.oscH3);
    s.oscH4 = src.read (P::oscH4, s.oscH4);
    s.oscDrive = src.read (P::oscDrive, s.oscDrive) * driveScale.load();
    s.driveSoft = driveSoft.load() != 0;
    s.synthesisMode = importChoice.load() == 1;
    s.softRetrigger = softRetrigger.load() != 0;
    s.oscGain = src.read (P::oscGain, s.oscGain);
    s.oscPhase = src.read (P::oscPhase, s.oscPhase);
    s.oscOn = on (P::oscOn, s.oscOn);
    s.clickOn = on (P::clickOn, s.clickOn);
    s.clickGain = src.read (P::clickGain, s.clickGain);
    s.clickPitch = src.read (P::clickPitch, s.clickPitch);
    s.clickStart = src.read (P::clickStart, s.clickStart);
    s.clickLength = src.read (P::clickLength, s.clickLength);
    s.clickSoft = clickSoft.load() != 0;
    s.clickHP = src.read (P::clickHP, s.clickHP);
    s.clickLP = src.read (P::clickLP, s.clickLP);
    s.kickFilter = kickFilter.load() != 0;
    s.stageGains.attack = src.read (P::attackGain, s.stageGains.attack);
    s.stageGains.punch = src.read (P::punchGain, s.stageGains.punch);
    s.stageGains.body = src.read (P::bodyGain, s.stageGains.body);
    s.stageGains.tail = src.read (P::tailGain, s.stageGains.tail);
    s.fxSerial = fxSerial.load() != 0;
    s.fxType = (int) src.read (P::fxType, (float) s.fxType);
    s.fxNoise = on (P::fxNoise, s.fxNoise);
    s.distAmt = src.read (P::distAmt, s.distAmt);
    s.distGain = src.read (P::distGain, s.distGain);
    s.distHP = src.read (P::distHP, s.distHP);
    s.distLP = src.read (P::distLP, s.distLP);
    // The parameter runs at ten times the snapshot's scale, so 5 becomes 0.5. The default is
    // multiplied first so that the division brings it back unchanged.
    s.eqShape = src.read (P::eqShape, s.eqShape * 10.0f) / 10.0f;
    s.masterHP = src.read (P::masterHP, s.masterHP);
    s.masterLP = src.read (P::masterLP, s.masterLP);
    s.masterHPSlope = (int) src.read (P::masterHPSlope, (float) s.masterHPSlope);
    s.masterLPSlope = (int) src.read (P::masterLPSlope, (float) s.masterLPSlope);
    s.shapeTilt = shapeTilt.load() != 0;
    s.outGain = src.read (P::outGain, s.outGain);
    s.bendUp = src.read (P::bendUp, s.bendUp);
    s.bendDown = src.read (P::bendDown, s.bendDown);
    s.legato = on (P::legato, s.legato);
    s.porta = on (P::porta, s.porta);
    s.glide = src.read (P::glide, s.glide);

    // Crossed click filters would cut everything: open them unless the kick filter band is on.
    if (! s.kickFilter && s.clickHP >= s.clickLP)
    {
        // Equal cutoffs count as crossed too. Only this snapshot changes; the knobs keep their
        // values.
        s.clickHP = 20.0f;
        s.clickLP = 20000.0f;
    }

    return s;
}

float TamblorProcessor::getParameterValue (const juce::String& parameterID) const
{
    // An unknown ID has no raw value and reads as 0, just like a parameter that stands at 0.
    if (auto* v = parameters.getRawParameterValue (parameterID))
        return v->load();
    return 0.0f;
}

void TamblorProcessor::setParameterValue (const juce::String& parameterID, float plainValue)
{
    auto* p = parameters.getParameter (parameterID);
    // A non-finite value (from a damaged state, say) would reach the audio thread: ignored.
    if (p == nullptr || ! std::isfinite (plainValue))
        return;

    const auto& range = parameters.getParameterRange (parameterID);
    // Snapping comes first, as it also limits the value to the range; the host expects 0..1. On a
    // linear 0..100 range, 250 becomes 100 and is sent as 1.
    p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

juce::String stageGainParamId (int stage)
{
    switch (stage)
    {
        case 0: return "attackGain";
        case 1: return "punchGain";
        case 2: return "bodyGain";
        default: return "tailGain";
    }
}

int TamblorProcessor::getKeyHome() const noexcept
{
    return keyHome.load();
}

void TamblorProcessor::setKeyHome (int note)
{
    const juce::ScopedLock held (soundLock);

    // Only the tree is written; the listener updates the atomic before this returns. The tree
    // keeps the note as given, while the atomic is limited to 0..127.
    parameters.state.setProperty (settingIds().keyHome, note, nullptr);
}

int TamblorProcessor::getNaturalKey()
{
    std::shared_ptr<const EnvelopeSet> set;
    {
        const ScopedSpinLockWaiting lock (envelopeLock);
        // Copying the pointer keeps the set alive after the lock is released, so the lock is not
        // held during the maths below.
        set = currentEnvelopes;
    }

    const float f = set != nullptr && ! set->pitch.points.empty() ? set->pitch.points.back().v : 50.0f;
    // Keeps the logarithm finite for zero, negative or NaN input, all of which count as 1 Hz.
    const double hz = f > 1.0f ? (double) f : 1.0;
    const int n = (int) std::lround (12.0 * std::log2 (hz / 440.0) + 69.0);
    // The remainder of a negative number is negative in C++, hence the second step. The 50 Hz
    // fallback gives note 31: -29 % 12 is -5, which becomes 7, and the result is 55, the same
    // pitch class two octaves up.
    const int pc = ((n - 60) % 12 + 12) % 12;
    return pc <= 6 ? 60 + pc : 60 + pc - 12;
}

bool TamblorProcessor::hasSourceSample() const
{
    // Needs no lock, but is only well defined beside writers that use the matching std::atomic
    // functions on this pointer.
    return std::atomic_load (&sourceSample) != nullptr;
}

bool TamblorProcessor::isSynthesisMode() const noexcept
{
    // The same test sets synthesisMode in the snapshot, so the two must change together.
    return importChoice.load() == 1;
}
