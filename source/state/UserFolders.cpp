/*
 * Both lookups read their environment variable afresh on each call and fall through to the
 * platform's special location when its value is empty or a relative path.
 */
#include "state/UserFolders.h"

juce::File getDocumentsFolder()
{
    const auto overridePath = juce::SystemStats::getEnvironmentVariable ("BORVANE_DOCUMENTS_DIR", {});
    if (overridePath.isNotEmpty() && juce::File::isAbsolutePath (overridePath))
        return juce::File (overridePath);

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // An empty juce::File means the platform named no folder; isDirectory also turns away a path
    // that is missing or a plain file.
    if (documents != juce::File() && documents.isDirectory())
        return documents;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File getCommonDataFolder()
{
    const auto overridePath = juce::SystemStats::getEnvironmentVariable ("BORVANE_COMMON_DATA_DIR", {});
    if (overridePath.isNotEmpty() && juce::File::isAbsolutePath (overridePath))
        return juce::File (overridePath);

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}
