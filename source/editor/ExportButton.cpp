/*
 * Gives one button two export paths: a press released in place opens a save dialog, and a press
 * moved far enough starts a file drag out of the window. dragStarted, cleared on each press,
 * decides between them at release. Both paths have the processor render a temporary WAV; the
 * dialog path copies it over the chosen file, while the drag path hands out the rendered file
 * itself. Both finish later through callbacks that hold a SafePointer, since the button may be
 * gone by then.
 */
#include "editor/ExportButton.h"

#include "editor/OwnWindowDropTarget.h"
#include "processor/TamblorProcessor.h"
#include "state/SafeFiles.h"

ExportButton::ExportButton (TamblorProcessor& processorToUse)
    : juce::TextButton ("EXPORT"), processor (&processorToUse)
{
    setTooltip ("Click: save as WAV.  Drag: drop straight into your DAW.");
}

ExportButton::~ExportButton()
{
    // Once the button is gone the drag's finish callback finds a null pointer and does nothing, so
    // the window has to be told here to take drops again.
    if (dragOutRunning)
        endDragOut();
}

void ExportButton::mouseDown (const juce::MouseEvent& e)
{
    // A drag-out whose release went to the platform's drag loop never reached mouseUp.
    dragStarted = false;
    juce::TextButton::mouseDown (e);
}

void ExportButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);
    if (dragStarted)
        return;

    // A move of 7 pixels still counts as a click, 8 starts the drag. The flag stays set even if
    // the drag cannot start, so the release opens no save dialog.
    if (juce::roundToInt (e.getDistanceFromDragStart()) > 7)
    {
        dragStarted = true;
        startDragOut();
    }
}

void ExportButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
    {
        // A drag never counts as a click.
        dragStarted = false;
        // The base class does not get this release, so the pressed look is cleared by hand.
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::TextButton::mouseUp (e);
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    openSaveDialog();
}

void ExportButton::openSaveDialog()
{
    // The desktop only when there is one; otherwise the home folder.
    auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // launchAsync returns at once, so the chooser is kept in a member; a local one would be
    // destroyed while its dialog is still open.
    saveChooser = std::make_unique<juce::FileChooser> ("Export kick as WAV", folder.getChildFile ("Borvane.wav"), "*.wav", true);
    const auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;
    saveChooser->launchAsync (dialogFlags, [safe = juce::Component::SafePointer<ExportButton> (this)] (const juce::FileChooser& chooser)
        {
            const auto chosen = chooser.getResult();
            // A cancelled dialog gives an empty result.
            if (safe != nullptr && chosen.getFullPathName().isNotEmpty())
                safe->exportChosen (chosen);
        });
}

juce::File ExportButton::withWavExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (".wav") ? file : file.getSiblingFile (file.getFileName() + ".wav");
}

void ExportButton::exportChosen (const juce::File& chosen)
{
    // The dialog warned about the name as typed; a file under the name with ".wav" added was
    // never asked about.
    const auto target = withWavExtension (chosen);
    // Typing "kick" gives the target "kick.wav", which needs its own question if it exists; typing
    // "kick.wav" changes nothing and is exported directly.
    if (target != chosen && target.exists())
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "EXPORT",
            target.getFileName().toUpperCase() + " EXISTS. REPLACE IT?", "REPLACE", "CANCEL", this,
            juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ExportButton> (this), target] (int result)
                {
                    if (result != 0 && safe != nullptr)
                        safe->exportTo (target);
                }));
        return;
    }
    exportTo (target);
}

bool ExportButton::exportTo (juce::File target)
{
    target = withWavExtension (target);

    const juce::File rendered (processor->exportTempWav (-1, 1.0f));
    const auto fail = [this, &target]
    {
        if (onStatus)
            onStatus ("COULD NOT WRITE " + target.getFileName().toUpperCase());
        return false;
    };
    if (rendered.getFullPathName().isEmpty() || ! isReadableRegularFile (rendered))
        return fail();
    // The target already is the rendered file, so there is nothing to copy.
    if (rendered == target)
        return true;

    return copyOver (rendered, target) || fail();
}

bool ExportButton::copyOver (const juce::File& rendered, const juce::File& target)
{
    // The user's file is replaced only once the whole copy is on disk beside it.
    return replaceFileSafely (target, [&rendered] (const juce::File& temp)
        {
            juce::FileInputStream in (rendered);
            juce::FileOutputStream out (temp);
            if (! in.openedOk() || ! out.openedOk())
                return false;
            const auto size = in.getTotalLength();
            // -1 copies up to the end of the input; a count that differs from the length means a
            // short copy.
            if (out.writeFromInputStream (in, -1) != size)
                return false;
            // Output is buffered, so a write error may show only after the flush; the status is
            // read last.
            out.flush();
            return out.getStatus().wasOk();
        });
}

juce::StringArray ExportButton::dragFileList (const juce::File& file)
{
    // The platform passes "file://" plus the raw path on; '#' or '%' in it would then be read as a
    // fragment or an escape, so the URL goes out encoded.
    return {juce::URL (file).toString (false)};
}

void ExportButton::startDragOut()
{
    const juce::File rendered (processor->exportTempWav (-1, 1.0f));
    if (rendered.getFullPathName().isEmpty() || ! isReadableRegularFile (rendered)
        || juce::DragAndDropContainer::findParentDragContainerFor (this) == nullptr)
        return;

    dragOutRunning = true;
    setWindowTakesExternalDrops (*this, false);
    const bool started = juce::DragAndDropContainer::performExternalDragDropOfFiles (dragFileList (rendered), false, this,
        [safe = juce::Component::SafePointer<ExportButton> (this)]
        {
            if (safe != nullptr)
                safe->endDragOut();
        });
    // If the drag did not start, the flag and the drop refusal set above are undone here.
    if (! started)
        endDragOut();
}

void ExportButton::endDragOut()
{
    dragOutRunning = false;
    setWindowTakesExternalDrops (*this, true);
}
