#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// File-system checks for paths that come from documents, file names typed by the user and
// files the program writes. Message thread.

// True for an absolute path naming a regular file (a link to one counts). Devices, FIFOs and
// folders are refused: opening a FIFO would block for ever.
bool isReadableRegularFile (const juce::String& path);
bool isReadableRegularFile (const juce::File& file);

// True when a file written at this path replaces nothing but a regular file (a link to one
// counts): nothing is there yet, or a regular file is. Folders, FIFOs and devices are not.
bool isAbsentOrRegularFile (const juce::File& file);

// Reads a regular file of at most maxBytes through one open handle, so a file replaced by
// another writer meanwhile is read whole, old or new (the framework's streams take the length
// from the path). False when it is not a regular file, is larger, or cannot be read.
bool readWholeRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

// The file folder / relativeName for a name typed by the user ("Folder/Name" makes a subfolder),
// or juce::File() when the name could leave the folder: empty, absolute, starting with "~", with
// an empty, "." or ".." part, or passing through a symbolic link. The result lies inside folder.
juce::File childFileInside (const juce::File& folder, const juce::String& relativeName);

// This user's own temporary folder "Borvane" for exported and converted files, created with
// mode 0700 when missing. A folder that is a symbolic link, is not a folder, belongs to another
// user or is open to others is refused: juce::File() then. The system temporary folder is
// per user only when TMPDIR says so; under a shared one the folder is "Borvane-<uid>".
juce::File getPrivateTempFolder();

// Writes a file by way of a fresh, empty temporary file beside it (created exclusively, so no
// leftover is appended to and no planted link is written through), then renames it over target.
// writeContent fills the temporary file and returns false on failure; a failed file is removed
// and target is left as it was.
bool replaceFileSafely (const juce::File& target, const std::function<bool (const juce::File& temp)>& writeContent);
