/*
 * Renders a table of named sound settings, each through a new SynthCore, and compares a hash of
 * each render with the entry of the same name in a text file. The test at the end drives it: it
 * loads the stored hashes, takes the table from goldenCases, and for each row prepares a core,
 * applies the row's setUp, plays its MIDI events in blocks and hashes the audio. The builders
 * above the table supply wave tables, a stereo click and curves without any random input of their
 * own. In regenerate mode the same path writes the file instead of comparing.
 */
#include "SynthCoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

// Golden renders: the exact output of a set of sounds that together use every feature of the
// voice renderer and the core, kept as hashes of their sample bits. A change of the renderer
// that is meant to change nothing (a speed-up) must keep every hash. After an intended change of
// the sound, regenerate with BORVANE_GOLDEN=1 and review the diff of the fixture file.
using namespace core_testing;

namespace
{
const juce::File fixture = juce::File (BORVANE_TESTS_DIR).getChildFile ("synth/fixtures/SynthCoreGolden.txt");

// Takes the first channel from start to end, then the next. Both steps of the inner loop are
// reversible, so a change in the last bit of a single sample is enough to change the result; there
// is no tolerance.
std::uint64_t hashOf (const juce::AudioBuffer<float>& b)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a over the bit patterns
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // memcpy keeps the bit pattern, where a cast to an integer would round the sample. As
            // bits, 0.0f and -0.0f differ, so even the sign of a zero counts.
            std::uint32_t bits;
            const float x = b.getSample (ch, i);
            std::memcpy (&bits, &x, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                // Shifting takes the lowest byte first whatever the byte order of the machine:
                // 1.0f is 0x3f800000 and enters as 00, 00, 80, 3f.
                h ^= (bits >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// A shape of 12 analysed-looking cycles (falling pitch, a little second harmonic), with its tail.
std::shared_ptr<OscShape> makeShape (bool legacy)
{
    auto shape = std::make_shared<OscShape>();
    double start = 0.0;
    for (int c = 0; c < 12; ++c)
    {
        shape->cycleStarts.push_back ((float) start);
        const float amp = 0.9f - 0.04f * (float) c;
        for (int k = 0; k < OscShape::tableLength; ++k)
        {
            // The phase counts in periodLength, not tableLength, so entries one period apart
            // repeat the wave. The second harmonic turns by 0.1 rad per cycle, which makes the
            // tables differ in form and not just in level.
            const double ph = 2.0 * pi * k / OscShape::periodLength;
            shape->tables.push_back (amp * (float) (std::sin (ph) + 0.2 * std::sin (2.0 * ph + 0.1 * c)));
        }
        // Cycle c lasts 1 / (300 - 20c) seconds: 1/300 s for the first and 1/80 s for the twelfth.
        // The starts therefore run 0, 3.33 ms, 6.90 ms and so on.
        start += 1.0 / (300.0 - 20.0 * c);
    }
    shape->legacy = legacy;
    shape->buildTail();
    return shape;
}

// The right channel reads the left one in steps of 7, wrapping at n, at 0.6 of the level: its
// sample 10 is left sample 70 when n is above 70. The side signal is thus no mere scaled copy of
// the mid signal.
std::shared_ptr<ClickSample> stereoClick (bool withMask)
{
    auto click = makeBuiltInClick();
    auto stereo = makeClickSample();
    const int n = click->audio.getNumSamples();
    stereo->audio.setSize (2, n);
    stereo->sampleRate = 48000.0;
    for (int i = 0; i < n; ++i)
    {
        stereo->audio.setSample (0, i, click->audio.getSample (0, i));
        stereo->audio.setSample (1, i, 0.6f * click->audio.getSample (0, (i * 7) % n));
    }
    if (withMask)
    {
        stereo->mask.setSize (1, n);
        for (int i = 0; i < n; ++i)
            stereo->mask.setSample (0, i, (float) i / (float) n);
    }
    return stereo;
}

// The middle point is the mean of both ends and bends the opposite way: ramp (1.0f, 0.2f, 0.5f)
// gives the values 1.0, 0.6, 0.2 with bends 0.5, -0.5, 0.
Envelope ramp (float from, float to, float bend)
{
    Envelope e;
    e.points = {{0.0f, from, bend}, {0.5f, 0.5f * (from + to), -bend}, {1.0f, to, 0.0f}};
    return e;
}

// One row of the table. setUp runs once, after the core has been prepared and given the built-in
// click, so it can replace that click.
struct GoldenCase
{
    // Also the key in the fixture file, where the name ends at the first equals sign. It must be
    // unique and free of that sign, and a renamed case no longer finds its stored hash.
    const char* name;
    double rate;
    int blockSize;
    std::function<void (ParameterSnapshot&, EnvelopeSet&, SynthCore&)> setUp;
    std::vector<TimedMidi> events;
    // Knob moves during the render: called after each block with the next block's first sample.
    std::function<void (int, ParameterSnapshot&)> during {};
};

// Every chain curve (distortion amount and gain, dist filters, shape EQ, kick filter band,
// master cuts) on a ramp across the note.
void chainCurves (EnvelopeSet& env, float from, float to)
{
    // Index 12 is left out here; the stereo click case drives it instead.
    for (int i : {5, 6, 7, 8, 9, 10, 11, 13, 14})
    {
        env.curves[(size_t) i] = ramp (from, to, 0.3f);
        env.curveActive[(size_t) i] = true;
    }
}

// Sets many fields at once, so a case calls it first and then overrides single values, as the
// parallel cases do with fxSerial. Called later, it would undo them.
void fullChain (ParameterSnapshot& p)
{
    p.fxType = 5;
    p.fxSerial = true;
    p.distAmt = 0.6f;
    p.distHP = 120.0f;
    p.distLP = 6000.0f;
    p.eqShape = 0.4f;
    p.shapeTilt = true;
    p.kickFilter = true;
    p.clickHP = 30.0f;
    p.clickLP = 14000.0f;
    p.masterHP = 35.0f;
    p.masterLP = 9000.0f;
    p.masterHPSlope = 4;
    p.masterLPSlope = 4;
}

juce::MidiMessage wheel (int v)
{
    return juce::MidiMessage::pitchWheel (1, v);
}

// The lambdas build their clicks and shapes when setUp runs, not here, so each render gets its own
// objects.
std::vector<GoldenCase> goldenCases()
{
    // The cases capture this by value, because setUp runs after goldenCases has returned and the
    // local is gone.
    auto keyed = [] (ParameterSnapshot& p)
    { p.keytrack = true; p.keyHome = 40; };
    // In the hard retrigger case the note at 5010 follows the one at 5000 by 10 samples, while the
    // fade before a hard retrigger takes the output delay, 66 samples at 44.1 kHz, so the two
    // retriggers overlap.
    return {
        {"default", 44100.0, 512, [] (auto&, auto&, auto&) {}, {{100, on (36, 100)}, {30000, on (36)}}},
        {"default 48k blocks of 1", 48000.0, 1, [] (auto&, auto&, auto&) {}, {{0, on (36)}}},
        {"hard retriggers", 44100.0, 64, [] (auto& p, auto&, auto&)
            { p.softRetrigger = false; },
            {{0, on (36)}, {5000, on (38)}, {5010, on (36)}, {9000, on (40, 60)}}},
        {"glide bend porta legato", 44100.0, 128,
            [keyed] (auto& p, auto& env, auto&)
            {
                keyed (p);
                p.porta = p.legato = true;
                p.glide = 120.0f;
                // With these ranges wheel value 12000 means (12000 - 8192) / 8192 * 7, about 3.3
                // semitones up, and 2000 means about 18.1 down. Key 47 is released while 40 is
                // still held, so legato has an older key to return to.
                p.bendUp = 7.0f;
                p.bendDown = 24.0f;
                env.keyFromTime = 0.05f;
            },
            {{0, on (40)}, {3000, wheel (12000)}, {6000, on (47)}, {12000, off (47)}, {15000, wheel (2000)},
                {20000, off (40)}, {26000, on (52)}, {26000, juce::MidiMessage::controllerEvent (1, 123, 0)}}},
        {"harmonics and drive curves", 44100.0, 256,
            [] (auto& p, auto& env, auto&)
            {
                env.harm = ramp (1.0f, 0.2f, 0.5f);
                p.oscH3 = 0.5f;
                p.oscH4 = 0.8f;
                for (int i : {0, 1, 2})
                {
                    // The starts are staggered at 0, 0.1 and 0.2, so the three curves differ until
                    // they meet at 0.9.
                    env.curves[(size_t) i] = ramp (0.1f * (float) i, 0.9f, -0.4f);
                    env.curveActive[(size_t) i] = true;
                }
            },
            {{0, on (36)}}},
        {"soft drive, synthesis mode, stage gains, locks", 44100.0, 100,
            [] (auto& p, auto& env, auto&)
            {
                p.oscDrive = 0.7f;
                p.driveSoft = true;
                p.synthesisMode = true;
                p.stageGains = {4.0f, -6.0f, 2.0f, -12.0f};
                env.phaseLocks = {{0.0f, 0.05f, 3.5f}, {0.05f, 0.2f, -1.25f}};
                p.pitchOffset = -5.5f;
                p.oscPhase = 0.25f;
            },
            {{0, on (36)}, {12000, on (36)}}},
        {"stereo click, mask, soft edges, click curves", 48000.0, 333,
            [] (auto& p, auto& env, auto& core)
            {
                core.setClickSample (stereoClick (true));
                p.clickSoft = true;
                p.clickStart = 0.3f;
                p.clickLength = 0.7f;
                p.clickGain = 3.0f;
                for (int i : {4, 5, 6, 12})
                {
                    env.curves[(size_t) i] = ramp (i == 6 ? 0.95f : 0.3f, 0.6f, 0.3f);
                    env.curveActive[(size_t) i] = true;
                }
            },
            {{0, on (36)}, {20000, on (36)}}},
        {"click filter knobs, no clickAmp bend", 44100.0, 512,
            [] (auto& p, auto&, auto&)
            { p.clickHP = 400.0f; p.clickLP = 3000.0f; p.clickPitch = 7.0f; },
            {{0, on (36)}}},
        {"noise burst, velocity", 44100.0, 512, [] (auto& p, auto&, auto& core)
            { core.setClickSample (nullptr); p.velocity = 1.0f; },
            {{0, on (36, 33)}, {4000, on (36, 90)}}},
        {"wave tables", 44100.0, 64, [] (auto&, auto&, auto& core)
            { core.setOscShape (makeShape (false)); },
            {{0, on (36)}, {20000, on (36)}}},
        {"legacy wave tables, short note", 44100.0, 64,
            [] (auto& p, auto&, auto& core)
            { core.setOscShape (makeShape (true)); p.length = 80.0f; },
            {{0, on (36)}, {5000, on (36)}}},
        {"wave tables keytracked", 44100.0, 64,
            [keyed] (auto& p, auto&, auto& core)
            {
                keyed (p);
                core.setOscShape (makeShape (false));
            },
            {{0, on (33)}, {800, wheel (16383)}}},
        {"full chain, serial Analog", 44100.0, 512, [] (auto& p, auto&, auto&)
            { fullChain (p); },
            {{0, on (36)}, {26460, on (43)}}},
        {"full chain, every chain curve", 48000.0, 256,
            [] (auto& p, auto& env, auto&)
            {
                fullChain (p);
                chainCurves (env, 0.7f, 0.3f);
            },
            {{0, on (36)}, {20000, on (31)}}},
        {"parallel Hard, dist filter and cut curves, 12 and 30 dB", 44100.0, 128,
            [] (auto& p, auto& env, auto&)
            {
                fullChain (p);
                p.fxType = 2;
                p.fxSerial = false;
                p.eqShape = -0.6f;
                p.shapeTilt = false;
                // The slope fields hold an index, not decibels: going by the name of this case, 0
                // is 12 dB and 3 is 30 dB.
                p.masterHPSlope = 0;
                p.masterLPSlope = 3;
                chainCurves (env, 0.2f, 0.8f);
            },
            {{0, on (36)}, {9000, on (36)}}},
        {"parallel Analog with noise, presence, fixed filters", 44100.0, 300,
            [] (auto& p, auto&, auto&)
            {
                fullChain (p);
                p.fxSerial = false;
                p.eqShape = 0.8f;
                p.shapeTilt = false;
                p.masterHPSlope = 1;
                p.masterLPSlope = 2;
            },
            {{0, on (36)}}},
        {"serial type changes morph, cuts opening", 44100.0, 64,
            [] (auto& p, auto&, auto&)
            {
                fullChain (p);
                // Matches the first entry of the types list below. The first block is rendered
                // before the second lambda has run, so without this line it would play with
                // fullChain's type 5.
                p.fxType = 1;
                p.fxNoise = false;
            },
            {{0, on (36)}, {18000, on (36)}},
            [] (int sample, ParameterSnapshot& p)
            {
                // Soft, Tube, Fold, Hard, Analog, Off, while the filters and cuts move to their open ends.
                const int types[] {1, 3, 4, 2, 5, 0};
                // Integer division moves the type on every 6000 samples, at the next block start:
                // 5952 gives index 0 and 6016 gives 1. From 36000 on the quotient is 6 and the
                // clamp holds index 5.
                p.fxType = types[juce::jlimit (0, 5, sample / 6000)];
                if (sample >= 20000)
                {
                    p.distHP = 20.0f;
                    p.distLP = 20000.0f;
                    p.masterHP = 20.0f;
                    p.masterLP = 17000.0f;
                    p.clickHP = 20.0f;
                    p.clickLP = 20000.0f;
                    p.eqShape = 0.0f;
                }
            }},
        {"cuts and band settling, slope changes, high cut held above the low cut", 44100.0, 200,
            [] (auto& p, auto&, auto&)
            {
                fullChain (p);
                p.fxType = 0;
            },
            {{0, on (36)}, {12000, on (40)}, {30000, on (36)}},
            [] (int sample, ParameterSnapshot& p)
            {
                // Settled knobs, then jumps that glide and settle again: the high cut below the
                // low cut (held above it), odd slopes, both cuts and the band near their open
                // ends (fading in, band filters out of the path), slopes changed alone, then
                // the low cut at its end while the high cut stays in.
                if (sample >= 8000 && sample < 16000)
                {
                    // The limits 8000, 16000, 24000 and 34000 are multiples of the block size 200,
                    // so each stage begins on exactly that sample. The notes at 12000 and 30000
                    // fall inside a stage, not on a jump.
                    p.masterHP = 2000.0f;
                    p.masterLP = 1500.0f;
                    p.masterHPSlope = 3;
                    p.masterLPSlope = 1;
                    p.clickHP = 300.0f;
                    p.clickLP = 800.0f;
                }
                else if (sample >= 16000 && sample < 34000)
                {
                    p.masterHP = 20.3f;
                    p.masterLP = 16800.0f;
                    p.masterHPSlope = sample >= 24000 ? 1 : 2;
                    p.masterLPSlope = sample >= 24000 ? 4 : 0;
                    p.clickHP = 20.5f;
                    p.clickLP = sample >= 24000 ? 5000.0f : 19950.0f;
                }
                else if (sample >= 34000)
                {
                    p.masterHP = 20.0f;
                    p.masterLP = 12000.0f;
                    p.masterHPSlope = 1;
                    p.masterLPSlope = 4;
                    p.clickHP = 500.0f;
                    p.clickLP = 19950.0f;
                }
            }},
        {"serial Tube, dist filters settled in their blend zones, then moved", 48000.0, 200,
            [] (auto& p, auto& env, auto&)
            {
                fullChain (p);
                env.dist = ramp (1.0f, 0.4f, 0.5f);
                p.fxType = 3;
                // These three values equal the unmoved ones in the second lambda, so nothing jumps
                // after the first block; the knobs first move at 12000.
                p.distHP = 22.0f;
                p.distLP = 18500.0f;
                p.eqShape = 0.0f;
            },
            {{0, on (36)}, {24000, on (40)}},
            [] (int sample, ParameterSnapshot& p)
            {
                // Out of the blend zones and back, the EQ switched in on the way.
                const bool moved = sample >= 12000 && sample < 30000;
                p.distHP = moved ? 150.0f : 22.0f;
                p.distLP = moved ? 4000.0f : 18500.0f;
                p.eqShape = moved ? -0.5f : 0.0f;
            }},
    };
}
} // namespace

// A changed hash does not end the loop, so one run reports every case that differs.
TEST (SynthCoreGolden, RendersAreBitForBitUnchanged)
{
    const bool regenerate = juce::SystemStats::getEnvironmentVariable ("BORVANE_GOLDEN", {}) == "1";

    std::map<juce::String, juce::String> stored;
    // A missing file reads as empty text. A name that is not found later yields an empty string,
    // which no hash equals, so a new case fails until the file is regenerated.
    for (const auto& line : juce::StringArray::fromLines (fixture.loadFileAsString()))
        if (line.contains ("="))
            stored[line.upToFirstOccurrenceOf ("=", false, false).trim()] = line.fromFirstOccurrenceOf ("=", false, false).trim();

    juce::StringArray lines;
    for (const auto& c : goldenCases())
    {
        // Core, parameters and curves are new for each case, so no voice, filter or knob state
        // carries over and the order of the table does not affect a hash.
        SynthCore core;
        core.prepare (c.rate, c.blockSize);
        core.setClickSample (makeBuiltInClick());
        ParameterSnapshot p;
        EnvelopeSet env;
        c.setUp (p, env, core);

        // Stays empty for a case without knob moves. The lambda edits the same p that is handed to
        // play, one block ahead: after the block that starts at 0 it asks for the settings at
        // blockSize.
        std::function<void (int)> afterBlock;
        if (c.during)
            afterBlock = [&] (int start) { c.during (start + c.blockSize, p); };
        const auto out = play (core, p, env, (int) (0.9 * c.rate), c.blockSize, c.events, 2, afterBlock);
        // ASSERT leaves the test at once, before the file is written, so a render with a NaN or an
        // infinity cannot become the stored reference.
        ASSERT_TRUE (allFinite (out)) << c.name;
        EXPECT_GT (peakOf (out), 0.01f) << c.name;
        const juce::String value = juce::String::toHexString ((juce::int64) hashOf (out));
        lines.add (juce::String (c.name) + " = " + value);
        if (! regenerate)
        {
            EXPECT_EQ (stored[c.name], value) << c.name;
        }
    }

    // Rewrites the whole file in table order, which also drops the entries of removed cases.
    if (regenerate)
    {
        fixture.getParentDirectory().createDirectory();
        fixture.replaceWithText (lines.joinIntoString ("\n") + "\n");
    }
}
