/*
 * Takes a kick sample from the file dialog, or the source already held, through one shared import
 * panel to the processor. Both entry points fill the panel and leave a mode flag and a pending
 * path behind. When a panel button is pressed, applyImportChoice reads them to decide which
 * processor call to make. The split parameter is written just before that call, and the window is
 * refreshed afterwards whatever the outcome.
 */
#include "editor/AudioFileTypes.h"
#include "editor/TamblorEditor.h"
#include "processor/TamblorProcessor.h"
#include "state/SafeFiles.h"

void TamblorEditor::connectImportAndExport()
{
    importButton.onClick = [this]
    { chooseImportFile(); };
    exportButton.onStatus = [this] (const juce::String& text)
    { showStatus (text); };
}

// Returns true when the caller must stop. The notice's toggle is cleared silently, so showing the
// notice does not run the toggle's own callback.
bool TamblorEditor::refuseWhileDrawing()
{
    if (! envelopeEditor.isDrawMode())
        return false;

    drawNoticeShown = true;
    drawNotice.toggle.setToggleState (false, juce::dontSendNotification);
    drawNotice.setVisible (true);
    drawNotice.toFront (false);
    showStatus ("FINISH DRAWING FIRST (CLICK DRAW)");
    return true;
}

void TamblorEditor::chooseImportFile()
{
    if (refuseWhileDrawing())
        return;

    // launchAsync returns at once, so the chooser is kept in a member to outlive this call. The
    // click file dialog uses the same member, so opening either one replaces the other.
    importChooser = std::make_unique<juce::FileChooser> ("Import kick sample", juce::File(), audioFilePatterns(), true);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<TamblorEditor> (this)] (const juce::FileChooser& chooser)
        {
            // The window may be gone by the time the dialog answers. A cancelled dialog gives an
            // empty File, which fails the existence test.
            const auto path = chooser.getResult().getFullPathName();
            if (safe != nullptr && isAbsoluteLocalPath (path) && juce::File (path).existsAsFile())
                safe->showImportPanel (path);
        });
}

void TamblorEditor::showImportPanel (const juce::String& path)
{
    pendingImportPath = path;
    reanalyseMode = false;
    importPanel.noCrossoverToggle.setToggleState (false, juce::dontSendNotification);
    importPanel.crossoverSlider.setValue (processor.getParameterValue ("importSplit"), juce::dontSendNotification);
    // The value was set without notification, so the callback is run by hand to keep what depends
    // on the slider in step. It must be assigned before this point.
    importPanel.crossoverSlider.onValueChange();
    const auto name = isAbsoluteLocalPath (path) ? juce::File (path).getFileName() : path;
    importPanel.configure ("IMPORT", name, false);
}

void TamblorEditor::reanalyseSource()
{
    if (! processor.hasSourceSample())
        return;

    pendingImportPath.clear();
    reanalyseMode = true;
    importPanel.noCrossoverToggle.setToggleState (false, juce::dontSendNotification);
    importPanel.crossoverSlider.setValue (processor.getParameterValue ("importSplit"), juce::dontSendNotification);
    importPanel.crossoverSlider.onValueChange();
    importPanel.configure ("RE-ANALYSE", processor.getStateProperty ("sourceName", {}).toString(), true);
}

// An empty message from the processor means success.
void TamblorEditor::applyImportChoice (int buttonChoice)
{
    importPanel.setVisible (false);
    const auto choice = importPanel.choiceFor (buttonChoice);

    // A failed import must leave the split as it was: a changed split re-cuts the old source
    // asynchronously and so would change the sound after all.
    const auto splitBefore = processor.getParameterValue ("importSplit");
    processor.setParameterValue ("importSplit", (float) importPanel.crossoverSlider.getValue());
    envelopeEditor.resetDrawTool();

    juce::String message;
    // The mode is tested before the path, because reanalyseSource leaves the path empty.
    if (reanalyseMode)
        message = processor.switchImportChoice (choice);
    else if (! isAbsoluteLocalPath (pendingImportPath))
        message = "no file to import";
    else
        message = processor.importSampleFile (juce::File (pendingImportPath), choice);

    if (message.isNotEmpty())
    {
        processor.setParameterValue ("importSplit", splitBefore);
        showStatus ("IMPORT FAILED: " + message.toUpperCase());
    }

    // Also reached after a failure, so the controls show the restored split.
    envelopeEditor.refreshFromProcessor();
    for (auto* knob : knobs)
        knob->updateValueLabel();
    updateModeButton (true);
    resized();
    selectCurveTab (0);
}
