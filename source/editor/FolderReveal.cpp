#include "editor/FolderReveal.h"

#include <algorithm>
#include <memory>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
    #include <unistd.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
juce::File findOnPath (const juce::String& program)
{
    // Only full folders: a relative entry would make the working folder decide what runs.
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! dir.startsWithChar ('/'))
            continue;
        const auto candidate = juce::File (dir).getChildFile (program);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
} // namespace
#endif

bool revealFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

#if JUCE_LINUX || JUCE_BSD
    // Finished openers are reaped (isRunning waits for them without blocking); running ones are
    // kept so that they do not linger as zombies once done.
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    openers.erase (std::remove_if (openers.begin(), openers.end(), [] (const auto& p)
                       { return ! p->isRunning(); }),
        openers.end());

    // A start succeeds whenever the fork does, so a missing opener is looked for first.
    const auto opener = findOnPath ("xdg-open");
    if (opener == juce::File())
        return false;

    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (juce::StringArray {opener.getFullPathName(), folder.getFullPathName()}, 0))
        return false;
    openers.push_back (std::move (child));
    return true;
#else
    folder.revealToUser();
    return true;
#endif
}
