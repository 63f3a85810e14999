#include "editor/FolderReveal.h"

#include <memory>
#include <vector>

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

    auto opener = std::make_unique<juce::ChildProcess>();
    if (! opener->start (juce::StringArray {"xdg-open", folder.getFullPathName()}, 0))
        return false;
    openers.push_back (std::move (opener));
    return true;
#else
    folder.revealToUser();
    return true;
#endif
}
