/*
 * Checks how values stored in the processor's state tree and its parameters reach the
 * ParameterSnapshot and the members that hold settings. Most tests write a property or parameter
 * and read the result straight back, relying on the processor's tree listener to carry it across.
 * Missing properties, damaged values and values out of range each have a defined result, and those
 * are traced here too. Tests that need settings to be absent call removeSettings first, because
 * the values expected there are those for a tree without them. The last tests cover the natural
 * key, small helpers and what construction alone sets up.
 */
#include "processor/TamblorProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The order matters: the tables in the test that switches each setting alone are matched to these
// names by index.
const char* const settingNames[] { "driveScale", "shapeTilt", "keyHome", "kickFilter", "driveSoft",
                                   "softRetrigger", "fxSerial", "clickSoft", "importChoice" };

void removeSettings (TamblorProcessor& proc)
{
    for (auto* name : settingNames)
        proc.parameters.state.removeProperty (name, nullptr);
    // Brings the members in line with the tree once all nine are gone, so the checks that follow
    // see the fallback values.
    proc.applyStateSettings();
}

// Puts a pitch curve in place directly, without going through setEnvelopeSet, so empty and
// single-point curves arrive exactly as written. The other curves keep their defaults.
void publishPitch (TamblorProcessor& proc, std::vector<EnvelopePoint> points)
{
    auto set = std::make_shared<EnvelopeSet>();
    set->pitch.points = std::move (points);
    // The set is complete before the lock is taken, so the spin lock covers no more than the
    // pointer swap.
    const juce::SpinLock::ScopedLockType lock (proc.envelopeLock);
    proc.currentEnvelopes = set;
}
} // namespace

TEST (StateSettings, MissingPropertiesPlayAsOlderVersionsAndSeedingTurnsEverythingOn)
{
    TamblorProcessor proc;
    removeSettings (proc);

    auto s = proc.getParameterSnapshot();
    // Without properties the drive is unscaled, the home key is 36 and soft retrigger is on. Every
    // other switch is off.
    EXPECT_EQ (proc.driveScale.load(), 1.0f);
    EXPECT_EQ (proc.getKeyHome(), 36);
    EXPECT_EQ (s.keyHome, 36);
    EXPECT_TRUE (s.softRetrigger);
    EXPECT_FALSE (s.shapeTilt || s.kickFilter || s.driveSoft || s.fxSerial || s.clickSoft || s.synthesisMode);
    EXPECT_FALSE (proc.isSynthesisMode());

    // Writing to the tree reaches the members through the processor's own tree listener.
    proc.seedStateSettings();
    s = proc.getParameterSnapshot();
    EXPECT_EQ (proc.driveScale.load(), 0.5f);
    EXPECT_EQ (proc.getKeyHome(), 60);
    EXPECT_TRUE (s.shapeTilt && s.kickFilter && s.driveSoft && s.softRetrigger && s.fxSerial && s.clickSoft);
    // The choice is left out of seeding, so a seeded processor is not in synthesis mode until
    // something sets it to 1.
    EXPECT_FALSE (proc.parameters.state.hasProperty ("importChoice")) << "not seeded";
    // Checks the stored type too, since a var converts between numbers and text without complaint
    // and a wrong type would not show in the values.
    EXPECT_TRUE (proc.parameters.state.getProperty ("driveScale").isDouble());
    EXPECT_TRUE (proc.parameters.state.getProperty ("keyHome").isInt());

    proc.parameters.state.setProperty ("importChoice", 1, nullptr);
    EXPECT_TRUE (proc.isSynthesisMode());
    EXPECT_TRUE (proc.getParameterSnapshot().synthesisMode);
    // Only 1 selects synthesis: 2 is also a choice that has been made, but it switches the mode
    // off again.
    proc.parameters.state.setProperty ("importChoice", 2, nullptr);
    EXPECT_FALSE (proc.isSynthesisMode());

    // The setter has to update both places: the tree, which is what gets stored, and the value the
    // processor plays with.
    proc.setKeyHome (48);
    EXPECT_EQ ((int) proc.parameters.state.getProperty ("keyHome"), 48);
    EXPECT_EQ (proc.getKeyHome(), 48);
}

TEST (StateSettings, EachSettingSwitchedAloneReachesOnlyItsOwnValue)
{
    // What the synthesiser sees of the nine settings, in the order of settingNames.
    const auto view = [] (TamblorProcessor& proc)
    {
        // Flattens everything to floats so that one vector comparison covers all nine values and
        // shows any neighbour that moved along.
        const auto s = proc.getParameterSnapshot();
        return std::vector<float> { proc.driveScale.load(), (float) s.shapeTilt, (float) s.keyHome, (float) s.kickFilter,
                                    (float) s.driveSoft, (float) s.softRetrigger, (float) s.fxSerial, (float) s.clickSoft,
                                    (float) s.synthesisMode };
    };
    const std::vector<float> missing { 1.0f, 0.0f, 36.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    // Each value differs from its fallback. Soft retrigger is on when missing, so it is moved to 0
    // while the other switches go to 1.
    const juce::var moved[] { 0.25, 1, 48, 1, 1, 0, 1, 1, 1 };
    const std::vector<float> movedView { 0.25f, 1.0f, 48.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f };

    TamblorProcessor proc;
    for (size_t i = 0; i < std::size (settingNames); ++i)
    {
        removeSettings (proc);
        // Confirms the starting point on each pass, so a setting left over from the previous one
        // cannot pass for an effect of this one.
        ASSERT_EQ (view (proc), missing);
        proc.parameters.state.setProperty (settingNames[i], moved[i], nullptr);
        auto expected = missing;
        // Only one entry changes. With i = 2 keyHome becomes 48, and the other eight must still
        // match the missing view.
        expected[i] = movedView[i];
        EXPECT_EQ (view (proc), expected) << settingNames[i] << " alone";
    }
}

TEST (StateSettings, ADamagedDriveScaleFallsBackToOne)
{
    TamblorProcessor proc;
    // 1.0e39 is finite as a double but above the largest float, about 3.4e38, so it turns infinite
    // only when it is narrowed.
    for (const juce::var& bad : { juce::var (std::numeric_limits<double>::infinity()), juce::var (std::nan ("")), juce::var (1.0e39) })
    {
        // A good value goes in first, so reading 1 afterwards proves the fallback and not a value
        // that was there before.
        proc.parameters.state.setProperty ("driveScale", 0.5, nullptr);
        proc.parameters.state.setProperty ("driveScale", bad, nullptr);
        EXPECT_EQ (proc.driveScale.load(), 1.0f);
    }
    proc.parameters.state.setProperty ("driveScale", "0.25", nullptr); // as read from XML text
    EXPECT_EQ (proc.driveScale.load(), 0.25f);

    // An absurd but finite scale still plays the kick, with or without drive.
    for (float drive : { 0.0f, 1.0f })
    {
        proc.setParameterValue ("oscDrive", drive);
        // The scale multiplies the drive, so this covers products of 0 and 1.0e38, both still
        // finite as floats.
        proc.parameters.state.setProperty ("driveScale", 1.0e38, nullptr);
        juce::AudioBuffer<float> note;
        proc.renderOffline (note, -1, 1.0f);
        EXPECT_TRUE (testing_helpers::allFinite (note)) << drive;
        // Silence is finite too, so the peak is needed to show that the kick really plays.
        EXPECT_GT (testing_helpers::peak (note), 0.1f) << drive;
    }
}

TEST (StateSettings, ADamagedKeyHomeStaysAKey)
{
    const struct
    {
        // Numbers and numeric text outside the keyboard are limited to 0 to 127, so 200 gives 127
        // and -5 gives 0. Infinity, a value that is not a number and the text 1e300 fall back to
        // 36, the key used when the property is missing.
        juce::var stored;
        int expected;
    } cases[] {
        { "-2147483648", 0 }, { -2147483647 - 1, 0 }, { 2147483647, 127 }, { "1e300", 36 }, { std::nan (""), 36 },
        { std::numeric_limits<double>::infinity(), 36 }, { 200, 127 }, { -5, 0 }, { 60, 60 }, { "48", 48 },
    };
    for (const auto& c : cases)
    {
        TamblorProcessor proc;
        proc.parameters.state.setProperty ("keyHome", c.stored, nullptr);
        EXPECT_EQ (proc.getKeyHome(), c.expected) << c.stored.toString();

        // Keytracked notes at both ends of the keyboard play finite audio.
        proc.setParameterValue ("keytrack", 1.0f);
        proc.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        for (const int note : { 0, 127 })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
            // Eight blocks are 2048 samples, about 46 ms of each note.
            for (int b = 0; b < 8; ++b)
            {
                proc.processBlock (buffer, midi);
                // The buffer is reused, so without this the note would start again in every block.
                midi.clear();
                ASSERT_TRUE (testing_helpers::allFinite (buffer)) << c.stored.toString() << ", note " << note;
            }
        }
    }
}

TEST (StateSettings, SnapshotMapsParametersAndSettings)
{
    TamblorProcessor proc;
    removeSettings (proc);

    const ParameterSnapshot defaults;
    const auto initial = proc.getParameterSnapshot();
    // The skewed range converts to 0 to 1 and back through powers, which costs a little precision;
    // the values below come back exactly.
    EXPECT_NEAR (initial.length, defaults.length, 1.0e-3f); // through the skewed range
    EXPECT_EQ (initial.outGain, defaults.outGain);
    EXPECT_EQ (initial.distAmt, defaults.distAmt);
    EXPECT_EQ (initial.fxNoise, defaults.fxNoise);
    EXPECT_EQ (initial.oscH2, defaults.oscH2);
    EXPECT_EQ (initial.glide, defaults.glide);
    EXPECT_EQ (initial.masterLP, 17000.0f) << "the parameter's default, not the snapshot's";

    // The parameter runs in tens and the snapshot in units: 10 becomes 1, and the -5 in the table
    // below becomes -0.5.
    proc.setParameterValue ("eqShape", 10.0f);
    EXPECT_NEAR (proc.getParameterSnapshot().eqShape, 1.0f, 1.0e-6f);

    // Every value differs from every other row's value and from every default, so a field read
    // from the wrong parameter fails its own row or the recheck once all rows are set.
    struct Case
    {
        const char* id;
        float value;
        // A pointer to member lets one check read a different field for each row.
        float ParameterSnapshot::*field;
        float expected;
    };
    const Case cases[] {
        { "length", 1200.0f, &ParameterSnapshot::length, 1200.0f },
        { "pitchOffset", -3.5f, &ParameterSnapshot::pitchOffset, -3.5f },
        { "velocity", 0.8f, &ParameterSnapshot::velocity, 0.8f },
        { "oscH2", 0.35f, &ParameterSnapshot::oscH2, 0.35f },
        { "oscH3", 0.25f, &ParameterSnapshot::oscH3, 0.25f },
        { "oscH4", 0.65f, &ParameterSnapshot::oscH4, 0.65f },
        { "oscDrive", 0.85f, &ParameterSnapshot::oscDrive, 0.85f }, // driveScale 1 here
        { "oscGain", -6.0f, &ParameterSnapshot::oscGain, -6.0f },
        { "oscPhase", 0.15f, &ParameterSnapshot::oscPhase, 0.15f },
        { "clickGain", -4.0f, &ParameterSnapshot::clickGain, -4.0f },
        { "clickPitch", 7.0f, &ParameterSnapshot::clickPitch, 7.0f },
        { "clickStart", 0.55f, &ParameterSnapshot::clickStart, 0.55f },
        { "clickLength", 0.45f, &ParameterSnapshot::clickLength, 0.45f },
        { "distAmt", 0.7f, &ParameterSnapshot::distAmt, 0.7f },
        { "distGain", 2.0f, &ParameterSnapshot::distGain, 2.0f },
        { "distHP", 150.0f, &ParameterSnapshot::distHP, 150.0f },
        { "distLP", 5000.0f, &ParameterSnapshot::distLP, 5000.0f },
        { "masterHP", 100.0f, &ParameterSnapshot::masterHP, 100.0f },
        { "masterLP", 9000.0f, &ParameterSnapshot::masterLP, 9000.0f },
        { "outGain", -12.0f, &ParameterSnapshot::outGain, -12.0f },
        { "bendUp", 5.0f, &ParameterSnapshot::bendUp, 5.0f },
        { "bendDown", 12.0f, &ParameterSnapshot::bendDown, 12.0f },
        { "glide", 120.0f, &ParameterSnapshot::glide, 120.0f },
        { "eqShape", -5.0f, &ParameterSnapshot::eqShape, -0.5f },
    };
    const auto check = [] (const ParameterSnapshot& snap, const Case& c)
    { EXPECT_NEAR (snap.*c.field, c.expected, 1.0e-3f * std::max (1.0f, std::abs (c.expected))) << c.id; };
    for (const auto& c : cases)
    {
        proc.setParameterValue (c.id, c.value);
        check (proc.getParameterSnapshot(), c);
    }
    // The rows are still all set at this point, so a field that follows another row's parameter
    // now shows that row's value.
    const auto all = proc.getParameterSnapshot();
    for (const auto& c : cases)
        check (all, c);

    // Four distinct stage gains, so two swapped ones cannot pass.
    proc.setParameterValue ("attackGain", 3.0f);
    proc.setParameterValue ("punchGain", -7.0f);
    proc.setParameterValue ("bodyGain", 5.5f);
    proc.setParameterValue ("tailGain", -9.0f);
    auto s = proc.getParameterSnapshot();
    EXPECT_NEAR (s.stageGains.attack, 3.0f, 1.0e-4f);
    EXPECT_NEAR (s.stageGains.punch, -7.0f, 1.0e-4f);
    EXPECT_NEAR (s.stageGains.body, 5.5f, 1.0e-4f);
    EXPECT_NEAR (s.stageGains.tail, -9.0f, 1.0e-4f);

    // Each switch moved off its default alone: only its own field follows.
    struct Switch
    {
        const char* id;
        bool ParameterSnapshot::*field;
    };
    const Switch switches[] {
        { "keytrack", &ParameterSnapshot::keytrack }, { "oscOn", &ParameterSnapshot::oscOn },
        { "clickOn", &ParameterSnapshot::clickOn },   { "fxNoise", &ParameterSnapshot::fxNoise },
        { "legato", &ParameterSnapshot::legato },     { "porta", &ParameterSnapshot::porta },
    };
    for (const auto& moved : switches)
    {
        // Flips the switch away from its default, whichever way that is, as some are on and some
        // are off to begin with.
        proc.setParameterValue (moved.id, defaults.*moved.field ? 0.0f : 1.0f);
        s = proc.getParameterSnapshot();
        // The rows are told apart by address, so both loops have to run by reference. The expected
        // value is the default, inverted for the moved row only.
        for (const auto& other : switches)
            EXPECT_EQ (s.*other.field, (defaults.*other.field) != (&other == &moved)) << moved.id << " moved, " << other.id;
        // Put back before the next row, which expects the other switches at their defaults.
        proc.setParameterValue (moved.id, defaults.*moved.field ? 1.0f : 0.0f);
    }

    proc.setParameterValue ("fxType", 5.0f); // "Analog"
    proc.setParameterValue ("masterHPSlope", 3.0f);
    proc.setParameterValue ("masterLPSlope", 2.0f);
    s = proc.getParameterSnapshot();
    EXPECT_EQ (s.fxType, 5);
    EXPECT_EQ (s.masterHPSlope, 3);
    EXPECT_EQ (s.masterLPSlope, 2);

    // The drive is still 0.85 from the table above, so halving the scale gives 0.85 * 0.5 = 0.425.
    proc.parameters.state.setProperty ("driveScale", 0.5, nullptr);
    EXPECT_NEAR (proc.getParameterSnapshot().oscDrive, 0.425f, 1.0e-6f);
}

// A high-pass at or above the low-pass would leave next to nothing of the click, so the snapshot
// then reports both as fully open, 20 Hz and 20000 Hz. The parameters keep their values.
TEST (StateSettings, CrossedClickFiltersOpenUnlessTheKickFilterIsOn)
{
    TamblorProcessor proc;
    removeSettings (proc);

    proc.setParameterValue ("clickHP", 5000.0f);
    proc.setParameterValue ("clickLP", 3000.0f);
    auto s = proc.getParameterSnapshot();
    EXPECT_EQ (s.clickHP, 20.0f);
    EXPECT_EQ (s.clickLP, 20000.0f);

    // The same two parameter values now pass as they are, which shows that they were replaced only
    // in the snapshot.
    proc.parameters.state.setProperty ("kickFilter", 1, nullptr);
    s = proc.getParameterSnapshot();
    EXPECT_NEAR (s.clickHP, 5000.0f, 0.5f);
    EXPECT_NEAR (s.clickLP, 3000.0f, 0.5f);

    proc.parameters.state.setProperty ("kickFilter", 0, nullptr);
    proc.setParameterValue ("clickHP", 200.0f);
    s = proc.getParameterSnapshot();
    EXPECT_NEAR (s.clickHP, 200.0f, 0.05f) << "uncrossed filters pass";
    EXPECT_NEAR (s.clickLP, 3000.0f, 0.5f);

    // Either side of meeting: equal values count as crossed, 1 % apart do not.
    proc.setParameterValue ("clickHP", 1000.0f);
    proc.setParameterValue ("clickLP", 1000.0f);
    s = proc.getParameterSnapshot();
    EXPECT_EQ (s.clickHP, 20.0f);
    EXPECT_EQ (s.clickLP, 20000.0f);
    proc.setParameterValue ("clickHP", 990.0f);
    s = proc.getParameterSnapshot();
    EXPECT_NEAR (s.clickHP, 990.0f, 0.05f);
    EXPECT_NEAR (s.clickLP, 1000.0f, 0.05f);
}

TEST (StateSettings, SetParameterValueSnapsToTheRange)
{
    TamblorProcessor proc;
    struct Case
    {
        const char* id;
        // The value asked for and the one read back: limited to the range first or last, or
        // rounded to the parameter's step, as with 1.234 to 1.23 and 2.6 to 3.
        float value, stored;
    };
    const Case cases[] {
        { "glide", 12.345f, 12.0f },
        { "length", 9999.0f, 3000.0f },
        { "length", 10.0f, 50.0f },
        { "pitchOffset", 1.234f, 1.23f },
        { "bendUp", 2.6f, 3.0f },
        { "fxType", 9.0f, 5.0f },
    };
    for (const auto& c : cases)
    {
        proc.setParameterValue (c.id, c.value);
        EXPECT_NEAR (proc.getParameterValue (c.id), c.stored, 1.0e-3f) << c.id << " " << c.value;
    }

    // Unknown IDs and non-finite values change nothing.
    proc.setParameterValue ("noSuchParameter", 1.0f);
    // An unknown ID reads as 0, so the write just above it has created nothing.
    EXPECT_EQ (proc.getParameterValue ("noSuchParameter"), 0.0f);
    proc.setParameterValue ("glide", std::nanf (""));
    proc.setParameterValue ("glide", std::numeric_limits<float>::infinity());
    // The 12 is left from the first row of the table. Neither bad value has replaced it or pushed
    // it to an end of the range.
    EXPECT_NEAR (proc.getParameterValue ("glide"), 12.0f, 1.0e-3f);
}

// The result lies in 55 to 66, twelve keys that hold each pitch class once. G goes to 55, five
// below middle C, rather than 67, seven above; F sharp is six away on both sides and takes the
// upper key.
TEST (StateSettings, NaturalKeyIsTheHomeKeyNearestMiddleC)
{
    TamblorProcessor proc;
    const struct
    {
        // The last point decides: a curve from 200 to 50 Hz is judged by the 50 Hz.
        std::vector<EnvelopePoint> pitch;
        int key;
    } cases[] {
        { { { 0.0f, 200.0f }, { 0.5f, 50.0f } }, 55 },   // MIDI 31.35 -> 31 -> G
        { { { 0.0f, 200.0f }, { 0.5f, 65.41f } }, 60 },  // C2
        { {}, 55 },                                      // empty: 50 Hz
        { { { 0.0f, 440.0f } }, 57 },                    // A
        { { { 0.0f, 46.25f } }, 66 },                    // F#1: pitch class 6 stays above
        { { { 0.0f, 49.0f } }, 55 },                     // G1
        { { { 0.0f, 50.78f } }, 56 },                    // MIDI 31.6 rounds up to G#, not down to G
        { { { 0.0f, 0.0f } }, 60 },                      // under 1 Hz counts as 1 Hz: MIDI -36
    };
    for (const auto& c : cases)
    {
        // One processor serves all rows, so each key must be worked out from the curve published
        // just now.
        publishPitch (proc, c.pitch);
        const int key = proc.getNaturalKey();
        EXPECT_EQ (key, c.key);
        EXPECT_GE (key, 55);
        EXPECT_LE (key, 66);
    }
}

TEST (StateSettings, SmallHelpers)
{
    const struct
    {
        // Stages outside 0 to 3 on either side get the tail's parameter, so the lookup has an
        // answer for any number.
        int stage;
        const char* id;
    } cases[] { { 0, "attackGain" }, { 1, "punchGain" }, { 2, "bodyGain" }, { 3, "tailGain" }, { 7, "tailGain" }, { -1, "tailGain" } };
    for (const auto& c : cases)
        EXPECT_EQ (stageGainParamId (c.stage), c.id);

    TamblorProcessor proc;
    EXPECT_FALSE (proc.hasSourceSample());
    // The sample has had no audio put into it: having a source means that one was published,
    // whatever it contains.
    proc.publishSourceSample (std::make_shared<ClickSample>());
    EXPECT_TRUE (proc.hasSourceSample());
}

TEST (StateSettings, ConstructionPublishesADefaultSetAndLaysOutForTheLength)
{
    TamblorProcessor proc;
    const auto set = proc.getEnvelopeSet();
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (set->pitch.points.size(), 3u);
    EXPECT_EQ (set->hzPunch, 262.0f);
    // Construction has to lay the curves out for the length the parameters start with. The two are
    // compared exactly, as both must be the same number.
    EXPECT_EQ (proc.layoutLength, proc.getParameterSnapshot().length);
    // Present from construction on, without any call to seed the settings.
    EXPECT_EQ ((int) proc.parameters.state.getProperty ("cutVer"), 2);
}
