#include "processor/TamblorProcessor.h"

#include "state/EmbeddedAudio.h"
#include "state/MaskEncoding.h"
#include "state/SafeFiles.h"
#include "state/StateDocument.h"
#include "state/StateMigration.h"
#include "state/WaveTableEncoding.h"

#include <cfloat>
#include <cmath>
#include <cstring>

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
        sourceName { "sourceName" }, oscShape { "oscShape" },
        oscShapeWhole { "oscShapeWhole" };
};

const StateIds& ids()
{
    static const StateIds instance;
    return instance;
}

const juce::String factoryPrefix ("factory:");

// Embedded audio with the scale stored beside it. The writer stores the audio's peak when it is
// above full scale, else 1.0 (also what a missing scale means). No real recording is 24 dB over
// full scale: a larger scale, or one that is not a number, makes the payload unusable.
constexpr double maxEmbeddedScale = 16.0;

std::shared_ptr<ClickSample> decodeScaledAudio (const juce::ValueTree& state, const juce::Identifier& data,
    const juce::Identifier& scaleId, const juce::Identifier& name)
{
    const double scale = state.getProperty (scaleId, 1.0);
    if (! std::isfinite (scale) || scale > maxEmbeddedScale)
        return {};
    return decodeEmbeddedAudio (state[data].toString(), (float) scale, state[name].toString());
}

// Curves other than pitch hold levels 0..1 (per-knob curves their knob's position): one far
// beyond could only play dangerously loud, so it is not read.
constexpr float maxCurveLevel = 4.0f;

Envelope readLevelCurve (const juce::ValueTree& tree, const Envelope& fallback)
{
    auto curve = Envelope::fromValueTree (tree, fallback);
    for (const auto& p : curve.points)
        if (std::abs (p.v) > maxCurveLevel)
            return fallback;
    return curve;
}

// Our documents are a few levels deep with a few dozen attributes per element and some hundreds
// of elements (curve points mostly); a document far beyond that is not one of ours and is
// refused whole rather than walked at length. The live tree is copied whole on every save and
// parameter flush, so a vast one would keep the message thread busy for good.
constexpr int maxDocumentDepth = 32;
constexpr int maxAttributesPerElement = 1024;
constexpr int maxDocumentElements = 1 << 15;

bool isWithinDocumentBounds (const juce::XmlElement& xml, int depth, int& elements)
{
    if (depth > maxDocumentDepth || ++elements > maxDocumentElements || xml.getNumAttributes() > maxAttributesPerElement)
        return false;
    for (auto* child : xml.getChildIterator())
        if (! isWithinDocumentBounds (*child, depth + 1, elements))
            return false;
    return true;
}

// The document as a tree, as the framework's ValueTree::fromXml makes it but without binary
// attributes (names starting "base64:"), which no writer of ours makes: the framework would
// reserve whatever byte count such an attribute claims. Text elements have no tree form.
juce::ValueTree treeFromDocument (const juce::XmlElement& xml, const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    for (int i = 0, n = xml.getNumAttributes(); i < n; ++i)
    {
        const auto& name = xml.getAttributeName (i);
        if (name.isNotEmpty() && ! name.startsWithIgnoreCase ("base64:"))
            tree.setProperty (name, xml.getAttributeValue (i), nullptr);
    }
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement() && child->getTagName().isNotEmpty())
            tree.appendChild (treeFromDocument (*child, child->getTagName()), nullptr);
    return tree;
}

// Nesting depth, elements and attributes per element of an XML text, counted before it is
// parsed: the parser recurses per level, and every distinct attribute name goes into the
// framework's string pool, at a cost that grows with the square of their number. Attribute values
// cannot hold a raw '<', so the counts are exact outside comments and CDATA.
bool isShallowEnough (const char* text, size_t size)
{
    int depth = 0, attributes = 0, elements = 0;
    bool inTag = false;
    char quote = 0;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (inTag)
        {
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=' && ++attributes > maxAttributesPerElement)
                return false;
            else if (c == '>')
                inTag = false;
        }

        if (c == '<')
        {
            const char next = text[i + 1];
            if (next == '/')
            {
                --depth;
            }
            else if (next != '!' && next != '?')
            {
                if (++depth > maxDocumentDepth + 1 || ++elements > maxDocumentElements)
                    return false;
                inTag = true;
                attributes = 0;
            }
        }
        else if (c == '/' && text[i + 1] == '>')
        {
            --depth;
        }
    }
    return true;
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
    auto click = decodeScaledAudio (state, id.clickData, id.clickScale, id.clickName);
    if (click != nullptr)
        decodeClickMask (state[id.clickMask].toString(), click->audio.getNumSamples(), click->mask);
    return click;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateDocumentText (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    if (! isShallowEnough (utf8, std::strlen (utf8)))
        return {};
    return juce::parseXML (text);
}

bool isRestorableStateDocument (const juce::XmlElement& xml)
{
    int elements = 0;
    return xml.getTagName().equalsIgnoreCase ("TamblorState") && isWithinDocumentBounds (xml, 1, elements);
}

//==============================================================================
void TamblorProcessor::storeEnvelopesToState()
{
    const juce::ScopedLock held (soundLock);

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
    const juce::ScopedLock held (soundLock);

    if (! parameters.state.isValid())
        return {};

    storeEnvelopesToState();
    parameters.state.setProperty (ids().presetName, presetName, nullptr);

    // copyState flushes every parameter into its PARAM child and copies under the state's lock.
    return parameters.copyState().createXml();
}

void TamblorProcessor::loadEnvelopesFromState()
{
    const juce::ScopedLock held (soundLock);

    const auto& id = ids();
    const auto envelopes = parameters.state.getChildWithName (id.envelopes);

    EnvelopeSet set;
    set.pitch = Envelope::fromValueTree (envelopes.getChildWithName (id.pitch), makeDefaultPitchEnvelope());
    set.amp = readLevelCurve (envelopes.getChildWithName (id.amp), makeDefaultAmpEnvelope());
    set.clickAmp = readLevelCurve (envelopes.getChildWithName (id.clickAmp), makeDefaultClickAmpEnvelope());
    set.dist = readLevelCurve (envelopes.getChildWithName (id.dist), makeFlatEnvelope (1.0f));
    set.harm = readLevelCurve (envelopes.getChildWithName (id.harm), makeFlatEnvelope (1.0f));

    for (auto& curve : set.curves)
        curve = Envelope {};

    for (const auto& child : envelopes)
    {
        if (! child.hasType (id.curve))
            continue;
        const int index = paramCurveIndex (child[id.id].toString());
        if (index >= 0)
            set.curves[(size_t) index] = readLevelCurve (child, Envelope {});
    }

    setEnvelopeSet (std::move (set));
}

void TamblorProcessor::restoreState (const juce::XmlElement& xml)
{
    const juce::ScopedLock held (soundLock);

    const auto& id = ids();
    const auto stateType = parameters.state.getType();
    if (! isRestorableStateDocument (xml))
        return;

    restoring = true;

    // The live tree keeps its own type name whatever letter case the document used.
    auto tree = treeFromDocument (xml, stateType);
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
        source = decodeScaledAudio (state, id.sourceData, id.sourceScale, id.sourceName);
    publishSourceSample (source);

    lastImportSplit = parameters.getRawParameterValue ("importSplit")->load();

    // Nothing is re-analysed to replace missing or unusable tables.
    auto shape = decodeOscShape (state[id.oscShape].toString());
    if (shape != nullptr)
    {
        // Shapes saved before they were analysed to the kick's end keep their trimmed playback.
        shape->playsWhole = (int) state.getProperty (id.oscShapeWhole, 0) != 0;
        if (! shape->playsWhole)
            shape->trimBadCycles();
        shape->buildTail();
    }
    publishOscShape (shape);

    // Click: the first case that applies. Embedded audio is preferred to the file it came from.
    std::shared_ptr<ClickSample> embedded;
    if (! clickPath.startsWith (factoryPrefix) && clickData.isNotEmpty())
        embedded = decodeEmbeddedClick (state);

    // The last resort: the built-in click itself, which the document holds by absence.
    const auto installBuiltIn = [this]
    {
        if (builtInClick == nullptr)
            builtInClick = makeBuiltInClick();
        setClickSample (builtInClick, {});
    };

    if (embedded != nullptr)
    {
        // Installed as stored: the document already holds its properties.
        clickName = embedded->name;
        publishClickSample (std::move (embedded));
    }
    else if (isReadableRegularFile (importedTop))
        restoreImportedTop (importedTop);
    else if (clickPath.startsWith (factoryPrefix))
    {
        if (! installFactoryClick (clickPath.substring (factoryPrefix.length()), false))
            installBuiltIn();
    }
    else if (isReadableRegularFile (clickPath))
    {
        // Only an absolute path to a regular file is opened; one that cannot be read leaves the
        // previous click in place.
        installClickFile (juce::File (clickPath), false);
    }
    else
    {
        installBuiltIn();
    }

    ++changeCounter;
}

//==============================================================================
// A host may save and restore from a thread of its own, even while its UI thread (our message
// thread) waits for that thread: these calls hold only our own lock, which the coupling on the
// message thread takes just while it works on the state. Neither call is real-time.
void TamblorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock held (soundLock);

    // A host may save right after automating the length or a knob: let the pending coupling
    // (re-timed curves, knobs carried into their curves) land first, so the saved sound is the
    // one that plays.
    flushPendingCoupling();

    if (auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void TamblorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock held (soundLock);

    // Text after the framework's 8-byte header; a chunk nested too deep for the parser is refused.
    if (data == nullptr || sizeInBytes <= 8 || ! isShallowEnough (static_cast<const char*> (data) + 8, (size_t) sizeInBytes - 8))
        return;

    // Nothing may escape into the host: a chunk that runs out of memory leaves the restore where it
    // stopped, with every payload it reached already complete.
    try
    {
        if (auto xml = getXmlFromBinary (data, sizeInBytes))
            restoreState (*xml);
    }
    catch (const std::exception&)
    {
        restoring = false;
    }
}
