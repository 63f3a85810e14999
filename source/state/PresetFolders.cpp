#include "state/PresetFolders.h"

#include "state/FileSafety.h"
#include "state/ShellFolders.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
const juce::String presetPattern ("*.tbpreset");
const juce::String presetExtension (".tbpreset");

// Written into the user folder once the older folder has been looked at, so presets the user
// deletes later never come back.
const char* const carriedOverMarker = ".older-presets-carried-over";

constexpr int maxFolderDepth = 32;

bool matchesAny (const juce::String& fileName, const juce::StringArray& wildcards)
{
    for (const auto& w : wildcards)
        if (fileName.matchesWildcard (w, true))
            return true;
    return false;
}

std::string identityOf (const juce::File& folder)
{
    std::error_code error;
    auto path = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
    return error ? folder.getFullPathName().toStdString() : path.string();
}

void walk (const juce::File& folder, const juce::String& prefix, const juce::StringArray& wildcards, int depth,
    std::set<std::string>& visited, const std::function<void (const juce::String&, const juce::File&)>& visit)
{
    if (depth > maxFolderDepth || ! visited.insert (identityOf (folder)).second)
        return;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Directory order is unsorted on this system: visit in a fixed order.
    std::sort (children.begin(), children.end(),
        [] (const juce::File& a, const juce::File& b)
        { return a.getFileName() < b.getFileName(); });

    for (const auto& child : children)
    {
        const auto relative = prefix + child.getFileName();
        if (child.isDirectory())
            walk (child, relative + "/", wildcards, depth + 1, visited, visit);
        else if (matchesAny (child.getFileName(), wildcards) && isRegularFile (child))
            visit (relative, child);
    }
}

bool holdsAnyPreset (const juce::File& folder)
{
    bool found = false;
    forEachFileBelow (folder, presetPattern, [&] (const juce::String&, const juce::File&)
        { found = true; });
    return found;
}

// Copies every regular file of older that folder does not hold yet; nothing is overwritten.
void carryOver (const juce::File& older, const juce::File& folder)
{
    forEachFileBelow (older, "*", [&] (const juce::String& relative, const juce::File& file)
        {
        const auto target = childForName (folder, relative, {});
        if (target == juce::File() || target.exists())
            return;
        target.getParentDirectory().createDirectory();
        file.copyFileTo (target); });
}
} // namespace

void sortNamesIgnoringCase (juce::StringArray& names)
{
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
        {
        const int c = a.compareIgnoreCase (b);
        return c != 0 ? c < 0 : a.compare (b) < 0; });
}

void forEachFileBelow (const juce::File& folder, const juce::String& wildcardPattern,
    const std::function<void (const juce::String&, const juce::File&)>& visit)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    const auto wildcards = juce::StringArray::fromTokens (wildcardPattern, ";", {});
    std::set<std::string> visited;
    walk (folder, {}, wildcards, 0, visited, visit);
}

juce::StringArray listRelativeFiles (const juce::File& folder, const juce::String& wildcardPattern)
{
    juce::StringArray names;
    forEachFileBelow (folder, wildcardPattern, [&] (const juce::String& relative, const juce::File&)
        {
        const int dot = relative.lastIndexOfChar ('.');
        names.add (dot >= 0 ? relative.substring (0, dot) : relative); });
    sortNamesIgnoringCase (names);
    return names;
}

juce::File findNamedFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    const auto exact = childForName (folder, name, extension);
    if (exact == juce::File() || isRegularFile (exact))
        return exact;

    // The listing matches the extension in any letter case; find the file it listed.
    const auto parent = exact.getParentDirectory();
    const auto stem = name.fromLastOccurrenceOf ("/", false, false);
    if (parent.isDirectory())
    {
        auto candidates = parent.findChildFiles (juce::File::findFiles, false, "*");
        std::sort (candidates.begin(), candidates.end(),
            [] (const juce::File& a, const juce::File& b)
            { return a.getFileName() < b.getFileName(); });
        for (const auto& f : candidates)
            if (f.getFileNameWithoutExtension() == stem && f.getFileExtension().equalsIgnoreCase (extension) && isRegularFile (f))
                return f;
    }
    return exact;
}

juce::File getUserPresetFolder()
{
    const auto root = getDocumentsFolder().getChildFile ("Orvalle Audio");
    const auto folder = root.getChildFile ("Borvane");
    const auto older = root.getChildFile ("Tamblor");
    const auto marker = folder.getChildFile (carriedOverMarker);

    if (older.isDirectory() && ! marker.exists())
    {
        if (! holdsAnyPreset (folder) && holdsAnyPreset (older))
        {
            folder.createDirectory();
            carryOver (older, folder);
        }
        if (folder.createDirectory())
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
    const auto user = findNamedFile (getUserPresetFolder(), name, presetExtension);
    if (isRegularFile (user))
        return user;

    const auto factory = findNamedFile (getFactoryPresetFolder(), name, presetExtension);
    if (isRegularFile (factory))
        return factory;

    return user;
}
