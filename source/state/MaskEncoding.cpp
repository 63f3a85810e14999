/*
 * Turns a click's mask into base64 text with one byte per sample, and back. Both directions and
 * toStoredMaskLevel share the same two byte conversions, so a level rounded in advance equals the
 * one a restore gives.
 */
#include "state/MaskEncoding.h"

#include "state/BlockBase64.h"

#include <cmath>

namespace
{
// NaN counts as 0; the product is exact in double and nearbyint rounds halves to even.
juce::uint8 toMaskByte (float level)
{
    // NaN is replaced before the cast, as converting it to an integer is undefined. A level of 0.5
    // gives 127.5, is stored as 128 and comes back as about 0.50196.
    const double v = std::isnan (level) ? 0.0 : juce::jlimit (0.0, 1.0, (double) level);
    return (juce::uint8) std::nearbyint (v * 255.0);
}

float fromMaskByte (juce::uint8 byte) { return (float) byte / 255.0f; }
} // namespace

float toStoredMaskLevel (float level) { return fromMaskByte (toMaskByte (level)); }

juce::String encodeClickMask (const ClickSample& click)
{
    if (! click.hasMask())
        return {};

    const int n = click.mask.getNumSamples();
    const float* m = click.mask.getReadPointer (0);
    juce::MemoryBlock bytes ((size_t) n);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    for (int i = 0; i < n; ++i)
        out[i] = toMaskByte (m[i]);
    return bytes.toBase64Encoding();
}

bool decodeClickMask (const juce::String& text, int numSamples, juce::AudioBuffer<float>& mask)
{
    juce::MemoryBlock bytes;
    // The byte count must match before mask is resized or written.
    if (numSamples <= 0 || ! decodeBlockBase64 (text, bytes) || bytes.getSize() != (size_t) numSamples)
        return false;

    mask.setSize (1, numSamples);
    const auto* in = static_cast<const juce::uint8*> (bytes.getData());
    auto* m = mask.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
        m[i] = fromMaskByte (in[i]);
    return true;
}
