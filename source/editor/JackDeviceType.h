#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The standalone's JACK device type: each JACK client with audio ports is a device to play to
// (or record from). Ours rather than the framework's, which never releases a client of a server
// that went away and so cannot play again in the same run once the server is back.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    explicit JackDeviceType (juce::String clientName);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    juce::String clientName;
    juce::StringArray outputNames, inputNames;
};
