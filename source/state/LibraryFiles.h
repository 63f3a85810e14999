#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One file of a user library (clicks, presets) below its folder.
struct LibraryFile
{
    juce::String name; // relative path cut before its last ".", '/' between folders
    juce::File file;   // the file that was found, as it is on disk
};

// Every regular file below folder whose extension is one of extensions (given lower case with
// their dot, matched in any letter case, so "KICK.WAV" counts as ".wav"). Folders reached
// through symbolic links are not entered, which keeps link cycles out of the search.
//
// Order: by relative path, byte for byte. Where two files share a name (they differ only by
// extension, e.g. "Kick.WAV" and "Kick.wav"), the one first in that order is the one a lookup
// by name finds (the click library first prefers a WAV, the form its saves write). Files named
// by their extension alone (".tbpreset") are left out: they have no name. Message thread.
std::vector<LibraryFile> findLibraryFiles (const juce::File& folder, const juce::StringArray& extensions);

// The names of findLibraryFiles, each once, sorted ignoring letter case.
juce::StringArray libraryNames (const std::vector<LibraryFile>& files);

// A file's library name relative to folder: its relative path cut before the last "." of its
// file name, with the platform's separator turned into '/'.
juce::String libraryNameOf (const juce::File& file, const juce::File& folder);
