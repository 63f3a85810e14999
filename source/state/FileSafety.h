#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// True for an existing regular file (symbolic links followed). FIFOs, devices and folders are
// not: opening a FIFO would block the message thread.
bool isRegularFile (const juce::File& file);

// Parses a regular file of at most maxBytes as XML; null for anything else.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes = 64 * 1024 * 1024);

// The file that a stored relative name ("Folder/Name") means inside folder, with extension
// appended; an empty file when the name could leave the folder (absolute, "~", empty, "." or
// ".." parts). Only '/' separates parts.
juce::File childForName (const juce::File& folder, const juce::String& name, const juce::String& extension);

// Writes a file through a temporary file beside it and replaces the target only once the
// whole write succeeded, so a failed save never destroys the previous file.
bool replaceFileByWriting (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
