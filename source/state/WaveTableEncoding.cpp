#include "state/WaveTableEncoding.h"

#include "state/BlockBase64.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int headerFloats = 2; // cycle count, stride
constexpr float maxTableValue = 4.0f;

void appendFloat (juce::MemoryOutputStream& out, float v) { out.writeFloat (v); } // little-endian

float readFloat (const juce::uint8* bytes, size_t index)
{
    const auto bits = juce::ByteOrder::littleEndianInt (bytes + index * sizeof (float));
    float v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

bool isStoredStride (int s) { return s == OscShape::tableLength || s == 1024 || s == 1025; }
} // namespace

juce::String encodeOscShape (const OscShape& shape)
{
    const size_t n = shape.cycleStarts.size();
    if (n == 0 || shape.tables.size() != n * (size_t) OscShape::tableLength)
        return {};

    juce::MemoryOutputStream out (((size_t) headerFloats + n + shape.tables.size()) * sizeof (float));
    appendFloat (out, (float) n);
    appendFloat (out, (float) OscShape::tableLength);
    for (auto s : shape.cycleStarts)
        appendFloat (out, s);
    for (auto v : shape.tables)
        appendFloat (out, v);
    return out.getMemoryBlock().toBase64Encoding();
}

std::shared_ptr<OscShape> decodeOscShape (const juce::String& text)
{
    juce::MemoryBlock block;
    if (! decodeBlockBase64 (text, block) || block.getSize() < (size_t) headerFloats * sizeof (float))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const size_t numFloats = block.getSize() / sizeof (float);
    const float nf = readFloat (bytes, 0), sf = readFloat (bytes, 1);

    // Range checks before the casts: a corrupt header may hold NaN or 1e38. The block size
    // bounds n, so no count beyond what the text holds gets through.
    if (! (nf >= 1.0f && nf <= (float) numFloats) || ! (sf >= 0.0f && sf < 2048.0f))
        return {};
    const size_t n = (size_t) (int) nf;
    const int s = (int) sf;
    if (! isStoredStride (s) || block.getSize() != (n * (size_t) (s + 1) + headerFloats) * sizeof (float))
        return {};

    std::vector<float> starts (n), tables (n * (size_t) s);
    for (size_t i = 0; i < n; ++i)
        starts[i] = readFloat (bytes, headerFloats + i);
    for (size_t i = 0; i < tables.size(); ++i)
        tables[i] = readFloat (bytes, headerFloats + n + i);

    // Not-a-number or infinite values would only reach the synthesiser as a silenced block.
    for (auto x : starts)
        if (! std::isfinite (x))
            return {};
    // Analysed tables peak at 1; a value far beyond could only play dangerously loud.
    for (auto x : tables)
        if (! (std::abs (x) <= maxTableValue))
            return {};

    if (s != OscShape::tableLength)
        return std::make_shared<OscShape> (starts, tables, s);

    auto shape = std::make_shared<OscShape>();
    shape->cycleStarts = std::move (starts);
    shape->tables = std::move (tables);
    return shape;
}
