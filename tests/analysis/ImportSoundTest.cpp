/*
 * Imports synthetic kicks into a processor and checks the click, wave tables, parameters, state
 * properties and undo steps that result. The choice number selects SAMPLE (0), SYNTHESIS (1) or up
 * to three seconds of the file played with the oscillator off (2). Further tests switch between
 * these sounds, save and reopen them, turn the split knob and run hosts at two rates. The effect
 * of a knob move is looked at only after the message queue has been pumped. Snapshots taken with
 * soundText and renderNote before a step are compared afterwards, to show that a sound came back
 * or was never touched.
 */
#include "ImportTestHelpers.h"

#include "analysis/ImportAudio.h"
#include "analysis/SampleAnalyser.h"

using namespace import_test;

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with an empty undo stack, a
// default sound and a folder of its own.
struct ImportTest : ::testing::Test
{
    // A kick file of its own for each test: mono or stereo, with a late onset when asked.
    juce::File kickFile (const juce::String& name, int channels = 1, double silenceBefore = 0.0, float gain = 0.8f)
    {
        // The file name matters beyond the disk: without its extension it becomes the name of the
        // source and the stem of the click's name, as in "Low (top)".
        const auto f = temp.file (name + ".wav");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE (writeWav (f, makeKick (channels, 44100.0, 0.6, silenceBefore, gain), 44100.0, 24));
        return f;
    }

    // A missing property also reads as an empty string here, so use has() where presence itself is
    // the question.
    juce::String property (const char* id) { return p.parameters.state[id].toString(); }
    bool has (const char* id) { return p.parameters.state.hasProperty (id); }
    float param (const char* id) { return p.getParameterValue (id); }

    // Declared before the processor so that it is destroyed after it: the files outlast the
    // processor that reads them.
    TempFolder temp;
    TamblorProcessor p;
};

// Decodes the file through a throwaway processor, leaving the one under test untouched. The rate
// is handed back through the reference, and a test needs it to turn seconds into sample indices.
juce::AudioBuffer<float> analysisInput (const juce::File& file, double& rate)
{
    TamblorProcessor reader;
    juce::AudioBuffer<float> audio;
    juce::String name;
    reader.readAudioFile (file, audio, rate, name);
    return audio;
}
} // namespace

//==============================================================================
TEST_F (ImportTest, SynthesisOfAMonoKickPlaysWaveTablesWithASilentClick)
{
    // Rendered before the import, since the end of the test compares the sound after undo with
    // this one.
    const auto before = renderNote (p);
    ASSERT_EQ (p.importSampleFile (kickFile ("Mono Kick"), 1), "");

    EXPECT_EQ (property ("importChoice"), "1");
    EXPECT_EQ (property ("fromRender"), "0");
    EXPECT_TRUE (has ("oscShape"));
    ASSERT_NE (shape (p), nullptr);
    EXPECT_FALSE (shape (p)->isEmpty());
    EXPECT_EQ (source (p)->name, "Mono Kick");
    EXPECT_EQ (source (p)->audio.getNumChannels(), 1);
    EXPECT_TRUE (has ("sourceData"));

    const auto c = click (p);
    // 0.2 s of zeros: 8820 samples at 44.1 kHz, 9600 at 48 kHz. The length follows the processor's
    // rate, not the file's.
    EXPECT_EQ (c->audio.getNumSamples(), (int) (0.2 * p.currentSampleRate));
    EXPECT_EQ (c->audio.getMagnitude (0, 0, c->audio.getNumSamples()), 0.0f);
    EXPECT_EQ (param ("oscOn"), 1.0f);
    EXPECT_EQ (param ("outGain"), -2.0f);
    EXPECT_EQ (p.getKeyHome(), 60); // seeded settings

    // One undo step, the whole previous sound.
    ASSERT_EQ (p.undoStack.size(), 1u);
    // A step with a fullState holds the whole sound, which is what allows undo to take away the
    // tables, the source and the click together.
    EXPECT_NE (p.undoStack.back().fullState, nullptr);
    p.undo();
    EXPECT_EQ (shape (p), nullptr);
    EXPECT_EQ (source (p), nullptr);
    EXPECT_EQ (click (p)->name, "Built-in click");
    EXPECT_TRUE (identicalAudio (renderNote (p), before));
}

// Repeats the analysis outside the processor to learn the onset and the input peak, then compares
// the click sample by sample with the side computed from the decoded file.
TEST_F (ImportTest, SynthesisOfAStereoKickKeepsTheSideInTheClickAlignedWithTheOnset)
{
    // The side burst starts at the onset, 0.25 s into the file.
    const double late = 0.25;
    const auto file = kickFile ("Wide", 2, late, 0.5f);
    ASSERT_EQ (p.importSampleFile (file, 1), "");

    const auto c = click (p);
    ASSERT_EQ (c->audio.getNumChannels(), 2);
    EXPECT_EQ (c->name, "Wide (stereo)");

    double rate = 0.0;
    const auto audio = analysisInput (file, rate);
    AnalysisResult result;
    AnalyserSettings settings;
    // SYNTHESIS analyses with precise switched on, so this reference run needs it too; otherwise
    // its onset and peak need not be those the import used.
    settings.precise = true;
    analyseSample (result, mixToMono (audio), rate, settings);
    ASSERT_TRUE (result.ok);
    // The onset is expected half a millisecond ahead of the burst. At 44.1 kHz that is 11025 - 22
    // = 11003, give or take 2 samples.
    EXPECT_NEAR (result.onsetSample, (int) (late * rate) - (int) (0.0005 * rate), 2);

    // The click's first sample is the file's sample at the onset, in the analysis' units.
    const float scale = 1.0f / result.inputPeak;
    for (int i : {0, 30, 100, 300})
    {
        const int j = result.onsetSample + i;
        // The side is half of right minus left, stored negated on the left and as it is on the
        // right. With left 0.2 and right 0.4 it is 0.1, so the click holds -0.1 and 0.1 times the
        // scale, which cancel in mono.
        const float side = 0.5f * (audio.getSample (1, j) - audio.getSample (0, j));
        EXPECT_NEAR (c->audio.getSample (1, i), side * scale, 1.0e-5f) << i;
        EXPECT_NEAR (c->audio.getSample (0, i), -side * scale, 1.0e-5f) << i;
    }
}

TEST_F (ImportTest, StereoResidualLinesUpWithTheSegment)
{
    const auto file = kickFile ("Wide", 2, 0.2, 0.5f);
    double rate = 0.0;
    const auto audio = analysisInput (file, rate);
    ClickSample src;
    src.audio = audio;
    src.sampleRate = rate;
    const auto mono = mixToMono (audio);

    AnalysisResult result;
    analyseSample (result, mono, rate, AnalyserSettings());
    ASSERT_TRUE (result.ok);
    // Copied first, because makeStereoResidual replaces the mono residual inside the result and
    // the loop below needs both.
    const auto residual = result.residual;
    makeStereoResidual (result, src, mono);
    ASSERT_EQ (result.residual.getNumChannels(), 2);
    ASSERT_EQ (result.residual.getNumSamples(), residual.getNumSamples());

    // The channels' mean is the mono residual; their difference is the file's side at the onset.
    float worstMean = 0.0f, worstSide = 0.0f;
    // Only the largest deviations are kept and tested after the loop, so a misalignment gives two
    // failures instead of one for every sample.
    for (int i = 0; i < residual.getNumSamples(); ++i)
    {
        const int j = result.onsetSample + i;
        const float l = result.residual.getSample (0, i), r = result.residual.getSample (1, i);
        // Example: a mono residual of 0.1 with file samples 0.2 and 0.4 and a peak of 0.5 has a
        // side difference of 0.4. The channels are then -0.1 and 0.3: their mean is 0.1 again and
        // right minus left is 0.4.
        worstMean = juce::jmax (worstMean, std::abs (0.5f * (l + r) - residual.getSample (0, i)));
        // The file is in its own units while the residual is normalised, hence the division by the
        // input peak.
        const float side = (audio.getSample (1, j) - audio.getSample (0, j)) / result.inputPeak;
        worstSide = juce::jmax (worstSide, std::abs ((r - l) - side));
    }
    EXPECT_LT (worstMean, 1.0e-5f);
    EXPECT_LT (worstSide, 1.0e-5f);

    // A mono source, or a failed analysis, leaves the residual alone.
    AnalysisResult failed;
    // This result never went through an analysis, so its residual has no channels and must still
    // have none after the call.
    makeStereoResidual (failed, src, mono);
    EXPECT_EQ (failed.residual.getNumChannels(), 0);
}

TEST_F (ImportTest, SampleCutsTheTopIntoTheClickOrTheBuiltInClickInModeTwo)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Low"), 0), "");
    EXPECT_EQ (click (p)->name, "Low (top)");
    EXPECT_FALSE (has ("oscShape"));
    EXPECT_NEAR ((double) p.parameters.state["importLP"], 600.0, 0.01);
    EXPECT_EQ (property ("importMode"), "0");
    // The import records the split it was cut at. While that equals the knob, there is no move
    // that calls for another cut.
    EXPECT_FLOAT_EQ (p.lastImportSplit, param ("importSplit"));

    // The mode is read from the state at import time, so it has to be set before the second
    // import.
    p.parameters.state.setProperty ("importMode", 2, nullptr);
    ASSERT_EQ (p.importSampleFile (kickFile ("Low"), 0), "");
    // Compares pointers: the processor's own built-in click is in use, not a copy with the same
    // audio.
    EXPECT_EQ (click (p), p.builtInClick);
    EXPECT_EQ (p.undoStack.size(), 2u);
}

TEST_F (ImportTest, NoCrossoverPlaysThreeSecondsOfTheFileWithTheOscillatorOff)
{
    const auto f = temp.file ("Six.wav");
    ASSERT_TRUE (writeWav (f, makeKick (1, 44100.0, 6.0), 44100.0, 16));
    // A SYNTHESIS import comes first so that the second one has wave tables to remove and undo has
    // something to bring back.
    ASSERT_EQ (p.importSampleFile (f, 1), "");
    ASSERT_EQ (p.importSampleFile (f, 2), "");

    // The six seconds are cut to two different lengths: the click plays 3 s (132300 samples),
    // while the stored source keeps 4 s (176400).
    EXPECT_EQ (click (p)->audio.getNumSamples(), 3 * 44100);
    EXPECT_EQ (click (p)->name, "Six");
    EXPECT_EQ (source (p)->audio.getNumSamples(), 4 * 44100);
    EXPECT_EQ (param ("oscOn"), 0.0f);
    EXPECT_FLOAT_EQ (param ("length"), 3000.0f);
    EXPECT_EQ (shape (p), nullptr);
    EXPECT_FALSE (has ("oscShape"));
    ASSERT_EQ (p.undoStack.size(), 2u);
    EXPECT_NE (p.undoStack.back().fullState, nullptr);

    // The one undo step brings the SYNTHESIS sound back whole.
    p.undo();
    EXPECT_NE (shape (p), nullptr);
    EXPECT_EQ (param ("oscOn"), 1.0f);
}

TEST_F (ImportTest, FailedImportChangesNothingAndPushesNoStep)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Good"), 1), "");
    const auto text = soundText (p);
    const auto c = click (p);

    // Long enough, at 20000 samples, to get past the length check, so that silence is the reason
    // reported. The null sample at the end gets the other message.
    juce::AudioBuffer<float> silent (1, 20000);
    silent.clear();
    auto s = makeClickSample();
    s->audio = silent;
    for (int choice = 0; choice < 3; ++choice)
    {
        EXPECT_EQ (p.importSample (s, choice, true), "Sample is silent") << choice;
        EXPECT_EQ (soundText (p), text) << choice;
        EXPECT_EQ (click (p), c);
        // The one step belongs to the good import; a refused import must not leave a step that
        // undoes nothing.
        EXPECT_EQ (p.undoStack.size(), 1u);
        EXPECT_TRUE (p.isSynthesisMode());
    }
    EXPECT_EQ (p.importSample (nullptr, 0, true), "Sample too short");
}

//==============================================================================
TEST_F (ImportTest, LeavingSynthesisAndComingBackRestoresItExactly)
{
    // Switching analyses the stored source again, and before the first import there is none.
    EXPECT_EQ (p.switchImportChoice (0), "No imported kick to re-analyse");

    ASSERT_EQ (p.importSampleFile (kickFile ("Kick A"), 1), "");
    // The edit tells a restored sound from a re-analysed one: analysing the kick again would not
    // know about this drive value.
    p.setParameterValue ("oscDrive", 30.0f); // an edit of the SYNTHESIS sound
    testing_helpers::pumpMessages();
    const auto synthesis = soundText (p);
    const auto synthesisRender = renderNote (p);

    ASSERT_EQ (p.switchImportChoice (0), "");
    EXPECT_FALSE (p.isSynthesisMode());
    // The SYNTHESIS sound, edits included, is parked in this property while another choice is
    // active, and the property goes away on return.
    EXPECT_TRUE (has ("synthMemory"));
    EXPECT_EQ (click (p)->name, "Kick A (top)");
    const auto sample = soundText (p);
    const auto sampleRender = renderNote (p);
    const size_t steps = p.undoStack.size();

    ASSERT_EQ (p.switchImportChoice (1), "");
    EXPECT_TRUE (p.isSynthesisMode());
    EXPECT_FALSE (has ("synthMemory"));
    EXPECT_EQ (soundText (p), synthesis);
    EXPECT_TRUE (identicalAudio (renderNote (p), synthesisRender));
    EXPECT_EQ (p.undoStack.size(), steps + 1);

    // One undo brings back exactly the SAMPLE sound, click, tables and memory included.
    p.undo();
    EXPECT_FALSE (p.isSynthesisMode());
    EXPECT_EQ (soundText (p), sample);
    EXPECT_TRUE (identicalAudio (renderNote (p), sampleRender));
}

TEST_F (ImportTest, LeavingSynthesisKeepsNoCopyOfTheSoundInsideItsUndoStep)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick A"), 1), "");
    const auto synthesis = soundText (p);
    ASSERT_EQ (p.switchImportChoice (0), "");
    ASSERT_TRUE (has ("synthMemory"));

    ASSERT_NE (p.undoStack.back().fullState, nullptr);
    // The step's fullState already is the SYNTHESIS sound. A synthMemory inside it would store
    // that sound a second time and reappear after undo.
    EXPECT_FALSE (p.undoStack.back().fullState->hasAttribute ("synthMemory"));
    p.undo();
    EXPECT_TRUE (p.isSynthesisMode());
    EXPECT_EQ (soundText (p), synthesis);
}

TEST_F (ImportTest, AMemoryTheRestoreWouldRefuseIsAnalysedAgainFromTheSource)
{
    // Another root, an empty document of ours, a document of another mode, and no XML at all:
    // coming back to SYNTHESIS analyses the stored kick, which stays the sound's source.
    for (const char* memory : {"<Other length=\"100\"/>", "<TamblorState/>",
             "<TamblorState importChoice=\"0\"><PARAM id=\"length\" value=\"90\"/></TamblorState>", "not xml"})
    {
        TamblorProcessor q;
        ASSERT_EQ (q.importSampleFile (kickFile ("Kick A"), 1), "");
        ASSERT_EQ (q.switchImportChoice (0), "");
        // Overwritten only after leaving SYNTHESIS, since the switch itself writes the real memory
        // here.
        q.parameters.state.setProperty ("synthMemory", memory, nullptr);
        const auto steps = q.undoStack.size();

        EXPECT_EQ (q.switchImportChoice (1), "") << memory;
        EXPECT_TRUE (q.isSynthesisMode()) << memory;
        ASSERT_NE (source (q), nullptr) << memory;
        EXPECT_EQ (source (q)->name, "Kick A") << memory;
        EXPECT_NE (shape (q), nullptr) << memory;
        // 90 is the length in the document saved under choice 0, so finding it here would mean
        // that document had been restored.
        EXPECT_NE (q.getParameterValue ("length"), 90.0f) << memory;
        EXPECT_GT (testing_helpers::peak (renderNote (q)), 0.1f) << memory;
        EXPECT_EQ (q.undoStack.size(), steps + 1) << memory;
    }
}

TEST_F (ImportTest, AFreshImportForgetsTheOtherKicksSynthesisSound)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick A"), 1), "");
    ASSERT_EQ (p.switchImportChoice (0), "");
    ASSERT_TRUE (has ("synthMemory"));

    ASSERT_EQ (p.importSampleFile (kickFile ("Kick B", 1, 0.0, 0.6f), 0), "");
    EXPECT_FALSE (has ("synthMemory"));

    // With kick A's memory gone, the switch has to analyse the stored source, which is now kick B.
    ASSERT_EQ (p.switchImportChoice (1), "");
    EXPECT_TRUE (p.isSynthesisMode());
    EXPECT_EQ (source (p)->name, "Kick B");
    EXPECT_EQ (property ("sourceName"), "Kick B");
}

TEST_F (ImportTest, FailedReanalysisSaysWhyAndChangesNothing)
{
    // A 15 Hz rumble has no cycles the plain analysis accepts: only the sampler and SYNTHESIS
    // (which limits its pitch to 20 Hz) take it.
    juce::AudioBuffer<float> rumble (1, 44100);
    for (int i = 0; i < rumble.getNumSamples(); ++i)
        rumble.setSample (0, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 15.0 * i / 44100.0));
    const auto file = temp.file ("Rumble.wav");
    ASSERT_TRUE (writeWav (file, rumble, 44100.0, 24));
    // Choice 2 accepts the rumble and stores it as the source, which gives the switch below
    // something to fail on.
    ASSERT_EQ (p.importSampleFile (file, 2), "");
    const auto text = soundText (p);
    const size_t steps = p.undoStack.size();

    EXPECT_EQ (p.switchImportChoice (0), "Too few cycles found");
    EXPECT_EQ (soundText (p), text);
    EXPECT_EQ (param ("oscOn"), 0.0f);
    EXPECT_EQ (p.undoStack.size(), steps);

    // From SYNTHESIS the memory written on the way out is taken back too.
    ASSERT_EQ (p.switchImportChoice (1), "");
    const auto synthesis = soundText (p);
    // Leaving SYNTHESIS writes the memory before the analysis can fail, so the failure path has to
    // remove it again for the text to match.
    EXPECT_EQ (p.switchImportChoice (0), "Too few cycles found");
    EXPECT_EQ (soundText (p), synthesis);
    EXPECT_FALSE (has ("synthMemory"));
}

TEST_F (ImportTest, ReanalysingInSynthesisIsOneFullUndoStep)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick", 2), 1), "");
    const auto text = soundText (p);
    const auto c = click (p);
    // Asking for the choice already active is not ignored: it analyses the source again and pushes
    // a step, the second after the import's.
    ASSERT_EQ (p.switchImportChoice (1), "");
    EXPECT_EQ (p.undoStack.size(), 2u);
    EXPECT_NE (p.undoStack.back().fullState, nullptr);
    EXPECT_EQ (soundText (p), text); // the same kick analysed the same way, its stereo click too
    EXPECT_TRUE (identicalAudio (click (p)->audio, c->audio));
    p.undo();
    EXPECT_EQ (soundText (p), text);
    // After the re-analysis only the audio was compared; after undo it is the very click object
    // from before.
    EXPECT_EQ (click (p), c);
}

//==============================================================================
TEST_F (ImportTest, TheSplitKnobResplitsASampleImportAsOneUndoStep)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick"), 0), "");
    const auto imported = soundText (p);
    const auto importedClick = click (p);
    const size_t steps = p.undoStack.size();

    const float split = param ("importSplit");

    // 0.4 Hz is no move.
    p.setParameterValue ("importSplit", split + 0.4f);
    pumpMessages();
    // Makes sure the parameter really took a step below 0.5 Hz, as rounding to a coarser value
    // would make the next check meaningless.
    ASSERT_LT (std::abs (param ("importSplit") - split), 0.5f);
    EXPECT_EQ (click (p), importedClick);

    p.setParameterValue ("importSplit", 300.0f);
    pumpMessages();
    EXPECT_NE (click (p), importedClick);
    EXPECT_EQ (click (p)->name, "Kick (top)");
    EXPECT_NEAR ((double) p.parameters.state["importLP"], 300.0, 0.01);
    p.setParameterValue ("importSplit", 250.0f);
    pumpMessages();
    EXPECT_NEAR ((double) p.parameters.state["importLP"], 250.0, 0.01);
    // Two re-splits, to 300 and then 250 Hz, share one step, so a drag of the knob does not fill
    // the undo stack.
    EXPECT_EQ (p.undoStack.size(), steps + 1); // within 1.5 s of the first


    // Undo brings back the split the sound was cut at, with its curves and click, and starts no
    // re-split of its own.
    p.undo();
    pumpMessages();
    EXPECT_FLOAT_EQ (param ("importSplit"), split);
    EXPECT_EQ (soundText (p), imported);
    EXPECT_EQ (click (p)->name, "Kick (top)");
    EXPECT_TRUE (identicalAudio (click (p)->audio, importedClick->audio));
    EXPECT_EQ (p.redoStack.size(), 1u);
    EXPECT_NEAR ((double) p.parameters.state["importLP"], split, 0.01);

    // Either side of the 1.5 s: 1 s after the last re-split (leaving room for a slow analysis) is the
    // same step, 1.6 s a new one.
    p.lastResplitTime = juce::Time::getMillisecondCounter() - 1000;
    p.setParameterValue ("importSplit", 300.0f);
    pumpMessages();
    // The undo above brought the stack back to this size, so an unchanged count means that the
    // re-split joined the earlier step and pushed nothing.
    EXPECT_EQ (p.undoStack.size(), steps);
    p.lastResplitTime = juce::Time::getMillisecondCounter() - 1600;
    p.setParameterValue ("importSplit", 250.0f);
    pumpMessages();
    EXPECT_EQ (p.undoStack.size(), steps + 1);
    p.undo();
    pumpMessages();
    EXPECT_NEAR ((double) p.parameters.state["importLP"], 300.0, 0.01) << "the step holds the split before it";
}

TEST_F (ImportTest, TheSplitKnobLeavesASynthesisSoundAlone)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick"), 1), "");
    const auto c = click (p);
    const auto s = shape (p);
    p.setParameterValue ("importSplit", 300.0f);
    pumpMessages();
    EXPECT_EQ (click (p), c);
    EXPECT_EQ (shape (p), s);
    // The recorded split follows the knob even where nothing is cut, so no difference is left over
    // to be taken for a move later.
    EXPECT_FLOAT_EQ (p.lastImportSplit, 300.0f);
    EXPECT_EQ (p.undoStack.size(), 1u);

    // Without a source nothing happens either.
    TamblorProcessor plain;
    plain.setParameterValue ("importSplit", 300.0f);
    pumpMessages();
    EXPECT_TRUE (plain.undoStack.empty());
}

//==============================================================================
TEST_F (ImportTest, ASavedImportReopensWithTheSameKickBitForBit)
{
    for (int choice = 0; choice < 3; ++choice)
    {
        TamblorProcessor a;
        ASSERT_EQ (a.importSampleFile (kickFile ("Kick", 2), choice), "") << choice;
        juce::MemoryBlock chunk;
        a.getStateInformation (chunk);

        TamblorProcessor b;
        b.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_TRUE (identicalAudio (renderNote (b), renderNote (a))) << choice;
        EXPECT_EQ (source (b)->audio.getNumChannels(), 2);
        // Reopening must leave the recorded split equal to the knob, or the restored sound would
        // look as if it were waiting for a re-split.
        EXPECT_FLOAT_EQ (b.lastImportSplit, b.getParameterValue ("importSplit"));
    }
}

TEST_F (ImportTest, TheTopOfAnImportedFileIsCutAgainOnRestore)
{
    const auto file = kickFile ("Top");
    ASSERT_EQ (p.importFileWithSettings (file, AnalyserSettings()), "");
    EXPECT_EQ (click (p)->name, "Top (top)");
    EXPECT_EQ (property ("importedTop"), file.getFullPathName());
    EXPECT_EQ (shape (p), nullptr);

    // A document that names the file but does not embed the click.
    auto xml = p.createStateXml();
    // Without the embedded click, the restore has only the path in importedTop to get the click
    // from.
    xml->removeAttribute ("clickData");
    TamblorProcessor other;
    other.restoreState (*xml);
    EXPECT_EQ (click (other)->name, "Top (top)");
    EXPECT_EQ (click (other)->audio.getNumSamples(), click (p)->audio.getNumSamples());
    // The click cut again is embedded in the state once more, so saving this sound no longer
    // relies on the file.
    EXPECT_TRUE (other.parameters.state.hasProperty ("clickData"));

    // Gone, the file leaves the click as it was.
    file.deleteFile();
    TamblorProcessor third;
    const auto builtIn = click (third);
    third.restoreState (*xml);
    EXPECT_EQ (click (third)->name, "Built-in click");
    juce::ignoreUnused (builtIn);
}

TEST_F (ImportTest, OscShapeAndSourceLiveInTheStateOnlyWhileThereAreAny)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick"), 1), "");
    ASSERT_TRUE (has ("oscShape"));
    // An empty shape counts as none: the property is removed and the pointer becomes null, so
    // callers need to test only for null.
    p.setOscShape (OscShape());
    EXPECT_FALSE (has ("oscShape"));
    EXPECT_EQ (shape (p), nullptr);

    p.setSourceSample (nullptr);
    for (auto* id : {"sourceData", "sourceScale", "sourceName"})
        EXPECT_FALSE (has (id)) << id;
    EXPECT_FALSE (p.hasSourceSample());
}

TEST_F (ImportTest, AnalyserSettingsFollowTheSound)
{
    p.setParameterValue ("importSplit", 900.0f);
    p.parameters.state.setProperty ("importMode", 1, nullptr);
    // Choice 1 is what turns precise on in the settings checked below.
    p.parameters.state.setProperty ("importChoice", 1, nullptr);
    const auto s = p.makeAnalyserSettings();
    EXPECT_FLOAT_EQ (s.splitHz, 900.0f);
    EXPECT_EQ (s.residualMode, 1);
    EXPECT_TRUE (s.precise);
    EXPECT_FLOAT_EQ (s.maxLengthSeconds, 3.0f);
    EXPECT_FLOAT_EQ (s.minCrossingSpacingMs, 0.5f);
}

TEST_F (ImportTest, UndoingAnEditStepDoesNotResplit)
{
    ASSERT_EQ (p.importSampleFile (kickFile ("Kick"), 0), "");
    p.setParameterValue ("importSplit", 300.0f);
    pumpMessages();
    p.pushUndo (false); // an edit step while the split is at 300 Hz
    // This re-split follows the last one closely and adds no step of its own, so the edit step
    // stays on top for the undo.
    p.setParameterValue ("importSplit", 250.0f);
    pumpMessages();

    // Undo puts the knob back at 300 Hz over the curves of 250 Hz: that is the stored sound,
    // not a move of the knob to cut again.
    p.undo();
    // Taken before the queue runs, so that a re-split set off by the undo would show up as a
    // different click.
    const auto restored = click (p);
    pumpMessages();
    EXPECT_EQ (click (p), restored);
    EXPECT_FLOAT_EQ (p.lastImportSplit, param ("importSplit"));
    EXPECT_EQ (p.redoStack.size(), 1u);
}

// The host's rate is not the file's: a 44.1 kHz kick imported while the host runs at 48 kHz
// gives the same curves and the same top click as at 44.1 kHz, the click keeping the file's
// rate; a SYNTHESIS click starts empty at the host's rate.
TEST_F (ImportTest, AnImportAtAnotherHostRateAnalysesAtTheFilesRate)
{
    const auto file = kickFile ("Kick");
    for (int choice : {0, 1})
    {
        SCOPED_TRACE (choice);
        TamblorProcessor at44, at48;
        // The host rate must be set before the import, as the silent SYNTHESIS click is sized by
        // it.
        at44.prepareToPlay (44100.0, 512);
        at48.prepareToPlay (48000.0, 512);
        ASSERT_EQ (at44.importSampleFile (file, choice), "");
        ASSERT_EQ (at48.importSampleFile (file, choice), "");

        EXPECT_EQ (source (at48)->sampleRate, 44100.0);
        const auto& pitch44 = at44.getEnvelopeSet()->pitch.points;
        const auto& pitch48 = at48.getEnvelopeSet()->pitch.points;
        // Fatal on purpose: the loop indexes both curves with one counter and would run past the
        // shorter one.
        ASSERT_EQ (pitch48.size(), pitch44.size());
        for (size_t i = 0; i < pitch44.size(); ++i)
        {
            EXPECT_FLOAT_EQ (pitch48[i].t, pitch44[i].t) << i;
            EXPECT_FLOAT_EQ (pitch48[i].v, pitch44[i].v) << i;
        }
        if (choice == 0)
        {
            // A SAMPLE click is cut from the file and keeps its rate, so both hosts must hold
            // identical samples, with no resampling on import.
            EXPECT_EQ (click (at48)->sampleRate, 44100.0);
            EXPECT_TRUE (identicalAudio (click (at48)->audio, click (at44)->audio));

            // A re-split works on the stored source at its own rate too.
            at44.setParameterValue ("importSplit", 300.0f);
            at48.setParameterValue ("importSplit", 300.0f);
            pumpMessages();
            ASSERT_NE (click (at48), nullptr);
            EXPECT_EQ (click (at48)->sampleRate, 44100.0);
            EXPECT_TRUE (identicalAudio (click (at48)->audio, click (at44)->audio));
            EXPECT_EQ (at48.getEnvelopeSet()->pitch.points.size(), at44.getEnvelopeSet()->pitch.points.size());
            EXPECT_FLOAT_EQ (at48.getEnvelopeSet()->pitch.points.back().v, at44.getEnvelopeSet()->pitch.points.back().v);
        }
        else
        {
            EXPECT_EQ (click (at48)->sampleRate, 48000.0);
            EXPECT_EQ (click (at48)->audio.getNumSamples(), 9600) << "0.2 s of silence at the host's rate";
        }
    }
}
