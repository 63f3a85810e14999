/*
 * Checks BorvaneLookAndFeel and Theme against literal colours, font sizes and measures. The first
 * test queries them for values; the second calls the look's draw methods directly and reads back
 * the pixels they leave. For that, drawnLarge paints one part into an enlarged image, near
 * compares a single pixel, and pixelsNear counts matches across an area where glyph shapes make a
 * single point unreliable. Each test builds its own look and components, so neither depends on the
 * other or on their order.
 */
#include "look/LookTestHelpers.h"

#include "look/BorvaneLookAndFeel.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

// The look against the values it is made of, written out here: a wrong palette entry or colour
// id fails on its own line, whatever the code's own helpers say.
TEST (LookLiterals, PaletteColourIdsFontsAndCallOutMeasures)
{
    const struct
    {
        const char* name;
        juce::Colour actual;
        juce::uint32 expected;
    } palette[] {
        {"panel", Theme::panel(), 0xff2e3136},
        {"well", Theme::well(), 0xff1b1d20},
        {"text", Theme::text(), 0xffe8eaed},
        {"textDim", Theme::textDim(), 0xff9aa0a6},
        {"accent", Theme::accent(), 0xff4cc4a6},
        {"onAccent", Theme::onAccent(), 0xff10231c},
    };
    for (const auto& c : palette)
        EXPECT_EQ (c.actual.getARGB(), c.expected) << c.name;

    BorvaneLookAndFeel look;
    // Two of the values below, 0xff26282c for the window and 0xff3a3e44 for the combo outline, are
    // not among the six Theme colours checked above, so this table is what pins them in this test.
    const struct
    {
        const char* name;
        int id;
        juce::uint32 expected;
    } ids[] {
        {"window background", juce::ResizableWindow::backgroundColourId, 0xff26282c},
        {"label text", juce::Label::textColourId, 0xffe8eaed},
        {"rotary fill", juce::Slider::rotarySliderFillColourId, 0xff4cc4a6},
        {"rotary outline", juce::Slider::rotarySliderOutlineColourId, 0xff1b1d20},
        {"slider thumb", juce::Slider::thumbColourId, 0xffe8eaed},
        {"slider track", juce::Slider::trackColourId, 0xff4cc4a6},
        {"slider background", juce::Slider::backgroundColourId, 0xff1b1d20},
        {"slider text box text", juce::Slider::textBoxTextColourId, 0xffe8eaed},
        {"slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000},
        {"slider text box background", juce::Slider::textBoxBackgroundColourId, 0x00000000},
        {"button", juce::TextButton::buttonColourId, 0xff2e3136},
        {"button on", juce::TextButton::buttonOnColourId, 0xff4cc4a6},
        {"button text off", juce::TextButton::textColourOffId, 0xffe8eaed},
        {"button text on", juce::TextButton::textColourOnId, 0xff10231c},
        {"combo background", juce::ComboBox::backgroundColourId, 0xff1b1d20},
        {"combo text", juce::ComboBox::textColourId, 0xffe8eaed},
        {"combo outline", juce::ComboBox::outlineColourId, 0xff3a3e44},
        {"combo arrow", juce::ComboBox::arrowColourId, 0xff9aa0a6},
        {"menu background", juce::PopupMenu::backgroundColourId, 0xff2e3136},
        {"menu text", juce::PopupMenu::textColourId, 0xffe8eaed},
        {"menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff4cc4a6},
        {"menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xff10231c},
        {"toggle text", juce::ToggleButton::textColourId, 0xffe8eaed},
        {"toggle tick", juce::ToggleButton::tickColourId, 0xff4cc4a6},
        {"tooltip background", juce::TooltipWindow::backgroundColourId, 0xff2e3136},
        {"tooltip text", juce::TooltipWindow::textColourId, 0xffe8eaed},
    };
    for (const auto& c : ids)
    {
        // For an id that was never set findColour falls back to black, so this line tells a
        // missing entry from a wrong one. EXPECT lets the loop go on, and one run reports every
        // bad id.
        EXPECT_TRUE (look.isColourSpecified (c.id)) << c.name;
        // Fully transparent colours compare by alpha alone.
        const auto got = look.findColour (c.id);
        // Two entries expect 0, the text box outline and background. For them 0x00ffffff passes as
        // well as 0x00000000, since neither shows on screen.
        if (c.expected == 0)
            EXPECT_EQ (got.getAlpha(), 0) << c.name;
        else
            EXPECT_EQ (got.getARGB(), c.expected) << c.name;
    }

    juce::TextButton button ("B");
    juce::ComboBox box;
    juce::Label label;
    const struct
    {
        const char* name;
        juce::Font font;
        float height;
    } fonts[] {
        {"button", look.getTextButtonFont (button, 24), 12.5f},
        {"combo box", look.getComboBoxFont (box), 12.5f},
        {"label", look.getLabelFont (label), 12.0f},
        {"popup menu", look.getPopupMenuFont(), 13.0f},
        {"body", Theme::bodyFont(), 12.0f},
        {"caps", Theme::capsFont(), 10.5f},
        {"title", Theme::titleFont(), 15.0f},
    };
    for (const auto& f : fonts)
    {
        EXPECT_FLOAT_EQ (f.font.getHeight(), f.height) << f.name;
        // Compares the name the font asks for, not the typeface the system finds for it, so it
        // does not show that the font is installed.
        EXPECT_EQ (f.font.getTypefaceName(), "Segoe UI") << f.name;
    }
    EXPECT_TRUE (Theme::capsFont().isBold());
    // The factor is a share of the font height added after each character: 0.12 * 10.5 is about
    // 1.26 px for caps, 0.4 * 15 = 6 px for the title.
    EXPECT_NEAR (Theme::capsFont().getExtraKerningFactor(), 0.12f, 1e-6f);
    EXPECT_NEAR (Theme::titleFont().getExtraKerningFactor(), 0.4f, 1e-6f);
    EXPECT_EQ (Theme::titleFont().getTypefaceStyle(), "Light");
    EXPECT_FALSE (look.getTextButtonFont (button, 24).isBold());

    // Inside a parent component: on its own the box would open a desktop window.
    juce::Component parent;
    // The sizes are set before the call-out box is built because its constructor places the box
    // from them. The box keeps references to the content and the parent, so it is declared last
    // and destroyed first.
    parent.setSize (300, 300);
    juce::Label content;
    content.setSize (50, 20);
    juce::CallOutBox callOut (content, {100, 100, 10, 10}, &parent);
    EXPECT_EQ (look.getCallOutBoxBorderSize (callOut), 12);
    EXPECT_FLOAT_EQ (look.getCallOutBoxCornerSize (callOut), 6.0f);
}

namespace
{
// Drawn ten times larger, so that 1-px lines and small dots have pixels of their own colour.
constexpr float zoom = 10.0f;

// Takes w and h in unscaled units, and draw works in those too. A point (x, y) of the part is read
// back at pixel (10x, 10y): the toggle's top edge at (13, 4) is pixel (130, 40).
juce::Image drawnLarge (int w, int h, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, (int) (w * zoom), (int) (h * zoom), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (zoom));
    draw (g);
    return image;
}

// Compares red, green and blue, each within the tolerance inclusive, and ignores alpha. The slack
// absorbs rounding in blends and gradients.
bool near (juce::Colour a, juce::uint32 expected, int tolerance = 3)
{
    const juce::Colour b (expected);
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The area is in enlarged pixels and is not clipped to the image, so callers keep it inside: the
// toggle caption ends at 280 + 680 = 960, the full 96 * 10.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour, 2) ? 1 : 0;
    return n;
}
} // namespace

// The colours each drawn part is made of, read from the pixels at points where only that part
// lies. Expected values are written out; blends of a translucent colour were worked by hand.
TEST (LookLiterals, DrawnPartsTakeTheirOwnColours)
{
    BorvaneLookAndFeel look;
    const juce::uint32 window = 0xff26282c;

    // Toggle 96 x 26: box (4, 4, 18, 18), outline 1.2 px on its edge, caption from x = 28.
    juce::ToggleButton toggle ("KEYTRACK");
    toggle.setBounds (0, 0, 96, 26);
    const struct
    {
        const char* what;
        bool on, highlighted;
        // notCaption is the caption colour of the opposite toggle state, which must not appear at
        // all.
        juce::uint32 outline, caption, notCaption;
    } toggles[] {
        {"off", false, false, 0xff3a3e44, 0xff9aa0a6, 0xffe8eaed},
        {"off, under the mouse", false, true, 0xff9aa0a6, 0xff9aa0a6, 0xffe8eaed},
        {"on", true, false, 0xff4cc4a6, 0xffe8eaed, 0xff9aa0a6},
    };
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.what);
        toggle.setToggleState (t.on, juce::dontSendNotification);
        // The on state is read from the button, so it is set before drawing; the highlight is an
        // argument, so no mouse is needed.
        const auto image = drawnLarge (96, 26, juce::Colour (window), [&] (juce::Graphics& g)
            { look.drawToggleButton (g, toggle, t.highlighted, false); });
        // The outline covers x 3.4 to 4.6, which is pixels 34 to 46, so 40 is in its middle, clear
        // of the antialiased edges. Pixel 60 below is already past it.
        EXPECT_TRUE (near (image.getPixelAt (40, 130), t.outline)) << "left edge of the box";
        EXPECT_TRUE (near (image.getPixelAt (130, 40), t.outline)) << "top edge of the box";
        EXPECT_TRUE (near (image.getPixelAt (60, 130), 0xff1b1d20)) << "inside the box, outside its mark";
        EXPECT_TRUE (near (image.getPixelAt (130, 130), t.on ? 0xff4cc4a6 : 0xff1b1d20)) << "the mark";
        const juce::Rectangle<int> caption (280, 0, 680, 260);
        EXPECT_GT (pixelsNear (image, caption, t.caption), 500);
        // Zero holds despite antialiasing: light text at 60 % over the window gives about (154,
        // 156, 159), which misses the dim (154, 160, 166) by more than the tolerance of 2.
        EXPECT_EQ (pixelsNear (image, caption, t.notCaption), 0);
    }

    // Horizontal slider 200 x 20 with its thumb at x 100: accent fill, well track, light thumb.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 200, 20);
    const auto track = drawnLarge (200, 20, juce::Colour (window), [&] (juce::Graphics& g)
        { look.drawLinearSlider (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider); });
    EXPECT_TRUE (near (track.getPixelAt (300, 100), 0xff4cc4a6)) << "fill";
    EXPECT_TRUE (near (track.getPixelAt (1500, 100), 0xff1b1d20)) << "track";
    EXPECT_TRUE (near (track.getPixelAt (1000, 100), 0xffe8eaed)) << "thumb";
    // y = 6 is 4 px above the centre line, so a track reaching that far up would fail here.
    EXPECT_TRUE (near (track.getPixelAt (1500, 60), window)) << "above the track";

    // Rotary 66 x 66: r = 29, body k = 21 around (33, 33); scale dots of 0x8c9aa0a6 on the window.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 66, 66);
    const auto rotary = drawnLarge (66, 66, juce::Colour (window), [&] (juce::Graphics& g)
        { look.drawRotarySlider (g, 0, 0, 66, 66, 0.0f, 0.0f, juce::MathConstants<float>::pi, knob); });
    // Angle 0 points straight up, so the first dot is at y = 33 - 29 = 4. Its alpha 0x8c is 140 /
    // 255 = 0.549, and red becomes 38 + 0.549 * (154 - 38) = 102 = 0x66.
    EXPECT_TRUE (near (rotary.getPixelAt (330, 40), 0xff666a6f)) << "the dot at the start angle, blended by hand";
    EXPECT_TRUE (near (rotary.getPixelAt (330, 120), 0xff141619)) << "the body's outline at its top";
    // The body spans y 12 to 54. Both gradient samples sit 1.5 px inside it, past the outline and
    // slightly off the gradient's ends, hence the wider tolerance.
    EXPECT_TRUE (near (rotary.getPixelAt (330, 135), 0xff43474e, 5)) << "top of the body gradient";
    EXPECT_TRUE (near (rotary.getPixelAt (330, 525), 0xff26292d, 5)) << "bottom of the body gradient";

    // Tooltip 120 x 40: panel fill, an outline of 0xcc4cc4a6 over it, the text light.
    const auto tip = drawnLarge (120, 40, juce::Colours::transparentBlack, [&] (juce::Graphics& g)
        { look.drawTooltip (g, "Tip", 120, 40); });
    EXPECT_TRUE (near (tip.getPixelAt (1000, 300), 0xff2e3136)) << "fill";
    // y = 0.5 is the middle of the top 1-px line. Green is 49 + 0.8 * (196 - 49) = 167 = 0xa7.
    EXPECT_TRUE (near (tip.getPixelAt (600, 5), 0xff46a790)) << "outline at 80 % over the fill, blended by hand";
    EXPECT_GT (pixelsNear (tip, {90, 70, 500, 260}, 0xffe8eaed), 200) << "text";

    // Call-out box: panel fill, 1-px outline in 0xff3a3e44.
    juce::Component parent;
    parent.setSize (300, 300);
    juce::Label content;
    content.setSize (50, 20);
    juce::CallOutBox callOut (content, {100, 100, 10, 10}, &parent);
    juce::Path outline;
    outline.addRectangle (10.0f, 10.0f, 60.0f, 30.0f);
    // The draw call takes its cache image by non-const reference, so it needs a named object, even
    // an empty one.
    juce::Image unused;
    const auto box = drawnLarge (80, 50, juce::Colour (window), [&] (juce::Graphics& g)
        { look.drawCallOutBoxBackground (callOut, g, outline, unused); });
    EXPECT_TRUE (near (box.getPixelAt (400, 250), 0xff2e3136)) << "fill";
    // (40, 10) lies on the top edge of the path, where the stroke is centred; (40, 25) above is
    // the middle of the rectangle.
    EXPECT_TRUE (near (box.getPixelAt (400, 100), 0xff3a3e44)) << "outline";
}
