/*
 * Reads typed text one of two ways: as a frequency when it holds "hz", or holds digits and does
 * not start with a letter; otherwise as a note name with an octave. Both ways end on the same MIDI
 * note scale.
 */
#include "editor/RootEntry.h"

#include <cmath>

std::optional<float> parseRootEntry (const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.isEmpty())
        return std::nullopt;

    const auto digits = text.retainCharacters ("0123456789.");
    if (text.containsIgnoreCase ("hz") || (digits.isNotEmpty() && ! juce::CharacterFunctions::isLetter (text[0])))
    {
        const auto hz = digits.getDoubleValue();
        if (! (hz > 10.0) || ! std::isfinite (hz))
            return std::nullopt;
        // 110 Hz lies two octaves below 440, so this gives 12 * -2 + 69 = 45, the same note as
        // "A1".
        const auto note = 12.0 * std::log2 (hz / 440.0) + 69.0;
        return note > 0.0 ? std::optional<float> ((float) note) : std::nullopt;
    }

    auto s = text.toUpperCase();
    // The name table has sharps only, so flats are rewritten before the name is cut off: "BB2"
    // becomes "A#2".
    for (auto [flat, sharp] : {std::pair {"DB", "C#"}, {"EB", "D#"}, {"GB", "F#"}, {"AB", "G#"}, {"BB", "A#"}})
        s = s.replace (flat, sharp);

    const auto name = s.substring (0, s.length() > 1 && s[1] == '#' ? 2 : 1);
    static const juce::StringArray names {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const auto index = names.indexOf (name);
    if (index < 0)
        return std::nullopt;

    // The octave is all that follows: nothing (octave 0) or a signed whole number, so "Cb2" or
    // "C major" are not read as C0.
    const auto rest = s.substring (name.length()).trim();
    int octave = 0;
    if (rest.isNotEmpty())
    {
        const auto unsignedPart = rest.startsWithChar ('-') || rest.startsWithChar ('+') ? rest.substring (1) : rest;
        if (unsignedPart.isEmpty() || ! unsignedPart.containsOnly ("0123456789") || unsignedPart.length() > 2)
            return std::nullopt;
        octave = unsignedPart.getIntValue() * (rest.startsWithChar ('-') ? -1 : 1);
    }

    // "A1" is 9 + 12 + 24 = 45. "C-2" comes to 0 and is refused, "G8" to 127 and passes.
    const int note = index + 12 * octave + 24;
    if (note <= 0 || note > 127)
        return std::nullopt;
    return (float) note;
}
