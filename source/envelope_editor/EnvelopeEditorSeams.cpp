#include "envelope_editor/EnvelopeEditor.h"

// Seams: the DRAW tools' strokes, menu, icons and cursors are filled in by their own step. Each
// does the least that keeps the rest of the editor correct until then.

void EnvelopeEditor::showToolMenu()
{
}

void EnvelopeEditor::beginStroke (const juce::MouseEvent&)
{
    stroke.clear();
}

void EnvelopeEditor::extendStroke (const juce::MouseEvent&)
{
}

void EnvelopeEditor::finishStroke()
{
    stroke.clear();
    repaint();
}

std::vector<std::pair<float, float>> EnvelopeEditor::prepareStroke (int) const
{
    return {};
}

std::unique_ptr<juce::Drawable> EnvelopeEditor::makeToolIcon (int, juce::Colour) const
{
    return nullptr;
}

juce::MouseCursor EnvelopeEditor::toolCursor (int) const
{
    return juce::MouseCursor::CrosshairCursor;
}
