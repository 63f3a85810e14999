#include "ImportTestHelpers.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace import_test;

// Files whose frames are wider than any recording: the framework's readers loop for ever on
// them, so each way a file reaches the reader (import, click file, a restored sound naming it)
// must refuse them first.
namespace
{
// Ends the run with a message when a step does not finish in time: a hang in the framework's
// reader cannot be interrupted, and a frozen test run reports nothing. The step itself runs on
// the message thread, as in the plug-in.
class Watchdog
{
public:
    Watchdog (juce::String stepName, int seconds) : step (std::move (stepName))
    {
        guard = std::thread ([this, seconds]
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (! done.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
                {
                    std::fprintf (stderr, "HUNG: %s did not finish\n", step.toRawUTF8());
                    std::fflush (stderr);
                    std::_Exit (1);
                }
            });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        done.notify_one();
        guard.join();
    }

private:
    juce::String step;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread guard;
};

constexpr int stepTimeoutSeconds = 60;

// A PCM WAV header with any channel count and sample width, over `dataBytes` of a quiet ramp.
juce::MemoryBlock makeWideWav (juce::uint32 channels, int bits, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (44100);
    out.writeInt ((int) (44100u * channels * (juce::uint32) bits / 8));
    out.writeShort ((short) (channels * (juce::uint32) bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i % 7));
    return out.getMemoryBlock();
}

// The same for AIFF (big-endian, the rate as an 80-bit float).
juce::MemoryBlock makeWideAiff (juce::uint32 channels, int bits, juce::uint32 dataBytes)
{
    const auto frames = dataBytes / (channels * (juce::uint32) bits / 8);
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 26 + 16 + dataBytes));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    // 44100 Hz: exponent 16383 + 15, mantissa 44100 << 48.
    const juce::uint8 rate[10] {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0};
    out.write (rate, sizeof (rate));
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i % 7));
    return out.getMemoryBlock();
}

struct WideFile
{
    const char* name;
    juce::MemoryBlock bytes;
};

std::vector<WideFile> wideFiles()
{
    return {
        {"1441ch-32bit.wav", makeWideWav (1441, 32, 288 * 1024)},
        {"2000ch-24bit.wav", makeWideWav (2000, 24, 288 * 1024)},
        {"65535ch-32bit.wav", makeWideWav (65535, 32, 300 * 1024)},
        {"2000ch-32bit.aiff", makeWideAiff (2000, 32, 288 * 1024)},
    };
}
} // namespace

TEST (WideFrameFiles, ImportClickLoadAndRestoreRefuseThemWithoutHanging)
{
    TempFolder temp;
    for (const auto& wide : wideFiles())
    {
        const auto file = temp.file (wide.name);
        ASSERT_TRUE (file.replaceWithData (wide.bytes.getData(), wide.bytes.getSize()));
        const juce::String what (wide.name);

        {
            TamblorProcessor p;
            const auto before = soundText (p);
            const Watchdog watchdog ("import of " + what, stepTimeoutSeconds);
            EXPECT_EQ (p.importSampleFile (file, 0), "Cannot read this file") << what;
            EXPECT_EQ (soundText (p), before) << what;
            EXPECT_TRUE (p.undoStack.empty()) << what;
        }
        {
            TamblorProcessor p;
            const auto before = click (p);
            const Watchdog watchdog ("click load of " + what, stepTimeoutSeconds);
            EXPECT_FALSE (p.loadClickFile (file)) << what;
            EXPECT_EQ (click (p), before) << what;
            EXPECT_TRUE (p.undoStack.empty()) << what;
        }

        // A stored sound whose click is only named by the file it came from.
        for (const char* property : {"importedTop", "clickSamplePath"})
        {
            TamblorProcessor donor;
            donor.setParameterValue ("outGain", -7.0f);
            auto xml = donor.createStateXml();
            xml->removeAttribute ("clickData");
            xml->setAttribute (property, file.getFullPathName());
            juce::MemoryBlock chunk;
            juce::AudioProcessor::copyXmlToBinary (*xml, chunk);

            TamblorProcessor p;
            {
                const Watchdog watchdog ("restore naming " + what + " in " + property, stepTimeoutSeconds);
                p.setStateInformation (chunk.getData(), (int) chunk.getSize());
            }
            EXPECT_FLOAT_EQ (p.getParameterValue ("outGain"), -7.0f) << what << " " << property;
            EXPECT_TRUE (allFinite (renderNote (p))) << what << " " << property;
        }
    }
}

TEST (WideFrameFiles, RealChannelCountsAndWidthsStillRead)
{
    // The widest layouts a recording has read as before; one channel more, or wider samples, not.
    TempFolder temp;
    const struct
    {
        int channels, bits;
        bool readable;
    } cases[] {{64, 32, true}, {64, 24, true}, {65, 16, false}, {2, 16, true}};

    TamblorProcessor p;
    for (const auto& c : cases)
    {
        const auto file = temp.file ("wide.wav");
        const auto bytes = makeWideWav ((juce::uint32) c.channels, c.bits, (juce::uint32) (c.channels * c.bits / 8 * 500));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        EXPECT_EQ (p.readAudioFile (file, audio, rate, name), c.readable) << c.channels << " x " << c.bits;
        if (c.readable)
        {
            EXPECT_EQ (audio.getNumSamples(), 500);
            EXPECT_EQ (audio.getNumChannels(), 2);
        }
    }
}
