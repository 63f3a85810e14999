#include "state/LibraryFiles.h"

#include "state/SafeFiles.h"

#include <algorithm>

namespace
{
// The starting folder has depth 0, so folders up to 32 levels below it are searched.
constexpr int maxFolderDepth = 32;

bool hasListedExtension (const juce::File& file, const juce::StringArray& extensions)
{
    const auto extension = file.getFileExtension();
    for (const auto& e : extensions)
        if (extension.equalsIgnoreCase (e))
            return true;
    return false;
}

void collect (const juce::File& dir, const juce::StringArray& extensions, int depth, std::vector<juce::File>& found)
{
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& f = entry.getFile();
        if (entry.isDirectory())
        {
            if (! f.isSymbolicLink() && depth < maxFolderDepth)
                collect (f, extensions, depth + 1, found);
        }
        // Regular files only: a FIFO or device would be listed but could never be read.
        // A file named by its extension alone (a hidden ".tbpreset") has no name to list.
        else if (hasListedExtension (f, extensions) && f.getFileName().lastIndexOfChar ('.') > 0
                 && isReadableRegularFile (f))
        {
            found.push_back (f);
        }
    }
}
} // namespace

juce::String libraryNameOf (const juce::File& file, const juce::File& folder)
{
    auto relative = file.getRelativePathFrom (folder);
    if (juce::File::getSeparatorChar() != '/')
        relative = relative.replaceCharacter (juce::File::getSeparatorChar(), '/');

    // Only a dot inside the file name itself ends the name; a folder "a.b/c" keeps its dot.
    const int lastSlash = relative.lastIndexOfChar ('/');
    // In "a.b/c" the dot is at 1 and the slash at 3, so nothing is cut; in "a.b/c.wav" the dot at
    // 5 ends the name. Without a slash lastSlash is -1, so any dot counts.
    const int lastDot = relative.lastIndexOfChar ('.');
    return lastDot > lastSlash ? relative.substring (0, lastDot) : relative;
}

std::vector<LibraryFile> findLibraryFiles (const juce::File& folder, const juce::StringArray& extensions)
{
    std::vector<juce::File> found;
    if (folder.isDirectory())
        collect (folder, extensions, 0, found);

    std::vector<LibraryFile> result;
    result.reserve (found.size());
    for (const auto& f : found)
        result.push_back ({libraryNameOf (f, folder), f});

    // Directory iteration promises no order, so this sort decides which of two files sharing a
    // name comes first. The extension takes part: "Kick.WAV" comes before "Kick.wav".
    std::sort (result.begin(), result.end(), [&] (const LibraryFile& a, const LibraryFile& b)
        { return a.file.getRelativePathFrom (folder).compare (b.file.getRelativePathFrom (folder)) < 0; });
    return result;
}

juce::StringArray libraryNames (const std::vector<LibraryFile>& files)
{
    juce::StringArray names;
    // The comparison minds letter case, so "Kick" and "kick" both stay.
    for (const auto& f : files)
        names.addIfNotAlreadyThere (f.name);
    names.sort (true);
    return names;
}
