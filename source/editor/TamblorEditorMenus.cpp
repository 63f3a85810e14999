/*
 * Fills the preset and click boxes, turns a picked item or an arrow press into a load, and runs
 * the panels that save presets and clicks. Item ids tie the boxes to the cached name lists: an id
 * is a list position plus a fixed offset, so a list and its box have to be rebuilt together. After
 * a load, the box is set again from the name the processor reports, which also puts it back when
 * the load failed. Selections made by code are silent, since the change callbacks load sounds.
 */
#include "editor/AudioFileTypes.h"
#include "editor/CategorisedItems.h"
#include "editor/FolderReveal.h"
#include "editor/PresetMenuOrder.h"
#include "editor/TamblorEditor.h"
#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"
#include "state/PresetFolders.h"
#include "state/SafeFiles.h"

namespace
{
const juce::String builtInClickName ("Built-in click");
// Factory click index 3 has id 103 and user click index 3 has id 1003. The timer's followClickName
// repeats 1, 100, 1000 and the built-in name as literals, so change them together. Id 0 is left
// out because a ComboBox uses it for "nothing selected".
constexpr int showFolderId = 9000, loadFileId = 9001, builtInId = 1, firstFactoryId = 100, firstUserClickId = 1000;

// The second modulo handles negative steps: with size 5, index -1 gives -1 + 5 = 4, and index 5
// gives 0. The size must not be zero.
int wrapIndex (int index, int size) { return ((index % size) + size) % size; }
} // namespace

void TamblorEditor::connectMenus()
{
    presetBox.onChange = [this]
    { presetChosen(); };
    clickBox.onChange = [this]
    { clickChosen(); };
    prevPresetButton.onClick = [this]
    { stepPreset (-1); };
    nextPresetButton.onClick = [this]
    { stepPreset (1); };
    prevClickButton.onClick = [this]
    { stepClick (-1); };
    nextClickButton.onClick = [this]
    { stepClick (1); };
    savePresetButton.onClick = [this]
    { showSavePanel(); };
    saveClickButton.onClick = [this]
    { showClickSavePanel(); };
}

//==============================================================================
void TamblorEditor::rebuildPresetMenu()
{
    // A rebuild skipped here is not lost: presetNames stays old, so relistIfChanged still sees the
    // difference on a later round.
    if (presetBox.isPopupActive())
        return;

    presetBox.clear (juce::dontSendNotification);
    // The list is stored in menu order, because presetItemId and presetChosen both take the name
    // at index i to have id i + 1.
    presetNames = presetMenuOrder (processor.getPresetNames());

    addCategorisedItems (presetBox, presetNames, 1);
    presetBox.addSeparator();
    presetBox.addItem ("Show presets folder...", showFolderId);
    selectCurrentPreset();
}

// A name that is not in the list has index -1 and so gives 0, the id for no selection.
int TamblorEditor::presetItemId (const juce::String& name) const
{
    return presetNames.indexOf (name) + 1;
}

void TamblorEditor::selectCurrentPreset()
{
    if (const auto id = presetItemId (processor.getPresetName()); id > 0)
        presetBox.setSelectedId (id, juce::dontSendNotification);
    else
    {
        // The current preset is not in the list: no item is selected, and its name is shown as
        // plain text.
        presetBox.setSelectedId (0, juce::dontSendNotification);
        presetBox.setText (displayNameOf (processor.getPresetName()), juce::dontSendNotification);
    }
}

void TamblorEditor::presetChosen()
{
    const auto id = presetBox.getSelectedId();
    if (id == showFolderId)
    {
        // Without a file browser to open it the item would do nothing at all.
        if (! revealFolder (getUserPresetFolder()))
            showStatus ("COULD NOT OPEN THE PRESETS FOLDER");
        // Picking the folder item left the box standing on it; the rebuild selects the current
        // preset again and lists any new files.
        rebuildPresetMenu();
    }
    else if (id >= 1 && id <= presetNames.size())
        loadPresetNamed (presetNames[id - 1]);
}

void TamblorEditor::stepPreset (int delta)
{
    if (presetNames.isEmpty())
        return;
    const auto n = presetNames.size();
    const auto i = presetNames.indexOf (processor.getPresetName());
    // If the current preset is not in the list, next starts at the first entry and previous at the
    // last. Otherwise the step wraps: from index 0 of 5, previous goes to 4.
    auto target = i >= 0 ? wrapIndex (i + delta, n) : (delta > 0 ? 0 : n - 1);

    // A preset that cannot be read is passed over: the current name stays, so the next press
    // would only try the same file again.
    for (int tries = 1; ! tryLoadPreset (presetNames[target]) && tries < n; ++tries)
        target = wrapIndex (target + (delta > 0 ? 1 : -1), n);
    // The loop makes at most n attempts, the first included, so it ends even if no preset loads.
    // This refresh then shows whichever preset is current.
    refreshAfterPresetLoad();
}

// The refresh also runs after a failed load, so the box returns from the picked item to the preset
// still in use.
void TamblorEditor::loadPresetNamed (const juce::String& name)
{
    tryLoadPreset (name);
    refreshAfterPresetLoad();
}

bool TamblorEditor::tryLoadPreset (const juce::String& name)
{
    // A preset that went away since the list was made: the sound stays, the user is told.
    if (processor.loadPreset (name))
        return true;
    showStatus ("COULD NOT LOAD THE PRESET " + displayNameOf (name).toUpperCase());
    return false;
}

void TamblorEditor::refreshAfterPresetLoad()
{
    envelopeEditor.resetDrawTool();
    envelopeEditor.refreshFromProcessor();
    for (auto* knob : knobs)
        knob->updateValueLabel();
    selectCurrentPreset();
}

//==============================================================================
void TamblorEditor::rebuildClickMenu()
{
    if (clickBox.isPopupActive())
        return;

    clickBox.clear (juce::dontSendNotification);
    // Cached because clickChosen and stepClick turn positions back into names with this list. It
    // must match the ids handed out below.
    userClickNames = processor.getUserClickNames();
    const auto factory = getFactoryClickNames();

    clickBox.addItem (builtInClickName, builtInId);
    if (! factory.isEmpty())
    {
        clickBox.addSectionHeading ("FACTORY");
        for (int i = 0; i < factory.size(); ++i)
            clickBox.addItem (factory[i], firstFactoryId + i);
    }
    if (! userClickNames.isEmpty())
    {
        clickBox.addSectionHeading ("USER");
        addCategorisedItems (clickBox, userClickNames, firstUserClickId);
    }
    clickBox.addSeparator();
    clickBox.addItem ("Load file...", loadFileId);
    clickBox.addItem ("Show clicks folder...", showFolderId);
    selectCurrentClick();
}

// The lists are searched in the same order as in followClickName, so both pick the same item. A
// name found in both the factory and the user list is shown as the factory one.
void TamblorEditor::selectCurrentClick()
{
    const auto name = processor.getClickName();
    const auto factoryIndex = getFactoryClickNames().indexOf (name);
    const auto userIndex = userClickNames.indexOf (name);
    if (name == builtInClickName)
        clickBox.setSelectedId (builtInId, juce::dontSendNotification);
    else if (factoryIndex >= 0)
        clickBox.setSelectedId (firstFactoryId + factoryIndex, juce::dontSendNotification);
    else if (userIndex >= 0)
        clickBox.setSelectedId (firstUserClickId + userIndex, juce::dontSendNotification);
    else
    {
        clickBox.setSelectedId (0, juce::dontSendNotification);
        clickBox.setText (displayNameOf (name), juce::dontSendNotification);
    }
}

void TamblorEditor::installBuiltInClick()
{
    // The reset itself records nothing: without this step a drawn or imported click is lost.
    processor.pushUndo (true);
    processor.resetClickToBuiltIn();
}

void TamblorEditor::clickChosen()
{
    const auto id = clickBox.getSelectedId();
    const auto factory = getFactoryClickNames();
    // Starts as true because the built-in reset reports no result.
    bool loaded = true;
    if (id == builtInId)
        installBuiltInClick();
    else if (id == showFolderId)
    {
        // The fixed ids 9000 and 9001 are tested before the user range, since they too lie above
        // firstUserClickId.
        if (! revealFolder (getClicksFolder()))
            showStatus ("COULD NOT OPEN THE CLICKS FOLDER");
        rebuildClickMenu();
        return;
    }
    else if (id == loadFileId)
    {
        // Nothing is loaded yet; the dialog's callback rebuilds the menu once it is answered,
        // which moves the box off this item.
        chooseClickFile();
        return;
    }
    else if (id >= firstFactoryId && id - firstFactoryId < factory.size())
        loaded = processor.loadFactoryClick (factory[id - firstFactoryId]);
    else if (id >= firstUserClickId && id - firstUserClickId < userClickNames.size())
        loaded = processor.loadUserClick (userClickNames[id - firstUserClickId]);
    else
        return;

    if (! loaded)
        showStatus ("COULD NOT LOAD THE CLICK");
    selectCurrentClick();
}

void TamblorEditor::stepClick (int delta)
{
    const auto factory = getFactoryClickNames();
    // Puts every click in one row: the built-in at 0, then the factory clicks, then the user
    // clicks. The row has at least one entry, so wrapIndex gets a size above zero.
    juce::StringArray all (builtInClickName);
    all.addArray (factory);
    all.addArray (userClickNames);

    const auto n = all.size();
    const auto i = all.indexOf (processor.getClickName());
    auto target = i >= 0 ? wrapIndex (i + delta, n) : (delta > 0 ? 0 : n - 1);

    // Undoes the row's offsets. With 3 factory clicks, index 3 is factory[2] and index 4 is
    // userClickNames[0].
    const auto install = [&] (int index)
    {
        if (index == 0)
        {
            installBuiltInClick();
            return true;
        }
        if (index <= factory.size())
            return processor.loadFactoryClick (factory[index - 1]);
        return processor.loadUserClick (userClickNames[index - 1 - factory.size()]);
    };

    // A click file that cannot be read is passed over, as with the presets; the built-in click
    // always installs, so this ends.
    while (! install (target))
    {
        showStatus ("COULD NOT LOAD THE CLICK");
        target = wrapIndex (target + (delta > 0 ? 1 : -1), n);
    }
    selectCurrentClick();
}

void TamblorEditor::chooseClickFile()
{
    importChooser = std::make_unique<juce::FileChooser> ("Load click sample", juce::File(), audioFilePatterns(), true);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<TamblorEditor> (this)] (const juce::FileChooser& chooser)
        {
            // Checked before anything else because the window may have closed while the dialog was
            // open.
            if (safe == nullptr)
                return;
            const auto path = chooser.getResult().getFullPathName();
            if (isAbsoluteLocalPath (path) && juce::File (path).existsAsFile())
            {
                const juce::File file (path);
                // The file test comes first, so the processor is asked to load only a file that
                // passed it.
                if (! isReadableRegularFile (file) || ! safe->processor.loadClickFile (file))
                    safe->showStatus ("CANNOT READ " + file.getFileName().toUpperCase());
            }
            // Runs after a cancel or a failure too, so the box does not stay on "Load file...".
            safe->rebuildClickMenu();
        });
}

//==============================================================================
juce::CallOutBox& TamblorEditor::launchSavePanel (std::unique_ptr<widgets::SavePanel> panel, juce::Component& button)
{
    // Inside the window rather than on the desktop: a box that lives in the window cannot be
    // left behind when the host closes it.
    auto* field = &panel->nameEditor;
    // The button's area is converted to this window's coordinates because the window is the box's
    // parent.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), getLocalArea (&button, button.getLocalBounds()), this);
    box.setLookAndFeel (&lookAndFeel);
    // Has to wait until the box is on screen, as a component that is not showing cannot take the
    // focus.
    field->grabKeyboardFocus();
    return box;
}

void TamblorEditor::showSavePanel()
{
    auto panel = std::make_unique<widgets::SavePanel> ("PRESET NAME   (Folder/Name makes a category)");
    panel->nameEditor.setText (processor.getPresetName(), false);
    // The panel holds this callback, so the raw pointer to the panel is valid whenever the panel
    // calls it. The window is held by a SafePointer, as it may go first.
    panel->onSave = [safe = juce::Component::SafePointer<TamblorEditor> (this), p = panel.get()]
    {
        if (safe != nullptr)
            safe->savePresetFrom (*p);
    };
    // The pointer does not own the box and turns null once the box is deleted, so later code tests
    // it before use.
    presetSaveBox = &launchSavePanel (std::move (panel), savePresetButton);
}

void TamblorEditor::showClickSavePanel()
{
    auto panel = std::make_unique<widgets::SavePanel> ("CLICK NAME   (Folder/Name makes a category)");
    const auto name = processor.getClickName();
    // The top of an imported kick carries " (top)"; the built-in and the silent click have no name to offer.
    panel->nameEditor.setText (name.trim().isNotEmpty() && name != builtInClickName ? name.replace (" (top)", {}) : "My click", false);
    panel->onSave = [safe = juce::Component::SafePointer<TamblorEditor> (this), p = panel.get()]
    {
        if (safe != nullptr)
            safe->saveClickFrom (*p);
    };
    clickSaveBox = &launchSavePanel (std::move (panel), saveClickButton);
}

// Saving over an existing preset takes two passes: the first only asks, and the next one, with
// replaceConfirmed set, goes on to write. An empty name skips the lookup and is left for
// savePreset to accept or refuse.
void TamblorEditor::savePresetFrom (widgets::SavePanel& panel)
{
    const auto name = panel.typedName();
    const auto existing = name.isNotEmpty() ? findPresetFileIn (getUserPresetFolder(), name) : juce::File();
    if (! panel.replaceConfirmed() && existing != juce::File() && existing.existsAsFile())
    {
        panel.askToReplace();
        return;
    }

    // The box stays open on failure, so the name can be changed and saved again.
    if (! processor.savePreset (panel.nameEditor.getText()))
    {
        showStatus ("COULD NOT SAVE THE PRESET");
        return;
    }
    rebuildPresetMenu();
    // This runs inside the panel's own callback. dismiss only posts a message, so the panel is not
    // deleted under the running code.
    if (presetSaveBox != nullptr)
        presetSaveBox->dismiss();
}

// Works in the same two passes as savePresetFrom, but looks for the name in the processor's
// current list of user clicks, not in the cached one.
void TamblorEditor::saveClickFrom (widgets::SavePanel& panel)
{
    const auto name = panel.typedName();
    if (! panel.replaceConfirmed() && name.isNotEmpty() && processor.getUserClickNames().contains (name))
    {
        panel.askToReplace();
        return;
    }

    if (! processor.saveClickToLibrary (panel.nameEditor.getText()))
    {
        showStatus ("COULD NOT SAVE THE CLICK");
        return;
    }
    // Lists the new click with its id at once, without waiting for the timer's next comparison.
    rebuildClickMenu();
    showStatus ("CLICK SAVED");
    if (clickSaveBox != nullptr)
        clickSaveBox->dismiss();
}

// Must run while the window's look-and-feel still exists. A box that was not opened, or has
// already closed, gives a null pointer and is skipped.
void TamblorEditor::dismissSavePanels()
{
    // A box's modal callback owns it and deletes it later: it ends now, without the
    // look-and-feel that goes with the window.
    for (auto* box : {&presetSaveBox, &clickSaveBox})
        if (auto* b = box->getComponent())
        {
            b->setLookAndFeel (nullptr);
            b->setVisible (false);
            b->exitModalState (0);
        }
}
