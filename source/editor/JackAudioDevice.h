#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/types.h>

#include <array>
#include <atomic>

struct JackLibrary;

// One JACK client of the standalone: its output ports, connected to the ports of the chosen
// JACK client ("system" for the sound card), and the process callback that runs the audio
// callback. A server that goes away leaves the client closed but not yet released; the
// device manager's owner sees `isOpen()` false and deletes the device, which releases the client
// (the JACK library keeps a lost server's state until every client of it is released, and a
// client made before then would play nothing).
class JackAudioDevice : public juce::AudioIODevice
{
public:
    static constexpr int numChannels = 2;

    JackAudioDevice (const JackLibrary& library, const juce::String& clientName,
                     const juce::String& outputTarget, const juce::String& inputSource);
    ~JackAudioDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return blockSize; }
    int getInputLatencyInSamples() override { return blockSize; }
    int getXRunCount() const noexcept override { return -1; }

    // True once the server went away under this device.
    bool serverWasLost() const { return serverLost.load(); }

private:
    static int processCallback (jack_nframes_t numFrames, void* self);
    static void shutdownCallback (jack_status_t code, const char* reason, void* self);
    void process (int numFrames);
    void swapCallback (juce::AudioIODeviceCallback* newCallback);
    void connectPorts (const juce::String& otherClient, bool ourOutputs);

    const JackLibrary& jack;
    juce::String clientName, outputTarget, inputSource, lastError;
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, numChannels> outputPorts {}, inputPorts {};
    std::array<float*, numChannels> outputData {};
    std::array<const float*, numChannels> inputData {};
    juce::BigInteger activeOutputs, activeInputs;
    int numActiveOutputs = 0, numActiveInputs = 0;
    double sampleRate = 0.0;
    int blockSize = 0;

    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> serverLost {false};
};
