// Writes the factory preset archive and the wordmark into a resources folder:
//
//     borvane_resource_generator <resources folder>
//
// Each preset is built through the processor's own API from the default sound, written as the
// processor writes a preset, and then, unless it needs something the older document form cannot
// hold, given that older form (27 PARAM children, no cutVer, the older cut ranges, importLP and
// importMode). Every preset is read back into a new processor and rendered; the peak is printed.
// The output is the same on every run.

#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"
#include "state/EmbeddedAudio.h"

#include <BinaryData.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>

namespace
{
using Points = std::vector<EnvelopePoint>;

// Selects how buildPreset gives the document its click. The choice is written into the XML after
// the processor's state has been taken, so the processor that builds a preset keeps the built-in
// click, and the chosen one is first heard when measureKick restores the text.
enum class ClickSource
{
    builtIn,
    factoryPath, // clickSamplePath = "factory:Click N"
    embedded     // the factory click's audio as clickData, clickScale and clickName
};

// One preset as plain data, filled by position in presetSpecs, so the order of the fields matters.
// The trailing fields have defaults, which lets an entry stop after clickAmp: "Round Sub" then
// gets no harmonics, a full dist curve and the built-in click.
struct PresetSpec
{
    const char* name;
    bool currentForm;                                  // needs what the older form cannot hold
    std::vector<std::pair<const char*, float>> params; // plain values
    // The pitch curve decides for the whole group. If it is empty, buildPreset applies none of the
    // curves, harmonics and distMix included. If it is not, amp is copied without a check, so an
    // entry with a pitch curve needs an amp curve too; only clickAmp may then stay empty.
    Points pitch, amp, clickAmp;                       // empty: the default curve
    float harmonics = 0.0f;                            // flat harm curve (the oscHarm knob follows its peak)
    float distMix = 1.0f;                              // flat dist curve
    ClickSource click = ClickSource::builtIn;
    // Read only for factoryPath and embedded, where it completes the name "Click N"; 6 gives
    // "Click 6".
    int factoryClick = 0;
};

// Parameters that documents of the older form do not hold; they must stay at their defaults.
const char* const newerParams[] {"keytrack", "fxType", "fxNoise", "attackGain", "punchGain", "bodyGain",
    "tailGain", "bendUp", "bendDown", "porta", "legato", "glide",
    "eqShape", "distHP", "distLP", "importSplit"};

// Turns brace lists into envelope points. Each inner list needs at least two values, time and
// level, because both are read unchecked; a third is the curvature and counts as 0 when left out.
// So {0.06f, 140.0f, -0.35f} sets t, v and c, while {0.22f, 50.0f} gives c = 0.
Points pts (std::initializer_list<std::initializer_list<float>> list)
{
    Points out;
    for (const auto& p : list)
    {
        const auto* v = p.begin();
        EnvelopePoint e;
        e.t = v[0];
        e.v = v[1];
        e.c = p.size() > 2 ? v[2] : 0.0f;
        out.push_back (e);
    }
    return out;
}

// The list order is the order of the archive's entries. A name serves both as the presetName
// attribute and as the path in the archive, and "Default" is also compared literally elsewhere, so
// renaming that one changes how it is built and levelled. The outGain values of the other presets
// are only starting points, which writePresetArchive shifts to reach the common peak.
std::vector<PresetSpec> presetSpecs()
{
    return {
        // The processor's default sound, every knob at its default, with headroom in the level
        // curve: a clean, balanced kick.
        {"Default", true, {},
            pts ({{0.0f, 1200.0f, -0.55f}, {0.06f, 140.0f, -0.35f}, {0.22f, 50.0f}}),
            pts ({{0.0f, 0.7f}, {0.55f, 0.6f, 0.55f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 0.5f, 0.6f}, {0.08f, 0.0f}, {1.0f, 0.0f}})},

        {"Round Sub", false,
            {{"length", 1100.0f}, {"clickOn", 0.0f}, {"outGain", -1.0f}, {"masterHP", 28.0f}},
            pts ({{0.0f, 320.0f, -0.6f}, {0.05f, 62.0f, -0.2f}, {1.0f, 48.0f}}),
            pts ({{0.0f, 0.95f}, {0.5f, 0.8f, 0.4f}, {1.0f, 0.0f}}), {}},

        {"Tight Punch", false,
            {{"length", 420.0f}, {"clickGain", -3.0f}, {"distType", 1.0f}, {"distAmt", 0.25f},
                {"outGain", -3.0f}, {"oscH2", 0.6f}},
            pts ({{0.0f, 1400.0f, -0.6f}, {0.05f, 130.0f, -0.3f}, {0.3f, 56.0f}}),
            pts ({{0.0f, 1.0f}, {0.35f, 0.7f, 0.3f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.6f}, {0.1f, 0.0f}, {1.0f, 0.0f}}), 0.15f, 1.0f, ClickSource::factoryPath, 6},

        {"Orvalle Kicks/808 Boom", false,
            {{"length", 1900.0f}, {"clickGain", -9.0f}, {"clickLP", 6000.0f}, {"distType", 1.0f},
                {"distAmt", 0.15f}, {"outGain", -2.0f}},
            pts ({{0.0f, 190.0f, -0.5f}, {0.03f, 55.0f, -0.3f}, {1.0f, 44.0f}}),
            pts ({{0.0f, 1.0f}, {0.3f, 0.85f, 0.5f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.5f}, {0.03f, 0.0f}, {1.0f, 0.0f}}), 0.05f, 1.0f, ClickSource::factoryPath, 9},

        {"Orvalle Kicks/Techno Punch", false,
            {{"length", 380.0f}, {"clickGain", -2.0f}, {"distType", 2.0f}, {"distAmt", 0.35f},
                {"distMix", 0.6f}, {"outGain", -4.0f}, {"oscH3", 0.3f}},
            pts ({{0.0f, 900.0f, -0.5f}, {0.06f, 120.0f, -0.4f}, {0.35f, 54.0f}}),
            pts ({{0.0f, 1.0f}, {0.25f, 0.8f, 0.2f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.7f}, {0.12f, 0.0f}, {1.0f, 0.0f}}), 0.2f, 0.6f, ClickSource::factoryPath, 1},

        {"Orvalle Kicks/Hardstyle Screech", true,
            {{"length", 750.0f}, {"fxType", 5.0f}, {"distAmt", 0.75f}, {"distGain", -4.0f},
                {"clickGain", 2.0f}, {"outGain", -6.0f}, {"eqShape", 3.0f}, {"punchGain", 3.0f},
                {"tailGain", -4.0f}, {"masterHP", 35.0f}, {"masterHPSlope", 3.0f}},
            pts ({{0.0f, 2600.0f, -0.5f}, {0.04f, 170.0f, -0.2f}, {0.2f, 62.0f}, {1.0f, 55.0f}}),
            pts ({{0.0f, 1.0f}, {0.6f, 0.9f, 0.6f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.4f}, {0.15f, 0.0f}, {1.0f, 0.0f}}), 0.35f, 1.0f, ClickSource::factoryPath, 11},

        {"Orvalle Kicks/Industrial Grind", false,
            {{"length", 560.0f}, {"distType", 4.0f}, {"distAmt", 0.7f},
                {"clickGain", 1.0f}, {"outGain", -5.0f}, {"masterLP", 9000.0f}},
            pts ({{0.0f, 1600.0f, -0.4f}, {0.05f, 150.0f, -0.3f}, {0.4f, 58.0f}}),
            pts ({{0.0f, 1.0f}, {0.45f, 0.9f, 0.5f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.3f}, {0.2f, 0.0f}, {1.0f, 0.0f}}), 0.4f, 0.85f, ClickSource::embedded, 4},

        {"Orvalle Kicks/Lo-Fi Thud", false,
            {{"length", 460.0f}, {"distType", 3.0f}, {"distAmt", 0.3f}, {"clickGain", -8.0f},
                {"clickLP", 3500.0f}, {"masterLP", 2400.0f}, {"masterLPSlope", 2.0f}, {"outGain", -1.0f}},
            pts ({{0.0f, 420.0f, -0.5f}, {0.08f, 75.0f, -0.2f}, {0.5f, 54.0f}}),
            pts ({{0.0f, 0.9f}, {0.3f, 0.6f, 0.3f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.5f}, {0.1f, 0.0f}, {1.0f, 0.0f}}), 0.0f, 1.0f, ClickSource::factoryPath, 9},

        {"Orvalle Kicks/Trap Drop", false,
            {{"length", 950.0f}, {"clickGain", -4.0f}, {"outGain", -2.0f}, {"masterHP", 25.0f},
                {"distType", 1.0f}, {"distAmt", 0.2f}},
            pts ({{0.0f, 240.0f, -0.4f}, {0.08f, 66.0f, 0.0f}, {1.0f, 36.0f}}),
            pts ({{0.0f, 1.0f}, {0.6f, 0.75f, 0.5f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.6f}, {0.05f, 0.0f}, {1.0f, 0.0f}}), 0.1f, 1.0f, ClickSource::factoryPath, 8},

        {"Orvalle Kicks/Metal Click", false,
            {{"length", 320.0f}, {"clickGain", 3.0f}, {"clickHP", 800.0f}, {"outGain", -4.0f},
                {"oscH2", 0.4f}, {"oscH4", 0.3f}},
            pts ({{0.0f, 1500.0f, -0.6f}, {0.05f, 160.0f, -0.3f}, {0.3f, 70.0f}}),
            pts ({{0.0f, 1.0f}, {0.2f, 0.65f, 0.2f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.2f}, {0.35f, 0.0f}, {1.0f, 0.0f}}), 0.3f, 1.0f, ClickSource::factoryPath, 5},

        {"Orvalle Kicks/Deep House", false,
            {{"length", 520.0f}, {"clickGain", -5.0f}, {"outGain", -2.0f}, {"oscH2", 0.5f}},
            pts ({{0.0f, 620.0f, -0.5f}, {0.07f, 95.0f, -0.3f}, {0.5f, 58.0f}}),
            pts ({{0.0f, 0.95f}, {0.4f, 0.75f, 0.4f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.5f}, {0.1f, 0.0f}, {1.0f, 0.0f}}), 0.1f, 1.0f, ClickSource::embedded, 7},

        {"Orvalle Kicks/Gabber Distort", false,
            {{"length", 600.0f}, {"distType", 2.0f}, {"distAmt", 0.95f},
                {"clickGain", -2.0f}, {"outGain", -6.0f}, {"oscDrive", 0.5f}},
            pts ({{0.0f, 2000.0f, -0.5f}, {0.04f, 180.0f, -0.3f}, {0.25f, 66.0f}, {1.0f, 60.0f}}),
            pts ({{0.0f, 1.0f}, {0.7f, 0.95f, 0.6f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.5f}, {0.1f, 0.0f}, {1.0f, 0.0f}}), 0.25f, 1.0f, ClickSource::factoryPath, 2},

        {"Orvalle Kicks/Air Kick", false,
            {{"length", 480.0f}, {"clickGain", -1.0f}, {"outGain", -2.0f}, {"clickPitch", 2.0f}},
            pts ({{0.0f, 800.0f, -0.5f}, {0.05f, 110.0f, -0.2f}, {0.4f, 52.0f}}),
            pts ({{0.0f, 1.0f}, {0.5f, 0.7f, 0.5f}, {1.0f, 0.0f}}),
            pts ({{0.0f, 1.0f, 0.6f}, {0.08f, 0.0f}, {1.0f, 0.0f}}), 0.0f, 1.0f, ClickSource::factoryPath, 10},
    };
}

//==============================================================================
void resetToDefaultSound (TamblorProcessor& p)
{
    // Both getDefaultValue and setValueNotifyingHost work in the normalised 0 to 1 range, so no
    // conversion to plain values is needed here.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    // This tool runs no message loop, so updates the processor has queued are carried out only by
    // explicit calls like this one. Flushing before the envelopes are replaced keeps work left
    // over from the parameter changes from acting on the new curves.
    p.handleUpdateNowIfNeeded();
    p.setEnvelopeSet (EnvelopeSet {});
    p.handleUpdateNowIfNeeded();

    p.resetClickToBuiltIn();
    p.presetName = {};
}

// Ends the process at once with status 1. Since presets.zip is written only after every preset has
// been built, a preset that fails a check leaves an existing archive as it was.
[[noreturn]] void fail (const juce::String& message)
{
    std::fprintf (stderr, "resource generator: %s\n", message.toRawUTF8());
    std::exit (1);
}

// The older document form: 27 PARAM children, no cutVer, cut values in the older range.
void makeOlderForm (juce::XmlElement& doc, TamblorProcessor& p, const char* name)
{
    // A parameter may be dropped only while it holds its default, since the older form has no
    // place to record another value. The comparison uses normalised values with a small tolerance
    // for float rounding. A preset that moves one of these parameters must set currentForm, or the
    // run stops here.
    for (auto* id : newerParams)
    {
        // fxType follows distType; a document without it takes distType's value when restored.
        auto* param = p.parameters.getParameter (id);
        const bool linked = std::string (id) == "fxType" && p.getParameterValue ("fxType") == p.getParameterValue ("distType");
        if (! linked && std::abs (param->getValue() - param->getDefaultValue()) > 1.0e-6f)
            fail (juce::String (name) + ": " + id + " needs the current form");
        if (auto* child = doc.getChildByAttribute ("id", id))
            doc.removeChildElement (child, true);
    }

    // Three cases: from 16999 Hz the filter counts as open and is stored as 12000, below 11900 the
    // value is kept, and anything between is refused because it would be lost near the older top.
    // "Lo-Fi Thud" keeps its 2400 Hz; a cutoff of 14000 Hz would stop the run.
    if (auto* lp = doc.getChildByAttribute ("id", "masterLP"))
    {
        const double hz = lp->getDoubleAttribute ("value");
        if (hz >= 16999.0)
            lp->setAttribute ("value", 12000.0); // the older range's top: fully open
        else if (hz >= 11900.0)
            fail (juce::String (name) + ": masterLP above the older range");
    }
    // Only slope choices 0 and 2 are accepted for the older form. "Lo-Fi Thud" passes with
    // masterLPSlope 2, while "Hardstyle Screech" uses masterHPSlope 3 and so is marked
    // currentForm. Both PARAM children must be present, as the lookup result is used directly.
    for (auto* id : {"masterHPSlope", "masterLPSlope"})
    {
        const int slope = juce::roundToInt (doc.getChildByAttribute ("id", id)->getDoubleAttribute ("value"));
        if (slope != 0 && slope != 2)
            fail (juce::String (name) + ": " + id + " needs the current form");
    }

    doc.removeAttribute ("cutVer");
    doc.setAttribute ("importLP", 600.0);
    doc.setAttribute ("importMode", 0);

    // Guards newerParams against falling behind the processor. If the document gains a PARAM child
    // that the list does not name, 28 remain after the removal and the run stops instead of
    // writing a mixed form.
    int params = 0;
    for (auto* child : doc.getChildWithTagNameIterator ("PARAM"))
        params += child != nullptr ? 1 : 0;
    if (params != 27)
        fail (juce::String (name) + ": " + juce::String (params) + " PARAM children");
}

// Builds one preset from scratch in its own processor, so nothing carries over between presets or
// between the two builds of the same preset. outGainOffset is added on top of the outGain in the
// spec. The result is the document as text, ready for measureKick or the archive.
juce::String buildPreset (const PresetSpec& spec, float outGainOffset)
{
    TamblorProcessor p;
    resetToDefaultSound (p);

    if (spec.currentForm && std::string (spec.name) != "Default")
        p.seedStateSettings();

    // Length first: a change of length re-times the curves laid out before it.
    for (const auto& [id, value] : spec.params)
        if (std::string (id) == "length")
            p.setParameterValue (id, value);
    // Carries out the re-timing caused by the new length before the other parameters are set. The
    // loop below sets length once more, but to the same value.
    p.handleUpdateNowIfNeeded();
    for (const auto& [id, value] : spec.params)
        p.setParameterValue (id, value);
    // Has to follow the loop, which would otherwise overwrite it. With outGain at -1.0 in the spec
    // and an offset of 0.4, the preset gets -0.6.
    if (outGainOffset != 0.0f)
        p.setParameterValue ("outGain", p.getParameterValue ("outGain") + outGainOffset);
    // Settles all parameter work before the spec's curves go in, so that a pending change of
    // length cannot re-time them; their times are meant as written.
    p.handleUpdateNowIfNeeded();

    if (! spec.pitch.empty())
    {
        // Starts from a default set, so an empty clickAmp, as in "Round Sub", keeps the default
        // click curve.
        EnvelopeSet set;
        set.pitch.kind = EnvelopeKind::pitch;
        set.pitch.points = spec.pitch;
        set.amp.points = spec.amp;
        if (! spec.clickAmp.empty())
            set.clickAmp.points = spec.clickAmp;
        set.harm = makeFlatEnvelope (spec.harmonics);
        set.dist = makeFlatEnvelope (spec.distMix);
        p.setEnvelopeSet (set);
        p.handleUpdateNowIfNeeded();
    }

    // Taken after the last flush, so that the document holds the final parameters and curves.
    // Later changes are made to the XML alone and do not reach the processor.
    auto doc = p.createStateXml();
    doc->setAttribute ("presetName", spec.name);

    if (spec.click == ClickSource::factoryPath)
    {
        doc->setAttribute ("clickSamplePath", "factory:Click " + juce::String (spec.factoryClick));
    }
    else if (spec.click == ClickSource::embedded)
    {
        const auto click = readFactoryClick ("Click " + juce::String (spec.factoryClick));
        if (click == nullptr)
            fail ("cannot read factory click " + juce::String (spec.factoryClick));
        // The encoder is handed scale before the attribute is written, so clickScale records the
        // factor that belongs to clickData. Keep the two lines in this order.
        float scale = 1.0f;
        doc->setAttribute ("clickData", encodeEmbeddedAudio (*click, scale));
        doc->setAttribute ("clickScale", (double) scale);
        doc->setAttribute ("clickName", click->name);
    }

    if (! spec.currentForm)
        makeOlderForm (*doc, p, spec.name);

    // PARAM children sorted by ID in byte order, as the parameter state creates them.
    struct ById
    {
        // Puts PARAM children ahead of all others. Two children that are both something else
        // compare as equal, and the true passed to sortChildElements keeps such children in their
        // existing order.
        static int compareElements (const juce::XmlElement* a, const juce::XmlElement* b)
        {
            if (! a->hasTagName ("PARAM") || ! b->hasTagName ("PARAM"))
                return a->hasTagName ("PARAM") ? -1 : (b->hasTagName ("PARAM") ? 1 : 0);
            return a->getStringAttribute ("id").compare (b->getStringAttribute ("id"));
        }
    } byId;
    doc->sortChildElements (byId, true);

    juce::MemoryOutputStream out;
    doc->writeTo (out, juce::XmlElement::TextFormat());
    return out.toString();
}

// What measureKick reports. A silent render keeps both starting values: -200 dB and 0 ms.
struct KickLevels
{
    float peakDb = -200.0f;
    float decayMs = 0.0f; // until the level stays 60 dB below the peak
};

// One note of the document as a new processor plays it.
KickLevels measureKick (const juce::String& text)
{
    // Restoring the text into a fresh processor tests the document itself, not the state of the
    // processor that wrote it. The text must be valid XML, because the parsed result is used
    // without a check.
    TamblorProcessor p;
    auto xml = juce::parseXML (text);
    p.restoreState (*xml);
    p.handleUpdateNowIfNeeded();

    constexpr int blockSize = 512;
    // 44100 * 3.2 / 512 is 275.6, cut to 275 whole blocks or about 3.19 s, which leaves room after
    // the longest preset length of 1900 ms.
    const int blocks = (int) (44100.0 * 3.2 / blockSize);
    p.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> blockPeaks;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // The note starts at the first sample of the first block and no note-off follows, so the
        // decay measured is that of a held note.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);
        p.processBlock (block, midi);
        blockPeaks.push_back (block.getMagnitude (0, blockSize));
    }

    KickLevels levels;
    const float peak = *std::max_element (blockPeaks.begin(), blockPeaks.end());
    levels.peakDb = juce::Decibels::gainToDecibels (peak, -200.0f);
    // Walks back from the end to the last block above a thousandth of the peak, which is -60 dB.
    // The decay is the end of that block, so it moves in steps of 11.6 ms: if block 99 is the last
    // loud one, 100 * 512 / 44.1 gives 1161 ms. With a silent render no block passes the strict
    // comparison.
    for (size_t b = blockPeaks.size(); b-- > 0;)
    {
        if (blockPeaks[b] > peak * 0.001f)
        {
            levels.decayMs = (float) ((double) (b + 1) * blockSize / 44.1);
            break;
        }
    }
    return levels;
}

// Builds, levels and reports each preset, and collects the whole archive in memory before the
// target file is touched.
void writePresetArchive (const juce::File& target)
{
    constexpr float targetPeakDb = -1.0f;
    // A fixed time keeps the archive the same on every run.
    const juce::Time stamp (2025, 0, 1, 12, 0, 0, 0, true);
    juce::ZipFile::Builder builder;
    bool folderAdded = false;

    for (const auto& spec : presetSpecs())
    {
        const juce::String name (spec.name);
        if (name.containsChar ('/') && ! folderAdded)
        {
            // Adds an explicit, empty folder entry, "Orvalle Kicks/", ahead of the first preset
            // inside it. The slash is kept because it marks the entry as a folder. This happens
            // once, so the presets are expected to share a single folder.
            builder.addEntry (new juce::MemoryInputStream (nullptr, 0, false), 0,
                name.upToFirstOccurrenceOf ("/", true, false), stamp);
            folderAdded = true;
        }
        // Every kick but the default one peaks at the same level; the output gain sets it.
        auto text = buildPreset (spec, 0.0f);
        // The first build is measured and the second corrects its gain, rounded to 0.1 dB. A peak
        // of -3.27 dB needs 2.27, so the offset becomes 2.3. This relies on the peak following
        // outGain dB for dB, which holds only if nothing after that gain limits the signal.
        if (std::string (spec.name) != "Default")
            text = buildPreset (spec, std::round ((targetPeakDb - measureKick (text).peakDb) * 10.0f) / 10.0f);
        // Measures the final text again, so the printed figures describe what is stored and show
        // whether the correction reached its target.
        const auto levels = measureKick (text);
        std::printf ("%-36s %s %6.1f dBFS %6.0f ms\n", spec.name, spec.currentForm ? "current" : "older  ", levels.peakDb, levels.decayMs);
        auto block = std::make_unique<juce::MemoryBlock> (text.toRawUTF8(), text.getNumBytesAsUTF8());
        builder.addEntry (new juce::MemoryInputStream (*block.release(), true), 9, name + ".tbpreset", stamp);
    }

    juce::MemoryOutputStream zip;
    // The target is replaced only if the archive was assembled without error, as the second call
    // is skipped when the first one fails.
    if (! builder.writeToStream (zip, nullptr) || ! target.replaceWithData (zip.getData(), zip.getDataSize()))
        fail ("cannot write " + target.getFullPathName());
}

// Draws the two words side by side and saves them as a PNG. The image size comes from the measured
// text, so it depends on the font that JUCE finds under this name on the machine.
void writeWordmark (const juce::File& target)
{
    // The program's palette: light text and the teal accent, on transparency.
    const juce::Colour text (0xffe8eaed), accent (0xff4cc4a6);
    const juce::Font maker ("DejaVu Sans", 64.0f, juce::Font::bold);
    const juce::Font audio ("DejaVu Sans", 64.0f, juce::Font::plain);
    const juce::String first ("Orvalle"), second ("Audio");

    const float gap = 18.0f, pad = 6.0f;
    const float w1 = maker.getStringWidthFloat (first), w2 = audio.getStringWidthFloat (second);
    const int width = (int) std::ceil (pad * 2 + w1 + gap + w2);
    // The extra 10 pixels make room for the accent rule, which starts 2 below the text box and is
    // 5 high.
    const int height = (int) std::ceil (maker.getHeight() + pad * 2 + 10.0f);

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The enclosing block ends the drawing context before the image is encoded, so that all
        // drawing has reached the pixels.
        juce::Graphics g (image);
        g.setColour (text);
        g.setFont (maker);
        // The 2 extra pixels of width keep rounding of the measured width from cutting off the
        // last letter.
        g.drawText (first, juce::Rectangle<float> (pad, pad, w1 + 2, maker.getHeight()), juce::Justification::left, false);
        g.setColour (accent);
        g.setFont (audio);
        g.drawText (second, juce::Rectangle<float> (pad + w1 + gap, pad, w2 + 2, audio.getHeight()), juce::Justification::left, false);
        // A short accent rule under the name.
        g.fillRoundedRectangle (pad + 2.0f, pad + maker.getHeight() + 2.0f, w1 * 0.35f, 5.0f, 2.5f);
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png) || ! target.replaceWithData (png.getData(), png.getDataSize()))
        fail ("cannot write " + target.getFullPathName());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: borvane_resource_generator <resources folder>\n");
        return 2;
    }

    // Must outlive every processor and all drawing below, since it sets up JUCE's message manager
    // and tears it down when main returns.
    const juce::ScopedJuceInitialiser_GUI juce;

    // The processors made here must not touch the real Documents folder.
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("borvane-generator", {}, false);
    sandbox.createDirectory();
    // Both variables have to be set before the first processor is created. The final 1 replaces
    // any value inherited from the shell.
    setenv ("BORVANE_DOCUMENTS_DIR", sandbox.getFullPathName().toRawUTF8(), 1);
    setenv ("BORVANE_COMMON_DATA_DIR", sandbox.getFullPathName().toRawUTF8(), 1);

    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    writePresetArchive (folder.getChildFile ("presets.zip"));
    writeWordmark (folder.getChildFile ("orvalle-wordmark.png"));

    // Runs after both writers have returned, when all the processors that used the folder have
    // been destroyed.
    sandbox.deleteRecursively();
    return 0;
}
