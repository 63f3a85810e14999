/*
 * Runs end-to-end checks on the processor's sound and state: it imports a kick, turns knobs, draws
 * on the click, saves and restores, and compares offline renders by their largest difference.
 * runStateTest owns the report and the passed flag, wraps them in a log and a run, and calls the
 * groups in order. The first three groups share one processor, handed on from the sample import;
 * the others make their own. Within a group the steps build on each other, so a render taken early
 * is often the reference for a check much later. A failed check adds a line and clears the flag,
 * and the groups carry on.
 */
#include "state/StateSelfTest.h"

#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"
#include "state/PresetFolders.h"
#include "state/RenderComparison.h"
#include "state/SafeFiles.h"
#include "state/WavFileWriting.h"

#include <cmath>
#include <iostream>
#include <vector>

using namespace render_comparison;

namespace
{
using Stroke = std::vector<std::pair<float, float>>;

// Both names are used in the user's own folders rather than in the work folder, so the groups that
// save under them first test that the name is free.
const juce::String presetName ("__statetest");
const juce::String clickFileName ("__statetest-click");

// Gives count pairs of time in seconds and amplitude, evenly spaced with both ends included. With
// 31 points, start 0.001 and span 0.003, they lie 0.1 ms apart from 1 to 4 ms. The count must be
// at least 2, because the spacing divides by count - 1.
Stroke makeStroke (int count, float start, float span, const std::function<float (int)>& amplitude)
{
    Stroke stroke;
    for (int i = 0; i < count; ++i)
        stroke.emplace_back (start + (float) i * span / (float) (count - 1), amplitude (i));
    return stroke;
}

const Stroke& silenceStroke()
{
    static const Stroke s = makeStroke (31, 0.001f, 0.003f, [] (int) { return 0.0f; });
    return s;
}

// Jumps between -0.6 and 0.6 every 0.05 ms from 1 to 4 ms: a shape so steep that smoothing it
// shows clearly in the slope.
const Stroke& zigzagStroke()
{
    static const Stroke s = makeStroke (61, 0.001f, 0.003f, [] (int i) { return i % 2 == 1 ? 0.6f : -0.6f; });
    return s;
}

// Covers 1.5 to 3.5 ms, inside the zigzag's 1 to 4 ms, so that some zigzag is left on both sides
// to show what the eraser must not touch.
const Stroke& eraserStroke()
{
    static const Stroke s = makeStroke (31, 0.0015f, 0.002f, [] (int) { return 0.0f; });
    return s;
}

// A sine of 0.8 from 0.5 to 2.5 ms. The points are 0.1 ms apart and advance 1.2 radians each, so a
// cycle takes about 5.2 points, or roughly 1.9 kHz.
const Stroke& waveStroke()
{
    static const Stroke s = makeStroke (21, 0.0005f, 0.002f, [] (int i) { return 0.8f * std::sin (1.2f * (float) i); });
    return s;
}

// Labels with letters beyond ASCII are written in the source as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

// The report and its all-passed flag; every check line also goes to the progress file, when one
// is named, replaced whole each time (CR LF line ends).
class StateTestLog
{
public:
    // Keeps references to the caller's report and flag, so both must outlive the log. Each early
    // return leaves progressFile empty, which is how check knows that no progress is wanted.
    StateTestLog (juce::String& r, bool& passed) : report (r), allPassed (passed)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("BORVANE_STATETEST_PROGRESS", {});
        if (path.isEmpty())
            return;
        // Only a plain file is replaced: a folder, FIFO or device of that name is left alone.
        const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (! isAbsentOrRegularFile (file))
        {
            std::cerr << "BORVANE_STATETEST_PROGRESS: skipped: not an absolute path to a regular file: " << path << std::endl;
            return;
        }
        progressFile = file;
        progressFile.deleteFile(); // a poller must not read the last run's lines
    }

    // Clears the flag on a failure and never sets it again, so one failure decides the run. The
    // progress file gets the whole report so far, and the outcome of that write is ignored: it
    // can't change a test result.
    void check (bool ok, const juce::String& label)
    {
        report << (ok ? "  ok   " : "  FAIL ") << label << "\n";
        if (! ok)
            allPassed = false;

        if (progressFile != juce::File())
            writeDeveloperReport (progressFile, report.replace ("\n", "\r\n"));
    }

    // Does not write the progress file itself; the line shows up there with the next check.
    void info (const juce::String& line) { report << line << "\n"; }

private:
    juce::String& report;
    bool& allPassed;
    // An empty File means that no progress file is in use.
    juce::File progressFile;
};

// One run: its work folder, its hooks and the steps every group shares.
class StateTestRun
{
public:
    // The hooks and the log are held by reference and must outlive the run. The work folder
    // carries a new UUID, so runs don't share files, and work is set only once the folder exists.
    StateTestRun (const juce::File& input, const StateTestHooks& h, StateTestLog& l)
        : kickSample (input), hooks (h), log (l)
    {
        const auto temp = getPrivateTempFolder();
        if (temp != juce::File())
        {
            const auto folder = temp.getChildFile ("statetest-" + juce::Uuid().toString());
            if (folder.createDirectory())
                work = folder;
        }
    }

    // Removes the work folder with whatever the groups left in it. The test keeps a delete from
    // being asked for on an empty path.
    ~StateTestRun()
    {
        if (work != juce::File())
            work.deleteRecursively();
    }

    // A copy would delete the same work folder in its destructor while the first run still used
    // it.
    StateTestRun (const StateTestRun&) = delete;
    StateTestRun& operator= (const StateTestRun&) = delete;

    // A work file (none when the work folder could not be made: every use of it then fails).
    juce::File workFile (const juce::String& name) const
    {
        return work == juce::File() ? juce::File() : work.getChildFile (name);
    }

    // A fresh copy of the input under its own extension, so that the reader its extension picks
    // can read it. Only a regular file is copied: opening a FIFO would wait for a writer for ever.
    juce::File copyKick() const
    {
        // The name is the same at each call, so the groups delete their copy once the import is
        // done, before another is made.
        const auto copy = workFile ("kick" + kickSample.getFileExtension());
        if (copy == juce::File() || ! isReadableRegularFile (kickSample) || ! kickSample.copyFileTo (copy))
            return {};
        // An empty File stands for failure; callers test for it before they import.
        return copy;
    }

    static std::unique_ptr<TamblorProcessor> newProcessor (double rate = 48000.0)
    {
        auto p = makeProcessor();
        p->prepareToPlay (rate, 512);
        return p;
    }

    // As the message loop would: the pending coupling runs now.
    static void update (TamblorProcessor& p)
    {
        // Cancelled first, so that the message loop doesn't run the same update a second time
        // after the direct call.
        p.cancelPendingUpdate();
        p.handleAsyncUpdate();
    }

    static juce::MemoryBlock chunkOf (TamblorProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        return chunk;
    }

    // Builds a new processor from the chunk alone. The state goes in before prepareToPlay, so it
    // has to survive being prepared afterwards. Without prepare the result serves for reading
    // values, not for rendering. The rate must match that of the render it will be compared with.
    std::unique_ptr<TamblorProcessor> restoreFrom (const juce::MemoryBlock& chunk, double rate = 48000.0, bool prepare = true) const
    {
        auto p = makeProcessor();
        p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (prepare)
            p->prepareToPlay (rate, 512);
        if (hooks.afterRestore)
            hooks.afterRestore (*p);
        return p;
    }

    // Despite the name, the state goes into a new processor, which is returned; the one passed in
    // is where the state comes from.
    std::unique_ptr<TamblorProcessor> restoreInto (TamblorProcessor& from, double rate = 48000.0) const
    {
        return restoreFrom (chunkOf (from), rate);
    }

    // The fixed default note and level make two renders comparable. The hook gets the buffer
    // before the caller measures it.
    juce::AudioBuffer<float> render (TamblorProcessor& p, int note = 36) const
    {
        juce::AudioBuffer<float> out;
        p.renderOffline (out, note, 1.0f);
        if (hooks.afterRender)
            hooks.afterRender (out);
        return out;
    }

    // A hook takes the place of the processor's own undo; the two are not run together.
    void undo (TamblorProcessor& p) const
    {
        if (hooks.undo)
            hooks.undo (p);
        else
            p.undo();
    }

    void check (bool ok, const juce::String& label) { log.check (ok, label); }
    void info (const juce::String& line) { log.info (line); }

    const juce::File kickSample;

private:
    const StateTestHooks& hooks;
    StateTestLog& log;
    // Empty when the folder could not be made; workFile passes that on to its callers.
    juce::File work;
};

// The suffix marks a click that was split off from an imported sample, as opposed to a click file
// or a factory click.
bool isTop (const juce::String& clickName) { return clickName.endsWith ("(top)"); }

// Rounds down: 2047 bytes give 1.
juce::String kilobytes (size_t bytes) { return juce::String ((juce::int64) (bytes / 1024)); }

// Exact comparison of time, value and curvature, without a tolerance, since it serves to notice a
// recalculated curve. Locks and the keytrack mark are not compared.
bool samePoints (const Envelope& a, const Envelope& b)
{
    if (a.points.size() != b.points.size())
        return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].t != b.points[i].t || a.points[i].v != b.points[i].v || a.points[i].c != b.points[i].c)
            return false;
    return true;
}

// Empty when the chunk can't be read as XML as well as when it has no such attribute, so callers
// also check that the chunk restores.
juce::String clickDataOf (const juce::MemoryBlock& chunk)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        return xml->getStringAttribute ("clickData");
    return {};
}

// Shared by the groups A and D. The split of 600 Hz is the starting point from which D moves to
// 1500 Hz.
AnalyserSettings firstImportSettings()
{
    AnalyserSettings s;
    s.splitHz = 600.0f;
    s.residualMode = 0;
    s.maxLengthSeconds = 3.0f;
    s.precise = false;
    s.minCrossingSpacingMs = 0.5f;
    return s;
}

//==============================================================================
// A. The state of a SAMPLE import. Returns P1 for the next groups.
std::unique_ptr<TamblorProcessor> sampleImportState (StateTestRun& run)
{
    auto p1 = StateTestRun::newProcessor();
    const auto kick = run.copyKick();
    // The && keeps the import from being called with an empty File; a missing copy is reported as
    // a failed import.
    run.check (kick != juce::File() && p1->importFileWithSettings (kick, firstImportSettings()).isEmpty(), "import");

    p1->setParameterValue ("keytrack", 1.0f);
    p1->setParameterValue ("pitchOffset", -3.3f);
    p1->setParameterValue ("clickGain", 2.5f);
    p1->setParameterValue ("distType", 2.0f);
    p1->setParameterValue ("distAmt", 0.4f);
    p1->setParameterValue ("length", 400.0f);

    // The set is copied, edited and handed back as a whole, so the set the processor holds is not
    // changed in place. The size tests keep the edits from reaching into an empty curve.
    auto curves = *p1->getEnvelopeSet();
    curves.pitch.insertPoint (0.3f);
    if (curves.pitch.points.size() > 1)
        curves.pitch.points[1].c = -0.4f;
    if (! curves.amp.points.empty())
        curves.amp.points[0].v = 0.7f;
    p1->setEnvelopeSet (curves);
    StateTestRun::update (*p1);

    const auto renderA = run.render (*p1);
    // Deleted before the state is taken, so that the restored processor can get its audio only
    // from the chunk.
    kick.deleteFile();

    const auto chunk = StateTestRun::chunkOf (*p1);
    auto p2 = run.restoreFrom (chunk);
    const auto snapshot = p2->getParameterSnapshot();
    run.check (snapshot.keytrack, "keytrack hersteld");
    run.check (std::abs (snapshot.pitchOffset - (-3.3f)) < 0.001f, "pitch hersteld");
    run.check (p2->getClickName() == p1->getClickName() && isTop (p2->getClickName()),
               "geimporteerde top hersteld zonder bronbestand: " + p2->getClickName());
    run.check (p2->getEnvelopeSet()->pitch.points.size() == p1->getEnvelopeSet()->pitch.points.size(), "pitch-punten hersteld");
    // Both processors run at 48000 Hz, so the renders line up sample by sample. The limit of 0.001
    // is 60 dB below full scale.
    const float d = maxAbsDiff (renderA, run.render (*p2));
    run.check (d < 0.001f, "render na herstel identiek (max verschil " + fixed (d, 6) + ")");

    run.info ("  state: " + kilobytes (chunk.getSize()) + " kB");
    return p1;
}

// B. A click file and a preset, restored without the file. The user's own "__statetest" is never
// written over.
void clickFileAndPreset (StateTestRun& run, TamblorProcessor& p1)
{
    const auto clickFile = run.workFile ("myclick.wav");
    juce::AudioBuffer<float> click (1, 2000);
    // A decaying sine near 2.1 kHz at the file's 44100 Hz. The decay reaches exp (-5) at the end,
    // about 0.005, so the click runs out without an audible step.
    for (int i = 0; i < 2000; ++i)
        click.setSample (0, i, 0.8f * std::sin (0.3f * (float) i) * std::exp (-(float) i / 400.0f));
    const bool written = clickFile != juce::File() && writeWav24 (clickFile, click, 44100.0);

    run.check (written && p1.loadClickFile (clickFile), "click-file laden");
    const auto renderB = run.render (p1);

    const auto presetFile = findPresetFileIn (getUserPresetFolder(), presetName);
    // An empty File also counts as taken: without a usable path nothing is saved. The flag saved
    // then guards both the loading and the deletion below, so a preset this run did not write is
    // left alone.
    const bool taken = presetFile == juce::File() || presetFile.exists();
    const bool saved = ! taken && p1.savePreset (presetName);
    run.check (saved, "preset opslaan");

    // Gone before the preset is loaded, so the click's audio has to come out of the preset itself.
    clickFile.deleteFile();
    auto p3 = StateTestRun::newProcessor();
    run.check (saved && p3->loadPreset (presetName), "preset laden");
    run.check (p3->getClickName() == "myclick", "click-file hersteld uit preset zonder bronbestand: " + p3->getClickName());
    const float d = maxAbsDiff (renderB, run.render (*p3));
    run.check (d < 0.001f, "render na preset identiek (max verschil " + fixed (d, 6) + ")");

    if (saved)
        findPresetFileIn (getUserPresetFolder(), presetName).deleteFile();
}

// C. A factory click is kept by name, its audio not embedded.
void factoryClick (StateTestRun& run, TamblorProcessor& p1)
{
    // Replaces the click file that group B left loaded in this processor, which is why the state
    // must now hold no embedded audio.
    const bool loaded = p1.loadFactoryClick ("Click 4");
    const auto chunk = StateTestRun::chunkOf (p1);
    run.check (loaded && clickDataOf (chunk).isEmpty(), "factory click: geen audio in de state (" + kilobytes (chunk.getSize()) + " kB)");
    // Not prepared, because only the click's name is read.
    const auto restored = run.restoreFrom (chunk, 48000.0, false);
    run.check (restored->getClickName() == "Click 4", "factory click hersteld");
}

// The sub alone: the render with the click layer off.
juce::AudioBuffer<float> subRender (StateTestRun& run, TamblorProcessor& p)
{
    // Leaves the click layer on whatever it was before, so it suits callers whose click is on.
    // Each change is followed by an update, so that the render and the caller's next step see it
    // applied.
    p.setParameterValue ("clickOn", 0.0f);
    StateTestRun::update (p);
    auto sub = run.render (p);
    p.setParameterValue ("clickOn", 1.0f);
    StateTestRun::update (p);
    return sub;
}

// D. A re-split of the kept source.
void resplit (StateTestRun& run)
{
    auto p5 = StateTestRun::newProcessor();
    const auto kick = run.copyKick();
    run.check (kick != juce::File() && p5->importFileWithSettings (kick, firstImportSettings()).isEmpty(), "import voor split-test");
    // With the file gone, the re-split further down has to work from the source kept in the
    // processor.
    kick.deleteFile();
    run.check (p5->hasSourceSample(), "bron bewaard na import");

    // Copies rather than references: the re-split replaces the curve and may replace the click,
    // and the checks need the old ones.
    const auto pitchBefore = p5->getEnvelopeSet()->pitch;
    const auto clickBefore = p5->getClickName();
    const auto subC = subRender (run, *p5);
    const auto renderC = run.render (*p5);
    // The update that follows runs the pending re-split at once instead of leaving it to the
    // message loop, so renderD already has the new split.
    p5->setParameterValue ("importSplit", 1500.0f);
    StateTestRun::update (*p5);
    const auto renderD = run.render (*p5);

    run.check (p5->getClickName() == clickBefore && isTop (p5->getClickName()), "click blijft de top na resplit: " + p5->getClickName());
    // The top is the recording minus the sub, so the whole kick may sound the same at any split
    // (exactly so at the render's own rate): the sub itself shows where the split now lies.
    run.check (maxAbsDiff (subC, subRender (run, *p5)) > 0.001f, "resplit op 1500 Hz verandert de render (sub/top-verdeling)");
    run.check (! samePoints (pitchBefore, p5->getEnvelopeSet()->pitch), "pitch-curve opnieuw berekend");

    const auto chunk = StateTestRun::chunkOf (*p5);
    auto p6 = run.restoreFrom (chunk);
    run.check (p6->hasSourceSample(), "bron hersteld uit de state");
    const float d = maxAbsDiff (renderD, run.render (*p6));
    run.check (d < 0.001f, "render na herstel identiek (max verschil " + fixed (d, 6) + ")");

    run.info ("  state met bron: " + kilobytes (chunk.getSize()) + " kB");
}

// Returns the import's own message, which is empty on success. A missing copy gives a text
// instead, so the callers' isEmpty test fails there too. Choice 0 imports as SAMPLE, 1 as
// SYNTHESIS.
juce::String importCopy (StateTestRun& run, TamblorProcessor& p, int choice)
{
    const auto kick = run.copyKick();
    const auto message = kick == juce::File() ? juce::String ("NO WORK FOLDER") : p.importSampleFile (kick, choice);
    kick.deleteFile();
    return message;
}

// E. The SYNTHESIS import and the switches between the ways.
void synthesisImport (StateTestRun& run)
{
    auto p7 = StateTestRun::newProcessor();
    run.check (importCopy (run, *p7, 1).isEmpty(), "import SYNTHESIS");
    run.check (p7->isSynthesisMode() && p7->getParameterSnapshot().clickOn && p7->getClickName().trim().isEmpty(),
               "SYNTHESIS: osc speelt alles, click-laag leeg");

    const auto renderE = run.render (*p7);
    run.check (peakOf (renderE) < nonFinite, "SYNTHESIS render eindig");

    // Refers into the set now in use, so it is read to the end before the switches below bring in
    // other curves.
    const auto& pitch = p7->getEnvelopeSet()->pitch.points;
    int locks = 0;
    for (const auto& point : pitch)
        locks += point.lock ? 1 : 0;
    run.check (pitch.size() >= 7 && locks >= 4,
               "SYNTHESIS: pitch per cyclus met locks (" + juce::String ((int) pitch.size()) + " punten, " + juce::String (locks) + " locks)");

    auto p8 = run.restoreInto (*p7);
    run.check (p8->isSynthesisMode() && p8->hasSourceSample(), "SYNTHESIS: modus + bron hersteld uit de state");
    const float d = maxAbsDiff (renderE, run.render (*p8));
    run.check (d < 0.001f, "SYNTHESIS render na herstel identiek (max verschil " + fixed (d, 6) + ")");

    // The imported copy is already deleted, so both switches work from the kept source. The &&
    // also sets the order: the mode is read after the switch has run.
    run.check (p7->switchImportChoice (0).isEmpty() && ! p7->isSynthesisMode() && isTop (p7->getClickName()), "-> SAMPLE: top weer uit de crossover");
    run.check (p7->switchImportChoice (1).isEmpty() && p7->isSynthesisMode(), "-> SYNTHESIS terug");
    const float back = maxAbsDiff (renderE, run.render (*p7));
    run.check (back < 0.001f, "-> SYNTHESIS terug: identiek aan de eerste render (max verschil " + fixed (back, 6) + ")");
}

// Replaces the whole curve by a ramp from 0 to 1 over the first fifth of its length, flat from
// there on. The index 6 must stay the same as the one group F looks up in curveActive.
void setClickLpCurve (TamblorProcessor& p)
{
    auto curves = *p.getEnvelopeSet();
    auto& curve = curves.curves[6]; // clickLP
    curve.points.clear();
    for (const auto& [t, v] : { std::pair { 0.0f, 0.0f }, { 0.2f, 1.0f }, { 1.0f, 1.0f } })
    {
        EnvelopePoint point;
        point.t = t;
        point.v = v;
        curve.points.push_back (point);
    }
    p.setEnvelopeSet (curves);
}

// F. A per-knob curve and the peaks of the switched sound.
void knobCurveAndPeaks (StateTestRun& run)
{
    // One processor goes through all the steps, so each peak is measured on top of the changes
    // before it: the curve, the switch, the shorter length and the edited pitch.
    auto p9 = StateTestRun::newProcessor();
    run.check (importCopy (run, *p9, 0).isEmpty(), "flow: SAMPLE-import");
    const auto renderF = run.render (*p9);

    setClickLpCurve (*p9);
    run.check (maxAbsDiff (renderF, run.render (*p9)) > 0.001f, "flow: CLICK LP-curve verandert de render (SAMPLE)");
    run.check (p9->switchImportChoice (1).isEmpty(), "flow: -> SYNTH");
    float peak = peakOf (run.render (*p9));
    // Allows 2 percent over full scale, here and in the two peak checks below.
    run.check (peak <= 1.02f, "flow: piek na -> SYNTH " + fixed (peak, 3));

    p9->setParameterValue ("length", 350.0f);
    StateTestRun::update (*p9);
    peak = peakOf (run.render (*p9));
    run.check (peak <= 1.02f, "flow: piek na LENGTH 350 ms " + fixed (peak, 3));

    auto curves = *p9->getEnvelopeSet();
    // More than four points means that the edited points 2 and 3 still have one after them. With
    // fewer, the edit is skipped and the peak is measured as it stands. The 0.35 passed to
    // lockPoint is the 350 ms LENGTH set above, in seconds, and has to follow it.
    if (curves.pitch.points.size() > 4)
    {
        curves.pitch.points[2].v *= 1.5f;
        curves.pitch.lockPoint (2, 0.35f, 48000.0);
        curves.pitch.lockPoint (3, 0.35f, 48000.0);
        p9->setEnvelopeSet (curves);
    }
    peak = peakOf (run.render (*p9));
    run.check (peak <= 1.02f, "flow: piek na pitch-bewerking " + fixed (peak, 3));

    // Set again because the switch to SYNTHESIS came in between; the restore check needs the curve
    // present whatever that switch did to it.
    setClickLpCurve (*p9);
    const auto renderG = run.render (*p9);
    auto p10 = run.restoreInto (*p9);
    run.check (p10->getEnvelopeSet()->curveActive[6], "flow: LP-curve hersteld uit de state");
    const float d = maxAbsDiff (renderG, run.render (*p10));
    run.check (d < 0.001f, "flow: render met curve na herstel identiek (max verschil " + fixed (d, 6) + ")");
}

// A drawing that is taken back: the check passes when the stroke applies and its own test holds.
void silenceUnder (StateTestRun& run, TamblorProcessor& p, const juce::String& label)
{
    // Measured for the label alone, to show how loud the spot was; it decides nothing.
    const float before = peakIn (run.render (p), 0.0016, 0.0034);
    const bool applied = p.applyClickDrawing (silenceStroke(), 0, false).isEmpty();
    run.check (applied && peakIn (run.render (p), 0.0016, 0.0034) < 0.03f, label + " (" + fixed (before, 4) + ")");
    // Takes back the one stroke, so the next call starts from the same click.
    run.undo (p);
}

// G and H. Drawing on the click of a SYNTHESIS kick, then INIT on the same processor.
void drawing (StateTestRun& run)
{
    auto p11 = StateTestRun::newProcessor();
    auto& p = *p11;
    run.check (importCopy (run, p, 1).isEmpty(), "draw: SYNTHESIS-import");
    const auto renderH = run.render (p);
    const float soundBefore = peakIn (renderH, 0.00125, 0.00375);
    run.check (soundBefore > 0.05f, utf8 ("draw: er is geluid in 1.25-3.75 ms vóór het tekenen (") + fixed (soundBefore, 3) + ")");

    // The second argument picks the tool: 0 draws the stroke as given, 1 draws it rounded, 2
    // smooths what is there and 3 fades, in when the last argument is false and out when it is
    // true.
    run.check (p.applyClickDrawing (silenceStroke(), 0, false).isEmpty(), "draw: stroke toegepast");
    const auto renderI = run.render (p);
    const float quiet = peakIn (renderI, 0.00125, 0.00375);
    run.check (quiet < 0.01f, "draw: getekende stilte is exact stil (" + fixed (quiet, 4) + ")");
    run.check (maxAbsDiff (renderH, renderI) > 0.05f, "draw: render veranderd");

    // The user's own click of that name is never written over.
    // (a listed click of that name, "__statetest-click.WAV" say, is what the save would replace).
    const auto clickFile = getClicksFolder().getChildFile (clickFileName + ".wav");
    const bool taken = clickFile.exists() || p.getUserClickNames().contains (clickFileName);
    const bool saved = ! taken && p.saveClickToLibrary (clickFileName);
    run.check (saved && p.getClickName() == clickFileName, "draw: click opgeslagen in de Clicks-map en geladen: " + p.getClickName());
    const float savedDiff = maxAbsDiff (renderI, run.render (p));
    run.check (savedDiff < 0.001f, "draw: opgeslagen click klinkt gelijk (max verschil " + fixed (savedDiff, 6) + ")");

    // The save is an undo step of its own: one undo back to the drawn click, one more to before it.
    if (saved)
    {
        clickFile.deleteFile();
        run.undo (p);
    }
    // Takes back the stroke itself, whether or not the save above added a step.
    run.undo (p);
    run.check (maxAbsDiff (renderH, run.render (p)) < 1.0e-6f, "draw: undo zet de click terug");

    // With region gains and a low-pass at work, silence in the click's own samples is not enough:
    // the stroke must come out silent in the finished render.
    p.setParameterValue ("punchGain", 4.0f);
    p.setParameterValue ("bodyGain", 4.0f);
    p.setParameterValue ("clickLP", 6000.0f);
    StateTestRun::update (p);
    silenceUnder (run, p, "draw: stil met regio-gain + kick-LP");

    p.setParameterValue ("distType", 4.0f);
    p.setParameterValue ("distAmt", 0.3f);
    StateTestRun::update (p);
    silenceUnder (run, p, "draw: stil met Fold-distortion");

    // Back to neutral settings, so that renderO can be the reference for the strokes that follow,
    // down to the check that everything is undone.
    p.setParameterValue ("distType", 0.0f);
    p.setParameterValue ("punchGain", 0.0f);
    p.setParameterValue ("bodyGain", 0.0f);
    p.setParameterValue ("clickLP", 20000.0f);
    StateTestRun::update (p);
    const auto renderO = run.render (p);

    run.check (p.applyClickDrawing (silenceStroke(), 1, false).isEmpty() && maxAbsDiff (renderO, run.render (p)) > 0.05f,
               "draw: ronde streek toegepast");
    run.undo (p);

    // The zigzag stays in place while the eraser is tried on it twice, so two undos are needed at
    // the end.
    run.check (p.applyClickDrawing (zigzagStroke(), 0, false).isEmpty(), "draw: zigzag getekend");
    const auto renderZ = run.render (p);
    run.check (p.applyClickDrawing (eraserStroke(), 2, false).isEmpty(), "draw: gum toegepast");
    const auto renderQ = run.render (p);
    const float slopeZ = maxSlopeIn (renderZ, 0.0018, 0.0032);
    const float slopeQ = maxSlopeIn (renderQ, 0.0018, 0.0032);
    // The zigzag must be more than four times as steep as the erased result, measured inside the
    // eraser's 1.5 to 3.5 ms. Up to 1.2 ms and from 4 ms on nothing may change; the stretches
    // between are not tested, which leaves the eraser room to blend at its ends.
    run.check (0.25f * slopeZ > slopeQ && maxAbsDiffIn (renderZ, renderQ, 0.0, 0.0012) < 1.0e-4f
                   && maxAbsDiffIn (renderZ, renderQ, 0.004, 0.02) < 1.0e-4f,
               "draw: gum strijkt de zigzag glad en laat de buitenkant staan (" + fixed (slopeQ, 3) + " vs " + fixed (slopeZ, 3) + ")");
    run.undo (p);

    run.check (p.applyClickDrawing (eraserStroke(), 2, false).isEmpty() && 0.25f * slopeZ > maxSlopeIn (run.render (p), 0.0018, 0.0032),
               "draw: gum werkt ook na undo");
    // The first undo takes back the second erasing, the next one the zigzag.
    run.undo (p);
    run.undo (p);
    run.check (maxAbsDiff (renderO, run.render (p)) < 1.0e-6f, "draw: terug bij het begin");
    const auto renderR = run.render (p);

    run.check (p.applyClickDrawing (silenceStroke(), 3, false).isEmpty(), "draw: fade-in toegepast");
    const auto renderS = run.render (p);
    const float fadeIn = peakIn (renderS, 0.0, 0.0013);
    // The window ends at 1.3 ms, a tenth of the way into the stroke, where the fade has hardly
    // opened. A peak of 0.5 there must drop below 0.051; the added 0.001 lets the check pass when
    // the spot was silent to begin with.
    run.check (0.1f * peakIn (renderR, 0.0, 0.0013) + 0.001f > fadeIn && maxAbsDiffIn (renderR, renderS, 0.0042, 0.02) < 1.0e-4f,
               utf8 ("draw: fade-in: vóór en aan het begin van de streek stil, erna gelijk (") + fixed (fadeIn, 4) + ")");
    run.undo (p);

    run.check (p.applyClickDrawing (silenceStroke(), 3, true).isEmpty(), "draw: fade-out toegepast");
    const auto renderT = run.render (p);
    const float fadeOut = peakIn (renderT, 0.0036, 0.02);
    // The mirror image of the fade-in: quiet from 3.6 ms, before the stroke's end at 4 ms, and
    // unchanged up to 0.9 ms, just before its start.
    run.check (0.1f * peakIn (renderR, 0.0036, 0.02) + 0.001f > fadeOut && maxAbsDiffIn (renderR, renderT, 0.0, 0.0009) < 1.0e-4f,
               utf8 ("draw: fade-out: ervóór gelijk, eind van de streek en erna stil (") + fixed (fadeOut, 4) + ")");
    run.undo (p);

    // H. INIT.
    p.initPatch();
    const auto& pitch = p.getEnvelopeSet()->pitch.points;
    // 65.406 Hz is MIDI note 36, called C1 where middle C is C3, and also the note that render
    // plays by default. The test for an empty curve must come before pitch[0] is read.
    run.check (p.isSynthesisMode() && p.getParameterSnapshot().clickOn && ! pitch.empty() && std::abs (pitch[0].v - 65.406f) < 0.01f,
               "init: synthesis op C1 met click aan");
    const auto renderU = run.render (p);
    run.check (p.applyClickDrawing (waveStroke(), 0, false).isEmpty(), "init: stroke toegepast");
    run.check (maxAbsDiff (renderU, run.render (p)) > 0.1f, "init: getekende click klinkt");
}

// I. Keytracking that starts at a pitch point.
void keytrackFromPoint (StateTestRun& run)
{
    auto p12 = StateTestRun::newProcessor();
    run.check (importCopy (run, *p12, 1).isEmpty(), "keytrack: SYNTHESIS-import");
    p12->setParameterValue ("keytrack", 1.0f);
    StateTestRun::update (*p12);
    const int home = p12->getKeyHome();
    const auto renderV = run.render (*p12, home);
    const auto renderW = run.render (*p12, home + 7);
    // The control for the checks below: without a marked point the start does change with the key,
    // so an unchanged start later on is the work of the point.
    run.check (maxAbsDiffIn (renderV, renderW, 0.002, 0.03) > 0.05f, "keytrack: zonder punt verandert ook het begin op een andere toets");

    const double lengthSeconds = p12->getParameterValue ("length") / 1000.0;
    auto curves = *p12->getEnvelopeSet();
    auto& points = curves.pitch.points;
    // Looks for the first point at 40 ms or later: with a length of 0.4 s, a point at t = 0.15
    // lies at 60 ms and is taken. When none is that late, point 1 is used. When the curve has no
    // point 1, tk stays -1 and the checks that depend on it fail.
    size_t w = 1;
    for (size_t i = 1; i < points.size(); ++i)
    {
        if (lengthSeconds * points[i].t >= 0.04)
        {
            w = i;
            break;
        }
    }
    double tk = -1.0;
    if (w < points.size())
    {
        points[w].keyFrom = true;
        tk = lengthSeconds * points[w].t;
        p12->setEnvelopeSet (curves);
    }
    const auto renderX = run.render (*p12, home + 7);

    // Stops 1 ms short of the point, and the check after it starts 20 ms past it, so the
    // change-over itself is not judged.
    const float before = tk > 0.0 ? maxAbsDiffIn (renderV, renderX, 0.0, tk - 0.001) : nonFinite;
    run.check (before < 1.0e-5f, utf8 ("keytrack vanaf punt: ervóór identiek op een andere toets (") + fixed (before, 6) + ")");
    run.check (tk > 0.0 && maxAbsDiffIn (renderV, renderX, tk + 0.02, lengthSeconds) > 0.02f, "keytrack vanaf punt: erna volgt de toets");

    auto restored = run.restoreInto (*p12);
    StateTestRun::update (*restored);
    // A fraction of the length, like the points' own times, so it is multiplied by the length
    // before it is compared with tk, to within 0.1 ms.
    const float keyFrom = restored->getEnvelopeSet()->keyFromTime;
    run.check (tk > 0.0 && keyFrom > 0.0f && std::abs (lengthSeconds * keyFrom - tk) < 1.0e-4, "keytrack: punt komt terug uit de state");
}

// J. Every import puts the sound's knobs back.
void importResets (StateTestRun& run)
{
    auto p14 = StateTestRun::newProcessor();
    // The same processor takes both imports, and the knobs are turned away again before each, so
    // the second can't pass on what the first put back.
    for (const int way : { 1, 0 })
    {
        p14->setParameterValue ("fxType", 5.0f);
        p14->setParameterValue ("oscHarm", 0.5f);
        p14->setParameterValue ("bodyGain", 6.0f);
        p14->setParameterValue ("eqShape", 4.0f);
        p14->setParameterValue ("clickLP", 3000.0f);
        StateTestRun::update (*p14);

        run.check (importCopy (run, *p14, way).isEmpty(), juce::String ("reset: import ") + (way == 1 ? "SYNTHESIS" : "SAMPLE"));

        const int fx = juce::roundToInt (p14->getParameterValue ("fxType"));
        const float harm = p14->getParameterValue ("oscHarm");
        const float body = p14->getParameterValue ("bodyGain");
        const float shape = p14->getParameterSnapshot().eqShape;
        const float lp = p14->getParameterValue ("clickLP");
        // The bound of 19900 leaves some room below the fully open 20000 Hz.
        run.check (fx == 0 && std::abs (harm) < 0.001f && std::abs (body) < 0.001f && std::abs (shape) < 0.001f && lp > 19900.0f,
                   "reset: FX, HARM, BODY, SHAPE en LP staan weer op de beginstand (fx " + juce::String (fx) + ", harm " + fixed (harm, 2)
                       + ", body " + fixed (body, 1) + ", shape " + fixed (shape, 2) + ", lp " + fixed (lp, 0) + ")");
    }
}

// K. The kick filter setting.
void kickFilter (StateTestRun& run)
{
    auto p15 = StateTestRun::newProcessor();
    auto& p = *p15;
    run.check (importCopy (run, p, 1).isEmpty(), "kick-filter: SYNTHESIS-import");
    const auto renderY = run.render (p);
    const double energyY = highBandEnergy (renderY);
    run.check (p.getParameterSnapshot().kickFilter, "kick-filter: nieuwe state heeft de vlag");

    p.setParameterValue ("clickLP", 200.0f);
    StateTestRun::update (p);
    const auto renderZ = run.render (p);
    const double energyZ = highBandEnergy (renderZ);
    // A hundredth of the energy is a drop of 20 dB. The floor of 1.0e-12 keeps the label's
    // division away from zero and has no part in the verdict.
    run.check (energyZ < 0.01 * energyY, "kick-filter: LP 200 Hz haalt de hoogte (> 1 kHz) uit de hele kick in SYNTHESIS ("
                                             + fixed (10.0 * std::log10 (energyZ / juce::jmax (1.0e-12, energyY)), 1) + " dB)");

    p.setParameterValue ("clickOn", 0.0f);
    StateTestRun::update (p);
    run.check (highBandEnergy (run.render (p)) < 0.01 * energyY, "kick-filter: ook met de click uit");

    p.setParameterValue ("clickOn", 1.0f);
    StateTestRun::update (p);
    // Removed straight from the state tree, without an undo step. The low-pass still stands at 200
    // Hz, so a render equal to renderY shows that the filter no longer reaches the oscillator.
    p.parameters.state.removeProperty ("kickFilter", nullptr);
    run.check (! p.getParameterSnapshot().kickFilter && maxAbsDiff (run.render (p), renderY) < 1.0e-6f,
               "kick-filter: zonder vlag (1.0.x-state) laat LP de osc met rust");

    // Put back before the state is taken, as the restored render is compared with the filtered
    // renderZ.
    p.parameters.state.setProperty ("kickFilter", 1, nullptr);
    auto restored = run.restoreInto (p);
    StateTestRun::update (*restored);
    run.check (restored->getParameterSnapshot().kickFilter && maxAbsDiff (run.render (*restored), renderZ) < 1.0e-4f,
               "kick-filter: vlag en render komen terug uit de state");
}

// L. A drawn SYNTHESIS kick converted back to a sample.
void backToSample (StateTestRun& run)
{
    auto p17 = StateTestRun::newProcessor (44100.0);
    auto& p = *p17;
    run.check (importCopy (run, p, 1).isEmpty(), "sample-terug: SYNTHESIS-import");
    run.check (p.applyClickDrawing (silenceStroke(), 0, false).isEmpty(), "sample-terug: stilte getekend op 1-4 ms");
    StateTestRun::update (p);
    const auto renderAA = run.render (p);

    run.check (p.convertToSample().isEmpty() && ! p.isSynthesisMode(), "sample-terug: -> SAMPLE");
    StateTestRun::update (p);
    const auto renderAB = run.render (p);

    // Stays at nonFinite when the channel counts differ, so that the check fails instead of
    // comparing unlike buffers.
    float d = nonFinite;
    if (renderAA.getNumChannels() == renderAB.getNumChannels())
    {
        // 8820 samples are 200 ms at 44100 Hz; a shorter render limits the comparison to what both
        // have.
        const int n = juce::jmin (renderAA.getNumSamples(), renderAB.getNumSamples(), 8820);
        d = maxAbsDiffIn (renderAA, renderAB, 0.0, ((double) n + 0.5) / measureRate); // exactly n samples
    }
    // Wider than the 0.001 of the restore checks, because the conversion turns the sound into a
    // sample instead of storing and reading back the same data.
    run.check (d < 0.05f, "sample-terug: SAMPLE klinkt als de synthesis (max verschil eerste 200 ms " + fixed (d, 4) + ")");

    // The whole conversion has to be a single undo step, mode included.
    run.undo (p);
    StateTestRun::update (p);
    const float back = maxAbsDiff (renderAA, run.render (p));
    run.check (p.isSynthesisMode() && back < 0.001f, "sample-terug: undo geeft de synthesis-stand terug (max verschil " + fixed (back, 5) + ")");
}

// M. A stereo kick made from the input plays, keeps and exports stereo; the mono input stays mono.
void stereoAndMono (StateTestRun& run)
{
    juce::AudioBuffer<float> input;
    double rate = 0.0;
    juce::String name;
    auto reader = StateTestRun::newProcessor();
    const bool read = reader->readAudioFile (run.kickSample, input, rate, name);
    run.check (read && input.getNumChannels() == 1, "mono kick leest als 1 kanaal");

    const auto stereoFile = run.workFile ("stereo.wav");
    // Stays false when the input can't be read or the file can't be written; the stereo imports
    // below are then reported as failed without being tried.
    bool made = false;
    if (read && input.getNumSamples() > 0 && stereoFile != juce::File())
    {
        const int n = input.getNumSamples();
        juce::AudioBuffer<float> stereo (2, n);
        for (int i = 0; i < n; ++i)
        {
            const float x = input.getSample (0, i);
            stereo.setSample (0, i, x);
            // The right channel is 0.7 of the left and flips its sign after the first 30 percent:
            // of 1000 samples, 0 to 300 agree and the rest oppose. Side over mid thus goes from
            // 0.15 / 0.85 to 0.85 / 0.15, which two equal channels can't give.
            stereo.setSample (1, i, i <= 3 * n / 10 ? 0.7f * x : -0.7f * x);
        }
        made = writeWav24 (stereoFile, stereo, rate);
    }

    for (const int way : { 0, 1 })
    {
        const juce::String wayName (way == 0 ? "SAMPLE" : "SYNTHESIS");
        auto p = StateTestRun::newProcessor (44100.0);
        run.check (made && p->importSampleFile (stereoFile, way).isEmpty(), "stereo import " + wayName);
        StateTestRun::update (*p);
        const auto played = run.render (*p);
        const double ratio = stereoSideMidRatio (played);
        run.check (played.getNumChannels() == 2 && ratio > 0.05, wayName + " speelt stereo (side/mid " + fixed (ratio, 3) + ")");

        // The rate is passed on because the default of 48000 would give a render that does not
        // line up with the 44100 Hz one.
        auto restored = run.restoreInto (*p, 44100.0);
        StateTestRun::update (*restored);
        const auto again = run.render (*restored);
        run.check (again.getNumChannels() == 2 && maxAbsDiff (played, again) < 0.001f, "stereo render na herstel uit de state identiek");

        const juce::File exported (p->exportTempWav (36, 1.0f));
        bool stereoExport = false;
        if (exported.existsAsFile())
        {
            juce::WavAudioFormat wav;
            // The reader takes over the stream, and true has it deleted if no reader can be made.
            // The reader ends with this statement, so the file is closed before it is deleted
            // below.
            if (std::unique_ptr<juce::AudioFormatReader> r { wav.createReaderFor (exported.createInputStream().release(), true) })
                stereoExport = r->numChannels == 2;
            exported.deleteFile();
        }
        run.check (stereoExport, "export is stereo");
    }

    // The counterpart of the stereo checks: a mono input must not gain a second channel on the
    // way.
    auto mono = StateTestRun::newProcessor (44100.0);
    run.check (mono->importSampleFile (run.kickSample, 0).isEmpty(), "mono import");
    run.check (run.render (*mono).getNumChannels() == 1, "mono kick blijft mono");
}
} // namespace

// Returns the full report, whose last line holds the verdict. The inner block ends the run, and
// with it the work folder, before that line is added.
juce::String runStateTest (const juce::File& kickSample, const StateTestHooks& hooks)
{
    juce::String report;
    bool allPassed = true;
    StateTestLog log (report, allPassed);
    {
        StateTestRun run (kickSample, hooks, log);

        auto p1 = sampleImportState (run);
        clickFileAndPreset (run, *p1);
        factoryClick (run, *p1);
        // Groups A to C are done with this processor; the later ones start from new ones.
        p1.reset();

        resplit (run);
        synthesisImport (run);
        knobCurveAndPeaks (run);
        drawing (run);
        keytrackFromPoint (run);
        importResets (run);
        kickFilter (run);
        backToSample (run);
        stereoAndMono (run);
    }

    report << (allPassed ? "STATE TEST OK" : "STATE TEST FAILED") << "\n";
    return report;
}

// Used for the progress file here. Returns false when the target is something other than a regular
// file or a free name, or when writing or replacing fails.
bool writeDeveloperReport (const juce::File& target, const juce::String& text)
{
    // The rename would put the report in place of a folder, FIFO or device of that name.
    if (! isAbsentOrRegularFile (target))
        return false;

    return replaceFileSafely (target, [&text] (const juce::File& temp)
                              {
                                  juce::FileOutputStream out (temp);
                                  if (! out.openedOk())
                                      return false;
                                  // Written as UTF-8 without a byte order mark. The null line
                                  // ending leaves the text's own line breaks as they are, so the
                                  // CR LF that check puts in is kept.
                                  out.writeText (text, false, false, nullptr);
                                  // Flushed before the status is read: an error such as a full
                                  // disk may show only when the buffer is written out, and the
                                  // result tells replaceFileSafely whether the temporary file is
                                  // good.
                                  out.flush();
                                  return out.getStatus().wasOk();
                              });
}
