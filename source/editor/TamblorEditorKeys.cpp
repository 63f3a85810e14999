#include "editor/TamblorEditor.h"

// The window's own keys. The curve editor's editing keys reach it from anywhere in the window:
// Delete and Backspace, and undo and redo (Ctrl+Z, Ctrl+Shift+Z) so they act on the curves.
bool TamblorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isCommandDown() && ! mods.isAltDown();

    if (plain && key.isKeyCode (juce::KeyPress::escapeKey) && importPanel.isVisible())
    {
        importPanel.setVisible (false);
        return true;
    }

    if (plain && (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)))
        return envelopeEditor.keyPressed (key);

    const bool undoKey = mods.isCommandDown() && ! mods.isAltDown()
                         && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'Z';
    if (undoKey)
        return envelopeEditor.keyPressed (key);

    return false;
}
