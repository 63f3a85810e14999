#pragma once

#include <juce_core/juce_core.h>

// True when restoreState would take the document: its root is TamblorState (any letter case)
// and it stays within the size of the documents the program writes. Loading a preset asks first,
// so a document the restore would ignore is not reported as loaded.
bool isRestorableStateDocument (const juce::XmlElement& xml);

// Parses a document's text unless it is nested deeper than any document of ours: the parser
// recurses per level, so a crafted file or property would otherwise overflow the stack.
std::unique_ptr<juce::XmlElement> parseStateDocumentText (const juce::String& text);

