#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Appends names ("Folder/Name") to a box: a section heading in capitals for each folder, a
// separator where names without a folder follow a folder, items captioned by the part after the
// last '/'. Item i gets the id firstItemId + i; an entry with nothing after its '/' adds no item
// but keeps its id, so ids always follow the list.
void addCategorisedItems (juce::ComboBox& box, const juce::StringArray& names, int firstItemId);

// The part of a name after its last '/', the whole name when it has none.
juce::String displayNameOf (const juce::String& name);
