#include "envelope_editor/EnvelopeEditor.h"

#include "processor/TamblorProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// EnvelopeEditorPaint.cpp defines the same value again. Change both together, or the zoom bar is
// grabbed at a different place from where the plot is drawn.
constexpr float plotLeft = 52.0f;
constexpr float minPointGap = 0.002f; // normalised time kept between dragged points and their neighbours
} // namespace

//==============================================================================
void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    pressClicks = pressedElsewhere ? 1 : e.getNumberOfClicks();
    pressedElsewhere = false;

    if (plotIsEmpty())
        return;

    // A release that never arrived leaves no host gesture open.
    if (stageGestureOpen)
        releaseStrip();

    // A press here takes the keyboard from an open value entry, which closes as it does when
    // it loses the focus.
    if (editingPoint >= 0)
        closeValueEntry (false);
    if (isShowing())
        grabKeyboardFocus();

    const auto pos = e.position;

    if (drawMode)
    {
        if (toolButtonArea().contains (pos))
        {
            showToolMenu();
            return;
        }
        if (stageStripArea().contains (pos))
            return;
        if (plotArea().contains (pos) && ! e.mods.isPopupMenu())
        {
            beginStroke (e);
            return;
        }
    }
    else if (logToggleArea().contains (pos))
    {
        setLogTime (! logTime);
        if (onLogTimeChanged)
            onLogTimeChanged (logTime);
        return;
    }

    if (stageStripArea().contains (pos))
    {
        pressStrip (e);
        return;
    }

    const int hit = hitTestPoint (pos);

    // The zoom bar's grab zone is widened by 4 px above and below its track.
    if (hit < 0 && isZoomed() && zoomBarGrabZone().contains (pos))
    {
        zoomBarDragging = true;
        const auto thumb = zoomBarThumb();
        zoomBarGrabOffset = thumb.contains (pos) ? pos.x - thumb.getX() : thumb.getWidth() * 0.5f;
        mouseDrag (e);
        return;
    }

    if (e.mods.isPopupMenu())
        pressRightButton (e, hit);
    else
        pressForEdit (e, hit);
}

void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (plotIsEmpty())
        return;

    // Tested before draw mode, because the zoom bar can be dragged there too and the move would
    // otherwise extend a stroke.
    if (zoomBarDragging)
    {
        const float span = viewEnd - viewStart;
        // The thumb is at least 14 px wide, so its free travel is the plot width less this width.
        // With a 400 px plot and a span of 0.25 the thumb is 100 px; its left edge at 150 px gives
        // u = 150 / 300 = 0.5 and a view of 0.375 to 0.625.
        const float w = juce::jmax (plotWidth() * span, 14.0f);
        const float u = juce::jlimit (0.0f, 1.0f, (e.position.x - zoomBarGrabOffset - plotLeft) / juce::jmax (plotWidth() - w, 1.0f));
        viewStart = (1.0f - span) * u;
        viewEnd = viewStart + span;
        rebuildWaveformPath();
        return;
    }

    if (drawMode)
    {
        extendStroke (e);
        return;
    }

    if (draggedStage >= 0)
        dragStrip (e);
    else if (rubberBandActive)
        dragRubberBand (e);
    else if (draggedPoint >= 0)
        dragPoints (e);
    else if (draggedBend >= 0)
        dragBend (e);
}

// The zoom bar and the strip return early because they do not use the point and bend state that
// endGesture clears. A stroke is finished first and then goes through endGesture as well.
void EnvelopeEditor::mouseUp (const juce::MouseEvent&)
{
    if (zoomBarDragging)
    {
        zoomBarDragging = false;
        repaint();
        return;
    }

    if (draggedStage >= 0)
    {
        releaseStrip();
        return;
    }

    if (drawMode)
        finishStroke();

    // Nothing is committed here: drags commit as they go.
    endGesture();
}

void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (plotIsEmpty() || e.mods.isPopupMenu() || drawMode || pressClicks < 2)
        return;

    const auto pos = e.position;

    // Below the zoom bar: the whole note again.
    if (pos.y > plotBottom() + 6.0f)
    {
        resetView();
        return;
    }

    // The strip, the LIN/LOG control and the zoom bar took both presses themselves, as mouseDown
    // routes them.
    const int c = hitTestPoint (pos);
    if (stageStripArea().contains (pos) || logToggleArea().contains (pos) || (c < 0 && isZoomed() && zoomBarGrabZone().contains (pos)))
        return;

    auto& curve = currentCurve();
    const int count = (int) curve.points.size();

    if (c > 0 && (mode == Mode::pitch || c < count - 1))
    {
        scheduleDeletion (c);
        return;
    }
    if (c == 0)
        return;

    const int k = hitTestBend (pos);
    if (k >= 0)
    {
        // An already straight segment is no edit, so no undo step either.
        if (curve.points[(size_t) k].c != 0.0f)
        {
            processor.pushUndo (false);
            curve.points[(size_t) k].c = 0.0f;
            commitEnvelopes();
        }
        return;
    }

    if (c < 0 && plotArea().contains (pos))
    {
        processor.pushUndo (false);
        const float t = juce::jlimit (0.001f, 0.999f, xToTime (pos.x));
        selection = {curve.insertPoint (t)};
        commitEnvelopes();
    }
}

void EnvelopeEditor::mouseMove (const juce::MouseEvent& e)
{
    lastMousePos = e.position;

    const int p = hitTestPoint (e.position);
    const int b = p < 0 ? hitTestBend (e.position) : -1;
    if (p != hoveredPoint || b != hoveredBend)
    {
        hoveredPoint = p;
        hoveredBend = b;
        repaint();
    }

    updateMouseCursor (e.position, e.mods);
}

void EnvelopeEditor::updateMouseCursor (juce::Point<float> pos, const juce::ModifierKeys& mods)
{
    if (drawMode)
    {
        if (plotArea().contains (pos) && ! toolButtonArea().contains (pos))
            setMouseCursor (toolCursor (toolForModifiers (mods)));
        else
            setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    setMouseCursor (hoveredPoint >= 0   ? juce::MouseCursor::DraggingHandCursor
                    : hoveredBend >= 0 ? juce::MouseCursor::UpDownResizeCursor
                                       : juce::MouseCursor::NormalCursor);
}

// A modifier pressed or let go over the plot changes the tool a press would use: the cursor
// shows it without waiting for the mouse to move.
void EnvelopeEditor::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (drawMode)
        updateMouseCursor (lastMousePos, mods);
    juce::Component::modifierKeysChanged (mods);
}

void EnvelopeEditor::mouseExit (const juce::MouseEvent&)
{
    lastMousePos = {-1.0f, -1.0f}; // a paste lands at the copied times again
    hoveredPoint = hoveredBend = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void EnvelopeEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (plotIsEmpty() || ! std::isfinite (wheel.deltaX) || ! std::isfinite (wheel.deltaY))
        return;

    const float span = viewEnd - viewStart;
    const bool sideways = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);

    if (e.mods.isShiftDown() || sideways)
    {
        const float delta = sideways ? wheel.deltaX : wheel.deltaY;
        // The step scales with the visible span, so panning feels the same at any zoom: with a
        // span of 0.2, a delta of 0.5 shifts the view by 0.05, a quarter of what is visible. The
        // limit keeps the view inside 0..1.
        viewStart = juce::jlimit (0.0f, 1.0f - span, viewStart - delta * span * 0.5f);
        viewEnd = viewStart + span;
        rebuildWaveformPath();
        return;
    }

    if (std::abs (wheel.deltaY) < 0.00001f)
        return;

    // Wheel up zooms in; the view position under the pointer stays under it.
    zoomAround (viewPositionAt (e.position.x), std::pow (0.5f, 2.0f * wheel.deltaY));
}

void EnvelopeEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    if (plotIsEmpty() || ! std::isfinite (scaleFactor))
        return;
    // A pinch factor above 1 means closer, so the span factor is its reciprocal. The floor of 0.01
    // rules out a division by zero and limits one event to a factor of 100.
    zoomAround (viewPositionAt (e.position.x), 1.0f / juce::jmax (scaleFactor, 0.01f));
}

//==============================================================================
// The stage strip: one undo step and one host change gesture per press that changes a gain.
void EnvelopeEditor::pressStrip (const juce::MouseEvent& e)
{
    draggedStage = stageAt (e.position.x);
    stageDragStart = e.position;
    stageDragStartDb = processor.getParameterValue (stageGainParamId (draggedStage));
    stageGestureOpen = false;

    if (pressClicks >= 2)
    {
        if (std::abs (stageDragStartDb) > 1.0e-6f)
        {
            auto* param = processor.parameters.getParameter (stageGainParamId (draggedStage));
            processor.pushUndo (false);
            if (param != nullptr)
                param->beginChangeGesture();
            processor.setParameterValue (stageGainParamId (draggedStage), 0.0f);
            if (param != nullptr)
                param->endChangeGesture();
            ++processor.changeCounter;
        }
        draggedStage = -1;
    }
    repaint();
}

// The gain is computed from the values stored at the press, not from the last move, so returning
// to the start restores it. From -20 dB, 40 px upwards gives -10 dB.
void EnvelopeEditor::dragStrip (const juce::MouseEvent& e)
{
    const auto id = stageGainParamId (draggedStage);

    // 4 px per dB, upwards raises.
    const float dB = juce::jlimit (-24.0f, 8.0f, stageDragStartDb - (e.position.y - stageDragStart.y) * 0.25f);

    // The undo step and the host gesture open together at the first move that changes the gain, so
    // a plain click leaves no trace in either.
    if (! stageGestureOpen)
    {
        if (std::abs (dB - processor.getParameterValue (id)) < 1.0e-6f)
            return;
        processor.pushUndo (false);
        if (auto* param = processor.parameters.getParameter (id))
            param->beginChangeGesture();
        stageGestureOpen = true;
    }

    processor.setParameterValue (id, dB);
    ++processor.changeCounter;
    repaint();
}

void EnvelopeEditor::releaseStrip()
{
    // The gesture must end on the parameter it began on, so this has to run before draggedStage is
    // reset.
    if (stageGestureOpen)
        if (auto* param = processor.parameters.getParameter (stageGainParamId (draggedStage)))
            param->endChangeGesture();

    stageGestureOpen = false;
    draggedStage = -1;
    repaint();
}

//==============================================================================
void EnvelopeEditor::pressRightButton (const juce::MouseEvent& e, int hit)
{
    if (hit >= 0 && selection.count (hit) == 0)
        selection = {hit};

    ++rightClickCounter;

    if (pressClicks >= 2)
    {
        if (mode == Mode::pitch && hit >= 0)
            openValueEntry (hit);
        repaint();
        return;
    }

    // The menu opens a moment later, unless a second right click replaced it by the value entry.
    // It is about the curve and point pressed: a key, a tab or the host may change them first.
    const int generation = rightClickCounter;
    const auto screenPos = localPointToGlobal (e.position).roundToInt();
    const auto target = pointRef (hit);
    juce::Component::SafePointer<EnvelopeEditor> safe (this);
    juce::Timer::callAfterDelay (260, [safe, generation, target, screenPos]
        {
        if (safe != nullptr && safe->rightClickCounter == generation && safe->isSameCurve (target))
            safe->showPointMenu (safe->resolve (target), screenPos); });
    repaint();
}

void EnvelopeEditor::pressForEdit (const juce::MouseEvent& e, int hit)
{
    const auto pos = e.position;
    draggedPoint = hit;
    draggedBend = hit < 0 ? hitTestBend (pos) : -1;
    pressPos = pos;
    editSnapshot = currentCurve().points;
    rubberBandActive = false;
    gestureMode = mode;
    gestureCurve = clampedCurveIndex();
    gestureUndoPushed = false;
    dragFine = e.mods.isCommandDown() ? 0.2f : 1.0f;

    if (hit >= 0)
    {
        if (e.mods.isShiftDown())
        {
            if (selection.erase (hit) == 0)
                selection.insert (hit);
        }
        else if (selection.count (hit) == 0)
        {
            selection = {hit}; // a press on a selected point keeps the group for a group drag
        }
    }
    else if (draggedBend < 0)
    {
        if (! e.mods.isShiftDown())
            selection.clear();
        rubberBandActive = true;
        rubberBand = {pos, pos};
    }

    if (draggedBend >= 0)
        bendAtPress = editSnapshot[(size_t) draggedBend].c;

    repaint();
}

// Mode, knob curve or point count can change while the button is held, for example through a
// delayed deletion. The snapshot's indices would then address the wrong points. A bend belongs to
// the segment between points k and k + 1, hence the check on draggedBend + 1.
bool EnvelopeEditor::gestureStillValid() const
{
    const auto count = currentCurve().points.size();
    return mode == gestureMode && (mode != Mode::knob || clampedCurveIndex() == gestureCurve) && count == editSnapshot.size() && draggedPoint < (int) count && draggedBend + 1 < (int) count;
}

void EnvelopeEditor::endGesture()
{
    draggedPoint = -1;
    draggedBend = -1;
    rubberBandActive = false;
    gestureMode = -1;
    repaint();
}

// A drag sends many moves; the flag, cleared at each press, folds them into one undo step.
void EnvelopeEditor::pushUndoOnce()
{
    if (! gestureUndoPushed)
    {
        processor.pushUndo (false);
        gestureUndoPushed = true;
    }
}

void EnvelopeEditor::scheduleDeletion (int index)
{
    const auto& p = currentCurve().points[(size_t) index];
    const int generation = ++doubleClickCounter;
    const int carriedMode = mode;
    const int carriedCurve = clampedCurveIndex();
    const float t = p.t, v = p.v;

    // Deleted only if, 350 ms later, the same point of the same curve is still there.
    juce::Component::SafePointer<EnvelopeEditor> safe (this);
    juce::Timer::callAfterDelay (350, [safe, generation, carriedMode, carriedCurve, index, t, v]
        {
        if (safe == nullptr)
            return;
        auto& ed = *safe.getComponent();
        if (ed.doubleClickCounter != generation || ed.mode != carriedMode || ed.clampedCurveIndex() != carriedCurve)
            return;

        // A curve keeps two points.
        auto& pts = ed.currentCurve().points;
        if (! (index > 0 && index < (int) pts.size() && pts.size() > 2))
            return;
        const auto& now = pts[(size_t) index];
        if (std::abs (now.t - t) > 1.0e-6f || std::abs (now.v - v) > 1.0e-5f * juce::jmax (1.0f, std::abs (v)))
            return;

        ed.processor.pushUndo (false);
        pts.erase (pts.begin() + index);
        ed.selection.clear();
        ed.hoveredPoint = -1;
        ed.commitEnvelopes(); });
}

//==============================================================================
void EnvelopeEditor::dragRubberBand (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    // The corners are sorted so that dragging up or left still gives a rectangle with positive
    // size.
    rubberBand = {juce::jmin (pos.x, pressPos.x), juce::jmin (pos.y, pressPos.y),
        std::abs (pressPos.x - pos.x), std::abs (pressPos.y - pos.y)};

    const auto& pts = currentCurve().points;
    for (int i = 0; i < (int) pts.size(); ++i)
    {
        const auto& p = pts[(size_t) i];
        if (rubberBand.contains (timeToX (p.t), valueToY (p.v)))
            selection.insert (i);
        else if (! e.mods.isShiftDown())
            selection.erase (i); // with shift the band only adds
    }
    repaint();
}

// Moves the selection by one time offset, so points outside the view keep their place relative
// to the pointer. The offset is limited so that the group keeps its spacing and order; values
// move and clamp point by point, as the axis does.
void EnvelopeEditor::dragPoints (const juce::MouseEvent& e)
{
    if (! gestureStillValid())
    {
        endGesture();
        return;
    }

    auto& pts = currentCurve().points;
    const int last = (int) pts.size() - 1;
    const float fine = e.mods.isCommandDown() ? 0.2f : 1.0f;
    reanchorOnFineChange (fine, e.position);
    const float dx = (e.position.x - pressPos.x) * fine;
    const float dy = (e.position.y - pressPos.y) * fine;
    const bool shift = e.mods.isShiftDown();
    const bool pitchMode = mode == Mode::pitch;

    // The first point never moves in time; outside the pitch curve neither does the last.
    const auto movesInTime = [&] (int i)
    {
        return ! shift && i != 0 && (i != last || pitchMode) && selection.count (i) > 0;
    };

    // The offset follows the pressed point, or, when that one is fixed in time, the first
    // selected point that can move.
    int ref = draggedPoint;
    if (! movesInTime (ref))
        for (const int l : selection)
            if (l >= 0 && l <= last && movesInTime (l))
            {
                ref = l;
                break;
            }

    float dt = 0.0f;
    if (dx != 0.0f && movesInTime (ref))
    {
        const float span = viewEnd - viewStart;
        const float refT = editSnapshot[(size_t) ref].t;
        dt = viewToTime (timeToView (refT) + dx / plotWidth() * span) - refT;

        float lo = -std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::max();
        for (const int l : selection)
        {
            if (l < 0 || l > last || ! movesInTime (l))
                continue;

            float lower = minPointGap;
            for (int i = l - 1; i >= 0; --i)
                if (! movesInTime (i))
                {
                    lower = editSnapshot[(size_t) i].t + minPointGap;
                    break;
                }

            float upper = l == last ? 1.0f : 1.0f - minPointGap;
            for (int j = l + 1; j <= last; ++j)
                if (! movesInTime (j))
                {
                    upper = juce::jmin (upper, editSnapshot[(size_t) j].t - minPointGap);
                    break;
                }

            // A point already beyond a bound may stay there but not go further.
            const float t = editSnapshot[(size_t) l].t;
            lo = juce::jmax (lo, juce::jmin (0.0f, lower - t));
            hi = juce::jmin (hi, juce::jmax (0.0f, upper - t));
        }
        dt = juce::jlimit (lo, hi, dt);
    }

    // Values move in the axis's own domain: ln Hz on the pitch curve (sounding 20..4000 Hz),
    // plain 0..1 elsewhere. Points outside the range are taken from the nearer edge.
    const float pf = pitchFactor();
    const float domLow = pitchMode ? std::log (20.0f / pf) : 0.0f;
    const float domHigh = pitchMode ? std::log (4000.0f / pf) : 1.0f;
    const auto toDomain = [&] (float v)
    {
        const float d = pitchMode ? std::log (juce::jmax (v, 1.0e-6f)) : v;
        return juce::jlimit (domLow, domHigh, std::isfinite (d) ? d : domLow);
    };
    const float dv = dy != 0.0f ? -dy / juce::jmax (plotHeight(), 1.0f) * (domHigh - domLow) : 0.0f;
    const bool snap = pitchMode && e.mods.isAltDown();

    const auto movedValue = [&] (float v)
    {
        const float d = juce::jlimit (domLow, domHigh, toDomain (v) + dv);
        if (! pitchMode)
            return d;
        if (! snap)
            return std::exp (d);

        // The nearest equal-tempered semitone of the sounding pitch.
        const float f = std::exp (d) * pf;
        const int note = juce::roundToInt (12.0f * std::log2 (f / 440.0f) + 69.0f);
        return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f) / pf;
    };

    // Every point starts from the press, so attributes never travel between points.
    bool changed = false;
    for (int i = 0; i <= last; ++i)
    {
        auto p = editSnapshot[(size_t) i];
        if (selection.count (i) > 0)
        {
            if (dt != 0.0f && movesInTime (i))
                p.t += dt;
            if (dv != 0.0f || snap)
                p.v = movedValue (p.v);
        }
        changed = changed || p.t != editSnapshot[(size_t) i].t || p.v != editSnapshot[(size_t) i].v;
        pts[(size_t) i] = p;
    }

    // A press that only selects is no edit: the undo step waits for the first real change.
    if (! changed && ! gestureUndoPushed)
        return;

    pushUndoOnce();
    commitEnvelopes();
}

// cmd pressed or let go mid-drag goes on from where the points are, instead of scaling the whole
// way from the press again (which would throw them back towards it).
void EnvelopeEditor::reanchorOnFineChange (float fine, juce::Point<float> pos)
{
    if (fine == dragFine)
        return;
    dragFine = fine;
    pressPos = pos;
    editSnapshot = currentCurve().points;
    if (draggedBend >= 0)
        bendAtPress = editSnapshot[(size_t) draggedBend].c;
}

void EnvelopeEditor::dragBend (const juce::MouseEvent& e)
{
    if (! gestureStillValid())
    {
        endGesture();
        return;
    }

    auto& curve = currentCurve();
    const auto k = (size_t) draggedBend;
    float target = yToValue (e.position.y);
    if (mode == Mode::pitch)
        target = std::log (juce::jmax (target, 1.0f));

    const float fine = e.mods.isCommandDown() ? 0.2f : 1.0f;
    reanchorOnFineChange (fine, e.position);
    const float c = curve.curveThrough (k, target);
    const float bend = juce::jlimit (-1.0f, 1.0f, bendAtPress + (c - bendAtPress) * fine);

    if (bend == curve.points[k].c && ! gestureUndoPushed)
        return;

    pushUndoOnce();
    curve.points[k].c = bend;
    commitEnvelopes();
}
