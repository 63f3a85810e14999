/*
 * Lists the clients of a running JACK server as audio devices and creates a JackAudioDevice for a
 * chosen pair. scanForDevices() fills the two name lists, and the other methods answer from them
 * without asking the server again. A scan must therefore come before createDevice(), which accepts
 * only names found in those lists.
 */
#include "editor/JackDeviceType.h"

#include "editor/JackAudioDevice.h"
#include "editor/JackLibrary.h"

namespace
{
// Clients owning audio ports with these flags, in the server's order, our own left out.
juce::StringArray clientsWithPorts (const JackLibrary& jack, jack_client_t* client, unsigned long flags,
                                    const juce::String& ownName)
{
    juce::StringArray names;
    if (const char** ports = jack.get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (const char** port = ports; *port != nullptr; ++port)
        {
            // Port names read "client:port", so "system:playback_1" and "system:playback_2" both
            // give "system", which is added once.
            const auto name = juce::String::fromUTF8 (*port).upToFirstOccurrenceOf (":", false, false);
            // The prefix test also drops the "-scan" client and any other client whose name begins
            // with ours.
            if (name.isNotEmpty() && ! name.startsWith (ownName))
                names.addIfNotAlreadyThere (name);
        }
        jack.free (ports);
    }
    return names;
}
} // namespace

JackDeviceType::JackDeviceType (juce::String name)
    : juce::AudioIODeviceType ("JACK"), clientName (std::move (name))
{
}

void JackDeviceType::scanForDevices()
{
    // Cleared before the early return, so a missing library or server leaves empty lists instead
    // of old names.
    outputNames.clear();
    inputNames.clear();
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return;

    // A short-lived client asks the server what there is; it is released at once, so no client
    // of a lost server is ever kept by a scan.
    jack_status_t status {};
    const auto scanName = clientName + "-scan";
    if (auto* client = jack->client_open (scanName.toRawUTF8(), JackNoStartServer, &status))
    {
        // The flags describe the other client's side: we play into its input ports and record from
        // its output ports.
        outputNames = clientsWithPorts (*jack, client, JackPortIsInput, clientName);
        inputNames = clientsWithPorts (*jack, client, JackPortIsOutput, clientName);
        jack->client_close (client);
    }
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // The sound card, where there is one.
    const auto& names = forInput ? inputNames : outputNames;
    // indexOf() gives -1 when there is no "system", which becomes 0, the first entry. An empty
    // list also gives 0.
    return juce::jmax (0, names.indexOf ("system"));
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr)
        return -1;
    return (asInput ? inputNames : outputNames).indexOf (device->getName());
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return nullptr;

    const bool hasOutput = outputNames.contains (outputDeviceName);
    const bool hasInput = inputNames.contains (inputDeviceName);
    if (! hasOutput && ! hasInput)
        return nullptr;
    // The caller owns the new device. A name missing from the last scan is passed as an empty
    // string, which leaves that direction without ports. The library reference stays valid because
    // JackLibrary::get() keeps it for the whole process.
    return new JackAudioDevice (*jack, clientName, hasOutput ? outputDeviceName : juce::String(),
                                hasInput ? inputDeviceName : juce::String());
}
