#include "processor/TamblorProcessor.h"

#include "state/SafeFiles.h"
#include "state/WavFileWriting.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Reserves a name of the form prefix + number + ".wav" in folder by creating the file
// exclusively (mode 0600): two conversions in one millisecond, or a leftover or planted file of
// the same name, take the next free name instead of sharing or reusing one.
juce::File reserveRenderFile (const juce::File& folder, const juce::String& prefix)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto number = juce::String (now % 100000);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = prefix + number + (attempt > 0 ? "_" + juce::String (attempt) : juce::String()) + ".wav";
        const auto file = folder.getChildFile (name);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }
    }
    return {};
}
} // namespace

juce::String TamblorProcessor::convertToSample()
{
    return convertRender ("Borvane_sample_", 0);
}

juce::String TamblorProcessor::convertToSynthesis()
{
    return convertRender ("Borvane_synth_", 1);
}

juce::String TamblorProcessor::convertRender (const juce::String& prefix, int choice)
{
    const juce::ScopedLock held (soundLock);

    juce::AudioBuffer<float> buffer;
    renderOffline (buffer, getKeyHome(), 1.0f);

    // This user's own temporary folder, never a shared or planted one.
    const auto folder = getPrivateTempFolder();
    const auto file = folder != juce::File() ? reserveRenderFile (folder, prefix) : juce::File();
    if (file == juce::File())
        return "Cannot write the kick";

    // Written whole into a fresh file and only then put in place; a failure leaves nothing.
    if (! writeWav24 (file, buffer, currentSampleRate))
    {
        file.deleteFile();
        return "Cannot write the kick";
    }

    auto sample = makeClickSample();
    juce::String result;
    if (! readAudioFile (file, sample->audio, sample->sampleRate, sample->name))
        result = "Cannot read this file";
    else
        result = importSample (std::move (sample), choice, true);

    file.deleteFile();

    // The source is a render of the sound itself, not a user's file.
    if (result.isEmpty())
        parameters.state.setProperty ("fromRender", 1, nullptr);
    return result;
}
