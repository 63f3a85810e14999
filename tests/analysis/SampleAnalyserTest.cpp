#include "analysis/ButterworthZeroPhase.h"
#include "analysis/SampleAnalyser.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A kick with a known sweep f(t) = floorHz + dropHz e^(-t / sweepTime) and decay
// a(t) = level e^(-t / decayTime), rendered from its exact phase.
struct SyntheticKick
{
    double rate = 44100.0;
    double silence = 0.0; // seconds before the kick
    double seconds = 1.0; // of kick after the silence
    double floorHz = 50.0, dropHz = 150.0, sweepTime = 0.05;
    double level = 0.9, decayTime = 0.4;

    double hz (double t) const { return floorHz + dropHz * std::exp (-t / sweepTime); }
    double amplitude (double t) const { return level * std::exp (-t / decayTime); }
    double phase (double t) const { return floorHz * t + dropHz * sweepTime * (1.0 - std::exp (-t / sweepTime)); }

    juce::AudioBuffer<float> render (int channels = 1) const
    {
        const int lead = (int) std::lround (silence * rate);
        juce::AudioBuffer<float> b (channels, lead + (int) std::lround (seconds * rate));
        b.clear();
        for (int i = lead; i < b.getNumSamples(); ++i)
        {
            const double t = (i - lead) / rate;
            b.setSample (0, i, (float) (amplitude (t) * std::sin (twoPi * phase (t))));
        }
        return b;
    }
};

AnalysisResult analyse (const juce::AudioBuffer<float>& audio, double rate, bool precise, int residualMode = 0,
    float splitHz = 600.0f)
{
    AnalyserSettings settings;
    settings.precise = precise;
    settings.residualMode = residualMode;
    settings.splitHz = splitHz;
    AnalysisResult result;
    analyseSample (result, audio, rate, settings);
    return result;
}

bool allFinite (const Envelope& e)
{
    for (const auto& p : e.points)
        if (! std::isfinite (p.t) || ! std::isfinite (p.v) || ! std::isfinite (p.lockPhase))
            return false;
    return true;
}

// Every output of a successful analysis is usable: finite, in range, consistently sized.
void expectUsable (const AnalysisResult& r, const std::string& what)
{
    SCOPED_TRACE (what);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.error.isEmpty());
    EXPECT_TRUE (std::isfinite (r.lengthMs) && r.lengthMs > 0.0f);
    EXPECT_TRUE (r.startPhase >= 0.0f && r.startPhase < 1.0f) << r.startPhase;
    EXPECT_EQ (r.pitch.kind, EnvelopeKind::pitch);
    EXPECT_EQ (r.amp.kind, EnvelopeKind::amp);
    EXPECT_TRUE (allFinite (r.pitch));
    EXPECT_TRUE (allFinite (r.amp));
    ASSERT_GE (r.pitch.points.size(), 3u);
    for (size_t i = 0; i < r.pitch.points.size(); ++i)
    {
        const auto& p = r.pitch.points[i];
        EXPECT_TRUE (p.v >= 20.0f && p.v <= 4000.0f) << "pitch point " << i << ": " << p.v;
        EXPECT_TRUE (p.t >= 0.0f && p.t <= 1.0f) << "pitch point " << i << " at " << p.t;
        if (i > 0)
        {
            EXPECT_LE (r.pitch.points[i - 1].t, p.t) << i;
        }
    }
    for (size_t i = 0; i < r.amp.points.size(); ++i)
    {
        EXPECT_TRUE (r.amp.points[i].v >= 0.0f && r.amp.points[i].v <= 1.0f) << i;
        if (i > 0)
        {
            EXPECT_LE (r.amp.points[i - 1].t, r.amp.points[i].t) << i;
        }
    }
    ASSERT_GE (r.amp.points.size(), 2u);
    EXPECT_EQ (r.amp.points.front().t, 0.0f);
    EXPECT_EQ (r.amp.points.back().t, 1.0f);
    EXPECT_EQ (r.amp.points.back().v, 0.0f);
    for (float v : r.shape.tables)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_TRUE (testing_helpers::allFinite (r.residual));
}

// Sample index of the segment's start: the first sample at 2 % of the peak, 0.5 ms earlier.
int onsetOf (const juce::AudioBuffer<float>& audio, double rate)
{
    const float peak = audio.getMagnitude (0, 0, audio.getNumSamples());
    int i = 0;
    while (std::abs (audio.getSample (0, i)) < 0.02f * peak)
        ++i;
    return std::max (0, i - (int) (0.0005 * rate));
}
} // namespace

//==============================================================================
// The precise curve follows the sweep at every moment between the first and last cycle middles.
TEST (SampleAnalyser, PreciseAnalysisRecoversTheSweepAndTheDecay)
{
    for (double silence : { 0.0, 0.02 })
    {
        SyntheticKick kick;
        kick.silence = silence;
        const auto audio = kick.render();
        const auto r = analyse (audio, kick.rate, true);
        expectUsable (r, "precise");
        ASSERT_TRUE (r.ok);

        const double length = r.lengthMs * 0.001;
        const double toKick = onsetOf (audio, kick.rate) / kick.rate - kick.silence; // segment time -> kick time
        const double peak = audio.getMagnitude (0, 0, audio.getNumSamples());
        const auto& pts = r.pitch.points;

        // One locked point per cycle: about as many as the kick has cycles in the analysed span.
        // Each is locked half a period after the phase the oscillator starts its cycles at.
        EXPECT_FALSE (pts[0].lock);
        const float half = std::fmod (0.5f - r.startPhase + 2.0f, 1.0f);
        for (size_t i = 1; i < pts.size(); ++i)
        {
            EXPECT_TRUE (pts[i].lock) << i;
            EXPECT_NEAR (pts[i].lockPhase, half, 1.0e-6f) << i;
        }
        EXPECT_NEAR ((double) pts.size() - 1.0, kick.phase (pts.back().t * length + toKick) - kick.phase (pts[1].t * length + toKick) + 1.0, 1.0);

        double worstPitch = 0.0, worstAmp = 0.0;
        for (double t = pts[1].t * length; t <= pts.back().t * length; t += 0.0005)
        {
            const float u = (float) (t / length);
            worstPitch = std::max (worstPitch, std::abs (r.pitch.valueAt (u) / kick.hz (t + toKick) - 1.0));
            worstAmp = std::max (worstAmp, std::abs (r.amp.valueAt (u) - kick.amplitude (t + toKick) / peak));
        }
        EXPECT_LT (worstPitch, 0.01) << "silence " << silence;
        EXPECT_LT (worstAmp, 0.02) << "silence " << silence;

        // One wave table per oscillator cycle, each close to the sine it was cut from.
        ASSERT_FALSE (r.shape.isEmpty());
        EXPECT_NEAR ((double) r.shape.cycleStarts.size(), (double) pts.size(), 3.0);
        for (size_t c = 1; c + 1 < r.shape.cycleStarts.size(); ++c)
        {
            float amp = 0.0f, residualDb = 0.0f;
            r.shape.cycleResidualDb ((int) c, &amp, nullptr, &residualDb);
            EXPECT_LT (residualDb, -30.0f) << "cycle " << c;
        }
    }
}

// Not precise, each cycle's pitch sits at its start and is the cycle's mean frequency, so the
// curve runs half a period ahead of the sweep; the weak last cycles are simplified in octaves.
// The first cycle is left out: the zero-phase low-pass rings ahead of the abrupt onset and moves
// its first crossing (by 5 % here). The amplitude curve is simplified with a tolerance of 0.01
// measured across the chord in normalised time and level, which lets it stray by
// 0.01 sqrt(1 + slope^2) in level: on this decay that stays under 2 %, on a kick decaying from
// full level to 8 % over the analysed length it reaches about 2.6 %.
TEST (SampleAnalyser, PlainAnalysisRecoversTheSweepAndTheDecay)
{
    SyntheticKick kick;
    kick.silence = 0.01;
    kick.seconds = 1.2;
    kick.decayTime = 0.6;
    const auto audio = kick.render();
    const auto r = analyse (audio, kick.rate, false);
    expectUsable (r, "plain");
    ASSERT_TRUE (r.ok);

    EXPECT_TRUE (r.shape.isEmpty());
    EXPECT_LE (r.amp.points.size(), 96u);

    const double length = r.lengthMs * 0.001;
    const double toKick = onsetOf (audio, kick.rate) / kick.rate - kick.silence;
    const double peak = audio.getMagnitude (0, 0, audio.getNumSamples());
    const auto& pts = r.pitch.points;

    // The start phase puts phase 0 on the first cycle's start, where the cycles lock at 1 - start.
    const double firstStart = r.startPhase + pts[0].v * pts[1].t * length;
    EXPECT_NEAR (firstStart, std::round (firstStart), 1.0e-3);
    size_t locked = 0;
    for (size_t i = 2; i < pts.size(); ++i)
    {
        const double start = pts[i].t * length + toKick;
        EXPECT_NEAR (pts[i].v / kick.hz (start + 0.5 / pts[i].v), 1.0, 0.01) << "point " << i;
        locked += pts[i].lock ? 1 : 0;
        if (pts[i].lock)
        {
            EXPECT_NEAR (pts[i].lockPhase, std::fmod (1.0f - r.startPhase, 1.0f), 1.0e-6f) << i;
        }
    }
    // Loud cycles are locked, the quiet end (below 15 % of the peak, after about 0.76 s) is not.
    EXPECT_GT (locked, 40u);
    EXPECT_LT (locked, pts.size() - 1);
    EXPECT_FALSE (pts.back().lock);

    // The locks end where a cycle's peak in the low-passed segment falls below 15 % of that
    // segment's peak: the last locked cycle peaks at or above it, the next one below (each
    // cycle is about 3 % quieter than the one before).
    size_t lastLocked = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].lock)
            lastLocked = i;
    ASSERT_LT (lastLocked + 2, pts.size());
    for (size_t i = 1; i <= lastLocked; ++i)
        EXPECT_TRUE (pts[i].lock) << "a loud cycle is unlocked: " << i;

    const int onset = onsetOf (audio, kick.rate);
    std::vector<float> work (audio.getReadPointer (0) + onset, audio.getReadPointer (0) + audio.getNumSamples());
    for (auto& x : work)
        x /= (float) peak;
    butterworthZeroPhase (work.data(), (int) work.size(), kick.rate, 600.0f, false);
    float maxWork = 0.0f;
    for (float x : work)
        maxWork = std::max (maxWork, std::abs (x));
    const auto cyclePeak = [&] (size_t i)
    {
        float m = 0.0f;
        for (int k = (int) (pts[i].t * length * kick.rate); k <= (int) (pts[i + 1].t * length * kick.rate); ++k)
            m = std::max (m, std::abs (work[(size_t) k]));
        return m / maxWork;
    };
    EXPECT_GE (cyclePeak (lastLocked), 0.15f);
    EXPECT_LT (cyclePeak (lastLocked + 1), 0.15f);

    double worstPitch = 0.0, worstAmp = 0.0;
    for (double t = pts[2].t * length; t <= pts.back().t * length; t += 0.0005)
    {
        const float u = (float) (t / length);
        const double hz = r.pitch.valueAt (u);
        worstPitch = std::max (worstPitch, std::abs (hz / kick.hz (t + toKick + 0.5 / hz) - 1.0));
    }
    // The amplitude points sit at the cycle middles, from the first to the last.
    const double firstMiddle = pts[2].t * length + 0.5 / pts[2].v;
    for (double t = firstMiddle; t <= pts.back().t * length; t += 0.0005)
        worstAmp = std::max (worstAmp, std::abs (r.amp.valueAt ((float) (t / length)) - kick.amplitude (t + toKick) / peak));

    EXPECT_LT (worstPitch, 0.01);
    EXPECT_LT (worstAmp, 0.02);
}

// The segment minus the resynthesis leaves little of a clean synthetic kick; mode 1 is the
// segment high-passed at the split; mode 2 leaves no residual.
TEST (SampleAnalyser, ResidualModes)
{
    SyntheticKick kick;
    const auto audio = kick.render();
    const double rms = audio.getRMSLevel (0, 0, audio.getNumSamples()) / audio.getMagnitude (0, 0, audio.getNumSamples());

    for (bool precise : { false, true })
    {
        const auto r0 = analyse (audio, kick.rate, precise, 0);
        ASSERT_TRUE (r0.ok);
        ASSERT_EQ (r0.residual.getNumChannels(), 1);
        const int n = r0.residual.getNumSamples();
        EXPECT_EQ (n, audio.getNumSamples()); // the whole kick is loud enough to be kept
        EXPECT_LT (r0.residual.getRMSLevel (0, 0, n), (precise ? 0.05 : 0.2) * rms) << precise;

        // Mode 1 high-passes at the split, limited to 60 Hz .. 0.4 of the rate. (A 60 Hz low-pass
        // leaves the plain analysis too little of this kick, so that split is tried precise only.)
        const std::pair<float, float> splits[] { { 600.0f, 600.0f }, { 900.0f, 900.0f }, { 30.0f, 60.0f }, { 30000.0f, 17640.0f } };
        for (const auto& [split, cutoff] : splits)
        {
            if (! precise && split < 60.0f)
                continue;
            const auto r1 = analyse (audio, kick.rate, precise, 1, split);
            ASSERT_TRUE (r1.ok);
            ASSERT_EQ (r1.residual.getNumSamples(), n);
            std::vector<float> expected ((size_t) n);
            const float scale = 1.0f / audio.getMagnitude (0, 0, audio.getNumSamples());
            for (int i = 0; i < n; ++i)
                expected[(size_t) i] = audio.getSample (0, i) * scale;
            butterworthZeroPhase (expected.data(), n, kick.rate, cutoff, true);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (r1.residual.getSample (0, i), expected[(size_t) i]) << "split " << split << " at " << i;
        }

        const auto r2 = analyse (audio, kick.rate, precise, 2);
        ASSERT_TRUE (r2.ok);
        EXPECT_EQ (r2.residual.getNumChannels(), 0);
        EXPECT_EQ (r2.pitch.points.size(), r0.pitch.points.size());
    }
}

TEST (SampleAnalyser, AnalysesTheFirstChannelOnlyAndIsDeterministic)
{
    SyntheticKick kick;
    const auto mono = kick.render();
    auto stereo = kick.render (2);
    juce::Random noise (7);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        stereo.setSample (1, i, noise.nextFloat() * 2.0f - 1.0f);

    for (bool precise : { false, true })
    {
        const auto a = analyse (mono, kick.rate, precise);
        const auto b = analyse (stereo, kick.rate, precise);
        ASSERT_TRUE (a.ok && b.ok);
        ASSERT_EQ (a.pitch.points.size(), b.pitch.points.size());
        for (size_t i = 0; i < a.pitch.points.size(); ++i)
            EXPECT_EQ (a.pitch.points[i].v, b.pitch.points[i].v) << i;
        EXPECT_EQ (a.shape.tables, b.shape.tables);
        ASSERT_EQ (a.residual.getNumSamples(), b.residual.getNumSamples());
        for (int i = 0; i < a.residual.getNumSamples(); ++i)
            ASSERT_EQ (a.residual.getSample (0, i), b.residual.getSample (0, i)) << i;
    }
}

// A kick whose first milliseconds were drawn silent (as a SYNTHESIS kick may be before it is
// converted to SAMPLE): the quiet low-band cycles in the silence come before the body and do not
// end the scan, which runs through the whole body and follows its sweep.
TEST (SampleAnalyser, QuietCyclesBeforeTheBodyDoNotEndTheScan)
{
    SyntheticKick kick;
    kick.seconds = 0.5;
    kick.floorHz = 55.0;
    kick.dropHz = 120.0;
    auto audio = kick.render();
    const double silenceFrom = 0.0005, silenceTo = 0.006;
    for (int i = 0; i < (int) (silenceFrom * kick.rate); ++i)
        audio.setSample (0, i, 0.9f * std::sin (0.9f * (float) i)); // a click before the body
    for (int i = (int) (silenceFrom * kick.rate); i < (int) (silenceTo * kick.rate); ++i)
        audio.setSample (0, i, 0.0f);

    const auto r = analyse (audio, kick.rate, false);
    expectUsable (r, "drawn silence");
    ASSERT_TRUE (r.ok);
    const auto& pts = r.pitch.points;
    const double length = r.lengthMs * 0.001;
    size_t locked = 0;
    for (size_t i = 1; i < pts.size(); ++i)
    {
        const double start = pts[i].t * length;
        if (! pts[i].lock || start < silenceTo + 0.003) // the filtered edge of the silence aside
            continue;
        ++locked;
        EXPECT_NEAR (pts[i].v / kick.hz (start + 0.5 / pts[i].v), 1.0, 0.05) << "point " << i << " at " << start;
    }
    EXPECT_GT (locked, 10u);
}

//==============================================================================
TEST (SampleAnalyser, FailureMessages)
{
    const double rate = 44100.0;
    auto buffer = [] (int n, float value = 0.0f) {
        juce::AudioBuffer<float> b (1, n);
        b.clear();
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, value);
        return b;
    };

    // A click that leaves fewer than 64 samples from its onset to the end of the buffer.
    auto lateClick = buffer (200);
    for (int i = 170; i < 200; ++i)
        lateClick.setSample (0, i, (i % 2) != 0 ? 0.8f : -0.8f);

    juce::AudioBuffer<float> slowSine (1, 44100);
    for (int i = 0; i < slowSine.getNumSamples(); ++i)
        slowSine.setSample (0, i, (float) std::sin (twoPi * 15.0 * i / rate));

    // A cycle and a half: two upward crossings only.
    juce::AudioBuffer<float> oneCycle (1, 4410);
    for (int i = 0; i < oneCycle.getNumSamples(); ++i)
        oneCycle.setSample (0, i, (float) std::sin (twoPi * 15.0 * i / rate));

    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        bool precise;
        const char* message;
    };
    const Case cases[] {
        { "no channels", juce::AudioBuffer<float>(), false, "Sample too short" },
        { "63 samples", buffer (63, 0.5f), true, "Sample too short" },
        { "zeros", buffer (4410), false, "Sample is silent" },
        { "below 1e-5", buffer (4410, 0.9e-5f), true, "Sample is silent" },
        { "late click", lateClick, false, "No transient found" },
        { "DC, precise", buffer (4410, 0.5f), true, "No pitch found (try a higher split frequency)" },
        { "15 Hz sine, plain", slowSine, false, "Too few cycles found" },
        { "1.5 cycles", oneCycle, true, "No pitch found (try a higher split frequency)" },
    };

    for (const auto& c : cases)
    {
        // A result that held an earlier analysis is reset.
        AnalysisResult r = analyse (SyntheticKick().render(), rate, true);
        ASSERT_TRUE (r.ok);
        AnalyserSettings settings;
        settings.precise = c.precise;
        EXPECT_EQ (&analyseSample (r, c.audio, rate, settings), &r);
        EXPECT_FALSE (r.ok) << c.what;
        EXPECT_EQ (r.error, juce::String (c.message)) << c.what;
        EXPECT_EQ (r.residual.getNumChannels(), 0) << c.what;
        EXPECT_TRUE (r.pitch.points.empty() && r.amp.points.empty() && r.shape.isEmpty()) << c.what;
        EXPECT_EQ (r.sampleRate, 44100.0);
    }

    // The rate is stored on failure too.
    AnalysisResult r;
    analyseSample (r, buffer (10), 96000.0, AnalyserSettings());
    EXPECT_EQ (r.sampleRate, 96000.0);

    // Precise analysis keeps cycles below 20 Hz, at 20 Hz.
    const auto slow = analyse (slowSine, rate, true);
    ASSERT_TRUE (slow.ok) << slow.error;
    for (size_t i = 1; i < slow.pitch.points.size(); ++i)
        EXPECT_EQ (slow.pitch.points[i].v, 20.0f) << i;
}

// Low-passed, weak cycles whose pitch jumps before the kick's first loud cycle are a lead-in (a
// distorted attack, a quiet blip), not the end of its tone: the scan goes on into the body.
TEST (SampleAnalyser, PlainScanGoesThroughAWeakLeadIn)
{
    const double rate = 44100.0;
    SyntheticKick kick;
    const auto body = kick.render();
    // 10 ms of silence, two weak cycles at 300 Hz, one at 150 Hz, then the kick from 200 Hz down.
    const int silence = 441, first = (int) (2.0 * rate / 300.0), second = (int) (rate / 150.0);
    juce::AudioBuffer<float> audio (1, silence + first + second + body.getNumSamples());
    audio.clear();
    for (int i = 0; i < first; ++i)
        audio.setSample (0, silence + i, (float) (0.04 * std::sin (twoPi * 300.0 * i / rate)));
    for (int i = 0; i < second; ++i)
        audio.setSample (0, silence + first + i, (float) (0.1 * std::sin (twoPi * 150.0 * i / rate)));
    audio.copyFrom (0, silence + first + second, body, 0, 0, body.getNumSamples());

    const auto r = analyse (audio, rate, false);
    ASSERT_TRUE (r.ok) << r.error;
    const auto& last = r.pitch.points.back();
    EXPECT_NEAR (last.v, kick.floorHz, 5.0f);
    EXPECT_GT (last.t * r.lengthMs, 800.0f);
}

TEST (SampleAnalyser, SegmentIsBoundedByMaxLengthAndByTheLastAudibleSample)
{
    SyntheticKick kick;
    kick.silence = 0.05; // the segment's bounds count from the onset, not from the buffer's start
    kick.seconds = 2.0;
    kick.decayTime = 0.1; // 0.1 % of the peak after about 0.69 s
    const auto audio = kick.render();
    const int onset = onsetOf (audio, kick.rate);
    ASSERT_GT (onset, 2000);

    AnalyserSettings settings;
    settings.residualMode = 1;
    for (float maxLength : { 3.0f, 0.25f })
    {
        settings.maxLengthSeconds = maxLength;
        AnalysisResult r;
        analyseSample (r, audio, kick.rate, settings);
        ASSERT_TRUE (r.ok) << r.error;

        const float peak = audio.getMagnitude (0, 0, audio.getNumSamples());
        int lastAudible = audio.getNumSamples() - 1;
        while (std::abs (audio.getSample (0, lastAudible)) < 0.001f * peak)
            --lastAudible;
        const int expected = std::min (lastAudible + (int) (0.02 * kick.rate) + 1, onset + (int) (maxLength * kick.rate)) - onset;
        EXPECT_EQ (r.residual.getNumSamples(), expected) << maxLength;
        EXPECT_LE (r.lengthMs, 1000.0f * maxLength);
    }

    settings.maxLengthSeconds = 0.001f; // 44 samples
    AnalysisResult r;
    analyseSample (r, audio, kick.rate, settings);
    EXPECT_EQ (r.error, juce::String ("No transient found"));
}

// Hostile buffers and rates: a result with finite, in-range values or one of the five messages;
// never a crash, a hang or a read outside the buffer (the sanitizer build runs this too).
TEST (SampleAnalyser, BadInputGivesAMessageOrFiniteResults)
{
    const juce::StringArray messages { "Sample too short", "Sample is silent", "No transient found",
        "No pitch found (try a higher split frequency)", "Too few cycles found" };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Input
    {
        std::string what;
        juce::AudioBuffer<float> audio;
        double rate;
    };
    std::vector<Input> inputs;
    auto add = [&inputs] (std::string what, int n, double rate, auto&& value) {
        juce::AudioBuffer<float> b (1, n);
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, value (i));
        inputs.push_back ({ std::move (what), std::move (b), rate });
    };

    SyntheticKick kick;
    const auto kickAudio = kick.render();
    const auto kickAt = [&kickAudio] (int i) { return kickAudio.getSample (0, i); };
    juce::Random random (11);

    inputs.push_back ({ "empty", juce::AudioBuffer<float> (1, 0), 44100.0 });
    add ("one sample", 1, 44100.0, [] (int) { return 0.7f; });
    add ("63 samples", 63, 44100.0, [] (int i) { return (float) std::sin (i * 0.3); });
    add ("64 samples", 64, 44100.0, [] (int i) { return (float) std::sin (i * 0.3); });
    add ("zeros", 44100, 44100.0, [] (int) { return 0.0f; });
    add ("DC", 44100, 44100.0, [] (int) { return 0.5f; });
    add ("noise", 132300, 44100.0, [&random] (int) { return random.nextFloat() * 2.0f - 1.0f; });
    add ("clipped square", 44100, 44100.0, [] (int i) { return juce::jlimit (-0.6f, 0.6f, (i / 200) % 2 == 0 ? 1.0f : -1.0f); });
    add ("NaN inside", 44100, 44100.0, [&] (int i) { return i % 1000 == 500 ? nan : kickAt (i); });
    add ("infinity inside", 44100, 44100.0, [&] (int i) { return i == 3000 ? inf : (i == 9000 ? -inf : kickAt (i)); });
    add ("all NaN", 4410, 44100.0, [nan] (int) { return nan; });
    add ("NaN at the peak", 44100, 44100.0, [&] (int i) { return i < 100 ? nan : kickAt (i); });
    add ("huge values", 44100, 44100.0, [&] (int i) { return kickAt (i) * 1.0e37f; });
    add ("denormals", 44100, 44100.0, [&] (int i) { return kickAt (i) * 1.0e-39f; });

    for (double rate : { 8000.0, 192000.0 })
    {
        SyntheticKick k;
        k.rate = rate;
        inputs.push_back ({ "synthetic kick at " + std::to_string ((int) rate), k.render(), rate });
    }
    for (double rate : { 0.0, -44100.0, 1.0, 100.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e9 })
        inputs.push_back ({ "kick read at rate " + std::to_string (rate), SyntheticKick().render(), rate });

    // Both modes, both residual forms, and a split of 50 Hz: below the 60 Hz floor, which lies
    // beyond Nyquist at tiny rates.
    std::vector<AnalyserSettings> variants;
    for (bool precise : { false, true })
        for (int mode : { 0, 1 })
            for (float split : { 600.0f, 50.0f })
                variants.push_back ({ split, mode, 3.0f, precise, 0.5f });

    for (const auto& input : inputs)
        for (const auto& settings : variants)
        {
            AnalysisResult r;
            analyseSample (r, input.audio, input.rate, settings);

            const std::string what = input.what + (settings.precise ? ", precise" : ", plain") + ", residual "
                                     + std::to_string (settings.residualMode) + ", split " + std::to_string ((int) settings.splitHz);
            if (! r.ok)
            {
                EXPECT_TRUE (messages.contains (r.error)) << what << ": " << r.error;
                continue;
            }
            expectUsable (r, what);
            EXPECT_EQ (r.residual.getNumChannels(), 1) << what;
        }
}

//==============================================================================
TEST (SampleAnalyser, DebugPitchLineGoesToStandardErrorInPreciseModeOnly)
{
    const auto audio = SyntheticKick().render();
    const char* previous = std::getenv ("BORVANE_DEBUGPITCH");
    const std::string saved = previous != nullptr ? previous : "";

    setenv ("BORVANE_DEBUGPITCH", "", 1); // set, with any value
    testing::internal::CaptureStderr();
    const auto precise = analyse (audio, 44100.0, true);
    const auto plain = analyse (audio, 44100.0, false);
    const std::string printed = testing::internal::GetCapturedStderr();

    unsetenv ("BORVANE_DEBUGPITCH");
    testing::internal::CaptureStderr();
    analyse (audio, 44100.0, true);
    const std::string silent = testing::internal::GetCapturedStderr();
    if (previous != nullptr)
        setenv ("BORVANE_DEBUGPITCH", saved.c_str(), 1);

    ASSERT_TRUE (precise.ok && plain.ok);
    EXPECT_TRUE (silent.empty()) << silent;

    // One line: the caption and " Hz/count" for points 2 .. min(count, 30) - 1, counts taken on the
    // raw curve, so close to but not exactly one.
    const std::string caption = "ruwe cycli (Hz / telling tussen middens):";
    ASSERT_EQ (printed.rfind (caption, 0), 0u) << printed;
    ASSERT_EQ (printed.back(), '\n');
    EXPECT_EQ (std::count (printed.begin(), printed.end(), '\n'), 1);

    const auto entries = juce::StringArray::fromTokens (juce::String (printed.substr (caption.size())).trim(), " ", "");
    ASSERT_EQ (entries.size(), (int) std::min (precise.pitch.points.size(), (size_t) 30) - 2);
    for (const auto& e : entries)
    {
        const auto hz = e.upToFirstOccurrenceOf ("/", false, false);
        const auto count = e.fromFirstOccurrenceOf ("/", false, false);
        EXPECT_TRUE (hz.containsOnly ("0123456789")) << e;
        EXPECT_EQ (count.fromFirstOccurrenceOf (".", false, false).length(), 3) << e;
        EXPECT_NEAR (count.getDoubleValue(), 1.0, 0.1) << e;
        EXPECT_GT (hz.getIntValue(), 40);
    }
}
