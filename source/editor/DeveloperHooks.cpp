/*
 * Turns environment variables into calls on the processor and the envelope editor, and into
 * reports, WAV files, a state dump and a screenshot. The hooks share one processor and run in a
 * fixed sequence, so each works on what the earlier ones left: sounds are loaded first, then
 * parameters and curves are changed, and the renders come last. Values go through the small
 * parsers at the top. The screenshot waits for a later timer tick than the rest.
 */
#include "editor/DeveloperHooks.h"

#include "analysis/AnalyserSettings.h"
#include "editor/TamblorEditor.h"
#include "processor/ParameterLayout.h"
#include "processor/TamblorProcessor.h"
#include "state/PresetFiles.h"
#include "state/PresetReembedding.h"
#include "state/SafeFiles.h"
#include "state/StateDocument.h"
#include "state/StateSelfTest.h"
#include "state/WavFileWriting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>

namespace
{
void skip (const char* hook, const juce::String& why)
{
    std::cerr << hook << ": skipped: " << why << std::endl;
}

// The leading number of the text, as the framework reads it; nullopt-like false when it is not
// finite (the framework reads "nan" and "inf" too).
bool finiteNumber (const juce::String& text, double& value)
{
    // JUCE reads text without a leading number as 0, which is finite, so a missing part passed in
    // as empty text counts as 0.
    value = text.trim().getDoubleValue();
    return std::isfinite (value);
}

// Splits "a:b" at its first ':'; false when there is none.
bool splitPair (const juce::String& piece, juce::String& before, juce::String& after)
{
    // Only the first colon counts: "a:1:2" gives "a" and "1:2". Without a colon both outputs keep
    // what the caller put in them, which runStroke and runCurve use for their defaults.
    const int colon = piece.indexOfChar (':');
    if (colon < 0)
        return false;
    before = piece.substring (0, colon);
    after = piece.substring (colon + 1);
    return true;
}

juce::StringArray splitList (const juce::String& text, const char* separator)
{
    juce::StringArray pieces;
    // The empty third argument means quotes get no special treatment. Empty text yields no pieces,
    // so a caller's loop does nothing for an unset variable, while two separators in a row yield
    // an empty piece.
    pieces.addTokens (text, separator, {});
    return pieces;
}

// Both failures are reported here, so a caller may ignore the result; runBatch uses it to list the
// file as not written.
bool writeWavHook (const juce::File& target, const juce::AudioBuffer<float>& audio, double rate, const char* hook)
{
    if (! isAbsentOrRegularFile (target))
    {
        skip (hook, "not a regular file: " + target.getFullPathName());
        return false;
    }
    if (! writeWav24 (target, audio, rate))
    {
        skip (hook, "cannot write " + target.getFullPathName());
        return false;
    }
    return true;
}

// Keeps the index inside the four gain ids of runRegions whatever was typed: -1 becomes 0, 7
// becomes 3, and a word reads as 0.
int regionIndexToStage (int index)
{
    return juce::jlimit (0, 3, index);
}
} // namespace

bool writeHookTextFile (const juce::File& target, const juce::String& text, const char* hookName)
{
    if (target == juce::File() || ! isAbsentOrRegularFile (target))
    {
        skip (hookName, "not a regular file: " + target.getFullPathName());
        return false;
    }
    // Existing CR LF pairs are first reduced to LF. Replacing LF directly would turn "\r\n" into
    // "\r\r\n".
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    // The arguments ask for UTF-8 without a byte order mark, and the null line ending makes JUCE
    // leave the CR LF pairs as they were prepared above.
    const bool ok = replaceFileSafely (target, [&crlf] (const juce::File& temp)
        { return temp.replaceWithText (crlf, false, false, nullptr); });
    if (! ok)
        skip (hookName, "cannot write " + target.getFullPathName());
    return ok;
}

//==============================================================================
DeveloperHooks::DeveloperHooks (TamblorEditor& e, Environment env) : editor (e), environment (std::move (env)) {}

juce::String DeveloperHooks::processEnvironment (const char* name)
{
    // fromUTF8 copies the text, so nothing holds on to the pointer getenv returns. A variable set
    // to nothing and an absent one look the same to every hook.
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

bool DeveloperHooks::enabledFor (const TamblorEditor& e)
{
    const auto type = e.processor.wrapperType;
    return type == juce::AudioProcessor::wrapperType_Standalone || type == juce::AudioProcessor::wrapperType_Undefined;
}

void DeveloperHooks::timerTick (int hookTicks)
{
    // Equality makes each run happen once while the count climbs; a count that started again would
    // run the hooks again.
    if (hookTicks == 2)
        runAll();
    else if (hookTicks == 20)
        runScreenshot();
}

juce::File DeveloperHooks::pathFrom (const char* name) const
{
    const auto value = env (name);
    if (value.isEmpty())
        return {};
    // juce::File expects an absolute path, so the text is checked before a File is made from it.
    // An unset variable returns the same empty File, but without a message.
    if (! juce::File::isAbsolutePath (value))
    {
        skip (name, "not an absolute path: " + value);
        return {};
    }
    return juce::File (value);
}

juce::File DeveloperHooks::outputFile (const char* name, const juce::String& fallbackName) const
{
    // A path that is set but unusable gives no file at all. It does not fall back to the temporary
    // folder, where a script would not look for its output.
    if (env (name).isNotEmpty())
        return pathFrom (name);
    const auto temp = getPrivateTempFolder();
    if (temp == juce::File())
    {
        skip (name, "no private temporary folder");
        return {};
    }
    return temp.getChildFile (fallbackName);
}

void DeveloperHooks::runAll()
{
    runStateTest();
    runReembed();
    runImport();
    runTab();
    // The batch leaves the processor on the last preset it restored, so a preset named for
    // runPreset has to be loaded after it.
    runBatch();
    runPreset();
    runPitch();
    runRegions();
    if (env ("BORVANE_LOGTIME") == "1")
        editor.envelopeEditor.setLogTime (true);
    runParameters ("BORVANE_PARAM");
    runSynth();
    // The second list is applied after the conversion in runSynth, for values that must be set on
    // the converted sound; the first list sets what the conversion starts from.
    runParameters ("BORVANE_PARAM2");
    runLengthSteps();
    runAmpTail();
    runStroke();
    runRows();
    runDumpState();
    runGlue();
    runKeyFrom();
    runPitchEdits();
    runCurve();
    runDraw();
    runSwitches();
    runZoom();
    runDumpWav();
    runLiveWav();
}

//==============================================================================
// The self-test and the re-embedding batch: their report replaces the last one, which is
// removed before the run so that a script polling for it never reads an old result.
void DeveloperHooks::runReport (const char* inputName, const char* outputName, const juce::String& fallbackName,
                                const std::function<juce::String (const juce::File&)>& produce)
{
    if (env (inputName).isEmpty())
        return;
    const auto input = pathFrom (inputName);
    const auto report = outputFile (outputName, fallbackName);
    if (input == juce::File() || report == juce::File())
        return;
    // This has to come before the deletion, because File::deleteFile also removes an empty folder.
    if (! isAbsentOrRegularFile (report))
    {
        skip (outputName, "not a regular file: " + report.getFullPathName());
        return;
    }
    report.deleteFile();
    // The report is produced in full before the file is written, so while the run lasts there is
    // no report at the path.
    writeHookTextFile (report, produce (input), outputName);
}

void DeveloperHooks::runStateTest()
{
    // The leading :: picks the free function; without it the name would find this member function.
    runReport ("BORVANE_STATETEST", "BORVANE_STATETEST_OUT", "borvane-statetest.txt",
               [] (const juce::File& kick) { return ::runStateTest (kick); });
}

void DeveloperHooks::runReembed()
{
    runReport ("BORVANE_REEMBED", "BORVANE_REEMBED_OUT", "borvane-reembed.txt",
               [] (const juce::File& folder) { return ::reembedPresets (folder); });
}

void DeveloperHooks::runImport()
{
    auto& processor = editor.processor;
    const auto path = env ("BORVANE_IMPORT");
    if (path.isNotEmpty())
    {
        const auto file = pathFrom ("BORVANE_IMPORT");
        if (file != juce::File())
        {
            juce::String result;
            const auto choiceText = env ("BORVANE_CHOICE");
            // A choice of 0 to 2 selects the import by choice number. A value outside that range
            // imports nothing, though the editor is still refreshed below. Without a choice the
            // analyser settings further down are used.
            if (choiceText.isNotEmpty())
            {
                const int choice = choiceText.getIntValue();
                if (choice < 0 || choice > 2)
                    skip ("BORVANE_CHOICE", "not 0, 1 or 2: " + choiceText);
                else
                    result = processor.importSampleFile (file, choice);
            }
            else
            {
                // Starts from the processor's own settings and pins five of them, so those five do
                // not depend on how the controls stand when the hook runs.
                AnalyserSettings settings = processor.makeAnalyserSettings();
                settings.splitHz = 600.0f;
                settings.residualMode = 0;
                settings.maxLengthSeconds = 3.0f;
                settings.precise = false;
                settings.minCrossingSpacingMs = 0.5f;
                result = processor.importFileWithSettings (file, settings);
            }
            // An empty result means success; other text is the reason for the failure and goes to
            // the status line.
            if (result.isNotEmpty())
                editor.showStatus ("IMPORT FAILED: " + result.toUpperCase());
            editor.envelopeEditor.refreshFromProcessor();
            editor.updateModeButton (true);
            editor.resized();
        }
    }

    // Independent of the import above: the panel opens even when no file was imported, and gets
    // the path text exactly as it was given.
    if (env ("BORVANE_PANEL").isNotEmpty())
        editor.showImportPanel (path);
}

void DeveloperHooks::runTab()
{
    const auto tab = env ("BORVANE_TAB").toLowerCase();
    const juce::StringArray names {"amp", "click", "dist", "harm"};
    const int index = names.indexOf (tab);
    // Tabs are numbered one above the list, so "amp" selects 1 and "harm" selects 4. An unknown or
    // empty name gives -1 and leaves the tab alone.
    if (index >= 0)
        editor.selectCurveTab (index + 1);
}

void DeveloperHooks::runBatch()
{
    if (env ("BORVANE_BATCH").isEmpty())
        return;
    const auto folder = pathFrom ("BORVANE_BATCH");
    if (folder == juce::File())
        return;
    if (! folder.isDirectory())
    {
        skip ("BORVANE_BATCH", "not a folder: " + folder.getFullPathName());
        return;
    }
    const auto out = outputFile ("BORVANE_BATCH_OUT", "batch");
    if (out == juce::File())
        return;
    // createDirectory also succeeds for a folder that is already there, so an output folder can be
    // used again.
    if ((out.exists() && ! out.isDirectory()) || ! out.createDirectory())
    {
        skip ("BORVANE_BATCH_OUT", "not a folder: " + out.getFullPathName());
        return;
    }

    // A script polling for the result must not read the last run's.
    const auto done = out.getChildFile ("done.txt");
    if (done.existsAsFile())
        done.deleteFile();

    auto& processor = editor.processor;
    juce::StringArray failures;
    std::set<juce::String> written;
    // Linked folders are not entered: a link back up would make the walk endless.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.tbpreset", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        const auto relative = file.getRelativePathFrom (folder);
        auto xml = readPresetDocument (file);
        // One bad file does not stop the batch; it is noted for done.txt and the walk goes on.
        if (xml == nullptr || ! isRestorableStateDocument (*xml))
        {
            failures.add ("not a preset: " + relative);
            continue;
        }

        // setStateInformation takes the binary form a host stores, so the XML is packed into it
        // first and each preset takes the same route as a restored project.
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        juce::AudioBuffer<float> buffer;
        processor.renderOffline (buffer, -1, 1.0f);

        // Folder/Name.tbpreset -> Folder_Name.tbpreset.wav; "A/B" and "A_B" must not share a file.
        const auto base = relative.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
        // The counter settles clashes: "A/B.tbpreset" and "A_B.tbpreset" both reduce to
        // "A_B.tbpreset", so the second one found becomes "A_B.tbpreset-2.wav". Names are compared
        // in lower case because some file systems treat "Kick" and "kick" as one file.
        auto name = base + ".wav";
        for (int n = 2; written.count (name.toLowerCase()) > 0; ++n)
            name = base + "-" + juce::String (n) + ".wav";
        written.insert (name.toLowerCase());

        if (! writeWavHook (out.getChildFile (name), buffer, processor.currentSampleRate, "BORVANE_BATCH"))
            failures.add ("not written: " + name);
    }

    // The loop changes only the processor, so the editor catches up once, with the last preset
    // restored.
    editor.envelopeEditor.refreshFromProcessor();
    // Written after the last render, so the presence of done.txt tells a script that the batch has
    // ended. It holds "ok" or one failure per line.
    writeHookTextFile (done, failures.isEmpty() ? juce::String ("ok") : failures.joinIntoString ("\n") + "\n", "BORVANE_BATCH");
}

void DeveloperHooks::runPreset()
{
    const auto name = env ("BORVANE_PRESET");
    if (name.isEmpty())
        return;
    // The refresh below runs even when the preset is not found.
    if (! editor.processor.loadPreset (name))
        skip ("BORVANE_PRESET", "no such preset: " + name);
    editor.envelopeEditor.refreshFromProcessor();
}

void DeveloperHooks::runPitch()
{
    const auto text = env ("BORVANE_PITCH");
    double value = 0.0;
    if (text.isEmpty())
        return;
    if (! finiteNumber (text, value))
        skip ("BORVANE_PITCH", "not a number: " + text);
    else
        editor.processor.setParameterValue ("pitchOffset", (float) value);
}

void DeveloperHooks::runRegions()
{
    // The order is the numbering used in the variable: "1:-3,3:2" sets punchGain to -3 and
    // tailGain to 2.
    static const char* const ids[] {"attackGain", "punchGain", "bodyGain", "tailGain"};
    for (const auto& piece : splitList (env ("BORVANE_REGION"), ","))
    {
        juce::String before, after;
        double db = 0.0;
        if (! splitPair (piece, before, after))
            continue;
        if (! finiteNumber (after, db))
        {
            skip ("BORVANE_REGION", "not a number: " + piece);
            continue;
        }
        editor.processor.setParameterValue (ids[regionIndexToStage (before.getIntValue())], (float) db);
    }
}

void DeveloperHooks::runParameters (const char* name)
{
    for (const auto& piece : splitList (env (name), ","))
    {
        // The id is used exactly as typed, spaces included: in "a:1, b:2" the second id is " b",
        // which is reported as unknown. Spaces around the number do no harm, since finiteNumber
        // trims them.
        juce::String id, after;
        double value = 0.0;
        if (! splitPair (piece, id, after))
            continue;
        if (! finiteNumber (after, value))
            skip (name, "not a number: " + piece);
        else if (editor.processor.parameters.getParameter (id) == nullptr)
            skip (name, "no such parameter: " + id);
        else
            editor.processor.setParameterValue (id, (float) value);
    }
}

void DeveloperHooks::runSynth()
{
    if (env ("BORVANE_SYNTH") != "1")
        return;
    // The refresh, the mode button and the new layout follow the conversion so that the window
    // shows the converted sound.
    editor.processor.convertToSynthesis();
    editor.envelopeEditor.refreshFromProcessor();
    editor.updateModeButton (true);
    editor.resized();
}

void DeveloperHooks::runLengthSteps()
{
    const auto text = env ("BORVANE_LENGTHSTEPS");
    if (text.isEmpty())
        return;
    // StringArray returns an empty string for an index past its end, so missing pieces can be read
    // here: "100:500" has no count, which reads as 0 and becomes a single step straight to 500.
    const auto pieces = splitList (text, ":");
    double from = 0.0, to = 0.0;
    const bool fine = finiteNumber (pieces[0], from) && finiteNumber (pieces[1], to);
    if (! fine)
    {
        skip ("BORVANE_LENGTHSTEPS", "not numbers: " + text);
        return;
    }
    // A count beyond any sensible walk would hold the window for minutes.
    const int n = juce::jlimit (1, 1000, pieces[2].getIntValue());
    for (int i = 1; i <= n; ++i)
    {
        // The start value itself is not set. "100:500:4" sets 200, 300, 400 and 500.
        editor.processor.setParameterValue ("length", (float) (from + (to - from) * i / n));
        // JUCE merges pending async triggers into one later callback. Calling the handler directly
        // gives every step its own update before the next length is set.
        editor.processor.handleAsyncUpdate();
    }
    editor.envelopeEditor.refreshFromProcessor();
}

void DeveloperHooks::runAmpTail()
{
    const auto text = env ("BORVANE_AMPTAIL");
    double v = 0.0;
    if (text.isEmpty())
        return;
    if (! finiteNumber (text, v))
    {
        skip ("BORVANE_AMPTAIL", "not a number: " + text);
        return;
    }
    // The set is copied, changed and handed back whole, so whoever still reads the current one
    // never sees a half-made edit. runPitchEdits and runCurve work the same way.
    auto set = *editor.processor.getEnvelopeSet();
    auto& points = set.amp.points;
    // Everything after 0.4 goes, and the two points added below keep the curve in time order. A
    // point at exactly 0.4 stays, so the curve then steps at that time to the new value before it
    // runs down to 0 at 1.
    points.erase (std::remove_if (points.begin(), points.end(), [] (const EnvelopePoint& p) { return p.t > 0.4f; }), points.end());
    EnvelopePoint tail;
    tail.t = 0.4f;
    tail.v = juce::jlimit (0.0f, 1.0f, (float) v);
    points.push_back (tail);
    EnvelopePoint end;
    end.t = 1.0f;
    end.v = 0.0f;
    points.push_back (end);
    editor.processor.setEnvelopeSet (std::move (set));
    editor.envelopeEditor.refreshFromProcessor();
}

void DeveloperHooks::runStroke()
{
    const auto text = env ("BORVANE_STROKE");
    if (text.isEmpty())
        return;
    // The whole text is the default tool, so "2" without a colon runs tool 2 with no points.
    juce::String toolText = text, pointsText;
    splitPair (text, toolText, pointsText);
    const int tool = toolText.getIntValue();
    if (tool < 0 || tool > 3)
    {
        skip ("BORVANE_STROKE", "no such tool: " + toolText);
        return;
    }
    std::vector<std::pair<float, float>> points;
    for (const auto& piece : splitList (pointsText, ";"))
    {
        const int comma = piece.indexOfChar (',');
        double ms = 0.0, value = 0.0;
        // A piece without a comma is a time whose value is 0, because the empty text reads as 0.
        const bool fine = finiteNumber (comma >= 0 ? piece.substring (0, comma) : piece, ms)
                       && finiteNumber (comma >= 0 ? piece.substring (comma + 1) : juce::String(), value);
        // One bad point drops the whole stroke, since nothing has been drawn yet; runCurve leaves
        // out only the bad point.
        if (! fine)
        {
            skip ("BORVANE_STROKE", "not a point: " + piece);
            return;
        }
        // Milliseconds become seconds, so "25,0.5" gives 0.025 and 0.5. Times before the start
        // move to 0 and values stay within -4 to 4.
        points.emplace_back ((float) juce::jmax (0.0, ms * 0.001), (float) juce::jlimit (-4.0, 4.0, value));
    }
    const auto result = editor.processor.applyClickDrawing (points, tool, false);
    if (result.isNotEmpty())
        std::printf ("STROKE: %s\n", result.toRawUTF8());
    // Output to a pipe is buffered in blocks, so without the flush a script could wait for this
    // line until the program ends.
    std::fflush (stdout);
    editor.envelopeEditor.refreshFromProcessor();
}

void DeveloperHooks::runRows()
{
    if (env ("BORVANE_ROWS") != "1")
        return;
    // Takes a reference of its own, so the shape stays alive for the whole listing even if the
    // processor publishes another one meanwhile.
    const auto shape = std::atomic_load (&editor.processor.oscShape);
    if (shape == nullptr || shape->isEmpty())
        return;
    const int cycles = (int) shape->cycleStarts.size();
    std::printf ("ROWS: %d rijen, staart amp %.3f fase %.2f, legacy %d\n", cycles, shape->tailAmp, shape->tailPhase,
                 shape->legacy ? 1 : 0);
    for (int i = 0; i < cycles; ++i)
    {
        float amp = 0.0f, phase = 0.0f, residualDb = 0.0f;
        shape->cycleResidualDb (i, &amp, &phase, &residualDb);
        // The rows lie end to end in one array, so row i begins at i times tableLength. Printing
        // sample 1024 below relies on rows longer than 1024 samples.
        const float* table = shape->tables.data() + (size_t) i * OscShape::tableLength;
        std::printf ("  rij %2d  %7.1f ms  sinus %.3f  residu %6.1f dB  fase %+.2f  rij(0) %+.3f rij(1) %+.3f\n", i,
                     shape->cycleStarts[(size_t) i] * 1000.0f, amp, residualDb, phase, table[0], table[1024]);
    }
    std::fflush (stdout);
}

void DeveloperHooks::runDumpState()
{
    if (env ("BORVANE_DUMPSTATE").isEmpty())
        return;
    const auto target = pathFrom ("BORVANE_DUMPSTATE");
    if (target == juce::File())
        return;
    // The state is written and read back through the same calls a host's save uses, so the dump
    // shows what a project would store.
    juce::MemoryBlock block;
    editor.processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return;
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    writeHookTextFile (target, xml->toString (format), "BORVANE_DUMPSTATE");
}

void DeveloperHooks::runGlue()
{
    const auto text = env ("BORVANE_GLUE");
    juce::String a, b;
    if (text.isEmpty())
        return;
    double from = 0.0, to = 0.0;
    // Both times are in milliseconds, as in "20:80". They are converted to seconds below and
    // limited to the current length, also a millisecond value.
    if (! splitPair (text, a, b) || ! finiteNumber (a, from) || ! finiteNumber (b, to))
    {
        skip ("BORVANE_GLUE", "not two times: " + text);
        return;
    }
    // The editor is brought up to date first, so that it glues the waveform the earlier hooks left
    // and not the one it last showed.
    editor.envelopeEditor.refreshFromProcessor();
    const double length = editor.processor.getParameterValue ("length") * 0.001;
    editor.envelopeEditor.glueWaveform (juce::jlimit (0.0, length, from * 0.001), juce::jlimit (0.0, length, to * 0.001));
}

void DeveloperHooks::runKeyFrom()
{
    const auto text = env ("BORVANE_KEYFROM");
    if (text.isEmpty())
        return;
    // Refreshed first, so the index counts the points as they stand after the earlier hooks.
    editor.envelopeEditor.refreshFromProcessor();
    editor.envelopeEditor.toggleKeytrackPoint (text.getIntValue());
}

void DeveloperHooks::runPitchEdits()
{
    const auto text = env ("BORVANE_PITCHEDIT");
    if (text.isEmpty())
        return;
    auto& curves = editor.envelopeEditor;
    curves.setMode (0);
    curves.refreshFromProcessor();
    for (const auto& piece : splitList (text, ","))
    {
        juce::String before, after;
        double factor = 0.0;
        if (! splitPair (piece, before, after))
            continue;
        if (! finiteNumber (after, factor) || factor <= 0.0)
        {
            skip ("BORVANE_PITCHEDIT", "not a positive factor: " + piece);
            continue;
        }
        // Fetched anew for each piece, so edits build on each other: "0:2,0:2" raises the first
        // point fourfold, within the limits.
        auto set = *editor.processor.getEnvelopeSet();
        const int i = before.getIntValue();
        // Point numbers start at 0; one outside the curve is passed over without a message.
        if (i < 0 || i >= (int) set.pitch.points.size())
            continue;
        // Within the pitch the editor allows: 20..4000 Hz as it sounds, after the pitch offset.
        const float pf = std::exp2 (editor.processor.getParameterValue ("pitchOffset") / 12.0f);
        auto& v = set.pitch.points[(size_t) i].v;
        // The stored pitch is the one before the offset, so the limits are divided by its factor.
        // An offset of 12 semitones gives a factor of 2 and stored limits of 10 and 2000 Hz.
        v = juce::jlimit (20.0f / pf, 4000.0f / pf, (float) (v * factor));
        editor.processor.setEnvelopeSet (std::move (set));
        curves.refreshFromProcessor();
    }
}

void DeveloperHooks::runCurve()
{
    const auto text = env ("BORVANE_CURVE");
    if (text.isEmpty())
        return;
    // The whole text is the default id, so an id without a colon changes no points and only brings
    // its curve into view.
    juce::String id = text, pointsText;
    const bool hasPoints = splitPair (text, id, pointsText);
    const int k = paramCurveIndex (id);
    if (k < 0)
    {
        skip ("BORVANE_CURVE", "no curve for " + id);
        return;
    }
    if (hasPoints)
    {
        auto set = *editor.processor.getEnvelopeSet();
        auto& points = set.curves[(size_t) k].points;
        // The given points replace the old ones entirely; an id followed by a colon and nothing
        // else therefore empties the curve.
        points.clear();
        for (const auto& piece : splitList (pointsText, ";"))
        {
            // A semicolon at the end leaves an empty piece, which is no mistake and gets no
            // message.
            if (piece.trim().isEmpty())
                continue;
            const int comma = piece.indexOfChar (',');
            double t = 0.0, v = 0.0;
            if (comma < 0 || ! finiteNumber (piece.substring (0, comma), t) || ! finiteNumber (piece.substring (comma + 1), v))
            {
                skip ("BORVANE_CURVE", "not a point: " + piece);
                continue;
            }
            EnvelopePoint p;
            p.t = juce::jlimit (0.0f, 1.0f, (float) t);
            p.v = juce::jlimit (0.0f, 1.0f, (float) v);
            points.push_back (p);
        }
        // A curve is time-ordered wherever it is read; points given out of order are put in order.
        std::stable_sort (points.begin(), points.end(), [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });
        // The sort is stable, so two points at the same time keep the order they were given in and
        // a step stays the right way round.
        editor.processor.setEnvelopeSet (std::move (set));
    }
    editor.envelopeEditor.refreshFromProcessor();
    editor.selectKnobCurve (k);
}

void DeveloperHooks::runDraw()
{
    // Any text turns draw mode on, even "0", while the notice below needs exactly "1".
    if (env ("BORVANE_DRAW").isNotEmpty())
        editor.setDrawMode (true);
    if (env ("BORVANE_DRAWNOTICE") == "1")
    {
        editor.drawNotice.setVisible (true);
        editor.drawNotice.toFront (false);
    }
}

void DeveloperHooks::runSwitches()
{
    // An absent variable leaves the switch as the preset or the parameters set it. A set one
    // forces it: above 0 is on, and 0, a negative number or a word is off.
    const auto click = env ("BORVANE_CLICKON");
    if (click.isNotEmpty())
        editor.processor.setParameterValue ("clickOn", click.getIntValue() > 0 ? 1.0f : 0.0f);
    const auto osc = env ("BORVANE_OSCON");
    if (osc.isNotEmpty())
        editor.processor.setParameterValue ("oscOn", osc.getIntValue() > 0 ? 1.0f : 0.0f);
}

void DeveloperHooks::runZoom()
{
    const auto text = env ("BORVANE_ZOOM");
    if (text.isEmpty())
        return;
    juce::String zoomText = text, centreText;
    const bool hasCentre = text.containsChar ('@');
    if (hasCentre)
    {
        zoomText = text.upToFirstOccurrenceOf ("@", false, false);
        centreText = text.fromFirstOccurrenceOf ("@", false, false);
    }
    double zoom = 0.0, centre = 0.0;
    if (! finiteNumber (zoomText, zoom) || (hasCentre && ! finiteNumber (centreText, centre)))
    {
        skip ("BORVANE_ZOOM", "not a number: " + text);
        return;
    }
    const float span = 1.0f / (float) juce::jmax (zoom, 1.0);
    if (! hasCentre)
        centre = span * 0.5f;
    float start = (float) centre - span * 0.5f;
    start = start < 0.0f ? 0.0f : juce::jmin (1.0f - span, start);
    editor.envelopeEditor.setView (0.0f, 1.0f);
    editor.envelopeEditor.rebuildWaveformPath();
    editor.envelopeEditor.setView (start, span);
}

void DeveloperHooks::runDumpWav()
{
    if (env ("BORVANE_DUMPWAV").isEmpty())
        return;
    const auto target = pathFrom ("BORVANE_DUMPWAV");
    if (target == juce::File())
        return;
    juce::AudioBuffer<float> buffer;
    editor.processor.renderOffline (buffer, -1, 1.0f);
    writeWavHook (target, buffer, editor.processor.currentSampleRate, "BORVANE_DUMPWAV");
}

void DeveloperHooks::runLiveWav()
{
    if (env ("BORVANE_LIVEWAV").isEmpty())
        return;
    const auto target = pathFrom ("BORVANE_LIVEWAV");
    if (target == juce::File())
        return;

    auto& processor = editor.processor;
    // Keeps an audio device from running processBlock while this thread calls it. Every path from
    // here must reach the matching call below, or the processor stays silent.
    processor.suspendProcessing (true);

    // A standalone without an audio device never prepared the processor: prepare it for the
    // comparison (and only then), so the live path renders what it would render for a device.
    const bool wasPrepared = processor.liveSynth.isPrepared();
    if (! wasPrepared)
        processor.prepareToPlay (processor.currentSampleRate, 512);
    // Notes still queued for a device that never ran would play in the comparison.
    processor.clearQueuedGuiMidi();

    const double sr = processor.currentSampleRate;
    const int gap = (int) (sr * 1.2);
    const int total = (int) (sr * 2.6);
    // Rounds the gap down to whole blocks, so both notes start on the first sample of a block and
    // can be compared sample by sample. At 48000 Hz the gap of 57600 samples becomes 57344.
    const int g = gap / 512 * 512;
    juce::AudioBuffer<float> buffer (1, total);
    buffer.clear();
    juce::MidiBuffer midi;
    const int channels = juce::jmax (1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, 512);
    for (int pos = 0; pos < total; pos += 512)
    {
        if (pos == 0 || pos == g)
            processor.sendNoteOn (processor.getKeyHome(), 1.0f);
        const int n = juce::jmin (512, total - pos);
        // The last block is usually shorter; the final argument lets the buffer shrink without
        // allocating again.
        block.setSize (channels, n, false, false, true);
        block.clear();
        midi.clear();
        processor.processBlock (block, midi);
        // Only the first channel is kept, for both the comparison and the file.
        buffer.copyFrom (0, pos, block, 0, 0, n);
    }
    // Undone only if it was done here, since a running device still needs its preparation.
    if (! wasPrepared)
        processor.releaseResources();
    processor.suspendProcessing (false);

    float m = 0.0f, peak = 0.0f;
    int k = -1;
    const float* x = buffer.getReadPointer (0);
    for (int i = 0; i < total; ++i)
        peak = juce::jmax (peak, std::abs (x[i]));
    // Stops at the shorter of the two stretches, so i + g stays inside the buffer.
    for (int i = 0; i < juce::jmin (g, total - g); ++i)
    {
        const float d = std::abs (x[i] - x[i + g]);
        if (d > m || (! std::isfinite (d) && k < 0))
        {
            m = std::isfinite (d) ? d : 1.0e9f;
            k = i;
        }
    }
    std::fprintf (stderr, "LIVEWAV: sr %.0f, verschil noot 1 vs noot 2: max %.6f op %.1f ms\n", sr, m, k * 1000.0 / sr);
    // Two silent notes would match perfectly, so the level is judged separately: a peak under
    // 0.0001, which is -80 dB of full scale, counts as silence. The file is written all the same.
    if (! (peak >= 1.0e-4f))
        std::fprintf (stderr, "LIVEWAV: FAILED: the live path stayed silent (peak %.6f)\n", peak);
    std::fflush (stderr);
    writeWavHook (target, buffer, sr, "BORVANE_LIVEWAV");
}

//==============================================================================
void DeveloperHooks::runScreenshot()
{
    if (env ("BORVANE_SCREENSHOT").isEmpty())
        return;
    const auto target = pathFrom ("BORVANE_SCREENSHOT");
    if (target == juce::File())
        return;
    // Never a recursive delete: a mistyped path must not cost a folder.
    if (! isAbsentOrRegularFile (target))
    {
        skip ("BORVANE_SCREENSHOT", "not a regular file: " + target.getFullPathName());
        return;
    }
    // A scale of 2 gives two pixels for each unit of the window, so 800 by 600 becomes an image of
    // 1600 by 1200.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false, 2.0f);
    const bool ok = replaceFileSafely (target, [&image] (const juce::File& temp)
        {
            // The stream closes when the lambda returns, so the image is flushed to the temporary
            // file before replaceFileSafely continues.
            juce::FileOutputStream stream (temp);
            juce::PNGImageFormat png;
            return stream.openedOk() && png.writeImageToStream (image, stream);
        });
    if (! ok)
        skip ("BORVANE_SCREENSHOT", "cannot write " + target.getFullPathName());
}
