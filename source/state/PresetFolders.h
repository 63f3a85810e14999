#pragma once

#include <juce_core/juce_core.h>

// Preset names are paths relative to their folder without the extension, "/" between a
// category folder and the name. Message thread.

// Documents/"Orvalle Audio"/"Borvane", created when missing; on first use it takes over the
// presets and clicks of the older folder Documents/"Orvalle Audio"/"Tamblor" once.
juce::File getUserPresetFolder();

// The all-users folder of factory presets ("/opt/Orvalle Audio/Borvane" on Linux); only read.
juce::File getFactoryPresetFolder();

// Names of the files below folder that match the ";"-separated "*.ext" wildcards in any letter
// case: relative paths cut at their last ".", sorted ignoring letter case.
juce::StringArray listRelativeFiles (const juce::File& folder, const juce::String& wildcardPattern);

// The file that a preset name means in folder: the listed file of that name ("Name" finds
// "Name.tbpreset" or "Name.TBPRESET"), else where it would be; empty when the name could leave
// the folder.
juce::File findPresetFileIn (const juce::File& folder, const juce::String& name);

// The file that loadPreset reads first: the user's, else the factory folder's, else the
// user's path (which will not parse).
juce::File resolvePresetFile (const juce::String& name);

// Sorts ignoring letter case; names that differ only in case keep a fixed order.
void sortNamesIgnoringCase (juce::StringArray& names);
