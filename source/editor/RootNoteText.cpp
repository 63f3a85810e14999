/*
 * Splits a fractional MIDI note into the nearest whole note and a signed rest in cents.
 */
#include "editor/RootNoteText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

juce::String rootNoteText (double midiNote)
{
    if (! std::isfinite (midiNote) || std::abs (midiNote) > 1000.0)
        return {};

    const auto n = std::llround (midiNote);
    if (n < 0 || n > 127)
        return {};
    // 45.5 rounds to 46, so the rest is -50 and the text "A#1  -50 ct".
    const auto cents = std::llround ((midiNote - (double) n) * 100.0);
    auto text = juce::MidiMessage::getMidiNoteName ((int) n, true, true, 3);
    if (std::abs (cents) >= 1)
        text << "  " << (cents > 0 ? "+" : "") << juce::String ((juce::int64) cents) << " ct";
    return text;
}
