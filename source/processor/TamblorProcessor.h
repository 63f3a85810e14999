#pragma once

#include "analysis/AnalyserSettings.h"
#include "analysis/AnalysisResult.h"
#include "processor/ParameterLayout.h"
#include "synth/ParameterSnapshot.h"
#include "processor/RetiredPayloads.h"
#include "processor/SnapshotSources.h"
#include "processor/StateTreeFlush.h"
#include "processor/UndoSnapshot.h"
#include "synth/ClickSample.h"
#include "synth/EnvelopeSet.h"
#include "synth/OscShape.h"
#include "synth/SynthCore.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The audio processor: owns the parameters, the published sound and both synthesiser cores.
// processBlock runs on the audio thread; everything else on the message thread unless said.
class TamblorProcessor : public juce::AudioProcessor,
                         public juce::ValueTree::Listener,
                         public juce::AudioProcessorValueTreeState::Listener,
                         public juce::AsyncUpdater
{
public:
    TamblorProcessor();
    ~TamblorProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    void reset() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Editor-to-audio MIDI queue (message thread); heard at sample 0 of the next block. It holds
    // at most guiMidiQueueCapacity notes (the oldest give way) and only the newest bend, which
    // the block takes after the notes.
    static constexpr int guiMidiQueueCapacity = 256;
    void sendNoteOn (int note, float velocity);
    void sendNoteOff (int note);
    void sendPitchBend (float position);
    // What the next block takes from the editor, in its order.
    juce::MidiBuffer getQueuedGuiMidi();
    // Drops everything queued (notes for a device that never ran).
    void clearQueuedGuiMidi();
    // The 14-bit pitch-wheel value of a wheel position -1..1 (8192 at rest).
    static int pitchBendValue (float position) noexcept;

    // Message thread: the published curve set, copied under envelopeLock.
    std::shared_ptr<const EnvelopeSet> getEnvelopeSet();

    // The window's reads and writes of what a host thread may save or restore meanwhile: each
    // holds the sound lock for its short access.
    juce::String getPresetName() const;
    bool canUndo() const;
    bool canRedo() const;
    size_t getUndoDepth() const;
    juce::var getStateProperty (const juce::Identifier& name, const juce::var& fallback = {}) const;
    void setStateProperty (const juce::Identifier& name, const juce::var& value);

    //==============================================================================
    // State settings and parameter snapshot
    void applyStateSettings();
    void seedStateSettings();
    ParameterSnapshot getParameterSnapshot() const noexcept; // any thread, lock-free; the audio thread takes one per block
    float getParameterValue (const juce::String& parameterID) const;
    void setParameterValue (const juce::String& parameterID, float plainValue);
    int getKeyHome() const noexcept;
    void setKeyHome (int note);
    int getNaturalKey(); // message thread: the home key 55..66 that suits the pitch curve's end
    bool hasSourceSample() const;
    bool isSynthesisMode() const noexcept;

    //==============================================================================
    // State format (the host chunk, presets, full undo steps). Message thread.
    // The live state tree as a TamblorState document, after writing the published curves and
    // presetName into it; null only without a state tree.
    std::unique_ptr<juce::XmlElement> createStateXml();
    // Makes a TamblorState document (any letter case) the current sound; other roots are ignored.
    void restoreState (const juce::XmlElement& xml);
    // Rewrites the envelopes child of the live tree from the published curves.
    void storeEnvelopesToState();
    // Reads the envelopes child of the live tree and publishes it.
    void loadEnvelopesFromState();

    //==============================================================================
    // Curve and parameter coupling. Message thread.
    // Commits a new curve set: derives its flags and phase locks, publishes it and moves the
    // knobs that mirror curves (oscHarm, distMix, the per-knob curves' first points) to it.
    void setEnvelopeSet (EnvelopeSet set);

    //==============================================================================
    // Undo and redo. Message thread.
    static constexpr size_t maxUndoSteps = 64; // undoStack holds at most this many after a push
    // The present sound: curves and parameters, plus the click and/or the whole state document.
    UndoSnapshot makeUndoSnapshot (bool withClick, bool fullState);
    // Every edit calls this before it changes the sound; empties redoStack.
    void pushUndo (bool withClick);
    void undo();
    void redo();
    void applyUndoSnapshot (const UndoSnapshot& snap);

    //==============================================================================
    // Click library. Message thread. setClickSample is the one way a click is installed.
    // Installs click (null allowed) and records it in the state: by path (file and factory
    // clicks), embedded (every other click), or not at all (the built-in click).
    void setClickSample (std::shared_ptr<ClickSample> click, const juce::String& path);
    // These two record no undo step (imports, INIT and glue call them inside their own); a
    // control that calls them for the user pushes pushUndo (true) first.
    void resetClickToBuiltIn();
    void setSilentClick(); // 0.2 s of silence at the current rate, named " "
    // Reads a WAV, AIFF, FLAC (or any registered format) file as the click; false changes nothing.
    // The three loaders push one undo step with the click when they install one.
    bool loadClickFile (const juce::File& file);
    bool loadUserClick (const juce::String& name);   // a name of getUserClickNames
    bool loadFactoryClick (const juce::String& name); // "Click 1" .. "Click 11"
    // Saves the current click as a 24-bit WAV into the Clicks folder (a drawn click with its mask
    // baked in) and makes the saved file the current click.
    bool saveClickToLibrary (const juce::String& name);
    juce::StringArray getUserClickNames() const;
    juce::String getClickName() const;
    // Pushes a snapshot made earlier (a full-state one, say) with pushUndo's rules.
    void pushUndoSnapshot (UndoSnapshot snap);

    //==============================================================================
    // Sound edits. Message thread; each pushes one undo step first (INIT clears the history).
    void initPatch();
    // Cuts the normalised span from..to out of the curves, wave tables and click.
    void glueRange (float from, float to);
    void setStageThreshold (int stage, float hz); // 0 attack, 1 punch, 2 body; Hz, 20..10000
    void setRootNote (float midiNote);             // moves pitchOffset so the kick ends on midiNote
    void tuneToNearestNote();

    //==============================================================================
    // Click drawing. Message thread. Paints a stroke (seconds from the note start, target output
    // amplitude) into a copy of the click of a SYNTHESIS kick and raises its mask there; tool 0
    // complex, 1 smooth, 2 eraser, 3 fade (reversed: fade out). Empty on success.
    juce::String applyClickDrawing (const std::vector<std::pair<float, float>>& stroke, int tool, bool reversed);

    //==============================================================================
    // Offline render and WAV export. Message thread; the offline core never disturbs the live one.
    // One whole note of the current sound; note < 0 is the home key. untilItEnds: also what a
    // click that outlasts the note plays after length + 50 ms.
    void renderOffline (juce::AudioBuffer<float>& out, int note, float velocity, bool untilItEnds = false);
    // The note as a 24-bit WAV in this user's temporary folder, to where it ends; its full path,
    // or empty when the folder is refused or the file cannot be written.
    juce::String exportTempWav (int note, float velocity);

    // At most 4 s of a file, its first one or two channels; false for anything unreadable.
    bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate, juce::String& name);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    juce::SpinLock envelopeLock;
    std::shared_ptr<const EnvelopeSet> currentEnvelopes;

    juce::String presetName;

    std::atomic<float> driveScale { 1.0f };
    std::atomic<int> shapeTilt { 0 }, keyHome { 36 }, kickFilter { 0 }, driveSoft { 0 },
        softRetrigger { 1 }, fxSerial { 0 }, clickSoft { 0 }, importChoice { 0 };

    // Atomic: parameterChanged reads it on the audio thread during host automation.
    std::atomic<bool> restoring { false };
    std::atomic<int> changeCounter { 0 };
    std::atomic<bool> resetRequest { false };
    std::atomic<juce::uint32> lastNoteOnTime { 0 };

    std::vector<UndoSnapshot> undoStack, redoStack; // newest last

    float layoutLength = 600.0f;

    SynthCore liveSynth;
    SynthCore offlineSynth;

    juce::AudioFormatManager formatManager;

    std::shared_ptr<ClickSample> clickSample;
    std::shared_ptr<ClickSample> sourceSample;
    std::shared_ptr<OscShape> oscShape;

    float lastImportSplit = 600.0f;
    juce::uint32 lastResplitTime = 0;

    std::shared_ptr<ClickSample> builtInClick;

    juce::String clickName;

    juce::MidiBuffer guiMidiQueue;
    int guiPendingBend = -1; // 14-bit value of the newest editor bend, -1 none; under guiMidiLock
    juce::CriticalSection guiMidiLock;

    double currentSampleRate = 44100.0;

    //==============================================================================
    // Payload publishing. Message thread: each payload replaces the current one whole (it is
    // never changed once published); the audio thread takes it at its next block. The replaced
    // one is released here, never on the audio thread.
    void publishClickSample (std::shared_ptr<ClickSample> click);
    void publishSourceSample (std::shared_ptr<ClickSample> source);
    void publishOscShape (std::shared_ptr<OscShape> shape);
    // Replaced payloads not yet released (a block that began before the replacement may read them).
    size_t getNumRetiredPayloads() const noexcept { return retiredPayloads.size(); }

    //==============================================================================
    // Presets (user folder, factory folder, embedded archive). Message thread.
    // Loads the preset of that name (exact letter case); false, with nothing changed, when none
    // can be read as a TamblorState document. One undo step brings the previous sound back.
    bool loadPreset (const juce::String& name);
    // Writes the present sound into the user folder under that name ("Folder/Name" or
    // "Folder\\Name" makes a category); false when nothing was written.
    bool savePreset (const juce::String& name);
    // Every preset name of the user folder, the factory folder and the archive, each once,
    // sorted ignoring letter case.
    juce::StringArray getPresetNames();
    // The constructor's start: the first listed preset named "default" in any letter case.
    void loadStartupPreset();

    //==============================================================================
    // Import and resynthesis. Message thread. The operations that return a message return an
    // empty one on success; on failure the sound stays as it was.
    // choice: 0 SAMPLE, 1 SYNTHESIS, 2 NO CROSSOVER (the whole file as the click).
    juce::String importSampleFile (const juce::File& file, int choice);
    // fresh: new audio (a file, a render); otherwise the stored source is analysed again.
    juce::String importSample (std::shared_ptr<ClickSample> audio, int choice, bool fresh);
    // Re-imports the stored source another way; a SYNTHESIS sound that is left is kept in the
    // state (synthMemory) and comes back when SYNTHESIS is chosen again.
    juce::String switchImportChoice (int choice);
    // Analyses the stored source again at the current importSplit (nothing without a source or
    // when the analysis fails); a run of calls within 1.5 s makes one undo step.
    void resplitImport (bool forceTop);
    // The SAMPLE import with the caller's analyser settings (developer hooks, self-test).
    juce::String importFileWithSettings (const juce::File& file, const AnalyserSettings& settings);
    AnalyserSettings makeAnalyserSettings() const;
    // Stores the tables in the state as given and publishes a cleaned copy; empty removes them.
    void setOscShape (const OscShape& shape);
    // Stores the source in the state (embedded) and publishes it; null or empty removes it.
    void setSourceSample (std::shared_ptr<ClickSample> source);
    // The sampler import: the first 3 s of buffer as the click, the oscillator off.
    juce::String importWithoutCrossover (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                         const juce::String& name, bool fresh);
    // Every sound parameter an import sets back to its plain starting value.
    void resetSoundParameters();
    // Pushes a snapshot taken before an import with pushUndo's rules.
    void pushImportSnapshot (UndoSnapshot snapshot);
    // Conversion: the current sound rendered at the home key and imported again as SAMPLE or
    // SYNTHESIS, so that it gains a source sample (fromRender 1). Empty on success.
    juce::String convertToSample();
    juce::String convertToSynthesis();

private:
    void queueGuiMidi (const juce::MidiMessage& message);
    // Adds the waiting bend at sample 0; under guiMidiLock, on either thread (no allocation
    // within the buffer's reserve).
    void appendPendingBend (juce::MidiBuffer& midi) const;

    // Declared after parameters, so built from them; read by getParameterSnapshot.
    const SnapshotSources snapshotSources { parameters };

    // Only tried, never waited on: one distType/fxType link runs at a time (see parameterChanged).
    juce::SpinLock typeLinkLock;

    // A host may prepare, save or restore from a thread of its own while the message thread edits
    // the sound (coupling, presets, undo, imports, clicks, renders). Each side holds this for one
    // call that works on the sound's state, never while it waits for the other side: no host
    // call waits for the message thread, and the message thread waits only for a host call to
    // finish. Parameter changes made under it reach the host at once, as the framework's own
    // parameter state does under its tree lock. The audio thread never takes it. Recursive:
    // one edit runs others.
    mutable juce::CriticalSection soundLock;
    StateTreeFlush stateTreeFlush { parameters, soundLock };

    // setEnvelopeSet in two halves: the commit (under soundLock) and the knobs that follow the
    // published curves (outside it when the coupling runs on its own: moving a knob notifies the
    // host).
    void commitEnvelopeSet (EnvelopeSet set);
    void moveKnobsToCurves();

    // Hardening: runs a pending coupling update now, on the calling thread (a host's save runs it
    // on the host's), so that what is saved or stored for undo is the sound that plays. Brings
    // distType back in step with fxType when a link between them was skipped.
    void flushPendingCoupling();
    void reconcileTypeLink();
    std::atomic<bool> typeLinkSkipped { false }; // a link found the other one running

    // Sound edits: the click part of a glue.
    void glueClick (const ClickSample& src, float from, float to, double lengthSeconds, const ParameterSnapshot& snapshot);

    // Payload publishing: what the audio thread reads, published before the replaced payload is
    // retired. The shared pointers above own these.
    void publishEnvelopeSet (std::shared_ptr<const EnvelopeSet> set);
    RetiredPayloads retiredPayloads;
    std::atomic<ClickSample*> liveClick { nullptr };
    std::atomic<OscShape*> liveShape { nullptr };
    std::atomic<const EnvelopeSet*> liveEnvelopes { nullptr };
    juce::MidiBuffer mergedMidi; // host MIDI plus the editor's queue, reserved so it never grows

    //==============================================================================
    // Import and resynthesis
    // newAudio: a file or render, as opposed to the stored source analysed another way.
    juce::String importAudio (std::shared_ptr<ClickSample> audio, int choice, bool fresh, bool newAudio);
    // The full snapshot an import or mode switch pushes, holding the split the present sound was
    // cut at; the split the import is about to use is taken as its own, so no re-split of the
    // present sound runs first. Returns that earlier split.
    float makeImportSnapshot (UndoSnapshot& snapshot);
    // The re-split: importSnapshot (when given) is pushed on success instead of a re-split step,
    // which stores splitBefore as its importSplit.
    juce::String reanalyseSource (bool forceTop, UndoSnapshot* importSnapshot, float splitBefore);
    void setClickParameterSet(); // the click's parameters at their import values
    // SYNTHESIS click: silence for a mono source, what each channel adds to the mix for a stereo one.
    void installSynthesisClick (const ClickSample& audio, const juce::AudioBuffer<float>& mono, const AnalysisResult& result);
    juce::String convertRender (const juce::String& prefix, int choice); // prefix of the temporary file
    // Restore: cuts the click again from the file it was imported from (importLP, importMode);
    // an unreadable file or a failed analysis leaves the click as it was.
    void restoreImportedTop (const juce::String& path);

    //==============================================================================
    // Click loading. recordUndo pushes one undo step with the click once the click has been
    // read; the restore and the library's own save install without one.
    bool installClickFile (const juce::File& file, bool recordUndo);
    bool installFactoryClick (const juce::String& name, bool recordUndo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamblorProcessor)
};

// A second, independent instance (the self-test uses it).
std::unique_ptr<TamblorProcessor> makeProcessor();

// The stage-gain parameter of stage 0..3 (attack, punch, body, tail); any other stage is the tail.
juce::String stageGainParamId (int stage);
