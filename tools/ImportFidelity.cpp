// Imports every kick of the test data in each import choice, plays it at the home key and prints
// how close the played kick is to the recording over the recording's audible length, how far a
// SYNTHESIS kick keytracked 5 semitones up strays from the recording's pitch track transposed,
// how long the note is and how large the saved sound is.
// Usage: borvane_import_fidelity [testdata folder]

#include "FidelityMetrics.h"
#include "RenderNote.h"

#include "analysis/ImportAudio.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const choiceNames[] {"SAMPLE", "SYNTHESIS", "NO CROSSOVER"};

// The recording as the import read it (first 4 s, one or two channels).
bool readRecording (TamblorProcessor& processor, const juce::File& file, juce::AudioBuffer<float>& audio, double& rate)
{
    juce::String name;
    return processor.readAudioFile (file, audio, rate, name);
}

// Left minus right, aligned at the mix's onset: what a stereo kick holds beyond its mono mix.
std::vector<float> sideOf (const juce::AudioBuffer<float>& b, double rate)
{
    const int onset = fidelity::findOnset (fidelity::monoOf (b), rate);
    std::vector<float> side;
    for (int i = onset; i < b.getNumSamples(); ++i)
        side.push_back (b.getSample (0, i) - b.getSample (1, i));
    return side;
}

// Mean level difference of the side signal in 5 ms frames where the recording's side is within
// 40 dB of the recording's loudest mix frame, relative to each one's loudest mix frame.
double sideErrorDb (const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& render, double rate,
    double seconds)
{
    const int frame = (int) std::lround (0.005 * rate);
    auto a = sideOf (recording, rate), b = sideOf (render, rate);
    const int frames = (int) juce::jmin ((double) a.size(), seconds * rate) / frame;
    const auto mixA = fidelity::frameLevelsDb (fidelity::fromOnset (fidelity::monoOf (recording), rate), frame, frames);
    const auto mixB = fidelity::frameLevelsDb (fidelity::fromOnset (fidelity::monoOf (render), rate), frame, frames);
    const auto la = fidelity::frameLevelsDb (a, frame, frames), lb = fidelity::frameLevelsDb (b, frame, frames);
    const double peakA = *std::max_element (mixA.begin(), mixA.end()), peakB = *std::max_element (mixB.begin(), mixB.end());
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < frames; ++i)
        if (la[(size_t) i] > peakA - 40.0)
        {
            sum += std::abs ((la[(size_t) i] - peakA) - juce::jmax (lb[(size_t) i] - peakB, -100.0));
            ++count;
        }
    return count > 0 ? sum / count : -1.0; // -1: no side to speak of
}

// Keytracked 5 semitones above the home key: the render's pitch track against the recording's
// times 2^(5/12), in cents.
double transposedPitchErrorCents (TamblorProcessor& processor, const std::vector<float>& recording, double rate,
    double seconds)
{
    constexpr int semitones = 5;
    processor.setParameterValue ("keytrack", 1.0f);
    juce::AudioBuffer<float> up;
    processor.renderOffline (up, processor.getKeyHome() + semitones, 1.0f);
    processor.setParameterValue ("keytrack", 0.0f);
    return fidelity::pitchErrorCents (recording, fidelity::monoOf (up), rate, seconds, std::exp2 (semitones / 12.0));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // The processors' Documents folder (presets, clicks) is a temporary one, not the user's.
    const auto documents = juce::File::createTempFile ("borvane-fidelity");
    documents.createDirectory();
    ::setenv ("BORVANE_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
    const juce::File root (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                    : juce::File (BORVANE_TESTDATA_DIR));

    std::printf ("%-40s %-13s %7s %7s %8s %8s %8s %7s %7s %8s %7s\n", "file", "choice", "env dB", "LSD dB", "pitch ct",
        "+5 ct", "level dB", "note ms", "rec ms", "state kB", "side dB");
    for (const char* folder : {"kicks", "formats"})
    {
        auto files = root.getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*");
        files.sort();
        for (const auto& file : files)
        {
            const auto label = juce::String (folder) + "/" + file.getFileName();
            for (int choice = 0; choice < 3; ++choice)
            {
                TamblorProcessor processor;
                juce::AudioBuffer<float> recording;
                double rate = 0.0;
                if (! readRecording (processor, file, recording, rate))
                {
                    std::printf ("%-40s %-13s Cannot read this file\n", label.toRawUTF8(), choiceNames[choice]);
                    break;
                }

                const auto message = processor.importSampleFile (file, choice);
                if (message.isNotEmpty())
                {
                    std::printf ("%-40s %-13s %s\n", label.toRawUTF8(), choiceNames[choice], message.toRawUTF8());
                    continue;
                }

                // Played at the recording's rate, so that both are compared sample by sample.
                const auto render = renderHomeNote (processor, rate);
                const auto mono = fidelity::monoOf (recording);
                const double seconds = fidelity::audibleSeconds (mono, rate);
                const auto f = fidelity::compare (mono, fidelity::monoOf (render), rate, seconds);
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                const double noteMs = processor.getParameterSnapshot().length;
                std::printf ("%-40s %-13s %7.2f %7.2f %8.1f", label.toRawUTF8(), choiceNames[choice], f.envelopeErrorDb,
                    f.spectralDistanceDb, f.pitchErrorCents);
                if (choice == 1)
                    std::printf (" %8.1f", transposedPitchErrorCents (processor, mono, rate, seconds));
                else
                    std::printf (" %8s", "");
                std::printf (" %8.1f %7.0f %7.0f %8.1f", f.levelDb, noteMs, 1000.0 * seconds, state.getSize() / 1024.0);
                if (recording.getNumChannels() > 1)
                {
                    const double side = sideErrorDb (recording, render, rate, seconds);
                    if (side < 0.0)
                        std::printf (" %7s", "none");
                    else
                        std::printf (" %7.2f", side);
                }
                std::printf ("\n");
            }
        }
    }
    documents.deleteRecursively();
    return 0;
}
