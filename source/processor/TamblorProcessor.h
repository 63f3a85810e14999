#pragma once

#include "processor/ParameterLayout.h"
#include "processor/ParameterSnapshot.h"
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
    // Editor-to-audio MIDI queue (message thread); heard at sample 0 of the next block.
    void sendNoteOn (int note, float velocity);
    void sendNoteOff (int note);
    void sendPitchBend (float position);

    // Message thread: the published curve set, copied under envelopeLock.
    std::shared_ptr<const EnvelopeSet> getEnvelopeSet();

    //==============================================================================
    // State settings and parameter snapshot
    void applyStateSettings();
    void seedStateSettings();
    ParameterSnapshot getParameterSnapshot() const noexcept;
    float getParameterValue (const juce::String& parameterID) const;
    void setParameterValue (const juce::String& parameterID, float plainValue);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    juce::SpinLock envelopeLock;
    std::shared_ptr<const EnvelopeSet> currentEnvelopes;

    juce::String presetName;

    std::atomic<float> driveScale { 1.0f };
    std::atomic<int> shapeTilt { 0 }, keyHome { 36 }, kickFilter { 0 }, driveSoft { 0 },
        softRetrigger { 1 }, fxSerial { 0 }, clickSoft { 0 }, importChoice { 0 };

    bool restoring = false;
    std::atomic<int> changeCounter { 0 };
    std::atomic<bool> resetRequest { false };
    std::atomic<juce::uint32> lastNoteOnTime { 0 };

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

    std::shared_ptr<const EnvelopeSet> audioEnvelopes;

    juce::String clickName;

    juce::MidiBuffer guiMidiQueue;
    juce::CriticalSection guiMidiLock;

    double currentSampleRate = 44100.0;

private:
    void queueGuiMidi (const juce::MidiMessage& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamblorProcessor)
};

// A second, independent instance (the self-test uses it).
std::unique_ptr<TamblorProcessor> makeProcessor();
