#include "look/SharedDefaultLook.h"

SharedDefaultLook::SharedDefaultLook()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Faces resolved before this look was the default stay cached otherwise.
    juce::Typeface::clearTypefaceCache();
}

SharedDefaultLook::~SharedDefaultLook()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
