#include "HostedPlugin.h"

#include <cmath>

namespace
{
const char* const expectedNames[] {
    "Length", "Pitch Offset", "Keytrack", "Velocity Amt", "Osc On", "Harmonics", "Harmonic 2",
    "Harmonic 3", "Harmonic 4", "Osc Drive", "Osc Gain", "Osc Phase", "Click On", "Click Gain",
    "Click Pitch", "Click Start", "Click Length", "Click HP", "Click LP", "Import Split", "Attack",
    "Punch", "Body", "Tail", "Dist Type", "FX Type", "Analog Noise", "Dist Amount", "Dist Mix",
    "Dist Gain", "Dist HP", "Dist LP", "Output", "Low Cut", "High Cut", "Low Cut Slope",
    "High Cut Slope", "Shape", "Bend Up", "Bend Down", "Portamento", "Legato", "Glide"
};

const char* const expectedLabels[] {
    "ms", "st", "", "", "", "", "", "", "", "", "dB", "", "", "dB", "st", "", "", "Hz", "Hz", "Hz",
    "dB", "dB", "dB", "dB", "", "", "", "", "", "dB", "Hz", "Hz", "dB", "Hz", "Hz", "", "", "", "st",
    "st", "", "", "ms"
};

const char* const expectedDefaultTexts[] {
    "600", "0.0", "Off", "0.50", "On", "0.00", "1.00", "0.00", "0.00", "0.00", "0.0", "0.00", "On",
    "0.0", "0.0", "0.00", "1.00", "20", "20000", "600", "0.0", "0.0", "0.0", "0.0", "Off", "Off",
    "On", "0.30", "1.00", "0.0", "20", "20000", "-2.0", "20", "17000", "12 dB", "12 dB", "0.00",
    "2.0", "2.0", "Off", "Off", "50"
};
} // namespace

TEST (Vst3Host, DescribesThePlugin)
{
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

    juce::Array<juce::AudioProcessorParameter*> automatable;
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable() && p != plugin->getBypassParameter())
            automatable.add (p);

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

    for (auto set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout)) << set.getDescription();
    }
    juce::AudioProcessor::BusesLayout surround;
    surround.outputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (surround));

    const struct
    {
        double rate;
        int latency;
    } cases[] { { 44100.0, 66 }, { 48000.0, 72 } };
    for (const auto& c : cases)
    {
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

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->releaseResources();
}
