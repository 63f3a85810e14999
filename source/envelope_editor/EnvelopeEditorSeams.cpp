#include "envelope_editor/EnvelopeEditor.h"

// Seams: the keyboard commands, clipboard, point menu and value entry, and the glue are filled
// in by their own steps. Each does the least that keeps the rest of the editor correct until then.

bool EnvelopeEditor::keyPressed (const juce::KeyPress& key)
{
    // Undo or redo under a held button would replace the curve the gesture is editing.
    const bool buttonDown = draggedPoint >= 0 || draggedBend >= 0 || draggedStage >= 0 || rubberBandActive || zoomBarDragging || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    const bool undoOrRedo = key.getModifiers().isCommandDown() && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'Z';
    if (buttonDown && undoOrRedo)
        return true;

    return false;
}

juce::String EnvelopeEditor::getTooltip()
{
    if (drawMode)
        return drawModeTooltip();
    return {};
}

void EnvelopeEditor::showPointMenu (int, juce::Point<int>)
{
}

void EnvelopeEditor::openValueEntry (int)
{
}

void EnvelopeEditor::applyTypedValue (const juce::String&)
{
}

void EnvelopeEditor::closeValueEntry (bool giveFocusBack)
{
    valueEditor.setVisible (false);
    editingPoint = -1;
    if (giveFocusBack && isShowing())
        grabKeyboardFocus();
}

void EnvelopeEditor::glueWaveform (double, double)
{
}
