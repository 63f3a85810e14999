#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Preset names are paths relative to their folder without the extension, "/" between a
// category folder and the name.

// Documents/"Orvalle Audio"/"Borvane", created when missing; on first use it takes over the
// presets of the older folder Documents/"Orvalle Audio"/"Tamblor" once.
juce::File getUserPresetFolder();

// The all-users folder of factory presets ("/opt/Orvalle Audio/Borvane" on Linux); only read.
juce::File getFactoryPresetFolder();

// Calls visit for every regular file below folder that matches one of the ";"-separated
// wildcards in any letter case, with its path relative to folder ("/" separated). Symbolic
// links are followed, but no folder is visited twice.
void forEachFileBelow (const juce::File& folder, const juce::String& wildcardPattern,
    const std::function<void (const juce::String& relativePath, const juce::File& file)>& visit);

// Names of the matching files below folder: relative paths cut at their last ".", sorted
// ignoring letter case.
juce::StringArray listRelativeFiles (const juce::File& folder, const juce::String& wildcardPattern);

// The listed file of that name in folder ("Name" finds "Name.tbpreset" or "Name.TBPRESET"), or
// where it would be: the file that a name means; empty when the name would leave the folder.
juce::File findNamedFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

// The file that loadPreset reads first: the user's, else the factory folder's, else the
// user's path (which will not parse).
juce::File resolvePresetFile (const juce::String& name);

// Sorts ignoring letter case; names that differ only in case keep a fixed order.
void sortNamesIgnoringCase (juce::StringArray& names);
