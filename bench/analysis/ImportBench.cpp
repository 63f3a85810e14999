#include "processor/TamblorProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace
{
// A 3 s, 44.1 kHz stereo kick file: the longest kick of the test data, its right channel a
// slightly quieter copy so that the click holds a side signal. Written once per process.
struct StereoKickFile
{
    StereoKickFile()
    {
        folder.createDirectory();
        ::setenv ("BORVANE_DOCUMENTS_DIR", folder.getFullPathName().toRawUTF8(), 1);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto source = juce::File (BORVANE_TESTDATA_DIR).getChildFile ("kicks/kick_soft01.ogg");
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
        if (reader == nullptr)
            return;
        const int n = juce::jmin ((int) reader->lengthInSamples, 132300);
        juce::AudioBuffer<float> audio (2, n);
        reader->read (&audio, 0, n, 0, true, false);
        audio.copyFrom (1, 0, audio, 0, 0, n);
        audio.applyGain (1, 0, n, 0.9f);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, n);
    }

    ~StereoKickFile() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("borvane-bench");
    juce::File file = folder.getChildFile ("Stereo Kick.wav");
};

const StereoKickFile& stereoKick()
{
    static const StereoKickFile f;
    return f;
}

// File to published sound: read, analyse, build the tables, install click and source.
void importFile (benchmark::State& state, int choice)
{
    const auto& kick = stereoKick();
    TamblorProcessor processor;
    for (auto _ : state)
    {
        const auto message = processor.importSampleFile (kick.file, choice);
        if (message.isNotEmpty())
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }
}

void BM_ImportSynthesisStereo3s (benchmark::State& state)
{
    importFile (state, 1);
}
void BM_ImportSampleStereo3s (benchmark::State& state)
{
    importFile (state, 0);
}

// One step of a dragged split knob on a SAMPLE import: the re-split must keep up with the
// editor's 50 ms refresh.
void BM_ResplitSampleStereo3s (benchmark::State& state)
{
    TamblorProcessor processor;
    if (processor.importSampleFile (stereoKick().file, 0).isNotEmpty())
    {
        state.SkipWithError ("import failed");
        return;
    }
    float split = 600.0f;
    for (auto _ : state)
    {
        split = split > 700.0f ? 500.0f : split + 10.0f;
        processor.setParameterValue ("importSplit", split);
        processor.resplitImport (false);
    }
}
} // namespace

BENCHMARK (BM_ImportSynthesisStereo3s)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImportSampleStereo3s)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ResplitSampleStereo3s)->Unit (benchmark::kMillisecond);
