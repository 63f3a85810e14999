/*
 * Draws text, buttons, knobs, toggles and faders off screen with the plug-in's look and checks the
 * pixels, along with the fonts it picks and the bounds it gives tooltips. The fixture holds the
 * shared look, each component under test is given it explicitly, and the image is then probed at
 * points worked out from the expected geometry. Components drop the look again before they go.
 * Colour checks allow small tolerances, whereas the font comparisons demand identical images.
 */
#include "look/LookTestHelpers.h"

#include "look/BorvaneLookAndFeel.h"
#include "look/EmbeddedFonts.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

using namespace look_test;

namespace
{
// The shared pointer counts its holders: the look is created for the first one and stays alive as
// long as any remain.
struct LookTest : ::testing::Test
{
    juce::SharedResourcePointer<SharedDefaultLook> look;

    // Draws light text centred on a dark ground at a fixed size, so two images can differ only
    // through the font or the text.
    static juce::Image textImage (const juce::Font& font, const juce::String& text = "KEYTRACK")
    {
        PaintProbe probe;
        probe.setBounds (0, 0, 160, 30);
        probe.draw = [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff26282c));
            g.setColour (Theme::text());
            g.setFont (font);
            g.drawText (text, probe.getLocalBounds(), juce::Justification::centred, false);
        };
        return snapshot (probe);
    }

    static int lightPixelsOfText (const juce::Font& font, const juce::String& text = "KEYTRACK")
    {
        // Light pixels stand for glyph strokes; a font that draws nothing leaves just the dark
        // ground and counts none.
        auto image = textImage (font, text);
        return countLight (image, image.getBounds());
    }
};
} // namespace

TEST_F (LookTest, CaptionsDrawWithTheEmbeddedFace)
{
    // The caption font must draw exactly what the embedded bold face draws. An unmapped family
    // draws through the framework's glyph fallback, a different face, so the comparison can fail.
    const auto embedded = juce::Font (EmbeddedFonts::faces().bold).withHeight (10.5f).withExtraKerningFactor (0.12f);
    const auto unmapped = juce::Font ("No Such Family Anywhere", 10.5f, juce::Font::bold).withExtraKerningFactor (0.12f);

    const auto caption = textImage (Theme::capsFont());
    // Rules out an empty picture first, as two blank images would also count as the same.
    EXPECT_GT (countLight (caption, caption.getBounds()), 20);
    EXPECT_TRUE (sameImage (caption, textImage (embedded)));
    EXPECT_FALSE (sameImage (caption, textImage (unmapped)));
    // Backs up the premise of the comparison: an unknown family really ends at a face without a
    // name, not at the embedded one.
    EXPECT_TRUE (juce::Font ("No Such Family Anywhere", 12.0f, 0).getTypefacePtr()->getName().isEmpty());
}

TEST_F (LookTest, EveryThemeFontAndTheDefaultFontDrawText)
{
    // The last two entries do not come from the theme. A font asked for by another family's name
    // and one with no family at all must both end at the embedded face.
    const std::pair<const char*, juce::Font> fonts[] = {
        {"capsFont", Theme::capsFont()},
        {"bodyFont", Theme::bodyFont()},
        {"titleFont", Theme::titleFont()},
        {"uiFont bold", Theme::uiFont (9.5f, juce::Font::bold)},
        {"family by name", juce::Font ("Segoe UI", 12.0f, juce::Font::plain)},
        {"default sans-serif", juce::Font (12.0f)},
    };
    for (const auto& [what, font] : fonts)
    {
        EXPECT_GT (lightPixelsOfText (font), 20) << what;
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Open Sans") << what;
    }
}

TEST_F (LookTest, StylesPickTheirOwnEmbeddedFace)
{
    const auto& set = EmbeddedFonts::faces();
    // Needed before the comparisons, because two null pointers would compare equal and hide faces
    // that failed to load.
    ASSERT_NE (set.regular, nullptr);
    ASSERT_NE (set.bold, nullptr);
    ASSERT_NE (set.light, nullptr);

    // Compares the typeface objects themselves, not their names, which are the same for all
    // styles.
    EXPECT_EQ (look->get().getTypefaceForFont (Theme::bodyFont()), set.regular);
    EXPECT_EQ (look->get().getTypefaceForFont (Theme::capsFont()), set.bold);
    EXPECT_EQ (look->get().getTypefaceForFont (Theme::titleFont()), set.light);
    EXPECT_EQ (look->get().getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), set.bold);

    // The switch's arrow, missing from the font files, is a drawn glyph of the face's own.
    const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x86\x92"));
    // The arrow's advance is 0.62 of the font height: 7.44 px at 12 px, give or take half a pixel.
    EXPECT_NEAR (Theme::bodyFont().getStringWidthFloat (arrow), 0.62f * 12.0f, 0.5f);
    EXPECT_GT (lightPixelsOfText (Theme::bodyFont().withHeight (20.0f), arrow), 10);

    // A bold caption is wider than the same caption in the plain face.
    EXPECT_GT (Theme::uiFont (12.0f, juce::Font::bold).getStringWidthFloat ("CLICK"),
        Theme::uiFont (12.0f).getStringWidthFloat ("CLICK"));
}

TEST_F (LookTest, UnreadableFontDataLeavesTheDefaultSansSerif)
{
    const char junk[] = "this is not a font file at all";
    EXPECT_EQ (EmbeddedFonts::load (junk, sizeof (junk)), nullptr);
    EXPECT_EQ (EmbeddedFonts::load (nullptr, 0), nullptr);

    // A set with every face null, as when no font data could be read. pick() must still hand out a
    // usable, named face, and the text below must really draw with it.
    const EmbeddedFonts::Faces missing {};
    auto face = EmbeddedFonts::pick (missing, Theme::capsFont());
    ASSERT_NE (face, nullptr);
    EXPECT_TRUE (face->getName().isNotEmpty());

    const auto fallback = juce::Font (face).withHeight (10.5f);
    EXPECT_GT (lightPixelsOfText (fallback), 20);
}

TEST_F (LookTest, ButtonFillFollowsHoverAndPressArithmetic)
{
    const juce::Colour base (0xff2e3136);
    // Hover moves each channel towards white, and a press then darkens that hover value, not the
    // base. For the base's red of 46: 255 - 209 / 1.08 = 61.48, so 61 on hover, and 61.48 / 1.15 =
    // 53.46, so 53 when pressed. Rounding comes last.
    auto expected = [] (juce::Colour c, bool down)
    {
        auto ch = [down] (int v)
        {
            double f = 255.0 - (255.0 - v) / 1.08;
            return juce::roundToInt (down ? f / 1.15 : f);
        };
        return juce::Colour ((juce::uint8) ch (c.getRed()), (juce::uint8) ch (c.getGreen()), (juce::uint8) ch (c.getBlue()));
    };

    struct Case
    {
        juce::Button::ButtonState state;
        bool toggled;
        juce::Colour want;
    };
    // The toggled cases start from the accent colour in place of the button's own, and the same
    // press arithmetic applies to it.
    const Case cases[] = {
        {juce::Button::buttonNormal, false, base},
        {juce::Button::buttonOver, false, expected (base, false)},
        {juce::Button::buttonDown, false, expected (base, true)},
        {juce::Button::buttonNormal, true, Theme::accent()},
        {juce::Button::buttonDown, true, expected (Theme::accent(), true)},
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setLookAndFeel (&look->get());
        button.setColour (juce::TextButton::buttonColourId, base);
        button.setBounds (0, 0, 80, 26);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);

        // The probe at (8, 13) is halfway down the 26 px button and near its left edge, clear of
        // the rounded corners.
        const auto image = snapshot (button);
        EXPECT_TRUE (near (image.getPixelAt (8, 13), c.want, 1))
            << "state " << (int) c.state << " toggled " << c.toggled << ": " << image.getPixelAt (8, 13).toDisplayString (true);
        // The rounded corner leaves the very corner unpainted.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        button.setLookAndFeel (nullptr);
    }
}

TEST_F (LookTest, RotaryPointerSitsAtTheEndsOfTheArc)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look->get());
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, 66, 66);
    const auto params = slider.getRotaryParameters();

    // Knob body radius k = (66 - 8) / 2 - 8 = 21; the pointer runs from 0.35k to k - 4.
    const float cx = 33.0f, cy = 33.0f, mid = 0.5f * (0.35f * 21.0f + 17.0f);
    // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y. The probe
    // lies 12.175 px from the centre, midway along the pointer between 7.35 and 17.
    auto pixelAt = [&] (const juce::Image& image, float angle)
    {
        return image.getPixelAt (juce::roundToInt (cx + mid * std::sin (angle)), juce::roundToInt (cy - mid * std::cos (angle)));
    };

    slider.setValue (0.0);
    auto atMin = snapshot (slider);
    // Both ends are probed each time, so a pointer that never moved, or light paint at both ends,
    // would fail.
    EXPECT_TRUE (isLight (pixelAt (atMin, params.startAngleRadians)));
    EXPECT_FALSE (isLight (pixelAt (atMin, params.endAngleRadians)));

    slider.setValue (1.0);
    auto atMax = snapshot (slider);
    EXPECT_TRUE (isLight (pixelAt (atMax, params.endAngleRadians)));
    EXPECT_FALSE (isLight (pixelAt (atMax, params.startAngleRadians)));

    // A disabled knob draws its pointer grey, not light.
    slider.setEnabled (false);
    auto disabled = snapshot (slider);
    // The same pixel must miss the threshold of 200 and pass 120, which pins the grey between the
    // two.
    EXPECT_FALSE (isLight (pixelAt (disabled, params.endAngleRadians), 200));
    EXPECT_TRUE (isLight (pixelAt (disabled, params.endAngleRadians), 120));

    slider.setLookAndFeel (nullptr);
}

TEST_F (LookTest, SmallRotaryKnobsKeepTheirPointerInsideTheBody)
{
    // Sizes where the unclamped geometry gives a negative body or a reversed pointer.
    for (int side : {30, 20, 8, 0})
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look->get());
        slider.setBounds (0, 0, side, side);
        slider.setValue (slider.getMaximum());
        // At size 0 there is no image to take; setting up the slider at that size is all that is
        // exercised.
        if (side > 0)
        {
            auto image = snapshot (slider);
            const float c = side * 0.5f;
            // The clamped body radius: 3 at size 30, and 0 at 20 and 8, where the formula alone
            // gives -2 and -8. At 30 the unclamped pointer would run from 1.05 to -1, that is,
            // backwards.
            const float k = juce::jmax ((side - 8) * 0.5f - 8.0f, 0.0f);
            // Nothing light beyond the body (the scale dots are dim).
            for (int y = 0; y < side; ++y)
            {
                for (int x = 0; x < side; ++x)
                {
                    // Distances are measured from pixel centres, hence the 0.5, and 2 px beyond
                    // the body are allowed for soft edges.
                    if (std::hypot ((float) x + 0.5f - c, (float) y + 0.5f - c) > k + 2.0f)
                    {
                        EXPECT_FALSE (isLight (image.getPixelAt (x, y), 200)) << side << " at " << x << "," << y;
                    }
                }
            }
        }
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (LookTest, ToggleBoxIsSquareOnWideButtonsAndFullOnTallOnes)
{
    for (auto [w, h] : {std::pair<int, int> {96, 26}, std::pair<int, int> {20, 40}})
    {
        juce::ToggleButton toggle ("KEYTRACK");
        toggle.setLookAndFeel (&look->get());
        toggle.setBounds (0, 0, w, h);
        toggle.setToggleState (true, juce::dontSendNotification);
        auto image = snapshot (toggle);

        // The box is as wide as the shorter side: 26 on the wide button, 20 on the tall one.
        const int s = juce::jmin (w, h);
        // The inner accent fill spans (7.5 .. s - 7.5) across and (7.5 .. h - 7.5) down.
        EXPECT_TRUE (near (image.getPixelAt (s / 2, h / 2), Theme::accent(), 3));
        EXPECT_FALSE (near (image.getPixelAt (s - 2, h / 2), Theme::accent(), 30));
        EXPECT_TRUE (near (image.getPixelAt (s / 2, 9), Theme::accent(), 3));
        // On the tall button this is row 30, which only a fill following the full height reaches;
        // a 20 px square at the top would end long before it.
        EXPECT_TRUE (near (image.getPixelAt (s / 2, h - 10), Theme::accent(), 3));
        if (w > h)
        {
            // The caption is looked for to the right of the box, from x = 28 on the wide button.
            // The tall one has no room beside its box.
            EXPECT_GT (countLight (image, {s + 2, 0, w - s - 2, h}), 20) << "caption drawn";
        }
        toggle.setLookAndFeel (nullptr);
    }
}

TEST_F (LookTest, TooltipOpensAwayFromTheCornerAndStaysInside)
{
    auto& lf = look->get();
    const juce::Rectangle<int> parent (0, 0, 980, 724);
    const juce::String tip = "Click level.";

    auto topLeft = lf.getTooltipBounds (tip, {100, 100}, parent);
    // To the lower right the tip sits 22 px across and 8 px down from the pointer.
    EXPECT_EQ (topLeft.getX(), 122);
    EXPECT_EQ (topLeft.getY(), 108);

    // On the parent's centre (490, 362) the tip still opens to the lower right; one pixel past
    // it, to the upper left.
    const auto atCentre = lf.getTooltipBounds (tip, {490, 362}, parent);
    EXPECT_EQ (atCentre.getPosition(), juce::Point<int> (512, 370));
    const auto pastCentre = lf.getTooltipBounds (tip, {491, 363}, parent);
    // To the upper left the gap across is 12 px, not 22, and is measured to the tip's right edge;
    // the gap of 8 px up is measured to its bottom edge.
    EXPECT_EQ (pastCentre.getRight(), 491 - 12);
    EXPECT_EQ (pastCentre.getBottom(), 363 - 8);
    EXPECT_EQ (pastCentre.getWidth(), atCentre.getWidth());

    auto bottomRight = lf.getTooltipBounds (tip, {970, 715}, parent);
    EXPECT_LT (bottomRight.getRight(), 970 - 11);
    EXPECT_LT (bottomRight.getBottom(), 715 - 7);
    EXPECT_TRUE (parent.contains (bottomRight));

    // A long tip wraps at 260 px of text, and a tiny parent clips the tip to its own size.
    auto wrapped = lf.getTooltipBounds (juce::String::repeatedString ("word ", 80), {10, 10}, parent);
    // The 18 px on top of the text width are the tip's own margins, so 278 px is the widest it may
    // get.
    EXPECT_LE (wrapped.getWidth(), 260 + 18);
    EXPECT_GT (wrapped.getHeight(), 40);
    auto clipped = lf.getTooltipBounds (juce::String::repeatedString ("word ", 80), {10, 10}, {0, 0, 50, 30});
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 50, 30).contains (clipped));
}

TEST_F (LookTest, VerticalSliderBarRunsFromTheZeroLineToTheThumb)
{
    auto column = [this] (double lo, double hi, double value)
    {
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        fader.setLookAndFeel (&look->get());
        fader.setRange (lo, hi);
        fader.setBounds (0, 0, 46, 120);
        fader.setValue (value);
        auto image = snapshot (fader);
        fader.setLookAndFeel (nullptr);

        // Per row of the centre column: 'b' value bar (teal), 't' thumb (light), '.' anything else.
        juce::String rows;
        // One character per pixel row from the top, so an index in the string is a y position. The
        // thumb is tested first, because its light pixels have a high green value as well.
        for (int y = 0; y < 120; ++y)
        {
            const auto c = image.getPixelAt (23, y);
            rows << (isLight (c, 200) ? "t" : (c.getGreen() > 120 && c.getRed() < 120 ? "b" : "."));
        }
        return rows;
    };

    // 0 inside the range: the bar lies between the zero line and the thumb only.
    const auto inside = column (-24.0, 8.0, -12.0);
    const auto thumb = inside.indexOf ("t");
    ASSERT_GT (thumb, 0);
    // The 12 rows skipped are for the thumb itself; teal below them would mean a bar drawn from
    // the bottom of the track.
    EXPECT_FALSE (inside.substring (thumb + 12).containsChar ('b')) << inside;
    EXPECT_TRUE (inside.substring (0, thumb).containsChar ('b')) << inside;

    // 0 below the range: the framework's proportion of 0 clamps to the track's lower end, so the
    // bar runs unbroken from there up to the thumb and nothing is drawn above the thumb.
    const auto excluded = column (1.0, 10.0, 5.5);
    // 5.5 is the middle of 1 to 10, so the thumb sits about halfway down with the bar beneath it,
    // the reverse of the case above.
    const auto t2 = excluded.indexOf ("t");
    ASSERT_GT (t2, 0);
    EXPECT_FALSE (excluded.substring (0, t2).containsChar ('b')) << excluded;
    const auto barEnd = excluded.lastIndexOfChar ('b');
    // The bar has to reach the lowest rows of the 120, which also keeps the stretch checked next
    // from being empty and passing by default.
    EXPECT_GT (barEnd, 100) << excluded;
    EXPECT_TRUE (excluded.substring (t2 + 10, barEnd).containsOnly ("b")) << excluded;
}
