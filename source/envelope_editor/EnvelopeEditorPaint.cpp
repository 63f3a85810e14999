#include "envelope_editor/EnvelopeEditor.h"

void EnvelopeEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d20));
}
