#include "envelope_editor/EnvelopeEditor.h"

#include "processor/TamblorProcessor.h"
#include "synth/EnvelopeCursor.h"

#include <cmath>

namespace
{
// The oscillator's frequency along the note: the pitch curve (no offset, no keytracking) plus
// the extra rate of the phase-lock segment the time lies in. Reads must not go back in time.
class OscillatorRate
{
public:
    OscillatorRate (const Envelope& pitch, const std::vector<PhaseLockSegment>& locks) : cursor (pitch), segments (locks) {}

    double at (float tau) noexcept
    {
        double r = 0.0;
        for (const auto& s : segments)
            if (s.start <= tau && tau < s.end)
            {
                r = s.rate;
                break;
            }
        return (double) cursor.value (tau) + r;
    }

private:
    EnvelopeCursor cursor;
    const std::vector<PhaseLockSegment>& segments;
};
} // namespace

double EnvelopeEditor::cyclesUntil (float t) const
{
    const auto published = processor.getEnvelopeSet();
    const std::vector<PhaseLockSegment> none;
    OscillatorRate rate (envelopes.pitch, published != nullptr ? published->phaseLocks : none);

    const double L = lengthSeconds(), sr = processor.currentSampleRate;
    const auto samples = (long long) std::floor (L * (double) t * sr);
    double cycles = 0.0;
    for (long long i = 0; i < samples; ++i)
        cycles += rate.at ((float) ((double) i / sr / L)) / sr;
    return cycles;
}

// Drags the waveform at fromSeconds to toSeconds: rightwards by whole cycles, the stretch in
// between is cut out; otherwise the pitch point at the target is locked to the phase the
// waveform had at the dragged spot.
void EnvelopeEditor::glueWaveform (double fromSeconds, double toSeconds)
{
    const double L = lengthSeconds(), sr = processor.currentSampleRate;
    const auto from = (float) (fromSeconds / L), to = (float) (toSeconds / L);
    if (! std::isfinite (from) || ! std::isfinite (to) || std::abs (to - from) < 0.00001f || to <= 0.001f || to >= 0.999f || from < 0.0f)
        return;

    const auto published = processor.getEnvelopeSet();
    if (published == nullptr)
        return;

    const double pf = cyclesUntil (from), pt = cyclesUntil (to);
    const double k = std::round (pt - pf);

    if (to > from && k >= 1.0)
    {
        OscillatorRate rate (envelopes.pitch, published->phaseLocks);
        auto i = (long long) std::floor ((double) from * L * sr);
        const auto end = (long long) std::floor (L * sr);
        double phase = pf;
        while (i < end && phase < pf + k)
        {
            phase += rate.at ((float) ((double) i / sr / L)) / sr;
            ++i;
        }

        // glueRange records its own undo step, and none for a span it refuses.
        const auto cutEnd = (float) ((double) i / sr / L);
        if (cutEnd > from)
            processor.glueRange (from, juce::jmin (cutEnd, 1.0f));
        refreshFromProcessor();
        return;
    }

    auto snap = processor.makeUndoSnapshot (false, false);
    auto& pts = envelopes.pitch.points;
    const auto before = pts;

    int m = -1;
    const auto halfMs = (float) (0.5 / (1000.0 * L));
    for (int i = 0; i < (int) pts.size() && m < 0; ++i)
        if (std::abs (pts[(size_t) i].t - to) < halfMs)
            m = i;
    if (m < 0)
        m = envelopes.pitch.insertPoint (to);

    if (m <= 0)
    {
        pts = before;
        return;
    }

    editSnapshot = before;
    pts[(size_t) m].lock = true;
    pts[(size_t) m].lockPhase = (float) (pf - std::floor (pf));
    const double delta = pf - pt;
    for (size_t j = (size_t) m + 1; j < pts.size(); ++j)
        if (pts[j].lock)
        {
            const double x = pts[j].lockPhase + delta;
            pts[j].lockPhase = (float) (x - std::floor (x));
        }

    // The selection holds indices of the curve shown: only the pitch curve's gets the point.
    if (mode == Mode::pitch)
        selection = {m};
    processor.pushUndoSnapshot (std::move (snap));
    commitEnvelopes();
}

bool EnvelopeEditor::toggleKeytrackPoint (int index)
{
    if (mode != Mode::pitch || index < 1 || index >= (int) envelopes.pitch.points.size())
        return false;

    auto& pts = envelopes.pitch.points;
    const bool was = pts[(size_t) index].keyFrom;
    for (auto& p : pts)
        p.keyFrom = false;
    pts[(size_t) index].keyFrom = ! was;
    editSnapshot = pts;
    commitEnvelopes();
    return true;
}
