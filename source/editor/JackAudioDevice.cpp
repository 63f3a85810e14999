/*
 * Plays and records through a JACK client that exists only between open() and close(). open()
 * creates the client, registers ports, installs the callbacks, activates and then connects, and
 * start() hands in the audio callback that process() runs on JACK's thread. That callback pointer
 * is swapped and used under callbackLock. The port arrays and counts carry no lock: open() fills
 * them before activation and close() clears them after the client is released. A lost server only
 * sets serverLost, and the client stays held until close().
 */
#include "editor/JackAudioDevice.h"

#include "editor/JackLibrary.h"

#include <utility>

// The device takes the output target's name, or the input source's when there is no output.
// JackDeviceType::getIndexOfDevice() looks that name up in its lists.
JackAudioDevice::JackAudioDevice (const JackLibrary& library, const juce::String& ownName,
                                  const juce::String& output, const juce::String& input)
    : juce::AudioIODevice (output.isNotEmpty() ? output : input, "JACK"),
      jack (library), clientName (ownName), outputTarget (output), inputSource (input)
{
}

JackAudioDevice::~JackAudioDevice()
{
    close();
}

juce::StringArray JackAudioDevice::getOutputChannelNames()
{
    return outputTarget.isEmpty() ? juce::StringArray() : juce::StringArray {"out_1", "out_2"};
}

juce::StringArray JackAudioDevice::getInputChannelNames()
{
    return inputSource.isEmpty() ? juce::StringArray() : juce::StringArray {"in_1", "in_2"};
}

// The server sets rate and block size; they are known once the client is open.
juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    // Empty until the first successful client_open. close() does not reset the value, so the last
    // known rate is still reported afterwards.
    return sampleRate > 0.0 ? juce::Array<double> {sampleRate} : juce::Array<double>();
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    return blockSize > 0 ? juce::Array<int> {blockSize} : juce::Array<int>();
}

int JackAudioDevice::getDefaultBufferSize()
{
    return blockSize > 0 ? blockSize : 512;
}

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                    double, int)
{
    // Reopening must release the old client first: its process thread reads the port arrays and
    // counts that are rewritten below.
    close();
    lastError = {};
    serverLost = false;

    jack_status_t status {};
    // JackNoStartServer makes this fail when no server runs, instead of launching one.
    client = jack.client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        lastError = (status & JackServerFailed) != 0 ? "No JACK server is running" : "Cannot connect to the JACK server";
        return lastError;
    }

    // The two unnamed arguments, the requested rate and block size, are ignored, because a JACK
    // client runs at the server's values.
    sampleRate = jack.get_sample_rate (client);
    blockSize = static_cast<int> (jack.get_buffer_size (client));

    activeOutputs.clear();
    activeInputs.clear();
    numActiveOutputs = numActiveInputs = 0;
    // Ports are packed towards the front while their names keep the channel number. With only the
    // second output enabled, "out_2" lands in outputPorts[0], numActiveOutputs is 1 and bit 1 is
    // set in activeOutputs.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (outputTarget.isNotEmpty() && outputChannels[ch])
        {
            const auto portName = "out_" + juce::String (ch + 1);
            outputPorts[static_cast<size_t> (numActiveOutputs++)]
                = jack.port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            activeOutputs.setBit (ch);
        }
        if (inputSource.isNotEmpty() && inputChannels[ch])
        {
            const auto portName = "in_" + juce::String (ch + 1);
            inputPorts[static_cast<size_t> (numActiveInputs++)]
                = jack.port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            activeInputs.setBit (ch);
        }
    }

    // JACK wants its callbacks installed while the client is inactive, so both go in before
    // activate().
    jack.set_process_callback (client, processCallback, this);
    jack.on_info_shutdown (client, shutdownCallback, this);
    if (jack.activate (client) != 0)
    {
        lastError = "Cannot start the JACK client";
        close();
        return lastError;
    }

    // Connections come last because JACK connects only the ports of an active client. Their
    // results are not checked: an unconnected device still opens.
    connectPorts (outputTarget, true);
    connectPorts (inputSource, false);
    return {};
}

void JackAudioDevice::connectPorts (const juce::String& otherClient, bool ourOutputs)
{
    const int count = ourOutputs ? numActiveOutputs : numActiveInputs;
    if (otherClient.isEmpty() || count == 0)
        return;

    // Ports of the other client in the server's order, matched by name rather than by a pattern
    // (client names may hold characters a pattern would read).
    const auto flags = ourOutputs ? JackPortIsInput : JackPortIsOutput;
    const char** ports = jack.get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (ports == nullptr)
        return;

    // The colon ends the client name, so "system" does not also match the ports of a client called
    // "system2".
    const auto prefix = otherClient + ":";
    int next = 0;
    for (const char** port = ports; *port != nullptr && next < count; ++port)
    {
        if (! juce::String::fromUTF8 (*port).startsWith (prefix))
            continue;
        // Pairs run in order: our first active port with the other client's first port, the second
        // with the second. A port that failed to register is skipped, but next still advances, so
        // the later pair stays aligned.
        auto* ours = ourOutputs ? outputPorts[static_cast<size_t> (next)] : inputPorts[static_cast<size_t> (next)];
        if (ours != nullptr)
        {
            const char* ourName = jack.port_name (ours);
            if (ourOutputs)
                jack.connect (client, ourName, *port);
            else
                jack.connect (client, *port, ourName);
        }
        ++next;
    }
    // The array was allocated inside the JACK library and has to go back through its own free
    // function.
    jack.free (ports);
}

void JackAudioDevice::close()
{
    // Runs even without a client, so the callback is detached and told it has stopped before
    // anything is released.
    stop();
    if (client == nullptr)
        return;

    // After a lost server only the release is allowed.
    if (! serverLost.load())
        jack.deactivate (client);
    jack.client_close (client);
    client = nullptr;
    outputPorts.fill (nullptr);
    inputPorts.fill (nullptr);
}

bool JackAudioDevice::isOpen()
{
    // False after a lost server although client is still set; close() therefore tests the pointer
    // rather than isOpen().
    return client != nullptr && ! serverLost.load();
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! isOpen() || newCallback == callback)
        return;

    // The callback prepares itself before it is published. Swapped in first, it could be asked for
    // audio by the process thread while still unprepared.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    swapCallback (newCallback);
}

void JackAudioDevice::stop()
{
    swapCallback (nullptr);
}

// The process thread only tries this lock, so it never waits for the swap.
void JackAudioDevice::swapCallback (juce::AudioIODeviceCallback* newCallback)
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        // process() holds the lock for as long as it uses the callback, so once the exchange is
        // done the old one is no longer running and will not be called again. Only then is it told
        // that it stopped, outside the lock, so a slow handler does not silence the new callback.
        old = std::exchange (callback, newCallback);
    }
    if (old != nullptr)
        old->audioDeviceStopped();
}

bool JackAudioDevice::isPlaying()
{
    return isOpen() && callback != nullptr;
}

int JackAudioDevice::processCallback (jack_nframes_t numFrames, void* self)
{
    static_cast<JackAudioDevice*> (self)->process (static_cast<int> (numFrames));
    // Zero tells JACK that the cycle succeeded; another value would count as an error.
    return 0;
}

void JackAudioDevice::shutdownCallback (jack_status_t, const char*, void* self)
{
    // Only the flag is set here, on a thread of the JACK library. Releasing the client is left to
    // close().
    static_cast<JackAudioDevice*> (self)->serverLost = true;
}

void JackAudioDevice::process (int numFrames)
{
    // JACK may hand out different buffers each cycle, so the pointers are fetched anew every time
    // and not kept from an earlier one.
    for (int i = 0; i < numActiveOutputs; ++i)
        outputData[static_cast<size_t> (i)] = static_cast<float*> (jack.port_get_buffer (outputPorts[static_cast<size_t> (i)], static_cast<uint32_t> (numFrames)));
    for (int i = 0; i < numActiveInputs; ++i)
        inputData[static_cast<size_t> (i)] = static_cast<const float*> (jack.port_get_buffer (inputPorts[static_cast<size_t> (i)], static_cast<uint32_t> (numFrames)));

    const juce::SpinLock::ScopedTryLockType lock (callbackLock);
    // During a swap, or with nothing started, the outputs are cleared, since an unwritten port
    // buffer could hold stale samples.
    if (! lock.isLocked() || callback == nullptr)
    {
        for (int i = 0; i < numActiveOutputs; ++i)
            juce::FloatVectorOperations::clear (outputData[static_cast<size_t> (i)], numFrames);
        return;
    }

    // The server may grow its block size while we run; the callback keeps getting the block
    // size it was started with, so nothing behind it has to grow its buffers here.
    std::array<float*, numChannels> outs {};
    std::array<const float*, numChannels> ins {};
    // With blockSize 256, a cycle of 1024 frames becomes four calls of 256, and one of 300 becomes
    // 256 and 44. The minimum of 1 keeps the loop advancing if blockSize were 0.
    const int step = juce::jmax (1, blockSize);
    for (int done = 0; done < numFrames; done += step)
    {
        const int count = juce::jmin (step, numFrames - done);
        for (int i = 0; i < numActiveOutputs; ++i)
            outs[static_cast<size_t> (i)] = outputData[static_cast<size_t> (i)] + done;
        for (int i = 0; i < numActiveInputs; ++i)
            ins[static_cast<size_t> (i)] = inputData[static_cast<size_t> (i)] + done;
        callback->audioDeviceIOCallbackWithContext (ins.data(), numActiveInputs, outs.data(), numActiveOutputs, count, {});
    }
}
