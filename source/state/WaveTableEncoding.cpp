#include "state/WaveTableEncoding.h"

#include "state/BitStream.h"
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

bool plausible (const std::vector<float>& starts, const std::vector<float>& tables)
{
    // Not-a-number or infinite values would only reach the synthesiser as a silenced block.
    for (auto x : starts)
        if (! std::isfinite (x))
            return false;
    // Analysed tables peak at 1; a value far beyond could only play dangerously loud.
    for (auto x : tables)
        if (! (std::abs (x) <= maxTableValue))
            return false;
    return true;
}

bool isStoredStride (int s) { return s == OscShape::tableLength || s == 1024 || s == 1025; }

// The compact form: the marker, the cycle count, n starts, per table its step exponent, the order
// of its predictor and its code parameter k, then the tables' integer steps, each as the residuals
// of its predictor (order 0: the step, 1: its difference, 2: its second difference) in one bit
// stream, most significant bit first: a residual r as z = 2r (r >= 0) or -2r - 1, written as z >> k
// one bits, a zero and the k low bits of z; or, from escapeRun ones on, as escapeRun ones and z in
// 24 bits. The stream's last byte is padded with zeros. A smooth period leaves small residuals.
constexpr float compactMarker = -1.0f; // an impossible count: earlier readers refuse the block
constexpr int compactHeaderBytes = 8;
constexpr size_t maxCompactCycles = 8192;
constexpr int quantisedBits = 18;         // steps of 2^-17 to 2^-16 of a table's peak
constexpr double noiseStep = 1.0 / 32.0;  // or up to this part of its wiggle, where that is coarser
constexpr int maxStep = (1 << (quantisedBits - 1)) - 1;
constexpr int maxStoredStep = (1 << 21) - 1; // a second difference of such steps fits 24 bits
static_assert (maxStep <= maxStoredStep);
constexpr int minStepExponent = -40, maxStepExponent = -10;
constexpr int maxOrder = 2;
constexpr int maxK = 23;
constexpr juce::uint32 escapeRun = 32;
constexpr size_t tableHeaderBytes = sizeof (float) + 3; // start, exponent, order, k

// Exact for the exponents the form holds (no value is near the float range's ends).
float powerOfTwo (int e) { return std::ldexp (1.0f, e); }

// The largest e at which every value of the table is a whole multiple of 2^e, at most
// maxStepExponent, or minStepExponent - 1 when it is below the form's range.
int exactExponent (const float* table)
{
    int e = maxStepExponent;
    for (int i = 0; i < OscShape::tableLength; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, table + i, sizeof (bits));
        const int field = (int) ((bits >> 23) & 0xff);
        juce::uint32 mantissa = bits & 0x7fffffu;
        if (field == 0 && mantissa == 0)
            continue; // zero is a multiple of anything
        if (field == 0 || field == 0xff)
            return minStepExponent - 1; // subnormal, infinite or not a number
        mantissa |= 0x800000u;
        const int lowest = field - 127 - 23 + juce::countNumberOfBits ((mantissa & (~mantissa + 1)) - 1);
        e = std::min (e, lowest);
    }
    return e >= minStepExponent ? e : minStepExponent - 1;
}

// Smallest e with |largest value| <= maxStep * 2^e, within the exponents the form holds.
int stepExponent (const float* table)
{
    float largest = 0.0f;
    for (int i = 0; i < OscShape::tableLength; ++i)
        largest = std::max (largest, std::abs (table[i]));
    int e = minStepExponent;
    while (e < maxStepExponent && largest > (float) maxStep * powerOfTwo (e))
        ++e;
    return e;
}

juce::uint32 zigzag (juce::int32 r) { return r >= 0 ? 2u * (juce::uint32) r : 2u * (juce::uint32) (-(r + 1)) + 1u; }

// The residuals (as zigzag codes) of the order whose residuals are smallest in sum: a noisy table
// codes better undifferenced, a smooth one differenced.
int zigzagResiduals (const juce::int32* q, juce::uint32* z)
{
    juce::int64 sums[maxOrder + 1] {};
    for (int i = 0; i < OscShape::tableLength; ++i)
    {
        const juce::int32 q1 = i > 0 ? q[i - 1] : 0, q2 = i > 1 ? q[i - 2] : 0;
        sums[0] += std::abs (q[i]);
        sums[1] += std::abs (q[i] - q1);
        sums[2] += std::abs (q[i] - 2 * q1 + q2);
    }
    const int order = (int) (std::min_element (sums, sums + maxOrder + 1) - sums);
    for (int i = 0; i < OscShape::tableLength; ++i)
    {
        const juce::int32 q1 = i > 0 ? q[i - 1] : 0, q2 = i > 1 ? q[i - 2] : 0;
        z[i] = zigzag (order == 0 ? q[i] : order == 1 ? q[i] - q1 : q[i] - 2 * q1 + q2);
    }
    return order;
}

juce::uint64 codeBits (const juce::uint32* z, int k)
{
    juce::uint64 bits = 0;
    for (int i = 0; i < OscShape::tableLength; ++i)
    {
        const auto m = z[i] >> k;
        bits += m < escapeRun ? m + 1 + (juce::uint64) k : escapeRun + 24;
    }
    return bits;
}

// The k that codes the table shortest, searched around the one its mean suggests.
int chooseK (const juce::uint32* z)
{
    juce::uint64 sum = 0;
    for (int i = 0; i < OscShape::tableLength; ++i)
        sum += z[i];
    int guess = 0;
    while (guess < maxK && ((juce::uint64) OscShape::tableLength << (guess + 1)) <= sum)
        ++guess;
    int best = guess;
    juce::uint64 bestBits = codeBits (z, guess);
    for (int k : { guess - 1, guess + 1 })
        if (k >= 0 && k <= maxK)
            if (const auto bits = codeBits (z, k); bits < bestBits)
                best = k, bestBits = bits;
    return best;
}

juce::String encodeCompact (const OscShape& shape)
{
    const size_t n = shape.cycleStarts.size();
    std::vector<juce::int32> q ((size_t) OscShape::tableLength);
    std::vector<juce::uint32> codes (shape.tables.size());
    std::vector<juce::uint8> exponents (n), orders (n), ks (n);
    for (size_t c = 0; c < n; ++c)
    {
        const float* table = shape.tables.data() + c * (size_t) OscShape::tableLength;
        const int e = exactExponent (table);
        if (e < minStepExponent)
            return {};
        const float scale = powerOfTwo (-e);
        for (int i = 0; i < OscShape::tableLength; ++i)
        {
            const float v = table[i] * scale; // a whole number
            if (! (std::abs (v) <= (float) maxStoredStep))
                return {};
            q[(size_t) i] = (juce::int32) v;
        }
        juce::uint32* z = codes.data() + c * (size_t) OscShape::tableLength;
        exponents[c] = (juce::uint8) (juce::int8) e;
        orders[c] = (juce::uint8) zigzagResiduals (q.data(), z);
        ks[c] = (juce::uint8) chooseK (z);
    }

    juce::MemoryOutputStream out;
    appendFloat (out, compactMarker);
    out.writeInt ((int) n);
    for (auto s : shape.cycleStarts)
        appendFloat (out, s);
    out.write (exponents.data(), n);
    out.write (orders.data(), n);
    out.write (ks.data(), n);
    BitWriter bits (out);
    for (size_t c = 0; c < n; ++c)
    {
        const int k = ks[c];
        for (int i = 0; i < OscShape::tableLength; ++i)
        {
            const auto z = codes[c * (size_t) OscShape::tableLength + (size_t) i];
            const auto m = z >> k;
            if (m < escapeRun)
            {
                bits.ones (m);
                bits.write (0, 1);
                bits.write (z, k);
            }
            else
            {
                bits.ones (escapeRun);
                bits.write (z, 24);
            }
        }
    }
    bits.flush();
    return out.getMemoryBlock().toBase64Encoding();
}

std::shared_ptr<OscShape> decodeCompact (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto count = (juce::uint32) juce::ByteOrder::littleEndianInt (bytes + sizeof (float));
    if (count < 1 || count > maxCompactCycles)
        return {};
    const size_t n = count;
    // Every residual takes at least one bit, so the block bounds the count as well.
    if (block.getSize() < compactHeaderBytes + n * tableHeaderBytes + n * (size_t) OscShape::tableLength / 8)
        return {};

    const juce::uint8* header = bytes + compactHeaderBytes;
    const juce::uint8* exponents = header + n * sizeof (float);
    const juce::uint8* orders = exponents + n;
    const juce::uint8* ks = orders + n;
    const size_t streamStart = compactHeaderBytes + n * tableHeaderBytes;
    BitReader bits (bytes + streamStart, block.getSize() - streamStart);

    auto shape = std::make_shared<OscShape>();
    shape->cycleStarts.resize (n);
    shape->tables.resize (n * (size_t) OscShape::tableLength);
    for (size_t i = 0; i < n; ++i)
        shape->cycleStarts[i] = readFloat (header, i);
    for (size_t c = 0; c < n; ++c)
    {
        const int e = (int) (juce::int8) exponents[c], order = orders[c], k = ks[c];
        if (e < minStepExponent || e > maxStepExponent || order > maxOrder || k > maxK)
            return {};
        const float step = powerOfTwo (e);
        float* table = shape->tables.data() + c * (size_t) OscShape::tableLength;
        juce::int64 q1 = 0, q2 = 0;
        for (int i = 0; i < OscShape::tableLength; ++i)
        {
            juce::uint32 m = 0, bit = 1, z = 0;
            while (m < escapeRun)
            {
                if (! bits.read (1, bit))
                    return {};
                if (bit == 0)
                    break;
                ++m;
            }
            if (m < escapeRun)
            {
                juce::uint32 low = 0;
                if (! bits.read (k, low))
                    return {};
                z = (m << k) | low;
            }
            else if (! bits.read (24, z))
                return {};
            const juce::int64 residual = (z & 1u) != 0 ? -(juce::int64) (z >> 1) - 1 : (juce::int64) (z >> 1);
            const juce::int64 value = residual + (order == 0 ? 0 : order == 1 ? q1 : 2 * q1 - q2);
            // A damaged stream may drift: steps beyond the stored range are refused.
            if (std::abs (value) > maxStoredStep)
                return {};
            table[i] = (float) value * step;
            q2 = q1;
            q1 = value;
        }
    }
    if (! bits.atPaddedEnd())
        return {};
    return shape;
}
} // namespace

void quantiseForStorage (OscShape& shape)
{
    if (shape.isEmpty())
        return;
    for (size_t c = 0; c < shape.cycleStarts.size(); ++c)
    {
        float* table = shape.tables.data() + c * (size_t) OscShape::tableLength;
        // The step: fine enough for the table's peak, or, where coarser, well below the table's own
        // sample-to-sample wiggle (its second difference), of which a noisy table has plenty.
        double wiggle = 0.0;
        for (int i = 2; i < OscShape::tableLength; ++i)
        {
            const double d = (double) table[i] - 2.0 * table[i - 1] + table[i - 2];
            wiggle += d * d;
        }
        wiggle = std::sqrt (wiggle / (OscShape::tableLength - 2));
        int e = stepExponent (table);
        if (wiggle > 0.0)
            e = std::max (e, std::min (maxStepExponent, (int) std::floor (std::log2 (noiseStep * wiggle))));
        const float step = powerOfTwo (e), scale = powerOfTwo (-e);
        for (int i = 0; i < OscShape::tableLength; ++i)
            table[i] = (float) std::lrint (table[i] * scale) * step;
    }
}

juce::String encodeOscShape (const OscShape& shape)
{
    const size_t n = shape.cycleStarts.size();
    if (n == 0 || shape.tables.size() != n * (size_t) OscShape::tableLength)
        return {};
    if (shape.playsWhole && n <= maxCompactCycles)
        if (auto compact = encodeCompact (shape); compact.isNotEmpty())
            return compact;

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
    if (nf == compactMarker)
    {
        auto shape = block.getSize() > (size_t) compactHeaderBytes ? decodeCompact (block) : nullptr;
        return shape != nullptr && plausible (shape->cycleStarts, shape->tables) ? shape : nullptr;
    }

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

    if (! plausible (starts, tables))
        return {};

    if (s != OscShape::tableLength)
        return std::make_shared<OscShape> (starts, tables, s);

    auto shape = std::make_shared<OscShape>();
    shape->cycleStarts = std::move (starts);
    shape->tables = std::move (tables);
    return shape;
}
