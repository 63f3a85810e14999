#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces built into the program (Open Sans Regular, Bold and Light), standing in for the
// family the interface names. Message thread.
namespace EmbeddedFonts
{
struct Faces
{
    juce::Typeface::Ptr regular, bold, light; // null where a face failed to load
};

// Loaded once per process from the embedded data.
const Faces& faces();

// A typeface from font file data; null when the data is not a readable font.
juce::Typeface::Ptr load (const void* data, size_t size);

// The face for the font's style ("Light", bold or plain). Where that face is missing, the
// framework's default sans-serif of the same style, so text still draws.
juce::Typeface::Ptr pick (const Faces& set, const juce::Font& font);
} // namespace EmbeddedFonts
