#include "processor/OfflineRender.h"

#include "processor/TamblorProcessor.h"
#include "state/SafeFiles.h"
#include "state/WavFileWriting.h"

#include <cmath>

juce::String exportNoteName (int midiNote)
{
    static const char* const names[] {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (midiNote < 0 || midiNote > 127)
        return {};
    // Note 60 gives names[0] and 60 / 12 - 2 = 3, so "C3"; note 0 gives "C-2" and 127 gives "G8".
    return juce::String (names[midiNote % 12]) + juce::String (midiNote / 12 - 2);
}

juce::String exportFileName (int rootNote, juce::int64 millisecondsSince1970)
{
    // 1700000012345 ms ends the name in 12345; the number repeats every 100 seconds.
    return "Borvane_" + exportNoteName (rootNote) + "_" + juce::String (millisecondsSince1970 % 100000) + ".wav";
}

void TamblorProcessor::renderOffline (juce::AudioBuffer<float>& out, int note, float velocity, bool untilItEnds)
{
    const juce::ScopedLock held (soundLock);

    if (note < 0)
        note = getKeyHome();

    offlineSynth.setClickSample (std::atomic_load (&clickSample));
    offlineSynth.setOscShape (std::atomic_load (&oscShape));

    // Held for the whole render, so a curve set replaced meanwhile stays alive.
    const auto env = getEnvelopeSet();
    offlineSynth.renderNote (out, note, velocity, getParameterSnapshot(), *env, untilItEnds);
}

juce::String TamblorProcessor::exportTempWav (int note, float velocity)
{
    const juce::ScopedLock held (soundLock);

    if (note < 0)
        note = getKeyHome();

    // The file holds all the note plays: a click that outlasts the note is not cut off.
    juce::AudioBuffer<float> buffer;
    renderOffline (buffer, note, velocity, true);

    // This user's own folder; a shared or planted one is refused rather than written through.
    const auto folder = getPrivateTempFolder();
    if (folder == juce::File())
        return {};

    const auto root = (int) std::lround (getEnvelopeSet()->getRootNote (getParameterSnapshot()));
    const auto file = folder.getChildFile (exportFileName (root, juce::Time::currentTimeMillis()));
    if (buffer.getNumChannels() < 1 || ! writeWav24 (file, buffer, currentSampleRate))
        return {};
    return file.getFullPathName();
}
