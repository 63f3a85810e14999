/*
 * Gives JUCE controls their dark colours, shapes and fonts. The constructor fills the colour table
 * once. After that JUCE calls the overrides whenever it needs a font, a size or a repaint, and
 * they keep no state of their own between calls. Colours come from three places: the table, the
 * Theme functions and literals beside the drawing code, so changing one shade can mean editing
 * several. Fonts requested through Theme come back to the typeface lookup here, which hands them
 * to the embedded faces. Tooltips are measured and painted in separate calls that agree only
 * because both use the same layout helper and the same margins.
 */
#include "look/BorvaneLookAndFeel.h"

#include "look/EmbeddedFonts.h"
#include "look/Theme.h"

namespace
{
// Same value as the combo box outline in the palette below; keep the two equal if outlines are to
// match.
const juce::Colour outlineGrey (0xff3a3e44);

// The tip text as one word-wrapped layout; built afresh for every call.
juce::TextLayout layoutTooltip (const juce::String& tip)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (tip, Theme::uiFont (12.0f), Theme::text());

    juce::TextLayout layout;
    // Lines wrap at 260 pixels. Measuring and drawing both come through here, so they break the
    // text at the same words.
    layout.createLayout (s, 260.0f);
    return layout;
}

// Callers subtract fixed margins from a component's size, which goes negative for very small
// components. Clamping gives an empty rectangle instead: a toggle 6 pixels high asks for a box of
// 6 - 8 = -2 and gets 0.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return {x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f)};
}
} // namespace

BorvaneLookAndFeel::BorvaneLookAndFeel()
{
    setDefaultSansSerifTypefaceName (Theme::fontFamily);

    // Values are ARGB, so the 0x00000000 entries make the slider text box's outline and background
    // fully transparent. The RGB part 4cc4a6 is written out again with lower alpha in the vertical
    // slider and the tooltip border, which do not follow a change made here.
    static constexpr std::pair<int, juce::uint32> palette[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff26282c},
        {juce::Label::textColourId, 0xffe8eaed},
        {juce::Slider::rotarySliderFillColourId, 0xff4cc4a6},
        {juce::Slider::rotarySliderOutlineColourId, 0xff1b1d20},
        {juce::Slider::thumbColourId, 0xffe8eaed},
        {juce::Slider::trackColourId, 0xff4cc4a6},
        {juce::Slider::backgroundColourId, 0xff1b1d20},
        {juce::Slider::textBoxTextColourId, 0xffe8eaed},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
        {juce::Slider::textBoxBackgroundColourId, 0x00000000},
        {juce::TextButton::buttonColourId, 0xff2e3136},
        {juce::TextButton::buttonOnColourId, 0xff4cc4a6},
        {juce::TextButton::textColourOffId, 0xffe8eaed},
        {juce::TextButton::textColourOnId, 0xff10231c},
        {juce::ComboBox::backgroundColourId, 0xff1b1d20},
        {juce::ComboBox::textColourId, 0xffe8eaed},
        {juce::ComboBox::outlineColourId, 0xff3a3e44},
        {juce::ComboBox::arrowColourId, 0xff9aa0a6},
        {juce::PopupMenu::backgroundColourId, 0xff2e3136},
        {juce::PopupMenu::textColourId, 0xffe8eaed},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff4cc4a6},
        {juce::PopupMenu::highlightedTextColourId, 0xff10231c},
        {juce::ToggleButton::textColourId, 0xffe8eaed},
        {juce::ToggleButton::tickColourId, 0xff4cc4a6},
        {juce::TooltipWindow::backgroundColourId, 0xff2e3136},
        {juce::TooltipWindow::textColourId, 0xffe8eaed},
    };

    for (const auto& [id, argb] : palette)
        setColour (id, juce::Colour (argb));
}

juce::Typeface::Ptr BorvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // A font made without a family name carries JUCE's placeholder for the default sans-serif, not
    // a real family, so both names have to be matched. If the embedded face did not load, pick
    // falls back to a platform typeface.
    if (name == Theme::fontFamily || name == juce::Font::getDefaultSansSerifFontName())
        return EmbeddedFonts::pick (EmbeddedFonts::faces(), font);

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
juce::Colour BorvaneLookAndFeel::shadeButtonColour (juce::Colour c, bool highlighted, bool down)
{
    if (! highlighted)
        return c;

    // Brightening shrinks each channel's distance to 255, so it cannot overshoot white; pressing
    // then divides the result. For 46: 255 - 209 / 1.08 = 61.5, stored as 61, and when pressed
    // 61.5 / 1.15 = 53.5, stored as 53. Rounding happens once, at the end.
    auto shade = [] (juce::uint8 v, bool pressed)
    {
        auto f = 255.0f - (255.0f - (float) v) / 1.08f;
        if (pressed)
            f /= 1.15f;
        return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (f));
    };

    return juce::Colour (shade (c.getRed(), down), shade (c.getGreen(), down), shade (c.getBlue(), down), c.getAlpha());
}

void BorvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
    const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // A button that is toggled on takes the on colour whatever background the caller passed in.
    // Shading comes afterwards, so hover and press show in both states.
    auto c = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    g.setColour (shadeButtonColour (c, highlighted, down));
    g.fillRoundedRectangle (nonNegative (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f), 5.0f);
}

juce::Font BorvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Theme::uiFont (12.5f);
}

void BorvaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto s = juce::jmin (w, h);
    const bool on = button.getToggleState();

    // The box is square when the button is at least as wide as it is tall, since s is then the
    // height. At a height of 24 it is 16 pixels wide starting at 4, and the inner mark is 9 pixels
    // wide starting at 7.5, so both centre on 12.
    const auto box = nonNegative (4.0f, 4.0f, s - 8.0f, h - 8.0f);
    g.setColour (Theme::well());
    g.fillRoundedRectangle (box, 3.0f);

    g.setColour (on ? Theme::accent() : (highlighted ? Theme::textDim() : outlineGrey));
    g.drawRoundedRectangle (box, 3.0f, 1.2f);

    if (on)
    {
        g.setColour (Theme::accent());
        g.fillRoundedRectangle (nonNegative (7.5f, 7.5f, s - 15.0f, h - 15.0f), 1.5f);
    }

    g.setFont (Theme::capsFont());
    g.setColour (on ? Theme::text() : Theme::textDim());
    // The caption starts 2 pixels after the square reserved for the box, and is shortened with an
    // ellipsis if it does not fit.
    g.drawText (button.getButtonText(), nonNegative (s + 2.0f, 0.0f, w - s - 2.0f, h),
        juce::Justification::centredLeft, true);
}

//==============================================================================
juce::Font BorvaneLookAndFeel::getPopupMenuFont()
{
    return Theme::uiFont (13.0f);
}

juce::Font BorvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::uiFont (12.5f);
}

juce::Font BorvaneLookAndFeel::getLabelFont (juce::Label& label)
{
    // Labels that chose one of the program's fonts keep it (captions, values); the framework's
    // own labels (text boxes, value popups) get the body font.
    const auto own = label.getFont();
    if (own.getTypefaceName() == Theme::fontFamily)
        return own;

    return Theme::uiFont (12.0f);
}

//==============================================================================
void BorvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (slider.isVertical())
    {
        const auto cx = fx + fw * 0.5f;
        // The y coordinate of value 0. Proportions grow upwards while y grows downwards, hence the
        // 1 - p. With a linear range of -24 to 24 on a track 100 pixels high starting at 0, the
        // proportion is 0.5 and z is 50.
        const auto z = (1.0f - (float) slider.valueToProportionOfLength (0.0)) * fh + fy;

        g.setColour (juce::Colour (0x739aa0a6));
        g.fillRoundedRectangle ({cx - 1.5f, fy, 3.0f, fh}, 1.5f);

        g.setColour (juce::Colour (0xd94cc4a6));
        // The bar runs from zero to the thumb in either direction, so its top is whichever y is
        // smaller. With z at 50, a thumb at 20 gives a bar from 20 to 50, and a thumb at 80 one
        // from 50 to 80.
        g.fillRoundedRectangle ({cx - 2.0f, juce::jmin (z, sliderPos), 4.0f, std::abs (z - sliderPos)}, 2.0f);

        g.setColour (Theme::textDim());
        g.fillRect (juce::Rectangle<float> (cx - 5.0f, z - 0.5f, 10.0f, 1.0f));

        // The thumb goes on last so that it covers the end of the bar and the zero mark.
        g.setColour (Theme::text());
        g.fillEllipse (cx - 4.5f, sliderPos - 4.5f, 9.0f, 9.0f);
        return;
    }

    const auto cy = fy + fh * 0.5f;
    g.setColour (Theme::well());
    g.fillRoundedRectangle ({fx, cy - 2.0f, fw, 4.0f}, 2.0f);

    g.setColour (Theme::accent());
    // For linear sliders sliderPos is a pixel coordinate, not a proportion, so the filled length
    // is its distance from the left edge.
    g.fillRoundedRectangle (nonNegative (fx, cy - 2.0f, sliderPos - fx, 4.0f), 2.0f);

    g.setColour (Theme::text());
    g.fillEllipse (sliderPos - 5.0f, cy - 5.0f, 10.0f, 10.0f);
}

void BorvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The 4-pixel margin on each side leaves room for the scale dots, which are centred on the
    // outer radius and reach 1.1 pixels beyond it.
    const auto wd = juce::jmax ((float) width - 8.0f, 0.0f);
    const auto ht = juce::jmax ((float) height - 8.0f, 0.0f);
    const auto r = juce::jmin (wd, ht) * 0.5f;
    const auto cx = (float) x + 4.0f + wd * 0.5f;
    const auto cy = (float) y + 4.0f + ht * 0.5f;
    // Angles are in radians clockwise from twelve o'clock, as JUCE gives them for rotary sliders;
    // that is why sine drives x and the negated cosine drives y.
    auto onCircle = [cx, cy] (float radius, float angle)
    { return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle)); };

    g.setColour (juce::Colour (0x8c9aa0a6));
    // Eleven dots make ten equal steps, with one dot exactly on each end of the rotary range.
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * (float) i / 10.0f;
        const auto p = onCircle (r, a);
        g.fillEllipse (p.x - 1.1f, p.y - 1.1f, 2.2f, 2.2f);
    }

    // Small knobs (a 30-px SHAPE) would get a negative body or a pointer running backwards:
    // the body never goes below 0 and the pointer always runs outwards, inside the body.
    const auto k = juce::jmax (r - 8.0f, 0.0f);
    if (k >= 1.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff43474e), cx, cy - k,
            juce::Colour (0xff26292d), cx, cy + k, false));
        g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
        g.setColour (juce::Colour (0xff141619));
        g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.6f);
    }

    const auto inner = 0.35f * k;
    // The pointer normally stops 4 pixels short of the rim. A 60-pixel knob has k = 18 and a
    // pointer from 6.3 to 14. A 30-pixel one has k = 3, where k - 4 is negative, so the second
    // term takes over and the pointer runs from 1.05 to 3. At k = 0 both ends are 0 and nothing is
    // drawn.
    const auto outer = juce::jmax (k - 4.0f, juce::jmin (k, inner + 2.0f));
    if (outer > inner)
    {
        // Here sliderPos is a proportion from 0 to 1, unlike in the linear slider.
        const auto p = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        g.setColour (slider.isEnabled() ? Theme::text() : Theme::textDim());
        g.drawLine ({onCircle (inner, p), onCircle (outer, p)}, 2.2f);
    }
}

//==============================================================================
juce::Rectangle<int> BorvaneLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
    juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // The 18 and 14 are twice the 9 and 7 pixel insets used in drawTooltip; change them together
    // or the text will no longer fit its panel.
    const auto w = (int) std::ceil (layout.getWidth()) + 18;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;

    // The tip opens towards the middle of the parent area. In an area 1000 wide, a pointer at 800
    // with a 120-pixel tip puts its left edge at 668, while a pointer at 300 puts it at 322.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 22;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 8 : screenPos.y + 8;

    // The size is capped to the area first, so that moving the rectangle inside it can succeed.
    return juce::Rectangle<int> (x, y, juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()))
        .constrainedWithin (parentArea);
}

void BorvaneLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (Theme::panel());
    g.fillRoundedRectangle ({0.0f, 0.0f, w, h}, 6.0f);
    g.setColour (juce::Colour (0xcc4cc4a6));
    g.drawRoundedRectangle (nonNegative (0.5f, 0.5f, w - 1.0f, h - 1.0f), 6.0f, 1.0f);

    layoutTooltip (text).draw (g, nonNegative (9.0f, 7.0f, w - 18.0f, h - 14.0f));
}

//==============================================================================
void BorvaneLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path,
    juce::Image&)
{
    g.setColour (Theme::panel());
    g.fillPath (path);
    g.setColour (outlineGrey);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

int BorvaneLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    // JUCE adds this border on each side of the content, so content 200 pixels wide makes a box
    // 224 wide.
    return 12;
}

float BorvaneLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 6.0f;
}
