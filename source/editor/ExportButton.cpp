#include "editor/ExportButton.h"

ExportButton::ExportButton (TamblorProcessor& processorToUse)
    : juce::TextButton ("EXPORT"), processor (&processorToUse)
{
    setTooltip ("Click: save as WAV.  Drag: drop straight into your DAW.");
}

// Seam: the drag-out of a rendered WAV file belongs to the drops-and-export work.
void ExportButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);
}

// Seam: the save dialog belongs to the drops-and-export work.
void ExportButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
    dragStarted = false;
}
