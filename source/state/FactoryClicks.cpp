/*
 * Serves the clicks that are built into the program as WAV resources. A click's name is its
 * recorded file name without ".wav", so a listed name finds its resource again once the suffix is
 * put back. Loading runs from the processor through the decoder, which gives a new one-channel
 * payload or null, and then into the processor's state with a "factory:" source.
 */
#include "processor/TamblorProcessor.h"
#include "state/ClickLibrary.h"

#include <BinaryData.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
const juce::String wavSuffix (".wav");

// The recorded file name of resource i; empty when it has none.
juce::String resourceFileName (int i)
{
    const char* original = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]);
    return original != nullptr ? juce::String::fromUTF8 (original) : juce::String();
}
} // namespace

juce::StringArray getFactoryClickNames()
{
    std::vector<juce::String> names;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto file = resourceFileName (i);
        if (file.endsWith (wavSuffix))
            names.push_back (file.dropLastCharacters (wavSuffix.length()));
    }
    // Stable, so names that clickNameLess ranks as equal keep their resource order.
    std::stable_sort (names.begin(), names.end(), clickNameLess);
    return juce::StringArray (names.data(), (int) names.size());
}

bool TamblorProcessor::loadFactoryClick (const juce::String& name)
{
    const juce::ScopedLock held (soundLock);

    // This takes soundLock a second time on the same thread, which JUCE's re-entrant lock allows.
    return installFactoryClick (name, true);
}

std::shared_ptr<ClickSample> readFactoryClick (const juce::String& name)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // The match is exact, letter case included. The first resource of that name decides: if it
        // can't be decoded the result is null and no later one is tried.
        if (resourceFileName (i) != name + wavSuffix)
            continue;

        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        if (data == nullptr || size <= 0)
            return {};

        juce::WavAudioFormat wav;
        // The stream reads the resource in place without a copy; the reader owns the stream, and
        // "true" has it deleted when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        // Buffer lengths are int, so a longer stream is refused before the casts below. The
        // negated rate test also turns away NaN.
        if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max() || ! (reader->sampleRate > 0.0))
            return {};

        // All of it, the channels mixed to one.
        const int channels = (int) reader->numChannels, length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> all (channels, length);
        all.clear();
        reader->read (&all, 0, length, 0, true, true);

        auto click = makeClickSample();
        click->audio.setSize (1, length);
        click->audio.clear();
        // Each channel adds its equal share, so the mix can't exceed the loudest channel: stereo
        // samples 0.5 and 0.3 become 0.4.
        for (int ch = 0; ch < channels; ++ch)
            click->audio.addFrom (0, 0, all, ch, 0, length, 1.0f / (float) channels);
        click->sampleRate = reader->sampleRate;
        click->name = name;
        return click;
    }
    return {};
}

bool TamblorProcessor::installFactoryClick (const juce::String& name, bool recordUndo)
{
    const juce::ScopedLock held (soundLock);

    // Decoded before anything changes, so an unknown name adds no undo step and leaves the state
    // as it was.
    auto click = readFactoryClick (name);
    if (click == nullptr)
        return false;

    // Has to come before the two changes below, or the undo step would already see the new click.
    if (recordUndo)
        pushUndo (true);
    parameters.state.removeProperty ("importedTop", nullptr);
    setClickSample (std::move (click), "factory:" + name);
    return true;
}
