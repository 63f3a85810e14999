#include "editor/DeviceWatchdog.h"

#include <iostream>

DeviceWatchdog::DeviceWatchdog (juce::AudioDeviceManager& m, int numOutputChannels,
                                std::unique_ptr<juce::XmlElement> wanted,
                                std::function<void (const juce::String&)> notifyFn)
    : manager (m), numOutputs (numOutputChannels), wantedSetup (std::move (wanted)), notify (std::move (notifyFn))
{
    if (wantedSetup != nullptr && ! wantedSetup->hasTagName ("DEVICESETUP"))
        wantedSetup = nullptr;

    // The shell opened a device before every type was known (ours for JACK is added after it):
    // where that is not the user's choice, go to the chosen one now.
    auto* current = manager.getCurrentAudioDevice();
    if (wantedSetup != nullptr && ! userChoseNoDevice()
        && (current == nullptr || current->getTypeName() != wantedSetup->getStringAttribute ("deviceType")))
        reopen();
    check();
    startTimer (retryIntervalMs);
}

DeviceWatchdog::~DeviceWatchdog()
{
    stopTimer();
}

bool DeviceWatchdog::isDeviceRunning() const
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

bool DeviceWatchdog::userChoseNoDevice() const
{
    // "<< none >>" in the audio settings is a choice, not a failure.
    return wantedSetup != nullptr
        && wantedSetup->getStringAttribute ("audioOutputDeviceName").isEmpty()
        && wantedSetup->getStringAttribute ("audioInputDeviceName").isEmpty()
        && wantedSetup->getStringAttribute ("audioDeviceName").isEmpty();
}

juce::String DeviceWatchdog::reopen()
{
    // A server or card that came back is only listed after a new scan of its type.
    const auto wantedType = wantedSetup != nullptr ? wantedSetup->getStringAttribute ("deviceType") : juce::String();
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        if (wantedType.isNotEmpty() && type->getTypeName() != wantedType)
            continue;
        type->scanForDevices();
        // A JACK server that is not running lists no clients at all: say that, not which one is missing.
        if (wantedType == "JACK" && type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty())
        {
            manager.closeAudioDevice();
            return "no JACK server is running";
        }
    }

    if (wantedSetup != nullptr)
        return manager.initialise (0, numOutputs, wantedSetup.get(), false);
    return manager.initialise (0, numOutputs, nullptr, true);
}

void DeviceWatchdog::remind (const juce::String& text)
{
    if (notify && checksSinceReminder++ % remindEveryChecks == 0)
        notify (text);
}

void DeviceWatchdog::check()
{
    if (isDeviceRunning())
    {
        // Follow what the user picks in the audio settings (another device after a lost server
        // included).
        if (auto current = manager.createStateXml())
            wantedSetup = std::move (current);
        if (reportedMissing)
        {
            reportedMissing = false;
            const auto name = manager.getCurrentAudioDevice()->getName();
            std::cerr << "Borvane: audio device open: " << name << std::endl;
            if (notify)
                notify ("AUDIO DEVICE OPEN: " + name.toUpperCase());
        }
        return;
    }

    // A device that died under us (a JACK server that stopped) is still the current one, closed:
    // release it, so that a new client can reach the server when it is back.
    if (auto* dead = manager.getCurrentAudioDevice())
    {
        if (! reportedMissing)
        {
            reportedMissing = true;
            checksSinceReminder = 0;
            std::cerr << "Borvane: the audio device " << dead->getName() << " went away; trying again every "
                      << retryIntervalMs / 1000 << " s" << std::endl;
        }
        manager.closeAudioDevice();
    }

    if (userChoseNoDevice())
        return;

    const auto error = reopen();
    if (isDeviceRunning())
    {
        check();
        return;
    }

    if (! reportedMissing)
    {
        reportedMissing = true;
        checksSinceReminder = 0;
        std::cerr << "Borvane: no audio device could be opened"
                  << (error.isNotEmpty() ? " (" + error + ")" : juce::String())
                  << "; choose one under Options > Audio/MIDI Settings. Trying again every "
                  << retryIntervalMs / 1000 << " s." << std::endl;
    }
    remind ("NO AUDIO DEVICE: CHOOSE ONE UNDER OPTIONS > AUDIO/MIDI SETTINGS");
}
