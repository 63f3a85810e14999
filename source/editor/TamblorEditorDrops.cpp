#include "editor/AudioFileTypes.h"
#include "editor/TamblorEditor.h"
#include "processor/TamblorProcessor.h"
#include "state/SafeFiles.h"

bool TamblorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (exportButton.isDragOutRunning())
        return false;
    for (const auto& f : files)
        if (f == "<pending-file-drag>" || isSupportedAudioFile (f))
            return true;
    return false;
}

void TamblorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Our own drag-out released over this window: the export is not an import. That drop also
    // ends the drag, whether or not the platform reports the end.
    if (exportButton.isDragOutRunning())
    {
        exportButton.dragOutRunning = false;
        return;
    }
    if (refuseWhileDrawing())
        return;

    // The first full, supported path wins; a FIFO, device or folder under a supported name is
    // reported rather than opened (a FIFO would block).
    juce::String chosen, unreadable;
    for (const auto& f : files)
    {
        if (! isAbsoluteLocalPath (f) || ! isSupportedAudioFile (f))
            continue;
        if (isReadableRegularFile (f))
        {
            chosen = f;
            break;
        }
        if (unreadable.isEmpty() && juce::File (f).exists())
            unreadable = f;
    }

    if (chosen.isEmpty())
    {
        if (unreadable.isNotEmpty())
            showStatus ("CANNOT READ " + juce::File (unreadable).getFileName().toUpperCase());
        return;
    }

    const juce::File file (chosen);
    if (clickArea.contains (x, y))
    {
        // loadClickFile records its own undo step.
        if (! processor.loadClickFile (file))
            showStatus ("CANNOT READ " + file.getFileName().toUpperCase());
        rebuildClickMenu();
        return;
    }
    showImportPanel (file.getFullPathName());
}

bool TamblorEditor::isInterestedInTextDrag (const juce::String& text)
{
    if (exportButton.isDragOutRunning())
        return false;
    const auto path = fileFromDroppedText (text);
    return path.isNotEmpty() && isSupportedAudioFile (path);
}

void TamblorEditor::textDropped (const juce::String& text, int x, int y)
{
    const auto path = fileFromDroppedText (text);
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        filesDropped (juce::StringArray (path), x, y);
}
