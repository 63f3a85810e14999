#include "state/BlockBase64.h"

namespace
{
// The framework's alphabet; value 0 is ".".
constexpr const char* blockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The framework's reader maps every character from '+' to 'z' to a 6-bit value (characters of
// that span outside the alphabet read as 0) and skips all others, such as line breaks.
constexpr int firstCodedChar = '+';
constexpr int lastCodedChar = 'z';

int sixBitValue (juce::juce_wchar c)
{
    for (int i = 0; i < 64; ++i)
        if ((juce::juce_wchar) blockAlphabet[i] == c)
            return i;
    return 0;
}

bool isCoded (juce::juce_wchar c) { return c >= firstCodedChar && c <= lastCodedChar; }

// Ten digits hold every count a 32-bit size can have.
constexpr int maxCountDigits = 10;
} // namespace

bool decodeBlockBase64 (const juce::String& text, juce::MemoryBlock& result)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > maxCountDigits)
        return false;

    juce::uint64 count = 0;
    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + (juce::uint64) (c - '0');
    }

    auto chars = text.getCharPointer() + (dot + 1);
    juce::uint64 codedChars = 0;
    for (auto p = chars; ! p.isEmpty(); ++p)
        if (isCoded (*p))
            ++codedChars;

    if (codedChars * 6 < count * 8)
        return false;

    result.setSize ((size_t) count, true);
    size_t bit = 0;
    for (auto p = chars; ! p.isEmpty(); ++p)
    {
        if (! isCoded (*p))
            continue;
        result.setBitRange (bit, 6, sixBitValue (*p));
        bit += 6;
    }
    return true;
}
