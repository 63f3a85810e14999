#pragma once

#include <juce_core/juce_core.h>

// The shell folders the program keeps files in. Each can be pointed elsewhere through an
// environment variable (tests and batch runs never touch the real home folder):
// BORVANE_DOCUMENTS_DIR for Documents, BORVANE_COMMON_DATA_DIR for the all-users data folder.

// The user's Documents folder; the home folder when the system names none. May not exist yet.
juce::File getDocumentsFolder();

// The all-users application-data folder ("/opt" on Linux); only read.
juce::File getCommonDataFolder();
