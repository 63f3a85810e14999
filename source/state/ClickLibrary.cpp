#include "state/ClickLibrary.h"

#include "analysis/ClickTimeMap.h"
#include "processor/SpinWait.h"
#include "processor/TamblorProcessor.h"
#include "state/EmbeddedAudio.h"
#include "state/LibraryFiles.h"
#include "state/MaskEncoding.h"
#include "state/SafeFiles.h"
#include "state/PresetFolders.h"
#include "state/UserFolders.h"
#include "state/WavFileWriting.h"

#include <cmath>

namespace
{
const juce::Identifier clickSamplePathId ("clickSamplePath"), clickDataId ("clickData"),
    clickScaleId ("clickScale"), clickNameId ("clickName"), clickMaskId ("clickMask"),
    importedTopId ("importedTop");

const juce::String factoryPrefix ("factory:");

// The digits of a name as a number, compared without converting (any count of digits):
// leading zeros dropped, then the longer run is the larger number.
juce::String digitsOf (const juce::String& s)
{
    auto digits = s.retainCharacters ("0123456789");
    while (digits.startsWithChar ('0'))
        digits = digits.substring (1);
    return digits;
}

// The library file a click name loads: where files differ only by extension, a WAV (the form
// saves write) before an AIFF or FLAC, then the search order. None: no file.
juce::File findUserClickFile (const juce::File& folder, const juce::String& name)
{
    juce::File found;
    for (const auto& f : findLibraryFiles (folder, clickFileExtensions()))
    {
        if (f.name != name)
            continue;
        if (f.file.hasFileExtension (".wav"))
            return f.file;
        if (found == juce::File())
            found = f.file;
    }
    return found;
}

// The click copy with the masked share of the dry kick taken out, so that played without its
// mask over an unmasked oscillator it sounds as the drawn click did.
void bakeMask (juce::AudioBuffer<float>& buffer, const ClickSample& click, const juce::AudioBuffer<float>& dry,
    const ClickTimeMap& map, double outputRate)
{
    const float* mask = click.mask.getReadPointer (0);
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        const float m = mask[j];
        if (! (m > 0.0f))
            continue;

        const double t = map.timeOf (j);
        const float g = map.gainAt (j);
        // The nudge keeps a time that is a whole output sample on that sample despite rounding.
        const auto k = (juce::int64) std::trunc (t * outputRate + 1.0e-6);
        if (! (g >= 0.001f) || t < 0.0 || k >= dry.getNumSamples())
            continue;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, j, buffer.getSample (ch, j) - m * dry.getSample (0, (int) k) / g);
    }
}
} // namespace

//==============================================================================
juce::File getClicksFolder()
{
    // Through the preset folder, so the older folder's clicks come over with its presets.
    auto folder = getUserPresetFolder().getChildFile ("Clicks");
    folder.createDirectory();
    return folder;
}

const juce::StringArray& clickFileExtensions()
{
    static const juce::StringArray extensions {".wav", ".aif", ".aiff", ".flac"};
    return extensions;
}

bool clickNameLess (const juce::String& a, const juce::String& b)
{
    const auto na = digitsOf (a), nb = digitsOf (b);
    if (na != nb)
        return na.length() != nb.length() ? na.length() < nb.length() : na.compare (nb) < 0;
    return a.compare (b) < 0;
}

//==============================================================================
void TamblorProcessor::setClickSample (std::shared_ptr<ClickSample> click, const juce::String& path)
{
    const juce::ScopedLock held (soundLock);

    auto& state = parameters.state;
    clickName = click != nullptr ? click->name : juce::String();

    if (path.isNotEmpty())
        state.setProperty (clickSamplePathId, path, nullptr);
    else
        state.removeProperty (clickSamplePathId, nullptr);

    // Built-in and factory clicks are found again from the path; everything else is embedded.
    const bool embed = click != nullptr && click != builtInClick && ! path.startsWith (factoryPrefix) && click->audio.getNumSamples() > 0;
    if (embed)
    {
        float scale = 1.0f;
        state.setProperty (clickDataId, encodeEmbeddedAudio (*click, scale), nullptr);
        state.setProperty (clickScaleId, (double) scale, nullptr);
        state.setProperty (clickNameId, click->name, nullptr);
        const auto mask = encodeClickMask (*click);
        if (mask.isNotEmpty())
            state.setProperty (clickMaskId, mask, nullptr);
        else
            state.removeProperty (clickMaskId, nullptr);
    }
    else
    {
        for (const auto* id : {&clickDataId, &clickScaleId, &clickNameId, &clickMaskId})
            state.removeProperty (*id, nullptr);
    }

    publishClickSample (std::move (click));
    ++changeCounter;
}

void TamblorProcessor::resetClickToBuiltIn()
{
    const juce::ScopedLock held (soundLock);

    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSample (builtInClick, {});
}

void TamblorProcessor::setSilentClick()
{
    const juce::ScopedLock held (soundLock);

    auto click = makeClickSample();
    const int n = juce::jmax (1, (int) (0.2 * currentSampleRate));
    click->audio.setSize (1, n);
    click->audio.clear();
    click->sampleRate = currentSampleRate;
    click->name = " ";
    setClickSample (std::move (click), {});
}

bool TamblorProcessor::loadClickFile (const juce::File& file)
{
    return installClickFile (file, true);
}

bool TamblorProcessor::installClickFile (const juce::File& file, bool recordUndo)
{
    const juce::ScopedLock held (soundLock);

    auto click = makeClickSample();
    if (! readAudioFile (file, click->audio, click->sampleRate, click->name))
        return false;

    // A user's choice of click is undone like any other edit; a failed read leaves no step.
    if (recordUndo)
        pushUndo (true);

    // A library file is named as the click menu lists it, so the menu finds it again.
    const auto folder = getClicksFolder();
    if (file.isAChildOf (folder))
        click->name = libraryNameOf (file, folder);

    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSample (std::move (click), file.getFullPathName());
    return true;
}

bool TamblorProcessor::loadUserClick (const juce::String& name)
{
    const juce::ScopedLock held (soundLock);

    const auto file = findUserClickFile (getClicksFolder(), name);
    return file != juce::File() && loadClickFile (file);
}

juce::StringArray TamblorProcessor::getUserClickNames() const
{
    return libraryNames (findLibraryFiles (getClicksFolder(), clickFileExtensions()));
}

juce::String TamblorProcessor::getClickName() const
{
    const juce::ScopedLock held (soundLock);

    return clickName;
}

bool TamblorProcessor::saveClickToLibrary (const juce::String& name)
{
    const juce::ScopedLock held (soundLock);

    const auto click = std::atomic_load (&clickSample);
    const auto n = name.trim().replaceCharacter ('\\', '/');
    if (click == nullptr || click->audio.getNumSamples() < 2 || click->audio.getNumChannels() < 1 || n.isEmpty())
        return false;

    // Only inside the Clicks folder: a name from a document or a typed path never reaches
    // another file.
    const auto folder = getClicksFolder();
    const auto inside = childFileInside (folder, n);
    if (inside == juce::File())
        return false;

    // A listed WAV of that name ("Kick.WAV") is written over; otherwise the new WAV, which the
    // lookup prefers to an AIFF or FLAC of the same name. Either way the name loads what was saved.
    auto file = findUserClickFile (folder, n);
    if (! file.hasFileExtension (".wav"))
        file = inside.getSiblingFile (inside.getFileName() + ".wav");
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::AudioBuffer<float> buffer (click->audio);

    const bool baked = click->hasMask();
    if (baked)
    {
        const auto snapshot = getParameterSnapshot();
        const auto env = getEnvelopeSet();
        auto drySnapshot = snapshot;
        drySnapshot.clickOn = false;

        juce::AudioBuffer<float> dry;
        offlineSynth.setOscShape (std::atomic_load (&oscShape));
        offlineSynth.renderNote (dry, snapshot.keyHome, 1.0f, drySnapshot, *env);

        bakeMask (buffer, *click, dry, ClickTimeMap (snapshot, *env, *click), currentSampleRate);
    }

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    const bool scaled = peak > 0.999f;
    float clickGainDb = 0.0f, raisedClickGainDb = 0.0f;
    if (scaled)
    {
        buffer.applyGain (0.999f / peak);

        // A baked click cancels the oscillator under its mask only at its own level: the click
        // gain rises by what the file was turned down (to the knob's step, as far as it goes).
        if (baked)
        {
            clickGainDb = getParameterValue ("clickGain");
            raisedClickGainDb = juce::jmin (parameters.getParameterRange ("clickGain").end,
                clickGainDb + 20.0f * std::log10 (peak / 0.999f));
        }
    }

    // The saved file replaces a drawn or louder click: one undo step brings the old sound back.
    auto before = baked || scaled ? makeUndoSnapshot (true, true) : UndoSnapshot {};

    if (! writeWav24 (file, buffer, click->sampleRate))
        return false;

    if (! installClickFile (file, false))
        return false;
    if (raisedClickGainDb > clickGainDb)
        setParameterValue ("clickGain", raisedClickGainDb);

    if (before.fullState != nullptr)
        pushUndoSnapshot (std::move (before));
    return true;
}
