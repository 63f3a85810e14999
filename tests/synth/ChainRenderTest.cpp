#include "SynthCoreTestHelpers.h"

#include "synth/CurveKnob.h"
#include "synth/Shapers.h"

#include <gtest/gtest.h>

// The chain as renderBlock drives it: per-block flags, parameter changes while a note sounds,
// hard-retrigger restarts.
using namespace core_testing;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 64;

struct Render
{
    SynthCore core;
    ParameterSnapshot p;
    EnvelopeSet env;

    Render()
    {
        core.prepare (rate, block);
        p.length = 400.0f;
    }

    // One note at sample 0; change (sample) runs after each block and may alter p.
    std::vector<float> note (int total, const std::function<void (int)>& change = {})
    {
        const auto out = play (core, p, env, total, block, { { 0, on (36) } }, 1, change);
        return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + total);
    }
};

// The dry voice: the same note through renderVoice alone, with the output gain and the
// look-ahead delay applied as renderBlock applies them.
std::vector<float> dryVoice (const ParameterSnapshot& p, const EnvelopeSet& env, int total)
{
    SynthCore core;
    core.prepare (rate, block);
    core.startVoice (36, 1.0f, p, 0);
    SynthCore::VoiceState v = core.getCurrentVoice();
    std::vector<float> mono ((size_t) total, 0.0f);
    const int delay = core.getDelayLength();
    for (int start = 0; start + delay < total; start += block)
    {
        const int n = std::min (block, total - delay - start);
        core.renderVoice (v, mono.data() + delay + start, nullptr, n, p, env, 0);
    }
    const float gain = std::pow (10.0f, p.outGain / 20.0f);
    for (auto& x : mono)
        x *= gain;
    return mono;
}

float peakIn (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < to; ++i)
        m = std::max (m, std::abs (a[i] - b[i]));
    return m;
}
} // namespace

// With every default setting the chain is out of the path: the output is the dry voice.
TEST (ChainRender, DefaultsGiveTheDryVoice)
{
    Render r;
    const int total = (int) (0.45 * rate);
    const auto out = r.note (total);
    const auto dry = dryVoice (r.p, r.env, total);
    EXPECT_LT (maxAbsDifference (out, dry, 0, (size_t) total), 1.0e-6f);

    float peak = 0.0f;
    for (float x : out)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.3f);
}

// Serial routing: a change of type while the note sounds blends over 10 ms. Measured against
// the note rendered with either type throughout: the output moves from the one to the other.
TEST (ChainRender, SerialTypeChangeTakes10Ms)
{
    const int total = (int) (0.2 * rate);
    const int switchAt = 64 * block; // 93 ms into the note
    const auto withType = [&] (int type, bool switchToTube) {
        Render r;
        r.p.fxSerial = true;
        r.p.fxType = type;
        r.p.distAmt = 0.8f;
        return r.note (total, [&] (int start) {
            if (switchToTube && start + block == switchAt)
                r.p.fxType = fxTube;
        });
    };
    const auto soft = withType (fxSoft, false), tube = withType (fxTube, false), morph = withType (fxSoft, true);

    const int delay = Render().core.getDelayLength();
    const size_t at = (size_t) (switchAt + delay); // the switch as heard, after the look-ahead delay
    const size_t tenMs = (size_t) (0.010 * rate);
    EXPECT_LT (maxAbsDifference (morph, soft, 0, at), 1.0e-6f);
    EXPECT_LT (maxAbsDifference (morph, tube, at + tenMs + 60, (size_t) total), 1.0e-4f);

    // Half way through, the output lies about half way between the two.
    float worst = 0.0f;
    for (size_t i = at + tenMs / 2 - 20; i < at + tenMs / 2 + 20; ++i)
        if (std::abs (tube[i] - soft[i]) > 0.02f)
            worst = std::max (worst, std::abs ((morph[i] - soft[i]) / (tube[i] - soft[i]) - 0.5f));
    EXPECT_LT (worst, 0.06f);

    // Just before its end the morph is still visibly incomplete.
    EXPECT_GT (maxAbsDifference (morph, tube, at + tenMs - 40, at + tenMs - 20), 1.0e-3f);
}

// A jump of the low cut from 50 to 500 Hz: the output joins the 500 Hz render within about 28 ms
// (plus the filter's own settling), and nothing clicks at the jump.
TEST (ChainRender, LowCutJumpSettlesWithoutClick)
{
    const int total = (int) (0.35 * rate);
    const int jumpAt = 100 * block; // 145 ms, after the click has gone
    const auto render = [&] (float from, float to) {
        Render r;
        r.p.masterHP = from;
        return r.note (total, [&] (int start) {
            if (start + block == jumpAt)
                r.p.masterHP = to;
        });
    };
    const auto jump = render (50.0f, 500.0f), at500 = render (500.0f, 500.0f);
    const size_t at = (size_t) (jumpAt + Render().core.getDelayLength());
    const size_t ms = (size_t) (0.001 * rate);

    float level = 0.0f;
    for (size_t i = at; i < at + 60 * ms; ++i)
        level = std::max (level, std::abs (at500[i]));
    EXPECT_GT (maxAbsDifference (jump, at500, at + 5 * ms, at + 6 * ms), 0.05f * level); // still moving
    EXPECT_LT (maxAbsDifference (jump, at500, at + 40 * ms, at + 60 * ms), 0.002f * level);

    // Click check: what lies above 4 kHz (where this kick's tail has nothing) while the cutoff
    // moves. A step of 0.1 % of the level before the jump would stand well above the limit.
    const auto highBand = [] (std::vector<float> x) {
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::dsp::IIR::Filter<float> f (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 4000.0f));
            for (auto& v : x)
                v = f.processSample (v);
        }
        return x;
    };
    const float before = peakIn (jump, at - 30 * ms, at);
    const float limit = 2.0e-4f * before;
    EXPECT_LT (peakIn (highBand (jump), at, at + 30 * ms), limit);

    auto stepped = jump;
    for (size_t i = at + 3 * ms; i < stepped.size(); ++i)
        stepped[i] += 1.0e-3f * before;
    EXPECT_GT (peakIn (highBand (stepped), at, at + 30 * ms), limit);
}

// The outGain curve sets the output gain sample by sample over the note: a curve rising from
// -48 dB to +12 dB scales each sample of the 0 dB note by the curve's gain at its note position.
TEST (ChainRender, OutputGainFollowsItsCurveOverTheNote)
{
    const int total = (int) (0.42 * rate);
    Render plain;
    plain.p.outGain = 0.0f;
    const auto reference = plain.note (total);

    Render r;
    r.p.outGain = 0.0f;
    r.env.curves[12].points = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    r.env.curveActive[12] = true;
    const auto out = r.note (total);

    const int delay = r.core.getDelayLength();
    const double length = r.p.length / 1000.0;
    int checked = 0;
    for (int i = delay; i < total; i += 7)
    {
        const float u = (float) std::min (1.0, (i - delay) / rate / length);
        const float gain = std::pow (10.0f, curveKnobValue (r.env, 12, u, 0.0f) / 20.0f);
        const float x = reference[(size_t) i];
        if (std::abs (x) < 1.0e-3f)
            continue;
        ASSERT_NEAR (out[(size_t) i], x * gain, 1.0e-4f * std::max (1.0f, std::abs (x * gain))) << i;
        ++checked;
    }
    EXPECT_GT (checked, 1000);
    EXPECT_LT (peakIn (out, 0, (size_t) (delay + 0.02 * rate)), 0.02f); // about -45 dB at the start
}

// With the kick filter on, the band filters the whole voice and the click's own filters are
// left out: the dry voice does not depend on the click filter knobs, and the oscillator after
// the click is cut by the band. With it off only the click is filtered.
TEST (ChainRender, KickFilterTakesOverFromTheClickFilters)
{
    const int total = (int) (0.3 * rate);
    ParameterSnapshot open, band;
    open.length = band.length = 400.0f;
    band.clickHP = 3000.0f;
    const EnvelopeSet env;
    const auto dryOpen = dryVoice (open, env, total);

    band.kickFilter = true;
    open.kickFilter = true;
    EXPECT_TRUE (dryVoice (band, env, total) == dryVoice (open, env, total)) << "click filters left out";

    band.kickFilter = false;
    EXPECT_GT (maxAbsDifference (dryVoice (band, env, total), dryOpen, 0, (size_t) (0.04 * rate)), 0.1f)
        << "without the kick filter the click is filtered in the voice";

    const size_t afterClick = (size_t) (0.06 * rate);
    for (const bool kickFilter : { false, true })
    {
        Render r;
        r.p.clickHP = 3000.0f;
        r.p.kickFilter = kickFilter;
        const auto out = r.note (total);
        const float oscillator = peakIn (dryOpen, afterClick, (size_t) total);
        ASSERT_GT (oscillator, 0.3f);
        if (kickFilter)
            EXPECT_LT (peakIn (out, afterClick, (size_t) total), 0.01f * oscillator) << "the band cuts the oscillator";
        else
            EXPECT_LT (maxAbsDifference (out, dryOpen, afterClick, (size_t) total), 1.0e-6f) << "the oscillator passes";
    }
}

// Each cut or band setting alone switches its stage on for the block: the note no longer
// renders as the dry voice.
TEST (ChainRender, EachFilterSettingAloneTakesTheChainIntoThePath)
{
    const struct
    {
        const char* name;
        std::function<void (ParameterSnapshot&, EnvelopeSet&)> set;
    } cases[] {
        { "low cut", [] (auto& p, auto&) { p.masterHP = 400.0f; } },
        { "high cut", [] (auto& p, auto&) { p.masterLP = 1000.0f; } },
        { "low cut curve", [] (auto&, auto& env) { env.curves[13] = makeFlatEnvelope (0.5f); env.curveActive[13] = true; } },
        { "high cut curve", [] (auto&, auto& env) { env.curves[14] = makeFlatEnvelope (0.5f); env.curveActive[14] = true; } },
        { "band high-pass", [] (auto& p, auto&) { p.kickFilter = true; p.clickHP = 3000.0f; } },
        { "band low-pass", [] (auto& p, auto&) { p.kickFilter = true; p.clickLP = 300.0f; } },
        { "band high-pass curve", [] (auto& p, auto& env) { p.kickFilter = true; env.curves[5] = makeFlatEnvelope (0.8f); env.curveActive[5] = true; } },
        { "band low-pass curve", [] (auto& p, auto& env) { p.kickFilter = true; env.curves[6] = makeFlatEnvelope (0.4f); env.curveActive[6] = true; } },
    };
    const int total = (int) (0.2 * rate);
    for (const auto& c : cases)
    {
        Render r;
        c.set (r.p, r.env);
        const auto out = r.note (total);
        // The dry voice of the same settings: click filters left to the band when it is on.
        auto dryParams = r.p;
        dryParams.kickFilter = true;
        EXPECT_GT (maxAbsDifference (out, dryVoice (dryParams, r.env, total), 0, (size_t) total), 0.05f) << c.name;
    }
}

// A hard retrigger restarts the current chain at the new note's sample: from there on the
// output is that of a fresh core playing only the second note.
TEST (ChainRender, HardRetriggerRestartsTheChain)
{
    const int total = (int) (0.5 * rate);
    const int second = 9000 + 17; // inside a block
    int delay = 0;
    const auto render = [&] (bool firstNote) {
        SynthCore core;
        core.prepare (rate, block);
        ParameterSnapshot p;
        p.length = 300.0f;
        p.softRetrigger = false;
        p.masterHP = 120.0f;
        p.masterHPSlope = 4;
        p.fxType = fxFold;
        p.eqShape = 0.7f;
        EnvelopeSet env;
        std::vector<TimedMidi> events { { second, on (36) } };
        if (firstNote)
            events.insert (events.begin(), { 0, on (36) });
        const auto out = play (core, p, env, total, block, events);
        delay = core.getDelayLength();
        return std::vector<float> (out.getReadPointer (0), out.getReadPointer (0) + total);
    };
    const auto both = render (true), onlySecond = render (false);
    const size_t from = (size_t) (second + delay);
    EXPECT_LT (maxAbsDifference (both, onlySecond, from, (size_t) total), 1.0e-5f);
}

// Every cut and filter at an end of its range, at the lowest and highest rates, with the FX
// type changed every block: the rendered notes stay finite and bounded.
TEST (ChainRender, ExtremeSettingsAt22kAnd192k)
{
    for (double r : { 22050.0, 192000.0 })
        for (bool serial : { true, false })
        {
            SynthCore core;
            core.prepare (r, 128);
            ParameterSnapshot p;
            p.length = 200.0f;
            p.fxSerial = serial;
            p.masterHP = 10000.0f;
            p.masterLP = 80.0f;
            p.masterHPSlope = 4;
            p.masterLPSlope = 4;
            p.kickFilter = true;
            p.clickHP = 20000.0f;
            p.clickLP = 20.0f;
            p.distHP = 5000.0f;
            p.distLP = 100.0f;
            p.distGain = 12.0f;
            p.eqShape = -1.0f;
            EnvelopeSet env;
            int blockIndex = 0;
            const auto out = play (core, p, env, (int) (0.3 * r), 128, { { 0, on (36) }, { (int) (0.1 * r), on (40) } }, 1,
                [&] (int) { p.fxType = ++blockIndex % 6; });
            EXPECT_TRUE (allFinite (out)) << r << " " << serial;
            EXPECT_LT (peakOf (out), 10.0f) << r << " " << serial;
        }
}
