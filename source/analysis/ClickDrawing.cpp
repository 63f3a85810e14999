#include "analysis/ClickTimeMap.h"
#include "processor/ParameterLayout.h"
#include "processor/TamblorProcessor.h"
#include "state/MaskEncoding.h"

#include <algorithm>
#include <cmath>

namespace
{
using Stroke = std::vector<std::pair<float, float>>;

// Another tool value, 0 included, draws the stroke's amplitude just as toolSmooth does; 0 differs
// only in its narrower edge ramps.
constexpr int toolSmooth = 1, toolEraser = 2, toolFade = 3;
constexpr double maxDrawnSeconds = 4.0; // a click is lengthened up to this much playback
constexpr double far = 1.0e9;           // "no edge here"
const double pi = juce::MathConstants<double>::pi;

const char* const notSynthesis = "Draw works on the click of a SYNTHESIS kick";
const char* const clickIsOff = "Turn the click on to draw";
const char* const zoomIn = "Zoom in on the click to draw";

// The stroke's usable points in time order: points with a time or amplitude that is not a
// number (or infinite) are dropped.
Stroke cleanStroke (const Stroke& stroke)
{
    Stroke points;
    points.reserve (stroke.size());
    for (const auto& p : stroke)
        if (std::isfinite (p.first) && std::isfinite (p.second))
            points.push_back (p);
    std::stable_sort (points.begin(), points.end(), [] (const auto& x, const auto& y)
        { return x.first < y.first; });
    return points;
}

// The stroke's amplitude at time t: linear between neighbours, the end values outside.
float strokeAmplitudeAt (const Stroke& s, double t)
{
    if (t <= s.front().first)
        return s.front().second;
    if (t >= s.back().first)
        return s.back().second;
    // The two returns above guarantee a neighbour on both sides here. Of several points at one
    // time, the last drawn one becomes prev, because the stable sort kept their order.
    const auto next = std::upper_bound (s.begin(), s.end(), t, [] (double x, const auto& p)
        { return x < p.first; });
    const auto prev = next - 1;
    const double span = std::max ((double) next->first - prev->first, 1.0e-6);
    // Points (0.010, 0.2) and (0.020, 0.6) give f = 0.5 at t = 0.015, so an amplitude of 0.4.
    const double f = juce::jlimit (0.0, 1.0, (t - prev->first) / span);
    return (float) (prev->second + (next->second - prev->second) * f);
}

// The kick as it sounds without the effects that colour the click, mixed to one channel.
juce::AudioBuffer<float> renderDry (SynthCore& synth, const ParameterSnapshot& snapshot, const EnvelopeSet& published)
{
    // Works on copies, so the published curves and the caller's snapshot keep their values.
    auto env = published;
    for (auto* id : {"clickHP", "clickLP", "distAmt", "distGain", "distHP", "distLP", "eqShape"})
        env.curveActive[(size_t) paramCurveIndex (id)] = false;

    auto p = snapshot;
    p.fxType = 0;
    p.eqShape = 0.0f;
    p.kickFilter = false;
    p.clickHP = 20.0f;
    p.clickLP = 20000.0f;

    juce::AudioBuffer<float> out;
    synth.renderNote (out, snapshot.keyHome, 1.0f, p, env);

    juce::AudioBuffer<float> mono (1, out.getNumSamples());
    mono.clear();
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        mono.addFrom (0, 0, out, ch, 0, out.getNumSamples(), 1.0f / (float) out.getNumChannels());
    return mono;
}

// The dry render at a fractional sample position; 0 outside [0, length - 1).
float dryAt (const juce::AudioBuffer<float>& dry, double x)
{
    const int n = dry.getNumSamples();
    // The negated test also catches a position that is not a number, and the upper bound keeps i +
    // 1 inside the buffer.
    if (! (x >= 0.0) || x >= n - 1)
        return 0.0f;
    const int i = (int) x;
    const double f = x - i;
    return (float) (dry.getSample (0, i) * (1.0 - f) + dry.getSample (0, i + 1) * f);
}

// The painted span in click indices and its soft edges.
struct Span
{
    double a = 0.0, b = 0.0;
    int first = 0, last = -1; // inclusive index range, empty when last < first
    double width = 0.0;       // edge ramp width W; 0 for the fade tool
    int length = 0;           // F

    // Weight of the edit at index i: a raised cosine from 0 at the span's ends to 1 at width
    // samples inside. With a = 100 and width 8, index 104 gets 0.5 and index 108 gets 1. A span
    // reaching the click's own start or end has no ramp on that side, so the edit holds at full
    // strength there.
    double edge (int i) const
    {
        const double dStart = a <= 1.0 ? far : i - a;
        const double dEnd = b >= length - 2 ? far : b - i;
        const double d = std::min (dStart, dEnd);
        return width > d ? 0.5 - 0.5 * std::cos (pi * d / width) : 1.0;
    }

    // Fade-in weight at x (reversed: fade-out).
    double fadeWeight (double x, bool reversed) const
    {
        const double w = x < a ? 0.0 : (x > b ? 1.0 : 0.5 - 0.5 * std::cos (pi * (x - a) / std::max (b - a, 1.0)));
        return reversed ? 1.0 - w : w;
    }
};

// Only whole indices inside the stroke count: 10.3 to 12.8 gives 11..12, while 10.3 to 10.8 gives
// first 11, last 10, an empty range. A fade instead runs from the click's start to the stroke's
// end, or reversed from the stroke's start to the click's end. The limits make a stroke beside the
// click empty too.
Span makeSpan (double a, double b, int length, int tool, bool reversed, double rate)
{
    Span s;
    s.a = a;
    s.b = b;
    s.length = length;
    const double lo = std::max (std::ceil (a), 0.0), hi = std::min (std::floor (b), (double) length - 1);
    if (tool == toolFade)
    {
        s.first = reversed ? (int) std::min (lo, (double) length) : 0;
        s.last = reversed ? length - 1 : (int) std::max (hi, -1.0);
    }
    else
    {
        s.first = (int) std::min (lo, (double) length);
        s.last = (int) std::max (hi, -1.0);
    }

    // Ramps take a quarter of the span; plain drawing and erasing cap them at 0.25 ms of playback.
    // At 44100 samples per second a span of 200 gives 50 for smooth and about 11 for the others.
    const double span = b - a;
    if (tool == toolFade)
        s.width = 0.0;
    else if (tool == toolSmooth || (tool != 0 && tool != toolEraser))
        s.width = std::max (span / 4.0, 2.0);
    else
        s.width = std::max (std::min (span / 4.0, 0.00025 * rate), 2.0);
    return s;
}

// Smooths every channel over the span with a triangular kernel; the mask stays as it is.
void erase (ClickSample& click, const Span& s, double rate)
{
    const double span = s.b - s.a;
    const int e = (int) std::max (span / 4.0, 0.0003 * rate);
    // Half-width of the kernel: a quarter of the span, at least 0.3 ms and at most 2 ms, never
    // under 2 samples. At 44100 a span of 200 gives 50, and long spans stop at 88.
    const int n = e < 2 ? 2 : std::min (std::max (2, (int) (0.002 * rate)), e);
    const int length = click.audio.getNumSamples();

    for (int ch = 0; ch < click.audio.getNumChannels(); ++ch)
    {
        // Averages read this copy, so smoothed samples do not feed into the next ones.
        const std::vector<float> before (click.audio.getReadPointer (ch), click.audio.getReadPointer (ch) + length);
        float* out = click.audio.getWritePointer (ch);
        for (int i = s.first; i <= s.last; ++i)
        {
            double sum = 0.0, weights = 0.0;
            // Near the click's ends the kernel is cut short; dividing by the summed weights keeps
            // the level there.
            for (int j = std::max (i - n, 0); j <= std::min (i + n, length - 1); ++j)
            {
                const double w = 1.0 - std::abs (j - i) / (double) (n + 1);
                sum += before[(size_t) j] * w;
                weights += w;
            }
            const double avg = weights > 0.0 ? sum / weights : before[(size_t) i];
            out[i] = (float) (out[i] + (avg - out[i]) * s.edge (i));
        }
    }
}
} // namespace

juce::String TamblorProcessor::applyClickDrawing (const std::vector<std::pair<float, float>>& stroke, int tool,
    bool reversed)
{
    const juce::ScopedLock held (soundLock);

    const auto current = std::atomic_load (&clickSample);
    if (importChoice.load() != 1 || current == nullptr || current->audio.getNumSamples() <= 1 || current->audio.getNumChannels() < 1)
        return notSynthesis;

    const auto points = cleanStroke (stroke);
    if (points.size() < 2)
        return {};

    const auto snapshot = getParameterSnapshot();
    if (! snapshot.clickOn)
        return clickIsOff;

    const auto env = getEnvelopeSet();
    const ClickTimeMap map (snapshot, *env, *current);

    juce::AudioBuffer<float> dry;
    if (tool == toolFade)
    {
        offlineSynth.setClickSample (current);
        offlineSynth.setOscShape (std::atomic_load (&oscShape));
        dry = renderDry (offlineSynth, snapshot, *env);
    }

    auto copy = copyClickSample (*current);
    const double a = map.indexOf (points.front().first), b = map.indexOf (points.back().first);

    // A stroke past the end of a click that plays to its end lengthens it, up to 4 s of playback.
    const double wanted = std::ceil (b) + 2.0;
    if (current->audio.getNumSamples() < wanted && snapshot.clickLength >= 0.999f && (wanted - map.start) / map.rate < maxDrawnSeconds)
        copy->audio.setSize (copy->audio.getNumChannels(), (int) wanted, true, true);
    const int length = copy->audio.getNumSamples();

    // The mask as long as the audio: kept values stay, new samples are 0.
    {
        juce::AudioBuffer<float> mask (1, length);
        mask.clear();
        if (current->hasMask())
            mask.copyFrom (0, 0, current->mask, 0, 0, std::min (current->mask.getNumSamples(), length));
        copy->mask = std::move (mask);
    }

    const auto span = makeSpan (a, b, length, tool, reversed, map.rate);
    if (span.last < span.first)
        return zoomIn;

    if (tool == toolEraser)
    {
        erase (*copy, span, map.rate);
    }
    else
    {
        float* ch0 = copy->audio.getWritePointer (0);
        float* mask = copy->mask.getWritePointer (0);
        const std::vector<float> before (ch0, ch0 + length);
        int changed = 0;

        for (int i = span.first; i <= span.last; ++i)
        {
            const float g = map.gainAt (i);
            if (! (g >= 0.001f))
                continue;
            const double t = map.timeOf (i);
            if (tool == toolFade)
            {
                const double target = span.fadeWeight (i, reversed) * dryAt (dry, t * currentSampleRate) / g;
                ch0[i] = (float) juce::jlimit (-4.0, 4.0, target);
                mask[i] = 1.0f;
            }
            else
            {
                const double target = strokeAmplitudeAt (points, t) / g;
                // The edge in the mask's stored steps, the audio following it: the drawn click
                // reopens from a saved state as it plays now.
                const double edge = toStoredMaskLevel ((float) span.edge (i));
                ch0[i] = (float) juce::jlimit (-4.0, 4.0, ch0[i] + (target - ch0[i]) * edge);
                mask[i] = std::max (mask[i], (float) edge);
            }
            ++changed;
        }
        if (changed == 0)
            return zoomIn;

        for (int ch = 1; ch < copy->audio.getNumChannels(); ++ch)
        {
            float* other = copy->audio.getWritePointer (ch);
            for (int i = span.first; i <= span.last; ++i)
                other[i] = tool == toolFade ? (float) (ch0[i] + span.fadeWeight (i, reversed) * (other[i] - before[(size_t) i]))
                                            : ch0[i];
        }
    }

    pushUndo (true);
    setClickSample (std::move (copy), {});
    ++changeCounter;
    return {};
}
