#include "EditorTestHelpers.h"

#include "../TestHelpers.h"

#include <cmath>

using namespace editor_testing;
using testing_helpers::identicalAudio;

namespace
{
using Stroke = std::vector<std::pair<float, float>>;
using Mods = juce::ModifierKeys;

const Mods altLeft {Mods::leftButtonModifier | Mods::altModifier};
const Mods cmdLeft {Mods::leftButtonModifier | Mods::commandModifier};
const Mods cmdShiftLeft {Mods::leftButtonModifier | Mods::commandModifier | Mods::shiftModifier};

// The first and last sample index (over every channel and the mask) where two clicks differ;
// first > last when they are identical. A length change counts from the shorter one's end.
struct Changed
{
    int first = 1 << 30, last = -1;
    bool any() const { return last >= first; }
};

Changed changedRange (const ClickSample& a, const ClickSample& b)
{
    Changed c;
    const int n = juce::jmin (a.audio.getNumSamples(), b.audio.getNumSamples());
    const auto note = [&c] (int i)
    {
        c.first = juce::jmin (c.first, i);
        c.last = juce::jmax (c.last, i);
    };
    for (int ch = 0; ch < juce::jmin (a.audio.getNumChannels(), b.audio.getNumChannels()); ++ch)
        for (int i = 0; i < n; ++i)
            if (a.audio.getSample (ch, i) != b.audio.getSample (ch, i))
                note (i);
    const auto maskAt = [] (const ClickSample& s, int i)
    { return s.hasMask() ? s.mask.getSample (0, i) : 0.0f; };
    for (int i = 0; i < n; ++i)
        if (maskAt (a, i) != maskAt (b, i))
            note (i);
    if (a.audio.getNumSamples() != b.audio.getNumSamples())
        note (n);
    return c;
}

bool sameClick (const ClickSample& a, const ClickSample& b)
{
    return identicalAudio (a.audio, b.audio) && a.hasMask() == b.hasMask() && (! a.hasMask() || identicalAudio (a.mask, b.mask));
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int n = juce::jmin (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return n;
}

// The centre of a unit impulse after k passes of the 1-4-6-4-1 kernel: C(4k, 2k) / 16^k.
double impulseAfterPasses (int k)
{
    return std::exp (std::lgamma (4.0 * k + 1.0) - 2.0 * std::lgamma (2.0 * k + 1.0) - k * std::log (16.0));
}
} // namespace

// A stereo kick imported as SYNTHESIS, DRAW on, the first 10 ms filling the plot.
class DrawStrokes : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        proc->prepareToPlay (44100.0, 512);
        const auto file = testing_helpers::testDataDir().getChildFile ("kicks/kick_hard01.ogg");
        ASSERT_EQ (proc->importSampleFile (file, 1), "");
        ASSERT_EQ (proc->importChoice.load(), 1);

        // The stroke's seconds land on click index seconds * rate: the click plays from its
        // start at its own rate.
        ASSERT_EQ (proc->getParameterValue ("clickPitch"), 0.0f);
        ASSERT_EQ (proc->getParameterValue ("clickStart"), 0.0f);
        rate = click()->sampleRate;

        ed->refreshFromProcessor();
        ed->onMessage = [this] (const juce::String& m)
        { messages.add (m); };
        ed->setDrawMode (true);
        zoomTo (0.0f, 10.0f);
    }

    float lengthMs() { return proc->getParameterValue ("length"); }
    void zoomTo (float startMs, float spanMs) { ed->setView (startMs / lengthMs(), spanMs / lengthMs()); }
    float xAtMs (float ms) { return probe().timeToX (ms / lengthMs()); }
    float yAtWave (float a) { return 36.0f + probe().plotHeight() * 0.5f - a * (probe().plotHeight() * 0.5f - 2.0f); }
    int indexAtMs (float ms) { return (int) std::floor (ms * 0.001 * rate); }

    std::shared_ptr<ClickSample> click() { return std::atomic_load (&proc->clickSample); }
    std::shared_ptr<ClickSample> clickCopy() { return copyClickSample (*click()); }

    // Presses at fromMs, drags in steps to toMs along a wave around amp (its height a function
    // of the time, so the same whichever way it is drawn), releases.
    void strokeMs (float fromMs, float toMs, float amp, Mods mods = leftButton, int steps = 40)
    {
        const auto at = [&] (float ms)
        { return juce::Point<float> (xAtMs (ms), yAtWave (amp + 0.1f * std::sin (3.0f * ms))); };
        press (at (fromMs), mods);
        for (int s = 1; s <= steps; ++s)
            drag (at (fromMs + (toMs - fromMs) * (float) s / (float) steps), mods);
        release (at (toMs), mods);
    }

    juce::AudioBuffer<float> render()
    {
        juce::AudioBuffer<float> out;
        proc->renderOffline (out, -1, 1.0f);
        return out;
    }

    double rate = 44100.0;
    juce::StringArray messages;
};

TEST_F (DrawStrokes, EachToolChangesTheClickOnlyWhereDrawnAndOneUndoRestoresIt)
{
    const float end = 1.0e9f;
    const struct
    {
        const char* what;
        int chosenTool;
        Mods mods;
        float fromMs, toMs;
        float windowFromMs, windowToMs; // where the click may change
        bool raisesMask;
    } cases[] {
        {"complex", DrawTool::complex, leftButton, 13.0f, 15.0f, 13.0f, 15.0f, true},
        {"smooth by Ctrl", DrawTool::complex, cmdLeft, 13.0f, 15.0f, 13.0f, 15.0f, true},
        {"smooth chosen", DrawTool::smooth, leftButton, 13.0f, 15.0f, 13.0f, 15.0f, true},
        {"eraser by Alt", DrawTool::complex, altLeft, 13.0f, 15.0f, 13.0f, 15.0f, false},
        {"eraser by Ctrl+Shift", DrawTool::complex, cmdShiftLeft, 13.0f, 15.0f, 13.0f, 15.0f, false},
        {"fade in", DrawTool::fade, leftButton, 14.0f, 16.0f, 0.0f, 16.0f, true},
        {"fade out", DrawTool::fade, leftButton, 16.0f, 14.0f, 14.0f, end, true},
    };
    zoomTo (10.0f, 10.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        probe().drawTool() = c.chosenTool;
        const auto before = clickCopy();
        const auto renderBefore = render();
        const size_t undoBefore = proc->undoStack.size();

        strokeMs (c.fromMs, c.toMs, 0.5f, c.mods);

        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
        EXPECT_EQ (proc->undoStack.size(), undoBefore + 1);
        const auto after = click();
        const auto changed = changedRange (*before, *after);
        ASSERT_TRUE (changed.any());
        EXPECT_GE (changed.first, indexAtMs (c.windowFromMs));
        if (c.windowToMs < end)
        {
            EXPECT_LE (changed.last, indexAtMs (c.windowToMs) + 1);
        }
        bool maskRaised = false;
        for (int i = 0; i < after->mask.getNumSamples(); ++i)
            maskRaised = maskRaised || after->mask.getSample (0, i) > (before->hasMask() && i < before->mask.getNumSamples() ? before->mask.getSample (0, i) : 0.0f);
        EXPECT_EQ (maskRaised, c.raisesMask);

        // The note sounds as before up to the drawn span (1 ms allowed for the filters' delay).
        if (c.windowFromMs > 1.0f)
        {
            EXPECT_GE (firstDifference (renderBefore, render()), indexAtMs (c.windowFromMs - 1.0f));
        }

        proc->undo();
        EXPECT_TRUE (sameClick (*click(), *before));
        EXPECT_EQ (proc->undoStack.size(), undoBefore);
        messages.clear();
    }
}

TEST_F (DrawStrokes, DrawnRightToLeftTheStrokeIsTheSame)
{
    const auto original = clickCopy();
    strokeMs (2.0f, 7.0f, 0.4f);
    const auto forwards = clickCopy();
    proc->undo();
    strokeMs (7.0f, 2.0f, 0.4f);
    // The same columns at the same heights, so the same click whatever the direction.
    EXPECT_TRUE (sameClick (*click(), *forwards));
    EXPECT_FALSE (sameClick (*click(), *original));
}

TEST_F (DrawStrokes, AStrokeAtTheLeftEdgeOfAZoomedViewLeavesTheStartAlone)
{
    // Within 3 px of the plot's left edge the stroke starts at 0 s, but only when 0 s is there.
    for (const float x : {54.5f, 55.6f})
    {
        zoomTo (0.0f, 10.0f);
        press ({x, 200.0f});
        drag ({300.0f, 200.0f});
        const auto prepared = probe().prepareStroke (DrawTool::complex);
        ASSERT_EQ (prepared.size(), 2u);
        if (x < 55.0f)
            EXPECT_EQ (prepared.front().first, 0.0f);
        else
            EXPECT_GT (prepared.front().first, 0.0f);
        probe().stroke().clear();
        release ({300.0f, 200.0f});
    }

    zoomTo (20.0f, 10.0f);
    const auto before = clickCopy();
    const auto renderBefore = render();

    press ({53.0f, yAtWave (0.7f)});
    drag ({54.0f, yAtWave (0.7f)});
    EXPECT_NEAR (probe().prepareStroke (DrawTool::complex).front().first, 0.020f, 0.0001f);
    drag ({400.0f, yAtWave (-0.3f)});
    release ({400.0f, yAtWave (-0.3f)});

    press ({53.0f, 200.0f}, altLeft); // an eraser dab at the edge
    release ({53.0f, 200.0f}, altLeft);

    const auto changed = changedRange (*before, *click());
    ASSERT_TRUE (changed.any());
    EXPECT_GE (changed.first, indexAtMs (20.0f));
    EXPECT_GE (firstDifference (renderBefore, render()), indexAtMs (19.0f));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
}

TEST_F (DrawStrokes, ASecondStrokeOverTheFirstKeepsTheLargerMask)
{
    strokeMs (3.0f, 5.0f, 0.6f);
    const auto first = clickCopy();
    ASSERT_TRUE (first->hasMask());
    const size_t undoAfterFirst = proc->undoStack.size();

    strokeMs (4.5f, 7.0f, -0.4f);
    const auto second = click();
    ASSERT_TRUE (second->hasMask());
    EXPECT_EQ (proc->undoStack.size(), undoAfterFirst + 1);

    bool overlapRaised = false;
    for (int i = 0; i < first->mask.getNumSamples(); ++i)
    {
        EXPECT_GE (second->mask.getSample (0, i), first->mask.getSample (0, i)) << i;
        overlapRaised = overlapRaised || second->mask.getSample (0, i) > first->mask.getSample (0, i);
    }
    EXPECT_TRUE (overlapRaised);

    // The first stroke's part before the second one is as it was drawn.
    for (int ch = 0; ch < first->audio.getNumChannels(); ++ch)
        for (int i = indexAtMs (3.0f); i < indexAtMs (4.5f); ++i)
            ASSERT_EQ (second->audio.getSample (ch, i), first->audio.getSample (ch, i)) << i;

    proc->undo();
    EXPECT_TRUE (sameClick (*click(), *first));
}

TEST_F (DrawStrokes, ModifiersPickTheToolAndItsZoomLimit)
{
    const struct
    {
        float spanMs;
        int chosenTool;
        Mods mods;
        int expectedTool;
        const char* message; // empty: the stroke starts
    } cases[] {
        {24.9f, DrawTool::complex, leftButton, DrawTool::complex, ""},
        {25.1f, DrawTool::complex, leftButton, DrawTool::complex, "ZOOM IN TO 25 MS OR LESS TO DRAW"},
        {40.0f, DrawTool::complex, altLeft, DrawTool::eraser, ""},
        {40.0f, DrawTool::complex, cmdShiftLeft, DrawTool::eraser, ""},
        {40.0f, DrawTool::complex, cmdLeft, DrawTool::smooth, ""},
        {40.0f, DrawTool::fade, leftButton, DrawTool::fade, ""},
        {99.9f, DrawTool::complex, altLeft, DrawTool::eraser, ""},
        {100.1f, DrawTool::complex, altLeft, DrawTool::eraser, "ZOOM IN TO 100 MS OR LESS TO DRAW"},
        {100.1f, DrawTool::fade, leftButton, DrawTool::fade, "ZOOM IN TO 100 MS OR LESS TO DRAW"},
        {100.1f, DrawTool::glue, leftButton, DrawTool::glue, ""},
    };

    proc->setParameterValue ("length", 600.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.spanMs) + " ms, tool " + juce::String (c.chosenTool) + ", mods " + juce::String (c.mods.getRawFlags()));
        zoomTo (0.0f, c.spanMs);
        probe().drawTool() = c.chosenTool;
        messages.clear();

        // Hovering shows the cursor of the tool a press would use.
        ed->mouseMove (mouseEvent (*ed, {300.0f, 200.0f}, c.mods.withoutMouseButtons()));
        EXPECT_TRUE (ed->getMouseCursor() == probe().toolCursor (c.expectedTool));

        press ({300.0f, 200.0f}, c.mods);
        EXPECT_EQ (probe().strokeTool(), c.expectedTool);
        EXPECT_EQ (probe().stroke().empty(), juce::String (c.message).isNotEmpty());
        EXPECT_EQ (messages.joinIntoString ("|"), c.message);
        probe().stroke().clear(); // no release: nothing is drawn
    }

    // A modifier pressed or let go without moving the mouse changes the cursor at once.
    probe().drawTool() = DrawTool::fade;
    ed->mouseMove (mouseEvent (*ed, {300.0f, 200.0f}));
    ASSERT_TRUE (ed->getMouseCursor() == probe().toolCursor (DrawTool::fade));
    ed->modifierKeysChanged (Mods (Mods::altModifier));
    EXPECT_TRUE (ed->getMouseCursor() == probe().toolCursor (DrawTool::eraser));
    ed->modifierKeysChanged (Mods (Mods::commandModifier));
    EXPECT_TRUE (ed->getMouseCursor() == probe().toolCursor (DrawTool::smooth));
    ed->modifierKeysChanged (Mods());
    EXPECT_TRUE (ed->getMouseCursor() == probe().toolCursor (DrawTool::fade));

    // Alt may never arrive on Linux (window managers take Alt-drags): the tooltip names Ctrl+Shift.
    EXPECT_TRUE (ed->getTooltip().contains ("Ctrl-drag = Smooth, Alt-drag or Ctrl+Shift-drag = Eraser."));

    // Over the tool button the cursor is the arrow.
    ed->mouseMove (mouseEvent (*ed, {probe().plotWidth() + 52.0f - 50.0f, 28.0f}));
    EXPECT_TRUE (ed->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (DrawStrokes, PreparedStrokesAreThinnedToColumnsSmoothedAndOrdered)
{
    auto p = probe();
    const float secs = lengthMs() * 0.001f;
    const auto at = [&] (float x, float a)
    { return std::make_pair (p.xToTime (x) * secs, a); };

    // One point per pixel column, the latest drawn there, left to right whatever the direction.
    p.stroke() = {at (300.0f, 0.1f), at (200.0f, 0.2f), at (300.2f, 0.9f), at (100.0f, 0.3f)};
    auto prepared = p.prepareStroke (DrawTool::complex);
    ASSERT_EQ (prepared.size(), 3u);
    EXPECT_FLOAT_EQ (prepared[0].second, 0.3f);
    EXPECT_FLOAT_EQ (prepared[1].second, 0.2f);
    EXPECT_FLOAT_EQ (prepared[2].second, 0.9f);
    EXPECT_LT (prepared[0].first, prepared[1].first);

    // Fade and glue keep only the two ends, the earlier first.
    p.stroke() = {at (500.0f, 0.5f), at (300.0f, 0.1f), at (200.0f, -0.5f)};
    for (const int tool : {(int) DrawTool::fade, (int) DrawTool::glue})
    {
        prepared = p.prepareStroke (tool);
        ASSERT_EQ (prepared.size(), 2u);
        EXPECT_EQ (prepared[0], p.stroke().back());
        EXPECT_EQ (prepared[1], p.stroke().front());
    }

    // An impulse in the middle of n columns: complex and eraser smooth twice, smooth
    // max(6, n / 10) times, and fewer than 5 columns not at all.
    const struct
    {
        int tool, columns, passes;
    } cases[] {
        {DrawTool::complex, 200, 2},
        {DrawTool::eraser, 200, 2},
        {DrawTool::smooth, 200, 20},
        {DrawTool::smooth, 79, 7},
        {DrawTool::smooth, 60, 6},
        {DrawTool::smooth, 20, 6},
        {DrawTool::smooth, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + ": " + juce::String (c.columns) + " columns");
        const int centre = c.columns / 2;
        p.stroke().clear();
        for (int i = 0; i < c.columns; ++i)
            p.stroke().push_back (at (100.0f + (float) i, i == centre ? 1.0f : 0.0f));
        prepared = p.prepareStroke (c.tool);
        ASSERT_EQ ((int) prepared.size(), c.columns);
        EXPECT_NEAR (prepared[(size_t) centre].second, impulseAfterPasses (c.passes), 1.0e-6);
    }
    p.stroke().clear();
}

TEST_F (DrawStrokes, SingleClicksAndFadeDirections)
{
    // A single eraser click works on 11 px either side of it.
    auto before = clickCopy();
    size_t undo = proc->undoStack.size();
    const float x = xAtMs (5.0f);
    press ({x, 200.0f}, altLeft);
    release ({x, 200.0f}, altLeft);
    EXPECT_EQ (proc->undoStack.size(), undo + 1);
    const auto changed = changedRange (*before, *click());
    ASSERT_TRUE (changed.any());
    const float secs = lengthMs() * 0.001f;
    EXPECT_GE (changed.first, (int) std::floor (probe().xToTime (x - 11.0f) * secs * rate));
    EXPECT_LE (changed.last, (int) std::ceil (probe().xToTime (x + 11.0f) * secs * rate));
    EXPECT_LT (changed.first, indexAtMs (5.0f) - 3);
    EXPECT_GT (changed.last, indexAtMs (5.0f) + 3);

    // A single click of the other tools draws nothing and says nothing.
    for (const int tool : {(int) DrawTool::complex, (int) DrawTool::smooth, (int) DrawTool::fade, (int) DrawTool::glue})
    {
        probe().drawTool() = tool;
        before = clickCopy();
        undo = proc->undoStack.size();
        press ({x, 200.0f});
        release ({x, 200.0f});
        EXPECT_TRUE (sameClick (*before, *click()));
        EXPECT_EQ (proc->undoStack.size(), undo);
    }
    EXPECT_TRUE (messages.isEmpty());

    // A fade out dragged to the plot's left edge would start at 0 s: refused.
    probe().drawTool() = DrawTool::fade;
    before = clickCopy();
    undo = proc->undoStack.size();
    press ({xAtMs (4.0f), 200.0f});
    drag ({200.0f, 200.0f});
    drag ({10.0f, 200.0f}); // past the edge: along it
    release ({10.0f, 200.0f});
    EXPECT_EQ (messages.joinIntoString ("|"), "A FADE OUT CAN'T START AT THE BEGINNING (DRAG LEFT TO RIGHT FOR A FADE IN)");
    EXPECT_TRUE (sameClick (*before, *click()));
    EXPECT_EQ (proc->undoStack.size(), undo);

    // Dragged the other way it is a fade in from 0 s: the click is silent before its end.
    messages.clear();
    press ({53.0f, 200.0f});
    drag ({xAtMs (4.0f), 200.0f});
    release ({xAtMs (4.0f), 200.0f});
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
    EXPECT_EQ (proc->undoStack.size(), undo + 1);
    EXPECT_EQ (click()->audio.getSample (0, 0), 0.0f);
    EXPECT_EQ (click()->mask.getSample (0, 0), 1.0f);
}

TEST_F (DrawStrokes, BackEndRefusalsAreShownUpperCased)
{
    proc->setParameterValue ("clickOn", 0.0f);
    const auto before = clickCopy();
    strokeMs (3.0f, 5.0f, 0.5f);
    EXPECT_EQ (messages.joinIntoString ("|"), "TURN THE CLICK ON TO DRAW");
    EXPECT_TRUE (sameClick (*before, *click()));
}

TEST_F (DrawStrokes, HostileStrokesDrawOnlyWhereTheUserDrew)
{
    auto p = probe();

    // Thousands of points, and points far outside the plot: one step, finite, in the view.
    const auto before = clickCopy();
    const size_t undo = proc->undoStack.size();
    press ({100.0f, 200.0f});
    juce::Random random (33);
    for (int i = 0; i < 5000; ++i)
        drag ({random.nextFloat() * 2000.0f - 500.0f, random.nextFloat() * 20000.0f - 10000.0f});
    drag ({1.0e7f, -1.0e7f});
    release ({1.0e7f, -1.0e7f});
    EXPECT_EQ (proc->undoStack.size(), undo + 1);
    const auto after = click();
    EXPECT_TRUE (testing_helpers::allFinite (after->audio));
    EXPECT_LE (testing_helpers::peak (after->audio), 4.0f);
    const auto changed = changedRange (*before, *after);
    EXPECT_LE (changed.last, indexAtMs (10.0f) + 1);
    proc->undo();

    // A view narrower than a sample: no crash, nothing outside it.
    ed->setView (0.005f, 1.0e-6f);
    press ({200.0f, 200.0f});
    drag ({600.0f, 150.0f});
    release ({600.0f, 150.0f});
    const auto narrow = changedRange (*before, *click());
    if (narrow.any())
    {
        EXPECT_GE (narrow.first, (int) (p.xToTime (52.0f) * lengthMs() * 0.001f * rate) - 1);
        EXPECT_LE (narrow.last, (int) (p.xToTime (p.plotWidth() + 52.0f) * lengthMs() * 0.001f * rate) + 2);
    }
    zoomTo (0.0f, 10.0f);

    // An editor without a plot takes no stroke.
    const auto current = clickCopy();
    const size_t undoNow = proc->undoStack.size();
    ed->setSize (0, 0);
    press ({10.0f, 10.0f});
    drag ({20.0f, 20.0f});
    release ({20.0f, 20.0f});
    EXPECT_TRUE (sameClick (*current, *click()));
    EXPECT_EQ (proc->undoStack.size(), undoNow);
    EXPECT_TRUE (p.stroke().empty());
}

TEST_F (DrawStrokes, ASoundReplacedMidStrokeIsNotDrawnOn)
{
    const struct
    {
        const char* what;
        std::function<void (TamblorProcessor&)> replace;
    } cases[] {
        {"the click replaced", [] (TamblorProcessor& q)
            { q.setClickSample (copyClickSample (*std::atomic_load (&q.clickSample)), {}); }},
        {"undo of an earlier stroke", [] (TamblorProcessor& q)
            { q.undo(); }},
        {"the length changed", [] (TamblorProcessor& q)
            { q.setParameterValue ("length", q.getParameterValue ("length") * 2.0f); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        zoomTo (0.0f, 10.0f);
        strokeMs (7.0f, 8.0f, 0.2f); // something to undo
        press ({xAtMs (3.0f), 200.0f});
        drag ({xAtMs (4.0f), 150.0f});
        c.replace (*proc);
        const auto replaced = clickCopy();
        const size_t undo = proc->undoStack.size();
        drag ({xAtMs (5.0f), 150.0f});
        release ({xAtMs (5.0f), 150.0f});
        EXPECT_TRUE (sameClick (*replaced, *click()));
        EXPECT_EQ (proc->undoStack.size(), undo);
        EXPECT_TRUE (probe().stroke().empty());
    }

    // Leaving DRAW mode mid-stroke drops the stroke as well.
    zoomTo (0.0f, 10.0f);
    const auto before = clickCopy();
    press ({xAtMs (3.0f), 200.0f});
    drag ({xAtMs (4.0f), 150.0f});
    ed->setDrawMode (false);
    release ({xAtMs (4.0f), 150.0f});
    EXPECT_TRUE (sameClick (*before, *click()));
}

TEST_F (DrawStrokes, AnEditorClosedMidStrokeDrawsNothing)
{
    const auto before = clickCopy();
    const size_t undo = proc->undoStack.size();
    press ({xAtMs (3.0f), 200.0f});
    drag ({xAtMs (4.0f), 150.0f});
    ed.reset();
    EXPECT_TRUE (sameClick (*before, *click()));
    EXPECT_EQ (proc->undoStack.size(), undo);

    // A new editor starts with no stroke and draws normally.
    ed = std::make_unique<EnvelopeEditor> (*proc);
    ed->setSize (980, 420);
    ed->setDrawMode (true);
    zoomTo (0.0f, 10.0f);
    EXPECT_TRUE (probe().stroke().empty());
    strokeMs (3.0f, 5.0f, 0.5f);
    EXPECT_EQ (proc->undoStack.size(), undo + 1);
}

TEST_F (DrawStrokes, AGlueStrokeGoesToTheGlueInTheOrderDrawn)
{
    probe().drawTool() = DrawTool::glue;
    zoomTo (0.0f, lengthMs()); // glue works at any zoom
    const auto lockedNear = [this] (float ms)
    {
        for (const auto& p : proc->getEnvelopeSet()->pitch.points)
            if (p.lock && std::abs (p.t * lengthMs() - ms) < 0.6f)
                return true;
        return false;
    };
    ASSERT_FALSE (lockedNear (20.0f));

    // Dragged leftwards the spot is locked in phase where it was dropped; the click is not drawn on.
    const auto before = clickCopy();
    const size_t undo = proc->undoStack.size();
    press ({xAtMs (30.0f), 200.0f});
    drag ({xAtMs (25.0f), 200.0f});
    drag ({xAtMs (20.0f), 200.0f});
    release ({xAtMs (20.0f), 200.0f});
    EXPECT_TRUE (lockedNear (20.0f));
    EXPECT_EQ (proc->undoStack.size(), undo + 1);
    EXPECT_TRUE (sameClick (*before, *click()));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
}

TEST_F (DrawStrokes, TheStrokeUnderWayIsPreviewedAsItWillBeApplied)
{
    // Pixels in the column at x between the plot's top and bottom with the colour's hue.
    const auto rowsOf = [this] (const juce::Image& image, int x, juce::Colour colour)
    {
        std::vector<int> rows;
        for (int y = 36; y < 36 + (int) probe().plotHeight(); ++y)
        {
            const auto px = image.getPixelAt (x, y);
            if (std::abs (px.getRed() - colour.getRed()) < 24 && std::abs (px.getGreen() - colour.getGreen()) < 24 && std::abs (px.getBlue() - colour.getBlue()) < 24)
                rows.push_back (y);
        }
        return rows;
    };
    const auto accent = juce::Colour (0xff4cc4a6);
    const float y = yAtWave (0.8f);

    // Complex: a 2 px line in the accent colour at the drawn height.
    press ({300.0f, y});
    for (float x = 310.0f; x <= 600.0f; x += 10.0f)
        drag ({x, y});
    auto image = ed->createComponentSnapshot (ed->getLocalBounds());
    auto rows = rowsOf (image, 450, accent);
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR (rows.front(), y, 2.0f);
    EXPECT_LE (rows.back() - rows.front(), 3);
    release ({600.0f, y});
    image = ed->createComponentSnapshot (ed->getLocalBounds());
    rows = rowsOf (image, 450, accent);
    EXPECT_TRUE (rows.empty() || std::abs (rows.front() - y) > 3.0f) << "the preview ends with the stroke";

    // Eraser: a band about 22 px high around the stroke.
    proc->undo();
    press ({300.0f, y}, altLeft);
    for (float x = 310.0f; x <= 600.0f; x += 10.0f)
        drag ({x, y}, altLeft);
    image = ed->createComponentSnapshot (ed->getLocalBounds());
    const auto band = image.getPixelAt (450, (int) y + 8);
    const auto outside = image.getPixelAt (450, (int) y + 16);
    EXPECT_GT (band.getBrightness(), outside.getBrightness() + 0.05f);
    probe().stroke().clear();
}

TEST_F (DrawStrokes, TheZoomBarAndTheWheelStillMoveTheView)
{
    auto p = probe();
    zoomTo (20.0f, 10.0f);
    const float bottom = p.plotBottom();

    // Below the plot the zoom bar takes the press: the view moves and nothing is drawn.
    const auto before = clickCopy();
    const size_t undo = proc->undoStack.size();
    const float start = p.viewStart();
    press ({p.zoomBarThumb().getCentreX(), bottom + 3.0f});
    EXPECT_TRUE (p.stroke().empty());
    drag ({p.zoomBarThumb().getCentreX() + 100.0f, bottom + 3.0f});
    release ({p.zoomBarThumb().getCentreX(), bottom + 3.0f});
    EXPECT_GT (p.viewStart(), start);
    EXPECT_NEAR (p.visibleSpanMs(), 10.0f, 0.01f);
    EXPECT_TRUE (sameClick (*before, *click()));
    EXPECT_EQ (proc->undoStack.size(), undo);

    // The plot's last rows belong to the plot, not to the bar's widened grab zone.
    press ({400.0f, bottom - 2.0f});
    EXPECT_EQ (p.stroke().size(), 1u);
    p.stroke().clear();
    release ({400.0f, bottom - 2.0f});

    // Zoomed out by the wheel past the tool's limit, a press is refused again.
    ed->mouseWheelMove (mouseEvent (*ed, {400.0f, 200.0f}), juce::MouseWheelDetails {0.0f, -1.0f, false, false, false});
    EXPECT_GT (p.visibleSpanMs(), 25.0f);
    messages.clear();
    press ({400.0f, 200.0f});
    EXPECT_TRUE (p.stroke().empty());
    EXPECT_EQ (messages.joinIntoString ("|"), "ZOOM IN TO 25 MS OR LESS TO DRAW");
}

//==============================================================================
TEST_F (EditorFixture, ToolCursorsBelongToTheirEditor)
{
    auto other = std::make_unique<EnvelopeEditor> (*proc);
    EnvelopeEditorProbe second {*other};

    for (int tool = 0; tool < DrawTool::count; ++tool)
    {
        SCOPED_TRACE (tool);
        const auto& cursor = probe().toolCursor (tool);
        EXPECT_EQ (&cursor, &probe().toolCursor (tool)); // built once
        if (tool == DrawTool::glue)
        {
            EXPECT_TRUE (cursor == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
            continue;
        }
        EXPECT_FALSE (cursor == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
        EXPECT_FALSE (cursor == second.toolCursor (tool));
    }
}

TEST_F (EditorFixture, TheToolButtonShowsTheChosenToolsIcon)
{
    ed->setDrawMode (true);
    const auto accent = juce::Colour (0xff4cc4a6);
    const float bx = probe().plotWidth() + 52.0f - 118.0f;

    for (int tool = 0; tool < DrawTool::count; ++tool)
    {
        SCOPED_TRACE (tool);
        const auto icon = probe().makeToolIcon (tool, accent);
        ASSERT_NE (icon, nullptr);
        const auto bounds = icon->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 10.0f);
        EXPECT_LT (bounds.getWidth(), 19.0f);
        EXPECT_NEAR (bounds.getCentreX(), 0.0f, 2.0f);

        probe().drawTool() = tool;
        const auto image = ed->createComponentSnapshot ({(int) bx, 20, 24, 16}, false);
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto px = image.getPixelAt (x, y);
                lit += px.getGreen() > 0x70 && px.getRed() < 0x90 ? 1 : 0; // accent, not the panel or the text
            }
        EXPECT_GT (lit, 4);
    }
}

TEST_F (EditorFixture, TheToolMenuListsTheToolsAndSetsTheChosenOne)
{
    probe().drawTool() = DrawTool::fade;
    const char* const texts[] {"Complex", "Smooth", "Eraser", "Fade", "Glue"};
    const auto menu = probe().makeToolMenu();
    int row = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++row)
    {
        const auto& item = it.getItem();
        SCOPED_TRACE (row);
        ASSERT_LT (row, 5);
        EXPECT_EQ (item.text, texts[row]);
        EXPECT_EQ (item.itemID, row + 1);
        EXPECT_EQ (item.isTicked, row == 3);
        EXPECT_NE (item.image, nullptr);
    }
    EXPECT_EQ (row, 5);

    // Chosen: the tool for the next press; dismissed or out of range: no change.
    const auto handler = probe().toolMenuResultHandler();
    const struct
    {
        int result, tool;
    } results[] {{5, DrawTool::glue}, {0, DrawTool::glue}, {6, DrawTool::glue}, {-1, DrawTool::glue}, {1, DrawTool::complex}, {3, DrawTool::eraser}};
    for (const auto& r : results)
    {
        handler (r.result);
        EXPECT_EQ (probe().drawTool(), r.tool) << r.result;
    }
    EXPECT_EQ (probe().strokeTool(), DrawTool::complex);

    // A result arriving after the editor closed is ignored.
    ed.reset();
    handler (2);
}
