/*
 * Walks the list twice, so "b/x", "a", "b/y", "c" becomes "a", "c", "b/x", "b/y".
 */
#include "editor/PresetMenuOrder.h"

juce::StringArray presetMenuOrder (const juce::StringArray& names)
{
    juce::StringArray ordered;
    for (const bool inFolder : {false, true})
        for (const auto& name : names)
            if (name.containsChar ('/') == inFolder)
                ordered.add (name);
    return ordered;
}
