#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The window's per-user preferences, shared by the standalone and every plug-in instance: one
// small XML properties file read when a window opens and written whole on every change.
// Message thread.
class EditorSettings
{
public:
    // $XDG_CONFIG_HOME (or the framework's userApplicationDataDirectory, ~/.config) / "Orvalle
    // Audio" / "Borvane.settings" (the standalone shell keeps its own ~/.config/Borvane.settings);
    // juce::File() when there is no such folder.
    static juce::File getSettingsFile();

    // Every key of the file as stored; empty for a missing, unreadable or oversized file.
    static juce::StringPairArray readAll (const juce::File& file = getSettingsFile());

    static bool readBool (const juce::String& key, bool defaultValue, const juce::File& file = getSettingsFile());

    // The stored interface scale when it is a finite number above 0; nothing otherwise.
    static std::optional<double> readScale (const juce::File& file = getSettingsFile());

    // Sets one key and writes the file at once, by way of a temporary file and a rename. An
    // existing file that cannot be read is moved aside first ("Borvane.settings.unreadable"),
    // so a one-key write never drops what the user had. False when nothing was written (no
    // folder, a folder that is a file or belongs to another user, a full disk).
    static bool write (const juce::String& key, const juce::String& value, const juce::File& file = getSettingsFile());
    static bool writeBool (const juce::String& key, bool value, const juce::File& file = getSettingsFile());

    // A scale from the state or the file: finite and above 0, or nothing ("nan", "abc", -1).
    static std::optional<double> usableScale (const juce::var& value);

    static constexpr juce::int64 maxFileBytes = 1024 * 1024; // a real file holds a few hundred bytes
};
