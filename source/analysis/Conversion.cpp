#include "processor/TamblorProcessor.h"

#include "state/SafeFiles.h"
#include "state/WavFileWriting.h"

#include <cmath>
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

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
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
    {
        parameters.state.setProperty ("fromRender", 1, nullptr);

        // The import brings every kick to one level; a converted one keeps the level it had (a
        // stroke over its loudest part, say, leaves it quieter).
        juce::AudioBuffer<float> imported;
        renderOffline (imported, getKeyHome(), 1.0f);
        const float before = peakOf (buffer), after = peakOf (imported);
        if (before > 1.0e-6f && after > 1.0e-6f && std::isfinite (before) && std::isfinite (after))
            setParameterValue ("outGain", getParameterValue ("outGain") + 20.0f * std::log10 (before / after));
    }
    return result;
}
