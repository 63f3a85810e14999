/*
 * Holds the working copy of the curves and the mappings between curve data and pixels that drawing
 * and hit tests rest on. refreshFromProcessor copies the published set in and matches old points
 * to new ones; commitEnvelopes sends the whole set back. Time reaches the screen in two steps:
 * timeToView applies the LIN or LOG scale, then timeToX applies the zoom window
 * viewStart..viewEnd, and xToTime undoes both. Values go through valueToY and yToValue, which
 * depend on the mode. The waveform path is stored in pixels, so changes of view, size or audio end
 * in rebuildWaveformPath, which also repaints.
 */
#include "envelope_editor/EnvelopeEditor.h"

#include "look/Theme.h"
#include "processor/ParameterLayout.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

std::vector<EnvelopePoint> EnvelopeEditor::pointClipboard;
bool EnvelopeEditor::pointClipboardIsPitch = false;

namespace
{
// The header's plotRight() and plotBottom() repeat 52 and 36 as literals, and
// EnvelopeEditorDraw.cpp has its own plotLeft, so these margins must change together.
constexpr float plotLeft = 52.0f;
constexpr float plotTop = 36.0f;
const float logTimeScale = std::log1p (40.0f);

// Pitch axis: sounding 20 Hz at the bottom to 4000 Hz at the top.
constexpr float pitchAxisLow = 20.0f;
constexpr float pitchAxisHigh = 4000.0f;
// A natural log, ln 200 or about 5.3, not a count of octaves. valueToY divides another natural log
// by it, so the base cancels out.
const float pitchAxisOctaves = std::log (pitchAxisHigh / pitchAxisLow);

// Needed ahead of juce::jlimit, whose comparisons are all false for NaN and so let it through.
float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

EnvelopeEditor::EnvelopeEditor (TamblorProcessor& p)
    : processor (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    valueEditor.setFont (Theme::uiFont (12.0f));
    valueEditor.setColour (juce::TextEditor::backgroundColourId, Theme::well());
    valueEditor.setColour (juce::TextEditor::textColourId, Theme::text());
    valueEditor.setColour (juce::TextEditor::outlineColourId, Theme::accent());
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent());
    valueEditor.onReturnKey = [this]
    {
        applyTypedValue (valueEditor.getText());
        closeValueEntry (true);
    };
    valueEditor.onEscapeKey = [this]
    { closeValueEntry (true); };
    valueEditor.onFocusLost = [this]
    { closeValueEntry (false); };
    // Added hidden; the field stays invisible until a value entry opens it.
    addChildComponent (valueEditor);

    refreshFromProcessor();
}

EnvelopeEditor::~EnvelopeEditor()
{
    // A host must never see a change gesture that does not end.
    if (stageGestureOpen && draggedStage >= 0)
        if (auto* param = processor.parameters.getParameter (stageGainParamId (draggedStage)))
            param->endChangeGesture();
}

//==============================================================================
void EnvelopeEditor::refreshFromProcessor()
{
    // With nothing published the working copy, selection and drag stay as they are.
    const auto published = processor.getEnvelopeSet();
    if (published == nullptr)
        return;

    const bool gestureUnderWay = draggedPoint >= 0 || draggedBend >= 0;
    std::vector<EnvelopePoint> before;
    // Must be copied before envelopes is overwritten below: these old points are what the drag
    // check and the selection remapping compare against.
    if (gestureUnderWay || ! selection.empty())
        before = currentCurve().points;

    envelopes = *published;

    if (mode == Mode::knob)
    {
        // A knob curve with fewer than two points is shown as a flat line at the knob's present
        // value. This changes the working copy alone; the processor sees it once commitEnvelopes
        // runs.
        auto& shown = envelopes.curves[(size_t) clampedCurveIndex()];
        if (shown.points.size() < 2)
            shown = makeFlatEnvelope (knobNormalisedValue());
    }

    // The curve was replaced under a drag (undo, a preset from the host): the drag's indices and
    // snapshot describe the old curve, so the gesture ends here. What we published comes back
    // with its times and, but for the knobs' rounding, its values.
    const bool pitchCurve = mode == Mode::pitch;
    const auto samePoint = [pitchCurve] (const EnvelopePoint& a, const EnvelopePoint& was)
    {
        // Pitch values are in Hz, so their tolerance is relative: 0.5 % of the old value, 1 Hz at
        // 200 Hz, and never below 0.005 Hz. The other curves run 0..1 and use a fixed 0.005.
        const float tolerance = pitchCurve ? 0.005f * juce::jmax (std::abs (was.v), 1.0f) : 0.005f;
        return std::abs (a.t - was.t) < 1.0e-6f && std::abs (a.v - was.v) <= tolerance;
    };
    if (gestureUnderWay)
    {
        const auto& now = currentCurve().points;
        bool same = now.size() == before.size();
        for (size_t i = 0; same && i < now.size(); ++i)
            same = samePoint (now[i], before[i]);
        if (! same)
            endGesture();
    }

    // The selection names points, not places in the list: after an undo that removed or moved
    // points, the points still there stay selected and no other point takes a removed one's place.
    if (! selection.empty())
    {
        const auto& now = currentCurve().points;
        std::set<int> kept;
        for (int i : selection)
        {
            if (i < 0 || i >= (int) before.size())
                continue;
            // Finds the new place of a selected point. With points 1 and 3 selected and point 1
            // removed by an undo, old 1 finds no match and old 3 is found at 2, so the selection
            // becomes {2}.
            for (int j = 0; j < (int) now.size(); ++j)
                if (samePoint (now[(size_t) j], before[(size_t) i]))
                {
                    kept.insert (j);
                    break;
                }
        }
        selection = std::move (kept);
    }

    dropStaleIndices();
    repaint();
}

void EnvelopeEditor::dropStaleIndices()
{
    const int count = (int) currentCurve().points.size();

    // erase returns the iterator after the removed one, so the loop header has no increment of its
    // own.
    for (auto it = selection.begin(); it != selection.end();)
        it = (*it < 0 || *it >= count) ? selection.erase (it) : std::next (it);

    for (int* index : {&hoveredPoint, &draggedPoint})
        if (*index >= count)
            *index = -1;
    // Segment i joins points i and i + 1, so with 4 points the last valid segment is 2; a stored 3
    // is dropped.
    for (int* segment : {&hoveredBend, &draggedBend})
        if (*segment + 1 >= count)
            *segment = -1;

    if (editingPoint >= count)
        closeValueEntry (false);
}

void EnvelopeEditor::commitEnvelopes()
{
    // Sorts the shown curve alone, but hands over the complete set, so any other change made in
    // the working copy is published with it.
    currentCurve().sortPoints();
    processor.setEnvelopeSet (envelopes);
    ++processor.changeCounter;
    repaint();
}

void EnvelopeEditor::setMode (int newMode)
{
    mode = juce::jlimit ((int) Mode::pitch, (int) Mode::knob, newMode);
    // Cleared before the refresh, since the indices belong to the previous mode's curve and would
    // otherwise be matched against points of the new one.
    selection.clear();
    refreshFromProcessor();
}

void EnvelopeEditor::setLogTime (bool on)
{
    if (on == logTime)
        return;
    logTime = on;
    // View coordinates mean different times in the two scales: 0.5 is time 0.5 in LIN but about
    // 0.135 in LOG. A zoom window kept across the switch would jump to another part of the sound.
    resetView();
}

//==============================================================================
int EnvelopeEditor::clampedCurveIndex() const noexcept
{
    // curveIndex is a public field that can hold any int; the clamp keeps the array lookups in
    // range.
    return juce::jlimit (0, EnvelopeSet::numCurves - 1, curveIndex);
}

// Returns a reference into the working copy, so edits through it land in the set that
// commitEnvelopes publishes. Pitch is the default case.
Envelope& EnvelopeEditor::currentCurve()
{
    switch (mode)
    {
        case Mode::amp:
            return envelopes.amp;
        case Mode::clickAmp:
            return envelopes.clickAmp;
        case Mode::dist:
            return envelopes.dist;
        case Mode::harm:
            return envelopes.harm;
        case Mode::knob:
            return envelopes.curves[(size_t) clampedCurveIndex()];
        default:
            return envelopes.pitch;
    }
}

const Envelope& EnvelopeEditor::currentCurve() const
{
    // The cast holds as long as the non-const overload just picks a member and changes nothing.
    return const_cast<EnvelopeEditor*> (this)->currentCurve();
}

float EnvelopeEditor::plotWidth() const noexcept
{
    // Leaves 16 px to the right of the plot and stops at zero: a 400 px wide editor gives 332, a
    // 60 px one gives 0 instead of a negative width.
    return juce::jmax (0.0f, juce::jmax (0.0f, (float) getWidth() - plotLeft) - 16.0f);
}

float EnvelopeEditor::plotHeight() const noexcept
{
    return juce::jmax (0.0f, juce::jmax (0.0f, (float) getHeight() - plotTop) - 22.0f);
}

juce::Rectangle<float> EnvelopeEditor::plotArea() const noexcept
{
    return {plotLeft, plotTop, plotWidth(), plotHeight()};
}
juce::Rectangle<float> EnvelopeEditor::stageStripArea() const noexcept
{
    return {plotLeft, 10.0f, plotWidth(), 20.0f};
}
juce::Rectangle<float> EnvelopeEditor::logToggleArea() const noexcept
{
    return {plotRight() - 62.0f, 21.0f, 62.0f, 14.0f};
}
juce::Rectangle<float> EnvelopeEditor::toolButtonArea() const noexcept
{
    // Encloses the whole log toggle rectangle, so position alone cannot tell the two apart.
    // showToolMenu repeats these numbers for the place its menu opens at.
    return {plotRight() - 118.0f, 20.0f, 118.0f, 16.0f};
}
juce::Rectangle<float> EnvelopeEditor::zoomBarTrack() const noexcept
{
    return {plotLeft, plotBottom() + 1.0f, plotWidth(), 5.0f};
}

juce::Rectangle<float> EnvelopeEditor::zoomBarGrabZone() const noexcept
{
    return {plotLeft, plotBottom() - 3.0f, plotWidth(), 13.0f};
}

float EnvelopeEditor::lengthMs() const
{
    return finiteOr (processor.getParameterSnapshot().length, 600.0f);
}

float EnvelopeEditor::lengthSeconds() const
{
    // The 10 ms floor keeps divisions by the length, as in zoomAround, away from zero.
    return juce::jmax (0.001f * lengthMs(), 0.01f);
}

float EnvelopeEditor::pitchFactor() const
{
    const float semitones = finiteOr (processor.getParameterSnapshot().pitchOffset, 0.0f);
    // Equal temperament: +12 semitones gives 2, so a stored 100 Hz is drawn at 200 Hz.
    return std::pow (2.0f, semitones / 12.0f);
}

//==============================================================================
float EnvelopeEditor::viewToTime (float v) const noexcept
{
    v = juce::jlimit (0.0f, 1.0f, finiteOr (v, 0.0f));
    // Inverse of timeToView. The LOG scale gives early times more room: time 0.1 sits at ln 5 / ln
    // 41, about 0.43 of the view.
    return logTime ? (std::exp (logTimeScale * v) - 1.0f) / 40.0f : v;
}

float EnvelopeEditor::timeToView (float t) const noexcept
{
    t = juce::jlimit (0.0f, 1.0f, finiteOr (t, 0.0f));
    return logTime ? std::log1p (40.0f * t) / logTimeScale : t;
}

float EnvelopeEditor::viewPositionAt (float x) const noexcept
{
    const float pw = plotWidth();
    // Positions outside the plot count as its nearest edge, so xToTime returns times inside the
    // visible window; a plot narrower than 1 px yields viewStart.
    const float u = pw < 1.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, (x - plotLeft) / pw);
    return viewStart + (viewEnd - viewStart) * u;
}

float EnvelopeEditor::xToTime (float x) const noexcept
{
    return viewToTime (juce::jlimit (0.0f, 1.0f, viewPositionAt (x)));
}

float EnvelopeEditor::timeToX (float t) const noexcept
{
    const float span = viewEnd - viewStart;
    // The result is not limited to the plot. With the window 0.25..0.75 in LIN, time 0 lands half
    // a plot width left of plotLeft, which is why hit tests check visibility separately.
    return (timeToView (t) - viewStart) / juce::jmax (span, 1.0e-6f) * plotWidth() + plotLeft;
}

float EnvelopeEditor::valueToY (float v) const
{
    const float ph = plotHeight();
    v = finiteOr (v, 0.0f);
    if (mode == Mode::pitch)
    {
        // The offset is applied before the limit, as the axis shows sounding pitch. The lower
        // limit also keeps zero and negative values away from the logarithm. Mid-height is the
        // geometric mean, about 283 Hz.
        const float f = juce::jlimit (pitchAxisLow, pitchAxisHigh, v * pitchFactor());
        return plotTop + ph - ph * std::log (f / pitchAxisLow) / pitchAxisOctaves;
    }
    return plotTop + ph - ph * juce::jlimit (0.0f, 1.0f, v);
}

float EnvelopeEditor::yToValue (float y) const
{
    const float ph = plotHeight();
    const float r = ph < 1.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, (plotTop + ph - y) / ph);
    // Dividing by the pitch factor turns sounding pitch back into the stored value: at +12
    // semitones the axis covers stored values of 10..2000 Hz.
    if (mode == Mode::pitch)
        return pitchAxisLow * std::pow (pitchAxisHigh / pitchAxisLow, r) / pitchFactor();
    return r;
}

float EnvelopeEditor::yToWave (float y) const noexcept
{
    const float half = plotHeight() * 0.5f;
    // The 2 px inset matches the scale in rebuildWaveformPath, so a stroke lands on the waveform
    // under the mouse. With a plot height of 200, a point 49 px above the centre gives 0.5.
    return juce::jlimit (-1.0f, 1.0f, (half + plotTop - y) / juce::jmax (half - 2.0f, 1.0f));
}

//==============================================================================
void EnvelopeEditor::setView (float start, float span)
{
    if (! std::isfinite (start) || ! std::isfinite (span))
        return;

    // The start stays below 1 so that the span above it never runs past the end.
    viewStart = juce::jlimit (0.0f, 1.0f - 1.0e-4f, start);
    // Near the end the span shrinks and the start stays: start 0.9 with span 0.5 shows 0.9..1.
    viewEnd = juce::jmax (viewStart + 1.0e-4f, juce::jmin (start + span, 1.0f));
    rebuildWaveformPath();
}

void EnvelopeEditor::panView (float delta)
{
    if (! std::isfinite (delta))
        return;
    const float span = viewEnd - viewStart;
    // Panning keeps the span and stops at the ends: window 0.7..0.9 moved by 0.3 becomes 0.8..1.
    viewStart = juce::jlimit (0.0f, 1.0f - span, viewStart + delta);
    viewEnd = viewStart + span;
    rebuildWaveformPath();
}

void EnvelopeEditor::zoomAround (float centre, float factor)
{
    if (! std::isfinite (centre) || ! std::isfinite (factor))
        return;

    const float span = viewEnd - viewStart;
    // The closest zoom is half a millisecond on the LIN scale, about 0.00083 of a 600 ms sound;
    // for sounds longer than 2.5 s the 0.0002 floor takes over.
    const float minSpan = juce::jmax (0.0005f / lengthSeconds(), 0.0002f);
    const float newSpan = span * factor < minSpan ? minSpan : juce::jmin (1.0f, span * factor);
    // The anchor is the centre's fraction of the window, kept the same so the spot under the mouse
    // stays put. From 0..1, centre 0.25 and factor 0.5 give 0.125..0.625. Near the ends the limit
    // on the start wins and the spot shifts.
    const float anchor = span > 0.0f ? (centre - viewStart) / span : 0.5f;
    const float newStart = juce::jlimit (0.0f, 1.0f - newSpan, centre - newSpan * anchor);

    viewStart = newStart;
    viewEnd = newStart + newSpan;
    rebuildWaveformPath();
}

void EnvelopeEditor::resetView()
{
    viewStart = 0.0f;
    viewEnd = 1.0f;
    rebuildWaveformPath();
}

float EnvelopeEditor::visibleSpanMs() const
{
    // Both ends are converted to time before subtracting, because equal view spans are unequal
    // times in LOG: 0..0.5 of a 600 ms sound is about 81 ms.
    return (viewToTime (viewEnd) - viewToTime (viewStart)) * lengthMs();
}

juce::Rectangle<float> EnvelopeEditor::zoomBarThumb() const noexcept
{
    const float span = viewEnd - viewStart;
    const float pw = plotWidth();
    const float w = juce::jmax (pw * span, 14.0f);
    // Scaled over the travel left beside the thumb, so a thumb widened to 14 px still meets the
    // track's right end when the view does. In a 400 px track a span of 0.01 moves it over 386 px.
    const float x = span >= 0.999f ? plotLeft : plotLeft + viewStart / juce::jmax (1.0f - span, 1.0e-6f) * (pw - w);
    return {x, plotBottom() + 1.0f, w, 5.0f};
}

//==============================================================================
bool EnvelopeEditor::pointInView (const EnvelopePoint& p) const noexcept
{
    return p.t <= 1.0001f && p.t >= viewToTime (viewStart) - 0.0005f && p.t <= viewToTime (viewEnd) + 0.0005f;
}

int EnvelopeEditor::hitTestPoint (juce::Point<float> pos) const
{
    const auto& pts = currentCurve().points;
    // Searched from the last point back: where several lie within 9 px, the later one is taken,
    // not the nearest.
    for (int i = (int) pts.size() - 1; i >= 0; --i)
    {
        const auto& p = pts[(size_t) i];
        if (pointInView (p) && pos.getDistanceFrom ({timeToX (p.t), valueToY (p.v)}) < 9.0f)
            return i;
    }
    return -1;
}

juce::Point<float> EnvelopeEditor::bendHandlePosition (int segment) const
{
    const auto& curve = currentCurve();
    // Needs a segment with both end points present and checks nothing itself; bendHandleShown
    // tests that first. The middle is taken in time, so in LOG it is not the middle in pixels.
    const float tm = 0.5f * (curve.points[(size_t) segment].t + curve.points[(size_t) segment + 1].t);
    return {timeToX (tm), valueToY (curve.valueAt (tm))};
}

// A handle whose segment's middle lies outside the plot, zoomed in, would sit over the value axis
// where no curve is drawn: it is neither drawn nor grabbed there.
bool EnvelopeEditor::bendHandleShown (int segment) const
{
    const auto& pts = currentCurve().points;
    // Written as a negated <= so that a NaN time is rejected too.
    if (segment < 0 || segment + 1 >= (int) pts.size() || ! (pts[(size_t) segment + 1].t <= 1.0001f))
        return false;
    const float x = bendHandlePosition (segment).x;
    return x >= plotLeft - 1.0f && x <= plotRight() + 1.0f;
}

int EnvelopeEditor::hitTestBend (juce::Point<float> pos) const
{
    const auto& pts = currentCurve().points;
    // i + 1 < size() also holds for an empty curve, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (bendHandleShown ((int) i) && pos.getDistanceFrom (bendHandlePosition ((int) i)) < 7.0f)
            return (int) i;
    return -1;
}

int EnvelopeEditor::stageAt (float x) const
{
    const auto sb = envelopes.getStageBoundaries();
    const float b[] {0.0f, sb.attackEnd, sb.punchEnd, sb.bodyEnd, 1.0f};

    // Each stage's handle zone is the 14 px at its left edge.
    for (int i = 0; i < 4; ++i)
    {
        const float left = timeToX (b[i]);
        // Stages of almost no length have no zone. Zones may overlap and the earlier stage wins:
        // if the attack is 5 px wide, a press 8 px from its start still takes the attack, which
        // keeps short stages easy to grab.
        if (b[i + 1] - b[i] > 0.0001f && x >= left && x < left + 14.0f)
            return i;
    }

    const float t = xToTime (x);
    return t < sb.attackEnd ? 0 : t < sb.punchEnd ? 1
                              : t < sb.bodyEnd    ? 2
                                                  : 3;
}

//==============================================================================
juce::RangedAudioParameter* EnvelopeEditor::knobParameter() const
{
    return processor.parameters.getParameter (paramCurveIds[(size_t) clampedCurveIndex()]);
}

juce::String EnvelopeEditor::knobValueText (float normalised) const
{
    const float u = juce::jlimit (0.0f, 1.0f, finiteOr (normalised, 0.0f));
    if (auto* p = knobParameter())
    {
        auto text = p->getText (u, 64);
        const auto label = p->getLabel();
        return label.isEmpty() ? text : text + " " + label;
    }
    return juce::String (juce::roundToInt (u * 100.0f)) + " %";
}

float EnvelopeEditor::knobNormalisedValue() const
{
    if (auto* p = knobParameter())
        return juce::jlimit (0.0f, 1.0f, p->getValue());
    return 0.0f;
}

//==============================================================================
void EnvelopeEditor::setDrawMode (bool on)
{
    if (on == drawMode)
        return;

    drawMode = on;
    stroke.clear();
    selection.clear();
    setMouseCursor (on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    // Leaving DRAW mode drops its zoom; entering keeps the present view.
    if (! on)
        resetView();
    repaint();
}

void EnvelopeEditor::setNoteFlash (float level)
{
    // Compared with the last level accepted, so slow changes add up: from 0.500, 0.505 is ignored
    // and 0.512 repaints.
    if (std::abs (level - noteFlash) > 0.01f)
    {
        noteFlash = level;
        repaint();
    }
}

void EnvelopeEditor::setWaveform (const juce::AudioBuffer<float>& audio, float newLengthSeconds, double sampleRate)
{
    const int channels = audio.getNumChannels();
    if (channels < 2)
    {
        waveform.makeCopyOf (audio);
    }
    else
    {
        waveform.setSize (1, audio.getNumSamples(), false, false, true);
        // setSize may reuse the old memory with its contents, and addFrom adds to what is there,
        // so the buffer must be zeroed first. The channels are averaged, which keeps the mix
        // within the loudest one's peak.
        waveform.clear();
        for (int ch = 0; ch < channels; ++ch)
            waveform.addFrom (0, 0, audio, ch, 0, audio.getNumSamples(), 1.0f / (float) channels);
    }
    waveformLengthSeconds = newLengthSeconds;
    waveformSampleRate = sampleRate;
    rebuildWaveformPath();
}

void EnvelopeEditor::rebuildWaveformPath()
{
    waveformPath.clear();

    const int n = waveform.getNumChannels() > 0 ? waveform.getNumSamples() : 0;
    const float right = plotRight();
    const double samplesPerNote = (double) waveformLengthSeconds * waveformSampleRate;
    if (n > 0 && plotWidth() > 0.0f && std::isfinite (samplesPerNote))
    {
        const float* d = waveform.getReadPointer (0);
        const float halfH = plotHeight() * 0.5f;
        const float centre = plotTop + halfH;
        const float scale = halfH - 2.0f;

        bool first = true;
        for (float x = plotLeft; x <= right; x += 1.0f / 3.0f)
        {
            // Time 0.5 of a 0.6 s note at 44100 Hz is sample 13230. Past the end of the render the
            // last sample is held, drawing a flat line.
            const double pos = juce::jlimit (0.0, (double) (n - 1), (double) xToTime (x) * samplesPerNote);
            const int i = (int) pos;
            const float value = i + 1 < n ? d[i] + (d[i + 1] - d[i]) * (float) (pos - i) : d[i];
            const float y = centre - juce::jlimit (-1.0f, 1.0f, finiteOr (value, 0.0f)) * scale;
            if (first)
                waveformPath.startNewSubPath (x, y);
            else
                waveformPath.lineTo (x, y);
            first = false;
        }
    }
    // Runs even when no path was built. The view functions have no repaint of their own and rely
    // on this one to redraw the curves as well.
    repaint();
}

void EnvelopeEditor::resized()
{
    rebuildWaveformPath();
}

void EnvelopeEditor::resetDrawTool()
{
    drawTool = strokeTool = DrawTool::complex;
    stroke.clear();
    repaint();
}

float EnvelopeEditor::maxDrawSpanMs (int tool) noexcept
{
    // The glue limit is so large that any zoom passes.
    return tool == DrawTool::complex ? 25.0f : tool == DrawTool::glue ? 1.0e9f
                                                                      : 100.0f;
}

bool EnvelopeEditor::canDrawAtCurrentZoom() const
{
    // Judges the chosen tool alone. beginStroke checks again with the tool the modifier keys
    // select, so at 60 ms this is false for Complex while a Smooth stroke by modifier is still
    // accepted.
    return visibleSpanMs() <= maxDrawSpanMs (drawTool);
}
