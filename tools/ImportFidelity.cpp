// Imports every kick of the test data in each import choice, plays it at the home key and prints
// how close the played kick is to the recording. Usage: borvane_import_fidelity [testdata folder]

#include "FidelityMetrics.h"
#include "RenderNote.h"

#include "analysis/ImportAudio.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const choiceNames[] {"SAMPLE", "SYNTHESIS", "NO CROSSOVER"};

// The recording as the import read it (first 4 s, one or two channels).
bool readRecording (TamblorProcessor& processor, const juce::File& file, std::vector<float>& mono, double& rate)
{
    juce::AudioBuffer<float> audio;
    juce::String name;
    if (! processor.readAudioFile (file, audio, rate, name))
        return false;
    mono = fidelity::monoOf (audio);
    return true;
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

    std::printf ("%-40s %-13s %9s %9s %9s %8s\n", "file", "choice", "env dB", "LSD dB", "pitch ct", "level dB");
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
                std::vector<float> recording;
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
                const auto render = fidelity::monoOf (renderHomeNote (processor, rate));
                const auto f = fidelity::compare (recording, render, rate, processor.getParameterSnapshot().length * 0.001);
                std::printf ("%-40s %-13s %9.2f %9.2f %9.1f %8.1f\n", label.toRawUTF8(), choiceNames[choice],
                    f.envelopeErrorDb, f.spectralDistanceDb, f.pitchErrorCents, f.levelDb);
            }
        }
    }
    documents.deleteRecursively();
    return 0;
}
