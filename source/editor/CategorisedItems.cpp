/*
 * Walks the flat list once and opens a heading or separator whenever the folder differs from the
 * previous name's, so a folder that returns later gets a second heading.
 */
#include "editor/CategorisedItems.h"

void addCategorisedItems (juce::ComboBox& box, const juce::StringArray& names, int firstItemId)
{
    // A category no folder has, so the first name always opens its section.
    juce::String category = juce::String::charToString (0x01);
    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        const auto folder = name.containsChar ('/') ? name.upToLastOccurrenceOf ("/", false, false) : juce::String();
        if (folder != category)
        {
            category = folder;
            if (folder.isNotEmpty())
                box.addSectionHeading (folder.toUpperCase());
            else if (i > 0)
                box.addSeparator();
        }

        const auto text = displayNameOf (name);
        const auto id = firstItemId + i;
        // Id 0 means no selection in a JUCE combo box, so a firstItemId of -1 loses its second
        // name.
        if (text.isNotEmpty() && id != 0)
            box.addItem (text, id);
    }
}

juce::String displayNameOf (const juce::String& name)
{
    return name.fromLastOccurrenceOf ("/", false, false);
}
