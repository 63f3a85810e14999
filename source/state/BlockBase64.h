#pragma once

#include <juce_core/juce_core.h>

// Reads the framework's own base-64 form of a byte block (juce::MemoryBlock::toBase64Encoding:
// the byte count in decimal, a ".", then 6 bits per character, least significant bits first).
// Decodes exactly as juce::MemoryBlock::fromBase64Encoding does, except that a count which is not
// plain decimal digits, or which the characters after the "." cannot fill, fails instead of
// allocating that many bytes (a corrupt count must not reserve gigabytes or zero-fill the rest).
bool decodeBlockBase64 (const juce::String& text, juce::MemoryBlock& result);
