/*
 * Finds the preset folders and turns preset names into files. Each lookup lists the folder anew
 * through findLibraryFiles, so there is no cached list to keep up to date. Asking for the user
 * folder can also create it and copy older presets into it, so even a plain lookup through
 * resolvePresetFile may write to disk.
 */
#include "state/PresetFolders.h"

#include "state/LibraryFiles.h"
#include "state/SafeFiles.h"
#include "state/UserFolders.h"

#include <algorithm>

namespace
{
const juce::String presetExtension (".tbpreset");

// Written into the user folder once it holds presets (carried over or its own), so presets the
// user deletes later never come back. Until then the older folder is looked at again, as
// presets may still appear there.
const char* const carriedOverMarker = ".older-presets-carried-over";

// The older folder's presets and clicks that the new folder does not hold yet; nothing is
// overwritten.
void carryOver (const juce::File& older, const juce::File& folder)
{
    for (const auto& f : findLibraryFiles (older, {".tbpreset", ".wav", ".aif", ".aiff", ".flac"}))
    {
        // The path relative to the older folder is kept, so category folders come across too. An
        // empty target means the path was refused.
        const auto target = childFileInside (folder, f.file.getRelativePathFrom (older));
        if (target == juce::File() || target.exists())
            continue;
        target.getParentDirectory().createDirectory();
        f.file.copyFileTo (target);
    }
}
} // namespace

void sortNamesIgnoringCase (juce::StringArray& names)
{
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
        {
        // Names equal but for case fall back to an exact comparison, since std::sort may reorder
        // equal elements: "Kick" comes before "kick".
        const int c = a.compareIgnoreCase (b);
        return c != 0 ? c < 0 : a.compare (b) < 0; });
}

juce::StringArray listRelativeFiles (const juce::File& folder, const juce::String& wildcardPattern)
{
    juce::StringArray extensions;
    // Keeps what follows the last "*", in the lower case that findLibraryFiles expects: "*.WAV;
    // *.aif" gives ".wav" and ".aif".
    for (const auto& w : juce::StringArray::fromTokens (wildcardPattern, ";", {}))
        extensions.add (w.trim().fromLastOccurrenceOf ("*", false, false).toLowerCase());

    auto names = libraryNames (findLibraryFiles (folder, extensions));
    sortNamesIgnoringCase (names);
    return names;
}

juce::File findPresetFileIn (const juce::File& folder, const juce::String& name)
{
    // The list is in byte order of path, so with both "Name.TBPRESET" and "Name.tbpreset" present
    // the upper-case one is returned.
    for (const auto& f : findLibraryFiles (folder, {presetExtension}))
        if (f.name == name)
            return f.file;
    return childFileInside (folder, name + presetExtension);
}

juce::File getUserPresetFolder()
{
    const auto root = getDocumentsFolder().getChildFile ("Orvalle Audio");
    const auto folder = root.getChildFile ("Borvane");
    const auto older = root.getChildFile ("Tamblor");
    const auto marker = folder.getChildFile (carriedOverMarker);

    // The marker test comes first and spares later calls the folder searches below.
    if (older.isDirectory() && ! marker.exists())
    {
        // Copies only into a folder without presets, and only if the older one has some; clicks
        // alone don't start it.
        if (findLibraryFiles (folder, {presetExtension}).empty() && ! findLibraryFiles (older, {presetExtension}).empty())
        {
            folder.createDirectory();
            carryOver (older, folder);
        }
        // Searched again after the copy: if no preset arrived there is no marker, and the next
        // call tries again.
        if (! findLibraryFiles (folder, {presetExtension}).empty())
            marker.create();
    }

    folder.createDirectory();
    return folder;
}

juce::File getFactoryPresetFolder()
{
    return getCommonDataFolder().getChildFile ("Orvalle Audio").getChildFile ("Borvane");
}

juce::File resolvePresetFile (const juce::String& name)
{
    const auto user = findPresetFileIn (getUserPresetFolder(), name);
    // findPresetFileIn can return a path where nothing exists, so the file itself is tested before
    // the user folder wins over the factory one.
    if (isReadableRegularFile (user))
        return user;

    const auto factory = findPresetFileIn (getFactoryPresetFolder(), name);
    if (isReadableRegularFile (factory))
        return factory;

    return user;
}
