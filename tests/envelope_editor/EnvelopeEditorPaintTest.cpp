#include "EditorTestHelpers.h"

#include "look/SharedDefaultLook.h"
#include "look/Theme.h"

#include <cmath>

using namespace editor_testing;

namespace
{
// Compares each channel separately with an inclusive tolerance and ignores alpha. The channels are
// promoted to int before subtracting, so a negative difference does not wrap.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The area is clipped to the image first, so parts outside add nothing. All three channels must
// exceed 90, so a saturated colour with one dark channel is not counted.
int countLight (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getRed() > 90 && c.getGreen() > 90 && c.getBlue() > 90 ? 1 : 0; // above grid and background
        }
    return n;
}
} // namespace

class EditorPaint : public EditorFixture
{
protected:
    // Scale 1 makes image pixels equal component coordinates, which the fixed rectangles in the
    // tests rely on. With the environment variable set, the image is also saved under the test's
    // name, so the last snapshot of a test replaces its earlier ones.
    juce::Image snapshot()
    {
        auto image = ed->createComponentSnapshot (ed->getLocalBounds(), true, 1.0f);
        if (const char* dir = std::getenv ("BORVANE_SNAPSHOT_DIR"))
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name() + juce::String (".png")));
            if (out.openedOk())
            {
                // FileOutputStream opens an existing file at its end, so without the rewind and
                // truncate a new PNG would be appended to the old one.
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }
        return image;
    }

    // Constructed with the fixture object, so the shared look exists before SetUp runs.
    juce::SharedResourcePointer<SharedDefaultLook> look;
};

TEST_F (EditorPaint, CurveIsDrawnInTheAccentWhereTheMappingPutsIt)
{
    for (const int mode : {EnvelopeEditor::pitch, EnvelopeEditor::amp, EnvelopeEditor::harm})
    {
        EnvelopeSet set;
        set.harm = makeCurve (EnvelopeKind::amp, {{0.0f, 0.2f}, {0.5f, 0.9f}, {1.0f, 0.4f}});
        publish (set);
        ed->setMode (mode);
        const auto image = snapshot();
        const auto& curve = probe().curve();

        for (const float t : {0.13f, 0.31f, 0.47f, 0.66f, 0.83f})
        {
            const float x = probe().timeToX (t);
            const int column = (int) std::floor (x);
            // The curve is evaluated at the time of the whole pixel column, not at t, since
            // rounding x down shifts the time. With the plot running from x = 52 over 912 px, t =
            // 0.13 gives x = 170.56, column 170 and a time of about 0.1294.
            const float y = probe().valueToY (curve.valueAt (probe().xToTime ((float) column)));
            // A 2 px stroke: one of the two pixels around the centre carries the full colour.
            const bool hit = near (image.getPixelAt (column, (int) std::floor (y)), Theme::accent()) || near (image.getPixelAt (column, (int) std::floor (y - 0.5f)), Theme::accent()) || near (image.getPixelAt (column, (int) std::floor (y + 0.5f)), Theme::accent());
            EXPECT_TRUE (hit) << "mode " << mode << " t " << t << " at " << column << "," << y;
            // 25 px below the line the accent must be absent, so a plot filled with that colour
            // would not pass.
            EXPECT_FALSE (near (image.getPixelAt (column, juce::roundToInt (y) + 25), Theme::accent())) << mode << " " << t;
        }
    }
}

TEST_F (EditorPaint, DrawModeDimsTheCurve)
{
    ed->setMode (EnvelopeEditor::amp);
    ed->setDrawMode (true);
    const auto image = snapshot();
    const float x = probe().timeToX (0.3f);
    const float y = probe().valueToY (probe().curve().valueAt (probe().xToTime (std::floor (x))));
    EXPECT_FALSE (near (image.getPixelAt ((int) x, (int) y), Theme::accent()));
    // The DRAW title is drawn.
    EXPECT_GT (
        countLight (image, {60, 42, 60, 14}) + [&]
            {
        // Counts accent-like pixels in the same 60 by 14 rectangle as countLight, so the title is
        // found whether its pixels are light or accent coloured.
        int n = 0;
        for (int yy = 42; yy < 56; ++yy)
            for (int xx = 60; xx < 120; ++xx)
                n += near (image.getPixelAt (xx, yy), Theme::accent(), 40) ? 1 : 0;
        return n; }(),
        10);
}

TEST_F (EditorPaint, AxisLabelsAndStripTextAreDrawn)
{
    ed->setMode (EnvelopeEditor::pitch);
    proc->setParameterValue ("tailGain", 3.0f);
    const auto image = snapshot();
    // The rectangle ends at x = 48, short of the plot's left edge at 52, so the plot itself adds
    // nothing to the count.
    EXPECT_GT (countLight (image, {0, 36, 48, 362}), 30);   // note names
    EXPECT_GT (countLight (image, {52, 400, 912, 20}), 30); // ms labels
    EXPECT_GT (countLight (image, {52, 10, 912, 18}), 20);  // stage names
}

TEST_F (EditorPaint, StageHandleSitsAtItsGain)
{
    ed->setMode (EnvelopeEditor::amp);
    const auto sb = probe().stageBoundaries();
    const int x = (int) probe().timeToX (sb.bodyEnd) + 6;

    for (const float dB : {-24.0f, 0.0f, 8.0f})
    {
        proc->setParameterValue ("tailGain", dB);
        const auto image = snapshot();
        // Half a pixel per dB, upwards from y = 28: -24 dB gives 28, 0 dB gives 16 and +8 dB gives
        // 12.
        const int hy = (int) (28.0f - (dB + 24.0f) * 0.5f);
        EXPECT_TRUE (near (image.getPixelAt (x, hy), Theme::accent(), 40) || near (image.getPixelAt (x, hy), Theme::textDim(), 40)) << dB;
        if (dB > -24.0f)
        {
            EXPECT_FALSE (near (image.getPixelAt (x, hy - 3), Theme::accent(), 40)) << dB;
        }
    }
}

// Dragging the handle of a stage too narrow for its label: the label with its gain reads whole,
// not drawn through by the next stage's boundary, handle and name.
TEST_F (EditorPaint, ADraggedNarrowStageShowsItsLabelOnTop)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 3000.0f}, {0.02f, 262.0f}, {0.5f, 65.0f}, {1.0f, 40.0f}});
    publish (set);
    auto p = probe();
    const float bodyX = p.timeToX (p.stageBoundaries().punchEnd);
    ASSERT_LT (bodyX - 52.0f, 40.0f); // the first stage is far narrower than its label

    press ({56.0f, 20.0f});
    drag ({56.0f, 8.0f});
    ASSERT_EQ (p.stageLabel (1), "ATTACK  +3.0 dB");
    const auto image = snapshot();
    release ({56.0f, 8.0f});

    // The label is drawn in the text colour on the background; the neighbour's parts are in the
    // dim grey and the grid colour, whose blue stands further above their red.
    const auto font = Theme::uiFont (8.5f, juce::Font::bold).withExtraKerningFactor (0.12f);
    const auto area = juce::Rectangle<int> (66, 12, (int) font.getStringWidthFloat ("ATTACK  +3.0 dB"), 13);
    ASSERT_GT (area.getRight(), (int) bodyX + 20);
    int foreign = 0, lit = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            foreign += c.getBlue() - c.getRed() >= 8 ? 1 : 0;
            lit += c.getRed() > 150 ? 1 : 0;
        }
    EXPECT_EQ (foreign, 0);
    // The gain at the end of the label is drawn, not cut to an ellipsis.
    EXPECT_GT (countLight (image, area.withTrimmedLeft (area.getWidth() - 16)), 8);
    EXPECT_GT (lit, 40);
}

// Zoomed in, a segment whose middle lies left of the view has its bend handle over the value
// axis, where no curve is drawn: it is neither shown nor grabbed there.
TEST_F (EditorPaint, BendHandlesOutsideThePlotAreNotShownOrGrabbed)
{
    ed->setMode (EnvelopeEditor::amp);
    EnvelopeSet set;
    set.amp = makeCurve (EnvelopeKind::amp, {{0.0f, 1.0f}, {0.5f, 0.6f}, {1.0f, 0.0f}});
    publish (set);
    ed->setView (0.2548f, 0.2f); // the middle of segment 0 (t = 0.25) lies 22 px left of the plot
    auto p = probe();
    const auto handle = p.bendHandle (0);
    ASSERT_LT (handle.x, 40.0f);
    ASSERT_GT (handle.x, 20.0f);

    const auto image = snapshot();
    int accent = 0;
    for (int y = (int) handle.y - 3; y <= (int) handle.y + 3; ++y)
        for (int x = (int) handle.x - 3; x <= (int) handle.x + 3; ++x)
            accent += image.getPixelAt (x, y).getGreen() - image.getPixelAt (x, y).getRed() > 30 ? 1 : 0;
    EXPECT_EQ (accent, 0);
    EXPECT_EQ (p.hitTestBend (handle), -1);

    // The handle of a segment whose middle is in view is drawn and grabbed as before.
    ed->setView (0.0f, 1.0f);
    const auto shown = p.bendHandle (0);
    EXPECT_EQ (p.hitTestBend (shown), 0);
    EXPECT_TRUE (near (snapshot().getPixelAt ((int) shown.x, (int) shown.y), Theme::accent(), 60));
}

TEST_F (EditorPaint, TimeGridTicks)
{
    const auto range = [] (float from, float to, float step)
    {
        // Each value is computed from its index, so rounding errors do not add up, and the 0.001
        // slack keeps the end value in. From 0 to 600 by 50 gives 13 values.
        std::vector<float> v;
        for (int k = 0; from + (float) k * step <= to + 1.0e-3f; ++k)
            v.push_back (from + (float) k * step);
        return v;
    };
    const struct
    {
        float lengthMs;
        bool log;
        // Both are fractions of the length: 0.5 and 0.01 at 600 ms show 300 to 306 ms.
        float viewStart, span;
        std::vector<float> ticks;
    } cases[] {
        {600.0f, false, 0.0f, 1.0f, range (0.0f, 600.0f, 50.0f)}, // 600 / 50 = 12 ticks spans
        {1000.0f, false, 0.0f, 1.0f, range (0.0f, 1000.0f, 100.0f)},
        {600.0f, false, 0.5f, 0.01f, range (300.0f, 306.0f, 0.5f)},
        {600.0f, true, 0.0f, 1.0f, {0.1f, 0.2f, 0.5f, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 500}},
    };
    for (const auto& c : cases)
    {
        proc->setParameterValue ("length", c.lengthMs);
        ed->setLogTime (c.log);
        ed->setView (c.viewStart, c.span);
        const auto ticks = probe().timeGridTicks();
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ (ticks.size(), c.ticks.size()) << c.lengthMs << " " << c.viewStart;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR (ticks[i], c.ticks[i], 1.0e-3f) << c.lengthMs << " " << i;
    }
}

// Each label names the time of its own line, at any zoom.
TEST_F (EditorPaint, TimeGridLabelsReadTheirTicks)
{
    const struct
    {
        float lengthMs, viewStart, span;
        juce::StringArray labels;
    } cases[] {
        {600.0f, 0.0f, 1.0f, {"0.0", "50", "100", "150", "200", "250", "300", "350", "400", "450", "500", "550", "600 ms"}},
        {600.0f, 0.0f, 0.01f, {"0.0", "0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5", "5.5", "6 ms"}},
        {600.0f, 0.02f, 0.001f, {"12", "12.1", "12.2", "12.3", "12.4", "12.5", "12.6 ms"}},
        {600.0f, 0.5f, 0.001f, {"300", "300.1", "300.2", "300.3", "300.4", "300.5", "300.6 ms"}},
        {3000.0f, 0.9997f, 0.0003f, {"2999.1", "2999.2", "2999.3", "2999.4", "2999.5", "2999.6", "2999.7", "2999.8", "2999.9", "3000 ms"}},
    };
    for (const auto& c : cases)
    {
        proc->setParameterValue ("length", c.lengthMs);
        ed->setView (c.viewStart, c.span);
        const auto ticks = probe().timeGridTicks();
        juce::StringArray labels;
        for (size_t i = 0; i < ticks.size(); ++i)
            labels.add (EnvelopeEditorProbe::timeTickLabel (ticks[i], i + 1 == ticks.size()));
        EXPECT_EQ (labels, c.labels) << labels.joinIntoString (" ");
    }
}

TEST_F (EditorPaint, PitchLabelsStayOnTheAxisAtAnyOffset)
{
    ed->setMode (EnvelopeEditor::pitch);
    const struct
    {
        float offset;
        std::vector<int> notes;
    } cases[] {
        {0.0f, {24, 36, 48, 60, 72, 84, 96}}, // C0..C6; C7 (4186 Hz) is above the axis
        {24.0f, {24, 36, 48, 60, 72}},
        {-24.0f, {48, 60, 72, 84, 96, 108, 120}},
    };
    for (const auto& c : cases)
    {
        proc->setParameterValue ("pitchOffset", c.offset);
        EXPECT_EQ (probe().pitchLabelNotes(), c.notes) << c.offset;
        // Every label is at its own height, a semitone-octave apart.
        for (const int n : probe().pitchLabelNotes())
        {
            // Equal temperament with note 69 at 440 Hz, so note 24 is about 32.7 Hz and note 96
            // about 2093 Hz.
            const float y = probe().valueToY (440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f));
            EXPECT_GT (y, 36.0f - 0.01f);
            EXPECT_LT (y, probe().plotBottom() + 0.01f);
        }
    }
    // Octaves are numbered so that 60 / 12 - 2 = 3; numbers outside 0 to 127 give an empty name.
    EXPECT_EQ (EnvelopeEditorProbe::noteName (60), "C3");
    EXPECT_EQ (EnvelopeEditorProbe::noteName (24), "C0");
    EXPECT_EQ (EnvelopeEditorProbe::noteName (-1), "");
    EXPECT_EQ (EnvelopeEditorProbe::noteName (128), "");
}

TEST_F (EditorPaint, PointReadouts)
{
    const auto readout = [this] (int mode, EnvelopePoint p)
    {
        ed->setMode (mode);
        return probe().pointReadout (p);
    };
    EnvelopePoint p;
    p.t = 0.2f;
    p.v = 55.0f;
    // 55 Hz is exactly A0, so no cents are shown; 56 Hz is 1200 * log2 (56 / 55), about 31 cents
    // above. The time is 0.2 of 600 ms.
    EXPECT_EQ (readout (EnvelopeEditor::pitch, p), "55.0 Hz  A0   120 ms");
    p.v = 56.0f;
    EXPECT_EQ (readout (EnvelopeEditor::pitch, p), "56.0 Hz  A0 +31 ct   120 ms");
    p.v = 0.5f;
    p.lock = true;
    EXPECT_EQ (readout (EnvelopeEditor::amp, p), "50 %   120 ms   locked");

    // A 0 Hz, negative or non-finite pitch reads without a note name and without a crash.
    for (const float v : {0.0f, -5.0f, std::nanf (""), 1.0e30f})
    {
        p.v = v;
        // Cleared because the amp case above set it, and a trailing "locked" would break the
        // endsWith check.
        p.lock = false;
        const auto text = readout (EnvelopeEditor::pitch, p);
        EXPECT_TRUE (text.contains (" Hz")) << text;
        // Three spaces straight after the unit mean no note name, which would follow after two.
        // 1e30 is finite but far above note 127, so it has no name either.
        EXPECT_TRUE (text.fromFirstOccurrenceOf (" Hz", false, false).startsWith ("   ")) << text;
        EXPECT_TRUE (text.endsWith ("120 ms")) << text;
    }

    // Hovering such a point paints its read-out.
    EnvelopeSet set;
    set.pitch = makeCurve (EnvelopeKind::pitch, {{0.0f, 0.0f}, {0.3f, 0.0f}, {0.6f, 50.0f}});
    publish (set);
    ed->setMode (EnvelopeEditor::pitch);
    ed->mouseMove (mouseEvent (*ed, probe().pointPos (1)));
    // Without a hovered point no read-out is expected, so the pixel count below would mean
    // nothing.
    ASSERT_EQ (probe().hoveredPoint(), 1);
    const auto image = snapshot();
    const auto at = probe().pointPos (1);
    EXPECT_GT (countLight (image, juce::Rectangle<float> (at.x + 12.0f, at.y - 24.0f, 120.0f, 16.0f).toNearestInt()), 10);
}

// Colours that switch at a threshold, on both sides of it: the lock lines (six locked points or
// fewer) and a stage handle lit once its gain is off 0 dB. Expected colours are the palette
// entries at the written alpha over the background, worked by hand.
TEST_F (EditorPaint, LockLinesAndLitHandlesSwitchOnlyPastTheirThresholds)
{
    ed->setMode (EnvelopeEditor::harm);
    const juce::uint32 background = 0xff1b1d20, lockLine = 0xff27473e; // accent at 0x40 over it
    for (const int locked : {6, 7})
    {
        SCOPED_TRACE (locked);
        EnvelopeSet set;
        set.harm.kind = EnvelopeKind::amp;
        set.harm.points.clear();
        for (int i = 0; i <= 8; ++i)
        {
            EnvelopePoint p;
            p.t = i == 8 ? 1.0f : 0.11f * (float) i;
            p.v = 0.5f;
            p.lock = i >= 1 && i <= locked;
            set.harm.points.push_back (p);
        }
        publish (set);
        const auto image = snapshot();
        const int x = (int) probe().timeToX (0.33f); // the third locked point, off every grid line
        EXPECT_TRUE (near (image.getPixelAt (x, 56), juce::Colour (locked <= 6 ? lockLine : background), 3))
            << image.getPixelAt (x, 56).toDisplayString (true);
    }

    ed->setMode (EnvelopeEditor::amp);
    const int x = (int) (probe().timeToX (probe().stageBoundaries().bodyEnd) + 6.0f);
    // The handle's top row; the stem below it blends into the square a little, so the colour is
    // told by which of the two it is nearer to.
    const juce::Colour dim (0xff81868b), lit (0xff42a38b); // textDim or accent at 0.8 over the background
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    for (const float dB : {0.0f, 0.1f, -0.1f})
    {
        proc->setParameterValue ("tailGain", dB);
        const auto pixel = snapshot().getPixelAt (x, 15);
        const bool isLit = dB != 0.0f;
        EXPECT_LT (distance (pixel, isLit ? lit : dim), 24) << dB << ": " << pixel.toDisplayString (true);
        EXPECT_LT (distance (pixel, isLit ? lit : dim), distance (pixel, isLit ? dim : lit)) << dB;
    }
}
