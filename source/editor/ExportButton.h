#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamblorProcessor;

// EXPORT: a click saves the kick as a WAV file, a drag takes it out of the window as a file.
class ExportButton : public juce::TextButton
{
public:
    explicit ExportButton (TamblorProcessor& processorToUse);

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    TamblorProcessor* processor;
    bool dragStarted = false;
    std::unique_ptr<juce::FileChooser> saveChooser;
};
