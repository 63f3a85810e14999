#include "analysis/SampleAnalyser.h"

#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Recording
{
    juce::String name; // folder/file
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// Every recording of the test data, read as an import reads it.
const std::vector<Recording>& recordings()
{
    static const std::vector<Recording> all = [] {
        std::vector<Recording> list;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (const char* folder : { "kicks", "formats" })
        {
            auto files = testing_helpers::testDataDir().getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*");
            files.sort();
            for (const auto& file : files)
            {
                std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
                if (reader == nullptr)
                    continue;
                Recording r;
                r.name = juce::String (folder) + "/" + file.getFileName();
                r.sampleRate = reader->sampleRate;
                r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
                reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
                list.push_back (std::move (r));
            }
        }
        return list;
    }();
    return all;
}

AnalysisResult analyse (const Recording& r, bool precise)
{
    AnalyserSettings settings;
    settings.precise = precise;
    AnalysisResult result;
    analyseSample (result, r.audio, r.sampleRate, settings);
    return result;
}
} // namespace

TEST (RealKicks, AllRecordingsAreRead)
{
    // 13 kicks (kick04.ogg is Vorbis inside a WAV file, which the framework's WAV reader decodes)
    // and the same material in five other formats.
    ASSERT_EQ (recordings().size(), 18u);
    for (const auto& r : recordings())
    {
        EXPECT_GT (r.audio.getNumSamples(), 4000) << r.name;
        EXPECT_TRUE (r.sampleRate == 22050.0 || r.sampleRate == 44100.0 || r.sampleRate == 48000.0) << r.name;
    }
}

TEST (RealKicks, AnalyseInBothModes)
{
    for (const auto& rec : recordings())
        for (bool precise : { false, true })
        {
            SCOPED_TRACE ((rec.name + (precise ? " precise" : " plain")).toStdString());
            const auto r = analyse (rec, precise);

            ASSERT_TRUE (r.ok) << r.error;

            EXPECT_GT (r.lengthMs, 20.0f);
            EXPECT_LE (r.lengthMs, 3000.0f);
            ASSERT_EQ (r.residual.getNumChannels(), 1);
            EXPECT_GE (r.residual.getNumSamples(), (int) (r.lengthMs * 0.001f * (float) rec.sampleRate));
            EXPECT_TRUE (testing_helpers::allFinite (r.residual));

            const auto& pitch = r.pitch.points;
            ASSERT_GE (pitch.size(), 3u);
            for (const auto& p : pitch)
            {
                EXPECT_TRUE (p.v >= 20.0f && p.v <= 4000.0f) << p.v;
                EXPECT_TRUE (p.t >= 0.0f && p.t <= 1.0f) << p.t;
            }

            const auto& amp = r.amp.points;
            ASSERT_GE (amp.size(), 2u);
            EXPECT_EQ (amp.back().t, 1.0f);
            EXPECT_EQ (amp.back().v, 0.0f);
            for (const auto& p : amp)
                EXPECT_TRUE (p.v >= 0.0f && p.v <= 1.0f) << p.v;

            if (! precise)
            {
                EXPECT_TRUE (r.shape.isEmpty());
                EXPECT_LE (amp.size(), 96u);
                continue;
            }

            // One locked point per cycle (apart from unlocked steps, two points each, where the
            // pitch jumps by more than 25 %), and the oscillator makes one cycle, within the
            // refinement's 0.03, from each cycle middle to the next. The curve follows the kick
            // to near its end, unless it fades into a swing slower than 20 Hz (kick_long01's last
            // 90 ms, kick_hardcore01's left channel after 100 ms) or into a floor of noise with
            // no fundamental (rave_kick02's last 140 ms, 42 dB down). The rave kicks are several
            // hits in a row, each scanned as the first.
            const bool slowSwing = rec.name.contains ("kick_long01") || rec.name.contains ("kick_hardcore01")
                                   || rec.name.contains ("rave_kick02");
            const float length = r.lengthMs * 0.001f;
            int unlocked = 0;
            size_t previous = 1;
            for (size_t i = 1; i < pitch.size(); ++i)
            {
                if (! pitch[i].lock)
                {
                    ++unlocked;
                    continue;
                }
                if (i >= 2 && pitch[i - 1].lock)
                {
                    EXPECT_NEAR (r.pitch.countCycles (pitch[previous].t, pitch[i].t, length, 0.0f, rec.sampleRate), 1.0, 0.03) << i;
                }
                previous = i;
            }
            EXPECT_EQ (unlocked % 2, 0);
            EXPECT_TRUE (pitch[1].lock);
            if (! slowSwing)
            {
                EXPECT_GT (pitch.back().t * r.lengthMs, r.lengthMs - 60.0f);
            }

            ASSERT_FALSE (r.shape.isEmpty());
            const size_t cycles = r.shape.cycleStarts.size();
            for (size_t c = 0; c < cycles; ++c)
            {
                const float* t = r.shape.tables.data() + c * OscShape::tableLength;
                float peak = 0.0f;
                for (int i = 0; i < OscShape::tableLength; ++i)
                    peak = std::max (peak, std::abs (t[i]));
                // Normalised to a peak of 1; the final cycle's guard is replaced by its start
                // afterwards, which can take the peak with it.
                if (c + 1 < cycles)
                {
                    EXPECT_EQ (peak, 1.0f) << "table " << c;
                }
                else
                {
                    EXPECT_LE (peak, 1.0f);
                    EXPECT_GT (peak, 0.5f);
                }
                if (c > 0)
                {
                    EXPECT_LT (r.shape.cycleStarts[c - 1], r.shape.cycleStarts[c]);
                }
            }
            // The amplitude curve has a point per oscillator cycle, tables or not, and (1, 0). When
            // the final cycle has a table, its guard wraps onto its own start; a quiet open final
            // cycle gets none, and the last table then continues into it like any other.
            EXPECT_GE (amp.size(), cycles + 1);
            const float finalCycleStart = amp[amp.size() - 2].t * length;
            const float* last = r.shape.tables.data() + (cycles - 1) * OscShape::tableLength;
            if (std::abs (r.shape.cycleStarts.back() - finalCycleStart) < 0.5f / (float) rec.sampleRate)
            {
                for (int i = 0; i < OscShape::guardLength; ++i)
                    ASSERT_EQ (last[OscShape::periodLength + i], last[i]) << i;
            }
        }
}
