#include "processor/TamblorProcessor.h"

#include "state/EmbeddedAudio.h"
#include "state/MaskEncoding.h"
#include "state/StateMigration.h"
#include "state/WaveTableEncoding.h"

#include <cfloat>
#include <cmath>

namespace
{
// Property and element names of the state document, made once.
struct StateIds
{
    const juce::Identifier envelopes { "envelopes" }, pitch { "pitch" }, amp { "amp" },
        clickAmp { "clickAmp" }, dist { "dist" }, harm { "harm" }, curve { "curve" }, id { "id" },
        param { "PARAM" }, value { "value" }, presetName { "presetName" },
        importedTop { "importedTop" }, clickSamplePath { "clickSamplePath" },
        clickData { "clickData" }, clickScale { "clickScale" }, clickName { "clickName" },
        clickMask { "clickMask" }, sourceData { "sourceData" }, sourceScale { "sourceScale" },
        sourceName { "sourceName" }, oscShape { "oscShape" };
};

const StateIds& ids()
{
    static const StateIds instance;
    return instance;
}

const juce::String factoryPrefix ("factory:");

// A stored scale; the writer stores 1.0 for audio within full scale, so that is the default.
float readScale (const juce::ValueTree& state, const juce::Identifier& property)
{
    return (float) (double) state.getProperty (property, 1.0);
}

// A PARAM value the parameter can take: a number that fits a float. Anything else (not a
// number, infinite, or beyond float range) gets the parameter's default.
bool isUsableParamValue (const juce::var& v)
{
    const double d = v;
    return std::isfinite (d) && std::abs (d) <= (double) FLT_MAX;
}

// Restore step 4: every parameter has a PARAM child with a usable value, so that one missing
// from the document takes its default rather than keeping the value it had before.
void completeParameterChildren (juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& params)
{
    const auto& id = ids();
    for (auto* p : params)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        auto child = state.getChildWithProperty (id.id, ranged->paramID);
        if (! child.isValid())
        {
            child = juce::ValueTree (id.param);
            child.setProperty (id.id, ranged->paramID, nullptr);
            state.appendChild (child, nullptr);
        }

        if (! child.hasProperty (id.value) || ! isUsableParamValue (child[id.value]))
            child.setProperty (id.value, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }
}

// Restore step 15.1: the click embedded in the document, with its mask when that fits.
std::shared_ptr<ClickSample> decodeEmbeddedClick (const juce::ValueTree& state)
{
    const auto& id = ids();
    auto click = decodeEmbeddedAudio (state[id.clickData].toString(), readScale (state, id.clickScale),
                                      state[id.clickName].toString());
    if (click != nullptr)
        decodeClickMask (state[id.clickMask].toString(), click->audio.getNumSamples(), click->mask);
    return click;
}
} // namespace

//==============================================================================
void TamblorProcessor::storeEnvelopesToState()
{
    const auto& id = ids();
    const auto set = getEnvelopeSet();

    auto envelopes = parameters.state.getOrCreateChildWithName (id.envelopes, nullptr);
    envelopes.removeAllChildren (nullptr);
    if (set == nullptr)
        return;

    const std::pair<const Envelope*, const juce::Identifier*> mainCurves[] {
        { &set->pitch, &id.pitch }, { &set->amp, &id.amp }, { &set->clickAmp, &id.clickAmp },
        { &set->dist, &id.dist }, { &set->harm, &id.harm }
    };
    for (const auto& [curve, name] : mainCurves)
        envelopes.appendChild (curve->toValueTree (*name), nullptr);

    for (int i = 0; i < EnvelopeSet::numCurves; ++i)
    {
        if (! set->curveActive[(size_t) i])
            continue;
        auto tree = set->curves[(size_t) i].toValueTree (id.curve);
        tree.setProperty (id.id, juce::String (paramCurveIds[(size_t) i]), nullptr);
        envelopes.appendChild (tree, nullptr);
    }
}

std::unique_ptr<juce::XmlElement> TamblorProcessor::createStateXml()
{
    if (! parameters.state.isValid())
        return {};

    storeEnvelopesToState();
    parameters.state.setProperty (ids().presetName, presetName, nullptr);

    // copyState flushes every parameter into its PARAM child and copies under the state's lock.
    return parameters.copyState().createXml();
}

void TamblorProcessor::loadEnvelopesFromState()
{
    const auto& id = ids();
    const auto envelopes = parameters.state.getChildWithName (id.envelopes);

    EnvelopeSet set;
    set.pitch = Envelope::fromValueTree (envelopes.getChildWithName (id.pitch), makeDefaultPitchEnvelope());
    set.amp = Envelope::fromValueTree (envelopes.getChildWithName (id.amp), makeDefaultAmpEnvelope());
    set.clickAmp = Envelope::fromValueTree (envelopes.getChildWithName (id.clickAmp), makeDefaultClickAmpEnvelope());
    set.dist = Envelope::fromValueTree (envelopes.getChildWithName (id.dist), makeFlatEnvelope (1.0f));
    set.harm = Envelope::fromValueTree (envelopes.getChildWithName (id.harm), makeFlatEnvelope (1.0f));

    for (auto& curve : set.curves)
        curve = Envelope {};

    for (const auto& child : envelopes)
    {
        if (! child.hasType (id.curve))
            continue;
        const int index = paramCurveIndex (child[id.id].toString());
        if (index >= 0)
            set.curves[(size_t) index] = Envelope::fromValueTree (child, Envelope {});
    }

    setEnvelopeSet (std::move (set));
}

void TamblorProcessor::restoreState (const juce::XmlElement& xml)
{
    const auto& id = ids();
    const auto stateType = parameters.state.getType();
    if (! xml.getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    restoring = true;

    // The live tree keeps its own type name whatever letter case the document used.
    auto tree = juce::ValueTree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (xml), nullptr);
    migrateState (tree);

    completeParameterChildren (tree, getParameters());

    parameters.replaceState (tree);
    parameters.state.addListener (this);

    applyStateSettings();

    // A document from before the FX type keeps its distortion.
    const float fxType = parameters.getRawParameterValue ("fxType")->load();
    const float distType = parameters.getRawParameterValue ("distType")->load();
    if (fxType < 0.5f && distType > 0.5f)
        setParameterValue ("fxType", distType);

    restoring = false;
    layoutLength = getParameterSnapshot().length;

    presetName = parameters.state[id.presetName].toString();

    loadEnvelopesFromState();

    const auto& state = parameters.state;
    const auto importedTop = state[id.importedTop].toString();
    const auto clickPath = state[id.clickSamplePath].toString();
    const auto clickData = state[id.clickData].toString();
    const auto sourceData = state[id.sourceData].toString();

    std::shared_ptr<ClickSample> source;
    if (sourceData.isNotEmpty())
        source = decodeEmbeddedAudio (sourceData, readScale (state, id.sourceScale), state[id.sourceName].toString());
    publishSourceSample (source);

    lastImportSplit = parameters.getRawParameterValue ("importSplit")->load();

    // Nothing is re-analysed to replace missing or unusable tables.
    auto shape = decodeOscShape (state[id.oscShape].toString());
    if (shape != nullptr)
    {
        shape->trimBadCycles();
        shape->buildTail();
    }
    publishOscShape (shape);

    // Click: the first case that applies. Embedded audio is preferred to the file it came from.
    std::shared_ptr<ClickSample> embedded;
    if (! clickPath.startsWith (factoryPrefix) && clickData.isNotEmpty())
        embedded = decodeEmbeddedClick (state);

    if (embedded != nullptr)
    {
        // Installed as stored: the document already holds its properties.
        clickName = embedded->name;
        publishClickSample (embedded);
    }
    else if (importedTop.isNotEmpty() && juce::File::isAbsolutePath (importedTop) && juce::File (importedTop).existsAsFile())
    {
        // The click is cut again from the imported file once the import path exists; until then
        // it stays as it was, as after a failed analysis.
    }
    else if (clickPath.isNotEmpty() && ! clickPath.startsWith (factoryPrefix)
             && juce::File::isAbsolutePath (clickPath) && juce::File (clickPath).existsAsFile())
    {
        // A user click file is read by the click library (loadClickFile); until then the click
        // stays as it was, as after a file that cannot be read.
    }
    else
    {
        // Factory clicks come from the click library (loadFactoryClick); until it exists they,
        // like every click that cannot be found, fall back to the built-in click. The library's
        // setClickSample will also record it in the state.
        auto builtIn = builtInClick != nullptr ? copyClickSample (*builtInClick) : makeBuiltInClick();
        clickName = builtIn->name;
        publishClickSample (builtIn);
    }

    ++changeCounter;
}

//==============================================================================
// A host may save and restore from its own thread while the framework's message thread (in a
// plug-in on Linux, a thread of its own until the host attaches its run loop) runs the coupling
// and empties the retired payloads: both work on the same state, so the message thread is held
// meanwhile. Neither call is real-time.
void TamblorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::MessageManagerLock messageThreadHeld;

    // A host may save right after automating the length or a knob: let the pending coupling
    // (re-timed curves, knobs carried into their curves) land first, so the saved sound is the
    // one that plays.
    if (messageThreadHeld.lockWasGained())
        handleUpdateNowIfNeeded();

    if (auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void TamblorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::MessageManagerLock messageThreadHeld;
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        restoreState (*xml);
}
