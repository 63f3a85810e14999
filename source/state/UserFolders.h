#pragma once

#include <juce_core/juce_core.h>

// The user's Documents folder. BORVANE_DOCUMENTS_DIR (an absolute path) stands in for it, so
// that tests and batch runs never touch the real home folder; without a Documents folder the
// home folder is used rather than the file-system root. Message thread.
juce::File getDocumentsFolder();

// The all-users application-data folder ("/opt" on Linux), only read. BORVANE_COMMON_DATA_DIR
// (an absolute path) stands in for it in tests.
juce::File getCommonDataFolder();
