/*
 * Feeds real kicks, freshly written WAVs and damaged bytes to the reader and to the import, and
 * checks what comes back. The reading tests look at channels, rate, length and sample values
 * before any analysis runs. The bad-input tests go through the whole import: they take a SoundCopy
 * of a working sound, import over it, then either compare the sound with the copy or check the
 * limits of the new source. A copy is only of use when taken before the import it guards against.
 * Files that tests create live in a TempFolder local to the test.
 */
#include "ImportTestHelpers.h"

#include "analysis/ImportAudio.h"
#include "analysis/Mp3EncoderDelay.h"

using namespace import_test;

namespace
{
// The texts a failed import may give here. A test that meets a message outside this list fails, so
// a reworded or added message has to be entered here too.
const juce::StringArray importMessages {"Cannot read this file", "Sample too short", "Sample is silent",
    "No transient found", "No pitch found (try a higher split frequency)", "Too few cycles found"};

// Everything of the sound that a failed import must leave alone.
struct SoundCopy
{
    // Reads the state and renders a note at once, so construct it before the import under test.
    // The initialisers run in the order the members are declared, which puts the render last.
    explicit SoundCopy (TamblorProcessor& p)
        : text (soundText (p)), clickPayload (click (p)), sourcePayload (source (p)), shapePayload (shape (p)),
          undoSteps (p.undoStack.size()), render (renderNote (p))
    {
    }

    // The payloads are compared as pointers, not by content: an import that fails after swapping
    // in an equal copy is caught as well. The render at the end catches a change that shows in
    // neither the text nor the payloads.
    void expectSame (TamblorProcessor& p, const juce::String& what) const
    {
        EXPECT_EQ (soundText (p), text) << what;
        EXPECT_EQ (click (p), clickPayload) << what;
        EXPECT_EQ (source (p), sourcePayload) << what;
        EXPECT_EQ (shape (p), shapePayload) << what;
        EXPECT_EQ (p.undoStack.size(), undoSteps) << what;
        EXPECT_TRUE (identicalAudio (renderNote (p), render)) << what;
    }

    juce::String text;
    // Shared ownership keeps the old payloads alive while the copy exists, so a new payload cannot
    // land on a freed address and pass for the old one.
    std::shared_ptr<ClickSample> clickPayload, sourcePayload;
    std::shared_ptr<OscShape> shapePayload;
    size_t undoSteps;
    juce::AudioBuffer<float> render;
};

juce::File testFile (const char* relative)
{
    return testDataDir().getChildFile (relative);
}
} // namespace

//==============================================================================
TEST (ReadAudioFile, EveryFormatOfTheTestData)
{
    // Channel count and rate are those of the file itself: nothing is resampled or mixed down on
    // reading, as the 22050 Hz and the stereo entries show.
    const struct
    {
        const char* file;
        int channels;
        double rate;
    } cases[] {
        {"formats/kick_hard01_stereo_24bit.wav", 2, 44100.0},
        {"formats/kick_distorted01_48k_float.wav", 1, 48000.0},
        {"formats/kick02_16bit.aiff", 1, 44100.0},
        {"formats/kick_long01.flac", 1, 44100.0},
        {"formats/kick_soft02.mp3", 1, 44100.0},
        {"kicks/kick04.ogg", 1, 44100.0}, // WAV holding Vorbis
        {"kicks/kick_hardcore01.ogg", 2, 44100.0},
        {"kicks/rave_kick01.ogg", 1, 22050.0},
    };

    TamblorProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (p.readAudioFile (testFile (c.file), audio, rate, name)) << c.file;
        EXPECT_EQ (audio.getNumChannels(), c.channels) << c.file;
        EXPECT_EQ (rate, c.rate) << c.file;
        EXPECT_EQ (name, testFile (c.file).getFileNameWithoutExtension()) << c.file;
        // A decoder that returns the right length but only silence would pass the checks above;
        // the peak rules that out.
        EXPECT_GT (peak (audio), 0.1f) << c.file;
        // Four seconds is the reading limit, counted at the file's own rate: 88200 samples at
        // 22050 Hz, 192000 at 48 kHz.
        EXPECT_LE (audio.getNumSamples(), (int) (4.0 * rate)) << c.file;
        EXPECT_TRUE (allFinite (audio)) << c.file;
    }
}

TEST (ReadAudioFile, Mp3StartsWhereTheLosslessKickStarts)
{
    // The same kick stored as Vorbis and as MP3: the encoder's delay and padding are trimmed.
    TamblorProcessor p;
    juce::AudioBuffer<float> ogg, mp3;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE (p.readAudioFile (testFile ("kicks/kick_soft02.ogg"), ogg, rate, name));
    ASSERT_TRUE (p.readAudioFile (testFile ("formats/kick_soft02.mp3"), mp3, rate, name));
    EXPECT_EQ (mp3.getNumSamples(), ogg.getNumSamples());

    // Sum of products over the samples both buffers have at this lag. A positive lag means that
    // the MP3 sounds later than the Vorbis file; the sum is greatest where the two line up.
    const auto correlation = [&] (int lag)
    {
        double s = 0.0;
        for (int i = 0; i < ogg.getNumSamples(); ++i)
            if (i + lag >= 0 && i + lag < mp3.getNumSamples())
                s += (double) ogg.getSample (0, i) * mp3.getSample (0, i + lag);
        return s;
    };
    // 1105 is 576 + 529, the lag at which the match would sit if the encoder's and decoder's delay
    // were left in. The small lags catch a trim that is off by a few samples.
    for (int lag : {-40, -8, -2, 2, 8, 40, 1105})
        EXPECT_GT (correlation (0), correlation (lag)) << lag;
}

TEST (ReadAudioFile, Mp3InfoFrameGivesDelayAndLength)
{
    // 576 samples of encoder delay and 895 of padding in 27 frames, plus the decoder's 529.
    const auto span = findMp3AudioSpan (testFile ("formats/kick_soft02.mp3"));
    // The start skips both delays, 1105 samples. The length takes off only the encoder's delay and
    // padding: 31104 - 576 - 895 = 29633.
    EXPECT_EQ (span.start, 576 + 529);
    EXPECT_EQ (span.length, 27 * 1152 - 576 - 895);

    // Files without a readable info frame are read as decoded.
    TempFolder temp;
    // A zero-filled block with just enough set to look like an info frame: the sync bytes of an
    // MPEG-1 Layer III header, then the tag at byte 36, after 4 header bytes and 32 bytes of
    // stereo side information.
    juce::MemoryBlock frame (200, true);
    auto* b = static_cast<juce::uint8*> (frame.getData());
    b[0] = 0xff;
    b[1] = 0xfb;
    std::memcpy (b + 36, "Info", 4);
    b[43] = 0x0f; // every field present, the block ends inside the seek table
    // An empty file, an ID3 tag whose size field claims 268435455 bytes in a file of 10, and the
    // frame built above.
    const juce::MemoryBlock cases[] {{}, juce::MemoryBlock ("ID3\x04\0\0\x7f\x7f\x7f\x7f", 10), frame};
    for (const auto& bytes : cases)
    {
        const auto f = temp.file ("x.mp3");
        f.replaceWithData (bytes.getData(), bytes.getSize());
        const auto other = findMp3AudioSpan (f);
        // Start 0 with length -1 is the answer for "no trimming known"; a missing file gets the
        // same start.
        EXPECT_EQ (other.start, 0);
        EXPECT_EQ (other.length, -1);
    }
    EXPECT_EQ (findMp3AudioSpan (temp.file ("missing.mp3")).start, 0);
}

TEST (ReadAudioFile, WavLayoutsReadBackTheirSamples)
{
    // The tolerances follow the step of each format: 1/32768 is about 3e-5 for 16 bits, 1/8388608
    // about 1.2e-7 for 24. Floats between 0.5 and 1 lie about 6e-8 apart, so 1e-8 asks for the
    // very same value there, and float files must match exactly everywhere.
    const struct
    {
        int bits;
        bool asFloat;
        int channels;
        float tolerance;
    } cases[] {
        {16, false, 1, 1.0e-4f},
        {16, false, 2, 1.0e-4f},
        {24, false, 1, 1.0e-6f},
        {24, false, 2, 1.0e-6f},
        {32, false, 1, 1.0e-8f},
        {32, false, 2, 1.0e-8f},
        {32, true, 1, 0.0f},
        {32, true, 2, 0.0f},
    };

    TempFolder temp;
    TamblorProcessor p;
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.bits) + (c.asFloat ? " float " : " int ") + juce::String (c.channels);
        const auto kick = makeKick (c.channels, 44100.0, 0.3);
        const auto file = temp.file ("k.wav");
        ASSERT_TRUE (writeWav (file, kick, 44100.0, c.bits, c.asFloat)) << label;

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (p.readAudioFile (file, audio, rate, name)) << label;
        ASSERT_EQ (audio.getNumChannels(), c.channels) << label;
        // Must stop the test on a mismatch, since the loop below indexes both buffers by the
        // kick's length.
        ASSERT_EQ (audio.getNumSamples(), kick.getNumSamples()) << label;
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < kick.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (audio.getSample (ch, i) - kick.getSample (ch, i)));
        EXPECT_LE (worst, c.tolerance) << label;
        EXPECT_EQ (name, "k");
    }
}

TEST (ReadAudioFile, LongFilesAndManyChannelsReadOnlyWhatTheSoundUses)
{
    TempFolder temp;
    TamblorProcessor p;

    // Six seconds read as four.
    const auto six = makeKick (1, 44100.0, 6.0);
    // 264600 samples go in; the reader should hand back the first 176400.
    ASSERT_TRUE (writeWav (temp.file ("six.wav"), six, 44100.0, 16));
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE (p.readAudioFile (temp.file ("six.wav"), audio, rate, name));
    EXPECT_EQ (audio.getNumSamples(), 4 * 44100);

    // Three and eight channels: the first two.
    for (int channels : {3, 8})
    {
        juce::AudioBuffer<float> many (channels, 2000);
        // Each channel gets its own level, 0.1 for the first up to 0.8 for the eighth, so a
        // swapped, skipped or mixed channel shows in the value. Sample 0 is even and therefore
        // positive.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 2000; ++i)
                many.setSample (ch, i, 0.1f * (float) (ch + 1) * (i % 2 == 0 ? 1.0f : -1.0f));
        ASSERT_TRUE (writeWav (temp.file ("many.wav"), many, 44100.0, 32, false));
        ASSERT_TRUE (p.readAudioFile (temp.file ("many.wav"), audio, rate, name)) << channels;
        ASSERT_EQ (audio.getNumChannels(), 2);
        EXPECT_NEAR (audio.getSample (0, 0), 0.1f, 1.0e-6f);
        EXPECT_NEAR (audio.getSample (1, 0), 0.2f, 1.0e-6f);
    }
}

TEST (ReadAudioFile, ACutFlacFileIsUnreadableNotSilent)
{
    // Cut inside the metadata, at the first frame, and inside the frames (where the bytes left
    // would still hold as many frames as announced, were they all as small as the smallest): each
    // holds fewer frames than its header announces. The whole file still reads, and so does one
    // with an ID3v1 tag after its frames.
    TempFolder temp;
    const auto whole = testFile ("formats/kick_long01.flac");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));

    TamblorProcessor p;
    // Size is the number of bytes written to the file. The one entry larger than the whole file
    // selects the tagged copy.
    const struct
    {
        size_t size;
        bool readable;
    } cases[] {{60, false}, {200, false}, {1000, false}, {bytes.getSize() * 3 / 10, false}, {bytes.getSize() * 7 / 10, false},
        {bytes.getSize() - 2, false}, {bytes.getSize(), true}, {bytes.getSize() + 128, true}};
    // An ID3v1 tag is 128 bytes starting with "TAG"; setSize fills the rest of it with zeros.
    juce::MemoryBlock tagged (bytes);
    tagged.append ("TAG", 3);
    tagged.setSize (bytes.getSize() + 128, true);
    for (const auto& c : cases)
    {
        const auto file = temp.file ("cut.flac");
        // The plain block has no bytes past its end to give, so a larger size has to come from the
        // tagged one.
        ASSERT_TRUE (file.replaceWithData (c.size > bytes.getSize() ? tagged.getData() : bytes.getData(), c.size));
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        EXPECT_EQ (p.readAudioFile (file, audio, rate, name), c.readable) << c.size;
        if (! c.readable)
        {
            // A cut file must not reach the analyser as zeros, where it would be reported as
            // silent.
            EXPECT_EQ (p.importSampleFile (file, 0), "Cannot read this file") << c.size;
        }
    }

    // A FLAC of real silence is read, and its import says so.
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    // The inner block matters: the writer has to be destroyed, which finishes and closes the file,
    // before the import opens it.
    const auto silent = temp.file ("silent.flac");
    {
        auto stream = std::make_unique<juce::FileOutputStream> (silent);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created, so the unique_ptr lets go only
        // after the check above; if creation fails, the stream is still freed here.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }
    EXPECT_EQ (p.importSampleFile (silent, 0), "Sample is silent");
}

TEST (MixToMono, MeanOfTheChannels)
{
    juce::AudioBuffer<float> stereo (2, 3);
    for (int i = 0; i < 3; ++i)
    {
        stereo.setSample (0, i, (float) i);
        stereo.setSample (1, i, 1.0f);
    }
    // At index 2 the channels hold 2 and 1, which gives 1.5. A sum would give 3, the left channel
    // alone 2.
    const auto mono = mixToMono (stereo);
    ASSERT_EQ (mono.getNumChannels(), 1);
    EXPECT_FLOAT_EQ (mono.getSample (0, 2), 1.5f);

    const auto copy = mixToMono (mono);
    EXPECT_TRUE (identicalAudio (copy, mono));
}

//==============================================================================
TEST (ImportBadInput, ClearMessageAndThePreviousSoundIntact)
{
    TempFolder temp;
    const auto write = [&] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto f = temp.file (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    const auto kickBytes = [] (double rate, double seconds)
    { return makeWavBytes (makeKick (1, rate, seconds), rate); };

    juce::MemoryBlock notAudio ("this is not audio at all, only some text", 40);
    // Only the data is cut; the header still announces the full length.
    auto truncated = kickBytes (44100.0, 0.5);
    truncated.setSize (truncated.getSize() / 3);
    juce::AudioBuffer<float> silent (1, 44100);
    silent.clear();
    juce::AudioBuffer<float> poisoned = makeKick (1, 44100.0, 0.5);
    // The step of 97 is odd, so the index alternates between even and odd and the file gets both
    // kinds: NaN at 0, infinity at 97, NaN at 194. Only a float WAV can carry them.
    for (int i = 0; i < poisoned.getNumSamples(); i += 97)
        poisoned.setSample (0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
    ASSERT_TRUE (writeWav (temp.file ("nan.wav"), poisoned, 44100.0, 32, true));
    ASSERT_TRUE (writeWav (temp.file ("silent.wav"), silent, 44100.0, 16));

    // A header claiming ten minutes of 8 channels at 44.1 kHz over a tiny file, and ten real minutes.
    const auto tenMinutes = write ("ten-minutes-claimed.wav",
        makeWavBytes (makeKick (2, 44100.0, 0.5), 44100.0, 8, (juce::uint32) (600 * 44100 * 8 * 4)));
    // The low rate keeps ten real minutes down to 4.8 million samples.
    juce::AudioBuffer<float> longAudio = makeKick (1, 8000.0, 600.0);
    ASSERT_TRUE (writeWav (temp.file ("ten-minutes.wav"), longAudio, 8000.0, 16));

    const juce::File files[] {
        write ("not-audio.wav", notAudio),
        write ("truncated.wav", truncated),
        write ("empty.wav", {}),
        temp.file ("silent.wav"),
        temp.file ("nan.wav"),
        tenMinutes,
        temp.file ("ten-minutes.wav"),
        write ("8k.wav", kickBytes (8000.0, 0.5)),
        write ("384k.wav", kickBytes (384000.0, 0.5)),
        write ("rate-too-high.wav", makeWavBytes (makeKick (1, 44100.0, 0.2), 44100.0, -1, 0, 1000000000)),
        write ("rate-zero.wav", makeWavBytes (makeKick (1, 44100.0, 0.2), 44100.0, -1, 0, 0)),
        write ("eight-channels.wav", makeWavBytes (makeKick (8, 44100.0, 0.5), 44100.0)),
        temp.file ("missing.wav"),
        temp.folder,
    };

    // Which files import and which fail is left open: either outcome passes if it keeps its own
    // rules.
    for (const auto& file : files)
    {
        for (int choice = 0; choice < 3; ++choice)
        {
            TamblorProcessor p;
            // A sound with a source and an undo step of its own is put in first, so that a failed
            // import has something to lose. The fresh processor keeps one case from affecting the
            // next.
            ASSERT_EQ (p.importSampleFile (testFile ("kicks/kick02.ogg"), 1), "");
            const SoundCopy before (p);

            const auto what = file.getFileName() + " as " + juce::String (choice);
            const auto message = p.importSampleFile (file, choice);
            if (message.isNotEmpty())
            {
                EXPECT_TRUE (importMessages.contains (message)) << what << ": " << message;
                before.expectSame (p, what);
            }
            else
            {
                const auto s = source (p);
                ASSERT_NE (s, nullptr) << what;
                // Whatever the header claims, the kept source stays within four seconds and two
                // channels.
                EXPECT_LE (s->audio.getNumSamples(), (int) (4.0 * s->sampleRate) + 1) << what;
                EXPECT_LE (s->audio.getNumChannels(), 2) << what;
                EXPECT_TRUE (allFinite (s->audio)) << what;
                // A successful import is exactly one step to undo.
                EXPECT_EQ (p.undoStack.size(), before.undoSteps + 1) << what;
            }
            // Applies to both outcomes: neither the kept sound nor the new one may play NaN or
            // infinity.
            EXPECT_TRUE (allFinite (renderNote (p))) << what;
        }
    }
}

TEST (ImportBadInput, TheDataFilesImportOrSayWhy)
{
    // Every real kick imports in every choice or fails with one of the analyser's messages,
    // and nothing it plays is silent or non-finite.
    for (const char* folder : {"kicks", "formats"})
    {
        auto files = testDataDir().getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*");
        // The order in which a folder is listed depends on the file system; sorting keeps the
        // order of failures the same between machines.
        files.sort();
        for (const auto& file : files)
            for (int choice = 0; choice < 3; ++choice)
            {
                TamblorProcessor p;
                const auto what = file.getFileName() + " as " + juce::String (choice);
                const auto message = p.importSampleFile (file, choice);
                if (message.isNotEmpty())
                {
                    EXPECT_TRUE (importMessages.contains (message)) << what << ": " << message;
                    // This message is in the allowed list, but these files are all readable, so
                    // here only the analysis may turn one down.
                    EXPECT_NE (message, "Cannot read this file") << what;
                    // After a failure the processor still holds its initial sound, which would say
                    // nothing about this file.
                    continue;
                }
                const auto out = renderNote (p);
                EXPECT_TRUE (allFinite (out)) << what;
                EXPECT_GT (peak (out), 0.05f) << what;
            }
    }
}
