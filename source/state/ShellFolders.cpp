#include "state/ShellFolders.h"

namespace
{
// An absolute folder named by the environment variable, or an empty file.
juce::File folderFromEnvironment (const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return {};
}
} // namespace

juce::File getDocumentsFolder()
{
    auto folder = folderFromEnvironment ("BORVANE_DOCUMENTS_DIR");
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Never the filesystem root: without a Documents folder the files go into the home folder.
    if (folder == juce::File() || folder.isRoot())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder;
}

juce::File getCommonDataFolder()
{
    auto folder = folderFromEnvironment ("BORVANE_COMMON_DATA_DIR");
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    return folder;
}
