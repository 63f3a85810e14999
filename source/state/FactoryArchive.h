#pragma once

#include <juce_core/juce_core.h>

// The factory presets archive embedded in the program, opened on first use and kept until exit.
juce::ZipFile& getFactoryArchive();

// The preset name of an archive entry ("Orvalle Kicks/Boom"); empty for folders and other files.
juce::String archivePresetName (const juce::ZipFile::ZipEntry* entry);

// The archive preset of exactly that name (letter case included), parsed; null when none.
std::unique_ptr<juce::XmlElement> readArchivePresetXml (const juce::String& name);
