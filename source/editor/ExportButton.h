#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TamblorProcessor;

// EXPORT: a click saves the kick as a WAV file, a drag takes it out of the window as a file.
class ExportButton : public juce::TextButton
{
public:
    explicit ExportButton (TamblorProcessor& processorToUse);
    ~ExportButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Renders the kick and writes it to target (".wav" added when the name lacks it) by way of
    // a temporary file beside it, so a failed write leaves an existing target as it was.
    // False, with onStatus told, when nothing was written.
    bool exportTo (juce::File target);
    // The save dialog's choice: exportTo, after asking when adding ".wav" names an existing file.
    void exportChosen (const juce::File& chosen);
    static juce::File withWavExtension (const juce::File& file);

    // Copies a rendered file over target through a temporary file beside it; false, with target
    // as it was, when anything fails.
    static bool copyOver (const juce::File& rendered, const juce::File& target);

    // The file list an external drag hands to the platform: one encoded file URL.
    static juce::StringArray dragFileList (const juce::File& file);

    bool isDragOutRunning() const noexcept { return dragOutRunning; }

    std::function<void (const juce::String&)> onStatus;

    TamblorProcessor* processor;
    bool dragStarted = false;
    std::unique_ptr<juce::FileChooser> saveChooser;

    // True from the start of a drag-out until the platform reports it finished: the window
    // refuses drops meanwhile, so our own WAV never comes back in as an import or a click.
    bool dragOutRunning = false;

private:
    void openSaveDialog();
    void startDragOut();
    void endDragOut();
};
