#include "synth/OscShape.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int period = OscShape::periodLength;
constexpr int numHarmonics = 6; // harmonics of the tail model

// sin and cos of 2 pi k / 1024; harmonic h reads index (h * k) mod 1024.
struct Basis
{
    std::array<double, period> sin {}, cos {};
};

const Basis& basis()
{
    // Filled on the first call. sample, sampleTail and cycleIndexAt do not use it, so playback
    // does not meet that cost.
    static const Basis b = [] {
        Basis t;
        for (int k = 0; k < period; ++k)
        {
            t.sin[(size_t) k] = std::sin (twoPi * k / period);
            t.cos[(size_t) k] = std::cos (twoPi * k / period);
        }
        return t;
    }();
    return b;
}

// |a - b| folded into 0..pi, radians.
double phaseDistance (double a, double b)
{
    // Phases 3.1 and -3.1 are 6.2 apart as numbers but only 0.083 around the circle, which is what
    // the fold returns.
    const double d = std::fmod (std::abs (a - b), twoPi);
    return d > pi ? twoPi - d : d;
}

float peakMagnitude (const float* x, int from, int to)
{
    float peak = 0.0f;
    for (int k = from; k < to; ++k)
        peak = std::max (peak, std::abs (x[k]));
    return peak;
}

// Audio thread: phase * 1024 clamped into the table (NaN reads 0).
double tablePosition (double phase) noexcept
{
    constexpr double lastPosition = 1279.999999;
    const double x = phase * period;
    if (! (x > 0.0))
        return 0.0;
    return x > lastPosition ? lastPosition : x;
}

// Audio thread: linear interpolation at the clamped position.
float lookup (const float* table, double phase) noexcept
{
    const double x = tablePosition (phase);
    const int i = (int) x;
    const double fraction = x - i;
    return (float) (table[i] + fraction * (table[i + 1] - table[i]));
}

// The same lookup through the cubic (Catmull-Rom) curve of the four nearest values, which keeps
// the top octave a straight line between two values loses; ends are held.
float cubicLookup (const float* table, double phase) noexcept
{
    const double x = tablePosition (phase);
    const int i = (int) x;
    const double t = x - i;
    const double p0 = table[i > 0 ? i - 1 : 0], p1 = table[i], p2 = table[i + 1];
    const double p3 = table[std::min (i + 2, OscShape::tableLength - 1)];
    return (float) (p1 + 0.5 * t * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0))));
}

struct CycleFit
{
    float amp = 0.0f, phase = 0.0f, residualDb = 0.0f;
};
} // namespace

OscShape::OscShape (const std::vector<float>& starts, const std::vector<float>& flatTables, int stride)
    : cycleStarts (starts), legacy (true)
{
    // A stride shorter than a period would read past each cycle (and past the data).
    if (stride >= periodLength)
    {
        const auto s = (size_t) stride;
        // Only whole strides count. If there are fewer of them than starts, the lengths no longer
        // match and isEmpty reports true.
        const size_t count = std::min (cycleStarts.size(), flatTables.size() / s);
        tables.reserve (count * (size_t) tableLength);

        for (size_t i = 0; i < count; ++i)
        {
            const float* src = flatTables.data() + i * s;
            // The 1281 values are 1024 of the period, 1 that closes it and 256 that repeat its
            // beginning. The closing value is the stored one when the stride has room for it,
            // otherwise the first value again.
            tables.insert (tables.end(), src, src + periodLength);
            tables.push_back (stride > periodLength ? src[periodLength] : src[0]);
            tables.insert (tables.end(), src + 1, src + guardLength);
        }
    }

    buildTail();
}

bool OscShape::isEmpty() const noexcept
{
    return cycleStarts.empty() || tables.size() != cycleStarts.size() * (size_t) tableLength;
}

const float* OscShape::cycleTable (int cycle) const noexcept
{
    // The sign needs its own test: for cycle -1 the size test would compare 0 and let it pass.
    if (cycle < 0 || (size_t) (cycle + 1) * (size_t) tableLength > tables.size())
        return nullptr;
    return tables.data() + (size_t) cycle * (size_t) tableLength;
}

void OscShape::keepCycles (int count)
{
    // Both vectors shrink together, so a consistent shape stays consistent.
    cycleStarts.resize ((size_t) count);
    tables.resize ((size_t) count * (size_t) tableLength);
}

float OscShape::sample (int cycle, double phase) const noexcept
{
    jassert (cycleTable (cycle) != nullptr);
    const float* table = tables.data() + (size_t) cycle * (size_t) tableLength;
    return playsWhole ? cubicLookup (table, phase) : lookup (table, phase);
}

float OscShape::sampleTail (double phase) const noexcept
{
    // The wave already contains the fundamental's amplitude and phase, so tailAmp and tailPhase
    // are not applied to it.
    if (tailWave.size() >= (size_t) tableLength)
        return lookup (tailWave.data(), phase);
    return tailAmp * (float) std::sin (twoPi * phase + tailPhase);
}

int OscShape::cycleIndexAt (double seconds) const noexcept
{
    const int count = (int) cycleStarts.size();
    if (count == 0 || (double) cycleStarts.front() - seconds > 0.001)
        return -1;

    // The last start at or before `seconds`; the first cycle when `seconds` lies just ahead of it.
    const auto next = std::upper_bound (cycleStarts.begin(), cycleStarts.end(), seconds,
        [] (double s, float start) { return s < (double) start; });
    const int i = std::max (0, (int) (next - cycleStarts.begin()) - 1);

    // With starts at 0.010 and 0.018 s, 0.013 s stays on the first cycle and 0.015 s already picks
    // the second.
    if (i + 1 < count
        && std::abs ((double) cycleStarts[(size_t) i + 1] - seconds) < std::abs (seconds - (double) cycleStarts[(size_t) i]))
        return i + 1;
    return i;
}

double OscShape::fitSine (int cycle, float* amp, float* phase) const
{
    double a = 0.0, p = 0.0;

    if (const float* x = cycleTable (cycle))
    {
        const auto& b = basis();
        double re = 0.0, im = 0.0;
        // Sums over the period alone; the guard values would count its beginning twice.
        for (size_t k = 0; k < (size_t) period; ++k)
        {
            re += x[k] * b.cos[k];
            im += x[k] * b.sin[k];
        }
        re *= 0x1p-9; // 2 / 1024: amplitude of the first bin
        im *= 0x1p-9;
        a = std::sqrt (re * re + im * im);
        // amp * sin (theta + p) has the cosine part amp * sin p, which is re, and the sine part
        // amp * cos p, which is im. Hence re comes first: a pure sine gives phase 0, a pure cosine
        // pi / 2.
        p = std::atan2 (re, im);
    }

    if (amp != nullptr)
        *amp = (float) a;
    if (phase != nullptr)
        *phase = (float) p;
    return p;
}

void OscShape::cycleResidualDb (int cycle, float* amp, float* phase, float* residualDb) const
{
    float a = 0.0f, p = 0.0f;
    fitSine (cycle, &a, &p);

    double residual = 0.0, energy = 0.0;
    if (const float* x = cycleTable (cycle))
    {
        // sin (theta + p) = sin theta cos p + cos theta sin p
        const auto& b = basis();
        const double sinPart = a * std::cos ((double) p), cosPart = a * std::sin ((double) p);
        for (size_t k = 0; k < (size_t) period; ++k)
        {
            const double e = x[k] - (sinPart * b.sin[k] + cosPart * b.cos[k]);
            residual += e * e;
            energy += (double) x[k] * x[k];
        }
    }

    if (amp != nullptr)
        *amp = a;
    if (phase != nullptr)
        *phase = p;
    // The small constants keep the logarithm finite. A silent or absent cycle gives a ratio of 1,
    // so 0 dB, which reads as not sine-like.
    if (residualDb != nullptr)
        *residualDb = (float) (10.0 * std::log10 ((residual + 1e-12) / (energy + 1e-12)));
}

void OscShape::trimBadCycles()
{
    if (isEmpty())
        return;

    // A weak cycle in the second half that is no longer sine-like ends the shape there.
    const int c = (int) cycleStarts.size();
    // Starting no lower than 2 keeps at least two cycles: 10 cycles are searched from index 5, 3
    // cycles from index 2.
    for (int i = std::max (c / 2, 2); i < c; ++i)
    {
        CycleFit f;
        cycleResidualDb (i, &f.amp, nullptr, &f.residualDb);
        // Above -6 dB, more than a quarter of the energy lies outside the fitted sine. The cut
        // also drops every later cycle, whatever its own fit.
        if (f.amp < 0.6f && f.residualDb > -6.0f)
        {
            keepCycles (i);
            break;
        }
    }

    // Removing the last cycle leaves the others' fits unchanged: fit each cycle once.
    std::vector<CycleFit> fits (cycleStarts.size());
    for (size_t i = 0; i < fits.size(); ++i)
        cycleResidualDb ((int) i, &fits[i].amp, &fits[i].phase, &fits[i].residualDb);

    std::vector<float> residuals;
    residuals.reserve (fits.size());

    // The shape stays consistent here: it was on entry and only whole cycles are dropped.
    while (fits.size() >= 3)
    {
        // Each round judges only the current last cycle. The first one to pass every test ends the
        // loop, which otherwise runs down to two cycles.
        const int count = (int) fits.size();
        const CycleFit& last = fits[(size_t) count - 1];
        const CycleFit& previous = fits[(size_t) count - 2];
        const float* x = cycleTable (count - 1);
        const float* previousTable = cycleTable (count - 2);

        const bool phaseJump = phaseDistance (last.phase, previous.phase) > 0.5;
        const bool collapse = last.amp < 0.5f * previous.amp;
        // Compares the last quarter of the period with the first: a cycle that dies away within
        // itself is not a steady oscillation.
        const bool decays = peakMagnitude (x, 768, 1024) < 0.25f * peakMagnitude (x, 0, 256);
        // The previous table's first guard value is where its waveform carries on, so this cycle
        // should start near it. A start of 0.3 after 0.05 is a jump; the 0.05 floor keeps starts
        // close to zero from counting.
        const bool startJump = std::abs (x[0]) > 0.05f
                               && std::abs (x[0]) > 4.0f * std::abs (previousTable[periodLength]);

        bool noisy = false;
        if (count >= 5)
        {
            // The comparison group is the later half without the last cycle itself: indices 2 and
            // 3 of five cycles. It is a scratch copy, since nth_element reorders it.
            residuals.clear();
            for (int i = count / 2; i <= count - 2; ++i)
                residuals.push_back (fits[(size_t) i].residualDb);

            // The upper middle for an even count.
            const auto middle = residuals.begin() + (std::ptrdiff_t) (residuals.size() / 2);
            std::nth_element (residuals.begin(), middle, residuals.end());
            const float median = *middle;
            noisy = last.amp < 0.85f && last.residualDb > median + 6.0f && last.residualDb > -15.0f;
        }

        if (! (phaseJump || collapse || decays || startJump || noisy))
            break;

        // Table and fit go together, so that fits.size() stays the cycle count the next round
        // works with.
        keepCycles (count - 1);
        fits.pop_back();
    }
}

void OscShape::buildTail()
{
    hasTail = false;
    cyclePeaks.clear();
    if (isEmpty())
        return;

    cyclePeaks.reserve (cycleStarts.size());
    for (int i = 0; i < (int) cycleStarts.size(); ++i)
        cyclePeaks.push_back (peakMagnitude (cycleTable (i), 0, period));

    // The last cycle's fit, or the second-last's when the last one jumps or collapses.
    const int c = (int) cycleStarts.size();
    fitSine (c - 1, &tailAmp, &tailPhase);
    if (c > 1)
    {
        float amp = 0.0f, phase = 0.0f;
        fitSine (c - 2, &amp, &phase);
        if (phaseDistance (tailPhase, phase) > 0.5 || tailAmp < 0.5f * amp)
        {
            tailAmp = amp;
            tailPhase = phase;
        }
    }

    hasTail = tailAmp > 1e-4f;
    tailWave.clear();
    if (! hasTail)
        return;

    // Average DC and harmonics 1..6 over up to 3 final cycles that agree with the fit.
    const auto& b = basis();
    double dc = 0.0;
    std::array<double, numHarmonics + 1> cosCoeff {}, sinCoeff {};
    int taken = 0;

    for (int i = c - 1; i >= 0 && taken < 3; --i)
    {
        float amp = 0.0f, phase = 0.0f;
        fitSine (i, &amp, &phase);
        if (phaseDistance (phase, tailPhase) > 0.5 || amp < 0.5f * tailAmp || amp > 2.0f * tailAmp)
            break;

        const float* x = cycleTable (i);
        for (size_t k = 0; k < (size_t) period; ++k)
        {
            dc += x[k];
            for (size_t h = 1; h <= (size_t) numHarmonics; ++h)
            {
                const size_t index = (h * k) % (size_t) period;
                cosCoeff[h] += x[k] * b.cos[index];
                sinCoeff[h] += x[k] * b.sin[index];
            }
        }
        ++taken;
    }

    if (taken == 0)
        return; // the tail stays a sine

    const double values = (double) taken * period;
    dc /= values;
    for (size_t h = 1; h <= (size_t) numHarmonics; ++h)
    {
        cosCoeff[h] *= 2.0 / values;
        sinCoeff[h] *= 2.0 / values;
    }

    // Drop what is too small against the fundamental to matter.
    const double fundamental = std::hypot (cosCoeff[1], sinCoeff[1]);
    for (size_t h = 2; h <= (size_t) numHarmonics; ++h)
        if (std::hypot (cosCoeff[h], sinCoeff[h]) < 0.01 * fundamental)
            cosCoeff[h] = sinCoeff[h] = 0.0;
    if (std::abs (dc) < 0.01 * fundamental)
        dc = 0.0;

    std::array<double, tableLength> wave {};
    double peak = 0.0;
    for (size_t k = 0; k < (size_t) tableLength; ++k)
    {
        const size_t theta = k % (size_t) period;
        double w = dc;
        for (size_t h = 1; h <= (size_t) numHarmonics; ++h)
        {
            const size_t index = (h * theta) % (size_t) period;
            w += sinCoeff[h] * b.sin[index] + cosCoeff[h] * b.cos[index];
        }
        wave[k] = w;
        peak = std::max (peak, std::abs (w));
    }

    if (peak < 1e-6)
        return;

    tailWave.resize ((size_t) tableLength);
    for (size_t k = 0; k < (size_t) tableLength; ++k)
        tailWave[k] = (float) (wave[k] / peak);
    tailAmp = (float) (fundamental / peak);
    tailPhase = (float) std::atan2 (cosCoeff[1], sinCoeff[1]);
}
