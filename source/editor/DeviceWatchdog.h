#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// The standalone's audio device keeper. The framework does not reopen a device that went away
// or was missing at start (a JACK server started later, a sound card plugged in again), and says
// nothing when none could be opened. While no device plays, this retries the user's chosen set-up
// every couple of seconds, and it reports each change of state once on standard error and through
// `notify` (the window's status strip).
class DeviceWatchdog : private juce::Timer
{
public:
    // wanted: the set-up the user chose (the shell's saved "audioSetup"), may be null.
    DeviceWatchdog (juce::AudioDeviceManager& manager, int numOutputChannels,
                    std::unique_ptr<juce::XmlElement> wanted,
                    std::function<void (const juce::String&)> notify);
    ~DeviceWatchdog() override;

    // One check now (the timer calls it every retryIntervalMs); public for tests.
    void check();

    bool isDeviceRunning() const;

    static constexpr int retryIntervalMs = 2000;
    // How often the window is reminded while no device plays.
    static constexpr int remindEveryChecks = 15;

private:
    void timerCallback() override { check(); }
    bool userChoseNoDevice() const;
    juce::String reopen();
    void remind (const juce::String& text);

    juce::AudioDeviceManager& manager;
    int numOutputs;
    std::unique_ptr<juce::XmlElement> wantedSetup;
    std::function<void (const juce::String&)> notify;
    bool reportedMissing = false;
    int checksSinceReminder = 0;
};
