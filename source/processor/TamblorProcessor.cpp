#include "processor/TamblorProcessor.h"

#include "editor/TamblorEditor.h"

#include "processor/SpinWait.h"
#include "state/ClickLibrary.h"
#include "state/PresetFolders.h"

#include <cmath>

namespace
{
// The parameters whose changes the processor handles itself, in registration order.
const char* const listenedParameterIds[] {
    "length", "distType", "fxType", "pitchOffset", "oscHarm", "distMix",
    "clickHP", "clickLP", "masterHP", "masterLP", "importSplit", "clickOn"
};

// Room for the host's MIDI of one block plus the editor's queued notes: thousands of events.
constexpr size_t midiReserveBytes = 32768;
constexpr size_t pendingBendBytes = 16; // room for the editor's one waiting bend, with its header

// A non-owning pointer for the synthesiser: the processor's shared pointers keep it alive for
// the whole block, so the audio thread never touches a reference count.
template <typename T>
std::shared_ptr<T> borrow (T* payload) noexcept
{
    return std::shared_ptr<T> (std::shared_ptr<T> {}, payload);
}

// Brackets one block for the payload retirement, on every way out of processBlock.
struct ScopedAudioBlock
{
    explicit ScopedAudioBlock (RetiredPayloads& r) noexcept : retired (r) { retired.beginBlock(); }
    ~ScopedAudioBlock() { retired.endBlock(); }
    RetiredPayloads& retired;
};
} // namespace

TamblorProcessor::TamblorProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TamblorState", createParameterLayout())
{
    publishEnvelopeSet (std::make_shared<EnvelopeSet>());
    mergedMidi.ensureSize (midiReserveBytes);

    formatManager.registerBasicFormats();

    offlineSynth.prepare (44100.0, 512);

    for (auto* id : listenedParameterIds)
        parameters.addParameterListener (id, this);

    parameters.state.setProperty ("cutVer", 2, nullptr);
    parameters.state.addListener (this);

    applyStateSettings();
    layoutLength = getParameterSnapshot().length;

    builtInClick = makeBuiltInClick();
    clickName = "Built-in click";
    publishClickSample (builtInClick);

    // The user's click library exists from the start; the sound starts on the "default" preset.
    getClicksFolder();
    loadStartupPreset();
}

TamblorProcessor::~TamblorProcessor()
{
    cancelPendingUpdate();

    for (auto* id : listenedParameterIds)
        parameters.removeParameterListener (id, this);

    parameters.state.removeListener (this);
}

//==============================================================================
const juce::String TamblorProcessor::getName() const { return "Borvane"; }

void TamblorProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A host may call this from a thread of its own, even while its UI thread (our message
    // thread) waits for it: only our own lock is taken, never the message thread.
    std::shared_ptr<const EnvelopeSet> recommit;
    {
        const juce::ScopedLock held (soundLock);

        const bool rateChanged = std::abs (currentSampleRate - sampleRate) > 0.5;
        currentSampleRate = sampleRate;

        liveSynth.prepare (sampleRate, maximumBlockSize);

        // Phase locks depend on the rate: commit the published set again.
        if (rateChanged)
        {
            const ScopedSpinLockWaiting lock (envelopeLock);
            recommit = currentEnvelopes;
        }

        offlineSynth.prepare (sampleRate, 512);
    }

    if (recommit != nullptr)
        setEnvelopeSet (*recommit);

    const int latency = liveSynth.getDelayLength();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void TamblorProcessor::releaseResources() {}

void TamblorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi)
{
    const juce::ScopedNoDenormals noDenormals;
    const ScopedAudioBlock block (retiredPayloads);

    // The editor's notes are merged into our own reserved buffer: merging them into the host's
    // could make it grow. Ones that do not fit wait for a quieter block.
    juce::MidiBuffer* midi = &hostMidi;
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> lock (guiMidiLock);
        if (lock.isLocked() && (! guiMidiQueue.isEmpty() || guiPendingBend >= 0)
            && (size_t) (hostMidi.data.size() + guiMidiQueue.data.size()) + pendingBendBytes <= midiReserveBytes)
        {
            mergedMidi.clear();
            mergedMidi.addEvents (hostMidi, 0, -1, 0);
            mergedMidi.addEvents (guiMidiQueue, 0, -1, 0);
            appendPendingBend (mergedMidi);
            guiMidiQueue.clear();
            guiPendingBend = -1;
            midi = &mergedMidi;
        }
    }

    const EnvelopeSet* envelopes = liveEnvelopes.load();
    if (envelopes == nullptr)
    {
        buffer.clear();
        return;
    }

    if (resetRequest.exchange (false))
        liveSynth.reset();

    // Raw bytes: building a MidiMessage would allocate for a long (sysex) event.
    for (const auto metadata : *midi)
    {
        if (metadata.numBytes >= 3 && (metadata.data[0] & 0xf0) == 0x90 && metadata.data[2] > 0)
        {
            lastNoteOnTime.store (juce::Time::getMillisecondCounter());
            break;
        }
    }

    liveSynth.setClickSample (borrow (liveClick.load()));
    liveSynth.setOscShape (borrow (liveShape.load()));

    // Before the host's first prepare the rate is unknown: the block stays silent. The synth
    // writes every sample of every channel.
    if (liveSynth.isPrepared())
    {
        const auto snapshot = getParameterSnapshot();
        liveSynth.renderBlock (buffer, *midi, snapshot, *envelopes);
    }
    else
    {
        buffer.clear();
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = std::abs (data[i]) < 1.0e-25f ? 0.0f : data[i]; // a select, so the loop vectorises
    }
}

void TamblorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The block's MIDI is lost, note-offs too: the kick must not carry on once bypass ends.
    buffer.clear();
    resetRequest.store (true);
}

void TamblorProcessor::reset()
{
    // Hosts call this when they stop processing, possibly from another thread: the audio
    // thread resets the synthesiser at its next block.
    resetRequest.store (true);
}

double TamblorProcessor::getTailLengthSeconds() const { return 3.0; }
bool TamblorProcessor::acceptsMidi() const { return true; }
bool TamblorProcessor::producesMidi() const { return false; }
bool TamblorProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TamblorProcessor::createEditor()
{
    return new TamblorEditor (*this);
}

bool TamblorProcessor::hasEditor() const { return true; }
int TamblorProcessor::getNumPrograms() { return 1; }
int TamblorProcessor::getCurrentProgram() { return 0; }
void TamblorProcessor::setCurrentProgram (int) {}
const juce::String TamblorProcessor::getProgramName (int) { return "Default"; }
void TamblorProcessor::changeProgramName (int, const juce::String&) {}

bool TamblorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void TamblorProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { applyStateSettings(); }
void TamblorProcessor::valueTreeRedirected (juce::ValueTree&) { applyStateSettings(); }

//==============================================================================
std::shared_ptr<const EnvelopeSet> TamblorProcessor::getEnvelopeSet()
{
    const ScopedSpinLockWaiting lock (envelopeLock);
    return currentEnvelopes;
}

//==============================================================================
std::unique_ptr<TamblorProcessor> makeProcessor()
{
    return std::make_unique<TamblorProcessor>();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamblorProcessor();
}
