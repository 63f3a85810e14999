/*
 * Chooses one help text from the editor's mode, the last mouse position and the hovered handle.
 * The first match returns, so the order of the tests is their priority: draw mode hides every
 * other text, and the general help comes last.
 */
#include "envelope_editor/EnvelopeEditor.h"

juce::String EnvelopeEditor::getTooltip()
{
    if (drawMode)
        return drawModeTooltip();

    if (logToggleArea().contains (lastMousePos))
        return "Time axis: LIN or LOG (the attack enlarged).";

    if (stageStripArea().contains (lastMousePos))
        return "ATTACK / PUNCH / BODY / TAIL: drag a handle up or down for the gain of that part (dB). Double-click: 0 dB.";

    const bool pitchMode = mode == Mode::pitch;
    const auto& pts = currentCurve().points;
    // An index left from a longer curve must not read past the end: with 4 points, 4 fails here
    // and falls through to the later texts.
    if (hoveredPoint >= 0 && hoveredPoint < (int) pts.size())
    {
        juce::String tip ("Point: drag to move (shift = vertical only, cmd = fine");
        if (pitchMode)
            tip << ", alt = snap to semitones";
        tip << "). Double-click or backspace: delete.";
        if (pitchMode)
        {
            const auto& p = pts[(size_t) hoveredPoint];
            tip << " Right-click: Phase lock / Keytrack from here / Set value / Simplify. Right-click twice: type a note, cents or Hz.";
            // Lock and key are separate flags, so a point with both gets both sentences.
            if (p.lock)
                tip << " LOCKED: the waveform keeps its phase here, whatever you change before it.";
            if (p.keyFrom)
                tip << " KEY: from here the pitch follows the MIDI note; before it the thump keeps its own pitch.";
        }
        return tip;
    }

    if (hoveredBend >= 0)
        return "Drag the handle to bend the segment. Double-click: straight again.";

    return "Scroll = zoom, arrows = pan, +/- = zoom, 0 = reset. Double-click on the curve: add a point. Drag on empty space: select points. Cmd+C / Cmd+V: copy / paste points.";
}
