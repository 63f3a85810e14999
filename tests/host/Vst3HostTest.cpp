/*
 * Loads the built plug-in through the framework's VST3 hosting layer and checks what a host sees
 * of it: description, parameters, buses, latency, audio and saved state. Nearly every test starts
 * from its own instance made by HostedPlugin::load(), so no sound carries over between tests. The
 * state helpers unwrap the host's chunk to reach the plug-in's XML document and wrap an altered
 * one back in, while the render helpers turn fixed MIDI sequences into buffers that can be
 * compared sample by sample. Parameter, state and latency changes need a spell of the message loop
 * or some processed blocks before they are read back.
 */
#include "HostedPlugin.h"

#include <cmath>

namespace
{
// This table and the two below are parallel: one index describes one parameter in all three. Index
// 32, for instance, is "Output" with the label "dB" and the default text "-2.0". A new parameter
// needs an entry at the same position in each, and the count of 43 in the test raised with it.
const char* const expectedNames[] {
    "Length", "Pitch Offset", "Keytrack", "Velocity Amt", "Osc On", "Harmonics", "Harmonic 2",
    "Harmonic 3", "Harmonic 4", "Osc Drive", "Osc Gain", "Osc Phase", "Click On", "Click Gain",
    "Click Pitch", "Click Start", "Click Length", "Click HP", "Click LP", "Import Split", "Attack",
    "Punch", "Body", "Tail", "Dist Type", "FX Type", "Analog Noise", "Dist Amount", "Dist Mix",
    "Dist Gain", "Dist HP", "Dist LP", "Output", "Low Cut", "High Cut", "Low Cut Slope",
    "High Cut Slope", "Shape", "Bend Up", "Bend Down", "Portamento", "Legato", "Glide"
};

// An empty label does not mean the value has no unit: the two slopes carry theirs inside the value
// text ("12 dB"), so their label stays empty.
const char* const expectedLabels[] {
    "ms", "st", "", "", "", "", "", "", "", "", "dB", "", "", "dB", "st", "", "", "Hz", "Hz", "Hz",
    "dB", "dB", "dB", "dB", "", "", "", "", "", "dB", "Hz", "Hz", "dB", "Hz", "Hz", "", "", "", "st",
    "st", "", "", "ms"
};

// These are the texts of a freshly loaded instance with nothing set, so they pin the defaults as
// well as the number of decimals shown.
const char* const expectedDefaultTexts[] {
    "600", "0.0", "Off", "0.50", "On", "0.00", "1.00", "0.00", "0.00", "0.00", "0.0", "0.00", "On",
    "0.0", "0.0", "0.00", "1.00", "20", "20000", "600", "0.0", "0.0", "0.0", "0.0", "Off", "Off",
    "On", "0.30", "1.00", "0.0", "20", "20000", "-2.0", "20", "17000", "12 dB", "12 dB", "0.00",
    "2.0", "2.0", "Off", "Off", "50"
};
} // namespace

TEST (Vst3Host, DescribesThePlugin)
{
    // Checked first because describe() answers a bundle it finds nothing in with an empty
    // description, which would make every expectation below fail without saying why.
    ASSERT_TRUE (HostedPlugin::bundle().isDirectory()) << HostedPlugin::bundle().getFullPathName();
    const auto d = HostedPlugin::describe();
    EXPECT_EQ (d.name, "Borvane");
    EXPECT_EQ (d.manufacturerName, "Orvalle Audio");
    EXPECT_EQ (d.version, "1.0.4");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Drum|Synth");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Host, ExposesTheParametersInOrder)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    // The bypass parameter and those that cannot be automated are left out, so the remaining ones
    // can be matched to the tables by position alone.
    juce::Array<juce::AudioProcessorParameter*> automatable;
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable() && p != plugin->getBypassParameter())
            automatable.add (p);

    // Fatal on purpose: the loop indexes this array and the three tables up to 42.
    ASSERT_EQ (automatable.size(), 43);
    for (int i = 0; i < 43; ++i)
    {
        SCOPED_TRACE (expectedNames[i]);
        EXPECT_EQ (automatable[i]->getName (100), expectedNames[i]);
        EXPECT_EQ (automatable[i]->getLabel(), expectedLabels[i]);
        EXPECT_EQ (automatable[i]->getCurrentValueAsText(), expectedDefaultTexts[i]);
    }
}

TEST (Vst3Host, MidiBusesAndLatency)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 3.0, 1.0e-6);

    // The layouts hold an output bus and no input, as befits an instrument; mono and stereo must
    // both be accepted.
    for (auto set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout)) << set.getDescription();
    }
    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (surround));

    // Both latencies are the same time of about 1.5 ms: 0.0015 * 44100 = 66.15, counted as 66
    // samples, and 0.0015 * 48000 = 72.
    const struct
    {
        double rate;
        int latency;
    } cases[] { { 44100.0, 66 }, { 48000.0, 72 } };
    for (const auto& c : cases)
    {
        // The new rate is set before the prepare, and the latency is read only after the message
        // loop has run; read straight away it could still be the earlier one.
        plugin->setRateAndBufferSizeDetails (c.rate, 512);
        plugin->prepareToPlay (c.rate, 512);
        // The plug-in announces a new latency through the host's component handler.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (plugin->getLatencySamples(), c.latency) << c.rate;
        plugin->releaseResources();
    }
}

TEST (Vst3Host, ProcessesMidiAndKeepsItsState)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    // 20 blocks of 512 samples are about 232 ms, shorter than the default 600 ms note, so the
    // state below is saved and loaded while the kick is still in progress.
    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 10);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    // The round trip goes through the same instance and nothing is compared afterwards; the call
    // pair just has to complete. Comparing the restored sound is left to the tests further down.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->releaseResources();
}

//==============================================================================
// The sound in the host's project: the plug-in's own chunk travels inside the host's state as
// the component's stream (the framework appends its private data after it).
namespace
{
std::unique_ptr<juce::XmlElement> hostStateXml (const juce::MemoryBlock& hostChunk)
{
    // Gives null when the bytes do not start with the framework's binary XML header or the text
    // behind it does not parse.
    return juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize());
}

// The plug-in's document inside a host chunk.
std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostChunk)
{
    // Two layers are peeled off: the host chunk is binary XML whose IComponent child holds base64
    // text, and the decoded bytes are binary XML again, this time the plug-in's own. A failure at
    // any layer returns null, so callers test the result once.
    auto head = hostStateXml (hostChunk);
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// A host chunk like the given one whose component stream holds exactly these bytes.
juce::MemoryBlock withComponentBytes (const juce::MemoryBlock& hostChunk, const juce::MemoryBlock& bytes)
{
    // The chunk must be one a host really saved, as its IComponent child is used directly. Just
    // that child's text is replaced; the rest of the host's framing stays intact, so odd bytes get
    // past the host's parsing and reach the plug-in itself.
    auto head = hostStateXml (hostChunk);
    EXPECT_NE (head, nullptr);
    auto* component = head->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*head, out);
    return out;
}

juce::MemoryBlock withDocument (const juce::MemoryBlock& hostChunk, const juce::XmlElement& doc)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (doc, bytes);
    return withComponentBytes (hostChunk, bytes);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The first match wins. A missing name records a failure without ending the test and returns
    // null.
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// Two notes, each held for a while and left to ring, in 512-sample blocks at 44.1 kHz.
juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& plugin)
{
    constexpr int blockSize = 512, blocks = 100;
    // Releasing and preparing first starts each render from the same point, without a tail from
    // earlier notes; the exact comparisons between renders rely on this.
    plugin.releaseResources();
    plugin.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> out (2, blocks * blockSize), block (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // Note 36 starts at sample 17 and ends at 20 * 512 + 3 = 10243; note 43 starts at 50 * 512
        // + 17 = 25617 and ends at 70 * 512 + 3 = 35843, out of 51200 samples. The offsets 17 and
        // 3 keep the events off the block boundaries.
        if (b == 0 || b == 50)
            midi.addEvent (juce::MidiMessage::noteOn (1, b == 0 ? 36 : 43, 0.9f), 17);
        if (b == 20 || b == 70)
            midi.addEvent (juce::MidiMessage::noteOff (1, b == 20 ? 36 : 43), 3);
        block.clear();
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return out;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Equality is exact, with no tolerance, and a NaN never equals anything, so it counts as a
    // difference. Both buffers need two channels, and b must be at least as long as a.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// A changed sound: parameters through the host, curves through a document the host loads.
std::unique_ptr<juce::AudioPluginInstance> loadChangedSound()
{
    auto plugin = HostedPlugin::load();
    if (plugin == nullptr)
        return {};
    plugin->prepareToPlay (44100.0, 512);

    // The plug-in's current document serves as the template, so that everything but the envelopes
    // stays valid as it was saved.
    juce::MemoryBlock chunk;
    plugin->getStateInformation (chunk);
    auto doc = pluginDocument (chunk);
    EXPECT_NE (doc, nullptr);
    if (doc == nullptr)
        return {};
    auto* envelopes = doc->getChildByName ("envelopes");
    if (envelopes == nullptr)
        envelopes = doc->createNewChildElement ("envelopes");
    // Emptied first, so the loaded sound has exactly the curves listed below and no second element
    // with the same tag.
    envelopes->deleteAllChildElements();
    // Adds one envelope element with a "pt" child per point. The id is written just for the curve
    // that is later looked up by it.
    const auto curve = [envelopes] (const char* tag, const char* kind, std::initializer_list<std::array<float, 3>> points, const char* id = nullptr) {
        auto* e = envelopes->createNewChildElement (tag);
        e->setAttribute ("kind", kind);
        if (id != nullptr)
            e->setAttribute ("id", id);
        for (const auto& p : points)
        {
            auto* pt = e->createNewChildElement ("pt");
            pt->setAttribute ("t", p[0]);
            pt->setAttribute ("v", p[1]);
            pt->setAttribute ("c", p[2]);
        }
    };
    curve ("pitch", "pitch", { { 0.0f, 2000.0f, -0.7f }, { 0.04f, 180.0f, -0.4f }, { 0.35f, 42.0f, 0.0f } });
    curve ("amp", "amp", { { 0.0f, 1.0f, 0.0f }, { 0.3f, 0.7f, 0.5f }, { 1.0f, 0.0f, 0.0f } });
    curve ("clickAmp", "amp", { { 0.0f, 0.8f, 0.5f }, { 0.1f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    curve ("dist", "amp", { { 0.0f, 0.6f, 0.0f }, { 1.0f, 0.6f, 0.0f } });
    curve ("harm", "amp", { { 0.0f, 0.4f, 0.0f }, { 1.0f, 0.1f, 0.0f } });
    curve ("curve", "amp", { { 0.0f, 0.9f, 0.0f }, { 0.5f, 0.4f, 0.3f }, { 1.0f, 0.2f, 0.0f } }, "masterLP");
    // Loaded before the parameter changes: the document was taken from the start-up sound and
    // holds parameter values too, so loading it later would put the old values back.
    plugin->setStateInformation (withDocument (chunk, *doc).getData(), (int) withDocument (chunk, *doc).getSize());

    // The values are normalised to 0..1, not in the parameter's unit. Keytrack at 1.0 is its top
    // end, which the saved document shows as the value 1.0.
    const std::pair<const char*, float> changes[] { { "Length", 0.35f }, { "Output", 0.7f }, { "Dist Type", 0.5f },
                                                    { "Dist Amount", 0.6f }, { "Click Pitch", 0.62f }, { "Keytrack", 1.0f } };
    for (const auto& [name, value] : changes)
        if (auto* p = parameterNamed (*plugin, name))
            p->setValueNotifyingHost (value);

    // The host hands parameter changes over with the next blocks.
    juce::AudioBuffer<float> block (2, 512);
    // Blocks and message loop alternate so that changes needing the audio side and those needing
    // the message thread both get through before anyone saves the state.
    for (int i = 0; i < 4; ++i)
    {
        juce::MidiBuffer none;
        plugin->processBlock (block, none);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return plugin;
}
} // namespace

TEST (Vst3Host, SavedSoundRestoresIntoAFreshInstance)
{
    auto a = loadChangedSound();
    ASSERT_NE (a, nullptr);
    juce::MemoryBlock saved;
    a->getStateInformation (saved);

    // The document is inspected before it is restored, so a change lost while saving is told apart
    // from one lost while loading.
    const auto doc = pluginDocument (saved);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "TamblorState");
    EXPECT_EQ (doc->getIntAttribute ("cutVer"), 2);
    const auto* lpCurve = doc->getChildByName ("envelopes")->getChildByAttribute ("id", "masterLP");
    ASSERT_NE (lpCurve, nullptr);
    // The three points given to the masterLP curve in loadChangedSound().
    EXPECT_EQ (lpCurve->getNumChildElements(), 3);
    const auto* keytrack = doc->getChildByAttribute ("id", "keytrack");
    ASSERT_NE (keytrack, nullptr);
    EXPECT_EQ (keytrack->getDoubleAttribute ("value"), 1.0);

    auto b = HostedPlugin::load();
    ASSERT_NE (b, nullptr);
    // The state goes into an instance that has never been prepared; renderNotes() prepares it
    // afterwards, so the restored sound has to survive that prepare.
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto fromA = renderNotes (*a);
    const auto fromB = renderNotes (*b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fromA.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (fromA.getSample (ch, i)));
    // Without this, two silent renders would compare equal and the test would pass on nothing.
    EXPECT_GT (fromA.getMagnitude (0, fromA.getNumSamples()), 0.01f);
    EXPECT_TRUE (sameSamples (fromA, fromB));

    juce::MemoryBlock again;
    b->getStateInformation (again);
    const auto docB = pluginDocument (again);
    ASSERT_NE (docB, nullptr);
    // The false makes the order of attributes count too, so the second save must match the first
    // in structure and not just in content.
    EXPECT_TRUE (docB->isEquivalentTo (doc.get(), false));

    for (const char* name : { "Length", "Output", "Dist Type", "Keytrack" })
        EXPECT_NEAR (parameterNamed (*b, name)->getValue(), parameterNamed (*a, name)->getValue(), 1.0e-6f) << name;
}

TEST (Vst3Host, BadChunksLeaveTheSoundAsItWas)
{
    auto plugin = loadChangedSound();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock good;
    plugin->getStateInformation (good);
    const auto before = pluginDocument (good);
    ASSERT_NE (before, nullptr);
    // Rendered before any bad chunk is loaded, as the yardstick for every case below.
    const auto reference = renderNotes (*plugin);

    // The plug-in's own bytes, which the cut cases shorten. The first 8 are the header that
    // copyXmlToBinary writes ahead of the text, so "header only" has a valid beginning and no XML.
    juce::MemoryBlock own;
    juce::AudioProcessor::copyXmlToBinary (*before, own);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (77);
    juce::MemoryBlock noise (3000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeOtherPlugin"), otherRoot);
    // A complete, valid sound whose root tag is one letter longer. A check of just the beginning
    // of the tag would let it in.
    auto renamed = std::make_unique<juce::XmlElement> (*before);
    renamed->setTagName ("TamblorStateX");

    const struct
    {
        const char* name;
        juce::MemoryBlock component;
    } cases[] {
        { "empty", {} },
        { "header only", juce::MemoryBlock (own.getData(), 8) },
        { "cut in the middle", juce::MemoryBlock (own.getData(), own.getSize() / 2) },
        { "cut before the end", juce::MemoryBlock (own.getData(), own.getSize() - 20) },
        { "random bytes", noise },
        { "another root", otherRoot },
        { "a similar root", [&renamed] { juce::MemoryBlock m; juce::AudioProcessor::copyXmlToBinary (*renamed, m); return m; }() },
    };

    // All cases go to the same instance without reloading the good sound, so a chunk that did
    // alter it would show up in the cases after it as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chunk = withComponentBytes (good, c.component);
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        juce::MemoryBlock now;
        plugin->getStateInformation (now);
        const auto after = pluginDocument (now);
        ASSERT_NE (after, nullptr);
        // The document and the audio are both compared: the saved values could be unchanged while
        // the running sound is not.
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
        EXPECT_TRUE (sameSamples (renderNotes (*plugin), reference));
    }

    // Host chunks that are not even the host's own framing reach nothing.
    for (const auto& bytes : { juce::MemoryBlock(), noise, juce::MemoryBlock (good.getData(), good.getSize() / 3) })
    {
        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        juce::MemoryBlock now;
        plugin->getStateInformation (now);
        EXPECT_TRUE (pluginDocument (now)->isEquivalentTo (before.get(), false));
    }
}

//==============================================================================
// The kick as a host hears it.
namespace
{
// The latency belongs to the audio's own prepare, since positions in the buffer are measured from
// it and it differs between rates.
struct HeardNote
{
    juce::AudioBuffer<float> audio;
    int latency = 0;
};

// Prepares the plug-in at this rate and block size (letting it announce its latency), then plays
// one note-on at the first sample and renders `seconds` of audio.
HeardNote playOneNote (juce::AudioPluginInstance& plugin, double rate, int blockSize, double seconds)
{
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails (rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Read after the message loop has run, when the announcement has arrived.
    HeardNote heard;
    heard.latency = plugin.getLatencySamples();
    const int total = (int) (seconds * rate);
    heard.audio.setSize (2, total);
    heard.audio.clear();

    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
        block.clear();
        plugin.processBlock (block, midi);
        // The plug-in is given full blocks throughout, and the last one is cut to fit. At 1.2 s
        // and 44.1 kHz the total is 52920 samples: the last block starts at 103 * 512 = 52736 and
        // 184 samples of it are kept.
        const int n = juce::jmin (blockSize, total - start);
        for (int ch = 0; ch < 2; ++ch)
            heard.audio.copyFrom (ch, start, block, ch, 0, n);
    }
    return heard;
}

int firstSound (const juce::AudioBuffer<float>& b)
{
    // Compares with exact zero, so even the faintest output before the note counts as sound. A
    // silent buffer gives -1, which fails the tests' lower bound on the latency.
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (b.getSample (ch, i) != 0.0f)
                return i;
    return -1;
}

float peakFrom (const juce::AudioBuffer<float>& b, int from)
{
    // The loudest absolute sample of any channel from this position to the end; `from` must not
    // lie beyond the buffer's length.
    float m = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        m = juce::jmax (m, b.getMagnitude (ch, from, b.getNumSamples() - from));
    return m;
}

bool finite (const juce::AudioBuffer<float>& b)
{
    // Tested before any peak is judged, since a peak taken over NaN samples means nothing.
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (Vst3Host, ANoteOnPlaysAKickAfterTheLatency)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    // The default note lasts 600 ms; the host hears it latency samples late and then silence.
    const auto heard = playOneNote (*plugin, 44100.0, 512, 1.2);
    EXPECT_EQ (heard.latency, 66);
    ASSERT_TRUE (finite (heard.audio));
    EXPECT_GT (peakFrom (heard.audio, 0), 0.3f);
    EXPECT_LT (peakFrom (heard.audio, 0), 1.5f);

    const int first = firstSound (heard.audio);
    // The note-on sits at sample 0, so the sound may start at 66 to 68 and no earlier: output
    // ahead of the reported latency would put the host's delay compensation out.
    EXPECT_GE (first, heard.latency);
    EXPECT_LE (first, heard.latency + 2);
    // The tail starts at 66 + 26460 + 1 = 26527 and must be exact silence, not merely quiet, up to
    // the end at 52920.
    EXPECT_EQ (peakFrom (heard.audio, heard.latency + (int) (0.6 * 44100.0) + 1), 0.0f);

    // Left and right carry the same mono kick.
    for (int i = 0; i < heard.audio.getNumSamples(); i += 97)
        ASSERT_EQ (heard.audio.getSample (0, i), heard.audio.getSample (1, i)) << i;
}

TEST (Vst3Host, ANoteStillPlaysAfterASecondPrepareAtAnotherRate)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);
    // 0.3 s is half of the default note, so the second prepare arrives while the first kick is
    // still running, and none of it may leak into the second render.
    const auto before = playOneNote (*plugin, 44100.0, 512, 0.3);
    const auto after = playOneNote (*plugin, 48000.0, 256, 1.0);

    EXPECT_EQ (after.latency, 72);
    ASSERT_TRUE (finite (after.audio));
    EXPECT_GT (peakFrom (after.audio, 0), 0.3f);
    EXPECT_GE (firstSound (after.audio), after.latency);
    // At the new rate the 600 ms are 28800 samples, so silence is due from 72 + 28800 + 1 = 28873.
    // A length still counted at 44.1 kHz would end early and pass here, while one that is too long
    // fails.
    EXPECT_EQ (peakFrom (after.audio, after.latency + (int) (0.6 * 48000.0) + 1), 0.0f);

    // The kick keeps its shape at the new rate: the same peak to within a few per cent.
    EXPECT_NEAR (peakFrom (after.audio, 0), peakFrom (before.audio, 0), 0.05f * peakFrom (before.audio, 0));
}

TEST (Vst3Host, StoppingOrBypassingCutsTheKickItPlayed)
{
    // Each way of cutting the note gets its own instance, so the second cannot profit from what
    // the first left behind.
    for (const bool bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypass" : "stop and start");
        auto plugin = HostedPlugin::load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
        // Four blocks are 2048 samples, about 46 ms into a 600 ms note. The MIDI is cleared after
        // the first, so the note-on is sent once and the buffer is empty for all later blocks.
        for (int b = 0; b < 4; ++b)
        {
            block.clear();
            plugin->processBlock (block, midi);
            midi.clear();
        }
        // Makes sure there is something to cut; otherwise the silence checked below would prove
        // nothing.
        ASSERT_GT (block.getMagnitude (0, 0, 512), 0.05f) << "the kick is still sounding";

        if (bypass)
        {
            auto* bypassParameter = plugin->getBypassParameter();
            ASSERT_NE (bypassParameter, nullptr);
            bypassParameter->setValueNotifyingHost (1.0f);
            block.clear();
            plugin->processBlock (block, midi);
            EXPECT_EQ (block.getMagnitude (0, 0, 512), 0.0f);
            // Bypass is lifted again so that the block after this shows whether the old kick was
            // ended or just muted; it must not resume.
            bypassParameter->setValueNotifyingHost (0.0f);
        }
        else
        {
            plugin->reset(); // processing stops and starts again
        }

        // No new note has been sent, so any sound here could come only from the kick that was cut.
        block.clear();
        plugin->processBlock (block, midi);
        EXPECT_EQ (block.getMagnitude (0, 0, 512), 0.0f);
        EXPECT_EQ (block.getMagnitude (1, 0, 512), 0.0f);
    }
}
