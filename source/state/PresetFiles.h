#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading and writing one preset file. Message thread.

// The document of a preset file: a regular file (never a FIFO or device) of a sensible size
// whose text passes the document check. Null for anything else; the root is not looked at.
std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file);

// Writes the document in the default XML text format over file, by way of a fresh temporary
// file and a rename: a failed write leaves the old file as it was. False when nothing was written.
bool writePresetDocument (const juce::File& file, const juce::XmlElement& xml);
