#include "EditorTestHelpers.h"

#include <cmath>

using namespace editor_testing;

class EditorWaveform : public EditorFixture
{
protected:
    size_t undos() const { return proc->undoStack.size(); }
    const std::vector<EnvelopePoint>& pitchPoints() { return (keep = published())->pitch.points; }
    const std::vector<EnvelopePoint>& ampPoints() { return (keep = published())->amp.points; }
    std::shared_ptr<const EnvelopeSet> keep;
};

// A stereo render is shown as the mean of its channels, traced at three vertices per pixel of
// the view, 2 px inside the plot at full scale.
TEST_F (EditorWaveform, OutlineFollowsTheRenderAndTheView)
{
    juce::AudioBuffer<float> stereo (2, 44100);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        stereo.setSample (0, i, 0.8f);
        stereo.setSample (1, i, i < 441 ? 0.0f : -0.4f); // mean 0.4 for the first 10 ms, then 0.2
    }
    ed->setWaveform (stereo, 1.0f, 44100.0);
    auto p = probe();
    ASSERT_EQ (p.waveform().getNumChannels(), 1);
    EXPECT_FLOAT_EQ (p.waveform().getSample (0, 0), 0.4f);
    EXPECT_FLOAT_EQ (p.waveform().getSample (0, 1000), 0.2f);

    // 912 px wide: 3 * 912 + 1 vertices. The centre is y 217, full scale 179 px.
    const auto vertices = [&]
    {
        std::vector<juce::Point<float>> out;
        for (juce::Path::Iterator it (p.waveformPath()); it.next();)
            out.emplace_back (it.x1, it.y1);
        return out;
    };
    auto v = vertices();
    EXPECT_NEAR ((float) v.size(), 3.0f * 912.0f + 1.0f, 1.0f);
    EXPECT_NEAR (v.back().y, 217.0f - 0.2f * 179.0f, 0.01f);

    // Zoomed to the first 10 ms of the note: the whole width shows the 0.4 stretch.
    ed->setView (0.0f, 0.01f);
    v = vertices();
    EXPECT_NEAR ((float) v.size(), 3.0f * 912.0f + 1.0f, 1.0f);
    EXPECT_NEAR (v[(size_t) (v.size() * 0.9)].y, 217.0f - 0.4f * 179.0f, 0.01f);

    // A mono render is kept as it is; an empty one draws nothing.
    juce::AudioBuffer<float> mono (1, 100);
    mono.clear();
    mono.setSample (0, 50, -0.7f);
    ed->setWaveform (mono, 1.0f, 100.0);
    EXPECT_FLOAT_EQ (p.waveform().getSample (0, 50), -0.7f);
    ed->setWaveform (juce::AudioBuffer<float>(), 1.0f, 44100.0);
    EXPECT_TRUE (p.waveformPath().isEmpty());
}

TEST_F (EditorWaveform, SmallSetters)
{
    auto p = probe();

    // The note flash moves only by more than 0.01.
    ed->setNoteFlash (0.005f);
    EXPECT_FLOAT_EQ (p.noteFlash(), 0.0f);
    ed->setNoteFlash (0.5f);
    EXPECT_FLOAT_EQ (p.noteFlash(), 0.5f);

    // One keytrack point at most: the flag moves, and toggling it again removes it. Only PITCH.
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 800.0f}, {0.1f, 400.0f}, {0.2f, 200.0f}, {0.3f, 100.0f}, {0.5f, 60.0f}, {1.0f, 50.0f}});
    set.pitch.points[4].keyFrom = true;
    publish (set);
    ed->setMode (EnvelopeEditor::amp);
    EXPECT_FALSE (ed->toggleKeytrackPoint (2));
    ed->setMode (EnvelopeEditor::pitch);
    EXPECT_TRUE (ed->toggleKeytrackPoint (2));
    EXPECT_TRUE (pitchPoints()[2].keyFrom);
    EXPECT_FALSE (pitchPoints()[4].keyFrom);
    EXPECT_TRUE (ed->toggleKeytrackPoint (2));
    for (const auto& q : pitchPoints())
        EXPECT_FALSE (q.keyFrom);
    EXPECT_FALSE (ed->toggleKeytrackPoint (0));
    EXPECT_FALSE (ed->toggleKeytrackPoint (6));

    // The time axis: LOG resets the view.
    ed->setView (0.2f, 0.1f);
    ed->setLogTime (true);
    EXPECT_TRUE (ed->isLogTime());
    EXPECT_FLOAT_EQ (p.viewEnd() - p.viewStart(), 1.0f);

    // Leaving DRAW mode empties the selection and resets the view.
    p.selection() = {1};
    ed->setDrawMode (true);
    ed->setView (0.0f, 0.05f);
    ed->setDrawMode (false);
    EXPECT_TRUE (p.selection().empty());
    EXPECT_FLOAT_EQ (p.viewEnd() - p.viewStart(), 1.0f);
}

TEST_F (EditorWaveform, TooltipsByPlace)
{
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 800.0f}, {0.3f, 100.0f}, {1.0f, 50.0f}});
    set.pitch.points[1].lock = true;
    set.pitch.points[1].keyFrom = true;
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    auto p = probe();
    const auto tipAt = [&] (juce::Point<float> at)
    {
        ed->mouseMove (mouseEvent (*ed, at));
        return ed->getTooltip();
    };

    EXPECT_EQ (tipAt ({940.0f, 28.0f}), "Time axis: LIN or LOG (the attack enlarged).");
    EXPECT_TRUE (tipAt ({300.0f, 15.0f}).startsWith ("ATTACK / PUNCH / BODY / TAIL: drag a handle"));
    const auto point = tipAt (p.pointPos (1));
    EXPECT_TRUE (point.contains (", alt = snap to semitones"));
    EXPECT_TRUE (point.contains (" LOCKED: the waveform keeps its phase here"));
    EXPECT_TRUE (point.contains (" KEY: from here the pitch follows the MIDI note"));
    EXPECT_EQ (tipAt (p.bendHandle (1)), "Drag the handle to bend the segment. Double-click: straight again.");
    EXPECT_TRUE (tipAt ({700.0f, 80.0f}).startsWith ("Scroll = zoom, arrows = pan"));

    ed->setMode (EnvelopeEditor::amp);
    const auto ampPoint = tipAt (p.pointPos (1));
    EXPECT_TRUE (ampPoint.endsWith ("cmd = fine). Double-click or backspace: delete."));
}

TEST_F (EditorWaveform, GlueCutsWholeCyclesOrLocksThePhase)
{
    // A 100 ms kick at a steady 50 Hz.
    proc->setParameterValue ("length", 100.0f);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 50.0f}, {1.0f, 50.0f}});
    publish (set);
    EXPECT_NEAR (probe().cyclesUntil (0.5f), 2.5, 1.0e-3);

    // Nothing at the very end, nothing for no distance, nothing onto the first point (within
    // half a millisecond of it): no step either.
    ed->glueWaveform (0.02, 0.0999);
    ed->glueWaveform (0.02, 0.02);
    ed->glueWaveform (0.03, 0.0003);
    EXPECT_EQ (undos(), 0u);
    EXPECT_EQ (pitchPoints().size(), 2u);

    // From 30 ms back to 20 ms, in AMP: a lock at 20 ms with the phase of 30 ms (1.5 cycles),
    // and the AMP selection is left alone.
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.1f, 0.9f}, {0.6f, 0.5f}, {1.0f, 0.0f}});
    publish (set);
    ed->setMode (EnvelopeEditor::amp);
    probe().selection() = {2};
    ed->glueWaveform (0.03, 0.02);
    ASSERT_EQ (pitchPoints().size(), 3u);
    EXPECT_NEAR (pitchPoints()[1].t, 0.2f, 1.0e-6f);
    EXPECT_TRUE (pitchPoints()[1].lock);
    EXPECT_NEAR (pitchPoints()[1].lockPhase, 0.5f, 2.0e-3f); // within a sample
    EXPECT_EQ (probe().selection(), std::set<int> {2});
    EXPECT_EQ (undos(), 1u);

    // 20 ms to 35 ms is 0.75 cycles: one whole cycle (20 ms) is cut from 20 ms on, so an AMP
    // point at 60 ms moves to 40 ms.
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}});
    publish (set);
    ed->glueWaveform (0.02, 0.035);
    EXPECT_EQ (undos(), 2u);
    EXPECT_NEAR (ampPoints()[1].t, 0.4f, 1.0e-3f);
    EXPECT_EQ (probe().curve().points.size(), 3u);

    // In PITCH the locked point is selected, the one Backspace or Ctrl+C then act on.
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    ed->glueWaveform (0.05, 0.04);
    ASSERT_EQ (pitchPoints().size(), 3u);
    EXPECT_EQ (probe().selection(), std::set<int> {1});
    EXPECT_TRUE (pitchPoints()[1].lock);
}
