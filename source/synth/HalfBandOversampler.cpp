/*
 * Doubles the rate of a mono signal and halves it again, each way through two parallel allpass
 * cascades. design turns the framework's coefficients into a Path, up interleaves the two
 * cascades' outputs, and down averages them with the delayed one held back by a sample. Both
 * directions share one buffer, so the order is prepare, processSamplesUp, work on the returned
 * samples, then processSamplesDown with the same n. Filter states carry over from span to span
 * until reset.
 */
#include "synth/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
using Path = HalfBandOversampler::Path;

// The framework's design for the first 2x stage in maximum quality: transition width 0.1 (up)
// and 0.12 (down) halved, stopband -90 dB (up) and -75 dB (down). Its coefficient list holds
// the direct path's sections, then the delayed path's after its pure delay.
Path design (float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    Path path;
    int count = 0;
    const auto add = [&] (const juce::dsp::IIR::Coefficients<float>* c)
    {
        // One coefficient per section is enough, as a first-order allpass is fixed by a single
        // number. Sections beyond maxStages are dropped so that the arrays cannot overflow.
        if (c != nullptr && count < HalfBandOversampler::maxStages)
            if (const float* raw = c->coefficients.begin())
                path.alpha[(size_t) count++] = raw[0];
    };
    for (int i = 0; i < structure.directPath.size(); ++i)
        add (structure.directPath.getObjectPointer (i));
    // Starts at 1 because entry 0 is the pure delay, which down keeps in its delay argument
    // instead.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        add (structure.delayedPath.getObjectPointer (i));
    // The framework splits the list in half, the larger half (the direct path's) first.
    path.numDelayed = count / 2;
    // Seven sections give 4 direct and 3 delayed, six give 3 and 3: the two cases with unrolled
    // versions below.
    path.numDirect = count - path.numDelayed;
    return path;
}

// One cascade of first-order allpass sections over stages from..to-1 of a path's state.
template <typename Count>
inline float cascade (const float* alpha, float* state, Count from, Count to, float input) noexcept
{
    for (Count n = from; n < to; ++n)
    {
        // One state per section suffices for (a + z^-1) / (1 + a z^-1). With a = 0.5 and an
        // impulse of 1 from rest, the output is 0.5 and the state 0.75, which is the next output.
        const float a = alpha[n];
        const float output = a * input + state[n];
        state[n] = input - a * output;
        input = output;
    }
    return input;
}

// The stage counts as template arguments, so that the sections unroll and keep their states in
// registers; direct < 0 takes them from the path.
template <int direct, int delayed>
void up (Path& path, const float* input, float* buffer, int n) noexcept
{
    constexpr bool fixed = direct >= 0;
    const int numDirect = fixed ? direct : path.numDirect;
    const int numStages = fixed ? direct + delayed : path.numDirect + path.numDelayed;
    std::array<float, HalfBandOversampler::maxStages> alpha = path.alpha, state = path.state;

    for (int i = 0; i < n; ++i)
    {
        if constexpr (fixed)
        {
            // Both cascades read the same input sample; the direct one supplies the even output
            // and the delayed one the odd output.
            buffer[i << 1] = cascade (alpha.data(), state.data(), 0, direct, input[i]);
            buffer[(i << 1) + 1] = cascade (alpha.data(), state.data(), direct, direct + delayed, input[i]);
        }
        else
        {
            buffer[i << 1] = cascade (alpha.data(), state.data(), 0, numDirect, input[i]);
            buffer[(i << 1) + 1] = cascade (alpha.data(), state.data(), numDirect, numStages, input[i]);
        }
    }

    for (int s = 0; s < numStages; ++s)
    {
        // Tiny leftovers are flushed once per span, so that a decaying state does not linger as
        // slow denormal numbers.
        juce::dsp::util::snapToZero (state[(size_t) s]);
        path.state[(size_t) s] = state[(size_t) s];
    }
}

template <int direct, int delayed>
void down (Path& path, float& delay, const float* buffer, float* output, int n) noexcept
{
    constexpr bool fixed = direct >= 0;
    const int numDirect = fixed ? direct : path.numDirect;
    const int numStages = fixed ? direct + delayed : path.numDirect + path.numDelayed;
    std::array<float, HalfBandOversampler::maxStages> alpha = path.alpha, state = path.state;
    float d = delay;

    for (int i = 0; i < n; ++i)
    {
        float directOut, delayedOut;
        if constexpr (fixed)
        {
            directOut = cascade (alpha.data(), state.data(), 0, direct, buffer[i << 1]);
            delayedOut = cascade (alpha.data(), state.data(), direct, direct + delayed, buffer[(i << 1) + 1]);
        }
        else
        {
            directOut = cascade (alpha.data(), state.data(), 0, numDirect, buffer[i << 1]);
            delayedOut = cascade (alpha.data(), state.data(), numDirect, numStages, buffer[(i << 1) + 1]);
        }
        // d still holds the delayed output of the previous pair here, so it must be replaced only
        // after this line. The last one goes back into delay for the next span's first sample.
        output[i] = (d + directOut) * 0.5f;
        d = delayedOut;
    }

    delay = d;
    for (int s = 0; s < numStages; ++s)
    {
        juce::dsp::util::snapToZero (state[(size_t) s]);
        path.state[(size_t) s] = state[(size_t) s];
    }
}
} // namespace

HalfBandOversampler::HalfBandOversampler()
    : upPath (design (0.10f * 0.5f, -90.0f)),
      downPath (design (0.12f * 0.5f, -75.0f))
{
}

void HalfBandOversampler::prepare (int maxSamples)
{
    buffer.assign ((size_t) (2 * juce::jmax (1, maxSamples)), 0.0f);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    upPath.state.fill (0.0f);
    downPath.state.fill (0.0f);
    delayDown = 0.0f;
}

float* HalfBandOversampler::processSamplesUp (const float* input, int n) noexcept
{
    // A larger n is cut to the prepared size. Before prepare the buffer is empty, so n becomes 0
    // and nothing is written.
    n = juce::jlimit (0, (int) buffer.size() / 2, n);
    if (upPath.numDirect == 4 && upPath.numDelayed == 3)
        up<4, 3> (upPath, input, buffer.data(), n);
    else
        up<-1, -1> (upPath, input, buffer.data(), n);
    return buffer.data();
}

void HalfBandOversampler::processSamplesDown (float* output, int n) noexcept
{
    n = juce::jlimit (0, (int) buffer.size() / 2, n);
    // The general version does the same arithmetic in the same order, so other section counts cost
    // speed but not correctness.
    if (downPath.numDirect == 3 && downPath.numDelayed == 3)
        down<3, 3> (downPath, delayDown, buffer.data(), output, n);
    else
        down<-1, -1> (downPath, delayDown, buffer.data(), output, n);
}
