#include "EditorTestHelpers.h"
#include "TestHelpers.h"

#include "editor/TamblorEditor.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
struct WaveformTest : ::testing::Test
{
    WaveformTest() { useTemporaryHome(); }

    std::unique_ptr<TamblorProcessor> processor = std::make_unique<TamblorProcessor>();
    std::unique_ptr<TamblorEditor> editor = std::make_unique<TamblorEditor> (*processor);

    // The curve editor's plot, where the waveform is drawn behind the curves.
    juce::Image plot()
    {
        auto& curves = editor->envelopeEditor;
        return curves.createComponentSnapshot ({52, 36, curves.getWidth() - 68, curves.getHeight() - 58}, true, 1.0f);
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}
} // namespace

// The waveform follows the sound: a tick after a length change renders it again, and the
// outline in the plot changes with it; a tick without a change renders nothing.
TEST_F (WaveformTest, TickAfterASoundChangeRedrawsTheWaveform)
{
    editor->timerCallback();
    ASSERT_GT (editor->waveformBuffer.getNumSamples(), 0);
    const auto before = plot();
    const int samplesBefore = editor->waveformBuffer.getNumSamples();

    editor->timerCallback();
    EXPECT_EQ (differingPixels (before, plot()), 0);

    processor->setParameterValue ("length", 150.0f);
    editor->timerCallback();
    EXPECT_EQ (editor->lastChangeCount, processor->changeCounter.load());
    EXPECT_LT (editor->waveformBuffer.getNumSamples(), samplesBefore);
    EXPECT_GT (differingPixels (before, plot()), 500);

    // With no waveform at all the plot differs again: the outline is what changed.
    editor->envelopeEditor.setWaveform (juce::AudioBuffer<float>(), 0.15f, 44100.0);
    EXPECT_GT (differingPixels (before, plot()), 500);
}
