#include "SynthCoreTestHelpers.h"

#include <gtest/gtest.h>


using namespace core_testing;

namespace
{
// blockSize is only the size in which run cuts the stream; the core keeps the size it was last
// prepared with. A test that changes blockSize has to decide whether to call prepare again.
struct LiveRig
{
    double rate;
    int blockSize;
    SynthCore core;
    ParameterSnapshot p;
    EnvelopeSet env;

    explicit LiveRig (double sampleRate = 44100.0, int block = 64)
        : rate (sampleRate), blockSize (block)
    {
        core.prepare (rate, blockSize);
        core.setClickSample (makeBuiltInClick());
    }

    // Event positions count from the start of this call, but the core continues from the call
    // before with its voices, held keys and wheel, which BendMovesAKeytrackedNote relies on.
    juce::AudioBuffer<float> run (int total, const std::vector<TimedMidi>& events, int channels = 1,
        const std::function<void (int)>& afterBlock = {})
    {
        return play (core, p, env, total, blockSize, events, channels, afterBlock);
    }

    // Rounds to the nearest sample, so 12 ms at 44.1 kHz would give 529. The soft retrigger test
    // needs 529.2 rounded up and computes its fade length itself.
    int ms (double milliseconds) const { return (int) std::lround (milliseconds * 0.001 * rate); }
};


juce::MidiMessage wheel (int value)
{
    return juce::MidiMessage::pitchWheel (1, value);
}
} // namespace

TEST (SynthCore, OutputDelayAndOfflineLength)
{
    // The delay is about 1.5 ms, which is 66.15 samples at 44.1 kHz and 72 at 48 kHz; at 8 kHz
    // that would be 12, yet 16 is expected. The offline length is 0.65 s at each rate, for example
    // 0.65 * 8000 = 5200.
    const struct
    {
        double rate;
        int delay, offlineLength;
    } cases[] {{44100.0, 66, 28665}, {48000.0, 72, 31200}, {8000.0, 16, 5200}};

    for (const auto& c : cases)
    {
        LiveRig rig (c.rate);
        EXPECT_EQ (rig.core.getDelayLength(), c.delay);

        // Everything leaves exactly delayLength samples late.
        const auto live = rig.run (c.delay + 200, {{0, on (36)}});
        EXPECT_EQ (peakOf (live, 0, c.delay), 0.0f);
        EXPECT_NE (live.getSample (0, c.delay + 1), 0.0f);

        // The offline note skips the delay: its first sample is the note's first sample.
        juce::AudioBuffer<float> note;
        rig.core.renderNote (note, 36, 1.0f, rig.p, rig.env);
        EXPECT_EQ (note.getNumSamples(), c.offlineLength);
        // The live run holds just these 200 samples after its delay. They are compared without
        // tolerance, so the live and the offline path must arrive at equal values.
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (note.getSample (0, i), live.getSample (0, c.delay + i)) << c.rate << " " << i;
    }

    // Before prepare the delay is 64 samples, not the 66 of a core prepared for 44.1 kHz.
    SynthCore unprepared;
    EXPECT_EQ (unprepared.getDelayLength(), 64);
}

TEST (SynthCore, RendersAreDeterministicAndLeaveTheCoreSilent)
{
    LiveRig rig;
    juce::AudioBuffer<float> a, b;
    rig.core.renderNote (a, 40, 0.8f, rig.p, rig.env);
    rig.run (3000, {{10, on (36)}}); // a live note in between changes nothing
    // The live run stopped 68 ms into its kick, so this render meets a core in use. It must ignore
    // the old voice and also clear it, as the last two checks require.
    rig.core.renderNote (b, 40, 0.8f, rig.p, rig.env);
    EXPECT_TRUE (testing_helpers::identicalAudio (a, b));
    EXPECT_FALSE (rig.core.getCurrentVoice().active);
    EXPECT_EQ (peakOf (rig.run (512, {})), 0.0f);
}

TEST (SynthCore, LongBlocksAndAnUnpreparedCore)
{
    // A host block larger than the prepared size renders exactly as the same stream in
    // prepared-size blocks.
    LiveRig small (44100.0, 64), large (44100.0, 64);
    const std::vector<TimedMidi> events {{5, on (36)}, {700, on (38, 90)}, {1500, on (36)}};
    const auto reference = small.run (4096, events);
    // The core stays prepared for 64. The first block of 1024 now holds the events at 5 and 700
    // and the second the one at 1500, so events also lie beyond the prepared size.
    large.blockSize = 1024;
    EXPECT_TRUE (testing_helpers::identicalAudio (reference, large.run (4096, events)));

    // A core that was never prepared plays at 44.1 kHz.
    SynthCore core;
    ParameterSnapshot p;
    EnvelopeSet env;
    core.setClickSample (makeBuiltInClick());
    const auto out = play (core, p, env, 8192, 2048, {{0, on (36)}});
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peakOf (out), 0.5f);
    EXPECT_EQ (peakOf (out, 0, 64), 0.0f);
}

TEST (SynthCore, HardRetriggerFadesToExactlyZeroBeforeTheNewNote)
{
    for (const double rate : {44100.0, 48000.0})
        for (const int block : {1, 64, 512})
        {
            LiveRig single (rate, block), retriggered (rate, block);
            single.p.softRetrigger = retriggered.p.softRetrigger = false;
            const int d = single.core.getDelayLength();
            // 3017 is 47 * 64 + 9 and also 5 * 512 + 457, so with both larger block sizes the
            // retrigger falls inside a block and not on its border.
            const int e = 3000 + 17;

            // The 100 extra samples exceed the longer delay of 72, so the output still reaches the
            // new note's first sample at e + d.
            const auto alone = single.run (e + 100, {{0, on (36)}});
            const auto both = retriggered.run (e + 100, {{0, on (36)}, {e, on (36)}});

            // The mid output right before the new note's first sample is exactly 0 and the
            // delayLength samples before it follow a raised cosine.
            EXPECT_EQ (both.getSample (0, e + d - 1), 0.0f) << block;
            for (int i = 1; i <= d; ++i)
            {
                // Counted back from the new note: i = 1 gives 0, and i = d gives 1, which is
                // output sample e, where the fade begins. With d = 66 the fade has 65 steps.
                const float fade = (float) (0.5 - 0.5 * std::cos (pi * (i - 1) / (d - 1)));
                const float expected = alone.getSample (0, e + d - i) * fade;
                ASSERT_NEAR (both.getSample (0, e + d - i), expected, 1.0e-6f) << rate << " " << block << " " << i;
            }
            // The bound comes to e: until the second note arrives the output must not change at
            // all. The delay is what leaves the core d samples to fade before the new note is
            // heard.
            for (int i = 0; i < e + d - d; ++i)
                ASSERT_EQ (both.getSample (0, i), alone.getSample (0, i)) << rate << " " << block << " " << i;
            EXPECT_NE (both.getSample (0, e + d), 0.0f); // the new note starts
        }
}

TEST (SynthCore, SoftRetriggerHandsTheOldKickOverFor12ms)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        LiveRig newAlone (rate), oldAlone (rate), both (rate);
        const int e = 4000 + 31;
        const int fadeSamples = (int) std::ceil (0.012 * rate); // 530 at 44.1 kHz: 0 .. 529/44100 lie below 0.012 s
        const int d = both.core.getDelayLength();

        // Subtracting this render of the second note from the combined one leaves the first kick's
        // share. That only works while the two voices are simply added, so settings that distort
        // their sum would not suit this test.
        const auto newNote = newAlone.run (e + 2000, {{e, on (40)}});
        const auto oldNote = oldAlone.run (e + 2000, {{0, on (36)}});
        const auto out = both.run (e + 2000, {{0, on (36)}, {e, on (40)}});

        for (int k = 0; k < 1500; ++k)
        {
            const int i = e + d + k;
            const float oldPart = out.getSample (0, i) - newNote.getSample (0, i);
            if (k < fadeSamples)
            {
                // The fade is 1 at k = 0 and one half at 6 ms, which is k = 288 at 48 kHz.
                const float fade = (float) (0.5 + 0.5 * std::cos (pi * k / rate / 0.012));
                ASSERT_NEAR (oldPart, oldNote.getSample (0, i) * fade, 2.0e-6f) << rate << " " << k;
            }
            else if (k == fadeSamples)
            {
                ASSERT_NEAR (oldPart, 0.0f, 1.0e-6f) << rate; // the fade's last step, where the time sums to 12 ms
            }
            else
            {
                // Equal floats subtract to exactly 0, so the old voice must add nothing here, not
                // merely something small.
                ASSERT_EQ (oldPart, 0.0f) << rate << " " << k;
            }
        }
        EXPECT_FALSE (both.core.getFadingVoice().active);
    }
}

// Kicks handed over one after another inside one long host block sound as they do in short
// blocks: a kick that had already moved to the fading slot keeps what it played in that block.
TEST (SynthCore, QuickHandOversSoundTheSameInAnyBlockSize)
{
    const std::vector<TimedMidi> roll {{0, on (36)}, {1500, on (38)}, {3000, on (40)}, {3100, on (41)}, {5200, on (36)}};
    const std::vector<TimedMidi> released {{0, on (36)}, {900, off (36)}, {1700, on (38)}, {2500, off (38)}, {2600, on (40)}};
    for (const auto* events : { &roll, &released })
    {
        LiveRig shortBlocks (44100.0, 1), longBlock (44100.0, 8192);
        for (auto* rig : { &shortBlocks, &longBlock })
        {
            rig->p.keytrack = events == &released;
            rig->p.fxType = 1; // the chains are in use
            rig->p.eqShape = 0.5f;
        }
        const auto a = shortBlocks.run (8192, *events);
        const auto b = longBlock.run (8192, *events);
        float worst = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        EXPECT_LT (worst, 1.0e-3f) << (events == &roll ? "roll" : "released");
    }
}

// A retrigger inside a long block leaves the old kick's last samples where its curves had them:
// an output gain curve (soft retrigger) and a low cut curve (hard retrigger) follow the old note
// up to the new one, as with 1-sample blocks.
TEST (SynthCore, RetriggersKeepTheOldNotesCurvePositionInAnyBlockSize)
{
    const struct
    {
        const char* name;
        int curve;
        bool soft;
    } cases[] {{"output gain curve, soft", 12, true}, {"low cut curve, hard", 13, false}, {"output gain curve, hard", 12, false},
        {"kick band curve, soft, after the old kick ended", 5, true}};

    for (const auto& c : cases)
    {
        LiveRig shortBlocks (44100.0, 1), longBlock (44100.0, 8192);
        for (auto* rig : { &shortBlocks, &longBlock })
        {
            rig->p.softRetrigger = c.soft;
            Envelope sweep;
            sweep.points = {{0.0f, 1.0f}, {0.05f, 0.0f}, {1.0f, 0.0f}};
            if (c.curve == 5)
            {
                // A 50 ms kick whose band high-pass rises over its second half.
                rig->p.kickFilter = true;
                rig->p.length = 50.0f;
                sweep.points = {{0.0f, 0.3f}, {0.5f, 0.3f}, {1.0f, 1.0f}};
            }
            rig->env.curves[(size_t) c.curve] = sweep;
            rig->env.curveActive[(size_t) c.curve] = true;
        }
        const std::vector<TimedMidi> events {{0, on (36)}, {3000, on (38)}, {5000, on (36)}};
        const auto a = shortBlocks.run (8192, events);
        const auto b = longBlock.run (8192, events);
        float worst = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        EXPECT_LT (worst, 1.0e-3f) << c.name;
    }
}

// After a soft retrigger's 12 ms fade the old kick's chain (here the low cut and the shaper with
// its oversampler) rings out instead of stopping with a step, whatever the block size.
TEST (SynthCore, FadedKicksChainRingsOutInAnyBlockSize)
{
    LiveRig shortBlocks (44100.0, 1), longBlock (44100.0, 8192);
    for (auto* rig : { &shortBlocks, &longBlock })
    {
        rig->p.masterHP = 150.0f;
        rig->p.fxType = 1;
    }
    const std::vector<TimedMidi> events {{0, on (36)}, {3000, on (38)}};
    const auto a = shortBlocks.run (12000, events);
    const auto b = longBlock.run (12000, events);
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_LT (worst, 1.0e-3f);
}

TEST (SynthCore, NoteOffsFollowKeytrackingOnly)
{
    // Without keytracking a note-off changes nothing.
    LiveRig a, b;
    const auto full = a.run (8000, {{0, on (36)}});
    EXPECT_TRUE (testing_helpers::identicalAudio (full, b.run (8000, {{0, on (36)}, {2000, off (36)}})));

    // With it, releasing the sounding key fades the kick out within 12 ms; releasing another
    // held key does not.
    LiveRig k;
    k.p.keytrack = true;
    const int d = k.core.getDelayLength();
    // Key 36 is released while 40 sounds, so the audio from 1000 + d on must stay loud. After the
    // release of 40 the first 100 samples still carry the fading kick; 530 samples, 12 ms rounded
    // up, bring silence.
    const auto out = k.run (8000, {{0, on (36)}, {100, on (40)}, {1000, off (36)}, {2000, off (40)}});
    EXPECT_GT (peakOf (out, 1000 + d, 2000 + d), 0.1f);
    EXPECT_GT (peakOf (out, 2000 + d, 2000 + d + 100), 0.05f);
    EXPECT_EQ (peakOf (out, 2000 + d + 530), 0.0f);
    EXPECT_EQ (k.core.soundingNote.load(), -1);
}

TEST (SynthCore, LegatoGlidesBackAndForth)
{
    LiveRig rig (44100.0, 16);
    plainSine (rig.p, rig.env, 100.0f, 3000.0f);
    rig.p.keytrack = true;
    rig.p.legato = true;
    rig.p.glide = 50.0f;
    rig.p.keyHome = 40; // keys 36 and 48 play 4 semitones under and 8 over the curve

    std::vector<std::pair<int, double>> hz;
    double before = 0.0;
    rig.run (rig.ms (900), {{0, on (36)}, {rig.ms (200), on (48)}, {rig.ms (500), off (48)}, {rig.ms (800), off (36)}},
        1,
        [&] (int start)
        {
            const auto& v = rig.core.getCurrentVoice();
            // The first block has no earlier phase to compare with. Blocks without an active voice
            // add no entry, which is how the lookup below can tell that the voice has ended.
            if (v.active && start > 0)
                hz.emplace_back (start, phaseRate (before, v.phase, 16, rig.rate));
            before = v.phase;
        });

    auto at = [&] (double ms)
    {
        // Takes the first entry at or after the given time. The result -1 means that no block from
        // there on had an active current voice.
        const int s = rig.ms (ms);
        const auto it = std::find_if (hz.begin(), hz.end(), [s] (auto& h)
            { return h.first >= s; });
        return it == hz.end() ? -1.0 : it->second;
    };
    // These are 79.4 and 158.7 Hz, so the limits for the middle of the glide are 95.2 and 132.3
    // Hz. Half way in pitch, 2 semitones over the curve, is 112.2 Hz.
    const double low = 100.0 * std::exp2 (-4.0 / 12.0), high = 100.0 * std::exp2 (8.0 / 12.0);
    EXPECT_NEAR (at (150), low, 1.0e-3);
    EXPECT_GT (at (225), low * 1.2); // half way along the raised-cosine glide
    EXPECT_LT (at (225), high / 1.2);
    EXPECT_NEAR (at (300), high, 1.0e-3); // one octave up, the same voice
    EXPECT_NEAR (at (600), low, 1.0e-3);  // back to the older key
    EXPECT_LT (at (805), 0.0);             // the last key released: the voice has faded
    EXPECT_FALSE (rig.core.getCurrentVoice().active);
}

TEST (SynthCore, PortamentoGlidesFromThePreviousKey)
{
    LiveRig rig (44100.0, 16);
    plainSine (rig.p, rig.env, 100.0f, 3000.0f);
    rig.p.keytrack = true;
    rig.p.porta = true;
    rig.p.glide = 100.0f;
    rig.p.keyHome = 43; // keys 48 and 36 play 5 semitones over and 7 under the curve

    std::vector<double> hz;
    double before = 0.0;
    rig.run (16 * 1400, {{0, on (48)}, {rig.ms (300), on (36)}}, 1,
        [&] (int)
        {
            // One entry for every block, with none skipped, so the index into hz is the block
            // number.
            hz.push_back (phaseRate (before, rig.core.getCurrentVoice().phase, 16, rig.rate));
            before = rig.core.getCurrentVoice().phase;
        });
    // The second note starts an octave up, at the first key, and falls to its own key over 100 ms.
    const size_t second = (size_t) rig.ms (300) / 16 + 2;
    // The second note arrives at sample 13230, in block 826, whose phase difference mixes both
    // notes. Block 828 starts 18 samples after the note-on, when the glide has hardly left 133.5
    // Hz; the 3 Hz allow for that.
    EXPECT_NEAR (hz[second], 100.0 * std::exp2 (5.0 / 12.0), 3.0);
    // The run lasts about 508 ms and the glide ends at 400 ms, so the last block plays the steady
    // 66.7 Hz and can be held to a tight tolerance.
    EXPECT_NEAR (hz.back(), 100.0 * std::exp2 (-7.0 / 12.0), 1.0e-3);
}

TEST (SynthCore, PitchWheelTargetAndSmoothing)
{
    // The target is (value - 8192) / 8192: 0 gives exactly -1, while 16383 stops just short of 1
    // at 0.99988. A step covers the block's share of 20 ms, so a block of 10 ms goes half way.
    const struct
    {
        int value;
        double blockMs;
        float expected;
    } cases[] {
        {16383, 20.0, 8191.0f / 8192.0f}, // reaches the target at once
        {16383, 10.0, 0.5f * 8191.0f / 8192.0f},
        {0, 20.0, -1.0f},
        {8192, 20.0, 0.0f},
    };
    for (const auto& c : cases)
    {
        LiveRig rig;
        rig.blockSize = rig.ms (c.blockMs);
        // The constructor prepared the core for 64 samples; it is prepared again for the new block
        // of 882 or 441.
        rig.core.prepare (rig.rate, rig.blockSize);
        // The wheel moves the target; the smoothing step of the next block follows it.
        rig.run (2 * rig.blockSize, {{0, wheel (c.value)}});
        EXPECT_NEAR (rig.core.publishedBend.load(), c.expected, 1.0e-6f) << c.value << " " << c.blockMs;
    }
}

TEST (SynthCore, BendMovesAKeytrackedNote)
{
    LiveRig rig (44100.0, 882);                 // 20 ms blocks: the bend lands in one block
    plainSine (rig.p, rig.env, 10.0f, 3000.0f); // under one cycle per block
    rig.p.keytrack = true;
    rig.p.bendUp = 12.0f;
    rig.p.bendDown = 24.0f;
    // Both variables live outside the lambda, so the second run measures its first block against
    // the phase where the first run ended.
    double before = 0.0, last = 0.0;
    auto track = [&] (int)
    {
        last = phaseRate (before, rig.core.getCurrentVoice().phase, 882, rig.rate);
        before = rig.core.getCurrentVoice().phase;
    };
    rig.run (882 * 4, {{0, on (36)}, {882, wheel (16383)}}, 1, track);
    // This is the rate of the fourth block, when the wheel message from the second has taken
    // effect: 19.998 Hz. At 20 Hz a block advances the phase by 0.4 of a cycle, so the phase
    // difference is unambiguous.
    EXPECT_NEAR (last, 10.0 * std::exp2 (12.0 * 8191.0 / 8192.0 / 12.0), 0.005);
    rig.run (882 * 4, {{0, wheel (0)}}, 1, track);
    // The lower end of the wheel bends by 24 semitones, two octaves, and 10 / 4 is 2.5 Hz.
    EXPECT_NEAR (last, 2.5, 0.001);
}

TEST (SynthCore, AllNotesOffEmptiesTheHeldKeysWithoutStoppingTheSound)
{
    // In MIDI 120 is All Sound Off and 123 is All Notes Off. The core is expected to treat them
    // alike: both forget the held keys and neither cuts the kick.
    for (const int controller : {120, 123})
    {
        LiveRig rig;
        rig.p.keytrack = true;
        rig.p.legato = true;
        const int d = rig.core.getDelayLength();
        const auto out = rig.run (6000, {{0, on (36)},
                                            {100, on (40)},
                                            {1000, juce::MidiMessage::controllerEvent (1, controller, 0)},
                                            {3000, off (40)}});
        // Still sounding after the controller; releasing the newer key then fades the kick
        // out, as no older key is held any more to glide back to.
        EXPECT_GT (peakOf (out, 1000 + d, 3000 + d), 0.1f) << controller;
        EXPECT_EQ (peakOf (out, 3000 + d + 530), 0.0f) << controller;
    }
}

TEST (SynthCore, StereoClickSpreadsItsSideSignal)
{
    LiveRig rig;
    auto stereo = makeClickSample();
    stereo->audio.setSize (2, 441);
    for (int i = 0; i < 441; ++i)
    {
        stereo->audio.setSample (0, i, 0.5f); // all of it on the left
        stereo->audio.setSample (1, i, 0.0f);
    }
    rig.core.setClickSample (stereo);
    // With the oscillator off, the output gain at 0 and a flat click curve, the output is the
    // click itself and can be compared with its sample values.
    rig.p.oscOn = false;
    rig.p.outGain = 0.0f;
    rig.env.clickAmp = makeFlatEnvelope (1.0f);
    const int d = rig.core.getDelayLength();

    const auto out = rig.run (1000, {{0, on (36)}}, 2);
    // Left 0.5 and right 0 make a mid and a side of 0.25 each: mid plus side is 0.5, mid minus
    // side is 0. The mono output below therefore holds 0.25.
    for (int i = d; i < d + 441; ++i)
    {
        ASSERT_FLOAT_EQ (out.getSample (0, i), 0.5f) << i;
        ASSERT_EQ (out.getSample (1, i), 0.0f) << i;
    }

    // Mono output: only the mid signal.
    LiveRig mono;
    mono.core.setClickSample (stereo);
    mono.p = rig.p;
    mono.env = rig.env;
    const auto m = mono.run (1000, {{0, on (36)}}, 1);
    ASSERT_FLOAT_EQ (m.getSample (0, d + 10), 0.25f);

    juce::AudioBuffer<float> note;
    mono.core.renderNote (note, 36, 1.0f, mono.p, mono.env);
    // The offline buffer gets two channels for a stereo click, although the live run on this core
    // was mono.
    EXPECT_EQ (note.getNumChannels(), 2);
}

TEST (SynthCore, NonFiniteAudioResetsTheCoreAndSilencesTheBlock)
{
    LiveRig rig (44100.0, 256);
    auto broken = makeClickSample();
    broken->audio.setSize (1, 64);
    broken->audio.clear();
    broken->audio.setSample (0, 20, std::numeric_limits<float>::infinity());

    // A normal note comes first, so the core has a voice in use when the infinite sample arrives.
    rig.run (1024, {{0, on (36)}});
    rig.core.setClickSample (broken);
    const auto bad = rig.run (2048, {{0, on (36)}});
    EXPECT_TRUE (allFinite (bad));
    EXPECT_FALSE (rig.core.getCurrentVoice().active);
    EXPECT_EQ (rig.core.soundingNote.load(), -1);

    // A NaN in a curve ends the same way; the next note plays again.
    rig.core.setClickSample (makeBuiltInClick());
    // A separate copy, since the next line spoils the curve in place and the rig must get the
    // intact set back before the last note.
    EnvelopeSet goodCurves = rig.env;
    rig.env.amp.points[1].v = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (allFinite (rig.run (4096, {{0, on (36)}})));
    rig.env = goodCurves;
    // The same core plays on with no prepare in between, so the reset must leave it fully usable.
    const auto again = rig.run (4096, {{0, on (36)}});
    EXPECT_TRUE (allFinite (again));
    EXPECT_GT (peakOf (again), 0.5f);
}

TEST (SynthCore, ExtremeSettingsRenderFiniteAudio)
{
    auto oneSample = makeClickSample();
    oneSample->audio.setSize (1, 1);
    oneSample->audio.setSample (0, 0, 1.0f);
    auto empty = makeClickSample();
    auto stereo = makeClickSample();
    stereo->audio.setSize (2, 100);
    stereo->audio.clear();

    // Each edit changes parameters only, so the harmonic curve set in the loop holds for all
    // cases. The last case also crosses the click filters, with the high-pass at 20000 and the
    // low-pass at 20.
    const struct
    {
        const char* name;
        std::function<void (ParameterSnapshot&)> edit;
        std::shared_ptr<ClickSample> click;
    } cases[] {
        {"length 50 ms", [] (auto& p)
            { p.length = 50.0f; },
            nullptr},
        {"length 3000 ms", [] (auto& p)
            { p.length = 3000.0f; },
            nullptr},
        {"pitch +24", [] (auto& p)
            { p.pitchOffset = 24.0f; },
            nullptr},
        {"pitch -24", [] (auto& p)
            { p.pitchOffset = -24.0f; },
            nullptr},
        {"bends of 24 st, glide 500 ms", [] (auto& p)
            { p.keytrack = p.porta = p.legato = true; p.bendUp = p.bendDown = 24.0f; p.glide = 500.0f; },
            nullptr},
        {"one-sample click", [] (auto&) {}, oneSample},
        {"empty click", [] (auto&) {}, empty},
        {"silent stereo click, soft edges", [] (auto& p)
            { p.clickSoft = true; p.clickStart = 0.99f; p.clickLength = 0.01f; },
            stereo},
        {"everything at its limit", [] (auto& p)
            { p.oscDrive = 1.0f; p.driveSoft = true; p.oscH3 = p.oscH4 = 1.0f; p.oscGain = p.clickGain = 12.0f;
                                                    p.stageGains = { 8.0f, 8.0f, 8.0f, 8.0f }; p.clickPitch = 24.0f; p.clickHP = 20000.0f; p.clickLP = 20.0f; },
            nullptr},
    };

    for (const auto& c : cases)
    {
        LiveRig rig (48000.0, 64);
        rig.env.harm = makeFlatEnvelope (1.0f);
        c.edit (rig.p);
        // A null entry means that the rig keeps its built-in click, not that the core gets none.
        if (c.click != nullptr)
            rig.core.setClickSample (c.click);
        // Key 60 arrives with the wheel at its upper end and key 24 with it at the lower end, so
        // retriggers and full bends are combined.
        const auto out = rig.run (rig.ms (800), {{0, on (36)}, {300, wheel (16383)}, {9000, on (60)}, {20000, wheel (0)}, {30000, on (24)}}, 2);
        EXPECT_TRUE (allFinite (out)) << c.name;
        // A runaway signal can be huge and still finite, so the level is limited too. The bound
        // leaves room for two gains of 12 dB, each about a factor of 4.
        EXPECT_LT (peakOf (out), 100.0f) << c.name;

        juce::AudioBuffer<float> note;
        // 127 is the highest MIDI key, so the keytracked case is also rendered with a very large
        // upward shift.
        rig.core.renderNote (note, 127, 1.0f, rig.p, rig.env);
        EXPECT_TRUE (allFinite (note)) << c.name;
    }
}
