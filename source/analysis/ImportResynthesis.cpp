#include "processor/TamblorProcessor.h"

#include "analysis/ImportAudio.h"
#include "analysis/SampleAnalyser.h"
#include "state/StateDocument.h"
#include "state/EmbeddedAudio.h"
#include "state/WaveTableEncoding.h"

#include <cmath>

namespace
{
struct ImportIds
{
    const juce::Identifier importChoice {"importChoice"}, fromRender {"fromRender"}, importLP {"importLP"},
        importMode {"importMode"}, importedTop {"importedTop"}, synthMemory {"synthMemory"},
        oscShape {"oscShape"}, oscShapeWhole {"oscShapeWhole"}, sourceData {"sourceData"}, sourceScale {"sourceScale"},
        sourceName {"sourceName"}, param {"PARAM"}, id {"id"}, value {"value"};
};

const ImportIds& importIds()
{
    // Built once on first use, because making a juce::Identifier looks its text up in a shared
    // string pool.
    static const ImportIds instance;
    return instance;
}

constexpr int synthesisChoice = 1;
constexpr int noCrossoverChoice = 2;
constexpr int minImportSamples = 64;         // what the analyser needs at least
constexpr double clickSeconds = 3.0;         // the sampler plays at most this much of the file
constexpr float silenceLevel = 1.0e-5f;      // peak below which the analyser calls a sample silent
constexpr juce::uint32 resplitStepMs = 1500; // re-splits closer together make one undo step

const juce::String topSuffix (" (top)");
const juce::String stereoSuffix (" (stereo)");

// The note length in ms for an analysed or played length: a 20 ms kick gets a 50 ms note, and the
// upper end equals clickSeconds.
float importLength (float lengthMs)
{
    return juce::jlimit (50.0f, 3000.0f, lengthMs);
}

// A property's value before an operation changes it, so that a failure can put it back.
struct SavedProperty
{
    // existed is kept apart from value, so that a property that was absent is removed again and
    // not left behind as an empty one. The tree is held by reference and has to outlive this
    // object.
    SavedProperty (juce::ValueTree& t, const juce::Identifier& p)
        : tree (t), property (p), existed (t.hasProperty (p)), value (t.getProperty (p))
    {
    }

    void restore() const
    {
        if (existed)
            tree.setProperty (property, value, nullptr);
        else
            tree.removeProperty (property, nullptr);
    }

    juce::ValueTree& tree;
    juce::Identifier property;
    bool existed;
    juce::var value;
};

// Clicks and sources are installed in the form the state stores them in, so that a saved sound
// reopens bit for bit.
std::shared_ptr<ClickSample> makeNamedClick (juce::AudioBuffer<float> audio, double sampleRate, const juce::String& name)
{
    // audio arrives by value, so a caller that passes an lvalue keeps its own buffer unquantised,
    // while one that moves a buffer in gives it up.
    auto click = makeClickSample();
    quantiseAsEmbedded (audio);
    click->audio = std::move (audio);
    click->sampleRate = sampleRate;
    click->name = name;
    return click;
}

// The analysed curves in a new sound whose note lasts lengthMs. A kick analysed shorter than
// the shortest note keeps its curves' absolute times, so that what plays is what was analysed
// (and, in SAMPLE, what the residual was cut against).
EnvelopeSet makeImportedCurves (const AnalysisResult& result, float lengthMs)
{
    EnvelopeSet set;
    set.pitch = result.pitch;
    set.amp = result.amp;
    // Envelope times are fractions of the note. A 30 ms kick in a 50 ms note has a point at 15 ms
    // moved from 0.5 to 0.3, which is still 15 ms.
    if (std::abs (lengthMs - result.lengthMs) > 0.01f && result.lengthMs > 0.0f)
        rescaleEnvelopeTimes (set, result.lengthMs, lengthMs);
    set.clickAmp = makeFlatEnvelope (1.0f);
    return set;
}

// A full-state snapshot says what importSplit was before the knob moved, so that undoing a
// re-split brings back that split together with the curves, click and tables it made.
void setStoredSplit (juce::XmlElement& state, float split)
{
    const auto& ids = importIds();
    // Only the XML copy is edited; the live parameter keeps its new value. A state without an
    // importSplit entry stays as it is.
    for (auto* child : state.getChildWithTagNameIterator (ids.param.toString()))
        if (child->getStringAttribute (ids.id.toString()) == "importSplit")
            child->setAttribute (ids.value, (double) split);
}
} // namespace

//==============================================================================
AnalyserSettings TamblorProcessor::makeAnalyserSettings() const
{
    // precise follows the importChoice atomic and not a caller's argument, so the new choice has
    // to be in place before this is called. That is why importAudio writes the property ahead of
    // its analysis.
    AnalyserSettings settings;
    settings.splitHz = getParameterValue ("importSplit");
    settings.residualMode = (int) parameters.state.getProperty (importIds().importMode, 0);
    settings.maxLengthSeconds = (float) clickSeconds;
    settings.precise = importChoice.load() == synthesisChoice;
    settings.minCrossingSpacingMs = 0.5f;
    return settings;
}

// Puts the oscillator, click and effect parameters at the start values of a new sound. length,
// importSplit and oscPhase are left out: the import sets the first and last from its analysis, and
// the split is an input to it. It also switches oscOn and clickOn on, so a caller that wants one
// off has to set it afterwards.
void TamblorProcessor::resetSoundParameters()
{
    static const std::pair<const char*, float> defaults[] {
        {"pitchOffset", 0.0f}, {"keytrack", 0.0f}, {"oscOn", 1.0f}, {"oscHarm", 0.0f},
        {"oscDrive", 0.0f}, {"oscGain", 0.0f}, {"oscH2", 1.0f}, {"oscH3", 0.0f}, {"oscH4", 0.0f}};
    static const std::pair<const char*, float> effects[] {
        {"fxType", 0.0f}, {"distType", 0.0f}, {"fxNoise", 1.0f}, {"distAmt", 0.3f}, {"distGain", 0.0f},
        {"distHP", 20.0f}, {"distLP", 20000.0f}, {"distMix", 1.0f}, {"eqShape", 0.0f}, {"outGain", -2.0f},
        {"velocity", 0.5f}, {"attackGain", 0.0f}, {"punchGain", 0.0f}, {"bodyGain", 0.0f}, {"tailGain", 0.0f}};

    // setParameterValue skips a parameter that does not exist.
    for (const auto& [id, value] : defaults)
        setParameterValue (id, value);
    setClickParameterSet();
    for (const auto& [id, value] : effects)
        setParameterValue (id, value);
}

void TamblorProcessor::setClickParameterSet()
{
    static const std::pair<const char*, float> clickDefaults[] {
        {"clickOn", 1.0f}, {"clickGain", 0.0f}, {"clickPitch", 0.0f}, {"clickStart", 0.0f},
        {"clickLength", 1.0f}, {"clickHP", 20.0f}, {"clickLP", 20000.0f}};
    for (const auto& [id, value] : clickDefaults)
        setParameterValue (id, value);
}

float TamblorProcessor::makeImportSnapshot (UndoSnapshot& snapshot)
{
    const juce::ScopedLock held (soundLock);

    // The snapshot runs a pending coupling update first: a split just moved for this import
    // would otherwise re-cut the sound being replaced, as a step of its own.
    const float splitBefore = lastImportSplit;
    lastImportSplit = getParameterValue ("importSplit");
    snapshot = makeUndoSnapshot (true, true);
    if (snapshot.fullState != nullptr)
        setStoredSplit (*snapshot.fullState, splitBefore);
    return splitBefore;
}

void TamblorProcessor::pushImportSnapshot (UndoSnapshot snapshot)
{
    const juce::ScopedLock held (soundLock);

    pushUndoSnapshot (std::move (snapshot));
}

//==============================================================================
void TamblorProcessor::setOscShape (const OscShape& shape)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    if (shape.isEmpty())
    {
        parameters.state.removeProperty (ids.oscShape, nullptr);
        parameters.state.removeProperty (ids.oscShapeWhole, nullptr);
        publishOscShape (nullptr);
        return;
    }

    // The state keeps the tables as analysed; a shape analysed to the kick's end is rounded first
    // to the steps its compact form stores, and plays as it is. One of the earlier kind plays a
    // cleaned copy, as it always did.
    auto cleaned = std::make_shared<OscShape> (shape);
    if (cleaned->playsWhole)
        quantiseForStorage (*cleaned);
    parameters.state.setProperty (ids.oscShape, encodeOscShape (*cleaned), nullptr);
    if (shape.playsWhole)
        parameters.state.setProperty (ids.oscShapeWhole, 1, nullptr);
    else
        parameters.state.removeProperty (ids.oscShapeWhole, nullptr);
    if (! cleaned->playsWhole)
        cleaned->trimBadCycles();
    cleaned->buildTail();
    publishOscShape (std::move (cleaned));
}

void TamblorProcessor::setSourceSample (std::shared_ptr<ClickSample> source)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    auto& state = parameters.state;

    juce::String text;
    float scale = 1.0f;
    if (source != nullptr && source->audio.getNumSamples() > 0)
        text = encodeEmbeddedAudio (*source, scale);

    if (text.isNotEmpty())
    {
        state.setProperty (ids.sourceData, text, nullptr);
        state.setProperty (ids.sourceScale, (double) scale, nullptr);
        state.setProperty (ids.sourceName, source->name, nullptr);

        // Kept as a restore will decode it, so that re-analysing gives the same before and after.
        if (auto stored = decodeEmbeddedAudio (text, scale, source->name))
            source = std::move (stored);
    }
    else
    {
        for (auto* id : {&ids.sourceData, &ids.sourceScale, &ids.sourceName})
            state.removeProperty (*id, nullptr);
    }

    publishSourceSample (std::move (source));
}

//==============================================================================
juce::String TamblorProcessor::importSampleFile (const juce::File& file, int choice)
{
    auto sample = makeClickSample();
    if (! readAudioFile (file, sample->audio, sample->sampleRate, sample->name))
        return "Cannot read this file";
    // A file is both a fresh sound and new audio, so parameters are reset and the memory of an
    // earlier kick is dropped.
    return importSample (std::move (sample), choice, true);
}

juce::String TamblorProcessor::importSample (std::shared_ptr<ClickSample> audio, int choice, bool fresh)
{
    return importAudio (std::move (audio), choice, fresh, fresh);
}

juce::String TamblorProcessor::importAudio (std::shared_ptr<ClickSample> audio, int choice, bool fresh, bool newAudio)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    auto& state = parameters.state;

    if (audio == nullptr)
        return "Sample too short";
    if (! (audio->sampleRate > 0.0 && audio->sampleRate <= 1.0e6))
        return "Cannot read this file";
    if (choice < 0 || choice > noCrossoverChoice)
        choice = 0; // a hook's or document's stray number: the plain SAMPLE import
    if (newAudio)
        audio = makeNamedClick (audio->audio, audio->sampleRate, audio->name);

    resetRequest = true;
    UndoSnapshot snapshot;
    const float splitBefore = makeImportSnapshot (snapshot);

    // A failed import leaves the sound as it was, and so the mode it plays in (SYNTHESIS plays
    // the wave tables differently): importChoice and fromRender are put back, and a split left
    // moved re-cuts the present sound as any other move of it does.
    const SavedProperty savedChoice (state, ids.importChoice), savedFromRender (state, ids.fromRender);
    const auto fail = [&] (const juce::String& message)
    {
        savedChoice.restore();
        savedFromRender.restore();
        lastImportSplit = splitBefore;
        if (std::abs (getParameterValue ("importSplit") - splitBefore) > 0.5f)
            triggerAsyncUpdate();
        return message;
    };

    state.setProperty (ids.importChoice, choice, nullptr);
    if (newAudio)
        state.setProperty (ids.fromRender, 0, nullptr);

    if (choice == noCrossoverChoice)
    {
        const auto message = importWithoutCrossover (audio->audio, audio->sampleRate, audio->name, fresh);
        if (message.isNotEmpty())
            return fail (message);

        // The whole previous sound, not only its curves, is what undo brings back.
        undoStack.pop_back();
        pushImportSnapshot (std::move (snapshot));
        lastImportSplit = getParameterValue ("importSplit");
    }
    else if (fresh)
    {
        const auto settings = makeAnalyserSettings();
        const auto mono = mixToMono (audio->audio);
        AnalysisResult result;
        analyseSample (result, mono, audio->sampleRate, settings);
        if (! result.ok)
            return fail (result.error);

        makeStereoResidual (result, *audio, mono);
        pushImportSnapshot (std::move (snapshot));
        seedStateSettings();

        const float length = importLength (result.lengthMs);
        layoutLength = length;
        setParameterValue ("length", length);

        setEnvelopeSet (makeImportedCurves (result, length));

        setOscShape (result.shape);
        resetSoundParameters();
        setParameterValue ("oscPhase", result.startPhase);

        if (settings.precise)
        {
            if (audio->audio.getNumChannels() > 1)
                setClickParameterSet();
            installSynthesisClick (*audio, mono, result);
        }
        else if (result.residual.getNumSamples() == 0)
            resetClickToBuiltIn();
        else
        {
            setClickParameterSet();
            setClickSample (makeNamedClick (std::move (result.residual), result.sampleRate, audio->name + topSuffix), {});
        }

        state.setProperty (ids.importLP, (double) settings.splitHz, nullptr);
        state.setProperty (ids.importMode, settings.residualMode, nullptr);
        lastImportSplit = settings.splitHz;
    }
    else
    {
        const auto message = reanalyseSource (true, &snapshot, lastImportSplit);
        if (message.isNotEmpty())
            return fail (message);
        setParameterValue ("oscOn", 1.0f);
        setParameterValue ("clickOn", 1.0f);
    }

    if (audio != std::atomic_load (&sourceSample) || ! state.hasProperty (ids.sourceData))
        setSourceSample (audio);
    state.removeProperty (ids.importedTop, nullptr);

    // A memory of another kick's SYNTHESIS sound must not come back over this one.
    if (newAudio)
        state.removeProperty (ids.synthMemory, nullptr);

    ++changeCounter;
    return {};
}

juce::String TamblorProcessor::importWithoutCrossover (const juce::AudioBuffer<float>& buffer, double sampleRate,
    const juce::String& name, bool fresh)
{
    const juce::ScopedLock held (soundLock);

    if (buffer.getNumSamples() < minImportSamples || buffer.getNumChannels() < 1 || ! (sampleRate > 0.0))
        return "Sample too short";

    // A file of silence would install a click that plays nothing: said, as the analysis says it.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int numSamples = (int) juce::jmin ((double) buffer.getNumSamples(), std::trunc (clickSeconds * sampleRate));
    float loudest = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        loudest = juce::jmax (loudest, buffer.getMagnitude (ch, 0, numSamples));
    if (! (loudest >= silenceLevel))
        return "Sample is silent";

    pushUndo (false);

    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        audio.copyFrom (ch, 0, buffer, ch, 0, numSamples);
    auto click = makeNamedClick (std::move (audio), sampleRate, name);

    const float length = importLength ((float) (1000.0 * numSamples / sampleRate));
    EnvelopeSet set = fresh ? EnvelopeSet() : EnvelopeSet (*getEnvelopeSet());
    set.clickAmp = makeFlatEnvelope (1.0f);
    layoutLength = length;
    setParameterValue ("length", length);
    setEnvelopeSet (std::move (set));

    if (fresh)
    {
        seedStateSettings();
        resetSoundParameters();
    }

    setParameterValue ("oscOn", 0.0f);
    setOscShape (OscShape());
    setClickParameterSet();
    setClickSample (std::move (click), {});
    return {};
}

//==============================================================================
void TamblorProcessor::resplitImport (bool forceTop)
{
    const juce::ScopedLock held (soundLock);

    reanalyseSource (forceTop, nullptr, lastImportSplit);
}

juce::String TamblorProcessor::reanalyseSource (bool forceTop, UndoSnapshot* importSnapshot, float splitBefore)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    const auto source = std::atomic_load (&sourceSample);
    if (source == nullptr)
        return "No imported kick to re-analyse";

    lastImportSplit = getParameterValue ("importSplit");
    const auto settings = makeAnalyserSettings();
    const auto mono = mixToMono (source->audio);
    AnalysisResult result;
    analyseSample (result, mono, source->sampleRate, settings);
    if (! result.ok)
        return result.error;

    makeStereoResidual (result, *source, mono);

    // The whole sound is kept: a re-analysis replaces curves, tables and (a cut) click at once.
    if (importSnapshot != nullptr)
        pushImportSnapshot (std::move (*importSnapshot));
    else
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastResplitTime > resplitStepMs)
        {
            auto snapshot = makeUndoSnapshot (true, true);
            if (snapshot.fullState != nullptr)
                setStoredSplit (*snapshot.fullState, splitBefore);
            pushImportSnapshot (std::move (snapshot));
        }
        lastResplitTime = now;
    }

    // The analysed curves keep their absolute times under the current note length.
    EnvelopeSet analysed;
    analysed.pitch = std::move (result.pitch);
    analysed.amp = std::move (result.amp);
    const float length = getParameterSnapshot().length;
    if (std::abs (length - result.lengthMs) > 0.01f)
        rescaleEnvelopeTimes (analysed, result.lengthMs, length);

    EnvelopeSet set (*getEnvelopeSet());
    set.pitch = std::move (analysed.pitch);
    set.amp = std::move (analysed.amp);
    setEnvelopeSet (std::move (set));

    setOscShape (result.shape);
    setParameterValue ("oscPhase", result.startPhase);

    const bool replaceTop = forceTop || clickName.endsWith (topSuffix);
    if (settings.precise)
    {
        // The same click as the import made: silence, or the side of a stereo source.
        if (replaceTop)
            installSynthesisClick (*source, mono, result);
    }
    else if (replaceTop && result.residual.getNumSamples() > 0)
        setClickSample (makeNamedClick (std::move (result.residual), result.sampleRate, source->name + topSuffix), {});

    parameters.state.setProperty (ids.importLP, (double) settings.splitHz, nullptr);
    ++changeCounter;
    return {};
}

// SYNTHESIS leaves the mono part to the oscillator, so its click holds only what the mono mix
// lacks. A one-channel source is its own mix and lacks nothing, hence the silent click.
void TamblorProcessor::installSynthesisClick (const ClickSample& audio, const juce::AudioBuffer<float>& mono,
    const AnalysisResult& result)
{
    if (audio.audio.getNumChannels() < 2)
        setSilentClick();
    else
        setClickSample (makeNamedClick (makeStereoDifference (audio, mono, result), audio.sampleRate, audio.name + stereoSuffix), {});
}

namespace
{
// What leaving SYNTHESIS writes: a restorable sound document in SYNTHESIS with its parameters.
bool isSynthesisMemory (const juce::XmlElement& memory)
{
    return isRestorableStateDocument (memory) && memory.getIntAttribute ("importChoice", -1) == synthesisChoice
           && memory.getChildByName ("PARAM") != nullptr;
}
} // namespace

juce::String TamblorProcessor::switchImportChoice (int choice)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    auto& state = parameters.state;
    const auto source = std::atomic_load (&sourceSample);
    if (source == nullptr)
        return "No imported kick to re-analyse";

    const bool inSynthesis = importChoice.load() == synthesisChoice;

    if (inSynthesis && choice != synthesisChoice)
    {
        // The memory is written once the import succeeded: the import's undo snapshot is the
        // sound as it was, not the sound holding a copy of itself.
        juce::String memoryText;
        if (auto xml = createStateXml())
        {
            xml->removeAttribute (ids.synthMemory); // an older memory inside would only grow
            memoryText = xml->toString();
        }

        // The same audio analysed another way: its origin stays.
        const auto message = importAudio (source, choice, true, false);
        if (message.isEmpty() && memoryText.isNotEmpty())
            state.setProperty (ids.synthMemory, memoryText, nullptr);
        return message;
    }

    if (! inSynthesis && choice == synthesisChoice)
    {
        // Only a SYNTHESIS sound of ours comes back from the memory; anything else (another
        // root, an empty document) is analysed again from the source like a first visit.
        auto memory = parseStateDocumentText (state[ids.synthMemory].toString());
        if (memory != nullptr && isSynthesisMemory (*memory))
        {
            resetRequest = true;
            // Everything the memory replaces (click, source, tables) comes back with one undo.
            UndoSnapshot snapshot;
            makeImportSnapshot (snapshot);
            pushImportSnapshot (std::move (snapshot));
            restoreState (*memory);
            ++changeCounter;
            return {};
        }
    }

    return importAudio (source, choice, false, false);
}

//==============================================================================
juce::String TamblorProcessor::importFileWithSettings (const juce::File& file, const AnalyserSettings& settings)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    auto& state = parameters.state;

    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    juce::String name;
    if (! readAudioFile (file, audio, sampleRate, name))
        return "Cannot read this file";

    // Analysed before anything changes, so that a failure leaves the sound as it was.
    auto used = settings;
    used.splitHz = getParameterValue ("importSplit");
    AnalysisResult result;
    analyseSample (result, mixToMono (audio), sampleRate, used);
    if (! result.ok)
        return result.error;

    pushImportSnapshot (makeUndoSnapshot (true, true));
    lastImportSplit = used.splitHz;
    state.setProperty (ids.importChoice, 0, nullptr);
    setOscShape (OscShape());
    seedStateSettings();

    const float length = importLength (result.lengthMs);
    layoutLength = length;
    setParameterValue ("length", length);

    setEnvelopeSet (makeImportedCurves (result, length));

    static const std::pair<const char*, float> sampleParameters[] {
        {"pitchOffset", 0.0f}, {"keytrack", 0.0f}, {"oscOn", 1.0f}, {"oscHarm", 0.0f}, {"oscDrive", 0.0f},
        {"oscGain", 0.0f}, {"distType", 0.0f}, {"distAmt", 0.3f}, {"distGain", 0.0f}, {"distHP", 20.0f},
        {"distLP", 20000.0f}, {"distMix", 1.0f}, {"eqShape", 0.0f}};
    for (const auto& [id, value] : sampleParameters)
        setParameterValue (id, value);
    setParameterValue ("oscPhase", result.startPhase);

    if (used.residualMode == 2 || result.residual.getNumSamples() == 0)
        resetClickToBuiltIn();
    else
    {
        setClickParameterSet();
        setClickSample (makeNamedClick (std::move (result.residual), result.sampleRate, name + topSuffix), {});
        state.setProperty (ids.importedTop, file.getFullPathName(), nullptr);
        state.setProperty (ids.importLP, (double) used.splitHz, nullptr);
        state.setProperty (ids.importMode, used.residualMode, nullptr);
    }

    setSourceSample (makeNamedClick (std::move (audio), sampleRate, name));
    state.removeProperty (ids.synthMemory, nullptr);
    ++changeCounter;
    return {};
}

void TamblorProcessor::restoreImportedTop (const juce::String& path)
{
    const juce::ScopedLock held (soundLock);

    const auto& ids = importIds();
    const auto& state = parameters.state;

    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    juce::String name;
    if (! readAudioFile (juce::File (path), audio, sampleRate, name))
        return;

    AnalyserSettings settings;
    const double split = state.getProperty (ids.importLP, 600.0);
    settings.splitHz = std::isfinite (split) ? (float) juce::jlimit (1.0, 1.0e6, split) : 600.0f;
    settings.residualMode = (int) state.getProperty (ids.importMode, 0);

    AnalysisResult result;
    analyseSample (result, mixToMono (audio), sampleRate, settings);
    if (result.ok && result.residual.getNumSamples() > 0)
        setClickSample (makeNamedClick (std::move (result.residual), result.sampleRate, name + topSuffix), {});
}
