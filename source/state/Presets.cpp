#include "processor/TamblorProcessor.h"

#include "state/FactoryArchive.h"
#include "state/KeptGuiScale.h"
#include "state/PresetFiles.h"
#include "state/PresetFolders.h"
#include "state/SafeFiles.h"
#include "state/StateDocument.h"

namespace
{
const juce::String presetExtension (".tbpreset");
const juce::Identifier guiScaleId ("guiScale");
} // namespace

bool TamblorProcessor::loadPreset (const juce::String& name)
{
    const juce::ScopedLock held (soundLock);

    auto xml = readPresetDocument (resolvePresetFile (name));
    if (xml == nullptr)
        xml = readArchivePresetXml (name);

    // Only a sound document counts as loaded: anything else changes nothing.
    if (xml == nullptr || ! isRestorableStateDocument (*xml))
        return false;

    // The restore replaces click, source and wave tables too: only the whole state brings the
    // previous sound back.
    pushUndoSnapshot (makeUndoSnapshot (true, true));

    // Loading a preset never changes the interface scale.
    {
        const KeptGuiScale keptScale (parameters.state);
        restoreState (*xml);
    }

    presetName = name;
    return true;
}

bool TamblorProcessor::savePreset (const juce::String& name)
{
    const juce::ScopedLock held (soundLock);

    const auto trimmed = name.trim().replaceCharacter ('\\', '/');
    // "Kit/" names a folder, not a preset: its file would be a hidden ".tbpreset" no list shows.
    if (trimmed.fromLastOccurrenceOf ("/", false, false).trim().isEmpty())
        return false;
    // A listed file of that name ("Loud.TBPRESET") is the one a load finds: it is written over,
    // so that the name loads what was saved and stays one entry.
    const auto file = trimmed.isEmpty() ? juce::File() : findPresetFileIn (getUserPresetFolder(), trimmed);
    if (file == juce::File())
        return false;

    const auto previousName = presetName;
    presetName = trimmed;

    // The interface scale stays in the live state only.
    auto xml = createStateXml();
    if (xml != nullptr)
        xml->removeAttribute (guiScaleId);

    const bool written = xml != nullptr && file.getParentDirectory().createDirectory() && writePresetDocument (file, *xml);

    // A save that wrote nothing leaves the sound's name as it was.
    if (! written)
    {
        presetName = previousName;
        parameters.state.setProperty ("presetName", presetName, nullptr);
    }
    return written;
}

juce::StringArray TamblorProcessor::getPresetNames()
{
    auto names = listRelativeFiles (getUserPresetFolder(), "*" + presetExtension);

    const auto factory = getFactoryPresetFolder();
    if (factory.isDirectory())
        for (const auto& n : listRelativeFiles (factory, "*" + presetExtension))
            names.addIfNotAlreadyThere (n);

    auto& zip = getFactoryArchive();
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto n = archivePresetName (zip.getEntry (i));
        if (n.isNotEmpty())
            names.addIfNotAlreadyThere (n);
    }

    sortNamesIgnoringCase (names);
    return names;
}

void TamblorProcessor::loadStartupPreset()
{
    // The user's own "default" first, whatever its letter case: the merged list would put the
    // factory's "Default" before a user's "default".
    auto names = listRelativeFiles (getUserPresetFolder(), "*" + presetExtension);
    names.addArray (getPresetNames());

    for (const auto& name : names)
    {
        if (! name.fromLastOccurrenceOf ("/", false, false).equalsIgnoreCase ("default"))
            continue;
        // A "default" that cannot be read gives way to the next one.
        if (loadPreset (name))
        {
            undoStack.clear();
            break;
        }
    }
}
