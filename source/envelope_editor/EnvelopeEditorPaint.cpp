/*
 * Paints the envelope editor back to front, so each later layer covers the earlier ones:
 * background, time grid, value axis, waveform, curves, points and last the rubber band. Times
 * reach the screen as fractions of the envelope length through timeToX, and values mostly through
 * valueToY, which keeps grid lines, curves and handles on common axes. Hover, drag, selection and
 * stroke state is only read here to choose colours, labels and previews. Small helpers turn ticks,
 * stages and points into text, and the painters place that text so that neighbouring items stay
 * legible.
 */
#include "envelope_editor/EnvelopeEditor.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"
#include "synth/EnvelopeCursor.h"

#include <cmath>

namespace
{
// The 52 pixels left of the plot hold the value labels, which are right-aligned in a box from 0 to
// 46. The 36 pixels above it hold the stage strip, the LIN/LOG words and the tool button, so
// moving either edge means checking those fixed coordinates too.
constexpr float plotLeft = 52.0f;
constexpr float plotTop = 36.0f;
const juce::Colour gridColour (0xff3a3e44);

// juce::jlimit hands NaN back unchanged because both of its comparisons are false, and converting
// NaN to int is undefined. Values are therefore passed through here before they are limited,
// rounded or printed.
float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

// Position and size are truncated separately, so x 10.6 with width 5.6 covers pixels 10 to 14. A
// width or height below 1 becomes 0 and paints nothing, which is why line thicknesses are passed
// as 1.0f or more.
juce::Rectangle<int> wholePixels (float x, float y, float w, float h)
{
    return {(int) x, (int) y, (int) w, (int) h};
}

void fillWholePixels (juce::Graphics& g, float x, float y, float w, float h)
{
    g.fillRect (wholePixels (x, y, w, h));
}

juce::PathStrokeType curveStroke (float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// Indexed by clampedCurveIndex(), so the order must follow the curve indices. Raising numCurves
// above these 15 titles still compiles but leaves null entries at the end.
const char* const knobCurveTitles[EnvelopeSet::numCurves] {
    "DRIVE", "H2", "H3", "H4", "CLICK PITCH", "CLICK HP", "CLICK LP", "DIST AMOUNT",
    "DIST GAIN", "DIST HP", "DIST LP", "SHAPE", "OUTPUT", "LOW CUT", "HIGH CUT"};
} // namespace

// Returns an empty string outside 0..127; the check also keeps a negative remainder from indexing
// in front of the table. Note 69 gives names[9] and 69 / 12 - 2 = 3, so "A3"; the range runs from
// C-2 to G8.
juce::String EnvelopeEditor::noteName (int midiNote)
{
    static const char* const names[] {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (midiNote < 0 || midiNote > 127)
        return {};
    // Middle C (60) is C3.
    return juce::String (names[midiNote % 12]) + juce::String (midiNote / 12 - 2);
}

std::vector<int> EnvelopeEditor::pitchLabelNotes() const
{
    // The Cs whose drawn (sounding) pitch lies on the axis; they move with the pitch offset.
    std::vector<int> notes;
    const float pf = pitchFactor();
    for (int n = 24; n <= 120; n += 12)
    {
        // Equal temperament with A at 440 Hz. With a pitch factor of 1 the notes 24 (32.7 Hz) to
        // 96 (2093 Hz) pass and 108 (4186 Hz) is too high; with a factor of 0.5 note 24 drops out
        // at 16.4 Hz and 108 comes in.
        const float f = 440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f);
        if (f * pf >= 20.0f && f * pf <= 4000.0f)
            notes.push_back (n);
    }
    return notes;
}

//==============================================================================
void EnvelopeEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::well());
    if (plotIsEmpty())
        return;

    // paintTimeGrid sets no font of its own and draws its labels with this one.
    g.setFont (Theme::uiFont (9.5f));
    paintTimeGrid (g);

    // In draw mode the tool button takes up this corner, from 118 pixels left of the plot's right
    // edge, so the two words would lie underneath it.
    if (! drawMode)
    {
        const float pr = plotRight();
        g.setFont (Theme::uiFont (9.5f, juce::Font::bold));
        const auto wordColour = [this] (bool lit)
        { return lit ? Theme::accent() : Theme::textDim().withAlpha (0.6f); };
        g.setColour (wordColour (! logTime));
        g.drawText ("LIN", juce::Rectangle<float> (pr - 62.0f, 21.0f, 28.0f, 14.0f), juce::Justification::centredRight, true);
        g.setColour (wordColour (logTime));
        g.drawText ("LOG", juce::Rectangle<float> (pr - 28.0f, 21.0f, 28.0f, 14.0f), juce::Justification::centredLeft, true);
    }

    paintZoom (g);
    paintValueAxis (g);
    paintWaveform (g);
    if (drawMode)
        paintDrawOverlay (g);
    if (mode == Mode::knob)
        paintKnobTitle (g);
    if (! drawMode)
        paintStageStrip (g);
    // Curves go before points because each point first blanks a small patch around itself, which
    // keeps the curve from showing through the marker.
    paintCurves (g);
    paintPoints (g);

    if (rubberBandActive)
    {
        g.setColour (Theme::accent().withAlpha ((juce::uint8) 0x1f));
        g.fillRect (rubberBand);
        g.setColour (Theme::accent().withAlpha ((juce::uint8) 0x99));
        g.drawRect (rubberBand, 1.0f);
    }
}

// Returns tick positions in milliseconds, in ascending order. The logarithmic axis filters a fixed
// table, while the linear axis picks a round step and counts multiples of it. paintTimeGrid relies
// on the order when it spaces labels and marks the last one.
std::vector<float> EnvelopeEditor::timeGridTicks() const
{
    // The floor keeps a zero length usable; paintTimeGrid applies the same one before it divides
    // by the length, so both must use the same value.
    const float L = juce::jmax (lengthMs(), 1.0e-3f);
    std::vector<float> ticks;

    if (logTime)
    {
        static const float fixedTicks[] {0.1f, 0.2f, 0.5f, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 500, 700, 1000, 1500, 2000};
        // viewStart and viewEnd are positions along the axis, so on the logarithmic axis they go
        // through viewToTime before being scaled to milliseconds. The 0.001 ms margin keeps a tick
        // that sits exactly on an edge of the view.
        const float from = L * viewToTime (viewStart) - 0.001f, to = L * viewToTime (viewEnd) + 0.001f;
        for (const float tick : fixedTicks)
            if (tick >= from && tick <= to)
                ticks.push_back (tick);
        return ticks;
    }

    // The length comes back from its parameter with rounding: 600 ms may read 600.00006.
    static const float steps[] {0.1f, 0.2f, 0.5f, 1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500};
    // Stays at 500 when even that step gives more than 12 intervals, as with 7000 ms in view.
    float step = 500.0f;
    // The first step that fits wins, so the table has to stay ascending. For 600 ms in view, 25
    // gives 24 intervals and 50 gives 12, so 50 is taken; the small allowance keeps 600.00006 ms
    // from jumping on to 100.
    for (const float s : steps)
        if (visibleSpanMs() / s <= 12.0f + 1.0e-3f)
        {
            step = s;
            break;
        }

    const float firstStep = L * viewStart / step;
    // If the view starts on a grid line, rounding may put the quotient just above the whole
    // number, and ceil alone would skip that line. The allowance grows with the quotient as float
    // error does: 3.00001 still yields 3.
    const auto first = (long long) std::ceil (firstStep - 1.0e-5f * juce::jmax (1.0f, firstStep));
    // Each tick is multiplied out from k instead of being added up, so rounding errors do not
    // accumulate. The size limit bounds the list when very many steps fit in the view.
    for (auto k = first; (float) k * step <= L * viewEnd + 0.001f && ticks.size() < 200; ++k)
        ticks.push_back ((float) k * step);
    return ticks;
}

// Gives one decimal below 1 ms or off a whole millisecond, otherwise an integer: 0.5 reads "0.5",
// 12 reads "12" and 12.1 reads "12.1". Only the last tick carries the unit.
juce::String EnvelopeEditor::timeTickLabel (float tickMs, bool last)
{
    // Zoomed in to steps under a millisecond, ticks past 1 ms keep their decimal: rounded, the
    // lines at 12.0, 12.1 and 12.2 ms would all read 12.
    const bool wholeMs = std::abs (tickMs - std::round (tickMs)) < 0.01f; // ticks are steps of at least 0.1 ms
    juce::String text = tickMs < 1.0f || ! wholeMs ? juce::String (tickMs, 1) : juce::String (juce::roundToInt (tickMs));
    if (last)
        text << " ms";
    return text;
}

void EnvelopeEditor::paintTimeGrid (juce::Graphics& g)
{
    const float L = juce::jmax (lengthMs(), 1.0e-3f);
    const auto ticks = timeGridTicks();

    const float top = plotTop, ph = plotHeight(), bottom = plotBottom();
    int lastLabelX = 0;
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const float tick = ticks[i];
        const int x = juce::roundToInt (timeToX (tick / L));
        g.setColour (gridColour.withAlpha (0.6f));
        fillWholePixels (g, (float) x, top, 1.0f, ph);

        // The distance is measured from the last label drawn, not from the last tick: with ticks
        // 20 pixels apart, every third one gets a label. The grid line is already painted at this
        // point, so skipping affects the text alone.
        if (i > 0 && x - lastLabelX < 46)
            continue;
        lastLabelX = x;

        g.setColour (Theme::textDim().withAlpha (0.8f));
        g.drawText (timeTickLabel (tick, i + 1 == ticks.size()), juce::Rectangle<float> ((float) x - 28.0f, bottom + 5.0f, 56.0f, 12.0f), juce::Justification::centred, true);
    }
}

void EnvelopeEditor::paintZoom (juce::Graphics& g)
{
    if (! isZoomed())
        return;

    // The visible fraction of the whole axis; its reciprocal is the zoom shown, so 0.25 reads
    // "zoom 4.0x".
    const float span = viewEnd - viewStart;
    g.setFont (Theme::uiFont (9.5f));
    g.setColour (Theme::textDim());
    const auto text = "zoom " + juce::String (1.0f / span, 1) + "x   (scroll = zoom, arrows = pan, +/- = zoom, 0 = reset)";
    // The text is right-aligned and must end before whatever sits in the corner: at 130 pixels
    // from the right edge in draw mode, clear of the 118-pixel tool button, and otherwise at 70,
    // clear of LIN, which starts at 62.
    g.drawText (text, juce::Rectangle<int> ((int) plotRight() - (drawMode ? 490 : 430), (int) plotTop - 13, 360, 12),
        juce::Justification::centredRight, true);

    g.setColour (gridColour.withAlpha (0.5f));
    g.fillRoundedRectangle (zoomBarTrack(), 2.5f);
    g.setColour (zoomBarDragging ? Theme::text() : Theme::accent().withAlpha (0.85f));
    g.fillRoundedRectangle (zoomBarThumb(), 2.5f);
}

void EnvelopeEditor::paintValueAxis (juce::Graphics& g)
{
    g.setFont (Theme::uiFont (9.5f));
    // Rounds y once and uses it for both line and label, so the text stays centred on its line.
    const auto line = [&] (float value, const juce::String& label)
    {
        const int y = juce::roundToInt (valueToY (value));
        g.setColour (gridColour.withAlpha (0.6f));
        fillWholePixels (g, plotLeft, (float) y, plotWidth(), 1.0f);
        g.setColour (Theme::textDim().withAlpha (0.8f));
        g.drawText (label, juce::Rectangle<int> (0, y - 6, 46, 12), juce::Justification::centredRight, true);
    };

    if (mode == Mode::pitch)
    {
        // The frequencies are passed without the pitch factor, just like the curve's own stored
        // values, so lines and curve go through valueToY in the same way.
        for (const int n : pitchLabelNotes())
            line (440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f), noteName (n));
        return;
    }

    for (int i = 0; i <= 4; ++i)
    {
        const float v = 0.25f * (float) i;
        line (v, mode == Mode::knob ? knobValueText (v) : juce::String (25 * i) + " %");
    }
}

void EnvelopeEditor::paintWaveform (juce::Graphics& g)
{
    if (waveformPath.isEmpty())
        return;

    // The glow is a wider stroke underneath the waveform, so it has to come first. Below 0.01 it
    // would hardly be visible and the extra stroke is saved.
    if (noteFlash > 0.01f)
    {
        g.setColour (Theme::accent().withAlpha (noteFlash * 0.28f));
        g.strokePath (waveformPath, curveStroke (4.0f));
    }
    g.setColour (Theme::text().withAlpha (drawMode ? 0.9f : 0.42f + 0.3f * noteFlash));
    g.strokePath (waveformPath, curveStroke (drawMode ? 1.5f : 1.0f));
}

void EnvelopeEditor::paintDrawOverlay (juce::Graphics& g)
{
    const float pw = plotWidth(), ph = plotHeight(), pr = plotRight();
    const float centreY = plotTop + ph * 0.5f;
    // Samples of +1 and -1 end 2 pixels inside the plot. The lower limit keeps the scale positive
    // when the plot is very low.
    const float halfH = juce::jmax (ph * 0.5f - 2.0f, 1.0f);

    g.setColour (Theme::accent().withAlpha (0.35f));
    g.drawRect (juce::Rectangle<float> (plotLeft - 1.0f, plotTop - 1.0f, juce::jmax (pw + 2.0f, 0.0f), juce::jmax (ph + 2.0f, 0.0f)), 1.0f);
    g.setColour (Theme::accent().withAlpha (0.12f));
    g.fillRect (juce::Rectangle<float> (plotLeft, centreY - 2.0f, pw, 5.0f));
    g.setColour (Theme::accent().withAlpha (0.7f));
    g.fillRect (juce::Rectangle<float> (plotLeft, centreY - 0.5f, pw, 1.0f));

    g.setFont (Theme::capsFont());
    g.setColour (Theme::accent().withAlpha (0.9f));
    g.drawText ("DRAW", juce::Rectangle<int> ((int) plotLeft + 8, (int) plotTop + 6, 60, 14), juce::Justification::centredLeft, true);

    // Both tables are indexed by the DrawTool values and must keep their order; the index is
    // clamped first because drawTool is a plain number.
    static const char* const hints[DrawTool::count] {
        "complex: what you draw is what plays   (cmd = smooth, alt = eraser)",
        "smooth: rounds your stroke and blends it into the waveform   (alt = eraser)",
        "eraser: smooths out the bumps in your stroke   (cmd = smooth)",
        "fade: drag left to right = fade in from the start; right to left = fade out to the end",
        "glue: drag a spot of the waveform to where it belongs; the cycles in between are cut out"};
    static const char* const toolNames[DrawTool::count] {"COMPLEX", "SMOOTH", "ERASER", "FADE", "GLUE"};
    const int tool = juce::jlimit (0, DrawTool::count - 1, drawTool);

    g.setFont (Theme::uiFont (9.5f));
    g.setColour (Theme::textDim().withAlpha (0.85f));
    g.drawText (canDrawAtCurrentZoom() ? hints[tool] : "zoom in to 25 ms or less to draw",
        juce::Rectangle<int> ((int) plotLeft + 8, (int) plotTop + 20, 460, 12), juce::Justification::centredLeft, true);

    // The tool button.
    const float bx = pr - 118.0f;
    g.setColour (Theme::panel());
    g.fillRoundedRectangle (bx, 20.0f, 118.0f, 16.0f, 4.0f);
    g.setColour (gridColour);
    g.drawRoundedRectangle (bx, 20.0f, 118.0f, 16.0f, 4.0f, 1.0f);
    // Scaling comes before the translation, so the offset stays in screen pixels and puts the
    // icon's origin at y 28, the middle of the button. No icon is drawn if makeToolIcon returns
    // null.
    if (auto icon = makeToolIcon (drawTool, Theme::accent()))
        icon->draw (g, 1.0f, juce::AffineTransform::scale (0.75f).translated (bx + 12.0f, 28.0f));
    g.setFont (Theme::uiFont (9.5f, juce::Font::bold));
    g.setColour (Theme::text());
    g.drawText (toolNames[tool], juce::Rectangle<float> (bx + 24.0f, 20.0f, 78.0f, 16.0f), juce::Justification::centredLeft, true);
    juce::Path arrow;
    arrow.startNewSubPath (pr - 12.0f, 26.0f);
    arrow.lineTo (pr - 9.0f, 29.5f);
    arrow.lineTo (pr - 6.0f, 26.0f);
    g.setColour (Theme::textDim());
    g.strokePath (arrow, juce::PathStrokeType (1.4f));

    // The stroke under way, as it will be applied.
    const auto prepared = prepareStroke (strokeTool);
    // One point makes no line, and an empty stroke has no front() to start the path from.
    if (prepared.size() < 2)
        return;

    const float secs = lengthSeconds();
    // Stroke points are pairs of seconds and sample level. Time is divided by the length because
    // timeToX takes a fraction, and the level is subtracted because screen y grows downwards.
    const auto toScreen = [&] (const std::pair<float, float>& p)
    {
        return juce::Point<float> (timeToX (p.first / secs), centreY - halfH * p.second);
    };
    juce::Path path;
    path.startNewSubPath (toScreen (prepared.front()));
    for (size_t i = 1; i < prepared.size(); ++i)
        path.lineTo (toScreen (prepared[i]));

    // Goes by strokeTool, the tool of the stroke in progress, whereas the button above shows
    // drawTool; the two are separate members.
    switch (strokeTool)
    {
        case DrawTool::eraser:
            g.setColour (Theme::textDim().withAlpha (0.35f));
            g.strokePath (path, curveStroke (22.0f));
            g.setColour (Theme::text().withAlpha (0.7f));
            g.strokePath (path, curveStroke (1.0f));
            break;

        case DrawTool::glue:
        {
            // Glue needs the raw start and end of the drag, and the size check above covered only
            // the prepared points. The arrow stays level at the height of the start point, so
            // vertical movement does not affect it.
            if (stroke.empty())
                break;
            const float x1 = timeToX (stroke.front().first / secs), x2 = timeToX (stroke.back().first / secs);
            const float y = centreY - halfH * stroke.front().second;
            g.setColour (Theme::accent());
            g.fillEllipse (x1 - 4.0f, y - 4.0f, 8.0f, 8.0f);
            g.drawArrow ({x1, y, x2, y}, 2.0f, 9.0f, 9.0f);
            g.setColour (Theme::accent().withAlpha (0.4f));
            fillWholePixels (g, x2, plotTop, 1.0f, ph);
            break;
        }

        case DrawTool::fade:
        {
            const float x1 = toScreen (prepared.front()).x, x2 = toScreen (prepared.back()).x;
            // The prepared points give the extent of the fade, but its direction is read from the
            // raw stroke: a drag that ends earlier in time than it began is a fade out, drawn
            // falling from the top of the plot to the bottom.
            const bool fadeOut = stroke.size() >= 2 && stroke.front().first > stroke.back().first;
            g.setColour (Theme::accent().withAlpha (0.12f));
            g.fillRect (juce::Rectangle<float> (x1, plotTop, x2 - x1, ph));
            g.setColour (Theme::accent());
            g.drawLine (x1, fadeOut ? plotTop : plotBottom(), x2, fadeOut ? plotBottom() : plotTop, 1.5f);
            break;
        }

        default:
            g.setColour (Theme::accent());
            g.strokePath (path, curveStroke (2.0f));
            break;
    }
}

void EnvelopeEditor::paintKnobTitle (juce::Graphics& g)
{
    g.setFont (Theme::capsFont());
    g.setColour (Theme::accent().withAlpha (0.9f));
    g.drawText (juce::String (knobCurveTitles[clampedCurveIndex()]) + " CURVE",
        juce::Rectangle<int> ((int) plotLeft + 8, (int) plotTop + 6, 160, 14), juce::Justification::centredLeft, true);
    g.setFont (Theme::uiFont (9.5f));
    g.setColour (Theme::textDim().withAlpha (0.8f));
    g.drawText ("starts on the knob; turning the knob moves the whole curve",
        juce::Rectangle<int> ((int) plotLeft + 8, (int) plotTop + 20, 320, 12), juce::Justification::centredLeft, true);
}

// Index i must be 0 to 3, since stage i spans b[i] to b[i + 1]. An empty result means that no
// label should be drawn; paintStageStrip depends on this in both of its passes.
juce::String EnvelopeEditor::stageLabel (int i) const
{
    const auto sb = envelopes.getStageBoundaries();
    const float b[] {0.0f, sb.attackEnd, sb.punchEnd, sb.bodyEnd, 1.0f};
    // With an empty attack the second stage is where the attack is heard.
    const char* const names[] {"ATTACK", sb.attackEnd > 0.0001f ? "PUNCH" : "ATTACK", "BODY", "TAIL"};
    // Clamping to the plot makes S - R the visible width, so a stage scrolled out of view shrinks
    // to zero and gets no label.
    const float R = juce::jlimit (plotLeft, plotRight(), timeToX (b[i]));
    const float S = juce::jlimit (plotLeft, plotRight(), timeToX (b[i + 1]));
    const bool active = i == draggedStage;
    // A resting stage needs more than 52 visible pixels for its name, while the dragged one needs
    // only 2 because its label may run over its neighbours.
    if (S - R < 2.0f || (! active && ! (S - R - 6.0f > 46.0f)))
        return {};

    const float gain = finiteOr (processor.getParameterValue (stageGainParamId (i)), 0.0f);
    juce::String label (names[i]);
    // Gains up to 0.05 dB are left out, as they would read as about zero with one decimal, but the
    // dragged stage shows even 0.0. Only the plus sign is added by hand; a gain of 3 on the second
    // stage reads "PUNCH  +3.0 dB".
    if (active || std::abs (gain) > 0.05f)
        label << "  " << (gain > 0.0f ? "+" : "") << juce::String (gain, 1) << " dB";
    return label;
}

void EnvelopeEditor::paintStageStrip (juce::Graphics& g)
{
    const auto sb = envelopes.getStageBoundaries();
    // Must match the boundaries in stageLabel, or names and handles would belong to different
    // spans.
    const float b[] {0.0f, sb.attackEnd, sb.punchEnd, sb.bodyEnd, 1.0f};
    const float pr = plotRight();

    // Stays the current font for the rest of the method, where the width of the dragged label is
    // measured with it.
    g.setFont (Theme::uiFont (8.5f, juce::Font::bold).withExtraKerningFactor (0.12f));
    for (int i = 0; i < 4; ++i)
    {
        const float R = juce::jlimit (plotLeft, pr, timeToX (b[i]));
        const float S = juce::jlimit (plotLeft, pr, timeToX (b[i + 1]));
        if (S - R < 2.0f)
            continue;

        const float gain = finiteOr (processor.getParameterValue (stageGainParamId (i)), 0.0f);
        const bool active = i == draggedStage;
        const bool lit = std::abs (gain) > 0.05f;

        g.setColour (gridColour.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (R, 29.0f, S - R - 1.0f, 1.0f));
        if (i > 0)
            g.fillRect (juce::Rectangle<float> (R, 10.0f, 1.0f, 20.0f));

        // -24 dB at y 28, 0 dB at 16, +8 dB at 12.
        const float hy = 28.0f - (gain + 24.0f) * 0.5f;
        g.setColour (active ? Theme::accent() : lit ? Theme::accent().withAlpha (0.8f)
                                                    : Theme::textDim().withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (R + 5.0f, hy - 1.0f, 3.0f, 3.0f));
        g.fillRect (juce::Rectangle<float> (R + 6.0f, hy, 1.0f, 28.0f - hy));

        // The dragged stage still gets its handle here, but its text waits until all the others
        // are painted.
        const auto label = active ? juce::String() : stageLabel (i);
        if (label.isEmpty())
            continue;
        g.setColour (Theme::textDim().withAlpha (0.85f));
        g.drawText (label, juce::Rectangle<float> ((float) (int) (R + 14.0f), 10.0f, juce::jmax (S - R - 16.0f, 60.0f), 17.0f),
            juce::Justification::centredLeft, true);
    }

    // The stage being dragged shows its whole label on top: in a narrow stage it runs on over
    // its neighbours, whose handle and name would otherwise be drawn through it.
    if (draggedStage < 0 || draggedStage > 3)
        return;
    const auto label = stageLabel (draggedStage);
    if (label.isEmpty())
        return;
    const float R = juce::jlimit (plotLeft, pr, timeToX (b[draggedStage]));
    const float S = juce::jlimit (plotLeft, pr, timeToX (b[draggedStage + 1]));
    const float x = (float) (int) (R + 14.0f);
    const float textWidth = std::ceil (g.getCurrentFont().getStringWidthFloat (label)) + 2.0f;
    // The box is as wide as the stage allows, at least 60 pixels, and grows to fit the text up to
    // the component's right edge. A 30-pixel stage with 90 pixels of text gets 90 if there is
    // room; a 100-pixel stage with 70 of text keeps its 84.
    const float width = juce::jmax (S - R - 16.0f, 60.0f, juce::jmin (textWidth, (float) getWidth() - x));
    // Only a box that sticks out of its stage needs the background patch, which wipes the
    // neighbour's handle and name from under the text.
    if (width > S - R - 16.0f)
    {
        g.setColour (Theme::well());
        g.fillRect (juce::Rectangle<float> (x - 2.0f, 10.0f, juce::jmin (textWidth, width) + 4.0f, 19.0f));
    }
    g.setColour (Theme::text());
    g.drawText (label, juce::Rectangle<float> (x, 10.0f, width, 17.0f), juce::Justification::centredLeft, true);
}

// Samples the envelope once per pixel column, both ends included, so a plot 400.5 wide gives 401
// points. With pitchAxis false, values map straight from 0..1 to the plot height and non-finite
// ones fall to the bottom. Point markers use valueToY instead, so outside pitch mode the two
// mappings have to agree for markers to sit on the curve.
juce::Path EnvelopeEditor::buildCurvePath (const Envelope& env, bool pitchAxis) const
{
    juce::Path path;
    const float ph = plotHeight();
    EnvelopeCursor reader (env); // xToTime rises with x, so the cursor reads each segment once

    const int columns = (int) std::floor (plotWidth());
    for (int i = 0; i <= columns; ++i)
    {
        const float x = plotLeft + (float) i;
        const float value = reader.value (xToTime (x));
        const float y = pitchAxis ? valueToY (value) : plotTop + ph - ph * juce::jlimit (0.0f, 1.0f, finiteOr (value, 0.0f));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void EnvelopeEditor::paintCurves (juce::Graphics& g)
{
    // Pitch mode shows the amp curve behind its own, and amp mode the click amp curve. Both are
    // levels from 0 to 1, so they are drawn without the pitch axis even while valueToY works in
    // frequencies.
    const Envelope* reference = mode == Mode::pitch ? &envelopes.amp : mode == Mode::amp ? &envelopes.clickAmp
                                                                                         : nullptr;
    if (reference != nullptr)
    {
        g.setColour (Theme::textDim().withAlpha ((juce::uint8) 0x59));
        g.strokePath (buildCurvePath (*reference, false), curveStroke (1.0f));
    }

    const auto& curve = currentCurve();
    g.setColour (drawMode ? Theme::accent().withAlpha (0.25f) : Theme::accent());
    g.strokePath (buildCurvePath (curve, mode == Mode::pitch), curveStroke (2.0f));

    // Segment i joins points i and i + 1. Writing the test as i + 1 < size avoids the unsigned
    // wrap-around that size - 1 would give for an empty curve.
    for (size_t i = 0; i + 1 < curve.points.size(); ++i)
    {
        if (! bendHandleShown ((int) i))
            continue;
        const auto pos = bendHandlePosition ((int) i);
        const bool hot = (int) i == hoveredBend || (int) i == draggedBend;
        g.setColour (hot ? Theme::text() : Theme::accent().withAlpha (0.7f));
        g.fillEllipse (pos.x - 2.5f, pos.y - 2.5f, 5.0f, 5.0f);
    }
}

void EnvelopeEditor::paintPoints (juce::Graphics& g)
{
    const auto& pts = currentCurve().points;
    // Counts the locked points of the whole curve, including those out of view, so scrolling does
    // not switch the guide lines on and off.
    int lockCount = 0;
    for (const auto& p : pts)
        lockCount += p.lock ? 1 : 0;

    const float top = plotTop, ph = plotHeight(), bottom = plotBottom(), pr = plotRight();
    const auto faint = Theme::accent().withAlpha ((juce::uint8) 0x8c);

    for (int k = 0; k < (int) pts.size(); ++k)
    {
        const auto& p = pts[(size_t) k];
        const float x = timeToX (p.t);
        // The one-pixel margin keeps a point on the plot's edge from vanishing through rounding.
        if (! pointInView (p) || x < plotLeft - 1.0f || x > pr + 1.0f)
            continue;

        const float y = valueToY (p.v);
        const bool hot = k == hoveredPoint || k == draggedPoint;
        const bool sel = selection.count (k) > 0;
        const auto mc = hot || sel ? Theme::text() : Theme::accent();

        if (p.keyFrom && mode == Mode::pitch)
        {
            g.setColour (faint);
            for (float dy = top; dy < bottom; dy += 6.0f)
                g.fillRect (juce::Rectangle<float> (x, dy, 1.0f, 3.0f));
            g.setFont (Theme::uiFont (9.5f, juce::Font::bold));
            g.drawText ("KEY", juce::Rectangle<float> (x + 4.0f, top + 2.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);
        }

        if (p.lock)
        {
            // With seven or more locked points the full-height guides are dropped, and the square
            // marker alone shows the lock.
            if (lockCount <= 6)
            {
                g.setColour (Theme::accent().withAlpha ((juce::uint8) 0x40));
                fillWholePixels (g, x, top, 1.0f, ph);
            }
            g.setColour (Theme::well());
            g.fillRect (juce::Rectangle<float> (x - 5.5f, y - 5.5f, 11.0f, 11.0f));
            g.setColour (mc);
            g.drawRect (juce::Rectangle<float> (x - 5.0f, y - 5.0f, 10.0f, 10.0f), 1.6f);
            if (hot || sel)
                g.fillRect (juce::Rectangle<float> (x - 2.5f, y - 2.5f, 5.0f, 5.0f));
        }
        else
        {
            g.setColour (Theme::well());
            g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);
            g.setColour (mc);
            g.drawEllipse (x - 4.5f, y - 4.5f, 9.0f, 9.0f, 1.6f);
            if (hot || sel)
                g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        }

        // The value entry open on the point shows its value; the read-out would stick out behind it.
        if (! hot || (k == editingPoint && valueEditor.isVisible()))
            continue;

        const auto text = pointReadout (p);
        const auto font = Theme::uiFont (11.0f);
        const float w = font.getStringWidthFloat (text) + 12.0f;
        // The read-out sits to the upper right of the point but is held inside the plot: with the
        // right edge at 500, a width of 80 and x at 450, it starts at 420 instead of 462. Near the
        // top it stops at the plot's upper edge.
        const float bx = juce::jmin (pr - w, x + 12.0f);
        const float by = juce::jmax (y - 24.0f, top);
        g.setColour (Theme::panel());
        g.fillRoundedRectangle (bx, by, w, 16.0f, 3.0f);
        g.setFont (font);
        g.setColour (Theme::text());
        g.drawText (text, juce::Rectangle<int> ((int) (bx + 6.0f), (int) by, (int) w, 16), juce::Justification::centredLeft, true);
    }
}

juce::String EnvelopeEditor::pointReadout (const EnvelopePoint& p) const
{
    juce::String text;
    const float v = finiteOr (p.v, 0.0f);

    if (mode == Mode::pitch)
    {
        // As the value formatter: the note of a pitch at or below 1 Hz is taken at 1 Hz, and a
        // note outside 0..127 has no name.
        const float f = v * pitchFactor();
        // Fractional MIDI note; the nearest note gives the name and the remainder, at most 50
        // either way, the cents. A sounding 445 Hz gives about 69.196, hence "445.0 Hz  A3 +20
        // ct". The limits keep log2 away from zero and negative input.
        const float m = 12.0f * std::log2 (juce::jlimit (1.0f, 1.0e7f, f) / 440.0f) + 69.0f;
        const int n = juce::roundToInt (m);
        const int cents = juce::roundToInt ((m - (float) n) * 100.0f);
        text << juce::String (f, 1) << " Hz  " << noteName (n);
        if (cents != 0)
            text << " " << (cents > 0 ? "+" : "") << cents << " ct";
    }
    else if (mode == Mode::knob)
    {
        text = knobValueText (v);
    }
    else
    {
        // Limiting before the multiplication caps the result at 100 million, which fits an int.
        text << juce::roundToInt (juce::jlimit (-1.0e6f, 1.0e6f, v) * 100.0f) << " %";
    }

    // The limit keeps the cast below within int range. That cast truncates, so 12.9 ms reads "12
    // ms".
    const float ms = juce::jlimit (-1.0e9f, 1.0e9f, lengthMs() * finiteOr (p.t, 0.0f));
    text << "   " << (int) ms << " ms";
    if (p.lock)
        text << "   locked";
    return text;
}
